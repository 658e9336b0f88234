#pragma once
// The rows of the command dispatcher that change the task tree's structure
// from the tree and the quotation sheet: a new task and a new sub-task.

namespace kz {

void registerTaskTreeToolCommands();

} // namespace kz
