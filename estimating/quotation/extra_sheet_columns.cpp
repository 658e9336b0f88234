#include "extra_sheet_columns.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/sheet/workbook.h"

#include <algorithm>

namespace kz {

namespace {

constexpr int kShownColumns = 9;
constexpr int kShareColumn = TreeColumn::Owner;                // 41
constexpr int kFirstSimulationColumn = TreeColumn::FirstAlternateQty; // 42
constexpr int kLastSimulationColumn = kFirstSimulationColumn + 4;     // 46
constexpr int kLastHiddenColumn = 50;
// The share column's width: 5500 of the grid's units, 256 to a character.
constexpr double kShareWidth = 5500.0 / 256.0;

bool shown(const EstimateContext &estimate, const char *option)
{
    return estimate.document().options.number(QString::fromLatin1(option)) != 0;
}

// Thin borders left and right of every cell and around the block, solid white.
void frameBlock(sheet::Workbook &book, const sheet::Area &block)
{
    book.changeFormat(kTreeSheet, block, [](sheet::CellFormat &f) {
        f.left = f.right = sheet::Border{1, 0xff000000};
        f.top = f.bottom = sheet::Border();
        f.pattern = 1;
        f.patternForeground = f.patternBackground = 0xffffffff;
    });
    book.changeFormat(kTreeSheet, {block.firstRow, block.firstColumn, block.firstRow, block.lastColumn},
                      [](sheet::CellFormat &f) { f.top = sheet::Border{1, 0xff000000}; });
    book.changeFormat(kTreeSheet, {block.lastRow, block.firstColumn, block.lastRow, block.lastColumn},
                      [](sheet::CellFormat &f) { f.bottom = sheet::Border{1, 0xff000000}; });
}

} // namespace

void LayoutExtraSheetColumns(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.quotation();
    if (book.sheetCount() < kTreeSheet)
        return;
    const bool share = shown(estimate, "ShareColsAreShown");
    const bool simulations = shown(estimate, "SimColsAreShown");
    book.setSheetProtected(kTreeSheet, false);
    int limit = kShownColumns;
    if (share || simulations) {
        const int last = std::max(book.lastRow(kTreeSheet), kFirstTaskRow);
        book.setColumnsHidden(kTreeSheet, TreeColumn::Code, kLastHiddenColumn, true);
        // The columns take the look of the quantity column.
        for (int column = kShareColumn; column <= kLastSimulationColumn; ++column)
            book.copyRange(book, kTreeSheet, {kFirstTaskRow, TreeColumn::Quantity, last, TreeColumn::Quantity},
                           kTreeSheet, kFirstTaskRow, column, sheet::PasteKind::Formats);
        book.setColumnWidth(kTreeSheet, kShareColumn, kShareColumn, kShareWidth);
        const double quantityWidth = book.columnWidth(kTreeSheet, TreeColumn::Quantity);
        for (int column = kFirstSimulationColumn, n = 1; column <= kLastSimulationColumn; ++column, ++n) {
            book.setColumnWidth(kTreeSheet, column, column, quantityWidth);
            book.copyRange(book, kTreeSheet, {1, TreeColumn::Quantity, 2, TreeColumn::Quantity}, kTreeSheet, 1, column);
            book.setText(kTreeSheet, 2, column, msg(6024) + QString::number(n));
        }
        frameBlock(book, {1, kShareColumn, last, kLastSimulationColumn});
        book.changeFormat(kTreeSheet, {1, kShareColumn, last, kShareColumn}, [](sheet::CellFormat &f) {
            f.horizontal = sheet::HorizontalAlignment::Center;
            f.vertical = sheet::VerticalAlignment::Center;
            f.wrapText = false;
            f.orientation = 0;
        });
        // The headings look like the tree sheet's first heading cell, locked;
        // the data rows are the user's.
        const sheet::CellFormat heading = book.format(kTreeSheet, 1, 1);
        book.changeFormat(kTreeSheet, {1, kShareColumn, 2, kLastSimulationColumn}, [&heading](sheet::CellFormat &f) {
            f.pattern = heading.pattern;
            f.patternForeground = heading.patternForeground;
            f.patternBackground = heading.patternBackground;
            f.fontName = heading.fontName;
            f.fontSize = heading.fontSize;
            f.bold = heading.bold;
            f.italic = heading.italic;
            f.underline = heading.underline;
            f.strikeOut = heading.strikeOut;
            f.fontColor = heading.fontColor;
            f.locked = true;
        });
        book.setText(kTreeSheet, 1, kShareColumn, msg(5028));
        book.setText(kTreeSheet, 2, kShareColumn, msg(5395));
        book.changeFormat(kTreeSheet, {kFirstTaskRow, kShareColumn, last, kLastSimulationColumn},
                          [](sheet::CellFormat &f) { f.locked = false; });
        book.setColumnsHidden(kTreeSheet, kShareColumn, kShareColumn, !share);
        book.setColumnsHidden(kTreeSheet, kFirstSimulationColumn, kLastSimulationColumn, !simulations);
        limit = simulations ? kLastSimulationColumn : kShareColumn;
    }
    book.setMaxColumn(kTreeSheet, limit);
    book.setSheetProtected(kTreeSheet, true);
    // A cursor beyond the limit comes back to it.
    if (book.currentSheet() == kTreeSheet) {
        GridCursor cursor = estimate.quotationCursor();
        if (cursor.sheet == kTreeSheet && cursor.column > limit) {
            cursor.column = limit;
            estimate.setQuotationCursor(cursor);
        }
    }
}

void TrimQuotationSheets(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.quotation();
    const FlagGuard recall(estimate.window().RunningRecall);
    const int current = book.currentSheet();
    if (book.sheetCount() >= kBillSheet) {
        const int billLastRow = int(book.number(kBillSheet, 1, kBillLastRowCell));
        const int used = std::max({book.lastRow(kBillSheet), billLastRow, kFirstTaskRow});
        if (used < book.maxRow(kBillSheet))
            book.setMaxRow(kBillSheet, used);
    }
    if (book.sheetCount() >= kTreeSheet) {
        const int used = std::max(book.lastRow(kTreeSheet), kFirstTaskRow);
        if (used < book.maxRow(kTreeSheet))
            book.setMaxRow(kTreeSheet, used);
        const int limit = book.maxColumn(kTreeSheet);
        if (limit >= TreeColumn::Code)
            book.setColumnsHidden(kTreeSheet, TreeColumn::Code, std::min(limit, kShareColumn - 1), true);
        if (limit > kLastSimulationColumn)
            book.setColumnsHidden(kTreeSheet, kLastSimulationColumn + 1, limit, true);
    }
    if (current >= 1 && current <= book.sheetCount())
        book.setCurrentSheet(current);
}

} // namespace kz
