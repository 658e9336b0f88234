#include "poste.h"
#include "estimating/options/option_choices.h"

#include "environment_chooser.h"
#include "environment_display_panel.h"
#include "estimate_loading.h"
#include "estimating/quotation/quotation_highlighter.h"
#include "window_hooks.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/recalc_state.h"
#include "focus_routing.h"
#include "grid_edit_routing.h"
#include "recalc_wiring.h"
#include "format_bar.h"
#include "minute_view.h"
#include "minute_menu_commands.h"
#include "panes_toggle.h"
#include "grid_pointers.h"
#include "grid_keys.h"
#include "link_by_pointing.h"
#include "link_mode.h"
#include "bill_coefficients_dialog.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/commandbar/view_tool_sets.h"
#include "window_captions.h"
#include "estimating/environment/environment_feed.h"
#include "estimating/environment/environment_rate_sheets.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/environment/environment_variables.h"
#include "estimating/quotation/window_rebuild.h"
#include "estimating/estimate/calculation_watch.h"
#include "estimating/estimate/interface_state.h"
#include "platform/db/error.h"
#include "estimating/documents/document_host.h"
#include "estimating/quotation/tree_cell_commit.h"
#include "estimating/quotation/rollup_memory.h"
#include "estimating/minute/minute_bookmarks.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/documents/estimate_file_commands.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimating/quotation/quotation_build.h"
#include "estimating/quotation/quotation_clipboard.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/tree_sheet_sync.h"
#include "estimating/taskcommands/task_links.h"
#include "estimating/taskcommands/tree_events.h"
#include "estimating/quotation/task_record.h"
#include "estimating/quotation/tree_row_writer.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "estimating/quotation/task_prices.h"
#include "platform/tree/tree_model.h"
#include "platform/tree/tree_events.h"
#include "common/error_text.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/sheet_view_listener.h"
#include "platform/tree/tree_view.h"
#include "estimating/documents/window_file_names.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <utility>

namespace kz {

namespace {

// What the estimate's core passes on to the subsystems the window composes.
class PosteSubsystems : public EstimateSubsystems
{
public:
    PosteSubsystems(Poste &window, sheet::SheetViewListener &quotationGrid)
        : m_window(window), m_quotationGrid(quotationGrid)
    {
    }
    void readCurrentTask() override { ReadInformation(m_window.estimate(), false); }
    void rollUpPrices(bool redrawEveryRow) override
    {
        rollUpWindowPrices(m_window.estimate(), false, redrawEveryRow);
    }
    void saveEstimate() override
    {
        CurrentWindowIndex = qint16(m_window.QuotationID());
        estimateFileCommand(4);
    }
    void setNeedToSave() override { kz::SetNeedToSave(m_window); }
    void quotationSelectionChanged() override { m_quotationGrid.selectionChanged(); }

private:
    Poste &m_window;
    sheet::SheetViewListener &m_quotationGrid;
};

constexpr int kCloseDelay = 100;   // Timer7, ms
constexpr int kFinishDelay = 1000; // Timer8, ms
constexpr int kFinishRetryDelay = 50; // Timer8 again, ms, after a calculation that ran when it came due
constexpr int kOnTopDelay = 1000;  // Timer9, ms
constexpr int kBookmarkDelay = 250; // Timer12, ms: the bar's list closes first
constexpr int kTotalsToEnvironmentDelay = 2000; // Timer14, ms
constexpr int kMinimumWidthTwips = 4500, kMinimumHeightTwips = 2500;
constexpr int kBlinkInterval = 800; // Blinker, ms

// The tree's events reach the task tree subsystem through the window, which
// knows where the mouse is and what the screen shows.
class CatalogEvents : public tree::TreeEvents
{
public:
    explicit CatalogEvents(Poste &window) : m_window(window) {}
    void click() override { m_window.Catalog_Click(); }
    void nodeClick(tree::Node) override { m_window.Catalog_NodeClick(); }
    void mouseDown(int button, int shift, int x, int y) override { m_window.Catalog_MouseDown(button, shift, x, y); }
    void mouseMove(int button, int shift, int x, int y) override { m_window.Catalog_MouseMove(button, shift, x, y); }
    void mouseUp(int, int, int, int) override { m_window.Catalog_GotFocus(); }
    void gotFocus() override { m_window.Catalog_GotFocus(); }
    void dragOver(QObject *source, int x, int y, tree::DragState state) override
    {
        m_window.Catalog_DragOver(source, x, y, state);
    }
    void dragDrop(QObject *source, int x, int y) override { m_window.Catalog_DragDrop(source, x, y); }
    void collapse(tree::Node node) override { Catalog_Collapse(m_window.estimate(), node); }
    void expand(tree::Node node) override { Catalog_Expand(m_window.estimate(), node); }

private:
    Poste &m_window;
};

// The tip box MText2: read-only, in the tip colour; a click hides it and it
// never keeps the focus.
class TipBox : public QLabel
{
public:
    explicit TipBox(QWidget *parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("MText2"));
        setWordWrap(true);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::ToolTipBase);
        setForegroundRole(QPalette::ToolTipText);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void mousePressEvent(QMouseEvent *) override { hide(); }
};

// The quotation grid's events: a move of the cursor brings the tree along,
// unless the program itself moves it, and the format tools follow the cell in
// the bill; typed values go through the quotation's commit, and the editing
// tools of the bar are held while an edit lasts. A database failure refuses
// the entry and is reported; the window and the program go on.
class QuotationGridEvents : public sheet::SheetViewListener
{
public:
    QuotationGridEvents(Poste &window, EstimateContext &estimate, sheet::SheetView &view,
                        std::function<void(bool)> viewTabs, std::function<void()> penReleased)
        : m_window(window), m_estimate(estimate), m_view(view), m_viewTabs(std::move(viewTabs)),
          m_penReleased(std::move(penReleased))
    {
    }
    void click(int row, int column) override { m_window.F1Book1_Click(0, row, column); }
    void doubleClick(int row, int column, bool &edit) override
    {
        edit = m_window.F1Book1_DblClick(0, row, column);
    }
    void keyUp(int &, int) override { m_window.EditStartedFromKeyboard = 0; }
    void dragOver(QWidget *source, int x, int y, int state) override
    {
        m_window.F1Book1_DragOver(0, source, x, y, state);
    }
    void dragDrop(QWidget *source, int x, int y) override { m_window.F1Book1_DragDrop(0, source, x, y); }
    // With the marker pen armed, releasing the button marks the rows selected.
    void mouseDown(int button, int shift, int x, int y) override
    {
        treeEventState(m_estimate).QuotationHadFocus = true;
        m_window.F1Book1_MouseDown(0, button, shift, x, y);
        if (HighlighterColour <= 0 && button == 1)
            m_window.unitTotalPressed(x, y);
    }
    void gotFocus() override { m_window.F1Book1_GotFocus(0); }
    void lostFocus() override { m_window.F1Book1_LostFocus(0); }
    void recalcEnded() override { m_window.F1Book1_RecalcEnded(0); }
    void mouseUp(int, int, int x, int y) override
    {
        if (HighlighterColour > 0)
            m_penReleased();
        else
            m_window.unitTotalReleased(x, y);
    }
    void selectionChanged() override
    {
        if (m_estimate.window().RunningRecall != -1) {
            ResetTreePosition(m_estimate, false, false);
            if (HighlighterColour <= 0) {
                showToolsOfCell(m_estimate);
                showLinkToolsOfCell(m_estimate);
                followLinkMarks(m_estimate);
                m_window.followPriceTip();
            }
        }
        if (m_estimate.view() == View::B) {
            RefreshFormatTools(m_estimate, m_view.activeRow(), m_view.activeColumn());
            m_window.showBillCellStatus();
        }
    }
    void topLeftChanged() override { linkMarksScrolled(m_estimate, m_view.topRow()); }
    void startEdit(QString &text, bool &cancel) override
    {
        try {
            const QuotationStartOutcome outcome =
                QuotationStartEdit(m_estimate, text, m_view.activeRow(), m_view.activeColumn(),
                                   m_window.EditStartedFromKeyboard != 0);
            cancel = outcome != QuotationStartOutcome::Started;
        } catch (const db::Error &error) {
            cancel = true;
            ReportOperationFailure(error.number(), error.description());
        }
        if (cancel)
            return;
        CellEditInProgress = -1;
        disableToolsForEdit(m_estimate, EstimateGrid::Quotation);
        m_viewTabs(false);
    }
    // Delete clears the active cell through the task's record, as an empty
    // entry does, never the cell alone (the sheets are rebuilt from the
    // records, so a cell emptied by the grid would come back on reopening):
    // a price or coefficient loses its forced value, a label, unit, quantity
    // or description is emptied in the task, and what cannot be cleared says so.
    void keyDown(int &keyCode, int shift) override
    {
        constexpr int kShiftKey = 16, kAltKey = 18, kUndoKey = 'Z', kControl = 2, kDeleteKey = 46;
        // A modifier alone is the start of a combination (Ctrl+C on the
        // task clicked in the tree), not work in the workbook.
        if (keyCode < kShiftKey || keyCode > kAltKey)
            treeEventState(m_estimate).QuotationHadFocus = true;
        m_window.EditStartedFromKeyboard = -1;
        // The undo key reaches the grid only where the bar's undo tool is
        // not there to take it.
        if (keyCode == kUndoKey && shift == kControl && !m_view.isEditing()) {
            keyCode = 0;
            UndoOutsideMinute(m_estimate);
            return;
        }
        m_window.quotationKeyDown(keyCode, shift);
        if (keyCode != kDeleteKey || shift != 0 || m_view.isEditing())
            return;
        keyCode = 0;
        try {
            if (!QuotationDeleteKey(m_estimate, m_view.activeRow(), m_view.activeColumn()))
                C_Clear(m_estimate);
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
        }
        m_view.refresh();
    }
    void cancelEdit() override
    {
        CellEditInProgress = 0;
        QuotationCancelEdit(m_estimate);
        giveBack(cancelledEditTools(m_estimate, EstimateGrid::Quotation));
    }
    // Every typed value goes through the one commit of the quotation sheet;
    // the text it hands back is what the grid keeps. A refused entry ends the
    // edit and leaves the cell as it was.
    void endEdit(QString &text, bool &cancel) override
    {
        qint16 refused = 0;
        try {
            giveBack(F1Book1_EndEdit(m_estimate, text, refused));
        } catch (const db::Error &error) {
            refused = -1;
            giveBack(cancelledEditTools(m_estimate, EstimateGrid::Quotation));
            ReportOperationFailure(error.number(), error.description());
        }
        cancel = refused != 0;
        if (cancel && m_view.isEditing())
            m_view.cancelEdit();
    }

    // The pointer follows the mouse, unless the highlighter or the pick of a
    // task to link has its own.
    void mouseMove(int, int, int x, int y) override
    {
        if (HighlighterColour > 0 || m_estimate.window().CurrentlyLinking == -1)
            return;
        if (m_window.unitTotalMoved(x, y))
            return;
        GridPointerRules rules;
        if (m_estimate.quotation().currentSheet() == kTreeSheet) {
            rules.keepProtection = true;
        } else {
            rules.rowSelect = quotationSettings(m_estimate).SetRowManual != 0;
            rules.columnHeadings = true;
            rules.columnSelect = true;
        }
        applySheetMouseCursor(m_view, x, y, rules);
    }

private:
    void giveBack(const EndEditTools &tools)
    {
        applyEditTools(tools);
        if (tools.viewTabsEnabled)
            m_viewTabs(true);
    }

    Poste &m_window;
    EstimateContext &m_estimate;
    sheet::SheetView &m_view;
    std::function<void(bool)> m_viewTabs;
    std::function<void()> m_penReleased;
};

// The environment grid's events: the format tools follow its cell.
class EnvironmentGridEvents : public sheet::SheetViewListener
{
public:
    EnvironmentGridEvents(Poste &window, EstimateContext &estimate, sheet::SheetView &view,
                          EnvironmentChooser &chooser, std::function<void(bool)> viewTabs)
        : m_window(window), m_estimate(estimate), m_view(view), m_chooser(chooser), m_viewTabs(std::move(viewTabs))
    {
    }
    // A cell the environment's lock holds, or a locked one, takes no edit;
    // otherwise the editing and view tools wait for the end of the edit, and
    // the cell's chooser stays out of the way while it lasts.
    void startEdit(QString &, bool &cancel) override
    {
        if (EnvironmentEditRefused(m_estimate, m_estimate.workbook(1).currentSheet(), m_view.activeRow(),
                                   m_view.activeColumn())) {
            cancel = true;
            return;
        }
        m_chooser.hide();
        CellEditInProgress = -1;
        disableToolsForEdit(m_estimate, EstimateGrid::Environment);
        m_viewTabs(false);
    }
    void doubleClick(int row, int column, bool &edit) override
    {
        edit = m_window.F1Book1_DblClick(1, row, column);
    }
    void selectionChanged() override
    {
        m_window.environmentSelectionChanged();
        if (m_estimate.view() == View::E && m_estimate.window().RunningRecall != -1) {
            RefreshFormatTools(m_estimate, m_view.activeRow(), m_view.activeColumn());
            EnvironSelectionChanged(m_estimate, m_view);
        }
        m_chooser.follow();
    }
    void gotFocus() override
    {
        m_chooser.follow();
        m_window.F1Book1_GotFocus(1);
    }
    void topLeftChanged() override
    {
        m_chooser.follow();
        m_window.F1Book1_ViewScrolled(1);
    }
    void mouseDown(int button, int shift, int x, int y) override { m_window.F1Book1_MouseDown(1, button, shift, x, y); }
    void recalcEnded() override { m_window.F1Book1_RecalcEnded(1); }
    void modified() override { m_window.F1Book1_Modified(1); }
    void objectClicked(int id) override { m_window.F1Book1_ObjectClicked(1, id); }
    // A space or a letter typed on a cell whose entry is chosen goes to its list.
    // A coefficient typed in the selling-price modes sets its row up first.
    void keyPress(int &keyAscii) override
    {
        if (keyAscii > 0 && m_chooser.takeTypedCharacter(QChar(keyAscii))) {
            keyAscii = 0;
            return;
        }
        m_coefficientArmed = false;
        if (keyAscii < 32 || m_view.isEditing())
            return;
        try {
            m_coefficientArmed = EnvironmentKeyTyped(m_estimate, m_estimate.workbook(1).currentSheet(),
                                                     m_view.activeRow(), m_view.activeColumn());
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
        }
        if (m_coefficientArmed)
            m_view.refresh();
    }
    // Esc after such a key: the row takes back its share.
    void cancelEdit() override
    {
        CellEditInProgress = 0;
        giveBack(cancelledEditTools(m_estimate, EstimateGrid::Environment));
        if (!std::exchange(m_coefficientArmed, false))
            return;
        try {
            EnvironmentTypedCoefficientCancelled(m_estimate, m_estimate.workbook(1).currentSheet(),
                                                 m_view.activeRow(), m_view.activeColumn());
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
        }
        m_view.refresh();
    }
    // Delete on the rate, kind and currency sheets gives the cell its neutral
    // value through its record; the grid clears the cells of other sheets.
    void keyDown(int &keyCode, int shift) override
    {
        constexpr int kDeleteKey = 46;
        if (keyCode != kDeleteKey || shift != 0 || m_view.isEditing())
            return;
        try {
            if (!EnvironmentCellDeleted(m_estimate, m_estimate.workbook(1).currentSheet(), m_view.activeRow(),
                                        m_view.activeColumn()))
                return;
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
        }
        keyCode = 0;
        m_view.refresh();
        m_chooser.follow();
    }
    // A key on a computed or locked cell says why it takes nothing.
    void lockedCellEdit(int, int column, bool &told) override
    {
        EnvironmentLockedCellRefused(m_estimate, m_estimate.workbook(1).currentSheet(), column);
        told = true;
    }
    // A committed cell of the rate, kind and currency sheets goes into its
    // record; a refused one keeps the cell as it was.
    void endEdit(QString &text, bool &cancel) override
    {
        bool written = false;
        try {
            written = EnvironmentCellEndEdit(m_estimate, m_estimate.workbook(1).currentSheet(), m_view.activeRow(),
                                             m_view.activeColumn(), text);
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
        }
        if (written) {
            m_coefficientArmed = false;
            CellEditInProgress = 0;
            giveBack(environmentEndEditTools(m_estimate));
        }
        if (!written) {
            cancel = true;
            m_view.cancelEdit();
            // The cell may hold what the commit wrote (a rate's formula): the hint tells it.
            EnvironSelectionChanged(m_estimate, m_view);
        }
    }
    // The sheets of lists (3 to 19) stay protected under a plain pointer; on
    // the others the headings select whole rows and columns.
    void mouseMove(int, int, int x, int y) override
    {
        sheet::Workbook &book = m_estimate.workbook(1);
        const int sheetNumber = book.currentSheet();
        if (sheetNumber >= 3 && sheetNumber <= 19) {
            if (!book.isSheetProtected(sheetNumber)) {
                book.setSheetProtected(sheetNumber, true);
                m_view.resetMousePointer();
            }
            return;
        }
        applySheetMouseCursor(m_view, x, y, {true, true, false, true});
    }

private:
    void giveBack(const EndEditTools &tools)
    {
        applyEditTools(tools);
        if (tools.viewTabsEnabled)
            m_viewTabs(true);
    }

    Poste &m_window;
    EstimateContext &m_estimate;
    sheet::SheetView &m_view;
    EnvironmentChooser &m_chooser;
    std::function<void(bool)> m_viewTabs;
    // The last key set a row up for a typed coefficient.
    bool m_coefficientArmed = false;
};

// The pictures of the tree by their numbers: 1 and 2 a task with sub-tasks
// (closed, open), 3 and 13 a task without (plain, selected), 7 an option,
// 11 and 12 an option with sub-tasks.
QList<QIcon> treePictures(QStyle *style)
{
    QList<QIcon> pictures(13);
    pictures[0] = style->standardIcon(QStyle::SP_DirClosedIcon);
    pictures[1] = style->standardIcon(QStyle::SP_DirOpenIcon);
    pictures[2] = style->standardIcon(QStyle::SP_FileIcon);
    pictures[6] = style->standardIcon(QStyle::SP_DialogHelpButton);
    pictures[10] = style->standardIcon(QStyle::SP_DirLinkIcon);
    pictures[11] = style->standardIcon(QStyle::SP_DirOpenIcon);
    pictures[12] = style->standardIcon(QStyle::SP_FileLinkIcon);
    return pictures;
}

// The icons of the views, by the keys the tool sets give.
// The theme's icon (the tool pictures' theme), else the style's own.
struct ViewIcon
{
    const char *key;
    const char *themeIcon;
    QStyle::StandardPixmap picture;
};
constexpr ViewIcon kViewIcons[] = {
    {"ARB", "view-list-tree", QStyle::SP_DirIcon},
    {"TREE", "view-sort", QStyle::SP_FileDialogListView},
    {"ENV", "x-office-spreadsheet", QStyle::SP_ComputerIcon},
    {"BOR", "view-list-details", QStyle::SP_FileDialogDetailedView},
    {"MIN", "view-list-text", QStyle::SP_FileDialogContentsView},
    {"NOM", "view-list-icons", QStyle::SP_FileDialogInfoView},
};

QString slotTemporaryFile(int slot)
{
    return TempPath + QStringLiteral("DATS%1.TMP").arg(slot, 4, 10, QLatin1Char('0'));
}

} // namespace

Poste::Poste(int slot, QWidget *parent, MainWindowServices services)
    : QWidget(parent), m_estimate(std::make_unique<EstimateContext>(slot)), m_services(std::move(services))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildWidgets();
    Form_Load();
}

Poste::~Poste()
{
    unloadWindow();
    // The views show the context's tree and workbook: they go before it.
    m_estimate->Catalog().setEvents(nullptr);
    m_quotationView->setListener(nullptr);
    taskRecordState(*m_estimate).minute = nullptr;
    minuteState(*m_estimate).gridOnScreen = nullptr;
    delete m_minuteView;
    m_environmentView->setListener(nullptr);
    m_estimate->hooks().veilEnvironment = nullptr;
    m_estimate->hooks().unveilEnvironment = nullptr;
    m_tree->viewport()->removeEventFilter(this);
    m_tree->removeEventFilter(this);
    delete m_tree;
    m_tree = nullptr;
    m_quotationView.reset();
    m_environmentView.reset();
}

void Poste::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = m_splitter = new QSplitter(Qt::Horizontal, this);
    m_tree = new tree::TreeView(m_estimate->Catalog(), splitter);
    m_tree->setImageList(treePictures(style()));
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    // Beside the tree, one panel at a time: the quotation grid (A, B), the
    // minute panel (M), the environment panel (E).
    m_panels = new QStackedWidget(splitter);
    // The quotation grid, with the bill's status panel (Frame10) above it in view B.
    m_quotationPanel = new QWidget(m_panels);
    auto *quotationLayout = new QVBoxLayout(m_quotationPanel);
    quotationLayout->setContentsMargins(0, 0, 0, 0);
    quotationLayout->setSpacing(0);
    m_billStatus = new QFrame(m_quotationPanel);
    m_billStatus->setObjectName(QStringLiteral("Frame10"));
    m_billStatus->setFrameShape(QFrame::StyledPanel);
    auto *statusLayout = new QHBoxLayout(m_billStatus);
    statusLayout->setContentsMargins(4, 1, 4, 1);
    m_billStatusLabel = new QLabel(m_billStatus);
    m_billStatusLabel->setObjectName(QStringLiteral("Label4"));
    m_billStatusLabel->setTextFormat(Qt::PlainText);
    m_billStatusLabel->setMinimumWidth(1);
    statusLayout->addWidget(m_billStatusLabel, 1);
    m_billStatus->installEventFilter(this);
    m_billStatusLabel->installEventFilter(this);
    m_billStatus->hide();
    m_quotationView = std::make_unique<sheet::SheetView>(m_quotationPanel);
    m_quotationView->setWorkbook(&m_estimate->quotation());
    quotationLayout->addWidget(m_billStatus);
    quotationLayout->addWidget(m_quotationView.get(), 1);
    m_panels->addWidget(m_quotationPanel);
    m_minuteView = new MinuteView(
        *m_estimate, [this](View view) { MenuStrip(view); },
        [this]() -> bar::CommandBar * { return m_services.commandBar ? m_services.commandBar() : nullptr; },
        m_panels);
    m_panels->addWidget(m_minuteView);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_panels);
    m_viewTabs = new QTabBar(this);
    m_viewTabs->setObjectName(QStringLiteral("TabStrip1_1"));
    connect(m_viewTabs, &QTabBar::currentChanged, this, [this](int index) { viewTabClicked(index); });
    // The environment panel: its workbook and the tabs of its shown sheets.
    m_environmentPanel = new QWidget(m_panels);
    auto *environmentLayout = new QVBoxLayout(m_environmentPanel);
    environmentLayout->setContentsMargins(0, 0, 0, 0);
    m_environmentView = std::make_unique<sheet::SheetView>(m_environmentPanel);
    m_environmentView->setWorkbook(&m_estimate->workbook(1));
    m_sheetTabs = new QTabBar(m_environmentPanel);
    m_sheetTabs->setObjectName(QStringLiteral("TabStrip1_0"));
    // The tab strips change the view or the sheet by a click only: they never
    // hold the keyboard, and neither keys nor the wheel turn their tabs.
    for (QTabBar *tabs : {m_viewTabs, m_sheetTabs}) {
        tabs->setFocusPolicy(Qt::NoFocus);
        tabs->installEventFilter(this);
    }
    // The way back to the minute after a jump from one of its lists (CommandX(5)).
    m_returnButton = new QPushButton(m_environmentPanel);
    m_returnButton->setObjectName(QStringLiteral("CommandX5"));
    m_returnButton->hide();
    connect(m_returnButton, &QPushButton::clicked, this, [this] { returnToMinute(); });
    // SSPanel1: the environment's figures wait for a refresh; a click feeds it.
    m_refreshPanel = new QPushButton(m_environmentPanel);
    m_refreshPanel->setObjectName(QStringLiteral("SSPanel1"));
    m_refreshPanel->setText(msg(5640));
    m_refreshPanel->hide();
    connect(m_refreshPanel, &QPushButton::clicked, this, [this] { SSPanel1_Click(); });
    environmentLayout->addWidget(m_refreshPanel);
    m_priceTip = new QLabel(this);
    m_priceTip->setObjectName(QStringLiteral("Text2"));
    m_priceTip->setAlignment(Qt::AlignCenter);
    m_priceTip->setFrameShape(QFrame::Box);
    m_priceTip->setAutoFillBackground(true);
    m_priceTip->setBackgroundRole(QPalette::ToolTipBase);
    m_priceTip->setForegroundRole(QPalette::ToolTipText);
    m_priceTip->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_priceTip->hide();
    m_timer3.setSingleShot(true);
    m_timer3.setInterval(500);
    connect(&m_timer3, &QTimer::timeout, this, [this] { Timer3_Timer(); });
    m_timer4.setSingleShot(true);
    m_timer4.setInterval(1500);
    connect(&m_timer4, &QTimer::timeout, this, [this] { Timer4_Timer(); });
    m_blinker.setInterval(kBlinkInterval);
    connect(&m_blinker, &QTimer::timeout, this, [this] { Blinker_Timer(); });
    environmentLayout->addWidget(m_returnButton, 0, Qt::AlignLeft);
    environmentLayout->addWidget(m_environmentView.get(), 1);
    // ELabel1: the caption in the workbook's place while the environment is fed.
    m_environmentCaption = new QLabel(msg(6525), m_environmentPanel);
    m_environmentCaption->setObjectName(QStringLiteral("ELabel1"));
    m_environmentCaption->setAlignment(Qt::AlignCenter);
    m_environmentCaption->hide();
    environmentLayout->addWidget(m_environmentCaption, 1);
    auto *hint = new QLabel(m_environmentPanel);
    hint->setObjectName(QStringLiteral("Label5"));
    hint->hide();
    environmentLayout->addWidget(hint);
    environmentLayout->addWidget(m_sheetTabs);
    m_panels->addWidget(m_environmentPanel);
    auto *displayPanel = new EnvironmentDisplayPanel(*m_estimate, *m_environmentView, m_environmentPanel);
    connect(m_sheetTabs, &QTabBar::currentChanged, this, [this, displayPanel](int index) {
        const int sheetNumber = m_sheetTabs->tabData(index).toString().mid(1).toInt();
        if (sheetNumber > 0 && sheetNumber <= m_estimate->workbook(1).sheetCount())
            m_environmentView->setSheet(sheetNumber);
        m_environmentChooser->follow();
        displayPanel->follow();
    });
    m_waitPanel = new QLabel(this);
    m_waitPanel->setObjectName(QStringLiteral("SSPanel5"));
    m_waitPanel->setAlignment(Qt::AlignCenter);
    m_tipBox = new TipBox(this);
    // Frame7: the line that shows where a browser's selection will go.
    m_dropLine = new QWidget(this);
    m_dropLine->setObjectName(QStringLiteral("Frame7"));
    m_dropLine->setAutoFillBackground(true);
    m_dropLine->setBackgroundRole(QPalette::Highlight);
    m_dropLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropLine->hide();
    m_minuteView->setDropHandlers(
        [this](QWidget *source, int x, int y, int state) { F1Book1_DragOver(2, source, x, y, state); },
        [this](QWidget *source, int x, int y) { F1Book1_DragDrop(2, source, x, y); });
    m_minuteView->setTipBox(m_tipBox);
    m_minuteView->setViewTabsSwitch([this](bool enabled) { m_viewTabs->setEnabled(enabled); });
    m_minuteView->setPressHandler(
        [this](int button, int shift, int x, int y) { F1Book1_MouseDown(2, button, shift, x, y); });
    m_minuteView->setEnvironmentJump([this](int sheetNumber, int row, int returnCaption, int waitMessage) {
        jumpToEnvironment(sheetNumber, row, returnCaption, waitMessage);
    });
    layout->addWidget(m_waitPanel);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_viewTabs);

    m_timer7.setSingleShot(true);
    m_timer7.setInterval(kCloseDelay);
    connect(&m_timer7, &QTimer::timeout, this, [this] { Timer7_Timer(); });
    m_timer8.setSingleShot(true);
    m_timer8.setInterval(kFinishDelay);
    connect(&m_timer8, &QTimer::timeout, this, [this] { Timer8_Timer(); });
    m_timer12.setSingleShot(true);
    m_timer12.setInterval(kBookmarkDelay);
    connect(&m_timer12, &QTimer::timeout, this, [this] { Timer12_Timer(); });
    m_timer9.setSingleShot(true);
    m_timer9.setInterval(kOnTopDelay);
    connect(&m_timer9, &QTimer::timeout, this, [this] { Timer9_Timer(); });

    m_timer10.setInterval(1000);
    connect(&m_timer10, &QTimer::timeout, this, [this] { Timer10_Timer(); });
    m_timer10.start();

    m_timer14.setSingleShot(true);
    m_timer14.setInterval(kTotalsToEnvironmentDelay);
    connect(&m_timer14, &QTimer::timeout, this, [this] { Timer14_Timer(); });

    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(1500);
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] { HoverTimer_Timer(); });
    m_timer2.setSingleShot(true);
    m_timer2.setInterval(500);
    connect(&m_timer2, &QTimer::timeout, this, [this] { Timer2_Timer(); });
    m_stabiloTimer.setSingleShot(true);
    m_stabiloTimer.setInterval(250);
    connect(&m_stabiloTimer, &QTimer::timeout, this, [this] { StabiloTimer_Timer(); });
    connect(splitter, &QSplitter::splitterMoved, this, [this](int left, int) { splitterDropped(left); });
    splitter->handle(1)->installEventFilter(this);
    // The smallest window that still lays out: 4500 by 2500 twips.
    setMinimumSize(kMinimumWidthTwips / sheet::kTwipsPerPixel, kMinimumHeightTwips / sheet::kTwipsPerPixel);

    m_catalogEvents = std::make_unique<CatalogEvents>(*this);
    m_gridEvents = std::make_unique<QuotationGridEvents>(
        *this, *m_estimate, *m_quotationView, [this](bool enabled) { m_viewTabs->setEnabled(enabled); },
        [this] { penReleased(); });
    m_environmentChooser = new EnvironmentChooser(*m_estimate, *m_environmentView);
    m_environmentEvents = std::make_unique<EnvironmentGridEvents>(
        *this, *m_estimate, *m_environmentView, *m_environmentChooser,
        [this](bool enabled) { m_viewTabs->setEnabled(enabled); });
    m_estimate->Catalog().setEvents(m_catalogEvents.get());
    m_quotationView->setListener(m_gridEvents.get());
    m_environmentView->setListener(m_environmentEvents.get());

    m_estimate->installSubsystems(std::make_shared<PosteSubsystems>(*this, *m_gridEvents));
    // A removal of tasks stores a workbook carrying marks of the pen at once.
    m_estimate->subsystemState<QuotationHighlights>().storeWorkbook = [estimate = m_estimate.get()] {
        const QString error = storeQuotationWorkbookAlone(*estimate);
        if (!error.isEmpty())
            showMessage(error, MessageIcon::Critical, msg(2492));
    };
    EstimateWindowHooks &hooks = m_estimate->hooks();
    hooks.quotationCursor = [this] {
        return GridCursor{m_estimate->quotation().currentSheet(), m_quotationView->activeRow(),
                          m_quotationView->activeColumn()};
    };
    hooks.setQuotationCursor = [this](const GridCursor &cursor) {
        const FlagGuard recall(m_estimate->window().RunningRecall);
        if (m_quotationView->sheet() != cursor.sheet)
            m_quotationView->setSheet(cursor.sheet);
        m_quotationView->setActiveCell(cursor.row, cursor.column);
    };
    hooks.quotationPlace = [this] {
        GridPlace place;
        place.cursor = m_estimate->quotationCursor();
        const sheet::Area selection = m_quotationView->selection();
        place.selectionFirstRow = selection.firstRow;
        place.selectionFirstColumn = selection.firstColumn;
        place.selectionLastRow = selection.lastRow;
        place.selectionLastColumn = selection.lastColumn;
        place.topRow = m_quotationView->topRow();
        place.leftColumn = m_quotationView->leftColumn();
        place.zoom = m_quotationView->viewScale();
        return place;
    };
    hooks.setQuotationPlace = [this](const GridPlace &place) {
        const FlagGuard recall(m_estimate->window().RunningRecall);
        if (m_quotationView->sheet() != place.cursor.sheet)
            m_quotationView->setSheet(place.cursor.sheet);
        m_quotationView->setViewScale(place.zoom);
        m_quotationView->setSelection({place.selectionFirstRow, place.selectionFirstColumn, place.selectionLastRow,
                                       place.selectionLastColumn},
                                      place.cursor.row, place.cursor.column);
        m_quotationView->setTopLeft(place.topRow, place.leftColumn);
        m_quotationView->showActiveCell();
    };
    hooks.redrawQuotation = [this] { m_quotationView->refresh(); };
    hooks.setQuotationTopRow = [this](int row) {
        const FlagGuard recall(m_estimate->window().RunningRecall);
        // The captions of rows 1 and 2 scroll with the sheet: with the tree at
        // its top, the sheet shows them above the root's row.
        if (row <= kFirstTaskRow && m_quotationView->display().frozenRows == 0)
            row = 1;
        m_quotationView->setTopLeft(row, m_quotationView->leftColumn());
    };
    hooks.showSelectedTask = [this] {
        if (const tree::Node node = m_estimate->Catalog().selectedNode())
            m_tree->ensureVisible(node);
    };
    hooks.treeTop = [this] { return taskAtTreeTop(); };
    hooks.refreshMinute = [this](bool rebind) {
        if (rebind) {
            m_minuteView->reload();
        } else {
            m_minuteView->grid().refresh();
            m_minuteView->followCursor();
        }
        m_minuteView->MTimer2_Timer();
    };
    hooks.giveFocus = [this] { GiveFocusTOActiveControl(); };
    hooks.quotationTotalsWritten = [this] { m_timer14.start(); };
    installRecalcAndMinuteNeighbours(*m_estimate);
    installRollupMemory(*m_estimate);
    // The environment's circles iterate as its user set them: a long one can be stopped.
    installCalculationWatch(m_estimate->workbook(1));
    installOptionsWindow(*m_estimate, {[this] { ReindexCurrentFile(true, false, false); },
                                       [this] { FillTheSheetBar(); },
                                       [] {
                                           if (bar::CommandBar *bar = mainCommandBar())
                                               ApplyViewToolSet(*bar, false);
                                       }});
    taskRecordState(*m_estimate).minute = m_minuteView;
    minuteState(*m_estimate).gridOnScreen = m_minuteView;
    hooks.processEvents = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    hooks.veilEnvironment = [this](const QString &caption) {
        m_environmentCaption->setText(caption);
        m_environmentCaption->show();
        m_environmentView->hide();
    };
    hooks.unveilEnvironment = [this] {
        m_environmentCaption->hide();
        m_environmentCaption->setText(msg(6525));
        m_environmentView->show();
    };
    installNomenclatureHost();
    hooks.progress = [this](const QString &label2, const QString &label3) {
        m_waitPanel->setText(label3.isEmpty() ? label2 : label2 + QLatin1Char('\n') + label3);
    };
}

// The window's initial state, as every new window starts.
void Poste::Form_Load()
{
    EstimateWindowState &w = m_estimate->window();
    AssignWindowCaptions();
    EnvironmentTabWords &tabWords = environmentState(*m_estimate).tabWords;
    tabWords.Tab1Plural = msg(7704);
    tabWords.Tab2Plural = msg(7705);
    tabWords.Tab3Plural = msg(7706);
    tabWords.Tab1Singular = msg(7709);
    tabWords.Tab2Singular = msg(7710);
    tabWords.Tab3Singular = msg(7711);
    w.LastSaveTime = db::dateSerial(QDateTime::currentDateTime());
    w.TheWhereAmI = View::A;
    QFile::remove(slotTemporaryFile(QuotationID()));
    m_waitPanel->setText(msg(1496));
    for (int book = 0; book < 2; ++book)
        m_estimate->workbook(book).setAutoRecalc(true);
    // Headers of the quotation workbook take the colour of buttons.
    m_estimate->quotation().setPaletteColor(kPaletteHeader, palette().color(QPalette::Button).rgb());
}

void Poste::AssignWindowCaptions()
{
    for (const ViewTab &tab : kViewTabs)
        m_viewTabs->addTab(msg(tab.message));
    for (const ControlCaption &caption : windowCaptions()) {
        if (QLatin1String(caption.control) == QLatin1String("SSPanel5"))
            m_waitPanel->setText(captionText(caption));
    }
}

void Poste::EmulateFormLoading()
{
    try {
        kz::EmulateFormLoading(*m_estimate);
        ShowBillPanesOfWorkbook(*this);
        const EstimateWindowSlot &entry = EstimateWindows[QuotationID()];
        setFileCaption(entry.WindowArchivePath.isEmpty() ? entry.WindowFilePath : entry.WindowArchivePath);
        m_waitPanel->hide();
        showHeadingsOfSheet();
        layOutPanels();
        m_quotationView->refresh();
        FillTheBookmarkBox(*m_estimate);
        m_timer8.start();
        // The next calculation's rows are read on the window's first idle
        // moment, once what the opening left for it is done.
        flushRollupMemoryWhenIdleThen(*m_estimate, [estimate = m_estimate.get()] {
            readTaskRowsAheadOfCalculation(*estimate);
        });
    } catch (const EstimateLoadError &error) {
        failLoading(error.message);
    } catch (const db::Error &error) {
        // A damaged estimate fails its own opening with a message; the other
        // windows keep their work.
        failLoading(msg(4077) + QLatin1Char(' ') + GetWindowFileName(QuotationID()) + QLatin1Char(' ') + msg(4857)
                    + QStringLiteral("\r\r") + engineErrorText(error.number()));
    }
}

void Poste::failLoading(const QString &message)
{
    m_loadingFailed = true;
    documentState().Quitting = -1;
    if (!message.isEmpty()) {
        MessageRequest request;
        request.text = message;
        request.title = msg(4318);
        request.icon = MessageIcon::Critical;
        prompts().message(request);
    }
    // Only this estimate fails: once its opening has returned, its slot goes.
    const int slot = QuotationID();
    QTimer::singleShot(0, this, [slot] {
        EstimateWindows[slot].resetForClose();
        FreeEstimateWindowSlot(slot);
    });
}

void Poste::ReindexCurrentFile(bool FromOrder, bool KeepHidden, bool DoNotRenumer)
{
    // A full rebuild is made from the task manager: an open minute is closed
    // (its lines committed and its task recalculated) and the environment left.
    if (FromOrder && (TheWhereAmI() == View::M || TheWhereAmI() == View::E))
        MenuStrip(View::A);
    try {
        kz::ReindexCurrentFile(*m_estimate, FromOrder, KeepHidden, DoNotRenumer);
    } catch (const QuotationTemplateError &error) {
        // Without its template the sheet cannot be rebuilt; the estimate's
        // records are untouched and the other windows go on.
        m_estimate->window().RunningRecall = 0;
        MessageRequest request;
        request.text = error.message;
        request.icon = MessageIcon::Critical;
        prompts().message(request);
    }
    m_quotationView->refresh();
}

// The bill shows its headings; the tree sheet does not. Each sheet shows the
// grid lines its switch in the bill's row 1 keeps (W1 the bill's, X1 the
// tree sheet's).
void Poste::showHeadingsOfSheet()
{
    const sheet::Workbook &book = m_estimate->quotation();
    const bool bill = book.currentSheet() != kTreeSheet;
    sheet::SheetDisplay display = m_quotationView->display();
    display.rowHeadings = display.columnHeadings = bill;
    display.gridLines = book.number(kBillSheet, 1, bill ? kBillGridLinesCell : kTreeGridLinesCell) != 0;
    m_quotationView->setDisplay(display);
}

// The tree takes the width kept for it (the splitter left where the user put
// it, else the view's default); the grid takes the rest.
void Poste::layOutPanels()
{
    // Where the user left the splitter in each view is kept in the bill (the
    // tree sheet's in row 1 column 21, the bill's in row 1 column 22, the
    // minute's in row 2 column 23), saved with the estimate.
    const View shown = TheWhereAmI();
    const bool minute = shown == View::M || shown == View::N;
    const bool bill = !minute && m_estimate->quotation().currentSheet() == kBillSheet;
    const int kept = int(m_estimate->quotation().number(kBillSheet, minute ? 2 : 1, minute ? 23 : bill ? 22 : 21));
    const EstimateWindowState &w = m_estimate->window();
    const int viewDefault = TheWhereAmI() == View::B ? w.TreeWidthB : TheWhereAmI() == View::M ? w.TreeWidthM : w.TreeWidthA;
    // The default widths, in twips, were made for small screens: the tree
    // takes at least what reads a task label of some thirty characters a
    // few levels down, in its own font.
    constexpr int kReadableCharacters = 30, kReadableLevels = 3;
    const int readable = m_tree->fontMetrics().averageCharWidth() * kReadableCharacters
                         + m_tree->indentation() * kReadableLevels;
    const int treeWidth = kept > 0 ? std::max(kept, minute || bill ? 0 : 500) / sheet::kTwipsPerPixel
                                   : std::max(viewDefault / sheet::kTwipsPerPixel, readable);
    const int total = std::max(m_splitter->width(), treeWidth + 100);
    m_splitter->setSizes({treeWidth, total - treeWidth});
}

void Poste::GiveFocusTOActiveControl()
{
    const View view = TheWhereAmI();
    switch (focusTarget(view == View::M || view == View::N, view == View::E, view)) {
    case FocusTarget::Tree:
        m_tree->setFocus();
        break;
    case FocusTarget::MinuteGrid:
        m_minuteView->grid().setFocus();
        break;
    case FocusTarget::EnvironmentGrid:
        EGiveFocusToGrid();
        break;
    default:
        m_quotationView->setFocus();
        break;
    }
}

// The task at the top of the tree: the first node found 10 twips below the
// top of its list, probing every 50 twips across (the indentation before a
// label hits nothing).
TreeTop Poste::taskAtTreeTop() const
{
    constexpr int kNarrowestTree = 50, kProbeStep = 50, kBelowTopEdge = 10;
    TreeTop top;
    if (!m_tree->isVisible() || m_tree->widthTwips() <= kNarrowestTree)
        return top;
    top.treeInSight = true;
    const int y = m_tree->listTopTwips() + kBelowTopEdge;
    for (int x = 1; x < m_tree->widthTwips(); x += kProbeStep) {
        if (const tree::Node node = m_tree->hitTest(x, y)) {
            top.position = positionOfNodeKey(m_estimate->Catalog().key(node));
            break;
        }
    }
    return top;
}

void Poste::EGiveFocusToGrid()
{
    m_environmentView->setFocus();
}

void Poste::setViewIcon(const QString &key)
{
    for (const ViewIcon &icon : kViewIcons) {
        if (key != QLatin1String(icon.key))
            continue;
        const QIcon picture =
            QIcon::fromTheme(QString::fromLatin1(icon.themeIcon), style()->standardIcon(icon.picture));
        setWindowIcon(picture);
        if (parentWidget())
            parentWidget()->setWindowIcon(picture);
        m_viewIconKey = key;
        return;
    }
}

void Poste::restoreGridAfterHighlighter()
{
    m_quotationView->setMousePointer(gridPointer(SheetCursor::DefaultIcon));
    sheet::SheetInteraction interaction = m_quotationView->interaction();
    interaction.inCellEditing = true;
    m_quotationView->setInteraction(interaction);
    sheet::Workbook &book = m_estimate->quotation();
    book.setSheetProtected(book.currentSheet(), true);
}

// Activation makes the window current; another window's pending minute work
// is committed first. The bar then follows this window: its link tools, the
// tool set of its view, the list of windows.
void Poste::Form_Activate()
{
    if (WindowsDisabled == -1)
        return;
    m_viewTabs->setEnabled(true);
    EndHighlighterMode();
    endLinkPick();
    const int slot = QuotationID();
    if (slot != CurrentWindowIndex) {
        if (RegisteredEstimateWindow *other = activeEstimateWindow())
            other->commitAndBeginTransaction();
    }
    if (WindowOpening != -1)
        CurrentWindowIndex = qint16(slot);
    if (documentState().Quitting == -1 || slot > EstimateWindows.upperBound()
        || EstimateWindows[slot].WindowFilePath.isEmpty())
        return;
    {
        const WindowsDisabledGuard disabled;
        showLinkTools();
        // The key combos offer the columns of the nomenclature shown.
        if (TheWhereAmI() == View::N)
            fillNomenclatureKeyCombos();
        showHeadingsOfSheet();
        // The tool set of the view and the list of windows follow the active window.
        refreshDocumentCommandBar();
        FillTheBookmarkBox(*m_estimate);
        layOutPanels();
        CommandBarReady = -1;
    }
    NotifyActiveViewChanged();
}

// Linking is off in an estimate whose bill takes coefficients (EnvirWord bit
// 0x800): every link tool is disabled. Otherwise all links may be removed,
// while linking one task and removing one link wait for a task to be chosen.
void Poste::showLinkTools()
{
    MainBarChanges tools;
    if (m_estimate->window().EnvirWord & kBillCoefficientModeBit) {
        for (const char *id : {"ID_CreateAutoLinks", "ID_LinkThisTask", "ID_RemoveLink", "ID_RemoveAllLinks"})
            tools.setEnabled(id, false);
        return;
    }
    tools.setEnabled("ID_RemoveAllLinks", true);
    tools.setEnabled("ID_LinkThisTask", false);
    tools.setEnabled("ID_RemoveLink", false);
}

// Only the active window reacts to input.
void Poste::Form_Deactivate()
{
    m_viewTabs->setEnabled(false);
    m_quotationView->setEnabled(false);
    m_environmentView->setEnabled(false);
    m_minuteView->grid().setEnabled(false);
    m_tree->setEnabled(false);
}

void Poste::closeEvent(QCloseEvent *event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    // A close from the window's own control box is deferred to Timer7, and
    // only the active window reacts to it.
    if (QuotationID() == CurrentWindowIndex)
        m_timer7.start();
    event->ignore();
}

void Poste::Timer7_Timer()
{
    m_timer7.stop();
    const View view = TheWhereAmI();
    if (view == View::None)
        return;
    // A close during a nomenclature rebuild waits for the rebuild to stop.
    if (nomenclatureRebuilding()) {
        stopNomenclature();
        m_timer7.start();
        return;
    }
    if (view != View::E)
        commitAndBeginTransaction();
    closeEstimate();
}

void Poste::reachBookmarkLater(int slot)
{
    TheBMKToReach = slot;
    m_timer12.start();
}

// The bookmark chosen in the bar's list is reached once the list has closed.
void Poste::Timer12_Timer()
{
    m_timer12.stop();
    if (TheWhereAmI() != View::M)
        return;
    MinuteViewEditGrid grid(*m_estimate, *m_minuteView);
    reachBookmark(*m_estimate, grid, TheBMKToReach);
}

void Poste::Timer8_Timer()
{
    m_timer8.stop();
    // A calculation clicked before the loading's end lets this timer through
    // its progress panels: it reads the current task itself at its end, and
    // the loading finishes after it.
    if (const RecalcState &recalc = recalcState(*m_estimate);
        recalc.FromCalculGlobal == -1 || recalc.FromCalculPR == -1) {
        m_timer8.start(kFinishRetryDelay);
        return;
    }
    m_estimate->readCurrentTask();
    // Another estimate opened within the second comes in front: this one
    // stays without input behind it, as its deactivation left it, and gets
    // its tabs and the focus back when it is activated again.
    const bool inFront = activeEstimateWindow() == this;
    if (inFront)
        GiveFocusTOActiveControl();
    // The window's grid reports its cell once, so the bar and the tree follow
    // it; a view with a grid of its own (a minute the user opened meanwhile)
    // keeps the tree on its task.
    const View shown = m_estimate->view();
    if (shown != View::M && shown != View::N && shown != View::E)
        m_estimate->quotationSelectionChanged();
    if (!inFront)
        return;
    m_viewTabs->setEnabled(true);
    GiveFocusTOActiveControl();
    UpdateCBOFontAndSize(*m_estimate, m_quotationView->activeRow(), m_quotationView->activeColumn());
}

/* The task tree's events */

void Poste::Catalog_Click()
{
    kz::Catalog_Click(*m_estimate);
}

void Poste::Catalog_NodeClick()
{
    if (TheWhereAmI() == View::T)
        return;
    // The entry still being typed into the grid is kept before another task is read.
    if (m_quotationView->isEditing())
        m_quotationView->endEdit();
    // The grid follows the task the user selected, by mouse or keyboard.
    taskRecordState(*m_estimate).TreeClickedWithMouse = true;
    kz::Catalog_Click(*m_estimate);
}

void Poste::Catalog_MouseDown(int button, int, int x, int y)
{
    const MouseButton pressed = button == tree::RightButton  ? MouseButton::Right
                                : button == tree::LeftButton ? MouseButton::Left
                                                             : MouseButton::Other;
    const QString popUp = kz::Catalog_MouseDown(*m_estimate, pressed, m_tree->hitTest(x, y));
    if (popUp.isEmpty())
        return;
    Q_ASSERT_X(m_services.showPopUpTool, "Poste", "the main window's pop-up service is not installed");
    if (m_services.showPopUpTool) {
        // After the press: the menu must not run inside the tree's own mouse handling.
        QTimer::singleShot(0, this, [this, popUp] {
            if (m_services.showPopUpTool)
                m_services.showPopUpTool(popUp);
        });
    }
}

void Poste::Catalog_MouseMove(int button, int, int x, int y)
{
    if (m_estimate->window().RunningRecall == -1)
        return;
    treeEventState(*m_estimate).DraggingTask = false;
    if (TheWhereAmI() != View::T) {
        if (prepareHoverText(*m_estimate, m_tree->hitTest(x, y), x, y, 0, m_hoverShownTop)) {
            m_hoverTimer.start();
        } else if (treeEventState(*m_estimate).HoverTop < 0 && m_hoverShownTop >= 0
                   && treeEventState(*m_estimate).HoverText.isEmpty()) {
            hideTips();
        }
        return;
    }
    if ((button & tree::LeftButton) && startDrag(*m_estimate) > 0)
        m_tree->beginDrag();
}

void Poste::endLinkPick()
{
    // A pick of a task to link ends with the grid's own pointer.
    if (m_estimate->window().CurrentlyLinking == -1)
        m_quotationView->setMousePointer(gridPointer(SheetCursor::DefaultIcon));
    m_estimate->window().CurrentlyLinking = 0;
}

void Poste::hideTips()
{
    if (m_priceTip)
        m_priceTip->hide();
    m_hoverTimer.stop();
    if (m_tipBox) {
        m_tipBox->hide();
        m_tipBox->clear();
    }
    m_hoverShownTop = -1;
}

bool Poste::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_viewTabs || watched == m_sheetTabs)
        && (event->type() == QEvent::Wheel || event->type() == QEvent::KeyPress
            || event->type() == QEvent::KeyRelease)) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Leave && m_tree && (watched == m_tree || watched == m_tree->viewport()))
        hideTips();
    if (event->type() == QEvent::MouseButtonRelease && (watched == m_billStatus || watched == m_billStatusLabel)) {
        Frame10_Click();
        return true;
    }
    // The splitter beside the minute (Frame3) shows or hides the working columns.
    if (event->type() == QEvent::MouseButtonDblClick && m_splitter && watched == m_splitter->handle(1)
        && (TheWhereAmI() == View::M || TheWhereAmI() == View::N)) {
        Frame3_DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The tip box MText2 over the window, at the hovered line of the tree: 4000
// twips wide, one line high for up to 50 characters, else two.
void Poste::HoverTimer_Timer()
{
    m_hoverTimer.stop();
    const TreeEventState &state = treeEventState(*m_estimate);
    if (state.HoverTop < 0)
        return;
    QString text = state.HoverText;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QPoint at = m_tree->mapTo(this, QPoint(state.HoverLeft / 15, state.HoverTop / 15));
    m_tipBox->setText(text);
    m_tipBox->setGeometry(at.x(), at.y(), 4000 / 15, (text.size() <= 50 ? 250 : 550) / 15);
    m_tipBox->show();
    m_tipBox->raise();
    m_hoverShownTop = state.HoverTop;
}

void Poste::Catalog_GotFocus()
{
    kz::Catalog_GotFocus(*m_estimate);
}

void Poste::Catalog_DragOver(QObject *source, int x, int y, tree::DragState)
{
    // A task dragged in the reorganisation view, or the tree read as something passes over it.
    if (source == m_tree || TheWhereAmI() == View::A)
        kz::Catalog_DragOver(*m_estimate, m_tree->hitTest(x, y));
}

void Poste::Catalog_DragDrop(QObject *source, int x, int y)
{
    if (source != m_tree)
        return;
    tree::TreeModel &catalog = m_estimate->Catalog();
    const tree::Node target = catalog.dropHighlight() ? catalog.dropHighlight() : m_tree->hitTest(x, y);
    TreeEventState &state = treeEventState(*m_estimate);
    if (!target || TheWhereAmI() != View::T) {
        state.DraggingTask = false;
        catalog.setDropHighlight(tree::Node());
        return;
    }
    DropPlacement placement = DropPlacement::Cancel;
    if (state.DraggedNodeKey != QLatin1String("0A") && target != catalog.selectedNode()) {
        // Where the dragged task goes: after the target or under it. The
        // language file has no texts for the drop dialog's own numbers
        // (2041, 6817, 309, 4956): this edition's texts stand in for them.
        MessageRequest request;
        request.text = msg(9993);
        request.title = msg(9992);
        request.icon = MessageIcon::Question;
        request.buttons = MessageButtons::YesNoCancel;
        request.buttonTexts = {msg(9994), msg(9995), msg(143)};
        const MessageAnswer answer = prompts().message(request);
        placement = answer == MessageAnswer::Yes ? DropPlacement::AfterTarget
                    : answer == MessageAnswer::No ? DropPlacement::UnderTarget
                                                  : DropPlacement::Cancel;
    }
    dropTask(*m_estimate, target, placement);
}

void Poste::splitterDropped(int left)
{
    dropSplitter(*m_estimate, left * sheet::kTwipsPerPixel, width() * sheet::kTwipsPerPixel);
}

void Poste::GiveFocusToOtherWindow()
{
    if (QWidget *main = window()) {
        main->raise();
        main->QWidget::activateWindow();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_timer9.start();
}

void Poste::Timer9_Timer()
{
    m_timer9.stop();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    GiveFocusTOActiveControl();
}

void Poste::Timer14_Timer()
{
    m_timer14.stop();
    if (m_unloaded || m_estimate->workbook(1).sheetCount() == 0)
        return;
    SetNamesFromBordereau(*m_estimate);
    try {
        AssignGlobalVariablesFromEnvir(*m_estimate);
    } catch (const db::Error &) {
        // The variables are read back again at the next writing of the totals.
    }
    // Then what the program installed: the recording into the register.
    if (afterTotalLineChanged())
        afterTotalLineChanged()(*m_estimate);
}

void Poste::FillTheSheetBar()
{
    sheet::Workbook &environment = m_estimate->workbook(1);
    const EstimateWindowState &w = m_estimate->window();
    QStringList names;
    for (int sheetNumber = 1; sheetNumber <= environment.sheetCount(); ++sheetNumber)
        names << environment.sheetName(sheetNumber);
    int current = environment.currentSheet();
    const bool shown = m_sheetTabs->isVisible();
    m_sheetTabs->hide();
    const QSignalBlocker blocker(m_sheetTabs);
    while (m_sheetTabs->count() > 0)
        m_sheetTabs->removeTab(0);
    int selected = -1;
    for (const SheetTab &tab : environmentSheetTabs(names, w.EnvirWord, w.SecondEnvirWord, w.ThirdEnvirWord, current)) {
        const int index = m_sheetTabs->addTab(tab.caption);
        m_sheetTabs->setTabData(index, tab.key);
        if (tab.key == QStringLiteral("A%1").arg(current))
            selected = index;
    }
    QFont font = m_sheetTabs->font();
    font.setBold(true);
    m_sheetTabs->setFont(font);
    if (selected >= 0) {
        m_sheetTabs->setCurrentIndex(selected);
        environment.setCurrentSheet(current);
    } else if (m_sheetTabs->count() > 0) {
        // The current sheet has no tab: the workbook follows the selected one.
        environment.setCurrentSheet(m_sheetTabs->tabData(m_sheetTabs->currentIndex()).toString().mid(1).toInt());
    }
    m_sheetTabs->setVisible(shown);
}

QStringList Poste::sheetTabKeys() const
{
    QStringList keys;
    for (int index = 0; index < m_sheetTabs->count(); ++index)
        keys << m_sheetTabs->tabData(index).toString();
    return keys;
}

View Poste::TheWhereAmI() const
{
    return m_estimate->window().TheWhereAmI;
}

void Poste::unloadWindow()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (documentHost().closeWordDocument)
        documentHost().closeWordDocument(*m_estimate);
    m_timer7.stop();
    m_timer8.stop();
    m_timer9.stop();
    m_timer12.stop();
    m_timer14.stop();
    stopNomenclature();
    if (m_minuteView)
        m_minuteView->stopTimers();
    // A pending roll-up would run on the closed database.
    stopDeferredRollUp(*m_estimate);
    m_estimate->closeDatabase();
    m_estimate->document().fileLock.release();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        sub->setWidget(nullptr);
        sub->close();
        sub->deleteLater();
        deleteLater();
    }
}

void Poste::setWindowEnabled(bool enabled)
{
    if (m_switchHolds > 0)
        m_heldSwitches[0] = enabled;
    else
        setEnabled(enabled);
}

void Poste::setTreeEnabled(bool enabled)
{
    if (m_switchHolds > 0)
        m_heldSwitches[1] = enabled;
    else
        m_tree->setEnabled(enabled);
}

void Poste::setGridEnabled(int grid, bool enabled)
{
    if (grid < 0 || grid > 2)
        return;
    if (m_switchHolds > 0) {
        m_heldSwitches[size_t(4 - grid)] = enabled;
        return;
    }
    if (grid == 0)
        m_quotationView->setEnabled(enabled);
    else if (grid == 1)
        m_environmentView->setEnabled(enabled);
    else if (grid == 2)
        m_minuteView->grid().setEnabled(enabled);
}
// A disabling undone before any event is handled would only have the whole
// window drawn again as it was: while held, the switches are noted and the
// widgets take the last ones when the last hold ends. Should an event loop
// run meanwhile (a message shown), the widgets take them before it handles
// anything, and the switches reach them directly from then on.
void Poste::holdEnabledSwitches(bool hold)
{
    if (hold) {
        ++m_switchHolds;
        if (!m_switchWakePosted) {
            m_switchWakePosted = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_switchWakePosted = false;
                    if (m_switchHolds > 0) {
                        m_switchHolds = 0;
                        applyHeldSwitches();
                    }
                },
                Qt::QueuedConnection);
        }
        return;
    }
    if (m_switchHolds == 0 || --m_switchHolds > 0)
        return;
    applyHeldSwitches();
}

void Poste::applyHeldSwitches()
{
    if (const std::optional<bool> window = std::exchange(m_heldSwitches[0], std::nullopt))
        setWindowEnabled(*window);
    if (const std::optional<bool> tree = std::exchange(m_heldSwitches[1], std::nullopt))
        setTreeEnabled(*tree);
    for (int grid = 2; grid >= 0; --grid)
        if (const std::optional<bool> enabled = std::exchange(m_heldSwitches[size_t(4 - grid)], std::nullopt))
            setGridEnabled(grid, *enabled);
}

void Poste::focusTree() { m_tree->setFocus(); }
void Poste::focusGrid(int grid)
{
    if (grid == 0)
        m_quotationView->setFocus();
    else if (grid == 1)
        EGiveFocusToGrid();
    else if (grid == 2)
        m_minuteView->grid().setFocus();
}

void Poste::closeEstimate()
{
    // The close command acts on the active window.
    CurrentWindowIndex = qint16(QuotationID());
    CloseEstimateWindow();
}

void Poste::commitAndBeginTransaction()
{
    db::Workspace &workspace = m_estimate->MyWorkspace();
    try {
        while (workspace.transactionLevel() > 0)
            workspace.commitTrans();
    } catch (const db::Error &) {
        // A workspace already closed has nothing to commit.
    }
}

void Poste::activateWindow()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    }
    Form_Activate();
}

EstimateDocumentState &Poste::documentState() { return m_estimate->document(); }

void Poste::loadEstimate()
{
    EmulateFormLoading();
}

void Poste::priceWhatWasNeverStored()
{
    // A file that never stored its quotation workbook (a new estimate closed
    // without saving) shows its prices rather than "#N/A" when nothing in it
    // is priced yet: the calculation changes nothing the user did.
    if (!m_loadingFailed && m_estimate->window().QuotationNeverStored && NothingPricedYet(*m_estimate))
        CalculPr(*m_estimate);
}

void Poste::closeDatabase() { m_estimate->closeDatabase(); }

void Poste::reopenDatabase()
{
    try {
        m_estimate->openDatabase(EstimateWindows[QuotationID()].WindowFilePath);
    } catch (const db::Error &) {
        // The caller finds the database closed and tells the user.
    }
}

db::Database Poste::database() { return m_estimate->WPRObject(); }
void Poste::prepareForSave()
{
    // Prices typed just before are rolled up into their records now.
    finishDeferredRollUp(*m_estimate);
    m_estimate->window().LastSaveTime = db::dateSerial(QDateTime::currentDateTime());
    // Whether the selling prices are out of date is kept with the estimate.
    m_estimate->document().options.numbers.insert(QStringLiteral("GPVIsWrong"),
                                                  m_estimate->window().GlobalPVIsWrong != 0 ? -1 : 0);
    recordTreeExpansion(*m_estimate);
}
QString Poste::storeWorkbooks()
{
    KeepBillPanesInWorkbook(*this);
    return storeQuotationWorkbook(*m_estimate);
}
bool Poste::usesNewerTreeColumns() { return treeSheetHasLinkGroups(*m_estimate); }
void Poste::closeOpenMinute()
{
    m_minuteView->CloseTheTask(true, false, false);
}
void Poste::setFileCaption(const QString &path)
{
    const QString caption = ShortenForCaption(path, std::max(4, width() / 7));
    setWindowTitle(caption);
    if (parentWidget())
        parentWidget()->setWindowTitle(caption);
}

Poste *createEstimateWindow(int slot, QMdiArea *area, MainWindowServices services)
{
    auto *window = new Poste(slot, nullptr, std::move(services));
    if (area) {
        QMdiSubWindow *sub = area->addSubWindow(window);
        // The frame's own menu would take the close key from the File menu's
        // close, which asks about saving: the key is left to the File menu.
        if (QMenu *frameMenu = sub->systemMenu()) {
            const QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
            for (QAction *action : frameMenu->actions())
                if (!action->shortcuts().isEmpty() && closeKeys.contains(action->shortcut()))
                    action->setShortcuts({});
        }
        QObject::connect(sub, &QMdiSubWindow::windowStateChanged, window,
                         [window](Qt::WindowStates before, Qt::WindowStates now) {
                             if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
                                 window->Form_Activate();
                             else if (!(now & Qt::WindowActive) && (before & Qt::WindowActive))
                                 window->Form_Deactivate();
                         });
        sub->showMaximized();
    }
    return window;
}

} // namespace kz
