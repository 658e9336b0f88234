/*
 * Works in two steps: browserRefreshFor reduces the file just written to a kind, an upper-case
 * name start and a folder, and browserShowsRefreshed tests one browser's path against that result.
 * A refused name or folder leaves the kind at None, which the second step answers with false.
 */
#include "browser_refresh.h"

#include "common/databases/database_names.h"

namespace kz {

BrowserRefresh browserRefreshFor(const QString &fileName, int folder)
{
    BrowserRefresh refresh;
    const QString name = fileName.trimmed().toUpper();
    if (name.size() < 5 || folder < 1 || folder > 10)
        return refresh;
    if (name.endsWith(QLatin1String(".KZB")) || name.endsWith(QLatin1String(".VDB"))) {
        // "Tarif [0326].kzb" gives "TARIF [": the kept bracket stops an undated "TARIF.KZB" from
        // matching.
        refresh.kind = RefreshedBrowsers::Articles;
        // Any edition of a dated database: its name up to the date's bracket.
        refresh.nameStart = datedArticleName(name) ? name.left(name.lastIndexOf(QLatin1Char('[')) + 1) : name;
    } else if (name.endsWith(QLatin1String(".GRP"))) {
        refresh.kind = RefreshedBrowsers::Groups;
        refresh.nameStart = name;
    } else {
        return refresh;
    }
    refresh.folder = folder;
    return refresh;
}

bool browserShowsRefreshed(const BrowserRefresh &refresh, const QString &browserPath, int browserFolder)
{
    if (refresh.kind == RefreshedBrowsers::None || browserFolder != refresh.folder)
        return false;
    QString path = browserPath.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toUpper();
    return !fileName.isEmpty() && fileName.startsWith(refresh.nameStart);
}

} // namespace kz
