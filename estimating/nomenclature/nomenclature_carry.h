#pragma once
// "Reporter les valeurs" in the nomenclature (view N): the lines of one
// group are made alike. The line under the cursor (in the grouped display,
// the group's last line, just above the group row the user works on) is the
// source: its descriptive texts, prices, kinds, coefficients, dates and user
// columns are written into every other line of its group; each line keeps
// its own quantity, and a line whose attached sheet drives its price keeps
// its unit price, discount and unit time. The writes are one undo point of
// the window: a failure on the way rolls every line back. The tasks touched
// are recalculated, the prices rolled up and the view rebuilt.

namespace kz {

class EstimateContext;
namespace sheet {
class SheetView;
}

// ReportAllValues on the nomenclature shown in `view`; with `singleLine`
// the source line alone is rewritten. The number of lines written (0 when
// nothing was: a beep, or a failure said to the user).
int ReportAllValues(EstimateContext &estimate, sheet::SheetView &view, bool singleLine = false);

} // namespace kz
