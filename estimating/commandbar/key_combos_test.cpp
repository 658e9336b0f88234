#include "key_combos.h"

#include "bar_composition.h"

#include "common/message_table.h"

#include <gtest/gtest.h>
#include <vector>

namespace kz {
namespace {

class KeyCombos : public ::testing::Test
{
protected:
    void SetUp() override { ComposeCommandBar(bar); }

    bar::Tool &combo(const char *id) { return *bar.tool(QString::fromLatin1(id)); }

    // The sixty columns 36..95, titled "C36".."C95"; `hidden` ones not shown.
    static std::vector<KeyColumn> columns(std::initializer_list<int> hidden = {})
    {
        std::vector<KeyColumn> result;
        for (int c = kMinuteKeyColumnFirst; c <= kMinuteKeyColumnLast; ++c)
            result.push_back({QStringLiteral("C%1").arg(c), std::find(hidden.begin(), hidden.end(), c) == hidden.end()});
        return result;
    }

    bar::CommandBar bar;
};

TEST_F(KeyCombos, WithoutAWindowTheCombosHoldTheFixedKeysFirstSelected)
{
    int one = 5, two = 6;
    FillKeyComboTools(bar, {}, one, two);
    EXPECT_EQ(combo("ID_KeyOne").listCount(), 7);
    EXPECT_EQ(combo("ID_KeyTwo").listCount(), 8);
    EXPECT_EQ(combo("ID_KeyOne").listIndex(), 0);
    EXPECT_EQ(combo("ID_KeyTwo").listIndex(), 0);
    EXPECT_EQ(combo("ID_KeyOne").listEntry(0), msg(2756));
    EXPECT_EQ(combo("ID_KeyTwo").listEntry(0), msg(1162));
    EXPECT_EQ(combo("ID_KeyTwo").listEntry(1), msg(2756));
    EXPECT_EQ(KeyOneNames().size(), 68);
    EXPECT_TRUE(KeyOneNames().at(7).isEmpty());
    EXPECT_EQ(one, 5) << "no window: its keys are left alone";
}

TEST_F(KeyCombos, TheColumnsFollowTheFixedKeysAndHiddenOnesAreNamedButNotOffered)
{
    const struct
    {
        int keyOne, keyTwo;   // the window's keys before
        int wantOne, wantTwo; // after
    } cases[] = {
        {7, 8, 7, 8},     // column 36 is entry 7 of the first list, 8 of the second
        {66, 67, 66, 67}, // column 95
        {3, 0, 3, 0},     // fixed keys
        {8, 9, 0, 0},     // column 37 is hidden: back to the first entry
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyOne);
        int one = c.keyOne, two = c.keyTwo;
        FillKeyComboTools(bar, columns({37}), one, two);
        EXPECT_EQ(one, c.wantOne);
        EXPECT_EQ(two, c.wantTwo);
        EXPECT_EQ(combo("ID_KeyOne").listCount(), 7 + 59);
        EXPECT_EQ(combo("ID_KeyTwo").listCount(), 8 + 59);
        EXPECT_FALSE(combo("ID_KeyOne").listEntries().contains(QStringLiteral("C37")));
        EXPECT_EQ(KeyOneNames().at(7), QStringLiteral("C36"));
        EXPECT_EQ(KeyOneNames().at(8), QStringLiteral("C37"));
        EXPECT_EQ(KeyTwoNames().at(9), QStringLiteral("C37"));
        EXPECT_EQ(KeyTwoNames().at(67), QStringLiteral("C95"));
        EXPECT_TRUE(KeyOneNames().at(67).isEmpty());
        EXPECT_EQ(combo("ID_KeyOne").listEntry(combo("ID_KeyOne").listIndex()), KeyOneNames().at(c.wantOne));
        EXPECT_EQ(combo("ID_KeyTwo").listEntry(combo("ID_KeyTwo").listIndex()), KeyTwoNames().at(c.wantTwo));
    }
}

} // namespace
} // namespace kz
