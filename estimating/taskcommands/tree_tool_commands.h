#pragma once
// The rows of the command dispatcher that change the task tree's structure
// from the tree and the quotation sheet: a new task and a new sub-task, the
// deletion of a task's branch, and copying, cutting and pasting a branch.

namespace kz {

void registerTaskTreeToolCommands();

} // namespace kz
