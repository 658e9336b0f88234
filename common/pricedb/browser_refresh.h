#pragma once
// Which open browsers show a price database that was just written into from
// an estimate (lines recorded as articles or as a group, articles updated
// from their lines): the browsers are then refreshed so that the user sees
// the new rows at once. The browsers themselves are windows above this
// folder; this only decides whether one of them shows the database.

#include <QString>

namespace kz {

enum class RefreshedBrowsers {
    None,     // nothing to refresh (a short name, a folder outside 1 to 10, another kind of file)
    Articles, // the article browsers (".KZB", and ".VDB" whose rows the same writes add)
    Groups,   // the group browsers (".GRP")
};

struct BrowserRefresh
{
    RefreshedBrowsers kind = RefreshedBrowsers::None;
    // What the file name of a browser's database begins with, in capitals:
    // the whole name, or for a dated database ("TARIF [0326].KZB") its
    // name up to the "[" of the date, so that every edition is refreshed.
    QString nameStart;
    int folder = 0;
};

// The browsers to refresh after `fileName` of database folder `folder` was written.
BrowserRefresh browserRefreshFor(const QString &fileName, int folder);

// True when a browser of database `browserPath` (a full path or a file
// name) of folder `browserFolder` is one `refresh` names.
bool browserShowsRefreshed(const BrowserRefresh &refresh, const QString &browserPath, int browserFolder);

} // namespace kz
