#pragma once
// Marking prices out of date and throwing away forced prices, in the estimate
// database: the stale flag of every task's totals, the recalculation marker
// of the tasks' line calculation sheets (FreeDouble2 = 0 on line 0 of the
// minute), and the forced prices of the bill and of the minutes. What the
// window does around them (the "#N/A" cells of the tree sheet, the rebuild,
// the recalculation marks) follows from what these return.

#include "common/user_prompts.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/db/database.h"

namespace kz {

class EstimateContext;

// Every task's totals must be recomputed (WPRDataIsWrong -1).
void markAllTaskTotalsStale(db::Database &database);
// Every task's totals stale, and the price cell of every leaf row of the tree
// sheet showing "#N/A" (the total price of a task priced by its total, else
// its unit price), so that no stale price stays on screen until the next
// calculation; parent rows follow through their sum formulas. A sheet whose
// total line already shows "#N/A" is left as it is.
void WriteRecalcInAllWPRRecords(EstimateContext &estimate);


enum class ForcedPricesRemoval { Nothing, TaskPrices, MinutePrices };

// After the user confirms: Index 0 takes every task out of forced mode (the
// window then rebuilds itself), Index 1 clears the forced minutes (the window
// then marks every task for recalculation and its selling prices out of
// date). Any other Index, or No, changes nothing.
ForcedPricesRemoval RemoveAllForcedPrices(int Index, db::Database &database, UserPrompts &prompts);

} // namespace kz
