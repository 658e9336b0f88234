#include "rollup_p.h"

#include "coefficient_chain.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/estimatefile/task_codes.h"
#include "price_rounding.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>
#include <unordered_map>
#include <utility>

// Invariants of a run:
// - every task is computed after all its descendants: the walk takes the
//   levels from 8 up to 2, each from the last task backward, and a parent's
//   unit prices are written from the sums of the group of its children just
//   walked; the root is computed last;
// - link masters are computed before the walk, so that every follower copies
//   a computed master, whatever their places in the tree;
// - a task computed twice with the same inputs gives the same prices (the walk
//   recomputes selling prices from costs and rates, never from the last
//   run's), which is what lets one changed leaf be rolled up alone.

namespace kz {

namespace {

constexpr int kMarginBound = 95;
// The global margin rate reaches every task as text with seven decimals.
constexpr int kGlobalCoeffDecimals = 7;

/* Messages */
constexpr int kMsgQuantitiesCorrected = 4216;
constexpr int kMsgGroupLimit = 7160, kMsgGroupLimitHint = 7161, kMsgGroupLimitTitle = 7162;
constexpr int kMsgOptionQuantity = 4240, kMsgOptionQuantityEnd = 4840, kMsgOptionQuantityTitle = 995;
constexpr int kMsgParentsSetToOne = 2070, kMsgParentsSetToOneHint = 6014, kMsgParentsSetToOneTitle = 5577;
constexpr int kMsgOverflow = 4411, kMsgOverflowHint = 6679;
constexpr int kMsgFailure = 6580, kMsgFailureHint = 2560, kMsgErrorNumber = 2538;

// The system's texts of the failures other than an overflow.
constexpr struct { int number; const char *text; } kFailureTexts[] = {
    {kFailureDivisionByZero, "Division par zéro"},
};

QString failureText(int number)
{
    for (const auto &entry : kFailureTexts) {
        if (entry.number == number)
            return QString::fromUtf8(entry.text);
    }
    return QString();
}

QString sixDigits(int number) { return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')); }

float boundedMargin(float rate) { return qBound(float(-kMarginBound), rate, float(kMarginBound)); }

double globalCoefficient(double coeffMajor)
{
    return QString::number(coeffMajor, 'f', kGlobalCoeffDecimals).toDouble();
}

} // namespace

/* Tree shape */

void ParentSums::add(const TaskShare &share)
{
    cost += share.cost;
    forcedCost += share.forcedCost;
    selling += share.selling;
    forcedSelling += share.forcedSelling;
    afterCoeffs += share.afterCoeffs;
    stale = stale || share.stale;
    forced = forced || share.forced;
}

TaskTreeShape TaskTreeShape::of(const std::vector<TaskPrices> &tasks)
{
    TaskTreeShape shape;
    const int count = int(tasks.size());
    shape.levels.resize(count);
    shape.hasChildren.assign(count, 0);
    shape.parents.assign(count, -1);
    shape.children.resize(count);
    std::array<int, kMaxTaskLevel + 2> latestOfLevel;
    latestOfLevel.fill(-1);
    for (int i = 0; i < count; ++i) {
        const int level = qBound(1, ReturnIndent(tasks[i].code), kMaxTaskLevel);
        shape.levels[i] = level;
        for (int above = level - 1; above >= 1 && shape.parents[i] < 0; --above)
            shape.parents[i] = latestOfLevel[above];
        // Only tasks at or above the new level can be parents of later tasks.
        for (int below = level; below <= kMaxTaskLevel; ++below)
            latestOfLevel[below] = -1;
        latestOfLevel[level] = i;
        const int parent = shape.parents[i];
        if (parent >= 0) {
            shape.children[parent].push_back(i);
            shape.hasChildren[parent] = 1;
            shape.wellFormed = shape.wellFormed && shape.levels[parent] == level - 1;
        } else {
            shape.wellFormed = shape.wellFormed && i == 0 && level == 1;
        }
    }
    return shape;
}

bool TaskTreeShape::eraseBranch(int first, int count)
{
    const int size = int(levels.size());
    if (!wellFormed || first <= 0 || count <= 0 || first + count > size)
        return false;
    // One whole branch: its root and every task after it deeper than it.
    const int level = levels[size_t(first)];
    for (int i = first + 1; i < first + count; ++i)
        if (levels[size_t(i)] <= level)
            return false;
    if (first + count < size && levels[size_t(first + count)] > level)
        return false;
    // The tasks after the branch keep their parents (none of them is in the
    // branch, which ends before a task of its root's level or above), one
    // place earlier when after it; so do their children.
    const int parent = parents[size_t(first)];
    const auto renumber = [first, count](int &index) {
        if (index >= first + count)
            index -= count;
    };
    levels.erase(levels.begin() + first, levels.begin() + first + count);
    hasChildren.erase(hasChildren.begin() + first, hasChildren.begin() + first + count);
    parents.erase(parents.begin() + first, parents.begin() + first + count);
    children.erase(children.begin() + first, children.begin() + first + count);
    // Only the tasks after the branch have parents after it.
    for (auto p = parents.begin() + first; p != parents.end(); ++p)
        renumber(*p);
    if (parent >= 0) {
        std::vector<int> &siblings = children[size_t(parent)];
        if (const auto root = std::find(siblings.begin(), siblings.end(), first); root != siblings.end())
            siblings.erase(root);
        hasChildren[size_t(parent)] = siblings.empty() ? 0 : 1;
    }
    // The children after the branch are those of the tasks after it and of
    // the branch's ancestors (a task's sub-tasks follow it together): the
    // lists of the tasks before it, but its ancestors', are left unread.
    for (int above = parent; above >= 0; above = parents[size_t(above)])
        for (int &child : children[size_t(above)])
            renumber(child);
    for (auto list = children.begin() + first; list != children.end(); ++list)
        for (int &child : *list)
            renumber(child);
    return true;
}

bool TaskTreeShape::insertBranch(int first, const std::vector<int> &added)
{
    const int size = int(levels.size());
    const int count = int(added.size());
    if (!wellFormed || first <= 0 || first > size || count == 0)
        return false;
    // One whole branch, put before a task of its root's level or above.
    const int level = added.front();
    for (int k = 1; k < count; ++k)
        if (added[size_t(k)] <= level)
            return false;
    if (first < size && levels[size_t(first)] > level)
        return false;
    // Its root's parent: the nearest task before it of a lower level, one
    // level up; each of its other tasks' the nearest of a lower level in it.
    int parent = first - 1;
    while (parent >= 0 && levels[size_t(parent)] >= level)
        --parent;
    if (parent < 0 || levels[size_t(parent)] != level - 1)
        return false;
    std::vector<int> branchParents(size_t(count), parent);
    for (int k = 1; k < count; ++k) {
        int above = k - 1;
        while (added[size_t(above)] >= added[size_t(k)])
            --above;
        if (added[size_t(above)] != added[size_t(k)] - 1)
            return false;
        branchParents[size_t(k)] = first + above;
    }
    // The tasks after it keep their parents (it ends before a task of its
    // root's level or above), renumbered; so do their children.
    const auto renumber = [first, count](int &index) {
        if (index >= first)
            index += count;
    };
    // Only the tasks after it have parents after it; the children after it
    // are those of the tasks after it and of its root's ancestors (a task's
    // sub-tasks follow it together).
    for (auto p = parents.begin() + first; p != parents.end(); ++p)
        renumber(*p);
    for (int above = parent; above >= 0; above = parents[size_t(above)])
        for (int &child : children[size_t(above)])
            renumber(child);
    for (auto list = children.begin() + first; list != children.end(); ++list)
        for (int &child : *list)
            renumber(child);
    levels.insert(levels.begin() + first, added.begin(), added.end());
    hasChildren.insert(hasChildren.begin() + first, size_t(count), 0);
    parents.insert(parents.begin() + first, branchParents.begin(), branchParents.end());
    children.insert(children.begin() + first, size_t(count), std::vector<int>());
    std::vector<int> &siblings = children[size_t(parent)];
    siblings.insert(std::lower_bound(siblings.begin(), siblings.end(), first), first);
    hasChildren[size_t(parent)] = 1;
    for (int k = 1; k < count; ++k) {
        children[size_t(branchParents[size_t(k)])].push_back(first + k);
        hasChildren[size_t(branchParents[size_t(k)])] = 1;
    }
    return true;
}

/* One run: failures and guarded assignments */

RollupRun::RollupRun(std::vector<TaskPrices> &tasks, const std::vector<TaskKindCosts> &kindCosts,
                     const TaskTreeShape &shape, const RollupSettings &settings, RollupRunState &state,
                     RollupResult &result)
    : tasks(tasks), kindCosts(kindCosts), shape(shape), settings(settings), state(state), result(result),
      sellingDecimals(sellingPriceDecimals(settings.ArrondiWord)), billMode(settings.billCoefficientMode())
{
}

void RollupRun::fail(int failureNumber)
{
    m_failed = true;
    if (m_failureReported)
        return;
    m_failureReported = true;
    if (state.NoMoreMessage)
        return;
    if (!state.NoMessageAtAll) {
        RollupMessage message;
        message.icon = MessageIcon::Critical;
        if (failureNumber == kFailureOverflow) {
            message.numbers = {kMsgOverflow, kMsgOverflowHint, kMsgErrorNumber};
            message.text = msg(kMsgOverflow) + QLatin1Char('\n') + msg(kMsgOverflowHint) + QStringLiteral("\n\n")
                + msg(kMsgErrorNumber) + sixDigits(failureNumber);
        } else {
            message.numbers = {kMsgFailure, kMsgFailureHint, kMsgErrorNumber};
            message.text = msg(kMsgFailure) + QLatin1Char('\n') + msg(kMsgFailureHint) + QStringLiteral("\n\n")
                + msg(kMsgErrorNumber) + sixDigits(failureNumber) + QStringLiteral("  ") + failureText(failureNumber);
        }
        addMessage(message);
    }
    result.sellingPricesOutOfDate = true;
    result.failureReported = true;
    if (state.FromCalculGlobal || state.FromCalculPR)
        state.NoMoreMessage = true;
    result.exchangeValueCleared = true;
}

bool RollupRun::takeFailure()
{
    const bool failed = m_failed;
    m_failed = false;
    return failed;
}

bool RollupRun::assign(double &field, double value)
{
    if (!std::isfinite(value)) {
        fail(kFailureOverflow);
        return false;
    }
    field = value;
    return true;
}

bool RollupRun::assignSingle(float &field, double value)
{
    if (!std::isfinite(value) || std::fabs(value) > double(FLT_MAX)) {
        fail(kFailureOverflow);
        return false;
    }
    field = float(value);
    return true;
}

bool RollupRun::assignQuotient(double &field, double numerator, double denominator)
{
    if (denominator == 0) {
        fail(kFailureDivisionByZero);
        return false;
    }
    return assign(field, numerator / denominator);
}

double RollupRun::valueAfterCoeffs(double price, const TaskPrices &task) const
{
    return GetValueAfterCoeffs(price, task, settings.SharedRoundedMinute);
}

void RollupRun::addMessage(RollupMessage message)
{
    result.messages.append(std::move(message));
}

/* The roll-up */

// The tasks and what the roll-up keeps of them between runs.
struct RollupModel
{
    std::vector<TaskPrices> tasks;
    std::vector<TaskKindCosts> kindCosts;
    TaskTreeShape shape;
    // The index of each code, made when first asked for after the tasks
    // were made or a branch taken out or put in: a branch's change would
    // otherwise renumber the entries of every task after it, a walk over
    // the whole table that a delete or a paste makes for nothing.
    mutable std::optional<std::unordered_map<QString, int>> indexOfCode;
    // The share of each task in its parent's sums at the last walk, for
    // summing a parent again without walking its other children.
    std::vector<TaskShare> shares;
    // What a one-task roll-up relies on from the last run.
    bool lastRunComplete = false;
    RollupSettings lastSettings;
    std::vector<char> linkedAtLastRun; // a task unlinked since still has followers priced from it
    // A branch taken out or put in since the last run: the parent it left
    // or joined, and the tasks put in (none when it was taken out).
    struct BranchChange
    {
        int parent = -1;
        int first = 0, count = 0;
    };
    std::optional<BranchChange> branchChange;
    // A task whose inputs alone changed since a complete run (taskInputsChanged).
    std::optional<int> changedTask;
    // One flag per task: it may have changed since the journal was cleared
    // (PriceRollup::tasksChangedSinceCleared). Unknown until the first
    // clear, and while a run writes (one that throws leaves it so).
    std::vector<char> changedSinceCleared;
    bool changesUnknown = true;
    // One flag per task: it holds no NaN (a run found it equal to itself
    // as it was before the run, and nothing wrote it since). Empty when
    // not known (a run takes it while it writes the tasks).
    std::vector<char> nanFree;
    bool knowsNanFree() const { return nanFree.size() == tasks.size(); }
    // Per task, the run count (ownersCopyRuns) at which it was last made
    // what its owner's copy was (PriceRollup::holdsOwnersCopy), 0 once
    // handed out writable: a run counts one more, which ends it for every
    // task at once, instead of a walk over them all.
    std::vector<quint32> ownersCopy;
    quint32 ownersCopyRuns = 1;
    void ownersCopyWritten(int index)
    {
        if (size_t(index) < ownersCopy.size())
            ownersCopy[size_t(index)] = 0;
    }
    void ownersCopyMade(int index)
    {
        if (size_t(index) < ownersCopy.size())
            ownersCopy[size_t(index)] = ownersCopyRuns;
    }
    // The codes the shape's levels were taken from, held: a task whose code
    // still shares its characters with the one held has that code (a code
    // written is another string, and one changed in place is copied first,
    // its characters being shared).
    std::vector<QString> shapedCodes;
    // The level of each task as its code gives it, 0 where the shape may
    // no longer tell it (for RecallInternalQuantities); empty when unknown.
    std::vector<int> levelsOfCodes() const
    {
        if (!shapeHoldsCodes())
            return {};
        std::vector<int> levels(tasks.size());
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = shapedLevel(i);
        return levels;
    }
    bool shapeHoldsCodes() const { return shape.levels.size() == tasks.size() && shapedCodes.size() == tasks.size(); }
    // The shape's level of task `i` while its code is still the one the
    // shape was taken from; 0 where the shape may no longer tell it.
    int shapedLevel(size_t i) const
    {
        const bool sameCode = shapeHoldsCodes() && tasks[i].code.constData() == shapedCodes[i].constData()
                           && tasks[i].code.size() == shapedCodes[i].size();
        return sameCode ? shape.levels[i] : 0;
    }
    void shapeFromCodes()
    {
        shape = TaskTreeShape::of(tasks);
        shapedCodes.resize(tasks.size());
        for (size_t i = 0; i < tasks.size(); ++i)
            shapedCodes[i] = tasks[i].code;
    }
    void noteChanged(int index)
    {
        if (!changesUnknown)
            changedSinceCleared[size_t(index)] = 1;
    }
    void noteChanged(const std::vector<int> &indexes)
    {
        for (int index : indexes)
            noteChanged(index);
    }

    const TaskKindCosts &costsOf(int index) const;
    bool branchRollUpGivesTheSame(int index, const RollupSettings &settings, const RollupRunState &state) const;
    bool branchChangeRollUpGivesTheSame(const RollupSettings &settings, const RollupRunState &state) const;
};

struct PriceRollup::Impl : RollupModel
{
};

namespace {

const TaskKindCosts kNoKindCosts{};

// The steps of one computing run over all tasks or over one branch.
class RollupWalk
{
public:
    RollupWalk(RollupModel &model, RollupRun &run) : m_model(model), m_run(run), m_tasks(model.tasks) {}

    void shapeQuantities(int from, int to);
    void computeLinkMasters();
    void setGlobalCoefficient(int index);
    void walkLevels();
    void computeRoot();
    void checkParentQuantities();
    // Told of a task before the walk rewrites its quantity (the parents' check).
    void watchQuantityRewrites(const RecallWatch *watch) { m_watch = watch; }
    void recomputeAncestors(int parent);
    void recomputeTasks(int first, int count);
    bool quantityCorrected() const { return m_quantityCorrected; }
    bool parentQuantitiesChanged() const { return m_parentQuantitiesChanged; }
    // Followers whose per-kind costs were copied from their master.
    const std::vector<int> &kindCostsCopied() const { return m_kindCostsCopied; }

private:
    TaskShare ComputeTaskPrices(int index);
    void computeLeafLink(int index);
    void computeLeafCost(TaskPrices &task, double &unit, double &total);
    bool computeLeafSelling(TaskPrices &task, int index);
    void computeLeafMarginFromResult(TaskPrices &task, float &margin);
    void computeParentTotals(TaskPrices &task);
    TaskShare shareOf(const TaskPrices &task) const;
    void setMasterOfGroup(int group, int index)
    {
        if (m_masterOfGroup.empty())
            m_masterOfGroup.assign(kMaxLinkGroup + 1, -1);
        m_masterOfGroup[group] = index;
    }
    void writeParent(int index, const ParentSums &sums);
    void computeInto(int index, ParentSums &sums);

    RollupModel &m_model;
    RollupRun &m_run;
    std::vector<TaskPrices> &m_tasks;
    // The master of each link group met so far (LinkMasterCodes), made on
    // the first master met.
    std::vector<int> m_masterOfGroup;
    std::vector<int> m_kindCostsCopied;
    bool m_quantityCorrected = false;
    bool m_parentQuantitiesChanged = false;
    bool m_groupLimitReported = false;
    const RecallWatch *m_watch = nullptr;
    const float m_globalCoefficient = float(globalCoefficient(m_run.settings.CoeffMajor));
};

// Quantities are put in shape before any is used: Null becomes 1, and a
// quantity with more decimals than the sheet shows is rounded to them.
void RollupWalk::shapeQuantities(int from, int to)
{
    const int decimals = GetNbDecRoundedQtyInBordereau(m_run.settings.RoundedQtyInBordereau);
    for (int i = from; i <= to; ++i) {
        if (const std::optional<double> shaped = shapedQuantity(m_tasks[i].quantity, decimals)) {
            m_tasks[i].quantity = shaped;
            m_run.result.quantityRewrites.push_back(i);
            m_quantityCorrected = true;
        }
    }
}

// Masters first, so that followers met earlier in the walk copy computed prices.
void RollupWalk::computeLinkMasters()
{
    if (m_run.billMode)
        return;
    for (int i = 0; i < int(m_tasks.size()); ++i) {
        if (!isLinkMaster(m_tasks[i]))
            continue;
        const int group = linkGroupOf(m_tasks[i]);
        if (group > kMaxLinkGroup) {
            if (!m_groupLimitReported && !m_run.state.NoMessageAtAll)
                m_run.addMessage({{kMsgGroupLimit, kMsgGroupLimitHint},
                                  msg(kMsgGroupLimit) + QStringLiteral("\n\n") + msg(kMsgGroupLimitHint),
                                  MessageIcon::Information,
                                  kMsgGroupLimitTitle});
            m_groupLimitReported = true;
        } else if (group >= 1) {
            ComputeTaskPrices(i);
            setMasterOfGroup(group, i);
            m_run.takeFailure();
        }
    }
}

void RollupWalk::setGlobalCoefficient(int index)
{
    if (m_run.settings.PVMode == 0)
        m_tasks[index].coeff = m_globalCoefficient;
}

// For n = 8 down to 2, backward from the last task: a record of level n or
// deeper opens a group, deeper records are passed over, records of level n
// are computed into the sums, and the first record of a lower level is the
// group's parent.
void RollupWalk::walkLevels()
{
    const int last = m_run.shape.lastIndex();
    for (int n = kMaxTaskLevel; n >= 2; --n) {
        ParentSums sums;
        bool inGroup = false;
        for (int i = last; i >= 0; --i) {
            const int level = m_run.shape.levels[i];
            if (!inGroup) {
                sums = ParentSums();
                if (level < n)
                    continue;
                inGroup = true;
            }
            if (level > n)
                continue;
            if (level == n) {
                computeInto(i, sums);
                continue;
            }
            writeParent(i, sums);
            inGroup = false;
        }
    }
}

void RollupWalk::computeRoot()
{
    if (m_tasks.empty())
        return;
    m_model.shares[0] = ComputeTaskPrices(0);
    m_run.takeFailure();
}

// Tasks with sub-tasks must count once per unit of their parent; an option's
// quantity must be 0 (it is reported, not changed).
void RollupWalk::checkParentQuantities()
{
    if (!m_run.settings.ProhibitsQtyDiffOne || m_run.state.NoMessageAtAll)
        return;
    bool changed = false;
    for (int i = 0; i < int(m_tasks.size()); ++i) {
        // The shape first: a long estimate's leaves are not read.
        if (!m_run.shape.hasChildren[i])
            continue;
        TaskPrices &task = m_tasks[i];
        if (task.isAMinute)
            continue;
        if (task.optionMode == 1) {
            if (task.quantity && *task.quantity != 0)
                m_run.addMessage({{kMsgOptionQuantity, kMsgOptionQuantityEnd},
                                  msg(kMsgOptionQuantity) + QLatin1Char(' ') + task.label + QLatin1Char(' ')
                                      + msg(kMsgOptionQuantityEnd),
                                  MessageIcon::Critical,
                                  kMsgOptionQuantityTitle});
        } else if (!task.quantity || *task.quantity != 1) {
            if (m_watch)
                (*m_watch)(i);
            task.quantity = 1.0;
            m_run.result.quantityRewrites.push_back(i);
            changed = true;
        }
    }
    m_parentQuantitiesChanged = changed;
    if (changed)
        m_run.addMessage({{kMsgParentsSetToOne, kMsgParentsSetToOneHint},
                          msg(kMsgParentsSetToOne) + QStringLiteral("\n\n") + msg(kMsgParentsSetToOneHint),
                          MessageIcon::Exclamation,
                          kMsgParentsSetToOneTitle});
}

// The tasks `first` to first + count - 1, a whole branch, each after its
// sub-tasks: a parent is summed from the shares they leave.
void RollupWalk::recomputeTasks(int first, int count)
{
    for (int index = first + count - 1; index >= first; --index) {
        if (m_run.shape.hasChildren[index]) {
            ParentSums sums;
            const std::vector<int> &children = m_run.shape.children[index];
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                sums.add(m_model.shares[*child]);
            writeParent(index, sums);
        }
        m_model.shares[index] = ComputeTaskPrices(index);
        m_model.shares[index].stale = m_model.shares[index].stale || m_run.takeFailure();
    }
}

// `parent` and each task above it summed again from the shares their
// children left at the last walk.
void RollupWalk::recomputeAncestors(int from)
{
    for (int parent = from; parent >= 0; parent = m_run.shape.parents[parent]) {
        ParentSums sums;
        // In the walk's order, so that the sums come out to the last bit.
        const std::vector<int> &children = m_run.shape.children[parent];
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            sums.add(m_model.shares[*child]);
        writeParent(parent, sums);
        if (parent == 0) {
            computeRoot();
        } else {
            m_model.shares[parent] = ComputeTaskPrices(parent);
            m_model.shares[parent].stale = m_model.shares[parent].stale || m_run.takeFailure();
        }
    }
}

void RollupWalk::computeInto(int index, ParentSums &sums)
{
    TaskShare share = ComputeTaskPrices(index);
    share.stale = share.stale || m_run.takeFailure();
    m_model.shares[index] = share;
    sums.add(share);
}

// A parent is priced per unit at the sums of its children's totals.
void RollupWalk::writeParent(int index, const ParentSums &sums)
{
    TaskPrices &task = m_tasks[index];
    task.dataIsWrong = sums.stale;
    task.pricePerUnit = sums.cost;
    task.prDataFromMinute = sums.cost;
    task.forcedPricePerUnit = sums.forcedCost;
    task.sellingPricePerUnit = sums.selling;
    task.forcedSellingPricePerUnit = sums.forcedSelling;
    if (m_run.billMode)
        task.pvAfterCoeffs = task.quantity.value_or(0) * RoundValue(sums.afterCoeffs, m_run.sellingDecimals);
    task.byTotal = false;
    task.isAMinute = false;
    task.forcedMode = sums.forced;
}

TaskShare RollupWalk::ComputeTaskPrices(int index)
{
    TaskPrices &task = m_tasks[index];
    if (!task.isAMinute) {
        computeParentTotals(task);
    } else {
        if (!m_run.billMode)
            computeLeafLink(index);
        task.coeff = boundedMargin(task.coeff);
        if (task.forcedCoeff)
            task.forcedCoeff = boundedMargin(*task.forcedCoeff);
        float margin = task.forcedCoeff.value_or(task.coeff);
        double unit = 0, total = 0;
        computeLeafCost(task, unit, total);
        if (computeLeafSelling(task, index)) {
            computeLeafMarginFromResult(task, margin);
        }
        const double divisor = 1.0 - double(margin) / 100.0;
        m_run.assignQuotient(task.forcedSellingPricePerUnit, unit, divisor);
        m_run.assignQuotient(task.forcedSellingTotalPrice, total, divisor);
        if (m_run.billMode) {
            const int decimals = m_run.sellingDecimals;
            m_run.assign(task.pvAfterCoeffs,
                         RoundValue(task.quantity.value_or(0)
                                        * RoundValue(m_run.valueAfterCoeffs(task.sellingPricePerUnit, task), decimals),
                                    decimals));
        }
    }
    if (!task.forcedMode) {
        task.forcedPricePerUnit = task.pricePerUnit;
        task.forcedTotalPrice = task.totalPrice;
        task.forcedSellingPricePerUnit = task.sellingPricePerUnit;
        task.forcedSellingTotalPrice = task.sellingTotalPrice;
    }
    return shareOf(task);
}

// A follower is priced with its master's unit prices at its own quantity.
void RollupWalk::computeLeafLink(int self)
{
    TaskPrices &task = m_tasks[self];
    if (!isLinkedTask(task))
        return;
    const int group = linkGroupOf(task);
    if (group < 1 || group > kMaxLinkGroup)
        return;
    // A link group is priced per unit. A member found priced by its total
    // (a file written elsewhere: the link commands refuse such a task) now
    // counts per unit in the estimate: its internal quantity changes with it.
    if (task.byTotal)
        m_run.state.InternalQTIsOk = false;
    if (task.code == task.bordText01) {
        setMasterOfGroup(group, self);
        task.byTotal = false;
        return;
    }
    const int master = m_masterOfGroup.empty() ? -1 : m_masterOfGroup[group];
    if (master < 0)
        return;
    const TaskPrices &from = m_tasks[master];
    task.pricePerUnit = from.pricePerUnit;
    task.totalPrice = from.totalPrice;
    task.coeff = from.coeff;
    task.byTotal = from.byTotal;
    task.forcedMode = from.forcedMode;
    task.forcedPricePerUnit = from.forcedPricePerUnit;
    task.forcedTotalPrice = from.forcedTotalPrice;
    task.forcedCoeff = from.forcedCoeff;
    task.dataIsWrong = from.dataIsWrong;
    task.prDataFromMinute = from.prDataFromMinute;
    task.isAMinute = from.isAMinute;
    task.sellingPricePerUnit = from.sellingPricePerUnit;
    task.sellingTotalPrice = from.sellingTotalPrice;
    task.forcedSellingPricePerUnit = from.forcedSellingPricePerUnit;
    task.forcedSellingTotalPrice = from.forcedSellingTotalPrice;
    if (m_run.settings.PVMode > 0 && !m_model.kindCosts.empty()
        && !(m_model.kindCosts[self] == m_model.kindCosts[master])) {
        m_model.kindCosts[self] = m_model.kindCosts[master];
        m_kindCostsCopied.push_back(self);
    }
    task.pvFromMinute = from.pvFromMinute;
    task.byTotal = false;
    task.internalQuantity = 0;
}

// The forced cost (from the fields as they stood) and the cost from the minute.
void RollupWalk::computeLeafCost(TaskPrices &task, double &unit, double &total)
{
    const double quantity = task.quantity.value_or(0);
    if (!task.byTotal) {
        unit = task.forcedPricePerUnit.value_or(task.pricePerUnit);
        total = quantity * unit;
        task.pricePerUnit = task.prDataFromMinute;
        m_run.assign(task.totalPrice, quantity * task.pricePerUnit);
        task.forcedTotalPrice = total;
        return;
    }
    total = task.forcedTotalPrice.value_or(task.totalPrice);
    unit = quantity != 0 ? total / quantity : 0;
    task.forcedPricePerUnit = unit;
    task.totalPrice = task.prDataFromMinute;
    if (quantity != 0) {
        task.pricePerUnit = task.totalPrice / quantity;
        task.forcedPricePerUnit = total / quantity;
    } else {
        task.pricePerUnit = task.totalPrice = 0;
        task.forcedPricePerUnit = task.forcedTotalPrice = 0.0;
    }
}

// The selling price by mode and selling price from the minute; false when
// the margin rate must not be taken back from the result (mode 0 from rates).
bool RollupWalk::computeLeafSelling(TaskPrices &task, int index)
{
    const double quantity = task.quantity.value_or(0);
    const std::optional<double> fromMinute = task.pvFromMinute;
    auto setFrom = [&](double price) {
        if (!task.byTotal) {
            task.sellingPricePerUnit = price;
            m_run.assign(task.sellingTotalPrice, quantity * price);
        } else {
            task.sellingTotalPrice = price;
            task.sellingPricePerUnit = quantity != 0 ? price / quantity : 0;
        }
    };
    if (m_run.settings.PVMode == 0 && fromMinute == 0.0) {
        const double divisor = 1.0 - double(task.coeff) / 100.0;
        m_run.assign(task.sellingPricePerUnit, task.pricePerUnit / divisor);
        m_run.assign(task.sellingTotalPrice, task.totalPrice / divisor);
        return false;
    }
    if ((m_run.settings.PVMode == 1 || m_run.settings.PVMode == 2) && fromMinute == 0.0) {
        const TaskKindCosts &costs = m_model.costsOf(index);
        double sum = 0;
        for (int kind = 0; kind < kCostKindCount; ++kind)
            sum += double(costs.hours[kind]) * m_run.settings.TimeKindCoeff[kind]
                + double(costs.supplies[kind]) * m_run.settings.SupplyKindCoeff[kind];
        setFrom(sum);
    } else if (!fromMinute || *fromMinute == kNoSellingPrice) {
        task.sellingPricePerUnit = task.sellingTotalPrice = 0;
    } else {
        setFrom(*fromMinute);
    }
    return true;
}

// The margin rate that the selling price gives, in single precision.
void RollupWalk::computeLeafMarginFromResult(TaskPrices &task, float &margin)
{
    float ratio = 0;
    if (task.totalPrice != 0 && !m_run.assignSingle(ratio, task.sellingTotalPrice / task.totalPrice))
        return;
    if (ratio == 0)
        task.coeff = 0;
    else
        m_run.assignSingle(task.coeff, (1.0 - 1.0 / double(ratio)) * 100.0);
    if (!task.forcedCoeff)
        margin = task.coeff;
}

void RollupWalk::computeParentTotals(TaskPrices &task)
{
    const double quantity = task.quantity.value_or(0);
    m_run.assign(task.totalPrice, quantity * task.pricePerUnit);
    m_run.assign(task.sellingTotalPrice, quantity * task.sellingPricePerUnit);
    m_run.assign(task.forcedSellingTotalPrice, quantity * task.forcedSellingPricePerUnit);
    double forcedTotal = 0;
    if (m_run.assign(forcedTotal, quantity * task.forcedPricePerUnit.value_or(0)))
        task.forcedTotalPrice = forcedTotal;
    const auto marginOf
        = [](double selling, double cost) { return selling != 0 ? 100 * (selling - cost) / selling : 0.0; };
    m_run.assignSingle(task.coeff, marginOf(task.sellingTotalPrice, task.totalPrice));
    float forcedCoeff = 0;
    if (m_run.assignSingle(forcedCoeff, marginOf(task.forcedSellingTotalPrice, forcedTotal)))
        task.forcedCoeff = forcedCoeff;
}

TaskShare RollupWalk::shareOf(const TaskPrices &task) const
{
    TaskShare share;
    share.stale = task.dataIsWrong;
    share.cost = task.totalPrice;
    share.selling = task.sellingTotalPrice;
    if (m_run.billMode)
        share.afterCoeffs = task.pvAfterCoeffs;
    share.forced = task.forcedMode;
    if (!task.forcedMode) {
        share.forcedCost = task.totalPrice;
        share.forcedSelling = task.sellingTotalPrice;
    } else if (!task.byTotal) {
        share.forcedCost = task.forcedTotalPrice.value_or(0);
        share.forcedSelling = task.forcedSellingTotalPrice;
    } else {
        const double quantity = task.quantity.value_or(0);
        share.forcedCost = quantity * task.forcedPricePerUnit.value_or(0);
        share.forcedSelling = quantity * task.forcedSellingPricePerUnit;
    }
    return share;
}

// The finishing steps after the walk, in their order.
void finishRun(RollupRun &run, const std::vector<int> &touched, bool wholeTree,
               const RollupModel::BranchChange &part = {})
{
    bool forcedLeafFound = false;
    if (wholeTree && run.settings.ForcedPriceHasToBeCompensated)
        forcedLeafFound = CompensateForcedPrices(run);
    copyComputedSellingPrices(run, touched);
    if (!run.tasks.empty()) {
        run.result.MainUnforcedSellingDevisPrice = run.tasks[0].sellingTotalPrice;
        run.result.MainUnforcedPRDevisPrice = run.tasks[0].totalPrice;
    }
    if (sellingPricesAreRounded(run.settings.ArrondiWord) || forcedLeafFound) {
        if (wholeTree)
            RoundSellingPrices(run);
        else
            roundSellingPricesOfTasks(run, part.first, part.count, part.parent);
    }
    applyRootCoefficients(run);
    if (wholeTree && run.settings.ForcedPriceHasToBeCompensated)
        reportCompensation(run);
    else if (wholeTree)
        run.state.compensatedGap.reset();
    run.takeFailure();
}

void showQuantityCorrection(RollupRun &run, bool corrected)
{
    if (corrected && !run.state.NoMessageAtAll)
        run.addMessage({{kMsgQuantitiesCorrected}, msg(kMsgQuantitiesCorrected), MessageIcon::Information, 0});
}

} // namespace

const TaskKindCosts &RollupModel::costsOf(int index) const
{
    return kindCosts.empty() ? kNoKindCosts : kindCosts[index];
}

PriceRollup::PriceRollup(std::vector<TaskPrices> tasks, std::vector<TaskKindCosts> kindCosts) : d(new Impl)
{
    d->tasks = std::move(tasks);
    d->kindCosts = std::move(kindCosts);
    if (!d->kindCosts.empty())
        d->kindCosts.resize(d->tasks.size());
    d->shapeFromCodes();
    d->shares.resize(d->tasks.size());
    // A task that equals itself holds no NaN: the first recall of the
    // internal quantities then keeps only the tasks it writes.
    d->nanFree.resize(d->tasks.size());
    for (size_t i = 0; i < d->tasks.size(); ++i)
        d->nanFree[i] = d->tasks[i] == d->tasks[i];
    d->ownersCopy.assign(d->tasks.size(), d->ownersCopyRuns);
}

namespace {

// The state a roll-up made anew from its tasks has, but for its tasks and
// the index of their codes.
void startAnew(RollupModel &model)
{
    model.shapeFromCodes();
    model.shares.assign(model.tasks.size(), TaskShare{});
    model.lastRunComplete = false;
    model.lastSettings = RollupSettings();
    model.linkedAtLastRun.clear();
    model.branchChange.reset();
    model.changedTask.reset();
}

// Whether one of the tasks `first` to first + count - 1 is in a link group
// or was at the last run.
bool anyLinked(const RollupModel &model, int first, int count)
{
    for (int index = first; index < first + count; ++index) {
        if (isLinkedTask(model.tasks[size_t(index)])
            || (size_t(index) < model.linkedAtLastRun.size() && model.linkedAtLastRun[size_t(index)]))
            return true;
    }
    return false;
}

// After a branch left or joined `parent` (the tasks put in standing at
// `first`): the next run may roll up that branch alone when nothing else
// changed since a complete run, nothing reaches further (a link, a leaf
// become a parent) and `parent` keeps sub-tasks; otherwise it walks the
// whole tree.
void noteBranchChange(RollupModel &model, bool lastRunComplete, bool reachesFurther, int parent, int first, int count)
{
    const bool alone = lastRunComplete && !model.branchChange && !model.changedTask && !reachesFurther
                       && model.shape.wellFormed && parent >= 0 && model.shape.hasChildren[size_t(parent)];
    if (!alone) {
        startAnew(model);
        return;
    }
    model.branchChange = RollupModel::BranchChange{parent, first, count};
}

} // namespace

void PriceRollup::eraseTasks(int first, int count)
{
    const bool complete = d->lastRunComplete && size_t(first + count) <= d->shares.size()
                          && d->linkedAtLastRun.size() == d->tasks.size();
    const bool linked = anyLinked(*d, first, count);
    const int parent = first > 0 && first < int(d->shape.parents.size()) ? d->shape.parents[size_t(first)] : -1;
    const auto from = d->tasks.begin() + first;
    d->indexOfCode.reset();
    d->tasks.erase(from, from + count);
    if (!d->changesUnknown)
        d->changedSinceCleared.erase(d->changedSinceCleared.begin() + first,
                                     d->changedSinceCleared.begin() + first + count);
    if (d->nanFree.size() == d->tasks.size() + size_t(count))
        d->nanFree.erase(d->nanFree.begin() + first, d->nanFree.begin() + first + count);
    else
        d->nanFree.clear();
    if (d->ownersCopy.size() == d->tasks.size() + size_t(count))
        d->ownersCopy.erase(d->ownersCopy.begin() + first, d->ownersCopy.begin() + first + count);
    else
        d->ownersCopy.assign(d->tasks.size(), 0);
    if (!d->kindCosts.empty())
        d->kindCosts.erase(d->kindCosts.begin() + first, d->kindCosts.begin() + first + count);
    if (complete) {
        d->shares.erase(d->shares.begin() + first, d->shares.begin() + first + count);
        d->linkedAtLastRun.erase(d->linkedAtLastRun.begin() + first, d->linkedAtLastRun.begin() + first + count);
    }
    if (d->shapedCodes.size() == d->tasks.size() + size_t(count))
        d->shapedCodes.erase(d->shapedCodes.begin() + first, d->shapedCodes.begin() + first + count);
    if (!d->shape.eraseBranch(first, count))
        d->shapeFromCodes();
    noteBranchChange(*d, complete, linked, parent, first, 0);
}

void PriceRollup::insertTasks(int first, std::vector<TaskPrices> added, std::vector<TaskKindCosts> addedKindCosts)
{
    const int count = int(added.size());
    d->indexOfCode.reset();
    const bool complete = d->lastRunComplete && size_t(first) <= d->shares.size()
                          && d->linkedAtLastRun.size() == d->tasks.size();
    d->tasks.insert(d->tasks.begin() + first, std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
    // The tasks put in were not there at the clear.
    if (!d->changesUnknown)
        d->changedSinceCleared.insert(d->changedSinceCleared.begin() + first, size_t(count), 1);
    if (d->nanFree.size() + size_t(count) == d->tasks.size())
        d->nanFree.insert(d->nanFree.begin() + first, size_t(count), 0);
    else
        d->nanFree.clear();
    if (d->ownersCopy.size() + size_t(count) == d->tasks.size())
        d->ownersCopy.insert(d->ownersCopy.begin() + first, size_t(count), 0);
    else
        d->ownersCopy.assign(d->tasks.size(), 0);
    if (!d->kindCosts.empty()) {
        addedKindCosts.resize(size_t(count));
        d->kindCosts.insert(d->kindCosts.begin() + first, addedKindCosts.begin(), addedKindCosts.end());
    }
    if (complete) {
        d->shares.insert(d->shares.begin() + first, size_t(count), TaskShare{});
        d->linkedAtLastRun.insert(d->linkedAtLastRun.begin() + first, size_t(count), 0);
    }
    const std::vector<char> hadChildren = d->shape.hasChildren;
    std::vector<int> addedLevels(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        addedLevels[size_t(k)] = qBound(1, ReturnIndent(d->tasks[size_t(first + k)].code), kMaxTaskLevel);
    // The levels of the tasks put in are those of their codes.
    if (d->shapedCodes.size() + size_t(count) == d->tasks.size()) {
        d->shapedCodes.insert(d->shapedCodes.begin() + first, size_t(count), QString());
        for (int k = 0; k < count; ++k)
            d->shapedCodes[size_t(first + k)] = d->tasks[size_t(first + k)].code;
    }
    if (!d->shape.insertBranch(first, addedLevels))
        d->shapeFromCodes();
    const int parent = count > 0 && first > 0 ? d->shape.parents[size_t(first)] : -1;
    // A leaf that becomes a parent is priced otherwise: the whole tree is walked.
    const bool leafBecameParent = parent >= 0 && (size_t(parent) >= hadChildren.size() || !hadChildren[size_t(parent)]);
    noteBranchChange(*d, complete, anyLinked(*d, first, count) || leafBecameParent, parent, first, count);
}

void PriceRollup::forgetLastRun()
{
    d->lastRunComplete = false;
    d->branchChange.reset();
    d->changedTask.reset();
}

void PriceRollup::taskInputsChanged(int index)
{
    // Two tasks, or a task and a branch: the next run walks the whole tree.
    if (d->branchChange || (d->changedTask && *d->changedTask != index) || index < 0 || index >= taskCount()) {
        forgetLastRun();
        return;
    }
    d->changedTask = index;
}

PriceRollup::~PriceRollup() = default;
PriceRollup::PriceRollup(PriceRollup &&) noexcept = default;
PriceRollup &PriceRollup::operator=(PriceRollup &&) noexcept = default;

int PriceRollup::taskCount() const { return int(d->tasks.size()); }
const std::vector<TaskPrices> &PriceRollup::tasks() const { return d->tasks; }
const TaskPrices &PriceRollup::task(int index) const { return d->tasks[index]; }
TaskPrices &PriceRollup::task(int index)
{
    d->noteChanged(index);
    d->ownersCopyWritten(index);
    if (d->knowsNanFree())
        d->nanFree[size_t(index)] = 0;
    return d->tasks[index];
}
const TaskKindCosts &PriceRollup::kindCosts(int index) const { return d->costsOf(index); }
int PriceRollup::level(int index) const { return d->shape.levels[index]; }
int PriceRollup::levelOfCode(int index) const
{
    // The shape holds the level its code gave, kept at 1 and above: a code
    // of level 0 shows as 1 there, so level 1 is read from the code.
    const int shaped = d->shapedLevel(size_t(index));
    return shaped > 1 ? shaped : ReturnIndent(d->tasks[size_t(index)].code);
}
bool PriceRollup::hasChildren(int index) const { return d->shape.hasChildren[index] != 0; }
int PriceRollup::parentOf(int index) const { return d->shape.parents[index]; }

std::vector<int> PriceRollup::tasksChangedSinceCleared() const
{
    std::vector<int> changed;
    for (int index = 0; index < int(d->tasks.size()); ++index)
        if (d->changesUnknown || d->changedSinceCleared[size_t(index)])
            changed.push_back(index);
    return changed;
}

void PriceRollup::taskCopied(int index)
{
    if (!d->changesUnknown)
        d->changedSinceCleared[size_t(index)] = 0;
    if (d->knowsNanFree())
        d->nanFree[size_t(index)] = 1;
    d->ownersCopyMade(index);
}

bool PriceRollup::holdsOwnersCopy(int index) const
{
    return size_t(index) < d->ownersCopy.size() && d->ownersCopy[size_t(index)] == d->ownersCopyRuns;
}

TaskPrices &PriceRollup::ownersCopyToWrite(int index, bool mayHoldNaN)
{
    Q_ASSERT(holdsOwnersCopy(index));
    d->noteChanged(index);
    if (mayHoldNaN && d->knowsNanFree())
        d->nanFree[size_t(index)] = 0;
    return d->tasks[size_t(index)];
}

namespace {

// `to` made equal to `from`, left as it is when it already holds the same
// characters in the same way.
void assignText(QString &to, const QString &from)
{
    if (!to.isSharedWith(from) || to.constData() != from.constData() || to.size() != from.size())
        to = from;
}

} // namespace

// Every field is assigned: one added to TaskPrices is added here too.
static_assert(sizeof(TaskPrices) == 448, "assign a new field of TaskPrices in PriceRollup::assignTask");

void PriceRollup::assignTask(int index, const TaskPrices &task)
{
    d->noteChanged(index);
    TaskPrices &to = d->tasks[size_t(index)];
    assignText(to.code, task.code);
    to.position = task.position;
    assignText(to.label, task.label);
    assignText(to.thirdLines, task.thirdLines);
    to.quantity = task.quantity;
    to.internalQuantity = task.internalQuantity;
    to.optionMode = task.optionMode;
    to.byTotal = task.byTotal;
    to.isAMinute = task.isAMinute;
    to.forcedMode = task.forcedMode;
    to.dataIsWrong = task.dataIsWrong;
    to.prDataFromMinute = task.prDataFromMinute;
    to.pricePerUnit = task.pricePerUnit;
    to.totalPrice = task.totalPrice;
    to.forcedPricePerUnit = task.forcedPricePerUnit;
    to.forcedTotalPrice = task.forcedTotalPrice;
    to.coeff = task.coeff;
    to.forcedCoeff = task.forcedCoeff;
    to.pvFromMinute = task.pvFromMinute;
    to.sellingPricePerUnit = task.sellingPricePerUnit;
    to.sellingTotalPrice = task.sellingTotalPrice;
    to.forcedSellingPricePerUnit = task.forcedSellingPricePerUnit;
    to.forcedSellingTotalPrice = task.forcedSellingTotalPrice;
    to.pvAfterCoeffs = task.pvAfterCoeffs;
    to.totalPVFromMinute = task.totalPVFromMinute;
    assignText(to.bordText01, task.bordText01);
    assignText(to.bordText02, task.bordText02);
    to.bordValues = task.bordValues;
    to.stored = task.stored;
    // A task that equals itself holds no NaN.
    if (d->knowsNanFree())
        d->nanFree[size_t(index)] = to == to;
    d->ownersCopyMade(index);
}

void PriceRollup::clearChangeJournal()
{
    d->changedSinceCleared.assign(d->tasks.size(), 0);
    d->changesUnknown = false;
}

void PriceRollup::shiftPositions(int from, int by)
{
    for (TaskPrices &task : d->tasks)
        if (task.position >= from)
            task.position += by;
}

int PriceRollup::indexOfCode(const QString &code) const
{
    if (!d->indexOfCode) {
        auto &index = d->indexOfCode.emplace();
        index.reserve(d->tasks.size());
        for (int i = 0; i < int(d->tasks.size()); ++i)
            index.emplace(d->tasks[size_t(i)].code, i);
    }
    const auto found = d->indexOfCode->find(code);
    return found == d->indexOfCode->end() ? -1 : found->second;
}

namespace {

// While a run writes, the journal of changes cannot tell which tasks it
// wrote; at its end the run notes them (note()). A run that throws leaves
// the journal unknown.
class RunJournal
{
public:
    // A run may write any task, with values equal to the old or not: no
    // task is known to be its owner's copy any longer.
    explicit RunJournal(RollupModel &model) : m_model(model), m_known(!std::exchange(model.changesUnknown, true))
    {
        // After some four thousand million runs the count starts again, every
        // task then ending it as after a run.
        if (++model.ownersCopyRuns == 0) {
            model.ownersCopy.assign(model.tasks.size(), 0);
            model.ownersCopyRuns = 1;
        }
    }
    // The tasks the run listed as changed, those whose quantity it rewrote,
    // and every task when `unlisted` (it wrote tasks it did not compare).
    void note(const RollupResult &result, bool unlisted = false)
    {
        if (!m_known || unlisted)
            return;
        m_model.changesUnknown = false;
        m_model.noteChanged(result.changedTasks);
        m_model.noteChanged(result.quantityRewrites);
    }

private:
    RollupModel &m_model;
    const bool m_known;
};

// After a run that compared every task with what it was before it: those
// found equal hold no NaN (a NaN equals nothing); `changed` (rising) may.
void noteNanFree(RollupModel &model, const std::vector<int> &changed)
{
    model.nanFree.assign(model.tasks.size(), 1);
    for (int index : changed)
        model.nanFree[size_t(index)] = 0;
}

// The fields of a task outside the branch that a run of part of the tree
// may write: the internal quantities recalled (quantities, option marks,
// link repairs) and the parents' quantities checked. Kept instead of the
// whole task before such a run, of a task that holds no NaN: the task is
// then equal to what it was when these fields are.
struct RecalledFields
{
    explicit RecalledFields(const TaskPrices &task)
        : quantity(task.quantity), internalQuantity(task.internalQuantity), optionMode(task.optionMode),
          linkGroup(task.bordValues[0]), levelQuantity(task.bordValues[1]), optionQuantity(task.bordValues[4]),
          master(task.bordText01), mark(task.bordText02)
    {
    }
    static bool sameText(const QString &a, const QString &b)
    {
        return a.size() == b.size() && (a.constData() == b.constData() || a == b);
    }
    // As TaskPrices::operator== compares these fields.
    bool sameIn(const TaskPrices &task) const
    {
        return quantity == task.quantity && internalQuantity == task.internalQuantity && optionMode == task.optionMode
               && linkGroup == task.bordValues[0] && levelQuantity == task.bordValues[1]
               && optionQuantity == task.bordValues[4] && sameText(master, task.bordText01)
               && sameText(mark, task.bordText02);
    }
    // The shape of the row of `task` as it was, when only these fields changed.
    TaskRowShape shapeIn(const TaskPrices &task) const
    {
        return {task.code, master, mark, linkGroup, optionMode, task.byTotal};
    }
    // `task` as it was, when only these fields changed.
    TaskPrices restoredIn(TaskPrices task) const
    {
        task.quantity = quantity;
        task.internalQuantity = internalQuantity;
        task.optionMode = optionMode;
        task.bordValues[0] = linkGroup;
        task.bordValues[1] = levelQuantity;
        task.bordValues[4] = optionQuantity;
        task.bordText01 = master;
        task.bordText02 = mark;
        return task;
    }

    std::optional<double> quantity;
    double internalQuantity;
    int optionMode;
    std::optional<double> linkGroup, levelQuantity, optionQuantity; // bordValues 0, 1 and 4
    QString master, mark;                                           // bordText01 and 02
};

// A task as a whole run found it, without what no run writes: its code,
// position, label and third lines. Kept for every task of the estimate
// before such a run instead of the whole task, whose texts would each be
// shared and then released again (a write into every text of a long
// estimate) and whose optionals take twice the room of a number: the
// images take little more than half the room of the tasks. Compared
// field by field as TaskPrices::operator== compares them (a NaN equals
// nothing, -0 equals 0), so that the tasks found changed are the same.
class TaskBeforeRun
{
public:
    explicit TaskBeforeRun(const TaskPrices &task)
        : m_quantity(task.quantity.value_or(0)), m_internalQuantity(task.internalQuantity),
          m_prDataFromMinute(task.prDataFromMinute), m_pricePerUnit(task.pricePerUnit),
          m_totalPrice(task.totalPrice), m_forcedPricePerUnit(task.forcedPricePerUnit.value_or(0)),
          m_forcedTotalPrice(task.forcedTotalPrice.value_or(0)), m_pvFromMinute(task.pvFromMinute.value_or(0)),
          m_sellingPricePerUnit(task.sellingPricePerUnit), m_sellingTotalPrice(task.sellingTotalPrice),
          m_forcedSellingPricePerUnit(task.forcedSellingPricePerUnit),
          m_forcedSellingTotalPrice(task.forcedSellingTotalPrice), m_pvAfterCoeffs(task.pvAfterCoeffs),
          m_bordText01(task.bordText01), m_bordText02(task.bordText02), m_coeff(task.coeff),
          m_forcedCoeff(task.forcedCoeff.value_or(0)), m_optionMode(task.optionMode), m_flags(flagsOf(task))
    {
        for (size_t v = 0; v < m_bordValues.size(); ++v)
            m_bordValues[v] = task.bordValues[v].value_or(0);
    }

    // Whether `task` (the same task after the run) is as it was, as
    // TaskPrices::operator== compares the fields kept.
    bool sameIn(const TaskPrices &task) const
    {
        if (m_flags != flagsOf(task) || m_optionMode != task.optionMode)
            return false;
        // With the flags equal, an optional is set in both or in neither.
        const auto same = [](const auto &was, const auto &now) { return !now || *now == was; };
        bool equal = same(m_quantity, task.quantity) && m_internalQuantity == task.internalQuantity
            && m_prDataFromMinute == task.prDataFromMinute && m_pricePerUnit == task.pricePerUnit
            && m_totalPrice == task.totalPrice && same(m_forcedPricePerUnit, task.forcedPricePerUnit)
            && same(m_forcedTotalPrice, task.forcedTotalPrice) && m_coeff == task.coeff
            && same(m_forcedCoeff, task.forcedCoeff) && same(m_pvFromMinute, task.pvFromMinute)
            && m_sellingPricePerUnit == task.sellingPricePerUnit && m_sellingTotalPrice == task.sellingTotalPrice
            && m_forcedSellingPricePerUnit == task.forcedSellingPricePerUnit
            && m_forcedSellingTotalPrice == task.forcedSellingTotalPrice && m_pvAfterCoeffs == task.pvAfterCoeffs
            && sameText(m_bordText01, task.bordText01) && sameText(m_bordText02, task.bordText02);
        for (size_t v = 0; equal && v < m_bordValues.size(); ++v)
            equal = same(m_bordValues[v], task.bordValues[v]);
        return equal;
    }

    // The shape of the row of `task` (the same task after the run) as it was.
    TaskRowShape shapeIn(const TaskPrices &task) const
    {
        return {task.code,
                m_bordText01,
                m_bordText02,
                (m_flags & HasBordValue) ? std::optional<double>(m_bordValues[0]) : std::nullopt,
                m_optionMode,
                (m_flags & ByTotal) != 0};
    }

    // `task` (the same task after the run) as it was.
    TaskPrices restoredIn(TaskPrices task) const
    {
        const auto kept = [this](double value, int bit) {
            return (m_flags & bit) ? std::optional<double>(value) : std::nullopt;
        };
        task.quantity = kept(m_quantity, HasQuantity);
        task.internalQuantity = m_internalQuantity;
        task.optionMode = m_optionMode;
        task.byTotal = (m_flags & ByTotal) != 0;
        task.isAMinute = (m_flags & IsAMinute) != 0;
        task.forcedMode = (m_flags & ForcedMode) != 0;
        task.dataIsWrong = (m_flags & DataIsWrong) != 0;
        task.prDataFromMinute = m_prDataFromMinute;
        task.pricePerUnit = m_pricePerUnit;
        task.totalPrice = m_totalPrice;
        task.forcedPricePerUnit = kept(m_forcedPricePerUnit, HasForcedPricePerUnit);
        task.forcedTotalPrice = kept(m_forcedTotalPrice, HasForcedTotalPrice);
        task.coeff = m_coeff;
        task.forcedCoeff = (m_flags & HasForcedCoeff) ? std::optional<float>(m_forcedCoeff) : std::nullopt;
        task.pvFromMinute = kept(m_pvFromMinute, HasPvFromMinute);
        task.sellingPricePerUnit = m_sellingPricePerUnit;
        task.sellingTotalPrice = m_sellingTotalPrice;
        task.forcedSellingPricePerUnit = m_forcedSellingPricePerUnit;
        task.forcedSellingTotalPrice = m_forcedSellingTotalPrice;
        task.pvAfterCoeffs = m_pvAfterCoeffs;
        task.totalPVFromMinute = (m_flags & TotalPVFromMinute) != 0;
        task.bordText01 = m_bordText01;
        task.bordText02 = m_bordText02;
        for (size_t v = 0; v < m_bordValues.size(); ++v)
            task.bordValues[v] = kept(m_bordValues[v], HasBordValue << v);
        return task;
    }

private:
    enum Flag : quint16 {
        ByTotal = 1 << 0,
        IsAMinute = 1 << 1,
        ForcedMode = 1 << 2,
        DataIsWrong = 1 << 3,
        TotalPVFromMinute = 1 << 4,
        HasQuantity = 1 << 5,
        HasForcedPricePerUnit = 1 << 6,
        HasForcedTotalPrice = 1 << 7,
        HasForcedCoeff = 1 << 8,
        HasPvFromMinute = 1 << 9,
        HasBordValue = 1 << 10, // and the four bits above it, one for each
    };

    static quint16 flagsOf(const TaskPrices &task)
    {
        const auto bit = [](bool set, int flag) { return unsigned(set) * unsigned(flag); };
        return quint16(bit(task.byTotal, ByTotal) | bit(task.isAMinute, IsAMinute) | bit(task.forcedMode, ForcedMode)
                       | bit(task.dataIsWrong, DataIsWrong) | bit(task.totalPVFromMinute, TotalPVFromMinute)
                       | bit(task.quantity.has_value(), HasQuantity)
                       | bit(task.forcedPricePerUnit.has_value(), HasForcedPricePerUnit)
                       | bit(task.forcedTotalPrice.has_value(), HasForcedTotalPrice)
                       | bit(task.forcedCoeff.has_value(), HasForcedCoeff)
                       | bit(task.pvFromMinute.has_value(), HasPvFromMinute)
                       | bit(task.bordValues[0].has_value(), HasBordValue)
                       | bit(task.bordValues[1].has_value(), HasBordValue << 1)
                       | bit(task.bordValues[2].has_value(), HasBordValue << 2)
                       | bit(task.bordValues[3].has_value(), HasBordValue << 3)
                       | bit(task.bordValues[4].has_value(), HasBordValue << 4));
    }
    static bool sameText(const QString &a, const QString &b)
    {
        return a.size() == b.size() && (a.constData() == b.constData() || a == b);
    }

    double m_quantity, m_internalQuantity, m_prDataFromMinute, m_pricePerUnit, m_totalPrice, m_forcedPricePerUnit,
        m_forcedTotalPrice, m_pvFromMinute, m_sellingPricePerUnit, m_sellingTotalPrice, m_forcedSellingPricePerUnit,
        m_forcedSellingTotalPrice, m_pvAfterCoeffs;
    std::array<double, 5> m_bordValues;
    QString m_bordText01, m_bordText02;
    float m_coeff, m_forcedCoeff;
    int m_optionMode;
    quint16 m_flags;
};

void clear(const ChangedBefore &changedBefore)
{
    if (changedBefore.tasks)
        changedBefore.tasks->clear();
    if (changedBefore.shapes)
        changedBefore.shapes->clear();
}

// A task the run changed as it found it: `was` is the task whole, or what
// was kept of it, and `task` what it became.
template <class Image>
void give(const ChangedBefore &changedBefore, const Image &was, const TaskPrices &task)
{
    if constexpr (std::is_same_v<Image, TaskPrices>) {
        if (changedBefore.tasks)
            changedBefore.tasks->push_back(was);
        if (changedBefore.shapes)
            changedBefore.shapes->push_back(rowShapeOf(was));
    } else {
        if (changedBefore.tasks)
            changedBefore.tasks->push_back(was.restoredIn(task));
        if (changedBefore.shapes)
            changedBefore.shapes->push_back(was.shapeIn(task));
    }
}

// The tasks a whole run changed, in index order.
void listChanges(const std::vector<TaskBeforeRun> &before, const std::vector<TaskPrices> &after,
                 std::vector<int> &changed)
{
    for (size_t k = 0; k < before.size(); ++k) {
        if (!before[k].sameIn(after[k]))
            changed.push_back(int(k));
    }
}

std::vector<TaskBeforeRun> imagesBeforeRun(const std::vector<TaskPrices> &tasks)
{
    std::vector<TaskBeforeRun> images;
    images.reserve(tasks.size());
    for (const TaskPrices &task : tasks)
        images.emplace_back(task);
    return images;
}

// The leaf rows of the tree sheet settle their forced state when they are
// written, which every run ends with.
void settleLeaves(std::vector<TaskPrices> &tasks, const TaskTreeShape &shape, const std::vector<int> &indexes)
{
    for (int i : indexes) {
        if (!shape.hasChildren[i])
            settleForced(tasks[i]);
    }
}

} // namespace

RollupResult PriceRollup::CalcAllAndUpdate(const RollupSettings &given, RollupRunState &state,
                                           ChangedBefore changedBefore)
{
    RollupSettings settings = given;
    settings.ArrondiWord = normalizedArrondiWord(given.ArrondiWord);
    RollupResult result;
    result.ArrondiWord = settings.ArrondiWord;
    result.wholeTreeWalked = true;
    d->branchChange.reset();
    d->changedTask.reset();
    RunJournal journal(*d);
    d->nanFree.clear();
    const std::vector<TaskBeforeRun> before = imagesBeforeRun(d->tasks);
    std::vector<int> all(d->tasks.size());
    for (int i = 0; i < int(all.size()); ++i)
        all[i] = i;

    RollupRun run(d->tasks, d->kindCosts, d->shape, settings, state, result);
    RollupWalk walk(*d, run);
    // Quantities and the global margin rate are set before the link masters
    // are computed: a follower copies its master's rate and prices, which must
    // not be those of the last run.
    walk.shapeQuantities(0, d->shape.lastIndex());
    for (int i : all)
        walk.setGlobalCoefficient(i);
    walk.computeLinkMasters();
    for (int i : all)
        d->tasks[i].isAMinute = true;
    walk.walkLevels();
    walk.computeRoot();
    const std::vector<int> levels = state.InternalQTIsOk ? std::vector<int>() : d->levelsOfCodes();
    result.messages += RecallInternalQuantities(d->tasks, false, run.billMode, state, &levels);
    walk.checkParentQuantities();
    finishRun(run, all, true);
    settleLeaves(d->tasks, d->shape, all);
    showQuantityCorrection(run, walk.quantityCorrected());
    listChanges(before, d->tasks, result.changedTasks);
    if (!walk.kindCostsCopied().empty()) {
        result.changedTasks.insert(result.changedTasks.end(), walk.kindCostsCopied().begin(),
                                   walk.kindCostsCopied().end());
        std::sort(result.changedTasks.begin(), result.changedTasks.end());
        result.changedTasks.erase(std::unique(result.changedTasks.begin(), result.changedTasks.end()),
                                  result.changedTasks.end());
    }
    clear(changedBefore);
    if (changedBefore.tasks)
        changedBefore.tasks->reserve(result.changedTasks.size());
    if (changedBefore.shapes)
        changedBefore.shapes->reserve(result.changedTasks.size());
    for (int i : result.changedTasks)
        give(changedBefore, before[size_t(i)], d->tasks[size_t(i)]);
    // Every task was compared with what it was before the run: one found
    // equal holds no NaN.
    journal.note(result);
    noteNanFree(*d, result.changedTasks);

    // Parents set to quantity 1 after they were priced are priced again by
    // the next whole run only.
    d->lastRunComplete = !walk.parentQuantitiesChanged();
    d->lastSettings = settings;
    d->linkedAtLastRun.resize(d->tasks.size());
    for (int i : all)
        d->linkedAtLastRun[i] = isLinkedTask(d->tasks[i]);
    return result;
}

bool RollupModel::branchRollUpGivesTheSame(int index, const RollupSettings &settings,
                                                 const RollupRunState &state) const
{
    const TaskPrices &changed = tasks[index];
    const bool optionsDue = !state.InternalQTIsOk && (state.FromCalculGlobal || state.FromCalculPR)
        && !state.SetOptionsOk;
    if (!lastRunComplete || branchChange || !(settings == lastSettings) || !shape.wellFormed || index <= 0
        || shape.hasChildren[index] || optionsDue)
        return false;
    if ((isLinkedTask(changed) || linkedAtLastRun[index]) && !settings.billCoefficientMode())
        return false;
    if (!settings.ForcedPriceHasToBeCompensated)
        return true;
    // Compensation reaches every unforced leaf once one leaf counts as forced.
    if (changed.forcedMode && changed.byTotal && changed.quantity.value_or(0) == 0)
        return false;
    for (int i = 0; i < int(tasks.size()); ++i) {
        if (!shape.hasChildren[i] && countsAsForced(tasks[i]))
            return false;
    }
    return true;
}

bool RollupModel::branchChangeRollUpGivesTheSame(const RollupSettings &settings, const RollupRunState &state) const
{
    const bool optionsDue = !state.InternalQTIsOk && (state.FromCalculGlobal || state.FromCalculPR)
        && !state.SetOptionsOk;
    if (!branchChange || !lastRunComplete || !(settings == lastSettings) || !shape.wellFormed || optionsDue
        || shares.size() != tasks.size() || linkedAtLastRun.size() != tasks.size())
        return false;
    if (!settings.ForcedPriceHasToBeCompensated)
        return true;
    // Compensation reaches every unforced leaf once one leaf counts as forced.
    for (int i = branchChange->first; i < branchChange->first + branchChange->count; ++i) {
        const TaskPrices &added = tasks[size_t(i)];
        if (added.forcedMode && added.byTotal && added.quantity.value_or(0) == 0)
            return false;
    }
    for (int i = 0; i < int(tasks.size()); ++i) {
        if (!shape.hasChildren[i] && countsAsForced(tasks[i]))
            return false;
    }
    return true;
}

namespace {

// The tasks of `part` computed (each after its sub-tasks), then its parent
// and the parent's ancestors summed again from the shares their other
// children left at the last walk; the internal quantities, when due, are
// recomputed for every task.
RollupResult rollUpPart(RollupModel &model, const RollupSettings &settings, RollupRunState &state,
                        const RollupModel::BranchChange &part, const ChangedBefore &changedBefore)
{
    std::vector<int> branch;
    for (int i = part.first; i < part.first + part.count; ++i)
        branch.push_back(i);
    for (int i = part.parent; i >= 0; i = model.shape.parents[i])
        branch.push_back(i);
    std::sort(branch.begin(), branch.end());
    RunJournal journal(model);
    // The branch is watched: each of its tasks kept whole before the run.
    // With the internal quantities to be recalled, every task is: one
    // outside the branch known to hold no NaN by the fields the recall and
    // the parents' check write there alone (the root, which a run rewrites in
    // bill mode, whole), and only once they are about to write it: a task
    // they leave as it was (most of a long estimate) is neither kept nor
    // compared, being as it was to the bit.
    const bool recallDue = !state.InternalQTIsOk;
    std::vector<char> nanFree = std::move(model.nanFree);
    model.nanFree.clear();
    if (nanFree.size() != model.tasks.size())
        nanFree.assign(model.tasks.size(), 0);
    std::vector<int> wholeIndexes; // rising
    if (!recallDue) {
        wholeIndexes = branch;
    } else {
        wholeIndexes.reserve(branch.size());
        size_t next = 0;
        for (int i = 0; i < int(model.tasks.size()); ++i) {
            const bool inBranch = next < branch.size() && branch[next] == i;
            next += inBranch ? 1 : 0;
            if (inBranch || i == 0 || !nanFree[size_t(i)])
                wholeIndexes.push_back(i);
        }
    }
    std::vector<TaskPrices> before;
    before.reserve(wholeIndexes.size());
    for (int i : wholeIndexes)
        before.push_back(model.tasks[i]);
    // The tasks kept by their fields, with their indexes, in the order they
    // were first written.
    struct FieldsKeeper
    {
        const std::vector<TaskPrices> &tasks;
        const std::vector<int> &wholeIndexes;
        std::vector<std::pair<int, RecalledFields>> recalled;
        std::vector<char> kept;
        void operator()(int i)
        {
            if (kept.empty())
                kept.assign(tasks.size(), 0);
            if (kept[size_t(i)] || std::binary_search(wholeIndexes.begin(), wholeIndexes.end(), i))
                return;
            kept[size_t(i)] = 1;
            recalled.emplace_back(i, RecalledFields(tasks[size_t(i)]));
        }
    } keeper{model.tasks, wholeIndexes, {}, {}};
    std::vector<std::pair<int, RecalledFields>> &recalled = keeper.recalled;

    RollupResult result;
    result.ArrondiWord = settings.ArrondiWord;
    RollupRun run(model.tasks, model.kindCosts, model.shape, settings, state, result);
    RollupWalk walk(model, run);
    if (part.count > 0) {
        walk.shapeQuantities(part.first, part.first + part.count - 1);
        for (int i = part.first; i < part.first + part.count; ++i) {
            walk.setGlobalCoefficient(i);
            model.tasks[i].isAMinute = true;
        }
        walk.recomputeTasks(part.first, part.count);
    }
    walk.recomputeAncestors(part.parent);
    // The internal quantities recalled while only the branch is watched (a
    // walk that found them wrong) reach tasks that are not compared.
    const bool recallUnwatched = !state.InternalQTIsOk && !recallDue;
    const std::vector<int> levels = state.InternalQTIsOk ? std::vector<int>() : model.levelsOfCodes();
    std::optional<RecallWatch> keepFields;
    if (recallDue)
        keepFields.emplace(std::ref(keeper));
    result.messages += RecallInternalQuantities(model.tasks, false, run.billMode, state, &levels,
                                                keepFields ? &*keepFields : nullptr);
    if (keepFields)
        walk.watchQuantityRewrites(&*keepFields);
    walk.checkParentQuantities();
    finishRun(run, branch, false, part);
    settleLeaves(model.tasks, model.shape, branch);
    showQuantityCorrection(run, walk.quantityCorrected());
    clear(changedBefore);
    // The tasks that changed, in index order: those kept whole compared
    // whole (found equal, they hold no NaN), the others by their fields.
    std::sort(recalled.begin(), recalled.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t w = 0, r = 0; w < wholeIndexes.size() || r < recalled.size();) {
        if (r == recalled.size() || (w < wholeIndexes.size() && wholeIndexes[w] < recalled[r].first)) {
            const int i = wholeIndexes[w];
            const TaskPrices &was = before[w++];
            const bool same = was == model.tasks[size_t(i)];
            nanFree[size_t(i)] = same;
            if (!same) {
                result.changedTasks.push_back(i);
                give(changedBefore, was, model.tasks[size_t(i)]);
            }
        } else {
            const int i = recalled[r].first;
            const RecalledFields &was = recalled[r++].second;
            if (!was.sameIn(model.tasks[size_t(i)])) {
                nanFree[size_t(i)] = 0;
                result.changedTasks.push_back(i);
                give(changedBefore, was, model.tasks[size_t(i)]);
            }
        }
    }
    for (int i : result.quantityRewrites)
        nanFree[size_t(i)] = 0;
    // Quantities recalled unwatched may have written a NaN anywhere.
    if (!recallUnwatched)
        model.nanFree = std::move(nanFree);
    // The run writes the branch, which it compared, and beyond it the
    // quantities of parents it rewrites (listed), the internal quantities
    // (compared when due at the start, else not) and the root's bill total
    // (the root is among the ancestors in a well-formed tree).
    const bool rootCompared = recallDue || (!branch.empty() && branch.front() == 0);
    journal.note(result, recallUnwatched || !rootCompared);
    model.lastRunComplete = !walk.parentQuantitiesChanged();
    for (int i = part.first; i < part.first + part.count; ++i)
        model.linkedAtLastRun[i] = isLinkedTask(model.tasks[i]);
    return result;
}

} // namespace

RollupResult PriceRollup::rollUp(const RollupSettings &given, RollupRunState &state,
                                 ChangedBefore changedBefore)
{
    if (d->changedTask) {
        const int index = *std::exchange(d->changedTask, std::nullopt);
        return rollUpAfterTaskChange(index, given, state, changedBefore);
    }
    RollupSettings settings = given;
    settings.ArrondiWord = normalizedArrondiWord(given.ArrondiWord);
    if (!d->branchChangeRollUpGivesTheSame(settings, state))
        return CalcAllAndUpdate(given, state, changedBefore);
    const RollupModel::BranchChange change = *d->branchChange;
    d->branchChange.reset();
    return rollUpPart(*d, settings, state, change, changedBefore);
}

RollupResult PriceRollup::rollUpAfterTaskChange(int index, const RollupSettings &given, RollupRunState &state,
                                                ChangedBefore changedBefore)
{
    d->changedTask.reset();
    RollupSettings settings = given;
    settings.ArrondiWord = normalizedArrondiWord(given.ArrondiWord);
    if (!d->branchRollUpGivesTheSame(index, settings, state))
        return CalcAllAndUpdate(given, state, changedBefore);
    return rollUpPart(*d, settings, state, RollupModel::BranchChange{d->shape.parents[index], index, 1},
                      changedBefore);
}

RollupResult PriceRollup::recallInternalQuantities(const RollupSettings &settings, RollupRunState &state,
                                                   bool UpdateOptionsQuantities, ChangedBefore changedBefore)
{
    RollupResult result;
    result.ArrondiWord = normalizedArrondiWord(settings.ArrondiWord);
    RunJournal journal(*d);
    const std::vector<int> levels = d->levelsOfCodes();
    if (!d->knowsNanFree()) {
        const std::vector<TaskBeforeRun> before = imagesBeforeRun(d->tasks);
        result.messages += RecallInternalQuantities(d->tasks, UpdateOptionsQuantities, settings.billCoefficientMode(),
                                                    state, &levels);
        listChanges(before, d->tasks, result.changedTasks);
        clear(changedBefore);
        for (int i : result.changedTasks)
            give(changedBefore, before[size_t(i)], d->tasks[size_t(i)]);
    } else {
        // A task known to hold no NaN that the recall leaves as it was (most
        // of a long estimate) is equal to what it was: only the tasks it is
        // about to write are kept, by the fields it writes, and compared.
        // The others, which may hold a NaN (a NaN differs from itself), are
        // kept and compared whole.
        std::vector<char> kept = std::move(d->nanFree); // 1: no NaN, 2: kept by its fields
        d->nanFree.clear();
        std::vector<int> wholeIndexes; // rising
        for (int i = 0; i < int(kept.size()); ++i)
            if (!kept[size_t(i)])
                wholeIndexes.push_back(i);
        std::vector<TaskBeforeRun> whole;
        whole.reserve(wholeIndexes.size());
        for (int i : wholeIndexes)
            whole.emplace_back(d->tasks[size_t(i)]);
        std::vector<std::pair<int, RecalledFields>> recalled; // in the order first written
        const RecallWatch watch = [&](int i) {
            if (kept[size_t(i)] != 1)
                return;
            kept[size_t(i)] = 2;
            recalled.emplace_back(i, RecalledFields(d->tasks[size_t(i)]));
        };
        result.messages += RecallInternalQuantities(d->tasks, UpdateOptionsQuantities, settings.billCoefficientMode(),
                                                    state, &levels, &watch);
        std::sort(recalled.begin(), recalled.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        // The tasks that changed, in index order.
        clear(changedBefore);
        for (size_t w = 0, r = 0; w < wholeIndexes.size() || r < recalled.size();) {
            if (r == recalled.size() || (w < wholeIndexes.size() && wholeIndexes[w] < recalled[r].first)) {
                const int i = wholeIndexes[w];
                const TaskBeforeRun &was = whole[w++];
                if (!was.sameIn(d->tasks[size_t(i)])) {
                    result.changedTasks.push_back(i);
                    give(changedBefore, was, d->tasks[size_t(i)]);
                }
            } else {
                const int i = recalled[r].first;
                const RecalledFields &was = recalled[r++].second;
                if (!was.sameIn(d->tasks[size_t(i)])) {
                    result.changedTasks.push_back(i);
                    give(changedBefore, was, d->tasks[size_t(i)]);
                }
            }
        }
    }
    // Every task is known to be equal to what it was (holding no NaN) or
    // listed as changed.
    journal.note(result);
    noteNanFree(*d, result.changedTasks);
    return result;
}

bool RollupSettings::billCoefficientMode() const
{
    return (EnvirWord & kBillCoefficientModeBit) != 0;
}

void showRollupMessages(const QList<RollupMessage> &messages, UserPrompts &prompts)
{
    for (const RollupMessage &message : messages)
        prompts.message({message.text, message.titleNumber ? msg(message.titleNumber) : QString(), message.icon,
                         MessageButtons::Ok, 1});
}

} // namespace kz
