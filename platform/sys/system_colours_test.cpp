#include "system_colours.h"

#include <gtest/gtest.h>

using namespace kz::sys;

// The test program has no GUI application: the classic colours apply.
TEST(SystemColours, ElementsGiveTheirColourWithRedInTheLowByte)
{
    const struct
    {
        int index;
        quint32 colour;
    } cases[] = {
        {15, 0xC8D0D4}, // button face: red 212, green 208, blue 200
        {1, 0xA56E3A},  // desktop: red 58, green 110, blue 165
        {24, 0xE1FFFF}, // tooltip background
        {25, 0},        // no such element
        {-1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(systemColour(c.index), c.colour);
    }
}
