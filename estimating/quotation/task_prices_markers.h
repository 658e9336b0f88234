#pragma once
// Marking prices out of date and throwing away forced prices, in the estimate
// database: the stale flag of every task's totals, the recalculation marker
// of the tasks' line calculation sheets (FreeDouble2 = 0 on line 0 of the
// minute), and the forced prices of the bill and of the minutes. What the
// window does around them (the "#N/A" cells of the tree sheet, the rebuild,
// the recalculation marks) follows from what these return.

#include "common/user_prompts.h"
#include "platform/db/database.h"

namespace kz {

// Every task's totals must be recomputed (WPRDataIsWrong -1).
void markAllTaskTotalsStale(db::Database &database);
// The tree-sheet column that shows "#N/A" on a leaf whose totals are stale:
// the total price (6) for a task priced by its total, else the unit price (5).
int staleMarkerColumn(bool byTotal);

// Marks the line calculation sheets of the task `TaskToSelect` (a 16-character
// code, in any case) for recomputation, or of every task for any other text.
void MarkWorkbooksToBeCalculated(db::Database &database, const QString &TaskToSelect);

enum class ForcedPricesRemoval { Nothing, TaskPrices, MinutePrices };

// After the user confirms: Index 0 takes every task out of forced mode (the
// window then rebuilds itself), Index 1 clears the forced minutes (the window
// then marks every task for recalculation and its selling prices out of
// date). Any other Index, or No, changes nothing.
ForcedPricesRemoval RemoveAllForcedPrices(int Index, db::Database &database, UserPrompts &prompts);

} // namespace kz
