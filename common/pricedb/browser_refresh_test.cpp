/*
 * Checks the refresh decision from the written file to the answer for one browser. The first test
 * chains both functions over a table of cases, so a false may come from either of them. The second
 * looks at the intermediate result alone, to tell a wrong kind or name start from a wrong
 * comparison.
 */
#include "browser_refresh.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

struct RefreshCase
{
    const char *written; // the file written into
    int folder;
    const char *browser; // the database a browser shows
    int browserFolder;
    bool refreshed;
};

TEST(BrowserRefresh, TheBrowsersOfTheDatabaseWrittenAreRefreshedAndNoOthers)
{
    // Rows whose written file is refused name the same file and folder on both sides, so the
    // refusal alone makes them false.
    const RefreshCase cases[] = {
        {"PRIVE.KZB", 1, "/data/Bases/Prive.kzb", 1, true},
        {"prive.kzb", 1, "C:\\Bases\\PRIVE.KZB", 1, true},
        {"PRIVE.KZB", 1, "/data/Bases/Prive.kzb", 2, false},        // another folder
        {"PRIVE.KZB", 1, "/data/Bases/Autre.kzb", 1, false},
        {"PRIVE.KZB", 1, "/data/PRIVE.KZB/Autre.kzb", 1, false},    // the folder's name is not the file's
        {"TARIF [0326].KZB", 3, "/b/Tarif [0126].kzb", 3, true},    // any edition of a dated database
        {"TARIF [0326].KZB", 3, "/b/Tarif.kzb", 3, false},
        {"Virtuel.VDB", 2, "/b/VIRTUEL.VDB", 2, true},
        {"Groupes.GRP", 4, "/b/GROUPES.GRP", 4, true},
        {"Groupes.GRP", 4, "/b/Groupes.GRP", 5, false},
        {"A.KZB", 1, "/b/A.KZB", 1, true},                           // five characters
        {"A.GR", 1, "/b/A.GR", 1, false},                             // too short
        {"PRIVE.KZB", 0, "/b/PRIVE.KZB", 0, false},                   // no folder
        {"PRIVE.KZB", 11, "/b/PRIVE.KZB", 11, false},
        {"Notes.TXT", 1, "/b/Notes.TXT", 1, false},                   // not a price database
        {"   ", 1, "/b/", 1, false},
    };
    for (const RefreshCase &c : cases) {
        const BrowserRefresh refresh = browserRefreshFor(QString::fromUtf8(c.written), c.folder);
        EXPECT_EQ(browserShowsRefreshed(refresh, QString::fromUtf8(c.browser), c.browserFolder), c.refreshed)
            << c.written << " in " << c.folder << " against " << c.browser << " in " << c.browserFolder;
    }
}

TEST(BrowserRefresh, EachKindOfDatabaseRefreshesItsOwnBrowsers)
{
    // Lower-case extensions show that capitals are applied before the ending is tested.
    // "Devis.dvz" has an accepted length and folder, so its extension alone gives None.
    const std::pair<const char *, RefreshedBrowsers> cases[] = {
        {"Prive.kzb", RefreshedBrowsers::Articles},
        {"Virtuel.vdb", RefreshedBrowsers::Articles},
        {"Groupes.grp", RefreshedBrowsers::Groups},
        {"Devis.dvz", RefreshedBrowsers::None},
    };
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(browserRefreshFor(QString::fromUtf8(name), 1).kind, kind) << name;
    // The start keeps the bracket and drops the date digits.
    EXPECT_EQ(browserRefreshFor(QStringLiteral("Tarif [0326].kzb"), 1).nameStart, QStringLiteral("TARIF ["));
}

} // namespace
} // namespace kz
