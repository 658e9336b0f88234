#pragma once
// The whole-minute buffer: when tasks are copied, cut or pasted in the task
// tree, their minutes travel through table `Minute` of the buffer database
// "GLBUFFER.TMP", one buffer key per copied task, every row and field of the
// minute unchanged (line 0 and the line numbers included).
//
// The buffer key of a task is its code with the first pair replaced by "FF"
// (0102030000000000 gives FF02030000000000). Such codes are no tasks of the
// tree; "FF00000000000000", the root's, is the code of the estimate's total
// line and never serves as a key. The copy re-keys the rows inside the
// buffer; the restore reads them into the estimate under the key and gives
// them their new task code there, inside the window's transaction, so the
// buffer keeps its copy for the next paste.
//
// The buffer is reached through a connection of its own (line_clipboard.h);
// the estimate side runs inside the window's open transaction.

#include <QString>

namespace kz {

class EstimateContext;

// The buffer key of a 16-character task code.
QString BufferKey(const QString &taskCode);

// Copies every `Minute` row of task `SourceIndex` into the buffer under its
// key, replacing what the key held; with `DeleteSourceMinute` the rows then
// leave the estimate. False, after message 6212, for a code that is not 16
// characters long.
bool CopyFullMinuteToBuffer(EstimateContext &estimate, const QString &SourceIndex, bool DeleteSourceMinute);
// Copies every row kept under key `ZZSourceIndexInBuffer` into the estimate
// as lines of task `TargetIndexInSource` (a new task: it holds no line yet).
// False, after message 6211, for a key or code that is not 16 characters.
bool MoveBufferToFullMinute(EstimateContext &estimate, const QString &ZZSourceIndexInBuffer,
                            const QString &TargetIndexInSource);

} // namespace kz
