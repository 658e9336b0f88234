#pragma once
// Stepping between the tasks of an estimate window: finding a task by code,
// the nearest task without sub-tasks (a leaf, the only kind that owns minute
// lines) before or after a task in screen order, and the first leaf of the
// estimate. Leaf searches use the window's WPRMouseRecordset so that the
// current task does not move.

#include <QString>

namespace kz {

class EstimateContext;

// Puts WPRCloneRecordset on MasterIndex at the task `IndexedPos` or the next
// code; false when nothing was found.
bool SetNormalAsClone(EstimateContext &estimate, const QString &IndexedPos);

// The current task's position, as the framed print takes it.
double GetPosOnScreen(EstimateContext &estimate);

// The code of the nearest leaf after (before) `code` in screen order; empty
// when there is none. The given task is never returned.
QString GetNextLeafTask(EstimateContext &estimate, const QString &code);
QString GetPreviousLeafTask(EstimateContext &estimate, const QString &code);

// With the tree's selected node a task with sub-tasks, moves the current task
// to the first leaf of that branch and returns its code; empty (and nothing
// moved) when the selected node is a leaf.
QString MoveToAdjacentLeafTask(EstimateContext &estimate);

// The code of the first leaf in screen order; the current task stays.
QString GetFirstMinuteInDevis(EstimateContext &estimate);

} // namespace kz
