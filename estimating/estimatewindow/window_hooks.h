#pragma once
// What the program-wide services ask of the active estimate window, installed
// once by the program's start-up, where the main window composes its estimate
// windows: what the tool sets of the command bar read beyond the estimate's
// options (the grids' display, the quotation's settings, the shared settings
// of the management register), the icon each view gives the window, and the
// end of the highlighter mode on the window's quotation grid.

#include <functional>

namespace kz {

class EstimateContext;

void installWindowHooks();

// What an estimate window does 2 seconds after its total line was last
// rewritten, once the estimate's variables are read back from its workbooks
// (the recording into the register, installed by the management record).
void installAfterTotalLineChanged(std::function<void(EstimateContext &)> action);
const std::function<void(EstimateContext &)> &afterTotalLineChanged();

} // namespace kz
