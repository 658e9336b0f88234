#pragma once
// Labels of new tasks. A new task is labelled from the label of the task it
// follows: the trailing number counted up ("A9" gives "A10"), else the
// trailing letters counted up as a spreadsheet counts its columns ("AZ" gives
// "BA"); a new sub-task takes its parent's label followed by the sub-task
// suffix. Labels hold at most 15 characters. Also the keys of the bare nodes
// that the reorganisation view adds to the tree.

#include <QString>

namespace kz {

namespace tree {
class TreeModel;
}

inline constexpr int kMaxTaskLabelLength = 15;
// The sub-task suffix when the settings give none.
inline const QString kDefaultSubTaskSuffix = QStringLiteral(".1");

// The default texts of a new task and a new sub-task ("KZV.INI", section
// "NewTask"), read by the main window at start-up.
extern QString NewTaskText;
extern QString NewSubTaskText;

// The next label after `label`. An empty label is first replaced by one blank
// in the caller's variable. `NouvelleSousTache` asks for the label of a new
// sub-task (the label followed by `subTaskSuffix`).
QString Intelligence_key(QString &label, bool NouvelleSousTache, const QString &subTaskSuffix);

// The sub-task suffix of the settings ("KZV.INI", section "NewTask"), or the default.
QString subTaskSuffix();

// The label of a task made directly under the estimate's root: the task
// text of the settings, or "A", as relabelling names the first task. The
// root's own label is the estimate's, never a task number to extend.
QString firstTaskLabel();

// A key for a node added in the reorganisation view: one more than the largest
// number the keys of the tree begin with, followed by "_" ("1_" when that
// number would not fit 16 bits).
QString NextFreeNodeKey(const tree::TreeModel &catalog);

} // namespace kz
