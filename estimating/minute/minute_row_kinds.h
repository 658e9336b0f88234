#pragma once
// The roles of kind lines (EncodingFreeNumField: 0 ordinary, 1 head "C",
// 2 member "H"), decided when chosen supply and hours kinds are shown as
// column groups: consecutive lines describing one article priced in several
// of the shown kinds fold into the first one's row. A member has the head's
// description, unit, supplier, family and reference (case-blind) and its
// quantity, and a kind that no line of the group used before it; a line
// using a kind the group already used starts a new group. How the grid shows
// heads and members is the binder's (minute_kind_rows.h); which of their cells
// the user may edit is CheckMinuteCellLocked's (minute_grid.h).

namespace kz {

class EstimateContext;

// DefineIfRowsShouldBeShown: the roles of the open task's lines
// (`OnlyThisMinute`) or of every task's. For the open task, members numbered
// above 1 without any value are deleted and the task's lines numbered again
// from 0. Nothing happens when no kinds are shown as columns.
void DefineIfRowsShouldBeShown(EstimateContext &estimate, bool OnlyThisMinute);

} // namespace kz
