/*
 * Runs the price roll-up on small estimates built in code and checks what it leaves in the tasks,
 * the result and the run state. The first tests compare chosen fields with figures worked out by
 * hand. Many later ones hold a shorter route (a leaf or branch rolled up alone, a tree shape
 * changed in place) against a roll-up made anew, or against a copy of the tasks. Those usually run
 * once, so that there is a last run to rely on, then change something, run again with a
 * RollupRunState and compare.
 */
#include "rollup.h"
#include "rollup_p.h"

#include "coefficient_chain.h"
#include "common/message_table.h"
#include "common/estimatefile/task_codes.h"

#include "rollup_test_support.h"

#include <gtest/gtest.h>

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

using namespace kz;
using namespace kz::rolluptest;

namespace {

// One figure to check after a run. The code is the short form, such as "0101", which the test
// widens with fullCode before looking it up. The value is compared as the text fieldText gives, so
// a total of 300 is written "300" and an optional that is not set "Null".
struct Expected
{
    const char *code;
    const char *field;
    const char *value;
};

// One estimate, the settings it is run under and the figures wanted from it. Fields left out of
// the list are not checked, so a case states just the amounts its name is about.
struct RollupCase
{
    const char *name;
    std::vector<TaskPrices> tasks;
    RollupSettings settings;
    std::vector<Expected> expected;
};

// What the flag does to the first case: 0101 costs 240 and is computed at 240 / 0.8 = 300 but
// forced to 400, so 0102 gives up the difference of 100, from 900 to 800, and the total stays at
// the computed 1200. Without the flag 0102 keeps its 900 and the forced total is 1300.
RollupSettings compensating(RollupSettings settings)
{
    settings.ForcedPriceHasToBeCompensated = true;
    return settings;
}

// The number passed is not simply the count of decimals kept: with 0 the case expects 0.125 to
// become 0.12 and 1.2346 to become 1.23, so two decimals remain and the half goes to the even
// digit. With 5 the other case expects 1.23456 to stay as it is.
RollupSettings withQuantityDecimals(RollupSettings settings, int roundedQtyInBordereau)
{
    settings.RoundedQtyInBordereau = roundedQtyInBordereau;
    return settings;
}

// In this mode the coefficients multiply into pvAfterCoeffs and leave the selling price alone. A
// sale of 100 with the steps 1.1, not set, 0.0, 1.05 and 1.0 gives 100 x 1.1 x 1.05 = 115.5: a
// step not set and a step of 0.0 both count as no step, otherwise the 0.0 would wipe out the
// amount.
RollupSettings inBillMode(RollupSettings settings)
{
    // A plain assignment, which drops any bit set in EnvirWord before. The root-coefficient bit
    // therefore has to be added after this call, as
    // withRootCoefficientsOnTheTotal(inBillMode(...)) does; nested the other way round, it would
    // be lost.
    settings.EnvirWord = kBillCoefficientModeBit;
    return settings;
}

// Decides what the root's own coefficient of 1.2 works on. With the bit it multiplies the
// estimate's selling total, (100 + 50) x 1.2 = 180, and the coefficients of the tasks below do not
// enter the root. Without it the root sums what its tasks came to, 115.5 + 100 = 215.5, and its
// own 1.2 is left out.
RollupSettings withRootCoefficientsOnTheTotal(RollupSettings settings)
{
    // Added with OR so that the bill-coefficient bit set before stays: the case needs both bits at
    // once.
    settings.EnvirWord |= kRootCoefficientsForTotalBit;
    return settings;
}

// The figures rest on a margin rate being a share of the selling price, not a markup on the cost:
// sale = cost / (1 - rate / 100). A rate of 20 turns a cost of 240 into 300, and a forced rate of
// 40 turns it into 400. A rate of 100 would divide by zero; held at 95, it turns 10 into 200.
std::vector<RollupCase> rollupCases()
{
    // In the second case the computed total is 300 + 900 + 500 = 1700 and 0101 is forced to 600,
    // so 300 must come from the two others. 0102 can give 180 before it reaches its cost of 720,
    // which leaves 120 for 0103: 500 - 120 = 380. Where the unit cost was 50 before the run, a
    // forced rate of 50 gives 50 / 0.5 = 100, not 120 from the new cost of 60. The link follower
    // takes its master's 10 a unit, not its own 99: 3 units cost 30 and sell at 37.5.
    return {
        {"forced prices compensated over the unforced leaves",
         estimate({Task("01"), Task("0101").cost(240).forcedCoeff(40), Task("0102").cost(720)}),
         compensating(settingsWith(1, 20)),
         {{"0101", "sellingTotalPrice", "300"},
          {"0101", "forcedSellingTotalPrice", "400"},
          {"0102", "sellingTotalPrice", "800"},
          {"0102", "forcedSellingTotalPrice", "800"},
          {"01", "sellingTotalPrice", "1200"},
          {"01", "forcedSellingTotalPrice", "1200"},
          {"01", "totalPrice", "960"}}},
        {"a leaf that would fall under its cost keeps it, the others give the rest",
         estimate({Task("01"), Task("0101").cost(240).forcedCoeff(60), Task("0102").cost(720),
                   Task("0103").cost(100).sellingFromMinute(500)}),
         compensating(settingsWith(1, 20)),
         {{"0101", "forcedSellingTotalPrice", "600"},
          {"0102", "sellingTotalPrice", "720"},
          {"0102", "coeff", "0"},
          {"0103", "sellingTotalPrice", "380"},
          {"01", "sellingTotalPrice", "1700"}}},
        {"no margin to take from: the forced price adds to the total, nothing under cost",
         estimate({Task("01"), Task("0101").cost(25.85).forcedCoeff(float(100 * (1 - 1 / 1.2))),
                   Task("0102", 10).cost(11.5)}),
         compensating(settingsWith(1)),
         {{"0101", "forcedSellingTotalPrice", "31.02"},
          {"0102", "sellingTotalPrice", "115"},
          {"0102", "coeff", "0"},
          {"01", "sellingTotalPrice", "146.02"}}},
        {"a forced price under the calculation raises the others",
         estimate({Task("01"), Task("0101").cost(240).forcedCoeff(0), Task("0102").cost(720)}),
         compensating(settingsWith(1, 20)),
         {{"0101", "forcedSellingTotalPrice", "240"},
          {"0102", "sellingTotalPrice", "960"},
          {"01", "sellingTotalPrice", "1200"}}},
        {"no computed selling price anywhere: the forced prices stand",
         estimate({Task("01"), Task("0101", 2).forcedUnitPrice(100), Task("0102", 3)}),
         compensating(settingsWith(1)),
         {{"0101", "forcedSellingTotalPrice", "200"},
          {"0102", "sellingTotalPrice", "0"},
          {"01", "sellingTotalPrice", "200"},
          {"01", "forcedSellingTotalPrice", "200"},
          {"01", "totalPrice", "0"}}},
        {"without compensation the forced price adds its gap",
         estimate({Task("01"), Task("0101").cost(240).forcedCoeff(40), Task("0102").cost(720)}),
         settingsWith(1, 20),
         {{"0102", "sellingTotalPrice", "900"},
          {"01", "sellingTotalPrice", "1200"},
          {"01", "forcedSellingTotalPrice", "1300"},
          {"01", "forcedMode", "-1"}}},
        {"a total of 100 over a quantity of 3 rounds to 33.33 a unit",
         estimate({Task("01"), Task("0101", 3).byTotal().cost(60).sellingFromMinute(100)}),
         settingsWith(1),
         {{"0101", "sellingPricePerUnit", "33.33"},
          {"0101", "sellingTotalPrice", "99.99"},
          {"0101", "pricePerUnit", "20"},
          {"01", "sellingTotalPrice", "99.99"}}},
        {"halves of selling prices round away from zero",
         estimate({Task("01"), Task("0101").cost(5).sellingFromMinute(10.005)}),
         settingsWith(1),
         {{"0101", "sellingPricePerUnit", "10.01"}}},
        {"ArrondiWord 4 rounds selling prices to tens",
         estimate({Task("01"), Task("0101").cost(5).sellingFromMinute(1234.5)}),
         settingsWith(4),
         {{"0101", "sellingPricePerUnit", "1230"}, {"01", "sellingTotalPrice", "1230"}}},
        {"ArrondiWord 10 leaves selling prices as computed",
         estimate({Task("01"), Task("0101").cost(5).sellingFromMinute(10.005)}),
         settingsWith(10),
         {{"0101", "sellingPricePerUnit", "10.005"}}},
        {"a margin rate of 100 is held at 95",
         estimate({Task("01"), Task("0101").cost(10)}),
         settingsWith(1, 100),
         {{"0101", "coeff", "95"}, {"0101", "sellingPricePerUnit", "200"}}},
        {"a selling price of none from the minute gives 0",
         estimate({Task("01"), Task("0101").cost(10).sellingFromMinute(kNoSellingPrice),
                   Task("0102").cost(10).sellingFromMinute(std::nullopt)}),
         settingsWith(1, 0, 1),
         {{"0101", "sellingTotalPrice", "0"},
          {"0101", "coeff", "0"},
          {"0102", "sellingTotalPrice", "0"},
          {"01", "sellingTotalPrice", "0"}}},
        {"mode 1 takes the margin rate back from the selling price",
         estimate({Task("01"), Task("0101", 2).cost(80).sellingFromMinute(100)}),
         settingsWith(1, 0, 1),
         {{"0101", "coeff", "20"}, {"0101", "sellingTotalPrice", "200"}, {"01", "coeff", "20"}}},
        {"priced by total with quantity 0",
         estimate({Task("01"), Task("0101", 0).byTotal().cost(50).forcedCoeff(10)}),
         settingsWith(1, 20),
         {{"0101", "pricePerUnit", "0"},
          {"0101", "totalPrice", "0"},
          {"0101", "forcedPricePerUnit", "0"},
          {"0101", "forcedTotalPrice", "0"},
          {"0101", "sellingPricePerUnit", "0"}}},
        {"a forced rate applies to the unit cost as it stood before the run",
         estimate({Task("01"), Task("0101").cost(60).oldUnitCost(50).forcedCoeff(50)}),
         settingsWith(10),
         {{"0101", "pricePerUnit", "60"},
          {"0101", "sellingPricePerUnit", "60"},
          {"0101", "forcedSellingPricePerUnit", "100"},
          {"0101", "forcedPricePerUnit", "Null"}}},
        {"a parent sums the forced price of one child and the computed prices of the others",
         estimate({Task("01"), Task("0101"), Task("010101").cost(10).forcedUnitPrice(15), Task("010102").cost(20)}),
         settingsWith(10),
         {{"0101", "pricePerUnit", "30"},
          {"0101", "forcedPricePerUnit", "35"},
          {"0101", "forcedMode", "-1"},
          {"0101", "isAMinute", "0"},
          {"010101", "forcedTotalPrice", "15"},
          {"01", "forcedTotalPrice", "35"},
          {"01", "totalPrice", "30"}}},
        {"a child's quantity counts per unit of its parent",
         estimate({Task("01"), Task("0101", 2), Task("010101", 3).cost(10), Task("0102", 0.5).cost(4)}),
         settingsWith(1, 20),
         {{"0101", "pricePerUnit", "30"},
          {"0101", "totalPrice", "60"},
          {"0101", "sellingTotalPrice", "75"},
          {"01", "totalPrice", "62"},
          {"01", "sellingTotalPrice", "77.5"}}},
        {"quantities are rounded to the sheet's decimals, halves to even",
         estimate({Task("01"), Task("0101", 0.125).cost(1), Task("0102", 1.2346).cost(1), Task("0103").noQuantity()}),
         withQuantityDecimals(settingsWith(1), 0),
         {{"0101", "quantity", "0.12"}, {"0102", "quantity", "1.23"}, {"0103", "quantity", "1"}}},
        {"with four decimals and more no quantity changes",
         estimate({Task("01"), Task("0101", 1.23456).cost(1)}),
         withQuantityDecimals(settingsWith(1), 5),
         {{"0101", "quantity", "1.23456"}}},
        {"internal quantities multiply the ancestors' quantities",
         estimate({Task("01"), Task("0101", 2), Task("010101", 3).cost(1), Task("010102", 3).byTotal().cost(1),
                   Task("010103", 0).byTotal().cost(1)}),
         settingsWith(1),
         {{"010101", "internalQuantity", "6"},
          {"010102", "internalQuantity", "2"},
          {"010103", "internalQuantity", "0"}}},
        {"a link follower is priced with its master's unit prices at its own quantity",
         estimate({Task("01"), Task("0101", 2).cost(10).linked("0101", 5), Task("0102", 3).cost(99).linked("0101", 5)}),
         settingsWith(1, 20),
         {{"0102", "pricePerUnit", "10"},
          {"0102", "totalPrice", "30"},
          {"0102", "sellingTotalPrice", "37.5"},
          {"0101", "internalQuantity", "5"},
          {"0102", "internalQuantity", "0"},
          {"01", "totalPrice", "50"}}},
        {"bill coefficients apply step by step in bill-coefficient mode",
         estimate({Task("01"), Task("0101").cost(100).billCoefficients({1.1, std::nullopt, 0.0, 1.05, 1.0})}),
         inBillMode(settingsWith(1)),
         {{"0101", "pvAfterCoeffs", "115.5"}, {"01", "pvAfterCoeffs", "115.5"}, {"01", "sellingTotalPrice", "100"}}},
        {"with bit 0x4000 the root's own coefficients apply to the estimate's total",
         estimate({Task("01").billCoefficients({1.2, std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
                   Task("0101").cost(100).billCoefficients({1.1, std::nullopt, 0.0, 1.05, 1.0}),
                   Task("0102").cost(50).billCoefficients({2.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt})}),
         withRootCoefficientsOnTheTotal(inBillMode(settingsWith(1))),
         {{"0101", "pvAfterCoeffs", "115.5"}, {"0102", "pvAfterCoeffs", "100"},
          {"01", "sellingTotalPrice", "150"}, {"01", "pvAfterCoeffs", "180"}}},
        {"without bit 0x4000 the root sums the coefficients applied task by task",
         estimate({Task("01").billCoefficients({1.2, std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
                   Task("0101").cost(100).billCoefficients({1.1, std::nullopt, 0.0, 1.05, 1.0}),
                   Task("0102").cost(50).billCoefficients({2.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt})}),
         inBillMode(settingsWith(1)),
         {{"01", "sellingTotalPrice", "150"}, {"01", "pvAfterCoeffs", "215.5"}}},
        {"an estimate of the root alone prices the root as a leaf",
         estimate({Task("01").cost(10)}),
         settingsWith(1, 20),
         {{"01", "isAMinute", "-1"}, {"01", "sellingTotalPrice", "12.5"}}},
    };
}

// Text for a failed comparison: a line with both values for each listed field whose printed value
// differs. It does not decide whether two tasks are equal; the tests use operator== or bitsOf for
// that. Label, code, position and the bordValues are not in the list, so two unequal tasks can
// give an empty text. The difference is then in a field not named here, or one that the printed
// form does not show.
std::string differences(const TaskPrices &a, const TaskPrices &b)
{
    std::string text;
    for (const char *field : {"quantity", "internalQuantity", "optionMode", "isAMinute", "forcedMode", "dataIsWrong",
                              "pricePerUnit", "totalPrice", "forcedPricePerUnit", "forcedTotalPrice", "coeff",
                              "forcedCoeff", "sellingPricePerUnit", "sellingTotalPrice", "forcedSellingPricePerUnit",
                              "forcedSellingTotalPrice", "pvAfterCoeffs", "bordText01", "bordText02", "linkGroup"}) {
        const QString left = fieldText(a, QString::fromLatin1(field)), right = fieldText(b, QString::fromLatin1(field));
        if (left != right)
            text += std::string(field) + ": " + left.toStdString() + " / " + right.toStdString() + "\n";
    }
    return text;
}

} // namespace

// Each case gets its own roll-up and its own run state, so neither prices nor flags (a gap already
// reported, quantities marked as up to date) pass from one case to the next. The two traces name
// the case, the task and the field when a figure is off.
TEST(Rollup, CasesWithTheirFigures)
{
    for (const RollupCase &c : rollupCases()) {
        SCOPED_TRACE(c.name);
        PriceRollup rollup(c.tasks);
        RollupRunState state;
        rollup.CalcAllAndUpdate(c.settings, state);
        for (const Expected &e : c.expected) {
            SCOPED_TRACE(std::string(e.code) + " " + e.field);
            const int index = rollup.indexOfCode(fullCode(e.code));
            // indexOfCode gives -1 for a code it does not hold, which is no index for task(). The
            // ASSERT leaves the whole test, so a misspelt code in the table also keeps the cases
            // after it from running.
            ASSERT_GE(index, 0);
            EXPECT_EQ(fieldText(rollup.task(index), QString::fromLatin1(e.field)).toStdString(), e.value);
        }
    }
}

// The leaf costs 60 and sells at 100 in total for 3 units. Its unit price rounds to 33.33, so the
// tasks hold 3 x 33.33 = 99.99, while the result keeps 100 and 60. Code that needs the total as
// the tasks show it has to read the root, not the result.
TEST(Rollup, EstimateTotalsAreTakenBeforeRounding)
{
    PriceRollup rollup(estimate({Task("01"), Task("0101", 3).byTotal().cost(60).sellingFromMinute(100)}));
    RollupRunState state;
    const RollupResult result = rollup.CalcAllAndUpdate(settingsWith(1), state);
    EXPECT_EQ(amount(result.MainUnforcedSellingDevisPrice), QStringLiteral("100"));
    EXPECT_EQ(amount(result.MainUnforcedPRDevisPrice), QStringLiteral("60"));
    EXPECT_EQ(amount(rollup.task(0).sellingTotalPrice), QStringLiteral("99.99"));
}

// Each case must end in exactly one box. The expected list holds the numbers that box is made of,
// in order, so three numbers mean one message in three parts and not three messages.
TEST(Rollup, MessagesOfARun)
{
    // Two cases use these settings, and in both a task with a sub-task has quantity 2 where the
    // flag asks for 1. The only difference between them is the option mark on the task, which is
    // enough to change the message.
    RollupSettings prohibiting = settingsWith(1, 20);
    prohibiting.ProhibitsQtyDiffOne = true;
    // In the last case the margin rate taken back from the selling price is 100 x (1 - 0.01 /
    // 1000000) = 99.999999. Floats near 100 lie about 0.0000076 apart, so a rate held as a float
    // becomes exactly 100, and 1 - rate / 100 is then 0.
    const struct {
        const char *name;
        std::vector<TaskPrices> tasks;
        RollupSettings settings;
        QList<int> firstMessage;
        bool msgErrorDisp;
    } cases[] = {
        {"every leaf forced under the calculation: the compensation fails",
         estimate({Task("01"), Task("0101").cost(10).forcedUnitPrice(8)}), compensating(settingsWith(1, 20)),
         {6846, 5880, 6027}, false},
        {"a link group beyond 10000",
         estimate({Task("01"), Task("0101").cost(1).linked("0101", 10001), Task("0102").cost(1).linked("0102", 10002)}),
         settingsWith(1), {7160, 7161}, false},
        {"a corrected quantity", estimate({Task("01"), Task("0101").noQuantity()}), settingsWith(1), {4216}, false},
        {"a parent set to quantity 1", estimate({Task("01"), Task("0101", 2), Task("010101").cost(1)}), prohibiting,
         {2070, 6014}, false},
        {"an option with a quantity", estimate({Task("01"), Task("0101", 2).option(1), Task("010101").cost(1)}),
         prohibiting, {4240, 4840}, false},
        {"a division by zero", estimate({Task("01"), Task("0101").cost(0.01).sellingFromMinute(1e6)}),
         settingsWith(1, 0, 1), {6580, 2560, 2538}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PriceRollup rollup(c.tasks);
        RollupRunState state;
        const RollupResult result = rollup.CalcAllAndUpdate(c.settings, state);
        // An ASSERT because front() below needs a message to look at; on an empty list it would be
        // undefined behaviour.
        ASSERT_EQ(result.messages.size(), 1);
        EXPECT_EQ(result.messages.front().numbers, c.firstMessage);
        EXPECT_EQ(result.MsgErrorDisp, c.msgErrorDisp);

        // The silent run needs a roll-up and a state of its own. The first run has rewritten its
        // tasks and may have left a reported gap in its state, and either could keep a second run
        // quiet for another reason than NoMessageAtAll.
        PriceRollup silent(c.tasks);
        RollupRunState quiet;
        quiet.NoMessageAtAll = true;
        EXPECT_TRUE(silent.CalcAllAndUpdate(c.settings, quiet).messages.isEmpty());
    }
}

// The typed price gives 2 x 100 = 200 against a computed total of 0. As there is no computed
// selling price to hold the total to, the 200 must not count as a gap that failed to be
// compensated: no message, and no prices marked as out of date.
TEST(Rollup, AnEstimatePricedOnlyByTypedPricesIsNotOutOfDate)
{
    // A new estimate: no minute cost anywhere, compensation on, margin rate 0.
    PriceRollup rollup(estimate({Task("01"), Task("0101", 2).forcedUnitPrice(100), Task("0102", 3)}));
    RollupRunState state;
    const RollupResult result = rollup.CalcAllAndUpdate(compensating(settingsWith(1)), state);
    EXPECT_TRUE(result.messages.isEmpty());
    EXPECT_FALSE(result.MsgErrorDisp);
    EXPECT_FALSE(result.sellingPricesOutOfDate);
}

// 0101 costs 10 and would sell at 10 / 0.8 = 12.5; forced to 8 a unit it sells at 8 / 0.8 = 10.
// There is no other leaf to take the difference of 2.5, so the compensation fails. The forced 10
// then stands as the root's selling total, and the prices do not count as out of date.
TEST(Rollup, AFailedCompensationIsToldOnceAndLeavesThePricesStanding)
{
    const std::vector<TaskPrices> tasks = estimate({Task("01"), Task("0101").cost(10).forcedUnitPrice(8)});
    // The same state goes through the next three runs, because it carries the difference already
    // reported from one run to the next. The roll-ups are made anew each time, so the silence of
    // the second run can only come from this state.
    RollupRunState state;
    PriceRollup first(tasks);
    RollupResult result = first.CalcAllAndUpdate(compensating(settingsWith(1, 20)), state);
    EXPECT_EQ(result.messages.size(), 1);
    EXPECT_FALSE(result.sellingPricesOutOfDate);
    EXPECT_EQ(fieldText(first.task(0), QStringLiteral("sellingTotalPrice")), QStringLiteral("10"));
    // The same difference again (a command that changed no price): no second message.
    PriceRollup again(tasks);
    result = again.CalcAllAndUpdate(compensating(settingsWith(1, 20)), state);
    EXPECT_TRUE(result.messages.isEmpty());
    // Another difference is told again.
    PriceRollup changed(estimate({Task("01"), Task("0101").cost(10).forcedUnitPrice(7)}));
    // Forced to 7, the leaf sells at 7 / 0.8 = 8.75. The difference is now 3.75 instead of 2.5, so
    // the gap kept in the state no longer matches and the message comes again.
    EXPECT_EQ(changed.CalcAllAndUpdate(compensating(settingsWith(1, 20)), state).messages.size(), 1);
    // Within a calculation, one message for all its roll-ups.
    RollupRunState calculation;
    // Inside a calculation the rule is stricter than the comparison of differences. The second
    // pass, forced to 6, sells at 7.5 and misses the computed 12.5 by 5, not by 2.5, and would be
    // told outside a calculation; here the first failure silences it.
    calculation.FromCalculGlobal = true;
    PriceRollup pass1(tasks), pass2(estimate({Task("01"), Task("0101").cost(10).forcedUnitPrice(6)}));
    EXPECT_EQ(pass1.CalcAllAndUpdate(compensating(settingsWith(1, 20)), calculation).messages.size(), 1);
    EXPECT_TRUE(pass2.CalcAllAndUpdate(compensating(settingsWith(1, 20)), calculation).messages.isEmpty());
}

// A compensation that moves other tasks' prices says which and how: each
// moved task with its coefficient before and after, once for a difference.
TEST(Rollup, ACompensationTellsWhatItChangedOnce)
{
    // Fixes the wording of both messages, so that the whole text can be compared below. 9977 is
    // the heading with the difference and 9979 the line for one moved task; the message's list of
    // numbers holds the heading's alone.
    setMessageForTests(9977, QStringLiteral("over by %1:"));
    setMessageForTests(9979, QStringLiteral("%1 %2 -> %3"));
    // The walls forced to 120 (150 sold at 1,25) instead of 125: the roof
    // gives up 25 of its 250, its coefficient going from 1,25 to 1,125.
    const auto tasks = [](double forced) {
        return estimate({Task("01"), Task("0101").cost(100).forcedUnitPrice(forced), Task("0102").cost(200)});
    };
    const RollupSettings settings = compensating(settingsWith(1, 20));
    RollupRunState state;
    PriceRollup rollup(tasks(120));
    RollupResult result = rollup.CalcAllAndUpdate(settings, state);
    EXPECT_EQ(fieldText(rollup.task(2), QStringLiteral("sellingTotalPrice")), QStringLiteral("225"));
    ASSERT_EQ(result.messages.size(), 1);
    EXPECT_EQ(result.messages.front().numbers, QList<int>{9977});
    // Amounts are written with a decimal comma. The difference keeps two decimals, 25,00, while
    // the coefficients are not padded, 1,25 and 1,125, and the task's code appears in its short
    // form.
    EXPECT_EQ(result.messages.front().text, QStringLiteral("over by 25,00:\n0102 1,25 -> 1,125"));
    // The same difference again (a command that changed no price): nothing more to say.
    EXPECT_TRUE(rollup.CalcAllAndUpdate(settings, state).messages.isEmpty());
    // Another one is told.
    rollup.task(1).forcedPricePerUnit = 110;
    // A unit cost of 110 sells at 137.5, which is 12.5 above the computed 125, so 0102 gives up
    // 12.5 of its 250. The run has to start again from the computed 250: starting from the 225 the
    // run before left would give 212.5.
    result = rollup.CalcAllAndUpdate(settings, state);
    EXPECT_EQ(fieldText(rollup.task(2), QStringLiteral("sellingTotalPrice")), QStringLiteral("237.5"));
    EXPECT_EQ(result.messages.size(), 1);
    // Without the compensation, nothing moves and nothing is said.
    RollupRunState plain;
    // Run with a state of its own, since the one used above already holds a difference the user
    // was told of and could keep the run quiet by itself.
    PriceRollup uncompensated(tasks(120));
    result = uncompensated.CalcAllAndUpdate(settingsWith(1, 20), plain);
    EXPECT_TRUE(result.messages.isEmpty());
    EXPECT_EQ(fieldText(uncompensated.task(2), QStringLiteral("sellingTotalPrice")), QStringLiteral("250"));
    // Suppressed messages stay suppressed.
    RollupRunState quiet;
    quiet.NoMessageAtAll = true;
    PriceRollup silent(tasks(120));
    EXPECT_TRUE(silent.CalcAllAndUpdate(settings, quiet).messages.isEmpty());
}

// One leaf that cannot be priced has to show in several places: the root above it is marked
// dataIsWrong although its other leaf is fine, and the result says that the selling prices are out
// of date and the exchange value was cleared. A caller can thus learn of the failure without
// reading the messages.
TEST(Rollup, AFailureMarksTheParentStaleAndThePricesOutOfDate)
{
    PriceRollup rollup(estimate({Task("01"), Task("0101").cost(0.01).sellingFromMinute(1e6), Task("0102").cost(1)}));
    RollupRunState state;
    // Makes both runs part of one calculation. The first failure sets NoMoreMessage in this state,
    // and the run at the end gets the same state, so it stays silent although its leaf fails in
    // the same way.
    state.FromCalculGlobal = true;
    const RollupResult result = rollup.CalcAllAndUpdate(settingsWith(1, 0, 1), state);
    EXPECT_TRUE(rollup.task(0).dataIsWrong);
    EXPECT_TRUE(result.sellingPricesOutOfDate);
    EXPECT_TRUE(result.exchangeValueCleared);
    EXPECT_TRUE(state.NoMoreMessage);
    EXPECT_TRUE(result.messages.front().text.contains(QStringLiteral("000011")));

    // A later run of the same calculation stays silent.
    PriceRollup again(estimate({Task("01"), Task("0101").cost(0.01).sellingFromMinute(1e6)}));
    EXPECT_TRUE(again.CalcAllAndUpdate(settingsWith(1, 0, 1), state).messages.isEmpty());
}

// A run has to reach a state that the next run leaves alone. The estimate holds what could drift
// if a run took its own output for input: a cost that needs rounding, a price by total, a forced
// rate and a link group. With compensation on, the gap has to be spread again from the computed
// prices, not from the prices already moved.
TEST(Rollup, ASecondRunWithoutChangeChangesNothing)
{
    const std::vector<TaskPrices> tasks =
        estimate({Task("01"), Task("0101", 2), Task("010101", 3).cost(10.333), Task("010102").byTotal().cost(7),
                  Task("0102").cost(240).forcedCoeff(40), Task("0103", 1.5).cost(3).linked("0103", 2),
                  Task("0104", 2).cost(8).linked("0103", 2)});
    for (bool compensate : {false, true}) {
        SCOPED_TRACE(compensate);
        PriceRollup rollup(tasks);
        RollupRunState state;
        RollupSettings settings = settingsWith(1, 12.5);
        settings.ForcedPriceHasToBeCompensated = compensate;
        // The first run has to list changes, otherwise the empty list of the second would prove
        // nothing.
        EXPECT_FALSE(rollup.CalcAllAndUpdate(settings, state).changedTasks.empty());
        EXPECT_TRUE(rollup.CalcAllAndUpdate(settings, state).changedTasks.empty());
    }
}

namespace {

// The settings a roll-up of part of the tree must give the whole roll-up's
// results under.
struct NamedSettings
{
    const char *name;
    RollupSettings settings;
};
// Compensation is in the list although it can call for a walk of the whole tree. The flag alone
// does not do so: the estimates run under these settings have no forced leaf, so there is no gap
// to spread. Adding a forced price to one of them would make the checks on wholeTreeWalked fail
// for this entry.
std::vector<NamedSettings> partialRunSettings()
{
    // Sets the rounding of coefficient steps away from its default of 0 as well, so a roll-up of
    // part of the tree has to round those steps as the whole one does.
    RollupSettings billMode = inBillMode(settingsWith(1, 15));
    billMode.SharedRoundedMinute = 1;
    return {
        {"rounded to cents", settingsWith(1, 12.5)},
        {"rounded to tens", settingsWith(4, 12.5)},
        {"not rounded", settingsWith(10, 12.5)},
        {"compensation without forced leaves", compensating(settingsWith(1, 12.5))},
        {"selling prices from the kinds", settingsWith(1, 0, 2)},
        {"bill-coefficient mode", billMode},
    };
}

} // namespace

// One changed leaf rolled up alone must give what the whole roll-up gives.
TEST(Rollup, OneLeafRolledUpAloneMatchesTheWholeRollup)
{
    // Indices follow the order of the list: 0101 is 1, 010102 is 3 and the changed leaf 01010201
    // is 4. The leaf lies three levels below the root, so its ancestors 3, 1 and 0 have to be
    // summed again, while 010101 at 2 and the leaves from 5 on must come out as the first run left
    // them.
    const std::vector<TaskPrices> tasks = estimate(
        {Task("01"), Task("0101", 2), Task("010101", 3).cost(10.333), Task("010102").byTotal().cost(7),
         Task("01010201", 4).cost(1.25), Task("0102").cost(240).sellingFromMinute(333.333), Task("0103", 1.5).cost(3),
         Task("0104", 0.5).cost(17.77)});
    const int changedLeaf = 4; // 01010201
    for (const NamedSettings &c : partialRunSettings()) {
        SCOPED_TRACE(c.name);
        // The run on this roll-up before the edit is a precondition: with no last run to rely on,
        // rollUpAfterTaskChange walks the whole tree, and the check below that it did not would
        // fail.
        PriceRollup branch(tasks);
        RollupRunState branchState;
        branch.CalcAllAndUpdate(c.settings, branchState);
        branch.task(changedLeaf).prDataFromMinute = 2.5;
        branch.task(changedLeaf).pricePerUnit = 2.5;
        // Copied after the edit and before the run, because changedBefore has to give the tasks as
        // the run found them, with the typed cost of 2.5 in them.
        const std::vector<TaskPrices> found = branch.tasks();
        // Starts with two entries where the run has four to give. The size check below fails if
        // the run adds to what the vector held instead of replacing it.
        std::vector<TaskPrices> changedBefore(2);
        const RollupResult result = branch.rollUpAfterTaskChange(changedLeaf, c.settings, branchState, &changedBefore);
        EXPECT_FALSE(result.wholeTreeWalked);
        // The leaf, its parent, its grandparent and the root, in index order. changedBefore runs
        // parallel to this list: entry k is the earlier state of task changedTasks[k].
        EXPECT_EQ(result.changedTasks, (std::vector<int>{0, 1, 3, 4}));
        ASSERT_EQ(changedBefore.size(), result.changedTasks.size());
        for (size_t k = 0; k < changedBefore.size(); ++k)
            EXPECT_EQ(changedBefore[k], found[size_t(result.changedTasks[k])]) << k;

        PriceRollup whole(tasks);
        RollupRunState wholeState;
        whole.CalcAllAndUpdate(c.settings, wholeState);
        whole.task(changedLeaf).prDataFromMinute = 2.5;
        whole.task(changedLeaf).pricePerUnit = 2.5;
        const std::vector<TaskPrices> wholeFound = whole.tasks();
        std::vector<TaskPrices> wholeBefore(3);
        const RollupResult expected = whole.CalcAllAndUpdate(c.settings, wholeState, &wholeBefore);
        ASSERT_EQ(wholeBefore.size(), expected.changedTasks.size());
        for (size_t k = 0; k < wholeBefore.size(); ++k)
            EXPECT_EQ(wholeBefore[k], wholeFound[size_t(expected.changedTasks[k])]) << k;
        // Compares all tasks, not just the four listed ones, so a task that the partial run left
        // alone but should have updated shows up here.
        for (int i = 0; i < whole.taskCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(branch.task(i), whole.task(i)) << differences(branch.task(i), whole.task(i));
        }
        // The partial run has to arrive at the estimate's unrounded total too, although it did not
        // visit the other leaves.
        EXPECT_EQ(amount(result.MainUnforcedSellingDevisPrice), amount(expected.MainUnforcedSellingDevisPrice));
    }
}

// A branch taken out of a roll-up or put into it in place leaves it as one
// made anew from its tasks: the same codes, shape and prices after a run.
TEST(Rollup, ABranchTakenOutOrPutInInPlaceRollsUpAsARollupMadeAnew)
{
    // In the cases below, first and erased must cover a whole branch: a task together with the
    // tasks under it. Index 1 with a count of 3 takes 0101, 010101 and 010102; index 5 with 3
    // takes 0103 and its two sub-tasks. A parent taken out without its sub-tasks would leave codes
    // whose parent is no longer in the list.
    const std::vector<TaskPrices> tasks = estimate(
        {Task("01"), Task("0101", 2), Task("010101", 3).cost(10.333), Task("010102").byTotal().cost(7),
         Task("0102").cost(240).forcedCoeff(40), Task("0103", 1.5).cost(3), Task("010301", 4).cost(1.25),
         Task("010302").cost(2)});
    const std::vector<TaskPrices> branch = estimate({Task("0104", 2), Task("010401").cost(5), Task("010402", 3).cost(6)});
    const struct {
        const char *name;
        int first, erased;              // taken out
        std::vector<TaskPrices> added;  // put in at `first`
    } cases[] = {
        {"a branch in the middle taken out", 1, 3, {}},
        {"the last task taken out", 7, 1, {}},
        {"the last branch taken out", 5, 3, {}},
        {"the first of two sub-tasks taken out", 2, 1, {}},
        {"a branch put in at the end", 8, 0, branch},
        {"a leaf put in after the first child's last", 4, 0, {Task("010103", 2).cost(9)}},
        {"a branch put in after the first child's last", 4, 0, {Task("010103", 2), Task("01010301", 3).cost(4)}},
    };
    const RollupSettings settings = settingsWith(1, 12.5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PriceRollup changed(tasks);
        RollupRunState changedState;
        changed.CalcAllAndUpdate(settings, changedState);
        // Asked for before the change, the index of the codes follows it.
        for (int i = 0; i < changed.taskCount(); ++i)
            ASSERT_EQ(changed.indexOfCode(tasks[size_t(i)].code), i);
        // A case either takes out or puts in; an erased count of 0 marks the second kind.
        if (c.erased > 0)
            changed.eraseTasks(c.first, c.erased);
        else
            changed.insertTasks(c.first, c.added, {});
        // Made from the changed tasks themselves, so both sides start from the same field values.
        // The new roll-up has to build its shape and its index of codes from the codes, which
        // makes it the reference for the one changed in place.
        PriceRollup anew(changed.tasks());
        RollupRunState anewState;
        // The window starts each run from its flags, the quantities in the
        // whole estimate to be computed again after the change.
        changedState = RollupRunState();
        const RollupResult result = changed.CalcAllAndUpdate(settings, changedState);
        const RollupResult expected = anew.CalcAllAndUpdate(settings, anewState);
        EXPECT_TRUE(result.wholeTreeWalked);
        ASSERT_EQ(changed.taskCount(), anew.taskCount());
        for (int i = 0; i < anew.taskCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(changed.task(i), anew.task(i)) << differences(changed.task(i), anew.task(i));
            // The position, the parent and the presence of sub-tasks are checked apart from the
            // prices, because in so small a tree a wrong link could still happen to give the right
            // amounts.
            EXPECT_EQ(changed.indexOfCode(anew.task(i).code), i);
            EXPECT_EQ(changed.parentOf(i), anew.parentOf(i));
            EXPECT_EQ(changed.hasChildren(i), anew.hasChildren(i));
        }
        // Looks up the codes that were taken out, at their places in the list before the change.
        // In the cases that put tasks in, erased is 0 and the loop does nothing.
        for (int i = c.first; i < c.first + c.erased; ++i)
            EXPECT_EQ(changed.indexOfCode(tasks[size_t(i)].code), -1);
        EXPECT_EQ(amount(result.MainUnforcedSellingDevisPrice), amount(expected.MainUnforcedSellingDevisPrice));
    }
}

// After a branch taken out or put in, the run that rolls up only the tasks
// put in and the branch's parent with its ancestors must give what the whole
// roll-up of the same tasks gives; where it cannot, it walks the whole tree.
TEST(Rollup, ABranchChangeRolledUpAloneMatchesTheWholeRollup)
{
    // Indices for the cases below: the branch of 0102 covers 1 to 4, 0103 is 5, 0104 is 6 with its
    // only sub-task at 7, and 0105 is 8, so 9 means the end of the list.
    const std::vector<TaskPrices> tasks = estimate(
        {Task("01"), Task("0102", 2), Task("010201", 3).cost(10.333), Task("010202").byTotal().cost(7),
         Task("01020201", 4).cost(1.25), Task("0103").cost(240).sellingFromMinute(333.333), Task("0104", 1.5).cost(3),
         Task("010401", 4).cost(1.25), Task("0105", 0.5).cost(17.77)});
    const std::vector<TaskPrices> pastedBranch =
        estimate({Task("0106", 2), Task("010601").cost(5.55), Task("010602", 3).cost(6.125)});
    // The branch can be rolled up alone as long as its parent keeps its kind. Taking out 010401
    // turns 0104 into a leaf, and putting 010501 under 0105 turns that leaf into a parent. A leaf
    // is priced from its own cost and a parent from its sub-tasks, so these two cases expect a
    // walk of the whole tree.
    const struct {
        const char *name;
        int first, erased;              // taken out
        std::vector<TaskPrices> added;  // put in at `first`
        bool alone;                     // the branch alone is rolled up
    } changes[] = {
        {"a leaf of the root taken out", 5, 1, {}, true},
        {"the last task taken out", 8, 1, {}, true},
        {"a task with sub-tasks taken out", 1, 4, {}, true},
        {"a deep leaf taken out", 2, 1, {}, true},
        {"the only sub-task of its parent taken out", 7, 1, {}, false},
        {"a leaf put in first under the root", 1, 0, {Task("0101", 2).cost(9.99)}, true},
        {"a branch put in at the end", 9, 0, pastedBranch, true},
        {"a leaf put in after the last leaf of a branch", 5, 0, {Task("010203", 2).cost(9)}, true},
        {"a leaf put in under a leaf", 9, 0, {Task("010501", 2).cost(9)}, false},
    };
    for (bool quantitiesKnown : {false, true}) {
        for (const NamedSettings &s : partialRunSettings()) {
            for (const auto &c : changes) {
                // A branch taken out changes no other task's quantity in the
                // estimate: the window keeps them known. One put in has its own
                // to be computed.
                if (quantitiesKnown && c.erased == 0)
                    continue;
                SCOPED_TRACE(std::string(s.name) + ", " + c.name + (quantitiesKnown ? ", quantities known" : ""));
                PriceRollup changed(tasks);
                RollupRunState state;
                changed.CalcAllAndUpdate(s.settings, state);
                if (c.erased > 0)
                    changed.eraseTasks(c.first, c.erased);
                else
                    changed.insertTasks(c.first, c.added, {});
                // Replaces whatever the first run left in the flag. True tells the next run that
                // it can take the internal quantities as they stand, false that it has to work
                // them out again.
                state.InternalQTIsOk = quantitiesKnown;
                PriceRollup anew(changed.tasks());
                // Copied here because rollUp below changes `state`, and both runs have to start
                // from the same flags. The reference has its quantities computed in either case,
                // so quantities taken as known have to agree with computed ones.
                RollupRunState anewState = state;
                anewState.InternalQTIsOk = false;
                // The run gives the tasks it changed as it found them.
                const std::vector<TaskPrices> found = changed.tasks();
                std::vector<TaskPrices> changedBefore(1);
                const RollupResult result = changed.rollUp(s.settings, state, &changedBefore);
                const RollupResult expected = anew.CalcAllAndUpdate(s.settings, anewState);
                EXPECT_EQ(result.wholeTreeWalked, !c.alone);
                ASSERT_EQ(changedBefore.size(), result.changedTasks.size());
                for (size_t k = 0; k < changedBefore.size(); ++k)
                    EXPECT_EQ(changedBefore[k], found[size_t(result.changedTasks[k])]) << k;
                ASSERT_EQ(changed.taskCount(), anew.taskCount());
                for (int i = 0; i < anew.taskCount(); ++i) {
                    SCOPED_TRACE(i);
                    EXPECT_EQ(changed.task(i), anew.task(i)) << differences(changed.task(i), anew.task(i));
                }
                // The list itself must match, not just the tasks. Listing an ancestor whose prices
                // came out the same is as wrong here as missing a task that changed.
                EXPECT_EQ(result.changedTasks, expected.changedTasks);
                EXPECT_EQ(amount(result.MainUnforcedSellingDevisPrice),
                          amount(expected.MainUnforcedSellingDevisPrice));
                // The next run has nothing left to do.
                EXPECT_TRUE(changed.rollUp(s.settings, state).changedTasks.empty());
            }
        }
    }
}

// What the file says otherwise than the last run, links and forced prices
// compensated reach beyond the branch: the whole tree is walked.
TEST(Rollup, ABranchChangeThatReachesOtherTasksRollsUpTheWholeTree)
{
    // 0101 has a forced rate, 0103 and 0104 form a link group, and 0105 at index 5 has neither.
    // Taking out 0105 is therefore the plain change that the checks below vary in one respect at a
    // time.
    const std::vector<TaskPrices> tasks =
        estimate({Task("01"), Task("0101").cost(10).forcedCoeff(30), Task("0102").cost(20),
                  Task("0103").cost(5).linked("0103", 1), Task("0104").cost(5).linked("0103", 1), Task("0105").cost(7)});
    // Runs once, applies the change and tells whether the next run walked the whole tree. The
    // roll-up and its state are new for each call, so a change made for one check does not count
    // as a second change in the next.
    const auto whole = [&](const RollupSettings &settings, const std::function<void(PriceRollup &)> &change) {
        PriceRollup rollup(tasks);
        RollupRunState state;
        rollup.CalcAllAndUpdate(settings, state);
        change(rollup);
        return rollup.rollUp(settings, state).wholeTreeWalked;
    };
    // The control: a forced leaf and a link group elsewhere in the estimate do not by themselves
    // call for a whole walk. Without it, the checks below would also pass on a roll-up that walks
    // the whole tree every time.
    EXPECT_FALSE(whole(settingsWith(1), [](PriceRollup &r) { r.eraseTasks(5, 1); }));
    EXPECT_TRUE(whole(settingsWith(1), [](PriceRollup &r) { r.eraseTasks(4, 1); })) << "a link follower";
    EXPECT_TRUE(whole(compensating(settingsWith(1)), [](PriceRollup &r) { r.eraseTasks(5, 1); }))
        << "forced prices compensated";
    EXPECT_TRUE(whole(settingsWith(1), [](PriceRollup &r) {
        r.eraseTasks(5, 1);
        r.forgetLastRun();
    })) << "records read again";
    // Each of the two tasks could be taken out alone. Together, with no run between them, they are
    // more than one branch change to follow. The later index goes first, so 2 still means 0102
    // when its turn comes.
    EXPECT_TRUE(whole(settingsWith(1), [](PriceRollup &r) {
        r.eraseTasks(5, 1);
        r.eraseTasks(2, 1);
    })) << "two changes";
    // The change is the same plain one as in the control, but no run has filled in the other
    // tasks' prices, so there is nothing a partial run could build on.
    PriceRollup fresh(tasks);
    fresh.eraseTasks(5, 1);
    RollupRunState state;
    EXPECT_TRUE(fresh.rollUp(settingsWith(1), state).wholeTreeWalked) << "no run before";
}

TEST(Rollup, ChangesThatReachOtherTasksRollUpTheWholeTree)
{
    const std::vector<TaskPrices> tasks =
        estimate({Task("01"), Task("0101").cost(10).forcedCoeff(30), Task("0102").cost(20),
                  Task("0103").cost(5).linked("0103", 1), Task("0104").cost(5).linked("0103", 1)});
    // The index names the changed task. In the second case 0102 is a plain leaf, so it is the
    // compensation of the forced price of 0101 that reaches further. In the third case 0103 is the
    // master, and its follower 0104 is priced with its unit prices.
    const struct {
        const char *name;
        int index;
        RollupSettings settings;
    } cases[] = {
        {"a task with sub-tasks", 0, settingsWith(1)},
        {"forced prices compensated", 2, compensating(settingsWith(1))},
        {"a task in a link group", 3, settingsWith(1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PriceRollup rollup(tasks);
        RollupRunState state;
        rollup.CalcAllAndUpdate(c.settings, state);
        // No field is written between the two runs: the choice rests on the task named as changed,
        // the settings and the links, not on a difference found in the tasks.
        EXPECT_TRUE(rollup.rollUpAfterTaskChange(c.index, c.settings, state).wholeTreeWalked);
    }
    PriceRollup unlinked(tasks);
    RollupRunState unlinkedState;
    unlinked.CalcAllAndUpdate(settingsWith(1), unlinkedState);
    // The task no longer shows a link, yet 0104 was priced from it in the last run and has to be
    // looked at again. Judging by the task as it stands now would roll up 0103 alone and leave its
    // follower behind.
    unlinked.task(3).bordText02 = QLatin1String("");
    EXPECT_TRUE(unlinked.rollUpAfterTaskChange(3, settingsWith(1), unlinkedState).wholeTreeWalked)
        << "a master unlinked since the last run";

    // The same roll-up is used for three runs. The first has no run before it and walks
    // everything, the second repeats the call and can go alone, and the third asks for another
    // rounding of selling prices, which concerns leaves that did not change.
    PriceRollup fresh(tasks);
    RollupRunState state;
    EXPECT_TRUE(fresh.rollUpAfterTaskChange(2, settingsWith(1), state).wholeTreeWalked) << "no run before";
    EXPECT_FALSE(fresh.rollUpAfterTaskChange(2, settingsWith(1), state).wholeTreeWalked);
    EXPECT_TRUE(fresh.rollUpAfterTaskChange(2, settingsWith(2), state).wholeTreeWalked) << "other settings";
}

// A task the journal of changes does not list is as it was when the
// journal was cleared, or equal to it: whatever ran since (whole or partial
// runs, quantities recalled, tasks handed out writable, a branch taken out or
// put in), comparing the listed tasks with a copy made at the clear finds
// every task where the two differ.
TEST(Rollup, TheTasksNotNotedAsChangedAreThoseOfTheLastClear)
{
    const std::vector<TaskPrices> tasks = estimate(
        {Task("01"), Task("0102", 2), Task("010201", 3).cost(10.333), Task("010202").byTotal().cost(7),
         Task("01020201", 4).cost(1.25), Task("0103").cost(240).sellingFromMinute(333.333), Task("0104", 1.5).cost(3),
         Task("010401", 4).cost(1.25), Task("0105", 0.5).cost(17.77)});
    const RollupSettings settings = settingsWith(1, 12.5);
    using Step = std::function<void(PriceRollup &, RollupRunState &)>;
    // The test applies `erased` and `added` itself, to the roll-up and to the copy; `step` does
    // what comes after, mostly a run. Indices used inside a step are those after that change.
    const struct {
        const char *name;
        int first, erased;              // taken out before the step
        std::vector<TaskPrices> added;  // put in at `first` before the step
        Step step;
        bool wholeTree;                 // the step's run walks the whole tree
    } cases[] = {
        {"nothing run", 0, 0, {}, [](PriceRollup &, RollupRunState &) {}, false},
        {"a label written, no run", 0, 0, {},
         [](PriceRollup &r, RollupRunState &) { r.task(6).label = QStringLiteral("written"); }, false},
        {"a whole run under other settings", 0, 0, {},
         [&](PriceRollup &r, RollupRunState &s) { r.CalcAllAndUpdate(settingsWith(4, 20), s); }, true},
        {"a leaf's cost typed and rolled up alone", 0, 0, {},
         [&](PriceRollup &r, RollupRunState &s) {
             // Two sources of entries in one step: the writable task(4) notes the leaf, and the
             // run notes the ancestors it rewrites.
             r.task(4).prDataFromMinute = 2.5;
             r.rollUpAfterTaskChange(4, settings, s);
         },
         false},
        {"a leaf taken out, the rest rolled up alone", 5, 1, {},
         [&](PriceRollup &r, RollupRunState &s) { r.rollUp(settings, s); }, false},
        {"a branch taken out, the rest rolled up alone", 1, 4, {},
         [&](PriceRollup &r, RollupRunState &s) { r.rollUp(settings, s); }, false},
        {"the first leaf under the root put in, quantities recalled", 1, 0, {Task("0101", 2).cost(9.99)},
         [&](PriceRollup &r, RollupRunState &s) {
             s.InternalQTIsOk = false;
             r.rollUp(settings, s);
         },
         false},
        {"a leaf put in under a leaf: the whole tree", 9, 0, {Task("010501", 2).cost(9)},
         [&](PriceRollup &r, RollupRunState &s) {
             s.InternalQTIsOk = false;
             r.rollUp(settings, s);
         },
         true},
        {"a quantity typed, the internal quantities alone recalled", 0, 0, {},
         [&](PriceRollup &r, RollupRunState &s) {
             // Task 1 is 0102, so its new quantity changes the internal quantities of the tasks
             // below it. The journal has to list these along with task 1, although no prices are
             // rolled up.
             r.task(1).quantity = 5.0;
             s.InternalQTIsOk = false;
             r.recallInternalQuantities(settings, s);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PriceRollup rollup(tasks);
        RollupRunState state;
        // Made anew, any task may have changed.
        EXPECT_EQ(int(rollup.tasksChangedSinceCleared().size()), rollup.taskCount());
        rollup.CalcAllAndUpdate(settings, state);
        // The order run, clear, copy matters: the journal answers for changes since the clear, so
        // the copy has to show the tasks at that moment. Copied before the run, it would differ in
        // prices that the journal rightly leaves out.
        rollup.clearChangeJournal();
        EXPECT_TRUE(rollup.tasksChangedSinceCleared().empty());
        std::vector<TaskPrices> copy = rollup.tasks();
        if (c.erased > 0) {
            // The copy gets the same tasks taken out or put in by hand, so that index i means the
            // same task on both sides when they are compared.
            rollup.eraseTasks(c.first, c.erased);
            copy.erase(copy.begin() + c.first, copy.begin() + c.first + c.erased);
        } else if (!c.added.empty()) {
            rollup.insertTasks(c.first, c.added, {});
            copy.insert(copy.begin() + c.first, c.added.begin(), c.added.end());
        }
        // Positions moved on both sides alike are no change.
        rollup.shiftPositions(3, 7);
        // Does to the copy what shiftPositions(3, 7) does to the roll-up: a position of 3 becomes
        // 10 and a position of 2 stays.
        for (TaskPrices &task : copy)
            if (task.position >= 3)
                task.position += 7;
        c.step(rollup, state);
        const std::vector<int> listed = rollup.tasksChangedSinceCleared();
        ASSERT_EQ(rollup.taskCount(), int(copy.size()));
        int differing = 0;
        for (int i = 0; i < rollup.taskCount(); ++i) {
            SCOPED_TRACE(i);
            // Read through the const overload, because task() on a roll-up that can be written
            // hands out a writable task and notes it as changed. The list would then grow from the
            // reading alone and the last check would fail.
            const TaskPrices &task = std::as_const(rollup).task(i);
            const bool isListed = std::binary_search(listed.begin(), listed.end(), i);
            // The check goes one way. A listed task may turn out equal to the copy, but a task
            // that differs must be listed. The lookup is a binary search, so it also relies on the
            // list being in ascending order.
            if (!(task == copy[size_t(i)])) {
                ++differing;
                EXPECT_TRUE(isListed) << differences(task, copy[size_t(i)]);
            }
        }
        // The tasks put in are in the copy as well, so the comparison above does not ask for one
        // that comes out equal. They have to be listed all the same, and are looked up by index.
        for (int k = 0; k < int(c.added.size()); ++k)
            EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), c.first + k)) << "put in";
        // Every case but the first changes tasks; a run of part of the tree
        // lists a few of them only.
        const bool nothingRun = &c == &cases[0];
        // nothingRun compares addresses, so it relies on the case in which nothing runs staying
        // first in the table, and on `c` being a reference and not a copy.
        EXPECT_EQ(differing > 0, !nothingRun);
        EXPECT_EQ(listed.empty(), nothingRun);
        if (!c.wholeTree) {
            EXPECT_LT(listed.size(), size_t(rollup.taskCount()));
        }
        // Read, the tasks are no change.
        for (int i = 0; i < rollup.taskCount(); ++i)
            (void)std::as_const(rollup).task(i);
        EXPECT_EQ(rollup.tasksChangedSinceCleared(), listed);
    }
}

// A branch put in and rolled up alone with the internal quantities recalled
// lists as changed exactly the tasks that differ from what they were before
// the run (a task holding a NaN differs from itself), each as it was, though
// it keeps whole before the run only the branch, its ancestors and the tasks
// not known to hold no NaN.
TEST(Rollup, ABranchPutInWithQuantitiesRecalledListsEveryTaskThatDiffers)
{
    const std::vector<TaskPrices> tasks = estimate(
        {Task("01"), Task("0102", 2), Task("010201", 3).cost(10.333), Task("010202").byTotal().cost(7),
         Task("01020201", 4).cost(1.25), Task("0103").cost(240).sellingFromMinute(333.333), Task("0104", 1.5).cost(3),
         Task("010401", 4).cost(1.25), Task("0105", 0.5).cost(17.77)});
    // Equal, or both NaN where one is.
    const auto same = [](TaskPrices a, TaskPrices b) {
        // The arguments are taken by value, so a NaN held on both sides can be set to 0 in the
        // copies before ==, which a NaN would fail. sellingPricePerUnit is the one field treated
        // this way because it is the one the cases below make a NaN; a case with a NaN elsewhere
        // needs its field added here.
        if (std::isnan(a.sellingPricePerUnit) && std::isnan(b.sellingPricePerUnit))
            a.sellingPricePerUnit = b.sellingPricePerUnit = 0;
        return a == b;
    };
    // The same with a link group: 0103 the master, 0105 and 010401 its followers.
    const std::vector<TaskPrices> linkedTasks = estimate(
        {Task("01"), Task("0102", 2), Task("010201", 3).cost(10.333), Task("010202").byTotal().cost(7),
         Task("01020201", 4).cost(1.25), Task("0103").cost(240).linked("0103", 3), Task("0104", 1.5).cost(3),
         Task("010401", 4).cost(1.25).linked("0103", 3), Task("0105", 0.5).cost(17.77).linked("0103", 3)});
    const RollupSettings settings = settingsWith(1, 12.5);
    const struct {
        const char *name;
        std::function<void(PriceRollup &)> before; // after the first run
        bool links = false;
    } cases[] = {
        {"nothing else", [](PriceRollup &) {}},
        {"a leaf's selling price a NaN", [](PriceRollup &r) { r.task(6).sellingPricePerUnit = qQNaN(); }},
        {"a parent's quantity typed, its sub-tasks' quantities recalled",
         [](PriceRollup &r) { r.task(6).quantity = 3.0; }},
        {"both", [](PriceRollup &r) {
             r.task(1).quantity = 5.0;
             r.task(5).sellingPricePerUnit = qQNaN();
         }},
        {"a link group, nothing else", [](PriceRollup &) {}, true},
        {"a link group whose master leaves it, its followers repaired",
         [](PriceRollup &r) {
             // Clearing both texts and the group number takes 0103 out of the group. 010401 and
             // 0105 still name it as their master, so the run has to repair them, and must list
             // them even though they lie outside the branch put in.
             TaskPrices &master = r.task(5);
             master.bordText02 = QString();
             master.bordText01 = QString();
             master.bordValues[0] = 0.0;
         },
         true},
        {"a link group left with one follower, unlinked; a parent's quantity typed",
         [](PriceRollup &r) {
             // Here 0105 loses its mark as well, which leaves 010401 alone in its group. The
             // quantity typed for 0104, its parent, changes its internal quantity in the same run.
             r.task(6).quantity = 2.0;
             TaskPrices &master = r.task(5);
             master.bordText02 = QString();
             master.bordText01 = QString();
             master.bordValues[0] = 0.0;
             r.task(8).bordText02 = QString();
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PriceRollup rollup(c.links ? linkedTasks : tasks);
        RollupRunState state;
        rollup.CalcAllAndUpdate(settings, state);
        // Three pastes in a row, the change after the first: each relies on
        // what the one before found.
        const std::vector<TaskPrices> pasted[] = {estimate({Task("0106", 2).cost(9.99)}),
                                                  estimate({Task("0107", 3).cost(1.5)}),
                                                  estimate({Task("0108").cost(2)})};
        // Round 0 pastes into an estimate nobody has touched, round 1 adds the case's change to
        // the paste, and round 2 pastes once more without one. The last round shows whether what
        // round 1 found, a NaN that stays for example, was carried over correctly.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            if (round == 1)
                c.before(rollup);
            // Put in at the end, so the tasks already there keep their indices and the numbers
            // used in the table stay right.
            rollup.insertTasks(rollup.taskCount(), pasted[round], {});
            state.InternalQTIsOk = false;
            // Copied after the paste, so that both lists have the same length. A pasted task thus
            // counts as changed through what the run writes into it, not through having been put
            // in.
            const std::vector<TaskPrices> found = rollup.tasks();
            std::vector<TaskPrices> changedBefore;
            const RollupResult result = rollup.rollUp(settings, state, &changedBefore);
            EXPECT_FALSE(result.wholeTreeWalked);
            std::vector<int> differing;
            // Built from the negated ==, so a task that holds a NaN lands in the list even if
            // nothing wrote to it. That is the same rule the roll-up's own list has to follow.
            for (int i = 0; i < rollup.taskCount(); ++i)
                if (!(found[size_t(i)] == rollup.tasks()[size_t(i)]))
                    differing.push_back(i);
            EXPECT_EQ(result.changedTasks, differing);
            ASSERT_EQ(changedBefore.size(), result.changedTasks.size());
            for (size_t k = 0; k < changedBefore.size(); ++k)
                EXPECT_TRUE(same(changedBefore[k], found[size_t(result.changedTasks[k])]))
                    << k << "\n" << differences(changedBefore[k], found[size_t(result.changedTasks[k])]);
        }
    }
}

// A whole run, and the internal quantities recalled alone, list as changed
// exactly the tasks that differ from what they were before the run as
// TaskPrices::operator== compares them (a task holding a NaN differs from
// itself, -0 equals 0, an optional set differs from one not set), in index
// order, and give each as it was to the bit, or the shape of its row.
TEST(Rollup, AWholeRunListsEveryTaskThatDiffersAndGivesItAsItWas)
{
    const std::vector<TaskPrices> tasks = estimate(
        {Task("01"), Task("0102", 2), Task("010201", 3).cost(10.333), Task("010202").byTotal().cost(7),
         Task("01020201", 4).cost(1.25), Task("0103").cost(240).sellingFromMinute(333.333), Task("0104", 1.5).cost(3),
         Task("010401", 4).cost(1.25).forcedCoeff(30), Task("0105", 0.5).cost(17.77).forcedUnitPrice(20),
         Task("0106").cost(5).option(1), Task("010601", 2).cost(3).option(2), Task("0107", 2)});
    // A leaf's cost a NaN from the start: its prices and its parents' are
    // NaN before the run and after it.
    std::vector<TaskPrices> nanTasks = tasks;
    nanTasks[4].prDataFromMinute = qQNaN();
    const std::vector<TaskPrices> linkedTasks = estimate(
        {Task("01"), Task("0102", 2), Task("010201", 3).cost(10.333), Task("010202").byTotal().cost(7),
         Task("01020201", 4).cost(1.25), Task("0103").cost(240).linked("0103", 3), Task("0104", 1.5).cost(3),
         Task("010401", 4).cost(1.25).linked("0103", 3), Task("0105", 0.5).cost(17.77).linked("0103", 3),
         Task("0106").cost(5).option(1), Task("010601", 2).cost(3).option(2)});
    std::vector<TaskPrices> billTasks = tasks;
    // Gives each task a first coefficient of its own, 1.0, 1.1, 1.2 and so on, beside the awkward
    // kinds: one not set, a -0.0, and a last one set for odd indices alone.
    for (size_t i = 0; i < billTasks.size(); ++i)
        billTasks[i].bordValues = {1.0 + double(i) / 10, std::nullopt, 0.95, -0.0, i % 2 ? std::optional(1.1) : std::nullopt};
    const RollupSettings settings = settingsWith(1, 12.5);
    const RollupSettings sellingKinds = settingsWith(1, 0, 2);
    const RollupSettings billMode = inBillMode(settingsWith(1, 15));
    using Edit = std::function<void(PriceRollup &)>;
    // The edit comes after the two first runs, or straight on the tasks as given when the variant
    // makes the roll-up anew. Its indices refer to the vector named in the same row.
    const struct {
        const char *name;
        const std::vector<TaskPrices> &tasks;
        RollupSettings settings;
        Edit edit; // after a first whole run
    } cases[] = {
        {"nothing changed", tasks, settings, [](PriceRollup &) {}},
        {"a leaf's cost typed", tasks, settings, [](PriceRollup &r) { r.task(4).prDataFromMinute = 2.5; }},
        {"a quantity typed", tasks, settings, [](PriceRollup &r) { r.task(1).quantity = 5.0; }},
        {"a quantity cleared", tasks, settings, [](PriceRollup &r) { r.task(6).quantity.reset(); }},
        {"selling prices NaN", tasks, settings,
         [](PriceRollup &r) {
             // A NaN in three kinds of field: a computed price, a forced total and a bill
             // coefficient. Whether the run overwrites it with a number or leaves it alone, the
             // task compares unequal to its earlier state and has to be listed.
             r.task(6).sellingPricePerUnit = qQNaN();
             r.task(2).forcedSellingTotalPrice = qQNaN();
             r.task(3).bordValues[2] = qQNaN();
         }},
        {"zeros the run writes written negative", tasks, settings,
         [](PriceRollup &r) {
             // Since -0.0 == 0 holds, a run that writes a plain 0 over it has changed nothing that
             // counts, and must not list the task for that alone. If the task is listed for
             // another field, the earlier state handed back must still carry the minus sign, which
             // the comparison of bits below would notice.
             for (int i = 0; i < r.taskCount(); ++i) {
                 TaskPrices &task = r.task(i);
                 for (double *value : {&task.pricePerUnit, &task.totalPrice, &task.sellingPricePerUnit,
                                       &task.sellingTotalPrice, &task.forcedSellingPricePerUnit,
                                       &task.forcedSellingTotalPrice, &task.pvAfterCoeffs})
                     if (*value == 0)
                         *value = -0.0;
                 if (task.coeff == 0)
                     task.coeff = -0.0f;
             }
         }},
        {"zeros the run reads written negative", tasks, settings,
         [](PriceRollup &r) {
             for (int i = 0; i < r.taskCount(); ++i) {
                 TaskPrices &task = r.task(i);
                 for (double *value : {&task.internalQuantity, &task.prDataFromMinute})
                     if (*value == 0)
                         *value = -0.0;
                 // Comparing an optional that is not set with 0.0 gives false, so the unset ones
                 // stay unset and only stored zeros change their sign.
                 for (std::optional<double> *value : {&task.quantity, &task.forcedPricePerUnit, &task.forcedTotalPrice,
                                                      &task.pvFromMinute, &task.bordValues[0], &task.bordValues[4]})
                     if (*value == 0.0)
                         *value = -0.0;
                 if (task.forcedCoeff == 0.0f)
                     task.forcedCoeff = -0.0f;
             }
         }},
        {"a leaf's cost a NaN from the start", nanTasks, settings, [](PriceRollup &) {}},
        {"a leaf's cost a NaN from the start, a quantity typed", nanTasks, settings,
         [](PriceRollup &r) { r.task(6).quantity = 4.0; }},
        {"optionals set to 0 and cleared", tasks, settings,
         [](PriceRollup &r) {
             r.task(2).forcedPricePerUnit = 0.0;
             r.task(3).forcedTotalPrice = 0.0;
             r.task(7).forcedCoeff.reset();
             r.task(8).forcedPricePerUnit.reset();
             r.task(5).pvFromMinute.reset();
             r.task(4).bordValues[1] = 0.0;
         }},
        {"flags turned", tasks, settings,
         [](PriceRollup &r) {
             r.task(2).byTotal = true;
             r.task(4).dataIsWrong = true;
             r.task(6).totalPVFromMinute = true;
             r.task(0).isAMinute = true;
             r.task(9).optionMode = 0;
         }},
        {"a label and texts written", tasks, settings,
         [](PriceRollup &r) {
             r.task(3).label = QStringLiteral("written");
             r.task(4).thirdLines = QStringLiteral("more");
             r.task(6).bordText02 = QStringLiteral("text");
         }},
        {"selling prices from the kinds", tasks, sellingKinds, [](PriceRollup &r) { r.task(2).prDataFromMinute = 4; }},
        {"bill-coefficient mode", billTasks, billMode,
         [](PriceRollup &r) {
             r.task(2).bordValues[0] = 1.5;
             r.task(5).bordValues[4] = qQNaN();
         }},
        {"a link group whose master leaves it", linkedTasks, settings,
         [](PriceRollup &r) {
             TaskPrices &master = r.task(5);
             master.bordText02 = QString();
             master.bordText01 = QString();
             master.bordValues[0] = 0.0;
         }},
        {"a link group left with one follower", linkedTasks, settings,
         [](PriceRollup &r) {
             r.task(5).bordText02 = QString();
             r.task(5).bordText01 = QString();
             r.task(8).bordText02 = QString();
         }},
    };
    using Run = std::function<RollupResult(PriceRollup &, const RollupSettings &, RollupRunState &, ChangedBefore)>;
    // Wraps the runs in one signature so that every case goes through each of them. The last two
    // differ in the third argument of recallInternalQuantities, which asks for the options to be
    // recalled along with the quantities.
    const struct {
        const char *name;
        Run run;
    } runs[] = {
        {"a whole run",
         [](PriceRollup &r, const RollupSettings &settings, RollupRunState &s, ChangedBefore before) {
             return r.CalcAllAndUpdate(settings, s, before);
         }},
        {"the internal quantities alone",
         [](PriceRollup &r, const RollupSettings &settings, RollupRunState &s, ChangedBefore before) {
             return r.recallInternalQuantities(settings, s, false, before);
         }},
        {"the internal quantities and the options' alone",
         [](PriceRollup &r, const RollupSettings &settings, RollupRunState &s, ChangedBefore before) {
             return r.recallInternalQuantities(settings, s, true, before);
         }},
    };
    for (const auto &c : cases) {
        for (const auto &run : runs) {
            // The three low bits of `variant` are independent switches, so the eight values cover
            // all their combinations: 5, for example, is binary 101 and means quantities recalled,
            // whole tasks given back, roll-up made anew.
            for (int variant = 0; variant < 8; ++variant) {
                const bool recall = variant & 1, shapes = variant & 2, anew = variant & 4;
                SCOPED_TRACE(std::string(c.name) + ", " + run.name + (recall ? ", quantities recalled" : "")
                             + (shapes ? ", rows' shapes" : ", whole tasks") + (anew ? ", made anew" : ""));
                PriceRollup rollup(c.tasks);
                // Two whole runs first: the second finds the tasks as the
                // first left them, which a run of its own changes no more.
                // Made anew, the roll-up knows nothing of its tasks.
                RollupRunState state;
                for (int round = 0; round < (anew ? 0 : 2); ++round) {
                    state = RollupRunState();
                    state.InternalQTIsOk = !recall;
                    rollup.CalcAllAndUpdate(c.settings, state);
                }
                c.edit(rollup);
                state = RollupRunState();
                // With recall off the flag says that the internal quantities are up to date even
                // where the edit has just typed a quantity. That does not disturb the test, which
                // holds the list against what the run really changed and not against the right
                // quantities.
                state.InternalQTIsOk = !recall;
                // A calculation's recall marks the options too.
                state.FromCalculGlobal = recall;
                const std::vector<TaskPrices> found = rollup.tasks();
                std::vector<TaskPrices> changedBefore(2);
                std::vector<TaskRowShape> shapesBefore(3);
                // The earlier states can be asked for as whole tasks or as the shapes of their
                // rows, and the run fills the vector it is handed. Both vectors start with entries
                // in them, so the size checks below also show that old contents do not survive.
                const RollupResult result = run.run(rollup, c.settings, state,
                                                    shapes ? ChangedBefore(&shapesBefore) : ChangedBefore(&changedBefore));
                std::vector<int> differing;
                for (int i = 0; i < rollup.taskCount(); ++i)
                    if (!(found[size_t(i)] == rollup.tasks()[size_t(i)]))
                        differing.push_back(i);
                // Compares the vectors as a whole, so a missing task, one too many or another
                // order all fail.
                EXPECT_EQ(result.changedTasks, differing);
                if (shapes) {
                    ASSERT_EQ(shapesBefore.size(), result.changedTasks.size());
                    for (size_t k = 0; k < shapesBefore.size(); ++k)
                        EXPECT_TRUE(shapesBefore[k] == rowShapeOf(found[size_t(result.changedTasks[k])])) << k;
                } else {
                    ASSERT_EQ(changedBefore.size(), result.changedTasks.size());
                    // The check compares bits because == would fail on a NaN that was given back
                    // correctly and would accept a 0 given back for a -0.
                    for (size_t k = 0; k < changedBefore.size(); ++k) {
                        const TaskPrices &was = found[size_t(result.changedTasks[k])];
                        EXPECT_EQ(bitsOf(changedBefore[k]), bitsOf(was))
                            << k << "\n" << differences(changedBefore[k], was);
                    }
                }
            }
        }
    }
}

// A task assigned from its owner's copy equals it to the bit, whether its
// texts were shared with the copy's, held apart, null or empty, and counts
// as changed; the next recall of the internal quantities lists exactly the
// tasks that differ, a NaN it took (a task that differs from itself) among
// them though the recall does not write it.
TEST(Rollup, ATaskAssignedFromItsOwnersCopyEqualsItAndKeepsItsNaNsKnown)
{
    const std::vector<TaskPrices> tasks = estimate(
        {Task("01"), Task("0102", 2), Task("010201", 3).cost(10.333), Task("010202").byTotal().cost(7),
         Task("0103").cost(240).linked("0103", 3), Task("0104", 1.5).cost(3).linked("0103", 3)});
    using Edit = std::function<void(TaskPrices &)>;
    // The nan flag marks the cases in which the copy takes a NaN. The recall has to list that task
    // although it has nothing to write to it, so assigning a task must keep the knowledge of which
    // tasks hold a NaN up to date.
    const struct {
        const char *name;
        Edit edit; // of the owner's copy of task 2
        bool nan;
    } cases[] = {
        {"the same task", [](TaskPrices &) {}, false},
        {"a cost read again", [](TaskPrices &t) { t.prDataFromMinute = 12; }, false},
        {"texts apart from the task's", [](TaskPrices &t) {
             t.label = QString::fromUtf8("another label");
             // Builds a string with the same characters in a buffer of its own, so the code is
             // equal to the task's but no longer shares its data. Equality must not depend on the
             // sharing.
             t.code = QString(t.code.constData(), t.code.size());
             t.thirdLines = QStringLiteral("lines");
         }, false},
        {"texts null and empty", [](TaskPrices &t) {
             t.label = QString();
             t.thirdLines = QLatin1String("");
             t.bordText01 = QLatin1String("");
             t.bordText02 = QString();
         }, false},
        {"a link written", [](TaskPrices &t) {
             t.bordText01 = QStringLiteral("0103");
             t.bordText02 = kLinkedMark;
             t.bordValues[0] = 3.0;
         }, false},
        {"optionals cleared and set", [](TaskPrices &t) {
             t.quantity.reset();
             t.forcedCoeff = 20.0f;
             t.bordValues[4] = -0.0;
         }, false},
        {"a selling price a NaN", [](TaskPrices &t) { t.sellingPricePerUnit = qQNaN(); }, true},
        {"a bill coefficient a NaN", [](TaskPrices &t) { t.bordValues[3] = qQNaN(); }, true},
    };
    const RollupSettings settings = settingsWith(1, 12.5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PriceRollup rollup(tasks);
        RollupRunState state;
        rollup.CalcAllAndUpdate(settings, state);
        // The owner's copy, sharing the task's texts, then read again.
        TaskPrices copy = std::as_const(rollup).task(2);
        // Edits the owner's copy alone. QString shares its data until one side is written, so the
        // texts of the task in the roll-up stay as they were.
        c.edit(copy);
        // Cleared just before the assignment, so the list checked below can hold nothing but task
        // 2. It must hold it even in the first case, where the copy equals the task: assigning
        // counts as a change without a comparison.
        rollup.clearChangeJournal();
        rollup.assignTask(2, copy);
        EXPECT_EQ(bitsOf(std::as_const(rollup).task(2)), bitsOf(copy));
        EXPECT_EQ(rollup.tasksChangedSinceCleared(), std::vector<int>{2});
        // A recall that writes nothing lists the tasks that hold a NaN.
        state = RollupRunState();
        // The state was just reset, so InternalQTIsOk is false and the recall really does its work
        // instead of taking the quantities as they stand.
        const RecallListing recalled = recallListing(rollup, settings, state);
        const std::vector<int> &differing = recalled.differing;
        EXPECT_EQ(recalled.listed, differing);
        // Looks for task 2 in the expected list itself, since two lists that both lacked it would
        // pass the comparison before.
        if (c.nan)
            EXPECT_TRUE(std::binary_search(differing.begin(), differing.end(), 2));
    }
}

// The internal quantities a run recalls follow the levels the codes give,
// which the roll-up keeps from its tree's shape, also where a code was
// written since the shape was taken from it: as a recall over the tasks
// alone gives them.
TEST(Rollup, InternalQuantitiesRecalledFollowTheCodesAsTheyAre)
{
    const std::vector<TaskPrices> tasks = estimate(
        {Task("01"), Task("0102", 2), Task("010201", 3).cost(10.333), Task("010202").byTotal().cost(7),
         Task("01020201", 4).cost(1.25), Task("0103").cost(240), Task("0104", 1.5).cost(3),
         Task("010401", 4).cost(1.25), Task("0105", 0.5).cost(17.77)});
    const RollupSettings settings = settingsWith(1, 12.5);
    // What a stale level would do: 0105 has quantity 0.5 and lies under the root, so its internal
    // quantity is 0.5. Written as 010402 it lies under 0104, whose quantity is 1.5, and the value
    // becomes 1.5 x 0.5 = 0.75. A recall that used the old level would still give 0.5.
    const struct {
        const char *name;
        int index;         // the task whose code is written, or -1
        const char *code;  // its new code
    } codes[] = {
        {"codes as they were", -1, nullptr},
        {"a leaf's code one level deeper", 8, "010402"},
        {"a leaf's code one level higher", 4, "010203"},
    };
    using Run = std::function<void(PriceRollup &, RollupRunState &)>;
    const struct {
        const char *name;
        Run run;
    } runs[] = {
        {"the internal quantities alone",
         [&](PriceRollup &r, RollupRunState &s) { r.recallInternalQuantities(settings, s); }},
        {"a whole run", [&](PriceRollup &r, RollupRunState &s) { r.CalcAllAndUpdate(settings, s); }},
        {"a leaf put in, the rest rolled up alone", [&](PriceRollup &r, RollupRunState &s) {
             // Put in at index 1, the leaf moves the tasks behind it up by one, including the one
             // whose code was written. The levels the roll-up keeps have to move with them.
             r.insertTasks(1, estimate({Task("0101", 2).cost(9.99)}), {});
             r.rollUp(settings, s);
         }},
    };
    for (const auto &c : codes) {
        for (const auto &run : runs) {
            SCOPED_TRACE(std::string(c.name) + ", " + run.name);
            PriceRollup rollup(tasks);
            RollupRunState state;
            rollup.CalcAllAndUpdate(settings, state);
            if (c.index >= 0)
                rollup.task(c.index).code = fullCode(c.code);
            // The code was written after the first run, so the shape in use is older than the
            // code. The cleared flag makes the next run compute the quantities again and shows
            // which level it goes by.
            state.InternalQTIsOk = false;
            run.run(rollup, state);
            std::vector<TaskPrices> expected = rollup.tasks();
            RollupRunState recallState;
            // The reference: this function works on the list of tasks alone and knows no tree
            // shape. It gets a copy of the tasks after the run and a state of its own, so nothing
            // it writes reaches the roll-up under test.
            RecallInternalQuantities(expected, false, false, recallState);
            for (int i = 0; i < rollup.taskCount(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(amount(rollup.task(i).internalQuantity), amount(expected[size_t(i)].internalQuantity));
            }
        }
    }
}

// The level of a task's code, as the roll-up gives it from its tree's shape,
// is ReturnIndent of the code as it is: after codes written since the shape
// was taken, branches taken out or put in, for the root and for a code of
// no level at all (which the shape holds as level 1).
TEST(Rollup, TheLevelOfATasksCodeIsReturnIndentOfTheCodeAsItIs)
{
    const std::vector<TaskPrices> tasks =
        estimate({Task("01"), Task("0101"), Task("010101"), Task("01010101"), Task("0101010101"), Task("0102"),
                  Task("010201"), Task("0103")});
    using Change = std::function<void(PriceRollup &)>;
    // A code takes two characters a level. 0102 written as 010202 goes from level 2 to 3, and
    // 01010101 written as 0104 from 4 to 2. Setting characters 4 and 5 of 010101 to 0 leaves 01
    // 01, level 2, and does so inside the string instead of assigning a new one, which the roll-up
    // has to notice as well.
    const struct {
        const char *name;
        Change change;
    } changes[] = {
        {"the shape as made", [](PriceRollup &) {}},
        {"a code written one level deeper", [](PriceRollup &r) { r.task(5).code = fullCode("010202"); }},
        {"a code written one level higher", [](PriceRollup &r) { r.task(3).code = fullCode("0104"); }},
        {"a code changed in place", [](PriceRollup &r) { r.task(2).code[4] = QLatin1Char('0'); r.task(2).code[5] = QLatin1Char('0'); }},
        {"a code of no level", [](PriceRollup &r) { r.task(7).code = fullCode("00"); }},
        {"a branch taken out", [](PriceRollup &r) { r.eraseTasks(2, 3); }},
        {"a branch put in", [](PriceRollup &r) {
             r.insertTasks(7, estimate({Task("0103"), Task("010301"), Task("01030101")}), {});
         }},
        {"a run after codes were written", [](PriceRollup &r) {
             // The first new code, 0105, keeps its level 2; the second, 01020101, goes from level
             // 3 to 4. The run then works on a tree whose shape and codes disagree, and the levels
             // given afterwards must still be those of the codes.
             r.task(1).code = fullCode("0105");
             r.task(6).code = fullCode("01020101");
             RollupRunState state;
             r.CalcAllAndUpdate(settingsWith(1, 12.5), state);
         }},
    };
    // Asks levelOfCode and not level(): the shape holds a code of no level as level 1, so level()
    // could not agree with ReturnIndent there.
    const auto expectLevelsOfCodes = [](const PriceRollup &rollup) {
        for (int i = 0; i < rollup.taskCount(); ++i)
            EXPECT_EQ(rollup.levelOfCode(i), ReturnIndent(rollup.task(i).code))
                << i << " " << rollup.task(i).code.toStdString();
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        PriceRollup rollup(tasks);
        c.change(rollup);
        expectLevelsOfCodes(rollup);
    }
    SCOPED_TRACE("a code of no level from the start");
    expectLevelsOfCodes(PriceRollup(estimate({Task("00"), Task("01"), Task("0101"), Task("010101")})));
}

// Every branch of a tree taken out, and branches put in at every place
// that takes them, leave the shape as one made anew from the tasks gives it:
// levels, parents, sub-tasks in order.
TEST(Rollup, ATreeShapeFollowsEveryBranchTakenOutOrPutIn)
{
    const std::vector<TaskPrices> tasks =
        estimate({Task("01"), Task("0101"), Task("010101"), Task("01010101"), Task("01010102"), Task("010102"),
                  Task("0102"), Task("0103"), Task("010301"), Task("01030101"), Task("010302"), Task("0104"),
                  Task("010401"), Task("01040101"), Task("0104010101"), Task("010402")});
    // Compares the parts of the shape one by one, so that a failure names the part that went
    // wrong. The order of the children counts, as it does in a shape taken from the codes.
    const auto expectSame = [](const TaskTreeShape &changed, const TaskTreeShape &anew) {
        EXPECT_EQ(changed.levels, anew.levels);
        EXPECT_EQ(changed.hasChildren, anew.hasChildren);
        EXPECT_EQ(changed.parents, anew.parents);
        EXPECT_EQ(changed.children, anew.children);
        EXPECT_EQ(changed.wellFormed, anew.wellFormed);
    };
    const TaskTreeShape whole = TaskTreeShape::of(tasks);
    // Starts at 1 because the branch of the root at 0 is the whole estimate and would leave no
    // tasks.
    for (int first = 1; first < int(tasks.size()); ++first) {
        // A branch is a task and the tasks right after it that lie deeper. At index 1 the levels
        // run 2, 3, 4, 4, 3 and then 2 again, so the count comes to 5 and the next task of level 2
        // is not taken along.
        int count = 1;
        while (first + count < int(tasks.size()) && whole.levels[size_t(first + count)] > whole.levels[size_t(first)])
            ++count;
        SCOPED_TRACE("taken out at " + std::to_string(first) + ", " + std::to_string(count));
        TaskTreeShape shape = whole;
        ASSERT_TRUE(shape.eraseBranch(first, count));
        std::vector<TaskPrices> left = tasks;
        left.erase(left.begin() + first, left.begin() + first + count);
        expectSame(shape, TaskTreeShape::of(left));
    }
    // A leaf, or a task with a sub-task, of each level put in before every
    // task that takes it (one of its level or above) and at the end.
    for (int first = 1; first <= int(tasks.size()); ++first) {
        // Level 1 belongs to the root, so the levels tried begin at 2. They end at 5, the deepest
        // in the estimate; with a sub-task, the put-in branch then reaches level 6.
        for (int level = 2; level <= 5; ++level) {
            for (int size = 1; size <= 2; ++size) {
                // Skips places where the next task lies deeper than the new one: it would become a
                // sub-task of the new task and change its parent, which is more than putting in a
                // branch.
                if (first < int(tasks.size()) && whole.levels[size_t(first)] > level)
                    continue;
                // Walks back to the nearest earlier task that lies above the new level. That task
                // has to be exactly one level up, or the new code would lack a parent: at index 2
                // a task of level 4 finds 0101 of level 2 and is skipped.
                int parent = first - 1;
                while (parent >= 0 && whole.levels[size_t(parent)] >= level)
                    --parent;
                if (parent < 0 || whole.levels[size_t(parent)] != level - 1)
                    continue;
                SCOPED_TRACE("put in at " + std::to_string(first) + ", level " + std::to_string(level) + ", "
                             + std::to_string(size));
                std::vector<int> added{level};
                std::vector<TaskPrices> put = tasks;
                // Takes the parent's part of the code, two characters for each of its levels, and
                // adds a pair that no task here uses: under 0101 a task of level 3 becomes 0101E9,
                // filled up with zeros to 16 characters. The pair need not follow its neighbours
                // in order, since the shape depends on the levels and on the place in the list.
                QString code = tasks[size_t(parent)].code.left(2 * (level - 1)) + QStringLiteral("E9");
                TaskPrices branchRoot = tasks[0];
                branchRoot.code = code.leftJustified(16, QLatin1Char('0'));
                std::vector<TaskPrices> branch{branchRoot};
                if (size == 2) {
                    added.push_back(level + 1);
                    TaskPrices sub = branchRoot;
                    sub.code = (code + QStringLiteral("01")).leftJustified(16, QLatin1Char('0'));
                    branch.push_back(sub);
                }
                put.insert(put.begin() + first, branch.begin(), branch.end());
                TaskTreeShape shape = whole;
                // The shape learns of the new tasks through their levels alone, while the
                // reference reads them from the codes. `added` and `branch` therefore have to
                // describe the same tasks in the same order.
                ASSERT_TRUE(shape.insertBranch(first, added));
                expectSame(shape, TaskTreeShape::of(put));
            }
        }
    }
}

// The parent is the nearest earlier task one level up, and the root has -1. The step from index 2
// to 3 is the telling one: the level falls from 3 back to 2, so 0102 has to take the root as its
// parent and not the task just before it.
TEST(Rollup, TreeShapeFromCodes)
{
    PriceRollup rollup(estimate({Task("01"), Task("0101"), Task("010101"), Task("0102"), Task("010201"),
                                 Task("01020101")}));
    const struct { int index, level, parent; bool hasChildren; } cases[] = {
        {0, 1, -1, true}, {1, 2, 0, true}, {2, 3, 1, false}, {3, 2, 0, true}, {4, 3, 3, true}, {5, 4, 4, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(rollup.level(c.index), c.level);
        EXPECT_EQ(rollup.parentOf(c.index), c.parent);
        EXPECT_EQ(rollup.hasChildren(c.index), c.hasChildren);
    }
}
