#include "grid_keys.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace kz {

namespace {

constexpr int kFirstRow = 3;          // the rows above are the sheets' captions
constexpr int kNarrowColumn = 100;    // twips: a narrower column is skipped by the arrows
constexpr int kLastMovableColumn = 255;
constexpr int kBillTechnicalFirst = 10, kBillTechnicalLast = 26, kBillFreeArea = 27, kBillLastPrice = 9;

struct Grid
{
    sheet::SheetView &view;
    sheet::Workbook &book;
    int sheet;

    bool rowShown(int row) const { return !book.isRowHidden(sheet, row) && book.rowHeight(sheet, row) > 0; }
    bool columnShown(int column) const
    {
        return !book.isColumnHidden(sheet, column) && sheet::columnWidthTwips(book, sheet, column) > 0;
    }
    bool columnWide(int column) const
    {
        return !book.isColumnHidden(sheet, column) && sheet::columnWidthTwips(book, sheet, column) > kNarrowColumn;
    }
    int rowLimit() const { return std::max(1, book.maxRow(sheet)); }
    int columnLimit() const { return std::max(1, book.maxColumn(sheet)); }
    int lastUsedRow() const { return std::max(kFirstRow, book.lastRow(sheet)); }
    int frozenRows() const { return view.display().frozenRows; }
    // The grid's height in twips.
    int height() const { return view.height() * sheet::kTwipsPerPixel; }
    int zoomedHeight(int row) const { return int(std::lround(book.rowHeight(sheet, row) * view.viewScale() / 100.0)); }
};

// Rounds halves to the even number, as the page size is counted.
int roundHalfEven(double value)
{
    return int(std::nearbyint(value));
}

// Page by rows: N - 2 shown rows down (up) from the current one, landing on a shown row.
int pageByRows(const Grid &g, int row, bool down)
{
    const int pageRows = roundHalfEven(g.height() / 250.0) - 2;
    const int last = g.lastUsedRow();
    int target = down ? last : kFirstRow;
    int counted = 0;
    for (int r = row; down ? r <= last : r >= kFirstRow; r += down ? 1 : -1) {
        if (g.rowShown(r) && ++counted >= pageRows) {
            target = r;
            break;
        }
    }
    // From the target back towards the cursor, the first row shown.
    for (int r = target; down ? r >= kFirstRow : r <= last; r += down ? -1 : 1) {
        if (g.rowShown(r))
            return r;
    }
    return row;
}

// Page by height on the bill: the rows whose zoomed heights fill the grid,
// less a margin for the headings and the scroll bar.
int pageByHeight(const Grid &g, int row, bool down)
{
    const int room = std::max(250, g.height() - 1500);
    const int first = g.frozenRows() == 2 ? kFirstRow : 1;
    const int last = g.lastUsedRow();
    int sum = 0;
    int r = row;
    while (down ? r < last : r > first) {
        const int next = r + (down ? 1 : -1);
        if (g.rowShown(next))
            sum += g.zoomedHeight(next);
        if (sum > room)
            break;
        r = next;
    }
    if (down && r >= last)
        r = last;
    // A hidden row is never the cursor's: one row up.
    if (!g.rowShown(r) && r > first)
        --r;
    return r;
}

// The bill's arrows jump over its technical columns and skip hidden ones.
int billLeft(const Grid &g, int column)
{
    if (column <= 1)
        return column;
    int c = column >= kBillTechnicalFirst && column <= kBillFreeArea ? kBillLastPrice : column - 1;
    while (c > 1 && !g.columnShown(c))
        --c;
    return c;
}

int billRight(const Grid &g, int column)
{
    if (column >= g.columnLimit())
        return column;
    int c = column >= kBillLastPrice && column <= kBillTechnicalLast ? kBillFreeArea : column + 1;
    while (c <= kLastMovableColumn && c < g.columnLimit() && !g.columnShown(c))
        ++c;
    return g.columnShown(c) ? c : column;
}

// Home: column 1, and from column 1 the first task row (with the captions
// frozen) or the first row.
void home(const Grid &g, int &row, int &column)
{
    const int frozen = g.frozenRows();
    if (frozen != 0 && frozen != 2)
        return;
    if (column >= 2)
        column = 1;
    else
        row = frozen == 2 ? kFirstRow : 1;
}

int lowestShownRow(const Grid &g, int from, int downTo)
{
    for (int r = from; r >= downTo; --r) {
        if (g.rowShown(r))
            return r;
    }
    return downTo;
}

// The last column of the sheet a user can reach (the limit, when shown).
int lastReachableColumn(const Grid &g)
{
    for (int c = std::min(g.columnLimit(), kLastMovableColumn + 1); c >= 1; --c) {
        if (g.columnWide(c))
            return c;
    }
    return 1;
}

// The new active cell for a movement key; false when `keyCode` moves nothing.
bool moveFor(const Grid &g, int keyCode, int &row, int &column)
{
    const bool tree = g.sheet == kTreeSheet;
    switch (keyCode) {
    case GridKey::Down:
        if (row >= g.rowLimit())
            return true;
        if (tree) {
            for (int r = row + 1; r <= g.rowLimit(); ++r) {
                if (g.rowShown(r)) {
                    row = r;
                    break;
                }
            }
        } else {
            ++row;
            if (!g.rowShown(row) && row < g.rowLimit())
                ++row;
        }
        return true;
    case GridKey::Up:
        if (tree) {
            for (int r = row - 1; r >= kFirstRow; --r) {
                if (g.rowShown(r)) {
                    row = r;
                    break;
                }
            }
        } else if ((g.frozenRows() == 2 && row > kFirstRow) || (g.frozenRows() != 2 && row > 1)) {
            --row;
            if (!g.rowShown(row) && row > (g.frozenRows() == 2 ? kFirstRow : 1))
                --row;
        }
        return true;
    case GridKey::Left:
        column = tree ? PreviousWideColumn(g.view) : billLeft(g, column);
        return true;
    case GridKey::Right:
        column = tree ? NextWideColumn(g.view) : billRight(g, column);
        return true;
    case GridKey::Home:
        home(g, row, column);
        return true;
    case GridKey::End: {
        const int limit = lastReachableColumn(g);
        if (tree) {
            if (column < limit)
                column = limit;
            else
                row = lowestShownRow(g, g.lastUsedRow(), std::min(row, g.lastUsedRow()));
        } else if (column > 8) {
            if (column < limit)
                column = limit;
            else
                row = g.lastUsedRow();
        } else {
            column = kBillLastPrice;
            while (column <= kLastMovableColumn && column < g.columnLimit() && !g.columnShown(column))
                ++column;
        }
        return true;
    }
    case GridKey::PageDown:
    case GridKey::PageUp: {
        const bool down = keyCode == GridKey::PageDown;
        row = g.sheet == kBillSheet ? pageByHeight(g, row, down) : pageByRows(g, row, down);
        return true;
    }
    default:
        return false;
    }
}

bool isClipboardShortcut(int keyCode, int shift)
{
    constexpr int kControl = 2, kInsert = 45;
    if (shift == kControl)
        return keyCode == 'C' || keyCode == 'X' || keyCode == 'V' || keyCode == kInsert;
    return false;
}

} // namespace

int PreviousWideColumn(const sheet::SheetView &view)
{
    const Grid g{const_cast<sheet::SheetView &>(view), *view.workbook(), view.sheet()};
    const int current = view.activeColumn();
    for (int c = current - 1; c >= 1; --c) {
        if (g.columnWide(c))
            return c;
    }
    for (int c = 1; c <= g.columnLimit(); ++c) {
        if (g.columnWide(c))
            return c;
    }
    return current;
}

int NextWideColumn(const sheet::SheetView &view)
{
    const Grid g{const_cast<sheet::SheetView &>(view), *view.workbook(), view.sheet()};
    const int current = view.activeColumn();
    if (current < 256) {
        for (int c = current + 1; c <= g.columnLimit(); ++c) {
            if (g.columnWide(c))
                return c;
        }
    }
    for (int c = g.columnLimit(); c >= 1; --c) {
        if (g.columnWide(c))
            return c;
    }
    return current;
}

void QuotationKeyDown(sheet::SheetView &view, QuotationKeyState &state, const QuotationKeyCommands &commands,
                      int &keyCode, int shift, bool highlighterOn)
{
    sheet::Workbook *book = view.workbook();
    if (!book || keyCode == 0)
        return;
    const Grid g{view, *book, view.sheet()};
    if (highlighterOn && commands.endHighlighter)
        commands.endHighlighter();
    if (keyCode == GridKey::F4) {
        keyCode = 0;
        if (commands.showMinute)
            commands.showMinute();
        return;
    }
    if (keyCode == GridKey::F9 && shift == 0) {
        if (view.isEditing())
            view.cancelEdit();
        keyCode = 0;
        if (commands.findNextTroubleRow)
            commands.findNextTroubleRow();
        return;
    }
    // An open in-cell editor keeps its own keys.
    if (view.isEditing())
        return;
    const int column = view.activeColumn();
    if (keyCode == GridKey::F2) {
        const bool allowed = g.sheet == kTreeSheet ? (column >= 1 && column <= 4) || (column >= 41 && column <= 46)
                                                   : (column >= 1 && column <= 4) || column >= kBillFreeArea;
        if (!allowed)
            keyCode = 0;
        return;
    }
    state.QuotationKeyIsDown = true;
    if (!book->isSheetProtected(g.sheet))
        book->setSheetProtected(g.sheet, true);
    if (shift > 1) {
        if (!isClipboardShortcut(keyCode, shift))
            keyCode = 0;
        return;
    }
    int row = view.activeRow();
    int col = column;
    const sheet::Area selection = view.selection();
    if (shift == 1) {
        if (selection.firstRow == row && selection.lastRow == row && selection.firstColumn == col
            && selection.lastColumn == col) {
            state.QuotationAnchorRow = row;
            state.QuotationAnchorCol = col;
        }
    } else if (selection.firstRow != selection.lastRow || selection.firstColumn != selection.lastColumn) {
        view.setActiveCell(row, col);
    }
    if (!moveFor(g, keyCode, row, col))
        return;
    if (keyCode == GridKey::Home) {
        while (col > 1 && !g.columnShown(col))
            --col;
    }
    if (shift == 1 && g.sheet != kTreeSheet) {
        const int anchorRow = g.frozenRows() > 0 ? std::max(state.QuotationAnchorRow, kFirstRow)
                                                 : std::max(state.QuotationAnchorRow, 1);
        const int anchorColumn = std::max(state.QuotationAnchorCol, 1);
        view.setSelection({std::min(anchorRow, row), std::min(anchorColumn, col), std::max(anchorRow, row),
                           std::max(anchorColumn, col)},
                          row, col);
    } else {
        // The tree sheet keeps no selection of several cells from the keyboard.
        view.setActiveCell(row, col);
    }
    keyCode = 0;
    view.showActiveCell();
}

namespace {

struct QuotationReturn
{
    bool LastQuotationViewIsBill = false;
};

} // namespace

View returnViewOfMinute(EstimateContext &estimate)
{
    return estimate.subsystemState<QuotationReturn>().LastQuotationViewIsBill ? View::B : View::A;
}

void noteQuotationView(EstimateContext &estimate, View view)
{
    if (view == View::A || view == View::B)
        estimate.subsystemState<QuotationReturn>().LastQuotationViewIsBill = view == View::B;
}

} // namespace kz
