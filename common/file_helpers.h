#pragma once
// The small file chores the whole suite shares: finding a file by name or
// pattern, installing a missing settings file into the data folder, deleting
// files with or without telling the user, the free space of a drive, and the
// comparison of two price-database names.
//
// Patterns hold the wildcards "*" and "?" in their file-name part only; a
// final ".*" also matches names without an extension ("BlobIndex*.*" matches
// "BlobIndex7"). Names compare with their case, as the file system does.

#include <QString>

namespace kz {

// Finding

// The name (without folder) of the first ordinary file, by name order, that
// matches `pathOrPattern`; empty when none does. Folders and hidden files are
// never matched. Callers use a non-empty result as "the file exists".
QString LookForFile(const QString &pathOrPattern);

// The path of the file of `folder` named `name` in any case (the suite names
// its files in upper case, an installation may not); empty when there is none.
QString findFileAnyCase(const QString &folder, const QString &name);

// True when the running program's folder holds "KZCITRIX.INF" with a line
// reading "CITRIX=INSTALLED" (blanks and case aside).
bool IsCitrixInstalled();

// Installing missing files into the data folder

// Each copies `fileName` from its folder to DataPath when DataPath has no file
// of that name and the source folder has one; a file of the data folder is
// never replaced. The result is the error text of a failed copy, empty
// otherwise (nothing to do counts as success).
QString CopyFromSystemFolder(const QString &fileName);
QString CopyFromTempFolder(const QString &fileName);
QString CopyFromWindowsFolder(const QString &fileName);
QString CopyFromProgramFolder(const QString &fileName);

// Deleting

// Deletes every file matching `pathOrPattern`. True when a deletion failed
// (the file is in use, read-only or in a protected folder): unless `quiet` is
// non-zero the user is told which file and why. False when everything was
// deleted or nothing matched. A file without write permission counts as
// read-only and is kept, as the suite relies on read-only files staying.
bool KillFileReport(const QString &pathOrPattern, int quiet);
// The same with a warning that only names the file; true on failure.
bool KillFileWarn(const QString &pathOrPattern);
// Deletes the "BlobIndex*.*" files of TempPath, ignoring every error.
void DeleteBlobIndexFiles();

// Drives and databases

// Free space, in megabytes of 1048576 bytes rounded to a whole number, of the
// file system holding the root of the drive named by the one character
// `drive` (a letter of either case, see driveRoot; "/" the root of the file
// tree); anything but one character, or a drive that cannot be queried
// (its root folder missing), gives 0.
qint32 DiskFreeMegabytes(const QString &drive);

// Whether two price-database names are the same. Without the flag (any value
// but -1): equal once trimmed and upper-cased. With -1: both names carry a date
// tag "[xxxx]" (the first "]" five characters after the first "[") and the two
// tags are equal, case counting.
bool SameDatabaseName(const QString &name1, const QString &name2, int dateTagFlag);

} // namespace kz
