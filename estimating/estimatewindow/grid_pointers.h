#pragma once
// The pointer over the estimate window's grids: SetSheetMouseCursor chooses
// it from where the pointer is (the insertion pointer around the cell being
// typed, the arrow over the scroll bars, the column and row pointers over the
// headings), and switches the sheet's protection off over the headings it
// handles, so that a click there selects or moves whole columns and rows, and
// back on over the cells.

#include "common/sheet_cursor.h"

#include <QCursor>

namespace kz {

namespace sheet {
class SheetView;
}

// What a grid allows under the pointer.
struct GridPointerRules
{
    bool rowSelect = false;      // the row pointer over the row headings
    bool columnHeadings = false; // the column headings are handled
    bool keepProtection = false; // the sheet's protection is left alone
    bool columnSelect = false;   // the column-select pointer (else column move)
};

// The picture of a pointer (the main window's pointer pictures).
QCursor gridPointer(SheetCursor cursor);

// Chooses the pointer of `view` for the pointer at (x, y) twips, shows it and
// switches the protection of the sheet shown as the choice says.
void applySheetMouseCursor(sheet::SheetView &view, int x, int y, const GridPointerRules &rules);

} // namespace kz
