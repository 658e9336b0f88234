/*
 * Decides which control gets the focus and finds the nearest row or column the cursor may stand
 * on. The minute searches know nothing of the grid: they step through numbers and ask the caller's
 * `usable` and `hidden` about each one. The two sheet searches test the workbook's columns
 * themselves, through qualifies. None of them moves a cursor or keeps state; the caller applies
 * the result.
 */
#include "focus_routing.h"

#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"

namespace kz {

namespace {

constexpr int kNarrowestShownColumn = 100; // twips

bool qualifies(const sheet::Workbook &book, int sheetNumber, int column)
{
    // The comparison is strict: a column of exactly 100 twips is passed over.
    return !book.isColumnHidden(sheetNumber, column)
        && sheet::columnWidthTwips(book, sheetNumber, column) > kNarrowestShownColumn;
}

// Steps from `from` by `step` until `usable` or `limit` (the limit is not tested).
int stepUntil(int from, int step, int limit, const std::function<bool(int)> &usable)
{
    int c = from;
    // The loop ends on equality, so `from` must not already lie past `limit` in the direction of
    // `step`.
    while (c != limit && !usable(c))
        c += step;
    return c;
}

} // namespace

FocusTarget focusTarget(bool minutePanelVisible, bool environmentPanelVisible, View view)
{
    if (minutePanelVisible)
        return FocusTarget::MinuteGrid;
    if (environmentPanelVisible)
        return FocusTarget::EnvironmentGrid;
    return view == View::T ? FocusTarget::Tree : FocusTarget::QuotationGrid;
}

int usableMinuteRow(int row, int LastMoveDirection, int maxRow, const std::function<bool(int)> &usable)
{
    if (usable(row))
        return row;
    // Every move but MoveDown searches upward. From an unusable row 5 with row 4 usable the result
    // is 4; with none usable it is row 1, untested.
    if (LastMoveDirection != MoveDown)
        return stepUntil(row, -1, 1, usable);
    return stepUntil(row, 1, maxRow - 1, usable);
}

int usableMinuteColumn(int column, int LastMoveDirection, int maxColumn, int leftmostVisible,
                       const std::function<bool(int)> &usable, const std::function<bool(int)> &hidden)
{
    if (usable(column))
        return column;
    int c = column;
    if (LastMoveDirection == MoveLeft) {
        c = stepUntil(c, -1, kFirstMovableMinuteColumn, usable);
        // A search that ran to column 4 without success may have stopped on a hidden column; the
        // way back starts from there.
        if (hidden(c))
            c = stepUntil(c, 1, maxColumn, usable);
    } else {
        c = stepUntil(c, 1, maxColumn, usable);
        if (hidden(c))
            c = stepUntil(c, -1, kFirstMovableMinuteColumn, usable);
    }
    // The end column may be shown and still not usable. The searches then start again from the
    // leftmost visible column, first to the right, then to the left.
    if (!usable(c))
        c = leftmostVisible;
    if (!usable(c))
        c = stepUntil(c, 1, maxColumn, usable);
    if (!usable(c))
        c = stepUntil(c, -1, kFirstMovableMinuteColumn, usable);
    return c;
}

int NextVisibleColumn(const sheet::Workbook &book, int sheetNumber, int column)
{
    const int maxColumn = book.maxColumn(sheetNumber);
    // From column 256 on, only the search from the far end runs.
    if (column < 256) {
        for (int c = column + 1; c <= maxColumn; ++c)
            if (qualifies(book, sheetNumber, c))
                return c;
    }
    // This gives the last qualifying column, often the present one: in a sheet of five wide
    // columns, column 5 finds nothing beyond and stays 5.
    for (int c = maxColumn; c >= 1; --c)
        if (qualifies(book, sheetNumber, c))
            return c;
    return column;
}

int PreviousVisibleColumn(const sheet::Workbook &book, int sheetNumber, int column)
{
    const int maxColumn = book.maxColumn(sheetNumber);
    if (column >= 2) {
        for (int c = column - 1; c >= 1; --c)
            if (qualifies(book, sheetNumber, c))
                return c;
    }
    for (int c = 1; c <= maxColumn; ++c)
        if (qualifies(book, sheetNumber, c))
            return c;
    return column;
}

} // namespace kz
