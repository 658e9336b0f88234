#include "reference_browsers.h"

#include "common/databases/database_names.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/browser_requests.h"
#include "estimating/estimatewindow/reference_replacement.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "common/pricedb/intelligroup.h"

#include <QFile>

namespace kz {

namespace {

void bringForward(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

// The article browser open on a database whose path begins with `start`,
// brought forward on the article sought; else a new browser on
// `designation`.
void showInArticleBrowser(const QString &start, const QString &designation, QWidget *owner)
{
    if (ListArtMatrix *open = articleBrowserOn(start)) {
        open->MatchTheArticle();
        bringForward(*open);
        return;
    }
    bool openDirectly = true;
    OpenPriceDatabaseWindow(designation, openDirectly, owner, QStringLiteral("KZB"));
}

// The group browser of a database designation's folder ("NN - file"),
// open or opened, brought forward; folder 1 when the designation names none.
ListGroupMatrix *groupBrowserOf(const QString &designation, const QString &path, QWidget *owner)
{
    bool ok = false;
    int folder = designation.left(2).trimmed().toInt(&ok);
    if (!ok || folder < 1 || folder > 10)
        folder = 1;
    ListGroupMatrix *browser = OpenGroupDatabaseWindow(path, folder, owner);
    if (browser)
        bringForward(*browser);
    return browser;
}

} // namespace

void installReferenceBrowsersOfProgram(std::function<QWidget *()> mainWindow)
{
    ReferenceBrowsers browsers;
    browsers.filterArticles = [mainWindow](const QString &designation, const QString &path) {
        showInArticleBrowser(path, designation, mainWindow ? mainWindow() : nullptr);
    };
    browsers.showArticle = [mainWindow](const QString &designation, const QString &path, const QString &, bool) {
        showInArticleBrowser(anyEditionOf(path), designation, mainWindow ? mainWindow() : nullptr);
    };
    browsers.findGroup = [mainWindow](const QString &designation, const QString &path, const QString &label,
                                      const QString &reference, bool pattern) {
        // An open browser of the database comes forward; else one opens.
        if (ListGroupMatrix *browser = groupBrowserOf(designation, path, mainWindow ? mainWindow() : nullptr))
            browser->MatchTheGroup(label, reference, !pattern, true);
    };
    browsers.showGroup = [mainWindow](const QString &designation, const QString &path, const QString &label,
                                      const QString &reference, bool retrieve) {
        ListGroupMatrix *browser = groupBrowserOf(designation, path, mainWindow ? mainWindow() : nullptr);
        if (browser && retrieve && browser->SharedModeEdit == 1) {
            // An edited group is not replaced by a sheet from an estimate.
            showMessage(msg(7662), MessageIcon::Exclamation);
        } else if (browser) {
            RetrievalMode.clear();
            // Read and emptied by the browser as it looks the group up.
            RetrievalKeepMode = retrieve ? QStringLiteral("RETRIEVETHEGROUP") : QString();
            browser->MatchTheGroup(label, reference, false, true);
        }
        // A sheet no browser took is not left behind.
        if (retrieve)
            QFile::remove(TempPath + kRetrievedGroupSheetFile);
    };
    installReferenceBrowsers(std::move(browsers));
}

} // namespace kz
