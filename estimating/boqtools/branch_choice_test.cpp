/*
 * Checks the chooser's texts at their length limits and with line breaks, empty text and accented
 * letters. The choice texts begin with a message, so the language file is loaded before they are
 * compared.
 */
#include "branch_choice.h"

#include "common/message_table.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

using namespace kz;

namespace {

TEST(BranchChoice, DescriptionsAreShortenedAtTheirLimit)
{
    const struct
    {
        int length;
        bool forLinks;
        int shownLength;
        bool cut;
    } cases[] = {
        {35, true, 35, false}, {36, true, 35, true}, {15, false, 15, false},
        {16, false, 15, true}, {0, false, 0, false}, {80, true, 35, true},
    };
    for (const auto &c : cases) {
        QString description = QLatin1String(""); // empty, not null
        for (int k = 0; k < c.length; ++k)
            description += QChar(u'a' + k % 26);
        const QString shown = shortenedBranchDescription(description, c.forLinks);
        EXPECT_EQ(shown.size(), c.shownLength) << c.length << c.forLinks;
        EXPECT_EQ(shown.endsWith(QStringLiteral("...")), c.cut) << c.length << c.forLinks;
        // Less its three dots, a cut text must be a prefix of the description: 36 letters for the
        // links give 32 kept and 3 dots, 35 in all.
        EXPECT_TRUE(description.startsWith(shown.chopped(c.cut ? 3 : 0))) << c.length;
    }
}

TEST(BranchChoice, NodesAndChoicesReadOnOneLine)
{
    loadLanguageFileForTests();
    EXPECT_EQ(branchNodeText(QStringLiteral("1.2"), QStringLiteral(" Murs\r\nporteurs \n")),
              QStringLiteral("1.2 [Murs  porteurs]"));
    EXPECT_EQ(branchNodeText(QStringLiteral("2"), QString()), QStringLiteral("2 []"));
    // The description has 19 characters: over the bar tool's 15, so 12 are kept, but under the 35
    // of the links, where it stays whole.
    EXPECT_EQ(branchChoiceText(QStringLiteral("1.2"), QStringLiteral("Maçonnerie porteuse"), false),
              msg(5353) + QStringLiteral(" 1.2 [Maçonnerie p...]"));
    EXPECT_EQ(branchChoiceText(QStringLiteral("1.2"), QStringLiteral("Maçonnerie porteuse"), true),
              msg(5353) + QStringLiteral(" 1.2 [Maçonnerie porteuse]"));
}

} // namespace
