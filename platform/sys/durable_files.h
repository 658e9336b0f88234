#pragma once
// Replacing a user's file so that a power cut leaves either the old file or
// the complete new one. A rename is atomic, but the file system may write the
// new name before the new data: the data of the new file is flushed to the
// disk before the rename makes it the file, and the folder (which holds the
// name) after it. Every rewrite of a user's file through a temporary file
// (archives, settings, layouts, workbooks, INI files, databases) goes through
// here.

#include <QString>

class QSaveFile;

namespace kz::sys {

// Flushes the data of the file at `path` to the disk; false when it could not.
bool syncFile(const QString &path);
// Flushes the entries of the folder holding `path` (the renames made in it).
bool syncFolderOf(const QString &path);

// Renames `temporary` over `target` (one file system): the temporary file is
// flushed first, the folder after. False (errno set) when the rename failed;
// the target is then unchanged.
bool renameDurably(const QString &temporary, const QString &target);

// QSaveFile::commit(), which flushes the new file before its rename, followed
// by the flush of the folder. False when the commit failed, also when the
// disk took only part of what was written (the former file then stays).
bool commitDurably(QSaveFile &file);

} // namespace kz::sys
