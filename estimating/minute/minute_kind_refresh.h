#pragma once
// The minute follows a change of the estimate's currencies, supply kinds or
// hourly rates (their record writers call these once the record and the
// window's copies are written). Their names show in the kind texts of the
// cells, in the in-cell lists (built from the copies each time one opens)
// and, with kinds shown as column groups, in the groups' captions; their
// values enter every line's totals.
//
// A currency change touches nothing else. A supply-kind or hours-rate change
// marks the environment for refresh and the open minute's totals as wrong;
// in view M the open task is recalculated and the grid shows its lines
// again, rebuilt from its columns when a group caption changed (the names
// are compared with KindNamesSnapshot, taken before the copy changed).
// Outside view M the grid is bound afresh when the view is entered.

namespace kz {

class EstimateContext;

void CheckForBindColsInCur(EstimateContext &estimate);
void CheckForBindCols(EstimateContext &estimate);
void CheckForBindColsInHours(EstimateContext &estimate);

} // namespace kz
