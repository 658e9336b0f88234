/*
 * Checks how one priced task has its forced state settled, is turned into the price columns of a
 * tree sheet row, is matched against a row shape and is compared for equality. Tasks come from the
 * Task helper, are edited field by field and sit in local tables, in places beside the results
 * expected of them as text. Several checks hold two routes to the same answer against each other:
 * settleForcedState against settleForced, sameRowShape against rowShapeOf, and task equality
 * against a tuple of the fields. NaN gets cases of its own, because a task holding one is unequal
 * even to itself and so counts as changed when it is settled.
 */
#include "task_prices.h"

#include "rollup_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

using namespace kz;
using namespace kz::rolluptest;

namespace {

// An absent price becomes NA(), which keeps it apart from a price of 0 in the joined texts below.
// An empty forced rate goes straight to amount and reads Null instead.
QString cell(const std::optional<double> &value) { return value ? amount(*value) : QStringLiteral("NA()"); }

// The figures fit together: cost 10 at rate 20 sells at 10 / (1 - 0.20) = 12.5, and quantity 2
// makes that 25. The forced pair is 13 and 26, and 231 over 2 units is 115.5. The four selling
// prices all differ, so a swapped column shows up in the row tests. Changing one number here means
// recomputing the expected texts of those tests.
TaskPrices pricedLeaf()
{
    TaskPrices task = Task("0102", 2).cost(10);
    task.coeff = 20;
    task.sellingPricePerUnit = 12.5;
    task.sellingTotalPrice = 25;
    task.forcedSellingPricePerUnit = 13;
    task.forcedSellingTotalPrice = 26;
    task.pvAfterCoeffs = 231;
    return task;
}

} // namespace

TEST(TaskPrices, ForcedStateIsSettledBeforeARowIsWritten)
{
    const struct {
        const char *name;
        TaskPrices task;
        bool changed, forcedModeAfter;
        const char *forcedCoeffAfter;
    } cases[] = {
        {"unforced drops its forced values",
         [] {
             // The rate is set through the helper first and the mode cleared afterwards, which
             // leaves a forced value behind on an unforced task.
             TaskPrices t = Task("0101").forcedCoeff(30);
             t.forcedMode = false;
             return t;
         }(),
         true, false, "Null"},
        {"forced with nothing forced leaves forced mode", Task("0101").forcedModeOnly(), true, false, "Null"},
        {"forced by its rate stays forced", Task("0101").forcedCoeff(30), false, true, "30"},
        {"priced by total, a forced unit price does not count",
         [] {
             // Pricing by total makes the forced total the value that counts. A forced unit price
             // of 5 alone therefore cannot keep the task forced, while the same 5 on a task priced
             // per unit does, as a later case shows.
             TaskPrices t = Task("0101").byTotal().forcedUnitPrice(5);
             return t;
         }(),
         true, false, "Null"},
        {"unforced with nothing forced stays as it is", Task("0101").cost(3), false, false, "Null"},
        {"forced by its unit price stays forced", Task("0101").forcedUnitPrice(5), false, true, "Null"},
        // A task holding a NaN compares unequal to what it was.
        {"nothing to settle, a NaN held",
         [] {
             // Nothing is forced here and no field needs settling, yet the answer is true: the NaN
             // selling price makes the task differ from its own earlier copy.
             TaskPrices t = Task("0101").cost(3);
             t.sellingPricePerUnit = std::nan("");
             return t;
         }(),
         true, false, "Null"},
        {"forced by its rate, a NaN held",
         [] {
             TaskPrices t = Task("0101").forcedCoeff(30);
             // The NaN sits in a bill coefficient, away from the forced fields, so the mode and
             // the rate of 30 survive while the answer is still true.
             t.bordValues[2] = std::nan("");
             return t;
         }(),
         true, true, "30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TaskPrices task = c.task;
        // The two functions work on separate copies because both edit the task in place. The
        // results are then compared on the forced fields one by one: comparing whole tasks would
        // fail for the NaN cases even when both copies were settled alike.
        TaskPrices settled = c.task;
        settleForced(settled);
        EXPECT_EQ(settleForcedState(task), c.changed);
        // Settled without the answer, the task is the same to the field.
        EXPECT_EQ(task.forcedMode, settled.forcedMode);
        EXPECT_EQ(task.forcedCoeff, settled.forcedCoeff);
        EXPECT_EQ(task.forcedPricePerUnit, settled.forcedPricePerUnit);
        EXPECT_EQ(task.forcedTotalPrice, settled.forcedTotalPrice);
        EXPECT_EQ(task.forcedMode, c.forcedModeAfter);
        EXPECT_EQ(amount(task.forcedCoeff).toStdString(), c.forcedCoeffAfter);
    }
}

TEST(TaskPrices, PriceColumnsOfTheTreeSheet)
{
    TreeSheetPriceSettings billMode;
    billMode.envirWord = kBillCoefficientModeBit;
    TreeSheetPriceSettings billModeWithCost = billMode;
    // With this bit set, the typed price in bill-coefficient mode is the cost, 10, instead of the
    // forced selling price, 13.
    billModeWithCost.ehPrintWord = 0x200;
    TreeSheetPriceSettings rootCoefficients = billMode;
    // The bit is added to the word, not assigned, so bill-coefficient mode stays on. The shared
    // 1.4 then stands in the coefficient column in place of the task's own product 1.155, and the
    // selling prices do not move.
    rootCoefficients.envirWord |= kRootCoefficientsForTotalBit;
    rootCoefficients.sharedBordereauCoeff = 1.4;

    TaskPrices stale = pricedLeaf();
    // Wrong data blanks the typed price and the level total to NA(), while the coefficient and the
    // selling prices are still shown.
    stale.dataIsWrong = true;
    TaskPrices staleByTotal = stale;
    // Pricing by total moves the typed price from column 5 to column 6.
    staleByTotal.byTotal = true;
    TaskPrices forced = pricedLeaf();
    forced.forcedMode = true;
    // The forced 11 replaces the cost of 10 in the typed column, and the forced rate 50 replaces
    // 20, giving 1 / (1 - 0.50) = 2. The level total stays 20, not 22, since building the row does
    // not recompute the stored total.
    forced.forcedPricePerUnit = 11;
    forced.forcedCoeff = 50;
    // The 5 given to linked is read in two ways: as link group 5 in the ordinary mode, and as
    // coefficient 5 with link group 0 in bill-coefficient mode.
    TaskPrices follower = Task("0102", 2).cost(10).linked("0101", 5);
    TaskPrices withCoefficients = pricedLeaf();
    // Empty entries are skipped in the product: 1.1 * 1.05 = 1.155. With no entry filled, a leaf
    // falls back on its rate, as the quantity 0 case does with 1.25.
    withCoefficients.bordValues = {1.1, std::nullopt, 1.05, std::nullopt, std::nullopt};
    TaskPrices noQuantity = pricedLeaf();
    // The unit price in bill-coefficient mode is the price after coefficients divided by the
    // quantity. At quantity 0 all four selling prices are expected to be 0, the totals included,
    // although 231 is still stored.
    noQuantity.quantity = 0;

    const struct {
        const char *name;
        TaskPrices task;
        bool hasChildren;
        TreeSheetPriceSettings settings;
        int column;
        // Expected values are kept as text so that NA() and numbers share one form. The
        // sellingPrices text lists unit, total, forced unit and forced total, in that order.
        const char *typedPrice, *coefficient, *levelTotal, *sellingPrices;
        int linkGroup;
    } cases[] = {
        {"a leaf priced per unit", pricedLeaf(), false, {}, 5, "10", "1.25", "20", "12.5 25 13 26", 0},
        {"a stale leaf", stale, false, {}, 5, "NA()", "1.25", "NA()", "12.5 25 13 26", 0},
        {"a stale leaf priced by total", staleByTotal, false, {}, 6, "NA()", "1.25", "NA()", "12.5 25 13 26", 0},
        {"a forced unit price and rate", forced, false, {}, 5, "11", "2", "20", "12.5 25 13 26", 0},
        {"a link follower", follower, false, {}, 5, "10", "1", "20", "0 0 0 0", 5},
        {"a link follower in bill-coefficient mode", follower, false, billMode, 5, "0", "5", "20", "0 0 0 0", 0},
        {"bill-coefficient mode shows the forced selling price", withCoefficients, false, billMode, 5, "13", "1.155",
         "20", "115.5 231 115.5 231", 0},
        {"bill-coefficient mode showing the cost", withCoefficients, false, billModeWithCost, 5, "10", "1.155", "20",
         "115.5 231 115.5 231", 0},
        {"the estimate's coefficients", withCoefficients, false, rootCoefficients, 5, "13", "1.4", "20",
         "115.5 231 115.5 231", 0},
        {"bill-coefficient mode with quantity 0", noQuantity, false, billMode, 5, "13", "1.25", "20", "0 0 0 0", 0},
        {"a parent", pricedLeaf(), true, {}, 0, "NA()", "1.25", "20", "12.5 25 13 26", 0},
        {"a parent in bill-coefficient mode", pricedLeaf(), true, billMode, 0, "NA()", "0", "20", "115.5 231 115.5 231",
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TreeSheetPrices row = treeSheetPrices(c.task, c.hasChildren, c.settings);
        EXPECT_EQ(row.typedPriceColumn, c.column);
        // Column 0 means the row has no typed price, as for a parent, so the typedPrice text of
        // those cases is not compared.
        if (c.column != 0) {
            EXPECT_EQ(cell(row.typedPrice).toStdString(), c.typedPrice);
        }
        EXPECT_EQ(amount(row.coefficient).toStdString(), c.coefficient);
        EXPECT_EQ(cell(row.levelTotal).toStdString(), c.levelTotal);
        QStringList selling;
        for (const std::optional<double> &price : row.sellingPrices)
            selling << cell(price);
        EXPECT_EQ(selling.join(QLatin1Char(' ')).toStdString(), c.sellingPrices);
        EXPECT_EQ(row.linkGroup, c.linkGroup);
        // The level does not follow the quantity: the case with quantity 0 is expected at level 2
        // as well.
        EXPECT_EQ(row.level, 2);
    }
}

// A leaf's row shows its forced state settled, whether or not the task
// was settled before (a rolled-up leaf is), and a parent's row shows it as
// it is: the same columns as from a settled copy of a leaf.
TEST(TaskPrices, ALeafsRowShowsItsForcedStateSettled)
{
    const auto with = [](const std::function<void(TaskPrices &)> &edit) {
        TaskPrices t = pricedLeaf();
        edit(t);
        return t;
    };
    const struct {
        const char *name;
        TaskPrices task;
    } cases[] = {
        {"nothing forced", pricedLeaf()},
        {"unforced with a forced rate and prices left",
         with([](TaskPrices &t) {
             // These values are left on a task whose forced mode is off, so the leaf's row must
             // not show the 11 or the rate 50.
             t.forcedCoeff = 50;
             t.forcedPricePerUnit = 11;
             t.forcedTotalPrice = 22;
         })},
        {"unforced with a forced total price left", with([](TaskPrices &t) { t.forcedTotalPrice = 22; })},
        {"forced with nothing forced", with([](TaskPrices &t) { t.forcedMode = true; })},
        {"forced by total with only a unit price", with([](TaskPrices &t) {
             t.forcedMode = true;
             t.byTotal = true;
             t.forcedPricePerUnit = 11;
         })},
        {"forced by its rate", with([](TaskPrices &t) {
             t.forcedMode = true;
             t.forcedCoeff = 50;
         })},
    };
    // Flattens a row into one text so that two rows are compared whole and a mismatch prints
    // readably. A column added to TreeSheetPrices is covered by this test only once it is added
    // here too.
    const auto columns = [](const TreeSheetPrices &row) {
        QStringList text{QString::number(row.typedPriceColumn), cell(row.typedPrice), amount(row.coefficient),
                         QString::number(row.level), cell(row.levelTotal), QString::number(row.byTotalFlag),
                         QString::number(row.forcedFlag), QString::number(row.optionFlag),
                         QString::number(row.pvFromMinuteFlag), QString::number(row.linkGroup)};
        for (const std::optional<double> &price : row.sellingPrices)
            text << cell(price);
        return text.join(QLatin1Char(' ')).toStdString();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TaskPrices settled = c.task;
        // This call also settles the copy, and the next check relies on that: it compares the copy
        // with the untouched case. That comparison is a fair measure of change only because no
        // case in this table holds a NaN.
        EXPECT_EQ(forcedStateUnsettled(c.task), settleForcedState(settled));
        EXPECT_EQ(forcedStateUnsettled(c.task), !(settled == c.task));
        const std::string leafRow = columns(treeSheetPrices(c.task, false, {}));
        EXPECT_EQ(leafRow, columns(treeSheetPrices(settled, false, {})));
        // Settling once more may drop what the first left (a forced unit
        // price of a task priced by total): the row shows the task settled
        // once more too.
        TaskPrices twice = settled;
        settleForcedState(twice);
        EXPECT_EQ(columns(treeSheetPrices(settled, false, {})), columns(treeSheetPrices(twice, false, {})));
        // A parent's flag comes from the stored mode, -1 for true. The case forced with nothing
        // forced shows the difference: settling would clear its mode, yet the parent's row still
        // gives -1.
        EXPECT_EQ(treeSheetPrices(c.task, true, {}).forcedFlag, c.task.forcedMode ? -1 : 0);
    }
}

// A task's row has a shape when its code, link texts, link group, option
// mode and pricing kind are those of the shape, as rowShapeOf compares.
TEST(TaskPrices, ARowHasTheShapeOfItsTaskAsRowShapeOfSays)
{
    const TaskPrices base = Task("0102", 2).cost(10).linked("0101", 5);
    const auto with = [&base](const std::function<void(TaskPrices &)> &edit) {
        TaskPrices t = base;
        edit(t);
        return t;
    };
    // The variants sit where two comparisons could part ways: the same characters in another
    // buffer, null against empty text, a missing number against 0.0, 0.0 against -0.0, and NaN.
    // The label is changed as well, though it is not part of the shape.
    const TaskPrices tasks[] = {
        base,
        with([](TaskPrices &t) { t.code = QStringLiteral("0103"); }),
        with([](TaskPrices &t) { t.code = QString(t.code.constData(), t.code.size()); }),
        with([](TaskPrices &t) { t.bordText01 = QString(); }),
        with([](TaskPrices &t) { t.bordText01 = QLatin1String(""); }),
        with([](TaskPrices &t) { t.bordText02 = QString(); }),
        with([](TaskPrices &t) { t.bordValues[0].reset(); }),
        with([](TaskPrices &t) { t.bordValues[0] = 0.0; }),
        with([](TaskPrices &t) { t.bordValues[0] = -0.0; }),
        with([](TaskPrices &t) { t.bordValues[0] = std::nan(""); }),
        with([](TaskPrices &t) { t.bordValues[1] = 4.0; }),
        with([](TaskPrices &t) { t.optionMode = 3; }),
        with([](TaskPrices &t) { t.byTotal = true; }),
        with([](TaskPrices &t) { t.label = QStringLiteral("another"); }),
    };
    for (size_t a = 0; a < std::size(tasks); ++a) {
        const TaskRowShape shape = rowShapeOf(tasks[a]);
        for (size_t b = 0; b < std::size(tasks); ++b) {
            SCOPED_TRACE(std::to_string(a) + " / " + std::to_string(b));
            // The expected answer is computed through rowShapeOf, not written down, for every
            // ordered pair. That includes a task against itself, where the NaN variant must get
            // the same answer from both routes.
            EXPECT_EQ(sameRowShape(shape, tasks[b]), shape == rowShapeOf(tasks[b]));
        }
    }
}

// Two tasks are equal when every field is: a change of any one of them makes
// them differ, texts compare by their characters whether or not they share
// them, and a number that is not a number differs from itself.
TEST(TaskPrices, TasksAreEqualWhenEveryFieldIs)
{
    // Optional fields that a case below resets have to be filled here, or the reset would change
    // nothing. The third bill coefficient is left empty on purpose for the case that sets it to
    // 0.0, since missing and zero must differ.
    const TaskPrices base = [] {
        TaskPrices t = pricedLeaf();
        t.label = QStringLiteral("Peinture");
        t.thirdLines = QStringLiteral("mur nord");
        t.bordText01 = QStringLiteral("0102");
        t.bordText02 = kLinkedMark;
        t.bordValues = {1.0, 2.0, std::nullopt, 4.0, 5.0};
        t.forcedCoeff = 12.f;
        return t;
    }();
    const struct {
        const char *name;
        std::function<void(TaskPrices &)> change;
        bool equal;
    } cases[] = {
        {"a copy", [](TaskPrices &) {}, true},
        {"texts with the same characters held apart",
         [](TaskPrices &t) {
             // Building a QString from a pointer and a size copies the characters, so the texts no
             // longer share storage with the base and equality has to come from their content.
             for (QString *text : {&t.code, &t.label, &t.thirdLines, &t.bordText01, &t.bordText02})
                 *text = QString(text->constData(), text->size());
         },
         true},
        {"third lines emptied", [](TaskPrices &t) { t.thirdLines = QLatin1String(""); }, false},
        {"code", [](TaskPrices &t) { t.code = QStringLiteral("0103"); }, false},
        {"position", [](TaskPrices &t) { ++t.position; }, false},
        {"label", [](TaskPrices &t) { t.label = QStringLiteral("Peinturf"); }, false},
        {"label of another length", [](TaskPrices &t) { t.label += QLatin1Char(' '); }, false},
        {"third lines", [](TaskPrices &t) { t.thirdLines.clear(); }, false},
        {"quantity", [](TaskPrices &t) { t.quantity.reset(); }, false},
        {"internal quantity", [](TaskPrices &t) { t.internalQuantity += 1; }, false},
        {"option mode", [](TaskPrices &t) { t.optionMode = 1; }, false},
        {"by total", [](TaskPrices &t) { t.byTotal = !t.byTotal; }, false},
        {"is a minute", [](TaskPrices &t) { t.isAMinute = !t.isAMinute; }, false},
        {"forced mode", [](TaskPrices &t) { t.forcedMode = !t.forcedMode; }, false},
        {"data is wrong", [](TaskPrices &t) { t.dataIsWrong = !t.dataIsWrong; }, false},
        {"cost from the minute", [](TaskPrices &t) { t.prDataFromMinute += 1; }, false},
        {"price per unit", [](TaskPrices &t) { t.pricePerUnit += 1; }, false},
        {"total price", [](TaskPrices &t) { t.totalPrice += 1; }, false},
        {"forced price per unit", [](TaskPrices &t) { t.forcedPricePerUnit = 3.0; }, false},
        {"forced total price", [](TaskPrices &t) { t.forcedTotalPrice = 3.0; }, false},
        {"coefficient", [](TaskPrices &t) { t.coeff += 1; }, false},
        {"forced coefficient", [](TaskPrices &t) { t.forcedCoeff.reset(); }, false},
        {"selling price from the minute", [](TaskPrices &t) { t.pvFromMinute.reset(); }, false},
        {"selling price per unit", [](TaskPrices &t) { t.sellingPricePerUnit += 1; }, false},
        {"selling total price", [](TaskPrices &t) { t.sellingTotalPrice += 1; }, false},
        {"forced selling price per unit", [](TaskPrices &t) { t.forcedSellingPricePerUnit += 1; }, false},
        {"forced selling total price", [](TaskPrices &t) { t.forcedSellingTotalPrice += 1; }, false},
        {"price after coefficients", [](TaskPrices &t) { t.pvAfterCoeffs += 1; }, false},
        {"total selling price from the minute", [](TaskPrices &t) { t.totalPVFromMinute = !t.totalPVFromMinute; },
         false},
        {"link master", [](TaskPrices &t) { t.bordText01 = QStringLiteral("0103"); }, false},
        {"link mark", [](TaskPrices &t) { t.bordText02.clear(); }, false},
        {"a bill coefficient", [](TaskPrices &t) { t.bordValues[2] = 0.0; }, false},
        {"a price that is not a number",
         [](TaskPrices &t) { t.totalPrice = std::numeric_limits<double>::quiet_NaN(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TaskPrices changed = base;
        c.change(changed);
        EXPECT_EQ(changed == base, c.equal);
        // Both orders are checked so that equality stays symmetric.
        EXPECT_EQ(base == changed, c.equal);
        // The defaulted comparison of the fields one by one gives the same.
        const auto fields = [](const TaskPrices &t) {
            // std::tie holds references, so the task must be taken by reference: with a by-value
            // parameter they would dangle on return. A new field of TaskPrices needs an entry here
            // and a case in the table above.
            return std::tie(t.code, t.position, t.label, t.thirdLines, t.quantity, t.internalQuantity, t.optionMode,
                            t.byTotal, t.isAMinute, t.forcedMode, t.dataIsWrong, t.prDataFromMinute, t.pricePerUnit,
                            t.totalPrice, t.forcedPricePerUnit, t.forcedTotalPrice, t.coeff, t.forcedCoeff,
                            t.pvFromMinute, t.sellingPricePerUnit, t.sellingTotalPrice, t.forcedSellingPricePerUnit,
                            t.forcedSellingTotalPrice, t.pvAfterCoeffs, t.totalPVFromMinute, t.bordText01,
                            t.bordText02, t.bordValues);
        };
        EXPECT_EQ(fields(changed) == fields(base), c.equal);
    }
    // A task with a number that is not a number differs from itself, as a
    // comparison of its fields one by one says.
    // A null text and an empty one are equal, as texts compare.
    TaskPrices nullText = base, emptyText = base;
    nullText.thirdLines = QString();
    emptyText.thirdLines = QLatin1String("");
    EXPECT_TRUE(nullText == emptyText);
    TaskPrices notANumber = base;
    notANumber.internalQuantity = std::numeric_limits<double>::quiet_NaN();
    // Both sides are the same object, so a shortcut that answers true for equal addresses would
    // fail here.
    EXPECT_FALSE(notANumber == notANumber);
}
