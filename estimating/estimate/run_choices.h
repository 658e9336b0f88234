#pragma once
// The choices a user makes in the program's search and check dialogs, kept
// for the whole run and shared by every estimate window, never saved: each
// dialog shows the last choice when it opens again. Every run starts from the
// same first choices, which the main window's loading sets.

namespace kz {

// FindOptions, the search for a text in the minute's lines: the fields
// searched, then the options.
namespace FindOption {
enum : int {
    Description = 1, Unit = 2, Reference = 4, Familly = 8, Supplier = 16, UserDefinedField = 32,
    MatchCase = 64, WholeWord = 128, AllTasks = 256,
};
}
extern int FindOptions;
inline constexpr int kFindOptionsAtStart = FindOption::Description;

// LineCheckOptions, the search for anomalies in the minute's lines: bits 1
// to 1024 the checks, 2048 the open task only. First: the type, the kind and
// the description checks.
extern int LineCheckOptions;
inline constexpr int kCheckOpenTaskOnly = 2048;
inline constexpr int kLineCheckOptionsAtStart = 1 | 2 | 32;

// TaskCheckOptions, the checks of the bill's tasks: bit 2^i from box i of
// the dialog, even i for tasks without sub-task, odd i for tasks with.
// First: a quantity of zero (both kinds of task), a quantity other than 1
// and a missing unit of a task with sub-tasks, a missing unit and a missing
// text of a task without.
extern int TaskCheckOptions;
inline constexpr int kTaskCheckOptionsAtStart = 1 | 2 | 8 | 16 | 64;

} // namespace kz
