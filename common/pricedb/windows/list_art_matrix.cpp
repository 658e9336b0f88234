#include "list_art_matrix.h"

#include "text_cell_painter.h"
#include "article_browser_shared.h"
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


// --- The grid ----------------------------------------------------------------------------------

namespace {

// A cell of the page. Its text is held apart from the item's other data, so
// that a new page is written into the cells without a change announced per
// cell (showPage announces the page at once); a text set otherwise (an edit,
// setText) is announced as a plain item's is.
// Its background too: a sort tints the cells of two columns of every row.
// A cell kept by the grid for its place (ArticleGrid::PageCells) leaves it
// when deleted.
class PageCell : public QTableWidgetItem
{
public:
    static constexpr int kType = QTableWidgetItem::UserType + 1;
    PageCell() : QTableWidgetItem(kType) {}
    PageCell(const PageCell &other)
        : QTableWidgetItem(other), m_text(other.m_text), m_background(other.m_background), m_pageColour(other.m_pageColour)
    {
    }
    PageCell &operator=(const PageCell &) = delete;
    ~PageCell() override
    {
        if (m_kept)
            m_kept->forget(m_place, this);
    }

    // Kept at `place` (already written there). A place it held before is
    // gone: a cell is kept anew only after the places were laid out afresh.
    void keptAt(std::shared_ptr<ArticleGrid::PageCells> kept, size_t place)
    {
        m_kept = std::move(kept);
        m_place = place;
    }

    void setPageText(const QString &text) { m_text = text; }
    void setPageBackground(const QColor &colour)
    {
        if (m_pageColour.isValid() && m_pageColour == colour)
            return;
        m_background = QBrush(colour);
        m_pageColour = colour;
    }

    QVariant data(int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_text;
        if (role == Qt::BackgroundRole)
            return m_background;
        return QTableWidgetItem::data(role);
    }

    void setData(int role, const QVariant &value) override
    {
        if (role == Qt::BackgroundRole) {
            if (value == m_background)
                return;
            m_background = value;
            m_pageColour = QColor();
            announce({Qt::BackgroundRole});
            return;
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole) {
            QTableWidgetItem::setData(role, value);
            return;
        }
        QString text = value.toString();
        if (text == m_text)
            return;
        m_text = std::move(text);
        announce({Qt::DisplayRole, Qt::EditRole});
    }

    QTableWidgetItem *clone() const override { return new PageCell(*this); }

private:
    void announce(const QList<int> &roles)
    {
        if (QTableWidget *view = tableWidget()) {
            QAbstractItemModel &model = *view->model();
            const QModelIndex index = model.index(view->row(this), view->column(this));
            if (index.isValid())
                emit model.dataChanged(index, index, roles);
        }
    }

    QString m_text;
    QVariant m_background;
    QColor m_pageColour; // the colour setPageBackground gave m_background, while it holds it
    std::shared_ptr<ArticleGrid::PageCells> m_kept;
    size_t m_place = 0;
};

} // namespace

QTableWidgetItem *ArticleGrid::pageCell(int row, int column) const
{
    // The places follow the count of columns the cells were kept with: a
    // cell of a column since removed left its place when deleted.
    const PageCells &kept = *m_pageCells;
    if (row < 0 || column < 0 || column >= kept.columns)
        return nullptr;
    const size_t place = size_t(row) * size_t(kept.columns) + size_t(column);
    return place < kept.cells.size() ? kept.cells[place] : nullptr;
}

size_t ArticleGrid::keepPageCell(int row, int column, QTableWidgetItem *cell)
{
    PageCells &kept = *m_pageCells;
    if (kept.columns != columnCount()) {
        // The places of another count of columns: the cells kept under them
        // find none of theirs when deleted.
        kept.cells.clear();
        kept.columns = columnCount();
    }
    const size_t place = size_t(row) * size_t(kept.columns) + size_t(column);
    if (kept.cells.size() <= place)
        kept.cells.resize(std::max(place + 1, size_t(rowCount()) * size_t(kept.columns)), nullptr);
    kept.cells[place] = cell;
    return place;
}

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
    setItemDelegate(new TextCellPainter(this));
    m_timer7.setSingleShot(true);
    connect(&m_timer7, &QTimer::timeout, this, &ArticleGrid::Timer7_Timer);
    setAcceptDrops(true);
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

ListArtMatrix::ListArtMatrix(QWidget *owner, BrowserVariant variant)
    : QMainWindow(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_variant(variant)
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

namespace {
constexpr int kPickerTransferText = 9734;
} // namespace

void ListArtMatrix::buildCommandBar()
{
    for (const BrowserTool &tool : kTools) {
        bar::Tool *added = m_bar.addTool(QString::fromLatin1(tool.id), tool.kind);
        // The picker's transfer goes into the spreadsheet, not into a minute.
        const int text = isToolboxPicker() && qstrcmp(tool.id, "ID_InsertSelection") == 0 ? kPickerTransferText
                                                                                            : tool.tooltip;
        added->setToolTip(msg(text));
        added->setCaption(msg(text));
        added->setCategory(QStringLiteral("General"));
    }
    for (const auto &picture : kToolPictures)
        if (bar::Tool *tool = m_bar.tool(QString::fromLatin1(picture.id)))
            tool->setPicture(QString::fromLatin1(picture.picture));
    QStringList entries;
    for (const BrowserTool &tool : kTools)
        entries << QString::fromLatin1(tool.id);
    m_bar.addBand(QStringLiteral("Browser"))->setEntries(entries);
    for (const BrowserTool &tool : kTools)
        if (notOfferedHere(QLatin1String(tool.id)))
            setToolShown(tool.id, false, false);
    m_barView = std::make_unique<bar::CommandBarView>(m_bar, *this);
    connect(&m_bar, &bar::CommandBar::toolClick, this, [this](bar::Tool *tool) { SSActiveToolBars1_ToolClick(tool->id()); });
}

QTreeWidget &ListArtMatrix::familyTree()
{
    if (m_tree)
        return *m_tree;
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
    m_gridRow->insertWidget(0, m_tree);
    return *m_tree;
}

void ListArtMatrix::buildWidgets()
{
    m_central = new QWidget(this);
    auto *layout = new QVBoxLayout(m_central);
    layout->setContentsMargins(0, 0, 0, 0);
    m_gridRow = new QHBoxLayout;
    m_grid = new ArticleGrid(*this);
    m_scroll = new QScrollBar(Qt::Vertical, m_central);
    m_scroll->setObjectName(QStringLiteral("VScroll1"));
    m_gridRow->addWidget(m_grid);
    m_gridRow->addWidget(m_scroll);
    layout->addLayout(m_gridRow, 1);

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
    // The labels shown now and then (this one, the scroll thumb's panel, the
    // quantity badge, the cover) are given their style sheets where they
    // show: a sheet given to a hidden label is matched at every opening.
    // "EXT" marks an extended database.
    m_extLabel = new QLabel(QStringLiteral("EXT"), m_central);
    m_extLabel->setObjectName(QStringLiteral("Label5"));
    m_extLabel->hide();
    panel->addWidget(m_extLabel, 0, 0);
    m_kindIcon = new QLabel(m_central);
    m_kindIcon->setObjectName(QStringLiteral("Image1"));
    panel->addWidget(m_kindIcon, 0, 5);
    m_thumbPanel = new QLabel(m_central);
    m_thumbPanel->setObjectName(QStringLiteral("Text4"));
    m_thumbPanel->hide();
    m_quantityBadge = new QLabel(m_central);
    m_quantityBadge->setObjectName(QStringLiteral("SSPanel1"));
    m_quantityBadge->setAlignment(Qt::AlignCenter);
    m_quantityBadge->setFixedSize(500 / kTwipsPerPixel, 205 / kTwipsPerPixel);
    m_quantityBadge->hide();
    m_cover = new QLabel(msg(1498), m_central);
    m_cover->setObjectName(QStringLiteral("SSPanel2"));
    m_cover->setAlignment(Qt::AlignCenter);
    m_cover->setAutoFillBackground(true);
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
        // The discount turns red when it says why there is none (ShowArticleInfo's style sheet).
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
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
    setStyleSheetOnce(*m_cover, QStringLiteral("background: palette(window); font-weight: bold"));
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
    if (m_tree)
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
    if (m_core.isExtended())
        setStyleSheetOnce(*m_extLabel, QStringLiteral("color: black; background: white; font-weight: bold; padding: 1px 3px"));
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
    // Every cell of the page is drawn again: the grid's scroll to it need not
    // copy what the grid showed before (its viewport is drawn whole once
    // its updates are back). A cell being edited keeps its scroll.
    QWidget &viewport = *m_grid->viewport();
    const bool heldScroll = columns > 0 && viewport.updatesEnabled() && viewport.children().isEmpty();
    if (heldScroll)
        viewport.setUpdatesEnabled(false);
    setCurrentRow(std::clamp(currentRow, 1, rows));
    if (heldScroll)
        viewport.setUpdatesEnabled(true);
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
    // A new sort changes the colours of two columns only; the flags follow
    // the mode alone.
    const bool sameFrame = last && last->mode == look.mode && last->rights == look.rights
                           && last->isVirtual == look.isVirtual && last->extended == look.extended
                           && last->columns == look.columns;
    const bool sameSelection = sameFrame && last->selected == look.selected;
    const int columns = m_grid->columnCount();
    for (int column = 1; column <= columns; ++column) {
        QTableWidgetItem *item = m_grid->pageCell(row - 1, column - 1);
        const bool kept = item;
        if (!kept)
            item = m_grid->item(row - 1, column - 1);
        const bool fresh = !item;
        if (fresh) {
            item = new PageCell;
            m_grid->setItem(row - 1, column - 1, item);
        }
        PageCell *cell = item->type() == PageCell::kType ? static_cast<PageCell *>(item) : nullptr;
        if (cell && !kept)
            cell->keptAt(m_grid->pageCells(), m_grid->keepPageCell(row - 1, column - 1, cell));
        if (cell)
            cell->setPageText(article.cells.value(column));
        else
            item->setText(article.cells.value(column));
        if (fresh || !sameLook) {
            if (fresh || !sameFrame)
                item->setFlags(cellFlags(column));
            if (fresh || !sameSelection || column == last->sortIndex + 2 || column == look.sortIndex + 2) {
                if (cell)
                    cell->setPageBackground(cellColour(column, selected));
                else
                    item->setBackground(cellColour(column, selected));
            }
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
    const int count = m_core.recordCountUpTo(32767);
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
    if (isToolboxPicker()) {
        // The picker's transfer is always there; it takes the selection or the current article.
        setToolShown("ID_InsertSelection", true, true);
        setToolShown("ID_InsertOneOnly", false, false);
        setToolShown("ID_CancelSelection", true, !m_core.selection().isEmpty());
        return;
    }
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
    // A row shown as the page read it needs no positioning to be shown: the
    // recordset is put on it when the window is next idle (the scroll bar's
    // follow-up below) or something needs its place; at once for the
    // discount of its family.
    const bool article = m_core.discountBaseOpen() ? m_core.positionOnRow(row) : m_core.followRow(row);
    if (!article) {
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
        // The search box shows the current article's sort field, selected;
        // a box showing it so already is left as it is (not laid out again).
        const QString text = shown(row, m_core.activeIndex() + 2);
        const bool shownSo = m_search->text() == text && m_search->selectedText() == text
                             && m_search->cursorPosition() == text.size() && !m_search->isModified()
                             && !m_search->isUndoAvailable() && !m_search->isRedoAvailable();
        if (!shownSo) {
            m_search->setText(text);
            m_search->selectAll();
        }
    }
}

void ListArtMatrix::showThumbPanel(int value)
{
    ReinitTimer10();
    const int count = m_scroll->maximum();
    if (count <= 0)
        return;
    const double percent = std::clamp(100.0 * value / count, 0.0, 100.0);
    setStyleSheetOnce(*m_thumbPanel, QStringLiteral("background: #ffffe1; border: 1px solid black; padding: 1px 3px"));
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
    setStyleSheetOnce(*m_quantityBadge, QStringLiteral("background: black; color: white; font-weight: bold"));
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
    // A cell left empty is a field the database's table lacks (a damaged or
    // foreign one): the panel shows nothing for it rather than a zero.
    const auto shownIn = [&article](int column, const QString &text) {
        return article.cells.value(column).isEmpty() ? QString() : text;
    };
    m_infos[6]->setText(shownIn(12, article.cells.value(12) + QStringLiteral(" - [") + article.cells.value(13)
                                        + QStringLiteral("] ")));
    m_infos[7]->setText(shownIn(10, QLatin1Char('[') + article.cells.value(10) + QLatin1Char(']')));
    const db::Value &lastUser = article.lastUser;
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
    const bool priced = m_core.discountBaseOpen() || !article.cells.value(8).isEmpty();
    m_totals[0]->setText(priced ? amountText(listPrice) + QLatin1Char(' ') + currency : QString());
    m_totals[1]->setText(discountMessage ? msg(discountMessage)
                                         : shownIn(11, DotToDecimalSeparator(QString::number(rate, 'f', 3)) + QStringLiteral(" %")));
    // Bold as every value of the panel (its own font); red when it says why there is no discount.
    setStyleSheetOnce(*m_totals[1], discountMessage ? QStringLiteral("font-weight: bold; color: red") : QString());
    m_totals[2]->setText(priced ? amountText(listPrice * (1 - rate / 100)) + QLatin1Char(' ') + currency : QString());
    // The day (and the time) as stored, as the panel shows them for each article.
    const auto dateText = [](const db::Value &value, bool withTime) {
        if (value.isNull())
            return QString();
        const double serial = value.toDouble();
        const QDate date = db::dateOfSerial(serial);
        if (!date.isValid())
            return QString();
        QString text = date.toString(QStringLiteral("dd/MM/yyyy"));
        if (withTime)
            text += QStringLiteral(" - ") + db::timeOfSerial(serial).toString(QStringLiteral("hh:mm:ss"));
        return text;
    };
    if (m_core.hasForcedPrice()) {
        m_totalCaptions[3]->setText(msg(5457));
        const double forced = TextToDouble(article.cells.value(14));
        m_totals[3]->setText(forced == 0 ? msg(5033) : amountText(forced == -1 ? 0 : forced));
    } else {
        m_totalCaptions[3]->setText(msg(1921));
        m_totals[3]->setText(dateText(article.priceDate, true));
    }
    m_totals[4]->setText(dateText(article.changeDate, false));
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
    // The picker never shows them, and leaves them off in consultation mode.
    const bool offered = ownKind && mode == 0 && !isToolboxPicker();
    for (QCheckBox *box : {m_transferTexts, m_transferSheets}) {
        if (!ownKind || (isToolboxPicker() && mode == 0))
            box->setChecked(false);
        box->setVisible(offered);
        box->setEnabled(offered);
    }
    m_refreshMode->setVisible(m_core.isVirtual() && mode != 2);
    setWindowTitle(mode == 2 ? FileNameOfPath(m_baseCaption) : m_baseCaption);
    const bool anyTree = m_core.hasTreeTable() || m_core.supplierFamilyTree();
    const bool treeShown = mode == 0 && toolPressed("ID_Tree") && anyTree;
    if (m_tree || treeShown)
        familyTree().setVisible(treeShown);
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

bool ListArtMatrix::notOfferedHere(QLatin1StringView id) const
{
    // What the picker never offers: a change of database, requests, the
    // attached texts and sheets, the lock of the database, the insertion in
    // place of lines.
    static constexpr const char *kNotInPicker[] = {"ID_Base",     "ID_Request", "ID_Text",       "ID_KillText",
                                                   "ID_KillCalcul", "ID_Calcul", "ID_LockBase", "ID_InsertOneOnly"};
    if (!isToolboxPicker())
        return false;
    for (const char *tool : kNotInPicker)
        if (id == QLatin1String(tool))
            return true;
    return false;
}

void ListArtMatrix::setToolShown(const char *id, bool visible, bool enabled)
{
    if (notOfferedHere(QLatin1String(id)))
        visible = enabled = false;
    if (bar::Tool *tool = m_bar.tool(QString::fromLatin1(id))) {
        tool->setVisible(visible);
        tool->setEnabled(enabled);
    }
}

} // namespace kz
