#pragma once
// The file commands of the main window that exist without an estimate
// window: create a new estimate (empty, or copied from a default estimate),
// open one (dialog, recent file, command line, hand-off), quit, and zip or
// unzip a chosen estimate beside itself. installMainWindowFileCommands wires
// them, with the status bar, Timer1 and the recent-file tools, into the main
// window; main_startup.cpp calls it right after creating ROREV, before its
// loading opens the estimate named on the command line.

#include <QString>

namespace kz {

class ROREV;

// The main window's file commands, one per entry of its File menu; the bar
// reaches them by tool id (registerFileToolCommands).
// A new estimate: empty, or copied from the default estimate chosen.
void NewEstimateCommand(ROREV &main);
// The open dialog.
void OpenEstimateCommand(ROREV &main);
// Opens main.PathToOpen (a recent file, the command line, a hand-off).
void OpenPathToOpenCommand(ROREV &main);
// The quit of the File menu.
void QuitFileCommand(ROREV &main);

// The zip and unzip commands of the command bar, on one chosen file.
void UnzipEstimateByDialog();
void ZipEstimateByDialog();

// The path last chosen in the zip and unzip dialogs.
extern QString LastArchiveToolFile;

// Installs the file commands and the document host into `main`.
void installMainWindowFileCommands(ROREV &main);

} // namespace kz
