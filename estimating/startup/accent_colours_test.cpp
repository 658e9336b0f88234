#include "accent_colours.h"

#include <gtest/gtest.h>

using namespace kz;

TEST(AccentColours, FollowTheWindowTextColour)
{
    const struct {
        quint32 text;
        qint32 first, second;
    } cases[] = {
        // Black text: blue and brown.
        {0x000000, 0xFF0000, 16512},
        // "404040": B = G = R = 64 -> (119, 164, 214), two above 127: (19, 64, 114);
        // second (214, 163, 119) -> (114, 63, 19).
        {0x404040, 0x134072, 0x723F13},
        // "FFFFFF": (0, 100, 180) -> one above 127, kept; "00" "64" "B4".
        // second: (180, 132, 200) -> (80, 32, 100) = "50" "20" "64".
        {0xFFFFFF, 0x0064B4, 0x502064},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const AccentColours colours = accentColoursFor(c.text);
        EXPECT_EQ(colours.first, c.first);
        EXPECT_EQ(colours.second, c.second);
    }
}
