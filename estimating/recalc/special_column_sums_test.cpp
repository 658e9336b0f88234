/*
 * Checks the sums behind the bill's special columns against lines worked by hand. Each case reads
 * a kind list, builds the sums for one column, resets them, adds the same three lines and compares
 * the column's value. The other tests cover the value per unit, the reset between passes and the
 * reading of kind lists, with no workbook or database involved.
 */
#include "special_column_sums.h"

#include <gtest/gtest.h>

using namespace kz;

namespace {

// Three computed lines worked by hand:
// 1: 3 × 10 of supply kind 3 in currency 1 (30, sold × 1.2), 6 hours of kind 2
//    (150, sold × 1.5), no forced price;
// 2: 2 × 5 of supply kind 1 in currency 2 (rate 2: 20, sold × 1.1), no hours,
//    forced at 40 a unit;
// 3: -1 of supply kind 3 in currency 1 (-5), -2 hours of kind 2 (-50), forced at 10.
// Hours kind 2 is paid in currency 2.
std::vector<MinuteLine> lines()
{
    MinuteLine a;
    a.Quantity = 3, a.PricePerUnit = 10, a.LocalDouble = 1, a.SupplyKind = 3, a.TotalSupply = 30,
    a.KSPForSupply = 1.2, a.TimeKind = 2, a.TotalTime = 6, a.TotalAmountForTime = 150, a.KSPForTime = 1.5;
    // TimeKind keeps its default, and the ID:00 cases count this line under kind 0: 2 × 40 = 80
    // forced, quantity 2.
    MinuteLine b;
    b.Quantity = 2, b.PricePerUnit = 5, b.LocalDouble = 2, b.SupplyKind = 1, b.TotalSupply = 20, b.KSPForSupply = 1.1,
    b.FreeDouble2 = 40;
    MinuteLine c;
    c.Quantity = -1, c.LocalDouble = 1, c.SupplyKind = 3, c.TotalSupply = -5, c.KSPForSupply = 1, c.TimeKind = 2,
    c.TotalTime = -2, c.TotalAmountForTime = -50, c.KSPForTime = 1, c.FreeDouble2 = 10;
    return {a, b, c};
}

struct Case
{
    SpecialCode code;
    // For the two Currency codes the pairs name currencies, not kinds.
    const char *kinds;
    double expected;
};

} // namespace

TEST(SpecialColumnSums, EachCodeAddsItsQuantityOverTheListedKinds)
{
    // CurrencySelling over currency 2 joins 20 × 1.1 = 22 of supplies to 150 × 1.5 - 50 = 175 of
    // labour, giving 197.
    const Case cases[] = {
        {SpecialCode::SupplyCost, "ID:03", 25},
        {SpecialCode::SupplyCost, "ID:0103", 45},
        {SpecialCode::SupplySelling, "ID:03", 31},
        {SpecialCode::SupplyForced, "ID:01", 80},
        {SpecialCode::SupplyForced, "ID:03", 0},              // a negative product adds nothing
        {SpecialCode::SupplyPriceTimesQuantity, "ID:01", 20}, // in the basis currency
        {SpecialCode::SupplyPriceTimesQuantity, "ID:03", 30},
        {SpecialCode::SupplyQuantity, "ID:03", 2},
        {SpecialCode::LabourCost, "ID:02", 100},
        {SpecialCode::LabourSelling, "ID:02", 175},
        {SpecialCode::LabourForced, "ID:00", 80},
        {SpecialCode::LabourHours, "ID:0102", 4},
        {SpecialCode::LabourQuantity, "ID:00", 2},
        {SpecialCode::LabourQuantity, "ID:02", 2},
        {SpecialCode::CurrencyCost, "ID:01", 25},             // supplies in currency 1
        {SpecialCode::CurrencyCost, "ID:02", 120},            // supplies in 2 and the labour paid in 2
        {SpecialCode::CurrencySelling, "ID:02", 197},
    };
    std::array<qint16, 100> hoursCurrency{};
    hoursCurrency[2] = 2;
    std::array<double, 100> rates{};
    rates.fill(1);
    rates[2] = 2;
    for (const Case &c : cases) {
        SpecialColumn column{30, c.code, {}};
        ASSERT_TRUE(parseSpecialKinds(QString::fromLatin1(c.kinds), column.kinds));
        SpecialColumnSums sums({column}, hoursCurrency, rates);
        sums.reset();
        for (const MinuteLine &line : lines())
            sums.add(line);
        EXPECT_DOUBLE_EQ(sums.value(sums.columns().front(), false, 0), c.expected)
            << kSpecialColumnKinds[int(c.code)].code << ' ' << c.kinds;
    }
}

// The cost over kinds 1 and 3 is 30 + 20 - 5 = 45, and 45 / 4 = 11.25 per unit. A quantity of 0
// leaves the sum undivided, as does a task not priced by total.
TEST(SpecialColumnSums, ATaskPricedByTotalShowsItsSumsPerUnitAndANewPassStartsFromZero)
{
    SpecialColumn column{27, SpecialCode::SupplyCost, {1, 3}};
    std::array<qint16, 100> hoursCurrency{};
    std::array<double, 100> rates{};
    SpecialColumnSums sums({column}, hoursCurrency, rates);
    sums.reset();
    for (const MinuteLine &line : lines())
        sums.add(line);
    EXPECT_DOUBLE_EQ(sums.value(column, true, 4), 11.25);
    EXPECT_DOUBLE_EQ(sums.value(column, true, 0), 45);
    EXPECT_DOUBLE_EQ(sums.value(column, false, 4), 45);
    sums.reset();
    EXPECT_DOUBLE_EQ(sums.value(column, false, 0), 0);
}

// The prefix alone is a valid, empty list and must also empty the vector filled by the call before
// it.
TEST(SpecialColumnSums, AKindListIsReadByPairsAfterItsPrefix)
{
    std::vector<int> kinds;
    EXPECT_TRUE(parseSpecialKinds(QStringLiteral("ID:0103"), kinds));
    EXPECT_EQ(kinds, (std::vector<int>{1, 3}));
    EXPECT_TRUE(parseSpecialKinds(QStringLiteral("ID:"), kinds));
    EXPECT_TRUE(kinds.empty());
    EXPECT_FALSE(parseSpecialKinds(QStringLiteral("ID:0x"), kinds));
    EXPECT_FALSE(parseSpecialKinds(QStringLiteral("0103"), kinds));
}
