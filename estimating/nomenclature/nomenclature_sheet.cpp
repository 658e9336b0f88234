/*
 * Prepares the minute grid's sheet for the nomenclature's rows and finishes it around them:
 * clearing, grid lines, frame, group headings, hidden rows, and a copy kept in temporary files.
 * The steps pass information through the sheet itself: a row heading "." marks a sub-total, and
 * column 2 tells which rows to hide. Headings must therefore be added before the visibility step,
 * which empties the row headings and ends by protecting the sheet. Saving and reloading use two
 * files per estimate slot and the last column kept in the nomenclature state.
 */
#include "nomenclature_sheet.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "platform/sheet/workbook.h"
#include "platform/sys/durable_files.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace kz {

using sheet::Area;
using sheet::CellFormat;

namespace {

constexpr int kSheet = kMinuteSheet;
// The bounds used for ranges over whole rows and columns. The grid lines stop one row earlier, at
// 65535.
constexpr int kLastSheetColumn = 256;
constexpr int kLastSheetRow = 65536;
constexpr sheet::Border kThin{1, 0xff000000u};
constexpr QRgb kGridLineGrey = 0xff888888u;

// Changes the borders only; the fill, font and alignment of the cells stay.
void frameRow(sheet::Workbook &book, int row)
{
    book.changeFormat(kSheet, Area{row, 1, row, kLastSheetColumn},
                      [](CellFormat &f) { f.left = f.right = f.top = f.bottom = kThin; });
}

// The heading of a group from its sub-total's text: from the kind's number
// on ("03 - Name"), else what follows ":", else the whole text.
QString headingOfSubTotal(const QString &text)
{
    // The three characters before the dash are two digits and a blank. In "Total Clé 01 -
    // Matériaux" the dash is at 13, so the text from 10 on is kept: "01 - Matériaux". A dash
    // nearer the start has no room for a number before it.
    const int dash = int(text.indexOf(QLatin1Char('-')));
    if (dash >= 3)
        return text.mid(dash - 3).trimmed();
    const int colon = int(text.indexOf(QLatin1Char(':')));
    if (colon >= 0)
        return text.mid(colon + 1).trimmed();
    return text;
}

// Removes the sub-total word from a heading that still has it: "Total Clé Arnaud" becomes "Clé
// Arnaud". A heading already cut at its dash does not start with that word and is returned
// unchanged.
QString headingLabel(const QString &pending, const QString &subTotalText)
{
    // An empty word would match any text, so it is excluded. The 15 blanks let a word ending in
    // blanks match a heading that lacks them; mid() past the end then gives an empty text.
    if (!subTotalText.isEmpty() && pending.leftJustified(pending.size() + 15).startsWith(subTotalText))
        return pending.mid(subTotalText.size()).trimmed();
    return pending;
}

// Enlarges the size the cell already has, so a second call on the same cell would enlarge it
// again. Callers reset the row's format first.
void writeHeading(sheet::Workbook &book, int row, int descriptionColumn, const QString &label)
{
    book.setText(kSheet, row, descriptionColumn, label);
    const int size = book.defaultFont().size;
    book.changeFormat(kSheet, Area{row, descriptionColumn, row, descriptionColumn}, [size](CellFormat &f) {
        f.horizontal = sheet::HorizontalAlignment::Center;
        f.vertical = sheet::VerticalAlignment::Center;
        f.wrapText = true;
        // Half as large again: 10 becomes 15. The workbook's default size serves where the cell
        // has none.
        f.fontSize = (f.fontSize > 0 ? f.fontSize : size) * 3 / 2;
    });
}

// A heading is one line of the headings file: its own line breaks (a caption
// on two lines) are written as "\n", a backslash as "\\".
QString headingLine(const QString &heading)
{
    // Backslashes come first; in the other order the backslash of a freshly written "\n" would be
    // doubled too.
    QString line = heading;
    return line.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

QString headingOfLine(const QString &line)
{
    // Undoes headingLine() in a single pass from left to right, so an escaped backslash followed
    // by an n is read as those two characters and not as a line break. A lone backslash at the end
    // is kept.
    QString heading;
    for (int k = 0; k < line.size(); ++k) {
        if (line.at(k) == QLatin1Char('\\') && k + 1 < line.size()) {
            ++k;
            heading += line.at(k) == QLatin1Char('n') ? QLatin1Char('\n') : line.at(k);
        } else {
            heading += line.at(k);
        }
    }
    return heading;
}

// At least two digits: 7 gives "07", 123 stays "123".
QString slotText(int slot)
{
    return QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
}

} // namespace

void PrepareNomenclatureSheet(sheet::Workbook &book)
{
    // The visibility step of an earlier rebuild left the sheet protected, so this is lifted before
    // anything is changed.
    book.setSheetProtected(kSheet, false);
    const int last = std::max(5, book.lastRow(kSheet));
    book.clearRange(kSheet, Area{1, 1, last, kLastSheetColumn}, sheet::ClearKind::Contents);
    // Reads the old row extent, which may reach beyond the data, and so has to come before
    // setMaxRow below.
    book.setRowsHidden(kSheet, 1, std::max(last, book.maxRow(kSheet)), false);
    // A "." left from earlier rows would be taken for a sub-total.
    for (int row = 1; row <= last; ++row)
        book.setRowHeading(kSheet, row, QString());
    book.setMaxRow(kSheet, 5);
    book.setRowsAutoHeight(kSheet, 1, kLastSheetRow, true);
}

void DrawNomenclatureGridLines(sheet::Workbook &book, const NomenclatureSettings &settings, int recordCount)
{
    if (!settings.NomShowGrid || settings.NomGroupTheRows == 2 || recordCount < 1)
        return;
    // Room for two rows per record, a line and its run row: 100 records give rows 1 to 200. What
    // lies beyond is left to ExtendNomenclatureGridLines.
    const int last = std::min(2 * recordCount, kLastSheetRow - 1);
    book.changeFormat(kSheet, Area{1, 1, last, kLastSheetColumn}, [](CellFormat &f) {
        f.bottom = sheet::Border{7, kGridLineGrey};
        f.top = sheet::Border{};
    });
}

void ExtendNomenclatureGridLines(sheet::Workbook &book, const NomenclatureSettings &settings, int recordCount,
                                 int lastUsedRow)
{
    if (!settings.NomShowGrid || settings.NomGroupTheRows == 2 || recordCount < 1)
        return;
    // The first row the drawing step did not reach, computed from the same bound: 3 records give
    // row 7. Both functions must keep the same formula, or rows would be skipped.
    const int first = std::min(2 * recordCount, kLastSheetRow - 1) + 1;
    const int last = std::min(lastUsedRow, kLastSheetRow - 1);
    if (last < first)
        return;
    book.changeFormat(kSheet, Area{first, 1, last, kLastSheetColumn}, [](CellFormat &f) {
        // These rows are already written, so a border they carry is kept.
        if (f.bottom.style == 0)
            f.bottom = sheet::Border{7, kGridLineGrey};
    });
}

// Sets the row extent, locks computed columns and draws the frame. It needs the final
// `lastUsedRow`, so it follows the writing of the rows.
void FinishNomenclatureSheet(EstimateContext &estimate, const NomenclatureSettings &settings, int lastUsedRow)
{
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const MinuteGridState &grid = minuteGridState(estimate);
    const ColumnLayouts &layouts = columnLayouts(estimate);
    const int lastData = book.lastRow(kSheet);
    int extent = 1;
    if (lastData < 1) {
        book.setMaxRow(kSheet, 1);
        book.changeFormat(kSheet, Area{1, 1, 1, kLastSheetColumn}, [](CellFormat &f) { f.locked = true; });
    } else {
        // With grid lines drawn, the extent ends at the last row the writer used; otherwise it
        // ends at the sheet's last row.
        extent = lastUsedRow > 1 && settings.NomShowGrid && settings.NomGroupTheRows != 2
                     ? std::max(lastUsedRow, 1)
                     : lastData;
        book.setMaxRow(kSheet, extent);
    }
    if (grid.ThereAreAddedColsInODBC == -1) {
        for (int field = MinuteField::FirstAddedField; field <= MinuteField::LastAddedField; ++field) {
            const int column = GetTheColFromField(grid, field);
            // Only added columns that are shown and have a formula are locked; one without a
            // formula keeps its state.
            if (column >= 1 && !layouts.MinuteColumns[size_t(field)].ColumnFormula.trimmed().isEmpty())
                book.changeFormat(kSheet, Area{1, column, extent, column}, [](CellFormat &f) { f.locked = true; });
        }
    }
    const int lastColumn = std::max(4, book.maxColumn(kSheet));
    const sheet::Border thick{5, 0xff000000u};
    // Thin sides everywhere first; the thick outline that follows replaces them along the edges.
    book.changeFormat(kSheet, Area{1, 1, extent, lastColumn}, [](CellFormat &f) { f.left = f.right = kThin; });
    book.changeFormat(kSheet, Area{1, 1, 1, lastColumn}, [thick](CellFormat &f) { f.top = thick; });
    book.changeFormat(kSheet, Area{extent, 1, extent, lastColumn}, [thick](CellFormat &f) { f.bottom = thick; });
    book.changeFormat(kSheet, Area{1, 1, extent, 1}, [thick](CellFormat &f) { f.left = thick; });
    book.changeFormat(kSheet, Area{1, lastColumn, extent, lastColumn}, [thick](CellFormat &f) { f.right = thick; });
}

void AddNomenclatureHeadings(sheet::Workbook &book, int descriptionColumn, const QString &subTotalText,
                             QRgb buttonFace, bool rowsLeftFree)
{
    if (descriptionColumn < 4)
        return;
    QString pending;
    bool subTotalMet = false;
    // Goes upwards, so inserted rows only move those already handled. With sub-totals at rows 3
    // and 5, the second group's heading goes to row 5 below a spacer at 4; the top insertion then
    // shifts both down by one.
    for (int row = book.lastRow(kSheet); row >= 1; --row) {
        if (book.rowHeading(kSheet, row) != QLatin1String("."))
            continue;
        if (subTotalMet) {
            // The heading of the group below this sub-total, after a white spacer.
            if (!rowsLeftFree) {
                book.insertRows(kSheet, row + 1, 2);
                book.setMaxRow(kSheet, book.maxRow(kSheet) + 2);
            }
            // The same two rows in both modes, whether just inserted or left free by the writer.
            const int heading = row + 2, spacer = row + 1;
            book.setFormat(kSheet, Area{spacer, 1, heading, kLastSheetColumn}, CellFormat{});
            writeHeading(book, heading, descriptionColumn, headingLabel(pending, subTotalText));
            frameRow(book, heading);
            book.changeFormat(kSheet, Area{spacer, 1, spacer, kLastSheetColumn}, [](CellFormat &f) {
                f.top = f.bottom = kThin;
                f.left = f.right = sheet::Border{};
                f.pattern = 1;
                f.patternForeground = f.patternBackground = 0xffffffffu;
            });
        }
        // Set after its use above: at the next sub-total upwards it names the group below, and
        // after the loop the first group.
        pending = headingOfSubTotal(book.text(kSheet, row, descriptionColumn));
        subTotalMet = true;
    }
    // Without a sub-total there is no group to name, and the sheet stays as it was.
    if (!subTotalMet)
        return;
    if (!rowsLeftFree) {
        // Done after the loop, since it moves every row down.
        book.insertRows(kSheet, 1, 1);
        book.setMaxRow(kSheet, book.maxRow(kSheet) + 1);
    }
    book.setFormat(kSheet, Area{1, 1, 1, kLastSheetColumn}, CellFormat{});
    book.changeFormat(kSheet, Area{1, 1, 1, kLastSheetColumn}, [buttonFace](CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = f.patternBackground = buttonFace;
        f.bold = true;
        f.fontColor = 0xff000000u;
        f.locked = true;
        f.horizontal = sheet::HorizontalAlignment::Center;
        f.vertical = sheet::VerticalAlignment::Center;
        f.wrapText = true;
    });
    frameRow(book, 1);
    book.changeFormat(kSheet, Area{2, 1, 2, kLastSheetColumn}, [](CellFormat &f) { f.top = kThin; });
    writeHeading(book, 1, descriptionColumn, headingLabel(pending, subTotalText));
}

void ApplyNomenclatureVisibility(sheet::Workbook &book, int NomGroupTheRows)
{
    // Every row is as high as what it shows, the heading rows inserted
    // after the lines and a grid read back from its layout file alike.
    book.setRowsAutoHeight(kSheet, 1, kLastSheetRow, true);
    const int last = book.lastRow(kSheet);
    for (int row = 1; row <= last; ++row) {
        book.setRowHeading(kSheet, row, QString());
        const QString mark = book.text(kSheet, row, 2);
        // In mode 0 only rows marked HIDEME go. In the other modes any row with an entry in column
        // 2 goes, which includes the lines with their task codes.
        const bool hide = NomGroupTheRows == 0 ? mark == QLatin1String("HIDEME") : !mark.isEmpty();
        if (hide)
            book.setRowsHidden(kSheet, row, row, true);
    }
    book.setSheetProtected(kSheet, true);
}

QString nomenclatureWorkbookFile(int slot)
{
    return TempPath + QStringLiteral("KZNOMT") + slotText(slot) + QStringLiteral(".TMP");
}

QString nomenclatureHeadingsFile(int slot)
{
    return TempPath + QStringLiteral("KZNOMZ") + slotText(slot) + QStringLiteral(".TMP");
}

// Saves both files or reports failure. The workbook file is removed when the headings cannot be
// written, because reloading takes its presence as the sign of a saved layout.
bool SaveNomenclatureLayout(EstimateContext &estimate)
{
    const int slot = estimate.QuotationID();
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    if (book.write(nomenclatureWorkbookFile(slot), sheet::FileType::Workbook) != sheet::SheetError::None) {
        QFile::remove(nomenclatureWorkbookFile(slot));
        return false;
    }
    QSaveFile headings(nomenclatureHeadingsFile(slot));
    if (!headings.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QFile::remove(nomenclatureWorkbookFile(slot));
        return false;
    }
    QTextStream out(&headings);
    const int lastColumn = book.maxColumn(kSheet);
    for (int column = 4; column <= lastColumn; ++column)
        out << headingLine(book.columnHeading(kSheet, column)) << '\n';
    // The stream keeps text in its own buffer, which must reach the file before the commit.
    out.flush();
    if (!sys::commitChecked(headings)) {
        QFile::remove(nomenclatureWorkbookFile(slot));
        return false;
    }
    // Recorded only once both files are written; reloading restores the column extent from it.
    nomenclatureState(estimate).TheSavedLastColInNOM = lastColumn;
    return true;
}

bool ReloadNomenclatureLayout(EstimateContext &estimate)
{
    const int slot = estimate.QuotationID();
    // Leaves before the grid is touched when nothing was saved.
    if (!QFile::exists(nomenclatureWorkbookFile(slot)))
        return false;
    BindToODBC(estimate);
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    if (book.read(nomenclatureWorkbookFile(slot)) != sheet::SheetError::None) {
        // The grid is bound again, so that it is not left as the failed read made it.
        BindToODBC(estimate);
        return false;
    }
    book.setMaxRow(kSheet, std::max(1, book.lastRow(kSheet)));
    const int lastColumn = nomenclatureState(estimate).TheSavedLastColInNOM;
    // Has to come before the headings, whose loop runs up to the column extent.
    if (lastColumn >= 4)
        book.setMaxColumn(kSheet, lastColumn);
    QFile headings(nomenclatureHeadingsFile(slot));
    // A missing headings file is no failure, and a short one leaves the remaining columns'
    // headings as they are.
    if (headings.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&headings);
        for (int column = 4; column <= book.maxColumn(kSheet) && !in.atEnd(); ++column)
            book.setColumnHeading(kSheet, column, headingOfLine(in.readLine()));
    }
    return true;
}

// Files that do not exist are no problem, as the results of the removals are not used.
void RemoveNomenclatureLayout(int slot)
{
    QFile::remove(nomenclatureWorkbookFile(slot));
    QFile::remove(nomenclatureHeadingsFile(slot));
}

} // namespace kz
