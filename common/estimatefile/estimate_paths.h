#pragma once
// The names of an estimate's files and the tests that decide which of them may
// be trusted. An estimate has a user-facing file (an archive ".DVZ" or a plain
// database ".DEV") and, while it is open, a working copy in the cache folder
// named after it. Names are compared trimmed and without regard to case where
// they decide identity, but a path is never re-cased: the file system is
// case-sensitive, so the path that is opened is always the one that exists.

#include <QDateTime>
#include <QString>

namespace kz {

// Whether `path` ends with `extension` (".DVZ"), compared case-blind; a path
// of fewer than four characters never does.
bool hasExtension(const QString &path, const QString &extension);
// `path` without its four-character extension.
QString baseOfPath(const QString &path);
// The file next to `base` with extension `extension` ("DEV", "DVZ", "BAK"):
// the one that exists among the upper-case and lower-case spellings, else the
// upper-case spelling.
QString siblingPath(const QString &base, const QString &extension);
// The file name of the base of `path` (B: "Devis" for "/x/Devis.dvz").
QString estimateBaseName(const QString &path);

// Two paths name the same estimate file (trimmed, case-blind).
bool samePathText(const QString &first, const QString &second);
// The folder the estimate file dialogs start in: the fixed folder of the
// settings, else the last folder of the file dialogs unless it is the TEMP
// folder, else the user's home.
QString estimateDialogFolder();

// Whether `path` is a file directly inside the cache folder (symbolic links
// and ".." resolved). Only such a path may be taken as a working copy when it
// is read back from an archive comment or from "Full_Name_In_Cache".
bool isInsideCacheFolder(const QString &path);

// Whether a file can be written in `folder` (ending with "/"): a probe file
// is written there and deleted. Asked of the folder itself, so it holds for
// every user, also one whom permissions do not stop.
bool folderCanBeWritten(const QString &folder);

// The database layer's moves of a whole database file (with what its log
// holds, see platform/db/database_files.h), for the steps that report or
// ignore a failure themselves: false when the file could not be moved.
bool copyEstimateDatabase(const QString &source, const QString &target);
bool renameEstimateDatabase(const QString &source, const QString &target);
bool removeEstimateDatabase(const QString &path);

// "~" followed by the whole number of seconds since midnight of `now`.
QString workingCopyStamp(const QDateTime &now);

// The copy of a plain estimate file taken, as it was, when the file is
// opened, beside its working copy `workingCopy`: recording the working copy
// writes into the user's file, and a close without saving puts this copy
// back, so that the file is left as the user gave it.
QString untouchedCopyName(const QString &workingCopy);
// Puts the untouched copy of the working copy `workingCopy` back in place of
// `userFile`, with its date; false when there is none or it could not go
// back (the file then stays as it is).
bool putBackUntouchedCopy(const QString &workingCopy, const QString &userFile);

// Whether `path` lies in the TEMP folder or one of its sub-folders (links
// resolved): an estimate there has no name of its own yet.
bool isInTempFolder(const QString &path);

} // namespace kz
