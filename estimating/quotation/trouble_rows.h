#pragma once
// The search for the next task that fails the checks chosen in the bill's
// check dialog (a quantity missing or other than 1, a unit missing, a
// description missing), from the task under the quotation grid's cursor on.

#include <QtGlobal>

namespace kz {

class EstimateContext;

// The checks chosen are the run's TaskCheckOptions (run_choices.h): bits 1,
// 4, 16 and 64 check tasks without sub-tasks (quantity 0, quantity other than
// 1, unit, description), bits 2, 8, 32 and 128 the same on tasks with sub-tasks.

// FindNextTroubleRow: from the task after the current row to the end of the
// tree and round again to it, the first task that fails a chosen check is
// selected (its tree row in view A, its price row in view B) and the failed
// check told (messages 7392 to 7395); message 1164 when none fails.
void FindNextTroubleRow(EstimateContext &estimate);

} // namespace kz
