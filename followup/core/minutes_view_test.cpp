/*
 * Builds the minutes view of a small bill in memory and checks the finished sheet cell by cell. A
 * fixture fills the hand-off workbook and the minute lines of three tasks; each test then plans
 * the free rows, builds the view into a second workbook and finds its rows by their text, since
 * row numbers shift with the lines laid in. The plan and the build work from the same hand-off and
 * lines. The cases cover the roll-up of costs and prices, a supply column, rounding of unit costs
 * and a malformed list of supply kinds.
 */
#include "minutes_view.h"

#include "common/message_table.h"
#include "followup/core/bill_fixture_test_support.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz::followup {
namespace {

using sheet::Workbook;

// Fields without a parameter keep their defaults, so these lines carry no labour amount and no
// currency.
MinuteLine line(const char *description, const char *unit, double quantity, double cost, double selling,
                double freeDouble1, const char *freeField = "", int supplyKind = 0, double supply = 0)
{
    MinuteLine l;
    l.description = QString::fromUtf8(description);
    l.unit = QString::fromUtf8(unit);
    l.quantity = quantity;
    l.totalCost = cost;
    l.lineSellingPrice = selling;
    l.freeDouble1 = freeDouble1;
    l.freeField = QString::fromLatin1(freeField);
    l.supplyKind = supplyKind;
    l.totalSupply = supply;
    return l;
}

class MinutesView : public ::testing::Test
{
protected:
    // The expectations look rows up by texts from msg(), so the language file has to be loaded
    // before the first test runs.
    static void SetUpTestSuite() { loadLanguageFileForTests(); }

    void SetUp() override
    {
        fillBill(handOff);
        fillTree(handOff);
        // A supply column of the bill for kinds 1 and 2.
        handOff.setText(kBill, 1, 28, msg(2915));
        // Row 2 lists the kinds after "ID:", two digits each: 0102 reads as kinds 1 and 2.
        handOff.setText(kBill, 2, 28, QStringLiteral("ID:0102"));
        // Fondations: its minute prices one unit; Murs: a group of three
        // lines for the whole quantity; Peinture: a forced price.
        lines[QStringLiteral("0101010000000000")] = {line("Béton", "m3", 0.2, 3, 4, 20, "", 1, 2.5),
                                                       line("Acier", "kg", 1, 2, 2, 2, "", 3, 1)};
        // The third character of the free field ties the group together: F on its first line, G on
        // the lines that follow.
        lines[QStringLiteral("0101020000000000")] = {line("Maçonnerie", "", 1, 100, 150, 0, "  F", 2, 10),
                                                       line("Parpaings", "u", 50, 50, 75, 0, "  G", 2, 40),
                                                       line("Mortier", "m3", 1, 50, 75, 0, "  G", 4, 5)};
        lines[QStringLiteral("0102000000000000")] = {line("Peinture", "m2", 1, 20, 30, 30)};
    }

    // Returns the first row whose column 1 or 2 equals the whole text, so "Fondations" finds the
    // task and not its prefixed total line. An absent text gives 0, which is why the tests assert
    // on a row before relying on it.
    int rowOf(const QString &text) const
    {
        for (int row = 3; row <= shown.lastRow(1); ++row)
            if (shown.text(1, row, 2) == text || shown.text(1, row, 1) == text)
                return row;
        return 0;
    }

    void build(bool includeForced = false)
    {
        const MinutesPlan plan = planMinutes(handOff, lines, includeForced);
        MinutesViewOptions options;
        // Keeps the warnings in the order they come, without their titles.
        options.warn = [this](const QString &text, const QString &) { warnings << text; };
        buildMinutesView(handOff, shown, lines, plan, {}, options);
    }

    Workbook handOff, shown;
    MinuteLines lines;
    QStringList warnings;
};

TEST_F(MinutesView, EachTaskShowsItsLinesAndATotalThatTakesItsPlaceInTheRollUp)
{
    build();
    const int task = rowOf(QStringLiteral("Fondations"));
    const int beton = rowOf(QStringLiteral("Béton"));
    const int acier = rowOf(QStringLiteral("Acier"));
    const int total = rowOf(msg(6130) + QStringLiteral(" Fondations"));
    ASSERT_GT(task, 0);
    ASSERT_GT(beton, task);
    EXPECT_EQ(acier, beton + 1);
    // One empty row separates the last line from the total.
    EXPECT_EQ(total, acier + 2);
    // The task row keeps its name only.
    EXPECT_TRUE(shown.text(1, task, 9).isEmpty());
    struct Expected
    {
        int row;
        double quantity, unitCost, totalCost, margin, unitPrice, totalPrice;
    };
    // Béton costs 3 for 0.2, so 15 a unit, with a margin of (4 - 3) / 4 = 25 %. The total line
    // takes 3 + 2 = 5 and 4 + 2 = 6 as unit values, multiplies them by the task's quantity of 10,
    // and its margin is (60 - 50) / 60 = 16.67 %.
    const Expected table[] = {
        {beton, 0.2, 15, 3, 25, 20, 4},
        {acier, 1, 2, 2, 0, 2, 2},
        {total, 10, 5, 50, 16.67, 6, 60},   // the lines price one unit
    };
    for (const Expected &e : table) {
        SCOPED_TRACE(e.row);
        EXPECT_DOUBLE_EQ(shown.number(1, e.row, 4), e.quantity);
        EXPECT_DOUBLE_EQ(shown.number(1, e.row, 5), e.unitCost);
        EXPECT_DOUBLE_EQ(shown.number(1, e.row, 6), e.totalCost);
        EXPECT_DOUBLE_EQ(shown.number(1, e.row, 7), e.margin);
        EXPECT_DOUBLE_EQ(shown.number(1, e.row, 8), e.unitPrice);
        EXPECT_DOUBLE_EQ(shown.number(1, e.row, 9), e.totalPrice);
    }
    // A group is one row; the task priced by its total divides by its quantity.
    const int group = rowOf(QStringLiteral("Maçonnerie"));
    EXPECT_EQ(rowOf(QStringLiteral("Parpaings")), 0);
    EXPECT_EQ(shown.text(1, group, 3), msg(2411));
    // The group's cost is 100 + 50 + 50 and its price 150 + 75 + 75.
    EXPECT_DOUBLE_EQ(shown.number(1, group, 5), 200);
    EXPECT_DOUBLE_EQ(shown.number(1, group, 8), 300);
    const int murs = rowOf(msg(6130) + QStringLiteral(" Murs ") + msg(497));
    ASSERT_GT(murs, group);
    // The minute covers the whole quantity of 2, so the cost is 200 / 2 = 100 a unit while the
    // total price stays 300.
    EXPECT_DOUBLE_EQ(shown.number(1, murs, 5), 100);
    EXPECT_DOUBLE_EQ(shown.number(1, murs, 9), 300);
    // The parent and the estimate add the task totals.
    const int parent = rowOf(msg(6320) + QStringLiteral(" Gros oeuvre"));
    ASSERT_GT(parent, murs);
    // 50 + 200 in cost and 60 + 300 in price: the detail lines are not counted again beside their
    // totals.
    EXPECT_DOUBLE_EQ(shown.number(1, parent, 6), 250);
    EXPECT_DOUBLE_EQ(shown.number(1, parent, 9), 360);
    // The forced task, left out, keeps its bill row.
    EXPECT_EQ(rowOf(QStringLiteral("Deux couches")), rowOf(QStringLiteral("Peinture")));
    const int estimateTotal = rowOf(QStringLiteral("MONTANT TOTAL HORS TAXES (EUR)"));
    EXPECT_DOUBLE_EQ(shown.number(1, estimateTotal, 9), 480);
}

TEST_F(MinutesView, TheSupplyColumnTakesEachLinesShareOfItsKinds)
{
    build(true);
    // Checking the heading first proves that this is the column set up in the fixture before its
    // amounts are read.
    const int column = BillViewColumn::FirstSpecial + 1;
    ASSERT_EQ(shown.text(1, 1, column), msg(2915));
    EXPECT_DOUBLE_EQ(shown.number(1, rowOf(QStringLiteral("Béton")), column), 2.5);
    // Acier is of kind 3, outside the list, and its cell stays empty instead of showing 0.
    EXPECT_EQ(shown.cellType(1, rowOf(QStringLiteral("Acier")), column), sheet::CellType::Empty);
    EXPECT_DOUBLE_EQ(shown.number(1, rowOf(msg(6130) + QStringLiteral(" Fondations")), column), 2.5);
    // The group adds its members of kind 2 only, per unit of its task of 2.
    EXPECT_DOUBLE_EQ(shown.number(1, rowOf(QStringLiteral("Maçonnerie")), column), 25);
    // Included, the forced task shows its line.
    EXPECT_GT(rowOf(QStringLiteral("Peinture")), 0);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(MinutesView, RoundingToTensGivesTheUnitCostsOfTheLines)
{
    const MinutesPlan plan = planMinutes(handOff, lines, false);
    MinutesViewOptions options;
    options.roundedMinute = 3;
    buildMinutesView(handOff, shown, lines, plan, {}, options);
    // 3 / 0.2 = 15 rounds to 20; 2 / 1 to 0.
    EXPECT_DOUBLE_EQ(shown.number(1, rowOf(QStringLiteral("Béton")), 5), 20);
    EXPECT_DOUBLE_EQ(shown.number(1, rowOf(QStringLiteral("Acier")), 5), 0);
}

TEST_F(MinutesView, AKindListThatIsNoNumberIsNamedOnceAndMatchesNothing)
{
    // Replaces the fixture's list before the build: 01 still reads as a kind, xx does not.
    handOff.setText(kBill, 2, 28, QStringLiteral("ID:01xx"));
    build();
    const int column = BillViewColumn::FirstSpecial + 1;
    // Several lines are tested against the bad list, yet the count stays at two messages. The
    // assertion also guards the at() calls below.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings.at(0).startsWith(msg(2543))) << warnings.at(0).toStdString();
    EXPECT_TRUE(warnings.at(1).startsWith(msg(2542)));
    // Kind 1 still counts; the pair that is no number matches nothing.
    EXPECT_DOUBLE_EQ(shown.number(1, rowOf(QStringLiteral("Béton")), column), 2.5);
    EXPECT_EQ(shown.cellType(1, rowOf(QStringLiteral("Acier")), column), sheet::CellType::Empty);
}

} // namespace
} // namespace kz::followup
