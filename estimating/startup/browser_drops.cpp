#include "browser_drops.h"

#include "common/message_table.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimatewindow/grid_drops.h"
#include "common/pricedb/windows/article_browser_services.h"
#include "common/pricedb/windows/list_group_matrix.h"

#include <QPointer>
#include <QTreeWidget>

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
    void replaceArticleInNoms() override
    {
        if (browser)
            browser->ReplaceArticleInNoms();
    }
};

// The list (or the tree) of a group browser dragged onto an estimate
// window's grid: its marked groups (or the current one, or the group of the
// tree's node) go in.
class GroupListSource : public BrowserDragSource
{
public:
    QPointer<ListGroupMatrix> browser;
    Control dragged = Control::GroupGrid;

    Control control() const override { return dragged; }
    int slot() const override { return browser ? browser->MyID : -1; }
    void reinitTimer() override {}
    void showDropAllowed(bool) override {}
    void insertFromMinute() override
    {
        if (browser)
            browser->InsertCurrentGroup(false);
    }
    void replaceArticleInNoms() override {}
};

// The browser window that holds `control`.
template <class Browser>
Browser *browserOf(QWidget *control)
{
    for (QWidget *widget = control; widget; widget = widget->parentWidget())
        if (auto *browser = qobject_cast<Browser *>(widget))
            return browser;
    return nullptr;
}

BrowserDragSource *sourceOfDraggedControl(QWidget *dragged)
{
    static ArticleGridSource articles;
    static GroupListSource groups;
    if (auto *groupBrowserWindow = browserOf<ListGroupMatrix>(dragged)) {
        const bool list = dragged == &groupBrowserWindow->groupList();
        if ((!list && dragged != static_cast<QWidget *>(&groupBrowserWindow->groupTree()))
            || groupBrowser(groupBrowserWindow->MyID) != groupBrowserWindow)
            return nullptr;
        groups.browser = groupBrowserWindow;
        groups.dragged = list ? BrowserDragSource::Control::GroupGrid : BrowserDragSource::Control::GroupTree;
        return &groups;
    }
    auto *browser = browserOf<ListArtMatrix>(dragged);
    // Only the grid of a browser still in its registry slot.
    if (!browser || dragged != &browser->grid() || articleBrowser(browser->MyID) != browser)
        return nullptr;
    articles.browser = browser;
    return &articles;
}

} // namespace

void installBrowserDrops(std::function<QWidget *()> mainWindow)
{
    installBrowserSourceFinder(sourceOfDraggedControl);
    installDragPictureRestorer([](int marker) {
        if (marker > 9999)
            return groupBrowser(marker - 10000) != nullptr; // its list keeps no drop picture
        if (ListArtMatrix *browser = articleBrowser(marker - 1000)) {
            browser->showDropAllowed(false);
            return true;
        }
        return false;
    });
    ArticleBrowserServices services;
    services.retrieve = [mainWindow](const QString &designation, int folder, const QString &head,
                                     const ArticleKeyArray &keys) {
        ShowArticleInItsDatabase(designation, folder, head, keys, mainWindow ? mainWindow() : nullptr);
    };
    services.isArticleGrid = [](QWidget *dragged) {
        auto *browser = browserOf<ListArtMatrix>(dragged);
        return browser && dragged == &browser->grid() && articleBrowser(browser->MyID) == browser;
    };
    services.insertArticles = [](QWidget *dragged, int targetSlot, int dropRow) {
        if (auto *browser = browserOf<ListArtMatrix>(dragged); browser && dragged == &browser->grid())
            browser->InsertArticleInGroup(targetSlot, dropRow);
    };
    installArticleBrowserServices(std::move(services));
}

} // namespace kz
