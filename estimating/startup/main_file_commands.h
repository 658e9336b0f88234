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

// The main window's file command by item: 0 and 1 new estimate, 2 open
// dialog, 11 to 19 open main.PathToOpen, 21 quit, 100 open `importedPath`
// (the estimate a tender-file import made).
void MnuFileItem_Click(ROREV &main, int item, const QString &importedPath = {});
// The same from the command bar: a minute being edited in the active window
// is committed first.
void mainFileCommandFromBar(ROREV &main, int item);

// The zip and unzip commands of the command bar, on one chosen file.
void UnzipEstimateByDialog();
void ZipEstimateByDialog();

// The path last chosen in the zip and unzip dialogs.
extern QString LastArchiveToolFile;

// Installs the file commands and the document host into `main`.
void installMainWindowFileCommands(ROREV &main);

} // namespace kz
