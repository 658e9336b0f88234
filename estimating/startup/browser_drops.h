#pragma once
// The estimate windows' grids take drops from the browsers of the price
// databases: installed once by the program's start-up, where the main window
// composes the estimate windows and the browsers, this finder tells a grid
// which browser a dragged control belongs to.

namespace kz {

void installBrowserDrops();

} // namespace kz
