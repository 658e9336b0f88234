/*
 * Ties user numeric columns of the minute to list sheets and lays those sheets out. listBindings
 * reads the current column layout afresh on each call and keeps no state, so a changed layout
 * shows at the next call. formatBoundListSheets turns each binding into titles and passes them to
 * FormatEnvironmentListSheet, which sets formats, headings, entry numbers and total formulas. The
 * entries' texts and the summed amounts are not written here.
 */
#include "environment_list_sheets.h"

#include "environment_layout.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

using sheet::Area;

constexpr int kFirstUserColumn = 36, kLastUserColumn = 95;
constexpr int kLastEntryRow = 503, kTotalRow = 504;

// The minute field a summary code names: 1 supplies, 2 hours, 3 cost, 4 the
// selling price, 5 to 64 a user numeric column; "" for none.
QString summedField(int code, bool &selling)
{
    // Set on every call, so a flag left true by an earlier code cannot survive.
    selling = code == 4;
    switch (code) {
    case 1: return QStringLiteral("TotalSupply");
    case 2: return QStringLiteral("TotalTime");
    case 3: return QStringLiteral("TotalCost");
    case 4: return QStringLiteral("LineSellingPrice");
    default:
        // Code 5 is minute column 36 and gives the suffix 01; code 64 is column 95 and gives 60.
        if (code >= 5 && code <= 64)
            return QStringLiteral("FreeUSERNumField%1").arg(code + 31 - 35, 2, 10, QLatin1Char('0'));
        return {};
    }
}

// Turns a summary code into the minute column whose shown title heads the sum. Codes 1 to 4 go
// through the table, so 3 reads column 17; codes 5 to 64 add 31, so 5 reads column 36. Any other
// code gives an empty title, matching the empty field from summedField.
QString titleOf(const MinuteColumnLayout &columns, int code)
{
    const int ordinals[] = {0, 10, 15, 17, 28};
    int ordinal = code >= 1 && code <= 4 ? ordinals[code] : (code >= 5 && code <= 64 ? code + 31 : 0);
    return ordinal > 0 ? columns[size_t(ordinal)].ShownFieldName : QString();
}

void fill(sheet::Workbook &book, int s, const Area &area, QRgb colour)
{
    book.changeFormat(s, area, [colour](sheet::CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = colour;
        f.patternBackground = colour;
    });
}

} // namespace

// Nothing stops two columns from naming the same sheet: both are returned, and
// formatBoundListSheets then lays the sheet out twice, leaving the titles of the higher column.
std::vector<ListBinding> listBindings(EstimateContext &estimate)
{
    std::vector<ListBinding> bindings;
    const MinuteColumnLayout &columns = columnLayouts(estimate).MinuteColumns;
    for (int ordinal = kFirstUserColumn; ordinal <= kLastUserColumn; ++ordinal) {
        const MinuteColumnDescriptor &column = columns[size_t(ordinal)];
        if (column.PositionOfField < 1 || column.ListBox != -1 || column.SummarySheet < EnvSheet::FirstList
            || column.SummarySheet > EnvSheet::LastList)
            continue;
        ListBinding binding;
        binding.ordinal = ordinal;
        binding.sheet = column.SummarySheet;
        binding.field = QStringLiteral("FreeUSERNumField%1").arg(ordinal - 35, 2, 10, QLatin1Char('0'));
        binding.fieldOne = summedField(column.SummaryDataOne, binding.sellingOne);
        binding.fieldTwo = summedField(column.SummaryDataTwo, binding.sellingTwo);
        bindings.push_back(binding);
    }
    return bindings;
}

void FormatEnvironmentListSheet(EstimateContext &estimate, int s, const QString &title, const QString &titleOne,
                                const QString &titleTwo)
{
    sheet::Workbook &book = estimate.workbook(1);
    if (s > book.sheetCount())
        return;
    const EstimateWindowState &w = estimate.window();
    // One character per sheet, where anything but a space locks the entries. Padding and cutting
    // to 50 characters keeps the lookup at s - 1 within the string even when the option is short
    // or absent.
    const QString locks = estimate.document().options.text(QStringLiteral("LockEnvironString"))
                              .leftJustified(50, QLatin1Char(' '), true);
    const bool entriesLocked = locks.at(s - 1) != QLatin1Char(' ');
    const bool perKind = w.FourthEnvirWord & 0x2;
    // Four columns without the split per kind, otherwise 200 more: 5 to 104 for supplies and 105
    // to 204 for hours.
    const int lastColumn = perKind ? 204 : 4;
    book.setSheetProtected(s, false);
    // The whole block is locked first and the entry texts are opened afterwards; the other order
    // would lock them again.
    book.changeFormat(s, Area{1, 1, kTotalRow, lastColumn}, [](sheet::CellFormat &f) { f.locked = true; });
    fill(book, s, Area{4, 3, kLastEntryRow, 4}, kComputedColour);
    book.changeFormat(s, Area{4, 3, kTotalRow, lastColumn}, [](sheet::CellFormat &f) {
        f.horizontal = sheet::HorizontalAlignment::Right;
        f.numberFormat = QStringLiteral("0.00");
    });
    // Starts at row 5, so the text of entry 0 in row 4 stays locked whatever the option says.
    fill(book, s, Area{5, 2, kLastEntryRow, 2}, kEntryColour);
    book.changeFormat(s, Area{5, 2, kLastEntryRow, 2}, [entriesLocked](sheet::CellFormat &f) {
        f.horizontal = sheet::HorizontalAlignment::Left;
        f.wrapText = true;
        f.locked = entriesLocked;
    });
    book.changeFormat(s, Area{4, 1, kTotalRow, 1}, [](sheet::CellFormat &f) {
        f.horizontal = sheet::HorizontalAlignment::Center;
        f.numberFormat = QStringLiteral("000");
    });
    book.setColumnWidth(s, 1, 1, 2000.0 / 256);
    book.setColumnWidth(s, 2, 2, 16000.0 / 256);
    book.setColumnWidth(s, 3, 4, 4000.0 / 256);
    book.setText(s, 1, 1, title);
    book.setText(s, 2, 1, QString());
    book.setText(s, 3, 2, msg(4441));
    book.setText(s, 3, 3, titleOne);
    book.setText(s, 3, 4, titleTwo);
    book.setRowsHidden(s, 1, kTotalRow, false);
    // Row 4 holds entry 0 and row 503 entry 499; the format 000 shows them as 000 to 499.
    for (int entry = 0; entry <= 499; ++entry)
        book.setNumber(s, 4 + entry, 1, entry);
    book.setFormula(s, kTotalRow, 3, QStringLiteral("SUM(C4:C503)"));
    book.setFormula(s, kTotalRow, 4, QStringLiteral("SUM(D4:D503)"));
    book.setText(s, kTotalRow, 1, QString());
    book.setColumnsHidden(s, 1, lastColumn, false);
    if (perKind) {
        for (int c = 5; c <= 204; ++c) {
            const bool supply = c <= 104;
            book.setColumnWidth(s, c, c, (supply ? 3000.0 : 2500.0) / 256);
            // Both halves count kinds from 00 to 99: column 5 and column 105 are each headed 00.
            book.setText(s, 3, c, msg(supply ? 2954 : 7357)
                                      + QStringLiteral(" %1").arg(supply ? c - 5 : c - 105, 2, 10, QLatin1Char('0')));
            const QString letters = sheet::columnName(c);
            // Column 5 gives SUM(E4:E503) and column 204 gives SUM(GV4:GV503).
            book.setFormula(s, kTotalRow, c, QStringLiteral("SUM(") + letters + QStringLiteral("4:") + letters
                                                   + QStringLiteral("503)"));
        }
        fill(book, s, Area{4, 5, kLastEntryRow, 204}, kComputedColour);
    }
    book.setMaxColumn(s, lastColumn);
    book.setMaxRow(s, kTotalRow);
    // Protection was lifted at the start for the rewrite, and the locks set above hold only once
    // it is back.
    book.setSheetProtected(s, true);
}

void formatBoundListSheets(EstimateContext &estimate)
{
    const MinuteColumnLayout &columns = columnLayouts(estimate).MinuteColumns;
    for (const ListBinding &binding : listBindings(estimate)) {
        const MinuteColumnDescriptor &column = columns[size_t(binding.ordinal)];
        FormatEnvironmentListSheet(estimate, binding.sheet, column.ShownFieldName,
                                   titleOf(columns, column.SummaryDataOne), titleOf(columns, column.SummaryDataTwo));
    }
}

} // namespace kz
