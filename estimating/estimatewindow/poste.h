#pragma once
// The estimate window `Poste`: one per open estimate, an MDI child of the main
// window. It is a small core: it owns an EstimateContext (its slot, its
// workspace and database, its three workbooks, its task tree and view letter)
// and the widgets that show them, and implements what the window registry and
// the estimate documents ask of a window. The subsystems' commands live in
// their own folders and work on the window through its EstimateContext.

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/documents/estimate_document.h"
#include "estimating/estimatewindow/grid_keys.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QMdiArea;
class QMdiSubWindow;
class QStackedWidget;
class QLabel;
class QPushButton;
class QSplitter;
class QTabBar;

namespace kz {

namespace tree {
class TreeView;
class TreeEvents;
enum class DragState;
}

namespace bar {
class CommandBar;
}
class MinuteView;
class EnvironmentChooser;

// What an estimate window asks of the main window that holds it.
struct MainWindowServices
{
    // Shows the command bar's pop-up menu tool `toolId` at the pointer.
    std::function<void(const QString &toolId)> showPopUpTool;
    // The main command bar (the minute's row tools follow the current line).
    std::function<bar::CommandBar *()> commandBar;
    // An item of the main window's Help menu (1 the help contents, 3 the about box).
    std::function<void(int index)> helpItem;
};
namespace sheet {
class SheetView;
class SheetViewListener;
}

class Poste : public QWidget, public RegisteredEstimateWindow, public EstimateDocument
{
    Q_OBJECT
public:
    // The window of registry slot `slot`: runs its load (initial state, the
    // private workspace, captions, the slot's stale temporary file removed).
    explicit Poste(int slot, QWidget *parent = nullptr, MainWindowServices services = {});
    ~Poste() override;

    EstimateContext &estimate() { return *m_estimate; }
    EstimateContext *estimateContext() override { return m_estimate.get(); }
    // The quotation grid on screen (the grid of workbook 0).
    sheet::SheetView &quotationView() { return *m_quotationView; }
    // The minute panel (view M) and its grid (workbook 2).
    MinuteView &minuteView() { return *m_minuteView; }
    // The environment grid (view E, workbook 1) and the tabs of its sheets.
    sheet::SheetView &environmentView() { return *m_environmentView; }
    QTabBar &sheetTabs() { return *m_sheetTabs; }
    int QuotationID() const { return m_estimate->QuotationID(); }

    /* Public members other code calls by name. */
    void EmulateFormLoading();
    // The opening failed: the message (with the opening's title) and the slot freed.
    void failLoading(const QString &message);
    // Switches the window to `SelectedForm` (the one routine that changes the
    // view); does nothing outside the active window or for the view shown.
    void MenuStrip(View SelectedForm);
    void ReindexCurrentFile(bool FromOrder, bool KeepHidden, bool DoNotRenumer);
    void GiveFocusTOActiveControl();
    // Gives the focus to the environment workbook.
    void EGiveFocusToGrid();
    // The icon of the view `key` ("ARB", "TREE", "ENV", "BOR", "MIN", "NOM"),
    // as the tool set of the view gives it.
    void setViewIcon(const QString &key);
    QString viewIconKey() const { return m_viewIconKey; }
    // The quotation grid as the highlighter mode found it: its own pointer,
    // typing allowed, its sheet protected again.
    void restoreGridAfterHighlighter();

    /* The marker pen and the font tools outside the minute */
    // SetStabilo in views A and B: arms the pen of colour `Color` (1 to 6, 0
    // the eraser) on the quotation grid; the rows the user then selects are
    // marked when the button is released (StabiloTimer). Other views beep.
    void SetStabilo(int Color);
    // The pen's work, 250 ms after the release of the button.
    void StabiloTimer_Timer();
    // TheToolFormat: "BOLD", "NOBOLD", "ITALIC", "NOITALIC", "UNDERLINE" or
    // "NOUNDERLINE" on the selection of the bill (view B: its free area and
    // special columns) or of the environment workbook (view E).
    void TheToolFormat(const QString &SetWhat);
    void Form_Activate();
    void Form_Deactivate();
    void Timer7_Timer();
    void Timer8_Timer();
    // A bookmark chosen in the bar's list: slot `slot` is reached by Timer12.
    void reachBookmarkLater(int slot);
    void Timer12_Timer();
    void Timer10_Timer();
    // Two seconds after the estimate's totals row was last written: the
    // environment's names of the quotation's totals defined again and the
    // estimate's variables read back from the cells bound to them.
    void Timer14_Timer();
    // Brings the main window and this window to the front after a companion
    // program ran; Timer9 hands the focus back a second later.
    void GiveFocusToOtherWindow();
    void Timer9_Timer();
    // Rebuilds the sheet tabs of the environment workbook from the display words.
    void FillTheSheetBar();
    // The keys of the environment tabs, in order ("A1", "A2", ...).
    QStringList sheetTabKeys() const;
    // True once a failed loading asked the window to go.
    bool loadingFailed() const { return m_loadingFailed; }
    // Whether the window has yet to finish something it put off after the
    // user's last action: the end of its opening (Timer8), a bookmark to
    // reach (Timer12), the marker's stroke, the nomenclature's rebuild, the
    // environment taking the quotation's totals (Timer14).
    bool finishingPutOffWork() const
    {
        return m_timer8.isActive() || m_timer12.isActive() || m_stabiloTimer.isActive() || m_timer11.isActive()
               || m_timer14.isActive();
    }

    /* The grids' events (index 0 the quotation grid, 1 the environment
       grid, 2 the minute grid); rows and columns of the cell concerned. */
    // A click: in link mode, on the quotation grid, it completes or refuses the link.
    void F1Book1_Click(int index, int row, int column);
    // A double click: a leaf task's price cell opens its minute, a parent's
    // beeps, the coefficient column in bill-coefficient mode opens the
    // coefficient dialog. True when the grid is then to edit the active cell
    // as F2 does.
    bool F1Book1_DblClick(int index, int row, int column);
    // The quotation grid's keys (grid_keys.h); `keyCode` 0 when swallowed.
    void quotationKeyDown(int &keyCode, int shift);
    // A browser's selection dragged over (`state` 0 entering, 1 leaving, 2
    // moving) and dropped on grid `index` at (x, y) twips of the grid.
    void F1Book1_DragOver(int index, QWidget *source, int x, int y, int state);
    void F1Book1_DragDrop(int index, QWidget *source, int x, int y);
    // Frame7, the line that shows where a drop goes (nullptr before the window is built).
    QWidget *dropLine() const { return m_dropLine; }
    // Press and drag on a task's price: held half a second on a coloured unit
    // or total price (Timer2), the pointer shows the unit/total cursor; the
    // release over the unit price prices the task per unit, over the total
    // price by its total. Positions in twips of the quotation grid.
    void unitTotalPressed(int x, int y);
    void Timer2_Timer();
    void unitTotalReleased(int x, int y);
    // True while the gesture holds the pointer.
    bool unitTotalMoved(int x, int y);
    qint16 MovingFromTotal = 0;
    // The link command: arms the pick of the task to link the current one
    // with, under the link pointer.
    void LinkThisTask();
    // The last action on a grid was a key (some cells open only from the keyboard).
    qint16 EditStartedFromKeyboard = 0;
    // A press of `button` (1 left, 2 right) at (x, y) twips of grid `index`:
    // a right press shows the bar's pop-up menu of the grid and of the place
    // pressed (the bill's special columns, its rows, the tree sheet, the
    // environment, the minute); on a drawn object of the environment, the
    // object's own dialog.
    void F1Book1_MouseDown(int index, int button, int shift, int x, int y);
    // Focus, recalculation, scrolling and changes reported by grid `index`.
    void F1Book1_GotFocus(int index);
    void F1Book1_LostFocus(int index);
    void F1Book1_RecalcEnded(int index);
    void F1Book1_ViewScrolled(int index);
    void F1Book1_Modified(int index);
    void F1Book1_ObjectClicked(int index, int id);
    // The environment grid's selection moved: kept to one cell (or one
    // coefficient column) on the program's sheets, the sheet tabs, the zoom
    // and the format and sheet tools in step with the sheet, and the sum of
    // the selection given to the environment template (sheet 8, A105).
    void environmentSelectionChanged();
    // The bill's special column under the last right press on its captions.
    int SpecialColumnClicked = 0;
    // The quotation grid had the focus last (the minute then opens by its rules).
    qint16 QuotationFocusedLast = 0;
    // The environment grid has had the focus once.
    qint16 EnvironGridFocused = 0;
    // The environment workbook changed since the selling prices were checked.
    qint16 CannotCallRGenWithoutChecking = 0;

    /* The tip of a forced price (Text2) */
    // On a task whose price is forced, its unit price, total or coefficient
    // cell shows, half a second later, the value the minute gives it.
    void followPriceTip();
    void Timer3_Timer();
    void Timer4_Timer();
    QLabel *priceTip() const { return m_priceTip; }

    /* The Help menu */
    // Hands the item to the main window's Help menu; in views M and N the
    // minute's edit in progress is ended first (MMnuHelpItem_Click).
    bool MnuHelpItem_Click(int index) override;
    void MMnuHelpItem_Click(int index);

    /* The bill's status panel (Frame10 with Label4) */
    // In view B, what the active cell of the bill holds (its formula or its
    // constant), or in red that it cannot be typed into; empty on the
    // description column, the special columns and the free area; hidden in
    // the other views.
    void showBillCellStatus();
    // A click on the panel while it shows a cell's entry says what it is.
    void Frame10_Click();
    QLabel *billStatusPanel() const { return m_billStatusLabel; }

    /* The environment's refresh panel (SSPanel1) */
    // Records that the environment needs a refresh (`flag` -1) or not; in view
    // E the stored state shows the blinking panel or takes it away.
    void SetNeedEnvirRefresh(qint16 flag);
    void Blinker_Timer();
    // A click on the panel: it goes and the environment is fed again.
    void SSPanel1_Click();
    QPushButton *refreshPanel() const { return m_refreshPanel; }

    // Opens view E on the environment sheet of the supply kinds (`ValPass`
    // 0, sheet 4), of the labour kinds and rates (1, sheet 3) or of the
    // currencies (2, sheet 8, refused while the estimate keeps one currency).
    void GoDirectlyToEnviron(int ValPass);

    /* Layout */
    // The zoom of the quotation workbook, in percent, once its pending edit is over.
    void SetViewScale(int ZoomIn);
    // A double click on the minute's splitter (Frame3): the quotation
    // workbook's working columns (10 onward) shown on both sheets, or hidden
    // again; showing them asks first.
    void Frame3_DblClick();

    /* The task tree's events (positions in twips over the tree). */
    void Catalog_Click();
    void Catalog_NodeClick();
    void Catalog_MouseDown(int button, int shift, int x, int y);
    void Catalog_MouseMove(int button, int shift, int x, int y);
    void Catalog_GotFocus();
    void Catalog_DragOver(QObject *source, int x, int y, tree::DragState state);
    void Catalog_DragDrop(QObject *source, int x, int y);
    // The hover box of the tree: shows the text prepared by the last move.
    void HoverTimer_Timer();
    // "Effacer tout" in view E: the selected cells of the environment sheet
    // lose their contents and formats and are left unlocked and shown.
    void ClearEnvironmentData();
    // The splitter between the tree and the grid, dropped at `left` pixels.
    void splitterDropped(int left);

    /* RegisteredEstimateWindow */
    View TheWhereAmI() const override;
    void unloadWindow() override;
    void setWindowEnabled(bool enabled) override;
    void setTreeEnabled(bool enabled) override;
    void setGridEnabled(int grid, bool enabled) override;
    void holdEnabledSwitches(bool hold) override;
    void focusTree() override;
    void focusGrid(int grid) override;
    void closeEstimate() override;
    void commitAndBeginTransaction() override;
    void activateWindow() override;
    void hideTips() override;
    void endLinkPick() override;

    /* EstimateDocument */
    EstimateDocumentState &documentState() override;
    OptionTargets optionTargets() override { return kz::optionTargets(*m_estimate); }
    void loadEstimate() override;
    void priceWhatWasNeverStored() override;
    void closeDatabase() override;
    void reopenDatabase() override;
    db::Database database() override;
    void prepareForSave() override;
    QString storeWorkbooks() override;
    bool usesNewerTreeColumns() override;
    void closeOpenMinute() override;
    void setFileCaption(const QString &path) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // The tree's tip hides when the mouse leaves the tree.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void buildWidgets();
    void AssignWindowCaptions();
    void showHeadingsOfSheet();
    void showLinkTools();
    void layOutPanels();
    TreeTop taskAtTreeTop() const;
    // What the view shows: tree, quotation grid, minute panel, environment panel.
    void showViewWidgets(View view);
    void enterView(View view);
    void leaveView(View view, View target);
    void viewTabClicked(int index);
    void penReleased();
    // The jump from a list of the minute to the environment sheet that
    // defines it, and the way back (environment_jump.cpp).
    void jumpToEnvironment(int sheetNumber, int row, int returnCaption, int waitMessage);
    void returnToMinute();
    // View N (nomenclature_view.cpp): the nomenclature's host, its entry and
    // exit, the tools given back after a rebuild, the close during a rebuild.
    void installNomenclatureHost();
    void enterNomenclature();
    void leaveNomenclature();
    void fillNomenclatureKeyCombos();
    void EnableNomenclatureTools();
    bool nomenclatureRebuilding();
    void stopNomenclature();

    std::unique_ptr<EstimateContext> m_estimate;
    std::unique_ptr<tree::TreeEvents> m_catalogEvents;
    std::unique_ptr<sheet::SheetViewListener> m_gridEvents;
    std::unique_ptr<sheet::SheetViewListener> m_environmentEvents;
    std::unique_ptr<sheet::SheetView> m_quotationView;
    tree::TreeView *m_tree = nullptr;
    QTabBar *m_viewTabs = nullptr;
    QStackedWidget *m_panels = nullptr;   // quotation grid, minute panel, environment panel
    MinuteView *m_minuteView = nullptr;
    QWidget *m_environmentPanel = nullptr;
    bool m_switchingView = false;
    bool m_switchingTab = false;
    int m_billColumnSet = 0;
    QLabel *m_waitPanel = nullptr;
    QLabel *m_tipBox = nullptr;  // MText2, the tree's hover tip
    QPushButton *m_returnButton = nullptr; // CommandX(5): back to the minute after a jump
    std::unique_ptr<sheet::SheetView> m_environmentView;
    EnvironmentChooser *m_environmentChooser = nullptr; // Combo1, a child of the environment grid
    QTabBar *m_sheetTabs = nullptr;
    QTimer m_timer7;
    QTimer m_timer8;
    QTimer m_timer9;
    QTimer m_timer12;
    QTimer m_timer11; // the nomenclature's deferred rebuild
    QTimer m_timer10; // every second: the drop line and the drag marker of a browser's drag
    QTimer m_timer14; // the environment takes the quotation's totals once their writing is over
    int TheBMKToReach = 0; // the bookmark slot Timer12 reaches
    QTimer m_hoverTimer;
    QTimer m_stabiloTimer;
    int m_hoverShownTop = -1; // twips; -1 while the hover box is hidden
    QSplitter *m_splitter = nullptr;
    MainWindowServices m_services;
    bool m_loadingFailed = false;
    bool m_unloaded = false;
    QString m_viewIconKey;
    QuotationKeyState m_quotationKeys;
    QWidget *m_dropLine = nullptr;  // Frame7
    QTimer m_timer2;                // the unit/total gesture armed after 500 ms
    QPushButton *m_refreshPanel = nullptr; // SSPanel1, with its blinking caption Label6
    QLabel *m_priceTip = nullptr;   // Text2
    QLabel *m_environmentCaption = nullptr; // ELabel1, over view E while the environment is fed
    QWidget *m_quotationPanel = nullptr;  // the quotation grid under the bill's status panel
    QFrame *m_billStatus = nullptr;       // Frame10
    QLabel *m_billStatusLabel = nullptr;  // Label4
    bool m_billStatusShown = false;       // Label4 tells the active cell
    bool m_billStatusLocked = false;      // Label4 tells a locked cell, in red
    QTimer m_timer3;                // the tip 500 ms after the cursor rests
    QTimer m_timer4;                // the tip goes 1.5 s later
    QTimer m_blinker;
    bool m_blinkShown = true;
    // The interface switch's last settings while its switches are held: the
    // window, the tree and the grids 2, 1, 0 (the order they are switched in).
    std::array<std::optional<bool>, 5> m_heldSwitches;
    int m_switchHolds = 0;
    bool m_switchWakePosted = false;
    void applyHeldSwitches();
};

// The bar's tools that open the environment on the kinds, the rates and the currencies.
void registerEnvironmentSheetCommands();

// Creates the estimate window of `slot` inside `area` (the main window's MDI
// area) and shows it; the window is what the documents' createEstimateWindow
// hook hands back. `services` are the main window's, installed where the
// main window composes its estimate windows.
Poste *createEstimateWindow(int slot, QMdiArea *area, MainWindowServices services = {});

// The estimate of the active estimate window, or nullptr when none is in use.

} // namespace kz
