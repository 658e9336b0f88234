// The code a copy of a minute cell takes from a coded list value.

#include "quotation_tool_commands.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(CopiedMinuteCell, ACodedValueGivesItsCodeAndAnythingElseGivesZero)
{
    const struct
    {
        const char *text;
        bool nameFirst;
        int digits;
        const char *code;
    } cases[] = {
        {"03 - Maçon", false, 2, "03"},
        {"03 Maçon", false, 2, "0"},
        {"Maçon [03]", true, 2, "03"},
        {"Maçon [03", true, 2, "0"},
        {"03 - Maçon", true, 2, "0"},
        {"112 - Location", false, 3, "112"},
        {"Location [112]", true, 3, "112"},
        {"", false, 2, "0"},
        {"", true, 2, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codeOfCopiedMinuteCell(QString::fromUtf8(c.text), c.nameFirst, c.digits), QString::fromUtf8(c.code))
            << c.text;
}

} // namespace
} // namespace kz
