/*
 * Checks the order-file code by parsing a layout given as lines of text, making the line of one
 * article from it and comparing the result. A table of layouts shares one article and a decimal
 * comma; two further tests cover the division by the quantity and the limit on the lines read.
 */
#include "order_file.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

struct LayoutCase
{
    const char *name;
    QStringList layout;
    const char *expected;   // the line of the brick row; nullptr: the division fails
};

TEST(OrderFileTest, LayoutsGiveTheirLines)
{
    OrderRow brick;
    brick.description = QStringLiteral("Brique creuse");
    brick.unit = QStringLiteral("u");
    brick.reference = QStringLiteral("ab12");
    // The figures make the unit price easy to follow: a supply of 5 over a quantity of 2.5 gives
    // "2,000".
    brick.quantity = 2.5;
    brick.totalSupply = 5;
    const std::vector<LayoutCase> cases = {
        {"separator", {"SEPARATOR;", "REFERENCE;10", "QUANTITY;8"}, "AB12;2,500"},
        {"fixed widths", {"REFERENCE;10", "QUANTITY;8"}, "AB12      2,500   "},
        {"cut to its width", {"Description;3"}, "BRI"},
        {"unknown keywords and comments", {"REM Description;3", "Colour;4", "", ";5", "Unit", "Unit;2"}, "U "},
        {"a blank before REM makes a field line", {" REM;3", "Unit;1"}, "U"},
        {"width not a number", {"Unit;large"}, nullptr},
        {"price per unit divides the total supply", {"SEPARATOR|", "PricePerUnit;10"}, "2,000"},
        {"an empty first field does not start the line", {"SEPARATOR;", "Manufacturer;5", "Unit;2"}, "U"},
        {"the last separator counts", {"SEPARATOR;", "SEPARATORx", "Unit;2", "Unit;2"}, "UXU"},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> line = orderLine(parseOrderLayout(c.layout), brick, QLatin1Char(','));
        ASSERT_TRUE(line);
        // Without an expected text the line must be the unit padded to 100 characters, the width
        // taken when the layout's own is not a number.
        if (c.expected)
            EXPECT_EQ(*line, QString::fromUtf8(c.expected));
        else
            EXPECT_EQ(*line, QStringLiteral("U").leftJustified(100));
    }
}

TEST(OrderFileTest, AZeroQuantityFailsTheUnitValues)
{
    OrderRow row;
    // The quantity stays 0, so both unit values would divide by zero; the quantity alone needs no
    // division.
    row.totalSupply = 5;
    EXPECT_FALSE(orderLine(parseOrderLayout({"PricePerUnit;10"}), row, QLatin1Char('.')));
    EXPECT_FALSE(orderLine(parseOrderLayout({"TimePerUnit;10"}), row, QLatin1Char('.')));
    EXPECT_TRUE(orderLine(parseOrderLayout({"Quantity;10"}), row, QLatin1Char('.')));
}

TEST(OrderFileTest, ReadingStopsAfterTheHundredAndFirstFieldLine)
{
    // Ignored keywords use up the limit too: "Unit" comes 102nd and is not read until one line is
    // removed.
    QStringList layout;
    for (int n = 0; n < 101; ++n)
        layout << QStringLiteral("Other;1");
    layout << QStringLiteral("Unit;1");
    EXPECT_TRUE(parseOrderLayout(layout).fields.empty());
    layout.removeFirst();
    EXPECT_EQ(parseOrderLayout(layout).fields.size(), 1u);
}

} // namespace
} // namespace kz
