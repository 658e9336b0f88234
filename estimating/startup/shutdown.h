#pragma once
// The shut-down of the main program. However it is asked for (the main
// window's close box, a command, the quit command with no estimate open), the
// open estimates are closed one by one through their own close command, each of
// which may refuse (the user cancels its save question); only when no estimate
// window is left are the program's temporary files deleted and the program
// ended. A refusal keeps the program running with the windows still open.

#include "estimating/estimate/interface_state.h"

#include <QString>

namespace kz {

class ROREV;

// While set (by the welcome window), quitting closes the windows but the program goes on.
extern bool KeepRunningAfterQuit;

enum class CloseRequestSource { User, Code };

// The main window's close request; returns true when the main window may be
// destroyed now (never: it always runs the close-all sequence instead, which
// ends the program when it succeeds).
void MDIForm_QueryUnload(ROREV &mainWindow, CloseRequestSource source);
// Closes every estimate window in turn, then ends the program.
void CloseAllAndQuit(ROREV &mainWindow);
// Leaves the program from whatever view is active.
void QuitAnyway(ROREV &mainWindow);
// The quit command of the File menu: ends the program unless KeepRunningAfterQuit.
void QuitCommand(ROREV &mainWindow);
// Deletes "VazuzivTempFile~*.*" of the TEMP folder (at most 501 a call).
void DeleteProgramTempFiles();

} // namespace kz
