#pragma once
// "Enregistrer article(s) en base" of the minute: the selected lines (or the
// cursor's line) recorded as articles of the article or virtual database the
// user chooses in the chooser.

#include <QWidget>

namespace kz {

class EstimateContext;
class MinuteEditGrid;

void RecordSelectedLinesAsArticles(EstimateContext &estimate, MinuteEditGrid &grid, QWidget *owner);

// "Actualiser article(s) en base": the selected lines written back into the
// articles they came from.
void UpdateSelectedSourceArticles(EstimateContext &estimate, MinuteEditGrid &grid, QWidget *owner);

void registerLinesToArticlesCommand();

} // namespace kz
