// The selling-price total of the minute's statistics: print groups count
// once, at their rounded unit price times the head's quantity.

#include "minute_statistics.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(MinuteStatisticsTest, PrintGroupsCountOnceAtTheirRoundedUnitPrice)
{
    const QString plain = QStringLiteral("          "), head = QStringLiteral("  F       "),
                  member = QStringLiteral("  G       ");
    const struct
    {
        const char *story;
        std::vector<SellingLine> lines;
        int sellingDecimals;
        const char *total;
    } cases[] = {
        {"an ordinary line, then a group of two left open at the end",
         {{plain, 1, 100}, {head, 2, 50}, {member, 1, 30.333}}, 2, "180.34"},
        {"a head of quantity 0 counts as 1", {{head, 0, 50}, {member, 1, 30.333}}, 2, "80.33"},
        {"a line after a group closes it and adds its own price",
         {{head, 2, 50}, {member, 1, 30.333}, {plain, 1, 7}}, 2, "87.34"},
        {"a new head closes the group before it", {{head, 2, 10}, {head, 4, 10}, {member, 1, 1}}, 2, "21.00"},
        {"a member with no group open opens one", {{member, 3, 10}, {member, 1, 0.01}}, 2, "10.02"},
        {"a null FreeField is ten blanks", {{QString(), 1, 12.5}}, 2, "12.50"},
        {"rounded to tens", {{head, 3, 100}}, -1, "90.00"},
        {"no line", {}, 2, "0.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        EXPECT_EQ(QString::number(sellingTotalOfLines(c.lines, 3, c.sellingDecimals), 'f', 2).toStdString(),
                  c.total);
    }
}

} // namespace
} // namespace kz
