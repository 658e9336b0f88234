/*
 * Pins the task code and position functions to literal results, mostly at their edges: gaps, lower
 * case, short codes, the deepest level and the extreme integers. Position keys are checked twice,
 * against plain number formatting and against PositionKey read in place. The tests share no state
 * and can run in any order.
 */
#include "task_codes.h"
#include "position_key.h"

#include <gtest/gtest.h>

#include <QHash>

#include <limits>

using namespace kz;

// A gap ends the count, so "0100050000000000" is level 1 although its third pair is used.
TEST(TaskCodes, LevelCountsTheLeadingUsedPairs)
{
    const struct {
        const char *code;
        int level;
    } cases[] = {
        {"0100000000000000", 1}, {"0101000000000000", 2}, {"01020304050607FE", 8},
        {"0000000000000000", 0}, {"0100050000000000", 1}, {"FF00000000000000", 1},
        {"ff00000000000000", 1}, {"fF00000000000000", 1}, {"01", 1}, {"", 0},
        {"0aff000000000000", 0}, // lower-case digits count 0, lower-case "ff" is still used
    };
    for (const auto &c : cases) {
        // Names the failing code in the report, since the cases share one expectation.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ReturnIndent(QString::fromLatin1(c.code)), c.level);
    }
    EXPECT_EQ(HexPairValue(QStringLiteral("FE")), 254);
    // "G" lies just past the last hexadecimal digit and counts 0, like the "0" before it.
    EXPECT_EQ(HexPairValue(QStringLiteral("0G")), 0);
}

TEST(TaskCodes, RelationsFollowTheCodeOrder)
{
    const QString task = QStringLiteral("0102030000000000");
    EXPECT_EQ(parentTaskCode(task), QStringLiteral("0102000000000000"));
    EXPECT_EQ(parentTaskCode(kRootTaskCode), QString());
    EXPECT_EQ(descendantsUpperBound(task), QStringLiteral("010203FF00000000"));
    EXPECT_TRUE(isDescendantCode(QStringLiteral("0102030100000000"), task));
    EXPECT_TRUE(isDescendantCode(QStringLiteral("0102030105000000"), task));
    EXPECT_FALSE(isDescendantCode(task, task));
    EXPECT_FALSE(isDescendantCode(QStringLiteral("0102040000000000"), task));
    // Every descendant sorts between the task and its upper bound.
    const QString child = childTaskCode(task, 254);
    EXPECT_EQ(child, QStringLiteral("010203FE00000000"));
    EXPECT_LT(task, child);
    // "FE" is the highest child pair, so this is the tightest case: 010203FE... must still sort
    // below 010203FF...
    EXPECT_LT(child, descendantsUpperBound(task));
    EXPECT_EQ(childTaskCode(QStringLiteral("0101010101010101"), 1), QString()) << "no ninth level";
    // Ordinal 255 would produce the upper bound's own pair.
    EXPECT_EQ(childTaskCode(task, 255), QString());
    EXPECT_FALSE(isTreeTaskCode(QStringLiteral("FF01000000000000")));
    EXPECT_FALSE(isTreeTaskCode(QStringLiteral("zz00000000000000")));
    EXPECT_TRUE(isTreeTaskCode(kRootTaskCode));
}

TEST(TaskCodes, PositionsKeysAndRows)
{
    EXPECT_EQ(nodeKeyOfPosition(0), QStringLiteral("0A"));
    EXPECT_EQ(nodeKeyOfPosition(120), QStringLiteral("120A"));
    // The lengths change at 9/10 and 99/100, and the smallest int gives the longest key, eleven
    // characters and the "A". QString::number serves as an independent reference.
    for (const int position : {1, 9, 10, 99, 100, 4999, 65535, -1, -120, std::numeric_limits<int>::max(),
                               std::numeric_limits<int>::min()})
        EXPECT_EQ(nodeKeyOfPosition(position), QString::number(position) + QLatin1Char('A')) << position;
    EXPECT_EQ(positionOfNodeKey(QStringLiteral("120A")), 120);
    EXPECT_EQ(positionOfNodeKey(QStringLiteral("A")), -1);
    EXPECT_EQ(treeSheetRowOfPosition(120), 123);
    EXPECT_EQ(positionOfTreeSheetRow(3), 0);
}

// A lone "F" or "Z" is still a tree code, since two letters are needed. The full-width letters
// U+FF26 look like "FF" but are other characters.
TEST(TaskCodes, OnlyCodesStartingWithFFOrZZInAnyCaseArePastTheTree)
{
    const struct
    {
        const char16_t *code;
        bool tree;
    } cases[] = {
        {u"", true},          {u"F", true},        {u"Z", true},         {u"FE00000000000000", true},
        {u"0F00000000000000", true},               {u"FF", false},       {u"fF00000000000000", false},
        {u"Ff01", false},     {u"ZZ00000000000000", false},              {u"zZ", false},
        {u"Zz9", false},      {u"ZY00000000000000", true},               {u"\uFF26\uFF26", true},
        {u"0101000000000000", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isTreeTaskCode(QString::fromUtf16(c.code)), c.tree) << QString::fromUtf16(c.code).toStdString();
}

TEST(TaskCodes, APositionKeyReadInPlaceIsTheNodeKey)
{
    for (const int position : {0, 7, 10, 4999, 123456, -3, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        const PositionKey key(position);
        EXPECT_EQ(key.view(), nodeKeyOfPosition(position)) << position;
        EXPECT_EQ(key.toString(), nodeKeyOfPosition(position)) << position;
        QHash<QString, int> keys{{nodeKeyOfPosition(position), position}};
        // Looks up a QString key by a view, which succeeds only if both hash and compare alike. No
        // tested position is -1, so the default cannot pass for a hit.
        EXPECT_EQ(keys.value(key.view(), -1), position) << position;
    }
}
