/*
 * Checks the sum formulas, header edits and caption translation on a small estimate loaded into a
 * bill, and the test for visible selling-price columns on a bare window slot. The fixture builds
 * the estimate anew for each of its tests, so what one writes in the bill does not reach the next.
 * Expected formulas and values rest on fixed row numbers, in a layout where subtotals stand below
 * their children.
 */
#include "special_columns.h"

#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "platform/sheet/workbook.h"

#include "estimating/documents/documents_test_support.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// Bill rows: root heading 3; "Lot" heading 5 with "A" 7, "B" heading 9 with
// "B1" 11 (subtotal of B 13), "C" 15, subtotal of Lot 17; "Seul" heading 19
// with "S1" 21 (subtotal 23); grand total 25.
const std::vector<FixtureTask> kBranches = {
    {"0100000000000000", 0, "", "", 1, 0},
    {"0101000000000000", 1, "Lot", "", 2, 0},
    {"0101010000000000", 2, "A", "u", 1, 1},
    {"0101020000000000", 3, "B", "", 1, 0},
    {"0101020100000000", 4, "B1", "u", 1, 1},
    {"0101030000000000", 5, "C", "u", 1, 1},
    {"0102000000000000", 6, "Seul", "", 3, 0},
    {"0102010000000000", 7, "S1", "u", 1, 1},
};

class SpecialColumns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Special.DEV"), kBranches));
        estimate = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*estimate);
        // Confirms the expected grand total row before a test relies on fixed row numbers; a fatal
        // failure here keeps the test body from running.
        ASSERT_EQ(estimate->quotation().number(kBillSheet, 1, 13), 25);
    }

    // Declared before the estimate so that it is destroyed after it.
    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> estimate;
};

TEST_F(SpecialColumns, SumsFollowTheTree)
{
    // Column 28 is AB. Row 13 shows how a scan ends: 11 is taken, then 7, at the same level as B,
    // stops it. Row 25 takes 23 and 17 and skips the tasks under them.
    const struct { int row; bool timesQuantity; const char *sum; } cases[] = {
        {23, false, "SUM(AB21:AB21)"},        // one sub-task
        {13, false, "SUM(AB11:AB11)"},
        {17, false, "AB15+AB13+AB7"},          // a sub-task with sub-tasks between
        {17, true, "(AB15+AB13+AB7)*D17"},
        {25, true, "AB23+AB17"},               // the grand total is never multiplied
        {7, false, ""},                        // a leaf takes no sum
        {5, false, ""},                        // nor a heading row
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(specialColumnSum(*estimate, 28, c.row, c.timesQuantity), QString::fromLatin1(c.sum));
    }
}

TEST_F(SpecialColumns, HeadersAreRefusedBeforeColumnAA)
{
    // Stays false for column 9, which shows the refusal comes before the dialog opens.
    bool asked = false;
    const HeaderDialog dialog = [&](const SpecialColumnHeader &) -> std::optional<SpecialColumnHeader> {
        asked = true;
        return SpecialColumnHeader{QStringLiteral("FO-PR"), QStringLiteral("ID:0103")};
    };
    EXPECT_FALSE(AssignSpecCols(*estimate, 9, dialog));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(AssignSpecCols(*estimate, 30, dialog));
    EXPECT_EQ(estimate->quotation().text(kBillSheet, 2, 30), QStringLiteral("ID:0103"));
    // Row 10 lies below the header, so this checks the body format: unlocked cells can be edited
    // while the sheet is protected.
    EXPECT_FALSE(estimate->quotation().format(kBillSheet, 10, 30).locked);
}

TEST_F(SpecialColumns, WrittenSumsAddUp)
{
    sheet::Workbook &book = estimate->quotation();
    // Each leaf holds its own row number, so a wrong total hints at the row that went missing or
    // counted twice: row 17 must give 33, and B1 added again would give 44.
    for (int row : {7, 11, 15, 21})
        book.setNumber(kBillSheet, row, 28, row);
    bed.prompts().queueAnswer(MessageAnswer::No);
    InsertSpecialFormulas(*estimate, 28);
    // Row 17 draws on row 13, itself a formula, so the sheet is recalculated before values are
    // read.
    book.recalc();
    EXPECT_DOUBLE_EQ(book.number(kBillSheet, 17, 28), 7 + 11 + 15);
    EXPECT_DOUBLE_EQ(book.number(kBillSheet, 25, 28), 7 + 11 + 15 + 21);
}

} // namespace
} // namespace kz

namespace kz {
namespace {

TEST_F(SpecialColumns, CaptionsWrittenInAnotherLanguageAreTranslated)
{
    setMessageForTests(7002, QStringLiteral("French"));
    setMessageForTests(7004, QStringLiteral("/FO-PR/FO-PV/FO-PF/FO-PP/MO-PF/FO-QT/MO-QT/MO-PR/MO-PV/MN-PR/MN-PV/MO-HR/"));
    sheet::Workbook &book = estimate->quotation();
    // The codes stand in the same order as in the program's list, so SU-CP answers to FO-PR and
    // LA-HR to MO-HR.
    const QString english = QStringLiteral("/SU-CP/SU-SP/SU-FP/SU-PQ/LA-FP/SU-QT/LA-QT/LA-CP/LA-SP/CU-CP/CU-SP/LA-HR/");
    // The caption Notes has five characters like a cost code, so it passes the length check and is
    // left alone only because no code matches.
    const struct { int column; const char *caption; const char *kinds; const char *shown; } cases[] = {
        {27, "SU-CP", "ID:01", "<2915>"},
        {28, "LA-HR", "ID:0102", "<4720>"},
        {29, "SU-CP", "", "SU-CP"},          // not a special column: no "ID:" list
        {30, "Notes", "ID:01", "Notes"},     // no cost code
    };
    for (const auto &c : cases) {
        book.setText(kBillSheet, 1, c.column, QString::fromLatin1(c.caption));
        book.setText(kBillSheet, 2, c.column, QString::fromLatin1(c.kinds));
    }
    TranslateSpecialColumnCaptions(*estimate, english);
    for (const auto &c : cases)
        EXPECT_EQ(book.text(kBillSheet, 1, c.column), QString::fromLatin1(c.shown)) << c.column;
}

} // namespace
} // namespace kz

namespace kz {
namespace {

TEST_F(SpecialColumns, ThePopUpEditsItsColumnOnly)
{
    int column = 12;
    int asked = 0;
    const HeaderDialog dialog = [&](const SpecialColumnHeader &) -> std::optional<SpecialColumnHeader> {
        ++asked;
        return SpecialColumnHeader{QStringLiteral("MO-HR"), QStringLiteral("ID:02")};
    };
    EXPECT_FALSE(InsertSpecialCols(*estimate, column, dialog));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(asked, 0);
    column = 40;
    EXPECT_TRUE(InsertSpecialCols(*estimate, column, dialog));
    EXPECT_EQ(estimate->quotation().text(kBillSheet, 1, 40), QStringLiteral("MO-HR"));
    EXPECT_TRUE(estimate->quotation().isSheetProtected(kBillSheet));
}

// Runs without the fixture, under its own suite name, because GoogleTest does not let TEST and
// TEST_F share one.
TEST(SpecialColumnsOfTheMinute, SellingPriceColumnsAreShownWhenOneHasAWidth)
{
    EstimateWindows.reset();
    CurrentWindowIndex = 0;
    EXPECT_FALSE(PVColsAreShown());
    EstimateContext estimate(0);
    FakeEstimateWindow window(0);
    window.context = &estimate;
    EstimateWindows[0].SlotWindow = &window;
    EstimateWindows[0].WindowInUse = -1;
    EXPECT_FALSE(PVColsAreShown());
    columnLayouts(estimate).MinuteColumns[25].Width = 900; // FreeField: not a selling-price column
    EXPECT_FALSE(PVColsAreShown());
    columnLayouts(estimate).MinuteColumns[28].Width = 900; // LineSellingPrice
    EXPECT_TRUE(PVColsAreShown());
    // The slot points at a local window, so it is cleared before that window goes out of scope.
    EstimateWindows.reset();
}

} // namespace
} // namespace kz
