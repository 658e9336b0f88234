/*
 * Checks that cursor moves on either quotation sheet reach the task tree, and that collapsed nodes
 * and hidden rows follow each other. The tests place the cursor or hide rows on a small loaded
 * estimate, call the sync functions directly, then compare the selected node, the current record
 * or the row states. The expected keys rest on tree-sheet row 3 holding position 0, so row 5 is
 * node 2A.
 */
#include "tree_sheet_sync.h"

#include "estimating/tasktree/task_tree_view.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

class TreeSheetSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Sync.DEV"), kSmallTree));
        estimate = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*estimate);
    }

    QString selectedKey()
    {
        tree::TreeModel &catalog = estimate->Catalog();
        return catalog.key(catalog.selectedNode());
    }

    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> estimate;
};

TEST_F(TreeSheetSyncTest, TheTreeFollowsTheCursorOnBothSheets)
{
    // The remembered rows carry over from case to case, so the order counts. Bill row 11 has to
    // hold a code of its own: the upward search would otherwise stop at row 9 and give 3A.
    const struct { int sheet, row; const char *key; const char *code; } cases[] = {
        {kTreeSheet, 5, "2A", "0101010000000000"},
        {kBillSheet, 9, "3A", "0101020000000000"},   // the task row of "Murs"
        {kBillSheet, 10, "3A", "0101020000000000"},  // its spacing row belongs to it
        {kBillSheet, 13, "4A", "0102000000000000"},
        {kBillSheet, 11, "1A", "0101000000000000"},  // the subtotal of "Gros oeuvre"
        {kTreeSheet, 3, "0A", "0100000000000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1:%2").arg(c.sheet).arg(c.row).toStdString());
        estimate->setQuotationCursor({c.sheet, c.row, 2});
        ResetTreePosition(*estimate, false, false);
        EXPECT_EQ(selectedKey(), QString::fromLatin1(c.key));
        EXPECT_EQ(estimate->WPRCloneRecordset().value(u"WPRIndex").toString(), QString::fromLatin1(c.code));
    }
}

TEST_F(TreeSheetSyncTest, RowsOneAndTwoOfTheBillChangeNothing)
{
    estimate->setQuotationCursor({kTreeSheet, 6, 2});
    ResetTreePosition(*estimate, false, false);
    // Row 2 is below the search's limit, so no position is found and, without ForceChange, nothing
    // is reselected.
    estimate->setQuotationCursor({kBillSheet, 2, 2});
    ResetTreePosition(*estimate, false, false);
    EXPECT_EQ(selectedKey(), QStringLiteral("3A"));
}

TEST_F(TreeSheetSyncTest, CollapsingANodeHidesItsDescendantsRows)
{
    tree::TreeModel &catalog = estimate->Catalog();
    // 1A stands on row 4 and its descendants, positions 2 and 3, on rows 5 and 6; rows 4 and 7 are
    // the edges that must stay visible.
    const tree::Node branch = catalog.find(QStringLiteral("1A"));
    sheet::Workbook &book = estimate->quotation();
    Catalog_Collapse(*estimate, branch);
    EXPECT_FALSE(book.isRowHidden(kTreeSheet, 4));
    EXPECT_TRUE(book.isRowHidden(kTreeSheet, 5));
    EXPECT_TRUE(book.isRowHidden(kTreeSheet, 6));
    EXPECT_FALSE(book.isRowHidden(kTreeSheet, 7));
    Catalog_Expand(*estimate, branch);
    EXPECT_FALSE(book.isRowHidden(kTreeSheet, 5));
    EXPECT_FALSE(book.isRowHidden(kTreeSheet, 6));
}

TEST_F(TreeSheetSyncTest, HiddenRowsCollapseTheTreeOnLoading)
{
    sheet::Workbook &book = estimate->quotation();
    // The outline is read from the bottom up: hidden leaves 5 and 6 close 1A, whose own visible
    // row 4 clears the flag before 0A is reached.
    book.setRowsHidden(kTreeSheet, 5, 6, true);
    SyncSheetOutlineWithTree(*estimate, true, true);
    tree::TreeModel &catalog = estimate->Catalog();
    EXPECT_FALSE(catalog.isExpanded(catalog.find(QStringLiteral("1A"))));
    EXPECT_TRUE(catalog.isExpanded(catalog.find(QStringLiteral("0A"))));
}

} // namespace
} // namespace kz
