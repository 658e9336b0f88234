#pragma once
// Commands of an estimate window that act from its task tree: opening the
// minute of the selected task (OpenTask) and the thin menu commands through
// which the command bar reaches the tree: reading the selected task again
// and removing forced prices. The creation commands are in task_creation.h.

namespace kz {

class EstimateContext;

// One-shot: the next OpenTask does not click the tree first (set by the main
// window's previous and next task command, which has selected the task).
inline bool SkipTreeClickOnOpen = false;

// The placeholder the view switch keeps in TaskCurrentlyOpen while views M
// and N are entered: no minute is really open.
inline constexpr const char *kNoMinuteOpenYet = "AAAAAAAAAAAAAAAA";

// Opens the minute of the selected task, or of the first task without
// sub-task of its branch, and shows the minute view. Needs the window's
// minute (TaskRecordState::minute); without it nothing is opened.
void OpenTask(EstimateContext &estimate);

// The tree's click handler, then pending events (MnuEditItemOpenText_Click).
void MnuEditItemOpenText_Click(EstimateContext &estimate);

// The tree and the quotation workbook rebuilt from the task table, keeping
// the user's layout of the bill. False, after its message, when the tree
// cannot hold the tasks or the sheet's template cannot be read.
bool RebuildWindowFromRecords(EstimateContext &estimate);

// Removes the forced prices of the bill (Index 0, then the window is rebuilt)
// or of the minutes (Index 1, then every task is to be recalculated and the
// selling prices are out of date), after the user confirms.
void MnuSubEditItem_Click(EstimateContext &estimate, int Index);

} // namespace kz
