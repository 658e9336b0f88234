#pragma once
// The estimate window's replacement of articles by their references reaches
// the browsers of the price databases through what this installs: the
// article browser filtered on a pattern or positioned on an article, the
// group browser finding (and inserting) a group. Installed once by the
// program's start-up, where the main window composes both kinds of window.

#include <QWidget>
#include <functional>

namespace kz {

void installReferenceBrowsersOfProgram(std::function<QWidget *()> mainWindow);

} // namespace kz
