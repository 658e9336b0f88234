#include "list_group_matrix.h"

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

namespace {

constexpr int kTwipsPerPixel = 15;
const QColor kLightOrange(255, 224, 192);
const QColor kMarkColour(187, 187, 187);

constexpr int kLineColumns = 10;
// The rows of the list the opening writes before the window shows.
constexpr int kFirstStageRows = 22;

// The tools of the browser's bar, in their order, with their tooltips (the
// text of the message, else the design text).
struct GroupTool
{
    const char *id;
    int tooltip;
    const char *designText;
    bar::ToolKind kind;
    const char *picture;
};
constexpr GroupTool kTools[] = {
    {"ID_Base", 5932, "Sélectionner la base de groupes...", bar::ToolKind::Button, "document-open"},
    {"ID_InsertGroup", 3597, "Insére le groupe sélectionné dans les minutes (F7)", bar::ToolKind::Button, "go-down"},
    {"ID_InsertGroupAndReplace", 3596,
     "Insére le groupe sélectionné à la place de l'article sous le curseur ou des articles sélectionnés (F8)",
     bar::ToolKind::Button, "edit-redo"},
    {"ID_CancelSelection", 990, "Annule la sélection en cours (F9)", bar::ToolKind::Button, "edit-clear"},
    {"ID_Reduce", 5714, "Réduit la fenêtre sans fermer la base", bar::ToolKind::Button, "go-up"},
    {"ID_Ehance", 917, "Agrandit la fenêtre", bar::ToolKind::Button, "go-down"},
    {"ID_Disconnected", 917, "Agrandit la fenêtre", bar::ToolKind::Button, "network-offline"},
    {"ID_Reduced", 886, "Affichage réduit", bar::ToolKind::StateButton, "view-restore"},
    {"ID_Large", 884, "Affichage normal", bar::ToolKind::StateButton, "view-list-details"},
    {"ID_EditMode", 885, "Affichage pour édition", bar::ToolKind::StateButton, "document-edit"},
    {"ID_Tree", 892, "Affiche / Cache l'arborescence", bar::ToolKind::StateButton, "view-list-tree"},
    {"ID_EditTree", 2283, "Edite l'arborescence...", bar::ToolKind::Button, "document-properties"},
    {"ID_ImportXLFrame", 3234, "Importe une liste de groupes au format Ms Excel...", bar::ToolKind::Button,
     "document-import"},
    {"ID_Word", 5293, "Permet d'éditer une spécification technique liée au groupe...", bar::ToolKind::Button,
     "x-office-document"},
    {"ID_KillWord", 2166, "Détruit le document Word associé au groupe s'il existe", bar::ToolKind::Button, "edit-delete"},
    {"ID_WholeExport", 2732, "Exporte la base complète vers Ms Excel", bar::ToolKind::Button, "x-office-spreadsheet"},
    {"ID_ExportExcel", 2733, "Exporte le groupe courant vers Ms Excel", bar::ToolKind::Button, "document-export"},
    {"ID_ImportExcel", 3253, "Importer un calcul à partir de Ms Excel...", bar::ToolKind::Button, "document-import"},
    {"ID_NewGroup", 935, "Ajoute un groupe vide à la base", bar::ToolKind::Button, "list-add"},
    {"ID_DuplicateGroup", 1808, "Copie le groupe courant dans un nouveau groupe", bar::ToolKind::Button, "edit-copy"},
    {"ID_KillGroup", 6180, "Supprime le groupe sélectionné de la base...", bar::ToolKind::Button, "list-remove"},
    {"ID_KillArticles", 6177, "Supprime l'article sélectionné du groupe", bar::ToolKind::Button, "edit-delete"},
    {"ID_FromBaseToGroup", 5873, "Retrouve dans sa base, l'article sur lequel se trouve le curseur...",
     bar::ToolKind::Button, "edit-find"},
    {"ID_Optimize", 5131, "Optimise la base et supprime les éventuels doublons", bar::ToolKind::Button, "edit-clear-all"},
    {"ID_CheckGroup", 6663, "Vérifie l'intégrité du groupe sélectionné ou de l'ensemble de la base...",
     bar::ToolKind::Button, "dialog-ok"},
    {"ID_CreateCalcul", 3600, "Insère une feuille de calcul dans le groupe sélectionné", bar::ToolKind::Button,
     "accessories-calculator"},
    {"ID_KillCalcul", 2164, "Détruit la feuille de calcul du groupe...", bar::ToolKind::Button, "edit-delete"},
    {"ID_CalcEditor", 2287, "Editer le calcul dans le tableur intégré", bar::ToolKind::Button, "document-edit"},
    {"ID_ViewWhat", 2123, "Lignes et détails du groupe", bar::ToolKind::Combo, ""},
};
// Where a separator stands: before these tools.
constexpr const char *kSeparatedBefore[] = {"ID_Reduce", "ID_Tree", "ID_ImportXLFrame", "ID_Word", "ID_WholeExport",
                                            "ID_NewGroup", "ID_Optimize", "ID_CreateCalcul", "ID_CalcEditor"};

QString toolText(const GroupTool &tool)
{
    const QString text = msg(tool.tooltip);
    return text.trimmed().isEmpty() ? QString::fromUtf8(tool.designText) : text;
}

QTableWidgetItem *cell(const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setData(Qt::UserRole, text); // the text last committed
    return item;
}

QString priceText(double price)
{
    return price == 0 ? msg(5033) : DotToDecimalSeparator(QString::number(price, 'f', 2));
}

// A number in the grid's "General" format.
QString generalText(double value)
{
    return DotToDecimalSeparator(NumberTextNoTrailingZeros(value));
}

QString decimalSeparator()
{
    return DecimalSeparator.isEmpty() ? QStringLiteral(",") : DecimalSeparator.left(1);
}

} // namespace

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
    setObjectName(QStringLiteral("F1BookGROUP%1").arg(index));
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
}

bool GroupGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if ((editTriggers() & trigger) && !m_browser.cellEditable(m_index, index.row(), index.column()))
        return false;
    const bool starting = state() != QAbstractItemView::EditingState;
    const bool started = QTableWidget::edit(index, trigger, event);
    // The lines as they are when an edit starts: what its undo brings back.
    if (started && starting && m_index == 1 && state() == QAbstractItemView::EditingState)
        m_browser.linesEditStarted();
    return started;
}

void GroupGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableWidget::closeEditor(editor, hint);
    if (m_index == 1)
        m_browser.linesEditEnded();
}

void GroupGrid::finishEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget *editor = QApplication::focusWidget();
    if (editor && editor->parentWidget() == viewport()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void GroupGrid::keyPressEvent(QKeyEvent *event)
{
    if (state() == QAbstractItemView::EditingState || !m_browser.F1BookGROUP_KeyDown(m_index, *event))
        QTableWidget::keyPressEvent(event);
}

void GroupGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Outside edit mode a double click on the list marks or unmarks the group.
    if (m_index == 0 && m_browser.SharedModeEdit != 1) {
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
    setObjectName(QStringLiteral("ListGroupMatrix"));
    setAttribute(Qt::WA_DeleteOnClose);
    MyID = slot;
    MyPathNum = std::clamp(pathNum, 1, 10);
    ZeFullBaseName = ProperCase(m_path);
    buildCommandBar();
    buildWidgets();
    startInsertionToolsTimer();

    const QSize screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->size() : QSize(1280, 1024);
    m_state = readGroupBrowserState(groupStateFileName(m_path, MyPathNum), screen.width() * kTwipsPerPixel,
                                    screen.height() * kTwipsPerPixel);
    applyInsertionOptions();
    m_bar.tool(QStringLiteral("ID_ViewWhat"))->setListIndex(m_state.linesOnly ? 0 : 1);
    SearchMode = std::clamp(m_state.searchMode, 0, 2);
    SharedModeEdit = m_state.displayMode == 2 ? 2 : 0;
    resize(m_state.width / kTwipsPerPixel, m_state.height / kTwipsPerPixel);
    setWindowTitle(groupBrowserCaption(m_path, SharedModeEdit));

    QString error;
    if (!UpgradeGroupDatabase()) {
        m_loadFailed = true;
        return;
    }
    if (!m_database.open(m_path, error)) {
        showMessage(groupBrowserText(3483) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(843));
        m_loadFailed = true;
        return;
    }
    if (SearchMode == 2 && !m_database.hasTree())
        SearchMode = 0;
    m_clock = InactivityClock(InactivityDelay);
    m_inactivityTimer.setInterval(m_clock.periodMs());
    connect(&m_inactivityTimer, &QTimer::timeout, this, &ListGroupMatrix::Timer10_Timer);
    m_fillResumeRow = 0; // the list may be written in two stages
    {
        DisabledRun opening(*this);
        fillAndShowLibrary();
    }
    ReinitTimer10();
    placeWindow();
}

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

void ListGroupMatrix::buildCommandBar()
{
    QStringList entries;
    for (const GroupTool &tool : kTools) {
        bar::Tool *added = m_bar.addTool(QString::fromLatin1(tool.id), tool.kind);
        added->setToolTip(toolText(tool));
        added->setCaption(toolText(tool));
        added->setCategory(QStringLiteral("General"));
        added->setPicture(QString::fromLatin1(tool.picture));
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
    connect(&m_bar, &bar::CommandBar::comboChange, this, [this](bar::Tool *tool) {
        if (tool->id() == QLatin1String("ID_ViewWhat"))
            viewWhatChosen(false);
        else if (isSheetTool(tool->id()))
            runCalculationPageTool(tool->id()); // the font, size and zoom of the calculation page
    });
    // Once the user has chosen a view, the focus goes back to the groups.
    m_focusTimer.setSingleShot(true);
    m_focusTimer.setInterval(250);
    connect(&m_focusTimer, &QTimer::timeout, this, [this] {
        if (m_tree->isVisible())
            m_tree->setFocus();
        else
            m_list->setFocus();
    });
}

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
    const int widths[5] = {1500, 6500, 3250, 1750, 3500};
    for (int column = 0; column < 5; ++column)
        m_list->setColumnWidth(column, widths[column] / kTwipsPerPixel);
    m_list->setColumnWidth(kLock, 2000 / kTwipsPerPixel);
    m_list->setHorizontalHeaderLabels({msg(5546), msg(4441), msg(5720), msg(6605), msg(5461), {}, {}, msg(1008), {}});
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
    connect(m_orderSwitch, &QPushButton::clicked, this, [this] {
        if (ConfirmLosingMarks(false))
            SwitchSearchField();
        m_list->setFocus();
    });
    m_search = new QLineEdit(central);
    m_search->setObjectName(QStringLiteral("Text1"));
    m_search->setMaxLength(253);
    connect(m_search, &QLineEdit::textEdited, this, &ListGroupMatrix::Text1_Change);
    m_search->installEventFilter(this);
    m_filter = new QComboBox(central);
    m_filter->setObjectName(QStringLiteral("Combo1"));
    m_filter->setEditable(true);
    m_filter->setInsertPolicy(QComboBox::NoInsert);
    m_filter->setMinimumWidth(200);
    connect(m_filter, &QComboBox::activated, this, [this](int index) {
        if (!m_filterBusy)
            filterChosen(m_filter->itemText(index));
    });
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
    const bool byName = SearchMode == 0;
    m_orderSwitch->setText(groupBrowserText(SearchMode == 2 ? 479 : (byName ? 4444 : 5724)));
    m_list->setHorizontalHeaderItem(kName, new QTableWidgetItem(msg(byName ? 4445 : 4441)));
    m_list->setHorizontalHeaderItem(kReference, new QTableWidgetItem(msg(byName ? 5720 : 5725)));
}

QString ListGroupMatrix::listText(int row, int column) const
{
    const QTableWidgetItem *item = m_list->item(row - 1, column - 1);
    return item ? item->text() : QString();
}

QString ListGroupMatrix::lineText(int row, int column) const
{
    const QTableWidgetItem *item = m_lines->item(row - 1, column - 1);
    return item ? item->text() : QString();
}

int ListGroupMatrix::visibleGroupCount() const
{
    int count = 0;
    for (int row = 0; row < m_groups.size(); ++row)
        if (!m_list->isRowHidden(row))
            ++count;
    return count;
}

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
    const qint32 current = m_shownGroupIndex;
    m_groups = m_database.groups(SearchMode == 0 ? GroupOrder::Name : GroupOrder::Reference);
    if (m_groups.size() >= GroupDatabase::kMaxListed)
        showMessage(msg(3805), MessageIcon::Critical, msg(6433));
    m_filling = true;
    const QSignalBlocker blocker(m_list);
    m_list->clearContents();
    m_list->setRowCount(int(std::max<qsizetype>(1, m_groups.size())));
    const int sortColumn = SearchMode == 0 ? kName : kReference;
    int currentRow = 0;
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
    const int written = m_fillResumeRow == 0 && m_groups.size() > firstStage && currentRow < kFirstStageRows
                            ? firstStage
                            : int(m_groups.size());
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

void ListGroupMatrix::writeListRows(int from, int to)
{
    const int sortColumn = SearchMode == 0 ? kName : kReference;
    const Qt::ItemFlags readOnly = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    for (int row = from; row < to && row < m_groups.size(); ++row) {
        const GroupRow &group = m_groups[row];
        m_list->setRowHidden(row, false);
        m_list->setItem(row, kMark, cell({}, Qt::AlignCenter));
        m_list->setItem(row, kName, cell(group.name));
        m_list->setItem(row, kReference, cell(group.reference));
        m_list->setItem(row, kUnit, cell(group.unit, Qt::AlignCenter));
        m_list->setItem(row, kPrice, cell(priceText(group.price), Qt::AlignRight | Qt::AlignVCenter));
        m_list->setItem(row, kIndex, cell(QString::number(group.index)));
        m_list->setItem(row, kLock, cell(group.locked ? groupBrowserText(5171) : groupBrowserText(5030), Qt::AlignCenter));
        m_list->setItem(row, kMarkOrder, cell(QStringLiteral("0")));
        m_list->item(row, kMark)->setFlags(readOnly);
        m_list->item(row, kIndex)->setFlags(readOnly);
        m_list->item(row, kMarkOrder)->setFlags(readOnly);
        m_list->item(row, sortColumn)->setBackground(kLightOrange);
    }
    m_list->resizeColumnToContents(kName);
    m_list->resizeColumnToContents(kReference);
}

void ListGroupMatrix::completeOpening()
{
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
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        repaint();
    }
    if (m_fillResumeRow <= 0 || m_closing)
        return;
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

void ListGroupMatrix::ShowCurrentGroup()
{
    if (m_closing)
        return;
    const int row = m_list->currentRow();
    const qint32 wanted = row >= 0 && row < m_groups.size() ? m_groups[row].index : 0;
    if (wanted == m_shownGroupIndex && wanted != 0)
        return;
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
    IntelliGroup = showSheetLines(group.index, lines);
    if (!IntelliGroup) {
        lines = m_database.linesOf(group.index);
        fillLinesGrid(lines);
    }
    m_linesTitle->setText(groupBrowserText(4507) + QStringLiteral(" : ") + group.name);
    showGroupDetails(&group);
    showMatchKeys(lines);
    SetToolStates();
    SetUndoPoint(QString());
    BooklWasChanged = false;
}

void ListGroupMatrix::fillLinesGrid(const QList<GroupLine> &lines)
{
    const bool batiPrix = m_database.hasBatiPrix();
    QStringList headings = {msg(5558), msg(4441), msg(5720), msg(2768), msg(2756), msg(1456) + QLatin1Char('\n'),
                            msg(1521), msg(1230), msg(3252) + QLatin1Char('\n'), msg(5568) + QLatin1Char('\n')};
    m_filling = true;
    const QSignalBlocker blocker(m_lines);
    m_lines->clear();
    m_lines->setColumnCount(kLineColumns);
    m_lines->setHorizontalHeaderLabels(headings);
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
        m_lines->setItem(n, 6, cell(QStringLiteral("%1").arg(line.path, 2, 10, QLatin1Char('0')), Qt::AlignCenter));
        m_lines->setItem(n, 7, cell(line.database));
        QString flag;
        if (!line.database.contains(QLatin1String(".GRP"), Qt::CaseInsensitive))
            flag = line.futureUse.startsWith(QLatin1Char('N')) ? groupBrowserText(5030) : groupBrowserText(5171);
        auto *flagItem = cell(flag, Qt::AlignCenter);
        flagItem->setBackground(kLightOrange);
        m_lines->setItem(n, 8, flagItem);
        m_lines->setItem(n, 9, cell(batiPrix ? generalText(line.batiPrixQuantity) : QString(), Qt::AlignCenter));
    }
    const int widths[kLineColumns] = {2250, 7000, 3500, 3500, 3500, 3500, 2000, 6000, 2250, 2250};
    for (int column = 0; column < kLineColumns; ++column)
        m_lines->setColumnWidth(column, widths[column] * 8 / 256);
    m_filling = false;
}

void ListGroupMatrix::SwitchSearchField()
{
    DisabledRun switching(*this);
    if (RecordTheCurrentGroupShown())
        return; // the lines that could not be saved stay on screen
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

void ListGroupMatrix::showListOrTree()
{
    const bool tree = SearchMode == 2;
    m_tree->setVisible(tree);
    m_list->setVisible(!tree);
    ApplyEnablingRules();
    if (bar::Tool *tool = m_bar.tool(QStringLiteral("ID_Tree")))
        tool->setChecked(tree);
}

// --- The tree ----------------------------------------------------------------------------------

void ListGroupMatrix::BuildGroupTree()
{
    if (!TreeNeedsRebuild && !m_treeItems.isEmpty())
        return;
    m_filling = true;
    m_tree->clear();
    m_treeItems.clear();
    m_treeNodes = buildGroupTree(m_database.treeRows());
    for (const GroupTreeNode &node : m_treeNodes) {
        auto *item = node.parent >= 0 && node.parent < m_treeItems.size() ? new QTreeWidgetItem(m_treeItems[node.parent])
                                                                          : new QTreeWidgetItem(m_tree);
        item->setText(0, node.text);
        item->setData(0, Qt::UserRole, node.key);
        item->setIcon(0, QIcon::fromTheme(node.folder ? QStringLiteral("folder") : QStringLiteral("text-x-generic")));
        m_treeItems << item;
    }
    m_filling = false;
    TreeNeedsRebuild = false;
}

QTreeWidgetItem *ListGroupMatrix::treeNode(const QString &text) const
{
    for (QTreeWidgetItem *item : m_treeItems)
        if (item->text(0) == text)
            return item;
    return nullptr;
}

void ListGroupMatrix::selectTreeGroup(qint32 index)
{
    for (int node = 0; node < m_treeNodes.size(); ++node)
        if (!m_treeNodes[node].folder && m_treeNodes[node].index == index) {
            m_tree->setCurrentItem(m_treeItems[node]);
            return;
        }
    if (!m_treeItems.isEmpty())
        m_tree->setCurrentItem(m_treeItems.first());
}

void ListGroupMatrix::ShowGroupOfSelectedNode()
{
    const int node = int(m_treeItems.indexOf(m_tree->currentItem()));
    if (node < 0)
        return;
    m_badge->clear();
    m_badge->hide();
    if (m_treeNodes[node].folder) {
        if (RecordTheCurrentGroupShown()) {
            returnToShownGroup();
            return;
        }
        m_filling = true;
        m_lines->setRowCount(0);
        m_filling = false;
        m_shownGroupIndex = 0;
        m_linesTitle->setText(msg(5272));
        // A folder has no details: the panel and the view combo rest.
        showGroupDetails(nullptr);
        m_details->hide();
        if (!m_searchDriven) {
            // The search box takes the folder's reference, as for a group.
            m_search->setText(m_treeNodes[node].reference);
            m_search->selectAll();
        }
        SetToolStates();
        return;
    }
    for (int row = 0; row < m_groups.size(); ++row)
        if (m_groups[row].index == m_treeNodes[node].index) {
            const bool typing = m_searchDriven; // the search box moved the tree: its text stays
            m_searchDriven = true;
            m_list->setCurrentCell(row, kName);
            m_searchDriven = typing;
            if (m_list->currentRow() != row)
                return; // the group shown could not be saved: the user stays on it
            if (!typing) {
                m_search->setText(m_treeNodes[node].reference);
                m_search->selectAll();
            }
            ApplyEnablingRules();
            viewWhatChosen(true);
            ShowCurrentGroup();
            return;
        }
}

bool ListGroupMatrix::treeKeyDown(QKeyEvent &event)
{
    const int node = int(m_treeItems.indexOf(m_tree->currentItem()));
    const bool group = node >= 0 && !m_treeNodes[node].folder;
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const auto endStep = [&] {
        m_badge->setVisible(SharedModeEdit != 1 && group && !m_badge->text().isEmpty());
        return true;
    };
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: m_badge->clear(); return false;
    case Qt::Key_Left:
    case Qt::Key_Right: return false;
    case Qt::Key_Tab: m_badge->clear(); return endStep();
    case Qt::Key_Backspace: m_badge->setText(m_badge->text().chopped(m_badge->text().isEmpty() ? 0 : 1)); return endStep();
    case Qt::Key_Space:
        if (node >= 0 && m_treeNodes[node].folder)
            m_treeItems[node]->setExpanded(!m_treeItems[node]->isExpanded());
        return true;
    default: break;
    }
    const bool digit = event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9;
    const bool decimal = event.key() == Qt::Key_Comma || event.key() == Qt::Key_Period || event.key() == Qt::Key_Semicolon;
    if (ctrl && (digit || decimal)) {
        if (!group)
            return endStep();
        QString quantity = m_badge->text();
        const QString separator = decimalSeparator();
        if (decimal && !quantity.contains(separator))
            quantity += separator;
        else if (digit && quantity.size() < 7)
            quantity = (quantity == QLatin1String("0") ? QString() : quantity) + QChar('0' + (event.key() - Qt::Key_0));
        m_badge->setText(quantity);
        return endStep();
    }
    const QString text = event.text();
    if (!ctrl && !text.isEmpty() && text.at(0).isLetterOrNumber()) {
        m_badge->clear();
        m_search->setText(text.left(1));
        m_search->setCursorPosition(1);
        m_search->setFocus();
        Text1_Change(m_search->text());
        return endStep();
    }
    return true;
}

// --- Search box and saved filters ----------------------------------------------------------------

void ListGroupMatrix::Text1_Change(const QString &text)
{
    ReinitTimer10();
    const QString typed = text.trimmed();
    if (SearchMode == 2) {
        // The first node whose reference sorts after the text.
        int found = 0;
        if (!typed.isEmpty())
            for (int node = 0; node < m_treeNodes.size(); ++node)
                if (db::compareText(m_treeNodes[node].reference, typed) > 0) {
                    found = node;
                    break;
                }
        if (found < m_treeItems.size()) {
            m_searchDriven = true;
            m_tree->setCurrentItem(m_treeItems[found]);
            m_tree->scrollToItem(m_treeItems[found]); // its folders open on the way
            m_searchDriven = false;
        }
        return;
    }
    int row = 0;
    if (!typed.isEmpty() && !m_searchKeys.isEmpty()) {
        // The list is in the database's order: the first key at or after the text.
        const auto found = std::partition_point(m_searchKeys.cbegin(), m_searchKeys.cend(), [&](const QString &key) {
            return db::compareText(key, typed) < 0;
        });
        row = found == m_searchKeys.cend() ? int(m_searchKeys.size()) - 1 : int(found - m_searchKeys.cbegin());
    }
    // A filter hides rows: the first shown row from there down, else up.
    int shown = -1;
    for (int candidate = row; candidate < m_groups.size() && shown < 0; ++candidate)
        if (!m_list->isRowHidden(candidate))
            shown = candidate;
    for (int candidate = row - 1; candidate >= 0 && shown < 0; --candidate)
        if (!m_list->isRowHidden(candidate))
            shown = candidate;
    if (shown >= 0)
        moveToRow(shown);
}

void ListGroupMatrix::moveToRow(int row)
{
    m_searchDriven = true;
    m_list->setCurrentCell(row, std::max<int>(kName, m_list->currentColumn()));
    m_list->scrollToItem(m_list->item(row, kName));
    m_searchDriven = false;
}

void ListGroupMatrix::LoadFilterList()
{
    m_filterBusy = true;
    SavedFilters = readGroupFilters(groupFilterFileName(m_path, MyPathNum), msg(6346));
    m_filter->clear();
    m_filter->addItem(msg(6346));
    for (int entry = 0; entry < SavedFilters.size() && entry < kSavedGroupFilters - 1; ++entry)
        m_filter->addItem(SavedFilters.at(entry));
    if (ActiveFilter.isEmpty())
        m_filter->setCurrentIndex(0);
    else
        m_filter->setEditText(ActiveFilter);
    m_filterBusy = false;
}

void ListGroupMatrix::SaveFilterList()
{
    writeGroupFilters(groupFilterFileName(m_path, MyPathNum), SavedFilters, m_filter->currentText());
    LoadFilterList();
}

void ListGroupMatrix::filterChosen(const QString &text)
{
    m_filterBusy = true;
    QString pattern = text;
    ApplyGroupFilter(pattern);
    m_filterBusy = false;
    if (!ActiveFilter.isEmpty()) {
        m_filter->setEditText(ActiveFilter);
        SaveFilterList();
    } else {
        LoadFilterList();
    }
    m_list->setFocus();
}

void ListGroupMatrix::removeFilter()
{
    ActiveFilter.clear();
    for (int row = 0; row < m_groups.size(); ++row)
        m_list->setRowHidden(row, false);
    if (!m_groups.isEmpty())
        moveToRow(0);
    showGroupCount();
}

void ListGroupMatrix::MatchTheGroup(const QString &TheDescroToFind, const QString &TheReferenceToFind,
                                    bool ImportTheGroupIfMatch, bool KeepMeOpen)
{
    // A group sheet left for this call is read by it or dropped, whatever
    // the call does.
    const bool retrieve = RetrievalKeepMode == QLatin1String("RETRIEVETHEGROUP");
    RetrievalKeepMode.clear();
    const auto spent = qScopeGuard([retrieve] {
        if (retrieve)
            QFile::remove(TempPath + kRetrievedGroupSheetFile);
    });
    if (SharedModeEdit == 1)
        return;
    ReinitTimer10();
    ExpandWindow();
    if (!m_database.isOpen())
        return; // it could not come back to its database: it closes
    if (RetrievalMode.startsWith(QLatin1String("FILTER:"))) {
        // The list by name ("L") or by reference, filtered on the pattern;
        // a window showing its tree leaves it for that list.
        const int wanted = RetrievalMode.mid(7, 1) == QLatin1String("L") ? 0 : 1;
        QString pattern = RetrievalMode.mid(9).trimmed();
        RetrievalMode.clear();
        if (SearchMode != wanted) {
            // The field before the wanted one in the switch's cycle.
            SearchMode = wanted == 1 ? 0 : (m_database.hasTree() ? 2 : 1);
            SwitchSearchField();
        }
        ApplyGroupFilter(pattern);
        m_list->setFocus();
        return;
    }
    if (!ActiveFilter.isEmpty())
        removeFilter();
    bool exact = false;
    if (SearchMode == 2) {
        // In the tree: the node of the group (or folder), else the node that
        // follows its reference, else the first node; the folders on the way open.
        if (m_treeItems.isEmpty())
            return;
        QStringList texts;
        texts.reserve(m_treeItems.size());
        for (const QTreeWidgetItem *item : std::as_const(m_treeItems))
            texts << item->text(0);
        const GroupSearchStop stop = findGroupInTree(texts, TheDescroToFind, TheReferenceToFind);
        const int node = std::max(stop.position, 0);
        m_badge->clear();
        m_badge->hide();
        m_tree->setCurrentItem(m_treeItems[node]);
        if (m_treeNodes[node].folder && !m_treeItems[node]->isExpanded())
            m_treeItems[node]->setExpanded(true);
        m_tree->scrollToItem(m_treeItems[node]);
        ShowGroupOfSelectedNode(); // a folder shows no lines
        m_tree->setFocus();
        exact = stop.exact && !m_treeNodes[node].folder;
    } else {
        QList<GroupListKey> rows;
        rows.reserve(m_groups.size());
        for (int row = 0; row < m_groups.size(); ++row)
            rows.append({listText(row + 1, kName + 1), listText(row + 1, kReference + 1)});
        const bool byName = SearchMode == 0;
        const GroupSearchStop stop = findGroupInList(rows, TheDescroToFind, TheReferenceToFind, byName);
        if (stop.position >= 0) {
            moveToRow(stop.position);
        } else if (const int before = nearestGroupRowBefore(rows, TheDescroToFind, TheReferenceToFind, byName, msg(5041));
                   before >= 0) {
            // Not found: the list stays on the last group before it.
            moveToRow(before);
        }
        ShowCurrentGroup();
        m_list->setFocus();
        exact = stop.exact;
    }
    if (ImportTheGroupIfMatch && exact) {
        if (hasCalculationSheet()) {
            // A group computed by its sheet is not put in as it is: the user
            // sees its lines first.
            if (SharedModeEdit == 2)
                changeMode(0);
            m_lines->setFocus();
        } else {
            SetUndoPoint(QString());
            InsertCurrentGroup(true);
            if (!KeepMeOpen)
                close();
            return;
        }
    }
    // The sheet of the estimate's line goes with the group it was made
    // from, not with the nearest one.
    if (retrieve && exact)
        RetrieveStoredSheet();
}

void ListGroupMatrix::ApplyGroupFilter(QString &pattern)
{
    const QString typed = pattern.trimmed();
    if (typed.isEmpty())
        return;
    const QString noFilter = msg(6347).trimmed().isEmpty() ? msg(6346).trimmed() : msg(6347).trimmed();
    if (typed.compare(noFilter, Qt::CaseInsensitive) == 0 || typed.compare(msg(6346).trimmed(), Qt::CaseInsensitive) == 0) {
        pattern.clear();
        removeFilter();
        return;
    }
    if (typed.compare(ActiveFilter, Qt::CaseInsensitive) == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList matched;
    try {
        matched = m_database.matching(SearchMode == 0 ? GroupOrder::Name : GroupOrder::Reference, typed);
    } catch (const db::Error &) {
        matched.clear();
    }
    QApplication::restoreOverrideCursor();
    if (matched.isEmpty()) {
        showMessage(msg(1157) + QLatin1Char(' ') + typed + QLatin1Char(' ') + msg(SearchMode == 0 ? 5387 : 5388),
                    MessageIcon::Exclamation, msg(5262));
        pattern.clear();
        removeFilter();
        return;
    }
    QSet<QString> kept;
    for (const QString &text : matched)
        kept.insert(text.toUpper());
    ActiveFilter = typed;
    const int column = SearchMode == 0 ? kName : kReference;
    int first = -1;
    for (int row = 0; row < m_groups.size(); ++row) {
        const bool shown = kept.contains(listText(row + 1, column + 1).toUpper());
        m_list->setRowHidden(row, !shown);
        if (shown && first < 0)
            first = row;
    }
    if (first >= 0)
        moveToRow(first);
    showGroupCount();
}

bool ListGroupMatrix::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == m_tree)
        return treeKeyDown(static_cast<QKeyEvent &>(*event));
    if (event->type() == QEvent::KeyPress && watched == m_search) {
        auto &key = static_cast<QKeyEvent &>(*event);
        if ((key.modifiers() & Qt::ControlModifier) && SharedModeEdit != 1) {
            // With Ctrl held the key's text is a control character: read its key.
            if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9) {
                typeQuantity(QString(QChar('0' + (key.key() - Qt::Key_0))), false);
                m_list->setFocus();
                return true;
            }
            if (key.key() == Qt::Key_Comma || key.key() == Qt::Key_Period || key.key() == Qt::Key_Semicolon) {
                typeQuantity({}, true);
                m_list->setFocus();
                return true;
            }
        }
        const bool up = key.key() == Qt::Key_Up || key.key() == Qt::Key_PageUp;
        const bool down = key.key() == Qt::Key_Down || key.key() == Qt::Key_PageDown;
        if (up || down) {
            // Page keys move by one row only from the search box.
            m_list->setFocus();
            int row = m_list->currentRow();
            do
                row += down ? 1 : -1;
            while (row >= 0 && row < m_groups.size() && m_list->isRowHidden(row));
            if (row >= 0 && row < m_groups.size())
                m_list->setCurrentCell(row, std::max<int>(kName, m_list->currentColumn()));
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched == m_filter->lineEdit()) {
        auto &key = static_cast<QKeyEvent &>(*event);
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
            if (!m_filterBusy)
                filterChosen(m_filter->currentText());
            return true;
        }
        if (key.key() == Qt::Key_Escape) {
            m_filter->setEditText(ActiveFilter.isEmpty() ? msg(6346) : ActiveFilter);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- Keys and marks ----------------------------------------------------------------------------

bool ListGroupMatrix::F1BookGROUP_KeyDown(int index, QKeyEvent &event)
{
    ReinitTimer10();
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    if (index == 1) {
        if (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (event.key() != Qt::Key_Delete)
            return false;
        const int row = m_lines->currentRow(), column = m_lines->currentColumn() + 1;
        if (SharedModeEdit != 1 || row < 0) {
            QApplication::beep();
            return true;
        }
        QTableWidgetItem *item = m_lines->item(row, column - 1);
        if (!item) {
            item = cell({});
            m_lines->setItem(row, column - 1, item);
        }
        switch (column) {
        case 10: showMessage(msg(1446), MessageIcon::Exclamation); return true;
        case 9:
            item->setText(lineText(row + 1, 8).contains(QLatin1String(".GRP"), Qt::CaseInsensitive) ? QString()
                                                                                                    : groupBrowserText(5171));
            return true;
        case 7: item->setText(QStringLiteral("1")); return true;
        case 8: item->setText(QStringLiteral(".kzb")); return true;
        default:
            for (QTableWidgetItem *selected : m_lines->selectedItems())
                selected->setText(QString());
            if (m_lines->selectedItems().isEmpty())
                item->setText(QString());
            return true;
        }
    }

    const int row = m_list->currentRow();
    if (SharedModeEdit == 1) {
        if (event.key() == Qt::Key_Delete && row >= 0 && row < m_groups.size()) {
            // Clears the header field of the current column.
            const int column = m_list->currentColumn();
            if (QTableWidgetItem *item = m_list->item(row, column); item && cellEditable(0, row, column))
                item->setText(column == kPrice ? QStringLiteral("0")
                                               : (column == kLock ? groupBrowserText(5030) : QString()));
            return true;
        }
        return false; // to the grid, which edits
    }
    const QString text = event.text();
    switch (event.key()) {
    case Qt::Key_Escape: close(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (row >= 0 && row < m_groups.size())
            setMark(row, listText(row + 1, kMark + 1).isEmpty() ? QStringLiteral("1") : QString());
        return true;
    case Qt::Key_Delete:
        if (row >= 0 && row < m_groups.size() && !listText(row + 1, kMark + 1).isEmpty())
            setMark(row, {});
        return true;
    case Qt::Key_Backspace:
        if (row >= 0 && row < m_groups.size() && !listText(row + 1, kMark + 1).isEmpty())
            setMark(row, listText(row + 1, kMark + 1).chopped(1));
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool toName = event.key() == Qt::Key_Left;
        if ((toName && SearchMode == 0) || (!toName && SearchMode == 1))
            QApplication::beep();
        else if (ConfirmLosingMarks(false))
            SwitchSearchField();
        m_list->setFocus();
        return true;
    }
    default: break;
    }
    if (ctrl) {
        if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9) {
            typeQuantity(QString(QChar('0' + (event.key() - Qt::Key_0))), false);
            return true;
        }
        if (event.key() == Qt::Key_Comma || event.key() == Qt::Key_Period || event.key() == Qt::Key_Semicolon) {
            typeQuantity({}, true);
            return true;
        }
        return false;
    }
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace())
        return false;
    // Type-ahead: the search box takes the character and searches.
    m_search->setText(text.left(1));
    m_search->setCursorPosition(1);
    m_search->setFocus();
    Text1_Change(m_search->text());
    return true;
}

void ListGroupMatrix::typeQuantity(const QString &character, bool separator)
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_groups.size())
        return;
    QString mark = listText(row + 1, kMark + 1);
    if (mark.size() >= 10)
        return;
    const QString decimal = decimalSeparator();
    if (separator) {
        if (row != m_quantityRow)
            mark = decimal;
        else if (!mark.contains(decimal))
            mark += decimal;
    } else {
        mark = (mark == QLatin1String("0") || row != m_quantityRow) ? character : mark + character;
    }
    m_quantityRow = row;
    setMark(row, mark);
}

void ListGroupMatrix::setMark(int row, const QString &mark)
{
    QTableWidgetItem *item = m_list->item(row, kMark);
    QTableWidgetItem *order = m_list->item(row, kMarkOrder);
    if (!item || !order)
        return;
    const QSignalBlocker blocker(m_list);
    item->setText(mark);
    if (mark.isEmpty())
        order->setText(QStringLiteral("0"));
    else if (order->text().toInt() < 1000)
        order->setText(QString::number(NextMarkNumber++));
    paintRow(row);
    RefreshSelectionTools();
}

void ListGroupMatrix::ToggleRowMark(int row)
{
    if (row < 0 || row >= m_groups.size())
        return;
    setMark(row, listText(row + 1, kMark + 1).isEmpty() ? QStringLiteral("1") : QString());
}

void ListGroupMatrix::paintRow(int row)
{
    const bool marked = !listText(row + 1, kMark + 1).isEmpty();
    const int sortColumn = SearchMode == 0 ? kName : kReference;
    for (int column = 0; column < kListColumns; ++column)
        if (QTableWidgetItem *item = m_list->item(row, column))
            item->setBackground(marked ? kMarkColour : (column == sortColumn ? kLightOrange : QColor(Qt::white)));
}

void ListGroupMatrix::ClearAllMarks()
{
    const QSignalBlocker blocker(m_list);
    for (int row = 0; row < m_groups.size(); ++row) {
        if (QTableWidgetItem *item = m_list->item(row, kMark))
            item->setText(QString());
        if (QTableWidgetItem *item = m_list->item(row, kMarkOrder))
            item->setText(QStringLiteral("0"));
        paintRow(row);
    }
    RefreshSelectionTools();
}

bool ListGroupMatrix::ConfirmLosingMarks(bool wording)
{
    if (markCount() == 0)
        return true;
    const QString question = wording ? msg(3687) + QStringLiteral("\n\n") + msg(2101)
                                     : msg(3908) + QStringLiteral("\n\n") + msg(2102);
    return showMessage(question, MessageIcon::Question, msg(5306), MessageButtons::YesNo, 2) == MessageAnswer::Yes;
}

void ListGroupMatrix::RefreshSelectionTools()
{
    if (SearchMode == 2) {
        if (bar::Tool *tool = m_bar.tool(QStringLiteral("ID_CancelSelection")))
            tool->setEnabled(false);
        return;
    }
    if (bar::Tool *tool = m_bar.tool(QStringLiteral("ID_CancelSelection")))
        tool->setEnabled(markCount() > 0);
    const int row = m_list->currentRow();
    const QString mark = SharedModeEdit != 1 && row >= 0 && row < m_groups.size() ? listText(row + 1, kMark + 1).trimmed()
                                                                                  : QString();
    m_badge->setText(mark);
    m_badge->setVisible(!mark.isEmpty());
}

// --- Display modes and tools ---------------------------------------------------------------------

void ListGroupMatrix::setTool(const char *id, bool visible, bool enabled)
{
    if (bar::Tool *tool = m_bar.tool(QString::fromLatin1(id))) {
        tool->setVisible(visible);
        tool->setEnabled(enabled);
    }
}

void ListGroupMatrix::ApplyTheDisplayMode()
{
    dropRetrievedSheet();
    const bool edit = SharedModeEdit == 1, reduced = SharedModeEdit == 2;
    m_list->setColumnHidden(kMark, edit);
    m_list->setColumnHidden(kPrice, !edit);
    m_list->setColumnHidden(kIndex, true);
    m_list->setColumnHidden(6, true);
    m_list->setColumnHidden(kLock, !edit);
    m_list->setColumnHidden(kMarkOrder, true);
    if (reduced) {
        m_list->setColumnHidden(kName, SearchMode != 0);
        m_list->setColumnHidden(kReference, SearchMode == 0);
        m_list->setColumnHidden(kUnit, true);
    } else {
        m_list->setColumnHidden(kName, false);
        m_list->setColumnHidden(kReference, false);
        m_list->setColumnHidden(kUnit, false);
    }
    m_right->setVisible(!reduced);
    m_filter->setVisible(!reduced);
    // Edit mode takes the whole screen; the other modes come back to their size.
    const QSize screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableSize() : QSize(1280, 1024);
    m_state.splitter = splitterPositionForMode(m_state.splitter, SharedModeEdit);
    // The limits of the mode left must not hold the new size back.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (edit) {
        move(100 / kTwipsPerPixel, 1200 / kTwipsPerPixel);
        resize(screen.width() - 200 / kTwipsPerPixel, screen.height() - 1550 / kTwipsPerPixel);
        placeSplitter();
    } else if (reduced) {
        resize((SearchMode == 0 ? 4975 : 3350) / kTwipsPerPixel + 140 / kTwipsPerPixel, 5750 / kTwipsPerPixel);
    } else {
        resize(std::max(m_state.width, 12990) / kTwipsPerPixel, std::max(m_state.height, 7365) / kTwipsPerPixel);
        placeSplitter();
    }
    for (const char *id : {"ID_Reduced", "ID_Large", "ID_EditMode"}) {
        const int mode = qstrcmp(id, "ID_Reduced") == 0 ? 2 : (qstrcmp(id, "ID_Large") == 0 ? 0 : 1);
        if (bar::Tool *tool = m_bar.tool(QString::fromLatin1(id))) {
            tool->setChecked(mode == SharedModeEdit);
            tool->setEnabled(mode != SharedModeEdit);
        }
    }
    setWindowTitle(groupBrowserCaption(m_path, SharedModeEdit));
    applySizeLimits();
    // The view combo: shown in the large mode, hidden in the others (its
    // enabling follows the rules of EnableDisable).
    if (bar::Tool *viewWhat = m_bar.tool(QStringLiteral("ID_ViewWhat")))
        viewWhat->setVisible(SharedModeEdit == 0);
    viewWhatChosen(true);
    SetToolStates();
    RefreshSelectionTools();
    ReinitTimer10(); // an edited window never lets its database go
}

void ListGroupMatrix::applySizeLimits()
{
    if (m_collapsed)
        return;
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (SharedModeEdit == 0) {
        // The large mode keeps room for its list, its lines and its panel.
        setMinimumSize(12990 / kTwipsPerPixel, 7365 / kTwipsPerPixel);
    } else {
        // The reduced strip and the edit mode keep the size their mode gives them.
        setFixedSize(size());
    }
}

QString groupBrowserCaption(const QString &path, int mode)
{
    const QString file = FileNameOfPath(path), folder = FolderOfPath(path);
    if (mode == 2)
        return file;
    QString where = folder;
    // A long location keeps its start and its end, the file name whole.
    if (folder.size() + file.size() >= 51)
        where = folder.left(3) + QStringLiteral("...") + folder.right(std::max<qsizetype>(0, 47 - file.size()));
    return file + QStringLiteral(" - ") + where + QLatin1Char(' ') + msg(mode == 1 ? 885 : 498);
}

void ListGroupMatrix::viewWhatChosen(bool byCode)
{
    bar::Tool *tool = m_bar.tool(QStringLiteral("ID_ViewWhat"));
    if (!tool)
        return;
    const bool details = tool->listIndex() != 0;
    if (!byCode) {
        ReinitTimer10();
        m_state.linesOnly = !details;
    }
    m_details->setVisible(details && SharedModeEdit != 1);
    if (!byCode)
        m_focusTimer.start();
}

void ListGroupMatrix::showGroupDetails(const GroupRow *group)
{
    for (QLabel *label : m_detailLabels)
        label->clear();
    if (!group)
        return;
    m_detailLabels[0]->setText(group->name);
    m_detailLabels[1]->setText(group->reference);
    m_detailLabels[2]->setText(group->unit);
    m_detailLabels[3]->setText(group->price == 0 ? groupBrowserText(1140) : generalText(group->price));
}

void ListGroupMatrix::SetToolStates()
{
    const bool edit = SharedModeEdit == 1, reduced = SharedModeEdit == 2;
    const bool groups = !m_groups.isEmpty();
    const bool available = groups && m_shownGroupIndex > 0;
    setTool("ID_Base", true, !edit);
    setTool("ID_Reduce", !edit && !m_collapsed, true);
    setTool("ID_Ehance", m_collapsed && !m_disconnected, true);
    setTool("ID_Disconnected", m_disconnected, true);
    // A folder of the tree shows no group: nothing to make a new one beside.
    setTool("ID_NewGroup", !reduced, edit && !folderNodeSelected());
    setTool("ID_DuplicateGroup", !reduced, edit && available);
    setTool("ID_KillGroup", !reduced, edit && available);
    setTool("ID_KillArticles", edit, edit && available);
    // A look-up of the line's article, which changes nothing: browsing too.
    setTool("ID_FromBaseToGroup", !reduced, available);
    // The folders are written as the groups are: in edit mode, by the one writer.
    setTool("ID_EditTree", !reduced, edit && groups && SearchMode == 2 && m_database.hasTree());
    setTool("ID_ImportXLFrame", !reduced, !edit);
    setTool("ID_WholeExport", !reduced, groups);
    setTool("ID_ExportExcel", !reduced, available);
    setTool("ID_Optimize", !reduced, edit && groups);
    setTool("ID_CheckGroup", !reduced, available);
    const bool calculation = edit && available && hasCalculationSheet();
    // Any group shown in edit mode takes a calculation from a workbook.
    setTool("ID_ImportExcel", !reduced, edit && available);
    setTool("ID_CreateCalcul", edit, edit && available && !calculation);
    setTool("ID_KillCalcul", edit, calculation);
    setTool("ID_CalcEditor", !reduced, calculation || (!edit && m_retrieved && m_retrieved->group == m_shownGroupIndex));
    setTool("ID_Word", true, edit && groups);
    setTool("ID_KillWord", true, edit && groups);
    setTool("ID_Tree", true, groups);
    updateBookPages();
    setEditingToolStates(available);
    // A sheet taken back from an estimate is not the library's to edit.
    if (bar::Tool *tool = m_bar.tool(QStringLiteral("ID_EditMode")))
        tool->setEnabled(SharedModeEdit != 1 && !m_retrieved);
    Timer8_Timer();
    ApplyEnablingRules();
}

bool ListGroupMatrix::cellEditable(int index, int row, int column) const
{
    if (SharedModeEdit != 1)
        return false;
    if (index == 0)
        return row >= 0 && row < m_groups.size()
               && (column == kName || column == kReference || column == kUnit || column == kPrice || column == kLock);
    return m_shownGroupIndex > 0 && column >= 0 && column < kLineColumns - 1;
}

void ListGroupMatrix::SSActiveToolBars1_ToolClick(const QString &id)
{
    if (m_toolBusy)
        return;
    m_toolBusy = true;
    const auto is = [&](const char *name) { return id.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    // A shrunk or idle window comes back first.
    if (m_collapsed && !is("ID_Reduce")) {
        ExpandWindow();
        if (!m_database.isOpen()) {
            m_toolBusy = false;
            return;
        }
    }
    ReinitTimer10();
    // The commands that write the library or hand it to another program run
    // with the window disabled from start to end.
    std::optional<DisabledRun> disabledRun;
    for (const char *longCommand : {"ID_Word", "ID_WholeExport", "ID_ExportExcel", "ID_ImportExcel", "ID_CreateCalcul",
                                    "ID_KillCalcul", "ID_NewGroup", "ID_DuplicateGroup", "ID_KillGroup", "ID_ImportXLFrame"})
        if (is(longCommand))
            disabledRun.emplace(*this);
    if (is("ID_Ehance") || is("ID_Disconnected")) {
        // Nothing more: the window is back.
    } else if (is("ID_Base")) {
        changeDatabase();
    } else if (is("ID_Reduce")) {
        if (m_collapsed)
            ExpandWindow();
        else
            ReduceWindow();
    } else if (is("ID_InsertGroup") || is("ID_InsertGroupAndReplace")) {
        if (activeEstimateView() == EstimateView::Minute && SharedModeEdit != 1)
            InsertCurrentGroup(is("ID_InsertGroupAndReplace"));
    } else if (is("ID_CancelSelection")) {
        if (SearchMode != 2)
            ClearAllMarks();
    } else if (is("ID_Tree")) {
        if (!ConfirmLosingMarks(false)) {
            showListOrTree();
        } else if (SearchMode == 2) {
            SwitchSearchField();
        } else if (m_database.hasTree()) {
            SearchMode = 1;
            SwitchSearchField();
        } else {
            showMessage(msg(1407), MessageIcon::Exclamation, msg(5237));
            showListOrTree();
        }
    } else if (is("ID_EditTree")) {
        if (SearchMode == 2)
            EditGroupTree();
        else
            m_list->setFocus();
    } else if (is("ID_Large")) {
        changeMode(0);
    } else if (is("ID_Reduced")) {
        changeMode(2);
    } else if (is("ID_EditMode")) {
        changeMode(1);
    } else if (is("ID_NewGroup") || is("ID_DuplicateGroup")) {
        // Groups are made and removed in the list: the tree is left first.
        if (LeaveTreeForList())
            CreateGroup(is("ID_DuplicateGroup"));
    } else if (is("ID_KillGroup")) {
        if (LeaveTreeForList())
            DeleteCurrentGroup();
    } else if (is("ID_KillArticles")) {
        killCurrentLine();
    } else if (is("ID_Optimize")) {
        CompactGroupDatabase();
    } else if (is("ID_CheckGroup")) {
        CheckGroups();
    } else if (is("ID_ExportExcel")) {
        OpenGroupSheetInExcel();
    } else if (is("ID_ImportExcel")) {
        ImportGroupSheetFromExcel();
    } else if (is("ID_CreateCalcul")) {
        CreateCalculationSheet();
    } else if (is("ID_CalcEditor")) {
        EditCalculationSheet();
    } else if (is("ID_KillCalcul")) {
        KillCalculationSheet();
    } else if (is("ID_Word")) {
        OpenGroupWordText();
    } else if (is("ID_KillWord")) {
        KillGroupWordText();
    } else if (is("ID_FromBaseToGroup")) {
        RetrieveLineArticle();
    } else if (is("ID_ImportXLFrame")) {
        ImportGroupList();
    } else if (runEditingTool(id)) {
        // A tool of the band "Editing".
    } else if (is("ID_WholeExport")) {
        QList<GroupSheetRow> rows;
        for (int row = 0; row < m_groups.size(); ++row) {
            const GroupRow &group = m_groups.at(row);
            rows.append({ValueOfLocalNumber(listText(row + 1, kMark + 1)) != 0, group.name, group.reference, group.unit,
                         group.price, group.index});
        }
        ShowGroupSheetExport(m_path, rows, this);
    } else {
        bar::Tool *tool = m_bar.tool(id);
        ShowCommandNotAvailable(tool ? tool->caption() : id);
    }
    m_toolBusy = false;
}

void ListGroupMatrix::SplitterMoved(int position)
{
    if (SharedModeEdit == 2)
        return;
    const int dropped = position * kTwipsPerPixel;
    m_state.splitter = splitterPositionForMode(dropped, SharedModeEdit);
    if (m_state.splitter != dropped)
        placeSplitter();
}

void ListGroupMatrix::placeSplitter()
{
    // The window's new size first, so that the lines take what is left.
    if (QLayout *layout = centralWidget() ? centralWidget()->layout() : nullptr)
        layout->activate();
    const QList<int> sizes = m_splitter->sizes();
    const int total = std::max(sizes.value(0) + sizes.value(1), m_splitter->width() - m_splitter->handleWidth());
    const int list = m_state.splitter / kTwipsPerPixel;
    const QSignalBlocker blocker(m_splitter);
    m_splitter->setSizes({list, std::max(1, total - list)});
}

void ListGroupMatrix::changeMode(int mode)
{
    if (mode == SharedModeEdit)
        return;
    if (SharedModeEdit == 0) {
        m_state.width = std::max(width() * kTwipsPerPixel, 12990);
        m_state.height = std::max(height() * kTwipsPerPixel, 7365);
    }
    {
        DisabledRun switching(*this);
        if (mode == 1) {
            if (ReopenGroupDatabase(true)) {
                ApplyTheDisplayMode(); // the tools back as they were
                return;
            }
        } else {
            if (RecordTheCurrentGroupShown()) {
                ApplyTheDisplayMode(); // still editing the lines that could not be saved
                return;
            }
            if (SharedModeEdit == 1)
                ReopenGroupDatabase(false);
        }
        SharedModeEdit = mode;
        FillInTheGroupBook();
        ApplyTheDisplayMode();
    }
    m_list->setFocus();
}

bool ListGroupMatrix::ReopenGroupDatabase(bool forWriting)
{
    QString error;
    if (forWriting) {
        for (int slot = 0; slot <= GroupWindowRegistry.upperBound(); ++slot) {
            ListGroupMatrix *other = groupBrowser(slot);
            if (other && other != this && other->TheDatabaseIsOpenForWrite()
                && other->ZeFullBaseName.trimmed().compare(ZeFullBaseName.trimmed(), Qt::CaseInsensitive) == 0) {
                showMessage(msg(7591), MessageIcon::Exclamation, msg(841));
                return true;
            }
        }
        if (GetUserRights(FolderOfPath(m_path), QStringLiteral("GROUPS")).compare(QLatin1String("RW"), Qt::CaseInsensitive) != 0) {
            showMessage(msg(6916) + QStringLiteral("\n\n") + msg(1737), MessageIcon::Exclamation, msg(4320));
            return true;
        }
        m_database.close();
        int number = 0;
        if (m_database.open(m_path, error, true, &number))
            return false;
        if (number == db::engine::kOpenedExclusively)
            showMessage(msg(7591), MessageIcon::Exclamation, msg(841));
        else
            showMessage(msg(3275) + QStringLiteral("\n\n") + msg(5716), MessageIcon::Exclamation, msg(841));
    }
    m_database.close();
    if (!m_database.open(m_path, error)) {
        showMessage(groupBrowserText(3483) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(843));
        closeNow();
    }
    return forWriting;
}

// --- Editing -----------------------------------------------------------------------------------

void ListGroupMatrix::listCellCommitted(QTableWidgetItem *item)
{
    if (m_filling || !item)
        return;
    const int row = item->row(), column = item->column();
    const QString old = item->data(Qt::UserRole).toString();
    const auto restore = [&] {
        const QSignalBlocker blocker(m_list);
        item->setText(old);
    };
    const auto keep = [&](const QString &text) {
        const QSignalBlocker blocker(m_list);
        item->setText(text);
        item->setData(Qt::UserRole, text);
    };
    if (SharedModeEdit != 1 || row >= m_groups.size() || !cellEditable(0, row, column)) {
        restore();
        return;
    }
    GroupRow &group = m_groups[row];
    QString error;
    switch (column) {
    case kName:
    case kReference: {
        const bool name = column == kName;
        const QString typed = QuotesToApostrophes(item->text().trimmed().left(name ? 254 : 20));
        const QString other = listText(row + 1, (name ? kReference : kName) + 1).trimmed();
        if (typed.isEmpty() && other.isEmpty()) {
            showMessage(msg(6516), MessageIcon::Exclamation, msg(3301));
            restore();
            return;
        }
        const GroupField field = name ? GroupField::Name : GroupField::Reference;
        if (m_database.otherGroupWith(field, typed, group.index) != 0) {
            showMessage(msg(name ? 6522 : 6521) + QStringLiteral(" \n\n") + typed + QStringLiteral("\n\n") + msg(2712),
                        MessageIcon::Exclamation, msg(name ? 4451 : 5728));
            restore();
            return;
        }
        if (!m_database.setField(group.index, field, typed, error)) {
            showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
            restore();
            return;
        }
        (name ? group.name : group.reference) = typed;
        TreeNeedsRebuild = true;
        if ((name && SearchMode == 0) || (!name && SearchMode != 0))
            m_searchKeys[row] = typed;
        keep(typed);
        if (name && m_shownGroupIndex == group.index)
            m_linesTitle->setText(groupBrowserText(4507) + QStringLiteral(" : ") + typed);
        return;
    }
    case kUnit: {
        const QString typed = QuotesToApostrophes(item->text().trimmed().left(20));
        if (m_database.setField(group.index, GroupField::Unit, typed, error)) {
            group.unit = typed;
            keep(typed);
        } else {
            showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
            restore();
        }
        return;
    }
    case kPrice: {
        const QString typed = item->text().trimmed();
        const std::optional<double> price = typed.isEmpty() ? std::optional<double>(0.0) : typedGroupNumber(typed);
        if (!price) {
            showMessage(msg(5570), MessageIcon::Critical);
            restore();
            return;
        }
        if (m_database.setField(group.index, GroupField::Price, *price, error)) {
            group.price = *price;
            keep(priceText(*price));
        } else {
            showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
            restore();
        }
        return;
    }
    case kLock: {
        const QString typed = item->text().trimmed().toUpper();
        const bool free = typed == QLatin1String("0") || isNoWord(typed, groupBrowserText(5030));
        // An older table without the lock: the group stays free unless the
        // user has the lock added.
        if (!m_database.hasLockField() && (free || !AddMissingGroupFields())) {
            keep(groupBrowserText(5030));
            return;
        }
        if (m_database.setField(group.index, GroupField::Lock, db::Value(qint64(free ? 0 : 1)), error)) {
            group.locked = !free;
            keep(groupBrowserText(free ? 5030 : 5171));
        } else {
            restore();
        }
        return;
    }
    default: restore(); return;
    }
}

bool ListGroupMatrix::AddMissingGroupFields()
{
    if (!m_database.lacksGroupFields())
        return true;
    if (!m_database.isOpenForWriting()) {
        QApplication::beep();
        return false;
    }
    const QString question = msg(3788) + QLatin1Char('\n') + msg(5992) + QLatin1Char('\n') + msg(4564)
                             + QStringLiteral("\n\n") + msg(6825);
    if (showMessage(question, MessageIcon::Question, msg(1453), MessageButtons::YesNo) != MessageAnswer::Yes)
        return false;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool added = m_database.addMissingGroupFields(error);
    QApplication::restoreOverrideCursor();
    if (!added) {
        showMessage(error, MessageIcon::Critical, msg(2754));
        return false;
    }
    showMessage(msg(3971), MessageIcon::Information);
    SetToolStates();
    return true;
}

void ListGroupMatrix::lineCellCommitted(QTableWidgetItem *item)
{
    if (m_filling || !item)
        return;
    const int row = item->row(), column = item->column() + 1;
    const QString old = item->data(Qt::UserRole).toString();
    const QSignalBlocker blocker(m_lines);
    if (SharedModeEdit != 1) {
        item->setText(old);
        return;
    }
    const bool groupLine = lineText(row + 1, 8).contains(QLatin1String(".GRP"), Qt::CaseInsensitive);
    const TypedCell typed = typedLineCell(column, item->text(), groupLine, groupBrowserText(5171), groupBrowserText(5030));
    if (typed.refusal != 0) {
        showMessage(msg(typed.refusal), typed.refusal == 1446 ? MessageIcon::Exclamation : MessageIcon::Critical);
        item->setText(old);
        return;
    }
    item->setText(typed.text);
    item->setData(Qt::UserRole, typed.text);
    BooklWasChanged = true;
    lineEditCommitted();
    // A line typed on the last row: a new empty row follows it.
    if (row == m_lines->rowCount() - 1 && !typed.text.trimmed().isEmpty())
        addEmptyLineRow();
}

void ListGroupMatrix::addEmptyLineRow()
{
    const int row = m_lines->rowCount();
    m_lines->insertRow(row);
}

bool ListGroupMatrix::RecordTheCurrentGroupShown()
{
    // The calculation page's sheet gives the lines: kept first, it leaves
    // nothing of the grid to record.
    if (calculationPageShown())
        return !keepCalculationPage();
    if (SharedModeEdit != 1 || !BooklWasChanged || m_shownGroupIndex <= 0)
        return false;
    m_lines->finishEdit();
    QList<GroupLine> lines;
    QList<int> gridRows; // the row of the grid each line comes from
    bool dropped = false;
    const QString no = groupBrowserText(5030);
    for (int row = 0; row < m_lines->rowCount(); ++row) {
        QStringList cells;
        for (int column = 1; column <= kLineColumns; ++column)
            cells << lineText(row + 1, column);
        if (std::optional<GroupLine> line = savedGroupLine(cells, no)) {
            lines << *line;
            gridRows << row;
        } else if (row != m_lines->rowCount() - 1) {
            dropped = true;
        }
    }
    QString error;
    const bool saved = IntelliGroup ? recordSheetLines(lines, gridRows, error)
                                    : m_database.saveLines(m_shownGroupIndex, lines, error);
    if (!saved) {
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        return true;
    }
    BooklWasChanged = false;
    Q_UNUSED(dropped);
    return false;
}

void ListGroupMatrix::selectGroup(qint32 index)
{
    for (int row = 0; row < m_groups.size(); ++row)
        if (m_groups[row].index == index) {
            m_list->setRowHidden(row, false);
            m_list->setCurrentCell(row, kName);
            m_list->scrollToItem(m_list->item(row, kName));
            return;
        }
}

void ListGroupMatrix::returnToShownGroup()
{
    {
        const QScopedValueRollback<bool> filling(m_filling, true);
        for (int row = 0; row < m_groups.size(); ++row)
            if (m_groups[row].index == m_shownGroupIndex) {
                m_list->setCurrentCell(row, kName);
                if (!m_searchDriven) {
                    m_search->setText(listText(row + 1, SearchMode == 0 ? kName + 1 : kReference + 1));
                    m_search->selectAll();
                }
                break;
            }
        if (SearchMode == 2)
            selectTreeGroup(m_shownGroupIndex);
    }
    RefreshSelectionTools();
}

void ListGroupMatrix::CreateGroup(bool duplicate)
{
    if (SharedModeEdit != 1)
        return;
    // Lines that could not be saved keep the user on their group.
    if (RecordTheCurrentGroupShown())
        return;
    // A new group still bearing its first name is named first.
    const QString firstName = msg(5062).trimmed().isEmpty() ? msg(5040) : msg(5062);
    for (int row = 0; row < m_groups.size(); ++row)
        if (m_groups[row].name.trimmed().compare(firstName.trimmed(), Qt::CaseInsensitive) == 0) {
            selectGroup(m_groups[row].index);
            showMessage(msg(6536), MessageIcon::Exclamation, msg(3056));
            return;
        }
    const qint32 source = duplicate ? m_shownGroupIndex : 0;
    if (duplicate && source <= 0)
        return;
    qint32 created = 0;
    QString error;
    if (!m_database.createGroup(firstName, source, created, error)) {
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        return;
    }
    m_shownGroupIndex = created;
    TreeNeedsRebuild = true;
    FillInTheGroupBook();
    selectGroup(created);
    m_list->setCurrentCell(m_list->currentRow(), kName);
    m_list->setFocus();
}

void ListGroupMatrix::DeleteCurrentGroup()
{
    const int row = m_list->currentRow();
    if (SharedModeEdit != 1 || row < 0 || row >= m_groups.size()) {
        QApplication::beep();
        return;
    }
    const GroupRow group = m_groups[row];
    const QString question = msg(2634) + QLatin1Char(' ') + group.name + QStringLiteral(" / ") + group.reference
                             + QStringLiteral(" ?");
    if (showMessage(question, MessageIcon::Question, msg(2147), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
        return;
    const qint32 next = row + 1 < m_groups.size() ? m_groups[row + 1].index : 0;
    QString error;
    BooklWasChanged = false; // its lines go with it
    if (!m_database.deleteGroup(group.index, error)) {
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        return;
    }
    m_shownGroupIndex = next;
    TreeNeedsRebuild = true;
    FillInTheGroupBook();
    if (next != 0)
        selectGroup(next);
}

void ListGroupMatrix::killCurrentLine()
{
    if (SharedModeEdit != 1)
        return;
    const QList<QTableWidgetSelectionRange> ranges = m_lines->selectedRanges();
    for (const QTableWidgetSelectionRange &range : ranges)
        if (range.rowCount() > 1 || ranges.size() > 1) {
            showMessage(msg(5942), MessageIcon::Exclamation, msg(5927));
            return;
        }
    const int row = m_lines->currentRow();
    if (row < 0)
        return;
    SetUndoPoint(QString());
    m_lines->removeRow(row);
    if (m_lines->rowCount() < 1)
        addEmptyLineRow();
    BooklWasChanged = true;
    m_lines->setFocus();
}

// --- Another database in this window ---------------------------------------------------------------

void ListGroupMatrix::changeDatabase()
{
    if (SharedModeEdit == 1) {
        m_list->setFocus();
        return;
    }
    ChooserKind = QStringLiteral("GRP");
    {
        GetDataF chooser(this);
        chooser.exec();
    }
    if (DialogAnswer.isEmpty() || DialogAnswer2.isEmpty())
        return;
    const QString path = withSlash(DialogAnswer2) + DialogAnswer;
    const int folder = std::clamp(DialogAnswer3.toInt(), 1, 10);
    if (ProperCase(path.trimmed()).compare(ZeFullBaseName, Qt::CaseInsensitive) == 0) {
        QApplication::beep();
        showMessage(msg(3749) + QLatin1Char(' ') + FileNameOfPath(path) + QLatin1Char(' ') + msg(2581),
                    MessageIcon::Exclamation, msg(1218));
        return;
    }
    for (int slot = 0; slot <= GroupWindowRegistry.upperBound(); ++slot) {
        ListGroupMatrix *other = groupBrowser(slot);
        if (!other || other == this || other->ZeFullBaseName.compare(ProperCase(path.trimmed()), Qt::CaseInsensitive) != 0)
            continue;
        other->raise();
        QApplication::beep();
        const QString question = msg(3749) + QLatin1Char(' ') + FileNameOfPath(path) + QLatin1Char(' ') + msg(2582)
                                 + QStringLiteral("\r\r") + msg(6071);
        if (showMessage(question, MessageIcon::Question, msg(1218), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            return;
        break;
    }
    GroupDatabase chosen;
    QString error;
    if (!chosen.open(path, error)) {
        showMessage(groupBrowserText(3483) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(843));
        return;
    }
    chosen.close();
    std::optional<DisabledRun> changing(std::in_place, *this);
    if (RecordTheCurrentGroupShown())
        return;
    saveState();
    m_database.close();
    m_path = path.trimmed();
    MyPathNum = folder;
    ZeFullBaseName = ProperCase(m_path);
    const QSize screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->size() : QSize(1280, 1024);
    m_state = readGroupBrowserState(groupStateFileName(m_path, MyPathNum), screen.width() * kTwipsPerPixel,
                                    screen.height() * kTwipsPerPixel);
    applyInsertionOptions();
    if (!m_database.open(m_path, error)) {
        showMessage(groupBrowserText(3483) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(843));
        QTimer::singleShot(0, this, &ListGroupMatrix::closeNow);
        return;
    }
    SearchMode = std::clamp(m_state.searchMode, 0, 2);
    if (SearchMode == 2 && !m_database.hasTree())
        SearchMode = 0;
    m_shownGroupIndex = 0;
    ActiveFilter.clear();
    TreeNeedsRebuild = true;
    fillAndShowLibrary();
    changing.reset();
    m_list->setFocus();
}

// --- Inactivity ----------------------------------------------------------------------------------

void ListGroupMatrix::fillAndShowLibrary()
{
    applyOrderCaptions();
    LoadFilterList();
    FillInTheGroupBook();
    if (SearchMode == 2) {
        BuildGroupTree();
        if (!m_treeItems.isEmpty())
            m_tree->setCurrentItem(m_treeItems.first());
    }
    showListOrTree();
    ApplyTheDisplayMode();
}

void ListGroupMatrix::ReinitTimer10()
{
    m_clock.restart();
    if (!m_loadFailed && !m_closing && SharedModeEdit != 1)
        m_inactivityTimer.start();
    else
        m_inactivityTimer.stop();
}

void ListGroupMatrix::Timer10_Timer()
{
    // A window busy with an operation (waiting for an answer, say) is not idle.
    if (WindowDisabled) {
        m_clock.restart();
        return;
    }
    switch (m_clock.tick(m_collapsed, m_disconnected, SharedModeEdit == 1)) {
    case InactivityClock::Step::None: break;
    case InactivityClock::Step::Stop: m_inactivityTimer.stop(); break;
    case InactivityClock::Step::Reduce: ReduceWindow(); break;
    case InactivityClock::Step::Disconnect:
        // The database is let go; the next click opens it again.
        m_inactivityTimer.stop();
        // Lines the database refuses keep it open: the user's next action
        // starts the count again.
        if (RecordTheCurrentGroupShown())
            return;
        m_database.close();
        m_disconnected = true;
        SetToolStates();
        break;
    }
}

void ListGroupMatrix::ReduceWindow()
{
    if (SharedModeEdit == 1)
        return;
    if (!m_collapsed)
        m_sizeBeforeCollapse = size();
    m_collapsed = true;
    centralWidget()->hide();
    int barHeight = 0;
    for (QToolBar *band : findChildren<QToolBar *>())
        barHeight = std::max(barHeight, band->sizeHint().height());
    setMinimumSize(0, 0);
    resize(width(), std::max(24, barHeight));
    SetToolStates();
    m_clock.restart();
    m_inactivityTimer.start();
}

void ListGroupMatrix::ExpandWindow()
{
    m_inactivityTimer.stop();
    if (!m_collapsed)
        return;
    m_collapsed = false;
    if (m_disconnected) {
        m_disconnected = false;
        QString error;
        if (!m_database.open(m_path, error)) {
            showMessage(groupBrowserText(3483) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(843));
            QTimer::singleShot(0, this, &ListGroupMatrix::closeNow);
            return;
        }
        TreeNeedsRebuild = true;
        FillInTheGroupBook();
        if (SearchMode == 2) {
            BuildGroupTree();
            selectTreeGroup(m_shownGroupIndex);
        }
    }
    centralWidget()->show();
    if (m_sizeBeforeCollapse.isValid())
        resize(m_sizeBeforeCollapse);
    applySizeLimits();
    SetToolStates();
    ReinitTimer10();
}

// --- The tree editor ----------------------------------------------------------------------------

namespace {

// The folders of the browser's group database, for the tree editor.
class GroupTreeStore : public TreeStore
{
public:
    explicit GroupTreeStore(GroupDatabase &database) : m_database(database) {}
    bool groups() const override { return true; }
    QList<TreeEntry> entries() override
    {
        QList<TreeEntry> rows;
        for (const auto &[reference, name] : m_database.treeFolders())
            rows.append({reference, name});
        return rows;
    }
    bool replace(const QList<TreeEntry> &entries, int, QString &error) override
    {
        QList<QPair<QString, QString>> rows;
        rows.reserve(entries.size());
        for (const TreeEntry &entry : entries)
            rows.append({entry.code, entry.text});
        return m_database.replaceTreeFolders(rows, error);
    }

private:
    GroupDatabase &m_database;
};

} // namespace

void ListGroupMatrix::EditGroupTree()
{
    if (GetUserRights(FolderOfPath(m_path), QStringLiteral("GROUPS")).compare(QLatin1String("RW"), Qt::CaseInsensitive)
        != 0) {
        showMessage(msg(3281), MessageIcon::Exclamation, msg(2248));
        m_tree->setFocus();
        return;
    }
    if (RecordTheCurrentGroupShown())
        return;
    HandOverText = QStringLiteral("GROUPS");
    DialogAnswer.clear();
    {
        GroupTreeStore store(m_database);
        EditTheTree editor(store, this);
        editor.exec();
    }
    HandOverText.clear();
    if (!DialogAnswer.isEmpty()) {
        TreeNeedsRebuild = true;
        BuildGroupTree();
    }
    showListOrTree();
    ApplyTheDisplayMode();
    DialogAnswer.clear();
    m_tree->setFocus();
}

// --- Compaction ----------------------------------------------------------------------------------

bool ListGroupMatrix::CheckFullRights(bool noMessage)
{
    const bool rights =
        GetUserRights(FolderOfPath(m_path), QStringLiteral("GROUPS")).compare(QLatin1String("RW"), Qt::CaseInsensitive) == 0;
    if (rights && m_database.isOpenForWriting())
        return true;
    if (!noMessage)
        showMessage(msg(6930), MessageIcon::Exclamation, msg(4738));
    return false;
}

void ListGroupMatrix::CompactGroupDatabase()
{
    if (!CheckFullRights(false)) {
        m_list->setFocus();
        return;
    }
    std::optional<DisabledRun> compacting(std::in_place, *this);
    if (RecordTheCurrentGroupShown())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_database.close();
    const qint64 before = QFileInfo(m_path).size();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh.mm.ss"));
    const QString keptBase = FolderOfPath(m_path) + msg(984) + QLatin1Char(' ') + FileNameOfPath(m_path)
                             + QLatin1Char(' ') + msg(1197) + QLatin1Char(' ') + stamp;
    QString kept = keptBase + QStringLiteral(".grp");
    for (int n = 2; QFile::exists(kept); ++n) // two compactions within one second
        kept = keptBase + QStringLiteral(" (%1).grp").arg(n);
    bool compacted = false;
    try {
        // The file is held exclusively throughout and renamed only once the
        // compacted copy is whole: a failure leaves it as it was, under its name.
        db::Workspace::compactInPlace(m_path, kept);
        compacted = true;
    } catch (const db::Error &failure) {
        QApplication::restoreOverrideCursor();
        const bool inUse = failure.number() == db::engine::kFileInUse || failure.number() == db::engine::kOpenedExclusively;
        showMessage(msg(inUse ? 3363 : 4258) + QStringLiteral("\r\r") + msg(2538) + QLatin1Char(' ')
                        + QStringLiteral("%1").arg(failure.number(), 6, 10, QLatin1Char('0')) + QLatin1Char('\r')
                        + failure.description(),
                    MessageIcon::Critical);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QApplication::restoreOverrideCursor();
    if (compacted) {
        const qint64 after = QFileInfo(m_path).size();
        const double saving = before > 0 ? double(before - after) / double(before) * 100 : 0;
        const QString question = msg(3740) + QLatin1Char(' ') + msg(3959) + QLatin1Char(' ')
                                 + DotToDecimalSeparator(QString::number(saving, 'f', 2)) + QStringLiteral("%.\r\r")
                                 + msg(6725) + QLatin1Char(' ') + FileNameOfPath(kept) + QStringLiteral("\r\r") + msg(2110);
        if (showMessage(question, MessageIcon::Question, msg(1717), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            QFile::remove(kept);
    }
    // Shown again for browsing.
    QString error;
    SharedModeEdit = 0;
    if (!m_database.open(m_path, error)) {
        showMessage(groupBrowserText(3483) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(843));
        closeNow();
        return;
    }
    FillInTheGroupBook();
    ApplyTheDisplayMode();
    compacting.reset();
    m_list->setFocus();
}

// --- Groups into a group ---------------------------------------------------------------------

namespace {

// The group browser whose list or tree a drag carries, else null.
ListGroupMatrix *draggedGroups(const QMimeData *data)
{
    QWidget *dragged = sheet::controlDragSource(data);
    for (QWidget *widget = dragged; widget; widget = widget->parentWidget())
        if (auto *browser = qobject_cast<ListGroupMatrix *>(widget))
            return dragged == &browser->groupList() || dragged == &browser->groupTree() ? browser : nullptr;
    return nullptr;
}

} // namespace

namespace {

// Whether a drag carries an article browser's grid.
bool draggedArticles(const QMimeData *data)
{
    QWidget *dragged = sheet::controlDragSource(data);
    const ArticleBrowserServices &services = articleBrowserServices();
    return dragged && services.isArticleGrid && services.isArticleGrid(dragged);
}

} // namespace

void GroupGrid::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void GroupGrid::dragMoveEvent(QDragMoveEvent *event)
{
    const bool groups = draggedGroups(event->mimeData()) != nullptr;
    // The drop marker shows where the lines open; the pointer says whether
    // the drag can drop here.
    if (m_index == 1 && (groups || draggedArticles(event->mimeData()))
        && m_browser.linesDragOver(event->position().toPoint(), groups) >= 0) {
        event->acceptProposedAction();
    } else {
        if (m_index == 1)
            m_browser.hideDropMarker();
        event->ignore();
    }
}

void GroupGrid::dragLeaveEvent(QDragLeaveEvent *event)
{
    // The drag went elsewhere or was given up: no marker is left behind.
    if (m_index == 1)
        m_browser.hideDropMarker();
    QTableWidget::dragLeaveEvent(event);
}

void GroupGrid::dropEvent(QDropEvent *event)
{
    ListGroupMatrix *source = draggedGroups(event->mimeData());
    const bool articles = !source && draggedArticles(event->mimeData());
    if (m_index != 1 || (!source && !articles)) {
        event->ignore();
        return;
    }
    // Where the marker stood: after the row under the pointer, before it near
    // the top of the grid; below the rows, after the last line.
    const int row = m_browser.linesDragOver(event->position().toPoint(), source != nullptr);
    m_browser.hideDropMarker();
    if (row < 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    finishEdit();
    // The window receiving the drop is disabled while the lines are written
    // (its command bar left as it is, so that it does not flicker).
    ListGroupMatrix::DisabledRun dropping(m_browser, true);
    if (source) {
        source->InsertGroupInGroup(m_browser.MyID, row);
        return;
    }
    if (const ArticleBrowserServices &services = articleBrowserServices(); services.insertArticles)
        services.insertArticles(sheet::controlDragSource(event->mimeData()), m_browser.MyID, row);
}

void ListGroupMatrix::InsertGroupInGroup(int targetSlot, int dropRow)
{
    ListGroupMatrix *target = groupBrowser(targetSlot);
    if (!target)
        return;
    target->raise();
    target->activateWindow();
    if (target->SharedModeEdit != 1) {
        showMessage(msg(5314), MessageIcon::Exclamation, msg(1220));
        return;
    }
    if (target->m_groups.isEmpty()) {
        showMessage(msg(3764), MessageIcon::Critical, msg(1234));
        return;
    }
    if (target->m_shownGroupIndex <= 0) {
        QApplication::beep();
        return;
    }
    const auto plain = [](const QString &text, int defaultMessage) {
        return text.trimmed().compare(msg(defaultMessage).trimmed(), Qt::CaseInsensitive) == 0 ? QString() : text.trimmed();
    };
    QList<GroupLineToInsert> lines;
    const QString separator = decimalSeparator();
    if (SearchMode == 2) {
        const int node = int(m_treeItems.indexOf(m_tree->currentItem()));
        if (node < 0 || m_treeNodes[node].folder) {
            QApplication::beep();
            return;
        }
        QString typed = m_badge->text().trimmed();
        if (typed.endsWith(separator))
            typed.chop(separator.size());
        const std::optional<double> quantity = typed.isEmpty() ? std::optional<double>(1.0) : typedGroupNumber(typed);
        if (!quantity) {
            showMessage(msg(3931) + QLatin1Char(' ') + typed + QLatin1Char(' ') + msg(526), MessageIcon::Critical);
            return;
        }
        lines << GroupLineToInsert{*quantity, plain(m_treeNodes[node].name, 5040), plain(m_treeNodes[node].reference, 5041)};
        m_badge->clear();
        m_badge->hide();
    } else {
        // The marked groups in the order they were marked.
        QList<std::pair<int, int>> marked; // marking number, row
        for (int row = 0; row < m_groups.size(); ++row) {
            QString mark = listText(row + 1, kMark + 1).trimmed();
            if (mark.isEmpty())
                continue;
            if (mark.endsWith(separator)) {
                mark.chop(separator.size());
                const QSignalBlocker blocker(m_list);
                m_list->item(row, kMark)->setText(mark);
            }
            if (!typedGroupNumber(mark)) {
                moveToRow(row);
                showMessage(msg(6844) + QLatin1Char(' ') + mark + QLatin1Char(' ') + msg(531) + QStringLiteral("\n\n")
                                + m_groups[row].name,
                            MessageIcon::Critical);
                return;
            }
            marked << std::pair{listText(row + 1, kMarkOrder + 1).toInt(), row};
        }
        std::stable_sort(marked.begin(), marked.end());
        for (const auto &[order, row] : marked)
            lines << GroupLineToInsert{*typedGroupNumber(listText(row + 1, kMark + 1)), plain(m_groups[row].name, 5040),
                                       plain(m_groups[row].reference, 5041)};
    }
    target->insertGroupLines(dropRow, lines, MyPathNum, FileNameOfPath(m_path));
    if (SearchMode != 2)
        ClearAllMarks();
}

void ListGroupMatrix::insertGroupLines(int after, const QList<GroupLineToInsert> &lines, int sourceFolder,
                                       const QString &sourceFile)
{
    const QSignalBlocker blocker(m_lines);
    int row = std::clamp(after, 0, m_lines->rowCount());
    for (const GroupLineToInsert &line : lines) {
        m_lines->insertRow(row);
        const QString cells[] = {DotToDecimalSeparator(NumberTextNoTrailingZeros(line.quantity)), line.name, line.reference,
                                 msg(3054), msg(3054), msg(3054),
                                 QStringLiteral("%1").arg(sourceFolder, 2, 10, QLatin1Char('0')), sourceFile, QString()};
        for (int column = 0; column < 9; ++column)
            m_lines->setItem(row, column, cell(cells[column], column == 0 || column >= 6 ? Qt::AlignCenter
                                                                                           : Qt::AlignLeft | Qt::AlignVCenter));
        ++row;
    }
    for (int column = 1; column <= 5; ++column)
        m_lines->resizeColumnToContents(column);
    BooklWasChanged = true;
    RecordTheCurrentGroupShown();
}

// --- Group check -------------------------------------------------------------------------------

void ListGroupMatrix::showCheckPanel(const QString &title, bool stoppable)
{
    if (!m_checkPanel) {
        m_checkPanel = new QFrame(this);
        m_checkPanel->setObjectName(QStringLiteral("SSPanel1"));
        m_checkPanel->setFrameShape(QFrame::Panel);
        m_checkPanel->setFrameShadow(QFrame::Raised);
        m_checkPanel->setAutoFillBackground(true);
        auto *box = new QVBoxLayout(m_checkPanel);
        m_checkTitle = new QLabel(m_checkPanel);
        m_checkTitle->setObjectName(QStringLiteral("Label31"));
        m_checkTitle->setAlignment(Qt::AlignCenter);
        QFont bold = m_checkTitle->font();
        bold.setBold(true);
        m_checkTitle->setFont(bold);
        m_checkedGroup = new QLabel(m_checkPanel);
        m_checkedGroup->setObjectName(QStringLiteral("Label30"));
        m_checkedGroup->setAlignment(Qt::AlignCenter);
        m_stopCheck = new QPushButton(m_checkPanel);
        m_stopCheck->setObjectName(QStringLiteral("Command1"));
        box->addWidget(m_checkTitle);
        box->addWidget(m_checkedGroup, 1);
        box->addWidget(m_stopCheck, 0, Qt::AlignCenter);
        // Stop: the group being checked is finished, then the walk ends.
        connect(m_stopCheck, &QPushButton::clicked, this, [this] {
            m_stopCheck->setEnabled(false);
            m_stopCheck->setText(msg(148));
            StopRequested = true;
        });
    }
    StopRequested = false;
    m_checkTitle->setText(title);
    m_checkedGroup->clear();
    m_stopCheck->setText(msg(151));
    m_stopCheck->setEnabled(stoppable);
    m_stopCheck->setVisible(stoppable);
    const QSize size(std::min(width() - 20, 6000 / kTwipsPerPixel), (stoppable ? 2535 : 1935) / kTwipsPerPixel);
    m_checkPanel->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                              size.height());
    m_checkPanel->show();
    m_checkPanel->raise();
    m_checkPanel->setFocus();
}

void ListGroupMatrix::CheckGroups()
{
    if (SearchMode == 2) {
        if (showMessage(msg(4068) + QStringLiteral("\r\r") + msg(6078), MessageIcon::Question, msg(1539),
                        MessageButtons::YesNo)
            != MessageAnswer::Yes) {
            m_tree->setFocus();
            return;
        }
        SearchMode = 1; // the names come after the tree
        SwitchSearchField();
    }
    const MessageAnswer which = showMessage(msg(6940) + QStringLiteral("\r\r") + msg(6781), MessageIcon::Question,
                                            msg(1755), MessageButtons::YesNoCancel, 2);
    if (which == MessageAnswer::Cancel) {
        m_list->setFocus();
        return;
    }
    std::optional<DisabledRun> checking(std::in_place, *this);
    if (RecordTheCurrentGroupShown())
        return;
    const QString report = TempPath + QStringLiteral("UDTERROR.TMP");
    if (QFileInfo::exists(report) && !QFile::remove(report)) {
        showMessage(msg(3434) + QLatin1Char(' ') + report, MessageIcon::Critical);
        return;
    }
    const bool every = which == MessageAnswer::Yes;
    QList<int> rows;
    if (every) {
        for (int row = 0; row < m_groups.size(); ++row)
            rows << row;
    } else if (m_list->currentRow() >= 0 && m_list->currentRow() < m_groups.size()) {
        rows << m_list->currentRow();
    }
    showCheckPanel(msg(every ? 977 : 979), every);
    const int shownRow = m_list->currentRow();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QByteArray text;
    bool errors = false, stopped = false;
    for (const int row : rows) {
        if (StopRequested) {
            text += msg(5497).toUtf8() + "\r\n";
            stopped = true;
            break;
        }
        // The list follows the check: the group checked is the current one.
        if (every) {
            const QScopedValueRollback<bool> driven(m_searchDriven, true);
            m_list->setCurrentCell(row, kName);
        }
        const GroupRow &group = m_groups[row];
        m_checkedGroup->setText(msg(4443) + QLatin1Char(' ') + group.name + QStringLiteral("\r\n") + msg(5722)
                                + QLatin1Char(' ') + group.reference);
        // The panel painted and the stop button heard between two groups.
        QCoreApplication::processEvents();
        text += "\r\n" + (group.reference.toUpper() + QStringLiteral(" / ") + group.name.toUpper()).toUtf8() + "\r\n\r\n";
        QList<TransferRecord> records;
        QStringList problems;
        GroupTransferRequest request{m_path, MyPathNum, group, 0, activeTransferPricing()};
        request.matchKeys = matchKeys();
        // An IntelliGroup is checked on every line of its sheet.
        std::optional<IntelliGroupSheet> intelligent;
        if (const QByteArray stored = calculationSheetOf(group.index); stored.size() >= kIntelliGroupSheetBytes) {
            request.variables = intelliGroupServices().variables();
            intelligent = readIntelliGroup(stored, request.variables, true);
            request.intelligent = intelligent ? &*intelligent : nullptr;
        }
        groupTransferRecords(request, records, [](const QString &) { return true; }, &problems);
        for (const QString &problem : problems)
            text += problem.toUtf8() + "\r\n";
        if (problems.isEmpty())
            text += msg(3058).toUtf8() + "\r\n";
        errors = errors || !problems.isEmpty();
    }
    QSaveFile file(report);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && sys::commitDurably(file);
    const QString writeError = file.errorString();
    if (every && shownRow >= 0 && shownRow < m_groups.size()) {
        const QScopedValueRollback<bool> driven(m_searchDriven, true);
        m_list->setCurrentCell(shownRow, kName);
    }
    QApplication::restoreOverrideCursor();
    m_checkPanel->hide();
    if (!written)
        // The problems found are in no file: said, and nothing is opened.
        showMessage(msg(2423) + QLatin1Char(' ') + report + QStringLiteral("\n\n") + writeError, MessageIcon::Critical);
    else if (errors)
        sys::openWithDesktop(report);
    else if (stopped)
        showMessage(msg(5496), MessageIcon::Information, msg(3632));
    else
        showMessage(msg(5241), MessageIcon::Information, msg(5105));
    checking.reset();
    m_list->setFocus();
}

// --- Insertion into the estimate ----------------------------------------------------------------

bool ListGroupMatrix::InsertCurrentGroup(bool replace)
{
    // Nothing of the window can be reached while the groups go in: the
    // questions on the way and the estimate's pauses must not let a click
    // change the list the insertion walks through.
    DisabledRun inserting(*this);
    // The marked rows with their quantities, the last marked first.
    struct Chosen
    {
        int row;
        double quantity;
        int order;
    };
    QList<Chosen> chosen;
    const QString separator = decimalSeparator();
    if (SearchMode == 2) {
        // The group of the selected node, with the quantity typed in the tree.
        const int node = int(m_treeItems.indexOf(m_tree->currentItem()));
        if (node < 0 || m_treeNodes[node].folder) {
            QApplication::beep();
            return false;
        }
        QString typed = m_badge->text().trimmed();
        if (typed.endsWith(separator))
            typed.chop(separator.size());
        const std::optional<double> quantity = typed.isEmpty() ? std::optional<double>(1.0) : typedGroupNumber(typed);
        if (!quantity) {
            showMessage(msg(3931) + QLatin1Char(' ') + typed + QLatin1Char(' ') + msg(526), MessageIcon::Critical);
            return false;
        }
        for (int row = 0; row < m_groups.size(); ++row)
            if (m_groups[row].index == m_treeNodes[node].index)
                chosen << Chosen{row, *quantity, 0};
        if (chosen.isEmpty()) {
            QApplication::beep();
            return false;
        }
    }
    for (int row = 0; row < m_groups.size() && SearchMode != 2; ++row) {
        QString mark = listText(row + 1, kMark + 1).trimmed();
        if (mark.isEmpty())
            continue;
        if (mark.endsWith(separator)) {
            mark.chop(separator.size());
            const QSignalBlocker blocker(m_list);
            m_list->item(row, kMark)->setText(mark);
        }
        const std::optional<double> quantity = typedGroupNumber(mark);
        if (!quantity) {
            moveToRow(row);
            showMessage(msg(6844) + QLatin1Char(' ') + mark + QLatin1Char(' ') + msg(531) + QStringLiteral("\n\n")
                            + m_groups[row].name,
                        MessageIcon::Critical);
            return false;
        }
        chosen << Chosen{row, *quantity, listText(row + 1, kMarkOrder + 1).toInt()};
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](const Chosen &a, const Chosen &b) { return a.order > b.order; });
    const bool marked = !chosen.isEmpty() && SearchMode != 2;
    if (chosen.isEmpty()) {
        const int row = m_list->currentRow();
        if (row < 0 || row >= m_groups.size()) {
            QApplication::beep();
            return false;
        }
        chosen << Chosen{row, 1.0, 0};
    }
    // Options of the estimate: one empty line between two groups, the browser
    // closed after a successful insertion.
    const std::optional<EstimateTransferOptions> estimate = activeTransferOptions();
    const bool blankLine = estimate && estimate->blankLineBetweenGroups;
    const bool closeAfter = estimate && estimate->closeGroupBrowser;
    const TransferPricing pricing = activeTransferPricing();
    // Marked groups go in one after the other with every other window of the
    // program disabled; whatever way the insertion ends, they come back.
    std::optional<ProgramWindowsDisabled> keepWindowsDisabled;
    if (marked)
        keepWindowsDisabled.emplace(true);
    const auto unmark = [&](int row) {
        if (!marked)
            return;
        const QSignalBlocker blocker(m_list);
        m_list->item(row, kMark)->setText(QString());
        m_list->item(row, kMarkOrder)->setText(QStringLiteral("0"));
        paintRow(row);
    };
    // The progress panel covers the window while the groups go in, and
    // leaves it whatever way the insertion ends.
    m_transferPanel->cover();
    const auto uncover = qScopeGuard([this] { m_transferPanel->uncover(); });
    bool first = true;
    for (const Chosen &group : chosen) {
        if (SearchMode != 2)
            moveToRow(group.row);
        QList<TransferRecord> records;
        GroupTransferRequest request{m_path, MyPathNum, m_groups[group.row], group.quantity,
                                     pricing};
        request.subGroupHeadings = !estimate || estimate->subGroupHeadings;
        request.headRecords = !estimate || estimate->headRecords;
        request.matchKeys = matchKeys();
        if (estimate)
            request.newDataOptions = estimate->newDataOptions;
        request.pricing.attachTexts = m_articleTexts->isChecked();
        request.pricing.attachSheets = m_articleSheets->isChecked();
        // An IntelliGroup: its sheet computed with the estimate's variables gives its lines.
        std::optional<IntelliGroupSheet> intelligent;
        const QByteArray stored = calculationSheetOf(m_groups[group.row].index);
        if (stored.size() >= kIntelliGroupSheetBytes) {
            const EstimateVariablePairs variables = intelliGroupServices().variables();
            int badRow = 0;
            intelligent = readIntelliGroup(stored, variables, false, &badRow);
            if (badRow) {
                showMessage(msg(3932) + QLatin1Char(' ') + QString::number(badRow) + QLatin1Char(' ') + msg(4869),
                            MessageIcon::Critical);
                return false;
            }
            // A sheet whose first line names no database is an empty group,
            // told as such by the transfer before anything is asked.
            if (intelligent && intelligent->lines.isEmpty()
                && !intelligent->book->text(2, kIntelliGroupFirstRow, 8).trimmed().isEmpty()) {
                if (showMessage(msg(4008) + QStringLiteral("\n\n") + msg(6114), MessageIcon::Question, msg(5240),
                                MessageButtons::YesNoCancel, 2)
                    != MessageAnswer::Yes)
                    return false;
                intelligent = readIntelliGroup(stored, variables, true);
            }
        }
        request.intelligent = intelligent ? &*intelligent : nullptr;
        if (intelligent)
            request.variables = intelliGroupServices().variables();
        request.progress = m_transferPanel;
        request.insertWithoutLines = [] {
            return showMessage(msg(3930) + QStringLiteral("\n\n") + msg(6115), MessageIcon::Question, msg(5240),
                               MessageButtons::YesNoCancel, 2)
                   == MessageAnswer::Yes;
        };
        const GroupTransferResult result = groupTransferRecords(request, records, [](const QString &problem) {
                QApplication::beep();
                return showMessage(msg(4563) + QLatin1Char('\n') + problem + QLatin1Char('\n') + msg(6938)
                                       + QStringLiteral("\n\n") + msg(6064),
                                   MessageIcon::Question, {}, MessageButtons::YesNo)
                       == MessageAnswer::Yes;
            });
        if (result.empty) {
            // Nothing to insert: the next marked group goes on.
            showMessage(msg(1143) + QLatin1Char(' ') + m_groups[group.row].name, MessageIcon::Information, msg(5239));
            unmark(group.row);
            continue;
        }
        if (!result.ok) {
            if (result.refusal != 0)
                showMessage(result.refusalText, MessageIcon::Critical);
            return false;
        }
        prepareGroupAttachments(m_groups[group.row], request.intelligent);
        // Each group goes in above the one before: the empty line between them
        // closes this one.
        if (blankLine && !first) {
            TransferRecord blank;
            blank[0] = QString(100, QLatin1Char(' '));
            records << blank;
        }
        QString error;
        if (!writeTransferBuffer(transferBufferPath(), records, &error)) {
            showMessage(transferBufferPath() + QStringLiteral("\n\n") + error, MessageIcon::Critical);
            return false;
        }
        MinuteTransfer transfer;
        transfer.designation = QStringLiteral("%1 - ").arg(MyPathNum, 2, 10, QLatin1Char('0')) + FileNameOfPath(m_path);
        transfer.replaceSelection = replace && first;
        transfer.lockTheConfig = m_groups[group.row].locked ? 2 : 0;
        transfer.groupInserting = true;
        transfer.keepUndoPoint = !first;
        if (!transferIntoMinute(transfer))
            return false;
        // Only an insertion that succeeded hands the sheet's values back to the estimate.
        if (intelligent)
            intelliGroupServices().writeBack(*intelligent->book);
        first = false;
        unmark(group.row);
    }
    RefreshSelectionTools();
    if (SearchMode == 2) {
        m_badge->clear();
        m_badge->hide();
    }
    if (closeAfter && activeEstimateView() == EstimateView::Minute)
        QTimer::singleShot(0, this, &ListGroupMatrix::closeNow);
    return true;
}

void ListGroupMatrix::matchKeyUsed(int box)
{
    ReinitTimer10();
    if (m_matchKeys[box]->isChecked())
        return;
    for (QCheckBox *key : m_matchKeys)
        if (key->isChecked())
            return;
    // An article is looked up by one key at least.
    showMessage(msg(3172), MessageIcon::Exclamation);
    const QSignalBlocker blocker(m_matchKeys[box]);
    m_matchKeys[box]->setChecked(true);
}

void ListGroupMatrix::showMatchKeys(const QList<GroupLine> &lines)
{
    // The boxes serve a group with a line of an undated database; a group of
    // dated lists is looked up by the reference alone.
    bool undated = false;
    for (const GroupLine &line : lines) {
        const QString file = line.database.trimmed();
        if (file.size() < 11
            || (!file.endsWith(QLatin1String("].KZB"), Qt::CaseInsensitive) && file.at(file.size() - 10) != QLatin1Char('['))) {
            undated = true;
            break;
        }
    }
    for (QCheckBox *key : m_matchKeys)
        key->setVisible(undated); // enabled by the window's rules
    m_keysLabel->setVisible(undated);
    m_datedKeysLabel->setVisible(!undated);
}

std::array<bool, 5> ListGroupMatrix::matchKeys() const
{
    std::array<bool, 5> keys{};
    for (size_t box = 0; box < keys.size(); ++box)
        keys[box] = m_matchKeys[box]->isChecked();
    return keys;
}

void ListGroupMatrix::applyInsertionOptions()
{
    const std::pair<QCheckBox *, bool> boxes[] = {{m_groupText, m_state.option2}, {m_articleTexts, m_state.option3},
                                                  {m_articleSheets, m_state.option4}, {m_groupSheet, m_state.option5}};
    for (const auto &[box, on] : boxes) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
}

void ListGroupMatrix::prepareGroupAttachments(const GroupRow &group, const IntelliGroupSheet *intelligent)
{
    const QString text = TempPath + QStringLiteral("KZMsWord000001.dot");
    const QString sheet = TempPath + QStringLiteral("KZMsXL000001.vts");
    for (const QString &earlier : {text, sheet})
        QFile::remove(earlier);
    // An IntelliGroup's sheet, as computed for this insertion.
    if (intelligent && m_groupSheet->isChecked()) {
        QFile file(sheet);
        const QByteArray bytes = intelligent->book->toBytes();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            file.close();
            QFile::remove(sheet);
        }
    }
    if (!m_groupText->isChecked())
        return;
    const QByteArray stored = m_database.document(group.index, GroupDocument::WordText);
    if (stored.size() <= 99)
        return;
    QFile file(text);
    // Stored as a document, or zipped as the one file of an archive.
    QByteArray document = stored;
    if (const std::optional<QList<zip::MemoryEntry>> entries = zip::unzipInMemory(stored); entries && entries->size() == 1)
        document = entries->front().data;
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size()) {
        showMessage(msg(3452) + QStringLiteral("\n\n") + file.errorString(), MessageIcon::Critical, msg(4318));
        file.close();
        QFile::remove(text);
        return;
    }
    file.close();
    // Its fields take the group's lines as the lines grid shows them: column
    // 1 the quantity per unit of the group, then the keys, the folder and the
    // file; an IntelliGroup's lines and cells come from its sheet.
    const QList<GroupLine> lines = m_database.linesOf(group.index);
    fillGroupDocumentFields(
        text,
        [&lines, intelligent](int row, int column, bool line) -> std::optional<QString> {
            if (intelligent)
                return intelligent->book->text(line ? 2 : 1, row, column);
            if (row < 1 || row > lines.size())
                return std::nullopt;
            const GroupLine &shown = lines.at(row - 1);
            switch (column) {
            case 1: return DotToDecimalSeparator(NumberTextNoTrailingZeros(shown.quantity));
            case 2: return shown.description;
            case 3: return shown.reference;
            case 4: return shown.family;
            case 5: return shown.supplier;
            case 6: return shown.userField;
            case 7: return QStringLiteral("%1").arg(shown.path, 2, 10, QLatin1Char('0'));
            case 8: return shown.database;
            default: return QString();
            }
        },
        intelligent ? kIntelliGroupFirstRow : 1);
}

// --- Placement and closing -----------------------------------------------------------------------

void ListGroupMatrix::placeWindow()
{
    const QSize screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->size() : QSize(1280, 1024);
    const int width = screen.width() * kTwipsPerPixel, height = screen.height() * kTwipsPerPixel;
    const int ownWidth = this->width() * kTwipsPerPixel, ownHeight = this->height() * kTwipsPerPixel;
    auto unusable = [&](int top, int left) {
        return top < 0 || top > height - 1000 || left < 0 || left > width - 1000 || left + ownWidth > width
               || top + ownHeight > height;
    };
    int top = m_state.top, left = m_state.left;
    if (top == 0 || left == 0 || unusable(top, left)) {
        top = std::max(10, (height - ownHeight) / 2);
        left = std::max(10, (width - ownWidth) / 2);
    }
    for (int slot = 0; slot <= GroupWindowRegistry.upperBound(); ++slot) {
        ListGroupMatrix *other = groupBrowser(slot);
        if (!other || other == this || slot == MyID)
            continue;
        if (other->y() * kTwipsPerPixel == top)
            top += 250;
        if (other->x() * kTwipsPerPixel == left)
            left += 250;
    }
    if (unusable(top, left)) {
        top = std::max(10, (height - ownHeight) / 2);
        left = std::max(10, (width - ownWidth) / 2);
    }
    move(left / kTwipsPerPixel, top / kTwipsPerPixel);
}

void ListGroupMatrix::closeEvent(QCloseEvent *event)
{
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
    m_closing = true;
    if (!m_loadFailed)
        saveState();
    m_database.close();
    if (MyID >= 0 && GroupWindowRegistry.window(MyID) == this)
        FreeGroupWindowSlot(MyID);
    event->accept();
}

void ListGroupMatrix::saveState()
{
    {
        GroupBrowserState state = m_state;
        state.searchMode = SearchMode;
        state.top = y() * kTwipsPerPixel;
        state.left = x() * kTwipsPerPixel;
        state.displayMode = SharedModeEdit == 2 ? 2 : 0;
        if (SharedModeEdit == 0) {
            state.width = std::max(width() * kTwipsPerPixel, 12990);
            state.height = std::max(height() * kTwipsPerPixel, 7365);
        }
        writeGroupBrowserState(groupStateFileName(m_path, MyPathNum), state);
    }
}

ListGroupMatrix *groupBrowser(int slot)
{
    if (slot < 0 || slot > GroupWindowRegistry.upperBound())
        return nullptr;
    return qobject_cast<ListGroupMatrix *>(GroupWindowRegistry.window(slot));
}

ListGroupMatrix *OpenGroupDatabaseWindow(const QString &path, int folderNumber, QWidget *owner)
{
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
        browser->close();
        FreeGroupWindowSlot(slot);
        return nullptr;
    }
    GroupWindowRegistry.setWindow(slot, browser);
    browser->show();
    browser->activateWindow();
    browser->completeOpening();
    return browser;
}

} // namespace kz
