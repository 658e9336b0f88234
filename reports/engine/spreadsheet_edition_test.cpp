// The spreadsheet edition from the hand-off workbooks: a quotation of three
// levels rolled up and filtered by level, the expenses sheets beside it, the
// first-page block on top, and a missing workbook named in the failure.

#include "reports/engine/spreadsheet_edition.h"

#include "reports/engine/bill_sheet.h"

#include "common/estimatefile/estimate_database.h"
#include "common/field_catalogue.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/report_hand_off_format.h"
#include "platform/db/database.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// One row of the quotation: leaveQuotation writes it to the workbook, and the tests then look for
// it by its label or its place.
struct Task
{
    // Two digits for each level, filled with zeros to sixteen: 0101020000000000 is the second part
    // of the first work of chapter 1, so its depth is 3.
    const char *code;
    const char *label;
    // Multiplies the sum of the children from depth 2 on; a chapter's quantity plays no part in
    // its total.
    double quantity;
    // Parents carry 0 here, so a total found on them can only come from the roll-up.
    double amount;   // column 5
};

// Chapter 1 (two works, the first with two parts), chapter 2 (one work).
const Task kTasks[] = {
    {"0100000000000000", "Gros oeuvre", 1, 0},      {"0101000000000000", "Fondations", 3, 0},
    {"0101010000000000", "Béton", 1, 10},           {"0101020000000000", "Ferraillage", 1, 20},
    {"0102000000000000", "Murs", 2, 0},             {"0102010000000000", "Parpaings", 1, 5},
    {"0200000000000000", "Charpente", 1, 0},        {"0201000000000000", "Fermettes", 1, 40},
};

class SpreadsheetEditionTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Comes first because the captions written below are taken from the message table.
        loadLanguageFileForTests();
        DataPath = folders.data();
        QDir().mkpath(DataPath);
        profile.insertSheets(2, 4);
        // The first-page block: two rows under the six of the layout.
        profile.setText(1, 7, 1, QStringLiteral("DEVIS N° 2024-017"));
        profile.setText(1, 8, 2, QStringLiteral("Désignation"));
        // Rows 7 and 8 below the six layout rows are the block of two header rows that the level
        // test expects.
        profile.setMaxRow(1, 8);
        // Every profile column starts free and hidden; a test that needs one writes its own
        // caption over this one, unhides it and gives it a width.
        for (int column = 10; column <= 50; ++column) {
            profile.setText(1, 2, column, msg(4463));
            profile.setColumnsHidden(1, column, column, true);
        }
    }

    // Leaves the quotation in the form the edition expects: tasks from row 3, the short code in
    // column 1 and the full sixteen-digit code in column 10. The edition keeps the full codes in
    // column 51, which frees column 10 for the profile.
    void leaveQuotation()
    {
        sheet::Workbook quotation;
        quotation.insertSheets(2, 1);
        int row = 3;
        for (const Task &task : kTasks) {
            quotation.setText(1, row, 1, QString::fromLatin1(task.code).left(4));
            quotation.setText(1, row, 2, QString::fromUtf8(task.label));
            quotation.setNumber(1, row, 4, task.quantity);
            quotation.setNumber(1, row, 5, task.amount);
            quotation.setNumber(1, row, 8, 1);
            quotation.setText(1, row, 10, QString::fromLatin1(task.code));
            ++row;
        }
        // The loop ends one row past the last task: eight tasks from row 3 end at row 10.
        quotation.setMaxRow(1, row - 1);
        // A failed ASSERT leaves only this helper, not the test that called it, and it needs a
        // function returning void.
        ASSERT_EQ(quotation.write(reportWorkbookPath()), sheet::SheetError::None);
    }

    // The named sheet is the third one here and is expected as sheet 2 of the edition, so the
    // expenses sheets do not keep their numbers there.
    void leaveExpenses()
    {
        sheet::Workbook expenses;
        expenses.insertSheets(2, 8);
        expenses.setSheetName(3, QStringLiteral("Matériaux"));
        expenses.setText(3, 2, 2, QStringLiteral("Ciment"));
        expenses.setNumber(3, 2, 3, 12.5);
        ASSERT_EQ(expenses.write(reportEnvironmentWorkbookPath()), sheet::SheetError::None);
    }

    // The labels of column 2 from the first data row down to the last.
    QStringList labels(const SpreadsheetEdition &edition) const
    {
        // DataEnd is a sheet row, not a count: two header rows and eight tasks make the loop run
        // from row 3 to row 10.
        QStringList shown;
        for (int row = edition.HeaderRows + 1; row <= edition.DataEnd; ++row)
            shown << view.text(1, row, 2);
        return shown;
    }

    TestFolders folders;
    ReportHandOff handOff;
    // Each test gets new workbooks, but calls within one test share them, so a second build into
    // view starts from what the first one left.
    sheet::Workbook view, profile, scratch;
};

TEST_F(SpreadsheetEditionTest, EachLevelKeepsItsRowsInOrderWithTheRolledUpSubtotalsAndABorderUnderTheLast)
{
    leaveQuotation();
    leaveExpenses();
    const struct
    {
        int level;
        std::vector<const char *> rows;
    } cases[] = {
        {8, {"Gros oeuvre", "Fondations", "Béton", "Ferraillage", "Murs", "Parpaings", "Charpente", "Fermettes"}},
        {2, {"Gros oeuvre", "Fondations", "Murs", "Charpente", "Fermettes"}},
        {1, {"Gros oeuvre"}},
    };
    // The levels run from the longest result to the shortest on the same view, so rows left over
    // from an earlier pass would show up below the last one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        SpreadsheetEdition edition;
        QString failure;
        ASSERT_TRUE(RefreshSpreadsheetEdition(view, profile, scratch, handOff, c.level, edition, failure))
            << failure.toStdString();
        EXPECT_EQ(edition.HeaderRows, 2);
        EXPECT_EQ(view.text(1, 1, 1), QStringLiteral("DEVIS N° 2024-017")) << "the first page on top";
        QStringList expected;
        for (const char *label : c.rows)
            expected << QString::fromUtf8(label);
        EXPECT_EQ(labels(edition), expected);
        EXPECT_EQ(view.text(1, edition.DataEnd + 1, 2), QString()) << "nothing below the last row";
        const int first = edition.HeaderRows + 1;
        // The amounts are read by position, which needs Fondations right under Gros oeuvre. At
        // level 2 the parts are gone and the totals must still be 90 and 100, so the roll-up has
        // to come before the filter.
        if (c.level >= 2) {
            // Fondations: quantity 3 × (10 + 20); Murs 2 × 5; Gros oeuvre the sum.
            EXPECT_DOUBLE_EQ(view.number(1, first + 1, 5), 90);
            EXPECT_DOUBLE_EQ(view.number(1, first, 5), 100);
            // The index in the expected list counts from 0, so adding the first data row gives the
            // sheet row: 3 + 6 = 9 at level 8 and 3 + 3 = 6 at level 2.
            EXPECT_DOUBLE_EQ(view.number(1, expected.indexOf(QStringLiteral("Charpente")) + first, 5), 40);
        }
        // Level 8 filters nothing out, so the border is expected only from the filtered levels.
        if (c.level < 8) {
            EXPECT_EQ(view.format(1, edition.DataEnd, 1).bottom.style, 1) << "a thin border under the last row";
        }
        EXPECT_GE(view.sheetCount(), 9);
        EXPECT_EQ(view.sheetName(2), QStringLiteral("Matériaux"));
        EXPECT_EQ(view.text(2, 2, 2), QStringLiteral("Ciment"));
        EXPECT_TRUE(view.isColumnHidden(1, 51)) << "the task codes stay hidden";
    }
}

// Takes away one workbook at a time, so that each failure can name only the one that is absent.
// The text put in the view beforehand shows that a failed build has written nothing over it.
TEST_F(SpreadsheetEditionTest, AMissingHandOffWorkbookIsNamedAndTheViewIsLeftAsItWas)
{
    leaveQuotation();
    view.setText(1, 1, 1, QStringLiteral("avant"));
    SpreadsheetEdition edition;
    QString failure;
    EXPECT_FALSE(RefreshSpreadsheetEdition(view, profile, scratch, handOff, 8, edition, failure));
    EXPECT_TRUE(failure.contains(reportEnvironmentWorkbookPath())) << failure.toStdString();
    EXPECT_EQ(view.text(1, 1, 1), QStringLiteral("avant"));
    leaveExpenses();
    QFile::remove(reportWorkbookPath());
    EXPECT_FALSE(RefreshSpreadsheetEdition(view, profile, scratch, handOff, 8, edition, failure));
    EXPECT_TRUE(failure.contains(reportWorkbookPath()));
    QFile::remove(reportEnvironmentWorkbookPath());
    // Emptied so that the path checked next can only come from ShowExpensesWorkbook.
    failure.clear();
    EXPECT_FALSE(ShowExpensesWorkbook(view, 1, failure));
    EXPECT_TRUE(failure.contains(reportEnvironmentWorkbookPath()));
}

TEST_F(SpreadsheetEditionTest, TheExpensesWorkbookAloneShowsTheSheetAskedForOrTheFirst)
{
    leaveExpenses();
    QString failure;
    ASSERT_TRUE(ShowExpensesWorkbook(view, 3, failure));
    EXPECT_EQ(view.currentSheet(), 3);
    EXPECT_EQ(view.text(3, 2, 2), QStringLiteral("Ciment"));
    // 40 lies outside 1 to 37. The view still stands on sheet 3 from the call before, so the 1
    // must come from this call.
    ASSERT_TRUE(ShowExpensesWorkbook(view, 40, failure));
    EXPECT_EQ(view.currentSheet(), 1);
}

TEST_F(SpreadsheetEditionTest, ATypedColumnOfTheProfileIsFilledDownItsReferencesFollowingTheRows)
{
    leaveQuotation();
    leaveExpenses();
    profile.setText(1, 2, 10, msg(2944));
    // The formula is written for row 3, with a blank before the equals sign that must not matter.
    // Filled down, it reads D4*2 on Fondations and D7*2 on Murs.
    profile.setText(1, 3, 10, QStringLiteral(" =D3*2"));
    profile.setColumnsHidden(1, 10, 10, false);
    profile.setColumnWidth(1, 10, 10, 12);
    SpreadsheetEdition edition;
    QString failure;
    ASSERT_TRUE(RefreshSpreadsheetEdition(view, profile, scratch, handOff, 8, edition, failure));
    EXPECT_TRUE(edition.FormulaColumnsInUse);
    EXPECT_EQ(edition.LastFormulaColumn, 10);
    const int first = edition.HeaderRows + 1;
    EXPECT_DOUBLE_EQ(view.number(1, first + 1, 10), 6) << "Fondations: quantity 3 × 2";
    EXPECT_DOUBLE_EQ(view.number(1, first + 4, 10), 4) << "Murs: quantity 2 × 2";
}

// A special data column of the profile shows, on each task row of the
// edition, the task's sum over its detail lines of the kinds it lists, as
// the bill does; without the estimate it stays empty.
TEST_F(SpreadsheetEditionTest, ASpecialDataColumnShowsEachTasksSumOverItsDetailLines)
{
    leaveQuotation();
    leaveExpenses();
    BuildFieldCatalogue();
    const QString path = folders.data() + QStringLiteral("Villa.DEV");
    CreateEstimateDatabase(path, false, false, false);
    db::Database estimate = db::Workspace::defaultWorkspace().openDatabase(path);
    // Empties the detail table so that the sums come only from the lines inserted below.
    estimate.execute(QStringLiteral("DELETE FROM Minute"));
    const struct
    {
        const char *task;
        int line, kind;
        double supply;
    } lines[] = {{"0101010000000000", 1, 1, 100}, {"0101010000000000", 2, 1, 25}, {"0101010000000000", 3, 2, 7},
                 {"0102010000000000", 1, 1, 30},  {"0201000000000000", 1, 2, 999}, {"0101020000000000", 2, 1, 55}};
    // The line number is bound twice, as LineNumber and as IndexForWholeMinute.
    for (const auto &l : lines)
        estimate.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                                        "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, FreeField, "
                                        "IndexForWholeMinute, SupplyKind, TotalSupply) "
                                        "VALUES (?, ?, 'x', 'u', '', '', '', '', '', '', '', ?, ?, ?)"),
                         {QString::fromLatin1(l.task), l.line, l.line, l.kind, l.supply});
    profile.setText(1, 2, 10, QStringLiteral("FO-PR"));
    // Limits the sum to lines of kind 1, which leaves out the 7 on Béton and the 999 on Fermettes.
    profile.setText(1, 3, 10, QStringLiteral("ID:01"));
    profile.setColumnsHidden(1, 10, 10, false);
    profile.setColumnWidth(1, 10, 10, 12);
    ReportSettings settings;
    SpreadsheetEdition edition;
    QString failure;
    ASSERT_TRUE(RefreshSpreadsheetEdition(view, profile, scratch, handOff, 8, edition, failure, &estimate, &settings));
    const int first = edition.HeaderRows + 1;
    EXPECT_DOUBLE_EQ(view.number(1, first + 2, 10), 125) << "Béton: its two lines of kind 1";
    EXPECT_DOUBLE_EQ(view.number(1, first + 5, 10), 30) << "Parpaings";
    EXPECT_DOUBLE_EQ(view.number(1, first + 7, 10), 0) << "Fermettes: no line of kind 1";
    EXPECT_EQ(view.cellType(1, first + 3, 10), sheet::CellType::Empty) << "Ferraillage: no line 1";
    EXPECT_EQ(view.cellType(1, first + 2, kTreeRowColumn), sheet::CellType::Empty);

    // A new workbook, so that the 125 of the first build cannot remain in the cell checked.
    sheet::Workbook without;
    ASSERT_TRUE(RefreshSpreadsheetEdition(without, profile, scratch, handOff, 8, edition, failure));
    EXPECT_EQ(without.cellType(1, first + 2, 10), sheet::CellType::Empty);
    estimate.close();
}

} // namespace
} // namespace kz::report
