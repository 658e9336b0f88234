#pragma once
// The estimate windows' grids take drops from the browsers of the price
// databases: installed once by the program's start-up, where the main window
// composes the estimate windows and the browsers, this finder tells a grid
// which browser a dragged control belongs to. The group browsers get the
// article browsers' services the same way (a line's article shown in its
// database, articles dropped on a group's lines), opening browsers under
// `mainWindow`.

#include <functional>

class QWidget;

namespace kz {

void installBrowserDrops(std::function<QWidget *()> mainWindow);

} // namespace kz
