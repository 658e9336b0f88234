#include "coefficient_chain.h"

#include "rollup_test_support.h"

#include <gtest/gtest.h>

using namespace kz;
using namespace kz::rolluptest;

namespace {

QString field(const std::vector<TaskPrices> &tasks, const char *code, const char *name)
{
    for (const TaskPrices &task : tasks) {
        if (task.code == fullCode(code))
            return fieldText(task, QString::fromLatin1(name));
    }
    return QStringLiteral("no task");
}

} // namespace

TEST(CoefficientChain, EachStepIsRoundedOnItsOwn)
{
    using Coefficients = std::array<std::optional<double>, 5>;
    const struct {
        double price;
        Coefficients coefficients;
        int sharedRoundedMinute;
        const char *expected;
    } cases[] = {
        {100, {1.1, std::nullopt, 0.0, 1.05, 1.0}, 0, "115.5"},
        {1234, {}, 3, "1230"},
        {1234.567, {}, 0, "1234.57"},
        {10, {1.234, 1.234}, 1, "15.2"},      // 12.3, then 15.18 rounded again
        {1234.5, {}, 7, "1235"},              // any other setting: whole numbers
        {149, {}, 4, "100"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        TaskPrices task;
        task.bordValues = c.coefficients;
        EXPECT_EQ(amount(GetValueAfterCoeffs(c.price, task, c.sharedRoundedMinute)).toStdString(), c.expected);
    }
}

TEST(CoefficientChain, StepDecimals)
{
    const int expected[] = {2, 1, 0, -1, -2};
    for (int setting = 0; setting < 5; ++setting)
        EXPECT_EQ(coefficientStepDecimals(setting), expected[setting]);
    EXPECT_EQ(coefficientStepDecimals(5), 0);
    EXPECT_EQ(coefficientStepDecimals(-1), 0);
}

TEST(InternalQuantities, OptionsAreMarkedOnceDuringACalculation)
{
    std::vector<TaskPrices> tasks = estimate({Task("01"), Task("0101", 2).option(1), Task("010101", 3),
                                              Task("01010101", 2), Task("0102", 4)});
    RollupRunState state;
    state.FromCalculGlobal = true;
    RecallInternalQuantities(tasks, true, false, state);
    EXPECT_EQ(field(tasks, "0101", "quantity"), QStringLiteral("0"));
    EXPECT_EQ(field(tasks, "0101", "optionMode"), QStringLiteral("1"));
    EXPECT_EQ(field(tasks, "010101", "optionMode"), QStringLiteral("3"));
    EXPECT_EQ(field(tasks, "01010101", "optionMode"), QStringLiteral("3"));
    EXPECT_EQ(field(tasks, "0102", "optionMode"), QStringLiteral("0"));
    EXPECT_EQ(amount(tasks[1].bordValues[4]), QStringLiteral("1")) << "the option counts once";
    EXPECT_EQ(amount(tasks[2].bordValues[4]), QStringLiteral("3"));
    EXPECT_EQ(field(tasks, "010101", "internalQuantity"), QStringLiteral("6"));
    EXPECT_TRUE(state.SetOptionsOk);
    EXPECT_TRUE(state.InternalQTIsOk);

    // Up to date: nothing is done, unless option quantities are asked for.
    tasks[4].quantity = 5;
    RecallInternalQuantities(tasks, false, false, state);
    EXPECT_EQ(field(tasks, "0102", "internalQuantity"), QStringLiteral("4"));
    RecallInternalQuantities(tasks, true, false, state);
    EXPECT_EQ(field(tasks, "0102", "internalQuantity"), QStringLiteral("5"));
}

// Only a global or a selling-price calculation gives an option its quantity
// 0, and only once: an option given a quantity afterwards in the same
// calculation keeps it until the next calculation.
TEST(InternalQuantities, OptionsGetQuantityZeroOnlyWithinACalculationNotYetMarked)
{
    const struct {
        const char *name;
        bool global, sellingPrice, alreadyMarked;
        const char *quantity;
        bool markedAfter;
    } cases[] = {
        {"no calculation", false, false, false, "2", false},
        {"global calculation", true, false, false, "0", true},
        {"selling-price calculation", false, true, false, "0", true},
        {"both", true, true, false, "0", true},
        {"marked earlier in the calculation", true, false, true, "2", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TaskPrices> tasks =
            estimate({Task("01"), Task("0101", 2).option(1), Task("010101", 3), Task("0102", 4)});
        RollupRunState state;
        state.FromCalculGlobal = c.global;
        state.FromCalculPR = c.sellingPrice;
        state.SetOptionsOk = c.alreadyMarked;
        RecallInternalQuantities(tasks, false, false, state);
        EXPECT_EQ(field(tasks, "0101", "quantity"), QString::fromLatin1(c.quantity));
        EXPECT_EQ(state.SetOptionsOk, c.markedAfter);
        EXPECT_EQ(field(tasks, "0102", "quantity"), QStringLiteral("4")) << "an ordinary task keeps its quantity";
    }
}

TEST(InternalQuantities, LinkGroupsAreRepaired)
{
    const struct {
        const char *name;
        std::vector<TaskPrices> tasks;
        const char *code;
        const char *field;
        const char *expected;
        QList<int> warning;
    } cases[] = {
        {"the master gathers its group's quantity",
         estimate({Task("01"), Task("0101", 2).linked("0101", 5), Task("0102", 4).linked("0101", 5)}),
         "0101", "internalQuantity", "6", {}},
        {"a follower counts 0",
         estimate({Task("01"), Task("0101", 2).linked("0101", 5), Task("0102", 4).linked("0101", 5)}),
         "0102", "internalQuantity", "0", {}},
        {"the first member becomes the master",
         estimate({Task("01"), Task("0101", 2).linked("0102", 5), Task("0102", 4).linked("0102", 5)}),
         "0101", "bordText01", "0101000000000000", {7648, 7649}},
        {"a linked task with sub-tasks loses its link",
         estimate({Task("01"), Task("0101").linked("0101", 4), Task("010101").linked("010101", 4),
                   Task("0102").linked("010101", 4)}),
         "0101", "bordText02", "", {}},
        {"a group of one loses its link",
         estimate({Task("01"), Task("0101").linked("0101", 7), Task("0102")}),
         "0101", "linkGroup", "0", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TaskPrices> tasks = c.tasks;
        RollupRunState state;
        const QList<RollupMessage> warnings = RecallInternalQuantities(tasks, false, false, state);
        EXPECT_EQ(field(tasks, c.code, c.field).toStdString(), c.expected);
        EXPECT_EQ(warnings.isEmpty() ? QList<int>() : warnings.front().numbers, c.warning);
    }
}

TEST(InternalQuantities, BillCoefficientModeLeavesLinkFieldsAlone)
{
    std::vector<TaskPrices> tasks =
        estimate({Task("01"), Task("0101", 2).billCoefficients({1.5, 1.2, 1.1, 1.0, 1.3}), Task("0102", 3)});
    RollupRunState state;
    state.ThirdEnvirWordOptionQuantities = true;
    RecallInternalQuantities(tasks, true, true, state);
    EXPECT_EQ(field(tasks, "0101", "internalQuantity"), QStringLiteral("2"));
    EXPECT_EQ(amount(tasks[1].bordValues[1]), QStringLiteral("1.2"));
    EXPECT_EQ(amount(tasks[1].bordValues[4]), QStringLiteral("1.3"));
    EXPECT_FALSE(state.ThirdEnvirWordOptionQuantities);
}

TEST(InternalQuantities, AnEstimateOfOneTask)
{
    std::vector<TaskPrices> tasks = estimate({Task("01", 3).option(1)});
    RollupRunState state;
    RecallInternalQuantities(tasks, true, false, state);
    EXPECT_EQ(field(tasks, "01", "internalQuantity"), QStringLiteral("3"));
    EXPECT_EQ(amount(tasks[0].bordValues[1]), QStringLiteral("3"));
    EXPECT_EQ(amount(tasks[0].bordValues[4]), QStringLiteral("1"));
    EXPECT_EQ(field(tasks, "01", "optionMode"), QStringLiteral("0"));
}

// What the environment counts of each task without sub-tasks (its minute's
// cost times its internal quantity) adds up to the total the roll-up gives
// the estimate, from a recall of the internal quantities alone (a global
// calculation's pass feeds the environment before it rolls up): a link group
// counts once, on its master, for all its members; a task priced by its
// total counts its minute once. A member found priced by its total (a file
// written elsewhere: the link commands refuse such a task) is priced per
// unit by the roll-up, and its internal quantity follows from then on.
TEST(InternalQuantities, TheEnvironmentsCountAgreesWithTheRollUp)
{
    const struct {
        const char *name;
        std::vector<TaskPrices> tasks;
        const char *countBefore, *total;
    } cases[] = {
        {"plain tasks, one priced by its total",
         estimate({Task("01"), Task("0101", 3).cost(10), Task("0102", 4).byTotal().cost(200)}), "230", "230"},
        {"a link group priced per unit",
         estimate({Task("01"), Task("0101", 2).cost(10).linked("0101", 1), Task("0102", 3).cost(0).linked("0101", 1)}),
         "50", "50"},
        {"a link group under a parent of quantity 2",
         estimate({Task("01"), Task("0101", 2), Task("010101", 3).cost(7).linked("010101", 4),
                   Task("0102", 5).cost(0).linked("010101", 4)}),
         "77", "77"},
        {"a master found priced by its total",
         estimate({Task("01"), Task("0101", 4).byTotal().cost(200).linked("0101", 1),
                   Task("0102", 1).cost(0).linked("0101", 1)}),
         "400", "1000"},
    };
    auto count = [](const PriceRollup &rollup) {
        double counted = 0;
        for (int i = 0; i < rollup.taskCount(); ++i)
            if (!rollup.hasChildren(i))
                counted += rollup.task(i).prDataFromMinute * rollup.task(i).internalQuantity;
        return amount(counted).toStdString();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PriceRollup rollup(c.tasks);
        RollupRunState state;
        const RollupSettings settings = settingsWith(1);
        rollup.recallInternalQuantities(settings, state);
        EXPECT_TRUE(state.InternalQTIsOk);
        EXPECT_EQ(count(rollup), c.countBefore);
        // Recalled again with nothing changed: nothing to do.
        EXPECT_TRUE(rollup.recallInternalQuantities(settings, state).changedTasks.empty());
        rollup.CalcAllAndUpdate(settings, state);
        EXPECT_EQ(amount(rollup.task(0).totalPrice).toStdString(), c.total);
        EXPECT_EQ(count(rollup), c.total) << "the count after the roll-up";
        // The next pass recalls nothing new and counts the same.
        rollup.recallInternalQuantities(settings, state);
        EXPECT_EQ(count(rollup), c.total);
    }
}

// The tasks are walked in the order of their positions, which may differ
// from their codes' for a while (a branch put in stands at its positions
// before the tasks after it are renumbered): in a few runs in order, or in
// many.
TEST(InternalQuantities, TasksAreWalkedInTheOrderOfTheirPositions)
{
    std::vector<TaskPrices> tasks = estimate({Task("01"), Task("0101", 2), Task("010101", 3), Task("0102", 5),
                                              Task("010201", 7)});
    // Positions 0, 1, 3, 2, 4: two runs in order.
    tasks[2].position = 3;
    tasks[3].position = 2;
    RollupRunState state;
    RecallInternalQuantities(tasks, false, false, state);
    EXPECT_EQ(field(tasks, "0101", "internalQuantity"), QStringLiteral("2"));
    EXPECT_EQ(field(tasks, "0102", "internalQuantity"), QStringLiteral("5"));
    EXPECT_EQ(field(tasks, "010101", "internalQuantity"), QStringLiteral("15")) << "walked after 0102";
    EXPECT_EQ(field(tasks, "010201", "internalQuantity"), QStringLiteral("35"));

    // Ten sub-tasks of the root at positions in the reverse order of their codes.
    std::vector<TaskPrices> many = estimate({Task("01"), Task("0101", 1), Task("0102", 2), Task("0103", 3),
                                             Task("0104", 4), Task("0105", 5), Task("0106", 6), Task("0107", 7),
                                             Task("0108", 8), Task("0109", 9), Task("0110", 10)});
    for (std::size_t i = 1; i < many.size(); ++i)
        many[i].position = int(many.size() - i);
    RollupRunState manyState;
    RecallInternalQuantities(many, false, false, manyState);
    EXPECT_EQ(field(many, "0103", "internalQuantity"), QStringLiteral("3"));
    EXPECT_EQ(field(many, "0110", "internalQuantity"), QStringLiteral("10"));
}
