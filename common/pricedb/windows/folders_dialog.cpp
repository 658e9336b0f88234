/*
 * Edits the list of database folders on a working copy. The constructor copies PathTable, the
 * browse and clear commands change the selected row of the copy and redraw it, and accept writes
 * the copy back and saves it. Cancelling drops the copied folders. PathIndex is different: the
 * constructor and the clear command may store it at once. Rows are numbered 1 to 10 while the tree
 * widget counts from 0, so the helpers convert between the two.
 */
#include "folders_dialog.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz {

SetDirectories::SetDirectories(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SetDirectories"));
    setWindowTitle(msg(5812));
    setModal(true);
    m_folders = PathTable;
    // Rows are later assigned by index up to 10, so a shorter PathTable is padded with empty
    // entries first.
    while (m_folders.size() < 11)
        m_folders << QString();
    auto *layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("FoldersList"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QString(29, QLatin1Char(' ')) + msg(4882), msg(5397)});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int n = 1; n <= 10; ++n) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(1, n <= 8 ? msg(4530) : n == 9 ? msg(3631) : msg(3636));
        showRow(n);
    }
    m_list->header()->resizeSection(0, 420);
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(460).isEmpty() ? msg(340) : msg(460), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    QPushButton *browseButton = buttons->addButton(msg(386), QDialogButtonBox::ActionRole);
    browseButton->setObjectName(QStringLiteral("BrowseButton"));
    QPushButton *clear = buttons->addButton(msg(209), QDialogButtonBox::ActionRole);
    clear->setObjectName(QStringLiteral("ClearButton"));
    QPushButton *cancel = buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &SetDirectories::accept);
    connect(cancel, &QPushButton::clicked, this, &SetDirectories::reject);
    connect(browseButton, &QPushButton::clicked, this, &SetDirectories::browse);
    connect(clear, &QPushButton::clicked, this, &SetDirectories::clearSelected);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &SetDirectories::accept);

    // An index outside 1 to 10 is replaced by 1 and saved straight away, so the correction lasts
    // even if the dialog is cancelled.
    if (PathIndex < 1 || PathIndex > 10) {
        PathIndex = 1;
        WriteSettingsFile();
    }
    selectRow(PathIndex);
    resize(680, 340);
    // The list is the timer's context object, so the call is dropped if the dialog is destroyed
    // within the 250 ms.
    QTimer::singleShot(250, m_list, qOverload<>(&QWidget::setFocus));
}

// Row 3 reads "03 - " followed by its folder: the number is padded to two digits.
void SetDirectories::showRow(int number)
{
    m_list->topLevelItem(number - 1)
        ->setText(0, QStringLiteral("%1 - %2").arg(number, 2, 10, QLatin1Char('0')).arg(m_folders.value(number)));
}

void SetDirectories::selectRow(int number)
{
    m_list->setCurrentItem(m_list->topLevelItem(std::clamp(number, 1, 10) - 1));
}

// With no current item this falls back to row 1, so callers can index m_folders with the result
// unchecked.
int SetDirectories::selectedRow() const
{
    const int row = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) + 1 : 1;
    return std::clamp(row, 1, 10);
}

void SetDirectories::browse()
{
    // The folder of a file named in the file dialog (a server location is typed in the settings).
    FileRequest request;
    request.title = msg(1521) + QStringLiteral(" %1").arg(selectedRow());
    request.folder = m_folders.value(selectedRow()).trimmed();
    request.fileName = msg(1521);
    const std::optional<QString> chosen = prompts().saveFileName(request);
    // Only the folder part of the named file is kept; the file itself is neither created nor
    // needed.
    if (chosen && !chosen->trimmed().isEmpty())
        setSelectedFolder(FolderOfPath(chosen->trimmed()));
}

void SetDirectories::setSelectedFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return;
    const QString withEnd = withSlash(folder.trimmed());
    if (withEnd.size() > 100)
        showMessage(msg(7129), MessageIcon::Exclamation, msg(7130));
    m_folders[selectedRow()] = withEnd;
    showRow(selectedRow());
}

void SetDirectories::clearSelected()
{
    const int row = selectedRow();
    // A cleared folder goes back to the user's own folder under the data folder.
    m_folders[row] = defaultDatabaseFolder(row);
    showRow(row);
    // The row becomes the current folder and is saved now, whereas the cleared folder waits in the
    // working copy until accept.
    PathIndex = row;
    WriteSettingsFile();
    m_list->setFocus();
}

void SetDirectories::accept()
{
    // WriteSettingsFile takes no arguments, so both globals must hold the new values before it is
    // called.
    PathTable = m_folders;
    PathIndex = selectedRow();
    WriteSettingsFile();
    QDialog::accept();
}

} // namespace kz
