#pragma once
// Column widths and row heights fitted to what the cells show. Only the view
// knows how wide a text is in its font, so fitting lives here, not in the
// engine. Measures are taken as the view draws at 100 %.

#include "platform/sheet/workbook.h"

namespace kz::sheet {

// The width, in characters, that shows every text of the column whole; the
// column's own width when it shows nothing.
double fittedColumnWidth(const Workbook &workbook, int sheet, int column);
// The same, for the texts of rows firstRow to lastRow only.
double fittedColumnWidth(const Workbook &workbook, int sheet, int column, int firstRow, int lastRow);
// The height, in twips, of the row's tallest cell: a line of the cell's font
// is 1.275 times its size (255 twips for 10 points), a wrapped text as many
// lines as it takes in its column.
double fittedRowHeight(const Workbook &workbook, int sheet, int row);
// The same, measured on one column's cell only (a bill row fitted to its text).
double fittedRowHeightOfColumn(const Workbook &workbook, int sheet, int row, int column);

void fitColumns(Workbook &workbook, int sheet, int firstColumn, int lastColumn);
// Widens each shown column of `area` whose cells there do not show whole;
// a column wide enough, or hidden, keeps its width.
void widenColumnsToFit(Workbook &workbook, int sheet, const Area &area);
void fitRows(Workbook &workbook, int sheet, int firstRow, int lastRow);
void fitRowsToColumn(Workbook &workbook, int sheet, int firstRow, int lastRow, int column);
// The automatic rows among firstRow to lastRow (Workbook::isRowAutoHeight)
// take the height of what their shown columns show; true when one changed.
bool fitAutomaticRows(Workbook &workbook, int sheet, int firstRow, int lastRow);

} // namespace kz::sheet
