/*
 * Computes how much of each task enters the whole estimate, and turns a selling price into a bill
 * price through rounded coefficients. For the quantities, the tasks are put in row order, then one
 * walk multiplies each quantity by those of its ancestors; options are marked next, and link
 * groups are gathered last, as they sum the results of the walk. Flags in the run state decide
 * whether a call does anything and whether options are marked. The same templates serve a plain
 * run and a watched one, in which the caller learns of a task before it is written.
 */
#include "coefficient_chain.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/estimatefile/task_codes.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace kz {

namespace {

// Decimals of a coefficient step by SharedRoundedMinute 0 to 4.
constexpr int kStepDecimals[] = {2, 1, 0, -1, -2};
// Whole units, used when the setting falls outside the table.
constexpr int kDefaultStepDecimals = 0;

constexpr int kMsgLinkNotMaster = 7648, kMsgLinkNotMasterHint = 7649, kMsgLinkNotMasterTitle = 7650;
const char kLinkNotMasterText[] = " est assimilé à un lien et non à une minute !";

// What the walk needs of the tree, in row order (positions).
struct RowOrder
{
    std::vector<int> rows;          // task indexes by position
    std::vector<int> levels;        // by task index
    std::vector<char> hasChildren;  // by task index
};

// Finds the parents from the vector's own order, which must be code order, and the walking order
// from the positions. The two can differ while positions wait to be renumbered.
RowOrder rowOrderOf(const std::vector<TaskPrices> &tasks, const std::vector<int> *levels)
{
    RowOrder order;
    const int count = int(tasks.size());
    order.rows.resize(count);
    order.levels.resize(count);
    order.hasChildren.assign(count, 0);
    // A level list of another length cannot match the tasks, so it is dropped and the codes are
    // read instead.
    if (levels && int(levels->size()) != count)
        levels = nullptr;
    for (int i = 0; i < count; ++i) {
        order.rows[i] = i;
        const int known = levels ? (*levels)[size_t(i)] : 0;
        // A given level is used as it stands, without the bound put on a level read from the code.
        // It must not exceed kMaxTaskLevel, because it indexes the arrays of LevelProducts.
        order.levels[i] = known > 0 ? known : qBound(1, ReturnIndent(tasks[i].code), kMaxTaskLevel);
        // In code order a parent is directly followed by its first child, so a deeper level on the
        // next task is enough to tell.
        if (i > 0 && order.levels[i] > order.levels[i - 1])
            order.hasChildren[i - 1] = 1;
    }
    // Tasks on the same position are ordered by code, which keeps the result definite.
    const auto byPosition = [&tasks](int a, int b) {
        return tasks[a].position != tasks[b].position ? tasks[a].position < tasks[b].position
                                                      : tasks[a].code < tasks[b].code;
    };
    // The tasks come in a few runs in order at most: a branch put in stands
    // at its positions while those of the tasks after it wait to be
    // renumbered. The runs are merged one after the other; more of them are
    // sorted.
    constexpr std::size_t kMostRuns = 8;
    // A run starts wherever a task stands before its predecessor: positions 1, 2, 5, 6, 3, 4 give
    // starts 0 and 4. The search stops once it has found more starts than can be merged.
    std::vector<std::size_t> runStarts{0};
    for (std::size_t i = 1; i < order.rows.size() && runStarts.size() <= kMostRuns; ++i)
        if (byPosition(order.rows[i], order.rows[i - 1]))
            runStarts.push_back(i);
    const auto begin = order.rows.begin();
    if (runStarts.size() > kMostRuns) {
        std::sort(begin, order.rows.end(), byPosition);
    } else {
        // Everything before start k is already in order, so each step merges that part with the
        // next run, which ends at the following start or at the end of the list.
        for (std::size_t k = 1; k < runStarts.size(); ++k) {
            const std::size_t end = k + 1 < runStarts.size() ? runStarts[k + 1] : order.rows.size();
            std::inplace_merge(begin, begin + std::ptrdiff_t(runStarts[k]), begin + std::ptrdiff_t(end), byPosition);
        }
    }
    return order;
}

// How the recall writes a task: at once when no one watches; watched, the
// watch told of the task first, and the internal quantities written only
// where they change.
struct PlainWrites
{
    static constexpr bool watched = false;
    void touch(int) const {}
};

struct WatchedWrites
{
    static constexpr bool watched = true;
    const RecallWatch &watch;
    void touch(int index) const { watch(index); }
};

// Compares bits, not values: 0.0 and -0.0 count as different, while a NaN equals the same NaN. A
// value is thus left unwritten only if writing it would change nothing.
bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameBits(const std::optional<double> &a, double b)
{
    // An empty value never matches, so it is written even when the new value is 0.
    return a && sameBits(*a, b);
}

void unlink(TaskPrices &task)
{
    task.bordText02 = QLatin1String("");
    task.bordText01 = QLatin1String("");
    task.bordValues[0] = 0.0;
}

// Group numbers index vectors of kMaxLinkGroup + 1 entries in repairLinks, so a number outside
// this range must be left out there.
bool inGroupRange(int group) { return group >= 1 && group <= kMaxLinkGroup; }

// Holds, for each level, the figures of the last parent met there. This works because the walk
// meets a parent before its children; entries at or below the current level may belong to an
// earlier branch and are not read.
struct LevelProducts
{
    std::array<double, kMaxTaskLevel + 1> quantities{};
    std::array<double, kMaxTaskLevel + 1> optionFactors{};

    double quantityAbove(int level) const
    {
        // The product stops above `level`: under parents of 2 and 3, a task on level 3 gets 6, and
        // on level 1 the empty product is 1.
        double product = 1;
        for (int k = 1; k < level; ++k)
            product *= quantities[k];
        return product;
    }
    double optionFactorAbove(int level) const
    {
        double product = 1;
        for (int k = 1; k < level; ++k)
            product *= optionFactors[k];
        return product;
    }
};

template <class Writes>
void setInternalQuantities(std::vector<TaskPrices> &tasks, const RowOrder &order, bool optionQuantities, bool billMode,
                           const Writes &writes)
{
    LevelProducts products;
    for (int i : order.rows) {
        TaskPrices &task = tasks[i];
        const int level = order.levels[i];
        const double quantity = task.quantity.value_or(0);
        if (order.hasChildren[i]) {
            products.quantities[level] = quantity;
            // Under a parent in option mode 0 or 1 the option factor is 1, so its quantity does
            // not carry into the option quantities below it.
            products.optionFactors[level] = task.optionMode != 0 && task.optionMode != 1 ? quantity : 1;
        }
        double internal = products.quantityAbove(level);
        // With 6 from the ancestors and a quantity of 4, a task enters as 24, but as 6 when it is
        // given by total, where its own quantity only decides between all and nothing.
        if (!task.byTotal)
            internal *= quantity;
        else if (quantity == 0)
            internal = 0;
        const auto optionQuantityOf = [&] {
            double optionQuantity = products.optionFactorAbove(level);
            // A task in option mode 1 keeps the product above it, without its own quantity, even
            // if that quantity is 0.
            if (!task.byTotal && task.optionMode != 1)
                optionQuantity *= quantity;
            else if (task.byTotal && quantity == 0)
                optionQuantity = 0;
            return optionQuantity;
        };
        // All values are worked out before the first write, so that a task whose values would stay
        // the same is skipped without telling the watch.
        if constexpr (Writes::watched) {
            const double optionQuantity = optionQuantities ? optionQuantityOf() : 0;
            if (sameBits(task.internalQuantity, internal) && (billMode || sameBits(task.bordValues[1], internal))
                && (!optionQuantities || sameBits(task.bordValues[4], optionQuantity)))
                continue;
            writes.touch(i);
            task.internalQuantity = internal;
            // In bill mode bordValues hold the price coefficients, so the copy must not overwrite
            // one of them.
            if (!billMode)
                task.bordValues[1] = internal;
            if (optionQuantities)
                task.bordValues[4] = optionQuantity;
        } else {
            task.internalQuantity = internal;
            if (!billMode)
                task.bordValues[1] = internal;
            if (optionQuantities)
                task.bordValues[4] = optionQuantityOf();
        }
    }
}

// An option with sub-tasks counts 0 in the estimate; everything under it is
// marked as inside an option.
template <class Writes>
void markOptions(std::vector<TaskPrices> &tasks, const RowOrder &order, const Writes &writes)
{
    // Starts at the second row: the root is never taken for an option.
    for (size_t row = 1; row < order.rows.size(); ++row) {
        TaskPrices &task = tasks[order.rows[row]];
        if (task.position >= kFirstBufferedPosition)
            continue;
        if ((task.optionMode != 1 && task.optionMode != 3) || !order.hasChildren[order.rows[row]])
            continue;
        writes.touch(order.rows[row]);
        task.optionMode = 1;
        task.quantity = 0.0;
        // A code has two characters per level, so a task on level 3 is followed by all the rows
        // that share its first 6 characters.
        const QString prefix = task.code.left(2 * order.levels[order.rows[row]]);
        while (row + 1 < order.rows.size() && tasks[order.rows[row + 1]].code.startsWith(prefix)) {
            // Moves the outer loop along as well. A nested option is therefore marked 3 like the
            // rest of the branch, and its quantity is left alone.
            ++row;
            writes.touch(order.rows[row]);
            tasks[order.rows[row]].optionMode = 3;
        }
    }
}

RollupMessage linkNotMasterWarning(const TaskPrices &task)
{
    return {{kMsgLinkNotMaster, kMsgLinkNotMasterHint},
            msg(kMsgLinkNotMaster) + task.label + QStringLiteral(" / ") + task.thirdLines
                + QString::fromUtf8(kLinkNotMasterText) + QStringLiteral("\n\n") + msg(kMsgLinkNotMasterHint),
            MessageIcon::Exclamation,
            kMsgLinkNotMasterTitle};
}

// A link group's work counts once, on its master, for the sum of its
// members' internal quantities; a group must start with its master and keep
// two members at least.
template <class Writes>
QList<RollupMessage> repairLinks(std::vector<TaskPrices> &tasks, const RowOrder &order, const Writes &writes)
{
    // Works in two passes because the sum of a group is known only after its last member. Members
    // of 4, 6 and 5 leave 15 on the master and 0 on the others.
    QList<RollupMessage> warnings;
    std::vector<int> members(kMaxLinkGroup + 1, 0);
    std::vector<double> sums(kMaxLinkGroup + 1, 0);
    for (int i : order.rows) {
        TaskPrices &task = tasks[i];
        if (order.hasChildren[i]) {
            // A task with children cannot be linked, so its mark is removed before the groups are
            // counted.
            if (task.bordText02 == kLinkedMark) {
                writes.touch(i);
                unlink(task);
            }
            continue;
        }
        if (!isLinkedTask(task) || !inGroupRange(linkGroupOf(task)))
            continue;
        writes.touch(i);
        const int group = linkGroupOf(task);
        // The first member met in row order has to be the master. If it names another task, the
        // user is warned and it becomes its own master.
        if (members[group] == 0 && task.bordText01 != task.code) {
            warnings.append(linkNotMasterWarning(task));
            task.bordText01 = task.code;
        }
        // The quantity must be added before it is cleared two lines below.
        sums[group] += task.internalQuantity;
        ++members[group];
        task.internalQuantity = 0;
    }
    for (int i : order.rows) {
        TaskPrices &task = tasks[i];
        if (!isLinkedTask(task) || !inGroupRange(linkGroupOf(task)))
            continue;
        const int group = linkGroupOf(task);
        if (task.code == task.bordText01 && members[group] > 1) {
            writes.touch(i);
            task.internalQuantity = sums[group];
        } else if (members[group] == 1) {
            writes.touch(i);
            unlink(task);
        }
    }
    return warnings;
}

template <class Writes>
QList<RollupMessage> recallInOrder(std::vector<TaskPrices> &tasks, const RowOrder &order, bool optionQuantities,
                                   bool billCoefficientMode, RollupRunState &state, const Writes &writes)
{
    TaskPrices &root = tasks[order.rows.front()];
    // A root without children has no ancestors to multiply by, so its quantity is taken directly,
    // with an empty one counting as 0.
    if (!order.hasChildren[order.rows.front()]) {
        writes.touch(order.rows.front());
        root.internalQuantity = root.quantity.value_or(0);
        if (!billCoefficientMode)
            root.bordValues[1] = root.internalQuantity;
        if (optionQuantities)
            root.bordValues[4] = 1.0;
        root.optionMode = 0;
    } else {
        setInternalQuantities(tasks, order, optionQuantities, billCoefficientMode, writes);
        // Marking happens during a calculation and once per run state, until SetOptionsOk is
        // cleared. It follows the walk, so the 0 it gives an option does not enter the internal
        // quantities of this call.
        if ((state.FromCalculGlobal || state.FromCalculPR) && !state.SetOptionsOk) {
            markOptions(tasks, order, writes);
            state.SetOptionsOk = true;
        }
    }
    // Links use the same bord fields as the coefficients, and unlink would wipe the first one, so
    // bill mode leaves them alone.
    if (!billCoefficientMode)
        return repairLinks(tasks, order, writes);
    return {};
}

} // namespace

int coefficientStepDecimals(int SharedRoundedMinute)
{
    if (SharedRoundedMinute < 0 || SharedRoundedMinute >= int(std::size(kStepDecimals)))
        return kDefaultStepDecimals;
    return kStepDecimals[SharedRoundedMinute];
}

// Rounding at each step can change the result. With whole units, 13 * 1.1 gives 14.3, so 14, and
// 14 * 1.1 gives 15.4, so 15; a single rounding of 15.73 would give 16. The price is rounded even
// when all coefficients are empty.
double GetValueAfterCoeffs(double OriginalPrice, const TaskPrices &task, int SharedRoundedMinute)
{
    const int decimals = coefficientStepDecimals(SharedRoundedMinute);
    double value = OriginalPrice;
    for (const std::optional<double> &coefficient : task.bordValues) {
        const double factor = coefficient && *coefficient != 0 ? *coefficient : 1.0;
        value = RoundValue(value * factor, decimals);
    }
    return value;
}

QList<RollupMessage> RecallInternalQuantities(std::vector<TaskPrices> &tasks, bool UpdateOptionsQuantities,
                                              bool billCoefficientMode, RollupRunState &state,
                                              const std::vector<int> *levels, const RecallWatch *watch)
{
    // A request that serves once: the flag is cleared as it is used. Bill mode writes no option
    // quantities anyway, so dropping the request lets the test below return early when the
    // quantities are up to date.
    if (state.ThirdEnvirWordOptionQuantities && billCoefficientMode) {
        state.ThirdEnvirWordOptionQuantities = false;
        UpdateOptionsQuantities = false;
    }
    if (state.InternalQTIsOk && !UpdateOptionsQuantities)
        return {};
    const bool optionQuantities = UpdateOptionsQuantities && !billCoefficientMode;
    QList<RollupMessage> warnings;
    if (!tasks.empty()) {
        const RowOrder order = rowOrderOf(tasks, levels);
        if (watch)
            warnings = recallInOrder(tasks, order, optionQuantities, billCoefficientMode, state, WatchedWrites{*watch});
        else
            warnings = recallInOrder(tasks, order, optionQuantities, billCoefficientMode, state, PlainWrites{});
    }
    // Set for an empty list too. Whoever changes a quantity, a level or a link must clear this
    // flag, or the next call without option quantities returns the old figures.
    state.InternalQTIsOk = true;
    return warnings;
}

} // namespace kz
