#include "browser_drops.h"

#include "common/message_table.h"
#include "estimating/articlebrowser/list_art_matrix.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimatewindow/grid_drops.h"

#include <QPointer>

namespace kz {

namespace {

// An article browser's grid dragged onto an estimate window's grid.
class ArticleGridSource : public BrowserDragSource
{
public:
    QPointer<ListArtMatrix> browser;

    Control control() const override { return Control::ArticleGrid; }
    int slot() const override { return browser ? browser->MyID : -1; }
    void reinitTimer() override
    {
        if (browser)
            browser->ReinitTimer10();
    }
    void showDropAllowed(bool allowed) override
    {
        if (browser)
            browser->showDropAllowed(allowed);
    }
    void insertFromMinute() override
    {
        if (browser)
            browser->InsertFromMinute();
    }
    // Replacing a nomenclature line's article is not built yet.
    void replaceArticleInNoms() override { ShowCommandNotAvailable(msg(3594)); }
};

BrowserDragSource *sourceOfDraggedControl(QWidget *dragged)
{
    static ArticleGridSource articles;
    auto *browser = qobject_cast<ListArtMatrix *>(dragged->window());
    // Only the grid of a browser still in its registry slot.
    if (!browser || dragged != &browser->grid() || articleBrowser(browser->MyID) != browser)
        return nullptr;
    articles.browser = browser;
    return &articles;
}

} // namespace

void installBrowserDrops()
{
    installBrowserSourceFinder(sourceOfDraggedControl);
}

} // namespace kz
