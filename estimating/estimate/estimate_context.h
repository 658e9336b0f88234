#pragma once
// The core of an estimate window: what one open estimate owns for the whole
// life of its window, and the narrow interface through which every subsystem
// (task tree, quotation sheet, minute, environment, documents) works on it.
//
// An EstimateContext holds the window's registry slot, its private database
// workspace with the working copy opened in it and the recordsets over
// `WordProc`, its three workbooks (0 quotation, 1 environment, 2 minute grid),
// the task tree `Catalog`, the view letter and the public variables other
// code reads and writes. It needs no screen: the window `Poste` owns one and
// shows it, and tests build one on a fixture estimate. What only the window
// can do (focus, yielding to events, progress captions) is reached through
// EstimateWindowHooks, which do nothing until the window installs them.

#include "estimate_document_state.h"
#include "view.h"
#include "platform/db/database.h"

#include <QString>
#include <functional>
#include <memory>

namespace kz {

namespace sheet {
class Workbook;
}
namespace tree {
class TreeModel;
}
namespace db {
class Workspace;
}

// The public variables of the estimate window shared by its subsystems. Flags
// are -1 / 0 as the rest of the program holds them; colours are stored values
// (0x00BBGGRR).
struct EstimateWindowState
{
    View TheWhereAmI = View::A;     // the view shown
    qint16 WindowLoaded = 0;        // the loader has put the estimate into the window
    qint16 GlobalPVIsWrong = 0;     // selling prices out of date (mirrored in tree M1)
    qint16 NeedEnvirRefresh = -1;
    qint16 NeedAStatisticRefresh = -1;
    qint16 RunningRecall = 0;       // -1 while code moves the grids' selections
    qint16 KeepAbnormalTillReindex = 0;
    qint16 HasBeenCalcSinceLastLoad = 0;
    bool QuotationNeverStored = false; // the file held no quotation workbook (never saved)
    qint16 InternalQTIsOk = 0;
    qint16 MemoCompactedDuringRebuild = 0;
    qint16 CurrentlyLinking = 0;
    qint16 EnvironBusy = 0;
    qint16 NoResize = 0;
    qint16 PVMode = 0;
    qint16 MinuteEnterMovesDown = 0, GlobalInterligne = 0, MustChangeTheLang = 0;
    qint16 CurrentFillColorIndex = 0, CurrentTextColorIndex = 0, RedispatchPV = 0;

    // Bit words of the estimate's calculation and display options.
    qint32 EnvirWord = 0, SecondEnvirWord = 0, ThirdEnvirWord = 0, FourthEnvirWord = 0;
    qint32 EHPrintWord = 0;


    QString MasterMoney;


    double LastSaveTime = 0;
    int TreeWidthA = 1500, TreeWidthB = 0, TreeWidthM = 0;
};

// A cell of the quotation grid's cursor.
struct GridCursor
{
    int sheet = 1, row = 1, column = 1;
};

// Where the quotation grid stands and how it shows the sheet: the cursor, the
// far corner of the selection, the first row and column in sight and the
// zoom in percent. A rebuild of the window puts it back.
struct GridPlace
{
    GridCursor cursor;
    int selectionFirstRow = 1, selectionFirstColumn = 1, selectionLastRow = 1, selectionLastColumn = 1;
    int topRow = 1, leftColumn = 1;
    int zoom = 100;
};

// The task at the top of the tree in sight, which the tree sheet's first row
// follows. `treeInSight` is false while the tree is hidden or too narrow to
// show a task; `position` is -1 when no task lies under its top edge.
struct TreeTop
{
    bool treeInSight = false;
    int position = -1;
};

// What only the window on screen can do: focus, events, progress, the grid's
// cursor and place. Each does nothing while missing, so the core runs without a screen.
struct EstimateWindowHooks
{
    std::function<void()> giveFocus;                 // GiveFocusTOActiveControl
    std::function<void()> processEvents;             // yield to pending events
    std::function<void(const QString &, const QString &)> progress; // Label2, Label3
    // The quotation grid's cursor, read and moved (the sheet shown included).
    std::function<GridCursor()> quotationCursor;
    std::function<void(const GridCursor &)> setQuotationCursor;
    std::function<GridPlace()> quotationPlace;
    std::function<void(const GridPlace &)> setQuotationPlace;
    // Draws the quotation grid again (rows shown or hidden by code).
    std::function<void()> redrawQuotation;
    // The first row of the quotation sheet in sight.
    std::function<void(int row)> setQuotationTopRow;
    // The tree in sight: its selected task scrolled into view, and the task
    // at its top.
    std::function<void()> showSelectedTask;
    std::function<TreeTop()> treeTop;
    // The minute panel follows its lines (view M): the grid bound again
    // (`rebind`) or repainted, the panel's totals, and the open minute
    // following the line under the cursor.
    std::function<void(bool rebind)> refreshMinute;
    // View E's workbook out of sight under a caption while the environment
    // is fed (the grid is not shown half written), and in sight again.
    std::function<void(const QString &caption)> veilEnvironment;
    std::function<void()> unveilEnvironment;
    // The estimate's own row of the tree sheet (its totals) was written: the
    // window has the environment take the totals and the variables bound to
    // cells from the workbooks a moment later, once the writing is over.
    std::function<void()> quotationTotalsWritten;
};

// What the core passes on to the estimate's subsystems. The window installs
// the one implementation where it composes them; calling through a missing
// one is a programming error, caught by an assertion in debug builds.
class EstimateSubsystems
{
public:
    virtual ~EstimateSubsystems() = default;
    // Reads the current task into the window (the task record's ReadInformation 0).
    virtual void readCurrentTask() = 0;
    // The roll-up of every price through the tree (CalcAllAndUpdate); with
    // `redrawEveryRow`, every task's row is redrawn from its record, not only
    // those of the tasks the run changed (after records changed behind the
    // sheet, as an undo does).
    virtual void rollUpPrices(bool redrawEveryRow) = 0;
    // Saves the estimate through the command of the current view.
    virtual void saveEstimate() = 0;
    // Marks the estimate changed as the documents do (SetNeedToSave).
    virtual void setNeedToSave() = 0;
    // Runs the quotation grid's selection-change handler as if the grid had
    // raised it (F1Book1_SelChange 0): the tree, the task and the bar's tools
    // follow the cell under the cursor.
    virtual void quotationSelectionChanged() = 0;
};

class EstimateContext
{
public:
    explicit EstimateContext(int slot);
    ~EstimateContext();
    EstimateContext(const EstimateContext &) = delete;
    EstimateContext &operator=(const EstimateContext &) = delete;

    /* Identity */
    int QuotationID() const;
    // "#Workspace" and the slot + 1 in three digits and "#": the name of the
    // window's private workspace.
    QString workspaceName() const;
    View view() const { return window().TheWhereAmI; }

    /* State */
    EstimateDocumentState &document();
    const EstimateDocumentState &document() const;
    EstimateWindowState &window();
    const EstimateWindowState &window() const;
    EstimateWindowHooks &hooks();
    void installSubsystems(std::shared_ptr<EstimateSubsystems> subsystems);

    /* Database: the working copy opened in the window's own workspace. */
    db::Workspace &MyWorkspace();
    db::Database &WPRObject();
    // Opens `path` shared in the workspace with the table recordset over
    // WordProc; throws db::Error when it cannot be opened.
    void openDatabase(const QString &path);
    // Closes it; what was deferred is written first (a failure throws and
    // leaves it open).
    void closeDatabase();
    bool databaseIsOpen() const;
    // The writer of the task records the roll-up keeps in memory, installed
    // where the window is composed and on every database the window opens.
    void installDeferredWrites(std::shared_ptr<db::DeferredWrites> writes);
    // The window's one table recordset over WordProc: its current record is
    // the current task.
    db::Recordset &WPRCloneRecordset();
    // A clone with its own current record on MasterIndex, for look-ups that
    // must not move the current task.
    db::Recordset &WPRMouseRecordset();

    /* Workbooks: 0 quotation, 1 environment, 2 minute grid. */
    sheet::Workbook &workbook(int index);
    sheet::Workbook &quotation() { return workbook(0); }

    /* The task tree `Catalog`. */
    tree::TreeModel &Catalog();

    /* State a subsystem keeps per window, made on first use; the core does
       not know its type. */
    template <class State>
    State &subsystemState()
    {
        // Each kind of state is numbered once: a calculation asks for its
        // states for every task, and a slot found by number costs no hash.
        static const std::size_t kind = nextStateKind();
        std::shared_ptr<void> &slot = stateSlot(kind);
        if (!slot)
            slot = std::make_shared<State>();
        return *static_cast<State *>(slot.get());
    }

    /* Services */
    void SetNeedToSave();
    // Reads the current task into the window (the task subsystem's ReadInformation).
    void readCurrentTask();
    // Rolls every price up the tree and redraws the tree sheet (the quotation's roll-up).
    void rollUpPrices(bool redrawEveryRow = false);
    // Saves the estimate as the save command does.
    void saveEstimate();
    // The quotation grid's selection-change handler, run by code (the window's).
    void quotationSelectionChanged();
    void GiveFocusTOActiveControl();
    void processEvents();
    void showProgress(const QString &label2, const QString &label3);
    // The quotation grid's cursor; the workbook's current sheet at B3 without a window.
    GridCursor quotationCursor();
    void setQuotationCursor(const GridCursor &cursor);
    // The grid's place; without a window, the cursor's alone.
    GridPlace quotationPlace();
    void setQuotationPlace(const GridPlace &place);
    void redrawQuotation();
    void setQuotationTopRow(int row);
    void showSelectedTask();
    TreeTop treeTop();

private:
    static std::size_t nextStateKind();
    std::shared_ptr<void> &stateSlot(std::size_t kind);
    EstimateSubsystems *subsystems(const char *call);

    struct Private;
    std::unique_ptr<Private> d;
};

// A text field of a record, trimmed ("" for Null).
QString trimmedText(const db::Value &value);

} // namespace kz
