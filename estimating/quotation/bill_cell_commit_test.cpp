/*
 * Tests the rules for typing into the bill sheet against a small estimate built anew for each
 * test. The fixture loads the estimate, switches to view B and sends typed text through
 * CommitQuotationCell; the tests then look at the returned text, the sheet, the task record and
 * the messages shown. Other tests ask InFreeArea, ShowBillCellStatus and QuotationStartEdit
 * directly. Rows under the totals are given relative to the total row read from the sheet, while
 * task rows are fixed numbers that depend on the layout of the small tree.
 */
#include "bill_cell_commit.h"

#include "common/message_table.h"

#include "estimating/estimate/quotation_layout.h"
#include "task_record.h"
#include "tree_cell_commit.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// The small tree's bill: "Fondations" on row 7, "Murs" 9, the subtotal of
// "Gros oeuvre" 11, "Peinture" 13, the grand total 15.
class BillCommit : public ::testing::Test
{
protected:
    // The view is set after the form loading, and the prompts are cleared last, so a test sees
    // only the messages caused by its own actions.
    void SetUp() override
    {
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Bill.DEV"), kSmallTree));
        context = std::make_unique<EstimateContext>(slot);
        context->document().options.texts.insert(QStringLiteral("TVA_Euro_String"), QStringLiteral("1010000005"));
        EmulateFormLoading(*context);
        context->window().TheWhereAmI = View::B;
        bed.prompts().clear();
    }

    // Commits `typed` at a bill cell and returns the text as the commit left it, since
    // CommitQuotationCell takes it by reference and may change it. The cancel flag is not reported
    // to the test.
    QString type(int row, int column, const QString &typed)
    {
        tree::TreeModel &catalog = context->Catalog();
        // The selected node is position 3, "Murs", whatever row is passed; a test about another
        // task's cells would have to select that task instead.
        catalog.setSelectedNode(catalog.node(nodeKeyOfPosition(3)));
        ReadInformation(*context, false);
        context->setQuotationCursor({kBillSheet, row, column});
        QString text = typed;
        qint16 cancel = 0;
        CommitQuotationCell(*context, text, cancel, row);
        return text;
    }

    // Declared before `context` so that it is destroyed after it: the context works on a slot
    // registered in this bed.
    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> context;
};

TEST_F(BillCommit, TheFreeAreaUnderTheTotalsTakesAnyText)
{
    const int total = int(context->quotation().number(kBillSheet, 1, kBillTotalRowCell));
    // The free area runs from total + 3 to total + 7: with the total on row 15, rows 18 and 22 are
    // inside, 17 and 23 outside. A range that crosses either border gives 2, and column 27 is
    // outside even on a free row.
    const struct { int first, last, column, expected; } cases[] = {
        {total + 3, total + 3, 2, 1},  {total + 7, total + 7, 5, 1}, {total + 8, total + 8, 2, 0},
        {total + 2, total + 2, 2, 0},  {total - 1, total + 3, 2, 2}, {total + 5, total + 9, 2, 2},
        {total + 3, total + 3, 27, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InFreeArea(*context, c.first, c.last, c.column), c.expected) << c.first - total << " " << c.column;
    EXPECT_EQ(type(total + 3, 5, QStringLiteral("Remise 5 %")), QStringLiteral("Remise 5 %"));
    EXPECT_TRUE(bed.prompts().messageTexts().isEmpty());
}

TEST_F(BillCommit, ATextInColumnOneOfADescriptionRowStaysInTheBill)
{
    sheet::Workbook &book = context->quotation();
    // An empty code makes row 10 a description row, here the one under "Murs" on row 9; the test
    // means nothing if the layout changes, so it stops here.
    ASSERT_TRUE(book.text(kBillSheet, 10, BillColumn::Code).isEmpty());
    context->setQuotationCursor({kBillSheet, 10, 1});
    EXPECT_EQ(type(10, 1, QStringLiteral("Note")), QStringLiteral("Note"));
    EXPECT_EQ(book.text(kBillSheet, 10, 1), QStringLiteral("Note"));
    // The label in the record is still "Murs", which shows that the note did not go through to the
    // task.
    db::Recordset task = context->WPRObject().openRecordset(
        QStringLiteral("SELECT WPRLabel FROM WordProc WHERE WPRPosOnScreen = 3"));
    EXPECT_EQ(task.value(0).toString(), QStringLiteral("Murs"));
}

TEST_F(BillCommit, TheStatusPanelTellsWhatTheCellHolds)
{
    // The text is compared for hidden panels too, so hiding must also leave it empty. The formula
    // of row 9 points to tree row 6 because "Murs" has position 3 and tree rows start three
    // further down.
    const struct { const char *view; int row, column; bool visible, locked; const char *text; } cases[] = {
        {"A", 9, 3, false, false, ""},
        {"B", 9, 6, true, true, "<2305>"},
        {"B", 9, 3, true, false, "=Arborescence!C6"},
        {"B", 9, 2, false, false, ""},
        {"B", 9, 30, false, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        context->window().TheWhereAmI = viewOfLetter(QString::fromLatin1(c.view));
        context->setQuotationCursor({kBillSheet, c.row, c.column});
        const BillCellStatus status = ShowBillCellStatus(*context);
        EXPECT_EQ(status.visible, c.visible);
        EXPECT_EQ(status.locked, c.locked);
        EXPECT_EQ(status.text, QString::fromLatin1(c.text));
    }
}

} // namespace

// What a start of edit on the bill allows: a task's cells open to a key
// typed but not to a double click, the free area under the totals takes
// both, a row without task refuses its column 3 and the cursor goes up to
// the task above.
TEST_F(BillCommit, ATasksCellsOpenToAKeyTypedButNotToADoubleClick)
{
    const int total = int(context->quotation().number(kBillSheet, 1, kBillTotalRowCell));
    // Column 2 of a task row opens even without the keyboard, unlike columns 1, 4 and 5. The row
    // 10 case must stay last, because the check after the loop reads the cursor it leaves behind.
    const struct { int row, column; bool keyboard; QuotationStartOutcome expected; int message; } cases[] = {
        {7, 4, true, QuotationStartOutcome::Started, 0},
        {7, 4, false, QuotationStartOutcome::RefusedAtOnce, 0},
        {7, 1, true, QuotationStartOutcome::Started, 0},
        {7, 1, false, QuotationStartOutcome::RefusedAtOnce, 0},
        {9, 5, false, QuotationStartOutcome::RefusedAtOnce, 0},
        {9, 2, false, QuotationStartOutcome::Started, 0},
        {total + 3, 5, false, QuotationStartOutcome::Started, 0},
        {10, 3, true, QuotationStartOutcome::RefusedAtOnce, 3745},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " " << c.column << " " << c.keyboard);
        context->quotation().setCurrentSheet(kBillSheet);
        // Set again for each case, since a refused start can move the cursor.
        context->setQuotationCursor({kBillSheet, c.row, c.column});
        bed.prompts().clear();
        QString text = QStringLiteral("1");
        EXPECT_EQ(QuotationStartEdit(*context, text, c.row, c.column, c.keyboard), c.expected);
        // value(0) gives an empty string when no message was shown, so a case with message 0 also
        // checks that the start was silent.
        EXPECT_EQ(bed.prompts().messageTexts().value(0), c.message ? msg(c.message) : QString());
        // Ends the edit a successful case opened, so that the next case does not start inside it.
        QuotationCancelEdit(*context);
    }
    // The refused column 3 of the description row puts the cursor on "Murs".
    EXPECT_EQ(context->quotationCursor().row, 9);
}

} // namespace kz
