/*
 * Translates rows of the minute grid into lines of a task, reading the task code from column 2 and
 * the line number from column 3. TaskRowsAround finds the unbroken block of rows of one task;
 * GetSelectedMinuteRows uses it to refuse ranges that leave the block, and AreaWithinTask to cut
 * an area down to it. The workbook is only read.
 */
#include "minute_selection.h"

#include "minute_cursor.h"
#include "minute_grid.h"

#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kz {

namespace {

bool visibleRow(const sheet::Workbook &book, int row)
{
    return !book.isRowHidden(kMinuteSheet, row) && sheet::rowHeightTwips(book, kMinuteSheet, row) > 0;
}

bool foldedRow(const sheet::Workbook &book, const MinuteGridState &grid, int row)
{
    return book.text(kMinuteSheet, row, grid.RowKindColumn) == QLatin1String("H");
}

constexpr int kTaskCodeSize = 16;

QString taskOfRow(const sheet::Workbook &book, int row)
{
    // Text of another length counts as no code, so callers need only test for an empty string.
    const QString code = book.text(kMinuteSheet, row, 2);
    return code.size() == kTaskCodeSize ? code : QString();
}

} // namespace

SelectedMinuteRows GetSelectedMinuteRows(const sheet::Workbook &book, const MinuteGridState &grid,
                                         sheet::Area selection, int activeRow)
{
    SelectedMinuteRows result;
    result.selection = selection;
    result.activeRow = activeRow;
    if (selection.firstColumn != 1 || selection.lastColumn != sheet::kMaxColumns)
        return result;
    if (grid.ThereAreRowInColsShown) {
        const int last = book.maxRow(kMinuteSheet);
        int k = 1;
        // k stops one past the last folded row: with the selection ending at row 4 and members in
        // rows 5 and 6, k ends at 3 and lastRow becomes 6.
        while (selection.lastRow + k < last - 1 && foldedRow(book, grid, selection.lastRow + k))
            ++k;
        if (k > 1) {
            result.selection.lastRow = selection.lastRow + k - 1;
            while (result.activeRow > 1 && foldedRow(book, grid, result.activeRow))
                --result.activeRow;
        }
    }
    int first = int(std::round(book.number(kMinuteSheet, result.selection.firstRow, 3)));
    int lastLine = int(std::round(book.number(kMinuteSheet, result.selection.lastRow, 3)));
    if (first > lastLine)
        std::swap(first, lastLine);
    // A row without a line number reads as 0, and the swap brings it to first from either end:
    // rows 4 to 6 of the test give 2 and 0, hence no range.
    if (lastLine > 9999 || first <= 0)
        first = lastLine = 0;
    if (first > 0) {
        const TaskRows task = TaskRowsAround(book, result.activeRow);
        if (task.first == 0 || result.selection.firstRow < task.first || result.selection.lastRow > task.last)
            first = lastLine = 0;
    }
    result.FirstSelectedLine = first;
    result.LastSelectedLine = lastLine;
    if (grid.ThereAreRowInColsShown && first > 0) {
        for (int row = result.selection.firstRow; row <= result.selection.lastRow; ++row)
            result.VisibleSelectedRows += visibleRow(book, row) ? 1 : 0;
    }
    return result;
}

TaskRows TaskRowsAround(const sheet::Workbook &book, int row)
{
    TaskRows rows;
    if (row < 1 || row > book.maxRow(kMinuteSheet))
        return rows;
    rows.task = taskOfRow(book, row);
    if (rows.task.isEmpty())
        return rows;
    rows.first = rows.last = row;
    while (rows.first > 1 && book.text(kMinuteSheet, rows.first - 1, 2) == rows.task)
        --rows.first;
    const int last = book.maxRow(kMinuteSheet);
    while (rows.last < last && book.text(kMinuteSheet, rows.last + 1, 2) == rows.task)
        ++rows.last;
    // The total row under the lines is the task's too.
    if (rows.last < last && isMinuteTotalRow(book, rows.last + 1))
        ++rows.last;
    return rows;
}

sheet::Area AreaWithinTask(const sheet::Workbook &book, sheet::Area area, int activeRow)
{
    const TaskRows task = TaskRowsAround(book, activeRow);
    if (task.first == 0)
        return area;
    // An area wholly outside the task collapses onto the nearest edge: rows 9 to 11 against a task
    // in rows 2 to 6 become row 6 alone.
    area.firstRow = std::clamp(area.firstRow, task.first, task.last);
    area.lastRow = std::clamp(area.lastRow, task.first, task.last);
    return area;
}

int GetVisibleRowOffset(const sheet::Workbook &book, int activeRow, int offset)
{
    if (offset == 0)
        return activeRow;
    const int last = book.maxRow(kMinuteSheet);
    int count = 0;
    if (offset > 0) {
        // The sheet's last row is never a target, and hidden rows are not counted: from row 5 with
        // only row 6 hidden, offset 2 lands on row 8.
        for (int row = activeRow + 1; row < last; ++row) {
            if (visibleRow(book, row) && ++count == offset)
                return row;
        }
        return activeRow;
    }
    for (int row = activeRow - 1; row >= 1; --row) {
        if (visibleRow(book, row) && ++count == -offset)
            return row;
    }
    return 1;
}

} // namespace kz
