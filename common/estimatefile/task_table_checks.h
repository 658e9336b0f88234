#pragma once
// The checks an estimate's task table goes through when the estimate is
// loaded: task codes (first pair "01", no used pair after an empty one, no
// duplicate, no reserved "FF" or "ZZ" record), row positions (0, 1, 2, ...
// without gap in screen order) and an estimate reduced to a single task,
// which gets the root task back above it. Repairs are written at once into
// the working copy.

#include <functional>
#include <QString>

namespace kz {

namespace db {
class Database;
}

// Asks the user about a damaged table: the question's text and the task it
// is about; false when the user refuses (the loading then stops).
using TaskTableQuestion = std::function<bool(int message, const QString &label, const QString &thirdLines)>;

struct TaskTableCheck
{
    bool refused = false;          // the user cancelled a question
    int tasksDeleted = 0;
    int codesRepaired = 0;
    bool positionsRepaired = false;
    QString loneTaskMovedFrom;     // the single task's old code when it was moved under a new root
    int tasksLeft = 0;             // tasks of the table after the scan
};

// Scans codes in code order, deletes the marked tasks, repairs positions and
// splits a single-task estimate. `ask` is called at most once.
TaskTableCheck checkTaskTable(db::Database &database, const TaskTableQuestion &ask);

// True when a working copy of `kilobytes` is far larger than `tasks` tasks
// explain (each task allowed 200 KB above a base of 30,000 KB).
bool fileTooLargeForTasks(qint64 kilobytes, int tasks);

// The code with every pair after its first empty one set to "00" (a short
// code counts as padded with zeros).
QString codeWithoutTrailingPairs(const QString &code);

} // namespace kz
