#pragma once
// Inside the price roll-up: the shape of the task tree, the working state of
// one run and its handling of failures, shared by the tree walk (rollup.cpp)
// and the finishing steps (price_rounding.cpp).
//
// Failures of the arithmetic (a division by zero, a result beyond the range of
// its field) never stop a run: the assignment that failed is skipped, the
// parent being summed is marked stale, and the first failure of the run is
// reported once.

#include "rollup.h"

#include <optional>

namespace kz {

// Where each task stands in the tree, from the codes alone.
struct TaskTreeShape
{
    std::vector<int> levels;        // 1 to 8
    std::vector<char> hasChildren;  // the next task in code order is deeper
    std::vector<int> parents;       // the nearest earlier task of a lower level; -1 for none
    std::vector<std::vector<int>> children;
    bool wellFormed = true;         // one root, every other task one level below its parent

    static TaskTreeShape of(const std::vector<TaskPrices> &tasks);
    // The shape once tasks `first` to first + count - 1, a whole branch of a
    // well-formed tree, are erased, as of() would give it; false (the shape
    // left as it was) for anything else.
    bool eraseBranch(int first, int count);
    // The shape once tasks of levels `added`, a whole branch, are put in at
    // `first` of a well-formed tree, which they leave well formed, as of()
    // would give it; false (the shape left as it was) for anything else.
    bool insertBranch(int first, const std::vector<int> &added);
    int lastIndex() const { return int(levels.size()) - 1; }
};

// A task's share in its parent's sums.
struct TaskShare
{
    double cost = 0, forcedCost = 0, selling = 0, forcedSelling = 0, afterCoeffs = 0;
    bool stale = false, forced = false;
};

struct ParentSums
{
    double cost = 0, forcedCost = 0, selling = 0, forcedSelling = 0, afterCoeffs = 0;
    bool stale = false, forced = false;

    void add(const TaskShare &share);
};

// Numbers of the failures, as the failure message shows them.
enum RollupFailure { kFailureOverflow = 6, kFailureDivisionByZero = 11 };

class RollupRun
{
public:
    RollupRun(std::vector<TaskPrices> &tasks, const std::vector<TaskKindCosts> &kindCosts, const TaskTreeShape &shape,
              const RollupSettings &settings, RollupRunState &state, RollupResult &result);

    std::vector<TaskPrices> &tasks;
    const std::vector<TaskKindCosts> &kindCosts;
    const TaskTreeShape &shape;
    const RollupSettings &settings;
    RollupRunState &state;
    RollupResult &result;
    const int sellingDecimals;
    const bool billMode;

    /* Failures */
    void fail(int failureNumber);
    // True once since the last call: a failure happened (the stale flag of
    // the parent being summed).
    bool takeFailure();

    /* Guarded assignments: false (field unchanged) on a failure. */
    bool assign(double &field, double value);
    bool assignSingle(float &field, double value);
    bool assignQuotient(double &field, double numerator, double denominator);

    double valueAfterCoeffs(double price, const TaskPrices &task) const;
    void addMessage(RollupMessage message);

    // What the compensation of forced prices changed in this run, for the
    // rounding pass (a compensated leaf's margin rate follows its rounded
    // price) and for the user's notice.
    struct Compensation
    {
        double gap = 0;                 // forced minus computed selling total of the estimate
        std::vector<int> leaves;        // the unforced leaves whose selling price moved
        std::vector<double> sellingBefore; // their selling totals before (same order)
        std::vector<char> moved;        // by task index
        int heldAtCost = 0;             // leaves that could give up no more than their margin
        double leftInTotal = 0;         // what none could give up: the total stays over by it
    };
    std::optional<Compensation> compensation;
    bool compensated(int index) const
    {
        return compensation && size_t(index) < compensation->moved.size() && compensation->moved[size_t(index)];
    }

private:
    bool m_failed = false;
    bool m_failureReported = false;
};

/* Finishing steps (price_rounding.cpp), in their order. */
// Spreads the gap between the forced and the computed selling total over the
// unforced leaves; true when a leaf counting as forced was found.
bool CompensateForcedPrices(RollupRun &run);
// Unforced tasks take their computed selling prices as the forced ones.
void copyComputedSellingPrices(RollupRun &run, const std::vector<int> &indexes);
// Rounds the selling prices of the leaves and sums them again up the tree.
// A computed selling price at or above its cost is never rounded under it.
void RoundSellingPrices(RollupRun &run);
// The same for the tasks `first` to first + count - 1 (a leaf or a whole
// branch, none when a branch was taken out), then `parent` and its ancestors.
void roundSellingPricesOfTasks(RollupRun &run, int first, int count, int parent);
// Bill-coefficient mode with bit 0x4000: the root's five coefficients applied
// to the estimate's selling total.
void applyRootCoefficients(RollupRun &run);
// Tells the user which tasks the compensation of forced prices moved, once
// for a difference (not again while it stays the same).
void reportCompensation(RollupRun &run);

} // namespace kz
