#pragma once
// Whole-tree commands of an estimate window: relabelling every task so that
// labels follow the tree again (Renumerote), clearing every option mark
// (KillOptions) and expanding every branch (DevelopTheTask).

#include <QString>
#include <vector>

namespace kz {

class EstimateContext;

// The labels of the tasks below the total line whose levels, in screen
// order, are `levels` (2 for a task directly under the total line): the
// first takes `taskText`, each next sibling the label after its previous
// sibling's, each first sub-task its parent's label followed by `suffix`,
// every label cut to 15 characters. Empty when `taskText` cannot be stored.
std::vector<QString> relabelledLabels(const std::vector<int> &levels, const QString &taskText, const QString &suffix);

// After the user confirms, every task's label follows the tree; codes and
// positions stay; the window is then rebuilt.
void Renumerote(EstimateContext &estimate);
// After the user confirms, no task is an option any more; the window is
// then rebuilt and the selling prices are out of date.
void KillOptions(EstimateContext &estimate);
// Expands every branch of the tree and shows every task row of the sheet shown.
void DevelopTheTask(EstimateContext &estimate);

} // namespace kz
