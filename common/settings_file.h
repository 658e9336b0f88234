#pragma once
// The shared settings file "KZWINV6.INI" of the data folder: the settings of
// every program of the suite and of all estimates of one user. It is not a
// Windows INI file but exactly 95 lines in a fixed order, one value a line;
// every program carries this same reader and writer, so the layout binds them
// all. Whole numbers are written with a blank before a non-negative value and
// a blank after ("-1 ", " 0 "), flags as -1 / 0, line 80 as "True" / "False".
// The file is rewritten as a whole through "KZWINV6.TMP" and a rename, so a
// reader never sees half of it; it holds the download and proxy passwords, so
// it is private to its user (mode 0600).
//
// The folder lines (1 to 13, 57, 88) fill the folder globals of folders.h; the
// other lines live in `Settings`.

#include <QLocale>
#include <QString>
#include <array>

namespace kz {

struct DownloadServer
{
    QString host;      // with the prefix "USERDEFINED:" for the user-defined choice
    QString user;
    QString password;
    QString port;
    QString folder;
};

struct SharedSettings
{
    std::array<int, 4> reservedCodes{};        // 16-19, written back unchanged
    QString DefaultEstimatePath;               // 22
    int NewDataOptionsDefault = 0;             // 25
    std::array<qint32, 10> unusedLongs{};      // 26-35
    QString unusedFolder;                      // 36
    QString unusedValue37;                     // 37
    std::array<int, 3> unusedIntegers{};       // 38-40
    QString BPUControlBase;                    // 41: the group database of the group price application
    QString BPUControlCoefficient;             // 42: its coefficient, as typed
    QString RecordedVersion = QStringLiteral("0"); // 43
    QString SettingsFileVersion;               // 44
    std::array<DownloadServer, 2> downloadServers; // 46-50, 51-55
    QString EstimatesDrive = QStringLiteral("#");  // 57
    QString unusedValue58;                     // 58
    bool serverSecondChoice = false;           // 59
    int reserved60 = 0;                        // 60
    int CacheKeepCount = 50;                   // 61
    QString ProxyHost, ProxyPort, ProxyUser, ProxyPassword, ProxyMode; // 62-66
    bool DefaultEstimateSet = false;           // 67
    QString ManagementDatabasePath;            // 68
    bool defaultUsesManagementDatabase = false; // 69
    std::array<QString, 4> orderFileEntries;   // 70-73
    qint32 BrowserIdleDelay = 0;               // 74
    qint32 reserved75 = 0;                     // 75
    QString estimateDialogFolder;              // 76
    QString optionsDialogFolder;               // 77
    QString managementDialogFolder;            // 78
    QString wordMasterDocument;                // 79
    bool httpTransferMode = false;             // 80
    QString downloadProgramFolder;             // 81
    bool defaultEstimateFirstCheckInverted = false; // 82
    bool serverUserDefinedChoice = false;      // 83
    bool SimpleManagementMode = false;         // 84
    QString currentGlossary;                   // 85
    QString unusedValue86, unusedValue87;      // 86, 87
    bool PerUserEstimates = false;             // 88
    bool AllowBlankEstimate = false;           // 89: the template choice offers a blank estimate
    bool DefaultsLocked = false;               // 90: the settings of new estimates are read only
    QString customisationPassword;             // 91
    QString csvImportEntry;                    // 92
    int csvImportChoice = 0;                   // 93
    bool AutoRecordInManagement = false;       // 94
    int AutoRecordMoment = 0;                  // 95
};

// The settings of the running program.
extern SharedSettings Settings;

// The column widths of the bill-of-materials window, in twips, set after reading.
extern std::array<int, 31> BomColumnWidths;

// What the start-up does when line 1 of the settings file names a folder
// without the main program: the programs take their own folder, ask whether
// to record it and rewrite the file; the toolbox helper takes its own folder
// in memory only, asks nothing and leaves the file as it is.
enum class ProgramFolderRule { AskAndRecord, InMemoryOnly };
extern ProgramFolderRule SettingsProgramFolderRule;

// Reads the local separators, then the whole settings file; ends the program
// when either cannot be had (see the messages in the .cpp).
void ReadSettingsFile();
// Rewrites the 95 lines from the current globals. Returns false (after a
// warning) when the file could not be written; the previous file then stays.
bool WriteSettingsFile();

// Sets the separator globals from `locale`; ends the program when the locale's
// separators cannot serve. Locales without digit grouping (C, POSIX) get the
// French separators.
void readLocalSeparators(const QLocale &locale);

// The host of the maker's second download server (download_servers.h), used
// when lines 46 and 51 are empty.
QString defaultServerHost();

// Sets EstimatesRoot from the estimates drive and PerUserEstimates of the settings.
void SetEstimatesRoot();
// Writes "KZVARV6.INI" of the system folder (nothing on a terminal server).
void WriteVarsFile();

} // namespace kz
