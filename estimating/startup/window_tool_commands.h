#pragma once
// The rows of the main window's own tools: the arrangement of the estimate
// windows (cascade, tiles, icons), full screen, the window list of the menu
// "Fenêtre", help, news and the about box.

class QMdiArea;

namespace kz {

class ROREV;

enum class WindowArrangement { Cascade = 1, TileHorizontally = 2, TileVertically = 3, Icons = 4 };

// Arranges the estimate windows inside the main window (any other value than
// the first three arranges the icons of the minimised windows).
void ArrangeWindows(QMdiArea &area, int arrangement);

// Activates the estimate window of `slot` (a window-list entry); a free slot
// does nothing.
void switchToEstimateWindow(int slot);

// The main window's Help menu: item 1 the help contents, 3 the about box;
// the other items do nothing.
inline constexpr int kHelpContents = 1, kAboutBox = 3;
void MnuHelpItem_Click(ROREV &main, int index);

void registerWindowToolCommands(ROREV &main);

} // namespace kz
