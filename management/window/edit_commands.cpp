// The edit commands of the main window: delete, edit and add the row in
// front on the quotation tab and the three list tabs. Every row is found by
// its key (a quotation's virtual number, a list entry's number), never by a
// text of the language file.

#include "management_window.h"

#include "client_dialog.h"
#include "record_dialog.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"
#include "platform/office/spreadsheet_files.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QTabWidget>

#include <algorithm>
#include <array>

namespace kz::mgt {

namespace {

// Grid rows are searched from 2 upwards in this sheet, and a row below 2 counts as no entry.
constexpr int kSheet = 1;
constexpr int kDeleteQuotation = 2657, kPlaceholderQuotation = 5057, kPlaceholderExists = 6535;
constexpr int kDeleteEntry = 6039, kReferencesStay = 2658, kEntryPlaceholderExists = 6537;
constexpr int kDeleteClient = 1107, kFromRegister = 6040, kUsedClientsStay = 2656, kPlaceholderClient = 5055,
              kPlaceholderClientExists = 6534;
constexpr int kImportTitle = 9231, kWorkbookFilter = 2871, kUnreadable = 3454, kUnreadableTitle = 4318, kWrongHeadings = 7595,
              kWrongHeadingsTitle = 7596, kImportQuestion = 7597, kAdded = 7599, kUpdated = 7598, kNotSaved = 9697;
// The headings of the client grid, which the first row of a workbook to import repeats.
constexpr int kClientHeadings[9] = {7303, 2415, 864, 1589, 6713, 4971, 6259, 2778, 2332};
constexpr int kDeleteFailed = 3433, kAddFailed = 3417, kErrorWord = 2538;

// Tabs 2, 3 and 4 give the lists at 0, 1 and 2, so `tab` must lie in 2 to 4. `m_names.singular[tab
// - 2]` relies on the same order.
reg::LookupList listOfTab(int tab)
{
    const reg::LookupList lists[3] = {reg::LookupList::WhoQuote, reg::LookupList::WhoManage, reg::LookupList::ProjectKinds};
    return lists[tab - 2];
}

// Only a Yes answer gives true; on any other the delete commands return before they touch the
// register.
bool askYesNo(const QString &question)
{
    return showMessage(question, MessageIcon::Question, {}, MessageButtons::YesNo, 2) == MessageAnswer::Yes;
}

} // namespace

// Goes from the sheet row to its record and from there to the key. A row without a record gives 0,
// which the callers take as "no quotation here".
double ManagementWindow::virtualNumberAtRow(int row) const
{
    const int record = recordAtRow(row);
    return record >= 0 && record < int(m_records.size()) ? m_records[size_t(record)].virtualNumber : 0;
}

// Commands 1, 2 and 3 are delete, edit and add. Tab 0 holds the quotations, tabs from 2 on the
// lists, and the last branch takes the clients. Without an open register nothing happens.
void ManagementWindow::MnueditItem(int command)
{
    if (!m_register)
        return;
    const int tab = m_tabs->currentIndex();
    try {
        if (tab == 0) {
            if (command == 1)
                deleteQuotation();
            else if (command == 2)
                editQuotation();
            else if (command == 3)
                newQuotation();
        } else if (tab >= 2) {
            if (command == 1)
                deleteListRow(tab);
            else if (command == 2)
                renameListRow(tab);
            else if (command == 3)
                newListRow(tab);
        } else {
            if (command == 1)
                deleteClientRow();
            else if (command == 2)
                editClientRow();
            else if (command == 3)
                newClientRow();
        }
    } catch (const reg::Refusal &refusal) {
        // A refusal that a command does not catch itself lands here and skips the rest of that
        // command, including any refilling of the grids still to come. The commands catch database
        // errors close to the write instead, so that their refresh still runs.
        showMessage(reg::refusalText(refusal, m_currentPath), MessageIcon::Exclamation);
    }
}

void ManagementWindow::reportFailure(int message, const QString &description)
{
    showMessage(msg(message) + QStringLiteral("\n\n") + msg(kErrorWord) + QLatin1Char(' ') + description, MessageIcon::Critical);
}

// --- Quotations --------------------------------------------------------------------------

void ManagementWindow::selectQuotation(double virtualNumber)
{
    // Looks the key up again after the grid was refilled, since a row number may then belong to
    // another quotation. When no row carries the key, the active cell stays where it is and the
    // grid only takes the focus.
    sheet::SheetView &grid = *m_grids[0];
    for (int row = 2; row < int(m_rowRecords.size()); ++row)
        if (virtualNumberAtRow(row) == virtualNumber) {
            // Keeps the user's column, but never goes below column 1.
            grid.setActiveCell(row, std::max(1, grid.activeColumn()));
            grid.showActiveCell();
            break;
        }
    grid.setFocus();
}

// The key is read from the active row and then looked up in the register, so a row without a
// quotation, or one whose quotation has gone, only beeps.
void ManagementWindow::deleteQuotation()
{
    sheet::SheetView &grid = *m_grids[0];
    const int row = grid.activeRow();
    const double key = virtualNumberAtRow(row);
    const std::optional<reg::QuotationRow> quotation = key != 0 ? m_register->quotation(key) : std::nullopt;
    if (!quotation) {
        QApplication::beep();
        return;
    }
    if (!askYesNo(msg(kDeleteQuotation) + QLatin1Char(' ') + quotation->quotationNumber.trimmed() + QStringLiteral(" ?")))
        return;
    try {
        // The selected quotation alone, with its versions, in one transaction.
        m_register->removeQuotation(key);
    } catch (const db::Error &error) {
        // The command goes on after a failure: the query below shows what the register really
        // holds.
        reportFailure(kDeleteFailed, error.description());
    }
    runQuery();
    // Stays at the same place, or on the last row when the deleted one was last: with row 9
    // deleted and 8 now the last, row 8 becomes active. The inner maximum keeps the cell at row 2
    // when the result set is empty.
    grid.setActiveCell(std::min(row, std::max(2, m_lastSheetRow)), std::max(1, grid.activeColumn()));
    grid.setFocus();
}

void ManagementWindow::newQuotation()
{
    // One quotation with nothing stored at a time: the one of the result set is shown.
    for (const Record &record : m_records) {
        // A stored state of 0 marks the quotation with nothing stored. Each record costs a
        // register lookup until one is found.
        const std::optional<reg::QuotationRow> row = m_register->quotation(record.virtualNumber);
        if (row && row->storedState == 0) {
            showMessage(msg(kPlaceholderExists), MessageIcon::Exclamation);
            selectQuotation(record.virtualNumber);
            return;
        }
    }
    // Stays 0 when the insertion throws, and so tells the code after the query that there is
    // nothing to select.
    double key = 0;
    try {
        key = m_register->addPlaceholderQuotation(msg(kPlaceholderQuotation), QStringLiteral("EUR"));
    } catch (const db::Error &error) {
        reportFailure(kAddFailed, error.description());
    }
    runQuery();
    if (key != 0)
        selectQuotation(key);
}

// Row numbers do not survive a new query, so everything after the dialog works from the key taken
// here.
void ManagementWindow::editQuotation()
{
    sheet::SheetView &grid = *m_grids[0];
    const int row = grid.activeRow();
    const double key = virtualNumberAtRow(row);
    if (key == 0) {
        QApplication::beep();
        return;
    }
    if (!m_register->quotation(key))
        return;
    {
        // The three names follow the order of `listOfTab`: who quotes, who manages, project kind.
        // The block ends the dialog's life before the grid is touched.
        RecordDialog dialog(*m_register, key, {m_names.singular[0], m_names.singular[1], m_names.singular[2]},
                            m_settings.timeTracking, this);
        // The result is not looked at: the row is rewritten from the register however the dialog
        // was closed.
        dialog.exec();
    }
    // Its row alone is rewritten, the statistics follow; a quotation the
    // grid no longer shows brings the whole result set back.
    if (rewriteQuotationRow(key)) {
        selectQuotation(key);
        return;
    }
    runQuery();
    // Tells apart a quotation that is still in the result set from one that the edit moved outside
    // the filter. For the latter the cell goes to the top of the grid and a beep marks the change.
    bool found = false;
    for (const Record &record : m_records)
        found = found || record.virtualNumber == key;
    if (found)
        selectQuotation(key);
    else {
        grid.setActiveCell(2, 1);
        QApplication::beep();
    }
}

// --- Clients -----------------------------------------------------------------------------

void ManagementWindow::selectClientRow(const QString &number)
{
    // Column 1 holds the client number. The comparison ignores case and outer spaces, so "ab12 "
    // finds "AB12". Without a match only the focus moves.
    sheet::Workbook &book = *m_books[1];
    sheet::SheetView &grid = *m_grids[1];
    for (int row = 2; row <= book.maxRow(kSheet); ++row)
        if (book.text(kSheet, row, 1).trimmed().compare(number.trimmed(), Qt::CaseInsensitive) == 0) {
            grid.setActiveCell(row, 1);
            grid.showActiveCell();
            break;
        }
    grid.setFocus();
}

// An empty text stands for "no client", be it a row above the entries or an empty cell; callers
// must test for it before they use the number.
QString ManagementWindow::clientNumberAtActiveRow() const
{
    const int row = m_grids[1]->activeRow();
    return row >= 2 ? m_books[1]->text(kSheet, row, 1).trimmed() : QString();
}

void ManagementWindow::deleteClientRow()
{
    const QString number = clientNumberAtActiveRow();
    // The grid is only a copy, so the client must also exist in the register before the question
    // is asked.
    if (number.isEmpty() || !m_register->client(number)) {
        QApplication::beep();
        return;
    }
    if (!askYesNo(msg(kDeleteClient) + QLatin1Char(' ') + number + QLatin1Char(' ') + msg(kFromRegister) + QStringLiteral("\n\n") +
                  msg(kUsedClientsStay)))
        return;
    try {
        // Refused, with their count, while quotations name the client.
        m_register->deleteClient(number);
    } catch (const db::Error &error) {
        reportFailure(kDeleteFailed, error.description());
    }
    // Runs after a database error too, so the grid again matches the register.
    fillListGrids();
    m_grids[1]->setFocus();
}

// Hands the dialog the row as the register has it now, not the texts of the grid. A dialog that is
// not accepted leaves both grids as they were.
void ManagementWindow::editClientRow()
{
    const QString number = clientNumberAtActiveRow();
    const std::optional<reg::ClientRow> row = number.isEmpty() ? std::nullopt : m_register->client(number);
    if (!row) {
        QApplication::beep();
        return;
    }
    ClientDialog dialog(*m_register, row, this);
    if (dialog.exec() == QDialog::Accepted) {
        fillListGrids();
        runQuery();
        // Searches for the number the dialog saved, not the one read at the start, so the row is
        // found even when the number was changed.
        selectClientRow(dialog.savedNumber());
    }
    m_grids[1]->setFocus();
}

// The text is cut to 15 characters before its first use. Lookup, saving and selection must share
// the cut text, otherwise a second call would not find the entry made by the first.
void ManagementWindow::newClientRow()
{
    const QString placeholder = msg(kPlaceholderClient).left(15);
    if (m_register->client(placeholder)) {
        showMessage(msg(kPlaceholderClientExists), MessageIcon::Exclamation);
        selectClientRow(placeholder);
        return;
    }
    try {
        m_register->saveClient({placeholder, placeholder, QString(), QString(), QString(), QString(), QString()});
    } catch (const db::Error &error) {
        reportFailure(kAddFailed, error.description());
    }
    fillListGrids();
    selectClientRow(placeholder);
}

// Reads the first sheet of a chosen workbook, gathers its cells into rows, checks the headings and
// asks the user. The register is written only after all of these have passed.
void ManagementWindow::importClients()
{
    if (!m_register)
        return;
    const std::optional<QString> path = prompts().openFileName({msg(kImportTitle), ProgramPath, QString(), msg(kWorkbookFilter)});
    if (!path || path->trimmed().isEmpty())
        return;
    office::Sheet sheet;
    if (!office::readFirstSheetValues(*path, &sheet).ok()) {
        showMessage(msg(kUnreadable), MessageIcon::Critical, msg(kUnreadableTitle));
        return;
    }
    // The cells of columns A to I, row by row; of two cells at one place the
    // later is kept. A workbook's reader gives them in that order already.
    std::vector<const office::Cell *> cells;
    // The pointers lead into `sheet.cells`, which must not change while they are in use.
    cells.reserve(sheet.cells.size());
    for (const office::Cell &cell : sheet.cells)
        if (cell.row >= 1 && cell.column >= 1 && cell.column <= 9)
            cells.push_back(&cell);
    // Compares rows only. The stable sort then leaves the cells of one row in reading order, on
    // which the rule that the later cell wins depends.
    const auto byRow = [](const office::Cell *a, const office::Cell *b) { return a->row < b->row; };
    if (!std::is_sorted(cells.begin(), cells.end(), byRow))
        std::stable_sort(cells.begin(), cells.end(), byRow);
    // Each element is a sheet row number with its nine texts. Cells in rows 1 and 3 give two
    // elements, not three, and columns without a cell stay empty.
    std::vector<std::pair<int, std::array<QString, 9>>> rows;
    for (const office::Cell *cell : cells) {
        if (rows.empty() || rows.back().first != cell->row)
            rows.emplace_back(cell->row, std::array<QString, 9>());
        // Numbers become text with up to 15 significant digits: 1042 gives "1042", while 1e15
        // needs 16 digits and turns into "1e+15".
        rows.back().second[size_t(cell->column - 1)] =
            cell->kind == office::CellKind::Number ? QString::number(cell->number, 'g', 15) : cell->text;
    }
    // Only sheet row 1 can supply the headings. If it has no cell in columns A to I, nine empty
    // texts are compared instead.
    const std::array<QString, 9> headings = !rows.empty() && rows.front().first == 1 ? rows.front().second
                                                                                      : std::array<QString, 9>();
    // The match is exact, case and spaces included, against the messages in use. One differing
    // heading ends the import.
    for (int c = 0; c < 9; ++c)
        if (headings[size_t(c)] != msg(kClientHeadings[c])) {
            showMessage(msg(kWrongHeadings), MessageIcon::Exclamation, msg(kWrongHeadingsTitle));
            return;
        }
    if (showMessage(msg(kImportQuestion), MessageIcon::Question, msg(kWrongHeadingsTitle), MessageButtons::YesNo) !=
        MessageAnswer::Yes)
        return;
    QList<reg::ClientRow> clients;
    clients.reserve(qsizetype(rows.size()));
    // Rows without a client number are left out, as is the heading row. Columns C to E are joined
    // into one address, so nine columns become seven fields.
    for (const auto &[row, texts] : rows)
        if (row >= 2 && !texts[0].trimmed().isEmpty())
            clients << reg::ClientRow{texts[0], texts[1], reg::joinAddress({texts[2], texts[3], texts[4]}), texts[5], texts[6],
                                      texts[7], texts[8]};
    try {
        const reg::ImportCounts counts = m_register->importClients(clients);
        // Added and updated counts are always told, even when 0. Refused entries follow with their
        // count and names, as in "2 ... A1, B2", only if there are any.
        QString told = QStringLiteral("%1 %2\n\n%3 %4").arg(counts.added).arg(msg(kAdded)).arg(counts.updated).arg(msg(kUpdated));
        if (!counts.refused.isEmpty())
            told += QStringLiteral("\n\n%1 %2 %3").arg(counts.refused.size()).arg(msg(kNotSaved), counts.refused.join(QStringLiteral(", ")));
        showMessage(told, MessageIcon::Information);
    } catch (const reg::Refusal &refusal) {
        // Caught here, so that the grids below are refilled after a refusal as well.
        showMessage(reg::refusalText(refusal, m_currentPath), MessageIcon::Exclamation);
    } catch (const db::Error &error) {
        reportFailure(kAddFailed, error.description());
    }
    fillListGrids();
    quotationsChangedFromClients();
    m_grids[1]->setFocus();
}

// --- Lists -------------------------------------------------------------------------------

void ManagementWindow::selectListRow(int tab, double number)
{
    // Finds the entry by its number in column 1, but activates column 2, which holds its text.
    sheet::Workbook &book = *m_books[size_t(tab)];
    sheet::SheetView &grid = *m_grids[size_t(tab)];
    for (int row = 2; row <= book.maxRow(kSheet); ++row)
        if (book.number(kSheet, row, 1) == number) {
            grid.setActiveCell(row, 2);
            grid.showActiveCell();
            break;
        }
    grid.setFocus();
}

void ManagementWindow::deleteListRow(int tab)
{
    sheet::Workbook &book = *m_books[size_t(tab)];
    const int row = m_grids[size_t(tab)]->activeRow();
    // 0 means that the active row holds no entry; `renameListRow` uses the same test.
    const double number = row >= 2 ? book.number(kSheet, row, 1) : 0;
    if (number == 0) {
        QApplication::beep();
        return;
    }
    if (!askYesNo(msg(kDeleteEntry) + QStringLiteral(" « ") + book.text(kSheet, row, 2).trimmed() + QStringLiteral(" » ?\n\n") +
                  msg(kReferencesStay)))
        return;
    try {
        m_register->deleteListEntry(listOfTab(tab), number);
    } catch (const db::Error &error) {
        reportFailure(kDeleteFailed, error.description());
    }
    // The filter panel offers the same entries as the lists, so its choosers are refilled along
    // with the grids.
    fillListGrids();
    fillFilterLists();
    m_grids[size_t(tab)]->setFocus();
}

// The number is taken before the prompt and stays the entry's identity; only its text changes. A
// cancelled or blank input leaves the register alone.
void ManagementWindow::renameListRow(int tab)
{
    sheet::Workbook &book = *m_books[size_t(tab)];
    const int row = m_grids[size_t(tab)]->activeRow();
    const double number = row >= 2 ? book.number(kSheet, row, 1) : 0;
    if (number == 0) {
        QApplication::beep();
        return;
    }
    const QString label = m_names.singular[tab - 2];
    const std::optional<QString> typed = prompts().inputText(label, label, book.text(kSheet, row, 2).trimmed());
    if (typed && !typed->trimmed().isEmpty()) {
        m_register->renameListEntry(listOfTab(tab), number, *typed);
        fillListGrids();
        fillFilterLists();
        // The quotations are queried again after a rename. The entry is then selected by number,
        // because refilling may have moved its row.
        runQuery();
        selectListRow(tab, number);
    }
    m_grids[size_t(tab)]->setFocus();
}

// One new entry per list at a time: if the name is already there in any case, that entry is
// selected instead of adding a second.
void ManagementWindow::newListRow(int tab)
{
    const QString name = QStringLiteral("New ") + m_names.singular[tab - 2];
    for (const auto &[number, entry] : m_register->listRows(listOfTab(tab)))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            showMessage(name + QLatin1Char(' ') + msg(kEntryPlaceholderExists), MessageIcon::Exclamation);
            selectListRow(tab, number);
            return;
        }
    // Keeps 0 if adding fails; the lists are still refilled, but nothing is selected.
    double number = 0;
    try {
        number = m_register->addListEntry(listOfTab(tab), name);
    } catch (const db::Error &error) {
        reportFailure(kAddFailed, error.description());
    }
    fillListGrids();
    fillFilterLists();
    if (number != 0)
        selectListRow(tab, number);
}

} // namespace kz::mgt
