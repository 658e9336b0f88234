// The selected cells of the report sent to a document (".docx" whatever the
// name), opened in the word processor or saved where the user says.
#include "word_export.h"

#include "report_export.h"
#include "report_gen.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/spreadsheet_program.h"
#include "common/user_prompts.h"
#include "platform/office/word_document.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sys/processes.h"
#include "platform/sys/durable_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace kz::report {

namespace {

// Sends the selected cells of the report to a word processor document. ReportGen::exportToWord
// leads: it takes the selection, asks for the choices, paginates, copies Book(1) into Book(0),
// finds the selection in that copy, turns it into a table and has it written. The choices pass
// from the dialog to the export through their file, which accept() writes and readWordChoices
// reads back. The document first goes to a fixed path in the temporary folder and is then either
// opened from there or copied to the place the user names.
constexpr int kSheet = 1;
// A twip is 1/1440 inch, which makes about 56.7 twips to the millimetre; a column of 1134 twips
// comes to about 20 mm.
constexpr double kTwipsPerMm = 1440.0 / 25.4;
constexpr int kTooFewCells = 5946, kTooFewTitle = 5255;
constexpr int kCannotDelete = 3434, kCloseItFirst = 5985;
constexpr int kCannotCopy = 3398, kTowards = 5543, kMasterUnreadable = 6019;
constexpr int kCannotWriteDocument = 2466, kCannotStart = 2464;
constexpr int kSaveTitle = 2746, kSaveFilter = 2893;

// Only General alignment depends on the content: a cell holding the number 12 goes right, one
// holding the text "12" goes left. Alignments without a case of their own also go left.
office::ParagraphAlign alignmentOf(const sheet::Workbook &copy, int row, int column,
                                   sheet::HorizontalAlignment horizontal)
{
    switch (horizontal) {
    case sheet::HorizontalAlignment::Center:
    case sheet::HorizontalAlignment::CenterAcrossSelection:
        return office::ParagraphAlign::Center;
    case sheet::HorizontalAlignment::Right:
        return office::ParagraphAlign::Right;
    case sheet::HorizontalAlignment::Justify:
        return office::ParagraphAlign::Justify;
    case sheet::HorizontalAlignment::General:
        // Numbers to the right, as the sheet shows them.
        return copy.cellType(kSheet, row, column) == sheet::CellType::Number ? office::ParagraphAlign::Right
                                                                             : office::ParagraphAlign::Left;
    default:
        return office::ParagraphAlign::Left;
    }
}

} // namespace

WordChoices readWordChoices(const QString &path)
{
    // The fallback for an unusable line is on, and so are all three choices when nothing can be
    // read. The dialog differs here: it first shows the table kept.
    const std::optional<std::vector<bool>> lines = readSwitchLines(path, 3, [](int) { return true; });
    if (!lines)
        return {true, true, true};
    return {(*lines)[0], (*lines)[1], (*lines)[2]};
}

// The order of the lines is the file's format. readWordChoices and the dialog take them by
// position, so a change here has to be made in both.
bool writeWordChoices(const QString &path, const WordChoices &choices)
{
    return writeSwitchLines(path, {choices.tableToText, choices.removeTotals, choices.openIt});
}

ExportWord::ExportWord(const QString &choicesPath, QWidget *owner) : QDialog(owner), m_path(choicesPath)
{
    // The boxes are taken by position from the list given here, so a new entry in the middle would
    // shift the pointers below.
    const std::vector<QCheckBox *> boxes =
        buildChoiceDialog(*this, "ExportWord", 2743, {{"Check1", 1791}, {"Check2", 6193}, {"Check3", 3990}});
    m_toText = boxes[0];
    m_totals = boxes[1];
    m_open = boxes[2];

    // The boxes as they are first shown: the table kept, the totals out, opened.
    WordChoices shown{false, true, true};
    if (QFileInfo::exists(m_path)) {
        const std::optional<std::vector<bool>> lines =
            readSwitchLines(m_path, 3, [&](int line) { return line == 0 ? shown.tableToText : true; });
        if (lines)
            shown = {(*lines)[0], (*lines)[1], (*lines)[2]};
    }
    m_toText->setChecked(shown.tableToText);
    m_totals->setChecked(shown.removeTotals);
    m_open->setChecked(shown.openIt);
}

WordChoices ExportWord::choices() const
{
    return {m_toText->isChecked(), m_totals->isChecked(), m_open->isChecked()};
}

// Writing comes before closing because exportToWord reads the file as soon as exec() returns.
// Cancelling does not pass through here and leaves the file as it was.
void ExportWord::accept()
{
    writeWordChoices(m_path, choices());
    QDialog::accept();
}

CopyCells selectionInCopy(const sheet::Workbook &report, const sheet::Workbook &copy, const sheet::Area &selection,
                          const std::vector<int> &reportRows, int reportColumns)
{
    CopyCells cells;
    // A whole column or row selected reaches the last cell used.
    const int lastRow = std::min(selection.lastRow, std::max(report.lastRow(kSheet), 1));
    // The lower bound of 1 keeps the limit on a real column even when the sheet is empty.
    const int lastColumn = std::min(selection.lastColumn, std::max(report.lastColumn(kSheet), 1));
    for (size_t index = 0; index < reportRows.size(); ++index) {
        // Entry 0 of reportRows describes row 1 of the copy. With reportRows 5, 6, 9 and rows 6 to
        // 9 selected, the copy's rows 2 and 3 are taken.
        const int row = int(index) + 1;
        if (reportRows[index] >= selection.firstRow && reportRows[index] <= lastRow && !copy.isRowHidden(kSheet, row)
            && copy.rowHeight(kSheet, row) > 0)
            cells.rows.push_back(row);
    }
    // Counting starts at column 1, not at the selection, because hidden columns on its left shift
    // it too. With columns 2 and 4 hidden and 3 to 5 selected, column 3 becomes 2, column 4 is
    // skipped and column 5 becomes 3.
    int hiddenLeft = 0;
    for (int column = 1; column <= lastColumn; ++column) {
        // A hidden column beyond reportColumns is still in the copy, so it neither drops out nor
        // adds to the shift.
        const bool left = column <= reportColumns && report.isColumnHidden(kSheet, column);
        if (left) {
            ++hiddenLeft;
            continue;
        }
        if (column >= selection.firstColumn)
            cells.columns.push_back(column - hiddenLeft);
    }
    // Emptying both lets a caller test the rows alone, as exportToWord does.
    if (cells.rows.empty() || cells.columns.empty())
        cells = {};
    return cells;
}

office::TableSpec documentTable(const sheet::Workbook &copy, const CopyCells &cells)
{
    office::TableSpec table;
    // The table has no lines of its own; they come from the borders of the single cells below.
    table.borders = false;
    // One width for each column, in the same order as the cells of every line.
    for (int column : cells.columns)
        table.columnWidthsMm.push_back(sheet::columnWidthTwips(copy, kSheet, column) / kTwipsPerMm);
    for (int row : cells.rows) {
        std::vector<office::TableCell> line;
        for (int column : cells.columns) {
            const sheet::CellFormat format = copy.format(kSheet, row, column);
            office::TableCell cell;
            cell.text = copy.text(kSheet, row, column);
            cell.alignment = alignmentOf(copy, row, column, format.horizontal);
            cell.bold = format.bold;
            cell.italic = format.italic;
            cell.underline = format.underline;
            cell.fontName = format.fontName;
            // The sheet's font size is divided by 20 to give points: 200 becomes 10.
            cell.fontSize = format.fontSize / 20.0;
            // Only the presence of a line on each side is carried over; its style is not.
            cell.borders = (format.top.style ? office::TableCell::kBorderTop : 0)
                         | (format.left.style ? office::TableCell::kBorderLeft : 0)
                         | (format.bottom.style ? office::TableCell::kBorderBottom : 0)
                         | (format.right.style ? office::TableCell::kBorderRight : 0);
            line.push_back(cell);
        }
        table.rows.push_back(std::move(line));
    }
    return table;
}

QString writeExportDocument(const QString &master, const QString &path, const office::TableSpec &table,
                            bool tableToText)
{
    office::WordPackage document;
    // A master that exists but cannot be read is a failure and is not replaced by a blank
    // document. Its message starts with kMasterUnreadable, which exportToWord looks for.
    if (!master.isEmpty() && QFileInfo::exists(master)) {
        if (const office::FileResult read = document.open(master); !read.ok())
            return msg(kMasterUnreadable) + QStringLiteral("\r\r") + read.detail;
    } else {
        // A blank document written first, then taken up as a package.
        const QString blank = path + QStringLiteral(".blank");
        const office::FileResult written = office::writeWordDocument(office::blankWordDocument(), blank);
        // A failed write stands in for the result of the read, so the one check below covers both
        // steps.
        const office::FileResult read = written.ok() ? document.open(blank) : written;
        // Removed whether or not it could be opened, so the package must not need the file after
        // open() returns.
        QFile::remove(blank);
        if (!read.ok())
            return read.detail;
    }
    if (tableToText) {
        for (const std::vector<office::TableCell> &row : table.rows) {
            QStringList texts;
            for (const office::TableCell &cell : row)
                texts << cell.text;
            // The block count is taken anew for each row, which puts it after the one before and
            // keeps the order.
            document.insertParagraph(document.blockCount(), texts.join(QLatin1Char('\t')));
        }
    } else {
        document.insertTable(document.blockCount(), table);
    }
    // The caller takes an empty string for success, so a failure without details is returned as
    // "?".
    if (const office::FileResult saved = document.save(path); !saved.ok())
        return saved.detail.isEmpty() ? QStringLiteral("?") : saved.detail;
    return {};
}

void ReportGen::exportToWord()
{
    // The selection is taken before the pagination runs to the end (which
    // moves the view's) and given back after.
    const sheet::Area selection = m_view->selection();
    const int activeRow = m_view->activeRow(), activeColumn = m_view->activeColumn();
    // The product is formed in 64 bits because whole rows and columns can be selected: 1,000,000
    // rows by 10,000 columns is 10 billion, beyond a 32-bit int. One or two cells are refused.
    if (qint64(selection.rowCount()) * selection.columnCount() <= 2) {
        showMessage(msg(kTooFewCells), MessageIcon::Exclamation, msg(kTooFewTitle));
        return;
    }
    const QString document = TempPath + QStringLiteral("KZWDTEMP.DOC");
    // A document from an earlier export that cannot be deleted may still be open in the word
    // processor, so the export stops before asking anything.
    if (QFileInfo::exists(document) && !QFile::remove(document)) {
        showMessage(msg(kCannotDelete) + QLatin1Char(' ') + document + QStringLiteral("\r\r") + msg(kCloseItFirst),
                    MessageIcon::Critical);
        return;
    }
    ExportWord dialog(DataPath + QStringLiteral("KZXPWORD.INI"), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Read from the file that accept() has just written, not from the dialog.
    const WordChoices choices = readWordChoices(DataPath + QStringLiteral("KZXPWORD.INI"));
    if (!paginateToTheEnd())
        return;

    // From here to restoreOverrideCursor there must be no return, or the wait cursor would stay.
    // The steps that can end the export early come before it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ReportShape shape = exportShape();
    CopyRequest request;
    request.removeTitleBlock = !m_type.spreadsheetType();
    // selectionInCopy relies on this when it shifts the column numbers; the two must change
    // together.
    request.removeHiddenColumns = true;
    request.removeTotals = choices.removeTotals;
    std::vector<int> reportRows;
    // Also fills reportRows with the report row behind each row of the copy, which the next step
    // needs.
    copyForExport(Book(1), Book(0), request, shape, reportPrintSetup(), &reportRows);
    CopyCells cells = selectionInCopy(Book(1), Book(0), selection, reportRows, LastColumn);
    if (cells.rows.empty()) {
        // Nothing selected made it into the copy: the whole copy goes.
        for (int row = 1; row <= std::max(Book(0).lastRow(1), 1); ++row)
            if (!Book(0).isRowHidden(1, row))
                cells.rows.push_back(row);
        for (int column = 1; column <= std::max(Book(0).lastColumn(1), 1); ++column)
            cells.columns.push_back(column);
    }
    const office::TableSpec table = documentTable(Book(0), cells);
    // The table holds its own texts and formats, so the copy is no longer needed once it is built.
    Book(0).clear();
    const QString failure =
        writeExportDocument(ProgramPath + QStringLiteral("KZMASTERDOC.DOC"), document, table, choices.tableToText);
    QApplication::restoreOverrideCursor();
    m_view->setEnabled(true);
    m_view->setSelection(selection, activeRow, activeColumn);
    m_view->setFocus();
    if (!failure.isEmpty()) {
        const QString master = ProgramPath + QStringLiteral("KZMASTERDOC.DOC");
        // The start of the text tells an unreadable master from a document that could not be
        // written, and the message names the file concerned.
        if (QFileInfo::exists(master) && failure.startsWith(msg(kMasterUnreadable)))
            showMessage(msg(kCannotCopy) + QLatin1Char(' ') + master + QLatin1Char(' ') + msg(kTowards)
                            + QLatin1Char(' ') + document + QStringLiteral(" !\r\r") + failure,
                        MessageIcon::Critical);
        else
            showMessage(msg(kCannotWriteDocument) + QLatin1Char(' ') + document + QStringLiteral("\r\r") + failure,
                        MessageIcon::Critical);
        return;
    }

    if (choices.openIt) {
        const QString program = wordProcessorOrAsk();
        if (program.isEmpty())
            return;
        // A program that is not executable and one that does not start get the same message, which
        // names the document so that the user can find it.
        if (!QFileInfo(program).isExecutable() || !sys::startDetached({program, document}, QString(), nullptr))
            showMessage(msg(kCannotStart) + QStringLiteral("\r\r") + document, MessageIcon::Critical);
        return;
    }
    FileRequest save;
    save.title = msg(kSaveTitle);
    save.filter = msg(kSaveFilter);
    save.folder = profileDialogFolder();
    const std::optional<QString> target = prompts().saveFileName(save);
    if (!target || target->trimmed().isEmpty())
        return;
    // Written beside and renamed: an old document there stays whole until then.
    QFile written(document);
    QSaveFile copy(target->trimmed());
    QString reason;
    // Each step runs only if the one before succeeded. Comparing the count with the file's size
    // catches a short write, and the commit comes last; without it QSaveFile discards what was
    // written and the target stays as it was.
    const bool copied = written.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly)
                     && copy.write(written.readAll()) == written.size() && sys::commitDurably(copy, &reason);
    // Only the commit fills in a reason itself; for an earlier failure the text comes from the
    // file objects.
    if (reason.isEmpty())
        reason = copy.errorString().isEmpty() ? written.errorString() : copy.errorString();
    if (!copied)
        showMessage(msg(kCannotWriteDocument) + QLatin1Char(' ') + target->trimmed() + QStringLiteral("\r\n\r\n")
                        + reason,
                    MessageIcon::Critical);
}

} // namespace kz::report
