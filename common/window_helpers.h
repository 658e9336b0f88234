#pragma once
// Small helpers of window handling that need no widget: the position that
// centres a dialog over its parent, a wait that keeps every window alive, the
// characters typed by the numeric keypad, and the warning about the user's
// free area of the estimate sheet.

#include <QString>

namespace kz {

// Placement

// Top that centres a window of `ownHeight` over a parent at `parentTop` of
// `parentHeight` (or over the screen: 0 and its height); never below 10.
int CenteredTop(double parentTop, double parentHeight, double ownHeight);
// The same on the horizontal axis.
int CenteredLeft(double parentLeft, double parentWidth, double ownWidth);

// Waiting

// Returns after `seconds`, processing pending events all the while: timers and
// clicks of any window may run inside the wait, so a caller that must not be
// re-entered disables its windows first. Zero or less returns at once.
void WaitSeconds(float seconds);

// Keys

// Turns the key-down code of a numeric-keypad key (Windows virtual-key
// numbering, which the suite's key handlers use) into the code of the
// character the key types; other codes stay. The keypad decimal key types
// the first character of DecimalSeparator with Num Lock on, a tab without.
void TranslateKeypadKey(int &keyCode, bool numLockOn);

// Messages

// Tells the user that a command met a cell of the free area of the estimate sheet.
void ShowFreeAreaWarning();

} // namespace kz
