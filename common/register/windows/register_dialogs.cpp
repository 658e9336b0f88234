/*
 * Lets the user pick, edit, import and export the clients of the management register, and choose
 * or replace its quotations. The two list dialogs copy register rows into m_rows and show them in
 * a grid whose row numbers are indexes into m_rows, so both must change together. Results leave
 * through the globals ChosenClientNumber, ChosenQuotationNumber and DialogAnswer, which the
 * constructors reset; a caller has to read them before it builds the next dialog of that kind.
 * Register writes go through the register object, which answers with reg::Refusal or db::Error,
 * and each is shown by its own helper.
 */
#include "register_dialogs.h"

#include <algorithm>

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/sheet_export_dialog.h"

#include "platform/db/error.h"
#include "platform/office/spreadsheet_files.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace kz {

// Holds "0" from the moment a ClientList is built, the trimmed number after a choice, and an empty
// string after its Cancel button or a choice with no row selected.
QString ChosenClientNumber;
// The virtualNumber of the chosen quotation, not the quotation number the user sees; 0 means that
// nothing was chosen.
double ChosenQuotationNumber = 0;

namespace {

// Captions of the client list's columns, and the headings of its workbook.
constexpr int kClientColumnCaptions[] = {7303, 2415, 864, 4971, 6259, 2778, 2332};
// The workbook has nine columns where the grid has seven, because the address is split into
// street, postal code and town. Import compares row 1 with these same messages that export writes,
// so a change here also changes which files can be read back.
constexpr int kWorkbookHeadings[] = {7303, 2415, 864, 1589, 6713, 4971, 6259, 2778, 2332};
// Column indexes 0 to 3 are cast straight to reg::ClientOrder, so the first four grid columns have
// to stay in the order of that enum.
constexpr int kSearchableColumns = 4;

// Auto-default is switched off because buttons in a QDialog have it on by default, and Enter could
// then press whichever one has the focus. Only a button given setDefault afterwards answers Enter
// from the other fields.
QPushButton *button(QWidget *owner, int caption, const char *name)
{
    auto *b = new QPushButton(msg(caption), owner);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The order must match kClientColumnCaptions. The grid and the search box both index this list by
// column, so a swapped entry would put values under the wrong heading and the wrong text in the
// search box.
QStringList clientCells(const reg::ClientRow &row)
{
    return {row.number, row.company, row.address, row.contactName, row.telephone, row.telefax, row.email};
}

// Sheet cells are a flat list without a fixed place for each position, so this scans for the row
// and column, both counted from 1. A cell that is not in the list gives an empty string, which
// makes a missing heading fail the comparison in importClients.
QString cellText(const office::Sheet &sheet, int row, int column)
{
    for (const office::Cell &cell : sheet.cells)
        if (cell.row == row && cell.column == column)
            return cell.kind == office::CellKind::Number ? QString::number(cell.number) : cell.text;
    return {};
}

} // namespace

void showRefusal(const reg::Refusal &refusal, const QString &registerPath)
{
    // Refusal 6711 is shown as information under a title of its own; any other refusal gets an
    // exclamation icon and an empty title.
    const bool concurrent = refusal.message() == 6711;
    showMessage(reg::refusalText(refusal, registerPath), concurrent ? MessageIcon::Information : MessageIcon::Exclamation,
                concurrent ? msg(6527) : QString());
}

// The sentence is put together from message 3268, the register path and message 568; the database
// engine's own text follows after a blank line.
void showRegisterError(const QString &registerPath, const QString &engineText)
{
    showMessage(msg(3268) + QLatin1Char(' ') + registerPath + QLatin1Char(' ') + msg(568) + QStringLiteral("\n\n") + engineText,
                MessageIcon::Critical);
}

// --- ClientList ---------------------------------------------------------------------------

ClientList::ClientList(reg::ManagementRegister &reg, bool canManageCustomers, QWidget *owner)
    : QDialog(owner), m_register(reg)
{
    setObjectName(QStringLiteral("ClientList"));
    setWindowTitle(msg(4514));
    // Set before any button can act, so a number left from an earlier ClientList cannot be taken
    // for the answer of this one.
    ChosenClientNumber = QStringLiteral("0");
    auto *layout = new QVBoxLayout(this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("Text1"));
    layout->addWidget(m_search);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("TDBGrid1"));
    m_grid->setColumnCount(7);
    QStringList captions;
    for (int caption : kClientColumnCaptions)
        captions << msg(caption);
    m_grid->setHorizontalHeaderLabels(captions);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid);
    auto *row = new QHBoxLayout;
    QPushButton *chooseButton = button(this, 340, "Choose");
    QPushButton *cancel = button(this, 143, "Cancel");
    QPushButton *add = button(this, 9230, "NewClient");
    QPushButton *modify = button(this, 323, "ModifyClient");
    QPushButton *remove = button(this, 435, "DeleteClient");
    QPushButton *import = button(this, 278, "ImportClients");
    QPushButton *exportButton = button(this, 241, "ExportClients");
    for (QPushButton *b : {chooseButton, add, modify, remove, import, exportButton, cancel})
        row->addWidget(b);
    layout->addLayout(row);
    chooseButton->setDefault(true);
    // Without the right to manage customers the list still serves for choosing, searching, sorting
    // and exporting; only the four actions that write to the register are disabled.
    if (!canManageCustomers)
        for (QPushButton *b : {add, modify, remove, import})
            b->setEnabled(false);
    connect(chooseButton, &QPushButton::clicked, this, &ClientList::choose);
    // Cancel empties the global before it rejects, which sets it apart from the "0" that the
    // constructor stored.
    connect(cancel, &QPushButton::clicked, this, [this] {
        ChosenClientNumber.clear();
        reject();
    });
    connect(add, &QPushButton::clicked, this, &ClientList::newClient);
    connect(modify, &QPushButton::clicked, this, &ClientList::modifyClient);
    connect(remove, &QPushButton::clicked, this, &ClientList::deleteClient);
    connect(import, &QPushButton::clicked, this, &ClientList::importClients);
    connect(exportButton, &QPushButton::clicked, this, &ClientList::exportClients);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &ClientList::choose);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &ClientList::sortBy);
    // textEdited fires only for what the user types, not for setText. With textChanged, the
    // handler below would start a search each time it copies a cell into the box.
    connect(m_search, &QLineEdit::textEdited, this, &ClientList::search);
    // Moving to another row copies its cell of the sort column into the search box. When search or
    // reload moved the selection, m_typing is set and the copy is left out; otherwise the found
    // client's full text would replace the few letters the user has typed so far.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int current) {
        if (!m_typing && current >= 0 && current < m_rows.size())
            m_search->setText(clientCells(m_rows[current]).value(m_sortColumn));
        m_typing = false;
    });
    resize(900, 480);
    // Comes last because it fills the grid and moves the selection, which needs the widgets and
    // connections made above.
    reload();
}

int ClientList::rowCount() const
{
    return int(m_rows.size());
}

// The bounds check covers the row -1 that the grid reports when nothing is selected; the empty
// result is how the callers recognise that case.
QString ClientList::currentNumber() const
{
    const int row = m_grid->currentRow();
    return row >= 0 && row < m_rows.size() ? m_rows[row].number.trimmed() : QString();
}

// Reads the clients again in the order of m_sortColumn, rebuilds the grid and selects the client
// numbered `current`, ignoring case. Only the row's number is trimmed for the comparison, so
// `current` has to arrive trimmed. Without a match the first row is selected.
void ClientList::reload(const QString &current)
{
    try {
        m_rows = m_register.clients(reg::ClientOrder(m_sortColumn));
    } catch (const db::Error &error) {
        showRegisterError(m_register.location(), error.description());
        // Emptying the rows after a failed read keeps grid and m_rows in step: the list is shown
        // empty instead of with outdated clients.
        m_rows.clear();
    }
    m_grid->setRowCount(int(m_rows.size()));
    // Row -1 leaves an empty grid without a current cell, so currentNumber then returns an empty
    // string.
    int currentRow = m_rows.isEmpty() ? -1 : 0;
    for (int r = 0; r < m_rows.size(); ++r) {
        const QStringList cells = clientCells(m_rows[r]);
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells[c]));
        if (!current.isEmpty() && m_rows[r].number.trimmed().compare(current, Qt::CaseInsensitive) == 0)
            currentRow = r;
    }
    // The flag is cleared by hand as well as in the handler, because setCurrentCell emits no
    // signal when the cell is already current. A flag left set would swallow the next row change
    // made by the user.
    m_typing = true;
    m_grid->setCurrentCell(currentRow, 0);
    m_typing = false;
}

void ClientList::choose()
{
    ChosenClientNumber = currentNumber();
    accept();
}

void ClientList::sortBy(int column)
{
    // Only the number, company, address and contact have an order.
    if (column < 0 || column >= kSearchableColumns)
        return;
    // The number is taken before reload replaces m_rows, since the row index means another client
    // once the order has changed.
    const QString current = currentNumber();
    m_sortColumn = column;
    reload(current);
}

// Asks the register for the client that fits the typed text in the current order, then selects the
// row with that number. If none is found, or the client is not among the loaded rows, the
// selection stays where it is.
void ClientList::search(const QString &typed)
{
    std::optional<QString> found;
    try {
        found = m_register.findClient(reg::ClientOrder(m_sortColumn), typed);
    } catch (const db::Error &) {
        // Stays quiet on a database error because this runs at every key typed, and a message box
        // would interrupt each one.
        return;
    }
    if (!found)
        return;
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].number == *found) {
            // Keeps the typed text in the box while the selection jumps to the client found.
            m_typing = true;
            m_grid->setCurrentCell(r, 0);
            m_typing = false;
            return;
        }
}

// Passing no row opens the form empty. The form itself writes to the register, so all that remains
// here is to reload and select the number it saved.
void ClientList::newClient()
{
    GetNewClient form(m_register, std::nullopt, this);
    if (form.exec() == QDialog::Accepted)
        reload(form.savedNumber());
}

void ClientList::modifyClient()
{
    const QString number = currentNumber();
    if (number.isEmpty()) {
        showMessage(msg(4121) + QLatin1Char(' ') + m_register.location() + QLatin1Char(' ') + msg(4916), MessageIcon::Exclamation);
        return;
    }
    // The client is read again from the register instead of taken from m_rows, since it may have
    // been changed or deleted after the list was loaded. If it is gone, the user is told and the
    // list is refreshed.
    std::optional<reg::ClientRow> row = m_register.client(number);
    if (!row) {
        showMessage(msg(9204).arg(number), MessageIcon::Exclamation);
        reload();
        return;
    }
    GetNewClient form(m_register, row, this);
    if (form.exec() == QDialog::Accepted)
        reload(form.savedNumber());
}

void ClientList::deleteClient()
{
    const QString number = currentNumber();
    if (number.isEmpty())
        return;
    if (showMessage(msg(2648) + QLatin1Char(' ') + number + QStringLiteral(" ?"), MessageIcon::Question, msg(6187),
                    MessageButtons::YesNo, 2) != MessageAnswer::Yes)
        return;
    try {
        m_register.deleteClient(number);
    } catch (const reg::Refusal &refusal) {
        showRefusal(refusal, m_register.location());
    } catch (const db::Error &error) {
        showRegisterError(m_register.location(), error.description());
    }
    // Runs after a refusal or an error too, so the grid shows what the register holds now and not
    // what the deletion was meant to leave.
    reload();
}

// Reads the first sheet of a workbook in the layout exportClients writes. The headings are checked
// and the user confirms before anything reaches the register, so up to that point every return
// leaves it unchanged.
void ClientList::importClients()
{
    const std::optional<QString> path = prompts().openFileName({msg(9231), ProgramPath, QString(), msg(2871)});
    if (!path || path->trimmed().isEmpty())
        return;
    office::Sheet sheet;
    if (!office::readFirstSheetValues(*path, &sheet).ok()) {
        showMessage(msg(3454), MessageIcon::Critical, msg(4318));
        return;
    }
    // All nine headings must match in order and wording, apart from outer blanks. The wording
    // comes from the message table, so a workbook whose headings are in another language than the
    // program's current messages is refused.
    for (int c = 0; c < 9; ++c)
        if (cellText(sheet, 1, c + 1).trimmed() != msg(kWorkbookHeadings[c])) {
            showMessage(msg(7595), MessageIcon::Exclamation, msg(7596));
            return;
        }
    if (showMessage(msg(7597) + QStringLiteral("\n\n") + msg(6060), MessageIcon::Question, msg(7596), MessageButtons::YesNo)
        != MessageAnswer::Yes)
        return;
    // Cells are grouped by sheet row because the list holds them singly. A cell in row 5, column 3
    // becomes byRow[5][2], the street. The map also hands the rows on in ascending order, whatever
    // order the cells came in.
    std::map<int, QStringList> byRow;
    for (const office::Cell &cell : sheet.cells) {
        if (cell.row < 2 || cell.column < 1 || cell.column > 9)
            continue;
        QStringList &cells = byRow[cell.row];
        // Padding to nine entries lets the code below index cells[0] to cells[8] even when a row
        // has only one filled cell.
        while (cells.size() < 9)
            cells << QString();
        cells[cell.column - 1] = cell.kind == office::CellKind::Number ? QString::number(cell.number) : cell.text;
    }
    QList<reg::ClientRow> rows;
    // A row without a client number is skipped without a message, as it has nothing to identify
    // the client by. The three address columns are joined into the single address field of the
    // register.
    for (const auto &[row, cells] : byRow) {
        if (cells[0].trimmed().isEmpty())
            continue;
        rows << reg::ClientRow{cells[0], cells[1], reg::joinAddress({cells[2], cells[3], cells[4]}), cells[5], cells[6],
                               cells[7], cells[8]};
    }
    try {
        const reg::ImportCounts counts = m_register.importClients(rows);
        showMessage(QStringLiteral("%1 %2\n\n%3 %4").arg(counts.added).arg(msg(7599)).arg(counts.updated).arg(msg(7598)),
                    MessageIcon::Information);
    } catch (const reg::Refusal &refusal) {
        showRefusal(refusal, m_register.location());
    } catch (const db::Error &error) {
        showRegisterError(m_register.location(), error.description());
    }
    reload();
}

// Writes the rows now loaded in the list, in their current sort order, without asking the register
// again. Address parts are split here and joined again by importClients.
void ClientList::exportClients()
{
    sheet::Workbook book;
    for (int c = 0; c < 9; ++c)
        book.setText(1, 1, c + 1, msg(kWorkbookHeadings[c]));
    int r = 2;
    for (const reg::ClientRow &row : m_rows) {
        const reg::Address address = reg::splitAddress(row.address);
        const QStringList cells = {row.number, row.company, address.street, address.postCode, address.town,
                                   row.contactName, row.telephone, row.telefax, row.email};
        for (int c = 0; c < cells.size(); ++c)
            if (!cells[c].isEmpty())
                enterText(book, 1, r, c + 1, cells[c]);
        ++r;
    }
    const double widths[] = {16, 20, 28, 10, 14, 20, 16, 16, 20};
    for (int c = 0; c < 9; ++c)
        book.setColumnWidth(1, c + 1, c + 1, widths[c]);
    // After the loop r is one past the last client. With three clients it ends at 5, so the last
    // row is 4: the heading and three rows. With no clients it stays 2 and only row 1 counts.
    book.setMaxRow(1, r - 1);
    openWorkbookInSpreadsheetProgram(book, TempPath + QStringLiteral("KZCustomers.xlsx"));
}

// --- GetNewClient -------------------------------------------------------------------------

GetNewClient::GetNewClient(reg::ManagementRegister &reg, const std::optional<reg::ClientRow> &row, QWidget *owner)
    : QDialog(owner), m_register(reg)
{
    setObjectName(QStringLiteral("GetNewClient"));
    setWindowTitle(msg(1554));
    auto *form = new QFormLayout(this);
    m_civility = new QComboBox(this);
    m_civility->setObjectName(QStringLiteral("Sex"));
    m_civility->addItems(reg::civilities());
    // The order of kClientBoxes sets the order on screen, while box.index says which value a field
    // holds: 0 company, 1 street, 2 contact name, 3 telephone, 4 telefax, 5 e-mail, 6 client
    // number, 7 postal code, 8 town. The code below and save use these indexes directly, so each
    // must occur in the table.
    for (const ClientBox &box : kClientBoxes) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Client%1").arg(box.index));
        edit->setMaxLength(box.length);
        m_fields[box.index] = edit;
        // The civility goes in just above the contact name; save joins the two into one contact
        // field.
        if (box.index == 2)
            form->addRow(QString(), m_civility);
        form->addRow(msg(box.label), edit);
    }
    if (row) {
        // Remembers the number under which the client was opened. The number box can be edited,
        // and save passes both numbers so that the register can tell which client is meant; for a
        // new client this one stays empty.
        m_previousNumber = row->number.trimmed();
        m_fields[6]->setText(row->number.trimmed());
        m_fields[0]->setText(row->company.trimmed());
        const reg::Address address = reg::splitAddress(row->address);
        m_fields[1]->setText(address.street);
        m_fields[7]->setText(address.postCode);
        m_fields[8]->setText(address.town);
        const reg::Contact contact = reg::splitContact(row->contactName);
        if (!contact.civility.isEmpty())
            m_civility->setCurrentText(contact.civility);
        m_fields[2]->setText(contact.name);
        m_fields[3]->setText(row->telephone.trimmed());
        m_fields[4]->setText(row->telefax.trimmed());
        m_fields[5]->setText(row->email.trimmed());
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(460), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Save"));
    QPushButton *cancel = buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel"));
    form->addRow(buttons);
    disconnect(buttons, nullptr, this, nullptr);
    // OK leads to save and not to accept, so the dialog closes only once the register has taken
    // the client.
    connect(ok, &QPushButton::clicked, this, &GetNewClient::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Checks that there is a number, builds the row from the boxes and hands it to the register. After
// a refusal or a database error the form stays open with the entries as typed, so the user can
// correct them and try again.
void GetNewClient::save()
{
    const QString number = m_fields[6]->text().trimmed();
    if (number.isEmpty()) {
        showMessage(msg(4228), MessageIcon::Exclamation);
        m_fields[6]->setFocus();
        return;
    }
    const reg::ClientRow row{number,
                             m_fields[0]->text(),
                             reg::joinAddress({m_fields[1]->text(), m_fields[7]->text(), m_fields[8]->text()}),
                             reg::joinContact({m_civility->currentText(), m_fields[2]->text()}),
                             m_fields[3]->text(),
                             m_fields[4]->text(),
                             m_fields[5]->text()};
    try {
        m_register.saveClient(row, m_previousNumber);
    } catch (const reg::Refusal &refusal) {
        showRefusal(refusal, m_register.location());
        return;
    } catch (const db::Error &error) {
        showRegisterError(m_register.location(), error.description());
        return;
    }
    // Set only after the write succeeded and already trimmed, as ClientList::reload needs it to
    // find the row.
    m_saved = number;
    accept();
}

// --- QuotationsList ---------------------------------------------------------------------------

QuotationsList::QuotationsList(reg::ManagementRegister &reg, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("QuotationsList"));
    setWindowTitle(msg(4515));
    // Cancel does not touch this value, so the 0 set here is what tells the caller that no
    // quotation was chosen.
    ChosenQuotationNumber = 0;
    auto *layout = new QVBoxLayout(this);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("TDBGrid1"));
    m_grid->setColumnCount(4);
    m_grid->setHorizontalHeaderLabels({msg(4886), msg(3634), msg(7303), msg(9232)});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid);
    try {
        // Only the quotations that have a number.
        for (const reg::QuotationRow &q : reg.quotations())
            if (!q.quotationNumber.trimmed().isEmpty())
                m_rows << q;
    } catch (const db::Error &error) {
        // The dialog still opens after a failed read, with the rows gathered so far, which may be
        // none.
        showRegisterError(reg.location(), error.description());
    }
    fill();
    // A click on the number's or the title's heading lists them in that order.
    m_grid->horizontalHeader()->setSectionsClickable(true);
    // m_rows itself is sorted and the grid refilled from it, because choose looks the quotation up
    // by grid row; sorting only the grid would return the wrong one. The sort is stable, so
    // clicking the number and then the title leaves equal titles in number order. Numbers compare
    // as text: "10" comes before "9".
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == 0)
            std::stable_sort(m_rows.begin(), m_rows.end(), [](const reg::QuotationRow &a, const reg::QuotationRow &b) {
                return a.quotationNumber < b.quotationNumber;
            });
        else if (column == 1)
            std::stable_sort(m_rows.begin(), m_rows.end(), [](const reg::QuotationRow &a, const reg::QuotationRow &b) {
                return a.title.trimmed().compare(b.title.trimmed(), Qt::CaseInsensitive) < 0;
            });
        else
            return;
        fill();
    });
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(460), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Choose"));
    QPushButton *cancel = buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel"));
    layout->addWidget(buttons);
    disconnect(buttons, nullptr, this, nullptr);
    connect(ok, &QPushButton::clicked, this, &QuotationsList::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &QuotationsList::choose);
    resize(760, 420);
}

// Each refill selects the first row, so a sort moves the selection back to the top.
void QuotationsList::fill()
{
    m_grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const reg::QuotationRow &q = m_rows[r];
        const QStringList cells = {q.quotationNumber, q.title.trimmed(), q.clientNumber, reg::priceText(q.estimatedPrice)};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    if (!m_rows.isEmpty())
        m_grid->setCurrentCell(0, 0);
}

// Accepts even when no row is selected and then stores 0, so callers have to test the number and
// not the result of exec.
void QuotationsList::choose()
{
    const int row = m_grid->currentRow();
    ChosenQuotationNumber = row >= 0 && row < m_rows.size() ? m_rows[row].virtualNumber : 0;
    accept();
}

// --- ExistingCustomer ---------------------------------------------------------------------------

ExistingCustomer::ExistingCustomer(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ExistingCustomer"));
    setWindowTitle(msg(4885));
    // An empty answer means cancelled, and this also covers closing the dialog without pressing
    // any of its buttons.
    DialogAnswer.clear();
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(msg(4229), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(this);
    // Each entry gives one button its caption, its answer and its object name. The answer strings
    // are what the caller compares, so they are fixed words and not translated texts; the empty
    // one marks Cancel.
    const struct
    {
        int caption;
        const char *answer, *name;
    } answers[] = {{6624, "USEDATABASE", "UseDatabase"}, {4653, "UPDATEDATABASE", "UpdateDatabase"}, {143, "", "Cancel"}};
    for (const auto &a : answers) {
        QPushButton *b = buttons->addButton(msg(a.caption), QDialogButtonBox::ActionRole);
        b->setObjectName(QString::fromLatin1(a.name));
        // The lambda captures this string by value, since the table and the loop variable are gone
        // by the time a button is clicked.
        const QString answer = QString::fromLatin1(a.answer);
        connect(b, &QPushButton::clicked, this, [this, answer] {
            DialogAnswer = answer;
            answer.isEmpty() ? reject() : accept();
        });
        if (a.caption == 6624)
            b->setDefault(true);
    }
    layout->addWidget(buttons);
}

// --- NoEstimate ------------------------------------------------------------------------------------

NoEstimate::NoEstimate(reg::ManagementRegister &reg, const QString &title, std::function<void(const QString &)> setNumber,
                       QWidget *owner)
    : QDialog(owner), m_register(reg), m_path(DialogAnswer), m_title(title), m_setNumber(std::move(setNumber))
{
    setObjectName(QStringLiteral("NoEstimate"));
    setWindowTitle(msg(2183));
    // DialogAnswer carries the path in and the answer out. The initializer list has already read
    // it into m_path, so clearing it has to wait until here.
    DialogAnswer.clear();
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(msg(4084), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *path = new QLabel(m_path, this);
    QFont bold = path->font();
    bold.setBold(true);
    path->setFont(bold);
    layout->addWidget(path);
    auto *buttons = new QVBoxLayout;
    const struct
    {
        int caption;
        const char *answer, *name;
    } answers[] = {{938, "APPENDQUOTE", "AppendQuote"},
                   {5778, "REPLACEQUOTE", "ReplaceQuote"},
                   {6145, "OTHERDATABASE", "OtherDatabase"},
                   {5198, "OPENANYWAY", "OpenAnyway"},
                   {143, "", "Cancel"}};
    for (const auto &a : answers) {
        QPushButton *b = button(this, a.caption, a.name);
        buttons->addWidget(b);
        const QString answer = QString::fromLatin1(a.answer);
        // This button does not close the dialog by itself. replaceQuotation asks further questions
        // first, and the user can come back from them to the other buttons.
        if (answer == QLatin1String("REPLACEQUOTE")) {
            connect(b, &QPushButton::clicked, this, &NoEstimate::replaceQuotation);
            continue;
        }
        connect(b, &QPushButton::clicked, this, [this, answer] {
            DialogAnswer = answer;
            answer.isEmpty() ? reject() : accept();
        });
        if (a.caption == 938)
            b->setDefault(true);
    }
    layout->addLayout(buttons);
}

// Lets the user pick a quotation, confirm its removal and decide about its number, then removes it
// and closes with the same answer as the append button. Any return before that leaves this dialog
// open.
void NoEstimate::replaceQuotation()
{
    DialogAnswer = QStringLiteral("REPLACEQUOTE");
    QList<reg::QuotationRow> rows;
    try {
        rows = m_register.quotations();
    } catch (const db::Error &error) {
        showRegisterError(m_path, error.description());
        return;
    }
    if (rows.isEmpty()) {
        showMessage(msg(4121) + QLatin1Char(' ') + m_path.trimmed() + QLatin1Char(' ') + msg(4917), MessageIcon::Exclamation);
        return;
    }
    QuotationsList list(m_register, this);
    // The result of exec is not needed: ChosenQuotationNumber is 0 after a cancel and also after
    // OK on an empty list, which can happen when no quotation in the register has a number.
    list.exec();
    if (ChosenQuotationNumber == 0)
        return;
    // Read again because the quotation may have been removed while the list was open. This copy
    // also supplies the title and number below, the latter still being needed after the removal.
    const std::optional<reg::QuotationRow> chosen = m_register.quotation(ChosenQuotationNumber);
    if (!chosen) {
        QApplication::beep();
        return;
    }
    // The upper-case form is only for the questions; the number passed on at the end keeps the
    // case stored in the register.
    const QString number = chosen->quotationNumber.trimmed().toUpper();
    if (showMessage(msg(2646) + QLatin1Char(' ') + number + QStringLiteral(" (") + chosen->title.trimmed() + msg(530) +
                        m_title.trimmed() + QStringLiteral(") ?"),
                    MessageIcon::Question, msg(5774), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
        return;
    // Yes carries the old number over to the estimate, No removes the quotation without doing so,
    // and Cancel gives up the replacement. The question has to come before the removal, or Cancel
    // would have nothing left to preserve.
    const MessageAnswer keepNumber = showMessage(msg(6058) + QLatin1Char(' ') + number + QStringLiteral(" ?"),
                                                 MessageIcon::Question, msg(1718), MessageButtons::YesNoCancel);
    if (keepNumber == MessageAnswer::Cancel)
        return;
    try {
        // The quotation and its versions go together.
        m_register.removeQuotation(ChosenQuotationNumber);
    } catch (const reg::Refusal &refusal) {
        showRefusal(refusal, m_path);
        return;
    } catch (const db::Error &error) {
        showRegisterError(m_path, error.description());
        return;
    }
    // The number is handed over only once the old quotation is gone, so a failed removal leaves
    // the estimate's number as it was. The second test allows for a caller that passed no
    // function, as calling an empty std::function throws.
    if (keepNumber == MessageAnswer::Yes && m_setNumber)
        m_setNumber(chosen->quotationNumber.trimmed());
    // With the old quotation removed, what remains to be done is a plain append, so the caller
    // gets that answer instead of the one set at the start.
    DialogAnswer = QStringLiteral("APPENDQUOTE");
    accept();
}

} // namespace kz
