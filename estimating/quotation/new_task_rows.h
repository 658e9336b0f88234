#pragma once
// The rows of a new task in the quotation workbook, inserted in place rather
// than by rebuilding the workbook: one row of the tree sheet and a line with
// its spacing row on the bill, joined by cross-sheet formulas. A task that
// receives its first sub-task turns its bill line into a heading line and
// gets a subtotal line below the new sub-task.

namespace kz {

class EstimateContext;

// Called while the window's WordProc recordset stands on the task X that was
// selected when the creation started, after the new record was stored. `sub`:
// the new task is a sub-task of X; `had`: X had sub-tasks before. Leaves the
// new task selected in the tree and current in the recordset.
void InsertTaskRowsInWorkbook(EstimateContext &estimate, bool sub, bool had);

} // namespace kz
