/*
 * Checks the follow-up sheets by typing progress in column 7 of a period sheet and reading back
 * what the formulas give. The fixture fills a hand-off, builds the bill view from it in follow-up
 * mode and reshapes that same workbook, and the order matters because each step works on the
 * result of the one before. The summary takes sheet 1, so period n is found on sheet n + 1. The
 * last test builds its own workbooks, since it runs several choices and one of them needs a base
 * column.
 */
#include "follow_up_view.h"

#include "common/message_table.h"
#include "followup/core/bill_fixture_test_support.h"
#include "followup/core/bill_view.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz::followup {
namespace {

using sheet::Workbook;

class FollowUpView : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { loadLanguageFileForTests(); }

    void build(const PeriodChoice &choice)
    {
        fillBill(handOff);
        BillViewOptions options;
        options.followUp = true;
        options.managedQuantities = choice.entryMode;
        buildBillView(handOff, book, options);
        // The empty base stands for the selling prices, so this helper suits only choices that
        // keep baseColumn at 8.
        buildFollowUpSheets(book, choice, {});
    }

    Workbook handOff, book;
};

TEST_F(FollowUpView, EachPeriodAddsItsProgressAndTheSummaryListsThePeriods)
{
    PeriodChoice choice;
    choice.count = 2;
    build(choice);
    ASSERT_EQ(book.sheetCount(), 3);
    EXPECT_EQ(book.sheetName(1), msg(7349));
    EXPECT_EQ(book.sheetName(2), msg(5947) + QStringLiteral(" 1"));
    EXPECT_EQ(book.sheetName(3), msg(5947) + QStringLiteral(" 2"));
    const int fondations = 5, subTotal = 9, total = 13, tax = 14;   // one row lower: the title
    EXPECT_EQ(book.text(2, 1, 1), msg(5947) + QStringLiteral(" 1"));
    EXPECT_EQ(book.text(2, fondations, 1), QStringLiteral("Fondations"));
    // He types 40 % on the first period, 30 % on the second.
    ASSERT_EQ(book.setEntry(2, fondations, 7, QStringLiteral("40")), sheet::SheetError::None);
    ASSERT_EQ(book.setEntry(3, fondations, 7, QStringLiteral("30")), sheet::SheetError::None);
    // On a line worth 60, 40 % gives 24 and 30 % gives 18. The second sheet therefore shows 18 for
    // its own period and 42 cumulated.
    const struct
    {
        int sheet, row;
        double cumulated, periodAmount, cumulatedAmount;
    } table[] = {
        {2, fondations, 40, 24, 24},
        {3, fondations, 70, 18, 42},   // 70 % of the line's 60
        {3, subTotal, 0, 18, 42},
        {3, total, 0, 18, 42},
    };
    for (const auto &e : table) {
        SCOPED_TRACE(e.row);
        // A zero in the table means that column 8 is not checked on that row.
        if (e.cumulated) {
            EXPECT_DOUBLE_EQ(book.number(e.sheet, e.row, 8), e.cumulated);
        }
        EXPECT_DOUBLE_EQ(book.number(e.sheet, e.row, 10), e.periodAmount);
        EXPECT_DOUBLE_EQ(book.number(e.sheet, e.row, 12), e.cumulatedAmount);
    }
    // The estimate's progress over its 480.
    EXPECT_DOUBLE_EQ(book.number(3, total, 7), 3.75);
    // The period alone is 18 / 480 = 3.75 %; cumulated, 42 / 480 = 8.75 %.
    EXPECT_DOUBLE_EQ(book.number(3, total, 8), 8.75);
    // Tax of 20 % on the cumulated 42.
    EXPECT_DOUBLE_EQ(book.number(3, tax, 12), 8.4);
    // The summary: one row a period and their sum.
    EXPECT_EQ(book.text(1, 4, 2), msg(5947) + QStringLiteral(" 1"));
    EXPECT_DOUBLE_EQ(book.number(1, 4, 3), 24);
    EXPECT_DOUBLE_EQ(book.number(1, 5, 3), 18);
    EXPECT_DOUBLE_EQ(book.number(1, 6, 3), 42);
    // Column 4 of the summary is the tax on the period's amount: 20 % of 24.
    EXPECT_DOUBLE_EQ(book.number(1, 4, 4), 4.8);
    // Only the progress can be typed.
    EXPECT_NE(book.setEntry(3, fondations, 8, QStringLiteral("5")), sheet::SheetError::None);
    EXPECT_TRUE(book.isColumnHidden(2, 13));
    EXPECT_FALSE(book.isColumnHidden(2, 12));
}

TEST_F(FollowUpView, QuantitiesTypedGiveTheAmountAtTheUnitPrice)
{
    PeriodChoice choice;
    choice.count = 2;
    choice.entryMode = 2;
    build(choice);
    const int fondations = 5;
    ASSERT_EQ(book.setEntry(2, fondations, 7, QStringLiteral("4")), sheet::SheetError::None);
    EXPECT_DOUBLE_EQ(book.number(2, fondations, 10), 24);   // 4 units at 6
    ASSERT_EQ(book.setEntry(3, fondations, 7, QStringLiteral("1")), sheet::SheetError::None);
    // In this mode column 8 cumulates quantities, 4 + 1 = 5 units, and 5 units at 6 give the 30 of
    // column 12.
    EXPECT_DOUBLE_EQ(book.number(3, fondations, 8), 5);
    EXPECT_DOUBLE_EQ(book.number(3, fondations, 12), 30);
}

TEST_F(FollowUpView, PerMilleOnCostsAndHoursWithoutTaxAcrossManyPeriods)
{
    const struct
    {
        int entryMode, baseColumn, baseMode, periods;
        double typed, periodAmount;    // on Fondations, period 1 (10 units)
        bool taxRows;
    } cases[] = {
        {3, 8, 0, 2, 400, 24, true},       // per mille of 60
        {1, 5, 0, 2, 50, 25, true},        // on the costs: half of 50
        {1, 8, 1, 250, 10, 6, false},      // hours: no tax rows, 250 periods
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entryMode * 1000 + c.baseColumn * 10 + c.baseMode);
        Workbook hand, shown;
        fillBill(hand);
        PeriodChoice choice;
        choice.count = c.periods;
        choice.entryMode = c.entryMode;
        choice.baseColumn = c.baseColumn;
        choice.baseMode = c.baseMode;
        std::vector<double> base;
        // The base values come from a separate view built with default options, because
        // baseColumnValues expects the view as it is before the follow-up is built on it.
        if (c.baseColumn != 8) {
            Workbook plain;
            buildBillView(hand, plain, {});
            base = baseColumnValues(plain, c.baseColumn);
        }
        BillViewOptions options;
        options.followUp = true;
        options.managedQuantities = c.entryMode;
        buildBillView(hand, shown, options);
        buildFollowUpSheets(shown, choice, base);
        ASSERT_EQ(shown.sheetCount(), c.periods + 1);
        EXPECT_EQ(shown.sheetName(c.periods + 1), msg(5947) + QStringLiteral(" %1").arg(c.periods));
        ASSERT_EQ(shown.setEntry(2, 5, 7, QString::number(c.typed)), sheet::SheetError::None);
        // 400 per mille of 60 is 24, 50 % of 50 is 25, and 10 % of 60 is 6.
        EXPECT_DOUBLE_EQ(shown.number(2, 5, 10), c.periodAmount);
        // The last period carries the first's progress.
        EXPECT_DOUBLE_EQ(shown.number(c.periods + 1, 5, 8), c.typed);
        bool tax = false;
        for (int row = 4; row <= shown.lastRow(2); ++row)
            tax = tax || shown.text(2, row, 2).startsWith(QStringLiteral("T.V.A."));
        EXPECT_EQ(tax, c.taxRows);
        // The summary's tax column has nothing to show when the period sheets have no tax rows, so
        // it must be hidden exactly then.
        EXPECT_EQ(shown.isColumnHidden(1, 4), !c.taxRows);
    }
}

} // namespace
} // namespace kz::followup
