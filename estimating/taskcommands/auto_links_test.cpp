#include "auto_links.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

AutoLinkRow leaf(const char *key, bool byTotal = false)
{
    AutoLinkRow row;
    row.key = QString::fromUtf8(key);
    row.byTotal = byTotal;
    return row;
}

AutoLinkRow parentRow(const char *text)
{
    AutoLinkRow row;
    row.parent = true;
    row.parentText = QString::fromUtf8(text);
    return row;
}

TEST(AutoLinksGrouping, EqualKeysMakeGroupsLedByTheirFirstTask)
{
    AutoLinkOptions caseBlind;
    AutoLinkOptions matchCase;
    matchCase.matchCase = true;
    AutoLinkOptions sameParent;
    sameParent.sameParent = true;
    const struct
    {
        const char *story;
        std::vector<AutoLinkRow> rows;
        AutoLinkOptions options;
        int firstGroup;
        std::vector<int> groups;
        std::vector<bool> leaders;
    } cases[] = {
        {"three equal keys, one group", {leaf("Enduit/\\m2"), leaf("Enduit/\\m2"), leaf("Enduit/\\m2")}, caseBlind, 0,
         {1, 1, 1}, {true, false, false}},
        {"case ignored", {leaf("Enduit"), leaf("ENDUIT")}, caseBlind, 0, {1, 1}, {true, false}},
        {"case kept", {leaf("Enduit"), leaf("ENDUIT")}, matchCase, 0, {0, 0}, {false, false}},
        {"other units stay apart", {leaf("Enduit/\\m2"), leaf("Enduit/\\m3")}, caseBlind, 0, {0, 0}, {false, false}},
        {"empty keys never link", {leaf("/\\"), leaf("/\\"), leaf(""), leaf("")}, caseBlind, 0, {0, 0, 0, 0},
         {false, false, false, false}},
        {"a task priced by total never joins", {leaf("Enduit"), leaf("Enduit", true)}, caseBlind, 0, {0, 0},
         {false, false}},
        {"groups numbered as their second member comes, above the branch's floor",
         {leaf("A"), leaf("B"), leaf("B"), leaf("A")}, caseBlind, 4, {6, 5, 5, 6}, {true, true, false, false}},
        {"parents' texts must agree",
         {parentRow("Murs"), leaf("Enduit"), parentRow("Plafonds"), leaf("Enduit"), parentRow("Murs"), leaf("Enduit")},
         sameParent, 0, {0, 1, 0, 0, 0, 1}, {false, true, false, false, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        const AutoLinkGroups groups = groupAutoLinks(c.rows, c.options, c.firstGroup);
        EXPECT_EQ(groups.group, c.groups);
        EXPECT_EQ(groups.leader, c.leaders);
    }
}

TEST(AutoLinksGrouping, TheBranchPrefixIsTheCodesUsedPairs)
{
    EXPECT_EQ(branchPrefixOf(QStringLiteral("0102000000000000")), QStringLiteral("0102"));
    EXPECT_EQ(branchPrefixOf(QStringLiteral("0102030000000000")), QStringLiteral("010203"));
}

} // namespace
} // namespace kz
