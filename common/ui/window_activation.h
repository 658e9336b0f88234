#pragma once
// The keyboard follows the mouse between the windows of a program: a press
// of a button in a window that does not hold the keyboard gives it the
// keyboard at once, before the press acts, so that what the user types next
// goes to the window he clicked. The desktop does so for ordinary windows,
// not always for the tool windows beside the main window (the price
// database browsers), whose keys then went on to the estimate behind them.

namespace kz {

// Installs the rule on the running application, once for all its windows
// (a second call changes nothing).
void activateWindowsOnPress();

} // namespace kz
