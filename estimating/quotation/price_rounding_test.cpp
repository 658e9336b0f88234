#include "price_rounding.h"

#include "rollup_test_support.h"

#include <gtest/gtest.h>

using namespace kz;
using namespace kz::rolluptest;

TEST(PriceRounding, DecimalsOfSellingPrices)
{
    const struct { int arrondiWord, decimals; bool rounded; } cases[] = {
        {-3, 2, true}, {0, 2, true}, {1, 2, true}, {2, 1, true}, {3, 0, true}, {4, -1, true},
        {5, -2, true}, {8, -5, true}, {9, -6, true}, {10, 0, false}, {25, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arrondiWord);
        EXPECT_EQ(sellingPriceDecimals(c.arrondiWord), c.decimals);
        EXPECT_EQ(sellingPricesAreRounded(c.arrondiWord), c.rounded);
    }
}

TEST(PriceRounding, DecimalsOfQuantities)
{
    const int expected[] = {2, 1, 0, 6, 3, 4, 5, 6};
    for (int setting = 0; setting < 8; ++setting)
        EXPECT_EQ(GetNbDecRoundedQtyInBordereau(setting), expected[setting]);
    EXPECT_EQ(GetNbDecRoundedQtyInBordereau(8), 6);
    EXPECT_EQ(GetNbDecRoundedQtyInBordereau(-1), 6);
}

TEST(PriceRounding, QuantitiesAreShapedToTheSheet)
{
    const struct { std::optional<double> quantity; int decimals; const char *expected; } cases[] = {
        {std::nullopt, 2, "1"}, {0.125, 2, "0.12"}, {1.2346, 2, "1.23"}, {1.23456, 4, "unchanged"},
        {1.23456, 6, "unchanged"}, {2.5, 0, "2"}, {3.5, 0, "4"}, {7, 0, "unchanged"}, {0.00004, 2, "unchanged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        const std::optional<double> shaped = shapedQuantity(c.quantity, c.decimals);
        EXPECT_EQ(shaped ? amount(*shaped).toStdString() : std::string("unchanged"), c.expected);
    }
}

TEST(PriceRounding, CompensationAndTheRoundingPass)
{
    RollupSettings compensatedTens = settingsWith(10, 20);
    compensatedTens.ForcedPriceHasToBeCompensated = true;
    RollupSettings compensatedCents = settingsWith(1, 20);
    compensatedCents.ForcedPriceHasToBeCompensated = true;
    const struct {
        const char *name;
        std::vector<TaskPrices> tasks;
        RollupSettings settings;
        const char *code;
        const char *field;
        const char *expected;
    } cases[] = {
        {"no forced leaf: nothing compensated, prices rounded as usual",
         estimate({Task("01"), Task("0101").cost(5).sellingFromMinute(10.005), Task("0102").cost(8)}),
         compensatedCents, "0101", "sellingPricePerUnit", "10.01"},
        {"forced mode with nothing forced is scaled like an unforced leaf",
         estimate({Task("01"), Task("0101").cost(240).forcedCoeff(40), Task("0102").cost(720).forcedModeOnly()}),
         compensatedCents, "0102", "sellingTotalPrice", "800"},
        {"a forced leaf starts the rounding pass even when prices are not rounded",
         estimate({Task("01"), Task("0101").cost(80).forcedCoeff(40), Task("0102").cost(160.3)}),
         compensatedTens, "0102", "sellingPricePerUnit", "167"},
        {"without a forced leaf prices are not rounded",
         estimate({Task("01"), Task("0101").cost(80), Task("0102").cost(160.3)}),
         compensatedTens, "0102", "sellingPricePerUnit", "200.375"},
        {"compensated sums use the forced selling prices",
         estimate({Task("01"), Task("0101").cost(80).forcedCoeff(40), Task("0102").cost(160.3)}),
         compensatedTens, "01", "sellingTotalPrice", "300"},
        {"a leaf the compensation would sell under its cost keeps its cost",
         estimate({Task("01"), Task("0101").cost(80).forcedCoeff(60), Task("0102").cost(160.3)}),
         compensatedCents, "0102", "sellingPricePerUnit", "160.3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PriceRollup rollup(c.tasks);
        RollupRunState state;
        rollup.CalcAllAndUpdate(c.settings, state);
        EXPECT_EQ(
            fieldText(rollup.task(rollup.indexOfCode(fullCode(c.code))), QString::fromLatin1(c.field)).toStdString(),
            c.expected);
    }
}

// Rounding a computed selling price never takes it under its cost: the next
// step up instead. A price typed by the user is rounded as typed.
TEST(PriceRounding, AComputedSellingPriceIsNotRoundedUnderItsCost)
{
    const struct {
        const char *name;
        std::vector<TaskPrices> tasks;
        RollupSettings settings;
        const char *field;
        const char *expected;
    } cases[] = {
        {"sold at its cost, rounded to units: up to 24, not down to 23",
         estimate({Task("01"), Task("0101").cost(23.18)}), settingsWith(3), "sellingPricePerUnit", "24"},
        {"its forced selling price alike", estimate({Task("01"), Task("0101").cost(23.18)}), settingsWith(3),
         "forcedSellingPricePerUnit", "24"},
        {"to the cent", estimate({Task("01"), Task("0101").cost(23.184)}), settingsWith(1), "sellingPricePerUnit",
         "23.19"},
        {"above its cost: rounded to the nearest", estimate({Task("01"), Task("0101").cost(23.18)}),
         settingsWith(3, 20), "sellingPricePerUnit", "29"},
        {"priced by total", estimate({Task("01"), Task("0101", 3).byTotal().cost(100)}), settingsWith(3),
         "sellingTotalPrice", "102"},
        {"a typed price under its cost stays the user's", estimate({Task("01"), Task("0101").cost(30).forcedUnitPrice(23.18)}),
         settingsWith(3), "forcedSellingPricePerUnit", "23"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PriceRollup rollup(c.tasks);
        RollupRunState state;
        rollup.CalcAllAndUpdate(c.settings, state);
        EXPECT_EQ(fieldText(rollup.task(1), QString::fromLatin1(c.field)).toStdString(), c.expected);
    }
}

// A forced price far above the calculation: the other task gives up its
// whole margin and no more. Rounded to units its price stays over its cost
// (24, not 23), and its coefficient is the one its rounded price gives.
TEST(PriceRounding, ATaskTheCompensationHoldsAtItsCostKeepsItThroughTheRounding)
{
    RollupSettings settings = settingsWith(3, 20);
    settings.ForcedPriceHasToBeCompensated = true;
    PriceRollup rollup(
        estimate({Task("01"), Task("0101").cost(50).forcedUnitPrice(95), Task("0102").cost(23.18)}));
    RollupRunState state;
    const RollupResult result = rollup.CalcAllAndUpdate(settings, state);
    const TaskPrices &held = rollup.task(rollup.indexOfCode(fullCode("0102")));
    EXPECT_EQ(amount(held.sellingPricePerUnit), QStringLiteral("24"));
    EXPECT_EQ(amount(held.forcedSellingPricePerUnit), QStringLiteral("24"));
    EXPECT_NEAR(coefficientOfMargin(held.coeff), 24 / 23.18, 1e-5);
    ASSERT_EQ(result.messages.size(), 1);
    EXPECT_EQ(result.messages.front().numbers, QList<int>{9977});
}
