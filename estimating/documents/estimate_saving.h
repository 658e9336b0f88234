#pragma once
// Saving an estimate. The window's state goes into its working copy first
// (task-tree state, options, workbooks); then, when the working copy is
// separate from the user's file, the working copy is zipped into a dated copy
// in the last-save folder and that copy takes the place of the user's archive.
// Save As follows the same road and moves the window onto the new file.
//
// The user's file is never without a good copy: the new content is written
// beside it (".kzt") and renamed over it in one step, so a save that fails at
// any stage leaves the old file as it was. The lock on the user's file is let
// go only around that rename.
//
// "Error_In_File" is -1 in the working copy for as long as the window is
// open, and 0 in every copy that saving zips or leaves behind.

#include <QDateTime>
#include <QString>

namespace kz {

enum class SaveResult {
    Saved,
    Failed,   // not saved, or not completely; the user has been told why
    Declined, // the user declined one of the save's own questions (no failure message)
    Reported, // not saved; the save has told the user why (no further failure message)
};

// -1 after a plain save that reached its end (cleared when a save starts).
extern qint16 SaveCompleted;
// Compact the working copy during this save.
extern qint16 CompactOnSave;

// What the compaction of the last save did to the working copy: its size in
// bytes before and after. `compacted` is false when that save compacted
// nothing (not asked, failed, or the save stopped before it).
struct CompactionOutcome
{
    bool compacted = false;
    qint64 bytesBefore = 0;
    qint64 bytesAfter = 0;
};
const CompactionOutcome &lastCompaction();

// Saves the estimate of the active window; with `newPath` not empty, under
// that name (Save As).
SaveResult SaveEstimate(const QString &newPath = {});

// The name of the last-save copy of the user's file `userFile` at `when`.
QString lastSaveCopyName(const QString &userFile, const QDateTime &when);

} // namespace kz
