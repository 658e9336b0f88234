#include "reference_browsers.h"

#include "estimating/articlebrowser/list_art_matrix.h"
#include "estimating/articles/browser_requests.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/reference_replacement.h"
#include "estimating/groupbrowser/list_group_matrix.h"

namespace kz {

namespace {

// The first article browser whose database path begins with `start` (without case).
ListArtMatrix *articleBrowserOn(const QString &start)
{
    const QString wanted = start.trimmed().toUpper();
    for (int slot = 0; slot <= ArticleWindowRegistry.upperBound(); ++slot) {
        ListArtMatrix *browser = articleBrowser(slot);
        if (browser && !wanted.isEmpty() && browser->ZeFullBaseName.trimmed().toUpper().startsWith(wanted))
            return browser;
    }
    return nullptr;
}

void bringForward(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

// The path up to and including the "[" of a dated name's date code, so
// that every edition matches; the whole path otherwise.
QString anyEdition(const QString &path)
{
    const qsizetype bracket = path.indexOf(QLatin1Char('['));
    return bracket >= 0 ? path.left(bracket + 1) : path;
}

} // namespace

void installReferenceBrowsersOfProgram(std::function<QWidget *()> mainWindow)
{
    ReferenceBrowsers browsers;
    browsers.filterArticles = [mainWindow](const QString &designation, const QString &path) {
        if (ListArtMatrix *open = articleBrowserOn(path)) {
            open->MatchTheArticle();
            bringForward(*open);
            return;
        }
        bool openDirectly = true;
        OpenPriceDatabaseWindow(designation, openDirectly, mainWindow ? mainWindow() : nullptr, QStringLiteral("KZB"));
    };
    browsers.showArticle = [mainWindow](const QString &designation, const QString &path, const QString &, bool) {
        if (ListArtMatrix *open = articleBrowserOn(anyEdition(path))) {
            open->MatchTheArticle();
            bringForward(*open);
            return;
        }
        bool openDirectly = true;
        OpenPriceDatabaseWindow(designation, openDirectly, mainWindow ? mainWindow() : nullptr, QStringLiteral("KZB"));
    };
    browsers.findGroup = [mainWindow](const QString &designation, const QString &path, const QString &label,
                                      const QString &reference, bool pattern) {
        bool ok = false;
        int folder = designation.left(2).trimmed().toInt(&ok);
        if (!ok || folder < 1 || folder > 10)
            folder = 1;
        // An open browser of the database comes forward; else one opens.
        ListGroupMatrix *browser = OpenGroupDatabaseWindow(path, folder, mainWindow ? mainWindow() : nullptr);
        if (!browser)
            return;
        bringForward(*browser);
        browser->MatchTheGroup(label, reference, !pattern, true);
    };
    browsers.showGroup = [mainWindow](const QString &designation, const QString &path, const QString &label,
                                      const QString &reference) {
        bool ok = false;
        int folder = designation.left(2).trimmed().toInt(&ok);
        if (!ok || folder < 1 || folder > 10)
            folder = 1;
        ListGroupMatrix *browser = OpenGroupDatabaseWindow(path, folder, mainWindow ? mainWindow() : nullptr);
        if (!browser)
            return;
        bringForward(*browser);
        RetrievalMode.clear();
        browser->MatchTheGroup(label, reference, false, true);
    };
    installReferenceBrowsers(std::move(browsers));
}

} // namespace kz
