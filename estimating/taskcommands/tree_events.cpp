/*
 * Handles the mouse on the task tree: clicks, hover text, dragging tasks and moving the splitter.
 * In view T a press selects the node, startDrag notes its key, Catalog_DragOver highlights the
 * node under the mouse and dropTask rearranges the tree. In the other views a click reads the
 * task's record instead. The steps of a drag share TreeEventState, kept per estimate, but the node
 * that moves is the tree's selection. A drop changes the tree model and sets TreeWasReorganised;
 * no task record is written here.
 */
#include "tree_events.h"

#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/task_record.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <algorithm>

namespace kz {

namespace {

constexpr int kHoverLineHeight = 240; // twips
constexpr int kSplitterMargin = 500;
const QString kRootKey = QStringLiteral("0A");
// Held by the copy of a moved node while the original still owns the real key, so that two nodes
// never carry the same key at once.
const QString kProvisionalKey = QStringLiteral("SKEY");

bool inView(const EstimateContext &estimate, View view)
{
    return estimate.view() == view;
}

// A branch under an option parent: every node an option.
void MarkOptionSubtree(tree::TreeModel &catalog, tree::Node node)
{
    for (tree::Node child = catalog.firstChild(node); child; child = catalog.next(child)) {
        if (catalog.childCount(child) > 0) {
            catalog.setImage(child, TreePicture::OptionParent);
            catalog.setSelectedImage(child, TreePicture::OptionParentSelected);
            catalog.setExpandedImage(child, TreePicture::OptionParentSelected);
            MarkOptionSubtree(catalog, child);
        } else {
            catalog.setImage(child, TreePicture::OptionLeaf);
            catalog.setSelectedImage(child, TreePicture::OptionLeaf);
            catalog.setExpandedImage(child, TreePicture::OptionLeaf);
        }
    }
}

void markAsOptionParent(tree::TreeModel &catalog, tree::Node node)
{
    catalog.setImage(node, TreePicture::OptionParent);
    catalog.setSelectedImage(node, TreePicture::OptionParentSelected);
    catalog.setExpandedImage(node, TreePicture::OptionParentSelected);
    MarkOptionSubtree(catalog, node);
}

// An option is recognised by the parent's picture alone, so pictures must be up to date before
// this is asked. A node without parent gives false.
bool parentIsOption(const tree::TreeModel &catalog, tree::Node node)
{
    const tree::Node parent = catalog.parent(node);
    return parent && catalog.image(parent) == TreePicture::OptionParent;
}

// Moves a branch by making a copy after the target, passing the children to it and removing the
// original. Pictures, key and selection are then settled on the copy, so the caller's `dragged`
// handle is no longer usable afterwards.
DropOutcome placeAfter(EstimateContext &estimate, tree::Node target, tree::Node dragged)
{
    TreeEventState &state = treeEventState(estimate);
    tree::TreeModel &catalog = estimate.Catalog();
    // The root can have no sibling, so nothing may be placed after it.
    if (catalog.key(target) == kRootKey) {
        showMessage(msg(3383), MessageIcon::Exclamation);
        return DropOutcome::AfterRootRefused;
    }
    state.TreeWasReorganised = true;
    const tree::Node moved = catalog.add(target, tree::Relation::Next, kProvisionalKey, catalog.text(dragged),
                                         catalog.image(dragged), catalog.selectedImage(dragged));
    catalog.setDropHighlight(moved);
    // The children keep their order under the new node.
    while (const tree::Node child = catalog.firstChild(dragged))
        catalog.setParent(child, moved);
    if (catalog.childCount(moved) > 0)
        catalog.setExpanded(moved, true);
    const tree::Node oldParent = catalog.parent(dragged);
    // The dragged node is still counted here, so a count of 1 means the old parent is about to
    // lose its last child and must look like a leaf.
    if (oldParent && catalog.childCount(oldParent) == 1) {
        catalog.setImage(oldParent, TreePicture::Leaf);
        catalog.setSelectedImage(oldParent, TreePicture::LeafSelected);
        catalog.setExpandedImage(oldParent, TreePicture::Leaf);
    } else if (oldParent) {
        catalog.setExpandedImage(oldParent, TreePicture::ParentSelected);
    }
    // Read before the removal, after which the node can no longer be asked.
    const QString key = catalog.key(dragged);
    catalog.remove(dragged);
    // The copy took over the pictures of the old place; they are now chosen again from its
    // children and its new parent.
    if (catalog.childCount(moved) > 0) {
        catalog.setExpandedImage(moved, TreePicture::ParentSelected);
    } else if (parentIsOption(catalog, moved)) {
        catalog.setImage(moved, TreePicture::OptionLeaf);
        catalog.setSelectedImage(moved, TreePicture::OptionLeaf);
        catalog.setExpandedImage(moved, TreePicture::OptionLeaf);
    } else {
        catalog.setImage(moved, TreePicture::Leaf);
        catalog.setSelectedImage(moved, TreePicture::LeafSelected);
        catalog.setExpandedImage(moved, TreePicture::ParentSelected);
    }
    catalog.setKey(moved, key);
    catalog.setSelectedNode(moved);
    // An option parent passes its state to the whole branch below the moved node, not just to the
    // node.
    if (parentIsOption(catalog, moved) && catalog.childCount(moved) > 0)
        markAsOptionParent(catalog, moved);
    return DropOutcome::Moved;
}

// The node itself changes parent and keeps its key and children, so no provisional copy is needed
// as in placeAfter.
DropOutcome placeUnder(EstimateContext &estimate, tree::Node target, tree::Node dragged)
{
    TreeEventState &state = treeEventState(estimate);
    tree::TreeModel &catalog = estimate.Catalog();
    state.TreeWasReorganised = true;
    // A target without sub-tasks would turn from a leaf into a parent, so the user is asked first;
    // a target that already has some takes the task without a question.
    if (catalog.childCount(target) == 0) {
        MessageRequest question;
        question.text = msg(6818) + QLatin1Char(' ') + catalog.text(target) + QStringLiteral(" ?");
        question.title = msg(2144);
        question.icon = MessageIcon::Critical;
        question.buttons = MessageButtons::OkCancel;
        if (prompts().message(question) == MessageAnswer::Cancel)
            return DropOutcome::Cancelled;
    }
    catalog.setParent(dragged, target);
    catalog.setImage(target, TreePicture::Parent);
    catalog.setSelectedImage(target, TreePicture::ParentSelected);
    catalog.setExpandedImage(target, TreePicture::ParentSelected);
    catalog.setSelectedNode(target);
    // Has to follow the three pictures set above, since it replaces them when the target itself
    // lies under an option parent.
    if (parentIsOption(catalog, target))
        markAsOptionParent(catalog, target);
    return DropOutcome::Moved;
}

// Climbs from `node` to the root. A node counts as within itself, so dropping a task onto itself
// is refused as well.
bool isWithin(const tree::TreeModel &catalog, tree::Node node, tree::Node branch)
{
    for (tree::Node n = node; n; n = catalog.parent(n)) {
        if (n == branch)
            return true;
    }
    return false;
}

} // namespace

TreeEventState &treeEventState(EstimateContext &estimate)
{
    return estimate.subsystemState<TreeEventState>();
}

void Catalog_Click(EstimateContext &estimate)
{
    if (!inView(estimate, View::T))
        ReadInformation(estimate, false);
}

// Gives the name of the pop-up menu to show, empty for another button or a view without one. In
// view T it also selects the node under the mouse, which matters because startDrag and dropTask
// work on the selection.
QString Catalog_MouseDown(EstimateContext &estimate, MouseButton button, tree::Node nodeUnderMouse)
{
    taskRecordState(estimate).TreeClickedWithMouse = true;
    treeEventState(estimate).QuotationHadFocus = false;
    QString popUp;
    if (button == MouseButton::Right) {
        if (inView(estimate, View::A) || inView(estimate, View::T) || inView(estimate, View::B))
            popUp = QStringLiteral("ID_PopUpEditArborescence");
        else if (inView(estimate, View::M))
            popUp = QStringLiteral("ID_PopUpEditCatalog");
    }
    if (inView(estimate, View::T)) {
        tree::TreeModel &catalog = estimate.Catalog();
        if (nodeUnderMouse) {
            catalog.setSelectedNode(nodeUnderMouse);
            treeEventState(estimate).DragSourceNode = nodeUnderMouse;
        }
        catalog.setDropHighlight(tree::Node());
    }
    return popUp;
}

void Catalog_GotFocus(EstimateContext &estimate)
{
    treeEventState(estimate).QuotationHadFocus = false;
    if (inView(estimate, View::A) || inView(estimate, View::B) || inView(estimate, View::M) || inView(estimate, View::E))
        estimate.GiveFocusTOActiveControl();
}

// Returns true when a new text is ready. False means either that the text shown already belongs to
// this line, and the state is kept, or that there is none, and the state is emptied.
bool prepareHoverText(EstimateContext &estimate, tree::Node nodeUnderMouse, int x, int y, int treeTop, int shownTop)
{
    TreeEventState &state = treeEventState(estimate);
    // Integer division snaps the mouse to the top of its line: y = 500 with treeTop = 100 gives 2
    // * 240 + 100 = 580, the same for each y from 480 to 719.
    const int lineTop = y / kHoverLineHeight * kHoverLineHeight + treeTop;
    if (shownTop >= 0 && shownTop == lineTop)
        return false;
    // Reset before the lookup, so a missing node or a failed read does not leave the former line's
    // text behind.
    state.HoverTop = -1;
    state.HoverText.clear();
    if (!nodeUnderMouse)
        return false;
    const int position = positionOfNodeKey(estimate.Catalog().key(nodeUnderMouse));
    db::Recordset &tasks = estimate.WPRMouseRecordset();
    try {
        tasks.setIndex(QStringLiteral("ScreenIndex"));
        if (!tasks.seek(db::SeekComparison::GreaterOrEqual, {std::max(0, position), QString()}))
            return false;
        state.HoverText = trimmedText(tasks.value(u"WPRLabel")) + QStringLiteral(" - ")
            + trimmedText(tasks.value(u"WPRThirdLines"));
    } catch (const db::Error &) {
        return false;
    }
    state.HoverTop = lineTop;
    state.HoverLeft = x + 50;
    return true;
}

// Gives 0 when no drag may start, 1 for a task with sub-tasks and 2 for one without. DraggingTask
// is cleared first, so a refused start also ends what an earlier drag left.
int startDrag(EstimateContext &estimate)
{
    TreeEventState &state = treeEventState(estimate);
    state.DraggingTask = false;
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node selected = catalog.selectedNode();
    if (estimate.window().RunningRecall == -1 || !inView(estimate, View::T) || !selected)
        return 0;
    state.DraggingTask = true;
    state.DraggedNodeKey = catalog.key(selected);
    return catalog.childCount(selected) > 0 ? 1 : 2;
}

// In view A dragging over the tree acts as a click and reads the task; in view T it moves the
// highlight, and only during a drag that startDrag accepted.
void Catalog_DragOver(EstimateContext &estimate, tree::Node nodeUnderMouse)
{
    if (inView(estimate, View::A)) {
        Catalog_Click(estimate);
    } else if (inView(estimate, View::T) && treeEventState(estimate).DraggingTask && nodeUnderMouse) {
        estimate.Catalog().setDropHighlight(nodeUnderMouse);
    }
}

void dropSplitter(EstimateContext &estimate, int left, int windowWidth)
{
    TreeEventState &state = treeEventState(estimate);
    // Can be negative in a narrow window: a width of 300 gives -200. The std::max calls below keep
    // the upper bound from falling under the lower one, which std::clamp does not allow.
    const int highest = windowWidth - kSplitterMargin;
    // Only the width of the view shown changes: the others keep what the
    // estimate holds for them.
    sheet::Workbook &book = estimate.quotation();
    if (inView(estimate, View::M) || inView(estimate, View::N)) {
        state.MinuteSplitterLeft = std::clamp(left, 0, std::max(0, highest));
        book.setNumber(kBillSheet, 2, 23, state.MinuteSplitterLeft);
    } else if (estimate.quotationCursor().sheet == kTreeSheet) {
        // The tree sheet also keeps a margin on the left: in a window 3000 wide, 2800 becomes 2500
        // and 100 becomes 500, while the other two splitters may go down to 0.
        state.TreeSplitterLeft = std::clamp(left, kSplitterMargin, std::max(kSplitterMargin, highest));
        book.setNumber(kBillSheet, 1, 21, state.TreeSplitterLeft);
    } else {
        state.BillSplitterLeft = std::clamp(left, 0, std::max(0, highest));
        book.setNumber(kBillSheet, 1, 22, state.BillSplitterLeft);
    }
}

// Refusals are tested before placement, so placeAfter and placeUnder can rely on view T, on two
// existing nodes, on a dragged node that is not the root and on a target outside the dragged
// branch.
DropOutcome dropTask(EstimateContext &estimate, tree::Node target, DropPlacement placement)
{
    TreeEventState &state = treeEventState(estimate);
    tree::TreeModel &catalog = estimate.Catalog();
    DropOutcome outcome = DropOutcome::Nothing;
    const tree::Node dragged = catalog.selectedNode();
    if (!inView(estimate, View::T) || !target || !dragged) {
        state.DraggingTask = false;
    } else if (catalog.key(dragged) == kRootKey) {
        showMessage(msg(4922), MessageIcon::Exclamation);
        outcome = DropOutcome::RootRefused;
    } else if (isWithin(catalog, target, dragged)) {
        // A branch cannot be placed inside itself.
        outcome = DropOutcome::Nothing;
    } else if (placement == DropPlacement::AfterTarget) {
        outcome = placeAfter(estimate, target, dragged);
    } else if (placement == DropPlacement::UnderTarget) {
        outcome = placeUnder(estimate, target, dragged);
    } else {
        outcome = DropOutcome::Cancelled;
    }
    // Reached by each outcome, refused or done. DragSourceNode must be let go because placeAfter
    // may have removed the very node it refers to, and the highlight placeAfter puts on the moved
    // node is taken off again.
    catalog.setDropHighlight(tree::Node());
    state.DraggingTask = false;
    state.DragSourceNode = tree::Node();
    return outcome;
}

} // namespace kz
