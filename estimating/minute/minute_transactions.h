#pragma once
// The minute's undo. Every estimate window works on its database through a
// workspace of its own; before a command changes the open minute, an undo
// point commits the transaction in progress and begins a new one, and undo
// rolls it back: every change made to the estimate database since the undo
// point (lines, line 0, the task record) disappears at once, and the open
// task is recalculated so that its running totals follow the lines. There is
// one level of undo. Only the window's workspace is rolled back: the buffer
// database of copied lines lives in another workspace and keeps its copies.
//
// Undo points are taken only in the minute view (M); in every other view an
// undo point only commits, except the one a modification request opens
// (OpenUndoPointInAnyView), which the undo tool takes back in any view.

#include <QString>

namespace kz {

class EstimateContext;

// An undo point before the command `MenuTextPassed`, or, with
// `CloseAllTrans`, a commit that leaves nothing to undo.
void CommitAndBeginTrans(EstimateContext &estimate, bool CloseAllTrans, const QString &MenuTextPassed);
// An undo point in whatever view the window shows, the undo tool shown and
// named after `MenuTextPassed`: a command that may change the lines of any
// task, run from any view.
void OpenUndoPointInAnyView(EstimateContext &estimate, const QString &MenuTextPassed);
// A command run outside the minute (the group building, the automatic
// modifications) leaves its undo point open: what it did is committed before
// the estimate is saved or closed, as the minute's lines are, or the file
// would not hold it. Nothing in the minute views, which commit their own.
void CommitUndoPointOutsideMinute(EstimateContext &estimate);
// Undo: rolls back to the undo point and recalculates the open task.
void RollBackTheTrans(EstimateContext &estimate);
// The undo key where the bar shows no undo tool (the task manager, the
// bill): the undo point still open is rolled back; with none, the user is
// told that there is nothing to undo, his changes there being written at once.
void UndoOutsideMinute(EstimateContext &estimate);

} // namespace kz
