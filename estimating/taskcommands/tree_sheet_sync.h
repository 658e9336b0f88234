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

// The tree's collapse and expand events (view A only).
void Catalog_Collapse(EstimateContext &estimate, tree::Node node);
void Catalog_Expand(EstimateContext &estimate, tree::Node node);

} // namespace kz
