#include "minute_selection.h"

#include "minute_grid.h"

#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"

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
    if (lastLine > 9999 || first <= 0)
        first = lastLine = 0;
    result.FirstSelectedLine = first;
    result.LastSelectedLine = lastLine;
    if (grid.ThereAreRowInColsShown && first > 0) {
        for (int row = result.selection.firstRow; row <= result.selection.lastRow; ++row)
            result.VisibleSelectedRows += visibleRow(book, row) ? 1 : 0;
    }
    return result;
}

int GetVisibleRowOffset(const sheet::Workbook &book, int activeRow, int offset)
{
    if (offset == 0)
        return activeRow;
    const int last = book.maxRow(kMinuteSheet);
    int count = 0;
    if (offset > 0) {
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
