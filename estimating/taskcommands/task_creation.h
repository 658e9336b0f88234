#pragma once
// Creating tasks from the tree of an estimate window: a task after the
// selected one at the same level (NewTask), a sub-task under it
// (NewUnderTask), and a bare node in the reorganisation view
// (NewTaskTreeView). The commands check the selection, prepare the new task's
// defaults (option mode, quantity, unit) from the selected task, put a
// placeholder node into the tree and have the record and the sheet rows made
// (WriteInformation).

namespace kz {

class EstimateContext;

// How a creation command ended.
enum class TaskCreationOutcome {
    Created,
    Busy,            // a creation is already running: nothing done
    NoValidCode,     // message 5349: the current task has no valid code
    BesideFirstLevel,// message 3421: no task beside the first-level task
    LevelEight,      // message 2357: no sub-task under a task of level 8
    NotCreated,      // WriteInformation refused or failed (its message shown)
};

TaskCreationOutcome NewTask(EstimateContext &estimate);
TaskCreationOutcome NewUnderTask(EstimateContext &estimate);

// View T: a node after the selected one, labelled from it, with no record.
void NewTaskTreeView(EstimateContext &estimate);

} // namespace kz
