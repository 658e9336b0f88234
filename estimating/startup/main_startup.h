#pragma once
// The start-up of the main estimating program KZ6, in its fixed order: message
// table, settings files, version marker, the common prologue, the field
// catalogue, the main window, the administrator lock and the upgrade of an old
// settings file.

#include <QString>

class QApplication;

namespace kz {

class ROREV;

// Runs the start-up (without the event loop) for the trimmed command line;
// returns the main window, shown. Ends the program (ProgramEnd) where a start-up
// condition fails.
ROREV *Main(const QString &commandLine);

// Runs the whole start-up, then the event loop; returns the exit code.
int runMainProgram(QApplication &app);

} // namespace kz
