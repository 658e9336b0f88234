#pragma once
// What a group browser asks of the article browsers, which sit above it:
// showing a line's article in its database, and the articles dragged from an
// article browser's grid onto its lines. Installed where the windows are
// composed; an uninstalled service fails an assertion in debug builds.

#include "common/pricedb/browser_requests.h"

#include <QString>
#include <functional>

class QWidget;

namespace kz {

struct ArticleBrowserServices
{
    // Shows the article `keys` of the database `designation` ("NN - file"):
    // in the first article browser whose database path begins with `head`
    // (compared in upper case), else in a new browser opened on it.
    std::function<void(const QString &designation, int folder, const QString &head, const ArticleKeyArray &keys)> retrieve;
    // Whether `dragged` is the grid of an article browser.
    std::function<bool(QWidget *dragged)> isArticleGrid;
    // The articles chosen in the browser of that grid written as lines of the
    // group shown in the group browser of slot `targetSlot`, after its line
    // `dropRow` (0: at the top).
    std::function<void(QWidget *dragged, int targetSlot, int dropRow)> insertArticles;
};

void installArticleBrowserServices(ArticleBrowserServices services);
const ArticleBrowserServices &articleBrowserServices();

} // namespace kz
