// The roles of kind lines decided in memory, and the print-group marks read
// as the minute reads them.

#include "kind_line_roles.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// Supplier, family and reference stay empty and task, unit and quantity are fixed, so description
// and kinds alone decide whether two of these lines fold.
KindRoleLine line(int number, const char *description, int supplyKind, int timeKind, bool withoutValues = false)
{
    KindRoleLine l;
    l.task = QStringLiteral("0101010000000000");
    l.number = number;
    l.Description = QString::fromLatin1(description);
    l.Unit = QStringLiteral("u");
    l.Quantity = 2;
    l.SupplyKind = supplyKind;
    l.TimeKind = timeKind;
    l.withoutValues = withoutValues;
    return l;
}

TEST(KindLineRoles, LinesOfOneArticleInShownKindsFoldIntoTheFirst)
{
    const ShownKinds supply{3, 5}, hours{2};
    struct Case
    {
        const char *name;
        std::vector<KindRoleLine> lines;
        std::vector<int> roles;
    };
    const Case cases[] = {
        {"two kinds of one article", {line(1, "Poutre", 3, 0), line(2, "poutre", 5, 0)}, {1, 2}},
        {"a kind used twice starts a new group",
         {line(1, "Poutre", 3, 0), line(2, "Poutre", 5, 0), line(3, "Poutre", 3, 0), line(4, "Poutre", 0, 2)},
         {1, 2, 1, 2}},
        {"another article", {line(1, "Poutre", 3, 0), line(2, "Autre", 5, 0)}, {0, 0}},
        {"a kind not shown", {line(1, "Poutre", 3, 0), line(2, "Poutre", 7, 0)}, {0, 0}},
    };
    for (const Case &c : cases) {
        // Copied because the cases are const and decideKindRoles writes its result into the lines.
        std::vector<KindRoleLine> lines = c.lines;
        decideKindRoles(lines, supply, hours, false);
        std::vector<int> roles;
        for (const KindRoleLine &l : lines)
            roles.push_back(l.role);
        EXPECT_EQ(roles, c.roles) << c.name;
    }
}

TEST(KindLineRoles, EmptyMembersAreDroppedOnlyWhenAsked)
{
    std::vector<KindRoleLine> lines{line(1, "Poutre", 3, 0), line(2, "Poutre", 5, 0, true)};
    decideKindRoles(lines, {3, 5}, {}, false);
    EXPECT_FALSE(lines[1].deleted);
    EXPECT_EQ(lines[1].role, 2);
    decideKindRoles(lines, {3, 5}, {}, true);
    EXPECT_TRUE(lines[1].deleted);
    EXPECT_EQ(lines[0].role, 0);
}

TEST(KindLineRoles, AMemberMarkWithoutItsHeadIsStray)
{
    auto marks = [](const char *text) {
        std::vector<QChar> m;
        for (const char *c = text; *c; ++c)
            m.push_back(QLatin1Char(*c));
        return m;
    };
    // The blank at index 3 closes the group, so the G at index 4 has none to continue.
    EXPECT_EQ(strayGroupMembers(marks("FGG G")), (std::vector<size_t>{4}));
    EXPECT_EQ(strayGroupMembers(marks("GFG")), (std::vector<size_t>{0}));
    EXPECT_EQ(strayGroupMembers(marks("FGFG")), (std::vector<size_t>{}));
    // A stray G opens nothing, so the one after it is stray too.
    EXPECT_EQ(strayGroupMembers(marks(" GG")), (std::vector<size_t>{1, 2}));
}

} // namespace
} // namespace kz
