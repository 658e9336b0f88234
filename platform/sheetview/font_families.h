#pragma once
// The font families offered in the font lists of the grids, the bar and the
// dialogs.

#include <QStringList>

namespace kz::sheet {

// The installed families by their names alone: a family the system has from
// several foundries ("C059 [UKWN]", "C059 [URW]") is listed once as "C059",
// the name a cell's font takes.
QStringList fontFamilies();

// The name without the foundry Qt adds in brackets.
QString familyWithoutFoundry(const QString &family);

} // namespace kz::sheet
