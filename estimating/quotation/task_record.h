#pragma once
// The current task of an estimate window and the record of a new task.
//
// ReadInformation makes the task of the tree's selected node the window's
// current task (the current record of WPRCloneRecordset) and writes its label,
// unit, quantity and flags into its tree-sheet row. WriteInformation makes the
// record of a task being created once the tree holds its placeholder node
// "AAA": the next free code at the new level, room in the row positions, the
// record with its defaults and label, its rows in both sheets, its minute
// lines. A creation that cannot be completed safely (the probe for the next
// code or the storing of the record fails) stops with its message and leaves
// the table, the tree and the sheets as they were, so that no two tasks ever
// share a code and no row exists without its record.

#include "estimating/recalc/recalc_entry_points.h"

#include <QString>

namespace kz {

class EstimateContext;

// The minute of a task as the tree reaches it: the minute grid's own
// subsystem implements it for the window; without one no minute is opened.
class MinuteHost
{
public:
    virtual ~MinuteHost() = default;
    // CloseTheTask: commits and closes the open minute.
    virtual void CloseTheTask(bool GiveBackControl, bool HideMinute, bool FromSaving) = 0;
    // OpenQuotation: opens the minute of task `code`; `ItsWrong` its totals are stale.
    virtual void OpenQuotation(const QString &code, bool ItsWrong) = 0;
    // Shows the minute view in place of the quotation workbook.
    virtual void showMinuteView() = 0;
};

// The window's state around its current task and the task being created.
// Flags are the program's -1 / 0 held as booleans.
struct TaskRecordState
{
    QString CurrentTaskCode;        // code of the task last read
    QString SelectedTaskCode;       // the same, as the level-dependent font commands read it
    bool NoReadInformation = false; // ReadInformation does nothing
    bool TreeClickedWithMouse = false;
    bool CreatingTask = false;      // NewTask or NewUnderTask is running
    bool NouvelleTache = false;     // a task at the same level is being created
    bool NouvelleSousTache = false; // a sub-task is being created
    // Defaults of the next new task, prepared by NewTask and NewUnderTask.
    int NewTaskOptionMode = 0;
    double NewTaskQuantity = 1.0;
    QString NewTaskUnit;
    bool SelectedHadSubTasks = false;
    // The task whose minute the minute view shows (blank: none).
    QString MinuteViewTaskCode;
    bool MinuteSwitchFromTree = false; // a minute is being opened from the tree
    MinuteHost *minute = nullptr;      // not owned
};

TaskRecordState &taskRecordState(EstimateContext &estimate);

// Reads the task of the selected node. After a click on the tree the grid's
// cursor, or in the minute view the open minute, follows the task. `backward`: the node may no longer
// match a task (after a deletion or a cut), the task at or before its
// position is taken; otherwise the first task at or after it.
void ReadInformation(EstimateContext &estimate, bool backward);

// How the creation of a record ended.
enum class TaskRecordOutcome {
    Created,
    NothingToDo,    // neither creation flag was set
    LevelFull,      // message 3152: the level already uses its pairs up to FE
    ProbeFailed,    // message 3233: the next code could not be found
    UpdateFailed,   // message 1229 / 2535: the record could not be stored
};

// Option mode of a new task beside (or, `subTask`, under) a task of option
// mode `selectedMode`: an option's sibling is an option, a task inside an
// option too, and a sub-task of any option task is a task inside an option.
int newTaskOptionMode(int selectedMode, bool subTask);

// Creates the record of the task or sub-task being created (NouvelleTache or
// NouvelleSousTache), the current task being the selected one.
TaskRecordOutcome WriteInformation(EstimateContext &estimate);

} // namespace kz
