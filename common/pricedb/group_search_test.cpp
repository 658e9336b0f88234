// Where the search for a group asked by another window stops, in the list
// (by name or by reference, either order) and in the tree of folders and
// groups: exact matches, the group of the right reference among namesakes,
// the nearest following row or node, nothing before the first one.

#include "group_search.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// A list in name order with two groups called "Mur".
const QList<GroupListKey> kByName = {{"Bandes", "ZB"},       {"Cloison 72/48", "CL72"}, {"Mur", "MU1"},
                                     {"mur ", "MU2"},        {"Porte 83", "PO83"},      {"Nouveau groupe", ""}};
// The same groups in reference order, a new group's default reference first.
const QList<GroupListKey> kByReference = {{"Nouveau groupe", "<NEW>"}, {"Cloison 72/48", "CL72"}, {"Mur", "MU1"},
                                          {"Mur", "MU2"},              {"Porte 83", "PO83"},      {"Bandes", "ZB"}};

TEST(GroupSearch, TheListStopsOnTheGroupOrTheRowAfterIt)
{
    const struct
    {
        const char *what;
        bool orderedByName;
        const char *name, *reference;
        int position;
        bool exact;
    } cases[] = {
        {"a name, trimmed and without case", true, "  cloison 72/48 ", "", 1, true},
        {"the first of two namesakes", true, "MUR", "", 2, true},
        {"the namesake of that reference", true, "Mur", "mu2", 3, true},
        {"an absent name stops on the row after it", true, "Fenêtre", "", 2, false},
        {"a namesake of no such reference stops after them", true, "Mur", "MU9", 4, false},
        {"a name after the last row: nothing", true, "Zinc", "", -1, false},
        {"a reference in a list by name: the whole list is read", true, "", "po83", 4, true},
        {"an absent reference in a list by name: nothing", true, "", "AA", -1, false},
        {"a reference in its own order", false, "", "MU2", 3, true},
        {"an absent reference stops on the row after it", false, "", "MU15", 3, false},
        {"a name in a list by reference: the whole list is read", false, "bandes", "", 5, true},
        {"an absent name in a list by reference: nothing", false, "Abri", "", -1, false},
        {"nothing sought", true, " ", "", -1, false},
    };
    for (const auto &c : cases) {
        const GroupSearchStop stop = findGroupInList(c.orderedByName ? kByName : kByReference,
                                                     QString::fromUtf8(c.name), QString::fromUtf8(c.reference),
                                                     c.orderedByName);
        EXPECT_EQ(stop.position, c.position) << c.what;
        EXPECT_EQ(stop.exact, c.exact) << c.what;
    }
}

TEST(GroupSearch, AGroupNotFoundLeavesTheListOnTheLastRowBeforeIt)
{
    // By reference: the new group's default text and blank references are passed over.
    EXPECT_EQ(nearestGroupRowBefore(kByReference, "", "MU15", false, "<new>"), 2);
    EXPECT_EQ(nearestGroupRowBefore(kByReference, "", "AAA", false, "<NEW>"), -1);
    EXPECT_EQ(nearestGroupRowBefore(kByReference, "", "ZZ", false, "<NEW>"), 5);
    // By name.
    EXPECT_EQ(nearestGroupRowBefore(kByName, "Fenêtre", "", true, "<NEW>"), 1);
    EXPECT_EQ(nearestGroupRowBefore(kByName, "Abri", "", true, "<NEW>"), -1);
}

// The tree of folders [C] Cloisons (holding [CL72]) and [P] Portes (holding
// [PO83]), then group [ZB], in reference order as the tree is built.
const QStringList kTree = {"[C] Cloisons", "[CL72] Cloison 72/48", "[MU1] Mur", "[P] Portes", "[PO83] Porte 83",
                           "[ZB] Bandes"};

TEST(GroupSearch, TheTreeFindsByNameOrByReferenceAndStopsOnTheNodeAfterAnAbsentReference)
{
    const struct
    {
        const char *what;
        const char *name, *reference;
        int position;
        bool exact;
    } cases[] = {
        {"a group by name, without case", "porte 83", "", 4, true},
        {"a folder by name", "PORTES", "", 3, true},
        {"the name decides when both are given", "Bandes", "CL72", 5, true},
        {"an absent name: nothing", "Fenêtre", "", -1, false},
        {"a group by reference", "", " po83 ", 4, true},
        {"a folder by reference", "", "p", 3, true},
        {"an absent reference stops on the node after it", "", "N1", 3, false},
        {"inside a folder", "", "CL", 1, false},
        {"a reference before the first node: nothing", "", "A", -1, false},
        {"a reference after the last node: nothing", "", "ZZ", -1, false},
        {"nothing sought", "", "", -1, false},
    };
    for (const auto &c : cases) {
        const GroupSearchStop stop = findGroupInTree(kTree, QString::fromUtf8(c.name), QString::fromUtf8(c.reference));
        EXPECT_EQ(stop.position, c.position) << c.what;
        EXPECT_EQ(stop.exact, c.exact) << c.what;
    }
    EXPECT_EQ(findGroupInTree({}, "Mur", "").position, -1);
    // A node without brackets is taken whole.
    EXPECT_EQ(findGroupInTree({"[A] Abris", "Sans référence"}, "sans RÉFÉRENCE", "").position, 1);
}

} // namespace
} // namespace kz
