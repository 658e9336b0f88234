#pragma once
// The bill's text of the tasks of a branch written into their minutes: the
// description and unit the tree sheet shows go into line 1 of each task
// without sub-tasks, with quantity 1.

#include <functional>

#include <QString>

namespace kz {

class EstimateContext;

// Every task without sub-tasks of the branch of the current task (the whole
// estimate from the total line) whose minute has a line 1 gets the texts;
// with `onlyEmptyLines`, only where that line has no description, no unit and
// no quantity. `progress` is told each task's label and description. Returns
// the number of lines written; -1 (after a beep) when the current task has
// no code or stands on the eighth level.
int TransferBillTextsToMinutes(EstimateContext &estimate, bool onlyEmptyLines,
                               const std::function<void(const QString &)> &progress = {});

} // namespace kz
