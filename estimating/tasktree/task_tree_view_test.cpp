#include "task_tree_view.h"

#include "common/estimatefile/task_codes.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "platform/tree/tree_model.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(TaskTreeView, NodeTextsCarryTheDescriptionOnOneLineInViewT)
{
    EXPECT_EQ(taskNodeText(QStringLiteral("Murs"), QStringLiteral("a\r\nb "), false), QStringLiteral("Murs"));
    EXPECT_EQ(taskNodeText(QStringLiteral("Murs"), QStringLiteral(" a\r\nb "), true), QStringLiteral("Murs [a  b] "));
    // No description: no empty brackets, for the root as for any task.
    EXPECT_EQ(taskNodeText(QStringLiteral("A"), QStringLiteral(" \r\n "), true), QStringLiteral("A"));
    EXPECT_EQ(taskNodeText(QString(), QString(), true), QString());
}

// An option task with a sub-task, and an option task without.
const std::vector<FixtureTask> kOptions = {
    {"0100000000000000", 0, "", "", 1, 0},
    {"0101000000000000", 1, "Variante", "", 0, 0, 1},
    {"0101010000000000", 2, "Sous-variante", "u", 1, 1, 3},
    {"0102000000000000", 3, "Option seule", "u", 0, 1, 1},
    {"0103000000000000", 4, "Base", "u", 1, 1},
};

TEST(TaskTreeView, PicturesTellParentsLeavesAndOptionsApart)
{
    EstimateWindowTestBed bed;
    EstimateContext estimate(bed.registerEstimate(bed.makeEstimate(QStringLiteral("Options.DEV"), kOptions)));
    EmulateFormLoading(estimate);
    TraceCatalog(estimate, true);
    tree::TreeModel &catalog = estimate.Catalog();
    const struct { const char *key; int image, selected, expanded; } cases[] = {
        {"0A", 1, 2, 2},     // the root with its sub-tasks
        {"1A", 11, 12, 12},  // an option with sub-tasks
        {"2A", 7, 12, 0},    // its sub-task, within the option
        {"3A", 7, 7, 0},     // an option alone
        {"4A", 3, 13, 0},    // a plain task
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const tree::Node node = catalog.find(QString::fromLatin1(c.key));
        ASSERT_TRUE(node);
        EXPECT_EQ(catalog.image(node), c.image);
        EXPECT_EQ(catalog.selectedImage(node), c.selected);
        EXPECT_EQ(catalog.expandedImage(node), c.expanded);
    }
    EXPECT_TRUE(catalog.isExpanded(catalog.find(QStringLiteral("1A"))));
    EXPECT_EQ(catalog.text(catalog.find(QStringLiteral("4A"))), QStringLiteral("Base")); // no description: the label alone
    EXPECT_EQ(catalog.key(catalog.selectedNode()), QStringLiteral("0A"));
}

TEST(TaskTreeView, ThePositionsWithSubTasksAreThoseWhoseNodeHasChildren)
{
    EstimateWindowTestBed bed;
    EstimateContext estimate(bed.registerEstimate(bed.makeEstimate(QStringLiteral("Parents.DEV"), kOptions)));
    EmulateFormLoading(estimate);
    tree::TreeModel &catalog = estimate.Catalog();
    // A node whose key names no position in the form of the others counts for none.
    catalog.add(catalog.find(QStringLiteral("4A")), tree::Relation::Child, QStringLiteral("05A"), QString());
    catalog.add(catalog.find(QStringLiteral("05A")), tree::Relation::Child, QStringLiteral("x"), QString());
    // Nor does a negative position in the list; asked alone, it has its sub-task.
    catalog.add(catalog.find(QStringLiteral("4A")), tree::Relation::Child, QStringLiteral("-1A"), QString());
    catalog.add(catalog.find(QStringLiteral("-1A")), tree::Relation::Child, QStringLiteral("y"), QString());
    // Each position's answer is its node's, whether the list kept was made
    // from the tree as it is (after the list) or not (before it).
    const auto answersAsTheNodes = [&estimate, &catalog]() {
        for (int position = -1; position < 8; ++position) {
            SCOPED_TRACE(position);
            const tree::Node node = catalog.find(nodeKeyOfPosition(position));
            EXPECT_EQ(node && catalog.childCount(node) > 0, positionHasSubTasks(estimate, position));
        }
    };
    const auto listedAsEachAnswers = [&estimate, &answersAsTheNodes](const char *after) {
        SCOPED_TRACE(after);
        {
            SCOPED_TRACE("before the list");
            answersAsTheNodes();
        }
        const std::vector<bool> flags = positionsWithSubTasks(estimate);
        answersAsTheNodes();
        for (int position = 0; position < 8; ++position) {
            SCOPED_TRACE(position);
            const bool listed = size_t(position) < flags.size() && flags[size_t(position)];
            EXPECT_EQ(listed, positionHasSubTasks(estimate, position));
        }
        return flags;
    };
    EXPECT_EQ(listedAsEachAnswers("the load"), (std::vector<bool>{true, true, false, false, true}));
    // Asked again, the same; then the tree changes under the list kept.
    EXPECT_EQ(listedAsEachAnswers("a second question"), (std::vector<bool>{true, true, false, false, true}));
    catalog.add(catalog.find(QStringLiteral("3A")), tree::Relation::Child, QStringLiteral("6A"), QString());
    EXPECT_EQ(listedAsEachAnswers("a child added"), (std::vector<bool>{true, true, false, true, true}));
    catalog.remove(catalog.find(QStringLiteral("2A")));
    EXPECT_EQ(listedAsEachAnswers("a leaf removed"), (std::vector<bool>{true, false, false, true, true}));
    catalog.setKey(catalog.find(QStringLiteral("3A")), QStringLiteral("2A"));
    EXPECT_EQ(listedAsEachAnswers("a key changed"), (std::vector<bool>{true, false, true, false, true}));
    catalog.setParent(catalog.find(QStringLiteral("6A")), catalog.find(QStringLiteral("1A")));
    EXPECT_EQ(listedAsEachAnswers("a node moved"), (std::vector<bool>{true, true, false, false, true}));
}

TEST(TaskTreeView, RecordsOutsideTheTreeGetNoNode)
{
    std::vector<FixtureTask> tasks = {
        {"0100000000000000", 0, "", "", 1, 0}, {"0101000000000000", 1, "Un", "", 1, 0},
        {"0102000000000000", 2, "Deux", "", 1, 0},
    };
    EstimateWindowTestBed bed;
    EstimateContext estimate(bed.registerEstimate(bed.makeEstimate(QStringLiteral("Buffered.DEV"), tasks)));
    estimate.openDatabase(EstimateWindows[estimate.QuotationID()].WindowFilePath);
    estimate.WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = 20002 WHERE WPRPosOnScreen = 2"));
    ReloadingTree(estimate);
    EXPECT_EQ(estimate.Catalog().count(), 2);
    EXPECT_FALSE(estimate.Catalog().find(QStringLiteral("20002A")));
}

} // namespace
} // namespace kz
