/*
 * Checks the captions and tool ids of the window list, from the path or slot given to the text
 * expected.
 */
#include "window_tool_commands.h"

#include "main_command_bar.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(WindowList, EntriesAreNamedAfterTheFileWithoutItsExtension)
{
    const struct
    {
        const char *path;
        const char *caption;
    } cases[] = {
        {"/home/jean/Devis/MON DEVIS.DEV", "    Mon Devis"},
        {"/home/jean/Devis/Garage Martin.DVZ", "    Garage Martin"},
        {"/tmp/ABC", "   "}, // no extension: four characters dropped all the same
        {"", ""},
    };
    // "ABC" behind an indent of four spaces is seven characters; dropping four leaves three
    // spaces.
    for (const auto &c : cases)
        EXPECT_EQ(windowListCaption(QString::fromUtf8(c.path)), QString::fromUtf8(c.caption)) << c.path;
    // Slot numbers are padded to two digits.
    EXPECT_EQ(windowListToolId(0), QStringLiteral("ID_00"));
    EXPECT_EQ(windowListToolId(12), QStringLiteral("ID_12"));
}

} // namespace
} // namespace kz
