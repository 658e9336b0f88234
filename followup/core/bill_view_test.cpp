/*
 * Builds the bill view from a small fixture bill and reads the results back through the workbook's
 * own calculation, so the tests check formulas and not copied numbers. The view tests share the
 * language file loaded once for their suite, and each makes its own workbooks. The remaining
 * checks cover the rule for the bill's last row, then write, read back and damage the hand-off
 * lines that the main program passes on.
 */
#include "bill_view.h"

#include "common/follow_up_hand_off.h"
#include "followup/core/bill_fixture_test_support.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz::followup {
namespace {

using sheet::Workbook;

class BillView : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { loadLanguageFileForTests(); }
};

TEST_F(BillView, CostsMarginsAndSellingPricesRollUpThroughTheLevels)
{
    Workbook handOff, shown;
    fillBill(handOff);
    const BillViewResult result = buildBillView(handOff, shown, {});
    EXPECT_EQ(result.lastRow, 18);
    EXPECT_EQ(result.totalRow, 12);
    struct Expected
    {
        int row;
        double unitCost, totalCost, margin, unitPrice, totalPrice;
    };
    // Row 4 is 10 units at a cost of 5 and a price of 6: 50, 60 and a margin of (60 - 50) / 60 =
    // 16.67. The sub-total in row 8 adds rows 4 and 6, so its margin is 110 / 360 = 30.56, not an
    // average of theirs.
    const Expected table[] = {
        {4, 5, 50, 16.67, 6, 60},
        {6, 100, 200, 33.33, 150, 300},
        {8, 250, 250, 30.56, 360, 360},      // the sub-total sums its tasks
        {10, 20, 80, 33.33, 30, 120},
    };
    for (const Expected &e : table) {
        SCOPED_TRACE(e.row);
        EXPECT_DOUBLE_EQ(shown.number(1, e.row, 5), e.unitCost);
        EXPECT_DOUBLE_EQ(shown.number(1, e.row, 6), e.totalCost);
        EXPECT_DOUBLE_EQ(shown.number(1, e.row, 7), e.margin);
        EXPECT_DOUBLE_EQ(shown.number(1, e.row, 8), e.unitPrice);
        EXPECT_DOUBLE_EQ(shown.number(1, e.row, 9), e.totalPrice);
    }
    // The estimate's total: the first-level amounts; tax and total with tax
    // follow it at the estimate's own rate.
    EXPECT_DOUBLE_EQ(shown.number(1, 12, 6), 330);
    // 480 is 360 + 120, rows 8 and 10 alone, since rows 4 and 6 are already inside row 8. The rate
    // is 20 per cent, which gives 96 and 576, and turns the cost of 330 into 396.
    EXPECT_DOUBLE_EQ(shown.number(1, 12, 9), 480);
    EXPECT_DOUBLE_EQ(shown.number(1, 13, 9), 96);
    EXPECT_DOUBLE_EQ(shown.number(1, 14, 9), 576);
    EXPECT_DOUBLE_EQ(shown.number(1, 14, 6), 396);
    EXPECT_EQ(shown.text(1, 4, 2), QStringLiteral("Semelles filantes"));
    // The roll-up columns and the codes are out of sight; the special column
    // follows from BA on.
    for (int column = 10; column <= 52; ++column)
        EXPECT_TRUE(shown.isColumnHidden(1, column)) << column;
    EXPECT_EQ(shown.text(1, 1, BillViewColumn::FirstSpecial), QStringLiteral("Poids"));
    // Nothing can be typed over the bill.
    EXPECT_TRUE(shown.isSheetProtected(1));
    EXPECT_TRUE(shown.format(1, 4, 8).locked);
}

TEST_F(BillView, TheCoefficientTypedDrivesEverySellingPrice)
{
    Workbook handOff, shown;
    fillBill(handOff);
    BillViewOptions options;
    options.sellingCoefficient = true;
    buildBillView(handOff, shown, options);
    EXPECT_DOUBLE_EQ(shown.number(1, 2, BillViewColumn::Coefficient), 1);
    EXPECT_FALSE(shown.format(1, 2, BillViewColumn::Coefficient).locked);
    EXPECT_TRUE(shown.isColumnHidden(1, BillViewColumn::Margin));
    EXPECT_DOUBLE_EQ(shown.number(1, 12, 9), 480);
    // One cell changes and the view is not rebuilt: the unit price becomes 6 x 1.1 = 6.6 and the
    // total 480 x 1.1 = 528.
    shown.setEntry(1, 2, BillViewColumn::Coefficient, QStringLiteral("1.1"));
    EXPECT_DOUBLE_EQ(shown.number(1, 4, 8), 6.6);
    EXPECT_DOUBLE_EQ(shown.number(1, 4, 9), 66);
    EXPECT_DOUBLE_EQ(shown.number(1, 8, 8), 396);
    EXPECT_DOUBLE_EQ(shown.number(1, 12, 9), 528);
    // The base stays where the cost was.
    EXPECT_DOUBLE_EQ(shown.number(1, 4, 5), 6);
}

TEST_F(BillView, TheLastRowIsTheTotalUnlessTheBillGoesOnFarUnderIt)
{
    const struct
    {
        // 17 is exactly five rows under 12 and still gives the total row; 18 is the first value
        // that counts.
        int k1, m1, expected;
    } cases[] = {{17, 12, 12}, {18, 12, 18}, {12, 12, 12}};
    for (const auto &c : cases) {
        Workbook book;
        book.insertSheets(2, 1);
        book.setNumber(2, 1, 11, c.k1);
        book.setNumber(2, 1, 13, c.m1);
        EXPECT_EQ(lastBillRow(book), c.expected) << c.k1;
    }
}

TEST(FollowUpHandOff, ReadsWhatTheMainProgramWritesAndRefusesAShortFile)
{
    FollowUpHandOff written;
    written.EstimateDatabasePath = QStringLiteral("/cache/DuzovURU/Villa.DEV");
    written.ST.pName = QStringLiteral("Times New Roman");
    written.ST.pSize = 11;
    written.ST.pItalic = true;
    written.ForcedPriceHasToBeCompensated = true;
    written.RoundingSwitchedOff = true;
    written.SharedRoundedMinute = 3;
    QStringList lines = followUpHandOffLines(written);
    ASSERT_EQ(lines.size(), kFollowUpHandOffLines);
    FollowUpHandOff read;
    int bad = 0;
    ASSERT_TRUE(parseFollowUpHandOff(lines, read, bad));
    EXPECT_EQ(read.EstimateDatabasePath, written.EstimateDatabasePath);
    EXPECT_EQ(read.ST.pName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(read.ST.pSize, 11);
    EXPECT_TRUE(read.ST.pItalic);
    EXPECT_TRUE(read.ForcedPriceHasToBeCompensated);
    EXPECT_TRUE(read.RoundingSwitchedOff);
    EXPECT_EQ(read.SharedRoundedMinute, 3);

    const struct
    {
        int line;            // 1 to 18, the line broken
        const char *text;    // nullptr: the file ends before it
    } broken[] = {{18, nullptr}, {8, "douze"}, {17, ""}};
    for (const auto &b : broken) {
        QStringList damaged = lines;
        if (b.text)
            damaged[b.line - 1] = QString::fromUtf8(b.text);
        else
            damaged = damaged.mid(0, b.line - 1);
        FollowUpHandOff untouched;
        // bad keeps its value between cases, but the three line numbers differ, so a value left
        // over from the case before would fail the check.
        EXPECT_FALSE(parseFollowUpHandOff(damaged, untouched, bad)) << b.line;
        EXPECT_EQ(bad, b.line);
        EXPECT_TRUE(untouched.EstimateDatabasePath.isEmpty());
    }
}

} // namespace
} // namespace kz::followup
