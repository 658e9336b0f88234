#pragma once
// A long calculation of a window's workbook can be stopped by the user.
//
// The sheet engine asks the watch, every few thousand formulas or
// iterations of a circle, whether to go on. Past a short delay the watch
// shows a small panel ("Veuillez patienter pendant le calcul.", "Annuler")
// with the estimate windows and the command bar disabled, and from then on
// lets the program's event loop run for the panel alone: Annuler, Escape or
// the panel's close stop the calculation. Meanwhile nothing else computes or
// shows the half-calculated workbook: paints and exposures of the other
// windows are held back (they are redrawn once the calculation is over) and
// their timers fire later. A stopped calculation leaves the workbook marked
// for recalculation (see sheet::Workbook::setCalculationWatch); stopped
// within a longer operation of the program (the windows disabled by it), the
// operation's further calculations of the workbook stop at once too.


#include "platform/sheet/workbook.h"

namespace kz {

// Installs the watch on `book`, where the window is composed.
void installCalculationWatch(sheet::Workbook &book);

// How long a calculation runs before its panel shows, in milliseconds.
inline constexpr int kCalculationPanelDelay = 300;

} // namespace kz
