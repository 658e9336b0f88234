#pragma once

#include <functional>
// What the recalculation keeps per estimate window, reached through the
// estimate context's subsystemState<RecalcState>(), and the services of the
// other subsystems it calls, installed where the window is composed.

#include "estimating/minutecolumns/line_sheets.h"
#include "minute_line.h"

#include "platform/db/value.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kz {

class EstimateContext;

// What the recalculation asks of the other subsystems of the window. The
// window installs one when it is composed; a run without one is a wiring
// fault (an assertion in debug builds).
// Fields of a task record as a run writes them: WordProc's names and the values.
using TaskRecordFields = std::vector<std::pair<QString, db::Value>>;

class HeldLineWrites;
struct RowsReadAhead;

namespace db {
class RowValues;
}

// Another reader of every task's lines, shown the rows a run reads ahead of
// its walk (readEveryTaskRows) so that it need not read them again: the
// columns it names are read along with the run's own, and each row is shown
// to it with its columns in that order.
class LinesReadAlong
{
public:
    virtual ~LinesReadAlong() = default;
    // The columns of the line table it reads (names, or "rowid").
    virtual QStringList columns() = 0;
    // The read starts; then each row of a task, as the run reads them (by
    // task code, then line number); then the read ended, when the line
    // table's row write count is `lineRowWrites`. A read that fails ends
    // without the last call.
    virtual void begin() = 0;
    virtual void row(const db::RowValues &row) = 0;
    virtual void end(quint64 lineRowWrites) = 0;
    // Whether it still holds what the read that ended at `lineRowWrites`
    // showed it, in the columns it asked for last: a run that takes the rows
    // of that read again shows them to nobody.
    virtual bool holds(quint64 lineRowWrites)
    {
        Q_UNUSED(lineRowWrites);
        return false;
    }
};

// The columns of `sql`'s SELECT list, as written.
QStringList selectedColumns(const QString &sql);

// The fields of a task record that the walk of a run over every task reads,
// as the file stores them (the walk compares them with what it would write).
struct StoredTaskFields
{
    QString code;
    bool unitIsNull = false, quantityIsNull = false;
    db::Value dataIsWrong, costFromMinute, pvFromMinute, totalPVFromMinute; // Null or a number
    db::Value bordText01, bordText02;                                       // Null or a text
};

class RecalcNeighbours
{
public:
    virtual ~RecalcNeighbours() = default;
    // The roll-up of cost and selling prices through the task tree
    // (CalcAllAndUpdate), which runs after an all-task recalculation; true
    // when the compensation of forced prices failed (MsgErrorDisp).
    virtual bool rollUpPrices() = 0;
    // The tasks' internal quantities alone (RecallInternalQuantities), for a
    // calculation whose own roll-up comes after the environment's feed.
    virtual void recallInternalQuantities() = 0;
    // Every task record's totals are stale (WriteRecalcInAllWPRRecords).
    virtual void markAllTaskRecordsStale() = 0;
    // Closes the open minute, writing its totals back, and leaves the window
    // without an open minute (CloseTheTask with GiveBackControl).
    virtual void closeOpenMinute() = 0;
    // The roles of every task's kind lines decided again after an all-task
    // run (DefineIfRowsShouldBeShown for all tasks).
    virtual void defineKindRowsOfAllTasks() = 0;
    // The open task's minute recalculated on request, even when automatic
    // minute calculation is off (MinuteRecalcTask from a request).
    virtual void recalculateOpenMinute() = 0;

    // The steps of the global calculation that belong to the environment.
    // GetAllDataForEnvironnement: the environment workbook fed with the
    // estimate's totals (`ToDisplayPVOnly`: only its selling-price figures).
    virtual void feedEnvironment(bool LetSheetHidden, bool ToDisplayPVOnly) = 0;
    // The environment's rate sheets brought in line with the estimate's
    // rates (CheckIfRatesChanged): rates changed since mark every task for
    // recalculation, so a calculation that feeds the environment after its
    // own run over the tasks does this first.
    virtual void takeEnvironmentRates() {}
    // WriteCoeffInTree (mode 0) or WriteMultipleCoeffInTree (modes 1, 2).
    virtual void writeCoefficientsIntoTree() = 0;
    // CheckEnvironmentTotals: true on a gap, given in percent.
    virtual bool checkEnvironmentTotals(double &gap) = 0;
    // SetActivatedTimePV: the snapshot of the selling values.
    virtual void takeSellingSnapshot() = 0;
    // The estimate's variables, which the lines' calculation sheets use.
    virtual EstimateVariableList estimateVariables() { return {}; }
    // Where a calculation's run over every task leaves its line writes, to
    // be written later with the roll-up's records (nullptr: the run writes
    // them at once), and the request to write what waits on the window's
    // next idle moment.
    virtual HeldLineWrites *heldLineWrites() { return nullptr; }
    // Who is shown the rows such a run reads of every task before its walk
    // (LinesReadAlong), nullptr: nobody.
    virtual std::shared_ptr<LinesReadAlong> linesReadAlong() { return nullptr; }
    virtual void writeHeldWritesWhenIdle() {}
    // A run wrote these fields of the task record of `code` (WordProc's
    // names and the values written): the roll-up's memory of the records
    // takes them instead of reading the record again.
    virtual void taskRecordWritten(const QString &code, const TaskRecordFields &fields)
    {
        Q_UNUSED(code);
        Q_UNUSED(fields);
    }
    // A global calculation's task run leaves its write of these fields of
    // the record of `code` to the roll-up that follows it, which then writes
    // each record once: true when they are held (the statements that may see
    // them write them first), false when the run writes them itself.
    virtual bool holdTaskRecordWrite(const QString &code, const TaskRecordFields &fields)
    {
        Q_UNUSED(code);
        Q_UNUSED(fields);
        return false;
    }
    // Runs `read`, a read of task records that may name fields held (or
    // waiting in the roll-up's records) without writing them first: it
    // takes them from heldTaskRecordFields.
    virtual void readTaskRecordsPastHeldWrites(const std::function<void()> &read) { read(); }
    // The fields that wait for the record of `code`, or nullptr.
    virtual const TaskRecordFields *heldTaskRecordFields(const QString &code)
    {
        Q_UNUSED(code);
        return nullptr;
    }
    // A calculation's run over the tasks starts (true) or ends (false): the
    // task records its roll-ups keep wait through the run's transaction.
    virtual void recordsWaitThroughRun(bool waiting) { Q_UNUSED(waiting); }
    // The value of `field` of the task record at row `rowNumber` (a table
    // recordset's bookmark) when that record waits to be written with the
    // roll-up's results: a reader takes it instead of writing every record
    // that waits first. nullopt when the record does not wait.
    virtual std::optional<db::Value> waitingTaskRecordField(qint64 rowNumber, const QString &field)
    {
        Q_UNUSED(rowNumber);
        Q_UNUSED(field);
        return std::nullopt;
    }
    // Before a walk over every task record: whether the fields it reads of
    // each record are known, as the file holds them now, without reading
    // the records (storedTaskFields gives them); false: the walk reads them.
    virtual bool storedTaskFieldsKnown() { return false; }
    // Those fields of the record at row `rowNumber`, with its code, when it
    // is a task of the tree standing at `position`; false otherwise.
    virtual bool storedTaskFields(qint64 rowNumber, int position, StoredTaskFields &fields)
    {
        Q_UNUSED(rowNumber);
        Q_UNUSED(position);
        Q_UNUSED(fields);
        return false;
    }
};

// The update of the lines of one task from the price databases, as an
// "UPDATE" run hands each task without sub-tasks to it: the task's code, its
// path text and the run's cancel test (which lets the panel's events run)
// in; the entries it logged for the task out (none: nothing to report).
using TaskUpdate = std::function<QStringList(const QString &taskCode, const QString &path,
                                             const std::function<bool()> &cancelled)>;

struct RecalcState
{
    // The mode texts of a run: DialogMode "RECALCUL", "DISP-PV" or "UPDATE";
    // DialogSubMode "CALCALLTASKS" for every task, "" for the task of
    // ExchangeText (its 16-character code).
    QString DialogMode, DialogSubMode, ExchangeText;
    qint16 GlobalCancel = 0;            // -1: the user or an error stopped the run
    // -1 while a global or selling-price calculation may go on; 0 after a
    // cancel, a failure or an accepted numbering gap.
    qint16 CalculMayGoOn = -1;
    qint16 FromCalculGlobal = 0, FromCalculPR = 0; // a global / selling-price calculation runs
    // -1 once a roll-up of the running global or selling-price calculation
    // has marked the options (their parents at quantity 0, their contents
    // inside an option): they are marked once per calculation. Cleared when
    // a calculation starts and ends.
    qint16 SetOptionsOk = 0;
    // -1 once a roll-up of the running global or selling-price calculation
    // has reported a failure: its later roll-ups stay silent. Cleared when a
    // calculation starts and ends.
    qint16 NoMoreMessage = 0;
    // -1 while a pass of the global calculation runs: the steps it calls
    // leave the windows' enabled state to it, and the environment's
    // coefficients are written once per pass (AlreadyDoneEnv counts them).
    qint16 FormMDIEnv = 0;
    int AlreadyDoneEnv = 0;
    // While a pass of the global calculation runs, the roll-ups its steps
    // start leave the tree sheet to the pass's own roll-up, which draws every
    // row (treeRowsBehind: some were left); a pass that stops before it
    // draws them from the records.
    bool treeRedrawLeftToPass = false;
    bool treeRowsBehind = false;
    // The global calculation running, numbered within the window (0 outside
    // one). Within one calculation the tasks and their quantities do not
    // change: what one step found of them holds for the later steps.
    quint64 calculationNumber = 0, calculationsStarted = 0;
    qint16 PRWasWrittenWrong = 0;
    qint16 SharedFlagForcedMinute = 0;  // a task of the estimate has forced selling prices

    // The code of the task whose minute is open (16 characters, blanks when
    // none), and the same between double quotes for the minute's queries.
    QString OpenTaskCode = QString(16, QLatin1Char(' '));
    QString QuotedTaskCode = QString(18, QLatin1Char(' '));

    // The totals of the task last recalculated.
    double MinuteTotalSupply = 0, MinuteTotalHours = 0, MinuteTotalLabour = 0, MinuteTotalCost = 0;

    // The last run over every task of a global calculation's pass that went
    // to its end without a message, without special columns or column
    // formulas, and what it computed with. The spreading run that follows in
    // the same pass, computing with the same rules and the same rates in
    // every entry the lines used, while the minute lines were not written
    // since (their table's write count unchanged) and the task records read
    // again are those the run left (kept beside it when the task table was
    // written meanwhile; while only the writes waiting for the task table
    // changed, its rows in the file unchanged, those writes are laid over
    // the records kept instead of reading them), would find every line, line
    // 0 and record as it would write them: it is not run again.
    struct WholeTaskRun
    {
        quint64 lineWrites = 0, taskWrites = 0, taskRowWrites = 0;
        LineRules rules;
        KindRates rates;
        KindRatesUsed ratesUsed;
        qint32 EnvirWord = 0;
        bool anyLineComputed = false;
        qint16 SharedFlagForcedMinute = 0;
    };
    std::optional<WholeTaskRun> lastWholeTaskRun;

    std::shared_ptr<RecalcNeighbours> neighbours;
    // The room the runs over every task read the rows of the tasks into,
    // kept from one run to the next (made at the first).
    std::shared_ptr<RowsReadAhead> rowsAheadRoom;
    // Set by the caller of an "UPDATE" run for the run.
    TaskUpdate updateTask;
};

// A global calculation numbered for the life of the guard (calculationNumber).
class GlobalCalculationNumbered
{
public:
    explicit GlobalCalculationNumbered(RecalcState &state) : m_state(state)
    {
        m_state.calculationNumber = ++m_state.calculationsStarted;
    }
    ~GlobalCalculationNumbered() { m_state.calculationNumber = 0; }
    GlobalCalculationNumbered(const GlobalCalculationNumbered &) = delete;
    GlobalCalculationNumbered &operator=(const GlobalCalculationNumbered &) = delete;

private:
    RecalcState &m_state;
};

RecalcState &recalcState(EstimateContext &estimate);
// The installed neighbours; asserts in debug builds when the window installed none.
RecalcNeighbours &recalcNeighbours(EstimateContext &estimate);
void installRecalcNeighbours(EstimateContext &estimate, std::shared_ptr<RecalcNeighbours> neighbours);

} // namespace kz
