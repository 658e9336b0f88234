// The look of minute rows: the font marks of a line's Description, the
// highlighter colour of its row and the shades of group heads and members,
// all read from the line's FreeField (characters 3, 5 to 8).

#include "minute_line_cells.h"

#include "estimating/estimate/quotation_layout.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"

#include <utility>

namespace kz {

namespace {

using sheet::Area;
using sheet::CellFormat;

// A column must be wider than this, in twips, to count as the right end of a highlighted row.
constexpr int kWideColumnTwips = 99;

// One highlighter: its letter, the SurlinedPVLines value that gives the same
// colour to priced lines, the row colour and the Description shades of a
// group head and a group member (stored colours).
struct Highlighter
{
    char letter;
    int surlined;
    quint32 row, head, member;
};
// Colours are in stored form and pass through rgbOfStoredColour before they reach a cell format.
// Letters and `surlined` values are both unique, so either one identifies a single highlighter.
constexpr Highlighter kHighlighters[] = {
    {'Y', 1, 0xFFFF, 44975, 53199},     {'G', 2, 65280, 44800, 52992},
    {'B', 3, 0xFFFF00, 11513600, 0xCFCF00}, {'P', 4, 0xFF80FF, 11481263, 13586639},
    {'O', 5, 33023, 12463, 20687},     {'R', 6, 0xC000C0, 0x700070, 0x900090},
};
constexpr quint32 kPlainHeadShade = 11711154, kPlainMemberShade = 15066597;

// Null for a letter not in the table, a blank included, which callers take as no highlighter.
const Highlighter *byLetter(QChar letter)
{
    for (const Highlighter &h : kHighlighters) {
        if (letter == QLatin1Char(h.letter))
            return &h;
    }
    return nullptr;
}

const Highlighter *bySurlined(int value)
{
    for (const Highlighter &h : kHighlighters) {
        if (h.surlined == value)
            return &h;
    }
    return nullptr;
}

// The last visible column wide enough to be seen, searched from the right down to column 4.
// Highlighting stops there, leaving out hidden or very narrow columns at the end; if none
// qualifies, the grid's last column is used.
int lastWideColumn(const sheet::Workbook &book)
{
    const int last = book.maxColumn(kMinuteSheet);
    for (int c = last; c >= 4; --c) {
        if (!book.isColumnHidden(kMinuteSheet, c) && sheet::columnWidthTwips(book, kMinuteSheet, c) > kWideColumnTwips)
            return c;
    }
    return last;
}

void fill(sheet::Workbook &book, const Area &area, quint32 stored)
{
    const QRgb colour = rgbOfStoredColour(stored);
    book.changeFormat(kMinuteSheet, area, [colour](CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = f.patternBackground = colour;
    });
}

// Each cell of the row's field columns back to its column's colour.
void resetToColumnColours(const LineWriting &writing, int row)
{
    const MinuteGridState &grid = *writing.grid;
    // Filled cell by cell since each column has its own colour. Columns bound to no field from 0
    // to 95 keep the colour they have.
    for (int c = 4; c <= grid.LastBoundColumn; ++c) {
        const int field = grid.ColumnField[size_t(c)];
        if (field < 0 || field > 95)
            continue;
        fill(*writing.book, Area{row, c, row, c}, quint32(writing.layout->MinuteColumns[size_t(field)].BackColor));
    }
}

} // namespace

// `NotFromBind` redraws fully: marks and colours the line no longer has are removed. Without it
// marks are only added, and a plain row without highlighter or group role is left untouched.
void DisplayAttribs(const LineWriting &writing, int fromRow, int toRow, bool NotFromBind)
{
    if (fromRow > toRow)
        std::swap(fromRow, toRow);
    if (fromRow < 1 || toRow > sheet::kMaxRows)
        return;
    sheet::Workbook &book = *writing.book;
    const MinuteGridState &grid = *writing.grid;
    const int wide = lastWideColumn(book);
    const int description = grid.ThePositionOfDescro;
    const int sellingColumn = GetTheColFromField(grid, MinuteField::LineSellingPrice);
    for (int row = fromRow; row <= toRow; ++row) {
        // Positions count from 0, so at(4) is character 5. Characters up to at(7) are read, so the
        // text must have at least 8.
        const QString freeField = freeFieldOfRow(writing, row);
        const bool italic = freeField.at(4) != QLatin1Char(' '), bold = freeField.at(5) != QLatin1Char(' ');
        const bool underline = freeField.at(6) != QLatin1Char(' ');
        if (description > 3 && (NotFromBind || italic || bold || underline)) {
            book.changeFormat(kMinuteSheet, Area{row, description, row, description}, [&](CellFormat &f) {
                // For a cell already bold whose line is marked italic only, a full redraw leaves
                // italic alone, otherwise the cell becomes italic and bold.
                f.italic = italic || (!NotFromBind && f.italic);
                f.bold = bold || (!NotFromBind && f.bold);
                f.underline = underline || (!NotFromBind && f.underline);
            });
        }
        const double selling = grid.SurlinedPVLines > 0 && sellingColumn > 0
                                   ? book.number(kMinuteSheet, row, sellingColumn)
                                   : 0;
        // With `SurlinedPVLines` 2 and a selling price of 150 the row takes the "G" colour even if
        // its own letter is "R"; with a price of 0 it takes "R".
        const Highlighter *colour =
            grid.SurlinedPVLines < 1 || selling == 0 ? byLetter(freeField.at(7)) : bySurlined(grid.SurlinedPVLines);
        if (colour)
            fill(book, Area{row, 4, row, wide}, colour->row);
        else if (NotFromBind)
            resetToColumnColours(writing, row);
        const QChar role = freeField.at(2);
        if (role != QLatin1Char('F') && role != QLatin1Char('G'))
            continue;
        // A group row without highlighter goes back to its column colours even when `NotFromBind`
        // is false, before its Description is shaded.
        if (!colour)
            resetToColumnColours(writing, row);
        if (description > 3) {
            const bool head = role == QLatin1Char('F');
            // While priced lines are highlighted with value 3, a "B" group head takes the member
            // shade instead of its own.
            const bool blueOnPriced = head && colour && colour->letter == 'B' && grid.SurlinedPVLines == 3;
            const quint32 shade = !colour       ? (head ? kPlainHeadShade : kPlainMemberShade)
                                  : blueOnPriced ? colour->member
                                  : head         ? colour->head
                                                 : colour->member;
            // Comes after the row's fill, which would otherwise cover the shade in the Description
            // cell.
            fill(book, Area{row, description, row, description}, shade);
        }
    }
    // Only on a full redraw, and only to hide: rows of kind "H" are hidden, and no row is shown
    // again here.
    if (NotFromBind && grid.ThereAreRowInColsShown && grid.RowKindColumn > 0) {
        for (int row = fromRow; row <= toRow; ++row) {
            if (book.text(kMinuteSheet, row, grid.RowKindColumn) == QLatin1String("H"))
                book.setRowsHidden(kMinuteSheet, row, row, true);
        }
    }
}

} // namespace kz
