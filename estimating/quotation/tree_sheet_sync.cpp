#include "tree_sheet_sync.h"

#include "task_record.h"

#include "common/estimatefile/position_key.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"
#include "common/message_table.h"
#include "common/user_prompts.h"

#include <exception>

namespace kz {

namespace {

// Clears a busy flag when the scope ends, whatever the way out.
class BusyFlag
{
public:
    explicit BusyFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~BusyFlag() { m_flag = false; }

private:
    bool &m_flag;
};

// The task of a bill row: the nearest row at or above it with a code.
int taskPositionOfBillRow(const sheet::Workbook &book, int row, int *treeRow = nullptr)
{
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
        if (position < 0) {
            sync.ShownTaskPosition = 0;
            return false;
        }
        sync.LastTreeSheetRow = treeRow;
        sync.ShownTaskPosition = position;
        return true;
    }
    if (cursor.sheet == kTreeSheet && cursor.row != sync.LastTreeSheetRow) {
        sync.LastTreeSheetRow = cursor.row;
        const int billColumn = cursor.column <= 2 ? TreeColumn::FirstBillRow : TreeColumn::PriceBillRow;
        sync.LastBillRow = int(book.number(kTreeSheet, cursor.row, billColumn));
        sync.ShownTaskPosition = int(book.number(kTreeSheet, cursor.row, TreeColumn::Position));
        return true;
    }
    return false;
}

// The tree sheet scrolls with the tree: its first row in sight is the row of
// the task at the top of the tree (one lower may stay while the cursor is on
// the sheet's last row). False when no task lies under the tree's top edge.
bool alignSheetWithTree(EstimateContext &estimate, const GridCursor &cursor)
{
    const TreeTop top = estimate.treeTop();
    if (!top.treeInSight)
        return true;
    if (top.position < 0)
        return false;
    const int row = treeSheetRowOfPosition(top.position);
    const bool onLastRow = cursor.row == estimate.quotation().maxRow(kTreeSheet);
    if (!(onLastRow && estimate.quotationPlace().topRow == row + 1))
        estimate.setQuotationTopRow(row);
    return true;
}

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
    if (!node || catalog.childCount(node) == 0)
        return;
    int first = 0, last = 0;
    descendantRange(estimate, node, first, last);
    estimate.SetNeedToSave();
    X_CollapseExpandSpreadSheet(estimate, first, last, expand);
}

// The tree's collapsed nodes after the hidden rows of the tree sheet.
void collapseAfterHiddenRows(EstimateContext &estimate, bool expandFirst)
{
    sheet::Workbook &book = estimate.quotation();
    tree::TreeModel &catalog = estimate.Catalog();
    const int count = catalog.count();
    if (expandFirst) {
        for (int position = count - 1; position >= 0; --position) {
            const PositionKey key(position);
            const tree::Node node = catalog.find(key.view());
            if (node && catalog.childCount(node) > 0 && !catalog.isExpanded(node))
                catalog.setExpanded(node, true);
        }
    }
    bool hiddenBelow = false;
    for (int row = count + 2; row >= kFirstTaskRow; --row) {
        const PositionKey key(positionOfTreeSheetRow(row));
        const tree::Node node = catalog.find(key.view());
        if (!node)
            continue;
        const bool hidden = book.isRowHidden(kTreeSheet, row);
        if (catalog.childCount(node) > 0) {
            if (hiddenBelow)
                catalog.setExpanded(node, false);
            hiddenBelow = hidden;
        } else {
            hiddenBelow = hiddenBelow || hidden;
        }
    }
}

} // namespace

TreeSheetSync &treeSheetSync(EstimateContext &estimate)
{
    return estimate.subsystemState<TreeSheetSync>();
}

void ResetTreePosition(EstimateContext &estimate, bool ForceChange, bool PassAway)
{
    TreeSheetSync &sync = treeSheetSync(estimate);
    if (sync.TreeSyncBusy)
        return;
    BusyFlag busy(sync.TreeSyncBusy);
    const bool moved = followCursor(estimate, sync, PassAway);
    if (!ForceChange && !(moved && currentTaskPosition(estimate) != sync.ShownTaskPosition))
        return;
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    if (tasks.index() != QLatin1String("ScreenIndex"))
        tasks.setIndex(QStringLiteral("ScreenIndex"));
    if (!tasks.seek(db::SeekComparison::GreaterOrEqual, {sync.ShownTaskPosition, QString()})
        && !tasks.seek(db::SeekComparison::LessOrEqual, {sync.ShownTaskPosition, QString()}))
        return;
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node node = catalog.find(nodeKeyOfPosition(tasks.value(u"WPRPosOnScreen").toInt()));
    if (!node)
        return;
    catalog.setSelectedNode(node);
    estimate.showSelectedTask();
    estimate.readCurrentTask();
    GridCursor cursor = estimate.quotationCursor();
    if (cursor.sheet == kTreeSheet) {
        if (!alignSheetWithTree(estimate, cursor))
            return;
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

void X_CollapseExpandSpreadSheet(EstimateContext &estimate, int FirstLineCollapsed, int LastLineCollapsed,
                                 bool Expand)
{
    TreeSheetSync &sync = treeSheetSync(estimate);
    const TaskRecordState &creation = taskRecordState(estimate);
    if (creation.NouvelleTache || creation.NouvelleSousTache || sync.OutlineSyncBusy || estimate.view() != View::A)
        return;
    GridCursor cursor = estimate.quotationCursor();
    estimate.setQuotationCursor({kTreeSheet, treeSheetRowOfPosition(FirstLineCollapsed) - 1, cursor.column});
    estimate.processEvents();
    sheet::Workbook &book = estimate.quotation();
    if (!Expand) {
        book.setRowsHidden(kTreeSheet, treeSheetRowOfPosition(FirstLineCollapsed),
                           treeSheetRowOfPosition(LastLineCollapsed), true);
    } else {
        tree::TreeModel &catalog = estimate.Catalog();
        for (int position = FirstLineCollapsed; position <= LastLineCollapsed; ++position) {
            const tree::Node node = catalog.find(nodeKeyOfPosition(position));
            if (!node)
                continue;
            const tree::Node parent = catalog.parent(node);
            if (!parent || catalog.isExpanded(parent))
                book.setRowsHidden(kTreeSheet, treeSheetRowOfPosition(position), treeSheetRowOfPosition(position),
                                   false);
            if (catalog.childCount(node) > 0 && !catalog.isExpanded(node))
                position = lastDescendantPosition(estimate, position);
        }
    }
    estimate.processEvents();
    estimate.processEvents();
    sync.LastTreeSheetRow = 0;
    // The cursor ends on the node's row whatever ran while the window yielded
    // (a timer may have put it back on a row the collapse just hid, which the
    // tree would then open again to follow).
    estimate.setQuotationCursor({kTreeSheet, treeSheetRowOfPosition(FirstLineCollapsed) - 1, cursor.column});
    // The grid's own handler did not run while code moved the cursor: the
    // bar's tools and the task follow the node's row now.
    estimate.quotationSelectionChanged();
    ResetTreePosition(estimate, true, false);
    estimate.redrawQuotation();
}

void SyncSheetOutlineWithTree(EstimateContext &estimate, bool select, bool expandFirst)
{
    if (!select && estimate.view() != View::A)
        return;
    GridCursor cursor = estimate.quotationCursor();
    if (cursor.sheet != kTreeSheet) {
        cursor.sheet = kTreeSheet;
        estimate.setQuotationCursor(cursor);
    }
    TreeSheetSync &sync = treeSheetSync(estimate);
    try {
        const BusyFlag outline(sync.OutlineSyncBusy);
        collapseAfterHiddenRows(estimate, expandFirst);
    } catch (const std::exception &error) {
        showMessage(msg(4094) + QStringLiteral("\r\n") + msg(2535) + QStringLiteral("  ")
                    + QString::fromLocal8Bit(error.what()));
    }
    const bool treeBusy = sync.TreeSyncBusy;
    sync.TreeSyncBusy = false;
    ResetTreePosition(estimate, true, false);
    sync.TreeSyncBusy = treeBusy;
}

} // namespace kz
