#pragma once
// The globals that the main program's start-up sets for the whole run.

namespace kz {

// True when the program folder holds "NOCOM.INF" (or the test for it failed):
// no update pages and no internet checks.
extern bool NoCommunication;
// The administrator lock of the options dialog (0, 1 or 2 / 0 or 1).
extern int AdminDisplay;
extern int AdminAllow;

// Decodes the registry values of the administrator lock: "DISPLAY" 1 or 2
// stands as it is, anything else (missing: -888) gives 0; "ALLOW" 1 gives 1.
int decodeAdminDisplay(long long stored);
int decodeAdminAllow(long long stored);

// Converts a pair of screen coordinates between pixels and twips in place with
// the screen's twips per pixel; the second keeps the nearest whole number
// (halves to even).
void PixelsToTwips(long &x, long &y);
void TwipsToPixels(long &x, long &y);

} // namespace kz
