#pragma once
// The search for tasks that fail the checks the user chose (missing
// quantity, quantity other than 1, missing unit, missing description): the
// cursor moves to the next failing task after the current one, wrapping to
// the first task after the total line.

#include <QString>

namespace kz {

class EstimateContext;

// What the checks read of a task.
struct CheckedTask
{
    bool hasSubTasks = false;
    int option = 0;          // WPRIsAnOption (Null read as 0)
    bool quantityNull = false;
    double quantity = 0;
    QString unit;            // Null read as empty
    QString thirdLines;      // WPRThirdLines, Null read as empty
};
// The message of the first check of `mask` the task fails; 0 when it passes.
int failedTaskCheck(const CheckedTask &task, int mask);

// FindNextTroubleRow: from the task after the cursor's, the first task that
// fails a chosen check becomes current (its tree row in view A, its bill row
// otherwise) and its message is shown; message 1164 when there is none.
void FindNextTroubleRow(EstimateContext &estimate);

} // namespace kz
