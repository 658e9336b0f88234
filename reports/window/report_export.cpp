// The report exported to a spreadsheet workbook: the choices of the user, the
// clean copy of the paginated report in the export workbook, written as an
// Excel workbook (".xlsx" whatever the name) and opened in the spreadsheet
// program or saved where the user says.
#include "report_export.h"

#include "report_gen.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/spreadsheet_program.h"
#include "common/user_prompts.h"
#include "platform/sheet/picture_objects.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sys/processes.h"
#include "platform/zip/archive.h"
#include "platform/zip/zip_result.h"
#include "platform/sys/durable_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <cmath>

namespace kz::report {

namespace {

// Produces a copy of the paginated report that can leave the program, as a workbook to open or
// save, or as a mail attachment. exportToExcel and sendByMail both run the pagination to its end,
// take the shape from exportShape, and have copyForExport fill Book(0) from Book(1), which is just
// read. That copy takes one of two ways, the kept rows alone or the whole report with reshaped
// separators, and both end in finishCopy. Book(0) is shared working space: it must stay filled
// until the last write from it and is cleared afterwards.
constexpr int kSheet = 1;
// The right edge of what is cleared, and also the column where report row numbers are parked
// during the removals. finishCopy empties it again.
constexpr int kLastExportColumn = 256;
// 25 twips are 1.25 points: nearly invisible, yet still a real row.
constexpr int kSeparatorExportTwips = 25;
constexpr int kCannotDelete = 3434, kCloseItFirst = 1084;
constexpr int kCannotWrite = 3307, kNotExported = 6683;
constexpr int kSaveTitle = 2744, kSaveFilter = 2872;
constexpr int kSpreadsheetDidNotStart = 2465;
constexpr int kTotalLabel = 6319, kSubTotalLabel = 6131, kTotalAmount = 4795, kTaxLine = 6218;

int heightTenthTaller(double twips)
{
    // Rounded to whole twips: 300 becomes 330.
    return int(std::lround(twips * 1.1));
}

// Going up from the last row, the rows whose label (column 2) starts with a
// text of the tables: the row, and for some the row below, go.
void removeTotals(sheet::Workbook &copy, const ReportShape &shape)
{
    // Upward, so a deletion shifts just rows that have already been looked at.
    for (int row = copy.lastRow(kSheet); row >= 1; --row) {
        const QString label = copy.text(kSheet, row, 2).toUpper();
        int count = 0;
        // An empty text is skipped because every label starts with it. A match here wins over the
        // list below, which is consulted while count is still 0.
        for (const QString &start : shape.totalsWithNextRow)
            if (!start.isEmpty() && label.startsWith(start.toUpper()))
                count = 2;
        for (const QString &start : shape.totalsRow)
            if (count == 0 && !start.isEmpty() && label.startsWith(start.toUpper()))
                count = 1;
        // Cut to what exists: a match on row 40 of 40 asks for 2 rows, but min(2, 1) deletes 1.
        if (count > 0)
            copy.deleteRows(kSheet, row, std::min(count, copy.lastRow(kSheet) - row + 1));
    }
}

// The title block, the page titles with their separators, the end marker
// and the start of the free area taken out: the report's rows one after
// the other.
void removeTitleBlock(sheet::Workbook &copy, const ReportShape &shape)
{
    if (shape.blocks.titleRows > 0)
        copy.deleteRows(kSheet, 1, shape.blocks.titleRows);
    stripPageSeparators(copy, 1, shape.pages, shape.blocks, shape.endMarker);
    // A second pass for the separators and markers still there, again from the bottom so that the
    // rows above keep their numbers.
    for (int row = copy.lastRow(kSheet); row >= 1; --row) {
        const QString text = copy.text(kSheet, row, 1);
        if (isPageSeparator(text) || text == kFreeAreaStart || (!shape.endMarker.isEmpty() && text == shape.endMarker))
            copy.deleteRows(kSheet, row, 1);
    }
}

// Each separator a thin empty row under a line, a page starting below it;
// the markers hidden. The rows below which a page starts.
std::vector<int> shapeSeparators(sheet::Workbook &copy, const ReportShape &shape)
{
    std::vector<int> breaks;
    const int lastColumn = std::max(1, copy.lastColumn(kSheet));
    // The walk goes upward, so the row after each separator is put in front of the list, which
    // ends in ascending order. A separator on row 40 adds 41.
    for (int row = copy.lastRow(kSheet); row >= 1; --row) {
        const QString text = copy.text(kSheet, row, 1);
        // The end marker is empty for a workbook type. Without the test for that, each row with an
        // empty first cell would be hidden.
        if (text == kFreeAreaStart || (!shape.endMarker.isEmpty() && text == shape.endMarker)) {
            copy.setRowsHidden(kSheet, row, row, true);
        } else if (isPageSeparator(text)) {
            copy.setRowsHidden(kSheet, row, row, false);
            copy.setRowHeight(kSheet, row, row, kSeparatorExportTwips);
            // Clears borders and contents up to the last export column, so the row number parked
            // there goes too. That is why finishCopy reports 0 for a separator.
            copy.clearRange(kSheet, {row, 1, row, kLastExportColumn}, sheet::ClearKind::All);
            // Row 1 has no row above it to carry the line.
            if (row > 1)
                copy.changeFormat(kSheet, {row - 1, 1, row - 1, lastColumn},
                                  [](sheet::CellFormat &format) { format.bottom.style = 2; });
            breaks.insert(breaks.begin(), row + 1);
        }
    }
    return breaks;
}

// The report's rows left once the title block, the page titles with their
// separators and the markers are taken out, worked out on a sheet holding
// only what the removal reads (the markers of columns 1 and of the back
// page) and each row's number: the removals shift a few cells a row there.
std::vector<int> rowsWithoutTitleBlock(const sheet::Workbook &report, const ReportShape &shape)
{
    // The original row number travels in column 2. With 5 rows, a title block of 2 and no
    // separators, the numbers left are 3, 4 and 5, which is the result.
    constexpr int kNumberColumn = 2;
    sheet::Workbook skeleton;
    skeleton.setAutoRecalc(false);
    const int lastRow = report.lastRow(kSheet);
    for (int row = 1; row <= lastRow; ++row) {
        for (int column : {1, kBackPageColumn})
            if (const QString mark = report.text(kSheet, row, column); !mark.isEmpty())
                skeleton.setText(kSheet, row, column, mark);
        // Each row gets a number, even one without marks, so no row is lost from the skeleton's
        // used area.
        skeleton.setNumber(kSheet, row, kNumberColumn, row);
    }
    removeTitleBlock(skeleton, shape);
    std::vector<int> kept;
    // A row without a number does not stand for a report row and is passed over.
    for (int row = 1; row <= skeleton.lastRow(kSheet); ++row)
        if (skeleton.cellType(kSheet, row, kNumberColumn) == sheet::CellType::Number)
            kept.push_back(int(skeleton.number(kSheet, row, kNumberColumn)));
    return kept;
}

// The kept rows of the report, one after the other: formats, then values,
// a run of following rows at a time; heights a tenth taller, hidden rows,
// and the pictures anchored on a kept row.
void copyKeptRows(const sheet::Workbook &report, sheet::Workbook &copy, const std::vector<int> &kept, int lastColumn)
{
    // From the row in the report to its row in the copy; the pictures need it below.
    std::map<int, int> placeOf;
    for (size_t first = 0; first < kept.size();) {
        // Kept rows 3, 4, 5 and 9 make two runs: 3 to 5 go to rows 1 to 3, and 9 goes to row 4.
        // Copying by runs saves a pair of range copies for every single row.
        size_t last = first;
        while (last + 1 < kept.size() && kept[last + 1] == kept[last] + 1)
            ++last;
        const sheet::Area run{kept[first], 1, kept[last], lastColumn};
        copy.copyRange(report, kSheet, run, kSheet, int(first) + 1, 1, sheet::PasteKind::Formats);
        copy.copyRange(report, kSheet, run, kSheet, int(first) + 1, 1, sheet::PasteKind::Values);
        first = last + 1;
    }
    for (size_t index = 0; index < kept.size(); ++index) {
        const int row = int(index) + 1;
        placeOf[kept[index]] = row;
        copy.setRowHeight(kSheet, row, row, heightTenthTaller(report.rowHeight(kSheet, kept[index])));
        if (report.isRowHidden(kSheet, kept[index]))
            copy.setRowsHidden(kSheet, row, row, true);
    }
    for (sheet::DrawnObject object : report.objects(kSheet)) {
        // Anchors are fractional, so the whole part names the row. A picture whose row was taken
        // out has no place and is dropped, as are objects that are not pictures.
        const auto place = placeOf.find(int(std::floor(object.row1)));
        if (!sheet::isPicture(object) || place == placeOf.end())
            continue;
        // Both ends move by the same distance, which keeps the picture's span of rows. If row 12
        // lands on row 5, a top at 12.4 moves to 5.4.
        const double shift = place->second - place->first;
        object.row1 += shift;
        object.row2 += shift;
        copy.addObject(kSheet, object);
    }
}

} // namespace

namespace {

// The whole report copied, its separators reshaped into thin rows with the
// pages starting below them. The rows below which a page starts.
std::vector<int> copyWholeReport(const sheet::Workbook &report, sheet::Workbook &copy, const ReportShape &shape,
                                 bool numberRows)
{
    // An empty report gives 0 here: no range is copied, and the row loops do not run.
    const int lastRow = report.lastRow(kSheet);
    const int lastColumn = std::max(report.lastColumn(kSheet), 1);
    if (lastRow > 0) {
        // Formats first, then what the cells show: a cell reading another
        // sheet arrives as its value.
        const sheet::Area used{1, 1, lastRow, lastColumn};
        copy.copyRange(report, kSheet, used, kSheet, 1, 1, sheet::PasteKind::Formats);
        copy.copyRange(report, kSheet, used, kSheet, 1, 1, sheet::PasteKind::Values);
    }
    for (int row = 1; row <= lastRow; ++row) {
        // Title rows and separators gain a tenth here, while copyKeptRows enlarges all the rows it
        // keeps. shapeSeparators then overrides the height of the separators.
        const bool taller = row <= shape.blocks.titleRows || isPageSeparator(report, row);
        const double height = report.rowHeight(kSheet, row);
        copy.setRowHeight(kSheet, row, row, taller ? heightTenthTaller(height) : height);
        if (report.isRowHidden(kSheet, row))
            copy.setRowsHidden(kSheet, row, row, true);
    }
    // The pictures of the report's pages go with their rows; those of rows
    // taken out go with them.
    for (const sheet::DrawnObject &object : report.objects(kSheet))
        if (sheet::isPicture(object))
            copy.addObject(kSheet, object);
    // Each row carries its number in the last column through the removals.
    if (numberRows)
        for (int row = 1; row <= lastRow; ++row)
            copy.setNumber(kSheet, row, kLastExportColumn, row);
    // Runs after the numbering on purpose, since clearing a separator must also wipe its number.
    return shapeSeparators(copy, shape);
}

int finishCopy(const sheet::Workbook &report, sheet::Workbook &copy, const CopyRequest &request,
               const ReportShape &shape, sheet::PageSetup setup, const std::vector<int> &breaks,
               std::vector<int> *reportRows)
{
    // Read and emptied before columns are deleted, because a deletion would move the last export
    // column to the left. Entry i - 1 of the list belongs to row i of the copy.
    if (reportRows) {
        reportRows->clear();
        const int lastRow = copy.lastRow(kSheet);
        for (int row = 1; row <= lastRow; ++row)
            reportRows->push_back(copy.cellType(kSheet, row, kLastExportColumn) == sheet::CellType::Number
                                      ? int(copy.number(kSheet, row, kLastExportColumn))
                                      : 0);
        // The report's own marks of those rows back in their place.
        copy.clearRange(kSheet, {1, kLastExportColumn, std::max(lastRow, 1), kLastExportColumn},
                        sheet::ClearKind::Contents);
        // The numbers had overwritten whatever the report keeps in that column, so the text is
        // fetched again from the row each number names. Rows with 0 have no source.
        for (int row = 1; row <= lastRow; ++row)
            if (const int from = (*reportRows)[size_t(row - 1)]; from > 0)
                if (const QString mark = report.text(kSheet, from, kLastExportColumn); !mark.isEmpty())
                    copy.setText(kSheet, row, kLastExportColumn, mark);
    }

    int columns = shape.lastColumn;
    // With 12 report columns this clears from column 14 on; column 13 is left as it is.
    if (request.removeHiddenColumns && copy.lastColumn(kSheet) > shape.lastColumn + 1)
        // The report's own marks, right of its columns, stay behind.
        copy.clearRange(kSheet, {1, shape.lastColumn + 2, std::max(copy.lastRow(kSheet), 1), kLastExportColumn},
                        sheet::ClearKind::All);
    // From right to left, so the columns still to be tested keep their index. Hidden columns are
    // looked up in the report, whose numbering does not change. With 12 columns of which 3 are
    // hidden, 9 are left.
    if (request.removeHiddenColumns)
        for (int column = std::min(shape.lastColumn, kLastExportColumn); column >= 1; --column)
            if (report.isColumnHidden(kSheet, column)) {
                copy.deleteColumns(kSheet, column, 1);
                --columns;
            }

    // Done after the column deletions, which can squeeze an object. One spanning less than a
    // hundredth of a row or column has nothing left to show.
    for (const sheet::DrawnObject &object : copy.objects(kSheet))
        if (std::abs(object.row2 - object.row1) < 0.01 || std::abs(object.column2 - object.column1) < 0.01)
            copy.deleteObject(kSheet, object.id);

    // At least 1 each, so that an empty copy still gives a valid print area.
    const int usedRows = std::max(copy.lastRow(kSheet), 1);
    const int usedColumns = std::max(copy.lastColumn(kSheet), 1);
    setup.gridLines = false;
    // The breaks that came with the report's set-up refer to its own rows and are replaced. One
    // past the end is dropped: a separator on the last row, 80, gives 81.
    setup.rowBreaks.clear();
    for (int row : breaks)
        if (row <= usedRows)
            setup.rowBreaks.push_back(row);
    setup.columnBreaks.clear();
    setup.printAreas.clear();
    // A print area is set for the whole copy alone; without the title block, none is given.
    if (!request.removeTitleBlock)
        setup.printAreas.push_back({1, 1, usedRows, usedColumns});
    copy.setPageSetup(kSheet, setup);
    // Recalculation was off since the start of copyForExport and comes back on once the rows and
    // columns are final.
    copy.setAutoRecalc(true);
    // The count of columns still standing, at least 1. The callers pass it on when the page is set
    // up for the spreadsheet.
    return std::max(columns, 1);
}

} // namespace

// Empties the destination first, so nothing in it survives. Pass reportRows to learn which report
// row each row of the copy came from; without it no numbers are written. The result is the number
// of columns left.
int copyForExport(const sheet::Workbook &report, sheet::Workbook &copy, const CopyRequest &request,
                  const ReportShape &shape, sheet::PageSetup setup, std::vector<int> *reportRows)
{
    copy.clear();
    copy.setAutoRecalc(false);
    const int lastColumn = std::max(report.lastColumn(kSheet), 1);
    // Widths and hidden states are set column by column for both ways of copying, as neither of
    // them sets these.
    for (int column = 1; column <= lastColumn; ++column) {
        copy.setColumnWidth(kSheet, column, column, report.columnWidth(kSheet, column));
        copy.setColumnsHidden(kSheet, column, column, report.isColumnHidden(kSheet, column));
    }
    // Stays empty when the title block is removed: the rows then follow one another without page
    // breaks.
    std::vector<int> breaks;
    if (request.removeTitleBlock) {
        // Only the rows kept are copied.
        const std::vector<int> kept = rowsWithoutTitleBlock(report, shape);
        copyKeptRows(report, copy, kept, lastColumn);
        if (reportRows)
            for (size_t index = 0; index < kept.size(); ++index)
                copy.setNumber(kSheet, int(index) + 1, kLastExportColumn, kept[index]);
    } else {
        breaks = copyWholeReport(report, copy, shape, reportRows != nullptr);
    }
    // Comes after the numbering, so the numbers move up with their rows and reportRows stays
    // right.
    if (request.removeTotals)
        removeTotals(copy, shape);
    return finishCopy(report, copy, request, shape, std::move(setup), breaks, reportRows);
}

std::optional<std::vector<bool>> readSwitchLines(const QString &path, int count,
                                                 const std::function<bool(int line)> &whenNotANumber)
{
    QFile file(path);
    // A missing, unreadable or empty file gives no list at all, which the caller can tell from a
    // list of switches that are off.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.atEnd())
        return std::nullopt;
    std::vector<bool> switches;
    QString last;
    for (int line = 0; line < count; ++line) {
        if (!file.atEnd())
            last = QString::fromLocal8Bit(file.readLine(1024)).trimmed();
        bool number = false;
        const int value = last.toInt(&number);
        // Any number but 0 is on. For other text the caller decides, line by line.
        switches.push_back(number ? value != 0 : whenNotANumber(line));
    }
    return switches;
}

bool writeSwitchLines(const QString &path, const std::vector<bool> &switches)
{
    // QSaveFile writes beside the target and replaces it at the commit, so a failed write leaves
    // the earlier file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    for (bool on : switches)
        file.write(on ? " 1\n" : " 0\n");
    return sys::commitChecked(file);
}

ExportChoices readExportChoices(const QString &path)
{
    // Of the four lines, just the last, openIt, counts as on when it holds no number. The order of
    // the lines must match writeExportChoices.
    const std::optional<std::vector<bool>> lines = readSwitchLines(path, 4, [](int line) { return line == 3; });
    if (!lines)
        return {};
    return {(*lines)[0], (*lines)[1], (*lines)[2], (*lines)[3]};
}

bool writeExportChoices(const QString &path, const ExportChoices &choices)
{
    return writeSwitchLines(path, {choices.removeHiddenColumns, choices.removeTitleBlock, choices.transferSetup,
                                   choices.openIt});
}

// The boxes come back in the order of the list given, and callers rely on that to tell them apart.
// Everything created here gets the dialog as its Qt parent and is deleted with it.
std::vector<QCheckBox *> buildChoiceDialog(QDialog &dialog, const char *name, int title,
                                           std::initializer_list<std::pair<const char *, int>> boxes)
{
    dialog.setObjectName(QString::fromLatin1(name));
    dialog.setWindowTitle(msg(title));
    dialog.setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(&dialog);
    std::vector<QCheckBox *> checks;
    for (const auto &[boxName, text] : boxes) {
        auto *check = new QCheckBox(msg(text), &dialog);
        check->setObjectName(QString::fromLatin1(boxName));
        layout->addWidget(check);
        checks.push_back(check);
    }
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *confirm = buttons->addButton(msg(242), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("Command4"));
    confirm->setDefault(true);
    QPushButton *cancel = buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Command5"));
    // accept is virtual, so connecting QDialog's version still runs an override such as
    // ExportWhat::accept, which stores the choices.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return checks;
}

ExportWhat::ExportWhat(const QString &choicesPath, QWidget *owner)
    : QDialog(owner), m_path(choicesPath)
{
    const std::vector<QCheckBox *> boxes =
        buildChoiceDialog(*this, "ExportWhat", 2742, {{"Check2", 6190}, {"Check4", 6191}, {"Check6", 6403}, {"Check1", 3989}});
    // The indexes follow the order of the list just above; a change there has to be made here too.
    m_hidden = boxes[0];
    m_title = boxes[1];
    m_setup = boxes[2];
    m_open = boxes[3];

    // Without the file: the page set-up taken and the workbook opened.
    ExportChoices kept{false, false, true, true};
    // Asked separately from the reading, because readExportChoices returns its own defaults when
    // the file cannot be used.
    if (QFileInfo::exists(m_path))
        kept = readExportChoices(m_path);
    m_hidden->setChecked(kept.removeHiddenColumns);
    m_title->setChecked(kept.removeTitleBlock);
    m_setup->setChecked(kept.transferSetup);
    m_open->setChecked(kept.openIt);
    // The rules applied once, in order, while loading.
    if (m_setup->isChecked())
        m_hidden->setChecked(true);
    // The boxes are not connected yet, so the effect of each rule has to be written out here.
    m_hidden->setEnabled(!m_setup->isChecked());
    if (m_title->isChecked())
        m_setup->setChecked(false);
    m_setup->setEnabled(!m_title->isChecked());
    m_loaded = true;

    // Taking over the page set-up forces the hidden columns out and locks that box while it is on.
    connect(m_setup, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loaded)
            return;
        if (on)
            m_hidden->setChecked(true);
        m_hidden->setEnabled(!on);
    });
    // Removing the title block excludes the page set-up. Unchecking m_setup fires the handler
    // above, which unlocks m_hidden again.
    connect(m_title, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loaded)
            return;
        if (on)
            m_setup->setChecked(false);
        m_setup->setEnabled(!on);
    });
}

ExportChoices ExportWhat::choices() const
{
    // A disabled box counts with the check it shows, so forced choices are returned as well.
    return {m_hidden->isChecked(), m_title->isChecked(), m_setup->isChecked(), m_open->isChecked()};
}

void ExportWhat::accept()
{
    // Not remembered is no reason to stop the export.
    writeExportChoices(m_path, choices());
    QDialog::accept();
}

// Call it after the pagination has reached the end, since it copies the pages and blocks as they
// stand.
ReportShape ReportGen::exportShape() const
{
    ReportShape shape;
    shape.pages = m_pages;
    shape.blocks = m_blocks;
    // A workbook has no end marker; the empty text tells the copying functions not to look for
    // one.
    shape.endMarker = m_type.spreadsheetType() ? QString() : endOfReportMarker();
    shape.lastColumn = LastColumn;
    // The label searched for depends on the option that shows labels instead of numbers. A row
    // starting with it goes together with the row below.
    shape.totalsWithNextRow = {msg(LabelsInsteadOfNumbersOn ? kTotalLabel : kSubTotalLabel)};
    // The added space makes the first text match just where something follows it in the label.
    shape.totalsRow = {msg(kTotalAmount) + QLatin1Char(' '), msg(kTaxLine)};
    return shape;
}

sheet::PageSetup ReportGen::exportSetup(bool transferSetup) const
{
    sheet::PageSetup setup = reportPrintSetup();
    if (transferSetup) {
        // The report's page, its width fitted to the paper.
        setup.fitToPages = true;
        setup.fitWidth = 1;
        setup.fitHeight = 0;
    } else {
        // The orientation comes from a default set-up and the paper from the sheet itself. What is
        // not named here, the margins for example, stays as reportPrintSetup gave it.
        const sheet::PageSetup plain;
        setup.landscape = plain.landscape;
        setup.paper = m_books[1]->pageSetup(1).paper;
        setup.fitToPages = false;
        setup.scale = 100;
    }
    return setup;
}

void ReportGen::exportToExcel()
{
    ExportWhat what(DataPath + QStringLiteral("KZXPRTWH.INI"), this);
    if (what.exec() != QDialog::Accepted)
        return;
    const ExportChoices choices = what.choices();
    const QString temporary = TempPath + QStringLiteral("KZXLTEMP.XLS");
    // Checked before the long work starts: a leftover that cannot be removed, perhaps because it
    // is still open, would block the writing later.
    if (QFileInfo::exists(temporary) && !QFile::remove(temporary)) {
        showMessage(msg(kCannotDelete) + QLatin1Char(' ') + temporary + QStringLiteral("\r\r") + msg(kCloseItFirst),
                    MessageIcon::Critical);
        return;
    }
    // exportShape needs the full list of pages, so an unfinished pagination ends the export here.
    if (!paginateToTheEnd())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ReportShape shape = exportShape();
    const sheet::PageSetup setup = exportSetup(choices.transferSetup);
    CopyRequest request;
    // A workbook type has no title block to take out, so the user's choice is overruled.
    request.removeTitleBlock = m_type.spreadsheetType() ? false : choices.removeTitleBlock;
    request.removeHiddenColumns = choices.removeHiddenColumns;
    const int columns = copyForExport(Book(1), Book(0), request, shape, setup);
    QApplication::restoreOverrideCursor();

    bool written = false;
    if (choices.transferSetup) {
        // The report's page goes with the workbook: its paper, margins and a
        // scale that fits its width, set and written in the job's window.
        if (!runSpreadsheetJob(false, {[&] {
                return setUpAndWriteForSpreadsheet(false, 1, std::max(1, Book(0).lastRow(kSheet)), columns,
                                                   temporary);
            }})) {
            // The job did not succeed: the working copy is dropped, the view is usable again, and
            // ReportExported keeps its former value.
            Book(0).clear();
            m_view->setEnabled(true);
            return;
        }
        written = true;
    } else if (const sheet::SheetError error = Book(0).write(temporary, sheet::FileType::ExcelWorkbook);
               error != sheet::SheetError::None) {
        showMessage(msg(kCannotWrite) + QLatin1Char(' ') + temporary + QStringLiteral("\r\r") + msg(kNotExported),
                    MessageIcon::Critical);
    } else {
        written = true;
    }
    if (written && choices.openIt) {
        openFileInSpreadsheetProgram(temporary, true, kSpreadsheetDidNotStart);
    } else if (written) {
        FileRequest save;
        save.title = msg(kSaveTitle);
        save.filter = msg(kSaveFilter);
        // The dialog opens on the folder and name of the last successful save, or on the profile
        // folder when there is none yet.
        save.folder = LastExportPath.isEmpty() ? profileDialogFolder() : QFileInfo(LastExportPath).absolutePath();
        save.fileName = LastExportPath.isEmpty() ? QString() : QFileInfo(LastExportPath).fileName();
        if (const std::optional<QString> target = prompts().saveFileName(save); target && !target->isEmpty()) {
            // Written afresh from Book(0), not copied from the temporary file, so the book cannot
            // be cleared before this point.
            if (const sheet::SheetError error = Book(0).write(*target, sheet::FileType::ExcelWorkbook);
                error != sheet::SheetError::None)
                showMessage(msg(kCannotWrite) + QLatin1Char(' ') + *target + QStringLiteral("\r\r")
                                + msg(kNotExported),
                            MessageIcon::Critical);
            else
                LastExportPath = *target;
        }
    }
    // Follows the temporary file: it is true even when the user then cancels the save dialog.
    ReportExported = written;
    Book(0).clear();
    m_view->setEnabled(true);
    m_view->setFocus();
}

namespace {

// The text of "MsgEmail.TXT" (its first 501 lines, the empty ones on top
// dropped), else the usual one.
QString mailText(const QString &path)
{
    QFile file(path);
    // Just a file that cannot be opened brings the usual text; an empty file gives an empty body.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return msg(4644) + QStringLiteral("\n\n") + msg(5047) + QStringLiteral("\n\n") + msg(5896)
             + QString(8, QLatin1Char('\n')) + QStringLiteral("-Vazuziv V6-");
    QString text;
    for (int line = 0; line < 501 && !file.atEnd(); ++line) {
        const QString read = QString::fromLocal8Bit(file.readLine()).remove(QLatin1Char('\n'));
        // While text is empty a line replaces it, so two blank lines followed by "Hello" give
        // "Hello". Blank lines further down are kept.
        text = text.isEmpty() ? read : text + QLatin1Char('\n') + read;
    }
    return text;
}

} // namespace

void ReportGen::sendByMail()
{
    // The workbook kept for the mail, its hidden columns out, locked.
    const QString workbook = TempPath + QStringLiteral("DEVIS.XLS");
    if (QFileInfo::exists(workbook)) {
        // An earlier mail left this file read-only, so write permission is given back before it is
        // removed.
        QFile::setPermissions(workbook, QFile::permissions(workbook) | QFileDevice::WriteOwner);
        if (!QFile::remove(workbook)) {
            showMessage(msg(kCannotDelete) + QLatin1Char(' ') + workbook + QStringLiteral("\r\r") + msg(kCloseItFirst),
                        MessageIcon::Critical);
            return;
        }
    }
    if (!paginateToTheEnd())
        return;
    const ReportShape shape = exportShape();
    CopyRequest request;
    request.removeHiddenColumns = true;
    const int columns = copyForExport(Book(1), Book(0), request, shape, reportPrintSetup());
    // Set before the job writes the file, so that the protection is saved with it.
    Book(0).setSheetProtected(1, true);
    // The report's page set-up goes with it.
    const bool written = runSpreadsheetJob(false, {[&] {
        return setUpAndWriteForSpreadsheet(false, 1, std::max(1, Book(0).lastRow(kSheet)), columns, workbook);
    }});
    // The file now holds the copy, or the job has failed; in both cases the book is no longer
    // needed.
    Book(0).clear();
    if (!written)
        return;
    ReportExported = true;
    // Read-only from here on, under both the owner and the user flag. The next mail undoes this
    // before it deletes the file.
    QFile::setPermissions(workbook, QFile::permissions(workbook) & ~QFileDevice::WriteOwner & ~QFileDevice::WriteUser);

    // Whole kilobytes for the question: 153600 bytes show as 150.
    const QString size = QString::number(std::lround(QFileInfo(workbook).size() / 1024.0));
    const MessageAnswer zipped =
        showMessage(msg(4141) + QLatin1Char(' ') + size + QLatin1Char(' ') + msg(3676) + QStringLiteral("\n\n") + msg(6108),
                    MessageIcon::Question, msg(1673), MessageButtons::YesNoCancel, 1);
    // Cancel sends nothing but leaves the finished workbook in the temporary folder. No goes on
    // with the workbook itself as the attachment.
    if (zipped == MessageAnswer::Cancel)
        return;
    QString attachment = workbook;
    if (zipped == MessageAnswer::Yes) {
        const QString archive = TempPath + QStringLiteral("DEVIS.ZIP");
        // The archive of an earlier mail goes first, so the new one does not build on it.
        if (QFileInfo::exists(archive) && !QFile::remove(archive)) {
            showMessage(msg(3425) + QLatin1Char(' ') + archive, MessageIcon::Critical);
            return;
        }
        if (const zip::WriteResult result = zip::addFile(archive, workbook); result != zip::WriteResult::Ok) {
            showMessage(zip::writeResultText(result, [](int n) { return msg(n); }), MessageIcon::Critical);
            return;
        }
        attachment = archive;
    }
    // The desktop's mail program composes it: accounts and passwords are its own.
    const QStringList command{QStringLiteral("xdg-email"), QStringLiteral("--subject"), msg(2175),
                              QStringLiteral("--body"), mailText(DataPath + QStringLiteral("MsgEmail.TXT")),
                              QStringLiteral("--attach"), attachment};
    // Success means that the program was started, not that a mail was sent. The attachment stays
    // on disk, because the mail program may read it after this function has returned.
    if (!sys::startDetached(command, QString(), nullptr))
        showMessage(msg(5003) + QStringLiteral(" xdg-email\r\r") + attachment, MessageIcon::Critical);
}

} // namespace kz::report
