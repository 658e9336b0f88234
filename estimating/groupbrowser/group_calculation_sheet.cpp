// The group's calculation sheet: a two-sheet workbook kept in the group
// (XtendedCalc) that makes it an IntelliGroup. Sheet 1 is the calculation
// sheet the user builds (parameters, formulas, names), sheet 2 the lines
// from row 3, whose quantities may be formulas over sheet 1; the insertion
// into an estimate computes it with the estimate's variables.

#include "list_group_matrix.h"

#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/groups/intelligroup.h"
#include "common/folders.h"
#include "estimating/dbadmin/sheet_export_dialog.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/workbook_designer.h"

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kz {

namespace {

// Sheets are numbered from 1. KeepTwoSheets relies on this order too: it keeps the first two and
// deletes from 3 on.
constexpr int kCalculationSheet = 1, kLinesSheet = 2;

// The names of the two sheets and the title rows of the lines sheet.
void NameGroupSheets(sheet::Workbook &book)
{
    book.setSheetName(kCalculationSheet, msg(2805));
    book.setSheetName(kLinesSheet, msg(1054));
    book.setText(kLinesSheet, 1, 1, msg(4506));
    // One caption per column, in the order in which WriteLinesSheet fills columns 1 to 8; a column
    // moved there must move here as well.
    const int titles[] = {5558, 4441, 5720, 2768, 2756, 1456, 1521, 1230};
    for (int column = 1; column <= 8; ++column)
        book.setText(kLinesSheet, 2, column, msg(titles[column - 1]));
    // The range reads top, left, bottom, right: rows 1 and 2, columns 1 to 9.
    book.changeFormat(kLinesSheet, {1, 1, 2, 9}, [](sheet::CellFormat &format) { format.bold = true; });
}

// The group's lines on the second page, from row 3.
void WriteLinesSheet(sheet::Workbook &book, const QList<GroupLine> &lines)
{
    // The columns written here are those LinesOfLinesSheet reads back: quantity in 1, the five
    // texts in 2 to 6, path in 7, database in 8, flag in 9. Change both methods together.
    int row = kIntelliGroupFirstRow;
    for (const GroupLine &line : lines) {
        book.setNumber(kLinesSheet, row, 1, line.quantity);
        const QString texts[] = {line.description, line.reference, line.family, line.supplier, line.userField};
        for (int column = 2; column <= 6; ++column)
            book.setText(kLinesSheet, row, column, texts[column - 2]);
        book.setNumber(kLinesSheet, row, 7, line.path);
        book.setText(kLinesSheet, row, 8, line.database);
        // Only lines whose database is not a .GRP file get the flag. A futureUse beginning with N
        // gives text 5030, the word the reader compares with; any other value, even an empty one,
        // gives 5171.
        if (!line.database.contains(QLatin1String(".GRP"), Qt::CaseInsensitive))
            book.setText(kLinesSheet, row, 9,
                         groupBrowserText(line.futureUse.startsWith(QLatin1Char('N')) ? 5030 : 5171));
        ++row;
    }
}

// Two sheets, as the group's workbook keeps them.
void KeepTwoSheets(sheet::Workbook &book)
{
    // The book is filled up or cut at its end: one sheet calls insertSheets(2, 1), four sheets
    // call deleteSheets(3, 2).
    if (book.sheetCount() < 2)
        book.insertSheets(book.sheetCount() + 1, 2 - book.sheetCount());
    else if (book.sheetCount() > 2)
        book.deleteSheets(3, book.sheetCount() - 2);
}

// The lines of the second page from row 3, up to the first row without a
// description, reference, family, supplier or user field.
QList<GroupLine> LinesOfLinesSheet(const sheet::Workbook &book)
{
    QList<GroupLine> lines;
    // The word that stands for N in column 9. An empty cell or any other text there is read as O.
    const QString no = groupBrowserText(5030);
    for (int row = kIntelliGroupFirstRow; row <= book.lastRow(kLinesSheet); ++row) {
        QString texts[5];
        bool any = false;
        for (int column = 2; column <= 6; ++column) {
            texts[column - 2] = book.text(kLinesSheet, row, column).trimmed();
            any = any || !texts[column - 2].isEmpty();
        }
        // Quantity, path and database do not count here: a row holding only those ends the list,
        // and the rows below it are not read.
        if (!any)
            break;
        GroupLine line;
        line.quantity = book.number(kLinesSheet, row, 1);
        line.description = texts[0];
        line.reference = texts[1];
        line.family = texts[2];
        line.supplier = texts[3];
        line.userField = texts[4];
        line.path = int(book.number(kLinesSheet, row, 7));
        line.database = book.text(kLinesSheet, row, 8).trimmed();
        line.batiPrixQuantity = book.number(kLinesSheet, row, 10);
        // The flag, and the two sheet columns (30 to 256) of the line when
        // both are given as two letters.
        line.futureUse = book.text(kLinesSheet, row, 9).trimmed() == no.trimmed() ? QStringLiteral("N")
                                                                                   : QStringLiteral("O");
        const QString first = book.text(kLinesSheet, row, 15).trimmed(), second = book.text(kLinesSheet, row, 16).trimmed();
        // One cell of two letters is enough to add both parts, and the other then becomes 00. With
        // the flag O, AD (column 30) in the first cell and nothing in the second, the result is
        // O|AD|00. AC, column 29, lies below the range and gives 00.
        if (first.size() == 2 || second.size() == 2) {
            const auto code = [](const QString &text) {
                const int column = text.size() == 2 ? ColumnNumber(text) : 0;
                return column >= 30 && column <= 256 ? text.toUpper() : QStringLiteral("00");
            };
            line.futureUse += QLatin1Char('|') + code(first) + QLatin1Char('|') + code(second);
        }
        lines << line;
    }
    return lines;
}

// The editor of the group's workbook: its two sheets, cells typed in place,
// the designer for its sheets and names.
class GroupSheetEditor : public QDialog
{
public:
    // The editor works directly on the caller's workbook, which must outlive it. Cancelling does
    // not undo the edits in that object; the result of exec tells the caller whether to store it.
    GroupSheetEditor(sheet::Workbook &book, const QString &caption, QWidget *parent) : QDialog(parent), m_book(book)
    {
        setObjectName(QStringLiteral("GroupSheetEditor"));
        setWindowTitle(caption);
        auto *box = new QVBoxLayout(this);
        m_grid = new sheet::SheetView;
        m_grid->setObjectName(QStringLiteral("groupSheet"));
        m_grid->setWorkbook(&m_book);
        // The display is read, changed and set again, so that its other settings keep their
        // values.
        sheet::SheetDisplay display = m_grid->display();
        display.sheetTabs = true;
        display.editBar = true;
        m_grid->setDisplay(display);
        m_grid->setSheet(kCalculationSheet);
        box->addWidget(m_grid);
        auto *buttons = new QHBoxLayout;
        auto *designer = new QPushButton(msg(2806));
        designer->setObjectName(QStringLiteral("designer"));
        auto *save = new QPushButton(msg(340));
        save->setObjectName(QStringLiteral("okButton"));
        auto *cancel = new QPushButton(msg(143));
        buttons->addWidget(designer);
        buttons->addStretch();
        buttons->addWidget(save);
        buttons->addWidget(cancel);
        box->addLayout(buttons);
        connect(designer, &QPushButton::clicked, this, [this] {
            // The designer changes the same workbook behind the grid's back, so the grid is
            // refreshed however the dialog was closed.
            sheet::WorkbookDesigner dialog(m_book, this);
            dialog.exec();
            m_grid->refresh();
        });
        connect(save, &QPushButton::clicked, this, [this] {
            // The caller turns the workbook into bytes as soon as exec returns, so a cell still
            // being typed must be ended first.
            if (m_grid->isEditing())
                m_grid->endEdit();
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        resize(900, 600);
    }
    sheet::SheetView &grid() { return *m_grid; }

private:
    sheet::Workbook &m_book;
    sheet::SheetView *m_grid = nullptr;
};

} // namespace

// A group has a calculation sheet when its stored document reaches the minimum size; an empty or
// shorter one counts as none. Without a shown group the library is not asked.
bool ListGroupMatrix::hasCalculationSheet() const
{
    return m_shownGroupIndex > 0
           && m_database.document(m_shownGroupIndex, GroupDocument::CalculationSheet).size() >= kIntelliGroupSheetBytes;
}

void ListGroupMatrix::CreateCalculationSheet()
{
    // An existing sheet is refused as well, since the new workbook would be stored over it.
    if (SharedModeEdit != 1 || m_shownGroupIndex <= 0 || hasCalculationSheet()) {
        QApplication::beep();
        return;
    }
    if (m_database.hasBatiPrix()
        && showMessage(msg(3117) + QStringLiteral("\r\r") + msg(6810), MessageIcon::Question, msg(1852),
                       MessageButtons::YesNo, 2)
               != MessageAnswer::Yes) {
        m_lines->setFocus();
        return;
    }
    // This must come before linesOf below, which reads the lines from the library and not from the
    // grid.
    RecordTheCurrentGroupShown();
    // The lines of the group move to sheet 2, under its title rows.
    sheet::Workbook book;
    book.insertSheets(1, 1);
    NameGroupSheets(book);
    WriteLinesSheet(book, m_database.linesOf(m_shownGroupIndex));
    book.setCurrentSheet(kCalculationSheet);
    QString error;
    if (!m_database.setDocument(m_shownGroupIndex, GroupDocument::CalculationSheet, book.toBytes(), error)) {
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        return;
    }
    SetToolStates();
    // The editor reads the workbook back from the library. It is already stored by then, so
    // cancelling the editor still leaves the group with its new sheet.
    EditCalculationSheet();
}

void ListGroupMatrix::EditCalculationSheet()
{
    const int listRow = m_list->currentRow();
    if (SharedModeEdit != 1 || !hasCalculationSheet() || listRow < 0 || listRow >= m_groups.size()) {
        showMessage(msg(3487), MessageIcon::Critical, msg(2379));
        return;
    }
    // Noted before the dialog opens, so that the result is stored in the group whose sheet was
    // read.
    const qint32 index = m_shownGroupIndex;
    sheet::Workbook book;
    if (book.fromBytes(m_database.document(index, GroupDocument::CalculationSheet)) != sheet::SheetError::None) {
        showMessage(msg(3456) + QStringLiteral("\r\r") + msg(4134), MessageIcon::Critical, msg(2475));
        return;
    }
    // Done on the copy in memory; the stored document changes only if the editor is accepted.
    KeepTwoSheets(book);
    GroupSheetEditor editor(book, msg(2379) + QStringLiteral(" : ") + m_groups[listRow].name, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!m_database.setDocument(index, GroupDocument::CalculationSheet, book.toBytes(), error))
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
}

QByteArray ListGroupMatrix::calculationSheetOf(qint32 group) const
{
    // A retrieved sheet goes before the stored one, but only for the group it was retrieved for.
    if (m_retrieved && m_retrieved->group == group)
        return m_retrieved->bytes;
    return m_database.document(group, GroupDocument::CalculationSheet);
}

void ListGroupMatrix::RetrieveStoredSheet()
{
    const QString file = TempPath + kRetrievedGroupSheetFile;
    if (m_shownGroupIndex <= 0 || !QFileInfo::exists(file))
        return;
    QByteArray bytes;
    {
        // The inner block closes the file before it is removed, because Windows does not delete an
        // open file. It is removed even if reading failed, so one file is not taken in twice.
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            bytes = in.readAll();
    }
    QFile::remove(file);
    // Its lines computed with the variables of the estimate they would go
    // into, every row of its second page shown.
    std::optional<IntelliGroupSheet> computed;
    sheet::Workbook book;
    if (book.fromBytes(bytes) == sheet::SheetError::None && hasGroupSheetLayout(book)) {
        const IntelliGroupServices &services = intelliGroupServices();
        // Without a variables service the sheet is computed with an empty list of variables.
        computed = readIntelliGroup(bytes, services.variables ? services.variables() : EstimateVariablePairs(), true);
    }
    // Unreadable bytes, another layout and a failed computation all end here, before the grid or
    // m_retrieved is touched.
    if (!computed) {
        showMessage(msg(7532), MessageIcon::Critical, QString());
        return;
    }
    // The sheet is held in memory only and the library keeps its own. From here calculationSheetOf
    // returns these bytes for this group.
    m_retrieved = RetrievedSheet{m_shownGroupIndex, bytes};
    fillLinesGrid(computed->lines);
    QString name;
    for (const GroupRow &group : std::as_const(m_groups))
        if (group.index == m_shownGroupIndex)
            name = group.name;
    m_linesTitle->setText(msg(7661) + QStringLiteral(" : ") + name);
    SetToolStates();
}

void ListGroupMatrix::dropRetrievedSheet()
{
    if (!m_retrieved)
        return;
    m_retrieved.reset();
    // The grid still holds the computed lines of the retrieved sheet. The changed flag is cleared
    // so that they are not taken for edits of the group, and the index -1 makes ShowCurrentGroup
    // load the group anew.
    BooklWasChanged = false;
    m_shownGroupIndex = -1;
    ShowCurrentGroup();
}

void ListGroupMatrix::KillCalculationSheet()
{
    if (SharedModeEdit != 1 || !hasCalculationSheet()) {
        QApplication::beep();
        return;
    }
    if (showMessage(msg(2653), MessageIcon::Question, {}, MessageButtons::YesNo, 2) != MessageAnswer::Yes) {
        m_lines->setFocus();
        return;
    }
    QString error;
    // Storing an empty document is the removal: hasCalculationSheet then finds it too short. The
    // group's lines are not part of this call.
    if (!m_database.setDocument(m_shownGroupIndex, GroupDocument::CalculationSheet, {}, error))
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
    SetToolStates();
    m_lines->setFocus();
}

void ListGroupMatrix::ImportGroupSheetFromExcel()
{
    const int listRow = m_list->currentRow();
    if (SharedModeEdit != 1 || m_shownGroupIndex <= 0 || listRow < 0 || listRow >= m_groups.size()
        || !hasCalculationSheet()) {
        QApplication::beep();
        return;
    }
    // A true answer ends the import before the user is asked anything.
    if (RecordTheCurrentGroupShown())
        return;
    const QString notice = msg(1423) + QStringLiteral("\r\r") + msg(3124) + QStringLiteral("\r\r") + msg(3956)
                           + QStringLiteral("\r\r") + msg(6364) + QStringLiteral("\r\r") + msg(4944);
    if (showMessage(notice, MessageIcon::Information, msg(6418), MessageButtons::OkCancel) != MessageAnswer::Ok) {
        m_lines->setFocus();
        return;
    }
    const std::optional<QString> path = chooseWorkbookToImport(3253);
    if (!path) {
        m_lines->setFocus();
        return;
    }
    // The stored workbook stays the group's until the user's answer: a file
    // that cannot be read leaves it as it was.
    sheet::Workbook book;
    // The second read is tried only when the first one fails; the import stops when both do.
    if (book.read(*path) != sheet::SheetError::None && book.read(*path) != sheet::SheetError::None) {
        showMessage(msg(3458) + QLatin1Char(' ') + *path, MessageIcon::Critical);
        m_lines->setFocus();
        return;
    }
    // The second sheet must exist before the titles are written on it. The recalculation comes
    // last, so that quantities given as formulas have their values when the lines are read.
    KeepTwoSheets(book);
    NameGroupSheets(book);
    book.recalc();
    // This uses m_shownGroupIndex, so it must run before the index is reset below.
    const bool done = WriteImportedLines(book);
    // The group shown again as the library now holds it.
    BooklWasChanged = false;
    m_shownGroupIndex = -1;
    ShowCurrentGroup();
    SetToolStates();
    if (done)
        m_lines->setFocus();
}

bool ListGroupMatrix::WriteImportedLines(sheet::Workbook &book)
{
    const QString question = msg(6073) + QStringLiteral("\r\r") + msg(6012) + QStringLiteral("\r\r") + msg(3612);
    // Yes takes both pages of the file, No only its calculation page, and Cancel writes nothing.
    // Only Cancel returns false: a save that fails shows its message and still returns true.
    const MessageAnswer answer =
        showMessage(question, MessageIcon::Question, msg(3612), MessageButtons::YesNoCancel, 2);
    if (answer == MessageAnswer::Cancel)
        return false;
    const qint32 index = m_shownGroupIndex;
    QString error;
    if (answer == MessageAnswer::Yes) {
        // The workbook and its lines together: a failure keeps the old ones.
        // Rows left below the first empty line are no lines of the group:
        // the insertion, which reads the second page, must not find them.
        const QList<GroupLine> lines = LinesOfLinesSheet(book);
        // The first row after the lines read: with 5 lines from row 3, stop is 8, and a last row
        // of 20 means rows 8 to 20 are cleared. Without lines, clearing starts at row 3.
        const int stop = kIntelliGroupFirstRow + int(lines.size()), last = book.lastRow(kLinesSheet);
        if (last >= stop)
            book.clearRange(kLinesSheet, {stop, 1, last, 256}, sheet::ClearKind::Contents);
        book.setCurrentSheet(kCalculationSheet);
        // Formulas may refer to the rows just cleared, so they are computed again before the
        // workbook is stored.
        book.recalc();
        if (!m_database.saveSheetAndLines(index, book.toBytes(), lines, error))
            showMessage(msg(3349) + QStringLiteral("\r\r") + error, MessageIcon::Critical);
        return true;
    }
    // No: the imported calculation page, over the group's own lines.
    const int last = book.lastRow(kLinesSheet);
    // The file's own lines go first. If it had more lines than the group, the surplus would
    // otherwise remain below those written next.
    if (last >= kIntelliGroupFirstRow)
        book.clearRange(kLinesSheet, {kIntelliGroupFirstRow, 1, last, 256}, sheet::ClearKind::Contents);
    WriteLinesSheet(book, m_database.linesOf(index));
    book.setCurrentSheet(kCalculationSheet);
    book.recalc();
    // Only the document is stored, since the group's lines in the library have not changed.
    if (!m_database.setDocument(index, GroupDocument::CalculationSheet, book.toBytes(), error))
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
    return true;
}

void ListGroupMatrix::OpenGroupSheetInExcel()
{
    const int listRow = m_list->currentRow();
    if (m_shownGroupIndex <= 0 || listRow < 0 || listRow >= m_groups.size()) {
        QApplication::beep();
        return;
    }
    const QString path = TempPath + QStringLiteral("XLGroups.XLS");
    // A file that cannot be removed, for instance because it is still open in the spreadsheet
    // program, stops the command before anything is recorded or written.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        showMessage(msg(3434) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(1075), MessageIcon::Critical);
        return;
    }
    RecordTheCurrentGroupShown();
    sheet::Workbook book;
    const QByteArray stored = m_database.document(m_shownGroupIndex, GroupDocument::CalculationSheet);
    // The size is tested first, so a document that is too short is not parsed. One that cannot be
    // read is treated like a group without a sheet.
    if (stored.size() < kIntelliGroupSheetBytes || book.fromBytes(stored) != sheet::SheetError::None) {
        // A plain group: its lines under the captions of their columns.
        book.clear();
        writePlainLines(book);
    }
    // The path is remembered only when the workbook was really opened.
    if (openWorkbookInSpreadsheetProgram(book, path))
        LastImportedFile = path;
}

} // namespace kz
