#include "rounding_choices.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

QString offered(bool minute, int quantityButton, int priceButton, bool *enabled = nullptr)
{
    return offeredPriceDecimals(minute, quantityButton, priceButton, enabled).join(QLatin1Char(','));
}

TEST(RoundingChoices, ThePriceDecimalsOfferedFollowTheTablesOfBothMethods)
{
    // quantity button, price button, offered, list enabled
    const struct { bool minute; int quantity, price; const char *offered; bool enabled; } cases[] = {
        {false, 1, 3, "1,2", true},   {false, 1, 2, "2", false},    {false, 0, 4, "0,1,2", true},
        {false, 0, 3, "2", false},    {false, 2, 2, "1,2", true},   {false, 2, 1, "2", false},
        {false, 2, 9, "0,1,2", true}, {false, 4, 9, "2", false},    {false, 6, 4, "2", false},
        {true, 5, 4, "0,1,2", true},  {true, 0, 4, "1,2", true},    {true, 0, 3, "2", false},
        {true, 1, 3, "1,2", true},    {true, 3, 1, "1,2", true},    {true, 3, 0, "2", false},
        {true, 2, 2, "1,2", true},    {true, 6, 3, "2", false},
    };
    for (const auto &c : cases) {
        bool enabled = false;
        EXPECT_EQ(offered(c.minute, c.quantity, c.price, &enabled), QString::fromLatin1(c.offered))
            << c.minute << ' ' << c.quantity << ' ' << c.price;
        EXPECT_EQ(enabled, c.enabled) << c.minute << ' ' << c.quantity << ' ' << c.price;
    }
}

TEST(RoundingChoices, TheQuantityDecimalsOfferedRunFromTheRoundingToSix)
{
    EXPECT_EQ(offeredQuantityDecimals(billQuantityDecimals(0)).join(QLatin1Char(',')), QStringLiteral("2,3,4,5,6"));
    EXPECT_EQ(offeredQuantityDecimals(billQuantityDecimals(2)).join(QLatin1Char(',')), QStringLiteral("0,1,2,3,4,5,6"));
    EXPECT_EQ(offeredQuantityDecimals(billQuantityDecimals(6)).join(QLatin1Char(',')), QStringLiteral("6"));
    EXPECT_EQ(offeredQuantityDecimals(minuteQuantityDecimals(3)).first(), QStringLiteral("0"));
    // The stored values of the bill's buttons skip 3, "not rounded".
    for (int button = 0; button < kBillQuantityButtons; ++button)
        EXPECT_EQ(billQuantityButtonOf(billQuantityStored(button)), button);
    EXPECT_EQ(billQuantityButtonOf(3), -1);
}

TEST(RoundingChoices, EveryDisplayedDecimalUpToSixIsKept)
{
    // "0" to "5" store 1 to 6; "6" (and anything else) 7.
    const struct { const char *shown; int stored; } cases[] = {
        {"0", 1}, {"1", 2}, {"4", 5}, {"5", 6}, {"6", 7}, {"", 7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(storedShownDecimals(QString::fromLatin1(c.shown)), c.stored) << c.shown;
}

TEST(RoundingChoices, ACoarserQuantityRoundingAsksFirst)
{
    EXPECT_TRUE(billQuantityClickAsks(2, 0)) << "0 decimals after 2";
    EXPECT_FALSE(billQuantityClickAsks(0, 2)) << "2 decimals after 0";
    EXPECT_TRUE(billQuantityClickAsks(0, 3)) << "rounded after not rounded";
    EXPECT_FALSE(billQuantityClickAsks(6, 3));
    EXPECT_TRUE(minuteQuantityClickAsks(3, 0)) << "0 decimals after 3";
    EXPECT_FALSE(minuteQuantityClickAsks(0, 3));
}

TEST(RoundingChoices, TheSamplesShowTheRoundingAndTheDecimals)
{
    // Prices rounded to tens; quantities to one decimal.
    EXPECT_TRUE(priceSample(billPriceDecimals(4), QStringLiteral("0")).endsWith(QStringLiteral("570")));
    EXPECT_TRUE(priceSample(billPriceDecimals(1), QStringLiteral("2")).endsWith(QStringLiteral("89")));
    EXPECT_TRUE(quantitySample(1, QStringLiteral("1"), false).endsWith(QStringLiteral("3")));
    EXPECT_EQ(quantitySample(6, QStringLiteral("6"), true), QStringLiteral("12.345678"));
}

} // namespace
} // namespace kz
