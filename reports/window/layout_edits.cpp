/*
 * Edits a report's layout workbook in place: its columns, page rows, separators, clipboard block,
 * fonts and alignment, and it copies widths changed on the sheet back into the minutes report. The
 * functions keep no state of their own; everything lives in the workbook or report passed in,
 * including the clipboard, which sits on the settings sheet. Commands that can be declined return
 * a Refusal, and an empty one means the edit was done. Adding or removing a report column repeats
 * the change on the layout, header and end sheets so that their columns stay in step. Around that
 * change the typed formulas must be made live first and turned back into text afterwards.
 */
#include "layout_edits.h"

#include "common/message_table.h"
#include "reports/engine/minutes_report.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheetview/sheet_geometry.h"

#include <algorithm>
#include <cmath>

namespace kz::report::layout {

namespace {

using sheet::Area;
using sheet::Workbook;

constexpr QRgb kSeparatorGrey = qRgb(192, 192, 192);
// A column narrower than this counts as shut even when its hidden flag is not set.
constexpr int kHiddenBelowTwips = 100;
// The least total width of visible columns that hideOrShowColumns accepts before it puts the old
// layout back.
constexpr int kNarrowestLayoutTwips = 10000;

// Refusals of the column commands.
constexpr int kNotWholeColumns = 3179;
constexpr int kAddOneColumn = 4345;
constexpr int kRemoveOneColumn = 4344;
constexpr int kAddRightOfFixed = 6909;
constexpr int kRemoveRightOfFixed = 6908;
// Rows of the page sheets.
constexpr int kFirstPageFull = 1445;
constexpr int kPageFull = 1444;
constexpr int kBackPageFull = 7756;
constexpr int kRowsInFixedBlock = 7041;
constexpr int kRowsInFixedBlockTitle = 7042;
// Columns left in sight too narrow.
constexpr int kTooNarrow = 6006;
constexpr int kTooNarrowTitle = 4601;
// The clipboard.
constexpr int kNothingStored = 1817;
constexpr int kPasteFailed = 3381;
constexpr int kCutFailed = 6921;
constexpr int kClearFailed = 3129;

bool failed(sheet::SheetError error)
{
    return error != sheet::SheetError::None;
}

// A column can be out of sight in two ways, by its flag or by being dragged almost to nothing, and
// both have to count or a dragged-shut column could not be reopened by the command.
bool shut(const Workbook &book, int sheet, int column)
{
    return book.isColumnHidden(sheet, column) || sheet::columnWidthTwips(book, sheet, column) < kHiddenBelowTwips;
}

void setWidthTwips(Workbook &book, int sheet, int column, int twips)
{
    book.setColumnWidth(sheet, column, column, sheet::columnWidthFromTwips(twips));
}

// The typed columns' formulas, kept as text (" =..."), made live so that a
// structural edit moves their references, and back. All of them: a column
// left of the one added or removed may read columns right of it.
void formulasToLive(Workbook &layout)
{
    const QString typed = msg(kTypedColumnCode);
    for (int column = kFirstReportColumn; column <= kLastReportColumn; ++column) {
        // Row 2 holds the column's code. Columns with another code are left alone, even if their
        // row 3 happens to start with an equals sign.
        if (layout.text(kLayoutSheet, 2, column) != typed)
            continue;
        // Trimming drops the leading space that keeps the entry as text: " =K3+L3" becomes
        // "=K3+L3", and setFormula is then given "K3+L3" without the sign. A typed text without
        // the sign stays as it is.
        const QString text = layout.text(kLayoutSheet, 3, column).trimmed();
        if (text.startsWith(QLatin1Char('=')))
            layout.setFormula(kLayoutSheet, 3, column, text.mid(1, 255).trimmed());
    }
}

void formulasToText(Workbook &layout)
{
    const QString typed = msg(kTypedColumnCode);
    // The loop goes one column past the last report column because an insertion has just pushed
    // that column out, and its formula may still be live.
    for (int column = kFirstReportColumn; column <= kLastReportColumn + 1; ++column)
        if (layout.text(kLayoutSheet, 2, column) == typed && layout.hasFormula(kLayoutSheet, 3, column))
            layout.setText(kLayoutSheet, 3, column,
                           QStringLiteral(" =") + layout.formula(kLayoutSheet, 3, column).trimmed());
}

// Gives rows 2 to 5 of a column their blank state. totalMarker is a message number; 0 leaves row 5
// empty.
void emptyColumnHeader(Workbook &layout, int column, int totalMarker)
{
    layout.setText(kLayoutSheet, 2, column, msg(kEmptyColumnCode));
    layout.setText(kLayoutSheet, 3, column, QString());
    layout.setNumber(kLayoutSheet, 4, column, kFormatSample);
    layout.setText(kLayoutSheet, 5, column, totalMarker ? msg(totalMarker) : QString());
}

// Only the left and right borders are set, so the top and bottom borders of rows 1 to 5 stay as
// they were.
void frameColumnHeader(Workbook &layout, int column)
{
    layout.changeFormat(kLayoutSheet, Area{1, column, 5, column}, [](sheet::CellFormat &f) {
        f.left = f.right = sheet::Border{1, 0xff000000};
    });
}

// Redraws the band that closes the fixed rows as one unbroken strip. It runs through the spare
// column too, so the column that a removal pulls in already carries the grey.
void greySeparatorRow(Workbook &layout)
{
    layout.changeFormat(kLayoutSheet, Area{kFixedRows, 1, kFixedRows, kSpareColumn}, [](sheet::CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = f.patternBackground = kSeparatorGrey;
        f.left = f.right = f.top = f.bottom = sheet::Border{};
    });
}

// The shared gate of the two column commands; an empty Refusal lets them go on. The selection must
// already be in order, because the whole-column test and the fixed-column test look at its first
// row and column. Columns 1 to 9 are fixed: column 9 is refused, column 10 passes.
Refusal oneReportColumn(int activeSheet, const Area &selection, int oneMessage, int fixedMessage)
{
    if (activeSheet != kLayoutSheet)
        return Refusal::beep();
    if (!wholeColumns(selection))
        return Refusal::information(kNotWholeColumns);
    if (selection.firstColumn != selection.lastColumn)
        return Refusal::information(oneMessage);
    if (selection.firstColumn <= 9)
        return Refusal::information(fixedMessage);
    return {};
}

// Turns a size in twentieths of a point into whole points: 210 is 10.5 and gives 10, while 230 is
// 11.5 and gives 12.
int roundedPoints(int twentieths)
{
    // Halves go to the even point, as the font's size is passed in points.
    return int(std::nearbyint(twentieths / 20.0));
}

} // namespace

// Rows and columns are swapped independently, so an area given from any corner comes out with
// first not greater than last.
Area ordered(const Area &area)
{
    Area out = area;
    if (out.lastRow < out.firstRow)
        std::swap(out.firstRow, out.lastRow);
    if (out.lastColumn < out.firstColumn)
        std::swap(out.firstColumn, out.lastColumn);
    return out;
}

// Expects an ordered area; a reversed one that covers the whole height would not be recognised.
bool wholeColumns(const Area &area)
{
    return area.firstRow == 1 && area.lastRow == sheet::kMaxRows;
}

bool wholeRows(const Area &area)
{
    return area.firstColumn == 1 && area.lastColumn == sheet::kMaxColumns;
}

bool singleReportCell(const Area &area, int row)
{
    return area.firstRow == row && area.lastRow == row && area.firstColumn > 9
        && area.lastColumn == area.firstColumn;
}

bool editAllowed(int sheet, const Area &selection)
{
    if (sheet != kLayoutSheet)
        return true;
    // Both corners are tested because the area is not put in order here: a reversed selection that
    // reaches up into the fixed rows fails as well.
    if (selection.firstRow > kFixedRows && selection.lastRow > kFixedRows)
        return true;
    // Within the fixed rows, typing can start only in row 3 and right of the nine fixed columns.
    return selection.firstColumn > 9 && selection.lastColumn > 9 && selection.firstRow == 3;
}

// Wider than editAllowed: in the report columns it also admits rows 4 and 5, since
// deleteColumnCell has a default to put back in each of rows 3 to 5.
bool deleteAllowed(int sheet, const Area &selection)
{
    if (sheet != kLayoutSheet)
        return true;
    if (selection.firstRow > kFixedRows && selection.lastRow > 4)
        return true;
    return selection.firstColumn > 9 && selection.lastColumn > 9 && selection.firstRow >= 3
        && selection.firstRow <= 5;
}

// Puts a space before a formula so that the sheet keeps it as text, the form formulasToText also
// writes. "=K3" becomes " =K3", and an entry already in that form comes out unchanged. Other text
// is returned with its own spaces.
QString rowThreeEntry(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if ((trimmed + QLatin1Char(' ')).startsWith(QLatin1Char('=')))
        return QLatin1Char(' ') + trimmed;
    return typed;
}

// Deleting in the column header means going back to a default, not leaving a hole. Rows other than
// 3 to 5 are not touched.
void deleteColumnCell(Workbook &layout, int row, int column, sheet::HorizontalAlignment horizontal,
                      sheet::VerticalAlignment vertical)
{
    if (row == 3) {
        layout.clearRange(kLayoutSheet, Area{3, column, 3, column}, sheet::ClearKind::Contents);
        // The code in row 2 describes what row 3 held, so it has to be reset together with it.
        layout.setText(kLayoutSheet, 2, column, msg(kEmptyColumnCode));
    } else if (row == 4) {
        layout.setNumber(kLayoutSheet, 4, column, kFormatSample);
        layout.changeFormat(kLayoutSheet, Area{4, column, 4, column}, [&](sheet::CellFormat &f) {
            f.numberFormat = QStringLiteral("#,##0.00");
            f.horizontal = horizontal;
            f.vertical = vertical;
            f.wrapText = false;
            f.orientation = 0;
        });
    } else if (row == 5) {
        layout.setText(kLayoutSheet, 5, column, msg(kNotTotalled));
    }
}

// Returns the new state, true when the column is now totalled. The state is read from the cell's
// wording: anything other than the not-totalled text counts as totalled and is switched to not
// totalled.
bool toggleColumnTotal(Workbook &layout, int column)
{
    const bool totalled = layout.text(kLayoutSheet, 5, column) == msg(kNotTotalled);
    layout.setText(kLayoutSheet, 5, column, msg(totalled ? kTotalled : kNotTotalled));
    return totalled;
}

Refusal addReportColumn(Workbook &layout, int activeSheet, const Area &selection)
{
    const Area chosen = ordered(selection);
    if (Refusal refusal = oneReportColumn(activeSheet, chosen, kAddOneColumn, kAddRightOfFixed))
        return refusal;
    const int column = chosen.firstColumn;
    // The sheet's very last column is given up first, so that the insertion has room to push the
    // others right. Sheets are numbered from 1, and a workbook with fewer sheets just skips the
    // absent ones.
    for (int sheet : {kLayoutSheet, kHeaderSheet, kEndSheet})
        if (layout.sheetCount() >= sheet)
            layout.deleteColumns(sheet, sheet::kMaxColumns, 1);
    // Must precede the insertion: references held as text would not move with the columns.
    formulasToLive(layout);
    for (int sheet : {kLayoutSheet, kHeaderSheet, kEndSheet}) {
        if (layout.sheetCount() < sheet)
            continue;
        layout.insertColumns(sheet, column, 1);
        setWidthTwips(layout, sheet, column, 5000);
        // The flag is cleared explicitly, so the new column is in sight whatever the insertion
        // left on it.
        layout.setColumnsHidden(sheet, column, column, false);
    }
    formulasToText(layout);
    // The look of the columns' header, from the column pushed out of the fifty.
    layout.copyRange(layout, kLayoutSheet, Area{1, kSpareColumn, 5, kSpareColumn}, kLayoutSheet, 1, column);
    // The copy brought the pushed-out column's contents along with its look, so rows 2 to 5 are
    // blanked now.
    emptyColumnHeader(layout, column, 0);
    frameColumnHeader(layout, column);
    greySeparatorRow(layout);
    // Has to come last, because the header's look was copied from the spare column above. Only the
    // fixed rows are cleared, back to the report's last column.
    layout.clearRange(kLayoutSheet, Area{1, kSpareColumn, kFixedRows, sheet::kMaxColumns}, sheet::ClearKind::All);
    return {};
}

Refusal removeReportColumn(Workbook &layout, int activeSheet, const Area &selection)
{
    const Area chosen = ordered(selection);
    if (Refusal refusal = oneReportColumn(activeSheet, chosen, kRemoveOneColumn, kRemoveRightOfFixed))
        return refusal;
    const int column = chosen.firstColumn;
    // The spare column prepared to come in as the fiftieth.
    layout.copyRange(layout, kLayoutSheet, Area{1, column, 5, column}, kLayoutSheet, 1, kSpareColumn);
    // The copy supplies the look of the column about to go; its contents must not return in the
    // new last column.
    emptyColumnHeader(layout, kSpareColumn, kNotTotalled);
    frameColumnHeader(layout, kSpareColumn);
    // The present last column moves one place left in the deletion, so it is framed while it can
    // still be addressed here.
    frameColumnHeader(layout, kLastReportColumn);
    greySeparatorRow(layout);
    formulasToLive(layout);
    // Everything right of the removed column moves left by one, which brings the prepared spare
    // column into the last report place. The spare therefore has to be ready before this.
    for (int sheet : {kLayoutSheet, kHeaderSheet, kEndSheet})
        if (layout.sheetCount() >= sheet)
            layout.deleteColumns(sheet, column, 1);
    formulasToText(layout);
    return {};
}

// Raises the sheet's row count by one. A row is inserted only if whole rows are selected, and then
// just one, at the top of the selection; otherwise the page simply grows at its end.
Refusal addPageRow(Workbook &layout, int activeSheet, const Area &selection)
{
    const Area chosen = ordered(selection);
    const int count = layout.maxRow(activeSheet);
    bool inserted = false;
    if (activeSheet == kLayoutSheet) {
        if (count > 49)
            return Refusal::warning(kFirstPageFull);
        if (wholeRows(chosen)) {
            if (chosen.firstRow <= kFixedRows)
                return Refusal::warning(kRowsInFixedBlock, kRowsInFixedBlockTitle);
            layout.insertRows(activeSheet, chosen.firstRow, 1);
            // The new row may take on the fill of a neighbour such as the grey band, so its
            // pattern is removed.
            layout.changeFormat(activeSheet, Area{chosen.firstRow, 1, chosen.firstRow, sheet::kMaxColumns},
                                [](sheet::CellFormat &f) { f.pattern = 0; });
            inserted = true;
        }
    } else {
        // The back page may reach 500 rows and the other pages 10, the same limits that pageSheet
        // gives.
        if (activeSheet == kBackSheet ? count > 499 : count > 9)
            return Refusal::warning(activeSheet == kBackSheet ? kBackPageFull : kPageFull);
        if (wholeRows(chosen)) {
            layout.insertRows(activeSheet, chosen.firstRow, 1);
            inserted = true;
        }
    }
    (void)inserted;
    // The count was read before the insertion, so the result is one more than before whatever
    // insertRows does to it.
    layout.setMaxRow(activeSheet, count + 1);
    layout.changeFormat(activeSheet, Area{1, 1, count + 1, sheet::kMaxColumns}, [](sheet::CellFormat &f) {
        f.locked = false;
        f.hidden = false;
    });
    return {};
}

// The counterpart of addPageRow. Without whole rows selected no cells are deleted; lowering the
// count drops the last row from the page. The layout sheet stops at seven rows, the others at one.
Refusal removePageRow(Workbook &layout, int activeSheet, const Area &selection)
{
    const Area chosen = ordered(selection);
    const int count = layout.maxRow(activeSheet);
    if (activeSheet == kLayoutSheet) {
        if (count <= 7)
            return Refusal::beep();
        if (wholeRows(chosen)) {
            if (chosen.firstRow <= kFixedRows)
                return Refusal::beep();
            layout.deleteRows(activeSheet, chosen.firstRow, 1);
        }
    } else {
        if (count <= 1)
            return Refusal::beep();
        if (wholeRows(chosen))
            layout.deleteRows(activeSheet, chosen.firstRow, 1);
    }
    layout.setMaxRow(activeSheet, count - 1);
    return {};
}

void showAllColumns(Workbook &layout, int activeSheet)
{
    for (int column = 1; column <= kLastReportColumn; ++column) {
        if (layout.isColumnHidden(activeSheet, column))
            layout.setColumnsHidden(activeSheet, column, column, false);
        // Clearing the flag is not enough for a column dragged shut, so one still under the limit
        // gets a usable width.
        if (sheet::columnWidthTwips(layout, activeSheet, column) < kHiddenBelowTwips)
            setWidthTwips(layout, activeSheet, column, 3000);
    }
}

// Works as a switch over the range: if any column in it is shut, all are opened, otherwise all are
// hidden. With 12 to 14 selected and 13 hidden, the first call opens all three and the next hides
// them.
Refusal hideOrShowColumns(Workbook &book, int sheet, int c1, int c2)
{
    if (c2 < c1)
        std::swap(c1, c2);
    c2 = std::min(c2, sheet::kMaxColumns);
    struct Kept
    {
        double width;
        bool hidden;
    };
    // The state before the change, for the way back; column 1 is at index 0.
    std::vector<Kept> kept;
    for (int column = 1; column <= kLastReportColumn; ++column)
        kept.push_back({book.columnWidth(sheet, column), book.isColumnHidden(sheet, column)});
    // Decided for the whole range before anything changes, so that all its columns go the same
    // way.
    bool anyShut = false;
    for (int column = c1; column <= c2; ++column)
        anyShut = anyShut || shut(book, sheet, column);
    for (int column = c1; column <= c2; ++column) {
        if (anyShut) {
            book.setColumnsHidden(sheet, column, column, false);
            if (sheet::columnWidthTwips(book, sheet, column) < kHiddenBelowTwips)
                setWidthTwips(book, sheet, column, 250);
        } else {
            book.setColumnsHidden(sheet, column, column, true);
        }
    }
    // Measured after the change, over every column up to the last in use, as columns outside the
    // range count towards the width too.
    int shown = 0;
    const int last = std::max(kLastReportColumn, book.maxColumn(sheet));
    for (int column = 1; column <= std::min(last, sheet::kMaxColumns); ++column)
        if (!book.isColumnHidden(sheet, column))
            shown += sheet::columnWidthTwips(book, sheet, column);
    if (shown < kNarrowestLayoutTwips) {
        for (int column = 1; column <= kLastReportColumn; ++column) {
            // The change is undone by putting back width and flag for each report column, then
            // reported as refused.
            book.setColumnWidth(sheet, column, column, kept[size_t(column - 1)].width);
            book.setColumnsHidden(sheet, column, column, kept[size_t(column - 1)].hidden);
        }
        return Refusal::information(kTooNarrow, kTooNarrowTitle);
    }
    return {};
}

// Widths pass over in the sheet's own unit, without a detour through twips that could round them.
// Hidden columns hand over their width as well.
void copyColumnLayout(const Workbook &from, int fromSheet, Workbook &to, int toSheet)
{
    for (int column = 1; column <= kLastReportColumn; ++column) {
        to.setColumnWidth(toSheet, column, column, from.columnWidth(fromSheet, column));
        to.setColumnsHidden(toSheet, column, column, from.isColumnHidden(fromSheet, column));
    }
}

void insertBackPageSeparator(Workbook &layout, int row)
{
    layout.insertRows(kBackSheet, row, 1);
    layout.changeFormat(kBackSheet, Area{row, 1, row, kLastReportColumn}, [](sheet::CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = f.patternBackground = kSeparatorGrey;
    });
    // This text in column 1 is what removeBackPageSeparators looks for; the grey fill is only for
    // the eye.
    layout.setText(kBackSheet, row, 1, kManualSeparator);
    layout.setMaxRow(kBackSheet, std::min(500, layout.maxRow(kBackSheet) + 1));
}

void removeBackPageSeparators(Workbook &layout)
{
    const int last = layout.lastRow(kBackSheet);
    int count = layout.maxRow(kBackSheet);
    // After a deletion the next row moves up to the same number, so row stays and only seen
    // advances. With separators in rows 2 and 3 of 4, both are found at row 2, and the loop still
    // ends after four looks.
    for (int row = 1, seen = 1; seen <= last; ++seen) {
        if (layout.text(kBackSheet, row, 1) == kManualSeparator) {
            layout.deleteRows(kBackSheet, row, 1);
            count = std::max(1, count - 1);
        } else {
            ++row;
        }
    }
    layout.setMaxRow(kBackSheet, std::min(500, count));
}

// Maps a page number to its sheet, its fewest and most rows and the rows ahead of its free block.
// Numbers without a page, such as 2, give nullopt.
std::optional<PageSheet> pageSheet(int pageNumber)
{
    switch (pageNumber) {
    case 1:
        return PageSheet{1, kLayoutSheet, 5, 50, kFixedRows};
    case 0:
        return PageSheet{0, kHeaderSheet, 1, 10, 0};
    case 3:
        return PageSheet{3, kEndSheet, 1, 10, 0};
    case 4:
        return PageSheet{4, kBackSheet, 1, 500, 0};
    default:
        return std::nullopt;
    }
}

// Writes the clamped row count back to the sheet and returns how many rows lie below the fixed
// ones, never less than 0. On the back page a count of 620 becomes 500, and 500 is returned.
int keepRowLimit(Workbook &layout, const PageSheet &page)
{
    const int limit = std::clamp(layout.maxRow(page.sheet), page.fewestRows, page.mostRows);
    layout.setMaxRow(page.sheet, limit);
    return std::max(0, limit - page.rowsBeforeBlock);
}

Area clipboardBlock(const Workbook &layout, int sheet, const Area &selection)
{
    Area block = ordered(selection);
    block.lastRow = std::min({block.lastRow, std::max(1, layout.maxRow(sheet)),
                              block.firstRow + kClipboardMostRows - 1});
    block.lastColumn = std::min({block.lastColumn, std::max(1, layout.maxColumn(sheet)),
                                 block.firstColumn + kClipboardMostColumns - 1});
    // Cutting the block to the used rows can put its end above its start. With 20 rows in use and
    // rows 30 to 40 selected, the end becomes 20 and is raised to 30 here, leaving a block of one
    // row.
    block.lastRow = std::max(block.lastRow, block.firstRow);
    block.lastColumn = std::max(block.lastColumn, block.firstColumn);
    return block;
}

void copyToPrivateClipboard(Workbook &layout, int sheet, const Area &selection)
{
    const Area block = clipboardBlock(layout, sheet, selection);
    // A smaller block leaves nothing of the one before it.
    layout.clearRange(kSettingsSheet,
                      Area{kClipboardTop, kClipboardLeft, kClipboardTop + kClipboardMostRows - 1,
                           kClipboardLeft + kClipboardMostColumns - 1},
                      sheet::ClearKind::All);
    layout.copyRange(layout, sheet, block, kSettingsSheet, kClipboardTop, kClipboardLeft);
    // Pasting relies on these two counts to know how much of the reserved area is filled.
    layout.setNumber(kSettingsSheet, kClipboardRowsCell, 1, block.rowCount());
    layout.setNumber(kSettingsSheet, kClipboardColumnsCell, 1, block.columnCount());
}

Refusal cutToPrivateClipboard(Workbook &layout, int sheet, const Area &selection)
{
    copyToPrivateClipboard(layout, sheet, selection);
    // Clears the same limited block that was stored, not the whole selection, so cells beyond the
    // clipboard's size stay where they are.
    layout.clearRange(sheet, clipboardBlock(layout, sheet, selection), sheet::ClearKind::All);
    return {};
}

Refusal pasteFromPrivateClipboard(Workbook &layout, int sheet, int row, int column)
{
    const int rows = int(layout.number(kSettingsSheet, kClipboardRowsCell, 1));
    const int columns = int(layout.number(kSettingsSheet, kClipboardColumnsCell, 1));
    // Counts of zero or less mean that no block has been stored.
    if (rows <= 0 || columns <= 0)
        return Refusal::warning(kNothingStored);
    // Checked before copying, so a block that would run over the sheet's edge changes nothing. Two
    // rows pasted at the last row would end one past it and are refused.
    if (rows > kClipboardMostRows || columns > kClipboardMostColumns || row + rows - 1 > sheet::kMaxRows
        || column + columns - 1 > sheet::kMaxColumns)
        return Refusal::warning(kPasteFailed);
    const Area stored{kClipboardTop, kClipboardLeft, kClipboardTop + rows - 1, kClipboardLeft + columns - 1};
    if (failed(layout.copyRange(layout, kSettingsSheet, stored, sheet, row, column)))
        return Refusal::warning(kPasteFailed);
    return {};
}

Refusal clearValues(Workbook &layout, int sheet, const Area &selection)
{
    const Area area = ordered(selection);
    if (failed(layout.clearRange(sheet, area, sheet::ClearKind::Contents)))
        return Refusal::warning(kClearFailed);
    // Runs only once the contents are cleared, and leaves the cells open for typing. The rest of
    // their look stays.
    layout.changeFormat(sheet, area, [](sheet::CellFormat &f) {
        f.locked = false;
        f.hidden = false;
    });
    return {};
}

// Changes one font attribute over a selection and returns the area really treated. In Size mode,
// rows lower than 26 units per point are raised, so 14 points asks for at least 364; higher rows
// keep their height.
Area applyFontAttribute(Workbook &book, int sheet, const Area &selection, FontApplyMode mode,
                        const FontChoice &choice)
{
    Area area = ordered(selection);
    // The loop below visits each cell, so whole columns and rows are cut down to the part in use,
    // with at least one row and column left.
    if (area.firstRow == 1 && area.lastRow == sheet::kMaxRows)
        area.lastRow = std::max(1, book.lastRow(sheet));
    if (area.firstColumn == 1 && area.lastColumn == sheet::kMaxColumns)
        area.lastColumn = std::max({1, book.lastColumn(sheet), std::min(book.maxColumn(sheet), sheet::kMaxColumns)});
    const sheet::FontSpec fallback = book.defaultFont();
    for (int column = area.firstColumn; column <= area.lastColumn; ++column)
        for (int row = area.firstRow; row <= area.lastRow; ++row)
            book.changeFormat(sheet, Area{row, column, row, column}, [&](sheet::CellFormat &f) {
                // A size of 0 means that the cell has none of its own, so the workbook's default
                // font supplies it.
                const int size = f.fontSize ? f.fontSize : fallback.size;
                // The size is rewritten in every mode, to whole points: a cell at 210 that is only
                // made bold ends at 200.
                f.fontSize = 20 * (mode == FontApplyMode::Size ? choice.points : roundedPoints(size));
                if (f.fontName.isEmpty())
                    f.fontName = fallback.name;
                switch (mode) {
                case FontApplyMode::Bold:
                    f.bold = choice.bold;
                    break;
                case FontApplyMode::Italic:
                    f.italic = choice.italic;
                    break;
                case FontApplyMode::Underline:
                    f.underline = choice.underline;
                    break;
                case FontApplyMode::Name:
                    f.fontName = choice.name;
                    break;
                // Nothing left to do, as the size was set ahead of the switch.
                case FontApplyMode::Size:
                    break;
                }
            });
    // A larger font gets rows high enough to show it.
    if (mode == FontApplyMode::Size)
        for (int row = area.firstRow; row <= area.lastRow; ++row)
            if (book.rowHeight(sheet, row) < choice.points * 26)
                book.setRowHeight(sheet, row, row, choice.points * 26);
    return area;
}

sheet::HorizontalAlignment applyHorizontalAlignment(Workbook &book, int sheet, const Area &selection,
                                                    int activeRow, int activeColumn, int choice)
{
    using sheet::HorizontalAlignment;
    // Taken as a copy before the change. The whole selection receives this cell's wrapping,
    // vertical alignment and orientation, and a choice outside 0 to 3 spreads its horizontal
    // alignment too.
    const sheet::CellFormat active = book.format(sheet, activeRow, activeColumn);
    HorizontalAlignment horizontal = active.horizontal;
    switch (choice) {
    case 0:
        horizontal = HorizontalAlignment::Left;
        break;
    case 1:
        horizontal = HorizontalAlignment::Center;
        break;
    case 2:
        horizontal = HorizontalAlignment::Right;
        break;
    case 3:
        horizontal = HorizontalAlignment::CenterAcrossSelection;
        break;
    default:
        break;
    }
    book.changeFormat(sheet, ordered(selection), [&](sheet::CellFormat &f) {
        f.horizontal = horizontal;
        f.wrapText = active.wrapText;
        f.vertical = active.vertical;
        f.orientation = active.orientation;
    });
    return horizontal;
}

// Stores the widths found on the sheet in the report and returns true if a stored width changed.
// Widths outside the permitted range are brought back to its edge both in the report and on the
// sheet.
bool captureMinuteWidths(Workbook &book, int sheet, MinutesReport &minutes)
{
    bool changed = false;
    int supply = 0, labour = 0;
    // Summary codes are the slot's first value plus 1000: code 1005 belongs to the slot whose
    // value is 5. The result is -1 if no slot has it.
    const auto slotOf = [&](int code) {
        for (int slot = 0; slot < 10; ++slot)
            if (minutes.summarySlots[size_t(slot)].values[0] + 1000 == code)
                return slot;
        return -1;
    };
    for (int column = 1; column <= 255; ++column) {
        const int code = minutes.ReportColumnField[size_t(column)];
        const int twips = book.isColumnHidden(sheet, column) ? 0 : sheet::columnWidthTwips(book, sheet, column);
        if (column <= 3) {
            book.setColumnsHidden(sheet, column, column, true);
        } else if ((code >= 1001 && code <= 1099) || (code >= 1101 && code <= 1199)) {
            const bool isSupply = code <= 1099;
            int &run = isSupply ? supply : labour;
            (isSupply ? labour : supply) = 0;
            // Counted before the checks below, so a hidden column still takes its place in the
            // run. The third supply column writes to widths[2] even if the second is hidden.
            ++run;
            const int slot = slotOf(code);
            if (twips < 1 || slot < 0 || run > (isSupply ? 4 : 3))
                continue;
            const int kept = std::clamp(twips, kNarrowestFieldTwips, kWidestFieldTwips);
            qint16 &width = minutes.summarySlots[size_t(slot)].widths[size_t(run - 1)];
            // A difference of up to one pixel is put down to the sheet's rounding; storing it
            // would report a change nobody made.
            if (std::abs(twips - width) <= int(sheet::kTwipsPerPixel))
                continue;
            // If the stored width is already at the limit and the column was dragged beyond it,
            // nothing counts as changed, but the sheet is still set back.
            changed = changed || width != kept;
            width = qint16(kept);
            // These codes have no entry in the report's columns, so their columns stay out of
            // sight. The summary codes were dealt with before this test.
            setWidthTwips(book, sheet, column, kept);
        } else if (code < 0 || code > 95) {
            book.setColumnsHidden(sheet, column, column, true);
        } else {
            supply = labour = 0;
            // A column without width is hidden, and its stored width is left alone instead of
            // being overwritten with the minimum.
            if (twips < 1) {
                book.setColumnsHidden(sheet, column, column, true);
                continue;
            }
            qint16 &width = minutes.columns[size_t(code)].Width;
            // The sheet keeps widths to the pixel.
            if (std::abs(twips - width) <= int(sheet::kTwipsPerPixel))
                continue;
            const int kept = std::clamp(twips, kNarrowestFieldTwips, kWidestFieldTwips);
            changed = changed || width != kept;
            width = qint16(kept);
            setWidthTwips(book, sheet, column, kept);
        }
    }
    return changed;
}

} // namespace kz::report::layout
