#pragma once
// Where the keyboard focus of an estimate window goes after a command, and
// the searches that keep the minute grid's cursor off hidden rows and columns
// and let the arrow keys of the tree sheet step over hidden columns.

#include "estimating/estimate/view.h"

#include <QString>
#include <functional>

namespace kz {

namespace sheet {
class Workbook;
}

// The control that owns the focus, from what the window shows.
enum class FocusTarget { MinuteGrid, EnvironmentGrid, QuotationGrid, Tree };
FocusTarget focusTarget(bool minutePanelVisible, bool environmentPanelVisible, View view);

// Directions of the last move key in the minute grid.
enum MoveDirection : qint16 { MoveDown = 0, MoveUp = 1, MoveLeft = 2, MoveRight = 3 };
// First column the leftward searches may reach.
inline constexpr int kFirstMovableMinuteColumn = 4;

// A usable row for the minute cursor, searching from `row` in the direction
// of the last move: up to row 1, down to maxRow - 1 (neither end tested).
int usableMinuteRow(int row, int LastMoveDirection, int maxRow, const std::function<bool(int)> &usable);
// A usable column, searching left after a move to the left and right
// otherwise, turning back when the search ends on a hidden column.
int usableMinuteColumn(int column, int LastMoveDirection, int maxColumn, int leftmostVisible,
                       const std::function<bool(int)> &usable, const std::function<bool(int)> &hidden);

// The next (previous) column of a sheet wider than 100 twips and not hidden,
// searching from the other end when none is found; `column` when none qualifies.
int NextVisibleColumn(const sheet::Workbook &book, int sheetNumber, int column);
int PreviousVisibleColumn(const sheet::Workbook &book, int sheetNumber, int column);

} // namespace kz
