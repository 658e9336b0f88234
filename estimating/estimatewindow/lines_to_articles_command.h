#pragma once
// "Enregistrer article(s) en base" of the minute: the selected lines (or the
// cursor's line) recorded as articles of the article or virtual database the
// user chooses in the chooser.

#include <QString>
#include <QWidget>
#include <functional>

namespace kz {

class EstimateContext;
class MinuteEditGrid;

void RecordSelectedLinesAsArticles(EstimateContext &estimate, MinuteEditGrid &grid, QWidget *owner);

// "Actualiser article(s) en base": the selected lines written back into the
// articles they came from.
void UpdateSelectedSourceArticles(EstimateContext &estimate, MinuteEditGrid &grid, QWidget *owner);

void registerLinesToArticlesCommand();

// The browsers open on a price database, shown again as it is after lines
// were written into it (`fileName` of database folder `folder`; `adding`
// when articles were added). The browsers are windows composed above the
// estimate window: start-up installs it.
using OpenBrowsersRefresh = std::function<void(const QString &fileName, int folder, bool adding)>;
void installOpenBrowsersRefresh(OpenBrowsersRefresh refresh);
void refreshOpenBrowsers(const QString &fileName, int folder, bool adding);

} // namespace kz
