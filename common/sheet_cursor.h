#pragma once
// The mouse cursor over a grid, chosen from where the pointer is: the
// insertion cursor around the cell being edited, the arrow over the scroll
// bars, column and row selection cursors over the headings. Positions and
// sizes are in twips of the grid control.

#include <QRect>

namespace kz {

enum class SheetCursor { Default, Insert, Arrow, ColumnSelect, ColumnMove, RowSelect, DefaultIcon };

struct SheetCursorInput
{
    int x = 0, y = 0;                 // the pointer
    bool movingFromTotal = false;     // the window shows its unit-total cursor
    bool cellEditActive = false;
    QRect activeCellTwips;            // the active cell's rectangle
    bool selectionEmpty = false;
    bool showEditBar = false;
    bool allowResize = false;
    int width = 0, height = 0;        // the control
    int headerHeight = 0, headerWidth = 0;
    int viewScale = 100;              // percent
    bool rowSelectAllowed = false;
    bool columnCursorsAllowed = false;
    bool keepProtection = false;
    bool columnSelectMode = false;
};

struct SheetCursorChoice
{
    bool unchanged = false;           // nothing to apply
    SheetCursor cursor = SheetCursor::Default;
    // The sheet protection to set, when the choice touches it.
    enum class Protection { Keep, On, Off } protection = Protection::Keep;
};

// The cursor and protection for the pointer position (SetSheetMouseCursor).
SheetCursorChoice SetSheetMouseCursor(const SheetCursorInput &input);

} // namespace kz
