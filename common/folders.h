#pragma once
// The folders of the suite, found once at start-up and then only read. This
// file knows nothing of the rest of the common layer, which reads the folders;
// finding them at start-up is start_up_folders.h.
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

// The database folder n (1 to 10) a new user gets, under the data folder
// ("Bases de prix/01/"); the chooser creates it when it is first shown.
QString defaultDatabaseFolder(int number);
// Creates a default database folder that does not exist yet; other folders
// are left as they are. False when it is still missing.
bool createDefaultDatabaseFolder(const QString &folder);

// Appends "/" to a folder text that does not end with one.
QString withSlash(const QString &folder);

// The root folder a drive letter of the settings stands for ("D" for the
// estimates drive D:), with "/": KZ_DRIVE_<letter> when set, else the folder
// "/media/<letter>/".
QString driveRoot(QChar letter);

// The name of the suite's own folder under the data and estimates roots.
inline const QString kDataFolderName = QStringLiteral("Vazuziv");

// Where the per-user data folder is (KZ_DATA_DIR, else the user's data
// location), neither created nor checked: DataFolder() does that at start-up.
QString dataFolderLocation();
// The system folder; also sets TempPath (ends the program when there is none).
QString SystemFolderAndTemp();
QString WindowsFolder();
// Normalises a path chosen in a file dialog and adds `extension` (".DEV") to
// its name when the name is longer than four characters and lacks it.
bool CheckFolderValidity(QString &path, const QString &extension);

// The folders under EstimatesRoot that hold working copies, recovery copies,
// last-save copies and documents.
QString cacheFolder();        // EstimatesRoot + "/DuzovURU/"
QString recoveryFolder();     // EstimatesRoot + "/RecoverKZV/"
QString lastSaveFolder();     // EstimatesRoot + "/LastSaveKZV/"
QString documentsFolder();    // EstimatesRoot + "/DocumentsKZV/"

} // namespace kz
