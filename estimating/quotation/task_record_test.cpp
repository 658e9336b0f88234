#include "task_record.h"

#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(TaskRecord, ReadingATaskWritesItsRowFlagsAndTools)
{
    // What the record holds, and what the tree row and the tools show.
    const struct {
        const char *update; int position;
        const char *unit; double quantity; int byTotal, forced, option; bool varianteTool; int image;
    } cases[] = {
        {"WPRUnit = NULL, WPRQuantity = NULL", 4, "<2411>", 1, 0, 0, 0, false, TreePicture::Leaf},
        {"WPRByTotal = -1, WPRForcedMode = -1", 3, "m2", 1, -1, -1, 0, false, TreePicture::Leaf},
        {"WPRIsAnOption = 1", 4, "m2", 3, 0, 0, -1, true, TreePicture::OptionLeaf},
        {"WPRIsAnOption = 2", 4, "m2", 3, 0, 0, 0, true, TreePicture::OptionLeaf},
        {"WPRIsAnOption = 3", 2, "m3", 2, 0, 0, -1, true, TreePicture::OptionLeaf},
        {"WPRIsAnOption = 2", 1, "", 1, 0, 0, 0, true, TreePicture::OptionParent},
        {"WPRIsAnOption = 1", 0, "", 1, 0, 0, 0, false, TreePicture::OptionParent}, // the root: tool kept
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.update);
        EstimateWindowTestBed bed;
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Read%1.DEV").arg(++n), kSmallTree));
        EstimateContext estimate(slot);
        EmulateFormLoading(estimate);
        estimate.WPRObject().execute(QStringLiteral("UPDATE WordProc SET %1 WHERE WPRPosOnScreen = ?")
                                         .arg(QString::fromLatin1(c.update)),
                                     {c.position});
        tree::TreeModel &catalog = estimate.Catalog();
        const tree::Node node = catalog.node(nodeKeyOfPosition(c.position));
        catalog.setSelectedNode(node);
        ReadInformation(estimate, false);
        const TaskRecordState &state = taskRecordState(estimate);
        const sheet::Workbook &book = estimate.quotation();
        const int row = treeSheetRowOfPosition(c.position);
        EXPECT_EQ(state.CurrentTaskCode, QString::fromLatin1(kSmallTree[size_t(c.position)].code));
        EXPECT_EQ(book.text(kTreeSheet, row, TreeColumn::Unit), QString::fromUtf8(c.unit));
        EXPECT_EQ(book.number(kTreeSheet, row, TreeColumn::Quantity), c.quantity);
        EXPECT_EQ(book.number(kTreeSheet, row, TreeColumn::ByTotal), c.byTotal);
        EXPECT_EQ(book.number(kTreeSheet, row, TreeColumn::Forced), c.forced);
        EXPECT_EQ(book.number(kTreeSheet, row, TreeColumn::Option), c.option);
        // The bar of the program shows the task's state tools pressed.
        EXPECT_EQ(bed.pressed("ID_Variante"), c.varianteTool);
        EXPECT_EQ(bed.pressed("ID_Total_Unite"), c.byTotal != 0);
        EXPECT_EQ(bed.pressed("ID_Force"), c.forced != 0);
        EXPECT_EQ(catalog.image(node), c.image);
    }
}

TEST(TaskRecord, ReadingBackwardTakesTheTaskAtOrBeforeTheNode)
{
    EstimateWindowTestBed bed;
    const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Back.DEV"), kSmallTree));
    EstimateContext estimate(slot);
    EmulateFormLoading(estimate);
    // The task at position 3 is gone, as after a deletion.
    estimate.WPRObject().execute(QStringLiteral("DELETE FROM WordProc WHERE WPRPosOnScreen = 3"));
    tree::TreeModel &catalog = estimate.Catalog();
    catalog.setSelectedNode(catalog.node(nodeKeyOfPosition(3)));
    ReadInformation(estimate, true);
    EXPECT_EQ(taskRecordState(estimate).CurrentTaskCode, QStringLiteral("0101010000000000"));
    ReadInformation(estimate, false);
    EXPECT_EQ(taskRecordState(estimate).CurrentTaskCode, QStringLiteral("0102000000000000"));
}

} // namespace
} // namespace kz
