#pragma once
// Two services of the price roll-up that other parts of the estimate window
// use as well.
//
// The coefficient chain: in bill-coefficient mode a task carries five
// successive coefficients (WPRBordValue01..05) that turn its selling price
// into the price the bill shows, each step rounded on its own.
//
// Internal quantities: a task's quantity counts per one unit of its parent;
// its internal quantity is the quantity in which it enters the whole estimate,
// the product of its ancestors' quantities and its own. The same walk marks
// options and their contents during a calculation and, outside
// bill-coefficient mode, repairs link groups and gathers a group's internal
// quantity on its master, so that a group's work counts once.

#include "rollup_settings.h"
#include "task_prices.h"

#include <functional>
#include <vector>

namespace kz {

// Decimals of one coefficient step from SharedRoundedMinute: 0 gives 2 ...
// 4 gives -2 (hundreds); any other value 0.
int coefficientStepDecimals(int SharedRoundedMinute);

// `OriginalPrice` times the task's five coefficients, rounded after each step;
// an empty (Null or 0) coefficient counts as 1.
double GetValueAfterCoeffs(double OriginalPrice, const TaskPrices &task, int SharedRoundedMinute);

// Largest link-group number followed (groups are numbered from 1).
inline constexpr int kMaxLinkGroup = 10000;

// Recomputes WPRInternalQuantity (and outside bill-coefficient mode its copy
// in WPRBordValue02 and, with UpdateOptionsQuantities, the option quantity in
// WPRBordValue05) of every task; `tasks` are in code order. Does nothing while
// state.InternalQTIsOk holds unless option quantities are asked for. Returns
// the link warnings to show. `levels`, when given, holds each task's level
// as its code gives it (1 to 8), or 0 where it is to be read from the code:
// a caller that keeps the levels of the codes spares reading every code.
//
// `watch`, when given, is told the index of a task before the recall first
// writes it; the internal quantities and their copies are then written only
// where they change (in their bits), so that a task whose values stay is
// not told of. A caller that keeps what each task was before the recall
// keeps only the tasks told of.
using RecallWatch = std::function<void(int index)>;
QList<RollupMessage> RecallInternalQuantities(std::vector<TaskPrices> &tasks, bool UpdateOptionsQuantities,
                                              bool billCoefficientMode, RollupRunState &state,
                                              const std::vector<int> *levels = nullptr,
                                              const RecallWatch *watch = nullptr);

} // namespace kz
