/*
 * Turns a client's plain sheet into a conversion sheet, then gives it the colours, locks and
 * protection it is used with. Preparation shifts the data right and down, measures it, and draws
 * borders, fills and headings around it. Dressing works on a sheet already laid out and reads its
 * kind to choose the key colour and the locks. Preparation inserts columns on each call, so it is
 * for foreign sheets only, while dressing can be repeated. Both rely on later format calls
 * overwriting earlier ones, so the order of the calls is part of the layout.
 */
#include "sheet_preparation.h"

#include "conversion_sheet.h"

#include "common/message_table.h"

#include <algorithm>

namespace kz::conversion {

namespace {

using sheet::Area;
using sheet::CellFormat;
using sheet::HorizontalAlignment;
using sheet::VerticalAlignment;

// Line styles as sheet::Border stores them. In a BorderSet, 0 removes a line and -1 leaves it as
// it is.
constexpr quint8 kThick = 5;
constexpr quint8 kThin = 1;

// The border sets of the layout: a thick outline, thin cell borders.
constexpr BorderSet kAllLines{kThick, kThin, kThin, kThin, kThin};
// The zeros erase the lines above and below each cell, so the two heading rows read as one block
// inside the thick outline.
constexpr BorderSet kSideLines{kThick, kThin, kThin, 0, 0};
constexpr BorderSet kOutline{kThick, -1, -1, -1, -1};
// Used as a pair on rows 1 and 2. The line between two cells can belong to either of them, so both
// sides have to be cleared.
constexpr BorderSet kNoBottom{-1, -1, -1, -1, 0};
constexpr BorderSet kNoTop{-1, -1, -1, 0, -1};

// Marker columns narrow, the key column about three times wider (characters).
constexpr double kMarkerWidth = 2.35;
constexpr double kKeyWidth = 10;
// 1600 twips are 80 points, at 20 twips to the point.
constexpr double kHeadingHeight = 1600; // twips

// A negative style changes nothing. Style 0 is written like any other and so removes the line.
void setLine(sheet::Border &border, int style)
{
    if (style >= 0)
        border = {quint8(style), 0xff000000};
}

void align(sheet::Workbook &book, int sheet, const Area &area, HorizontalAlignment horizontal, bool wrap,
           VerticalAlignment vertical)
{
    book.changeFormat(sheet, area, [=](CellFormat &f) {
        f.horizontal = horizontal;
        f.wrapText = wrap;
        f.vertical = vertical;
        f.orientation = 0;
    });
}

// In a spreadsheet the locked flag takes effect only while the sheet is protected. Clearing
// `hidden` keeps formulas visible under that protection.
void lock(sheet::Workbook &book, int sheet, const Area &area, bool locked)
{
    book.changeFormat(sheet, area, [locked](CellFormat &f) {
        f.locked = locked;
        f.hidden = false;
    });
}

// At least 1, so that an area reaching down to this row is valid for an empty sheet too.
int lastRowOf(const sheet::Workbook &book, int sheet)
{
    return std::max(book.lastRow(sheet), 1);
}

int lastColumnOf(const sheet::Workbook &book, int sheet)
{
    return std::max(book.lastColumn(sheet), 1);
}

} // namespace

// Sets the lines of every cell first and the outline second, so the outline wins at the edges.
// With kAllLines on rows 1 to 10 of columns 1 to 8, all cells get thin lines, then the left of
// column 1, the right of column 8, the top of row 1 and the bottom of row 10 become thick.
void applyBorders(sheet::Workbook &book, int sheet, const Area &area, const BorderSet &set)
{
    if (set.left >= 0 || set.right >= 0 || set.top >= 0 || set.bottom >= 0)
        book.changeFormat(sheet, area, [&set](CellFormat &f) {
            setLine(f.left, set.left);
            setLine(f.right, set.right);
            setLine(f.top, set.top);
            setLine(f.bottom, set.bottom);
        });
    // Without an outline the edge cells keep what the pass above gave them.
    if (set.outline < 0)
        return;
    const int style = set.outline;
    book.changeFormat(sheet, {area.firstRow, area.firstColumn, area.lastRow, area.firstColumn},
                      [style](CellFormat &f) { setLine(f.left, style); });
    book.changeFormat(sheet, {area.firstRow, area.lastColumn, area.lastRow, area.lastColumn},
                      [style](CellFormat &f) { setLine(f.right, style); });
    book.changeFormat(sheet, {area.firstRow, area.firstColumn, area.firstRow, area.lastColumn},
                      [style](CellFormat &f) { setLine(f.top, style); });
    book.changeFormat(sheet, {area.lastRow, area.firstColumn, area.lastRow, area.lastColumn},
                      [style](CellFormat &f) { setLine(f.bottom, style); });
}

// Expects a sheet that has no fixed area yet. The insertion of columns is the one step whose
// failure is reported, and it comes before any other change to the content or the layout.
bool prepareForeignSheet(sheet::Workbook &book, int sheet)
{
    // A named local, so it lives until the function returns; an unnamed temporary would end on
    // this line, before the insertions.
    const Unprotected lifted(book, sheet);
    if (book.insertColumns(sheet, 1, kKeyColumn) != sheet::SheetError::None)
        return false;
    book.setColumnWidth(sheet, 1, kKeyColumn - 1, kMarkerWidth);
    book.setColumnWidth(sheet, kKeyColumn, kKeyColumn, kKeyWidth);
    // Columns the client had hidden would otherwise stay out of sight among the headed ones.
    for (int column = 1; column <= lastColumnOf(book, sheet); ++column)
        if (book.isColumnHidden(sheet, column))
            book.setColumnsHidden(sheet, column, column, false);
    book.insertRows(sheet, 1, kHeadingRow); // a sheet full to its last row keeps its rows
    // Measured after the insertions and before any heading is written, since a heading would count
    // as data. Six client columns give 8 + 6 = 14.
    const int lastRow = std::max(lastRowOf(book, sheet), kHeadingRow);
    const int lastData = lastColumnOf(book, sheet);
    // The fixed area as wide as the data, or to H when there is none.
    const int lastColumn = std::max(lastData, kKeyColumn);
    lock(book, sheet, {1, 1, lastRow, lastColumn}, false);
    book.setRowHeight(sheet, kHeadingRow, kHeadingRow, kHeadingHeight);
    applyBorders(book, sheet, {1, 1, lastRow, kKeyColumn}, kAllLines);
    // Drawn over the full grid of the key area, which loses its horizontal lines in the two
    // heading rows. The outlines further down come last so that the thick edges survive.
    applyBorders(book, sheet, {1, 1, kHeadingRow, lastColumn}, kSideLines);
    if (lastRow >= kFirstDataRow && lastColumn >= kFirstDataColumn)
        applyBorders(book, sheet, {kFirstDataRow, kFirstDataColumn, lastRow, lastColumn},
                     {kThick, -1, -1, -1, -1});
    fillSolid(book, sheet, {1, 1, kHeadingRow, lastColumn}, kHeaderBeige);
    fillSolid(book, sheet, {1, 1, lastRow, kKeyColumn - 1}, kHeaderBeige);
    // Puts back a thick line below row 1. Dressing later removes it from the key column
    // rightwards, so it remains under the marker columns.
    applyBorders(book, sheet, {1, 1, 1, lastColumn}, kOutline);
    applyBorders(book, sheet, {1, 1, lastRow, lastColumn}, kOutline);

    book.setText(sheet, 1, 1, msg(text::Identity));
    for (int level = 1; level <= 7; ++level)
        book.setText(sheet, kHeadingRow, level, QString::number(level));
    book.setText(sheet, kHeadingRow, kKeyColumn, msg(text::OrdinaryKind));
    // The first six columns of the data are taken for the standard ones, the
    // first column after the data for the first specific one.
    const int headings[] = {text::Reference, text::Description, text::Unit,
                            text::Quantity, text::UnitSellingPrice, text::TotalSellingPrice};
    // Only columns that hold data get a heading: three client columns end at column 11, so the
    // loop writes the first three headings.
    for (int n = 0; n < 6; ++n)
        if (lastData >= kFirstDataColumn + n)
            book.setText(sheet, kHeadingRow, kFirstDataColumn + n, msg(headings[n]));
    const int afterData = std::min(lastData + 1, kSheetColumns - 1);
    // The specific heading needs all six standard columns before it and a free column after the
    // data. With data ending at column 14 it goes into column 15.
    if (lastData >= kFirstDataColumn + 5 && lastData < kSheetColumns)
        book.setText(sheet, kHeadingRow, lastData + 1, msg(text::FirstSpecific));

    // The first specific column is one of the headed columns from here on.
    const int headed = std::max(lastColumnOf(book, sheet), kKeyColumn);
    align(book, sheet, {kHeadingRow, 1, kHeadingRow, 7}, HorizontalAlignment::Center, false, VerticalAlignment::Center);
    align(book, sheet, {kHeadingRow, kKeyColumn, kHeadingRow, kKeyColumn}, HorizontalAlignment::Center, true,
          VerticalAlignment::Center);
    // Centring across the selection shows the text of A1 over all seven narrow marker columns
    // without merging them.
    align(book, sheet, {1, 1, 1, 7}, HorizontalAlignment::CenterAcrossSelection, false, VerticalAlignment::Center);
    align(book, sheet, {1, kKeyColumn, 1, headed}, HorizontalAlignment::Center, true, VerticalAlignment::Center);
    align(book, sheet, {kHeadingRow, kKeyColumn, kHeadingRow, headed}, HorizontalAlignment::Center, true,
          VerticalAlignment::Center);
    if (lastRow >= kFirstDataRow)
        align(book, sheet, {kFirstDataRow, 1, lastRow, 7}, HorizontalAlignment::Center, false,
              VerticalAlignment::Center);
    // This column lies beyond lastColumn, so the borders drawn above did not reach it.
    applyBorders(book, sheet, {1, afterData, kHeadingRow, afterData}, kSideLines);
    return true;
}

bool dressConversionSheet(sheet::Workbook &book, int sheet)
{
    // A sheet dressed before arrives protected, so the protection is lifted before the formats are
    // changed.
    book.setSheetProtected(sheet, false);
    const int lastRow = std::max(lastRowOf(book, sheet), kHeadingRow);
    const int lastColumn = std::max(lastColumnOf(book, sheet), kKeyColumn);
    const bool minute = sheetKind(book, sheet) == SheetKind::Minute;
    applyBorders(book, sheet, {1, kKeyColumn, 1, lastColumn}, kNoBottom);
    applyBorders(book, sheet, {kHeadingRow, kKeyColumn, kHeadingRow, lastColumn}, kNoTop);
    // Starts at the heading row, so H2 takes the key colour too, while H1 keeps the beige given by
    // the preparation.
    fillSolid(book, sheet, {kHeadingRow, kKeyColumn, lastRow, kKeyColumn}, minute ? kMinuteYellow : kRowKeyYellow);
    // The locks go from general to particular, each overriding the one before: everything open,
    // then the heading rows and the key column locked, then the exceptions opened again. Locking
    // after the exceptions would close them.
    lock(book, sheet, {1, 1, lastRow, lastColumn}, false);
    lock(book, sheet, {1, 1, kHeadingRow, lastColumn}, true);
    lock(book, sheet, {1, kKeyColumn, lastRow, kKeyColumn}, true);
    if (minute && lastRow >= kFirstDataRow)
        lock(book, sheet, {kFirstDataRow, kKeyColumn, lastRow, kKeyColumn}, false); // its detail marks
    align(book, sheet, {1, kKeyColumn, 1, kKeyColumn}, HorizontalAlignment::General, true, VerticalAlignment::Bottom);
    // Row 2 from the first data column on is opened again, so the user can change what a column is
    // headed while row 1 stays locked.
    if (lastColumn >= kFirstDataColumn)
        lock(book, sheet, {kHeadingRow, kFirstDataColumn, kHeadingRow, lastColumn}, false);
    book.setSheetProtected(sheet, true);
    book.setMaxRow(sheet, kSheetRows);
    book.setMaxColumn(sheet, kSheetColumns);
    // Every step above either changes formats of cells of the sheet or sets
    // its size: the last of them tells whether the sheet took them.
    return book.isSheetProtected(sheet) && book.maxColumn(sheet) == kSheetColumns;
}

} // namespace kz::conversion
