/*
 * Edits the users' rights on the databases of one folder, on a sheet with a user per row: the name
 * in column 1, five rights in columns 2 to 6. The constructor reads the records, decides whether
 * the current user may change them and locks the sheet to suit. Keys and double clicks on a right
 * go through cycle, while typed names pass endEdit. Changes stay in m_book until save turns the
 * rows back into records and writes them; m_readOnly blocks these routes and save alike.
 */
#include "rights_dialog.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"
#include "platform/db/location.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kz {

namespace {

// Rows beyond the file's records for new users.
constexpr int kFreeRows = 95;
// Sheet column, counted from 1, of the one right with a third value: cycle offers "RWEP" here
// besides "RO" and "RW".
constexpr int kArticlesColumn = 3;

} // namespace

DatabasesRights::DatabasesRights(const QString &folder, int folderNumber, QWidget *owner) : QDialog(owner), m_folder(folder)
{
    setObjectName(QStringLiteral("DatabasesRights"));
    setModal(true);
    setWindowTitle(msg(2250));
    QString caption = msg(2251) + QStringLiteral(" %1").arg(folderNumber, 2, 10, QLatin1Char('0'));
    auto *layout = new QVBoxLayout(this);
    m_grid = new sheet::SheetView(this);
    m_grid->setObjectName(QStringLiteral("RightsGrid"));
    m_grid->setWorkbook(&m_book);
    m_grid->setListener(this);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(msg(232), QDialogButtonBox::AcceptRole);
    m_save->setObjectName(QStringLiteral("SaveButton"));
    QPushButton *close = buttons->addButton(msg(374), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseButton"));
    layout->addWidget(buttons);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(860, 560);

    // The explanations and the headings.
    m_book.setText(1, 1, 1, msg(5885));
    m_book.setText(1, 2, 1, msg(5887));
    m_book.setText(1, 3, 1, msg(5888));
    const int headings[6] = {5006, 6222, 1241, 1216, 1236, 832};
    for (int c = 1; c <= 6; ++c)
        m_book.setText(1, 4, c, msg(headings[c - 1]));
    m_book.changeFormat(1, sheet::Area{4, 1, 4, 6}, [](sheet::CellFormat &format) { format.bold = true; });
    m_book.setColumnWidth(1, 1, 1, 30);
    m_book.setColumnWidth(1, 2, 6, 14);

    // The write test, then the file.
    if (!db::folderAcceptsWrites(folder)) {
        // A folder that takes no writes ends the constructor here: the records are not read, and
        // m_closedAtOnce records the fact.
        showMessage(msg(5808), MessageIcon::Critical);
        m_closedAtOnce = true;
        return;
    }
    std::optional<QList<RightsRecord>> records;
    try {
        records = readRightsRecords(folder);
    } catch (const db::Error &) {
        // An unreadable file counts as an empty list, not as a missing one. records then holds a
        // value, so authorised starts true for an administrator alone instead of for everybody.
        records = QList<RightsRecord>();
    }
    const QList<RightsRecord> rows = records.value_or(QList<RightsRecord>());
    // Every record is shown and kept, with room for new users.
    m_rows = int(rows.size()) + kFreeRows;
    m_book.setMaxRow(1, lastRow());
    m_book.setMaxColumn(1, 6);
    const QString user = rightsName(CurrentUser);
    // Without a file every user may do everything, the rights included.
    bool authorised = !records || isRightsAdministrator(user);
    for (int row = 0; row < m_rows; ++row) {
        const RightsRecord record = row < rows.size() ? rows[row] : RightsRecord{};
        m_book.setText(1, kFirstUserRow + row, 1, record.user);
        // rights[0] to rights[4] go to columns 2 to 6. Spare rows are filled with "RW", so a newly
        // typed name starts with full rights.
        for (int column = 2; column <= 6; ++column)
            m_book.setText(1, kFirstUserRow + row, column,
                           row < rows.size() ? record.rights[column - 2] : QStringLiteral("RW"));
        // The last right, rights[4], governs this dialog: "RW" in the user's own record permits
        // changes.
        if (row < rows.size() && record.user == user && record.rights[4] == QLatin1String("RW"))
            authorised = true;
    }
    // Where there is no file yet, the current user is entered in the first row, ready to be saved.
    if (!records && !isRightsAdministrator(user))
        m_book.setText(1, kFirstUserRow, 1, user);
    // Rights cells take keys only; names are typed.
    m_book.changeFormat(1, sheet::Area{kFirstUserRow, 2, lastRow(), 6}, [](sheet::CellFormat &format) {
        format.locked = true;
        format.horizontal = sheet::HorizontalAlignment::Center;
    });
    m_book.changeFormat(1, sheet::Area{kFirstUserRow, 1, lastRow(), 1},
                        [this, authorised](sheet::CellFormat &format) { format.locked = !authorised; });
    m_book.changeFormat(1, sheet::Area{1, 1, 5, 6}, [](sheet::CellFormat &format) { format.locked = true; });
    m_book.setSheetProtected(1, true);
    if (!authorised) {
        m_readOnly = true;
        caption += QLatin1Char(' ') + msg(498);
        m_save->setEnabled(false);
        setWindowTitle(caption);
        showMessage(msg(6879), MessageIcon::Information);
    }
    setWindowTitle(caption);
    sheet::SheetDisplay display = m_grid->display();
    display.frozenRows = 5;
    m_grid->setDisplay(display);
    m_grid->setActiveCell(kFirstUserRow, 1);
    m_grid->setFocus();
}

// Both indexes count from 0: cell(0, 0) is the first user's name, cell(0, 5) the right in sheet
// column 6.
QString DatabasesRights::cell(int row, int column) const
{
    return m_book.text(1, kFirstUserRow + row, column + 1);
}

// Takes sheet coordinates, unlike cell. The articles column goes from RW to RO to RWEP and back to
// RW; the others switch between RO and RW. An empty or unknown value becomes RO.
void DatabasesRights::cycle(int row, int column)
{
    if (row < kFirstUserRow || row > lastRow() || column < 2 || column > 6)
        return;
    const QString value = m_book.text(1, row, column).trimmed().toUpper();
    QString next;
    if (column == kArticlesColumn)
        next = value == QLatin1String("RW")     ? QStringLiteral("RO")
               : value == QLatin1String("RO")   ? QStringLiteral("RWEP")
               : value == QLatin1String("RWEP") ? QStringLiteral("RW")
                                                : QStringLiteral("RO");
    else
        next = value == QLatin1String("RO") ? QStringLiteral("RW") : QStringLiteral("RO");
    m_book.setText(1, row, column, next);
    m_grid->refresh();
}

// Keys outside the handled set, and Delete with Shift, keep their code and are left to the grid.
// Code 0 marks a key as used up here.
void DatabasesRights::keyDown(int &keyCode, int shift)
{
    const bool deleteKey = keyCode == 46 && !(shift & 1);
    const bool handled = keyCode == 32 || (keyCode >= 48 && keyCode <= 57) || (keyCode >= 65 && keyCode <= 90)
                         || (keyCode >= 97 && keyCode <= 122) || deleteKey;
    if (!handled)
        return;
    if (m_readOnly) {
        keyCode = 0;
        return;
    }
    // A selection of several cells acts on its first cell.
    const int row = m_grid->activeRow(), column = m_grid->activeColumn();
    m_grid->setActiveCell(row, column);
    if (row < kFirstUserRow || row > lastRow())
        return;
    if (column == 1) {
        // Clearing the name removes the user from the file at the next save, which skips rows
        // without one.
        if (deleteKey) {
            m_book.setText(1, row, 1, QString());
            m_grid->refresh();
            keyCode = 0;
        }
        return; // typed into the name
    }
    if (column > 6)
        return;
    if (deleteKey) {
        m_book.setText(1, row, column, QStringLiteral("RW"));
        m_grid->refresh();
    } else {
        cycle(row, column);
    }
    keyCode = 0;
}

void DatabasesRights::endEdit(QString &text, bool &cancel)
{
    // Names are kept in upper case, as the file holds them; a character the
    // file's code page lacks would come back as "?": the name is refused.
    text = AnsiUpperCase(text);
    if (!refuseUnwritableName(text))
        return;
    cancel = true;
}

// Returns true when the name is refused, after a message showing the first character that does not
// fit. The test runs on the form rightsName gives, which is the one save stores.
bool DatabasesRights::refuseUnwritableName(const QString &name)
{
    const QString upper = rightsName(name);
    const auto lacking = std::find_if(upper.cbegin(), upper.cend(),
                                      [](QChar c) { return !FitsAnsiCodePage(QString(c)); });
    if (lacking == upper.cend())
        return false;
    // A character outside the first plane is shown whole, not as half a pair.
    const qsizetype at = lacking - upper.cbegin();
    const QString shown = upper.mid(at, lacking->isHighSurrogate() ? 2 : 1);
    showMessage(msg(9887).arg(shown), MessageIcon::Exclamation);
    return true;
}

// A double click on a right steps its value instead of opening the cell. In the name column the
// grid's own choice stands, unless the dialog is read-only.
void DatabasesRights::doubleClick(int row, int column, bool &edit)
{
    if (m_readOnly || row < kFirstUserRow || column < 2) {
        edit = m_readOnly ? false : edit;
        return;
    }
    edit = false;
    cycle(row, column);
}

bool DatabasesRights::save()
{
    if (m_readOnly)
        return false;
    QList<RightsRecord> records;
    const QString user = rightsName(CurrentUser);
    for (int row = 0; row < m_rows; ++row) {
        RightsRecord record;
        record.user = rightsName(cell(row, 0));
        // Blank names drop out here, which covers unused spare rows as well as deleted users.
        if (record.user.isEmpty())
            continue;
        // Checked again because a name can get in without passing endEdit, such as the one the
        // constructor fills in.
        if (refuseUnwritableName(record.user)) {
            m_grid->setActiveCell(kFirstUserRow + row, 1);
            return false;
        }
        for (int column = 1; column <= 5; ++column)
            record.rights[column - 1] = cell(row, column).trimmed().toUpper();
        records << record;
    }
    // Users whose own record no longer has "RW" in the last right are asked first, since the
    // dialog would then open read-only for them. Administrators are let in whatever the file says,
    // so they are not asked.
    if (!isRightsAdministrator(user)) {
        for (const RightsRecord &record : records) {
            if (record.user != user || record.rights[4] == QLatin1String("RW"))
                continue;
            if (showMessage(msg(6855) + QStringLiteral("\n\n") + msg(6099), MessageIcon::Question, QString(),
                            MessageButtons::YesNo, 2)
                != MessageAnswer::Yes)
                return false;
        }
    }
    try {
        writeRightsRecords(m_folder, records);
    } catch (const db::Error &error) {
        // The dialog stays open after a failed write, with the entries still on the sheet.
        showMessage(msg(5808) + QStringLiteral("\n\n") + QString::fromUtf8(error.what()), MessageIcon::Critical);
        return false;
    }
    accept();
    return true;
}

} // namespace kz
