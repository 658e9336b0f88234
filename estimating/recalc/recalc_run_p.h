#pragma once
// The parts of a run shared by the walk over the tasks and the task pass.

#include "recalculation_run.h"

#include "common/user_prompts.h"

#include <QHash>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kz {

inline constexpr int kLastOrdinaryLine = 9999;  // lines from 10000 on are not part of a task's pass
inline const QString kRecalcMark = QStringLiteral("RECALC!");

// "RECALCUL", "DISP-PV", and any other mode text: the update of the lines
// from the price databases ("UPDATE").
enum class RunMode { Recalculate, DispatchSellingPrices, UpdateFromDatabases };

// The state an all-task recalculation leaves in a task record after its pass:
// WPRDataIsWrong, and WPRPRDataFromMinute when the pass was complete.
struct RecordState
{
    bool dataIsWrong = true;
    std::optional<double> cost;
    bool operator==(const RecordState &) const = default;
};

// A line as the pass read it, with the row key by which it is written back.
struct ReadLine
{
    qint64 row = 0;
    MinuteLine line;
    bool kindsStored = false; // its currency, kinds and marks are not Null
    bool coefficientsStored = false; // its selling coefficients are not Null
    bool amountsStored = false; // its totals, selling price and FreeDouble1 are not Null
};

// The first row of a task's minute, as readTaskRows found it.
struct FirstRowRead
{
    int lineNumber = 0;
    int supplyKind = 0;
};

// Line 0 as a task's rows' read found it first: Unit, TotalSupply, TotalTime,
// TotalAmountForTime, TotalCost, LineSellingPrice and SupplyKind, its
// FreeDouble2 and its row key (StoredTotals).
struct LineZeroRead
{
    std::array<db::Value, 7> totals;
    db::Value sheets;
    qint64 row = 0;
};

// The rows readTaskRows reads, of every task, read in one statement before
// the walk (readEveryTaskRows): a task's are taken from here while the line
// table's rows are as they were then (its row write count has not moved) and
// none of the task's lines waits to be written. Its room is kept from one
// run to the next (clear()).
struct RowsReadAhead
{
    struct Task
    {
        QString code;                   // its code, as its first row gives it
        QString key;                    // its code's collation key
        FirstRowRead first;
        LineZeroRead zero;              // when its first row is line 0
        size_t lines = 0, linesEnd = 0; // its lines from 1 on, in `lines`
    };
    std::vector<Task> tasks;
    std::vector<ReadLine> lines;
    // The formulas' inputs of each line, in the order of `lines`.
    std::vector<db::Value> formulaInputs;
    size_t inputsPerLine = 0;
    // Per task, its code's collation key: its index in `tasks`. Made when
    // first asked (indexOf): the rows come by code, and a walk takes the
    // tasks in their order, as a rule.
    QHash<QString, int> taskOf;
    bool taskOfMade = false;
    quint64 lineRowWrites = 0;       // the line table's row write count when they were read
    bool taken = false;              // a run reads into it (a run within that run takes its own)
    // A read that ended: the statement it ran, and what the other
    // connections had written by then (Database::othersWriteVersion). While
    // the file's lines are the same, a run of the same statement takes the
    // rows from here instead of reading them again.
    bool complete = false;
    QString query;
    quint64 othersVersion = 0;
    quint64 reads = 0;               // how many reads filled it

    // Empty again, the room of its vectors kept.
    void clear();
    // The index in `tasks` of the task whose code's collation key is `key`, -1 for none.
    int indexOf(const QString &key);
};

// One run: its input, the window's state, and what the passes tell the walk.
struct RecalcRun
{
    RecalcRunInput &input;
    RecalcState &state;
    RunMode mode = RunMode::Recalculate;
    bool allTasks = false;
    LineComputation lines;
    bool forcedPricesMet = false;   // a task with forced selling prices was passed
    bool gapAccepted = false;       // the user went on over a gap in a task's numbering
    bool unreadableWarned = false;  // the warning on an unreadable minute was shown
    bool sheetValueWarned = false;  // the warning on a sheet's wrong value was shown
    bool sheetUnreadableWarned = false; // the warning on an unreadable sheet was shown
    bool failed = false;            // a read or write of the estimate failed: its prices are not to be trusted
    int messagesShown = 0;          // messages and questions of the run (message(), the discount question)
    // A task record is written once per task in an all-task recalculation:
    // the pass writes the state the walk expects to give the record along
    // with its own fields, and says so here; the walk writes the record only
    // when the pass ended otherwise.
    bool passWritesRecordState = false;
    std::optional<RecordState> recordStateWritten;
    // The fields of the walked task's record the run wrote or handed over
    // to be written, in order.
    TaskRecordFields recordFieldsWritten;
    // Those handed over, whose write waits (walkFieldsOf).
    quint8 recordFieldsHeld = 0;
    std::vector<ReadLine> lineBuffer; // the lines of the task being passed, when read for it alone
    // The walk read the lines of the task it passes next along with its
    // line 0 (readTaskRows): its pass takes them instead of reading them again.
    bool linesRead = false;
    // With column formulas: the query of a task's lines with the fields the
    // formulas read appended, and those fields' values of each line read
    // (fieldsRead().size() values per line, in lineBuffer's order).
    QString lineQuery;
    QString taskRowsQuery; // the same from the task's first row on, with line 0's Unit last
    std::vector<db::Value> formulaInputs;
    // The lines of the task passed next and their formulas' inputs, as
    // readTaskRows or the pass read them: lineBuffer's and formulaInputs',
    // or those read ahead.
    std::span<const ReadLine> passLines;
    std::span<const db::Value> passInputs;
    // The rows of every task read ahead (readEveryTaskRows), while they
    // hold, and the room they lie in, taken for the run: the one the input
    // lends, or the run's own.
    RowsReadAhead *rowsAhead = nullptr;
    // The task after the one last taken from them: the walk takes them in
    // their order, as a rule.
    size_t nextTaskAhead = 0;
    std::shared_ptr<RowsReadAhead> rowsAheadRoom;
    // An update run: the log's entries so far, and whether a task logged any.
    QStringList updateLog;
    bool updateLogged = false;

    RecalcRun(RecalcRunInput &in, RecalcState &st);
    ~RecalcRun();
    RecalcRun(const RecalcRun &) = delete;
    RecalcRun &operator=(const RecalcRun &) = delete;
    UserPrompts &prompts() const;
    // A message or question of the run, counted.
    MessageAnswer message(const MessageRequest &request);
    bool silent() const { return input.progress == nullptr; }
    bool withinGlobalCalculation() const { return state.FromCalculGlobal == -1 || state.FromCalculPR == -1; }
};

enum class PassEnd { Complete, Cancelled, Linked, BadCode };

// What the walk of an all-task run read of a task record and of its line 0
// before the pass: the fields the pass writes there, as stored. A pass whose
// values are those already stored leaves the row unwritten (most tasks, when
// the whole estimate is recalculated again).
struct StoredTotals
{
    db::Value dataIsWrong, costFromMinute, pvFromMinute, totalPVFromMinute; // WordProc
    // Line 0's Unit, TotalSupply, TotalTime, TotalAmountForTime, TotalCost,
    // LineSellingPrice and SupplyKind, when the task has a line 0.
    std::optional<std::array<db::Value, 7>> lineZero;
    // Line 0's FreeDouble2 (its calculation sheets' mark), read with lineZero.
    db::Value lineZeroSheets;
    // Line 0's row key, read with lineZero by readTaskRows (0: not read): the
    // pass writes line 0 by it (no line moves during a run).
    qint64 lineZeroRow = 0;
};

// Whether `stored` already is what writing `written` would store.
bool storedAs(const db::Value &stored, const db::Value &written);

// Whether a task record follows another task (links on): its WPRBordText02
// is "LINKED" and its WPRBordText01, not Null, names another task.
bool followsAnotherTask(const db::Value &followed, const db::Value &linkMark, const QString &taskCode);

// The task pass: recomputes the minute of `taskCode` (its row position
// `position`) and writes its totals. `followsAnother`: whether the task
// follows another, when the caller read it already.
// `stored`: what the walk read of the task's rows, when it did.
PassEnd passTask(RecalcRun &run, const QString &taskCode, int position, std::optional<bool> followsAnother = {},
                 const StoredTotals *stored = nullptr);

// The rows of `taskCode` up to its last ordinary line, read in one
// statement for the walk and the pass (or taken from those read ahead): the
// lines from 1 on wait in run.passLines for the task's pass (run.linesRead),
// and when the first row
// is line 0, what it holds of the totals goes into `stored`. nullopt when
// the task has no such row (nothing waits then).
std::optional<FirstRowRead> readTaskRows(RecalcRun &run, const QString &taskCode, StoredTotals &stored);

// Reads the rows readTaskRows reads of every task at once, for the walk of a
// run that reads the rows of most tasks and holds its line writes: one
// statement over the line table instead of one per task. `tasksRead`: how
// many tasks' rows the walk is to read.
void readEveryTaskRows(RecalcRun &run, size_t tasksRead);

// Runs `statements`, the run's own statements of the lines of `taskCode`
// (reads, and writes by its code), past the line writes the run holds for
// other tasks. With `ownWritesFirst` the lines held for `taskCode` are
// written first (an earlier pass's); without, the caller vouches that the
// statements see none of them (line 0 written after the pass held its lines).
void onTaskLines(RecalcRun &run, const QString &taskCode, const std::function<void()> &statements,
                 bool ownWritesFirst = true);

// The path text shown for a task: longer than 45 characters, "..." and its last 42.
QString shortPathText(const QString &path);

} // namespace kz
