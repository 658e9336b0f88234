/*
 * Steps the user through the tasks that fail the chosen checks, one per call. The cursor gives a
 * starting position, the tasks are read in screen order and rearranged to begin just after it, and
 * the first failure moves the cursor and is reported. No search state is kept between calls: the
 * next call starts from wherever the cursor then stands.
 */
#include "trouble_rows.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/run_choices.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <vector>

namespace kz {

namespace {

constexpr int kMsgNoneFound = 1164;

struct TaskChecked
{
    int position = 0;
    bool option = false;
    bool quantityMissing = false;
    double quantity = 0;
    QString unit;
    QString thirdLines;
};

// The message of the first check the task fails, 0 when none.
int failedCheck(const TaskChecked &task, bool parent)
{
    // The checks run in a fixed order and the first failure wins: a quantity of 0 with both
    // quantity checks chosen gives 7395, not 7394. Options escape the quantity checks but not
    // those on unit and description.
    const int shift = parent ? 1 : 0;
    const auto chosen = [shift](int bit) { return (TaskCheckOptions & (bit << shift)) != 0; };
    if (chosen(1) && !task.option && (task.quantityMissing || task.quantity == 0))
        return 7395;
    if (chosen(4) && !task.option && (task.quantityMissing || task.quantity != 1))
        return 7394;
    if (chosen(16) && task.unit.trimmed().isEmpty())
        return 7393;
    // Two characters or fewer after trimming still count as no description.
    if (chosen(64) && task.thirdLines.trimmed().size() <= 2)
        return 7392;
    return 0;
}

// The position the search starts after.
int startPosition(EstimateContext &estimate)
{
    const GridCursor cursor = estimate.quotationCursor();
    const sheet::Workbook &book = estimate.quotation();
    if (estimate.view() == View::A)
        return std::max(0, cursor.row - kFirstTaskRow);
    // A bill row without a task code, such as a spacing row, belongs to the task above it. The row
    // found names its tree row: 12 gives position 9 when the first task row is 3.
    for (int row = cursor.row; row > 2; --row) {
        const QString code = book.text(kBillSheet, row, BillColumn::Code).trimmed();
        if (code.size() == kTaskCodeLength || code == QLatin1String("NODE"))
            return std::max(0, int(book.number(kBillSheet, row, BillColumn::TreeRow)) - kFirstTaskRow);
    }
    return 0;
}

} // namespace

void FindNextTroubleRow(EstimateContext &estimate)
{
    const int start = startPosition(estimate);
    std::vector<TaskChecked> tasks;
    db::Recordset rows = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRPosOnScreen, WPRIsAnOption, WPRQuantity, WPRUnit, WPRThirdLines FROM WordProc "
                       "WHERE WPRPosOnScreen > 0 AND WPRPosOnScreen < 20000 ORDER BY WPRPosOnScreen"),
        {}, db::RecordsetType::Snapshot);
    for (; !rows.eof(); rows.moveNext()) {
        TaskChecked task;
        task.position = rows.value(0).toInt();
        task.option = !rows.value(1).isNull() && rows.value(1).toInt() == 1;
        // Kept apart from the number so that a null quantity fails either quantity check.
        task.quantityMissing = rows.value(2).isNull();
        task.quantity = rows.value(2).toDouble();
        task.unit = rows.value(3).toString();
        task.thirdLines = rows.value(4).toString();
        tasks.push_back(task);
    }
    // After the start to the end, then round from the first task to the start.
    std::vector<const TaskChecked *> order;
    // Starting from 3 among positions 1 to 5 the order is 4, 5, 1, 2, 3, so the current task is
    // tried last. The pointers stay valid only while `tasks` no longer grows.
    for (const TaskChecked &task : tasks)
        if (task.position > start)
            order.push_back(&task);
    if (start >= 1)
        for (const TaskChecked &task : tasks)
            if (task.position <= start)
                order.push_back(&task);
    for (const TaskChecked *task : order) {
        const int message = failedCheck(*task, positionHasSubTasks(estimate, task->position));
        if (message == 0)
            continue;
        const int treeRow = task->position + kFirstTaskRow;
        if (estimate.view() == View::A) {
            estimate.setQuotationCursor({kTreeSheet, treeRow, estimate.quotationCursor().column});
        } else {
            // The floor keeps the cursor off the heading rows when the price row read is too
            // small, for instance 0.
            const int billRow = int(estimate.quotation().number(kTreeSheet, treeRow, TreeColumn::PriceBillRow));
            estimate.setQuotationCursor({kBillSheet, std::max(billRow, kFirstTaskRow), estimate.quotationCursor().column});
        }
        // Moving the cursor from code does not run the grid's own handler, so it is called here,
        // before the message appears.
        estimate.quotationSelectionChanged();
        showMessage(msg(message), MessageIcon::Exclamation);
        return;
    }
    showMessage(msg(kMsgNoneFound), MessageIcon::Information);
}

} // namespace kz
