/*
 * Drives the tree's commands on a small estimate without a real minute: a recording double notes
 * the calls that would reach it, in order. Tests select a node by position, run a command and
 * compare the recorded calls with the expected ones. From the codes expected below, position 1 is
 * a branch, 3 is task 010102 and 4 is task 0102.
 */
#include "tree_commands.h"

#include "common/estimatefile/task_codes.h"
#include "task_creation.h"
#include "tree_events.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/quotation/task_record.h"
#include "platform/db/database.h"
#include "platform/tree/tree_model.h"
#include "estimating/recalc/recalc_state.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// Records what the tree asks of the minute.
class RecordingMinute : public MinuteHost
{
public:
    // The flags are dropped and only the order of calls and the code are kept, so these tests do
    // not notice a change in what is passed as flags.
    void CloseTheTask(bool, bool, bool) override { calls << QStringLiteral("close"); }
    void OpenQuotation(const QString &code, bool) override { calls << QStringLiteral("open ") + code; }
    void showMinuteView() override { calls << QStringLiteral("show"); }
    QStringList calls;
};

class TreeCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Commands.DEV"), kSmallTree));
        context = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*context);
        // Without a minute OpenTask returns at once and no call would be recorded.
        taskRecordState(*context).minute = &minute;
    }
    // Sets the selection in the model without running the click handler; a test that needs the
    // click calls Catalog_Click itself.
    void select(int position)
    {
        tree::TreeModel &catalog = context->Catalog();
        catalog.setSelectedNode(catalog.node(nodeKeyOfPosition(position)));
    }

    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> context;
    RecordingMinute minute;
};

TEST_F(TreeCommands, OpeningATaskOpensTheMinuteOfItsFirstLeaf)
{
    // The cases cover a leaf with nothing open, a branch, the task already open, another task
    // open, and the placeholder. For the branch at position 1 the code passed on is that of its
    // first leaf, 010101. A "close" is expected only when a real minute of another task stands
    // open.
    const struct { const char *open; int selected; QStringList calls; const char *nowOpen; } cases[] = {
        {"", 4, {"open 0102000000000000", "show"}, "0102000000000000"},
        {"", 1, {"open 0101010000000000", "show"}, "0101010000000000"},
        {"0102000000000000", 4, {"show"}, "0102000000000000"},
        {"0102000000000000", 3, {"close", "open 0101020000000000", "show"}, "0101020000000000"},
        {kNoMinuteOpenYet, 3, {"open 0101020000000000", "show"}, "0101020000000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selected);
        minute.calls.clear();
        context->document().TaskCurrentlyOpen = QString::fromLatin1(c.open);
        select(c.selected);
        OpenTask(*context);
        EXPECT_EQ(minute.calls, c.calls);
        EXPECT_EQ(context->document().TaskCurrentlyOpen, QString::fromLatin1(c.nowOpen));
    }
}

TEST_F(TreeCommands, AClickOnTheTreeInTheMinuteViewSwitchesTheMinute)
{
    context->window().TheWhereAmI = View::M;
    taskRecordState(*context).MinuteViewTaskCode = QStringLiteral("0102000000000000");
    select(3);
    // The press sets TreeClickedWithMouse, which lets the click that follows switch the minute.
    // The later click in this test has no press before it and must leave the minute alone.
    Catalog_MouseDown(*context, MouseButton::Left, context->Catalog().selectedNode());
    Catalog_Click(*context);
    EXPECT_EQ(minute.calls, (QStringList{QStringLiteral("close"), QStringLiteral("open 0101020000000000")}));
    EXPECT_EQ(taskRecordState(*context).MinuteViewTaskCode, QStringLiteral("0101020000000000"));
    // Without a click the minute stays.
    minute.calls.clear();
    select(4);
    Catalog_Click(*context);
    EXPECT_TRUE(minute.calls.isEmpty());
}

// The parent's minute lines pass to its first sub-task.
TEST_F(TreeCommands, CreatingAFirstSubTaskClosesItsParentsOpenMinute)
{
    // Task 0102, at position 4, is made the open minute and then gets its first sub-task, so its
    // minute must close. The second creation, from position 3, adds no sub-task to an open task
    // and must record no call.
    recalcState(*context).OpenTaskCode = QStringLiteral("0102000000000000");
    select(4);
    Catalog_Click(*context);
    ASSERT_EQ(NewUnderTask(*context), TaskCreationOutcome::Created);
    EXPECT_EQ(minute.calls, QStringList{QStringLiteral("close")});
    minute.calls.clear();
    select(3);
    Catalog_Click(*context);
    ASSERT_EQ(NewTask(*context), TaskCreationOutcome::Created);
    EXPECT_TRUE(minute.calls.isEmpty());
}

} // namespace
} // namespace kz
