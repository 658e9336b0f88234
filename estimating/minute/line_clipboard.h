#pragma once
// The copy buffer of minute lines. Lines copied or cut in any task of any
// open estimate go into table `Minute` of the buffer database
// "GLBUFFER.TMP" (data folder) under the key "Z-COPY-BUFFER-ZZ": the copied
// lines renumbered from 1, every other field as in the source, and a header
// line 0 (the number of lines in PricePerUnit, the sums of their totals,
// "RECALC!" in Unit when the source minute's totals were stale). A paste
// inserts them into the open task and leaves the buffer as it was, so the
// same lines can be pasted again, into any task of any estimate.
//
// The buffer is reached through a connection of its own, opened by path in a
// workspace of its own: it never takes part in an estimate window's
// transaction, so an undo takes back what a paste put into the estimate or
// a cut removed from it, never the buffer's content. Lines travel between
// the two files by set copies (Database::copyRowsFrom), which read what the
// source file holds committed: the caller's undo point commits the window's
// pending changes first.
//
// The buffer rows never stay in an estimate under the buffer's key: a paste
// re-keys the rows it copied in the same call and removes them when that fails.

#include <QString>

namespace kz {

class EstimateContext;

inline const QString kCopyBufferKey = QStringLiteral("Z-COPY-BUFFER-ZZ");

// The buffer database's path: DataPath + "GLBUFFER.TMP".
QString bufferDatabasePath();

// Copies lines `first` to `last` of the open task into the buffer under
// `key`, replacing what the key held, with the header line 0.
// `clearBlockMarks`: the copies lose their FreeField (ten blanks), so that
// pasted lines carry no configuration-block mark. Returns the number copied.
int CopyLinesToBuffer(EstimateContext &estimate, const QString &key, int first, int last, bool clearBlockMarks);

// The number of lines the buffer holds under `key` (the highest line number
// below 10000); 0 when it holds none.
int BufferLineCount(const QString &key);

// Puts buffer lines 1 to `count` of `key` into the free line numbers
// `line` to `line` + `count` - 1 of the open task (a gap the caller opened).
void PasteLinesFromBuffer(EstimateContext &estimate, const QString &key, int line, int count);

} // namespace kz
