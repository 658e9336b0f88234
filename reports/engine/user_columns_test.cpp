// The report's own columns as the layout describes them: formula columns
// filled down the report, formats and rounding from the sample cell, which
// columns the report has, and totals rolled up the task tree.

#include "reports/engine/user_columns.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz::report {
namespace {

TEST(UserColumns, TheDecimalsOfAColumnComeFromHowItsFormatEnds)
{
    const struct
    {
        const char *format;
        int decimals;
    } cases[] = {{"#,##0.000", 3}, {"0", 2}, {"#,##0.00 €", 2}, {"0%", 2}, {"#,##0", 0},
                 {"0.0", 1},       {"0.000000", 6}, {" 0.0000 ", 4}, {"General", 2}};
    for (const auto &c : cases)
        EXPECT_EQ(DecimalsOfFormat(QString::fromUtf8(c.format)), c.decimals) << c.format;
}

class UserColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        profile.insertSheets(1, 1);
        // Three task rows from row 3, their selling price in column 8.
        for (int row = 3; row <= 5; ++row) {
            report.setText(1, row, kRowKindColumn, QStringLiteral("01%1000000000000").arg(row - 2, 2, 10, QLatin1Char('0')));
            report.setNumber(1, row, 8, 10.0 * row);
            report.setNumber(1, row, 10, 1.26 * row);
        }
        report.changeFormat(1, sheet::Area{1, 8, 5, 8},
                            [](sheet::CellFormat &format) { format.numberFormat = QStringLiteral("#,##0.00"); });
        state.LastBillRow = 5;
        for (int column = 10; column <= 50; ++column)
            profile.setText(1, 2, column, msg(4463));
    }
    void column(int column, const QString &caption, const QString &formula, const QString &format)
    {
        profile.setText(1, 2, column, caption);
        profile.setText(1, 3, column, formula);
        profile.setNumber(1, 4, column, 12345.6789);
        profile.changeFormat(1, sheet::Area{4, column, 4, column},
                             [&](sheet::CellFormat &cell) { cell.numberFormat = format; });
        profile.setColumnWidth(1, column, column, 12);
    }

    ScopedScriptedPrompts prompts;
    sheet::Workbook report, profile;
    ReportSettings settings;
    BillSheetState state;
};

TEST_F(UserColumnsTest, AFormulaColumnIsFilledDownAndAnOrdinaryOneRoundedToItsFormat)
{
    column(10, QStringLiteral("Remise"), QString(), QStringLiteral("0.0"));
    column(11, msg(2944), QStringLiteral(" =H3*2"), QStringLiteral("#,##0.000"));
    // A free column, hidden: not part of the report.
    profile.setColumnsHidden(1, 12, 12, true);
    const bool marked = LayUserColumns(report, profile, settings, false, QString(), state, {});
    EXPECT_TRUE(marked) << "the last column is a formula column: it marked the rows";
    EXPECT_TRUE(state.UserColumnsPresent);
    EXPECT_EQ(state.LastUserColumn, 11);
    EXPECT_EQ(state.LastColumn, 11);
    for (int row = 3; row <= 5; ++row) {
        EXPECT_EQ(report.number(1, row, 11), 20.0 * row) << row;
        EXPECT_EQ(report.number(1, row, 10), RoundValue(1.26 * row, 1)) << row;
    }
    EXPECT_EQ(report.format(1, 4, 11).numberFormat, QStringLiteral("#,##0.000"));
    EXPECT_EQ(report.format(1, 4, 10).numberFormat, QStringLiteral("0.0"));
    // Columns 5 and 6 take the selling price's format.
    EXPECT_EQ(report.format(1, 4, 5).numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_TRUE(prompts->messageTexts().isEmpty()) << prompts->messageTexts().join('|').toStdString();
}

TEST_F(UserColumnsTest, TheGrandTotalKeepsItsLookWhenColumnsFollowTheBill)
{
    // The total row: a label, no unit price, the amount framed and formatted.
    report.setText(1, 7, 2, QStringLiteral("MONTANT TOTAL"));
    report.setNumber(1, 7, 9, 12480);
    report.changeFormat(1, sheet::Area{7, 9, 7, 9}, [](sheet::CellFormat &format) {
        format.numberFormat = QStringLiteral("#,##0.00");
        format.bold = true;
    });
    column(10, QStringLiteral("Observations"), QString(), QStringLiteral("General"));
    LayUserColumns(report, profile, settings, false, QString(), state, {});
    ASSERT_TRUE(state.UserColumnsPresent);
    EXPECT_EQ(report.format(1, 7, 9).numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_TRUE(report.format(1, 7, 9).bold);
    // A task row's amount takes the unit price's look, as the columns between do.
    EXPECT_EQ(report.format(1, 4, 9).numberFormat, report.format(1, 4, 8).numberFormat);
}

TEST_F(UserColumnsTest, WithoutAColumnInUseTheReportEndsAtTheBill)
{
    profile.setColumnsHidden(1, 10, 50, true);
    EXPECT_FALSE(LayUserColumns(report, profile, settings, false, QString(), state, {}));
    EXPECT_FALSE(state.UserColumnsPresent);
    EXPECT_EQ(state.LastColumn, 9);
    EXPECT_EQ(report.format(1, 4, 6).numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(report.number(1, 4, 10), 1.26 * 4) << "nothing rounded";
}

TEST_F(UserColumnsTest, AFormulaThatCannotBeReadIsReportedOnceAndTheOtherColumnsStay)
{
    column(10, QStringLiteral("Remise"), QString(), QStringLiteral("0.0"));
    column(11, msg(2944), QStringLiteral("=H3*("), QStringLiteral("0.00"));
    column(12, msg(2944), QStringLiteral("=SUM(("), QStringLiteral("0.00"));
    LayUserColumns(report, profile, settings, false, QString(), state, {});
    EXPECT_EQ(prompts->messageTexts().size(), 1);
    EXPECT_EQ(report.number(1, 3, 10), RoundValue(1.26 * 3, 1));
    EXPECT_EQ(state.LastUserColumn, 12);
}

// A sample cell starting with the keep mark leaves the column with the bill's
// formats; each column laid is told to the build's panel, then the end.
TEST_F(UserColumnsTest, ASampleMarkedToKeepTheBillFormatsLeavesThemAndEachColumnIsTold)
{
    column(10, QStringLiteral("Remise"), QString(), QStringLiteral("0.0"));
    column(11, QStringLiteral("Observations"), QString(), QStringLiteral("0.0"));
    profile.setText(1, 4, 10, msg(1450) + QStringLiteral(" formats du bordereau"));
    ASSERT_EQ(msg(1450).size(), 2);
    std::vector<int> told;
    settings.columnProgress = [&](int col) { told.push_back(col); };
    LayUserColumns(report, profile, settings, false, QString(), state, {});
    EXPECT_EQ(report.format(1, 4, 10).numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(report.format(1, 4, 11).numberFormat, QStringLiteral("0.0"));
    EXPECT_EQ(told, (std::vector<int>{10, 11, 0}));
}

TEST_F(UserColumnsTest, ColumnsMarkedForTotalsAreRolledUpTheTree)
{
    // A level-1 branch holding a level-2 branch of quantity 3 whose one leaf
    // is worth 100, and a second leaf of 40 directly under the level-1 branch.
    const struct
    {
        int level;
        double quantity, value;
    } rows[] = {{1, 1, 0}, {2, 3, 0}, {3, 1, 100}, {2, 3, 0}, {2, 1, 40}, {1, 1, 0}};
    for (int n = 0; n < 6; ++n) {
        report.setNumber(1, 3 + n, kLevelColumn, rows[n].level);
        report.setNumber(1, 3 + n, 4, rows[n].quantity);
        report.setNumber(1, 3 + n, 12, rows[n].value);
        report.setNumber(1, 3 + n, 13, rows[n].value);
    }
    state.LastBillRow = 8;
    column(12, QStringLiteral("Heures"), QString(), QStringLiteral("0.00"));
    profile.setText(1, 5, 12, msg(6333));
    column(13, QStringLiteral("Poids"), QString(), QStringLiteral("0.00"));
    profile.setText(1, 5, 13, msg(6332));
    LayUserColumns(report, profile, settings, false, QString(), state, {});
    RollUpUserColumns(report, profile, state);
    // The level-2 branch: its children's 100 times its quantity 3.
    EXPECT_EQ(report.number(1, 6, 12), 300);
    // The level-1 branch: the plain sum of its children.
    EXPECT_EQ(report.number(1, 8, 12), 340);
    // A column without totals keeps its own values.
    EXPECT_EQ(report.number(1, 6, 13), 0);
    EXPECT_EQ(report.cellType(1, 4, kLevelColumn), sheet::CellType::Empty) << "the levels are cleared";
}

} // namespace
} // namespace kz::report
