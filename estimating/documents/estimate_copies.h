#pragma once
// The copies of estimates kept under the estimates root: the cache folder
// (working copies, and the dated copies that closing leaves), the recovery
// folder and the last-save folder. What the recovery dialog lists, which
// files an open estimate holds (never deleted), and the name a copy is
// proposed under when the user saves it as an estimate of his own.

#include <QList>
#include <QString>

namespace kz {

// One entry of the cache list: what the user reads, and the file.
struct CacheEntry
{
    QString shown;    // lower case; a leftover working copy carries its date and time
    QString fileName; // the file of the cache folder
};

// The files of the cache folder, newest first (at most 250), without the
// working copies of open windows, lock files, database side files and names
// of fewer than 5 characters.
QList<CacheEntry> cacheEntries();

// The file names of `folder` (recovery or last save), sorted, without the
// database side files.
QStringList copiesIn(const QString &folder);

// A working copy that no window closed: "<name>~<seconds>.dev".
bool isLeftoverWorkingCopy(const QString &fileName);

// Whether an open estimate holds the file: the working copy, the user's file
// or the untouched copy of a plain file of a window, a file another program of the suite keeps locked, or a
// database that cannot be opened exclusively because it is open elsewhere.
bool fileHeldByAnEstimate(const QString &path);

// Deletes every file of `folder` that no estimate holds (database side files
// stay with their database); returns the number of files kept.
int emptyCopiesFolder(const QString &folder);

// The estimate name proposed when an entry of the cache list is saved as an
// estimate: the base name of the estimate it was a copy of, with ".DEV".
QString proposedCacheCopyName(const QString &shownEntry);

// A copy the user saved under his own name is an estimate of its own: it no
// longer points to a working copy of the cache folder (which the next
// opening would otherwise take up instead of it).
void detachSavedCopy(const QString &path);

} // namespace kz
