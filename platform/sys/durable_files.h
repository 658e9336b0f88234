#pragma once
// Replacing a user's file so that a power cut leaves either the old file or
// the complete new one. A rename is atomic, but the file system may write the
// new name before the new data: the data of the new file is flushed to the
// disk before the rename makes it the file, and the folder (which holds the
// name) after it. Every rewrite of a user's file through a temporary file
// (archives, settings, layouts, workbooks, INI files, databases) goes through
// here.

#include <QByteArray>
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

// QSaveFile::commit() for every file the suite writes beside and renames:
// what is still buffered is written first, and a file the disk took only part
// of (a full disk) is thrown away instead of renamed over the former one.
// False when the file was refused or the commit failed; the former file then
// stays, and `reason` (when given) says why: the file's own error text, which
// the refusal of the file would otherwise replace. The folder is not flushed:
// for small state files written often.
bool commitChecked(QSaveFile &file, QString *reason = nullptr);

// commitChecked() followed by the flush of the folder: for the user's
// documents and the files other programs share.
bool commitDurably(QSaveFile &file, QString *reason = nullptr);

enum class FolderFlush { No, Yes };

// Replaces the file at `path` by `bytes` whole, written beside and renamed:
// false (the former file unchanged, `reason` says why) when it could not be
// written whole.
bool writeFileWhole(const QString &path, const QByteArray &bytes, FolderFlush folder = FolderFlush::Yes,
                    QString *reason = nullptr);

// The same for a file handed over to a reader that takes it at once and has
// no use for it after a power cut (a buffer of the temporary folder): a
// reader finds the former file or the whole new one, never part of it, but
// nothing waits for the disk to hold it. False (the former file unchanged,
// `reason` says why) when it could not be written whole.
bool writeHandOverFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

} // namespace kz::sys
