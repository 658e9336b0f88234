/*
 * Deletes a task with its whole branch: records, minutes, tree nodes and sheet rows. KillTask
 * asks, checks, settles open work and deletes the records in one transaction; only after the
 * commit does it change the window, either by removing the branch's rows in place or by rebuilding
 * from the records. A code has one pair of characters per level, so a branch is a continuous range
 * of codes, and most queries here select by that range. Screen positions must run without gaps, so
 * they are closed up at once or handed to the roll-up memory for later.
 */
#include "task_deletion.h"

#include "branch_rows.h"
#include "tree_commands.h"

#include "common/error_text.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/quotation_highlighter.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/minute/task_minute_removal.h"
#include "estimating/quotation/rollup_memory.h"
#include "estimating/quotation/task_record.h"
#include "estimating/quotation/tree_cell_commit.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

namespace kz {

namespace {

// The code without its last used pair: the prefix every sibling shares
// (empty for the root).
QString parentPrefix(const QString &code)
{
    // 0102010000000000 has three used pairs, so two remain: 0102. The max keeps a code with no
    // used pair from giving a negative length, which would return the whole text.
    return code.left(2 * std::max(0, ReturnIndent(code) - 1));
}

// The codes of a task's branch: from its own code to just past its last
// descendant's, in the order of the code index.
db::Params branchRange(const QString &code)
{
    // Cuts to the used pairs and fills up with zeros again, so 0102 and 0102000000000000 give the
    // same range.
    const QString first = code.left(2 * ReturnIndent(code)).leftJustified(kTaskCodeLength, QLatin1Char('0'));
    // The values stand in the order of the placeholders in kInBranch, so the two must be changed
    // together.
    return {first, descendantsUpperBound(first), kFirstBufferedPosition};
}

// The upper bound is excluded, and the limit on the position keeps out rows that stand at
// kFirstBufferedPosition or beyond.
const QString kInBranch = QStringLiteral("WPRIndex >= ? AND WPRIndex < ? AND WPRPosOnScreen < ?");

// Ends a reading of rows early.
struct EnoughRows
{
};

// The parent and its direct sub-tasks that are not options, counted up to 3:
// 2 or less means `task` is the last ordinary sub-task of its parent. Only
// the parent's branch is read, and only until the count is reached.
int ordinaryFamilyCount(EstimateContext &estimate, const TreeTask &task)
{
    const QString parent = parentPrefix(task.code).leftJustified(kTaskCodeLength, QLatin1Char('0'));
    const int childLevel = ReturnIndent(parent) + 1;
    int count = 0;
    try {
        estimate.WPRObject().readRows(
            QStringLiteral("SELECT WPRIndex, WPRIsAnOption FROM WordProc WHERE %1 ORDER BY WPRIndex").arg(kInBranch),
            branchRange(parent), [&](const db::RowValues &row) {
                const QString code = row.value(0).toString();
                const int level = ReturnIndent(code);
                // Deeper descendants and options fail the first tests, so the counter does not
                // move for them. A parent with one ordinary sub-task gives 2; a second sub-task
                // makes 3 and ends the reading.
                if ((level == childLevel - 1 || level == childLevel) && row.value(1).toInt() == 0 && ++count >= 3)
                    throw EnoughRows{};
            });
    } catch (const EnoughRows &) {
    }
    return count;
}

// Positions 0, 1, 2, ... in screen order, written only where they differ.
void closeUpPositions(EstimateContext &estimate)
{
    const std::vector<TreeTask> tasks = tasksInScreenOrder(estimate);
    // The list is ascending, so a gap only moves tasks to lower numbers: positions 0, 1, 4, 6
    // become 0, 1, 2, 3 with two updates. With distinct positions, no task takes a number that a
    // later one still holds.
    for (int k = 0; k < int(tasks.size()); ++k) {
        if (tasks[size_t(k)].position != k)
            estimate.WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = ? WHERE WPRIndex = ?"),
                                         {k, tasks[size_t(k)].code});
    }
}

} // namespace

bool closeUpLater(EstimateContext &estimate, RollupMemory *memory, bool inPlace)
{
    // A rebuilt window reads every record at once: nothing would wait.
    return inPlace && memory && memory->defersWrites(estimate.WPRObject());
}

void selectTaskAtPosition(EstimateContext &estimate, int position)
{
    tree::TreeModel &catalog = estimate.Catalog();
    tree::Node node;
    // Steps upwards until a node exists: if position 7 has none, 6 is tried, and so on to 0. A
    // negative position starts at 0.
    for (int p = std::max(0, position); p >= 0 && !node; --p)
        node = catalog.find(nodeKeyOfPosition(p));
    if (!node)
        return;
    catalog.setSelectedNode(node);
    ReadInformation(estimate, false);
    // The row comes from the node that was found, which may stand above the position asked for.
    const int row = treeSheetRowOfPosition(positionOfNodeKey(catalog.key(node)));
    GridCursor cursor = estimate.quotationCursor();
    // The cursor stays on its sheet and keeps its column; on a sheet other than the tree sheet it
    // goes to the task's first bill row.
    cursor.row = cursor.sheet == kTreeSheet ? row
                                            : int(estimate.quotation().number(kTreeSheet, row, TreeColumn::FirstBillRow));
    // A row above the first task row belongs to no task, so the cursor is then left where it was.
    if (cursor.row >= kFirstTaskRow)
        estimate.setQuotationCursor(cursor);
}

std::vector<TreeTask> tasksInScreenOrder(EstimateContext &estimate)
{
    std::vector<TreeTask> tasks;
    db::Recordset rows = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRIsAnOption, WPRLabel FROM WordProc "
                       "WHERE WPRPosOnScreen < ? ORDER BY WPRPosOnScreen"),
        {kFirstBufferedPosition}, db::RecordsetType::Snapshot);
    for (; !rows.eof(); rows.moveNext()) {
        const QString code = rows.value(0).toString();
        // Ends the list at the first code that is no tree task; rows after it are not looked at.
        if (!isTreeTaskCode(code))
            break;
        tasks.push_back({code, rows.value(1).toInt(), rows.value(2).toInt(), trimmedText(rows.value(3))});
    }
    return tasks;
}

// Without a current record the result has an empty code, which KillTask catches by its length.
TreeTask currentTask(EstimateContext &estimate)
{
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    if (tasks.eof() || tasks.bof())
        return {};
    return {tasks.value(u"WPRIndex").toString(), tasks.value(u"WPRPosOnScreen").toInt(),
            tasks.value(u"WPRIsAnOption").toInt(), trimmedText(tasks.value(u"WPRLabel"))};
}

RemovalCheck checkRemoval(EstimateContext &estimate, const TreeTask &task)
{
    // Position 0 is the root's; a value below it is no place on the screen.
    if (task.position <= 0)
        return RemovalCheck::NoPosition;
    // Modes 1 and 3 are refused here, while mode 2 may be removed.
    if (task.option == 1 || task.option == 3)
        return RemovalCheck::OptionTask;
    // The only sub-task of the root stands directly below it, at position 1, so the count is
    // needed for that position alone. A count of 2 is the root and this task.
    if (task.position == 1 && ordinaryFamilyCount(estimate, task) <= 2)
        return RemovalCheck::OnlySubTaskOfRoot;
    return RemovalCheck::Allowed;
}

// OnlySubTaskOfRoot shows nothing here; KillTask gives its message before calling this.
void showRemovalRefusal(RemovalCheck check)
{
    if (check == RemovalCheck::NoPosition)
        showMessage(msg(3164), MessageIcon::Critical);
    else if (check == RemovalCheck::OptionTask)
        showMessage(msg(4237), MessageIcon::Exclamation);
}

// Has to run before DeleteTaskRecords, which would delete the minute lines along with the task. It
// returns true when the parent took them over, and the caller must then allow for a parent whose
// rows change.
bool handOverMinuteToParent(EstimateContext &estimate, const TreeTask &task)
{
    // A count of 3 means another ordinary sub-task remains, so the parent stays a heading and gets
    // no minute.
    if (ordinaryFamilyCount(estimate, task) > 2)
        return false;
    const QString parent = parentPrefix(task.code).leftJustified(kTaskCodeLength, QLatin1Char('0'));
    db::Database &database = estimate.WPRObject();
    database.execute(QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ?"), {parent, task.code});
    database.execute(QStringLiteral("UPDATE WordProc SET WPRIsAMinute = -1 WHERE WPRIndex = ?"), {parent});
    return true;
}

// Sorted by position, which DeleteTaskRecords relies on when it takes the first and last entries
// as the ends of the branch.
std::vector<TreeTask> branchTasks(EstimateContext &estimate, const QString &TaskCode)
{
    std::vector<TreeTask> branch;
    estimate.WPRObject().readRows(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRIsAnOption, WPRLabel FROM WordProc WHERE %1 "
                       "ORDER BY WPRPosOnScreen")
            .arg(kInBranch),
        branchRange(TaskCode), [&branch](const db::RowValues &row) {
            branch.push_back({row.value(0).toString(), row.value(1).toInt(), row.value(2).toInt(),
                              trimmedText(row.value(3))});
        });
    return branch;
}

QString lastCodeOfBranch(EstimateContext &estimate, const QString &TaskCode)
{
    QString last;
    try {
        // Codes come in descending order, so the first row is the answer and the exception stops
        // the reading there. If there are no rows, the result stays empty.
        estimate.WPRObject().readRows(
            QStringLiteral("SELECT WPRIndex FROM WordProc WHERE %1 ORDER BY WPRIndex DESC").arg(kInBranch),
            branchRange(TaskCode), [&last](const db::RowValues &row) {
                last = row.value(0).toString();
                throw EnoughRows{};
            });
    } catch (const EnoughRows &) {
    }
    return last;
}

// Opens no transaction itself: KillTask holds one around it, so that records, minutes and
// positions change together. With closeUpLeft given, a branch on consecutive positions leaves the
// closing up to the caller.
void DeleteTaskRecords(EstimateContext &estimate, const QString &TaskCode, std::optional<PositionsCloseUp> *closeUpLeft)
{
    db::Database &database = estimate.WPRObject();
    std::vector<int> positions;
    // The branch is read completely before the first deletion, so no query is still open on rows
    // that are going.
    for (const TreeTask &task : branchTasks(estimate, TaskCode)) {
        DeleteMinuteRecords(estimate, task.code);
        database.execute(QStringLiteral("DELETE FROM WordProc WHERE WPRIndex = ?"), {task.code});
        positions.push_back(task.position);
    }
    // A branch stands on consecutive positions: the tasks after it move up
    // together; anything else is closed up task by task.
    const bool consecutive = !positions.empty() && positions.back() - positions.front() + 1 == int(positions.size());
    // Positions 4, 5, 6 give 6 - 4 + 1 = 3, the number of tasks, so the branch has no gap, and the
    // tasks after 6 have to move up by 3. Otherwise closeUpLeft stays unset and the positions are
    // corrected at once, even if the caller offered to wait.
    if (consecutive && closeUpLeft)
        *closeUpLeft = PositionsCloseUp{positions.back(), int(positions.size())};
    else if (consecutive)
        closeUpTaskPositions(database, positions.back(), int(positions.size()));
    else
        closeUpPositions(estimate);
}

// Counts the task itself too, so a task without sub-tasks gives 1. KillTask needs the number
// before the records are gone.
int branchSize(EstimateContext &estimate, const QString &TaskCode)
{
    db::Recordset count = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE %1").arg(kInBranch), branchRange(TaskCode),
        db::RecordsetType::Snapshot);
    return count.eof() ? 0 : count.value(0).toInt();
}

// Expects the branch's rows to be gone already, since the roll-up and the selection work on the
// remaining ones.
void CompleteStructuralChangeInPlace(EstimateContext &estimate, int positionToSelect)
{
    // Only the prices move: the roll-up carries the change up the tree.
    rollUpWindowPricesAfterRowsMoved(estimate);
    ShowGlobalPVFlag(estimate);
    selectTaskAtPosition(estimate, positionToSelect);
    estimate.GiveFocusTOActiveControl();
}

void settleBeforeStructuralChange(EstimateContext &estimate)
{
    MinuteHost *minute = taskRecordState(estimate).minute;
    // A missing host is acceptable only while no task is open, since an open minute would then not
    // be closed before its records change.
    Q_ASSERT_X(minute || estimate.document().TaskCurrentlyOpen.isEmpty(), "settleBeforeStructuralChange",
               "a minute is open but the window installed no minute host");
    if (minute)
        minute->CloseTheTask(true, true, false);
    // Pending events run after the minute is closed and before the commit, so what they still
    // write belongs to the earlier work and not to the structural change.
    estimate.processEvents();
    CommitAndBeginTrans(estimate, true, QString());
}

void CompleteStructuralChange(EstimateContext &estimate, int positionToSelect)
{
    // A failed rebuild ends here: nothing is calculated or selected on a window that does not
    // match the records.
    if (!RebuildWindowFromRecords(estimate))
        return;
    // The rebuild leaves every task to be recalculated: the calculation
    // gives the totals back and rolls them up the new tree.
    CalculPr(estimate);
    selectTaskAtPosition(estimate, positionToSelect);
    estimate.GiveFocusTOActiveControl();
}

TaskDeletionOutcome KillTask(EstimateContext &estimate)
{
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node selected = catalog.selectedNode();
    if (!selected)
        return TaskDeletionOutcome::Failed;
    // The root is refused by its node key, before the current record is read and before the user
    // is asked.
    if (catalog.key(selected).compare(nodeKeyOfPosition(0), Qt::CaseInsensitive) == 0) {
        showMessage(msg(3431), MessageIcon::Information, msg(2118));
        estimate.GiveFocusTOActiveControl();
        return TaskDeletionOutcome::Refused;
    }
    const TreeTask task = currentTask(estimate);
    if (task.code.size() != kTaskCodeLength)
        return TaskDeletionOutcome::Failed;
    MessageRequest question;
    question.text = msg(6835) + QLatin1Char(' ') + task.label + QLatin1Char(' ') + msg(920);
    question.title = msg(2154);
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::OkCancel;
    if (prompts().message(question) != MessageAnswer::Ok)
        return TaskDeletionOutcome::Cancelled;
    // Checked after the question, so a cancelled deletion shows no refusal.
    const RemovalCheck check = checkRemoval(estimate, task);
    if (check == RemovalCheck::OnlySubTaskOfRoot)
        showMessage(msg(3431), MessageIcon::Information, msg(2118));
    showRemovalRefusal(check);
    if (check != RemovalCheck::Allowed) {
        estimate.GiveFocusTOActiveControl();
        return TaskDeletionOutcome::Refused;
    }
    settleBeforeStructuralChange(estimate);
    const int count = branchSize(estimate, task.code);
    // Decided while the branch's rows still exist; the hand-over of a minute below can still turn
    // it to false.
    bool inPlace = canRemoveBranchInPlace(estimate, task.position, count);
    const std::shared_ptr<RollupMemory> memory = rollupMemory(estimate);
    try {
        // Comes before the transaction opens but inside the try, so a database error here is
        // reported like one from the deletion.
        if (memory)
            memory->prepareStructuralChange(estimate.WPRObject());
        db::TransactionGuard transaction(estimate.MyWorkspace());
        // A parent that becomes a task with a minute again changes its rows: rebuilt.
        if (handOverMinuteToParent(estimate, task))
            inPlace = false;
        std::optional<PositionsCloseUp> closeUp;
        // Asked after the hand-over, because a window that will be rebuilt needs final positions
        // in the records. The pointer is passed only if a memory exists, so a filled closeUp also
        // means memory is not null.
        DeleteTaskRecords(estimate, task.code, closeUpLater(estimate, memory.get(), inPlace) ? &closeUp : nullptr);
        transaction.commit();
        // Handed over only after the commit, so a failed deletion leaves no position change
        // waiting.
        if (closeUp) {
            memory->closeUpPositionsLater(estimate.WPRObject(), closeUp->last, closeUp->count);
            flushRollupMemoryWhenIdle(estimate);
        }
    } catch (const db::Error &error) {
        // Returns before the tree, the sheets or the save mark are touched, so the window still
        // shows the branch.
        showMessage(msg(9901) + QStringLiteral("\r\r") + engineErrorText(error.number()), MessageIcon::Critical);
        return TaskDeletionOutcome::Failed;
    }
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
    if (inPlace)
        SetGlobalPVIsWrongBeforeRollup(estimate);
    else
        SetGlobalPVIsWrong(estimate, true);
    if (inPlace) {
        // The memory gets the code, position and count taken before the deletion, since the
        // records can no longer supply them.
        if (memory)
            memory->tasksRemoved(estimate.WPRObject(), task.code, task.position, count);
        removeBranchRows(estimate, task.position, count);
        // Selects the row above the removed branch. The check let through only positions from 1
        // up, so this is 0 or more.
        CompleteStructuralChangeInPlace(estimate, task.position - 1);
    } else {
        CompleteStructuralChange(estimate, task.position - 1);
    }
    // The pen's marks are kept nowhere but in the stored workbook: stored
    // now, the estimate's database holds them with the tasks that are left.
    if (const QuotationHighlights &marks = estimate.subsystemState<QuotationHighlights>();
        marks.present && marks.storeWorkbook)
        marks.storeWorkbook();
    return TaskDeletionOutcome::Deleted;
}

} // namespace kz
