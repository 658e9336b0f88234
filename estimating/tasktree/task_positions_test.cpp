#include "task_positions.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "platform/tree/tree_model.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// Root, "Gros oeuvre" (sub-tasks "Fondations", "Murs"), "Peinture".
class TaskPositions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Leaves.DEV"), kSmallTree));
        estimate = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*estimate);
    }

    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> estimate;
};

TEST_F(TaskPositions, LeafSearchesSkipTasksWithSubTasks)
{
    const struct { const char *from; const char *next; const char *previous; } cases[] = {
        {"0100000000000000", "0101010000000000", ""},
        {"0101000000000000", "0101010000000000", ""},
        {"0101010000000000", "0101020000000000", ""},
        {"0101020000000000", "0102000000000000", "0101010000000000"},
        {"0102000000000000", "", "0101020000000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(GetNextLeafTask(*estimate, QString::fromLatin1(c.from)), QString::fromLatin1(c.next));
        EXPECT_EQ(GetPreviousLeafTask(*estimate, QString::fromLatin1(c.from)), QString::fromLatin1(c.previous));
    }
}

TEST_F(TaskPositions, TheFirstLeafIsFoundWithoutMovingTheCurrentTask)
{
    ASSERT_TRUE(SetNormalAsClone(*estimate, QStringLiteral("0102000000000000")));
    EXPECT_EQ(GetFirstMinuteInDevis(*estimate), QStringLiteral("0101010000000000"));
    EXPECT_EQ(estimate->WPRCloneRecordset().value(u"WPRIndex").toString(), QStringLiteral("0102000000000000"));
    EXPECT_EQ(GetPosOnScreen(*estimate), 4);
}

TEST_F(TaskPositions, ASelectedBranchMovesToItsFirstLeaf)
{
    tree::TreeModel &catalog = estimate->Catalog();
    catalog.setSelectedNode(catalog.find(QStringLiteral("1A")));
    EXPECT_EQ(MoveToAdjacentLeafTask(*estimate), QStringLiteral("0101010000000000"));
    catalog.setSelectedNode(catalog.find(QStringLiteral("3A")));
    EXPECT_EQ(MoveToAdjacentLeafTask(*estimate), QString());
}

} // namespace
} // namespace kz
