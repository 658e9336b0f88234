#pragma once
// The folders of the suite, found once at start-up and then only read.
//
// Linux equivalents of the original Windows folders (see docs/ARCHITECTURE.md):
//   program folder  the folder of the running executable      KZ_PROGRAM_DIR
//   DataPath        $XDG_DATA_HOME/Vazuziv/ (fallback          KZ_DATA_DIR
//                   "$HOME/Vazuziv Data/Vazuziv/")
//   TempPath        $XDG_RUNTIME_DIR/Vazuziv/ or a private     KZ_TEMP_DIR
//                   /tmp/Vazuziv-<user>/ folder, mode 0700
//   SystemPath      etc/ of the installation                   KZ_SYSTEM_DIR
//   WindowsPath     share/ of the installation                 KZ_WINDOWS_DIR
// Each variable, when set, replaces the folder (tests run in temporary folders).
// Every folder text ends with "/".

#include <QString>
#include <QStringList>

namespace kz {

// Folder globals (each ending with "/").
extern QString SystemPath;
extern QString TempPath;
extern QString WindowsPath;
extern QString DataPath;
extern QString ProgramPath;   // from line 1 of the shared settings file
extern QString SecondPath;    // last folder of the file dialogs
extern QStringList PathTable; // the ten database folders, index 1 to 10 (entry 0 unused)
extern int PathIndex;         // the current database folder, 1 to 10
// Root of the estimate folders, without a trailing "/".
extern QString EstimatesRoot;

extern bool CitrixMode;
extern QString CurrentUser;

// The folder of the running program, with "/" (KZ_PROGRAM_DIR overrides it).
QString runningProgramFolder();

// Appends "/" to a folder text that does not end with one.
QString withSlash(const QString &folder);

// The per-user data folder, created when missing (ends the program when it cannot be).
QString DataFolder();

} // namespace kz
