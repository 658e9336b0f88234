#pragma once
// Zip archives: the container of an estimate (its database as entry 0, an
// optional safety copy as entry 1, and the path of its working copy as the
// archive comment). Every call opens the archive, acts and closes it again;
// nothing stays open between calls.
//
// Guarantees:
// - Writing never leaves a half-written archive where a good one was: the new
//   archive is written to a temporary file in the same folder and renamed over
//   the old one only when it is complete. A failure or a cancel leaves the old
//   archive (or no archive) exactly as it was.
// - Extracting writes each file under a temporary name beside its target and
//   renames it into place when complete, so a failed extraction leaves no
//   partial file.
// - Extracting into a folder refuses, before writing anything, an archive that
//   holds an entry whose name would leave that folder: an absolute name, a ".."
//   part, or a symbolic link.
// - Entry data stream through a small buffer: archives of any size are handled
//   without holding an entry in memory.
// - Names and comments are UTF-8.

#include "zip_result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace kz::zip {

// Called while an operation runs with its progress in percent (0 to 100).
// Returning false cancels the operation.
using Progress = std::function<bool(int percent)>;

struct Entry
{
    QString name;          // as stored in the archive
    qint64 size = 0;       // uncompressed, in bytes
    qint64 packedSize = 0; // as stored, in bytes
    QDateTime modified;
};

/* Writing. */

// Deflate levels: 1 the fastest to 9 the smallest. Level 6 compresses an
// estimate's database about twenty times faster than level 9 for a file
// under one percent larger, so it is what archives are written with.
inline constexpr int kDefaultCompressionLevel = 6;

// Adds the file at `filePath` to the archive under its file name, deflated at
// `level`, creating the archive when it does not exist. An entry of the same
// name is replaced.
WriteResult addFile(const QString &archivePath, const QString &filePath, const Progress &progress = {},
                    int level = kDefaultCompressionLevel);
// Writes `comment` as the comment of an existing archive (empty removes it).
WriteResult setComment(const QString &archivePath, const QString &comment);

/* Reading. */

ReadResult readComment(const QString &archivePath, QString *comment);
ReadResult listEntries(const QString &archivePath, QList<Entry> *entries);
// Checks every entry (or only entry `index` when it is 0 or more) by reading
// and verifying its data, writing nothing.
ReadResult testArchive(const QString &archivePath, int index = -1, const Progress &progress = {});

/* Extracting. An existing target file is replaced. */

// Entry `index` (0 the first) becomes the file `targetPath`.
ReadResult extractEntry(const QString &archivePath, int index, const QString &targetPath,
                        const Progress &progress = {});
// The first entry whose name matches `pattern` becomes the file `targetPath`.
ReadResult extractMatching(const QString &archivePath, const QString &pattern,
                           const QString &targetPath, const Progress &progress = {});
// Every entry becomes the file of its stored name under `folder`.
ReadResult extractAll(const QString &archivePath, const QString &folder, const Progress &progress = {});

/* Names. */

// Whether `name` matches `pattern`, where "*" stands for any run of characters
// and "?" for one character, compared without regard to case.
bool matchesPattern(const QString &name, const QString &pattern);
// Whether an entry of that name stays inside the folder it is extracted to.
bool isSafeEntryName(const QString &name);

} // namespace kz::zip
