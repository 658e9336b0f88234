/*
 * Shows the rights records of one folder in a table, lets an authorised user change them and
 * writes them back. The constructor does most of the work: it tests the folder for writing, reads
 * the records, fills the table and decides whether the current user may edit. Its early return
 * leaves the table without rows, so a caller must look at closedAtOnce before showing the dialog.
 * After that eventFilter and the double click change the cells, and save builds a fresh list of
 * records from the table alone. Table column c, from 1 to 5, stands for rights[c - 1] throughout.
 */
#include "rights_dialog.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"
#include "platform/db/location.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kz {

namespace {

// Rows beyond the file's records for new users.
constexpr int kFreeRows = 95;
// The one column whose cells step through three values in cycle; it matches rights[1] of a record.
constexpr int kArticlesColumn = 2;

// Leaves out the editable flag, so a rights cell never opens an editor and changes through cycle
// or the Delete key.
QTableWidgetItem *rightsItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

DatabasesRights::DatabasesRights(const QString &folder, int folderNumber, QWidget *owner) : QDialog(owner), m_folder(folder)
{
    setObjectName(QStringLiteral("DatabasesRights"));
    setModal(true);
    QString caption = msg(2251) + QStringLiteral(" %1").arg(folderNumber, 2, 10, QLatin1Char('0'));
    auto *layout = new QVBoxLayout(this);
    for (int message : {5885, 5887, 5888}) {
        auto *label = new QLabel(msg(message), this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("RightsTable"));
    m_table->setColumnCount(6);
    m_table->setHorizontalHeaderLabels({msg(5006), msg(6222), msg(1241), msg(1216), msg(1236), msg(832)});
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->installEventFilter(this);
    layout->addWidget(m_table, 1);
    auto *buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(msg(232), QDialogButtonBox::AcceptRole);
    m_save->setObjectName(QStringLiteral("SaveButton"));
    QPushButton *close = buttons->addButton(msg(374), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseButton"));
    layout->addWidget(buttons);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Names are kept in upper case, as the file holds them.
    connect(m_table, &QTableWidget::itemChanged, this, [](QTableWidgetItem *item) {
        // setText raises itemChanged again. The comparison ends that second call, since the text
        // is then already in upper case.
        if (item->column() == 0 && item->text() != item->text().toUpper())
            item->setText(item->text().toUpper());
    });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (!m_readOnly && column >= 1)
            cycle(row, column);
    });
    resize(860, 560);

    // The write test, then the file.
    if (!db::folderAcceptsWrites(folder)) {
        showMessage(msg(5808), MessageIcon::Critical);
        m_closedAtOnce = true;
        return;
    }
    std::optional<QList<RightsRecord>> records;
    try {
        records = readRightsRecords(folder);
    } catch (const db::Error &) {
        // An empty list is not the same as no list. A file that fails to read counts as present
        // without users, so only the rights administrator may save over it, while a missing file
        // opens the table to everyone.
        records = QList<RightsRecord>();
    }
    const QList<RightsRecord> rows = records.value_or(QList<RightsRecord>());
    // The free rows follow the records: 3 users give 98 rows, of which 3 to 97 are blank.
    m_table->setRowCount(int(rows.size()) + kFreeRows);
    const QString user = CurrentUser.trimmed().toUpper();
    // Without a file every user may do everything, the rights included.
    bool authorised = !records || isRightsAdministrator(user);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const RightsRecord record = row < rows.size() ? rows[row] : RightsRecord{};
        m_table->setItem(row, 0, new QTableWidgetItem(record.user));
        for (int column = 1; column <= 5; ++column)
            m_table->setItem(row, column,
                             rightsItem(row < rows.size() ? record.rights[column - 1] : QStringLiteral("RW")));
        // rights[4] is the right on the rights file itself. Names are compared in upper case, as
        // user was converted above.
        if (row < rows.size() && record.user == user && record.rights[4] == QLatin1String("RW"))
            authorised = true;
    }
    // When the file does not exist yet, its first user is proposed in row 0, with the "RW" that
    // free rows start with in every column.
    if (!records && !isRightsAdministrator(user))
        m_table->item(0, 0)->setText(user);
    if (!authorised) {
        m_readOnly = true;
        caption += QLatin1Char(' ') + msg(498);
        m_save->setEnabled(false);
        // The rights cells take no typing anyway, so only the name cells have to lose their
        // editable flag.
        for (int row = 0; row < m_table->rowCount(); ++row)
            m_table->item(row, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setWindowTitle(caption);
        showMessage(msg(6879), MessageIcon::Information);
    }
    setWindowTitle(caption);
    m_table->horizontalHeader()->resizeSection(0, 200);
    for (int column = 1; column <= 5; ++column)
        m_table->horizontalHeader()->resizeSection(column, 112);
    m_table->setCurrentCell(0, 0);
    m_table->setFocus();
}

QString DatabasesRights::cell(int row, int column) const
{
    const QTableWidgetItem *item = m_table->item(row, column);
    return item ? item->text() : QString();
}

// Steps one rights cell to its next value. Articles go from "RW" to "RO" to "RWEP" and back to
// "RW"; the other columns alternate between "RO" and "RW". An empty or unknown value becomes "RO"
// in either case.
void DatabasesRights::cycle(int row, int column)
{
    QTableWidgetItem *item = m_table->item(row, column);
    if (!item || column < 1)
        return;
    const QString value = item->text().trimmed().toUpper();
    QString next;
    if (column == kArticlesColumn)
        next = value == QLatin1String("RW")   ? QStringLiteral("RO")
               : value == QLatin1String("RO") ? QStringLiteral("RWEP")
               : value == QLatin1String("RWEP") ? QStringLiteral("RW")
                                                : QStringLiteral("RO");
    else
        next = value == QLatin1String("RO") ? QStringLiteral("RW") : QStringLiteral("RO");
    item->setText(next);
}

// Sees the keys before the table does. Returning true swallows a key, and returning false lets the
// table act on it, which keeps the arrows, Tab and Enter working. While a name is being typed the
// keys go to the cell's editor, not to the table, and so do not pass here.
bool DatabasesRights::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_table || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const int code = key->key();
    // Shift+Delete is left to the table.
    const bool deleteKey = code == Qt::Key_Delete && !(key->modifiers() & Qt::ShiftModifier);
    const bool handled = code == Qt::Key_Space || (code >= Qt::Key_0 && code <= Qt::Key_9)
                         || (code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_F1 && code <= Qt::Key_F11)
                         || deleteKey;
    if (!handled)
        return false;
    // Swallowed rather than passed on, so none of these keys changes a cell in a read-only dialog.
    if (m_readOnly)
        return true;
    const int row = m_table->currentRow(), column = m_table->currentColumn();
    if (row < 0 || column < 0)
        return false;
    // In the name column Delete empties the cell, and save then leaves that row out. The other
    // keys go on to the table, which opens its editor with them.
    if (column == 0) {
        if (deleteKey) {
            m_table->item(row, 0)->setText(QString());
            return true;
        }
        return false; // typed into the name
    }
    if (deleteKey)
        m_table->item(row, column)->setText(QStringLiteral("RW"));
    else
        cycle(row, column);
    return true;
}

bool DatabasesRights::save()
{
    if (m_readOnly)
        return false;
    QList<RightsRecord> records;
    const QString user = CurrentUser.trimmed().toUpper();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        RightsRecord record;
        record.user = cell(row, 0).trimmed().toUpper();
        // Rows without a name are skipped whatever their rights say. This drops the unused free
        // rows and the users whose name was deleted.
        if (record.user.isEmpty())
            continue;
        for (int column = 1; column <= 5; ++column)
            record.rights[column - 1] = cell(row, column).trimmed().toUpper();
        records << record;
    }
    // A user who is about to give up the own right to change this file is asked first, as the next
    // opening would be read-only. The rights administrator is authorised without a record and is
    // not asked.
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
        // The dialog stays open after a failed write, so the edits are kept for another try.
        showMessage(msg(5808) + QStringLiteral("\n\n") + QString::fromUtf8(error.what()), MessageIcon::Critical);
        return false;
    }
    accept();
    return true;
}

} // namespace kz
