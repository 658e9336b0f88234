/*
 * Turns a display choice into hidden or visible rows and columns, and keeps the choice as a letter
 * in the sheet itself. Row choices go through applyRows, which tests the amounts and descriptions
 * now in the cells, so amounts must be written before a row mode is applied. Column choices go
 * through applyColumns, which picks fixed ranges by sheet and selling-price mode. The two Reapply
 * functions read the stored letters back and take the same paths.
 */
#include "environment_display_modes.h"

#include "environment_layout.h"

#include "common/message_table.h"
#include "platform/sheet/workbook.h"

#include <initializer_list>

namespace kz {

namespace {

// Row 4 holds kind or currency 0 and is left out of this range; rows 5 to 103 hold numbers 1 to
// 99.
constexpr int kFirstKindRow = 5, kLastKindRow = 103;
constexpr int kRowModeRow = 120, kColumnModeRow = 121;

// Tests each cell against zero rather than their sum, so negative amounts count and 50 with -50
// still shows the row.
bool anyAmount(const sheet::Workbook &book, int s, int row, std::initializer_list<int> columns)
{
    for (int column : columns)
        if (book.number(s, row, column) != 0)
            return true;
    return false;
}

// Whether the kind row is shown in the row mode `display`.
bool rowShown(const sheet::Workbook &book, int s, int row, EnvironmentDisplay display, bool options)
{
    bool amounts = false;
    switch (s) {
    case EnvSheet::Hours:
        amounts = anyAmount(book, s, row, {3, 4, 5}) || (options && anyAmount(book, s, row, {31}));
        break;
    case EnvSheet::SupplyKinds:
        amounts = anyAmount(book, s, row, {3, 5}) || (options && anyAmount(book, s, row, {18}));
        break;
    default:
        amounts = anyAmount(book, s, row, {3, 4}) || (options && anyAmount(book, s, row, {8, 9}));
        break;
    }
    // In this mode a description alone is not enough: a named kind whose amounts are all 0 is
    // hidden.
    if (display == EnvironmentDisplay::RowsWithAmounts)
        return amounts;
    const QString text = book.text(s, row, 2).trimmed();
    // A kind of the hours sheet still named by the template's word is not filled in.
    const bool described = !text.isEmpty() && (s != EnvSheet::Hours || text != msg(663));
    return amounts || described;
}

void applyRows(sheet::Workbook &book, int s, EnvironmentDisplay display, bool options)
{
    // Row 4 stays visible in each row mode, even when its amounts are 0.
    book.setRowsHidden(s, 4, 4, false);
    if (display == EnvironmentDisplay::AllRows) {
        book.setRowsHidden(s, kFirstKindRow, kLastKindRow, false);
        return;
    }
    // Each row is set both ways, so one hidden earlier comes back once it has an amount.
    for (int row = kFirstKindRow; row <= kLastKindRow; ++row)
        book.setRowsHidden(s, row, row, !rowShown(book, s, row, display, options));
}

void show(sheet::Workbook &book, int s, std::initializer_list<std::pair<int, int>> ranges, bool visible)
{
    for (const auto &[first, last] : ranges)
        book.setColumnsHidden(s, first, last, !visible);
}

// `chosen` is true for a user's choice, which also stores the letters; false only hides and shows
// columns again, leaving rows and letters untouched.
void applyColumns(sheet::Workbook &book, int s, EnvironmentDisplay display, int mode, bool options, bool chosen)
{
    const bool entry = display == EnvironmentDisplay::EntryColumns;
    using Ranges = std::initializer_list<std::pair<int, int>>;
    // A column in neither list keeps its visibility: all columns in mode 0 on the hours sheet
    // leaves 9 to 11 as they were.
    auto set = [&](Ranges shown, Ranges hidden) {
        show(book, s, shown, true);
        show(book, s, hidden, false);
    };
    if (s == EnvSheet::Hours) {
        if (entry) {
            switch (mode) {
            case 0: set({{1, 2}, {6, 6}, {20, 22}}, {{3, 5}, {7, 8}, {18, 19}, {23, 23}, {31, 34}}); break;
            case 1: set({{1, 2}, {6, 6}, {9, 10}, {20, 22}}, {{3, 5}, {7, 8}, {11, 11}, {18, 19}, {23, 23}, {31, 34}}); break;
            case 2: set({{1, 2}, {6, 6}, {9, 9}, {20, 22}}, {{3, 5}, {7, 8}, {10, 11}, {18, 19}, {23, 23}, {31, 34}}); break;
            default: set({}, {{31, 34}}); break;
            }
        } else {
            switch (mode) {
            case 0: set({{1, 8}, {18, 23}}, {}); break;
            case 1: set({{1, 11}, {19, 23}}, {}); break;
            case 2: set({{1, 9}, {11, 11}, {19, 23}}, {{10, 10}}); break;
            default: break;
            }
            // The option block's last column holds selling amounts, which the feed fills only in
            // modes 1 and 2; mode 0 therefore stops at 33.
            if (options)
                show(book, s, {{31, mode == 0 ? 33 : 34}}, true);
        }
    } else if (s == EnvSheet::SupplyKinds) {
        if (entry) {
            switch (mode) {
            case 0: set({{1, 2}}, {{3, 6}, {18, 21}}); break;
            case 1: set({{1, 2}, {6, 8}}, {{3, 5}, {9, 9}, {18, 21}}); break;
            case 2: set({{1, 2}, {6, 7}}, {{3, 5}, {8, 9}, {18, 21}}); break;
            default: set({}, {{18, 21}}); break;
            }
            // Widths are given in 1/256 of a character: 18000 / 256 is about 70 characters,
            // against about 42 when all columns show.
            book.setColumnWidth(s, 2, 2, 18000.0 / 256);
        } else {
            switch (mode) {
            case 0: set({{1, 6}}, {}); break;
            case 1: set({{1, 9}}, {}); break;
            case 2: set({{1, 7}, {9, 9}}, {{8, 8}}); break;
            default: break;
            }
            if (options)
                show(book, s, {{18, mode == 0 ? 20 : 21}}, true);
            book.setColumnWidth(s, 2, 2, 10715.0 / 256);
        }
    } else {
        if (entry) {
            set({{1, 2}, {6, 7}}, {{3, 5}, {8, 9}});
            book.setMaxColumn(s, 7);
        } else {
            set({{1, 7}}, {});
            if (options)
                show(book, s, {{8, 9}}, true);
            book.setMaxColumn(s, options ? 9 : 7);
        }
    }
    if (!chosen)
        return;
    // Filling in needs the rows that are still empty, so this choice also brings back all rows and
    // replaces the stored row letter.
    if (entry) {
        applyRows(book, s, EnvironmentDisplay::AllRows, options);
        book.setText(s, kRowModeRow, 1, QStringLiteral("A"));
    }
    book.setText(s, kColumnModeRow, 1, entry ? QStringLiteral("E") : QStringLiteral("A"));
}

} // namespace

// Callers check this first because applyColumns and rowShown treat whatever is neither the hours
// nor the supply-kind sheet as the currency sheet.
bool hasDisplayModes(int s)
{
    return s == EnvSheet::Hours || s == EnvSheet::SupplyKinds || s == EnvSheet::Currencies;
}

void ApplyEnvironmentDisplay(sheet::Workbook &book, int s, EnvironmentDisplay display, int mode, bool optionColumns)
{
    if (!hasDisplayModes(s) || s > book.sheetCount())
        return;
    book.setRowHeight(s, 3, 3, 1200);
    // Column modes must return here: their values 3 and 4 lie past the end of the three-letter
    // array below.
    if (display == EnvironmentDisplay::EntryColumns || display == EnvironmentDisplay::AllColumns) {
        applyColumns(book, s, display, mode, optionColumns, true);
        return;
    }
    applyRows(book, s, display, optionColumns);
    // Indexed by the enum's value, so the order must follow RowsWithAmounts, RowsFilledIn,
    // AllRows.
    constexpr const char *kLetters[] = {"V", "L", "A"};
    book.setText(s, kRowModeRow, 1, QString::fromLatin1(kLetters[int(display)]));
}

void ReapplyEnvironmentColumnDisplay(sheet::Workbook &book, int s, int mode, bool optionColumns)
{
    if (!hasDisplayModes(s) || s > book.sheetCount())
        return;
    if (book.text(s, kColumnModeRow, 1).trimmed() == QLatin1String("E"))
        applyColumns(book, s, EnvironmentDisplay::EntryColumns, mode, optionColumns, false);
}

void ReapplyEnvironmentRowDisplay(sheet::Workbook &book, int s, int mode, bool optionColumns)
{
    if (!hasDisplayModes(s) || s > book.sheetCount())
        return;
    // Going through ApplyEnvironmentDisplay writes the letter again, so an empty cell holds "V"
    // afterwards.
    const QString letter = book.text(s, kRowModeRow, 1).trimmed();
    if (letter == QLatin1String("A"))
        ApplyEnvironmentDisplay(book, s, EnvironmentDisplay::AllRows, mode, optionColumns);
    else if (letter == QLatin1String("L"))
        ApplyEnvironmentDisplay(book, s, EnvironmentDisplay::RowsFilledIn, mode, optionColumns);
    else if (letter.isEmpty() || letter == QLatin1String("V"))
        ApplyEnvironmentDisplay(book, s, EnvironmentDisplay::RowsWithAmounts, mode, optionColumns);
}

} // namespace kz
