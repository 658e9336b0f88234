/*
 * Builds a printable copy of minute or nomenclature rows in a shared buffer workbook and sends it
 * to the printer. printMinute settles what to print, has CopyMinuteRowsToBuffer fill the buffer,
 * then asks for the orientation, lays out the page and prints. The copy works in a fixed order:
 * cells, headings and shape first, then column removal, then widths, and row heights last, since
 * each step relies on the one before. Buffer row 1 is the heading, so grid row `firstRow` lands in
 * row 2. Whether or not anything was printed, once the copy was attempted the buffer is emptied,
 * its page set-up restored and the grid reloaded.
 */
#include "minute_print.h"

#include "minute_cursor.h"
#include "minute_edit_menu.h"
#include "minute_grid.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/workbook_files.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "platform/bar/command_bar.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/cell_format.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/fitted_sizes.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace kz {

namespace {

constexpr int kBufferSheet = 1;
// With the heading row added, a full copy takes 65536 rows.
constexpr int kLastPrintedRow = 65535;
constexpr int kGridColumns = 256;
// Below these the grid shows nothing of a row or a column.
constexpr double kLowestRowTwips = 50;
// About 0.39 of a character.
constexpr double kNarrowestColumn = 100.0 / 256.0; // characters

// A total row has an empty column 2 and the text of message 6324 as its description. Without a
// description column (0) no row qualifies, so no task block can be found.
bool isTotalRow(const sheet::Workbook &grid, int row, int description)
{
    return grid.text(kMinuteSheet, row, 2).isEmpty() && description > 0
           && grid.text(kMinuteSheet, row, description) == msg(6324);
}

// The rows of the task block whose total row is the first one at or below
// `row`; nothing when no total row follows.
std::optional<sheet::Area> taskBlock(const sheet::Workbook &grid, int row, int description)
{
    const int lastRow = grid.maxRow(kMinuteSheet);
    // With total rows at 10 and 20, `row` 14 gives rows 11 to 20, while `row` 10 is itself a total
    // row and ends its own block.
    int total = std::max(1, row);
    while (total <= lastRow && !isTotalRow(grid, total, description))
        ++total;
    if (total > lastRow)
        return std::nullopt;
    // Stops on the previous block's total row, or at 0 when there is none, so `first + 1` is the
    // block's first row in both cases.
    int first = total - 1;
    while (first >= 1 && !isTotalRow(grid, first, description))
        --first;
    return sheet::Area{first + 1, 1, total, grid.maxColumn(kMinuteSheet)};
}

void frame(sheet::Workbook &buffer, const sheet::Area &area)
{
    buffer.changeFormat(kBufferSheet, area, [](sheet::CellFormat &format) {
        format.left.style = format.right.style = format.top.style = format.bottom.style = 1;
    });
}

void writeHeadingRow(const sheet::Workbook &grid, sheet::Workbook &buffer, const sheet::Area &range)
{
    // Captions are trimmed here; descriptionColumnOf trims the grid's caption in the same way to
    // find the column again.
    for (int k = 1; k <= range.columnCount(); ++k)
        buffer.setText(kBufferSheet, 1, k, grid.columnHeading(kMinuteSheet, range.firstColumn + k - 1).trimmed());
    const sheet::Area headings{1, 1, 1, range.columnCount()};
    buffer.changeFormat(kBufferSheet, headings, [](sheet::CellFormat &format) {
        format.horizontal = sheet::HorizontalAlignment::Center;
        format.vertical = sheet::VerticalAlignment::Center;
        format.wrapText = true;
    });
    frame(buffer, headings);
}

// The grid's columns: widths and hidden state; its hidden rows: hidden and empty.
void copyShape(const sheet::Workbook &grid, sheet::Workbook &buffer, const sheet::Area &range)
{
    // Buffer column k stands for grid column `firstColumn + k - 1`. This holds only until columns
    // are deleted, so the shape must be copied before that.
    for (int k = 1; k <= range.columnCount(); ++k) {
        const int column = range.firstColumn + k - 1;
        buffer.setColumnWidth(kBufferSheet, k, k, grid.columnWidth(kMinuteSheet, column));
        buffer.setColumnsHidden(kBufferSheet, k, k, grid.isColumnHidden(kMinuteSheet, column));
    }
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        if (!grid.isRowHidden(kMinuteSheet, row))
            continue;
        // The first copied row goes to row 2, under the heading: in a block starting at row 11,
        // row 13 becomes row 4.
        const int target = row - range.firstRow + 2;
        buffer.setRowsHidden(kBufferSheet, target, target, true);
        // Emptied as well as hidden, so that a hidden row's texts do not make an otherwise empty
        // column count as filled.
        buffer.clearRange(kBufferSheet, sheet::Area{target, 1, target, kGridColumns}, sheet::ClearKind::All);
    }
}

// Rows whose height follows what they show on screen (the nomenclature's)
// follow what they print: fitted to the printed columns, which the screen
// may not have drawn yet. The heading row too, when such rows are printed.
void fitAutomaticRowsToPrint(const sheet::Workbook &grid, sheet::Workbook &buffer, const sheet::Area &range)
{
    bool any = false;
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        if (!grid.isRowAutoHeight(kMinuteSheet, row) || grid.isRowHidden(kMinuteSheet, row))
            continue;
        const int target = row - range.firstRow + 2;
        buffer.setRowsAutoHeight(kBufferSheet, target, target, true);
        any = true;
    }
    // Without a visible automatic row there is nothing to fit, and the heading keeps the height
    // narrowColumnsToTheirTexts gave it.
    if (!any)
        return;
    buffer.setRowsAutoHeight(kBufferSheet, 1, 1, true);
    // Row count plus one, as the heading row comes before the copied rows.
    sheet::fitAutomaticRows(buffer, kBufferSheet, 1, range.rowCount() + 1);
}

// A printed column is as wide as its texts need, never wider than on
// screen: the grid keeps room for long designations a print need not carry
// onto every band. Its heading wraps, a word never cut.
void narrowColumnsToTheirTexts(sheet::Workbook &buffer, int lastRow)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (int column = 1; column <= buffer.lastColumn(kBufferSheet); ++column) {
        // The longest word of the heading sets the lowest width, since the heading may wrap only
        // between words.
        qsizetype longestWord = 0;
        for (const QString &word : buffer.text(kBufferSheet, 1, column).split(blanks, Qt::SkipEmptyParts))
            longestWord = std::max(longestWord, word.size());
        bool showsNothing = true;
        // Stops at the first filled cell. A column with no text below its heading is sized by the
        // heading alone.
        for (int row = 2; row <= lastRow && showsNothing; ++row)
            showsNothing = buffer.text(kBufferSheet, row, column).isEmpty();
        const double texts = showsNothing ? 0 : sheet::fittedColumnWidth(buffer, kBufferSheet, column, 2, lastRow);
        // For an empty column headed "Unit price" the longest word has 5 letters, so 6 characters
        // are needed. A column already narrower than that is left alone.
        const double needed = std::max(texts, double(longestWord + 1));
        if (needed < buffer.columnWidth(kBufferSheet, column))
            buffer.setColumnWidth(kBufferSheet, column, column, needed);
    }
    // Done after all widths are set, because the width decides over how many lines a heading
    // wraps.
    buffer.setRowsAutoHeight(kBufferSheet, 1, 1, true);
    sheet::fitAutomaticRows(buffer, kBufferSheet, 1, 1);
}

void dropInvisibleColumns(sheet::Workbook &buffer)
{
    // From right to left: a deletion shifts the columns after it, and those have already been
    // examined.
    for (int column = buffer.lastColumn(kBufferSheet); column >= 1; --column) {
        if (buffer.isColumnHidden(kBufferSheet, column) || buffer.columnWidth(kBufferSheet, column) < kNarrowestColumn)
            buffer.deleteColumns(kBufferSheet, column, 1);
    }
}

// The print question of whole rows: the selection only, the whole minute, or nothing.
enum class PrintChoice { Selection, Whole, Nothing };

// When there is nothing to choose, no question is put and the whole is printed. Any answer other
// than Yes or No, such as Cancel, prints nothing.
PrintChoice askWhatToPrint(bool asked, int question)
{
    if (!asked)
        return PrintChoice::Whole;
    switch (showMessage(msg(question), MessageIcon::Question, msg(3547), MessageButtons::YesNoCancel)) {
    case MessageAnswer::Yes:
        return PrintChoice::Selection;
    case MessageAnswer::No:
        return PrintChoice::Whole;
    default:
        return PrintChoice::Nothing;
    }
}

// Works on a copy of the sheet's set-up, so the print area and repeated heading row set by
// CopyMinuteRowsToBuffer are kept.
sheet::PageSetup minutePageSetup(sheet::PageSetup setup, bool portrait)
{
    setup.header = minutePrintHeader();
    setup.gridLines = false;
    setup.headings = false;
    setup.fitToPages = true;
    // One page across; the 1000 pages allowed downwards leave the height practically free.
    setup.fitWidth = 1;
    setup.fitHeight = 1000;
    setup.scale = 100;
    setup.landscape = !portrait;
    return setup;
}

// Empty when the task has no record; the title and the job name then leave the label out.
QString taskLabel(EstimateContext &estimate, const QString &task)
{
    db::Recordset row = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRLabel FROM WordProc WHERE WPRIndex = ?"), {task}, db::RecordsetType::Snapshot);
    return row.eof() ? QString() : row.value(0).toString().trimmed();
}

// The buffer's column headed by the description; 0 when it was left out.
int descriptionColumnOf(const sheet::Workbook &grid, const sheet::Workbook &buffer, int description)
{
    // The position in the grid no longer holds once columns were dropped from the buffer, so the
    // column is found by its caption. With two equal captions the leftmost one is taken, and an
    // empty caption matches nothing.
    if (description < 1)
        return 0;
    const QString heading = grid.columnHeading(kMinuteSheet, description).trimmed();
    for (int column = 1; column <= buffer.lastColumn(kBufferSheet); ++column)
        if (!heading.isEmpty() && buffer.text(kBufferSheet, 1, column) == heading)
            return column;
    return 0;
}

} // namespace

QString minutePrintJobName(const QString &estimatePath, const QString &taskLabel, bool nomenclature)
{
    // Only the last suffix is removed: "Villa.v2.est" gives "Villa.v2".
    const QString estimate = QFileInfo(estimatePath).completeBaseName();
    QString what = nomenclature ? QStringLiteral("Nomenclature") : QStringLiteral("Minute");
    if (!taskLabel.isEmpty())
        what += QLatin1Char(' ') + taskLabel;
    // A name a file can take: no folder separator nor characters the file
    // systems refuse.
    QString name = estimate.isEmpty() ? what : estimate + QStringLiteral(" - ") + what;
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    // For the estimate "Villa.est" and the label "B/1" the name is "Villa - Minute B_1".
    return name.replace(refused, QStringLiteral("_")).trimmed();
}

QString minutePrintTitle(const QString &estimatePath, const QString &taskLabel, bool nomenclature)
{
    // "Minute de" / "Nomenclature de" and the estimate's name, never its path.
    QString title = msg(nomenclature ? 5023 : 4672);
    const QString estimate = QFileInfo(estimatePath).completeBaseName();
    if (!estimate.isEmpty())
        title += QLatin1Char(' ') + estimate;
    if (!taskLabel.isEmpty())
        title += QStringLiteral(" - ") + taskLabel;
    return title;
}

sheet::PrintOptions minutePrintOptions(const QString &estimatePath, const QString &taskLabel, const QString &title,
                                       int descriptionColumn, bool nomenclature)
{
    sheet::PrintOptions options;
    options.fileName = estimatePath;
    options.documentName = minutePrintJobName(estimatePath, taskLabel, nomenclature);
    options.title = title;
    options.pageNumbers = true;
    options.minimumScale = sheet::kReadablePrintScale;
    // A short minute's bands of columns share the paper.
    options.stackedBands = true;
    // An estimate without a path gets no proposed file, as there is no folder to put it in.
    if (!estimatePath.isEmpty())
        options.proposedFile = QFileInfo(estimatePath).absoluteDir().filePath(options.documentName + QStringLiteral(".pdf"));
    // Repeats everything from the first printed column to the description; with 0 no column is
    // repeated.
    if (descriptionColumn > 0) {
        options.repeatedFirstColumn = 1;
        options.repeatedLastColumn = descriptionColumn;
    }
    return options;
}

bool CopyMinuteRowsToBuffer(EstimateContext &estimate, int activeRow, const sheet::Area *selection,
                            sheet::Workbook &buffer)
{
    const sheet::Workbook &grid = estimate.workbook(kMinuteWorkbook);
    // The nomenclature is printed whole, the minute by its open task.
    const std::optional<sheet::Area> block =
        estimate.view() == View::N
            ? std::optional<sheet::Area>(sheet::Area{1, 1, std::max(1, grid.maxRow(kMinuteSheet)), grid.maxColumn(kMinuteSheet)})
            : taskBlock(grid, activeRow, minuteGridState(estimate).ThePositionOfDescro);
    // Checked before the selection is considered: outside the nomenclature, printing selected rows
    // also needs a total row at or below `activeRow`.
    if (!block) {
        showMessage(msg(3884), MessageIcon::Exclamation);
        return false;
    }
    // A selection may have been drawn upwards or leftwards, so its corners are put in order before
    // they are limited.
    sheet::Area range = selection ? *selection : *block;
    if (range.firstRow > range.lastRow)
        std::swap(range.firstRow, range.lastRow);
    if (range.firstColumn > range.lastColumn)
        std::swap(range.firstColumn, range.lastColumn);
    // A whole-row selection reaches column 256; it is cut back to the columns the grid has.
    range.lastColumn = std::min(range.lastColumn, grid.maxColumn(kMinuteSheet));
    range.firstRow = std::max(range.firstRow, 1);
    range.lastRow = std::min(range.lastRow, kLastPrintedRow);

    buffer.clear();
    // Formats and values are pasted separately, so the buffer holds results and no formulas that
    // would refer to grid cells.
    buffer.copyRange(grid, kMinuteSheet, range, kBufferSheet, 2, 1, sheet::PasteKind::Formats);
    buffer.copyRange(grid, kMinuteSheet, range, kBufferSheet, 2, 1, sheet::PasteKind::Values);
    writeHeadingRow(grid, buffer, range);
    frame(buffer, sheet::Area{2, 1, range.rowCount() + 1, range.columnCount()});
    copyShape(grid, buffer, range);
    // Must follow copyShape, which counts columns from the start of the range. A selection keeps
    // the columns the user chose, unless they are hidden or too narrow.
    if (!selection)
        buffer.deleteColumns(kBufferSheet, 1, 3);
    dropInvisibleColumns(buffer);
    // Widths before heights: the automatic rows are fitted to the final widths of the columns that
    // remain.
    narrowColumnsToTheirTexts(buffer, range.rowCount() + 1);
    fitAutomaticRowsToPrint(grid, buffer, range);

    sheet::PageSetup setup = buffer.pageSetup(kBufferSheet);
    const int lastColumn = std::max(1, buffer.lastColumn(kBufferSheet));
    // Measured on the buffer after the deletions, and at least one cell even if nothing is left.
    setup.printAreas = {sheet::Area{1, 1, std::max(1, buffer.lastRow(kBufferSheet)), lastColumn}};
    setup.titleFirstRow = setup.titleLastRow = 1;
    buffer.setPageSetup(kBufferSheet, setup);
    return true;
}

QString minutePrintHeader()
{
    return QStringLiteral("Vazuziv V6") + QString(30, QLatin1Char(' ')) + msg(5201) + QString(20, QLatin1Char(' '))
           + msg(1920) + QLatin1Char(' ')
           + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

void printMinute(EstimateContext &estimate, MinuteEditGrid &grid)
{
    // Any cell edit is ended before the cursor, the selection and the rows are read.
    grid.endCellEdit();
    const int row = grid.activeRow(), column = grid.activeColumn();
    const sheet::Area selection = grid.selection();
    const bool nomenclature = estimate.view() == View::N;
    // In the minute, a cursor on a row with a line number below 1 prints nothing.
    if (!nomenclature && lineKeyOfRow(estimate.workbook(kMinuteWorkbook), row).line < 1)
        return;
    const WindowsDisabledGuard disabled;
    const bool wholeRows = selection.firstColumn == 1 && selection.lastColumn >= kGridColumns;
    const bool severalCells = selection.firstRow != selection.lastRow || selection.firstColumn != selection.lastColumn;
    // The nomenclature asks as soon as several cells are selected, the minute only for whole rows.
    // A smaller selection in the minute is ignored and the open task's block is printed.
    const PrintChoice choice = nomenclature ? askWhatToPrint(severalCells, 6081) : askWhatToPrint(wholeRows, 6082);
    if (choice == PrintChoice::Nothing)
        return;
    sheet::Workbook &buffer = bufferWorkbook(1);
    // Taken before the copy, which replaces the print area and title rows of this shared workbook.
    const sheet::PageSetup kept = buffer.pageSetup(kBufferSheet);
    const bool copied = CopyMinuteRowsToBuffer(estimate, row, choice == PrintChoice::Selection ? &selection : nullptr,
                                               buffer);
    const sheet::Workbook &minute = estimate.workbook(kMinuteWorkbook);
    const QString task = nomenclature ? QString() : taskLabel(estimate, lineKeyOfRow(minute, row).task);
    QString title = minutePrintTitle(grid.estimateFilePath(), task, nomenclature);
    if (nomenclature) {
        const bar::CommandBar *bar = mainCommandBar();
        // The nomenclature's title ends with the text of the tree selector; the text is empty when
        // the bar or the tool does not exist.
        const bar::Tool *branch = bar ? bar->tool(QStringLiteral("ID_SelectTheTree")) : nullptr;
        title += QStringLiteral(" - ") + (branch ? branch->text() : QString());
    }
    buffer.setName(title);
    // After a failed copy, whose message has already been shown, only the clean-up below runs.
    if (copied) {
        const QString orientation = grid.askOrientation(QStringLiteral("L")).toUpper();
        // Any answer but "P" or "L" abandons the print without a message.
        if (orientation == QLatin1String("P") || orientation == QLatin1String("L")) {
            buffer.setPageSetup(kBufferSheet,
                                minutePageSetup(buffer.pageSetup(kBufferSheet), orientation == QLatin1String("P")));
            // Looked up in the finished buffer, whose columns may have moved from their place in
            // the grid.
            const int description =
                descriptionColumnOf(minute, buffer, minuteGridState(estimate).ThePositionOfDescro);
            grid.printSheet(buffer, kBufferSheet,
                            minutePrintOptions(grid.estimateFilePath(), task, title, description, nomenclature));
        }
    }
    buffer.clear();
    buffer.setPageSetup(kBufferSheet, kept);
    // Puts the cursor back where it was; the selection is given back only if it was of whole rows.
    grid.reloadAt(row, column, wholeRows ? &selection : nullptr);
}

} // namespace kz
