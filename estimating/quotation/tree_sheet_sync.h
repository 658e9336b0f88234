#pragma once
// Keeping the task tree and the quotation sheets on the same task: moving
// the cursor on the tree sheet or the bill selects the task's node and makes
// it the current task, and collapsing or expanding a node hides or shows the
// tree-sheet rows of its descendants.

namespace kz {

class EstimateContext;

namespace tree {
class Node;
}

// The rows the tree last followed, kept per window by this subsystem.
struct TreeSheetSync
{
    bool TreeSyncBusy = false;    // ResetTreePosition is running
    bool OutlineSyncBusy = false; // code changes the collapsed state
    bool OpeningTask = false;     // a task's minute is being opened
    int LastTreeSheetRow = 0;
    int LastBillRow = 0;
    int ShownTaskPosition = 0;
    int LastSheetColumn = 0;
};

TreeSheetSync &treeSheetSync(EstimateContext &estimate);

// Makes the tree, the current task and the tree sheet's cursor agree with the
// row the user stands on. `ForceChange` reselects even when the row did not
// change; `PassAway` takes the remembered rows instead of the cursor.
void ResetTreePosition(EstimateContext &estimate, bool ForceChange, bool PassAway);

// Shows (Expand) or hides the tree-sheet rows of a node's descendants, from
// the position of its first child to that of its last descendant; in view A
// only, the rows of collapsed sub-branches staying hidden. Nothing is done
// while a task is being created or the outline is being synchronised; then
// the quotation grid's selection-change handler runs on the node's row (the
// bar's tools follow it) and the tree follows the sheet again.
void X_CollapseExpandSpreadSheet(EstimateContext &estimate, int FirstLineCollapsed, int LastLineCollapsed,
                                 bool Expand);
// Collapses the tree's nodes whose rows are hidden on the tree sheet (with
// `expandFirst`, every node is expanded first), showing the tree sheet; the
// tree then follows the sheet again. With `select` false it acts only in
// view A. A failure is reported with message 4094.
void SyncSheetOutlineWithTree(EstimateContext &estimate, bool select, bool expandFirst);

// The tree's collapse and expand events (view A only).
void Catalog_Collapse(EstimateContext &estimate, tree::Node node);
void Catalog_Expand(EstimateContext &estimate, tree::Node node);

} // namespace kz
