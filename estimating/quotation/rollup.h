#pragma once
// The price roll-up of an estimate: from the task records' costs, quantities,
// margin rates, forced prices, links and options to every task's cost and
// selling prices, per unit and in total, and the estimate's totals.
//
// Leaves take their cost from their minute (or from the master of their link
// group) and their selling price from the minute or the margin rates; a task
// with sub-tasks is priced per unit at the sums of its children's totals, so
// a child's quantity counts per one unit of its parent. After the tree walk
// come the finishing steps: compensation of forced prices, copy of computed
// selling prices into the forced ones, the estimate totals, the rounding of
// selling prices summed again, and the root's bill coefficients.
//
// The roll-up works on an in-memory copy of the tasks (task_prices.h), with
// the estimate's settings and the window's flags passed in
// (rollup_settings.h); it knows neither the database nor the workbook. The
// result says which tasks changed, so that only those are written back and
// their tree-sheet rows redrawn.

#include "rollup_settings.h"
#include "task_prices.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace kz {

struct RollupResult
{
    bool MsgErrorDisp = false;          // the compensation of forced prices failed
    bool sellingPricesOutOfDate = false; // SetGlobalPVIsWrong True is due
    bool exchangeValueCleared = false;  // a failure: the running calculation's prices are not valid
    bool failureReported = false;       // the run has a failure message for the user
    double MainUnforcedSellingDevisPrice = 0;
    double MainUnforcedPRDevisPrice = 0;
    int ArrondiWord = 1;                // the option as the run stored it back
    std::vector<int> changedTasks;      // indexes, in code order
    std::vector<int> quantityRewrites;  // tasks whose quantity cell (column 4) must be rewritten
    QList<RollupMessage> messages;      // in the order they are due
    bool wholeTreeWalked = false;       // false: only the changed task and its ancestors
};

// Where a run puts each task of its result's changedTasks as it found it,
// in the same order: the whole task, or only the shape of its row, which
// spares a copy of every task a calculation changes. Neither: nothing.
struct ChangedBefore
{
    ChangedBefore() = default;
    ChangedBefore(std::nullptr_t) {}
    ChangedBefore(std::vector<TaskPrices> *whole) : tasks(whole) {}
    ChangedBefore(std::vector<TaskRowShape> *rowShapes) : shapes(rowShapes) {}

    std::vector<TaskPrices> *tasks = nullptr;
    std::vector<TaskRowShape> *shapes = nullptr;
};

class PriceRollup
{
public:
    // `tasks` are the tree's tasks in code order (the root first, no "FF" or
    // "ZZ" records); `kindCosts` is empty or holds one entry per task.
    explicit PriceRollup(std::vector<TaskPrices> tasks, std::vector<TaskKindCosts> kindCosts = {});
    ~PriceRollup();
    PriceRollup(PriceRollup &&) noexcept;
    PriceRollup &operator=(PriceRollup &&) noexcept;

    /* The tasks */
    // A branch left the tree or came into it: the tasks `first` to
    // first + count - 1 go, or `added` (with `addedKindCosts` when the
    // roll-up holds them) come in before `first`. The roll-up is then as
    // one made anew from its tasks: its next run walks the whole tree.
    // The next run (rollUp) then computes only the tasks put in and the
    // branch's parent with its ancestors when that gives what a whole run
    // gives (see rollUp).
    void eraseTasks(int first, int count);
    void insertTasks(int first, std::vector<TaskPrices> added, std::vector<TaskKindCosts> addedKindCosts);
    // The tasks' inputs changed otherwise since the last run: the next one walks the whole tree.
    void forgetLastRun();
    // The inputs of task `index` alone changed since the last run (its
    // minute cost, price, quantity, forcing or coefficient, set through
    // task()): the next rollUp is rollUpAfterTaskChange of that task. A
    // second task, or a branch taken out or put in, and it walks the whole tree.
    void taskInputsChanged(int index);

    int taskCount() const;
    const std::vector<TaskPrices> &tasks() const;
    const TaskPrices &task(int index) const;
    // For changing a task's inputs before rollUpAfterTaskChange (the task is
    // then one that may have changed, below).
    TaskPrices &task(int index);

    /* What may have changed since a mark */
    // The tasks that may have changed since the last clearChangeJournal, by
    // index, rising: every task handed out writable (task()), listed as
    // changed by a run or whose quantity a run rewrote; every task when the
    // roll-up was made anew since, or when a run could not tell which it
    // wrote. A task not listed is as it was at the clear (or when its owner
    // last copied it, taskCopied), or was changed to a value that compares
    // equal (==) to the one it had before the change. It lets the owner of a
    // copy of the tasks find where the two differ without comparing every
    // task of a long estimate.
    std::vector<int> tasksChangedSinceCleared() const;
    void clearChangeJournal();
    // The owner's copy of task `index` was just made from it and equals it
    // (it holds no NaN): the task no longer counts as changed since the
    // clear.
    void taskCopied(int index);
    // Task `index` made equal to `task` (the owner's copy, read again),
    // counted as changed as one handed out writable is. A text it already
    // shares with `task` is left as it is, rather than shared again and
    // released (a write into every text of a long estimate).
    void assignTask(int index, const TaskPrices &task);
    // Whether task `index` is still what the owner's copy was when the
    // roll-up was made from the copies, or when the owner last copied it
    // (taskCopied) or had it assigned (assignTask): to the bit, its texts by
    // their characters. A run, or a writable hand-out (task()), ends it for
    // the tasks it may write, even where it wrote values equal to the old.
    bool holdsOwnersCopy(int index) const;
    // Task `index`, which holdsOwnersCopy, for the owner to write into it
    // the very fields it writes into its own copy, in the same way, which
    // keeps the two alike: what assignTask of the copy so written gives,
    // without reading or writing the rest of either. The task counts as
    // changed as an assigned one does; `mayHoldNaN`: a value written may be
    // a NaN (the task is then no longer known to hold none).
    TaskPrices &ownersCopyToWrite(int index, bool mayHoldNaN);
    // The positions from `from` on move by `by` (a branch taken out or put
    // in before them): they are the same on the copy, so it is no change.
    void shiftPositions(int from, int by);
    const TaskKindCosts &kindCosts(int index) const;
    int indexOfCode(const QString &code) const; // -1 when absent
    int level(int index) const;
    // ReturnIndent of task `index`'s code, without reading its characters
    // where the tree's shape still holds the level of that very code.
    int levelOfCode(int index) const;
    bool hasChildren(int index) const;
    int parentOf(int index) const;              // -1 for the root

    /* Rolling up */
    // The whole roll-up (CalcAllAndUpdate), every task computed.
    // `changedBefore`, when given, receives each task of the result's
    // changedTasks as the run found it, in the same order (so do those of
    // the runs below, the recall of the internal quantities too).
    RollupResult CalcAllAndUpdate(const RollupSettings &settings, RollupRunState &state,
                                  ChangedBefore changedBefore = {});
    // The roll-up after the last run: when a branch was taken out or put in
    // since, and nothing else changed, the tasks put in, then the branch's
    // parent and its ancestors summed again from the shares their other
    // children left, the internal quantities recalled for every task when
    // due. It needs what a one-task roll-up needs (a complete run before
    // with the same settings, a well-formed tree, no option marks due, no
    // forced price compensated) and no link group in the branch, and a
    // parent that keeps sub-tasks; otherwise, or when nothing was taken out
    // or put in, the whole roll-up. After taskInputsChanged, rollUpAfterTaskChange.
    RollupResult rollUp(const RollupSettings &settings, RollupRunState &state, ChangedBefore changedBefore = {});
    // The roll-up after the inputs of one task changed (its minute cost, price,
    // quantity, forcing or coefficient): the task and its ancestors only, when
    // that gives what a whole roll-up would give; otherwise the whole
    // roll-up. A whole roll-up is needed the first time, after a change of
    // settings or of the tree, for a task with sub-tasks or in a link group,
    // while forced prices are compensated, and after a run that set parents'
    // quantities to 1 or that is due to mark options. After a change of
    // quantity the caller clears state.InternalQTIsOk, as for a whole run.
    RollupResult rollUpAfterTaskChange(int index, const RollupSettings &settings, RollupRunState &state,
                                       ChangedBefore changedBefore = {});
    // The internal quantities alone (RecallInternalQuantities): each task's
    // quantity in the whole estimate, the option marks when a calculation
    // asks for them and the link groups' repairs, without pricing anything.
    // A calculation that rolls the prices up later counts its tasks by them
    // meanwhile (the environment's totals).
    RollupResult recallInternalQuantities(const RollupSettings &settings, RollupRunState &state,
                                          bool UpdateOptionsQuantities = false, ChangedBefore changedBefore = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kz
