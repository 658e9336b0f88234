#include "list_art_matrix.h"
#include "article_sheet_export.h"
#include "article_attachment_windows.h"
#include "heading_widths.h"

#include "common/pricedb/article_attachments.h"
#include "common/pricedb/browser_refresh.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/path_helpers.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "common/databases/database_names.h"
#include "common/databases/price_checks.h"
#include "common/command_not_available.h"
#include "common/databases/family_tree.h"
#include "common/pricedb/line_source.h"
#include "common/pricedb/nomenclature_replacement.h"
#include "common/pricedb/windows/browser_windows.h"
#include "common/pricedb/windows/estimate_link.h"
#include "common/pricedb/transfer_buffer.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/small_dialogs.h"
#include "common/pricedb/windows/tree_editor.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "platform/bar/command_bar_view.h"
#include "platform/db/database_files.h"
#include "platform/db/error.h"
#include "platform/db/value.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QPalette>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kStateSavePauseMs = 2000; // the state file written after this pause
const QColor kSortColumnColour(255, 224, 192);
const QColor kSelectionColour(187, 187, 187);
const QColor kLockedColour(170, 170, 255);

// The tools of the browser's bar, in their order, with their tooltips.
struct BrowserTool
{
    const char *id;
    int tooltip;
    bar::ToolKind kind;
};
constexpr BrowserTool kTools[] = {
    {"ID_Quitter", 2784, bar::ToolKind::Button},        {"ID_Base", 5931, bar::ToolKind::Button},
    {"ID_InsertSelection", 3595, bar::ToolKind::Button}, {"ID_InsertOneOnly", 3594, bar::ToolKind::Button},
    {"ID_CancelSelection", 989, bar::ToolKind::Button},  {"ID_Reduce", 5713, bar::ToolKind::Button},
    {"ID_Ehance", 917, bar::ToolKind::Button},           {"ID_Disconnected", 917, bar::ToolKind::Button},
    {"ID_Large", 884, bar::ToolKind::Button},            {"ID_Reduced", 886, bar::ToolKind::Button},
    {"ID_EditMode", 885, bar::ToolKind::Button},         {"ID_LockBase", 610, bar::ToolKind::StateButton},
    {"ID_Tree", 888, bar::ToolKind::StateButton},        {"ID_EditTree", 2283, bar::ToolKind::Button},
    {"ID_Excel", 2730, bar::ToolKind::Button},           {"ID_Request", 5853, bar::ToolKind::Button},
    {"ID_AddArticle", 942, bar::ToolKind::Button},       {"ID_KillArticle", 6176, bar::ToolKind::Button},
    {"ID_Optimize", 5131, bar::ToolKind::Button},        {"ID_Calcul", 889, bar::ToolKind::Button},
    {"ID_Text", 810, bar::ToolKind::Button},             {"ID_KillText", 6179, bar::ToolKind::Button},
    {"ID_KillCalcul", 3974, bar::ToolKind::Button},     {"ID_ChangeName", 7255, bar::ToolKind::Button},
    {"ID_RemoveName", 7263, bar::ToolKind::Button},      {"ID_Code", 7256, bar::ToolKind::Button},
    {"ID_HideShowCols", 7294, bar::ToolKind::StateButton}, {"ID_KMT", 7295, bar::ToolKind::StateButton},
    {"ID_KWF", 7296, bar::ToolKind::StateButton},
};

constexpr struct
{
    const char *id;
    const char *picture;
} kToolPictures[] = {
    {"ID_Quitter", "window-close"},          {"ID_Base", "document-open"},          {"ID_InsertSelection", "go-down"},
    {"ID_InsertOneOnly", "edit-redo"},       {"ID_CancelSelection", "edit-clear"},  {"ID_Reduce", "go-up"},
    {"ID_Ehance", "go-down"},                {"ID_Disconnected", "network-offline"}, {"ID_Large", "view-list-details"},
    {"ID_Reduced", "view-restore"},     {"ID_EditMode", "document-edit"},      {"ID_LockBase", "object-locked"},
    {"ID_Tree", "view-list-tree"},           {"ID_EditTree", "document-properties"}, {"ID_Excel", "x-office-spreadsheet"},
    {"ID_Request", "system-run"},            {"ID_AddArticle", "list-add"},         {"ID_KillArticle", "list-remove"},
    {"ID_Optimize", "edit-clear-all"},       {"ID_Calcul", "accessories-calculator"}, {"ID_Text", "x-office-document"},
    {"ID_KillText", "edit-delete"},          {"ID_KillCalcul", "edit-delete"},      {"ID_ChangeName", "edit-rename"},
    {"ID_RemoveName", "edit-undo"},          {"ID_Code", "view-certificate"},       {"ID_HideShowCols", "view-hidden"},
    {"ID_KMT", "format-number-percent"},     {"ID_KWF", "format-number-percent"},
};

// Headings of the grid's columns 1 to 16 (columns 2 to 6 by sort, below).
int columnHeadingMessage(int column, bool isVirtual)
{
    static constexpr int kMessages[] = {0, 5558, 4441, 5720, 2768, 1456, 2756, 6605, 5482, 4761, 6463, 5756, 6277, 6466, 5488, 5472, 6273};
    if (column == 15 && isVirtual)
        return 1524;
    if (column == 16 && isVirtual)
        return 4979;
    if (column == 25 || column == 26)
        return column == 25 ? 7297 : 7298;
    if (column == 27)
        return 1656;
    return kMessages[std::clamp(column, 1, 16)];
}

QString amountText(double value)
{
    return DotToDecimalSeparator(QString::number(value, 'f', 2));
}

// A style sheet given again re-polishes its widget: only a new one is set.
void setStyleSheetOnce(QWidget &widget, const QString &sheet)
{
    if (widget.styleSheet() != sheet)
        widget.setStyleSheet(sheet);
}

} // namespace

// --- The grid ----------------------------------------------------------------------------------

ArticleGrid::ArticleGrid(ListArtMatrix &browser) : QTableWidget(&browser), m_browser(browser)
{
    setObjectName(QStringLiteral("F1BookART"));
    setHorizontalHeader(new HeadingHeader(Qt::Horizontal, this));
    setVerticalHeader(new HeadingHeader(Qt::Vertical, this));
    setColumnCount(kArticleGridColumns);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(20);
    m_timer7.setSingleShot(true);
    connect(&m_timer7, &QTimer::timeout, this, &ArticleGrid::Timer7_Timer);
    setAcceptDrops(true);
    m_dropMarker = new QFrame(viewport());
    m_dropMarker->setObjectName(QStringLiteral("Frame2"));
    m_dropMarker->setFrameShape(QFrame::NoFrame);
    m_dropMarker->setAutoFillBackground(true);
    QPalette marker = m_dropMarker->palette();
    marker.setColor(QPalette::Window, QColor(0, 0, 160));
    m_dropMarker->setPalette(marker);
    m_dropMarker->hide();
}

bool ArticleGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!(editTriggers() & trigger))
        return QTableWidget::edit(index, trigger, event);
    // Only edit mode edits, and only the cells the rights let change.
    if (m_browser.m_core.displayMode() != 1 || index.column() + 1 < 2)
        return false;
    if (!m_browser.writeAllowedInCell(index.column() + 1, true))
        return false;
    // Only a row showing an article is typed on; an empty database says how
    // to add its first article. A row of a server that stopped answering is
    // typed on all the same: its write reconnects, or says that the server
    // cannot be reached.
    const int row = index.row() + 1;
    if (!m_browser.m_core.positionOnRow(row)
        && !(m_browser.m_core.connectionLost() && row <= m_browser.m_core.rowCount())) {
        if (m_browser.m_core.rowCount() == 0)
            showMessage(msg(2693), MessageIcon::Information, msg(942));
        return false;
    }
    return QTableWidget::edit(index, trigger, event);
}

void ArticleGrid::keyPressEvent(QKeyEvent *event)
{
    if (state() == QAbstractItemView::EditingState || !m_browser.F1BookART_KeyDown(*event))
        QTableWidget::keyPressEvent(event);
}

void ArticleGrid::wheelEvent(QWheelEvent *event)
{
    // Each notch acts as three presses of an arrow key.
    const int key = event->angleDelta().y() < 0 ? Qt::Key_Down : Qt::Key_Up;
    for (int i = 0; i < 3; ++i) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        m_browser.F1BookART_KeyDown(press);
    }
    event->accept();
}

void ArticleGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Outside edit mode a double click picks or drops the article.
    if (m_browser.m_core.displayMode() != 1) {
        const int row = rowAt(event->position().toPoint().y()) + 1;
        if (row >= 1)
            m_browser.toggleRowSelection(row);
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}

void ArticleGrid::mousePressEvent(QMouseEvent *event)
{
    m_browser.ReinitTimer10();
    if (event->button() == Qt::RightButton && m_browser.m_core.displayMode() != 1) {
        // The right button picks or drops the row under the pointer.
        const int row = rowAt(event->position().toPoint().y()) + 1;
        if (row >= 1) {
            setCurrentCell(row - 1, currentColumn() < 0 ? 1 : currentColumn());
            m_browser.toggleRowSelection(row);
        }
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        pressedOnArticle(event);
}

// --- Loading -----------------------------------------------------------------------------------

ListArtMatrix::ListArtMatrix(QWidget *owner) : QMainWindow(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ListArtMatrix"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildCommandBar();
    buildWidgets();
    m_inactivityTimer.setSingleShot(false);
    m_scrollSync.setSingleShot(true);
    m_scrollSync.setInterval(0);
    connect(&m_scrollSync, &QTimer::timeout, this, [this] {
        if (m_disconnected || !m_core.positionOnRow(currentRow()))
            return;
        const QSignalBlocker blocker(m_scroll);
        m_scroll->setValue(int(std::lround(m_core.currentPercent() * m_scroll->maximum() / 100.0)));
    });
    connect(&m_inactivityTimer, &QTimer::timeout, this, &ListArtMatrix::Timer10_Timer);
    m_stateSave.setSingleShot(true);
    m_stateSave.setInterval(kStateSavePauseMs);
    connect(&m_stateSave, &QTimer::timeout, this, &ListArtMatrix::SaveBrowserState);
    // The insertion tools follow the view of the active estimate window.
    m_insertionTimer.setInterval(1000);
    connect(&m_insertionTimer, &QTimer::timeout, this, [this] {
        if (!m_reduced)
            RefreshInsertionTools();
    });
    m_insertionTimer.start();
    m_attachmentTimer.setSingleShot(true);
    m_attachmentTimer.setInterval(250);
    connect(&m_attachmentTimer, &QTimer::timeout, this, &ListArtMatrix::RefreshArticleAttachments);
    MyPathNum = std::clamp(CurrentDatabasePathNum, 1, 10);
    if (NextArticleWindowSlot >= 0)
        MyID = NextArticleWindowSlot;
    NextArticleWindowSlot = -1;
    load();
}

ListArtMatrix::~ListArtMatrix()
{
    m_inactivityTimer.stop();
    if (m_stateSave.isActive())
        SaveBrowserState();
    m_core.close();
}

void ListArtMatrix::buildCommandBar()
{
    for (const BrowserTool &tool : kTools) {
        bar::Tool *added = m_bar.addTool(QString::fromLatin1(tool.id), tool.kind);
        added->setToolTip(msg(tool.tooltip));
        added->setCaption(msg(tool.tooltip));
        added->setCategory(QStringLiteral("General"));
    }
    for (const auto &picture : kToolPictures)
        if (bar::Tool *tool = m_bar.tool(QString::fromLatin1(picture.id)))
            tool->setPicture(QString::fromLatin1(picture.picture));
    QStringList entries;
    for (const BrowserTool &tool : kTools)
        entries << QString::fromLatin1(tool.id);
    m_bar.addBand(QStringLiteral("Browser"))->setEntries(entries);
    m_barView = std::make_unique<bar::CommandBarView>(m_bar, *this);
    connect(&m_bar, &bar::CommandBar::toolClick, this, [this](bar::Tool *tool) { SSActiveToolBars1_ToolClick(tool->id()); });
}

void ListArtMatrix::buildWidgets()
{
    m_central = new QWidget(this);
    auto *layout = new QVBoxLayout(m_central);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *gridRow = new QHBoxLayout;
    m_grid = new ArticleGrid(*this);
    m_scroll = new QScrollBar(Qt::Vertical, m_central);
    m_scroll->setObjectName(QStringLiteral("VScroll1"));
    m_tree = new QTreeWidget(m_central);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(10);
    m_tree->setFixedWidth(4000 / kTwipsPerPixel);
    m_tree->hide();
    m_tree->viewport()->installEventFilter(this);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int) {
        TreeView1_NodeClick(item, m_treeRightClick);
        m_treeRightClick = false;
    });
    gridRow->addWidget(m_tree);
    gridRow->addWidget(m_grid);
    gridRow->addWidget(m_scroll);
    layout->addLayout(gridRow, 1);

    auto *panel = new QGridLayout;
    m_sortButton = new QPushButton(m_central);
    m_sortButton->setObjectName(QStringLiteral("Command2"));
    m_search = new QLineEdit(m_central);
    m_search->setObjectName(QStringLiteral("Text1"));
    m_search->setMaxLength(50);
    m_filter = new QComboBox(m_central);
    m_filter->setObjectName(QStringLiteral("Combo1"));
    m_filter->setEditable(true);
    m_filter->setInsertPolicy(QComboBox::NoInsert);
    m_filterHelp = new QPushButton(msg(2897), m_central);
    m_filterHelp->setObjectName(QStringLiteral("Command1"));
    // "EXT" marks an extended database.
    m_extLabel = new QLabel(QStringLiteral("EXT"), m_central);
    m_extLabel->setObjectName(QStringLiteral("Label5"));
    m_extLabel->setStyleSheet(QStringLiteral("color: black; background: white; font-weight: bold; padding: 1px 3px"));
    m_extLabel->hide();
    panel->addWidget(m_extLabel, 0, 0);
    m_kindIcon = new QLabel(m_central);
    m_kindIcon->setObjectName(QStringLiteral("Image1"));
    panel->addWidget(m_kindIcon, 0, 5);
    m_thumbPanel = new QLabel(m_central);
    m_thumbPanel->setObjectName(QStringLiteral("Text4"));
    m_thumbPanel->setStyleSheet(QStringLiteral("background: #ffffe1; border: 1px solid black; padding: 1px 3px"));
    m_thumbPanel->hide();
    m_quantityBadge = new QLabel(m_central);
    m_quantityBadge->setObjectName(QStringLiteral("SSPanel1"));
    m_quantityBadge->setAlignment(Qt::AlignCenter);
    m_quantityBadge->setStyleSheet(QStringLiteral("background: black; color: white; font-weight: bold"));
    m_quantityBadge->setFixedSize(500 / kTwipsPerPixel, 205 / kTwipsPerPixel);
    m_quantityBadge->hide();
    m_cover = new QLabel(msg(1498), m_central);
    m_cover->setObjectName(QStringLiteral("SSPanel2"));
    m_cover->setAlignment(Qt::AlignCenter);
    m_cover->setAutoFillBackground(true);
    m_cover->setStyleSheet(QStringLiteral("background: palette(window); font-weight: bold"));
    m_cover->hide();
    panel->addWidget(m_sortButton, 0, 1);
    panel->addWidget(m_search, 0, 2);
    panel->addWidget(m_filter, 0, 3);
    panel->addWidget(m_filterHelp, 0, 4);
    // List price, discount, net price, price date (or forced price), last change.
    static constexpr int kTotalCaptions[] = {5482, 5756, 1937, 1921, 5481};
    auto *totals = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        auto *caption = new QLabel(msg(kTotalCaptions[i]), m_central);
        caption->setObjectName(QStringLiteral("Info%1").arg(i));
        auto *value = new QLabel(m_central);
        value->setObjectName(QStringLiteral("ShowTotal%1").arg(i));
        value->setStyleSheet(QStringLiteral("font-weight: bold"));
        m_totals << value;
        m_totalCaptions << caption;
        totals->addWidget(caption, i / 3, (i % 3) * 2);
        totals->addWidget(value, i / 3, (i % 3) * 2 + 1);
    }
    for (int i = 0; i < 9; ++i) {
        auto *value = new QLabel(m_central);
        value->setObjectName(QStringLiteral("ShowInfo%1").arg(i));
        m_infos << value;
    }
    auto *infoRow = new QHBoxLayout;
    for (QLabel *label : m_infos)
        infoRow->addWidget(label);
    // The article's text and calculation sheet, when it has them.
    const auto indicator = [this](const char *name, const char *icon, int tooltip) {
        auto *label = new QLabel(m_central);
        label->setObjectName(QString::fromLatin1(name));
        label->setPixmap(QIcon::fromTheme(QString::fromLatin1(icon)).pixmap(16, 16));
        if (label->pixmap().isNull())
            label->setText(msg(tooltip));
        label->setToolTip(msg(tooltip));
        label->hide();
        return label;
    };
    m_textIndicator = indicator("Image3", "x-office-document", 810);
    m_sheetIndicator = indicator("Image2", "accessories-calculator", 889);
    infoRow->addWidget(m_textIndicator);
    infoRow->addWidget(m_sheetIndicator);
    layout->addLayout(panel);
    layout->addLayout(totals);
    layout->addLayout(infoRow);
    // The transfer options: the articles' texts and calculation sheets go into the lines too.
    auto *transferRow = new QHBoxLayout;
    m_transferTexts = new QCheckBox(msg(3226), m_central);
    m_transferTexts->setObjectName(QStringLiteral("SSCheck3"));
    m_transferSheets = new QCheckBox(msg(3531), m_central);
    m_transferSheets->setObjectName(QStringLiteral("SSCheck1"));
    for (QCheckBox *box : {m_transferTexts, m_transferSheets}) {
        QFont bold = box->font();
        bold.setBold(true);
        box->setFont(bold);
        transferRow->addWidget(box);
    }
    // A virtual database: what its rows keep of their own when refreshed from their sources.
    m_refreshMode = new QComboBox(m_central);
    m_refreshMode->setObjectName(QStringLiteral("Combo2"));
    for (int entry : {6371, 6270, 5527, 6283, 4359, 6282, 5528, 6284})
        m_refreshMode->addItem(msg(entry));
    m_refreshMode->hide();
    transferRow->addWidget(m_refreshMode);
    transferRow->addStretch();
    layout->addLayout(transferRow);
    setCentralWidget(m_central);

    connect(m_sortButton, &QPushButton::clicked, this, [this] { nextSortIndex(1, true); });
    connect(m_search, &QLineEdit::textEdited, this, &ListArtMatrix::searchChanged);
    m_search->installEventFilter(this);
    m_filter->installEventFilter(this);
    m_filter->lineEdit()->installEventFilter(this);
    connect(m_filter, &QComboBox::activated, this, [this](int index) {
        if (!m_filterBusy)
            ApplyChosenFilter(m_filter->itemText(index));
    });
    connect(m_filterHelp, &QPushButton::clicked, this, [this] {
        ReinitTimer10();
        HelpOnFilter help(this);
        help.exec();
        if (DialogAnswer == QLatin1String("TRASH")) {
            QFile::remove(filterFileName(ZeFullBaseName, MyPathNum));
            LoadFilterList();
        }
        DialogAnswer.clear();
    });
    connect(m_scroll, &QScrollBar::actionTriggered, this, [this](int action) {
        ReinitTimer10();
        if (action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderSingleStepSub) {
            QKeyEvent key(QEvent::KeyPress, action == QAbstractSlider::SliderSingleStepAdd ? Qt::Key_Down : Qt::Key_Up,
                          Qt::NoModifier);
            F1BookART_KeyDown(key);
            return;
        }
        if (action != QAbstractSlider::SliderMove)
            QTimer::singleShot(0, this, [this] { scrollMoved(m_scroll->value()); });
    });
    connect(m_scroll, &QScrollBar::sliderMoved, this, &ListArtMatrix::showThumbPanel);
    connect(m_scroll, &QScrollBar::sliderReleased, this, [this] {
        m_thumbPanel->hide();
        scrollMoved(m_scroll->value());
    });
    connect(m_grid, &QTableWidget::itemChanged, this, &ListArtMatrix::cellCommitted);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) {
        if (!m_filling)
            F1BookART_SelChange();
    });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { headerClicked(section + 1); });
    connect(m_grid->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (m_core.displayMode() != 1)
            toggleRowSelection(section + 1);
    });
}

void ListArtMatrix::load()
{
    m_loading = true;
    // The cover over the window while the database opens; it stays on a
    // failed loading until the window closes.
    m_cover->setGeometry(m_central->rect());
    m_cover->show();
    m_cover->raise();
    m_cover->repaint();
    m_loadFailed = false;
    m_disconnected = false;
    m_clock = InactivityClock(InactivityDelay);
    m_inactivityTimer.setInterval(m_clock.periodMs());
    m_inactivityTimer.stop();
    ZeFullBaseName = ProperCase(CurrentDatabasePath.trimmed());
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
    const BrowserState stored =
        readBrowserState(browserStateFileName(ZeFullBaseName, MyPathNum), screen.width() * kTwipsPerPixel,
                         screen.height() * kTwipsPerPixel);
    const int modeBefore = m_core.displayMode();
    m_state = stored;
    m_transferTexts->setChecked(stored.option3);
    m_transferSheets->setChecked(stored.option1);
    if (stored.virtualChoice >= 0 && stored.virtualChoice <= 7)
        m_refreshMode->setCurrentIndex(stored.virtualChoice);
    m_core.setActiveIndex(stored.activeIndex);
    if (m_reopening) {
        // A reopening window keeps its place and mode, edit mode falling back.
        m_core.setDisplayMode(modeBefore == 1 ? 0 : modeBefore);
    } else {
        m_core.setDisplayMode(stored.displayMode);
    }
    m_core.selection().clear();
    m_grid->setColumnCount(kArticleGridColumns);
    for (int column = 1; column <= kArticleGridColumns; ++column)
        m_grid->setHorizontalHeaderItem(column - 1, new QTableWidgetItem(msg(columnHeadingMessage(column, false))));
    if (!EmulateLoad()) {
        m_loadFailed = true;
        m_loading = false;
        return;
    }
    if (!m_reopening) {
        // Placement: the stored position, else centred; away from other browsers.
        QPoint place(int(stored.left) / kTwipsPerPixel, int(stored.top) / kTwipsPerPixel);
        if (stored.top <= 0 || stored.left <= 0)
            place = QPoint(std::max(0, (screen.width() - 730) / 2), std::max(0, (screen.height() - 480) / 2));
        for (int slot = 0; slot <= ArticleWindowRegistry.upperBound(); ++slot) {
            QWidget *other = ArticleWindowRegistry.window(slot);
            if (!other || other == this || slot == MyID)
                continue;
            if (other->pos().y() == place.y())
                place.ry() += 250 / kTwipsPerPixel;
            if (other->pos().x() == place.x())
                place.rx() += 250 / kTwipsPerPixel;
        }
        move(place);
    }
    setToolShown("ID_Ehance", false);
    setToolShown("ID_Disconnected", false);
    m_cover->hide();
    m_loading = false;
    ReinitTimer10();
}

bool ListArtMatrix::EmulateLoad()
{
    const QString path = CurrentDatabasePath.trimmed();
    m_baseCaption = msg(1210) + QLatin1Char(' ')
                    + (path.size() > 50 ? path.left(3) + QStringLiteral("...") + path.right(47) : path);
    if (!m_core.open(path, MyPathNum))
        return false;
    if (m_core.rights() == QLatin1String("RO"))
        m_baseCaption += QLatin1Char(' ') + msg(498);
    else if (m_core.rights() == QLatin1String("RWEP"))
        m_baseCaption += QLatin1Char(' ') + msg(509);
    setWindowTitle(m_core.displayMode() == 2 ? FileNameOfPath(m_baseCaption) : m_baseCaption);
    m_tree->clear();
    if (m_core.hasTreeTable() || m_core.supplierFamilyTree())
        BuildFamilyTree();
    m_avoidRecursivity = true;
    setToolPressed("ID_LockBase", m_core.IsBaseLocked());
    if (!m_reopening)
        setToolPressed("ID_Tree", m_state.treeShown);
    m_avoidRecursivity = false;
    for (int column = 15; column <= 16; ++column)
        m_grid->setHorizontalHeaderItem(column - 1,
                                        new QTableWidgetItem(msg(columnHeadingMessage(column, m_core.isVirtual()))));
    sizeGridColumns();
    m_extLabel->setVisible(m_core.isExtended());
    showKindIcon();

    // A filter request of the opener: the pattern on the reference, or on
    // the description with "L".
    bool goFirst = RetrievalMode != QLatin1String("FORRETRIEVING")
                   && RetrievalMode != QLatin1String("FORRETRIEVINGANDIMPORT");
    m_core.setPattern({}, m_core.activeIndex());
    if (RetrievalMode.startsWith(QLatin1String("FILTER:"))) {
        const int index = RetrievalMode.mid(7, 1) == QLatin1String("L") ? 0 : 1;
        m_core.setActiveIndex(index);
        m_core.setPattern(RetrievalMode.mid(9).left(255).trimmed(), index);
        goFirst = true;
    }
    RetrievalMode.clear();
    ArticleKeyArray keys = ArticleKeyTexts;
    bool anyKey = false;
    for (int field = 0; field < 5 && !anyKey; ++field) {
        if (!keys[size_t(field)].isEmpty()) {
            anyKey = true;
            m_core.setActiveIndex(field);
        }
    }
    SizeColumns(keys, goFirst && !anyKey && m_core.pendingBookmark().isEmpty());
    LoadFilterList();
    return true;
}

// --- The page ----------------------------------------------------------------------------------

void ListArtMatrix::sizeGridColumns()
{
    // The extended columns exist in edit mode only: the other modes fill
    // no more cells than a plain database.
    const int columns = m_core.displayMode() == 1 ? m_core.gridColumns() : kArticleGridColumns;
    if (m_grid->columnCount() == columns)
        return;
    m_grid->setColumnCount(columns);
    for (int column = 17; column <= columns; ++column)
        m_grid->setHorizontalHeaderItem(column - 1, new QTableWidgetItem(extendedHeading(column)));
}

void ListArtMatrix::SizeColumns(const ArticleKeyArray &keys, bool goFirst)
{
    ReinitTimer10();
    sizeGridColumns();
    const int row = m_core.sizeColumns(keys, goFirst);
    for (int column = 2; column <= 6; ++column) {
        const bool sorted = column == m_core.activeIndex() + 2;
        // A heading is changed only when its text does: each new heading
        // makes the header measure its sections again.
        const QString heading = msg(sortHeadingMessage(column, sorted));
        QTableWidgetItem *item = m_grid->horizontalHeaderItem(column - 1);
        if (!item)
            m_grid->setHorizontalHeaderItem(column - 1, new QTableWidgetItem(heading));
        else if (item->text() != heading)
            item->setText(heading);
    }
    widenColumnsToHeadings(*m_grid);
    m_sortButton->setText(msg(sortButtonMessage(m_core.activeIndex())));
    SetZeScroll();
    showPage(row);
    m_filterBusy = true;
    if (m_core.pattern().isEmpty()) {
        if (m_filter->count() == 0 || m_filter->itemText(0) != msg(6342))
            m_filter->insertItem(0, msg(6342));
        m_filter->setCurrentIndex(0);
    } else {
        m_filter->setEditText(m_core.pattern());
    }
    m_filterBusy = false;
    ApplyDisplayMode(true);
}

void ListArtMatrix::showPage(int currentRow)
{
    m_filling = true;
    const int rows = std::max(1, m_core.rowCount());
    const int columns = m_grid->columnCount();
    if (m_grid->isEditing()) {
        // The grid rebuilt afresh: the cell being edited is closed with its old page.
        m_grid->clearContents();
        m_rowLooks.clear();
    }
    if (m_grid->rowCount() != rows)
        m_grid->setRowCount(rows);
    m_rowLooks.resize(size_t(rows));
    {
        // The cells of the page are refilled in place with the grid's model
        // quiet, then redrawn together: a change signalled per cell makes the
        // view find and repaint each of them, and a grid emptied first loses
        // its current cell and measures its rows again.
        const QSignalBlocker quiet(m_grid->model());
        for (int row = 1; row <= m_core.rowCount(); ++row)
            fillRow(row);
        if (m_core.rowCount() == 0) {
            for (int column = 1; column <= columns; ++column)
                m_grid->setItem(0, column - 1, new QTableWidgetItem);
            m_rowLooks[0].reset();
        }
    }
    if (columns > 0) {
        QAbstractItemModel &model = *m_grid->model();
        emit model.dataChanged(model.index(0, 0), model.index(rows - 1, columns - 1));
    }
    // The current article is shown once, below, when the page is complete.
    setCurrentRow(std::clamp(currentRow, 1, rows));
    m_filling = false;
    F1BookART_SelChange();
}

void ListArtMatrix::showRow(int row)
{
    if (row < 1 || row > m_core.rowCount())
        return;
    const bool wasFilling = m_filling;
    m_filling = true;
    const ArticlePageRow &article = m_core.page()[row - 1];
    // Each cell is given its text, flags and colour before it enters the
    // grid: a change to a cell already shown redraws it.
    const bool selected = !article.cells.value(1).isEmpty();
    for (int column = 1; column <= m_grid->columnCount(); ++column) {
        auto *item = new QTableWidgetItem(article.cells.value(column));
        item->setFlags(cellFlags(column));
        item->setBackground(cellColour(column, selected));
        m_grid->setItem(row - 1, column - 1, item);
    }
    forgetRowLook(row);
    m_filling = wasFilling;
}

void ListArtMatrix::fillRow(int row)
{
    const ArticlePageRow &article = m_core.page()[row - 1];
    const bool selected = !article.cells.value(1).isEmpty();
    // The flags and colours are given again only when what they follow
    // changed since the row's cells last had them: a new page mostly
    // changes texts.
    const RowLook look{selected,           m_core.activeIndex(), m_core.displayMode(), m_core.rights(),
                       m_core.isVirtual(), m_core.isExtended(),  m_grid->columnCount()};
    std::optional<RowLook> &last = m_rowLooks[size_t(row - 1)];
    const bool sameLook = last && *last == look;
    for (int column = 1; column <= m_grid->columnCount(); ++column) {
        QTableWidgetItem *item = m_grid->item(row - 1, column - 1);
        const bool fresh = !item;
        if (fresh) {
            item = new QTableWidgetItem;
            m_grid->setItem(row - 1, column - 1, item);
        }
        item->setText(article.cells.value(column));
        if (fresh || !sameLook) {
            item->setFlags(cellFlags(column));
            item->setBackground(cellColour(column, selected));
        }
    }
    last = look;
}

void ListArtMatrix::forgetRowLook(int row)
{
    if (row >= 1 && row <= int(m_rowLooks.size()))
        m_rowLooks[size_t(row - 1)].reset();
}

Qt::ItemFlags ListArtMatrix::cellFlags(int column) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_core.displayMode() == 1 && column >= 2)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QColor ListArtMatrix::cellColour(int column, bool selected) const
{
    if (selected)
        return kSelectionColour;
    if (column == m_core.activeIndex() + 2)
        return kSortColumnColour;
    if (m_core.displayMode() == 1 && columnShadedFor(m_core.rights(), m_core.isVirtual(), column, m_core.isExtended()))
        return kLockedColour;
    return Qt::white;
}

void ListArtMatrix::paintRow(int row)
{
    const bool wasFilling = m_filling;
    m_filling = true;
    const bool selected = !m_grid->item(row - 1, 0) ? false : !m_grid->item(row - 1, 0)->text().isEmpty();
    for (int column = 1; column <= m_grid->columnCount(); ++column) {
        QTableWidgetItem *item = m_grid->item(row - 1, column - 1);
        if (!item)
            continue;
        const QColor colour = cellColour(column, selected);
        // Only the cells whose colour changes are touched (and redrawn).
        const QVariant current = item->data(Qt::BackgroundRole);
        if (!current.isValid() || current.value<QBrush>().color() != colour)
            item->setBackground(colour);
    }
    forgetRowLook(row);
    m_filling = wasFilling;
}

QString ListArtMatrix::shown(int row, int column) const
{
    const QTableWidgetItem *item = m_grid->item(row - 1, column - 1);
    return item ? item->text() : QString();
}

int ListArtMatrix::currentRow() const
{
    return m_grid->currentRow() + 1;
}

void ListArtMatrix::setCurrentRow(int row)
{
    const int column = m_core.displayMode() == 1 ? std::max(1, m_grid->currentColumn()) : m_core.activeIndex() + 1;
    m_grid->setCurrentCell(std::clamp(row, 1, std::max(1, m_grid->rowCount())) - 1, column);
    m_grid->scrollToItem(m_grid->currentItem());
    if (m_core.displayMode() != 1)
        m_grid->horizontalScrollBar()->setValue(0);
}

void ListArtMatrix::SetZeScroll()
{
    const QSignalBlocker blocker(m_scroll);
    const int count = std::min(m_core.recordCount(), 32767);
    m_scroll->setRange(0, count);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(10);
}

void ListArtMatrix::scrollMoved(int value)
{
    ReinitTimer10();
    const int count = m_scroll->maximum();
    const double percent = count > 0 ? std::clamp(100.0 * value / count, 0.0, 100.0) : 0;
    if (count <= 0)
        return;
    const int row = m_core.goToPercent(percent);
    showPage(row);
    m_grid->setFocus();
}

void ListArtMatrix::RefreshInsertionTools()
{
    // Into the minute: the selection, or in place of the selected lines;
    // into the nomenclature: in place of a line's article; elsewhere none.
    const EstimateView view = activeEstimateView();
    const bool shown = !m_reduced;
    setToolShown("ID_InsertSelection", view == EstimateView::Minute && shown, view == EstimateView::Minute);
    setToolShown("ID_InsertOneOnly", (view == EstimateView::Minute || view == EstimateView::Nomenclature) && shown, view == EstimateView::Minute || view == EstimateView::Nomenclature);
    setToolShown("ID_CancelSelection", true, !m_core.selection().isEmpty());
}

void ListArtMatrix::refreshColumnTools()
{
    const bool extended = m_core.displayMode() == 1 && m_core.isExtended();
    const int column = m_grid->currentColumn() + 1;
    const bool named = column >= kFirstExtendedColumn && column <= 99;
    const QTableWidgetItem *heading = named ? m_grid->horizontalHeaderItem(column - 1) : nullptr;
    const bool defaultName = !heading || heading->text().leftJustified(20).startsWith(QLatin1String("Numeric Field"));
    setToolShown("ID_ChangeName", extended, extended && named);
    setToolShown("ID_RemoveName", extended, extended && named && !defaultName);
}

void ListArtMatrix::F1BookART_SelChange()
{
    ReinitTimer10();
    refreshColumnTools();
    const int row = currentRow();
    if (row != m_lastQuantityRow)
        m_lastQuantityRow = 0;
    ShowRowTextPanel();
    if (!m_core.positionOnRow(row)) {
        // No article under the cursor (an empty database): no price nor date to show.
        for (QLabel *label : m_totals)
            label->clear();
        return;
    }
    // The scroll bar follows the article once the page is on screen: its
    // percentage counts the articles before it.
    m_scrollSync.start();
    m_attachmentTimer.stop();
    ShowArticleInfo();
    m_attachmentTimer.start();
    if (!m_searchDriven && m_core.displayMode() != 1) {
        // The search box shows the current article's sort field.
        m_search->setText(shown(row, m_core.activeIndex() + 2));
        m_search->selectAll();
    }
}

void ListArtMatrix::showThumbPanel(int value)
{
    ReinitTimer10();
    const int count = m_scroll->maximum();
    if (count <= 0)
        return;
    const double percent = std::clamp(100.0 * value / count, 0.0, 100.0);
    m_thumbPanel->setText(m_core.keyAtPercent(percent));
    const int width = m_core.displayMode() == 2 ? (m_core.activeIndex() == 0 ? 4500 : 2500) : 5000;
    m_thumbPanel->setFixedWidth(width / kTwipsPerPixel);
    const QPoint bar = m_scroll->mapTo(m_central, QPoint(0, 0));
    const int top = bar.y() + int(m_scroll->height() * percent / 100.0) - m_thumbPanel->sizeHint().height() / 2;
    m_thumbPanel->move(std::max(0, bar.x() - m_thumbPanel->width() - 3),
                       std::clamp(top, bar.y(), bar.y() + std::max(0, m_scroll->height() - 20)));
    m_thumbPanel->show();
    m_thumbPanel->raise();
}

QString ListArtMatrix::thumbPanelText() const
{
    return m_thumbPanel->isHidden() ? QString() : m_thumbPanel->text();
}

void ListArtMatrix::ShowRowTextPanel()
{
    if (m_core.displayMode() != 2) {
        m_quantityBadge->hide();
        return;
    }
    const QString quantity = shown(currentRow(), 1).trimmed();
    if (quantity.isEmpty()) {
        m_quantityBadge->hide();
        return;
    }
    m_quantityBadge->setText(quantity);
    const QPoint grid = m_grid->mapTo(m_central, QPoint(0, 0));
    m_quantityBadge->move(grid.x() + 1, grid.y() + 1);
    m_quantityBadge->show();
    m_quantityBadge->raise();
}

QString ListArtMatrix::quantityBadgeText() const
{
    return m_quantityBadge->isHidden() ? QString() : m_quantityBadge->text();
}

void ListArtMatrix::showKindIcon()
{
    // Price library, virtual, downloaded with or without discount codes, plain.
    const char *icon = m_core.isPriceLibrary()      ? "accessories-dictionary"
                       : m_core.isVirtual()         ? "insert-link"
                       : m_core.isWebDatabase()     ? (m_core.discountCodeBase() ? "folder-download" : "emblem-downloads")
                                                    : "x-office-address-book";
    const QIcon picture = QIcon::fromTheme(QString::fromLatin1(icon));
    m_kindIcon->setPixmap(picture.pixmap(16, 16));
}

bool ListArtMatrix::textIndicatorShown() const
{
    return !m_textIndicator->isHidden();
}

bool ListArtMatrix::sheetIndicatorShown() const
{
    return !m_sheetIndicator->isHidden();
}

void ListArtMatrix::RefreshArticleAttachments()
{
    m_attachmentTimer.stop();
    if (m_disconnected || m_loadFailed)
        return;
    const int row = currentRow();
    const ArticleBrowserCore::AttachmentIndicators indicators = m_core.attachmentIndicators(row);
    if (!indicators.positioned)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool edit = m_core.displayMode() == 1 && !m_core.isPriceLibrary() && !m_core.isVirtual();
    m_textIndicator->setVisible(indicators.text);
    m_sheetIndicator->setVisible(indicators.sheet);
    setToolShown("ID_KillText", m_core.displayMode() != 2, edit && indicators.text);
    setToolShown("ID_KillCalcul", m_core.displayMode() != 2, edit && indicators.sheet);
    const ArticleAttachmentWindows &windows = articleAttachmentWindows();
    Q_ASSERT_X(windows.evaluateSheet, "RefreshArticleAttachments", "the sheet evaluation is not installed");
    if (indicators.calculationSheet && windows.evaluateSheet) {
        const ArticleSheetResults results =
            windows.evaluateSheet(unzippedArticleAttachment(*indicators.calculationSheet), m_core.recordset());
        if (results.labels) {
            const ArticlePageRow &article = m_core.page()[row - 1];
            const QString currency = m_core.currencyIsText() ? article.cells.value(9)
                                                             : QStringLiteral("[%1]").arg(article.cells.value(9));
            if (!results.valid) {
                for (int label = 0; label < 3; ++label)
                    m_totals[label]->setText(msg(2441));
            } else {
                constexpr double kMax = 99999999999999.0;
                const double price = std::clamp(results.price, 0.0, kMax);
                const double discount = std::clamp(results.discount, 0.0, 99.0);
                const double time = std::clamp(results.time, 0.0, kMax);
                m_totals[0]->setText(amountText(price) + QLatin1Char(' ') + currency);
                m_totals[1]->setText(DotToDecimalSeparator(QString::number(discount, 'f', 3)) + QStringLiteral(" %"));
                m_totals[2]->setText(amountText(price * (1 - discount / 100)) + QLatin1Char(' ') + currency);
                m_infos[6]->setText(DotToDecimalSeparator(QString::number(time, 'f', 4)) + QStringLiteral(" - [")
                                    + article.cells.value(13) + QStringLiteral("] "));
                // The stored price follows the sheet, written only where the
                // user may write prices: in edit mode, with a right that does
                // not protect them, after the test write.
                const bool pricesWritable = cellRuleFor(m_core.rights(), m_core.isVirtual(), 8).allowed
                                            && cellRuleFor(m_core.rights(), m_core.isVirtual(), 11).allowed;
                if (m_core.displayMode() == 1 && pricesWritable) {
                    if (m_core.fileNotWritable()) {
                        if (!m_notWritableTold) {
                            m_notWritableTold = true;
                            showMessage(msg(1404), MessageIcon::Critical);
                        }
                    } else if (m_core.checkFullRights(true)
                               && m_core.storeSheetResults(row, {price, discount, time})) {
                        showRow(row);
                    }
                }
            }
        }
    }
    QApplication::restoreOverrideCursor();
}

void ListArtMatrix::ShowArticleInfo()
{
    const int row = currentRow();
    if (row < 1 || row > m_core.rowCount())
        return;
    const ArticlePageRow &article = m_core.page()[row - 1];
    for (int i = 0; i < 6; ++i)
        m_infos[i]->setText(article.cells.value(i + 2));
    if (m_core.isPriceLibrary()) {
        // The library's own price in place of the user key.
        m_infos[3]->setText(amountText(TextToDouble(article.cells.value(15))) + QLatin1Char(' ') + article.cells.value(9));
        setStyleSheetOnce(*m_infos[3], QStringLiteral("color: red"));
    } else {
        setStyleSheetOnce(*m_infos[3], {});
    }
    m_infos[6]->setText(article.cells.value(12) + QStringLiteral(" - [") + article.cells.value(13) + QStringLiteral("] "));
    m_infos[7]->setText(QLatin1Char('[') + article.cells.value(10) + QLatin1Char(']'));
    const db::Value lastUser = m_core.currentValue(23);
    m_infos[8]->setText(lastUser.isNull() || m_core.isVirtual() ? QString() : lastUser.toString());
    double listPrice = TextToDouble(article.cells.value(8));
    double rate = TextToDouble(article.cells.value(11));
    int discountMessage = 0;
    if (m_core.discountBaseOpen()) {
        // The discount of the supplier's family, for the active estimate's context.
        const DiscountContext context = activeDiscountContext();
        const ArticleDiscount discount = m_core.discountOfCurrent(context);
        rate = discount.rate;
        discountMessage = discount.message;
        if (discount.publicPrice)
            listPrice = *discount.publicPrice;
    }
    const QString currency = m_core.currencyIsText() ? article.cells.value(9)
                                                     : QStringLiteral("[%1]").arg(article.cells.value(9));
    m_totals[0]->setText(amountText(listPrice) + QLatin1Char(' ') + currency);
    m_totals[1]->setText(discountMessage ? msg(discountMessage)
                                         : DotToDecimalSeparator(QString::number(rate, 'f', 3)) + QStringLiteral(" %"));
    setStyleSheetOnce(*m_totals[1], discountMessage ? QStringLiteral("font-weight: bold; color: red")
                                                    : QStringLiteral("font-weight: bold"));
    m_totals[2]->setText(amountText(listPrice * (1 - rate / 100)) + QLatin1Char(' ') + currency);
    const auto dateText = [](const db::Value &value, const QString &format) {
        return value.isNull() ? QString() : db::dateTimeFromSerial(value.toDouble()).toString(format);
    };
    if (m_core.hasForcedPrice()) {
        m_totalCaptions[3]->setText(msg(5457));
        const double forced = TextToDouble(article.cells.value(14));
        m_totals[3]->setText(forced == 0 ? msg(5033) : amountText(forced == -1 ? 0 : forced));
    } else {
        m_totalCaptions[3]->setText(msg(1921));
        m_totals[3]->setText(dateText(m_core.currentValue(12), QStringLiteral("dd/MM/yyyy - hh:mm:ss")));
    }
    m_totals[4]->setText(dateText(m_core.currentValue(13), QStringLiteral("dd/MM/yyyy")));
}

QString ListArtMatrix::panelText(int label) const
{
    return label >= 0 && label < m_totals.size() ? m_totals[label]->text() : QString();
}

// --- Display modes -----------------------------------------------------------------------------

void ListArtMatrix::ApplyDisplayMode(bool rowsPainted)
{
    m_avoidRecursivity = true;
    const int mode = m_core.displayMode();
    const bool edit = mode == 1;
    applyColumnVisibility(rowsPainted);
    m_grid->setEditTriggers(edit ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                       | QAbstractItemView::AnyKeyPressed
                                 : QAbstractItemView::NoEditTriggers);
    m_search->setEnabled(!edit);
    setToolShown("ID_AddArticle", true, edit);
    setToolShown("ID_KillArticle", true, edit);
    setToolShown("ID_Optimize", true, edit);
    setToolShown("ID_Request", true, edit);
    const bool ownKind = !m_core.isPriceLibrary() && !m_core.isVirtual();
    setToolShown("ID_Calcul", mode != 2, ownKind);
    setToolShown("ID_Text", mode != 2, edit && ownKind);
    setToolShown("ID_KillText", mode != 2, edit && ownKind);
    setToolShown("ID_KillCalcul", mode != 2, edit && ownKind);
    setToolShown("ID_LockBase", true, edit && ownKind && mode != 2);
    // The transfer options in consultation mode; never for a price library
    // or a virtual database, whose attachments do not travel.
    for (QCheckBox *box : {m_transferTexts, m_transferSheets}) {
        if (!ownKind)
            box->setChecked(false);
        box->setVisible(ownKind && mode == 0);
        box->setEnabled(ownKind && mode == 0);
    }
    m_refreshMode->setVisible(m_core.isVirtual() && mode != 2);
    setWindowTitle(mode == 2 ? FileNameOfPath(m_baseCaption) : m_baseCaption);
    const bool anyTree = m_core.hasTreeTable() || m_core.supplierFamilyTree();
    const bool treeShown = mode == 0 && toolPressed("ID_Tree") && anyTree;
    m_tree->setVisible(treeShown);
    setToolShown("ID_EditTree", true, treeShown && !m_core.supplierFamilyTree());
    // The tools of extended and discount-code databases, in edit mode only.
    const bool extended = edit && m_core.isExtended();
    const bool rightToChange = extended && m_core.folderRights() == QLatin1String("RW");
    setToolShown("ID_HideShowCols", extended, rightToChange);
    setToolShown("ID_KMT", extended, rightToChange);
    setToolShown("ID_KWF", extended, rightToChange);
    setToolPressed("ID_HideShowCols", m_core.extendedOption(ArticleBrowserCore::ExtendedOption::HideUnused));
    setToolPressed("ID_KMT", m_core.extendedOption(ArticleBrowserCore::ExtendedOption::ShowCoeffMT));
    setToolPressed("ID_KWF", m_core.extendedOption(ArticleBrowserCore::ExtendedOption::ShowCoeffWF));
    setToolShown("ID_Code", edit && m_core.discountCodeBase());
    refreshColumnTools();
    RefreshInsertionTools();
    if (!m_reduced) {
        const QSize screen =
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() : QSize(1024, 768);
        if (edit)
            resize(std::max(400, screen.width() - 14), std::max(300, screen.height() - 54));
        else if (mode == 2)
            resize((m_grid->columnWidth(m_core.activeIndex() + 1) + 535 / kTwipsPerPixel), 5750 / kTwipsPerPixel);
        else
            resize((treeShown ? 15015 : 11015) / kTwipsPerPixel, 7180 / kTwipsPerPixel);
    }
    m_avoidRecursivity = false;
    if (!m_loading)
        scheduleBrowserStateSave();
}

void ListArtMatrix::applyColumnVisibility(bool rowsPainted)
{
    const int mode = m_core.displayMode();
    const int sortColumn = m_core.activeIndex() + 2;
    int lastColumn = 6;
    if (mode == 1)
        lastColumn = m_core.isExtended() ? kExtendedGridColumns : (m_core.isPriceLibrary() || m_core.isVirtual() ? 16 : 14);
    for (int column = 1; column <= m_grid->columnCount(); ++column) {
        bool visible = column <= lastColumn;
        if (column == 1)
            visible = mode == 0;
        if (mode == 2)
            visible = column == sortColumn;
        if (mode == 1 && column == 14 && !m_core.hasForcedPrice())
            visible = false;
        if (mode == 1 && column == 11 && m_core.discountCodeBase())
            visible = false; // its discounts come from the discount database
        if (mode == 1 && m_core.isExtended() && column >= 15)
            visible = column >= 25 && m_core.extendedColumnShown(column);
        m_grid->setColumnHidden(column - 1, !visible);
    }
    m_grid->setColumnWidth(0, 1000 / kTwipsPerPixel);
    for (int column = 2; column <= 6; ++column) {
        const bool sorted = column == sortColumn;
        m_grid->setColumnWidth(column - 1, (column == 2 ? (sorted ? 4540 : 3405) : (sorted ? 2395 : 1260)) / kTwipsPerPixel);
    }
    if (m_core.isExtended()) {
        m_grid->setColumnWidth(24, 90);
        m_grid->setColumnWidth(25, 90);
        m_grid->setColumnWidth(26, 300);
        for (int column = kFirstExtendedColumn; column <= m_grid->columnCount(); ++column)
            m_grid->setColumnWidth(column - 1, 105);
    }
    widenColumnsToHeadings(*m_grid);
    if (rowsPainted)
        return;
    for (int row = 1; row <= m_core.rowCount(); ++row)
        paintRow(row);
}

QString ListArtMatrix::extendedHeading(int column) const
{
    if (column >= kFirstExtendedColumn)
        return m_core.extendedColumnName(column);
    if (column >= 25 && column <= 27)
        return msg(columnHeadingMessage(column, false));
    return {};
}

void ListArtMatrix::changeMode(int mode)
{
    const ArticleKeyArray keys = m_core.positionOnRow(currentRow()) ? m_core.page()[currentRow() - 1].keys()
                                                                     : ArticleKeyArray{};
    if (mode == 1) {
        if (!m_core.confirmDatabaseWrite()) {
            SizeColumns(keys, false);
            return;
        }
    }
    m_core.setDisplayMode(mode);
    SaveBrowserState();
    SizeColumns(keys, false);
    m_grid->setFocus();
}

void ListArtMatrix::setToolPressed(const char *id, bool pressed)
{
    if (bar::Tool *tool = m_bar.tool(QString::fromLatin1(id)))
        tool->setChecked(pressed);
}

bool ListArtMatrix::toolPressed(const char *id) const
{
    const bar::Tool *tool = m_bar.tool(QString::fromLatin1(id));
    return tool && tool->isChecked();
}

void ListArtMatrix::setToolShown(const char *id, bool visible, bool enabled)
{
    if (bar::Tool *tool = m_bar.tool(QString::fromLatin1(id))) {
        tool->setVisible(visible);
        tool->setEnabled(enabled);
    }
}

// --- The state file and the filters ------------------------------------------------------------

void ListArtMatrix::SaveBrowserState()
{
    m_stateSave.stop();
    BrowserState state = m_state;
    state.activeIndex = m_core.activeIndex();
    state.displayMode = m_core.displayMode();
    state.treeShown = toolPressed("ID_Tree");
    state.option3 = m_transferTexts->isChecked();
    state.option1 = m_transferSheets->isChecked();
    if (m_core.isVirtual())
        state.virtualChoice = m_refreshMode->currentIndex();
    if (!m_reduced) {
        state.top = double(pos().y() * kTwipsPerPixel);
        state.left = double(pos().x() * kTwipsPerPixel);
    }
    m_state = state;
    writeBrowserState(browserStateFileName(ZeFullBaseName, MyPathNum), state);
}

// A sort change or a page of the list needs no state on disk at once: the
// file is written when the user pauses, and at the latest when the window
// closes, instead of a durable write at every key.
void ListArtMatrix::scheduleBrowserStateSave()
{
    m_stateSave.start();
}

void ListArtMatrix::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
}

void ListArtMatrix::LoadFilterList()
{
    m_filterBusy = true;
    m_filter->clear();
    m_filter->addItem(msg(6342));
    m_filter->addItems(readSavedFilters(filterFileName(ZeFullBaseName, MyPathNum), msg(6342)));
    if (m_core.pattern().isEmpty())
        m_filter->setCurrentIndex(0);
    else
        m_filter->setEditText(m_core.pattern());
    m_filterBusy = false;
}

void ListArtMatrix::ApplyChosenFilter(const QString &chosen)
{
    ReinitTimer10();
    QString text = chosen.trimmed();
    if (text.toUpper() == msg(6343).trimmed().toUpper() || text == msg(6342).trimmed())
        text.clear();
    if (text.toUpper() != m_core.pattern().toUpper()) {
        if (!m_core.selection().isEmpty()) {
            const QString question = msg(3953) + QStringLiteral("\r\r") + msg(6083);
            if (showMessage(question, MessageIcon::Question, msg(3112), MessageButtons::YesNo) != MessageAnswer::Yes) {
                LoadFilterList();
                return;
            }
            DeselectAllBmks();
        }
        m_core.setPattern(text, m_core.activeIndex());
        SizeColumns({}, true);
        if (!m_core.pattern().isEmpty()) {
            saveFilterPattern(filterFileName(ZeFullBaseName, MyPathNum), m_core.pattern(), msg(6342));
            LoadFilterList();
        }
    }
    m_grid->setFocus();
}

// --- Search, keys and the selection -------------------------------------------------------------

void ListArtMatrix::searchChanged(const QString &text)
{
    ReinitTimer10();
    m_searchDriven = true;
    const int row = m_core.search(text);
    showPage(row);
    m_searchDriven = false;
    m_search->setFocus();
}

bool ListArtMatrix::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto &mouse = static_cast<QMouseEvent &>(*event);
        ReinitTimer10();
        m_treeRightClick = mouse.button() == Qt::RightButton;
        if (m_treeRightClick) {
            // The right button selects no item by itself: the click is the node's.
            if (QTreeWidgetItem *item = m_tree->itemAt(mouse.position().toPoint())) {
                m_tree->setCurrentItem(item);
                TreeView1_NodeClick(item, true);
            }
            m_treeRightClick = false;
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched == m_search) {
        auto &key = static_cast<QKeyEvent &>(*event);
        ReinitTimer10();
        const bool ctrl = key.modifiers() & Qt::ControlModifier;
        if (ctrl && m_core.displayMode() != 1) {
            // With Ctrl held the key's text is a control character: read its key.
            if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9) {
                typeQuantity(QString(QChar('0' + (key.key() - Qt::Key_0))), false);
                m_grid->setFocus();
                return true;
            }
            if (key.key() == Qt::Key_Comma || key.key() == Qt::Key_Period || key.key() == Qt::Key_Semicolon) {
                typeQuantity({}, true);
                m_grid->setFocus();
                return true;
            }
        }
        switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // Page keys move by one row only from the search box.
            m_grid->setFocus();
            const int sent = key.key() == Qt::Key_Up || key.key() == Qt::Key_PageUp
                                 ? Qt::Key_Up
                                 : (key.key() == Qt::Key_Down || key.key() == Qt::Key_PageDown ? Qt::Key_Down : Qt::Key_Return);
            QKeyEvent forwarded(QEvent::KeyPress, sent, Qt::NoModifier);
            F1BookART_KeyDown(forwarded);
            return true;
        }
        default: break;
        }
    }
    if (event->type() == QEvent::KeyPress && (watched == m_filter || watched == m_filter->lineEdit())) {
        auto &key = static_cast<QKeyEvent &>(*event);
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
            if (!m_filterBusy)
                ApplyChosenFilter(m_filter->currentText());
            return true;
        }
        if (key.key() == Qt::Key_Escape) {
            LoadFilterList();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool ListArtMatrix::F1BookART_KeyDown(QKeyEvent &event)
{
    ReinitTimer10();
    const int mode = m_core.displayMode();
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const QString text = event.text();
    const int row = currentRow();
    const QString separator = DecimalSeparator.isEmpty() ? QStringLiteral(",") : DecimalSeparator.left(1);
    const auto rowMove = [&](ArticleBrowserCore::PageKey pageKey, int step) {
        const bool down = pageKey == ArticleBrowserCore::PageKey::Down || pageKey == ArticleBrowserCore::PageKey::PageDown;
        const int target = down ? row + step : row - step;
        if (target >= 1 && target <= m_core.rowCount()) {
            setCurrentRow(target);
            return;
        }
        const int newRow = m_core.repage(pageKey, row, step);
        if (newRow == 0) {
            QApplication::beep();
            if (pageKey == ArticleBrowserCore::PageKey::PageDown)
                setCurrentRow(m_core.rowCount());
            else if (pageKey == ArticleBrowserCore::PageKey::PageUp)
                setCurrentRow(1);
            return;
        }
        showPage(newRow);
    };
    const int screenful = std::clamp(m_grid->viewport()->height() / std::max(1, m_grid->rowHeight(0)), 1, 20);
    switch (event.key()) {
    case Qt::Key_Up: rowMove(ArticleBrowserCore::PageKey::Up, 1); return true;
    case Qt::Key_Down: rowMove(ArticleBrowserCore::PageKey::Down, 1); return true;
    case Qt::Key_PageUp: rowMove(ArticleBrowserCore::PageKey::PageUp, screenful); return true;
    case Qt::Key_PageDown: rowMove(ArticleBrowserCore::PageKey::PageDown, screenful); return true;
    default: break;
    }
    if (mode == 1) {
        if (event.key() == Qt::Key_Delete) {
            const int column = m_grid->currentColumn() + 1;
            if (!writeAllowedInCell(column, true))
                return true;
            if (QTableWidgetItem *item = m_grid->currentItem())
                item->setText(QString()); // written back by the commit
            return true;
        }
        return false; // to the grid, which edits
    }
    switch (event.key()) {
    case Qt::Key_Escape: CloseBrowserWindow(); return true;
    case Qt::Key_Left: nextSortIndex(-1, false); return true;
    case Qt::Key_Right: nextSortIndex(1, false); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter after a quantity typed on the row confirms it: the article
        // stays picked with that quantity (a toggle would drop it, and the
        // transfer would then take the article once).
        if (row == m_lastQuantityRow && !shown(row, 1).trimmed().isEmpty()) {
            m_lastQuantityRow = 0;
            return true;
        }
        toggleRowSelection(row);
        return true;
    case Qt::Key_Space: toggleRowSelection(row); return true;
    case Qt::Key_Backspace: quantityBackspace(false); return true;
    case Qt::Key_Delete: quantityBackspace(true); return true;
    case Qt::Key_Home:
    case Qt::Key_End: return false;
    default: break;
    }
    if (ctrl) {
        // With Ctrl held the key's text is a control character: read its key.
        if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9)
            typeQuantity(QString(QChar('0' + (event.key() - Qt::Key_0))), false);
        else if (event.key() == Qt::Key_Comma || event.key() == Qt::Key_Period || event.key() == Qt::Key_Semicolon)
            typeQuantity(separator, true);
        return true;
    }
    if (text.isEmpty())
        return true; // swallowed
    const QChar c = text.at(0);
    const bool isSeparator = text == QLatin1String(",") || text == QLatin1String(".") || text == separator;
    if (!ctrl && (c.isLetterOrNumber() || isSeparator)) {
        // Hand the character over to the search box, which searches.
        m_searchDriven = true;
        m_search->setText(QString(c));
        m_search->setCursorPosition(1);
        m_search->setFocus();
        m_searchDriven = false;
        searchChanged(m_search->text());
        return true;
    }
    return true;
}

void ListArtMatrix::typeQuantity(const QString &character, bool separator)
{
    const int row = currentRow();
    if (row < 1 || row > m_core.rowCount())
        return;
    QString quantity = shown(row, 1);
    if (quantity.size() >= 10)
        return;
    const QString decimal = DecimalSeparator.isEmpty() ? QStringLiteral(",") : DecimalSeparator.left(1);
    if (separator) {
        if (row != m_lastQuantityRow)
            quantity = decimal;
        else if (!quantity.contains(decimal))
            quantity += decimal;
    } else {
        quantity = (quantity == QLatin1String("0") || row != m_lastQuantityRow) ? character : quantity + character;
    }
    m_lastQuantityRow = row;
    selectRow(row, quantity);
}

void ListArtMatrix::quantityBackspace(bool deleteAll)
{
    const int row = currentRow();
    QString quantity = shown(row, 1);
    if (quantity.isEmpty())
        return;
    quantity = deleteAll ? QString() : quantity.left(quantity.size() - 1);
    if (quantity.isEmpty())
        deselectRow(row);
    else
        selectRow(row, quantity);
}

void ListArtMatrix::selectRow(int row, const QString &quantity)
{
    if (!m_core.positionOnRow(row))
        return;
    const QString bookmark = m_core.page()[row - 1].bookmark;
    ArticleSelection &selection = m_core.selection();
    const int entry = selection.find(bookmark);
    QString shownQuantity = quantity;
    if (entry >= 0) {
        selection.setQuantity(entry, quantity);
    } else if (!selection.add(bookmark, quantity)) {
        shownQuantity.clear();
    } else if (quantity.isEmpty()) {
        shownQuantity = QStringLiteral("1");
    }
    selection.compact();
    m_filling = true;
    if (QTableWidgetItem *item = m_grid->item(row - 1, 0))
        item->setText(shownQuantity);
    m_filling = false;
    paintRow(row);
    RefreshInsertionTools();
    ShowRowTextPanel();
}

void ListArtMatrix::deselectRow(int row)
{
    if (m_core.positionOnRow(row))
        m_core.selection().remove(m_core.page()[row - 1].bookmark);
    m_core.selection().compact();
    m_filling = true;
    if (QTableWidgetItem *item = m_grid->item(row - 1, 0))
        item->setText(QString());
    m_filling = false;
    paintRow(row);
    RefreshInsertionTools();
    ShowRowTextPanel();
}

void ListArtMatrix::toggleRowSelection(int row)
{
    ReinitTimer10();
    if (row < 1 || row > m_core.rowCount())
        return;
    if (shown(row, 1).isEmpty())
        selectRow(row, QStringLiteral("1"));
    else
        deselectRow(row);
}

void ListArtMatrix::DeselectAllBmks()
{
    ReinitTimer10();
    m_core.selection().clear();
    m_filling = true;
    for (int row = 1; row <= m_grid->rowCount(); ++row)
        if (QTableWidgetItem *item = m_grid->item(row - 1, 0))
            item->setText(QString());
    m_filling = false;
    for (int row = 1; row <= m_core.rowCount(); ++row)
        paintRow(row);
    RefreshInsertionTools();
    ShowRowTextPanel();
}

void ListArtMatrix::nextSortIndex(int step, bool wrap)
{
    ReinitTimer10();
    int index = m_core.activeIndex() + step;
    if (index < 0 || index > 4) {
        if (!wrap) {
            QApplication::beep();
            return;
        }
        index = (index + 5) % 5;
    }
    const int row = currentRow();
    const ArticleKeyArray keys = row >= 1 && row <= m_core.rowCount() ? m_core.page()[row - 1].keys() : ArticleKeyArray{};
    m_core.setActiveIndex(index);
    m_core.setPattern({}, index);
    SizeColumns(keys, false);
    m_grid->setFocus();
}

void ListArtMatrix::headerClicked(int column)
{
    ReinitTimer10();
    if (column < 2 || column > 6 || column == m_core.activeIndex() + 2)
        return;
    nextSortIndex(column - 2 - m_core.activeIndex(), false);
}

// --- Edit mode ---------------------------------------------------------------------------------

bool ListArtMatrix::writeAllowedInCell(int column, bool showRefusal)
{
    const CellRule rule = cellRuleFor(m_core.rights(), m_core.isVirtual(), column);
    if (!rule.allowed && showRefusal)
        showMessage(rule.text, MessageIcon::Exclamation, rule.title);
    return rule.allowed;
}

void ListArtMatrix::cellCommitted(QTableWidgetItem *item)
{
    if (m_filling || !item || m_core.displayMode() != 1)
        return;
    ReinitTimer10();
    const int row = item->row() + 1;
    QStringList cells(m_grid->columnCount() + 1);
    for (int column = 1; column <= m_grid->columnCount(); ++column)
        cells[column] = shown(row, column);
    cells[item->column() + 1] = QuotesToApostrophes(item->text());
    // The write-back runs once the grid has finished its own end of edit.
    QTimer::singleShot(0, this, [this, row, cells] {
        if (m_core.writeRow(row, cells))
            showRow(row);
        else if (row <= m_core.rowCount())
            showRow(row);
        F1BookART_SelChange();
        m_grid->setFocus();
    });
}

void ListArtMatrix::AddNewArticle()
{
    if (!m_core.checkFullRights()) {
        m_grid->setFocus();
        return;
    }
    if (!m_core.selection().isEmpty() || !m_core.pattern().isEmpty()) {
        const QString question = msg(4176) + QStringLiteral("\r\r") + msg(6083);
        if (showMessage(question, MessageIcon::Question, msg(3113), MessageButtons::YesNo) != MessageAnswer::Yes)
            return;
    }
    DeselectAllBmks();
    const int row = m_core.addArticle();
    if (row > 0) {
        SetZeScroll();
        showPage(row);
    }
    m_grid->setFocus();
}

void ListArtMatrix::DeleteSelectedArticles()
{
    if (!m_core.checkFullRights()) {
        m_grid->setFocus();
        return;
    }
    const int count = m_core.selection().count();
    if (count == 0) {
        showMessage(msg(5937), MessageIcon::Exclamation, msg(5926));
        m_grid->setFocus();
        return;
    }
    const QString question = count == 1 ? msg(2639) : msg(2640) + QStringLiteral(" %1 ").arg(count) + msg(1060);
    if (showMessage(question, MessageIcon::Question, msg(count == 1 ? 2136 : 2148), MessageButtons::YesNo)
        != MessageAnswer::Yes) {
        m_grid->setFocus();
        return;
    }
    const ArticleKeyArray firstKeys = m_core.rowCount() > 0 ? m_core.page()[0].keys() : ArticleKeyArray{};
    int notDeleted = 0;
    m_core.deleteSelected(&notDeleted);
    if (notDeleted > 0)
        showMessage(msg(6176) + QStringLiteral(" : %1").arg(notDeleted), MessageIcon::Exclamation);
    DeselectAllBmks();
    SizeColumns(firstKeys, false);
    m_grid->setFocus();
}

void ListArtMatrix::OptimizeDatabase()
{
    if (!m_core.checkFullRights()) {
        m_grid->setFocus();
        return;
    }
    SaveBrowserState();
    const QString path = m_core.path();
    const QString file = FileNameOfPath(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh.mm.ss"));
    const QString backup =
        FolderOfPath(path) + msg(984) + QLatin1Char(' ') + file + QLatin1Char(' ') + msg(1197) + QLatin1Char(' ') + stamp
        + QLatin1Char('.') + path.right(3);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_core.close();
    const ArticleBrowserCore::OptimizeResult result = m_core.optimize(path, backup);
    QApplication::restoreOverrideCursor();
    if (result.done) {
        const QString question = msg(3740) + QLatin1Char(' ') + QString::number(result.removed) + QLatin1Char(' ')
                                 + msg(1053) + QLatin1Char(' ')
                                 + DotToDecimalSeparator(QString::number(result.gainPercent, 'f', 2))
                                 + QStringLiteral("%.\n\n") + msg(6725) + QLatin1Char(' ') + FileNameOfPath(backup)
                                 + QStringLiteral("\n\n") + msg(2110);
        if (showMessage(question, MessageIcon::Question, msg(1717), MessageButtons::YesNo, 2) != MessageAnswer::Yes) {
            try {
                db::removeDatabaseFile(backup);
            } catch (const db::Error &) {
            }
        }
    }
    // The window reloads on its database as it now stands.
    CurrentDatabasePath = path;
    CurrentDatabasePathNum = MyPathNum;
    ArticleKeyTexts = {};
    RetrievalMode.clear();
    m_reopening = true;
    load();
    m_reopening = false;
    if (m_loadFailed)
        QTimer::singleShot(0, this, &ListArtMatrix::CloseBrowserWindow);
}

// --- Tools -------------------------------------------------------------------------------------

void ListArtMatrix::SSActiveToolBars1_ToolClick(const QString &id)
{
    if (m_avoidRecursivity)
        return;
    const bool wasReduced = m_reduced;
    if (id != QLatin1String("ID_Reduce") || wasReduced)
        ExpandWindow();
    if (m_loadFailed)
        return;
    m_inactivityTimer.stop();
    const QString tool = id;
    if (tool == QLatin1String("ID_Quitter")) {
        CloseBrowserWindow();
        return;
    }
    if (tool == QLatin1String("ID_Base"))
        changeDatabase();
    else if (tool == QLatin1String("ID_CancelSelection"))
        DeselectAllBmks();
    else if (tool == QLatin1String("ID_InsertSelection")) {
        // Only into the minute (view M); in other views nothing happens.
        if (activeEstimateView() == EstimateView::Minute) {
            WriteTransferBuffer(0, false, true);
            if (m_closedByTransfer)
                return;
        }
    } else if (tool == QLatin1String("ID_InsertOneOnly")) {
        // The selected minute lines replaced by the articles (view M); the
        // article behind a nomenclature line (view N).
        const EstimateView view = activeEstimateView();
        if (view == EstimateView::Minute) {
            WriteTransferBuffer(100, false, true);
            if (m_closedByTransfer)
                return;
        } else if (view == EstimateView::Nomenclature) {
            ReplaceArticleInNoms();
        }
    }
    else if (tool == QLatin1String("ID_Reduce")) {
        if (!wasReduced)
            ReduceWindow();
    } else if (tool == QLatin1String("ID_Ehance") || tool == QLatin1String("ID_Disconnected")) {
        // ExpandWindow above restored the window.
    } else if (tool == QLatin1String("ID_Large"))
        changeMode(0);
    else if (tool == QLatin1String("ID_Reduced"))
        changeMode(2);
    else if (tool == QLatin1String("ID_EditMode"))
        changeMode(1);
    else if (tool == QLatin1String("ID_Tree")) {
        if (toolPressed("ID_Tree") && !m_core.hasTreeTable() && !m_core.supplierFamilyTree()) {
            const bool created = m_core.CreateTreeTable();
            m_avoidRecursivity = true;
            setToolPressed("ID_Tree", created);
            m_avoidRecursivity = false;
            if (created)
                BuildFamilyTree();
        }
        ApplyDisplayMode();
    } else if (tool == QLatin1String("ID_EditTree"))
        EditFamilyTree();
    else if (tool == QLatin1String("ID_Excel"))
        ShowArticleSheetExport(m_core, this);
    else if (tool == QLatin1String("ID_LockBase")) {
        const bool requested = toolPressed("ID_LockBase");
        bool state = !requested;
        if (m_core.displayMode() != 1 || m_core.checkFullRights())
            state = m_core.SetBaseLock(requested);
        m_avoidRecursivity = true;
        setToolPressed("ID_LockBase", state);
        m_avoidRecursivity = false;
    } else if (tool == QLatin1String("ID_AddArticle"))
        AddNewArticle();
    else if (tool == QLatin1String("ID_KillArticle"))
        DeleteSelectedArticles();
    else if (tool == QLatin1String("ID_Optimize"))
        OptimizeDatabase();
    else if (tool == QLatin1String("ID_Text"))
        OpenArticleText();
    else if (tool == QLatin1String("ID_Calcul"))
        EditArticleSheet();
    else if (tool == QLatin1String("ID_HideShowCols") || tool == QLatin1String("ID_KMT") || tool == QLatin1String("ID_KWF"))
        setExtendedOptionFromTool(tool.toLatin1().constData());
    else if (tool == QLatin1String("ID_ChangeName") || tool == QLatin1String("ID_RemoveName")) {
        if (m_core.displayMode() != 1 || m_core.checkFullRights())
            renameCurrentColumn(tool == QLatin1String("ID_RemoveName"));
        m_grid->setFocus();
    } else if (tool == QLatin1String("ID_Code"))
        askSupplierCode();
    else if (tool == QLatin1String("ID_Request"))
        runRequestOverDatabase();
    else if (tool == QLatin1String("ID_KillText") || tool == QLatin1String("ID_KillCalcul")) {
        // The article's attached text or calculation sheet, after the test write.
        const bool text = tool == QLatin1String("ID_KillText");
        if (m_core.checkFullRights()
            && showMessage(msg(text ? 2129 : 5915), MessageIcon::Question, msg(2132), MessageButtons::YesNo)
                   == MessageAnswer::Yes)
            m_core.clearAttachment(currentRow(), text ? QStringLiteral("DataTextString") : QStringLiteral("SpreadSheet"));
        m_grid->setFocus();
    }
    else
        ShowCommandNotAvailable(m_bar.tool(tool) ? m_bar.tool(tool)->caption() : tool);
    m_avoidRecursivity = false;
    if (!m_reduced)
        ReinitTimer10();
}

namespace {
ArticleRequestDialog RequestDialog;
} // namespace

void installArticleRequestDialog(ArticleRequestDialog dialog)
{
    RequestDialog = std::move(dialog);
}

// The request tool: a modification request over this database (and others
// of the folder), for a user who may write here.
void ListArtMatrix::runRequestOverDatabase()
{
    Q_ASSERT(RequestDialog);
    if (!m_core.checkFullRights()) {
        m_grid->setFocus();
        return;
    }
    if (!RequestDialog) {
        ShowCommandNotAvailable(msg(5853));
        return;
    }
    // The run opens the database alone: the browser lets go of it meanwhile.
    const QString path = m_core.path();
    const bool priceRestricted = m_core.rights() == QLatin1String("RWEP");
    m_core.close();
    RequestDialog(path, priceRestricted, this);
    CurrentDatabasePath = path;
    ArticleKeyTexts = {};
    CurrentDatabasePathNum = MyPathNum;
    m_reopening = true;
    load();
    m_reopening = false;
    if (m_loadFailed) {
        QTimer::singleShot(0, this, &ListArtMatrix::CloseBrowserWindow);
        return;
    }
    m_grid->setFocus();
}

void ListArtMatrix::setExtendedOptionFromTool(const char *id)
{
    using Option = ArticleBrowserCore::ExtendedOption;
    const QLatin1String tool(id);
    const Option option = tool == QLatin1String("ID_KMT")   ? Option::ShowCoeffMT
                          : tool == QLatin1String("ID_KWF") ? Option::ShowCoeffWF
                                                            : Option::HideUnused;
    m_core.setExtendedOption(option, toolPressed(id));
    applyColumnVisibility();
    m_grid->setFocus();
}

void ListArtMatrix::renameCurrentColumn(bool toDefault)
{
    const int column = m_grid->currentColumn() + 1;
    if (!m_core.isExtended() || column < kFirstExtendedColumn || column > 99)
        return;
    QString name = defaultExtendedColumnName(column);
    if (!toDefault) {
        const std::optional<QString> answer =
            prompts().inputText(msg(7257), msg(7257), QuotesToApostrophes(m_core.extendedColumnName(column)));
        if (!answer || answer->isEmpty())
            return;
        name = *answer;
    }
    if (!m_core.renameExtendedColumn(column, name))
        return;
    m_grid->setHorizontalHeaderItem(column - 1, new QTableWidgetItem(m_core.extendedColumnName(column)));
    widenColumnsToHeadings(*m_grid);
    F1BookART_SelChange();
}

void ListArtMatrix::askSupplierCode()
{
    const QString current = m_core.supplierCode().right(2).toUpper().trimmed();
    const std::optional<QString> answer = prompts().inputText(msg(7258), msg(7258), current);
    if (answer && !m_core.setSupplierCode(*answer))
        QApplication::beep();
    m_grid->setFocus();
}

namespace {

const QString kTextField = QStringLiteral("DataTextString");
const QString kSheetField = QStringLiteral("SpreadSheet");

} // namespace

ArticleAttachmentWindows &articleAttachmentWindows()
{
    static ArticleAttachmentWindows windows;
    return windows;
}

std::optional<QByteArray> ListArtMatrix::attachmentOfRow(int row, const QString &field)
{
    if (!m_core.positionOnRow(row)) {
        // No article on that row, or it is gone.
        QApplication::beep();
        m_grid->setFocus();
        return std::nullopt;
    }
    std::optional<QByteArray> value = m_core.attachment(row, field);
    if (!value) {
        // The record cannot be read: the database may be repaired.
        const QString question = msg(1401) + QStringLiteral("\r\r") + msg(6812);
        if (showMessage(question, MessageIcon::Question, {}, MessageButtons::YesNo, 2) == MessageAnswer::Yes) {
            RebuildArticleDatabase();
            return std::nullopt;
        }
        m_grid->setFocus();
    }
    return value;
}

void ListArtMatrix::RebuildArticleDatabase()
{
    // A database that refuses writes cannot be repaired from here.
    if (m_core.fileNotWritable() || !m_core.checkFullRights(true)) {
        showMessage(msg(6931), MessageIcon::Exclamation);
        QTimer::singleShot(0, this, &ListArtMatrix::CloseBrowserWindow);
        return;
    }
    const QString path = m_core.path();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh.mm.ss"));
    const QString backup = FolderOfPath(path) + msg(984) + QLatin1Char(' ') + FileNameOfPath(path) + QLatin1Char(' ')
                           + msg(6822) + QLatin1Char(' ') + stamp + QLatin1Char('.') + path.right(3);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_core.close();
    const ArticleBrowserCore::RebuildResult result = ArticleBrowserCore::rebuildDatabase(path, backup);
    QApplication::restoreOverrideCursor();
    if (result.done)
        showMessage(msg(3682) + QStringLiteral("\r\r") + msg(6725) + QLatin1Char(' ') + FileNameOfPath(backup)
                        + (result.emptied > 0 ? QStringLiteral("\r") + msg(6813) + QStringLiteral(" %1").arg(result.emptied)
                                              : QString()),
                    MessageIcon::Information);
    else
        showMessage(result.error, MessageIcon::Critical);
    // The user opens the database again to go on.
    QTimer::singleShot(0, this, &ListArtMatrix::CloseBrowserWindow);
}

void ListArtMatrix::OpenArticleText()
{
    // Edit mode only (the tool is off elsewhere); the test write first.
    if (m_core.displayMode() != 1 || !m_core.checkFullRights()) {
        m_grid->setFocus();
        return;
    }
    const int row = currentRow();
    const std::optional<QByteArray> field = attachmentOfRow(row, kTextField);
    if (!field)
        return;
    const ArticleAttachmentWindows &windows = articleAttachmentWindows();
    Q_ASSERT_X(windows.editText, "OpenArticleText", "the article text window is not installed");
    if (!windows.editText) {
        m_grid->setFocus();
        return;
    }
    const QString caption =
        QStringLiteral("VAZUZIV V6 ") + msg(547) + QLatin1Char(' ') + shown(row, 2);
    const std::optional<QByteArray> saved = windows.editText(caption, unzippedArticleAttachment(*field), this);
    if (saved) {
        // The window was modal; the article is found again by its row's bookmark.
        const std::optional<QByteArray> zipped =
            zippedArticleAttachment(QStringLiteral("KZArtDocument.docx"), *saved);
        if (!zipped || !m_core.storeAttachment(row, kTextField, *zipped))
            showMessage(msg(2522), MessageIcon::Critical, msg(2506));
        showPage(row);
    }
    m_grid->setFocus();
}

void ListArtMatrix::EditArticleSheet()
{
    const bool editMode = m_core.displayMode() == 1;
    if (editMode && !m_core.checkFullRights()) {
        m_grid->setFocus();
        return;
    }
    const int row = currentRow();
    const std::optional<QByteArray> field = attachmentOfRow(row, kSheetField);
    if (!field)
        return;
    const ArticleAttachmentWindows &windows = articleAttachmentWindows();
    Q_ASSERT_X(windows.editSheet, "EditArticleSheet", "the calculation sheet window is not installed");
    if (!windows.editSheet) {
        m_grid->setFocus();
        return;
    }
    const QString description = shown(row, 2).trimmed();
    const QString caption = msg(editMode ? 2291 : 1726) + QLatin1Char(' ')
                            + (description.isEmpty() ? msg(1309) : description);
    // Outside edit mode, or without every right on the articles, the sheet is only shown.
    const bool locked = !editMode || m_core.rights() != QLatin1String("RW");
    const std::optional<ArticleSheetAnswer> answer =
        windows.editSheet(caption, unzippedArticleAttachment(*field), locked, this);
    if (answer && editMode && !locked) {
        const std::optional<QByteArray> zipped =
            zippedArticleAttachment(QStringLiteral("XLMINFILE.VTS"), answer->sheet);
        std::optional<ArticleBrowserCore::SheetResults> results;
        if (answer->calculation)
            results = ArticleBrowserCore::SheetResults{answer->price, answer->discount * 100, answer->time};
        if (!zipped
            || !m_core.storeAttachment(row, kSheetField, *zipped, answer->calculation ? 0 : -1, results))
            showMessage(msg(7231), MessageIcon::Critical, msg(7232));
        showPage(row);
    }
    m_grid->setFocus();
}

// --- Transfer into the minute ------------------------------------------------------------------

QString ListArtMatrix::databaseDesignation() const
{
    return kz::databaseDesignation(MyPathNum, FileNameOfPath(m_core.path()));
}

void ListArtMatrix::InsertFromMinute()
{
    WriteTransferBuffer(0, false, true);
}

void ListArtMatrix::InsertArticleInGroup(int targetSlot, int dropRow)
{
    ListGroupMatrix *target = groupBrowser(targetSlot);
    if (!target)
        return;
    // The group browser is out of reach while its lines are written.
    ListGroupMatrix::DisabledRun writing(*target, true);
    ReinitTimer10();
    int unreachable = 0;
    const QList<TransferRecord> records = m_core.transferRecords(currentRow(), unreachable);
    QString error;
    writeTransferBuffer(transferBufferPath(), records, &error); // what the lines are made of, as for a minute
    QList<GroupLine> lines;
    const QString file = FileNameOfPath(m_core.path());
    for (const TransferRecord &record : records) {
        if (record[kTransferDescription].trimmed().isEmpty() && record[kTransferReference].trimmed().isEmpty())
            continue; // an article that could not be reached
        GroupLine line;
        line.quantity = TextToDouble(record[kTransferQuantity]);
        line.description = record[kTransferDescription];
        line.reference = record[kTransferReference];
        line.family = record[kTransferFamily];
        line.supplier = record[kTransferSupplier];
        line.userField = record[kTransferUserField];
        line.path = MyPathNum;
        line.database = file;
        lines << line;
    }
    if (target->insertArticleLines(dropRow, lines)) {
        DeselectAllBmks();
        showPage(currentRow());
    }
}

void ListArtMatrix::ReplaceArticleInNoms()
{
    const NomenclatureReplacement &replacement = nomenclatureReplacement();
    if (!replacement.line || !replacement.write)
        return;
    setEnabled(false);
    struct Enable
    {
        ListArtMatrix *window;
        ~Enable() { window->setEnabled(true); }
    } enable{this};
    const NomenclatureLine target = replacement.line();
    if (target.refusal != 0) {
        if (target.beep)
            QApplication::beep();
        else if (target.refusal > 0)
            showMessage(msg(target.refusal), MessageIcon::Exclamation, msg(4628));
        return;
    }
    // A line of a configuration tool or of a locked group keeps its article.
    const QChar mark = target.freeField.size() >= 4 ? target.freeField[3] : QLatin1Char(' ');
    if (mark == u'T' || mark == u'S' || mark == u'R' || ((mark == u'U' || mark == u'V') && target.groupChangeLocked)) {
        showMessage(msg(3474), MessageIcon::Exclamation, msg(1052));
        return;
    }
    const int row = currentRow();
    if (!m_core.positionOnRow(row)) {
        showMessage(msg(6559), MessageIcon::Critical);
        return;
    }
    auto value = [this](int field) { return m_core.currentValue(field); };
    auto text = [&value](int field) { return value(field).isNull() ? QString() : value(field).toString(); };
    const QString question = msg(2645) + target.description + QStringLiteral(" / ") + target.reference + msg(729)
                             + text(0) + QStringLiteral(" / ") + text(1) + QStringLiteral("} ?");
    ExchangeText = question;
    HandOverText.clear();
    {
        NomArt dialog(this);
        dialog.exec();
    }
    const bool chosen = HandOverText == QLatin1String("OK");
    HandOverText.clear();
    if (!chosen || ReplaceFieldsMask == 0)
        return;
    const qint32 mask = ReplaceFieldsMask;
    QList<std::pair<QString, db::Value>> fields;
    auto put = [&fields](const char *field, const db::Value &v) { fields.append({QString::fromLatin1(field), v}); };
    const std::pair<qint32, std::pair<const char *, int>> texts[] = {
        {1, {"Description", 0}}, {256, {"Reference", 1}}, {1024, {"Familly", 2}}, {2048, {"UserDefinedField", 3}},
        {512, {"Supplier", 4}}, {2, {"Unit", 5}}};
    for (const auto &[bit, field] : texts)
        if (mask & bit)
            put(field.first, text(field.second));
    if (mask & 8) {
        // A numeric currency is the index; a code is sought among the estimate's.
        const db::Value currency = value(6);
        if (!m_core.currencyIsText()) {
            put("LocalDouble", currency.isNull() ? 0.0 : currency.toDouble());
        } else {
            const QString code = text(6).trimmed().toUpper();
            for (int n = 1; n < 100; ++n) {
                const QString own = target.currencyCodes[size_t(n)].trimmed().toUpper();
                if (own.size() == 3 && own == code) {
                    put("LocalDouble", n);
                    break;
                }
            }
        }
    }
    auto number = [&value](int field) { return value(field).isNull() ? 0.0 : value(field).toDouble(); };
    if (mask & 16)
        put("SupplyKind", number(7));
    if (mask & 128)
        put("TimeKind", number(9));
    // The article's attachments, as the transfer boxes ask: its text, its
    // sheet (one that prices the article also brings its price and time).
    QList<NomenclatureAttachment> attachments;
    bool pricedBySheet = false;
    const db::Recordset &article = m_core.recordset();
    if (m_transferSheets->isChecked()) {
        try {
            const db::Value kind = article.value(u"RealDotHeight");
            pricedBySheet = kind.isNull() || kind.toLongLong() != -1;
            const QByteArray sheet = article.value(u"SpreadSheet").toByteArray();
            if (sheet.size() > kArticleAttachmentExtracted)
                attachments.append({true, unzippedArticleAttachment(sheet), pricedBySheet});
        } catch (const db::Error &) {
        }
    }
    if (m_transferTexts->isChecked()) {
        try {
            const QByteArray document = article.value(u"DataTextString").toByteArray();
            if (document.size() > kArticleAttachmentExtracted)
                attachments.prepend({false, unzippedArticleAttachment(document), false});
        } catch (const db::Error &) {
        }
    }
    if ((mask & 64) || pricedBySheet)
        put("TimePerUnit", number(8));
    // A discount-code database: the discount and the list price of the supplier's family.
    ArticleDiscount discount;
    const bool discounts = m_core.discountBaseOpen();
    if (discounts && (mask & (4 | 32))) {
        const DiscountContext context = activeDiscountContext();
        discount = m_core.discountOfCurrent(context);
    }
    if (mask & 32) {
        if (discounts && discount.message) {
            showMessage(msg(851), MessageIcon::Exclamation);
            put("PriceOff", 0.0);
        } else {
            put("PriceOff", discounts ? discount.rate : number(11));
        }
    }
    if ((mask & 4) || pricedBySheet)
        put("PricePerUnit", discount.publicPrice ? *discount.publicPrice : number(10));
    if ((mask & 4096) && m_core.hasForcedPrice())
        put("FreeDouble2", number(24));
    put("ArticleDate", number(13));
    put("AlterDate", number(12));
    put("DatabaseSource", databaseDesignation());
    NomenclatureExtendedValues extended;
    if (m_core.isExtended()) {
        extended.extended = true;
        extended.standardCost = discount.standardCost;
        if (mask & 16384) {
            for (int column = kFirstExtendedColumn; column < kFirstExtendedColumn + 60; ++column) { // the numeric ones
                const QString caption = m_core.extendedColumnName(column).trimmed();
                if (!caption.isEmpty())
                    extended.values.append({caption, number(column)});
            }
            const QString comment = text(27).left(250).trimmed();
            if (!value(27).isNull() && !comment.isEmpty())
                put("FreeUSERTextField", comment);
        }
    }
    replacement.write(target, fields, attachments, extended);
}

void ListArtMatrix::WriteTransferBuffer(int TransferMode, bool WriteOnly, bool BackToEstimate)
{
    // 0: at the cursor's line; 100: in place of the selected lines.
    if (TransferMode != 0 && TransferMode != 100)
        return;
    if (m_core.isVirtual()) {
        WriteVirtualTransferBuffer(TransferMode, WriteOnly, BackToEstimate);
        return;
    }
    if (m_core.recordCount() == 0) {
        showMessage(msg(1142), MessageIcon::Exclamation);
        m_grid->setFocus();
        return;
    }
    const int lockTheConfig = m_core.IsBaseLocked() ? 3 : 0;
    // No second transfer from this window while one runs.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restore = [this] {
        QApplication::restoreOverrideCursor();
        setEnabled(true);
    };
    int unreachable = 0;
    bool sheetUnreadable = false;
    TransferPricing pricing;
    pricing.attachTexts = m_transferTexts->isChecked();
    pricing.attachSheets = m_transferSheets->isChecked();
    const ArticleAttachmentWindows &windows = articleAttachmentWindows();
    if (windows.evaluateSheet)
        pricing.priceSheet = [&windows](const QByteArray &sheet, const db::Recordset &article) {
            const ArticleSheetResults results = windows.evaluateSheet(sheet, article);
            return TransferPricing::SheetValues{results.labels, results.valid, results.price, results.discount,
                                                results.time};
        };
    pricing.discountContext = activeDiscountContext();
    const QList<TransferRecord> records = m_core.transferRecords(currentRow(), unreachable, pricing, &sheetUnreadable);
    if (unreachable > 0)
        showMessage(msg(1384) + QLatin1Char('\r') + msg(3215), MessageIcon::Exclamation);
    if (sheetUnreadable)
        showMessage(msg(2480), MessageIcon::Exclamation, msg(2440));
    QString error;
    if (!writeTransferBuffer(transferBufferPath(), records, &error)) {
        restore();
        showMessage(transferBufferPath() + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        m_grid->setFocus();
        return;
    }
    bool inserted = false;
    if (records.isEmpty())
        showMessage(msg(3491), MessageIcon::Critical);
    else if (!WriteOnly)
        inserted = transferIntoMinute({databaseDesignation(), TransferMode == 100, lockTheConfig});
    restore();
    if (!inserted) {
        showPage(currentRow());
        m_grid->setFocus();
        return;
    }
    if (closedAfterTransfer(BackToEstimate))
        return;
    DeselectAllBmks();
    showPage(currentRow());
    m_grid->setCurrentCell(std::max(0, currentRow() - 1), m_core.activeIndex() + 1);
    if (BackToEstimate)
        activateEstimateWindow();
}

bool ListArtMatrix::closedAfterTransfer(bool BackToEstimate)
{
    // The estimate's option closes the browser after a transfer.
    const std::optional<EstimateTransferOptions> options = activeTransferOptions();
    if (!options || !options->closeArticleBrowser || !BackToEstimate)
        return false;
    m_closedByTransfer = true;
    CloseBrowserWindow();
    return true;
}

void ListArtMatrix::activateEstimateWindow()
{
    kz::activateEstimateWindow();
}

void ListArtMatrix::WriteVirtualTransferBuffer(int TransferMode, bool WriteOnly, bool BackToEstimate)
{
    if (m_core.recordCount() == 0) {
        showMessage(msg(1142), MessageIcon::Exclamation);
        m_grid->setFocus();
        return;
    }
    const int lockTheConfig = m_core.IsBaseLocked() ? 3 : 0;
    const int row = currentRow();
    VirtualTransfer transfer;
    transfer.refreshMode = m_refreshMode->currentIndex();
    transfer.writeRight = m_core.checkFullRights(true);
    transfer.pricing = activeTransferPricing();
    setEnabled(false);
    // The row being worked on, on a panel the user cannot close.
    ShowRecord panel(msg(4023), this);
    panel.setWindowTitle(ProperCase(FileNameOfPath(ZeFullBaseName)));
    panel.setTitle(msg(3229));
    panel.hideLineNumber();
    transfer.showing = [&panel](const QStringList &keys, const QString &file, const QString &folder) {
        if (!panel.isVisible())
            panel.show();
        panel.showRecord(keys.value(0), keys.value(1), keys.value(2), keys.value(3), keys.value(4), 0,
                         ProperCase(file), folder);
        QApplication::processEvents();
    };
    const QList<TransferRecord> records = m_core.virtualTransferRecords(row, transfer);
    panel.finish();
    setEnabled(true);
    if (transfer.stopped) {
        QFile::remove(transferBufferPath());
        RefreshTheScreen(false);
        m_grid->setFocus();
        return;
    }
    QString error;
    if (!writeTransferBuffer(transferBufferPath(), records, &error)) {
        showMessage(transferBufferPath() + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        m_grid->setFocus();
        return;
    }
    bool inserted = false;
    if (!WriteOnly)
        inserted = transferIntoMinute({QStringLiteral("\"\""), TransferMode == 100, lockTheConfig, false, false, true});
    // The refreshed rows shown, the same row current again.
    RefreshTheScreen(false);
    if (!inserted) {
        m_grid->setFocus();
        return;
    }
    if (closedAfterTransfer(BackToEstimate))
        return;
    DeselectAllBmks();
    if (BackToEstimate)
        activateEstimateWindow();
}

void ListArtMatrix::InsertArticlesInVirtual(int PassedID)
{
    ListArtMatrix *target = articleBrowser(PassedID);
    if (!target || target == this)
        return;
    target->raise();
    target->activateWindow();
    if (!target->m_core.checkFullRights(false))
        return;
    QFile::remove(transferBufferPath());
    const int mode = target->m_refreshMode->currentIndex();
    if (mode >= 4) {
        showMessage(msg(3140), MessageIcon::Exclamation, msg(4201));
        return;
    }
    if (m_core.isVirtual() && m_refreshMode->currentIndex() != mode) {
        showMessage(msg(4282), MessageIcon::Exclamation, msg(6158));
        return;
    }
    // This browser's selection written as for a transfer, then read back.
    if (m_core.isVirtual())
        WriteVirtualTransferBuffer(0, true, false);
    else
        WriteTransferBuffer(0, true, false);
    QList<TransferRecord> records;
    if (!QFileInfo::exists(transferBufferPath()) || !readTransferBuffer(transferBufferPath(), records))
        return;
    QString error;
    if (!target->m_core.addVirtualRows(records, mode, MyPathNum, FileNameOfPath(ZeFullBaseName), m_core.isVirtual(),
                                        &error)) {
        showMessage(error, MessageIcon::Critical);
        return;
    }
    DeselectAllBmks();
    showPage(currentRow());
    // The target shows its new rows, the last one moved current.
    target->DeselectAllBmks();
    if (!target->m_core.pattern().isEmpty())
        target->m_core.setPattern({}, target->m_core.activeIndex());
    if (!records.isEmpty()) {
        const TransferRecord &last = records.last();
        target->SizeColumns({last[kTransferDescription], last[kTransferReference], last[kTransferFamily],
                             last[kTransferUserField], last[kTransferSupplier]},
                            false);
    } else {
        target->RefreshTheScreen(true);
    }
    target->m_grid->setFocus();
}

void ListArtMatrix::changeDatabase()
{
    ChooserKind = QStringLiteral("XDB");
    {
        GetDataF chooser(this);
        chooser.exec();
    }
    if (DialogAnswer.isEmpty() || DialogAnswer2.isEmpty())
        return;
    const QString path = withSlash(DialogAnswer2) + DialogAnswer;
    if (!CheckArticleBase(path))
        return;
    if (ProperCase(path.trimmed()) == ZeFullBaseName) {
        QApplication::beep();
        showMessage(msg(3749) + QLatin1Char(' ') + FileNameOfPath(path) + QLatin1Char(' ') + msg(2581),
                    MessageIcon::Exclamation, msg(1218));
        return;
    }
    for (int slot = 0; slot <= ArticleWindowRegistry.upperBound(); ++slot) {
        ListArtMatrix *other = articleBrowser(slot);
        if (!other || other == this || other->ZeFullBaseName != ProperCase(path.trimmed()))
            continue;
        other->raise();
        const QString question = msg(3749) + QLatin1Char(' ') + FileNameOfPath(path) + QLatin1Char(' ') + msg(2582)
                                 + QStringLiteral("\r\r") + msg(6071);
        if (showMessage(question, MessageIcon::Question, msg(1218), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            return;
        break;
    }
    SaveBrowserState();
    CurrentDatabasePath = path;
    ArticleKeyTexts = {};
    CurrentDatabasePathNum = DialogAnswer3.toInt();
    MyPathNum = std::clamp(CurrentDatabasePathNum, 1, 10);
    m_reopening = true;
    m_core.close();
    RetrievalMode.clear();
    load();
    m_reopening = false;
    if (m_loadFailed)
        QTimer::singleShot(0, this, &ListArtMatrix::CloseBrowserWindow);
}

// --- The family tree ---------------------------------------------------------------------------

void ListArtMatrix::BuildFamilyTree()
{
    const bool visible = m_tree->isVisible();
    m_tree->hide();
    m_tree->clear();
    // A discount-code database shows its supplier's families, whose codes
    // begin its articles' user keys.
    const FamilyTree tree =
        m_core.supplierFamilyTree() ? nestFamilies(m_core.supplierFamilies()) : readFamilyTree(m_core.database());
    m_treeField = m_core.supplierFamilyTree() ? 3 : tree.treeField;
    QList<QTreeWidgetItem *> items;
    for (const FamilyNode &node : tree.nodes) {
        QTreeWidgetItem *item = node.parent < 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(items[node.parent]);
        item->setText(0, node.text);
        item->setData(0, Qt::UserRole, node.code);
        items << item;
    }
    m_tree->setVisible(visible);
}

void ListArtMatrix::TreeView1_NodeClick(QTreeWidgetItem *node, bool rightButton)
{
    if (!node)
        return;
    ReinitTimer10();
    if ((rightButton || !m_core.pattern().isEmpty()) && !m_core.selection().isEmpty()) {
        const QString question = msg(3953) + QStringLiteral("\r\r") + msg(6083);
        if (showMessage(question, MessageIcon::Question, msg(3112), MessageButtons::YesNo) != MessageAnswer::Yes) {
            m_grid->setFocus();
            return;
        }
        DeselectAllBmks();
    }
    m_grid->setFocus();
    QString code = node->data(0, Qt::UserRole).toString().left(50).trimmed();
    if (m_core.supplierFamilyTree())
        code = ProperCase(m_core.supplierCode()) + code;
    const int sortIndex = treeSortIndex(m_treeField);
    if (rightButton) {
        // A filter on the family; the sort stays.
        m_core.setPattern(code + QLatin1Char('*'), sortIndex);
        SizeColumns({}, true);
        return;
    }
    if (m_core.activeIndex() != sortIndex || !m_core.pattern().isEmpty()) {
        m_core.setActiveIndex(sortIndex);
        m_core.setPattern({}, sortIndex);
        SizeColumns({}, true);
    }
    showPage(m_core.positionOnFamily(code));
}

void ListArtMatrix::EditFamilyTree()
{
    if (!m_core.hasTreeTable()) {
        showMessage(msg(3694), MessageIcon::Exclamation, msg(844));
        return;
    }
    if (m_core.folderRights() != QLatin1String("RW")) {
        showMessage(msg(3298), MessageIcon::Exclamation, msg(2248));
        return;
    }
    HandOverText.clear();
    {
        FamilyTreeStore store(m_core.workspace(), m_core.database());
        EditTheTree editor(store, this);
        editor.exec();
    }
    if (!DialogAnswer.isEmpty()) {
        BuildFamilyTree();
        DialogAnswer.clear();
    }
}

// --- Inactivity --------------------------------------------------------------------------------

void ListArtMatrix::ReinitTimer10()
{
    m_clock.restart();
    if (!m_loadFailed && !m_closing)
        m_inactivityTimer.start();
}

void ListArtMatrix::Timer10_Timer()
{
    switch (m_clock.tick(m_reduced, m_disconnected, m_core.displayMode() == 1)) {
    case InactivityClock::Step::None: break;
    case InactivityClock::Step::Stop: m_inactivityTimer.stop(); break;
    case InactivityClock::Step::Reduce:
        m_inactivityTimer.stop();
        ReduceWindow();
        break;
    case InactivityClock::Step::Disconnect: Disconnect(); break;
    }
}

void ListArtMatrix::ReduceWindow()
{
    if (!m_reduced)
        SaveBrowserState();
    m_reduced = true;
    m_central->hide();
    setToolShown("ID_Reduce", false);
    setToolShown("ID_Ehance", true);
    RefreshInsertionTools();
    setWindowTitle(FileNameOfPath(m_baseCaption));
    const int barHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    int toolBarHeight = 0;
    for (QToolBar *toolBar : findChildren<QToolBar *>())
        toolBarHeight = std::max(toolBarHeight, toolBar->sizeHint().height());
    setMinimumSize(0, 0);
    resize(2930 / kTwipsPerPixel, std::max(24, barHeight + toolBarHeight));
    m_clock.restart();
    m_inactivityTimer.start();
}

void ListArtMatrix::Disconnect()
{
    m_inactivityTimer.stop();
    SaveBrowserState();
    m_core.disconnect();
    m_disconnected = true;
    setToolShown("ID_Ehance", false);
    setToolShown("ID_Disconnected", true);
}

void ListArtMatrix::ExpandWindow()
{
    m_inactivityTimer.stop();
    if (!m_reduced)
        return;
    m_reduced = false;
    m_central->show();
    setToolShown("ID_Reduce", true);
    setToolShown("ID_Ehance", false);
    setToolShown("ID_Disconnected", false);
    if (m_disconnected) {
        m_disconnected = false;
        CurrentDatabasePath = m_core.path();
        ArticleKeyTexts = {};
        CurrentDatabasePathNum = MyPathNum;
        m_reopening = true;
        const QString pending = m_core.pendingBookmark();
        load();
        m_reopening = false;
        if (m_loadFailed) {
            QTimer::singleShot(0, this, &ListArtMatrix::CloseBrowserWindow);
            return;
        }
        (void)pending;
    } else {
        m_reopening = true;
        ApplyDisplayMode();
        m_reopening = false;
    }
    m_clock.restart();
    m_grid->setFocus();
    ReinitTimer10();
}

// --- Public operations -------------------------------------------------------------------------

void ListArtMatrix::MatchTheArticle()
{
    ReinitTimer10();
    ExpandWindow();
    const int rememberedIndex = m_core.activeIndex();
    DeselectAllBmks();
    m_core.setPattern({}, rememberedIndex);
    bool filter = false;
    if (RetrievalMode.startsWith(QLatin1String("FILTER:"))) {
        const int index = RetrievalMode.mid(7, 1) == QLatin1String("L") ? 0 : 1;
        m_core.setActiveIndex(index);
        m_core.setPattern(RetrievalMode.mid(9).left(255).trimmed(), index);
        filter = true;
    }
    RetrievalMode.clear();
    ArticleKeyArray keys = ArticleKeyTexts;
    if (!filter) {
        for (int field = 0; field < 5; ++field) {
            if (!keys[size_t(field)].isEmpty()) {
                m_core.setActiveIndex(field);
                break;
            }
        }
    }
    SizeColumns(keys, filter);
    const bool keep = PositioningOption == QLatin1String("KEEPREFERENCE") || PositioningOption == QLatin1String("KEEPLABEL");
    if (!filter && !keep && m_core.activeIndex() != rememberedIndex) {
        const int row = currentRow();
        const ArticleKeyArray found = row >= 1 && row <= m_core.rowCount() ? m_core.page()[row - 1].keys() : keys;
        m_core.setActiveIndex(rememberedIndex);
        m_core.setPattern({}, rememberedIndex);
        SizeColumns(found, false);
    }
}

void ListArtMatrix::RefreshTheScreen(bool)
{
    if (m_disconnected)
        return;
    const int row = currentRow();
    const ArticleKeyArray keys = row >= 1 && row <= m_core.rowCount() ? m_core.page()[row - 1].keys() : ArticleKeyArray{};
    const ArticleKeyArray first = m_core.rowCount() > 0 ? m_core.page()[0].keys() : ArticleKeyArray{};
    m_core.sizeColumns(first, false);
    const int again = m_core.rowOf(keys);
    showPage(again > 0 ? again : 1);
}

void ListArtMatrix::CloseBrowserWindow()
{
    close();
}

void ListArtMatrix::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    m_inactivityTimer.stop();
    RetrievalMode.clear();
    if (!m_loadFailed || !ZeFullBaseName.isEmpty())
        SaveBrowserState();
    m_core.close();
    if (MyID >= 0 && ArticleWindowRegistry.window(MyID) == this)
        FreeArticleWindowSlot(MyID);
    event->accept();
}

// --- Opening from the estimate windows and the main window --------------------------------------

ListArtMatrix *articleBrowser(int slot)
{
    if (slot < 0 || slot > ArticleWindowRegistry.upperBound())
        return nullptr;
    return qobject_cast<ListArtMatrix *>(ArticleWindowRegistry.window(slot));
}

ListArtMatrix *articleBrowserOn(const QString &start)
{
    const QString wanted = start.trimmed().toUpper();
    if (wanted.isEmpty())
        return nullptr;
    for (int slot = 0; slot <= ArticleWindowRegistry.upperBound(); ++slot) {
        ListArtMatrix *browser = articleBrowser(slot);
        if (browser && browser->ZeFullBaseName.trimmed().toUpper().startsWith(wanted))
            return browser;
    }
    return nullptr;
}

void RefreshOpenBrowsers(const QString &fileName, int folder, bool adding)
{
    const BrowserRefresh refresh = browserRefreshFor(fileName, folder);
    if (refresh.kind == RefreshedBrowsers::Articles) {
        for (int slot = 0; slot <= ArticleWindowRegistry.upperBound(); ++slot) {
            ListArtMatrix *browser = articleBrowser(slot);
            if (browser && browserShowsRefreshed(refresh, browser->ZeFullBaseName, browser->MyPathNum))
                browser->RefreshTheScreen(adding);
        }
    } else if (refresh.kind == RefreshedBrowsers::Groups) {
        for (int slot = 0; slot <= GroupWindowRegistry.upperBound(); ++slot) {
            ListGroupMatrix *browser = groupBrowser(slot);
            // A disconnected browser reads its database afresh when it reconnects.
            if (browser && !browser->isDisconnected()
                && browserShowsRefreshed(refresh, browser->ZeFullBaseName, browser->MyPathNum))
                browser->FillInTheGroupBook();
        }
    }
}

ListArtMatrix *OpenPriceDatabaseWindow(const QString &designation, bool &openDirectly, QWidget *owner,
                                       const QString &chooserKind)
{
    int folderNumber = 0;
    QString fileName;
    bool direct = false;
    QString preselection;
    const EstimateView view = activeEstimateView();
    const bool mayOpenDirectly = view == EstimateView::Minute || RetrievalMode == QLatin1String("FORRETRIEVING")
                                 || RetrievalMode == QLatin1String("FORRETRIEVINGANDIMPORT")
                                 || RetrievalMode.startsWith(QLatin1String("FILTER:"));
    if (!designation.trimmed().isEmpty()) {
        bool ok = false;
        folderNumber = designation.left(2).toInt(&ok);
        if (!ok)
            folderNumber = 0;
        fileName = designation.mid(4).left(255).trimmed();
        if (!isPlainFileName(fileName)) {
            // A designation names a file inside its folder, nothing reached from there.
            showMessage(notAPlainFileNameMessage(fileName), MessageIcon::Critical, msg(4973));
            return nullptr;
        }
        if (folderNumber >= 1 && folderNumber <= 10) {
            const QString folder = withSlash(PathTable.value(folderNumber).trimmed());
            if ((folder + fileName).toUpper().contains(QLatin1String("].KZB"))) {
                const QString latest = FindLatestDatedDatabase(folder + fileName);
                if (!latest.isEmpty())
                    fileName = latest;
            }
            if (QFileInfo::exists(folder + fileName)) {
                direct = mayOpenDirectly && openDirectly;
            } else {
                showMessage(msg(3801) + QLatin1Char(' ') + folder + fileName + QLatin1Char(' ') + msg(4938),
                            MessageIcon::Critical);
            }
        } else {
            showMessage(msg(3801) + QLatin1Char(' ') + fileName + QLatin1Char(' ') + msg(4938), MessageIcon::Critical);
        }
        preselection = databaseDesignation(std::clamp(folderNumber, 1, 10), fileName);
    } else if (const std::optional<EstimateTransferOptions> options =
                   mayOpenDirectly ? activeTransferOptions() : std::nullopt;
               options && options->ownDatabase) {
        // The estimate works with its own database: it opens at once.
        const int own = options->ownDatabaseFolder;
        const QString name = options->ownDatabaseName.trimmed();
        ArticleKeyTexts = {};
        if (own >= 1 && own <= 10 && !name.isEmpty()) {
            const QString folder = withSlash(PathTable.value(own).trimmed());
            if (QFileInfo::exists(folder + name)) {
                folderNumber = own;
                fileName = name;
                direct = true;
                openDirectly = true;
            } else {
                showMessage(msg(3801) + QLatin1Char(' ') + folder + name + QLatin1Char(' ') + msg(4938),
                            MessageIcon::Critical);
            }
        }
    } else {
        ArticleKeyTexts = {};
    }
    if (direct) {
        CurrentDatabasePath = withSlash(PathTable.value(folderNumber).trimmed()) + fileName;
    } else {
        HandOverText = preselection;
        ChooserKind = chooserKind;
        {
            ProgramWindowsDisabled disabled;
            GetDataF chooser(owner);
            chooser.exec();
        }
        HandOverText.clear();
        if (DialogAnswer.isEmpty() || DialogAnswer2.isEmpty())
            return nullptr;
        folderNumber = DialogAnswer3.toInt();
        CurrentDatabasePath = withSlash(DialogAnswer2) + DialogAnswer;
    }
    if (CurrentDatabasePath.trimmed().toUpper().endsWith(QLatin1String("GRP"))) {
        // A group database opens in its own browser.
        OpenGroupDatabaseWindow(CurrentDatabasePath.trimmed(), std::clamp(folderNumber, 1, 10), owner);
        return nullptr;
    }
    if (!CheckArticleBase(CurrentDatabasePath.trimmed()))
        return nullptr;
    const QString wanted = ProperCase(CurrentDatabasePath.trimmed());
    for (int slot = 0; slot <= ArticleWindowRegistry.upperBound(); ++slot) {
        ListArtMatrix *other = articleBrowser(slot);
        if (!other || other->ZeFullBaseName != wanted)
            continue;
        other->raise();
        other->activateWindow();
        QApplication::beep();
        const QString question = msg(3749) + QLatin1Char(' ') + FileNameOfPath(wanted) + QLatin1Char(' ') + msg(2582)
                                 + QStringLiteral("\n\n") + msg(6071);
        if (showMessage(question, MessageIcon::Question, msg(1218), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            return nullptr;
    }
    QFile::remove(TempPath + QStringLiteral("KZArticl.TMP"));
    const int slot = AllocArticleWindowSlot();
    CurrentDatabasePathNum = std::clamp(folderNumber, 1, 10);
    NextArticleWindowSlot = slot;
    auto *browser = new ListArtMatrix(owner);
    if (browser->loadFailed()) {
        // The failed window still keeps its state file, and lets its slot go.
        browser->close();
        FreeArticleWindowSlot(slot);
        return nullptr;
    }
    ArticleWindowRegistry.setWindow(slot, browser);
    browser->show();
    browser->activateWindow();
    return browser;
}

void ShowArticleInItsDatabase(const QString &designation, int folder, const QString &head, const ArticleKeyArray &keys,
                              QWidget *owner)
{
    Q_UNUSED(folder);
    if (ListArtMatrix *browser = articleBrowserOn(head)) {
        RetrievalMode = QStringLiteral("FORRETRIEVING");
        ArticleKeyTexts = keys;
        browser->MatchTheArticle();
        browser->raise();
        browser->activateWindow();
        RetrievalMode.clear();
        return;
    }
    RetrievalMode = QStringLiteral("FORRETRIEVING");
    ArticleKeyTexts = keys;
    bool openDirectly = true;
    OpenPriceDatabaseWindow(designation, openDirectly, owner, QStringLiteral("KZB"));
    RetrievalMode.clear();
}

} // namespace kz
