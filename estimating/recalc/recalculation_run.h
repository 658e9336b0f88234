#pragma once
// The recalculation run of an estimate: the minute lines of one task, or of
// every leaf task in the order of the quotation sheet, recomputed line by
// line, the task totals written into the task's line 0 and its record, and
// the totals of the task last recalculated handed back in RecalcState.
//
// The rest of the program enters it only through the entry points of
// recalc_entry_points.h; this header is the engine itself, usable without a
// window (the benchmark and the tests run it on a bare database).
//
// A run's guarantees:
// - A task pass ends either complete (line 0's Unit "", its totals written,
//   CalculMayGoOn -1) or cancelled (line 0's Unit "RECALC!", the shared
//   totals 0): a cancelled task is always found stale by the next run.
// - In an all-task run a task record gets WPRDataIsWrong False and the new
//   WPRPRDataFromMinute only after a complete pass, True otherwise.
// - GlobalCancel is tested after every line and every task; the progress's
//   processEvents() is the only place where it can change.

#include "held_line_writes.h"
#include "minute_line.h"
#include "recalc_state.h"
#include "special_column_sums.h"

#include "estimating/minutecolumns/column_formulas.h"
#include "estimating/minutecolumns/line_sheets.h"

#include "platform/db/database.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kz {

class UserPrompts;

// The two texts of the progress panel: the task (LabelCalc3) and the line
// counter (Evolut), and the point where the panel's cancel button is heard.
// The engine makes and gives its texts only when the panel is due to show
// them (its next processEvents() handles events): a large estimate is not
// slowed by texts nobody sees.
class RecalcProgress
{
public:
    virtual ~RecalcProgress() = default;
    virtual bool due() const { return true; }
    virtual void setTaskText(const QString &text) = 0;
    virtual void setCounterText(const QString &text) = 0;
    virtual void processEvents() = 0;
};

// What a run reads besides the database and RecalcState.
struct RecalcRunInput
{
    db::Database database;              // the estimate's working copy
    db::Workspace *workspace = nullptr; // the run's writes form one transaction of it, when given
    LineRules rules;
    KindRates rates;
    qint32 EnvirWord = 0;               // 0x800 task links off, 0x2000 group pricing
    // The task tree: whether the task at a row position has sub-tasks, and
    // the path text that names it in messages.
    std::function<bool(int position)> hasSubTasks;
    std::function<QString(int position)> taskPathText;
    // The formulas of the minute's user columns, evaluated for every line
    // computed; nullptr when the layout has none.
    std::shared_ptr<const ColumnFormulas> columnFormulas;
    // The bill's special columns of an all-task run: every line of a task's
    // pass is added to `specialColumns`, and after the pass (also of a task
    // following another) `writeSpecialColumns` writes the task's sums;
    // false from it cancels the run. nullptr when the bill has none.
    SpecialColumnSums *specialColumns = nullptr;
    std::function<bool(const QString &taskCode, int position, const SpecialColumnSums &sums)> writeSpecialColumns;
    // The estimate's variables, the names the lines' calculation sheets use.
    EstimateVariableList variables;
    // Told of each write of a task record the run makes (but those of the
    // per-kind totals), once it is made; empty: nobody is told.
    std::function<void(const QString &taskCode, const TaskRecordFields &fields)> recordWritten;
    // Takes the run's write of a task's computed prices instead of the run
    // (true), to be made with the roll-up's write of the same record; empty
    // or false: the run writes them and tells recordWritten.
    std::function<bool(const QString &taskCode, const TaskRecordFields &fields)> holdRecordWrite;
    // The walk's read of the task records sees the writes that wait (held
    // by an earlier run, or the roll-up's own records): `readPastHeldWrites`
    // runs the read without writing them first, `heldRecordFields` gives
    // them (nullptr: none for that task).
    std::function<void(const std::function<void()> &read)> readPastHeldWrites;
    std::function<const TaskRecordFields *(const QString &taskCode)> heldRecordFields;
    // The fields the walk reads of each task record, known without reading
    // the records (RecalcNeighbours::storedTaskFieldsKnown and
    // storedTaskFields): the walk then reads only the tasks' order from the
    // file. Empty, or false from the first: the walk reads the records.
    std::function<bool()> storedTaskFieldsKnown;
    std::function<bool(qint64 rowNumber, int position, StoredTaskFields &fields)> storedTaskFields;
    // Takes the run's writes of the lines it read (their totals, kinds and
    // marks, line 0's totals) instead of the run, to be written later with
    // the roll-up's records (held_line_writes.h); nullptr: the run writes
    // them at once.
    HeldLineWrites *heldLines = nullptr;
    // Where a run that holds its line writes reads the rows of every task
    // ahead, lent by the window from one run to the next so that a large
    // estimate's rows land in memory already in use (makeRowsReadAheadRoom);
    // nullptr: the run makes its own.
    std::shared_ptr<RowsReadAhead> rowsAheadRoom;
    // Shown the rows a run that holds its line writes reads of every task
    // before its walk (recalc_state.h); nullptr: nobody.
    std::shared_ptr<LinesReadAlong> linesReadAlong;
    // An "UPDATE" run: the update of one task's lines from the price
    // databases (see RecalcState::updateTask), and the file of its log.
    TaskUpdate updateTask;
    QString updateLogPath;
    RecalcProgress *progress = nullptr; // nullptr: a silent run (MinuteRecalcTask)
    UserPrompts *prompts = nullptr;     // nullptr: kz::prompts()
    // The tasks a walk over every task expects to read (the tree's count;
    // 0: unknown): its list takes room for them at once instead of growing
    // and moving as it is read.
    std::size_t expectedTasks = 0;
};

// A task record as the walk of a run over every task reads it: its code,
// its place, and the fields the walk and the task passes look at. Two walks
// that read the same (sameRecords) pass every task alike over the same lines.
struct WalkedRecord
{
    QString code;
    int position = 0;
    bool unitIsNull = false, quantityIsNull = false, followsAnother = false;
    // WPRDataIsWrong, WPRPRDataFromMinute, WPRPVFromMinute, WPRTotalPVFromMinute.
    std::array<db::Value, 4> fields;
};
using WalkedRecords = std::vector<WalkedRecord>;
// Whether two walks read the same records (numbers compared as numbers, as
// a pass compares what it would write with what is stored).
bool sameRecords(const WalkedRecords &a, const WalkedRecords &b);

// How a run ended, besides what it wrote.
struct RecalcRunResult
{
    bool anyLineComputed = false;  // the selling prices are out of date
    bool badTaskCode = false;      // the run stopped on a task code of the wrong length
    bool failed = false;           // a read or write failed: the run stopped, the prices are out of date
    // An all-task run that passed every task to its end without a message or
    // a question (no failure, no gap, no cancel).
    bool wholeAndSilent = false;
    KindRatesUsed ratesUsed;       // what the lines computed were computed with
    // A whole and silent recalculation of every task: the task records as
    // its walk left them (what it read, with what it wrote or handed over
    // to be written), in the walk's order; and per record, the fields the
    // walk reads whose writes were waiting (found waiting by the walk, or
    // handed over), as walkFieldsOf gives them.
    WalkedRecords recordsLeft;
    std::vector<quint8> recordsWaited;
};

// The fields of a task record the walk reads among `fields`, one bit each.
quint8 walkFieldsOf(const TaskRecordFields &fields);

// The task records as the walk of a run with `input` reads them now.
WalkedRecords walkedRecords(const RecalcRunInput &input);
// Whether the walk would read now the records `left` by a run over every
// task (`waited` as RecalcRunResult::recordsWaited), when the rows of the
// task table in the file are as that run left them and only the writes that
// wait for them may have changed: those are laid over the records instead of
// reading them. False also when it cannot tell (a field whose write waited
// then waits no more).
bool recordsStillAsLeft(const RecalcRunInput &input, const WalkedRecords &left, const std::vector<quint8> &waited);

// An empty room for the rows a run reads ahead (RecalcRunInput::rowsAheadRoom).
std::shared_ptr<RowsReadAhead> makeRowsReadAheadRoom();
// Reads into `input.rowsAheadRoom` the rows of every task as a run over every
// task with `input` that holds its line writes reads them ahead of its walk,
// for such a run to come: it takes them from there while the file's lines
// stay as they were read. False when a run would not read them ahead (no
// held line writes, no room or one in use, too few tasks).
bool readEveryTaskRowsAhead(RecalcRunInput &input, RecalcState &state);

// RecalculateTaskMinutes without the window: the mode texts, GlobalCancel and
// the shared results are in `state`.
RecalcRunResult runRecalculation(RecalcRunInput &input, RecalcState &state);

} // namespace kz
