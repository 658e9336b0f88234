#include "task_prices.h"

#include "common/number_text.h"
#include "common/estimatefile/task_codes.h"

#include <algorithm>

namespace kz {

namespace {

// Two texts are equal when they are the same characters in memory, or
// otherwise hold the same characters: a copy of a task shares its texts, and
// comparing them by content would read every text of a long estimate.
bool sameText(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// The bill's selling prices in bill-coefficient mode are shown at two decimals.
constexpr int kBillModeUnitDecimals = 2;
// EHPrintWord bit that shows the cost price instead of the selling price in
// the typed price cell of bill-coefficient mode.
constexpr int kShowCostInBillModeBit = 0x200;
constexpr int kUnitPriceColumn = 5;
constexpr int kTotalPriceColumn = 6;

bool billMode(int envirWord) { return (envirWord & kBillCoefficientModeBit) != 0; }

const std::optional<double> &forcedCostOfMode(const TaskPrices &task)
{
    return task.byTotal ? task.forcedTotalPrice : task.forcedPricePerUnit;
}

std::optional<double> costOrStale(const TaskPrices &task, double cost)
{
    if (task.dataIsWrong)
        return std::nullopt;
    return cost;
}

std::optional<double> typedLeafPrice(const TaskPrices &task, const TreeSheetPriceSettings &settings)
{
    if (task.forcedMode && forcedCostOfMode(task))
        return forcedCostOfMode(task);
    if (!task.forcedMode && billMode(settings.envirWord) && !(settings.ehPrintWord & kShowCostInBillModeBit))
        return costOrStale(task, task.byTotal ? task.forcedSellingTotalPrice : task.forcedSellingPricePerUnit);
    return costOrStale(task, task.prDataFromMinute);
}

double billCoefficientProduct(const TaskPrices &task)
{
    double product = 1;
    for (const std::optional<double> &value : task.bordValues) {
        if (value)
            product *= *value;
    }
    return product;
}

void fillSellingPrices(TreeSheetPrices &row, const TaskPrices &task, bool hasChildren,
                       const TreeSheetPriceSettings &settings)
{
    if (!billMode(settings.envirWord)) {
        row.sellingPrices = {task.sellingPricePerUnit, task.sellingTotalPrice, task.forcedSellingPricePerUnit,
                             task.forcedSellingTotalPrice};
        return;
    }
    const double quantity = task.quantity.value_or(0);
    if (quantity == 0) {
        row.sellingPrices = {0.0, 0.0, 0.0, 0.0};
        return;
    }
    const double unit = RoundValue(task.pvAfterCoeffs / quantity, kBillModeUnitDecimals);
    row.sellingPrices = {unit, quantity * unit, unit, quantity * unit};
    if (hasChildren)
        row.coefficient = 0;
    else if (settings.envirWord & kRootCoefficientsForTotalBit)
        row.coefficient = settings.sharedBordereauCoeff;
    else
        row.coefficient = billCoefficientProduct(task);
}

} // namespace

bool isLinkedTask(const TaskPrices &task)
{
    return task.bordText02 == kLinkedMark && !task.bordText01.isNull() && task.bordValues[0].has_value();
}

int linkGroupOf(const TaskPrices &task)
{
    return int(roundHalfEven(task.bordValues[0].value_or(0)));
}

bool isLinkMaster(const TaskPrices &task)
{
    return isLinkedTask(task) && task.code == task.bordText01;
}

double coefficientOfMargin(double margin)
{
    constexpr double kMarginBound = 95;
    const double bounded = std::clamp(margin, -kMarginBound, kMarginBound);
    return 1 / (1 - bounded / 100);
}

double marginOfCoefficient(double coefficient)
{
    return coefficient == 0 ? 0 : 100 * (1 - 1 / coefficient);
}

bool countsAsForced(const TaskPrices &task)
{
    return task.forcedMode && (task.forcedCoeff || forcedCostOfMode(task));
}

void settleForced(TaskPrices &task)
{
    if (!task.forcedMode) {
        task.forcedCoeff.reset();
        task.forcedPricePerUnit.reset();
        task.forcedTotalPrice.reset();
    } else if (!countsAsForced(task)) {
        task.forcedMode = false;
    }
}

bool forcedStateUnsettled(const TaskPrices &task)
{
    return task.forcedMode ? !countsAsForced(task)
                           : task.forcedCoeff || task.forcedPricePerUnit || task.forcedTotalPrice;
}

bool settleForcedState(TaskPrices &task)
{
    const bool changed = forcedStateUnsettled(task);
    settleForced(task);
    // As the task compares with what it was: one holding a NaN equals
    // nothing, itself included.
    return changed || !(task == task);
}

TreeSheetPrices treeSheetPrices(const TaskPrices &original, bool hasChildren, const TreeSheetPriceSettings &settings,
                                int level)
{
    // A leaf shows its forced state settled: one already settled (every
    // leaf a run rolled up) is read as it is, another from a settled copy.
    std::optional<TaskPrices> settled;
    if (!hasChildren && forcedStateUnsettled(original)) {
        settled.emplace(original);
        settleForced(*settled);
    }
    const TaskPrices &task = settled ? *settled : original;
    TreeSheetPrices row;
    row.level = level > 0 ? level : qMax(1, ReturnIndent(task.code));
    if (!hasChildren) {
        row.typedPriceColumn = task.byTotal ? kTotalPriceColumn : kUnitPriceColumn;
        row.typedPrice = typedLeafPrice(task, settings);
        row.coefficient = coefficientOfMargin(task.forcedMode && task.forcedCoeff ? *task.forcedCoeff : task.coeff);
        if (isLinkedTask(task) && !billMode(settings.envirWord))
            row.linkGroup = linkGroupOf(task);
    } else {
        // A parent shows the coefficient its sums give (selling over cost).
        row.coefficient = coefficientOfMargin(task.coeff);
    }
    row.levelTotal = costOrStale(task, task.totalPrice);
    row.byTotalFlag = task.byTotal ? -1 : 0;
    row.forcedFlag = task.forcedMode ? -1 : 0;
    row.optionFlag = task.optionMode != 0 ? -1 : 0;
    row.pvFromMinuteFlag = task.totalPVFromMinute ? -1 : 0;
    fillSellingPrices(row, task, hasChildren, settings);
    return row;
}

TaskRowShape rowShapeOf(const TaskPrices &task)
{
    return {task.code, task.bordText01, task.bordText02, task.bordValues[0], task.optionMode, task.byTotal};
}

bool sameRowShape(const TaskRowShape &shape, const TaskPrices &task)
{
    // The shape's texts mostly share their characters with the task's:
    // those are not read (a long estimate's texts lie all over the memory).
    return sameText(shape.code, task.code) && sameText(shape.bordText01, task.bordText01)
        && sameText(shape.bordText02, task.bordText02)
        && shape.bordValue01 == task.bordValues[0] && shape.optionMode == task.optionMode
        && shape.byTotal == task.byTotal;
}

// Every field is compared: one added to TaskPrices is added here too (the
// size below tells when the layout changes).
static_assert(sizeof(TaskPrices) == 448, "compare a new field of TaskPrices in operator== (`stored` excepted)");

bool TaskPrices::operator==(const TaskPrices &other) const
{
    return sameText(code, other.code) && position == other.position && sameText(label, other.label)
        && sameText(thirdLines, other.thirdLines) && quantity == other.quantity
        && internalQuantity == other.internalQuantity && optionMode == other.optionMode && byTotal == other.byTotal
        && isAMinute == other.isAMinute && forcedMode == other.forcedMode && dataIsWrong == other.dataIsWrong
        && prDataFromMinute == other.prDataFromMinute && pricePerUnit == other.pricePerUnit
        && totalPrice == other.totalPrice && forcedPricePerUnit == other.forcedPricePerUnit
        && forcedTotalPrice == other.forcedTotalPrice && coeff == other.coeff && forcedCoeff == other.forcedCoeff
        && pvFromMinute == other.pvFromMinute && sellingPricePerUnit == other.sellingPricePerUnit
        && sellingTotalPrice == other.sellingTotalPrice && forcedSellingPricePerUnit == other.forcedSellingPricePerUnit
        && forcedSellingTotalPrice == other.forcedSellingTotalPrice && pvAfterCoeffs == other.pvAfterCoeffs
        && totalPVFromMinute == other.totalPVFromMinute && sameText(bordText01, other.bordText01)
        && sameText(bordText02, other.bordText02) && bordValues == other.bordValues;
}

} // namespace kz
