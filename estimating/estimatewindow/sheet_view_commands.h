#pragma once
// How the sheets of an estimate window look, not what they hold: the grid
// lines of the tree sheet and of the bill (kept on row 1 of the bill), the
// bill's automatic or manual row heights, the size and grid lines of the
// environment sheet and the iterations of its circular formulas (the
// dialogs of common/sheettools/sheet_grid_dialog.h).

namespace kz {

void registerSheetViewCommands();

} // namespace kz
