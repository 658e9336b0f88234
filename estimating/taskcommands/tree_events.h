#pragma once
// The task tree `Catalog` of an estimate window under the mouse and the
// keyboard focus: a click reads the selected task, a right click asks for the
// command bar's pop-up tools, the hover box shows a task's label and
// description, the splitters dropped over the tree move and are stored in
// the bill, and in the reorganisation view (T) tasks are moved by drag and
// drop. Drops in view T change only the tree; the task records follow when
// the view is left.
//
// The window turns the control's events into these calls and shows what they
// return; nothing here needs a screen.

#include <QString>

#include "platform/tree/tree_node.h"

namespace kz {

class EstimateContext;

// The tree's per-window state.
struct TreeEventState
{
    // The user worked last in the quotation workbook (a click or a key in
    // it), not on the tree: the clipboard tools of views A and B then act
    // on its cells, else on the selected task. The workbook has the focus
    // when the window opens; a click on the tree clears it.
    bool QuotationHadFocus = true;
    QString HoverText;
    int HoverTop = -1;               // twips; -1 while no text is pending
    int HoverLeft = 0;
    bool DraggingTask = false;       // a node is being dragged in view T
    QString DraggedNodeKey;
    tree::Node DragSourceNode;
    bool TreeWasReorganised = false;
    // Left edges of the splitter between tree and workbook (twips): tree
    // sheet, bill, minute views. Stored in the bill so that they are saved.
    int TreeSplitterLeft = 0, BillSplitterLeft = 0, MinuteSplitterLeft = 0;
};

TreeEventState &treeEventState(EstimateContext &estimate);

/* Selecting a task */

// Catalog_Click, and Catalog_NodeClick once the window has ended the edit
// still open in the quotation grid: outside view T the selected task is read.
void Catalog_Click(EstimateContext &estimate);

enum class MouseButton { Left, Right, Other };
// Catalog_MouseDown on `nodeUnderMouse` (null for none): returns the command
// bar's pop-up tool to show, empty for none.
QString Catalog_MouseDown(EstimateContext &estimate, MouseButton button, tree::Node nodeUnderMouse);
// Catalog_MouseUp and Catalog_GotFocus.
void Catalog_GotFocus(EstimateContext &estimate);

/* The hover box */

// Prepares the hover text of `nodeUnderMouse` at (x, y) twips in the tree
// whose top is `treeTop`: true when the hover timer must start; false when
// there is nothing to show (HoverText then empty) or the box already shows
// that line (`shownTop`, -1 when the box is hidden).
bool prepareHoverText(EstimateContext &estimate, tree::Node nodeUnderMouse, int x, int y, int treeTop, int shownTop);

/* Dragging */

// Catalog_MouseMove with the left button down in view T starts dragging the
// selected node: returns the drag picture (1 for a node with children, 2
// without), 0 when no drag starts.
int startDrag(EstimateContext &estimate);
// Catalog_DragOver: in view A the selected task is read as the drag passes;
// in view T the node under the mouse becomes the drop highlight.
void Catalog_DragOver(EstimateContext &estimate, tree::Node nodeUnderMouse);

/* Splitters and tasks dropped on the tree */

// A splitter dropped at `left` twips in a window `windowWidth` wide: kept
// within the window (at least 500 on the tree sheet, 0 elsewhere), stored for
// the sheet or view shown and written into the bill's cells.
void dropSplitter(EstimateContext &estimate, int left, int windowWidth);

// Where the drop dialog places the dragged node (IndexForPaste).
enum class DropPlacement { AfterTarget = 1, UnderTarget = 2, Cancel = 3 };
// How a drop of a task ended.
enum class DropOutcome { Moved, Nothing, RootRefused, AfterRootRefused, Cancelled };
// Drops the dragged node (the selected one) on `target` in view T. A
// placement under a target without sub-tasks is confirmed first (message 6818).
DropOutcome dropTask(EstimateContext &estimate, tree::Node target, DropPlacement placement);

} // namespace kz
