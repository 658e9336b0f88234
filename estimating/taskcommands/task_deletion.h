#pragma once
// Deleting a task with its whole branch (KillTask), and the steps the task
// clipboard's cut shares with it.
//
// A branch is a task and every task whose code begins with the task's used
// pairs. Deleting it removes the branch's records and the minute lines of
// every deleted code; the positions of the remaining tasks close up (0, 1,
// 2, ... without gap), their codes do not move. When the deleted task was
// the last ordinary (not option) sub-task of its parent, the parent becomes
// a task with a minute again and receives the deleted task's minute lines.
// The branch's rows then leave both sheets and the tree in place and the
// prices roll up; the window is rebuilt from the records only where the
// rows cannot simply go (a parent that gets its minute back, options, links).

#include <QString>
#include <optional>
#include <vector>

namespace kz {

class EstimateContext;
class RollupMemory;

/* The branch of the selected task */

// A task of the tree as the structure commands read it.
struct TreeTask
{
    QString code;
    int position = 0;
    int option = 0;     // WPRIsAnOption: 1 and 3 mark an option task
    QString label;
};
// The tasks of the tree (positions below 20000) in screen order.
std::vector<TreeTask> tasksInScreenOrder(EstimateContext &estimate);
// The tasks of the branch of `TaskCode` (itself included), in screen order;
// only the branch's records are read.
std::vector<TreeTask> branchTasks(EstimateContext &estimate, const QString &TaskCode);
// The highest code of that branch (its last descendant's, or its own).
QString lastCodeOfBranch(EstimateContext &estimate, const QString &TaskCode);
// The current task of the window (its table recordset's record).
TreeTask currentTask(EstimateContext &estimate);

// Makes the task at `position` (the nearest one before it when it is gone)
// current in the tree and the grid.
void selectTaskAtPosition(EstimateContext &estimate, int position);

// Why a branch cannot leave the estimate (RemoveTaskRows' checks).
enum class RemovalCheck {
    Allowed,
    NoPosition,       // message 3164: the task has no place in the tree
    OptionTask,       // message 4237: an option task is removed with its options
    OnlySubTaskOfRoot,// the estimate keeps at least one task under its total line
};
RemovalCheck checkRemoval(EstimateContext &estimate, const TreeTask &task);
// Shows the message of a refusal of checkRemoval (the last one is the
// caller's: its text differs between deletion and cut).
void showRemovalRefusal(RemovalCheck check);

// When `task` is the last ordinary sub-task of its parent, its minute lines
// go to the parent, which becomes a task with a minute. True when they went.
bool handOverMinuteToParent(EstimateContext &estimate, const TreeTask &task);

// The positions a deletion leaves to close up: those past `last` (and
// before the buffered ones) move up by `count`.
struct PositionsCloseUp
{
    int last = 0, count = 0;
};

// DeleteTaskRecords: the branch's records and the minute lines of each of
// their codes, then the positions closed up. Runs in the caller's transaction.
// With `closeUpLeft`, a branch on consecutive positions leaves the close-up
// there instead, for the caller to hand to the roll-up's memory, which writes
// it later (RollupMemory::closeUpPositionsLater).
void DeleteTaskRecords(EstimateContext &estimate, const QString &TaskCode,
                       std::optional<PositionsCloseUp> *closeUpLeft = nullptr);

// Whether a branch removed in place (the window's rows taken out, the
// roll-up's memory told) leaves its close-up of positions to `memory`.
bool closeUpLater(EstimateContext &estimate, RollupMemory *memory, bool inPlace);

// Closes the open minute (its lines and totals written back) and commits the
// window's pending changes, so that nothing of a change of the tree's
// structure can be taken back by the minute's undo.
void settleBeforeStructuralChange(EstimateContext &estimate);

// CompleteStructuralChange: the tree and the quotation workbook rebuilt from
// the records (minute lines of parent and vanished tasks dropped), every
// task calculated and its prices rolled up the new tree, then the task at
// `positionToSelect` (the nearest one before it when it is gone) made
// current in the tree and the grid.
void CompleteStructuralChange(EstimateContext &estimate, int positionToSelect);

// The number of tasks of the branch of `TaskCode` (itself included).
int branchSize(EstimateContext &estimate, const QString &TaskCode);
// After the rows of a branch left or came in place: the prices roll up and
// the task at `positionToSelect` becomes current.
void CompleteStructuralChangeInPlace(EstimateContext &estimate, int positionToSelect);

/* The command */

enum class TaskDeletionOutcome { Deleted, Cancelled, Refused, Failed };
// KillTask: after the user confirms (message 6835, the task's label, message
// 920), deletes the selected task's branch.
TaskDeletionOutcome KillTask(EstimateContext &estimate);

} // namespace kz
