/*
 * Shows a modal list of the database files in one of ten numbered folders, filtered by kind, and
 * hands the chosen file back through shared texts. chooseDatabaseFile sets the kind, runs the
 * dialog and turns DialogAnswer to DialogAnswer3 into a result. PathIndex is the folder on show:
 * whatever changes it must refresh the folder label and then the list, because accept reads the
 * folder number back from the label. The constructor leaves the list empty and the buttons
 * disabled; buildList fills and enables them shortly afterwards, or sooner when a method needs the
 * rows. Delete mode has no flag of its own but is read from the state of the choose button.
 */
#include "database_chooser.h"

#include "chooser_dialogs.h"
#include "folders_dialog.h"
#include "rights_dialog.h"

#include "common/databases/database_names.h"
#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "platform/db/location.h"

#include <QApplication>
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz {

// These texts are shared by the dialogs, so each run must set or clear the ones it uses.
// ChooserKind and HandOverText are inputs and have to be set before a GetDataF is constructed;
// DialogAnswer, DialogAnswer2 and DialogAnswer3 carry out the file name, the folder and the folder
// number.
QString ChooserKind;
QString HandOverText;
QString DialogAnswer;
QString DialogAnswer2;
QString DialogAnswer3;
QString DialogText;
int DialogNumber = 0;

namespace {

// Where the chooser stood when it last closed, for this run of the program.
QRect g_chooserPlace;

// The last two columns are hidden. The methods take the file name from kFileColumn, never from the
// shown text, which can differ from it and can be edited.
enum Column { kShownColumn, kDateColumn, kFileColumn, kLastUseColumn };
constexpr int kPictureRole = Qt::UserRole + 1;

// The entries of the kind list, in order, with the kind each stands for.
struct KindEntry
{
    int message;
    const char *kind;
    // Tells the two "ANY" entries apart, so a kind alone does not identify an entry.
    bool byLastUse;
};
// The constructor fills the kind list in this order, so a position here is also the index in the
// combo box. Adding or moving an entry keeps both in step, but "ANY" without last use should stay
// first, as kindEntryIndex falls back on position 0.
constexpr KindEntry kKindEntries[] = {{6369, "ANY", false}, {1255, "GRP", false}, {1243, "XDB", false},
                                      {1246, "KZB", false}, {1247, "VDB", false}, {1244, "IDB", false},
                                      {1245, "HDB", false}, {1690, "CNF", false}, {7244, "ANY", true}};

// Both parts must match: "KZB" with false gives 3, "ANY" with true gives 8. A pair that is not in
// the table gives 0, the plain "ANY" entry.
int kindEntryIndex(const QString &kind, bool byLastUse)
{
    for (int i = 0; i < int(std::size(kKindEntries)); ++i)
        if (kind == QLatin1String(kKindEntries[i].kind) && byLastUse == kKindEntries[i].byLastUse)
            return i;
    return 0;
}

// The kind list beside the kind button: only its arrow shows.
class ArrowOnlyComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // Only the frame and arrow are painted. The label is a separate style element that is not
    // drawn here, and the text and icon are cleared for styles that look at them anyway.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
    }
};

QIcon pictureIcon(int picture)
{
    QStyle *style = QApplication::style();
    switch (picture) {
    case kPictureDatedInternet: return style->standardIcon(QStyle::SP_DriveNetIcon);
    case kPictureDatedIntranet: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case kPictureVirtual: return style->standardIcon(QStyle::SP_FileLinkIcon);
    case kPictureGroup: return style->standardIcon(QStyle::SP_DirIcon);
    case kPictureTool: return style->standardIcon(QStyle::SP_ComputerIcon);
    case kPictureToolDatabase: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    default: return style->standardIcon(QStyle::SP_FileIcon);
    }
}

} // namespace

// Folder 3 and "Prix.kzb" give "03 - Prix.kzb", the form the constructor can read from
// HandOverText. The name is inserted last, so a percent sign in it is not taken for a placeholder.
QString databaseDesignation(int folderNumber, const QString &fileName)
{
    return QStringLiteral("%1 - %2").arg(folderNumber, 2, 10, QLatin1Char('0')).arg(fileName);
}

// Takes its inputs from ChooserKind, HandOverText and PathIndex, and clears the first two answers
// so that a window closed early leaves no old choice behind.
GetDataF::GetDataF(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("GetDataF"));
    setModal(true);
    DialogAnswer.clear();
    DialogAnswer2.clear();
    ChooserKind = normalisedChooserKind(ChooserKind);
    if (PathIndex < 1 || PathIndex > 10)
        PathIndex = 1;

    auto *layout = new QVBoxLayout(this);
    auto *kindRow = new QHBoxLayout;
    m_kindButton = new QPushButton(this);
    m_kindButton->setObjectName(QStringLiteral("KindButton"));
    m_kindList = new ArrowOnlyComboBox(this);
    m_kindList->setObjectName(QStringLiteral("KindList"));
    for (const KindEntry &entry : kKindEntries)
        m_kindList->addItem(msg(entry.message));
    // Only the list's arrow shows beside the kind button; its list is as wide as its texts.
    m_kindList->setFixedWidth(m_kindList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16);
    // The popup would otherwise follow the very narrow combo box and cut off its texts.
    m_kindList->view()->setMinimumWidth(320);
    kindRow->addWidget(m_kindButton, 1);
    kindRow->addWidget(m_kindList, 0);
    layout->addLayout(kindRow);

    auto *folderRow = new QHBoxLayout;
    m_previous = new QToolButton(this);
    m_previous->setObjectName(QStringLiteral("PreviousFolder"));
    m_previous->setArrowType(Qt::LeftArrow);
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("NextFolder"));
    m_next->setArrowType(Qt::RightArrow);
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("FolderBadge"));
    m_badge->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    // A label has no clicked signal; eventFilter turns a mouse release on this badge into a step
    // to the next folder, and one on the folder label into the folders command.
    m_badge->installEventFilter(this);
    m_folderLabel = new QLabel(this);
    m_folderLabel->setObjectName(QStringLiteral("FolderLabel"));
    m_folderLabel->setCursor(Qt::PointingHandCursor);
    m_folderLabel->installEventFilter(this);
    folderRow->addWidget(m_previous);
    folderRow->addWidget(m_badge);
    folderRow->addWidget(m_next);
    folderRow->addWidget(m_folderLabel, 1);
    layout->addLayout(folderRow);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("FileList"));
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({QString(15, QLatin1Char(' ')) + msg(4978), msg(1924), msg(4970), QStringLiteral("LastUseDate")});
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setColumnHidden(kFileColumn, true);
    m_list->setColumnHidden(kLastUseColumn, true);
    // A rename starts with F2 only, through its checks (beginRename).
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->installEventFilter(this);
    layout->addWidget(m_list, 1);
    // The note is a child of the list and belongs to no layout, so fillDatabaseList has to place
    // and size it by hand.
    m_empty = new QLabel(m_list);
    m_empty->setObjectName(QStringLiteral("EmptyFolderNote"));
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMargin(12);
    m_empty->hide();

    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press whichever has the focus. Only the choose button is made the default.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_choose = button("ChooseButton", msg(346));
    m_folders = button("FoldersButton", msg(176));
    m_delete = button("DeleteButton", msg(208));
    m_rights = button("RightsButton", msg(1888));
    // Message 330 names the discount manager's new private database in the language file.
    m_create = button("CreateButton", QStringLiteral("&Créer"));
    m_information = button("InformationButton", msg(288));
    m_cancel = button("CancelButton", msg(143));
    m_choose->setDefault(true);
    layout->addLayout(buttons);
    // They stay disabled until buildList has filled the list. inDeleteMode also tests m_built, so
    // this first disabled state does not count as delete mode.
    enableButtons(false);

    connect(m_choose, &QPushButton::clicked, this, &GetDataF::accept);
    connect(m_cancel, &QPushButton::clicked, this, &GetDataF::reject);
    connect(m_folders, &QPushButton::clicked, this, &GetDataF::foldersCommand);
    connect(m_delete, &QPushButton::clicked, this, &GetDataF::deleteCommand);
    connect(m_rights, &QPushButton::clicked, this, &GetDataF::rightsCommand);
    connect(m_create, &QPushButton::clicked, this, &GetDataF::createNewDatabase);
    connect(m_information, &QPushButton::clicked, this, &GetDataF::informationOfSelected);
    connect(m_previous, &QToolButton::clicked, this, [this] { stepFolder(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { stepFolder(+1); });
    connect(m_kindButton, &QPushButton::clicked, this, &GetDataF::nextKind);
    // The activated signal comes from the user's choice only, so the setCurrentIndex call in
    // setKindText does not lead back into applyKindChoice.
    connect(m_kindList, &QComboBox::activated, this, &GetDataF::applyKindChoice);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!inDeleteMode())
            accept();
    });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (column != kShownColumn || !m_renaming)
            return;
        // The flag is dropped first so that this edit is handled once. The typed name is saved,
        // the row gets its old text back, and finishRename receives the new name separately. The
        // blocker lasts until the end of the handler, so texts set meanwhile raise no further
        // itemChanged.
        m_renaming = false;
        const QString typed = item->text(kShownColumn);
        QSignalBlocker block(m_list);
        item->setText(kShownColumn, m_renameOld);
        finishRename(item, typed);
    });

    // An edit left without a new name renames nothing.
    connect(m_list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { m_renaming = false; });

    // The kind, the date-sort order and the preselection.
    m_byLastUse = ChooserKind == QLatin1String("ANY") && dateSortMarked(PathIndex);
    const bool anyKind = ChooserKind == QLatin1String("ANY");
    m_kindList->setEnabled(anyKind);
    m_kindButton->setEnabled(anyKind);
    setKindText();
    // Expects a two-digit folder number, two skipped characters and then the file name: "03 -
    // Prix.kzb" selects folder 3 and preselects "Prix.kzb". A text of four characters or fewer, or
    // a number outside 1 to 10, is ignored as a whole.
    if (HandOverText.size() > 4) {
        bool ok = false;
        const int requested = HandOverText.left(2).toInt(&ok);
        if (ok && requested >= 1 && requested <= 10) {
            if (PathIndex != requested) {
                PathIndex = requested;
                WriteSettingsFile();
            }
            m_preselected = HandOverText.mid(4, 127).trimmed();
        }
    }
    showFolderLabel();
    resize(560, 440);
    // Back where it was, when that place is still on the screen.
    if (g_chooserPlace.isValid() && screen() && screen()->availableGeometry().contains(g_chooserPlace))
        setGeometry(g_chooserPlace);
    // The delay lets the window open before the folder is read. choose, stepFolder and accept may
    // have built the list by then, hence the test. With this dialog as context, the timer is
    // dropped if the dialog is destroyed first.
    QTimer::singleShot(100, this, [this] {
        if (!m_built)
            buildList();
    });
}

GetDataF::~GetDataF()
{
    deleteDownloadMarker();
    // A dialog that was never shown has only its initial geometry, which must not replace the
    // remembered place.
    if (m_shown)
        g_chooserPlace = geometry();
}

void GetDataF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_shown = true;
    m_list->setFocus();
}

// Looked up afresh on each call, so the result changes as soon as PathIndex does; callers that
// need the former folder must save it beforehand.
QString GetDataF::folderShown() const
{
    return PathTable.value(PathIndex);
}

int GetDataF::folderNumber() const
{
    return PathIndex;
}

void GetDataF::setKindText()
{
    if (ChooserKind == QLatin1String("XDB"))
        setWindowTitle(msg(1241));
    else if (ChooserKind == QLatin1String("KZB") || ChooserKind == QLatin1String("VDB"))
        setWindowTitle(msg(1241));
    else if (ChooserKind == QLatin1String("GRP"))
        setWindowTitle(msg(1254));
    else if (ChooserKind == QLatin1String("CNF"))
        setWindowTitle(msg(1690));
    else if (windowTitle().isEmpty())
        setWindowTitle(msg(1248));
    const int entry = kindEntryIndex(ChooserKind, m_byLastUse);
    m_kindButton->setText(msg(kKindEntries[entry].message));
    m_kindList->setCurrentIndex(entry);
}

// The text must begin with the two-digit folder number, since accept takes those two characters as
// DialogAnswer3. Call this after every change of PathIndex, or the answer would name the wrong
// folder.
void GetDataF::showFolderLabel()
{
    m_folderLabel->setText(QStringLiteral("%1  %2").arg(PathIndex, 2, 10, QLatin1Char('0')).arg(folderShown()));
    m_badge->setText(PathIndex == 9 ? msg(3630) : PathIndex == 10 ? msg(3635) : msg(4527));
}

void GetDataF::enableButtons(bool enabled)
{
    for (QPushButton *b : {m_choose, m_folders, m_delete, m_rights, m_create, m_information, m_cancel})
        b->setEnabled(enabled);
}

// Reads the current folder and makes the window usable. m_currentFolder follows only when the
// folder accepts writes, so it can stay on an earlier folder while another one is listed.
void GetDataF::buildList()
{
    m_built = true;
    const QString folder = folderShown();
    createDefaultDatabaseFolder(folder);
    if (db::folderAcceptsWrites(folder))
        m_currentFolder = folder;
    showFolderLabel();
    fillDatabaseList();
    // Must come last: m_built is already true, so until the choose button is enabled inDeleteMode
    // answers true and accept does nothing.
    enableButtons(true);
}

// Rebuilds all rows for PathIndex, ChooserKind and m_byLastUse. A file name passed in takes
// precedence over the preselection from HandOverText, which otherwise applies again on each fill.
void GetDataF::fillDatabaseList(const QString &selectFile)
{
    ChooserListRequest request;
    request.folder = folderShown();
    request.folderNumber = PathIndex;
    request.kind = ChooserKind;
    request.byLastUse = m_byLastUse;
    request.preselected = selectFile.isEmpty() ? m_preselected : selectFile;
    const ChooserList list = buildChooserList(request);
    // Silences only the signals of the list widget itself; its model still informs the view, so
    // the display stays correct.
    QSignalBlocker block(m_list);
    // This deletes the old items, so no item pointer may be kept across a call of this method.
    m_list->clear();
    // The rows are made apart and handed to the list at once.
    QIcon icons[kPictureToolDatabase + 1];
    // Icons are made once per picture instead of once per row. Pictures count from 1, so element 0
    // stays empty, and the clamp below keeps an unexpected number inside the array.
    for (int picture = 1; picture <= kPictureToolDatabase; ++picture)
        icons[picture] = pictureIcon(picture);
    QFont bold = m_list->font();
    bold.setBold(true);
    QList<QTreeWidgetItem *> items;
    items.reserve(list.rows.size());
    for (const ChooserRow &row : list.rows) {
        auto *item = new QTreeWidgetItem;
        item->setText(kShownColumn, row.shown);
        item->setText(kDateColumn, row.date);
        item->setTextAlignment(kDateColumn, Qt::AlignCenter);
        item->setText(kFileColumn, row.file);
        if (row.lastUse)
            item->setText(kLastUseColumn, row.lastUse->toString(Qt::ISODate));
        item->setData(kShownColumn, kPictureRole, row.picture);
        item->setIcon(kShownColumn, icons[std::clamp(row.picture, 1, int(kPictureToolDatabase))]);
        if (row.picture == kPictureGroup)
            item->setFont(kShownColumn, bold);
        // editItem works only on editable items; with the edit triggers switched off, this flag
        // alone does not let the user start an edit.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        items << item;
    }
    // The list takes ownership of the items here.
    m_list->addTopLevelItems(items);
    m_list->setColumnHidden(kDateColumn, !list.anyDated);
    m_list->setColumnWidth(kShownColumn, list.anyDated ? 300 : 420);
    if (list.selected >= 0) {
        m_list->setCurrentItem(m_list->topLevelItem(list.selected));
        m_list->scrollToItem(m_list->currentItem());
    }
    // An empty folder says so, and how to fill it.
    if (list.rows.isEmpty()) {
        // An unreadable folder and one that takes no writes get the same text, which points to the
        // folders button. The ampersands that mark shortcut keys are removed from the captions
        // quoted.
        m_empty->setText(list.folderUnreadable || !db::folderAcceptsWrites(folderShown())
                             ? QStringLiteral("Le dossier %1 est introuvable ou illisible.\nChoisissez un autre dossier avec le bouton « %2 ».")
                                   .arg(folderShown(), msg(176).remove(QLatin1Char('&')))
                             : QStringLiteral("Aucune base de données dans ce dossier.\nCréez-en une avec le bouton « %1 », "
                                              "ou passez à un autre dossier avec les flèches.")
                                   .arg(m_create->text().remove(QLatin1Char('&'))));
        m_empty->setGeometry(m_list->viewport()->rect().adjusted(0, 0, 0, 0));
        // The line above sets the position; this one sets the final size, the full width of the
        // list and a fixed height.
        m_empty->resize(m_list->width(), 120);
        m_empty->show();
    } else {
        m_empty->hide();
    }
}

int GetDataF::rowCount() const
{
    return m_list->topLevelItemCount();
}

// A row outside the list has no item and gives an empty text, so callers need not check the range.
QString GetDataF::fileOfRow(int row) const
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    return item ? item->text(kFileColumn) : QString();
}

QString GetDataF::shownOfRow(int row) const
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    return item ? item->text(kShownColumn) : QString();
}

QString GetDataF::dateOfRow(int row) const
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    return item ? item->text(kDateColumn) : QString();
}

int GetDataF::pictureOfRow(int row) const
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    return item ? item->data(kShownColumn, kPictureRole).toInt() : 0;
}

int GetDataF::currentRow() const
{
    return m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
}

// Tests whether the note itself was hidden, so its text is also returned while the dialog is not
// on screen yet, when isVisible would still be false.
QString GetDataF::emptyNote() const
{
    return m_empty->isVisible() || (!m_empty->isHidden()) ? m_empty->text() : QString();
}

// Once the list is built, a disabled choose button means delete mode. Disabling that button for
// any other reason would therefore also block accept, renaming and stepping through the folders
// with the arrow keys.
bool GetDataF::inDeleteMode() const
{
    return !m_choose->isEnabled() && m_built;
}

// Compares without regard to case or surrounding blanks. When nothing matches, the current row
// stays as it was.
bool GetDataF::selectFile(const QString &fileName)
{
    for (int row = 0; row < rowCount(); ++row)
        if (fileOfRow(row).trimmed().compare(fileName.trimmed(), Qt::CaseInsensitive) == 0) {
            m_list->setCurrentItem(m_list->topLevelItem(row));
            m_list->scrollToItem(m_list->currentItem());
            return true;
        }
    return false;
}

// Numbers outside the range go to the nearest end, so 0 becomes 1 and 14 becomes 10. Unlike
// stepFolder, this shows the folder even when it takes no writes, and does not save the settings.
void GetDataF::choose(int folderNumber, const QString &fileName)
{
    if (!m_built)
        buildList();
    const int wanted = std::clamp(folderNumber, 1, 10);
    if (wanted != PathIndex) {
        PathIndex = wanted;
        if (db::folderAcceptsWrites(folderShown()))
            m_currentFolder = folderShown();
        showFolderLabel();
        fillDatabaseList();
    }
    selectFile(fileName);
}

// Goes to the next folder in the given direction that accepts writes, passing over the others. The
// tenth step comes back to the starting folder, so that one is tried last.
void GetDataF::stepFolder(int direction)
{
    if (!m_built)
        buildList();
    m_previous->setEnabled(false);
    m_next->setEnabled(false);
    const int start = PathIndex;
    const QString startFolder = m_currentFolder;
    for (int step = 1; step <= 10; ++step) {
        // Works on 0 to 9 and wraps at both ends. From 10 forwards, (9 + 1) % 10 is 0, giving
        // folder 1. From 1 backwards, -1 % 10 stays -1 in C++, so 10 is added to get 9, giving
        // folder 10.
        PathIndex = ((start - 1 + direction * step) % 10 + 10) % 10 + 1;
        createDefaultDatabaseFolder(folderShown());
        const bool writable = db::folderAcceptsWrites(folderShown());
        showFolderLabel();
        if (writable) {
            m_currentFolder = folderShown();
            fillDatabaseList();
            m_previous->setEnabled(true);
            m_next->setEnabled(true);
            if (PathIndex != start)
                WriteSettingsFile();
            return;
        }
    }
    showMessage(msg(1148), MessageIcon::Critical);
    // No folder accepted writes. The list was not refilled during the search and still shows the
    // rows of the starting folder, so restoring the number and label is enough to make them agree.
    PathIndex = start;
    m_currentFolder = startFolder;
    showFolderLabel();
}

void GetDataF::nextKind()
{
    const int entry = kindEntryIndex(ChooserKind, m_byLastUse);
    // The remainder wraps from the last entry, 8, to 0.
    applyKindChoice((entry + 1) % int(std::size(kKindEntries)));
}

void GetDataF::applyKindChoice(int index)
{
    if (index < 0 || index >= int(std::size(kKindEntries)))
        return;
    m_kindList->setEnabled(false);
    m_kindButton->setEnabled(false);
    const KindEntry &entry = kKindEntries[index];
    ChooserKind = QString::fromLatin1(entry.kind);
    m_byLastUse = entry.byLastUse;
    // The sort order is remembered per folder number, and the constructor reads it back for the
    // "ANY" kind.
    setDateSortMarker(PathIndex, m_byLastUse);
    setKindText();
    m_built = false;
    buildList();
    m_list->setFocus();
    // Enabled again whatever kind was chosen, so the user can go on changing it. The constructor
    // enables these controls only when the chooser opens on "ANY".
    m_kindList->setEnabled(true);
    m_kindButton->setEnabled(true);
}

// Writes the answers and closes, except in delete mode, where it does nothing, and without a
// selected file, where it beeps and leaves the window open.
void GetDataF::accept()
{
    if (!m_built)
        buildList();
    if (inDeleteMode())
        return;
    deleteDownloadMarker();
    QTreeWidgetItem *item = m_list->currentItem();
    const QString fileName = item ? item->text(kFileColumn).trimmed() : QString();
    if (fileName.isEmpty()) {
        QApplication::beep();
        m_list->setFocus();
        return;
    }
    if (fileName.size() > 34) {
        const QString question = msg(3118) + QLatin1Char('\n') + msg(6002) + QStringLiteral("\n\n") + msg(6084);
        // Any answer but Yes closes the whole chooser without a choice instead of returning to the
        // list. The answers are cleared here because the base class reject is called directly.
        if (showMessage(question, MessageIcon::Critical, msg(5027), MessageButtons::YesNo, 2) != MessageAnswer::Yes) {
            DialogAnswer.clear();
            DialogAnswer2.clear();
            QDialog::reject();
            return;
        }
    }
    DialogAnswer = fileName;
    // A folder that takes no writes is answered too: the choice is the folder shown.
    DialogAnswer2 = folderShown().trimmed().isEmpty() ? QString() : withSlash(folderShown().trimmed());
    // For a label starting "03  " this gives "03", which chooseDatabaseFile converts to 3.
    DialogAnswer3 = m_folderLabel->text().left(2).trimmed();
    writeLastUse(DialogAnswer3.toInt(), DialogAnswer);
    QDialog::accept();
}

// Escape and the window's close button arrive here as well as the cancel button. The two cleared
// texts are what chooseDatabaseFile tests to recognise a cancelled choice.
void GetDataF::reject()
{
    deleteDownloadMarker();
    DialogAnswer.clear();
    DialogAnswer2.clear();
    QDialog::reject();
}

void GetDataF::keyPressEvent(QKeyEvent *event)
{
    // Without this, Enter on the focused kind list would reach the dialog's default button and
    // choose a file.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_kindList->hasFocus()) {
        applyKindChoice(m_kindList->currentIndex());
        return;
    }
    QDialog::keyPressEvent(event);
}

bool GetDataF::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_folderLabel && m_folderLabel->isEnabled()) {
            foldersCommand();
            return true;
        }
        if (watched == m_badge && m_badge->isEnabled()) {
            stepFolder(+1);
            return true;
        }
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // During a rename the keys are left alone, so that arrows and Enter do not change the
        // folder or close the window.
        if (key->modifiers() == Qt::NoModifier && !m_renaming) {
            if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
                if (!inDeleteMode())
                    stepFolder(key->key() == Qt::Key_Left ? -1 : +1);
                // Consumed in delete mode too, so the arrow keys never reach the tree's own
                // handling.
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                accept();
                return true;
            }
            if (key->key() == Qt::Key_F2) {
                // beginRename has to agree before the editor opens; the key counts as handled even
                // when it refuses.
                if (m_list->currentItem() && !inDeleteMode() && beginRename(m_list->currentItem()))
                    m_list->editItem(m_list->currentItem(), kShownColumn);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void GetDataF::foldersCommand()
{
    deleteDownloadMarker();
    const int oldIndex = PathIndex;
    const QString oldFolder = m_currentFolder;
    {
        // The block destroys the folders dialog before PathIndex and the folder table are read
        // again below.
        SetDirectories dialog(this);
        dialog.exec();
    }
    DiscountInfoLoaded = false;
    DialogAnswer.clear();
    m_list->setFocus();
    createDefaultDatabaseFolder(folderShown());
    if (db::folderAcceptsWrites(folderShown())) {
        m_currentFolder = folderShown();
    } else if (!folderShown().trimmed().isEmpty() && !QDir(folderShown()).exists() && !db::isServerLocation(folderShown())) {
        showMessage(msg(4043) + QStringLiteral("\n\n") + msg(2538) + QStringLiteral(" 000076\n") + folderShown(),
                    MessageIcon::Exclamation);
        m_currentFolder = oldFolder;
        PathIndex = std::clamp(oldIndex, 1, 10);
    }
    showFolderLabel();
    fillDatabaseList();
    WriteSettingsFile();
}

void GetDataF::rightsCommand()
{
    if (CurrentUser.trimmed().isEmpty()) {
        showMessage(msg(6857), MessageIcon::Critical);
    } else {
        DatabasesRights dialog(folderShown(), PathIndex, this);
        // The dialog can already have ended while being constructed, in which case it must not be
        // run.
        if (!dialog.closedAtOnce())
            dialog.exec();
    }
    m_list->setFocus();
}

// The caller may set HandOverText beforehand to preselect a file. The result is empty when the
// user cancels or when the file name or folder is blank.
std::optional<ChosenDatabaseFile> chooseDatabaseFile(const QString &kind, QWidget *owner)
{
    DialogAnswer.clear();
    DialogAnswer2.clear();
    DialogAnswer3.clear();
    ChooserKind = kind;
    {
        // The inner block runs the destructor, which removes the download marker and remembers the
        // window's place, before the answers are examined.
        GetDataF chooser(owner);
        chooser.exec();
    }
    // Cleared after each run, chosen or cancelled, so that the next chooser does not open on this
    // folder and file.
    HandOverText.clear();
    if (DialogAnswer.trimmed().isEmpty() || DialogAnswer2.trimmed().isEmpty())
        return std::nullopt;
    ChosenDatabaseFile chosen;
    chosen.fileName = DialogAnswer.trimmed();
    chosen.folder = withSlash(DialogAnswer2.trimmed());
    bool ok = false;
    chosen.folderNumber = DialogAnswer3.trimmed().toInt(&ok);
    // 0 means the folder number is unknown; the file name and folder are still returned.
    if (!ok || chosen.folderNumber < 1 || chosen.folderNumber > 10)
        chosen.folderNumber = 0;
    return chosen;
}

} // namespace kz
