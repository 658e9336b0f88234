#pragma once
// What the minute keeps per estimate window, reached through the estimate
// context's subsystemState<MinuteState>(), and the services of the other
// subsystems it calls, installed where the window is composed.

#include <QString>
#include <array>
#include <memory>

namespace kz {

class EstimateContext;

// What the minute asks of the other subsystems of the window.
class MinuteNeighbours
{
public:
    virtual ~MinuteNeighbours() = default;
    // Writes a closed minute's total cost into its task record and redraws
    // the task's row (WriteValidDataInWPR); `dataIsWrong` goes in as the
    // minute's stale flag and comes out as the flag written.
    virtual void writeTaskTotals(const QString &taskCode, double cost, bool &dataIsWrong) = 0;
};

// Where the user stands in the minute grid: the cursor's cell, the first
// row shown and the rows selected. An undo point keeps it and undo puts the
// user back there.
struct MinuteGridPlace
{
    int row = -1, column = -1, topRow = -1; // -1: not known
    bool wholeRows = false;                   // whole rows selected (columns 1 to 256)
    int selStartRow = 0, selEndRow = 0;       // the selection's first and last rows
};

// The minute grid on screen, as the undo reaches it; the window's minute
// view installs itself (MinuteState::gridOnScreen) for as long as it lives.
class MinuteGridOnScreen
{
public:
    virtual ~MinuteGridOnScreen() = default;
    virtual MinuteGridPlace gridPlace() const = 0;
    // ReloadMinuteGridAtTask: the grid bound again from task `task` (the
    // open task when empty), the cursor, the first row shown and a selection
    // of whole rows put back as `place` has them. A selection that now takes
    // in a row showing no line is dropped for the cursor's cell alone.
    virtual void reloadAt(const QString &task, const MinuteGridPlace &place) = 0;
};

struct MinuteState
{
    // Running totals of the open minute: supplies, hours, labour, cost.
    double PxTotalFo = 0, NbHrsTotal = 0, PxTotalMo = 0, PRtotal = 0;
    qint16 MinuteInErrorCalc = 0;     // -1: the open minute's totals are not to be trusted
    qint16 OpeningMinute = 0;         // -1 while a minute opens (a nested opening returns)
    qint16 SuppressMinuteRecalc = 0;  // -1 while an internal minute edit runs
    int MasterLastTask = 0;           // screen position of the last task, read at each opening
    int MinuteColumnAtClose = 0;      // the grid's column when a minute last closed: the next one opens there

    // The undo point: -1 while the transaction it began is open.
    qint16 MinuteTransOpen = 0;
    QString UndoTaskCode;             // the first task the grid showed at the undo point
    MinuteGridPlace undoPlace;        // where the user stood in the grid at the undo point
    QString undoCommandText;          // the command an undo would cancel
    // The undo tool as the command bar shows it in view M.
    bool undoToolEnabled = false;
    QString undoToolCaption, undoToolTooltip;

    // The line being edited: its task and line number, the field just
    // written (0 when none), and whether its edit was refused and put back.
    QString EditTaskCode;
    int EditLineNumber = 0;
    int EditFieldNumber = 0;
    qint16 LineWasRestored = 0;
    int recomputePass = 0;            // 1 inside a recomputation, 2 inside its retry
    // The snapshot of the line: which line, the open task's running totals
    // and the line's totals when it was taken, and the line's fields by
    // field number (numbers and texts).
    QString snapshotTaskCode;
    int snapshotLineNumber = -1;
    double TaskTotalsAtSnapshot[4] = {0, 0, 0, 0};
    double LineTotalsAtSnapshot[4] = {0, 0, 0, 0};
    std::array<double, 96> MinuteLineBufferNumbers{};
    std::array<QString, 96> MinuteLineBufferTexts;

    // The hours-rate or supply-kind names before their last change (1..99).
    std::array<QString, 100> KindNamesSnapshot;

    std::shared_ptr<MinuteNeighbours> neighbours;
    MinuteGridOnScreen *gridOnScreen = nullptr; // none without a window
};

MinuteState &minuteState(EstimateContext &estimate);
// The installed neighbours; asserts in debug builds (and throws) when the
// window installed none.
MinuteNeighbours &minuteNeighbours(EstimateContext &estimate);
void installMinuteNeighbours(EstimateContext &estimate, std::shared_ptr<MinuteNeighbours> neighbours);

} // namespace kz
