// The price roll-up on an estimate of 5,000 tasks over 6 levels, prices on the
// leaves: the whole roll-up, and the roll-up after one leaf's cost changed.
// With compensated forced prices and a forced leaf, every change needs the
// whole roll-up; BM_RollupOneLeafCompensated measures that case.

#include "estimating/quotation/rollup.h"
#include "common/estimatefile/task_codes.h"

#include <benchmark/benchmark.h>

using namespace kz;

namespace {

// Builds one fixed tree of tasks and times PriceRollup on it in three benchmarks.
// benchmarkEstimate fills the tree through addSubtree, and benchmarkSettings gives each run the
// same settings, so the figures differ by what has to be recalculated. The one-leaf benchmarks
// share changeOneLeaf, which does one full roll-up before its timed loop and hands the same
// runState to the later calls.
constexpr int kTaskCount = 5000;
// Children per task at levels 1 to 5; level 6 holds the leaves.
constexpr int kChildrenPerLevel[] = {4, 5, 5, 5, 9};
constexpr int kLeafLevel = 6;

void addSubtree(std::vector<TaskPrices> &tasks, const QString &code, int level)
{
    // The child counts alone would give 1 + 4 + 20 + 100 + 500 + 4500 = 5125 tasks. The walk is
    // depth first, so this stop drops the last 125, and the last task kept is still a leaf: no
    // parent ends up without children.
    if (int(tasks.size()) >= kTaskCount)
        return;
    TaskPrices task;
    task.code = code;
    // Read before the push, so position equals the index in the vector. The first leaf gets
    // position 5, quantity 1 + 5 % 3 = 3 and prDataFromMinute 11.85.
    task.position = int(tasks.size());
    task.quantity = 1 + tasks.size() % 3;
    const bool leaf = level == kLeafLevel;
    if (leaf) {
        task.prDataFromMinute = 10 + (tasks.size() % 97) * 0.37;
        task.pricePerUnit = task.prDataFromMinute;
    }
    tasks.push_back(task);
    if (leaf)
        return;
    for (int ordinal = 1; ordinal <= kChildrenPerLevel[level - 1]; ++ordinal)
        addSubtree(tasks, childTaskCode(code, ordinal), level + 1);
}

std::vector<TaskPrices> benchmarkEstimate()
{
    std::vector<TaskPrices> tasks;
    tasks.reserve(kTaskCount);
    addSubtree(tasks, kRootTaskCode, 1);
    return tasks;
}

RollupSettings benchmarkSettings()
{
    RollupSettings settings;
    settings.ArrondiWord = 1;
    settings.CoeffMajor = 15;
    settings.ForcedPriceHasToBeCompensated = true;
    return settings;
}

std::vector<int> leavesOf(const PriceRollup &rollup)
{
    std::vector<int> leaves;
    for (int i = 0; i < rollup.taskCount(); ++i) {
        if (!rollup.hasChildren(i))
            leaves.push_back(i);
    }
    return leaves;
}

void BM_RollupFull(benchmark::State &state)
{
    PriceRollup rollup(benchmarkEstimate());
    RollupRunState runState;
    const RollupSettings settings = benchmarkSettings();
    for (auto _ : state) {
        RollupResult result = rollup.CalcAllAndUpdate(settings, runState);
        benchmark::DoNotOptimize(result.MainUnforcedSellingDevisPrice);
    }
    state.counters["tasks"] = rollup.taskCount();
}
BENCHMARK(BM_RollupFull)->Unit(benchmark::kMicrosecond);

void changeOneLeaf(benchmark::State &state, bool forcedLeaf)
{
    PriceRollup rollup(benchmarkEstimate());
    RollupRunState runState;
    const RollupSettings settings = benchmarkSettings();
    const std::vector<int> leaves = leavesOf(rollup);
    if (forcedLeaf) {
        rollup.task(leaves.front()).forcedMode = true;
        rollup.task(leaves.front()).forcedCoeff = 30;
    }
    // Calculates the tree once, forced leaf included, so that the timed calls start from a
    // finished roll-up.
    rollup.CalcAllAndUpdate(settings, runState);
    size_t turn = 0;
    bool walkedWholeTree = false;
    for (auto _ : state) {
        // Skips index 0, the leaf that may be forced, and wraps over the others; the modulo needs
        // at least two leaves.
        const int leaf = leaves[1 + turn++ % (leaves.size() - 1)];
        rollup.task(leaf).prDataFromMinute += 1;
        RollupResult result = rollup.rollUpAfterTaskChange(leaf, settings, runState);
        walkedWholeTree = result.wholeTreeWalked;
        benchmark::DoNotOptimize(result.MainUnforcedSellingDevisPrice);
    }
    state.counters["wholeTree"] = walkedWholeTree ? 1 : 0;
}

void BM_RollupOneLeaf(benchmark::State &state) { changeOneLeaf(state, false); }
BENCHMARK(BM_RollupOneLeaf)->Unit(benchmark::kMicrosecond);

void BM_RollupOneLeafCompensated(benchmark::State &state) { changeOneLeaf(state, true); }
BENCHMARK(BM_RollupOneLeafCompensated)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
