#include "task_deletion.h"

#include "branch_rows.h"
#include "tree_commands.h"

#include "common/error_text.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/minute/task_minute_removal.h"
#include "estimating/quotation/task_record.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/tasktree/task_codes.h"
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
    return code.left(2 * std::max(0, ReturnIndent(code) - 1));
}

// The parent and its direct sub-tasks that are not options, counted up to 3:
// 2 or less means `task` is the last ordinary sub-task of its parent.
int ordinaryFamilyCount(const std::vector<TreeTask> &tasks, const TreeTask &task)
{
    const QString prefix = parentPrefix(task.code);
    int count = 0;
    for (const TreeTask &other : tasks) {
        if (count >= 3)
            break;
        const QString padded = other.code + QStringLiteral("0000");
        if (other.code.startsWith(prefix) && padded.mid(prefix.size() + 2, 2) == QLatin1String("00")
            && other.option == 0)
            ++count;
    }
    return count;
}

// Positions 0, 1, 2, ... in screen order, written only where they differ.
void closeUpPositions(EstimateContext &estimate)
{
    const std::vector<TreeTask> tasks = tasksInScreenOrder(estimate);
    for (int k = 0; k < int(tasks.size()); ++k) {
        if (tasks[size_t(k)].position != k)
            estimate.WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = ? WHERE WPRIndex = ?"),
                                         {k, tasks[size_t(k)].code});
    }
}

} // namespace

void selectTaskAtPosition(EstimateContext &estimate, int position)
{
    tree::TreeModel &catalog = estimate.Catalog();
    tree::Node node;
    for (int p = std::max(0, position); p >= 0 && !node; --p)
        node = catalog.find(nodeKeyOfPosition(p));
    if (!node)
        return;
    catalog.setSelectedNode(node);
    ReadInformation(estimate, false);
    const int row = treeSheetRowOfPosition(positionOfNodeKey(catalog.key(node)));
    GridCursor cursor = estimate.quotationCursor();
    cursor.row = cursor.sheet == kTreeSheet ? row
                                            : int(estimate.quotation().number(kTreeSheet, row, TreeColumn::FirstBillRow));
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
        if (!isTreeTaskCode(code))
            break;
        tasks.push_back({code, rows.value(1).toInt(), rows.value(2).toInt(), trimmedText(rows.value(3))});
    }
    return tasks;
}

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
    if (task.position <= 0)
        return RemovalCheck::NoPosition;
    if (task.option == 1 || task.option == 3)
        return RemovalCheck::OptionTask;
    if (task.position == 1 && ordinaryFamilyCount(tasksInScreenOrder(estimate), task) <= 2)
        return RemovalCheck::OnlySubTaskOfRoot;
    return RemovalCheck::Allowed;
}

void showRemovalRefusal(RemovalCheck check)
{
    if (check == RemovalCheck::NoPosition)
        showMessage(msg(3164), MessageIcon::Critical);
    else if (check == RemovalCheck::OptionTask)
        showMessage(msg(4237), MessageIcon::Exclamation);
}

bool handOverMinuteToParent(EstimateContext &estimate, const TreeTask &task)
{
    if (ordinaryFamilyCount(tasksInScreenOrder(estimate), task) > 2)
        return false;
    const QString parent = parentPrefix(task.code).leftJustified(kTaskCodeLength, QLatin1Char('0'));
    db::Database &database = estimate.WPRObject();
    database.execute(QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ?"), {parent, task.code});
    database.execute(QStringLiteral("UPDATE WordProc SET WPRIsAMinute = -1 WHERE WPRIndex = ?"), {parent});
    return true;
}

void DeleteTaskRecords(EstimateContext &estimate, const QString &TaskCode)
{
    const QString prefix = TaskCode.left(2 * ReturnIndent(TaskCode));
    std::vector<int> positions;
    for (const TreeTask &task : tasksInScreenOrder(estimate)) {
        if (!task.code.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        DeleteMinuteRecords(estimate, task.code);
        estimate.WPRObject().execute(QStringLiteral("DELETE FROM WordProc WHERE WPRIndex = ?"), {task.code});
        positions.push_back(task.position);
    }
    // A branch stands on consecutive positions: the tasks after it move up
    // together; anything else is closed up task by task.
    const bool consecutive = !positions.empty() && positions.back() - positions.front() + 1 == int(positions.size());
    if (consecutive)
        estimate.WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = WPRPosOnScreen - ? "
                                                    "WHERE WPRPosOnScreen > ? AND WPRPosOnScreen < ?"),
                                     {int(positions.size()), positions.back(), kFirstBufferedPosition});
    else
        closeUpPositions(estimate);
}

int branchSize(EstimateContext &estimate, const QString &TaskCode)
{
    const QString prefix = TaskCode.left(2 * ReturnIndent(TaskCode));
    int count = 0;
    for (const TreeTask &task : tasksInScreenOrder(estimate))
        count += task.code.startsWith(prefix, Qt::CaseInsensitive) ? 1 : 0;
    return count;
}

void CompleteStructuralChangeInPlace(EstimateContext &estimate, int positionToSelect)
{
    // Only the prices move: the roll-up carries the change up the tree.
    estimate.rollUpPrices();
    selectTaskAtPosition(estimate, positionToSelect);
    estimate.GiveFocusTOActiveControl();
}

void settleBeforeStructuralChange(EstimateContext &estimate)
{
    MinuteHost *minute = taskRecordState(estimate).minute;
    Q_ASSERT_X(minute || estimate.document().TaskCurrentlyOpen.isEmpty(), "settleBeforeStructuralChange",
               "a minute is open but the window installed no minute host");
    if (minute)
        minute->CloseTheTask(true, true, false);
    estimate.processEvents();
    CommitAndBeginTrans(estimate, true, QString());
}

void CompleteStructuralChange(EstimateContext &estimate, int positionToSelect)
{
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
    bool inPlace = canRemoveBranchInPlace(estimate, task.position, count);
    try {
        db::TransactionGuard transaction(estimate.MyWorkspace());
        // A parent that becomes a task with a minute again changes its rows: rebuilt.
        if (handOverMinuteToParent(estimate, task))
            inPlace = false;
        DeleteTaskRecords(estimate, task.code);
        transaction.commit();
    } catch (const db::Error &error) {
        showMessage(msg(9901) + QStringLiteral("\r\r") + engineErrorText(error.number()), MessageIcon::Critical);
        return TaskDeletionOutcome::Failed;
    }
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
    SetGlobalPVIsWrong(estimate, true);
    if (inPlace) {
        removeBranchRows(estimate, task.position, count);
        CompleteStructuralChangeInPlace(estimate, task.position - 1);
    } else {
        CompleteStructuralChange(estimate, task.position - 1);
    }
    return TaskDeletionOutcome::Deleted;
}

} // namespace kz
