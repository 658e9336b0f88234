#pragma once
// The rows of a branch of tasks in the quotation workbook and the tree,
// removed or inserted in place, without rebuilding the window from the
// records: the rows of both sheets go or come as whole rows (so every formula
// between the sheets follows them), the positions of the tasks after them
// and their tree nodes' keys move, and the prices roll up again.

#include <QString>

namespace kz {

class EstimateContext;

// What the workbook and the tree must look like before a branch leaves in
// place: its rows are where its positions say, it holds no option task and
// no linked task. False: the caller rebuilds the window instead.
bool canRemoveBranchInPlace(EstimateContext &estimate, int position, int count);

// The rows of the `count` tasks from `position` on leave both sheets and the
// tree; the rows, keys and positions after them close up. The records are
// the caller's.
void removeBranchRows(EstimateContext &estimate, int position, int count);

// The tasks pasted at positions `first` to `first + count - 1` beside the
// task at `destination` (after its branch) or, `asSubTask`, first under it
// (a task that already has sub-tasks), whose records stand in the table
// (none an option or linked), get their rows in both sheets and their nodes
// in the tree; the rows, keys and positions after them move down. False,
// with nothing changed, when the workbook has no room (the caller rebuilds
// the window).
bool insertBranchRows(EstimateContext &estimate, int destination, bool asSubTask, int first, int count);

} // namespace kz
