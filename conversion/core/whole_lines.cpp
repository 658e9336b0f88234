#include "whole_lines.h"

#include "conversion_sheet.h"

#include <algorithm>

namespace kz::conversion {

namespace {

bool wholeColumns(const sheet::Area &area)
{
    return area.firstRow == 1 && area.lastRow >= kSheetRows;
}

bool wholeRows(const sheet::Area &area)
{
    return area.firstColumn == 1 && area.lastColumn >= kSheetColumns;
}

// Whether any cell of the columns from `first` to the last holds something.
bool columnsHoldData(const sheet::Workbook &book, int sheet, int first)
{
    const int lastRow = book.lastRow(sheet);
    for (int column = first; column <= kSheetColumns; ++column)
        for (int row = 1; row <= lastRow; ++row)
            if (book.cellType(sheet, row, column) != sheet::CellType::Empty)
                return true;
    return false;
}

} // namespace

int wholeLinesRefusal(const sheet::Area &area)
{
    const bool columns = wholeColumns(area);
    const bool rows = wholeRows(area);
    if (columns && rows)
        return refusal::WholeSheet;
    if (columns && (area.firstColumn < kFirstDataColumn || area.lastColumn < kFirstDataColumn))
        return refusal::FixedArea;
    if (rows && (area.firstRow < kFirstDataRow || area.lastRow < kFirstDataRow))
        return refusal::FixedArea;
    if (!columns && !rows)
        return refusal::NotWholeLines;
    return 0;
}

int deleteWholeLines(sheet::Workbook &book, int sheet, const sheet::Area &area)
{
    if (const int refused = wholeLinesRefusal(area))
        return refused;
    const Unprotected lifted(book, sheet);
    const sheet::SheetError result = wholeColumns(area)
                                         ? book.deleteColumns(sheet, area.firstColumn, area.columnCount())
                                         : book.deleteRows(sheet, area.firstRow, area.rowCount());
    return result == sheet::SheetError::None ? 0 : refusal::DeleteFailed;
}

int insertWholeLines(sheet::Workbook &book, int sheet, const sheet::Area &area)
{
    if (const int refused = wholeLinesRefusal(area))
        return refused;
    const bool columns = wholeColumns(area);
    const int count = columns ? area.columnCount() : area.rowCount();
    // What an insertion would push off the sheet is kept: refused, not lost.
    if (columns && columnsHoldData(book, sheet, kSheetColumns - count + 1))
        return refusal::ColumnsWouldBeLost;
    const Unprotected lifted(book, sheet);
    if (columns) {
        // Columns pushed past the edge are empty; their formats go.
        book.deleteColumns(sheet, kSheetColumns - count + 1, count);
        if (book.insertColumns(sheet, area.firstColumn, count) != sheet::SheetError::None)
            return refusal::InsertFailed;
    } else {
        const int lastRow = book.lastRow(sheet);
        if (lastRow > kSheetRows - count)
            return refusal::InsertFailed;
        book.deleteRows(sheet, kSheetRows - count + 1, count);
        if (book.insertRows(sheet, area.firstRow, count) != sheet::SheetError::None)
            return refusal::InsertFailed;
    }
    // The new cells outside the fixed area: empty and open to typing.
    const sheet::Area fresh = columns ? sheet::Area{kFirstDataRow, area.firstColumn, kSheetRows, area.lastColumn}
                                      : sheet::Area{area.firstRow, kFirstDataColumn, area.lastRow, kSheetColumns};
    book.clearRange(sheet, fresh, sheet::ClearKind::All);
    book.changeFormat(sheet, fresh, [](sheet::CellFormat &f) {
        f.locked = false;
        f.hidden = false;
    });
    // The fixed area of the new lines looks like that of the lines they
    // pushed on: the marker and key columns of new rows, the heading rows
    // of new columns.
    if (columns) {
        for (int row = 1; row < kFirstDataRow; ++row)
            book.setFormat(sheet, {row, area.firstColumn, row, area.lastColumn},
                           book.format(sheet, row, std::min(area.lastColumn + 1, kSheetColumns)));
    } else {
        for (int column = 1; column < kFirstDataColumn; ++column)
            book.setFormat(sheet, {area.firstRow, column, area.lastRow, column},
                           book.format(sheet, std::min(area.lastRow + 1, kSheetRows), column));
    }
    return 0;
}

} // namespace kz::conversion
