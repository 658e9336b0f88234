/*
 * Builds the spreadsheet view of a report: the task tree on sheet 1, with the profile's header
 * block above it and the profile's own columns beside it, and sheets of the expenses workbook
 * behind it. RefreshSpreadsheetEdition drives the work on two workbooks read from disk, and its
 * order matters: formulas and line sums are filled first, then recalculated, then rolled up into
 * subtotals, and rows below the chosen level are removed last. The task code copied into column 51
 * links these steps, since both the depths and the level filter are read from it.
 * ShowExpensesWorkbook is a separate path that replaces the whole view with the expenses workbook.
 */
#include "spreadsheet_edition.h"
#include "bill_sheet.h"
#include "special_columns.h"

#include "common/message_table.h"
#include "common/report_hand_off_format.h"
#include "common/text_helpers.h"
#include "platform/sheet/cell_address.h"

#include <algorithm>
#include <array>

namespace kz::report {

namespace {

using sheet::Area;
using sheet::Workbook;

// Sheet 1 is meant in two different workbooks: kView is the tree sheet of the view, kLayout the
// column layout of the profile.
constexpr int kView = 1;
constexpr int kLayout = 1;
constexpr int kSettings = 2;
constexpr int kEditionSheets = 9;
// The codes sit beyond column 50 because columns 10 to 50 belong to the profile. Column 51 serves
// the depths and the level filter here, and column 110 serves the special columns.
constexpr int kTaskCodeColumn = 51;
constexpr int kSecondCodeColumn = 52;
constexpr int kThirdCodeColumn = 110;
constexpr int kTaskCodeLength = 16;
constexpr int kLastProfileColumn = 50;
constexpr int kHiddenWidthTwips = 50;
constexpr double kTwipsPerCharacter = 105; // the sheet view's 7 pixels of 15 twips

// From here to kNoProfileFormat the numbers are keys for msg(). Some of the texts are compared
// with cells of the layout, so a profile's codes are recognised only when they match the language
// table in use.
constexpr int kWorkbookNotLoaded = 9593;
constexpr int kTreeSheetName = 1023;
constexpr int kFolderName = 2426;
constexpr int kFileName = 2427;
constexpr int kSituationName = 7504;
constexpr int kTypedColumn = 2944;
constexpr int kEmptyColumn = 4463;
constexpr int kTotalled = 6333;
constexpr int kNoProfileFormat = 1450;
constexpr int kExpensesSheetsToDrop = 10; // sheets 10 to 19 of a loaded expenses workbook

bool readHandOffWorkbook(Workbook &book, const QString &path, QString &failure)
{
    const sheet::SheetError error = book.read(path);
    if (error == sheet::SheetError::None)
        return true;
    failure = msg(kWorkbookNotLoaded).arg(path).arg(int(error));
    return false;
}

// A column counts as shut when it is hidden or almost without width: at 105 twips per character
// the limit of 50 twips is about 0.48 of a character.
bool shut(const Workbook &book, int sheet, int column)
{
    return book.isColumnHidden(sheet, column) || book.columnWidth(sheet, column) * kTwipsPerCharacter <= kHiddenWidthTwips;
}

// Makes a formula string literal, in which an inner quote is written twice: a"b becomes "a""b".
QString quoted(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// The names the edition's formulas may use, in both workbooks: the
// estimate's file name and folder, whether it is a situation, and the
// estimate's variables.
void defineEditionNames(Workbook &book, const ReportHandOff &handOff)
{
    // Names are deleted from the last to the first, so that a deletion does not shift the index of
    // one still to be visited.
    for (int n = book.nameCount(); n >= 1; --n)
        book.deleteName(book.nameAt(n));
    const QString path = handOff.DisplayFileName;
    // The cut is the last separator of either style. Without one it is -1, so the file name is the
    // whole path and the folder an empty string; "jobs/Villa.DEV" gives "Villa.DEV" and "jobs/".
    const int cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    book.defineName(msg(kFileName), quoted(path.mid(cut + 1)));
    book.defineName(msg(kFolderName), quoted(path.left(cut + 1)));
    book.defineName(msg(kSituationName), handOff.SituationEstimate ? QStringLiteral("-1") : QStringLiteral("0"));
    // Names and values are read with one index, so EnvVarValues must be at least as long as
    // EnvVarNames.
    for (size_t n = 0; n < handOff.EnvVarNames.size(); ++n) {
        const QString name = handOff.EnvVarNames[n].trimmed();
        if (name.isEmpty())
            continue;
        QString value = handOff.EnvVarValues[n];
        if (!handOff.DecimalSeparator.isEmpty() && handOff.DecimalSeparator != QLatin1String("."))
            value.replace(handOff.DecimalSeparator, QStringLiteral("."));
        bool number = false;
        value.trimmed().toDouble(&number);
        book.defineName(name, number ? value.trimmed() : quoted(value));
    }
}

void copyRowsAndColumns(const Workbook &from, int fromSheet, Workbook &to, int toSheet, int rows, int columns)
{
    for (int row = 1; row <= rows; ++row) {
        to.setRowHeight(toSheet, row, row, from.rowHeight(fromSheet, row));
        to.setRowsHidden(toSheet, row, row, from.isRowHidden(fromSheet, row));
    }
    for (int column = 1; column <= columns; ++column) {
        to.setColumnWidth(toSheet, column, column, from.columnWidth(fromSheet, column));
        to.setColumnsHidden(toSheet, column, column, from.isColumnHidden(fromSheet, column));
    }
}

// Sheets 3 to 9 of the expenses workbook as sheets 2 to 8 of the view.
void copyExpensesSheets(const Workbook &expenses, Workbook &view)
{
    // The target is one sheet lower than the source because sheet 1 of the view is kept for the
    // tree. The caller must have brought the view to its nine sheets beforehand.
    for (int source = 3; source <= 9 && source <= expenses.sheetCount(); ++source) {
        const int target = source - 1;
        view.setSheetProtected(target, false);
        view.clearRange(target, Area{1, 1, sheet::kMaxRows, sheet::kMaxColumns}, sheet::ClearKind::All);
        int rows = std::max(1, expenses.lastRow(source));
        const int columns = std::max(1, expenses.lastColumn(source));
        // A sheet reported as used down to the last possible row is copied for its first 3000
        // rows, which bounds the copy and the row loop that follows.
        if (rows == sheet::kMaxRows)
            rows = 3000;
        const Area range{1, 1, rows, columns};
        // Pasting values and then formats carries the results but no formulas, so nothing in the
        // view refers back to the expenses workbook.
        view.copyRange(expenses, source, range, target, 1, 1, sheet::PasteKind::Values);
        view.copyRange(expenses, source, range, target, 1, 1, sheet::PasteKind::Formats);
        copyRowsAndColumns(expenses, source, view, target, rows, columns);
        view.setSheetName(target, expenses.sheetName(source));
        view.setMaxRow(target, std::max(1, expenses.lastRow(source)));
        view.setMaxColumn(target, std::max(1, expenses.lastColumn(source)));
        // Cells are locked before protection is turned on, since protection acts on locked cells.
        view.changeFormat(target, range, [](sheet::CellFormat &f) { f.locked = true; });
        view.setSheetProtected(target, true);
    }
}

void thinBottomBorder(Workbook &view, int row, int lastColumn)
{
    view.changeFormat(kView, Area{row, 1, row, std::max(1, lastColumn)},
                      [](sheet::CellFormat &f) { f.bottom = sheet::Border{1, 0xff000000}; });
}

} // namespace

// The file is read into a local workbook first, so a failed read returns with the view unchanged
// and the reason in `failure`.
bool ShowExpensesWorkbook(Workbook &view, int sheetIndex, QString &failure)
{
    Workbook loaded;
    if (!readHandOffWorkbook(loaded, reportEnvironmentWorkbookPath(), failure))
        return false;
    // The count is cut to the sheets that exist: with 12 sheets, 12 - 10 + 1 = 3 are deleted,
    // sheets 10 to 12.
    if (loaded.sheetCount() >= kExpensesSheetsToDrop)
        loaded.deleteSheets(kExpensesSheetsToDrop, std::min(10, loaded.sheetCount() - kExpensesSheetsToDrop + 1));
    // The index is checked after the deletion, against the sheets that remain; one out of range
    // falls back to sheet 1.
    if (sheetIndex < 1 || sheetIndex > 37 || sheetIndex > loaded.sheetCount())
        sheetIndex = 1;
    view.fromBytes(loaded.toBytes());
    view.setCurrentSheet(sheetIndex);
    for (int sheet = 1; sheet <= view.sheetCount(); ++sheet)
        view.setSheetProtected(sheet, true);
    view.setAutoRecalc(true);
    return true;
}

// Entry i describes row firstRow + i. A row whose code is not 16 characters long gets 0, which
// rollUpSubtotals skips, and an empty range gives an empty list.
std::vector<int> taskDepths(const Workbook &view, int firstRow, int dataEnd)
{
    std::vector<int> depths(size_t(std::max(0, dataEnd - firstRow + 1)), 0);
    for (int row = firstRow; row <= dataEnd; ++row) {
        const QString code = view.text(kView, row, kTaskCodeColumn);
        if (code.size() == kTaskCodeLength)
            depths[size_t(row - firstRow)] = TaskIndexDepth(code);
    }
    return depths;
}

// Walks the rows from the bottom up, so that children are summed before their parent is reached.
// For a task of depth 1, a child of quantity 3 and two grandchildren of 10 and 20, sums[3] reaches
// 30, the child becomes 30 * 3 = 90 and the top row 90. Rows that receive a subtotal are flagged
// in `subtotalRows`, which must be as long as `depths` and gathers flags over several calls.
void rollUpSubtotals(Workbook &view, int column, int firstRow, const std::vector<int> &depths,
                     std::vector<bool> &subtotalRows)
{
    std::array<double, 10> sums{};
    int previous = 0;
    for (int index = int(depths.size()) - 1; index >= 0; --index) {
        const int depth = depths[size_t(index)];
        // The limit of 8 keeps depth + 1 inside the ten sums. A skipped row leaves `previous`
        // alone, so a row without a code does not break a family apart.
        if (depth < 1 || depth > 8)
            continue;
        const int row = firstRow + index;
        // Being shallower than the last task met below means that this row has children. A depth
        // of 1 takes their plain sum; a deeper row multiplies it by its quantity in column 4.
        if (depth < previous) {
            const double children = sums[size_t(depth + 1)];
            view.setNumber(kView, row, column, depth == 1 ? children : children * view.number(kView, row, 4));
            subtotalRows[size_t(index)] = true;
            // The children's sum is emptied once used, or the next parent further up would count
            // them again.
            sums[size_t(depth + 1)] = 0;
        }
        previous = depth;
        sums[size_t(depth)] += view.number(kView, row, column);
    }
}

// Returns the new last data row. Codes hold two characters per level, so the eighth level is the
// deepest and a level outside 1 to 7 removes nothing.
int filterByLevel(Workbook &view, int firstRow, int dataEnd, int level)
{
    if (level < 1 || level > 7 || dataEnd < firstRow)
        return dataEnd;
    const int lastColumn = std::max(1, view.lastColumn(kView));
    // At level 1 the first row alone is kept, and the rows under it are cleared rather than
    // deleted.
    if (level == 1) {
        if (dataEnd > firstRow)
            view.clearRange(kView, Area{firstRow + 1, 1, dataEnd, sheet::kMaxColumns}, sheet::ClearKind::All);
        thinBottomBorder(view, firstRow, lastColumn);
        return firstRow;
    }
    // Rows deeper than the level go; the rows below close up.
    const auto deeper = [&](int row) {
        const QString code = view.text(kView, row, kTaskCodeColumn);
        if (code.size() != kTaskCodeLength)
            return false;
        // A task is deeper when something other than 0 follows its first 2 * level characters. At
        // level 2, 0101020000000000 goes and 0102000000000000 stays.
        const QString tail = code.right(kTaskCodeLength - 2 * level);
        return std::any_of(tail.begin(), tail.end(), [](QChar c) { return c != QLatin1Char('0'); });
    };
    int removed = 0;
    // Working upwards, each run of neighbouring deeper rows is deleted in one call, and the rows
    // still to be tested keep their numbers.
    for (int row = dataEnd; row >= firstRow;) {
        if (!deeper(row)) {
            --row;
            continue;
        }
        int first = row;
        while (first - 1 >= firstRow && deeper(first - 1))
            --first;
        view.deleteRows(kView, first, row - first + 1);
        removed += row - first + 1;
        row = first - 1;
    }
    if (removed == 0)
        return dataEnd;
    const int last = dataEnd - removed;
    thinBottomBorder(view, last, lastColumn);
    return last;
}

namespace {

// The special data columns of the profile filled from the detail lines of
// each task, as the bill fills them: the rows carry their task code in
// column 110 as the bill's rows do (copied there with the data), and the
// row of the quotation's tree each stands for is its own less the header.
void substituteLineFields(Workbook &view, const Workbook &profile, const Workbook &scratch,
                          const ReportHandOff &handOff, const ReportSettings &settings, db::Database &estimate,
                          int first, int dataLast)
{
    if (settings.OnlyExpensesWorkbook || dataLast < first || profile.sheetCount() < kLayout)
        return;
    const SpecialColumns special = ReadSpecialColumns(profile);
    if (!special.SpecialColumnsDefined)
        return;
    // The tree's data start at row 3 of the scratch sheet, so the first view row stands for 3.
    // With four header rows `first` is 5, and view row 7 points to tree row 5. The column is
    // needed by ComputeSpecialColumns alone and is emptied after it.
    for (int row = first; row <= dataLast; ++row)
        view.setNumber(kView, row, kTreeRowColumn, row - first + 3);
    ComputeSpecialColumns(special, view, scratch, handOff, settings, estimate);
    view.clearRange(kView, Area{first, kTreeRowColumn, dataLast, kTreeRowColumn}, sheet::ClearKind::Contents);
}

} // namespace

// Returns false with `failure` set if either workbook cannot be read. `profile` is changed too, as
// it receives the edition's names, and `scratch` is left holding the quotation. `estimate` and
// `settings` are optional, but the special columns are filled only when both are given.
bool RefreshSpreadsheetEdition(Workbook &view, Workbook &profile, Workbook &scratch, const ReportHandOff &handOff,
                               int level, SpreadsheetEdition &edition, QString &failure, db::Database *estimate,
                               const ReportSettings *settings)
{
    edition = SpreadsheetEdition();
    // Both hand-off workbooks first: a missing one leaves the view as it was.
    Workbook expenses;
    if (!readHandOffWorkbook(expenses, reportEnvironmentWorkbookPath(), failure))
        return false;
    expenses.setAutoRecalc(false);
    if (!readHandOffWorkbook(scratch, reportWorkbookPath(), failure))
        return false;
    scratch.setAutoRecalc(false);
    PrepareSourceBook(scratch);

    // The header block is what the layout holds from row 7 down: a last row of 10 gives four
    // header rows, and the data then start at row 5.
    const int headerRows = profile.sheetCount() >= kLayout ? std::max(0, profile.maxRow(kLayout) - 6) : 0;
    edition.HeaderRows = headerRows;
    view.setAutoRecalc(false);

    // The names are defined before the typed formulas are entered further down, since those
    // formulas may refer to them.
    defineEditionNames(view, handOff);
    defineEditionNames(profile, handOff);
    if (view.sheetCount() < kEditionSheets)
        view.insertSheets(view.sheetCount() + 1, kEditionSheets - view.sheetCount());
    copyExpensesSheets(expenses, view);

    // Two ends are kept: the sheet's set number of rows, used for formats and borders, and its
    // last used row, used for data and formulas. Both are at least 3, the first data row. With
    // four header rows, quotation row 20 lands on view row 20 + 4 - 2 = 22.
    const int quotationLast = std::max(3, scratch.maxRow(1));
    const int quotationUsed = std::max(3, scratch.lastRow(1));
    int dataEnd = quotationLast + headerRows - 2;
    const int first = headerRows + 1;

    view.setSheetName(kView, msg(kTreeSheetName));
    view.setCurrentSheet(kView);
    view.setSheetProtected(kView, false);
    view.clearRange(kView, Area{1, 1, sheet::kMaxRows, sheet::kMaxColumns}, sheet::ClearKind::All);
    for (int sheet = 3; sheet <= view.sheetCount() && sheet <= kEditionSheets; ++sheet) {
        if (view.lastRow(sheet) > 0) {
            view.setMaxRow(sheet, std::min(sheet::kMaxRows, view.lastRow(sheet) + 1));
            view.setMaxColumn(sheet, std::min(sheet::kMaxColumns, view.lastColumn(sheet) + 1));
        } else {
            view.setMaxRow(sheet, 25);
            view.setMaxColumn(sheet, 10);
        }
        view.setSheetProtected(sheet, true);
    }
    if (view.sheetCount() >= kEditionSheets && view.lastRow(kEditionSheets) == 0) {
        view.setMaxRow(kEditionSheets, 25);
        view.setMaxColumn(kEditionSheets, 10);
    }

    // The profile's own columns: a typed formula (kept as " =...") filled
    // down the data rows, references moving as a copy moves them.
    const int dataLast = quotationUsed + headerRows - 2;
    for (int column = 10; column <= kLastProfileColumn && profile.sheetCount() >= kLayout; ++column) {
        const QString code = profile.text(kLayout, 2, column);
        if (code == msg(kTypedColumn)) {
            const QString text = profile.text(kLayout, 3, column).trimmed();
            if (text.startsWith(QLatin1Char('=')) && dataLast >= first) {
                // The formula is written as for row 3 and is moved to the first data row before
                // being copied down. mid(1, 255) drops the equals sign and keeps at most 255
                // characters.
                const QString formula = view.formulaMovedTo(text.mid(1, 255).trimmed(), 3, column, first, column);
                if (!formula.isEmpty() && view.setFormula(kView, first, column, formula) == sheet::SheetError::None
                    && dataLast > first) {
                    view.copy(kView, Area{first, column, first, column});
                    view.paste(kView, Area{first + 1, column, dataLast, column});
                }
            }
        }
        // A column is left out only when it is both coded as empty and shut, so an empty column
        // that is open still counts. As columns are met in rising order, the last one counted
        // stays in LastFormulaColumn.
        if (!(code == msg(kEmptyColumn) && shut(profile, kLayout, column))) {
            edition.FormulaColumnsInUse = true;
            edition.LastFormulaColumn = column;
        }
    }

    // The first-page block on top, then the quotation's rows.
    if (headerRows > 0) {
        view.copyRange(profile, kLayout, Area{7, 1, headerRows + 6, sheet::kMaxColumns}, kView, 1, 1);
        for (int row = 1; row <= headerRows; ++row) {
            view.setRowHeight(kView, row, row, profile.rowHeight(kLayout, row + 6));
            view.setRowsHidden(kView, row, row, profile.isRowHidden(kLayout, row + 6));
        }
    }
    if (quotationUsed >= 3) {
        const Area rows{3, 1, quotationUsed, 9};
        view.copyRange(scratch, 1, rows, kView, first, 1, sheet::PasteKind::Formats);
        view.copyRange(scratch, 1, rows, kView, first, 1, sheet::PasteKind::Values);
        // Column 10 of the scratch sheet goes to both 51 and 110, and column 14 to 52, since the
        // view's own columns 10 and 14 belong to the profile.
        for (const auto &[from, to] : {std::pair{10, kTaskCodeColumn}, std::pair{14, kSecondCodeColumn},
                                       std::pair{10, kThirdCodeColumn}})
            view.copyRange(scratch, 1, Area{3, from, quotationUsed, from}, kView, first, to, sheet::PasteKind::Values);
    }
    view.setMaxRow(kView, std::max(1, view.lastRow(kView)));
    const int columnLimit = std::max(1, profile.sheetCount() >= kLayout ? profile.lastColumn(kLayout) : 9);
    view.setMaxColumn(kView, columnLimit);

    // Column widths of the profile; the task codes hidden.
    for (int column = 1; column <= columnLimit && profile.sheetCount() >= kLayout; ++column) {
        if (shut(profile, kLayout, column)) {
            view.setColumnsHidden(kView, column, column, true);
        } else {
            view.setColumnsHidden(kView, column, column, false);
            view.setColumnWidth(kView, column, column, profile.columnWidth(kLayout, column));
        }
    }
    // The loop above may have shown this column if the layout reaches that far, so it is hidden
    // afterwards.
    view.setColumnsHidden(kView, kTaskCodeColumn, kTaskCodeColumn, true);

    if (dataEnd >= first) {
        // The price column's formats for the quantities and the profile's
        // columns, and the dotted line under each row: on the columns shown
        // (a hidden one is laid out again with the next refresh that shows it).
        const Area prices{first, 8, dataEnd, 8};
        for (int column : {5, 6})
            view.copyRange(view, kView, prices, kView, first, column, sheet::PasteKind::Formats);
        for (int column = 10; column <= columnLimit; ++column)
            if (!view.isColumnHidden(kView, column))
                view.copyRange(view, kView, prices, kView, first, column, sheet::PasteKind::Formats);
        // Visible columns are taken in unbroken runs to set a border once per run: with columns 3
        // and 4 hidden out of nine, the runs are 1 to 2 and 5 to 9. The last data row is left out
        // of the dotted line.
        for (int column = 1; column <= columnLimit && dataEnd - 1 >= first;) {
            if (view.isColumnHidden(kView, column)) {
                ++column;
                continue;
            }
            int last = column;
            while (last + 1 <= columnLimit && !view.isColumnHidden(kView, last + 1))
                ++last;
            view.changeFormat(kView, Area{first, column, dataEnd - 1, last},
                              [](sheet::CellFormat &f) { f.bottom = sheet::Border{4, qRgb(204, 204, 204)}; });
            column = last + 1;
        }
    }

    // The line sums must be in place before the recalculation and the subtotals below, which read
    // them.
    if (estimate && settings)
        substituteLineFields(view, profile, scratch, handOff, *settings, *estimate, first, dataLast);

    // Each profile column's own number format and alignment.
    const QString noFormat = msg(kNoProfileFormat);
    for (int column = 10; edition.FormulaColumnsInUse && column <= edition.LastFormulaColumn; ++column) {
        if (profile.isColumnHidden(kLayout, column) || dataEnd < first)
            continue;
        if (!noFormat.isEmpty() && profile.text(kLayout, 4, column).leftJustified(2, QLatin1Char(' ')).left(2) == noFormat)
            continue;
        const sheet::CellFormat sample = profile.format(kLayout, 4, column);
        // Only these five properties are taken from the sample in row 4, so the bottom border set
        // earlier survives.
        view.changeFormat(kView, Area{first, column, dataEnd, column}, [&](sheet::CellFormat &f) {
            f.numberFormat = sample.numberFormat;
            f.horizontal = sample.horizontal;
            f.wrapText = sample.wrapText;
            f.vertical = sample.vertical;
            f.orientation = sample.orientation;
        });
    }

    // Subtotals up the task tree, their rows in the font of their first cell.
    const std::vector<int> depths = taskDepths(view, first, std::max(first - 1, view.lastRow(kView)));
    std::vector<bool> subtotalRows(depths.size(), false);
    // Automatic recalculation is still off, so the typed formulas need this call before
    // rollUpSubtotals reads their values.
    view.recalc();
    std::vector<int> subtotalColumns;
    // With profile columns in use, those marked in row 5 of the layout are totalled, which may be
    // none. Otherwise column 5 is.
    if (edition.FormulaColumnsInUse) {
        for (int column = 10; column <= kLastProfileColumn; ++column)
            if (profile.text(kLayout, 5, column).contains(msg(kTotalled)))
                subtotalColumns.push_back(column);
    } else {
        subtotalColumns.push_back(5);
    }
    for (int column : subtotalColumns)
        rollUpSubtotals(view, column, first, depths, subtotalRows);
    for (size_t index = 0; index < subtotalRows.size(); ++index) {
        if (!subtotalRows[index])
            continue;
        const int row = first + int(index);
        const sheet::CellFormat font = view.format(kView, row, 1);
        view.changeFormat(kView, Area{row, 2, row, std::max(2, columnLimit)}, [&](sheet::CellFormat &f) {
            f.fontName = font.fontName;
            f.fontSize = font.fontSize;
            f.bold = font.bold;
            f.italic = font.italic;
            f.underline = font.underline;
            f.strikeOut = font.strikeOut;
            f.fontColor = font.fontColor;
        });
    }

    // Filtering follows the subtotals because the deeper rows supply the sums. It also shifts
    // rows, so `depths` and `subtotalRows` no longer match the sheet from here on.
    dataEnd = filterByLevel(view, first, dataEnd, level);
    edition.LastSheetRow = view.lastRow(kView);
    if (dataEnd >= first)
        view.changeFormat(kView, Area{first, 2, dataEnd, 2}, [](sheet::CellFormat &f) {
            f.horizontal = sheet::HorizontalAlignment::Left;
            f.wrapText = true;
            f.vertical = sheet::VerticalAlignment::Bottom;
        });
    view.setMaxRow(kView, std::max(1, dataEnd));
    // When the layout ends before column 51 this empties the task codes as well, so it has to come
    // after the filter that reads them.
    if (columnLimit < sheet::kMaxColumns && dataEnd >= 1)
        view.clearRange(kView, Area{1, columnLimit + 1, dataEnd, sheet::kMaxColumns}, sheet::ClearKind::Contents);
    view.setColumnsHidden(kView, kTaskCodeColumn, kTaskCodeColumn, true);

    // The pictures of the profile's first page, six rows up.
    for (const sheet::DrawnObject &object : view.objects(kView))
        view.deleteObject(kView, object.id);
    if (profile.sheetCount() >= kLayout)
        for (sheet::DrawnObject object : profile.objects(kLayout)) {
            // Rows are held at 1 or more, and the bottom never rises above the top: a picture from
            // row 3 to row 9 ends up from row 1 to row 3.
            object.row1 = std::max(1.0, object.row1 - 6);
            object.row2 = std::max(object.row1, object.row2 - 6);
            view.addObject(kView, object);
        }
    view.setFrozenPanes(kView, 0, 0);

    view.changeFormat(kView, Area{1, 1, std::max(1, dataEnd), columnLimit}, [](sheet::CellFormat &f) { f.locked = true; });
    view.setSheetProtected(kView, true);
    view.setAutoRecalc(true);
    view.recalc();
    // The sheet to open is stored in row 105, column 1 of the profile's second sheet. A number
    // that matches no sheet of the view opens the tree.
    int active = profile.sheetCount() >= kSettings ? int(profile.number(kSettings, 105, 1)) : 0;
    if (active < 1 || active > view.sheetCount())
        active = 1;
    view.setCurrentSheet(active);
    edition.DataEnd = dataEnd;
    return true;
}

} // namespace kz::report
