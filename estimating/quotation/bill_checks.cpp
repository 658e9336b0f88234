/*
 * Finds the next task that fails one of the chosen checks and makes it current. FindNextTroubleRow
 * turns the cursor into a task position, copies the tasks from the database into memory, orders
 * them from the one after the cursor round to the cursor's own, and hands each to failedTaskCheck.
 * That function depends only on its arguments, so the rules can be tested without an estimate. The
 * first failure moves the cursor and ends the search.
 */
#include "bill_checks.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/run_choices.h"
#include "estimating/tasktree/task_codes.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <vector>

namespace kz {

namespace {

// Only one of the two bits applies to a task: `leafBit` without sub-tasks, `parentBit` with them.
struct Check
{
    int leafBit, parentBit, message;
};
// The order is the priority of the messages, and the index is the case number in fails(), so the
// table and that switch must change together.
constexpr Check kChecks[] = {{1, 2, 7395}, {4, 8, 7394}, {16, 32, 7393}, {64, 128, 7392}};

// Option value 1 exempts a task from both quantity checks but not from those on unit and text. A
// Null quantity fails both quantity checks, and a text needs at least three characters once
// trimmed.
bool fails(const CheckedTask &task, int check)
{
    const bool optionHead = task.option == 1;
    switch (check) {
    case 0:
        return !optionHead && (task.quantityNull || task.quantity == 0);
    case 1:
        return !optionHead && (task.quantityNull || task.quantity != 1);
    case 2:
        return task.unit.trimmed().isEmpty();
    default:
        return task.thirdLines.trimmed().size() <= 2;
    }
}

} // namespace

int failedTaskCheck(const CheckedTask &task, int mask)
{
    for (int k = 0; k < int(std::size(kChecks)); ++k) {
        const int bit = task.hasSubTasks ? kChecks[k].parentBit : kChecks[k].leafBit;
        if ((mask & bit) && fails(task, k))
            return kChecks[k].message;
    }
    return 0;
}

void FindNextTroubleRow(EstimateContext &estimate)
{
    const sheet::Workbook &book = estimate.quotation();
    const GridCursor cursor = estimate.quotationCursor();
    int start = 0;
    if (estimate.view() == View::A) {
        start = cursor.row - kFirstTaskRow;
    } else {
        // Climbs from the cursor to the nearest row with a task code or node mark, so a
        // description row counts as its task. If none is found, `start` stays 0 and the search
        // begins at the first task.
        for (int row = cursor.row; row > 2; --row) {
            const QString code = book.text(kBillSheet, row, BillColumn::Code).trimmed();
            if (code.size() == kTaskCodeLength || code == kNodeMark) {
                start = int(book.number(kBillSheet, row, BillColumn::TreeRow)) - kFirstTaskRow;
                break;
            }
        }
    }
    // A cursor above the first task row in view A gives a negative position.
    start = std::max(start, 0);
    struct Row
    {
        int position;
        CheckedTask task;
    };
    std::vector<Row> tasks;
    {
        // The windows stay disabled while pending events run and the tasks are read; the block
        // ends before any message is shown.
        WindowsDisabledGuard disabled;
        estimate.processEvents();
        const tree::TreeModel &catalog = estimate.Catalog();
        db::Recordset rows = estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRIsAnOption, WPRQuantity, WPRUnit, WPRThirdLines "
                           "FROM WordProc WHERE WPRPosOnScreen > 0 AND WPRPosOnScreen < 20000 ORDER BY WPRPosOnScreen"),
            {}, db::RecordsetType::Snapshot);
        for (; !rows.eof(); rows.moveNext()) {
            // The rows come in screen order, so the first code that is not a tree task's ends the
            // list.
            if (!isTreeTaskCode(rows.value(0).toString()))
                break;
            Row row;
            row.position = rows.value(1).toInt();
            const tree::Node node = catalog.find(nodeKeyOfPosition(row.position));
            row.task.hasSubTasks = node && catalog.childCount(node) > 0;
            row.task.option = rows.value(2).isNull() ? 0 : rows.value(2).toInt();
            row.task.quantityNull = rows.value(3).isNull();
            row.task.quantity = rows.value(3).toDouble();
            row.task.unit = rows.value(4).isNull() ? QString() : rows.value(4).toString();
            row.task.thirdLines = rows.value(5).isNull() ? QString() : rows.value(5).toString();
            tasks.push_back(std::move(row));
        }
    }
    // After the start to the end, then from the first task up to the start itself.
    std::vector<const Row *> order;
    for (const Row &row : tasks)
        if (row.position > start)
            order.push_back(&row);
    // With tasks 1 to 5 and start 3 the order is 4, 5, 1, 2, 3. With start 0 the first pass has
    // already taken every task.
    if (start >= 1)
        for (const Row &row : tasks)
            if (row.position <= start)
                order.push_back(&row);
    for (const Row *row : order) {
        const int message = failedTaskCheck(row->task, TaskCheckOptions);
        if (message == 0)
            continue;
        // Only the row changes; the sheet and column of the cursor are kept.
        GridCursor moved = cursor;
        const int treeRow = row->position + kFirstTaskRow;
        moved.row = estimate.view() == View::A ? treeRow
                                               : int(book.number(kTreeSheet, treeRow, TreeColumn::PriceBillRow));
        estimate.setQuotationCursor(moved);
        estimate.quotationSelectionChanged();
        showMessage(msg(message), MessageIcon::Exclamation);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    showMessage(msg(1164), MessageIcon::Information);
    estimate.GiveFocusTOActiveControl();
}

} // namespace kz
