/*
 * Exercises the tree's mouse, hover, splitter, drag and drop calls on an estimate loaded in a test
 * bed. Every test gets a fresh five-node tree, sets the view where the call depends on it, makes
 * the call and checks the tree, the per-window state, the bill's cells or the messages asked.
 * startDrag and dropTask take their node from the tree's selection, so the selection has to be
 * made first. Within one test the state carries over from step to step, and several expectations
 * rest on that.
 */
#include "tree_events.h"

#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/task_record.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// The small tree: root "0A"; "Gros oeuvre" 1A with "Fondations" 2A and "Murs" 3A; "Peinture" 4A.
class TreeEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Events.DEV"), kSmallTree));
        context = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*context);
        // Drops whatever loading may have asked, so that a test can count messages from zero and
        // read its own first one at index 0.
        bed.prompts().clear();
    }
    // Finds a node by the key of its position at loading. The key still finds the node after a
    // drop has moved it, so node(4) stays "Peinture" throughout a test.
    tree::Node node(int position) { return context->Catalog().node(nodeKeyOfPosition(position)); }
    QString keyOfParent(int position) { return catalog().key(catalog().parent(node(position))); }
    tree::TreeModel &catalog() { return context->Catalog(); }
    void setView(const char *view) { context->window().TheWhereAmI = viewOfLetter(QString::fromLatin1(view)); }

    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> context;
};

TEST_F(TreeEvents, ARightClickAsksForThePopUpOfTheView)
{
    // Views E and N have no pop-up. A left click returns none in any of the six views, while the
    // right click also notes that the tree was clicked with the mouse.
    const struct { const char *view; const char *popUp; } cases[] = {
        {"A", "ID_PopUpEditArborescence"}, {"B", "ID_PopUpEditArborescence"}, {"T", "ID_PopUpEditArborescence"},
        {"M", "ID_PopUpEditCatalog"},      {"E", ""},                         {"N", ""},
    };
    for (const auto &c : cases) {
        setView(c.view);
        EXPECT_EQ(Catalog_MouseDown(*context, MouseButton::Right, node(2)), QString::fromLatin1(c.popUp)) << c.view;
        EXPECT_TRUE(taskRecordState(*context).TreeClickedWithMouse);
        EXPECT_EQ(Catalog_MouseDown(*context, MouseButton::Left, node(2)), QString());
    }
}

TEST_F(TreeEvents, AClickReadsTheSelectedTaskOutsideTheReorganisationView)
{
    // The expected code reads in pairs: 01 for the root, 01 for "Gros oeuvre", 02 for its second
    // sub-task "Murs".
    catalog().setSelectedNode(node(3));
    Catalog_Click(*context);
    EXPECT_EQ(taskRecordState(*context).CurrentTaskCode, QStringLiteral("0101020000000000"));
    // In view T the selection moves on to "Peinture", but the code read by the click before has to
    // stay.
    setView("T");
    catalog().setSelectedNode(node(4));
    Catalog_Click(*context);
    EXPECT_EQ(taskRecordState(*context).CurrentTaskCode, QStringLiteral("0101020000000000"));
}

TEST_F(TreeEvents, TheHoverBoxShowsTheLabelAndTheDescription)
{
    context->WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRThirdLines = ? WHERE WPRPosOnScreen = 3"),
                                 {QStringLiteral("Briques")});
    // The box is hidden (-1), so the timer must start; the text joins the label and the
    // description just stored in the record.
    EXPECT_TRUE(prepareHoverText(*context, node(3), 300, 500, 100, -1));
    const TreeEventState &state = treeEventState(*context);
    EXPECT_EQ(state.HoverText, QStringLiteral("Murs - Briques"));
    EXPECT_EQ(state.HoverTop, 580);
    EXPECT_EQ(state.HoverLeft, 350);
    // The box already shows that line.
    EXPECT_FALSE(prepareHoverText(*context, node(3), 300, 520, 100, 580));
    // With no node under the mouse the pending text is withdrawn, which HoverTop shows by going
    // back to -1.
    EXPECT_FALSE(prepareHoverText(*context, tree::Node(), 300, 900, 100, 580));
    EXPECT_EQ(state.HoverTop, -1);
}

TEST_F(TreeEvents, SplittersStayInsideTheWindowAndAreStoredInTheBill)
{
    // The cases run on one estimate, so each also expects what the earlier ones stored. In a width
    // of 10000, 200 is raised to 500 and 9800 cut to 9500 (500 * 19); that 9500 stays while view B
    // stores 5 and view M raises -40 to 0.
    const struct { const char *view; int sheet; int left; int tree, bill, minute; } cases[] = {
        {"A", kTreeSheet, 200, 500, 0, 0},   {"A", kTreeSheet, 9800, 9500, 0, 0},
        {"B", kBillSheet, 5, 500 * 19, 5, 0}, {"M", kTreeSheet, -40, 500 * 19, 5, 0},
    };
    for (const auto &c : cases) {
        setView(c.view);
        context->setQuotationCursor({c.sheet, 3, 1});
        dropSplitter(*context, c.left, 10000);
        const sheet::Workbook &book = context->quotation();
        EXPECT_EQ(book.number(kBillSheet, 1, 21), c.tree) << c.left;
        EXPECT_EQ(book.number(kBillSheet, 1, 22), c.bill) << c.left;
        EXPECT_EQ(book.number(kBillSheet, 2, 23), c.minute) << c.left;
    }
    // A width the estimate brought (saved in another session) stays when the
    // splitter of another view is dropped.
    context->quotation().setNumber(kBillSheet, 1, 21, 3000);
    // The cell now says 3000 while the last tree drop of this session gave 9500; dropping the bill
    // splitter must write its own cell and leave this one.
    setView("B");
    context->setQuotationCursor({kBillSheet, 3, 1});
    dropSplitter(*context, 2500, 10000);
    EXPECT_EQ(context->quotation().number(kBillSheet, 1, 21), 3000);
    EXPECT_EQ(context->quotation().number(kBillSheet, 1, 22), 2500);
}

TEST_F(TreeEvents, ADragStartsOnlyInTheReorganisationView)
{
    catalog().setSelectedNode(node(1));
    // The view is not T yet, so no drag starts, and the drag passing over node 4 leaves no drop
    // highlight.
    EXPECT_EQ(startDrag(*context), 0);
    Catalog_DragOver(*context, node(4));
    EXPECT_EQ(catalog().dropHighlight(), tree::Node());
    setView("T");
    // Node 1 has sub-tasks, hence picture 1; node 3 further down is a leaf, hence 2.
    EXPECT_EQ(startDrag(*context), 1);
    EXPECT_EQ(treeEventState(*context).DraggedNodeKey, QStringLiteral("1A"));
    Catalog_DragOver(*context, node(4));
    EXPECT_EQ(catalog().dropHighlight(), node(4));
    catalog().setSelectedNode(node(3));
    EXPECT_EQ(startDrag(*context), 2);
}

TEST_F(TreeEvents, DroppingATaskAfterAnotherMovesItsBranch)
{
    setView("T");
    catalog().setSelectedNode(node(1)); // "Gros oeuvre" with its two sub-tasks
    EXPECT_EQ(dropTask(*context, node(4), DropPlacement::AfterTarget), DropOutcome::Moved);
    // The branch moves whole: 1A follows 4A, its sub-tasks keep their parent and their order, and
    // the count of five shows that no node was lost or doubled.
    EXPECT_EQ(catalog().next(node(4)), node(1));
    EXPECT_EQ(keyOfParent(2), QStringLiteral("1A"));
    EXPECT_EQ(catalog().next(node(2)), node(3));
    EXPECT_EQ(catalog().selectedNode(), node(1));
    EXPECT_TRUE(treeEventState(*context).TreeWasReorganised);
    EXPECT_EQ(catalog().count(), 5);
}

TEST_F(TreeEvents, DroppingUnderALeafAsksFirst)
{
    setView("T");
    catalog().setSelectedNode(node(4));
    // Only the first question gets a queued answer; the second drop goes through without one.
    bed.prompts().queueAnswer(MessageAnswer::Cancel);
    EXPECT_EQ(dropTask(*context, node(3), DropPlacement::UnderTarget), DropOutcome::Cancelled);
    EXPECT_EQ(keyOfParent(4), QStringLiteral("0A"));
    EXPECT_EQ(bed.prompts().messageTexts().value(0), QStringLiteral("<6818> Murs ?"));
    catalog().setSelectedNode(node(4));
    EXPECT_EQ(dropTask(*context, node(3), DropPlacement::UnderTarget), DropOutcome::Moved);
    EXPECT_EQ(keyOfParent(4), QStringLiteral("3A"));
    // A leaf that gains a sub-task changes to the parent picture.
    EXPECT_EQ(catalog().image(node(3)), TreePicture::Parent);
    // Under a task that has sub-tasks, no question.
    catalog().setSelectedNode(node(2));
    EXPECT_EQ(dropTask(*context, node(3), DropPlacement::UnderTarget), DropOutcome::Moved);
    // The two drops under the leaf asked one question each; the third, on a task that now has
    // "Peinture" under it, added none.
    EXPECT_EQ(bed.prompts().messageTexts().size(), 2);
}

TEST_F(TreeEvents, RefusedAndOptionDrops)
{
    setView("T");
    catalog().setSelectedNode(node(0));
    EXPECT_EQ(dropTask(*context, node(4), DropPlacement::AfterTarget), DropOutcome::RootRefused);
    catalog().setSelectedNode(node(4));
    EXPECT_EQ(dropTask(*context, node(0), DropPlacement::AfterTarget), DropOutcome::AfterRootRefused);
    catalog().setSelectedNode(node(1));
    // Node 2 lies in the branch being dragged, so nothing moves, and no message joins those of the
    // two refusals.
    EXPECT_EQ(dropTask(*context, node(2), DropPlacement::AfterTarget), DropOutcome::Nothing);
    EXPECT_EQ(bed.prompts().messageTexts(), (QStringList{QStringLiteral("<4922>"), QStringLiteral("<3383>")}));
    // After a task whose parent is an option parent, the moved leaf is an option.
    catalog().setImage(node(1), TreePicture::OptionParent);
    catalog().setSelectedNode(node(4));
    EXPECT_EQ(dropTask(*context, node(2), DropPlacement::AfterTarget), DropOutcome::Moved);
    EXPECT_EQ(catalog().image(node(4)), TreePicture::OptionLeaf);
}

} // namespace
} // namespace kz
