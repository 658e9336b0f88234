/*
 * Lists the stored snapshots and either stores the current report as a new one or loads the chosen
 * one, according to m_album, which is fixed at construction. All storage work goes through the
 * four callbacks in Actions. The dialog keeps its own copy in m_snapshots, in the same order as
 * the rows of the list, so one row number serves both. fill renews the two together, and the other
 * methods check the row against the vector before using it.
 */
#include "photo_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz::report {

namespace {

constexpr int kTakeTitle = 2374, kAlbumTitle = 1515, kDateHeader = 1932, kNameHeader = 3101, kCommentLabel = 1656;
constexpr int kTake = 232, kLoad = 169, kDelete = 208, kCancel = 143;
constexpr int kAlbumEmpty = 1169, kAlbumFullTitle = 6231, kAlbumFull = 3214, kDeleteOne = 2765;
constexpr int kDefaultNameTitle = 4616, kOtherName = 6523, kDefaultName = 5080, kNoNameTitle = 3108, kNoName = 3725;
constexpr int kDeleteTitle = 2138, kDeleteQuestion = 2641;

} // namespace

Photo::Photo(bool album, Actions actions, QWidget *parent) : QDialog(parent), m_album(album), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("Photo"));
    setWindowTitle(msg(album ? kAlbumTitle : kTakeTitle));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({msg(kDateHeader), msg(kNameHeader)});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->resizeSection(0, 1800 / 15);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Text2"));
    m_name->setMaxLength(100);
    m_comment = new QPlainTextEdit(this);
    m_comment->setObjectName(QStringLiteral("Text1"));
    m_comment->setMaximumHeight(60);
    // In album mode the two fields only show the selected snapshot; typing in them belongs to
    // taking mode.
    m_name->setEnabled(!album);
    m_comment->setEnabled(!album);
    m_main = new QPushButton(msg(album ? kLoad : kTake), this);
    m_main->setObjectName(QStringLiteral("Command2"));
    m_main->setDefault(true);
    m_delete = new QPushButton(msg(kDelete), this);
    m_delete->setObjectName(QStringLiteral("Command1"));
    m_delete->setEnabled(album);
    auto *cancel = new QPushButton(msg(kCancel), this);
    cancel->setObjectName(QStringLiteral("Command3"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    auto *form = new QFormLayout;
    form->addRow(msg(kNameHeader), m_name);
    form->addRow(msg(kCommentLabel), m_comment);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_main, m_delete, cancel})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    // Also runs when the list loses its current item; the index is then -1, which select ignores.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        select(m_list->indexOfTopLevelItem(m_list->currentItem()));
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_album)
            takeOrLoad();
    });
    connect(m_main, &QPushButton::clicked, this, &Photo::takeOrLoad);
    connect(m_delete, &QPushButton::clicked, this, &Photo::removeSelected);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after the connections, because selecting the first row in fill has to reach select to
    // fill in the name and comment.
    fill();
    resize(420, 360);
}

void Photo::fill()
{
    m_snapshots = m_actions.list();
    m_list->clear();
    for (const Snapshot &snapshot : m_snapshots)
        m_list->addTopLevelItem(new QTreeWidgetItem({snapshotDateText(snapshot.date), snapshot.name}));
    // Also reached after the last snapshot is deleted. The caller can learn of an empty album from
    // hasSnapshots.
    if (m_album && m_snapshots.empty()) {
        showMessage(msg(kAlbumEmpty), MessageIcon::Exclamation, QStringLiteral(" "));
        return;
    }
    if (!m_snapshots.empty())
        m_list->setCurrentItem(m_list->topLevelItem(0));
    // Only on the first filling in taking mode. It must follow the selection above, which has just
    // put the first snapshot's name and comment into the fields.
    if (!m_album && !m_filled) {
        m_name->setText(msg(kDefaultName));
        m_comment->clear();
        m_name->selectAll();
        m_name->setFocus();
    }
    // Selecting a row has already enabled the button, so this line has the last word. On the first
    // filling in taking mode m_filled is still false and deletion stays off until the user picks a
    // row; after a deletion it stays on while snapshots remain.
    m_delete->setEnabled(!m_snapshots.empty() && (m_album || m_filled));
    m_filled = true;
}

void Photo::select(int row)
{
    if (row < 0 || row >= int(m_snapshots.size()))
        return;
    m_name->setText(m_snapshots[size_t(row)].name);
    m_comment->setPlainText(m_snapshots[size_t(row)].comment);
    m_delete->setEnabled(true);
}

void Photo::takeOrLoad()
{
    if (m_album) {
        const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
        if (row < 0 || row >= int(m_snapshots.size()))
            return;
        m_actions.load(m_snapshots[size_t(row)]);
        accept();
        return;
    }
    if (int(m_snapshots.size()) >= kMaxSnapshots) {
        showMessage(msg(kAlbumFull) + QStringLiteral("\r\n\r\n") + msg(kDeleteOne), MessageIcon::Exclamation,
                    msg(kAlbumFullTitle));
        m_list->setFocus();
        return;
    }
    const QString name = m_name->text().trimmed();
    // The proposed name itself is refused, whatever its case or outer spaces, so the user has to
    // choose one.
    if (name.toUpper() == msg(kDefaultName).trimmed().toUpper()) {
        showMessage(msg(kOtherName) + QLatin1Char(' ') + msg(kDefaultName) + QStringLiteral(" !"),
                    MessageIcon::Exclamation, msg(kDefaultNameTitle));
        m_name->setFocus();
        return;
    }
    if (name.isEmpty()) {
        showMessage(msg(kNoName), MessageIcon::Exclamation, msg(kNoNameTitle));
        m_name->setFocus();
        return;
    }
    // The dialog takes no input while the snapshot is stored, so a second click cannot start
    // another. It is enabled again on failure too, and stays open for a new try.
    setEnabled(false);
    const bool stored = m_actions.take(name, m_comment->toPlainText().trimmed().left(254));
    setEnabled(true);
    if (stored)
        accept();
}

void Photo::removeSelected()
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || row >= int(m_snapshots.size()))
        return;
    // A reference into m_snapshots, which fill replaces, so it must not be used after the fill
    // below.
    const Snapshot &snapshot = m_snapshots[size_t(row)];
    if (showMessage(msg(kDeleteQuestion) + QLatin1Char(' ') + snapshot.name + QStringLiteral(" (")
                        + snapshotDateText(snapshot.date) + QStringLiteral(") ?"),
                    MessageIcon::Question, msg(kDeleteTitle), MessageButtons::YesNo, 2)
        != MessageAnswer::Yes)
        return;
    m_actions.remove(snapshot.date);
    fill();
}

} // namespace kz::report
