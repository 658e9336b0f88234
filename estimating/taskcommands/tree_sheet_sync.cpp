/*
 * Keeps the tree's selected task in step with the cursor of the quotation workbook, and hides or
 * shows sheet rows when a branch is collapsed or expanded. ResetTreePosition is the centre:
 * followCursor works out which task the cursor stands on, the task table is searched by screen
 * position, and the node found is selected and read. The last rows seen on the bill and on the
 * tree sheet are kept in TreeSheetSync, and a move is recognised by comparing with them. Busy
 * flags there stop the calls from answering their own changes.
 */
#include "tree_sheet_sync.h"

#include "estimating/quotation/task_record.h"

#include "estimating/tasktree/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

namespace kz {

namespace {

// Clears a busy flag when the scope ends, whatever the way out.
class BusyFlag
{
public:
    // The end of the scope clears the flag instead of restoring it, so a caller must test the flag
    // before taking it, as ResetTreePosition does.
    explicit BusyFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~BusyFlag() { m_flag = false; }

private:
    bool &m_flag;
};

// The task of a bill row: the nearest row at or above it with a code.
int taskPositionOfBillRow(const sheet::Workbook &book, int row, int *treeRow = nullptr)
{
    // Rows 1 and 2 hold no task. With a code in row 5 and none in rows 6 to 8, a cursor in row 8
    // belongs to the task of row 5. When no code is found the result is -1 and treeRow stays
    // untouched.
    for (int r = row; r > 2; --r) {
        if (!book.text(kBillSheet, r, BillColumn::Code).isEmpty()) {
            const int position = int(book.number(kBillSheet, r, BillColumn::Position));
            if (treeRow)
                *treeRow = position + kFirstTaskRow;
            return position;
        }
    }
    return -1;
}

// Finds the position to show; false when the user did not move.
bool followCursor(EstimateContext &estimate, TreeSheetSync &sync, bool PassAway)
{
    sheet::Workbook &book = estimate.quotation();
    const GridCursor cursor = estimate.quotationCursor();
    // Works from the remembered row, not from the cursor, and reports no move; ResetTreePosition
    // then goes on only when the change is forced.
    if (PassAway) {
        if (cursor.sheet == kBillSheet)
            sync.ShownTaskPosition = std::max(0, taskPositionOfBillRow(book, sync.LastBillRow));
        else
            sync.ShownTaskPosition = sync.LastTreeSheetRow - kFirstTaskRow;
        return false;
    }
    sync.LastSheetColumn = cursor.column;
    if (cursor.sheet == kBillSheet && cursor.row != sync.LastBillRow) {
        sync.LastBillRow = cursor.row;
        int treeRow = 0;
        const int position = taskPositionOfBillRow(book, cursor.row, &treeRow);
        // Above the first task there is nothing to follow: position 0 is noted, but not as a move.
        if (position < 0) {
            sync.ShownTaskPosition = 0;
            return false;
        }
        // The matching row of the other sheet is noted too, so that arriving there on the same
        // task does not count as a move.
        sync.LastTreeSheetRow = treeRow;
        sync.ShownTaskPosition = position;
        return true;
    }
    if (cursor.sheet == kTreeSheet && cursor.row != sync.LastTreeSheetRow) {
        sync.LastTreeSheetRow = cursor.row;
        // One task has two bill rows on record here; the column of the cursor decides which of
        // them becomes the last bill row.
        const int billColumn = cursor.column <= 2 ? TreeColumn::FirstBillRow : TreeColumn::PriceBillRow;
        sync.LastBillRow = int(book.number(kTreeSheet, cursor.row, billColumn));
        sync.ShownTaskPosition = int(book.number(kTreeSheet, cursor.row, TreeColumn::Position));
        return true;
    }
    return false;
}

// Gives -1 when the recordset stands on no record, which differs from any task's position and so
// counts as a change.
int currentTaskPosition(EstimateContext &estimate)
{
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    return tasks.eof() || tasks.bof() ? -1 : tasks.value(u"WPRPosOnScreen").toInt();
}

// Descendants of a node: from its first child to its last descendant.
void descendantRange(EstimateContext &estimate, tree::Node node, int &first, int &last)
{
    tree::TreeModel &catalog = estimate.Catalog();
    const int position = positionOfNodeKey(catalog.key(node));
    first = positionOfNodeKey(catalog.key(catalog.firstChild(node)));
    last = lastDescendantPosition(estimate, position);
}

void collapseOrExpand(EstimateContext &estimate, tree::Node node, bool expand)
{
    TreeSheetSync &sync = treeSheetSync(estimate);
    // A task being created opens its parent's node while the new node is
    // still a placeholder without a task: there is nothing to follow yet.
    if (estimate.view() != View::A || sync.OpeningTask || sync.OutlineSyncBusy
        || taskRecordState(estimate).CreatingTask)
        return;
    tree::TreeModel &catalog = estimate.Catalog();
    // A leaf has no rows to hide, and descendantRange needs a first child.
    if (!node || catalog.childCount(node) == 0)
        return;
    int first = 0, last = 0;
    descendantRange(estimate, node, first, last);
    estimate.SetNeedToSave();
    X_CollapseExpandSpreadSheet(estimate, first, last, expand);
    // No cursor row is 0, so on the tree sheet followCursor takes the cursor as moved and works
    // out the position afresh.
    sync.LastTreeSheetRow = 0;
    ResetTreePosition(estimate, true, false);
}

} // namespace

TreeSheetSync &treeSheetSync(EstimateContext &estimate)
{
    return estimate.subsystemState<TreeSheetSync>();
}

void ResetTreePosition(EstimateContext &estimate, bool ForceChange, bool PassAway)
{
    TreeSheetSync &sync = treeSheetSync(estimate);
    // Selecting the node or moving the cursor below may lead back here; such an inner call ends at
    // once.
    if (sync.TreeSyncBusy)
        return;
    BusyFlag busy(sync.TreeSyncBusy);
    const bool moved = followCursor(estimate, sync, PassAway);
    // The comparison has to come before the search, which moves the same recordset off the current
    // task.
    if (!ForceChange && !(moved && currentTaskPosition(estimate) != sync.ShownTaskPosition))
        return;
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    // A seek works on the recordset's current index, so the one by screen position must be set
    // first.
    if (tasks.index() != QLatin1String("ScreenIndex"))
        tasks.setIndex(QStringLiteral("ScreenIndex"));
    // Takes the task at the position or the next one after it, else the nearest before: with tasks
    // 0 to 4, position 7 ends on task 4.
    if (!tasks.seek(db::SeekComparison::GreaterOrEqual, {sync.ShownTaskPosition, QString()})
        && !tasks.seek(db::SeekComparison::LessOrEqual, {sync.ShownTaskPosition, QString()}))
        return;
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node node = catalog.find(nodeKeyOfPosition(tasks.value(u"WPRPosOnScreen").toInt()));
    if (!node)
        return;
    catalog.setSelectedNode(node);
    estimate.readCurrentTask();
    GridCursor cursor = estimate.quotationCursor();
    // Only the tree sheet's cursor is moved; on the bill several rows can belong to one task, so
    // the cursor stays where the user put it.
    if (cursor.sheet == kTreeSheet) {
        cursor.row = sync.ShownTaskPosition + kFirstTaskRow;
        estimate.setQuotationCursor(cursor);
    }
}

void Catalog_Collapse(EstimateContext &estimate, tree::Node node)
{
    collapseOrExpand(estimate, node, false);
}

void Catalog_Expand(EstimateContext &estimate, tree::Node node)
{
    collapseOrExpand(estimate, node, true);
}

} // namespace kz
