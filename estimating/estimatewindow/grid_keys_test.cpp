#include "grid_keys.h"

#include "estimating/estimate/quotation_layout.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// A quotation workbook as the keys see it: the tree sheet (captions on rows
// 1 and 2, tasks from row 3, row 6 hidden, column 3 hidden, column 8 narrow,
// technical columns from 10 hidden) and the bill (columns 10 to 26 hidden,
// special columns from 27).
struct QuotationGrid
{
    sheet::Workbook book;
    sheet::SheetView view;
    QStringList calls;
    QuotationKeyState state;

    QuotationGrid()
    {
        book.insertSheets(2, 1);
        for (int sheetNumber : {kTreeSheet, kBillSheet}) {
            book.setMaxColumn(sheetNumber, 40);
            for (int row = 1; row <= 60; ++row)
                book.setText(sheetNumber, row, 1, QStringLiteral("r%1").arg(row));
        }
        book.setMaxRow(kTreeSheet, 60);
        book.setRowsHidden(kTreeSheet, 6, 6, true);
        book.setColumnsHidden(kTreeSheet, 3, 3, true);
        book.setColumnWidth(kTreeSheet, 8, 8, 0.2);
        book.setColumnsHidden(kTreeSheet, 10, 40, true);
        book.setColumnsHidden(kBillSheet, 10, 26, true);
        book.setRowsHidden(kBillSheet, 8, 8, true);
        view.setWorkbook(&book);
        view.resize(600, 5000 / 15);
    }
    QuotationKeyCommands commands()
    {
        return {[this] { calls << QStringLiteral("minute"); }, [this] { calls << QStringLiteral("trouble"); },
                [this] { calls << QStringLiteral("pen"); }};
    }
    // Presses `key` on (row, column) of `sheetNumber`; the key code as the handler left it.
    int press(int sheetNumber, int row, int column, int key, int shift = 0, int frozenRows = 0)
    {
        view.setSheet(sheetNumber);
        sheet::SheetDisplay display = view.display();
        display.frozenRows = frozenRows;
        view.setDisplay(display);
        view.setActiveCell(row, column);
        int code = key;
        QuotationKeyDown(view, state, commands(), code, shift, false);
        return code;
    }
};

TEST(QuotationKeys, MoveOverHiddenRowsAndColumnsAndRunTheirCommands)
{
    constexpr int kCtrl = 2, kShift = 1;
    const struct {
        const char *name;
        int sheet, row, column, key, shift, frozen;
        int expectedRow, expectedColumn;
        bool swallowed;
        const char *call;
    } cases[] = {
        {"Down skips a hidden row", 1, 5, 2, GridKey::Down, 0, 0, 7, 2, true, ""},
        {"Up skips it back", 1, 7, 2, GridKey::Up, 0, 0, 5, 2, true, ""},
        {"Up stops on the first task row", 1, 3, 2, GridKey::Up, 0, 0, 3, 2, true, ""},
        {"Right skips a hidden column", 1, 4, 2, GridKey::Right, 0, 0, 4, 4, true, ""},
        {"Right skips a narrow column", 1, 4, 7, GridKey::Right, 0, 0, 4, 9, true, ""},
        {"Right stays on the last wide column", 1, 4, 9, GridKey::Right, 0, 0, 4, 9, true, ""},
        {"Left skips hidden and narrow", 1, 4, 9, GridKey::Left, 0, 0, 4, 7, true, ""},
        {"Bill: Right jumps the technical columns", 2, 4, 9, GridKey::Right, 0, 2, 4, 27, true, ""},
        {"Bill: Left jumps them back", 2, 4, 15, GridKey::Left, 0, 2, 4, 9, true, ""},
        {"Bill: Down over a hidden row", 2, 7, 2, GridKey::Down, 0, 2, 9, 2, true, ""},
        {"Bill: Up stops below the captions", 2, 3, 2, GridKey::Up, 0, 2, 3, 2, true, ""},
        {"Home goes to column 1", 2, 9, 5, GridKey::Home, 0, 2, 9, 1, true, ""},
        {"Home again goes to row 3", 2, 9, 1, GridKey::Home, 0, 2, 3, 1, true, ""},
        {"Home without frozen rows to row 1", 2, 9, 1, GridKey::Home, 0, 0, 1, 1, true, ""},
        {"Page Down pages by rows", 1, 3, 2, GridKey::PageDown, 0, 0, 21, 2, true, ""},
        {"F2 on a price of the tree sheet does nothing", 1, 5, 5, GridKey::F2, 0, 0, 5, 5, true, ""},
        {"F2 on an alternate quantity edits", 1, 5, 42, GridKey::F2, 0, 0, 5, 42, false, ""},
        {"F2 on a special column of the bill edits", 2, 5, 30, GridKey::F2, 0, 0, 5, 30, false, ""},
        {"F2 on a technical column of the bill does nothing", 2, 5, 12, GridKey::F2, 0, 0, 5, 12, true, ""},
        {"F4 shows the minute", 1, 5, 2, GridKey::F4, 0, 0, 5, 2, true, "minute"},
        {"Ctrl+F4 too", 1, 5, 2, GridKey::F4, kCtrl, 0, 5, 2, true, "minute"},
        {"F9 finds the next task in trouble", 1, 5, 2, GridKey::F9, 0, 0, 5, 2, true, "trouble"},
        {"Shift+F9 is the grid's", 1, 5, 2, GridKey::F9, kShift, 0, 5, 2, false, ""},
        {"Ctrl+K is swallowed", 1, 5, 2, 'K', kCtrl, 0, 5, 2, true, ""},
        {"Alt+Down is swallowed", 1, 5, 2, GridKey::Down, 4, 0, 5, 2, true, ""},
        {"Ctrl+C is the bar's copy", 1, 5, 2, 'C', kCtrl, 0, 5, 2, false, ""},
        {"A letter is the grid's", 1, 5, 2, 'A', 0, 0, 5, 2, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QuotationGrid grid;
        const int code = grid.press(c.sheet, c.row, c.column, c.key, c.shift, c.frozen);
        EXPECT_EQ(code == 0, c.swallowed);
        EXPECT_EQ(grid.view.activeRow(), c.expectedRow);
        EXPECT_EQ(grid.view.activeColumn(), c.expectedColumn);
        EXPECT_EQ(grid.calls.join(QLatin1Char(',')), QString::fromLatin1(c.call));
    }
}

TEST(QuotationKeys, ShiftSelectsFromTheAnchorOnTheBillOnly)
{
    QuotationGrid grid;
    // The Shift key itself anchors the selection on the active cell.
    grid.press(kBillSheet, 4, 2, GridKey::Shift, 1, 2);
    int code = GridKey::Down;
    QuotationKeyDown(grid.view, grid.state, grid.commands(), code, 1, false);
    code = GridKey::Right;
    QuotationKeyDown(grid.view, grid.state, grid.commands(), code, 1, false);
    EXPECT_EQ(grid.view.selection(), (sheet::Area{4, 2, 5, 3}));
    EXPECT_EQ(grid.view.activeRow(), 5);

    grid.press(kTreeSheet, 4, 2, GridKey::Shift, 1);
    code = GridKey::Down;
    QuotationKeyDown(grid.view, grid.state, grid.commands(), code, 1, false);
    EXPECT_EQ(grid.view.selection(), (sheet::Area{5, 2, 5, 2})) << "the tree sheet keeps one cell";
}

TEST(QuotationKeys, AKeyEndsTheMarkerPenFirst)
{
    QuotationGrid grid;
    grid.view.setSheet(kTreeSheet);
    grid.view.setActiveCell(5, 2);
    int code = GridKey::Down;
    QuotationKeyDown(grid.view, grid.state, grid.commands(), code, 0, true);
    EXPECT_EQ(grid.calls.value(0), QStringLiteral("pen"));
}

TEST(QuotationKeys, WideColumnsAreFoundBothWays)
{
    QuotationGrid grid;
    grid.view.setSheet(kTreeSheet);
    const struct { int column, previous, next; } cases[] = {{2, 1, 4}, {4, 2, 5}, {9, 7, 9}, {1, 1, 2}};
    for (const auto &c : cases) {
        grid.view.setActiveCell(4, c.column);
        EXPECT_EQ(PreviousWideColumn(grid.view), c.previous) << c.column;
        EXPECT_EQ(NextWideColumn(grid.view), c.next) << c.column;
    }
}

} // namespace
} // namespace kz
