#include "price_rounding.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/estimatefile/task_codes.h"
#include "rollup_p.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kz {

namespace {

// Decimals of selling prices by ArrondiWord 1 to 9.
constexpr int kSellingDecimals[] = {2, 1, 0, -1, -2, -3, -4, -5, -6};
constexpr int kLastRoundingWord = 9;

// Decimals of quantities by RoundedQtyInBordereau 0 to 7 (any other: 6).
constexpr int kQuantityDecimals[] = {2, 1, 0, 6, 3, 4, 5, 6};
constexpr int kDefaultQuantityDecimals = 6;
// Quantities are compared at the four decimals the sheet keeps of them.
constexpr int kComparedQuantityDecimals = 4;

constexpr int kMsgCompensationFailed = 6846, kMsgCompensationReason = 5880, kMsgCompensationHint = 6027;
// The notice of a compensation: its title, the difference taken from or
// given to the other tasks, one line a task, the tasks not listed, the tasks
// held at their cost.
constexpr int kMsgCompensationTitle = 7674, kMsgGapTaken = 9977, kMsgGapGiven = 9978, kMsgTaskCoefficient = 9979,
              kMsgMoreTasks = 9976, kMsgHeldAtCost = 9981;
constexpr int kListedTasks = 12;

QString fourDecimals(double value) { return QString::number(value, 'f', kComparedQuantityDecimals); }

bool countsAsUnforcedLeaf(const TaskPrices &task) { return task.isAMinute && !countsAsForced(task); }

double marginOf(double selling, double cost) { return selling != 0 ? 100 * (selling - cost) / selling : 0.0; }

// A figure as the user reads it: `decimals` places, the local separator,
// trailing zeros dropped past the first two places.
QString figureText(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    while (point >= 0 && text.size() > point + 3 && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return DotToDecimalSeparator(text);
}

// The factor from a leaf's cost to its selling total, as the Coef. column shows it.
double coefficientOf(double selling, double cost) { return cost > 0 ? selling / cost : 1.0; }

// A leaf's cost for one unit, which its rounded selling price keeps.
double unitCost(const TaskPrices &task)
{
    const double quantity = task.quantity.value_or(0);
    return task.byTotal && quantity != 0 ? task.totalPrice / quantity : task.pricePerUnit;
}

// `price` rounded to `decimals`, but never under `cost` when it was not under
// it before: the next step up instead.
double roundedKeepingCost(double price, double cost, int decimals)
{
    const double rounded = RoundValue(price, decimals);
    constexpr double kCent = 1e-9;
    if (cost <= 0 || price < cost - kCent || rounded >= cost - kCent)
        return rounded;
    return RoundValue(rounded + std::pow(10.0, -decimals), decimals);
}

// The selling value a leaf brings into the whole estimate.
double valueInEstimate(const TaskPrices &task)
{
    return task.internalQuantity * (task.byTotal ? task.sellingTotalPrice : task.sellingPricePerUnit);
}

// The lowest ratio that keeps a leaf's selling price at its cost: 1 for a
// leaf already sold at or under its cost, which gives nothing up.
double costRatio(const TaskPrices &task)
{
    if (task.sellingTotalPrice <= 0 || task.totalPrice <= 0)
        return 0;
    return std::min(1.0, task.totalPrice / task.sellingTotalPrice);
}

// The ratio of each unforced leaf (in `unforced`'s order) for their values
// to sum to `target`: the same for all (`uniform`) when that keeps every
// leaf at or above its cost; otherwise the leaves that would fall under it
// stay at their cost and the others share the rest alike.
std::vector<double> compensationRatios(const std::vector<TaskPrices> &tasks, const std::vector<int> &unforced,
                                       double target, float uniform)
{
    std::vector<double> ratios(unforced.size(), double(uniform));
    std::vector<char> atCost(unforced.size(), 0);
    for (bool moved = true; moved;) {
        moved = false;
        double freeValue = 0, heldValue = 0;
        for (size_t k = 0; k < unforced.size(); ++k) {
            const TaskPrices &task = tasks[size_t(unforced[k])];
            (atCost[k] ? heldValue : freeValue) += (atCost[k] ? costRatio(task) : 1.0) * valueInEstimate(task);
        }
        const double ratio = freeValue != 0 ? (target - heldValue) / freeValue : 0;
        for (size_t k = 0; k < unforced.size(); ++k) {
            if (atCost[k])
                continue;
            const double floor = costRatio(tasks[size_t(unforced[k])]);
            if (ratio < floor) {
                atCost[k] = 1;
                moved = true;
            }
        }
        if (!moved && heldValue == 0)
            return ratios; // every leaf stays above its cost at the same ratio
        for (size_t k = 0; k < unforced.size(); ++k)
            ratios[k] = atCost[k] ? costRatio(tasks[size_t(unforced[k])]) : ratio;
    }
    return ratios;
}

// The forced prices lie under the calculation and no unforced leaf has a
// selling value to take the difference: the prices stay as computed, and the
// user hears of it once for a difference, not again while it stays the same
// nor twice within one calculation.
void reportFailedCompensation(RollupRun &run, double gap)
{
    const std::optional<double> before = run.state.uncompensatedGap;
    run.state.uncompensatedGap = gap;
    if (run.state.NoMoreMessage || (before && *before == gap))
        return;
    if (!run.state.NoMessageAtAll)
        run.addMessage({{kMsgCompensationFailed, kMsgCompensationReason, kMsgCompensationHint},
                        msg(kMsgCompensationFailed) + QStringLiteral("\n\n") + msg(kMsgCompensationReason)
                            + QLatin1Char('\n') + msg(kMsgCompensationHint),
                        MessageIcon::Critical,
                        0});
    run.result.failureReported = true;
    if (run.state.FromCalculGlobal || run.state.FromCalculPR)
        run.state.NoMoreMessage = true;
}

// The sums of the rounding pass for one parent.
struct RoundedSums
{
    double selling = 0, forcedSelling = 0, afterCoeffs = 0;

    void add(const RollupRun &run, const TaskPrices &task)
    {
        selling += run.settings.ForcedPriceHasToBeCompensated ? task.forcedSellingTotalPrice : task.sellingTotalPrice;
        if (run.billMode)
            afterCoeffs += task.pvAfterCoeffs;
        forcedSelling += task.forcedSellingTotalPrice;
    }
};

// A typed selling price is rounded as typed; a computed one keeps its cost.
void roundLeaf(RollupRun &run, int index)
{
    TaskPrices &task = run.tasks[size_t(index)];
    const int decimals = run.sellingDecimals;
    const double quantity = task.quantity.value_or(0);
    const double cost = unitCost(task);
    task.sellingPricePerUnit = roundedKeepingCost(task.sellingPricePerUnit, cost, decimals);
    task.forcedSellingPricePerUnit = task.forcedMode ? RoundValue(task.forcedSellingPricePerUnit, decimals)
                                                     : roundedKeepingCost(task.forcedSellingPricePerUnit, cost, decimals);
    run.assign(task.sellingTotalPrice, quantity * task.sellingPricePerUnit);
    run.assign(task.forcedSellingTotalPrice, quantity * task.forcedSellingPricePerUnit);
    // The compensation set this leaf's margin rate from its price: the Coef.
    // column shows what the rounded price gives.
    if (run.compensated(index))
        run.assignSingle(task.coeff, marginOf(task.sellingTotalPrice, task.totalPrice));
    if (run.billMode)
        run.assign(task.pvAfterCoeffs,
                   RoundValue(quantity * RoundValue(run.valueAfterCoeffs(task.sellingPricePerUnit, task), decimals),
                              decimals));
}

// Parents are never rounded themselves: their prices are sums of rounded
// leaf prices times their quantity.
void writeRoundedParent(RollupRun &run, TaskPrices &task, const RoundedSums &sums)
{
    const double quantity = task.quantity.value_or(0);
    task.sellingPricePerUnit = sums.selling;
    if (run.billMode)
        task.pvAfterCoeffs = quantity * RoundValue(sums.afterCoeffs, run.sellingDecimals);
    task.forcedSellingPricePerUnit = sums.forcedSelling;
    task.sellingTotalPrice = quantity * task.sellingPricePerUnit;
    task.forcedSellingTotalPrice = quantity * task.forcedSellingPricePerUnit;
    run.assignSingle(task.coeff, marginOf(task.sellingTotalPrice, task.totalPrice));
    float forcedCoeff = 0;
    if (run.assignSingle(forcedCoeff, marginOf(task.forcedSellingTotalPrice, task.forcedTotalPrice.value_or(0))))
        task.forcedCoeff = forcedCoeff;
}

} // namespace

int normalizedArrondiWord(int ArrondiWord) { return ArrondiWord < 1 ? 1 : ArrondiWord; }

int sellingPriceDecimals(int ArrondiWord)
{
    const int word = normalizedArrondiWord(ArrondiWord);
    return word <= kLastRoundingWord ? kSellingDecimals[word - 1] : 0;
}

bool sellingPricesAreRounded(int ArrondiWord)
{
    const int word = normalizedArrondiWord(ArrondiWord);
    return word <= kLastRoundingWord;
}

int GetNbDecRoundedQtyInBordereau(int RoundedQtyInBordereau)
{
    if (RoundedQtyInBordereau < 0 || RoundedQtyInBordereau >= int(std::size(kQuantityDecimals)))
        return kDefaultQuantityDecimals;
    return kQuantityDecimals[RoundedQtyInBordereau];
}

double roundHalfEvenTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return roundHalfEven(value * scale) / scale;
}

std::optional<double> shapedQuantity(std::optional<double> quantity, int decimals)
{
    if (!quantity)
        return 1.0;
    const double rounded = roundHalfEvenTo(*quantity, decimals);
    if (rounded == *quantity || fourDecimals(rounded) == fourDecimals(*quantity))
        return std::nullopt;
    return fourDecimals(rounded).toDouble();
}

/* Finishing steps of the roll-up */

bool CompensateForcedPrices(RollupRun &run)
{
    std::vector<TaskPrices> &tasks = run.tasks;
    const int last = run.shape.lastIndex();
    bool forcedLeafFound = false;
    for (int i = last; i >= 0 && !forcedLeafFound; --i)
        forcedLeafFound = tasks[i].isAMinute && countsAsForced(tasks[i]);
    if (!forcedLeafFound) {
        run.state.uncompensatedGap.reset();
        run.state.compensatedGap.reset();
        return false;
    }
    // An estimate whose tasks have no computed selling price at all (no
    // minute cost, as in a new estimate priced by typing) has no total to
    // hold: its forced prices are its prices, with nothing to spread and
    // nothing out of date.
    if (tasks[0].sellingTotalPrice == 0) {
        run.state.uncompensatedGap.reset();
        run.state.compensatedGap.reset();
        return true;
    }

    // The selling value the unforced leaves bring into the whole estimate.
    std::vector<int> unforced;
    double sum = 0;
    for (int i = last; i >= 0; --i) {
        const TaskPrices &task = tasks[i];
        if (!countsAsUnforcedLeaf(task))
            continue;
        unforced.push_back(i);
        run.assign(sum, sum + valueInEstimate(task));
    }
    const TaskPrices &root = tasks[0];
    // What the unforced leaves must give up (positive) or take on (negative)
    // for the estimate's total to stay the one its calculation gives.
    const double gap = root.forcedSellingTotalPrice - root.sellingTotalPrice;
    if (sum == 0) {
        // Forced prices above the calculation with nothing to take from:
        // they are the estimate's prices as typed. Below it, the difference
        // has nowhere to go: the user is told once.
        if (gap < 0)
            reportFailedCompensation(run, gap);
        else
            run.state.uncompensatedGap.reset();
        run.state.compensatedGap.reset();
        return true;
    }
    run.state.uncompensatedGap.reset();
    float ratio = 1;
    if (!run.assignSingle(ratio, (sum - gap) / sum))
        return true;
    // Each unforced leaf keeps at least its cost: what a leaf cannot give up
    // is spread over the others, and what none can give up stays in the
    // estimate's total, over the calculation by what the forced prices add.
    const std::vector<double> ratios = compensationRatios(tasks, unforced, sum - gap, ratio);
    RollupRun::Compensation done;
    done.gap = gap;
    done.moved.assign(tasks.size(), 0);
    double reached = 0;
    // Told in the tree's order: `unforced` runs from the last task back.
    for (size_t k = unforced.size(); k-- > 0;) {
        const TaskPrices &task = tasks[size_t(unforced[k])];
        reached += ratios[k] * valueInEstimate(task);
        if (ratios[k] == 1 || task.sellingTotalPrice == 0)
            continue;
        if (ratios[k] == costRatio(task))
            ++done.heldAtCost;
        done.leaves.push_back(unforced[k]);
        done.sellingBefore.push_back(task.sellingTotalPrice);
        done.moved[size_t(unforced[k])] = 1;
    }
    for (size_t k = 0; k < unforced.size(); ++k) {
        TaskPrices &task = tasks[size_t(unforced[k])];
        run.assign(task.sellingPricePerUnit, ratios[k] * task.sellingPricePerUnit);
        run.assign(task.sellingTotalPrice, ratios[k] * task.sellingTotalPrice);
        run.assignSingle(task.coeff, marginOf(task.sellingTotalPrice, task.totalPrice));
    }
    done.leftInTotal = reached - (sum - gap);
    run.compensation = std::move(done);
    for (int i = last; i >= 0; --i) {
        TaskPrices &task = tasks[i];
        if (task.isAMinute)
            continue;
        task.forcedCoeff = task.coeff;
        task.forcedPricePerUnit = task.pricePerUnit;
        task.forcedTotalPrice = task.totalPrice;
        task.forcedSellingPricePerUnit = task.sellingPricePerUnit;
        task.forcedSellingTotalPrice = task.sellingTotalPrice;
    }
    return true;
}

void copyComputedSellingPrices(RollupRun &run, const std::vector<int> &indexes)
{
    for (int i : indexes) {
        TaskPrices &task = run.tasks[i];
        if (task.forcedMode)
            continue;
        task.forcedSellingPricePerUnit = task.sellingPricePerUnit;
        task.forcedSellingTotalPrice = task.sellingTotalPrice;
    }
}

// The level walk of the roll-up again: leaves of level n rounded, every
// record of level n summed into the group's parent.
void RoundSellingPrices(RollupRun &run)
{
    const int last = run.shape.lastIndex();
    for (int n = kMaxTaskLevel; n >= 2; --n) {
        RoundedSums sums;
        bool inGroup = false;
        for (int i = last; i >= 0; --i) {
            const int level = run.shape.levels[i];
            if (!inGroup) {
                sums = RoundedSums();
                if (level < n)
                    continue;
                inGroup = true;
            }
            if (level > n)
                continue;
            TaskPrices &task = run.tasks[i];
            if (level == n) {
                if (task.isAMinute)
                    roundLeaf(run, i);
                sums.add(run, task);
                continue;
            }
            writeRoundedParent(run, task, sums);
            inGroup = false;
        }
    }
}

namespace {

// A parent's rounded sums written again from its children.
void roundParent(RollupRun &run, int parent)
{
    RoundedSums sums;
    const std::vector<int> &children = run.shape.children[parent];
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        sums.add(run, run.tasks[*child]);
    writeRoundedParent(run, run.tasks[parent], sums);
}

} // namespace

void roundSellingPricesOfTasks(RollupRun &run, int first, int count, int parent)
{
    for (int index = first + count - 1; index >= first; --index) {
        if (run.shape.hasChildren[index])
            roundParent(run, index);
        else if (run.tasks[index].isAMinute && run.shape.levels[index] >= 2)
            roundLeaf(run, index);
    }
    for (; parent >= 0; parent = run.shape.parents[parent])
        roundParent(run, parent);
}

void applyRootCoefficients(RollupRun &run)
{
    if (run.tasks.empty() || !run.billMode || !(run.settings.EnvirWord & kRootCoefficientsForTotalBit))
        return;
    TaskPrices &root = run.tasks[0];
    root.pvAfterCoeffs = RoundValue(run.valueAfterCoeffs(root.sellingTotalPrice, root), run.sellingDecimals);
}

void reportCompensation(RollupRun &run)
{
    if (!run.compensation || run.compensation->leaves.empty()) {
        run.state.compensatedGap.reset();
        return;
    }
    const RollupRun::Compensation &done = *run.compensation;
    const std::optional<double> before = run.state.compensatedGap;
    run.state.compensatedGap = done.gap;
    if (run.state.NoMessageAtAll || (before && std::abs(*before - done.gap) < 0.005))
        return;
    QString text = msg(done.gap > 0 ? kMsgGapTaken : kMsgGapGiven).arg(figureText(std::abs(done.gap), 2));
    const int listed = std::min(int(done.leaves.size()), kListedTasks);
    for (int k = 0; k < listed; ++k) {
        const TaskPrices &task = run.tasks[size_t(done.leaves[size_t(k)])];
        text += QLatin1Char('\n')
                + msg(kMsgTaskCoefficient)
                      .arg(task.label.trimmed(),
                           figureText(coefficientOf(done.sellingBefore[size_t(k)], task.totalPrice), 4),
                           figureText(coefficientOf(task.sellingTotalPrice, task.totalPrice), 4));
    }
    if (int(done.leaves.size()) > listed)
        text += QLatin1Char('\n') + msg(kMsgMoreTasks).arg(int(done.leaves.size()) - listed);
    if (done.heldAtCost > 0 && done.leftInTotal > 0.005)
        text += QStringLiteral("\n\n") + msg(kMsgHeldAtCost).arg(done.heldAtCost).arg(figureText(done.leftInTotal, 2));
    run.addMessage({{done.gap > 0 ? kMsgGapTaken : kMsgGapGiven},
                    text,
                    MessageIcon::Information,
                    kMsgCompensationTitle});
}

} // namespace kz
