/*
 * Shows the groups of one database beside the lines of the current group. OpenGroupDatabaseWindow
 * raises the window already open on a path, or constructs one and registers it once its database
 * has opened. SearchMode sets order and view: 0 by name, 1 by reference, 2 the tree.
 * FillInTheGroupBook loads m_groups in that order and writes row n from m_groups[n]. A change of
 * row passes through listSelectionChanged to ShowCurrentGroup, which records the lines being left
 * before it fills the new ones. m_filling and signal blockers keep fills from passing for user
 * edits, and m_shownGroupIndex tells whose lines are shown.
 */
#include "list_group_matrix.h"

#include "text_cell_painter.h"
#include "group_browser_shared.h"

#include "article_browser_services.h"
#include "group_list_columns.h"
#include "group_sheet_page.h"
#include "group_transfer_panel.h"
#include "group_sheet_export.h"
#include "group_tree_drag.h"

#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/path_helpers.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "common/command_not_available.h"
#include "common/pricedb/windows/tree_editor.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/browser_requests.h"
#include "common/pricedb/transfer_buffer.h"
#include "common/pricedb/windows/browser_windows.h"
#include "common/pricedb/windows/estimate_link.h"
#include "common/pricedb/group_search.h"
#include "common/pricedb/group_text_fields.h"
#include "platform/zip/memory_archive.h"
#include "common/pricedb/group_transfer.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/bar/command_bar_view.h"
#include "platform/db/error.h"
#include "platform/db/text_compare.h"
#include "platform/sys/durable_files.h"
#include "platform/sys/shell_open.h"
#include "platform/sheetview/control_drag.h"

#include <QApplication>
#include <QScopeGuard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSaveFile>
#include <QSet>
#include <QSplitter>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTreeWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QCheckBox>

#include <algorithm>

namespace kz {


// Takes the text from the message table and falls back to a built-in French one when that is blank
// or only spaces. A number without a fallback gives back the blank text as it is, so a caller that
// needs a visible caption must have its number in the switch.
QString groupBrowserText(int number)
{
    const QString text = msg(number);
    if (!text.trimmed().isEmpty())
        return text;
    // Texts the language file may lack: the window never shows a blank switch.
    switch (number) {
    case 4444: return QStringLiteral("Par désignation");
    case 5724: return QStringLiteral("Par référence");
    case 4507: return QStringLiteral("Lignes du groupe");
    case 4518: return QStringLiteral("Groupes");
    case 2962: return QStringLiteral("Recherche");
    case 5171: return QStringLiteral("Oui");
    case 5030: return QStringLiteral("Non");
    case 3483: return QStringLiteral("La base de groupes ne peut pas être ouverte.");
    case 479: return QStringLiteral("Arborescence");
    case 4604: return QStringLiteral("Lignes seules");
    case 2123: return QStringLiteral("Lignes et détails du groupe");
    case 1140: return QStringLiteral("Non chiffré");
    default: return text;
    }
}

// --- The grids ---------------------------------------------------------------------------------

GroupGrid::GroupGrid(ListGroupMatrix &browser, int index, QWidget *parent)
    : QTableWidget(parent), m_browser(browser), m_index(index)
{
    // The index tells the two grids apart everywhere: 0 is the list of groups, 1 the lines of the
    // current group.
    setObjectName(QStringLiteral("F1BookGROUP%1").arg(index));
    verticalHeader()->hide();
    setItemDelegate(new TextCellPainter(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
}

// Lets the browser refuse an edit cell by cell. The question is put only for triggers this grid
// has enabled; for others the base class decides, since it also calls edit for events that open no
// editor.
bool GroupGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if ((editTriggers() & trigger) && !m_browser.cellEditable(m_index, index.row(), index.column()))
        return false;
    // Read before the base call, which changes the state. The base may be called again while an
    // editor is open, and a second linesEditStarted would replace the undo picture with lines
    // already being edited.
    const bool starting = state() != QAbstractItemView::EditingState;
    const bool started = QTableWidget::edit(index, trigger, event);
    // The lines as they are when an edit starts: what its undo brings back.
    if (started && starting && m_index == 1 && state() == QAbstractItemView::EditingState)
        m_browser.linesEditStarted();
    return started;
}

// The browser is told after the base class has closed the editor, so linesEditEnded does not run
// with the old editor still open. With a hint such as EditNextItem the base call may already have
// opened the next cell.
void GroupGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableWidget::closeEditor(editor, hint);
    if (m_index == 1)
        m_browser.linesEditEnded();
}

// Ends an open edit from code and keeps what was typed. Nothing happens when no cell is being
// edited.
void GroupGrid::finishEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // The open editor is found through the keyboard focus: editors are children of the viewport.
    // If the focus is elsewhere, the edit stays open.
    QWidget *editor = QApplication::focusWidget();
    if (editor && editor->parentWidget() == viewport()) {
        // Commit comes before close, because closing alone would drop the typed text.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// The browser sees a key first and returns true when it has used it up; otherwise the table
// handles it. During an edit the keys go straight to the table.
void GroupGrid::keyPressEvent(QKeyEvent *event)
{
    if (state() == QAbstractItemView::EditingState || !m_browser.F1BookGROUP_KeyDown(m_index, *event))
        QTableWidget::keyPressEvent(event);
}

void GroupGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Outside edit mode a double click on the list marks or unmarks the group.
    if (m_index == 0 && m_browser.SharedModeEdit != 1) {
        // rowAt gives -1 below the last row; the double click is then swallowed without marking
        // anything.
        const int row = rowAt(event->position().toPoint().y());
        if (row >= 0)
            m_browser.ToggleRowMark(row);
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}

// --- Loading -----------------------------------------------------------------------------------

ListGroupMatrix::ListGroupMatrix(const QString &path, int pathNum, int slot, QWidget *owner)
    : QMainWindow(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_path(path.trimmed())
{
    // Builds the controls first, because the saved state is then applied to them, and opens the
    // database last. A failure leaves a half-prepared object with m_loadFailed set, which
    // OpenGroupDatabaseWindow tests through loadFailed() before it registers or shows the window.
    setObjectName(QStringLiteral("ListGroupMatrix"));
    setAttribute(Qt::WA_DeleteOnClose);
    MyID = slot;
    MyPathNum = std::clamp(pathNum, 1, 10);
    ZeFullBaseName = ProperCase(m_path);
    buildCommandBar();
    buildWidgets();
    startInsertionToolsTimer();

    const QSize screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->size() : QSize(1280, 1024);
    // The state holds sizes and positions in twips, so the screen is converted before the call and
    // the results are converted back for resize.
    m_state = readGroupBrowserState(groupStateFileName(m_path, MyPathNum), screen.width() * kTwipsPerPixel,
                                    screen.height() * kTwipsPerPixel);
    applyInsertionOptions();
    // The indexes follow the order in which buildCommandBar adds the entries: 0 lines only, 1
    // lines and details.
    m_bar.tool(QStringLiteral("ID_ViewWhat"))->setListIndex(m_state.linesOnly ? 0 : 1);
    SearchMode = std::clamp(m_state.searchMode, 0, 2);
    // Only display mode 2 is taken over from the saved state; any other value opens in mode 0, so
    // the window does not come up in edit mode.
    SharedModeEdit = m_state.displayMode == 2 ? 2 : 0;
    resize(m_state.width / kTwipsPerPixel, m_state.height / kTwipsPerPixel);
    setWindowTitle(groupBrowserCaption(m_path, SharedModeEdit));

    QString error;
    // Runs before the open, so that a database which could not be upgraded is not opened at all.
    if (!UpgradeGroupDatabase()) {
        m_loadFailed = true;
        return;
    }
    if (!m_database.open(m_path, error)) {
        showMessage(groupBrowserText(3483) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(843));
        m_loadFailed = true;
        return;
    }
    // A saved tree view is of no use for a database without a tree; the list by name takes its
    // place.
    if (SearchMode == 2 && !m_database.hasTree())
        SearchMode = 0;
    m_clock = InactivityClock(InactivityDelay);
    m_inactivityTimer.setInterval(m_clock.periodMs());
    connect(&m_inactivityTimer, &QTimer::timeout, this, &ListGroupMatrix::Timer10_Timer);
    m_fillResumeRow = 0; // the list may be written in two stages
    {
        // The inner block ends the disabled state before the inactivity timer is started and the
        // window is placed.
        DisabledRun opening(*this);
        fillAndShowLibrary();
    }
    ReinitTimer10();
    placeWindow();
}

// The database is closed here as well as in closeEvent, which covers a window destroyed without
// having been closed.
ListGroupMatrix::~ListGroupMatrix()
{
    // The calculation page's grid outlives its book and its listener.
    if (m_calcView) {
        m_calcView->setListener(nullptr);
        m_calcView->setWorkbook(nullptr);
    }
    stopInsertionToolsTimer();
    m_database.close();
}

// Creates the tools from kTools, and the order of that table is also the order on the bar. The
// bands must be complete before the CommandBarView is built on them, and the view must exist
// before its Editing tool bar can be moved to a second row.
void ListGroupMatrix::buildCommandBar()
{
    QStringList entries;
    for (const GroupTool &tool : kTools) {
        bar::Tool *added = m_bar.addTool(QString::fromLatin1(tool.id), tool.kind);
        added->setToolTip(toolText(tool));
        added->setCaption(toolText(tool));
        added->setCategory(QStringLiteral("General"));
        added->setPicture(QString::fromLatin1(tool.picture));
        // A separator goes in front of each tool whose id is in kSeparatedBefore, so the entry
        // list must receive it before the id itself.
        for (const char *separated : kSeparatedBefore)
            if (qstrcmp(separated, tool.id) == 0)
                entries << bar::separatorEntry();
        entries << QString::fromLatin1(tool.id);
    }
    m_bar.tool(QStringLiteral("ID_InsertGroup"))->setShortcut(QKeySequence(Qt::Key_F7));
    m_bar.tool(QStringLiteral("ID_InsertGroupAndReplace"))->setShortcut(QKeySequence(Qt::Key_F8));
    m_bar.tool(QStringLiteral("ID_CancelSelection"))->setShortcut(QKeySequence(Qt::Key_F9));
    for (const char *id : {"ID_Reduced", "ID_Large", "ID_EditMode"})
        m_bar.tool(QString::fromLatin1(id))->setGroup(QStringLiteral("Sizer"));
    // The view of the lines: lines only, or lines and the group's details.
    bar::Tool *viewWhat = m_bar.tool(QStringLiteral("ID_ViewWhat"));
    // The order of the entries carries meaning: the constructor sets index 0 for lines only and 1
    // for lines with details.
    viewWhat->clearList();
    viewWhat->addListEntry(groupBrowserText(4604));
    viewWhat->addListEntry(groupBrowserText(2123));
    viewWhat->setListIndex(1);
    m_bar.addBand(QStringLiteral("OnlyOne"))->setEntries(entries);
    buildEditingBand();
    m_barView = std::make_unique<bar::CommandBarView>(m_bar, *this);
    if (QToolBar *editing = m_barView->toolBar(QStringLiteral("Editing")))
        insertToolBarBreak(editing); // the second band on a row of its own
    connect(&m_bar, &bar::CommandBar::toolClick, this, [this](bar::Tool *tool) { SSActiveToolBars1_ToolClick(tool->id()); });
    // A combo change is either the view of the lines or a tool of the calculation page; a change
    // of any other tool is ignored here.
    connect(&m_bar, &bar::CommandBar::comboChange, this, [this](bar::Tool *tool) {
        if (tool->id() == QLatin1String("ID_ViewWhat"))
            viewWhatChosen(false);
        else if (isSheetTool(tool->id()))
            runCalculationPageTool(tool->id()); // the font, size and zoom of the calculation page
    });
    // Once the user has chosen a view, the focus goes back to the groups.
    m_focusTimer.setSingleShot(true);
    // Each start of the timer counts 250 ms afresh, and the focus then goes to whichever of tree
    // and list is visible at that moment.
    m_focusTimer.setInterval(250);
    connect(&m_focusTimer, &QTimer::timeout, this, [this] {
        if (m_tree->isVisible())
            m_tree->setFocus();
        else
            m_list->setFocus();
    });
}

// Lays out the groups on the left, the lines and their options on the right, and the search bar
// below. It needs the tools of buildCommandBar no more than it needs the database: the contents
// come later, from the fills.
void ListGroupMatrix::buildWidgets()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    m_splitter = new QSplitter(Qt::Horizontal, central);
    auto *left = new QWidget(m_splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *titleRow = new QHBoxLayout;
    m_transferPanel = new GroupTransferPanel(this);
    m_badge = new QLabel(left);
    m_badge->setObjectName(QStringLiteral("SSPanel3"));
    m_badge->setStyleSheet(QStringLiteral("background: black; color: white; font-weight: bold; padding: 0 4px"));
    m_badge->hide();
    m_listTitle = new QLabel(groupBrowserText(4518), left);
    m_count = new QLabel(left);
    m_count->setObjectName(QStringLiteral("Label3"));
    titleRow->addWidget(m_badge);
    titleRow->addWidget(m_listTitle);
    titleRow->addWidget(m_count, 1);
    m_list = new GroupGrid(*this, 0, left);
    m_list->setColumnCount(kListColumns);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMouseTracking(true); // the pointer tells marks apart
    // Widths are given in twips and divided by kTwipsPerPixel, like the other sizes in this
    // function.
    const int widths[5] = {1500, 6500, 3250, 1750, 3500};
    for (int column = 0; column < 5; ++column)
        m_list->setColumnWidth(column, widths[column] / kTwipsPerPixel);
    m_list->setColumnWidth(kLock, 2000 / kTwipsPerPixel);
    m_list->setHorizontalHeaderLabels({msg(5546), msg(4441), msg(5720), msg(6605), msg(5461), {}, {}, msg(1008), {}});
    // The row is compared with the previous one, so moving between columns of the same group does
    // not reload its lines. Moves made while m_filling is set are ignored.
    connect(m_list, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (!m_filling && row != previous)
            listSelectionChanged();
    });
    connect(m_list, &QTableWidget::itemChanged, this, &ListGroupMatrix::listCellCommitted);
    m_tree = new QTreeWidget(left);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(10);
    m_tree->hide();
    m_tree->installEventFilter(this);
    installGroupTreeDrag(*m_tree);
    // Selecting a node by code during a fill must not load its group, hence the same m_filling
    // test as for the list.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_filling)
            ShowGroupOfSelectedNode();
    });
    leftLayout->addLayout(titleRow);
    leftLayout->addWidget(m_list);
    leftLayout->addWidget(m_tree);

    m_right = new QWidget(m_splitter);
    auto *rightLayout = new QVBoxLayout(m_right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_linesTitle = new QLabel(groupBrowserText(4507), m_right);
    m_linesTitle->setObjectName(QStringLiteral("Label4"));
    m_lines = new GroupGrid(*this, 1, m_right);
    m_lines->setAcceptDrops(true);
    connect(m_lines, &QTableWidget::itemChanged, this, &ListGroupMatrix::lineCellCommitted);
    rightLayout->addWidget(m_linesTitle);
    buildBookPages(*rightLayout);
    auto *keys = new QHBoxLayout;
    m_keysLabel = new QLabel(msg(5690), m_right);
    m_keysLabel->setObjectName(QStringLiteral("Label6"));
    m_datedKeysLabel = new QLabel(msg(6344), m_right);
    m_datedKeysLabel->setObjectName(QStringLiteral("Label10"));
    m_datedKeysLabel->hide();
    keys->addWidget(m_keysLabel);
    keys->addWidget(m_datedKeysLabel);
    const int keyCaptions[5] = {4439, 4440, 4438, 4437, 4436};
    for (int box = 0; box < 5; ++box) {
        m_matchKeys[box] = new QCheckBox(msg(keyCaptions[box]), m_right);
        m_matchKeys[box]->setObjectName(QStringLiteral("SSCheck1_%1").arg(box));
        // Checked before the connection is made, so the initial tick does not count as a use of
        // the key.
        m_matchKeys[box]->setChecked(true);
        connect(m_matchKeys[box], &QCheckBox::toggled, this, [this, box] { matchKeyUsed(box); });
        keys->addWidget(m_matchKeys[box]);
    }
    keys->addStretch(1);
    rightLayout->addLayout(keys);
    // The details of the current group under its lines, with the insertion options.
    m_details = new QFrame(m_right);
    m_details->setObjectName(QStringLiteral("Frame7"));
    m_details->setFrameShape(QFrame::StyledPanel);
    auto *detailsLayout = new QVBoxLayout(m_details);
    auto *header = new QHBoxLayout;
    // The labels are named Label53 to Label56; the first one, the bold one, takes the spare width.
    for (int label = 0; label < 4; ++label) {
        m_detailLabels[label] = new QLabel(m_details);
        m_detailLabels[label]->setObjectName(QStringLiteral("Label%1").arg(53 + label));
        m_detailLabels[label]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        header->addWidget(m_detailLabels[label], label == 0 ? 1 : 0);
    }
    QFont nameFont = m_detailLabels[0]->font();
    nameFont.setBold(true);
    m_detailLabels[0]->setFont(nameFont);
    m_detailLabels[1]->hide(); // the reference is kept, not shown
    detailsLayout->addLayout(header);
    auto *options = new QHBoxLayout;
    const struct
    {
        QCheckBox **box;
        const char *name;
        int caption;
        bool GroupBrowserState::*state;
    } boxes[] = {{&m_groupText, "SSCheck2", 3228, &GroupBrowserState::option2},
                 {&m_articleTexts, "SSCheck3", 3227, &GroupBrowserState::option3},
                 {&m_articleSheets, "SSCheck4", 7305, &GroupBrowserState::option4},
                 {&m_groupSheet, "SSCheck5", 7654, &GroupBrowserState::option5}};
    for (const auto &option : boxes) {
        *option.box = new QCheckBox(msg(option.caption), m_right);
        (*option.box)->setObjectName(QString::fromLatin1(option.name));
        // The pointer to member is copied into the lambda because the boxes array is gone once
        // this function returns. Each tick therefore goes directly into its own field of m_state,
        // which saveState later writes.
        connect(*option.box, &QCheckBox::toggled, this, [this, state = option.state](bool on) {
            m_state.*state = on;
            ReinitTimer10();
        });
        options->addWidget(*option.box);
    }
    options->addStretch(1);
    detailsLayout->addLayout(options);
    rightLayout->addWidget(m_details);
    // The list may be narrowed down to the least width the modes allow and
    // widened up to the most, whatever the controls of either side would
    // rather have.
    left->setMinimumWidth(500 / kTwipsPerPixel);
    m_right->setMinimumWidth(3000 / kTwipsPerPixel);
    m_splitter->addWidget(left);
    m_splitter->addWidget(m_right);
    // The list keeps its width as the window is resized; the lines take the rest.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({5800 / kTwipsPerPixel, 8000 / kTwipsPerPixel});
    connect(m_splitter, &QSplitter::splitterMoved, this, [this](int position) { SplitterMoved(position); });
    layout->addWidget(m_splitter, 1);

    // The search bar below: the order switch, the search box, the filters.
    auto *searchBar = new QHBoxLayout;
    m_orderSwitch = new QPushButton(central);
    m_orderSwitch->setObjectName(QStringLiteral("Label2"));
    // The order changes only if the user accepts losing the marks, as the refill blanks them. The
    // focus goes to the list either way.
    connect(m_orderSwitch, &QPushButton::clicked, this, [this] {
        if (ConfirmLosingMarks(false))
            SwitchSearchField();
        m_list->setFocus();
    });
    m_search = new QLineEdit(central);
    m_search->setObjectName(QStringLiteral("Text1"));
    m_search->setMaxLength(253);
    // textEdited fires for typing only. The code itself puts the name of the current row in this
    // box with setText, and textChanged would turn that into a new search.
    connect(m_search, &QLineEdit::textEdited, this, &ListGroupMatrix::Text1_Change);
    m_search->installEventFilter(this);
    m_filter = new QComboBox(central);
    m_filter->setObjectName(QStringLiteral("Combo1"));
    m_filter->setEditable(true);
    // Text typed in the filter is not added to its list by Qt.
    m_filter->setInsertPolicy(QComboBox::NoInsert);
    m_filter->setMinimumWidth(200);
    // The signal comes from a choice by the user; m_filterBusy shuts out the ones that arrive
    // while the filter is being handled.
    connect(m_filter, &QComboBox::activated, this, [this](int index) {
        if (!m_filterBusy)
            filterChosen(m_filter->itemText(index));
    });
    // The combo is editable, so its keys arrive at the inner line edit, and the filter has to sit
    // there.
    m_filter->lineEdit()->installEventFilter(this);
    searchBar->addWidget(new QLabel(groupBrowserText(2962), central));
    searchBar->addWidget(m_orderSwitch);
    searchBar->addWidget(m_search, 1);
    searchBar->addWidget(m_filter);
    layout->addLayout(searchBar);
    setCentralWidget(central);
}

void ListGroupMatrix::applyOrderCaptions()
{
    // The tree counts as ordered by reference: modes 1 and 2 share the column headings and differ
    // only in the caption of the switch.
    const bool byName = SearchMode == 0;
    m_orderSwitch->setText(groupBrowserText(SearchMode == 2 ? 479 : (byName ? 4444 : 5724)));
    m_list->setHorizontalHeaderItem(kName, new QTableWidgetItem(msg(byName ? 4445 : 4441)));
    m_list->setHorizontalHeaderItem(kReference, new QTableWidgetItem(msg(byName ? 5720 : 5725)));
}

// Rows and columns count from 1 here, while the grid counts from 0: listText(1, kMark + 1) reads
// the mark of the first group. A cell without an item gives an empty text.
QString ListGroupMatrix::listText(int row, int column) const
{
    const QTableWidgetItem *item = m_list->item(row - 1, column - 1);
    return item ? item->text() : QString();
}

// Counts from 1 like listText. The empty row after the last line has no items and so reads as
// empty texts.
QString ListGroupMatrix::lineText(int row, int column) const
{
    const QTableWidgetItem *item = m_lines->item(row - 1, column - 1);
    return item ? item->text() : QString();
}

// Goes by m_groups and not by the rows of the grid, which keeps one blank row even when there are
// no groups.
int ListGroupMatrix::visibleGroupCount() const
{
    int count = 0;
    for (int row = 0; row < m_groups.size(); ++row)
        if (!m_list->isRowHidden(row))
            ++count;
    return count;
}

// A group is marked when its mark cell holds any text; the marks live in the grid, not in
// m_groups.
int ListGroupMatrix::markCount() const
{
    int count = 0;
    for (int row = 0; row < m_groups.size(); ++row)
        if (!listText(row + 1, kMark + 1).isEmpty())
            ++count;
    return count;
}

// --- The list ----------------------------------------------------------------------------------

void ListGroupMatrix::FillInTheGroupBook()
{
    // Remembered by index because the row changes with the order. If that group is no longer
    // there, the first row becomes current.
    const qint32 current = m_shownGroupIndex;
    m_groups = m_database.groups(SearchMode == 0 ? GroupOrder::Name : GroupOrder::Reference);
    if (m_groups.size() >= GroupDatabase::kMaxListed)
        showMessage(msg(3805), MessageIcon::Critical, msg(6433));
    m_filling = true;
    // With the signals of the list blocked, neither the new items nor setCurrentCell reach the
    // handlers, so the lines have to be shown explicitly at the end.
    const QSignalBlocker blocker(m_list);
    m_list->clearContents();
    m_list->setRowCount(int(std::max<qsizetype>(1, m_groups.size())));
    const int sortColumn = SearchMode == 0 ? kName : kReference;
    int currentRow = 0;
    // Kept parallel to m_groups, one trimmed key for each row, in the field the list is ordered
    // by.
    m_searchKeys.clear();
    for (int row = 0; row < m_groups.size(); ++row) {
        const GroupRow &group = m_groups[row];
        m_searchKeys << (SearchMode == 0 ? group.name : group.reference).trimmed();
        if (group.index == current)
            currentRow = row;
    }
    // While the window opens, a long list is written in two stages: the rows
    // the window shows first, then (once it is on the screen) the others.
    const int firstStage = kFirstStageRows + 1;
    // Two stages are used only when m_fillResumeRow is 0, the list is long enough and the current
    // row lies in the first stage, since its cells are read just below. If kFirstStageRows were
    // 40, 100 groups with row 5 current would write rows 0 to 40 now and leave 40 as the resume
    // row; with row 60 current all 100 are written at once.
    const int written = m_fillResumeRow == 0 && m_groups.size() > firstStage && currentRow < kFirstStageRows
                            ? firstStage
                            : int(m_groups.size());
    // A positive value means rows are still to be written, -1 that none are. Because it is no
    // longer 0, later fills write the whole list in one go.
    m_fillResumeRow = written < m_groups.size() ? kFirstStageRows : -1;
    writeListRows(0, written);
    m_list->setCurrentCell(currentRow, kName);
    m_filling = false;
    if (!m_groups.isEmpty())
        m_search->setText(listText(currentRow + 1, sortColumn + 1));
    ActiveFilter.clear();
    showGroupCount();
    m_shownGroupIndex = -1; // show the lines again
    ShowCurrentGroup();
    RefreshSelectionTools();
}

// Writes the rows from "from" up to but not including "to", replacing any items already there, so
// marks go back to blank and their order to 0. The caller must hold m_filling and block the
// signals, or each new item would be taken for a user edit by listCellCommitted.
void ListGroupMatrix::writeListRows(int from, int to)
{
    const int sortColumn = SearchMode == 0 ? kName : kReference;
    const Qt::ItemFlags readOnly = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    for (int row = from; row < to && row < m_groups.size(); ++row) {
        const GroupRow &group = m_groups[row];
        // Clearing the contents does not unhide rows, so those hidden by an earlier filter are
        // shown again here.
        m_list->setRowHidden(row, false);
        m_list->setItem(row, kMark, cell({}, Qt::AlignCenter));
        m_list->setItem(row, kName, cell(group.name));
        m_list->setItem(row, kReference, cell(group.reference));
        m_list->setItem(row, kUnit, cell(group.unit, Qt::AlignCenter));
        m_list->setItem(row, kPrice, cell(priceText(group.price), Qt::AlignRight | Qt::AlignVCenter));
        m_list->setItem(row, kIndex, cell(QString::number(group.index)));
        m_list->setItem(row, kLock, cell(group.locked ? groupBrowserText(5171) : groupBrowserText(5030), Qt::AlignCenter));
        m_list->setItem(row, kMarkOrder, cell(QStringLiteral("0")));
        // These three columns cannot be opened for editing at all, whatever cellEditable answers;
        // the marks are toggled and the other two are kept by the code.
        m_list->item(row, kMark)->setFlags(readOnly);
        m_list->item(row, kIndex)->setFlags(readOnly);
        m_list->item(row, kMarkOrder)->setFlags(readOnly);
        m_list->item(row, sortColumn)->setBackground(kLightOrange);
    }
    m_list->resizeColumnToContents(kName);
    m_list->resizeColumnToContents(kReference);
}

// Writes the rows that FillInTheGroupBook left for later. It may be called at any time: without
// pending rows it does nothing except settle the resume row at -1.
void ListGroupMatrix::completeOpening()
{
    // processEvents below can run the call queued by showEvent, which would enter here a second
    // time.
    if (m_completingOpening)
        return;
    if (m_fillResumeRow <= 0) {
        m_fillResumeRow = -1;
        return;
    }
    const QScopedValueRollback completing(m_completingOpening, true);
    // The first rows on the screen now (the window drawn as soon as the
    // desktop has shown it), the rest written after them (the last rows of
    // the first stage written again).
    if (isVisible()) {
        // User input is held back, so no click or key can reach rows that are not yet written.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        repaint();
    }
    // Tested again because the events just processed may have refilled the list completely or
    // begun to close the window.
    if (m_fillResumeRow <= 0 || m_closing)
        return;
    // With a resume row of 40 the writing starts at row 39, overlapping rows 39 and 40 of the
    // first stage. The resume row is cleared before the writing, so nothing counts as pending from
    // then on.
    const int from = m_fillResumeRow - 1;
    m_fillResumeRow = -1;
    m_filling = true;
    {
        const QSignalBlocker blocker(m_list);
        writeListRows(from, int(m_groups.size()));
    }
    m_filling = false;
    showGroupCount();
}

void ListGroupMatrix::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window shown by another road than the opening: the list completed
    // once the first rows are drawn.
    if (m_fillResumeRow > 0)
        QTimer::singleShot(0, this, &ListGroupMatrix::completeOpening);
}

// Shows the total, or with a filter the number of rows still visible. The plural text starts at 2,
// so 0 and 1 share the singular one.
void ListGroupMatrix::showGroupCount()
{
    const int count = int(m_groups.size());
    QString text = msg(4519) + QString::number(count) + QLatin1Char(' ') + msg(count > 1 ? 3068 : 3059);
    if (!ActiveFilter.isEmpty()) {
        const int shown = visibleGroupCount();
        text = msg(4519) + QString::number(shown) + QLatin1Char(' ') + msg(shown > 1 ? 3068 : 3059) + QLatin1Char(' ')
               + msg(660) + QLatin1Char(' ') + ActiveFilter + QLatin1Char(']');
    }
    m_count->setText(text);
}

// Reached from the list's row change. While the search box itself drives the selection its text is
// left alone, otherwise the user's typing would be overwritten by the full name.
void ListGroupMatrix::listSelectionChanged()
{
    ReinitTimer10();
    m_quantityRow = -1;
    const int row = m_list->currentRow();
    if (!m_searchDriven && row >= 0 && row < m_groups.size()) {
        // The search box takes the row's name (or reference), wholly selected.
        m_search->setText(listText(row + 1, SearchMode == 0 ? kName + 1 : kReference + 1));
        m_search->selectAll();
    }
    ShowCurrentGroup();
    RefreshSelectionTools();
}

// Brings the lines into step with the current row. The order matters: the lines on screen still
// belong to m_shownGroupIndex, so they are recorded before that index moves on.
void ListGroupMatrix::ShowCurrentGroup()
{
    if (m_closing)
        return;
    const int row = m_list->currentRow();
    // 0 stands for no group, as with an empty list or no current row; the test below lets it
    // through so that the empty view is set up again.
    const qint32 wanted = row >= 0 && row < m_groups.size() ? m_groups[row].index : 0;
    if (wanted == m_shownGroupIndex && wanted != 0)
        return;
    // True means the lines could not be saved. The selection then goes back to their group, and
    // nothing typed is lost.
    if (RecordTheCurrentGroupShown()) {
        returnToShownGroup();
        return;
    }
    if (wanted == 0) {
        m_filling = true;
        m_lines->setRowCount(0);
        m_filling = false;
        m_shownGroupIndex = 0;
        IntelliGroup = false;
        m_linesTitle->setText(msg(5272).trimmed().isEmpty() ? groupBrowserText(4507) : msg(5272));
        showGroupDetails(nullptr);
        SetToolStates();
        SetUndoPoint(QString());
        return;
    }
    const GroupRow &group = m_groups[row];
    m_shownGroupIndex = group.index;
    m_retrieved.reset();
    QList<GroupLine> lines;
    // The lines come either from a sheet or, when showSheetLines returns false, from the database
    // into the plain grid. IntelliGroup keeps which of the two is shown, and the match keys are
    // set from the same list of lines.
    IntelliGroup = showSheetLines(group.index, lines);
    if (!IntelliGroup) {
        lines = m_database.linesOf(group.index);
        fillLinesGrid(lines);
    }
    m_linesTitle->setText(groupBrowserText(4507) + QStringLiteral(" : ") + group.name);
    showGroupDetails(&group);
    showMatchKeys(lines);
    SetToolStates();
    // Undo starts afresh with the new group and the change flag is cleared after the fill, so that
    // the lines just loaded do not count as modified.
    SetUndoPoint(QString());
    BooklWasChanged = false;
}

void ListGroupMatrix::fillLinesGrid(const QList<GroupLine> &lines)
{
    const bool batiPrix = m_database.hasBatiPrix();
    QStringList headings = {msg(5558), msg(4441), msg(5720), msg(2768), msg(2756), msg(1456) + QLatin1Char('\n'),
                            msg(1521), msg(1230), msg(3252) + QLatin1Char('\n'), msg(5568) + QLatin1Char('\n')};
    // The flag and the blocker both cover the fill: without them lineCellCommitted would receive
    // every cell as if the user had typed it.
    m_filling = true;
    const QSignalBlocker blocker(m_lines);
    m_lines->clear();
    m_lines->setColumnCount(kLineColumns);
    m_lines->setHorizontalHeaderLabels(headings);
    // The last column has values only for a database with hasBatiPrix; otherwise it is hidden and
    // its cells are left empty.
    m_lines->setColumnHidden(9, !batiPrix);
    m_lines->setRowCount(int(lines.size()) + 1); // one empty row follows the lines
    for (int n = 0; n < lines.size(); ++n) {
        const GroupLine &line = lines[n];
        auto *quantity = cell(generalText(line.quantity), Qt::AlignCenter);
        quantity->setBackground(kLightOrange);
        m_lines->setItem(n, 0, quantity);
        m_lines->setItem(n, 1, cell(line.description));
        m_lines->setItem(n, 2, cell(line.reference));
        m_lines->setItem(n, 3, cell(line.family));
        m_lines->setItem(n, 4, cell(line.supplier));
        m_lines->setItem(n, 5, cell(line.userField));
        // Padded to two digits with a zero: path 3 is shown as 03, path 12 as 12.
        m_lines->setItem(n, 6, cell(QStringLiteral("%1").arg(line.path, 2, 10, QLatin1Char('0')), Qt::AlignCenter));
        m_lines->setItem(n, 7, cell(line.database));
        QString flag;
        // A line that comes from a .GRP database keeps a blank flag. For the others a futureUse
        // beginning with N gives the no text, and anything else, an empty field included, the yes
        // text.
        if (!line.database.contains(QLatin1String(".GRP"), Qt::CaseInsensitive))
            flag = line.futureUse.startsWith(QLatin1Char('N')) ? groupBrowserText(5030) : groupBrowserText(5171);
        auto *flagItem = cell(flag, Qt::AlignCenter);
        flagItem->setBackground(kLightOrange);
        m_lines->setItem(n, 8, flagItem);
        m_lines->setItem(n, 9, cell(batiPrix ? generalText(line.batiPrixQuantity) : QString(), Qt::AlignCenter));
    }
    // Widths are in 256ths of a character, taken as 8 pixels wide: 2250 gives 2250 * 8 / 256 = 70
    // pixels, 7000 gives 218. Multiplying first matters, as dividing 2250 by 256 first would leave
    // 64.
    const int widths[kLineColumns] = {2250, 7000, 3500, 3500, 3500, 3500, 2000, 6000, 2250, 2250};
    for (int column = 0; column < kLineColumns; ++column)
        m_lines->setColumnWidth(column, widths[column] * 8 / 256);
    m_filling = false;
}

// Goes round the views: name, reference, tree, then name again. Without a tree the step after
// reference leads straight back to name.
void ListGroupMatrix::SwitchSearchField()
{
    DisabledRun switching(*this);
    if (RecordTheCurrentGroupShown())
        return; // the lines that could not be saved stay on screen
    // Kept for the tree, which is built after the list has been refilled and then has to find the
    // same group again.
    const qint32 kept = m_shownGroupIndex;
    SearchMode = SearchMode == 0 ? 1 : (SearchMode == 1 && m_database.hasTree() ? 2 : 0);
    applyOrderCaptions();
    FillInTheGroupBook();
    if (SearchMode == 2) {
        BuildGroupTree();
        selectTreeGroup(kept);
    }
    showListOrTree();
    ApplyTheDisplayMode();
}

// Exactly one of tree and list is visible; the enabling rules are applied after the switch, and
// the tool shows the tree state as checked.
void ListGroupMatrix::showListOrTree()
{
    const bool tree = SearchMode == 2;
    m_tree->setVisible(tree);
    m_list->setVisible(!tree);
    ApplyEnablingRules();
    if (bar::Tool *tool = m_bar.tool(QStringLiteral("ID_Tree")))
        tool->setChecked(tree);
}

// --- Placement and closing -----------------------------------------------------------------------

void ListGroupMatrix::placeWindow()
{
    // Everything here is worked out in twips, the unit of the saved position, and turned into
    // pixels only in the final move.
    const QSize screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->size() : QSize(1280, 1024);
    const int width = screen.width() * kTwipsPerPixel, height = screen.height() * kTwipsPerPixel;
    const int ownWidth = this->width() * kTwipsPerPixel, ownHeight = this->height() * kTwipsPerPixel;
    // A place is refused when less than 1000 twips would remain below or beside the corner, or
    // when the window would stick out. On a screen 15000 high, a window of 7365 saved at top 8000
    // would end at 15365 and is refused.
    auto unusable = [&](int top, int left) {
        return top < 0 || top > height - 1000 || left < 0 || left > width - 1000 || left + ownWidth > width
               || top + ownHeight > height;
    };
    int top = m_state.top, left = m_state.left;
    // A 0 in either coordinate counts as no saved place. The window is then centred: with the
    // sizes above, top becomes (15000 - 7365) / 2 = 3817.
    if (top == 0 || left == 0 || unusable(top, left)) {
        top = std::max(10, (height - ownHeight) / 2);
        left = std::max(10, (width - ownWidth) / 2);
    }
    // Shifts this window by 250 twips where its top or left equals that of another browser, so
    // that windows do not cover each other exactly. The two coordinates are compared separately,
    // in one pass over the slots.
    for (int slot = 0; slot <= GroupWindowRegistry.upperBound(); ++slot) {
        ListGroupMatrix *other = groupBrowser(slot);
        if (!other || other == this || slot == MyID)
            continue;
        if (other->y() * kTwipsPerPixel == top)
            top += 250;
        if (other->x() * kTwipsPerPixel == left)
            left += 250;
    }
    // The shifts may have pushed the window over the edge, in which case it is centred after all.
    if (unusable(top, left)) {
        top = std::max(10, (height - ownHeight) / 2);
        left = std::max(10, (width - ownWidth) / 2);
    }
    move(left / kTwipsPerPixel, top / kTwipsPerPixel);
}

// Refuses to close while an operation runs or while the user wants to keep lines that cannot be
// saved. Past those tests the state is written, the database closed and the slot released.
void ListGroupMatrix::closeEvent(QCloseEvent *event)
{
    // A second close event finds the work already done and is simply accepted.
    if (m_closing) {
        event->accept();
        return;
    }
    // Not in the middle of an operation: it would run on a closed database.
    if (WindowDisabled) {
        event->ignore();
        return;
    }
    // Lines the database refuses are lost only if the user says so.
    if (!m_loadFailed && RecordTheCurrentGroupShown()
        && showMessage(msg(9476), MessageIcon::Question, msg(2423), MessageButtons::YesNo, 2) != MessageAnswer::Yes) {
        event->ignore();
        return;
    }
    // Set before the database is closed, because ShowCurrentGroup and completeOpening return at
    // once when they see it.
    m_closing = true;
    if (!m_loadFailed)
        saveState();
    m_database.close();
    // The slot is released only if the registry holds this very window. One that failed to load
    // was not registered, and OpenGroupDatabaseWindow frees its slot itself, so no slot is freed
    // twice.
    if (MyID >= 0 && GroupWindowRegistry.window(MyID) == this)
        FreeGroupWindowSlot(MyID);
    event->accept();
}

void ListGroupMatrix::saveState()
{
    {
        // Works on a copy, so m_state keeps the values the window was opened with, apart from the
        // options changed since.
        GroupBrowserState state = m_state;
        state.searchMode = SearchMode;
        state.top = y() * kTwipsPerPixel;
        state.left = x() * kTwipsPerPixel;
        state.displayMode = SharedModeEdit == 2 ? 2 : 0;
        // The size is taken over in display mode 0 only, with a least size of 12990 by 7365 twips;
        // in the other modes the earlier size is written again. The position is saved in each
        // mode.
        if (SharedModeEdit == 0) {
            state.width = std::max(width() * kTwipsPerPixel, 12990);
            state.height = std::max(height() * kTwipsPerPixel, 7365);
        }
        writeGroupBrowserState(groupStateFileName(m_path, MyPathNum), state);
    }
}

// Gives null for a slot out of range, for an empty one and for a window of another class, so
// callers can walk over all slots and test the result.
ListGroupMatrix *groupBrowser(int slot)
{
    if (slot < 0 || slot > GroupWindowRegistry.upperBound())
        return nullptr;
    return qobject_cast<ListGroupMatrix *>(GroupWindowRegistry.window(slot));
}

// Keeps to one window for each database. Returns that window, or null when the database could not
// be upgraded or opened.
ListGroupMatrix *OpenGroupDatabaseWindow(const QString &path, int folderNumber, QWidget *owner)
{
    // Prepared in the same way as ZeFullBaseName in the constructor, trimmed and through
    // ProperCase, so the two can be compared.
    const QString wanted = ProperCase(path.trimmed());
    for (int slot = 0; slot <= GroupWindowRegistry.upperBound(); ++slot) {
        ListGroupMatrix *other = groupBrowser(slot);
        if (other && other->ZeFullBaseName.compare(wanted, Qt::CaseInsensitive) == 0) {
            other->raise();
            other->activateWindow();
            return other;
        }
    }
    const int slot = AllocGroupWindowSlot();
    auto *browser = new ListGroupMatrix(path, folderNumber, slot, owner);
    if (browser->loadFailed()) {
        // The window has WA_DeleteOnClose, so closing also disposes of it and the pointer must not
        // be used afterwards.
        browser->close();
        FreeGroupWindowSlot(slot);
        return nullptr;
    }
    // Registered only now, after a successful load; from here on closeEvent is the one to free the
    // slot.
    GroupWindowRegistry.setWindow(slot, browser);
    browser->show();
    browser->activateWindow();
    // Called after show, since the first rows are drawn ahead of the rest only when the window is
    // visible.
    browser->completeOpening();
    return browser;
}

} // namespace kz
