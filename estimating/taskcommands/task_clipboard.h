#pragma once
// The task clipboard: copying or cutting a task with its whole branch, and
// pasting it, in the same estimate or in another open one.
//
// There is one clipboard for the whole run of the program, shared by every
// estimate window: the buffer database "GLBUFFER.TMP". Its table `WordProc`
// holds the branch's records under their buffer codes (the task's code with
// its first pair "FF") at their positions + 20000, and its table `Minute`
// their minutes under the same keys (minute_buffer.h). Every copy or cut
// replaces the whole branch held; a paste reads it and leaves it as it was,
// so the same branch can be pasted again. The buffer is reached by
// connections of its own: nothing the estimate's undo takes back touches it.
//
// A paste gives the branch new codes under its new parent (the next free
// number after the parent's last sub-task) and positions after the
// destination's branch (as a sibling) or first under the destination (as a
// sub-task); the pasted tasks' totals are marked stale, their minutes come
// out of the buffer under their new codes, and the window is rebuilt.

namespace kz {

class EstimateContext;

enum class ClipboardOutcome { Done, Cancelled, Refused, Failed };

// CopyTheTask: the current task's branch into the buffer. Copying the
// estimate's total line copies every task, after the user agrees.
ClipboardOutcome CopyTheTask(EstimateContext &estimate);
// CutTheTask: the branch into the buffer, then out of the estimate.
ClipboardOutcome CutTheTask(EstimateContext &estimate);
// PasteTheTask: asks where (beside the selected task or under it) and
// pastes the buffered branch there.
ClipboardOutcome PasteTheTask(EstimateContext &estimate);

} // namespace kz
