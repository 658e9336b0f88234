#include "environment_sheet_formats.h"

#include "environment_layout.h"

#include "common/message_table.h"
#include "platform/sheet/workbook.h"

#include <algorithm>

namespace kz {

namespace {

using sheet::Area;

// Widths in the control's units (1/256 of a character).
void width(sheet::Workbook &book, int s, int first, int last, double units)
{
    book.setColumnWidth(s, first, last, units / 256);
}

void sameWidth(sheet::Workbook &book, int s, int column, int like)
{
    book.setColumnWidth(s, column, column, book.columnWidth(s, like));
}

void shown(sheet::Workbook &book, int s, int first, int last, bool visible)
{
    if (first <= last)
        book.setColumnsHidden(s, first, last, !visible);
}

// The sheet ends at `last`: the ten columns after it are hidden.
void lastColumn(sheet::Workbook &book, int s, int last)
{
    book.setMaxColumn(s, last);
    shown(book, s, last + 1, last + 10, false);
}

// Hours sheet: A to W with the columns of the mode (set by the rate sheets'
// writer), then the option columns AE to AH (AH only with the mode's
// coefficients).
void hoursColumns(sheet::Workbook &book, const EnvironmentSwitches &w)
{
    const int s = EnvSheet::Hours;
    book.setRowHeight(s, 3, 3, 1200);
    width(book, s, 1, 1, 2000);
    width(book, s, 2, 2, 10000);
    width(book, s, 3, 5, 4000);
    width(book, s, 6, 6, 2560);
    width(book, s, 7, 10, 3000);
    width(book, s, 11, 11, 4000);
    width(book, s, 18, 18, 4000);
    width(book, s, 19, 20, 3000);
    width(book, s, 21, 21, 2560);
    width(book, s, 22, 23, 3000);
    shown(book, s, 24, 30, false);
    if (!w.optionTotals) {
        shown(book, s, 31, 34, false);
        UncaptionOptionColumns(book, s, 31);
        lastColumn(book, s, 23);
        return;
    }
    for (const auto &[column, like] : {std::pair{31, 3}, {32, 4}, {33, 5}, {34, 11}})
        sameWidth(book, s, column, like);
    const int last = w.mode == 0 ? 33 : 34;
    shown(book, s, 31, last, true);
    shown(book, s, last + 1, 34, false);
    CaptionOptionColumns(book, s, 31, last, 34);
    lastColumn(book, s, last);
}

// Supply-kind sheet: A to I with the columns of the mode, Q the list price,
// then the option columns R to U.
void supplyKindColumns(sheet::Workbook &book, const EnvironmentSwitches &w)
{
    const int s = EnvSheet::SupplyKinds;
    book.setRowHeight(s, 3, 3, 1200);
    width(book, s, 1, 1, 2000);
    width(book, s, 2, 2, 10000);
    width(book, s, 3, 5, 4000);
    width(book, s, 6, 8, 3000);
    width(book, s, 9, 9, 4000);
    shown(book, s, 10, 16, false);
    shown(book, s, 17, 17, true);
    if (!w.optionTotals) {
        sameWidth(book, s, 17, 3);
        shown(book, s, 18, 21, false);
        UncaptionOptionColumns(book, s, 18);
        lastColumn(book, s, 17);
        return;
    }
    for (const auto &[column, like] : {std::pair{17, 9}, {18, 3}, {19, 5}, {20, 6}, {21, 9}})
        sameWidth(book, s, column, like);
    const int last = w.mode == 0 ? 20 : 21;
    shown(book, s, 18, last, true);
    shown(book, s, last + 1, 21, false);
    CaptionOptionColumns(book, s, 18, last, 21);
    lastColumn(book, s, last);
}

// Supplier table: A to G, H and I the selling amounts (0x200), T to AA the
// options (Z and AA with the selling amounts).
void supplierColumns(sheet::Workbook &book, const EnvironmentSwitches &w)
{
    const int s = EnvSheet::Suppliers;
    width(book, s, 1, 1, 10000);
    width(book, s, 2, 4, 4000);
    width(book, s, 5, 6, 3000);
    width(book, s, 7, 9, 4000);
    width(book, s, 20, 22, 4000);
    width(book, s, 23, 24, 3000);
    width(book, s, 25, 27, 4000);
    shown(book, s, 8, 9, w.sellingColumns);
    shown(book, s, 10, 19, false);
    if (!w.optionTotals) {
        shown(book, s, 20, 27, false);
        UncaptionOptionColumns(book, s, 20);
        lastColumn(book, s, w.sellingColumns ? 9 : 7);
        return;
    }
    const int last = w.sellingColumns ? 27 : 25;
    shown(book, s, 20, last, true);
    shown(book, s, last + 1, 27, false);
    CaptionOptionColumns(book, s, 20, last, 27);
    lastColumn(book, s, last);
}

// Family and user-field tables: A the value, B the cost, C to CX the hours
// by kind, CY labour, CZ and DA the selling amounts (0x200), DB to DE the
// options (DD and DE with the selling amounts).
void kindTableColumns(sheet::Workbook &book, int s, const EnvironmentSwitches &w)
{
    width(book, s, 1, 1, 10000);
    width(book, s, 2, 2, 4000);
    width(book, s, 103, 109, 4000);
    shown(book, s, 104, 105, w.sellingColumns);
    if (!w.optionTotals) {
        shown(book, s, 106, 109, false);
        UncaptionOptionColumns(book, s, 106);
        lastColumn(book, s, w.sellingColumns ? 105 : 103);
        return;
    }
    const int last = w.sellingColumns ? 109 : 107;
    shown(book, s, 106, last, true);
    shown(book, s, last + 1, 109, false);
    book.changeFormat(s, Area{4, 106, 254, 109}, [](sheet::CellFormat &cell) {
        cell.pattern = 1;
        cell.patternForeground = cell.patternBackground = kOptionColour;
    });
    CaptionOptionColumns(book, s, 106, last, 109);
    lastColumn(book, s, last);
}

// Currency sheet: A to G, then the option totals H and I.
void currencyColumns(sheet::Workbook &book, const EnvironmentSwitches &w)
{
    const int s = EnvSheet::Currencies;
    width(book, s, 1, 1, 3000);
    width(book, s, 2, 2, 2560);
    width(book, s, 3, 4, 4000);
    width(book, s, 5, 5, 3000);
    width(book, s, 6, 9, 4000);
    shown(book, s, 8, 9, w.optionTotals);
    if (w.optionTotals)
        CaptionOptionColumns(book, s, 8, 9, 9);
    else
        UncaptionOptionColumns(book, s, 8);
    lastColumn(book, s, w.optionTotals ? 9 : 7);
}

// User-column totals: D the option totals.
void userColumnTotalsColumns(sheet::Workbook &book, const EnvironmentSwitches &w)
{
    const int s = EnvSheet::UserColumns;
    shown(book, s, 4, 4, w.optionTotals);
    if (w.optionTotals) {
        sameWidth(book, s, 4, 3);
        CaptionOptionColumns(book, s, 4, 4, 4);
        book.changeFormat(s, Area{2, 4, 2, 4}, [](sheet::CellFormat &cell) { cell.wrapText = true; });
    } else {
        UncaptionOptionColumns(book, s, 4);
    }
    lastColumn(book, s, w.optionTotals ? 4 : 3);
}

} // namespace

void CaptionOptionColumns(sheet::Workbook &book, int s, int first, int last, int blockEnd)
{
    book.changeFormat(s, Area{2, first, 2, blockEnd}, [](sheet::CellFormat &cell) {
        cell.horizontal = sheet::HorizontalAlignment::General;
        cell.vertical = sheet::VerticalAlignment::Top;
        cell.left = cell.right = cell.top = cell.bottom = sheet::Border{};
    });
    book.changeFormat(s, Area{2, first, 2, last}, [first, last](sheet::CellFormat &cell) {
        cell.pattern = 1;
        cell.patternForeground = cell.patternBackground = kOptionColour;
        cell.bold = true;
        cell.horizontal = first == last ? sheet::HorizontalAlignment::Center
                                        : sheet::HorizontalAlignment::CenterAcrossSelection;
        cell.vertical = sheet::VerticalAlignment::Center;
        cell.top.style = cell.bottom.style = 1;
    });
    book.changeFormat(s, Area{2, first, 2, first}, [](sheet::CellFormat &cell) { cell.left.style = 1; });
    book.changeFormat(s, Area{2, last, 2, last}, [](sheet::CellFormat &cell) { cell.right.style = 1; });
    for (int column = first + 1; column <= blockEnd; ++column)
        book.setText(s, 2, column, QString());
    book.setText(s, 2, first, msg(7246));
}

void UncaptionOptionColumns(sheet::Workbook &book, int s, int first)
{
    book.changeFormat(s, Area{2, first, 2, first}, [](sheet::CellFormat &cell) {
        cell.left = cell.right = cell.top = cell.bottom = sheet::Border{};
    });
}

void FormatEnvironmentColumns(sheet::Workbook &book, const EnvironmentSwitches &switches)
{
    if (book.sheetCount() < EnvSheet::UserColumns)
        return;
    EnvironmentSwitches w = switches;
    w.mode = std::clamp(w.mode, 0, 2);
    hoursColumns(book, w);
    supplyKindColumns(book, w);
    supplierColumns(book, w);
    kindTableColumns(book, EnvSheet::Families, w);
    kindTableColumns(book, EnvSheet::UserFields, w);
    currencyColumns(book, w);
    userColumnTotalsColumns(book, w);
}

} // namespace kz
