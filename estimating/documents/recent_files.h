#pragma once
// The user's file surroundings: the four most recent estimates, kept in
// section "Vazuziv" of "KZV.INI" in the data folder and shown as the tools
// "ID_RecentFile1" to "ID_RecentFile4" of the main command bar, and the
// pruning of the three folders of dated estimate copies under the estimates
// root (working copies, recovery copies, last-save copies), each of which
// keeps only its newest files.
//
// Every error is ignored: an unreadable "KZV.INI" leaves the list as it was,
// a file that cannot be deleted stays.

#include <QString>

namespace kz {

// Puts the estimate of the active window first in the recent-file list (its
// archive or database as named on disk); an unnamed estimate is never entered.
void AddToRecentFiles();
// The same for a given path (tests and the callers that know it).
void addPathToRecentFiles(const QString &path);
// Shows the four entries on the recent-file tools (through the document host),
// after dropping from the list the entries whose file no longer exists.
void LoadRecentFilesMenu();
// The caption form of a path: whole up to 50 characters, else its beginning,
// " ..." and its last component, 57 characters in all.
QString ShortenPathForMenu(const QString &path);

enum class PrunedFolder { Cache = 0, Recovery = 1, LastSave = 2 };
// Keeps the CacheKeepCount newest files of the folder's kind (the count
// clamped to 20..99) among the first 251 listed, and deletes its lock files.
// In the recovery and last-save folders the newest copy of each estimate
// stays as well, whatever the count.
void PruneCacheFolder(PrunedFolder kind);

// At the start of a run, before any estimate opens: clears the cache folder
// of what an earlier run that ended without closing its estimates left there
// and no opening can take up (the copy of a plain file kept for a close
// without saving whose working copy is gone, database logs whose database is
// gone), then keeps the three folders to their count. A working copy itself
// stays: its estimate records it, and the next opening takes it up.
void ClearCacheOfEndedRuns();

} // namespace kz
