#pragma once
// What the suite asks of the operating system: the registry, the user's name,
// opening documents and web pages, special folders, programs (running, starting,
// ending), drives, colours of window elements, and where the office programs are.
//
// Each operation is a thin call of the system layer (platform/sys) with a fixed
// handling of its result: failures come back as the default, an empty text,
// false or 0, never as an exception; only DriveNetworkPath shows a message.
//
// The registry is a store of our own: the keys of HKEY_CURRENT_USER live in
// "KZREGISTRY.INI" of the data folder, those of HKEY_CLASSES_ROOT and
// HKEY_LOCAL_MACHINE in "KZREGISTRY.INI" of the system folder, which ordinary
// users may read but not write; a write they may not make does nothing, as a
// denied write does on Windows. Key paths keep "\" between levels.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kz {

// --- Registry ----------------------------------------------------------------

enum class RegistryRoot { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };
inline constexpr RegistryRoot HKEY_CLASSES_ROOT = RegistryRoot::HKEY_CLASSES_ROOT;
inline constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::HKEY_CURRENT_USER;
inline constexpr RegistryRoot HKEY_LOCAL_MACHINE = RegistryRoot::HKEY_LOCAL_MACHINE;

// The file that holds the keys of `root`; empty while its folder is unknown.
QString registryFilePath(RegistryRoot root);

// Creates the key (missing parents included) or finds it when it exists.
void CreateRegistryKey(RegistryRoot root, const QString &key);
// Deletes a key that has no subkeys.
void DeleteRegistryKey(RegistryRoot root, const QString &key);
void DeleteRegistryValue(RegistryRoot root, const QString &key, const QString &name);
// The writes create the key when it is missing. An empty name is the key's
// unnamed value.
void WriteRegistryDword(RegistryRoot root, const QString &key, const QString &name, qint32 value);
void WriteRegistryString(RegistryRoot root, const QString &key, const QString &name, const QString &text);
void WriteRegistryBinary(RegistryRoot root, const QString &key, const QString &name, const QByteArray &bytes);
// The stored number when the value exists as a 32-bit number; else `defaultValue`.
qint32 ReadRegistryDword(RegistryRoot root, const QString &key, const QString &name, qint32 defaultValue);
// The stored text, cut before its first NUL, when the value exists as a
// string; else `defaultText`.
QString ReadRegistryString(RegistryRoot root, const QString &key, const QString &name,
                           const QString &defaultText);
// The stored bytes (a QByteArray) when the value exists as binary data; else
// `defaultValue` when that is a QByteArray, and the number 0 otherwise.
QVariant ReadRegistryBinary(RegistryRoot root, const QString &key, const QString &name,
                            const QVariant &defaultValue);

// --- User --------------------------------------------------------------------

// The user's name: the first of NetworkUserName, the session's user name
// (USER, LOGNAME) and the registry's logon name (HKEY_LOCAL_MACHINE
// "NETWORK\LOGON", "username") that is not empty. May be empty.
QString GetCurrentUserName();
// The login name of the user running the program; empty when unknown.
QString NetworkUserName();
// The string value, cut before its first NUL; empty when the key or value is
// missing or not a string.
QString QueryRegistryString(RegistryRoot root, const QString &key, const QString &name);
// The text before its first NUL character; the whole text when it holds none.
QString TextBeforeNul(const QString &text);

// --- Shell and rights ----------------------------------------------------------

// Opens a document or web address with the program the desktop associates with
// it. Nothing is reported.
void ShellOpen(const QString &target);
// The maker's web site, with "/" at the end (KZ_MAKER_SITE overrides it).
QString MakerSiteAddress();
void OpenOnlineDocumentation();
void OpenMakerSite();
// True when the user may change the machine-wide keys (those of
// HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE): the administrator of the suite.
bool UserIsAdministrator();

// --- Folders and programs ------------------------------------------------------

// The folder the system gives for a special-folder number (Windows numbering:
// 0 desktop, 5 documents, 26 and 28 application data), without a final "/";
// empty for a number it does not know.
QString FindSystemFolder(qint32 folderNumber);
// The path unchanged: Linux has no short (8.3) names.
QString ShortPathName(const QString &path);
// The text up to and including its last "/"; the whole text when it holds none.
QString FolderOfCommand(const QString &text);

// Whether the program whose file is at `programPath` runs. The report generator
// and the work follow-up program are recognised by their file being run; every
// other program by its file name in the process list (true when that list
// cannot be read).
bool IsProgramRunning(const QString &programPath);
// Starts command[0] with the arguments command[1...], each passed as it is,
// with the program's folder as working folder. On success hands back the
// process id as all three outputs and returns true; on failure returns false
// and leaves them as they were. The priority, show-window mode and full-screen
// flag have no meaning on Linux.
bool StartProcess(const QStringList &command, qint32 priority, qint16 showWindowMode, qint16 fullScreen,
                  qint64 &processHandle, qint64 &threadHandle, qint64 &processId);
// Ends the process at once. With threadOnly -1 nothing is ended (one thread of
// another process cannot be) and the result is false. Otherwise true when the
// process has ended or was already gone.
bool EndProcess(qint64 processHandle, qint64 threadHandle, qint16 threadOnly);

// --- Drives ----------------------------------------------------------------------

// The roots of the drives whose folder exists ("C:/" and so on, see driveRoot),
// each followed by one NUL.
QString LogicalDriveList();
// The kind of a drive root ("C:/", "C:\" or "C:") or of a folder path:
// "Unknown Drive Type", "Drive does not exist", "Removable Media",
// "Fixed Drive", "Network Drive", "CD Rom" or "Ram Disk".
QString DriveTypeText(const QString &root);
// The network source of a drive ("Z:"), such as "//server/share"; empty after
// an information message for a drive that is not a valid name or not on the
// network.
QString DriveNetworkPath(const QString &driveName);

// --- Screen --------------------------------------------------------------------------

// The colour the desktop gives a window element (Windows numbering: 15 the face
// of buttons), as red + 256 x green + 65536 x blue; 0 for an unknown element.
quint32 SystemColor(qint32 index);

// --- Office programs ---------------------------------------------------------------

// The full path of the word processor (spreadsheet program) and the office
// version label ("XP", "2000", "97", "95" or empty): from the office install
// folders of the registry, else from "KZAPPPaths.INI" of the data folder, else
// the program's usual place. Both are empty when no file exists there.
QString GetWordPath(QString &path);
QString GetExcelPath(QString &path);

} // namespace kz
