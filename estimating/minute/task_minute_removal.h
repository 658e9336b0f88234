#pragma once
// Removing a task's whole minute: every line of the task, line 0 included,
// leaves table `Minute` of the window's estimate. The task tree calls it for
// every task of a deleted branch.

#include <QString>

namespace kz {

class EstimateContext;

// DeleteMinuteRecords: every `Minute` row of task `IndexPassedIn` goes, inside
// the window's transaction in progress. A database error is ignored: the
// rebuild that follows a deletion drops lines whose task is gone.
void DeleteMinuteRecords(EstimateContext &estimate, const QString &IndexPassedIn);

} // namespace kz
