#pragma once
// What the program-wide services ask of the active estimate window, installed
// once by the program's start-up, where the main window composes its estimate
// windows: what the tool sets of the command bar read beyond the estimate's
// options (the grids' display, the quotation's settings, the shared settings
// of the management register), the icon each view gives the window, and the
// end of the highlighter mode on the window's quotation grid.

namespace kz {

void installWindowHooks();

} // namespace kz
