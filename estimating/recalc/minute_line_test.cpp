#include "minute_line.h"

#include "common/number_text.h"

#include <QList>
#include <gtest/gtest.h>

namespace kz {
namespace {

QString amount(double value)
{
    return NumberTextNoTrailingZeros(value);
}

// Kinds of the fixture: supply kinds 0 (coefficient 1.2), 1 (1.25), 4 (1);
// currencies 2 (rate 1.5) and 3 (rate 0); hours kinds 1 (hours at 40, selling
// coefficient 1.1), 2 (days of 8 hours at 35 an hour, 1.3), 3 (hours at 52.5, 1).
KindRates fixtureRates()
{
    KindRates rates;
    rates.CurrencyRate[0] = 1;
    rates.CurrencyRate[2] = 1.5;
    rates.CurrencyRate[3] = 0;
    rates.SupplyKindCoeff[0] = 1.2;
    rates.SupplyKindCoeff[1] = 1.25;
    rates.SupplyKindCoeff[4] = 1;
    rates.TimeKindCoeff[0] = 1;
    const struct { int kind; double perHour, rate, coefficient; const char *unit; } hours[] = {
        {1, 1, 40, 1.1, "h"}, {2, 8, 35, 1.3, "j"}, {3, 1, 52.5, 1, "h"}};
    for (const auto &h : hours) {
        rates.HoursRateUnitPerHour[size_t(h.kind)] = h.perHour;
        rates.HoursRateInBasis[size_t(h.kind)] = h.rate;
        rates.TimeKindCoeff[size_t(h.kind)] = h.coefficient;
        rates.HoursRateUnitName[size_t(h.kind)] = QString::fromLatin1(h.unit);
    }
    return rates;
}

struct LineCase
{
    const char *name;
    // inputs
    double quantity, price;
    int currency, supplyKind;
    double discount, priceCoefficient, unitTime;
    int timeKind;
    double timeCoefficient;
    std::optional<double> forced;
    bool asDisplayed = true;
    int roundedMinute = 0;       // SharedRoundedMinute
    bool defaults = false;       // default currency 2, supply kind 1, hours kind 1
    // expected, as exact texts
    const char *supply, *hours, *labour, *cost, *selling, *unitSelling, *kspSupply;
    bool forcedLine = false;
};

const LineCase kCases[] = {
    // 3 x 1.005 shown as 1.01: 3.03; sold at 1.25: 3.7875 shown 3.79, 1.26 a unit, 3.78 the line.
    {"supply as displayed", 3, 1.005, 0, 1, 0, 1, 0, 0, 1, {}, true, 0, false,
     "3.03", "0", "0", "3.03", "3.78", "1.26", "1.25"},
    // Not as displayed: 3.015, sold 3.76875, 1.25625 a unit rounds to 1.26.
    {"supply not as displayed", 3, 1.005, 0, 1, 0, 1, 0, 0, 1, {}, false, 0, false,
     "3.015", "0", "0", "3.015", "3.78", "1.26", "1.25"},
    // 2 x 1.5 h at 40: 3 h, 120; sold 1.1 x 120 = 132.
    {"hours at the hourly rate", 2, 0, 0, 0, 0, 1, 1.5, 1, 1, {}, true, 0, false,
     "0", "3", "120", "120", "132", "66", "1.2"},
    // Half a day of 8 hours at 35: 4 h, 140; sold 1.3 x 140 = 182.
    {"hours in days", 1, 0, 0, 0, 0, 1, 0.5, 2, 1, {}, true, 0, false,
     "0", "4", "140", "140", "182", "182", "1.2"},
    // Time coefficient 1.5: 2 x 1 x 1.5 = 3 h at 52.5 = 157.5.
    {"coefficient on time", 2, 0, 0, 0, 0, 1, 1, 3, 1.5, {}, true, 0, false,
     "0", "3", "157.5", "157.5", "157.5", "78.75", "1.2"},
    // 4 x 10 in currency 2 at 1.5: 60; sold 72.
    {"currency with a rate", 4, 10, 2, 0, 0, 1, 0, 0, 1, {}, true, 0, false,
     "60", "0", "0", "60", "72", "18", "1.2"},
    {"currency without a rate", 4, 10, 3, 0, 0, 1, 0, 0, 1, {}, true, 0, false,
     "0", "0", "0", "0", "0", "0", "1.2"},
    // Coefficient 0 counts as 1; 10 % off 20 = 18; sold 21.6.
    {"discount, coefficient 0", 2, 10, 0, 0, 10, 0, 0, 0, 1, {}, true, 0, false,
     "18", "0", "0", "18", "21.6", "10.8", "1.2"},
    // 2 x 10 x 1.5 = 30, 10 % off = 27; sold 32.4.
    {"discount and coefficient", 2, 10, 0, 0, 10, 1.5, 0, 0, 1, {}, true, 0, false,
     "27", "0", "0", "27", "32.4", "16.2", "1.2"},
    // Forced 12.345 taken as 12.35: the line sells 24.70, the unit price stays computed.
    {"forced unit price", 2, 10, 0, 0, 0, 1, 0, 0, 1, 12.345, true, 0, false,
     "20", "0", "0", "20", "24.7", "12", "1.2", true},
    {"forced to zero", 2, 10, 0, 0, 0, 1, 0, 0, 1, -1.0, true, 0, false,
     "20", "0", "0", "20", "0", "12", "1.2", true},
    // No quantity: no totals, a unit selling price from the unit supply.
    {"quantity 0 with a price", 0, 10, 0, 1, 0, 1, 0, 0, 1, {}, true, 0, false,
     "0", "0", "0", "0", "0", "12.5", "1.25"},
    // Selling decimals -1 (tens): 1234.56 sells 1230.
    {"selling price to tens", 1, 1234.56, 0, 4, 0, 1, 0, 0, 1, {}, true, 3, false,
     "1234.56", "0", "0", "1234.56", "1230", "1230", "1"},
    // Defaults: currency 2 (15), supply kind 1, hours kind 1 (1 h, 40);
    // sold 1.25 x 15 + 1.1 x 40 = 62.75.
    {"default kinds", 1, 10, 0, 0, 0, 1, 1, 0, 1, {}, true, 0, true,
     "15", "1", "40", "55", "62.75", "62.75", "1.25"},
};

// Default kinds of the estimate beyond the tables (a damaged or foreign
// option row) are no defaults: the line keeps no kind and is priced as such.
TEST(MinuteLine, DefaultKindsOutsideTheTablesAreIgnored)
{
    const KindRates rates = fixtureRates();
    const struct { int currency, material, workforce; } cases[] = {
        {100, 100, 100}, {150, 250, 32767}, {-5, -1, -99}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.currency);
        LineRules rules;
        rules.TheDefaultCurrency = c.currency;
        rules.TheDefaultMaterialKind = c.material;
        rules.TheDefaultWorkForceKind = c.workforce;
        LineComputation computation(rules, rates, {});
        MinuteLine line;
        line.LineNumber = 1;
        line.Quantity = 1;
        line.PricePerUnit = 10;
        line.TimePerUnit = 1;
        line.CoeffOnPrice = line.CoeffOnTime = 1;
        TaskSums sums;
        bool corrected = false;
        computation.compute(line, sums, corrected);
        EXPECT_EQ(line.LocalDouble, 0);
        EXPECT_EQ(line.SupplyKind, 0);
        EXPECT_EQ(line.TimeKind, 0);
        EXPECT_EQ(amount(line.TotalSupply), QLatin1String("10"));
        EXPECT_EQ(amount(line.LineSellingPrice), QLatin1String("12"));
    }
}

TEST(MinuteLine, ComputesTheTableOfLines)
{
    const KindRates rates = fixtureRates();
    for (const LineCase &c : kCases) {
        SCOPED_TRACE(c.name);
        LineRules rules;
        rules.PrecisionAsDisplayed = c.asDisplayed;
        rules.sellingDecimals = sellingDecimals(c.roundedMinute);
        if (c.defaults) {
            rules.TheDefaultCurrency = 2;
            rules.TheDefaultMaterialKind = 1;
            rules.TheDefaultWorkForceKind = 1;
        }
        LineComputation computation(rules, rates, {});
        MinuteLine line;
        line.LineNumber = 1;
        line.Quantity = c.quantity;
        line.PricePerUnit = c.price;
        line.LocalDouble = c.currency;
        line.SupplyKind = c.supplyKind;
        line.PriceOff = c.discount;
        line.CoeffOnPrice = c.priceCoefficient;
        line.TimePerUnit = c.unitTime;
        line.TimeKind = c.timeKind;
        line.CoeffOnTime = c.timeCoefficient;
        line.FreeDouble2 = c.forced;
        line.TotalSupply = -1; // stored totals that differ: the line is written
        TaskSums sums;
        bool corrected = false;
        EXPECT_EQ(computation.compute(line, sums, corrected), LineOutcome::Changed);
        EXPECT_EQ(amount(line.TotalSupply), QLatin1String(c.supply));
        EXPECT_EQ(amount(line.TotalTime), QLatin1String(c.hours));
        EXPECT_EQ(amount(line.TotalAmountForTime), QLatin1String(c.labour));
        EXPECT_EQ(amount(line.TotalCost), QLatin1String(c.cost));
        EXPECT_EQ(amount(line.LineSellingPrice), QLatin1String(c.selling));
        EXPECT_EQ(amount(line.FreeDouble1), QLatin1String(c.unitSelling));
        EXPECT_EQ(amount(line.KSPForSupply), QLatin1String(c.kspSupply));
        EXPECT_EQ(sums.forcedLine, c.forcedLine);
        EXPECT_EQ(amount(sums.SumSupply + sums.SumLabour), QLatin1String(c.cost));
        EXPECT_TRUE(corrected) << "a Null time unit is written as empty";
    }
}

TEST(MinuteLine, LeavesALineWithoutContentAlone)
{
    const KindRates rates = fixtureRates();
    LineComputation computation(LineRules{}, rates, {});
    MinuteLine empty;
    empty.TimeUnit = QString();
    TaskSums sums;
    bool corrected = false;
    EXPECT_EQ(computation.compute(empty, sums, corrected), LineOutcome::Skipped);
    EXPECT_FALSE(computation.anyLineComputed());
    // A line of nothing at all gets no selling coefficients.
    MinuteLine priced;
    priced.Quantity = 1;
    priced.TotalCost = priced.TotalSupply = -1;
    EXPECT_EQ(computation.compute(priced, sums, corrected), LineOutcome::Changed);
    EXPECT_EQ(priced.KSPForSupply, 0);
    EXPECT_EQ(priced.LineSellingPrice, 0);
    // Stored totals that are right need no write.
    EXPECT_EQ(computation.compute(priced, sums, corrected), LineOutcome::Computed);
}

TEST(MinuteLine, AsksOnceAboutADiscountOf99PercentUntilCancelled)
{
    const KindRates rates = fixtureRates();
    QList<DiscountAnswer> answers{DiscountAnswer::Yes, DiscountAnswer::Cancel};
    int asked = 0;
    LineComputation computation(LineRules{}, rates, [&](const MinuteLine &) {
        ++asked;
        return answers.takeFirst();
    });
    const struct { const char *name; double expectedSupply; } steps[] = {
        {"Yes: no discount this time", 10}, {"Cancel: the discount is used", 0}, {"not asked again", 0}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        MinuteLine line;
        line.Quantity = 1;
        line.PricePerUnit = 10;
        line.PriceOff = 100;
        TaskSums sums;
        bool corrected = false;
        computation.compute(line, sums, corrected);
        EXPECT_EQ(line.TotalSupply, step.expectedSupply);
        EXPECT_EQ(line.PriceOff, 100) << "the stored discount stays";
    }
    EXPECT_EQ(asked, 2);
}

TEST(MinuteLine, PricesAGroupAsAWhole)
{
    const KindRates rates = fixtureRates();
    LineRules rules;
    rules.groupPricing = true;
    LineComputation computation(rules, rates, {});
    TaskSums sums;
    // A head of quantity 4 and two members whose lines sell 100.01 together.
    const struct { const char *mark; double quantity, price; } lines[] = {
        {"  F       ", 4, 10}, {"  G       ", 1, 6.675}, {"  G       ", 1, 20}};
    for (const auto &l : lines) {
        MinuteLine line;
        line.Quantity = l.quantity;
        line.PricePerUnit = l.price;
        line.SupplyKind = 4; // coefficient 1
        line.FreeField = QString::fromLatin1(l.mark);
        bool corrected = false;
        computation.compute(line, sums, corrected);
    }
    computation.closeGroup(sums);
    // 40 + 6.68 + 20 = 66.68 over 4: 16.67 a unit, 66.68 for the group.
    EXPECT_EQ(amount(sums.SumSelling), QStringLiteral("66.68"));

    // 100.01 over 4 is 25.0025: 25.00 a unit, 100.00 for the group.
    TaskSums second;
    for (const auto &l : {std::pair{"  F       ", 40.0}, std::pair{"  G       ", 30.0}, std::pair{"  G       ", 30.01}}) {
        MinuteLine line;
        line.Quantity = l.first[2] == 'F' ? 4 : 1;
        line.PricePerUnit = l.first[2] == 'F' ? l.second / 4 : l.second;
        line.SupplyKind = 4;
        line.FreeField = QString::fromLatin1(l.first);
        bool corrected = false;
        computation.compute(line, second, corrected);
    }
    computation.closeGroup(second);
    EXPECT_EQ(amount(second.SumSelling), QStringLiteral("100"));
}

TEST(MinuteLine, DecimalsFollowTheEstimateSettings)
{
    const struct { int setting, selling, quantity; } cases[] = {
        {0, 2, 3}, {1, 1, 2}, {2, 0, 1}, {3, -1, 0}, {4, -2, 4}, {5, 2, 5}, {7, 2, 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(sellingDecimals(c.setting), c.selling);
        EXPECT_EQ(GetNbDecRoundedQtyInMinutes(c.setting), c.quantity);
    }
}

} // namespace
} // namespace kz
