#pragma once
// The lines of a run, read a batch of tasks at a time: one query brings the
// lines of the task asked for and of the tasks after it in code order, which
// is nearly always the order of the walk. Each line comes with its row key,
// so that its write needs no search of the text index.

#include "minute_line.h"

#include "platform/db/database.h"

#include <unordered_map>
#include <vector>

namespace kz {

// The lines 0 to 9999 of one task.
struct TaskLines
{
    bool hasLineZero = false;
    qint64 lineZeroRow = 0;
    double lineZeroCost = 0;      // TotalCost of line 0
    int lineZeroSupplyKind = 0;   // -1: the task has forced selling prices
    QString lineZeroUnit;         // "RECALC!": the task must be recalculated
    std::vector<MinuteLine> lines; // 1 to 9999, in line-number order
    std::vector<qint64> rows;      // the row key of each line
};

class MinuteLineReader
{
public:
    explicit MinuteLineReader(db::Database database) : m_database(std::move(database)) {}

    // The lines of `taskCode`; `anyLineFromHere`: whether any line exists at
    // or after (taskCode, 0), the task's own or a later task's.
    const TaskLines &linesOf(const QString &taskCode, bool *anyLineFromHere = nullptr);
    // Forgets what was read of `taskCode` (its lines were just inserted).
    void forget(const QString &taskCode);

private:
    void readBatch(const QString &fromTask);

    db::Database m_database;
    std::unordered_map<QString, TaskLines> m_tasks;
    QString m_batchFirst, m_batchLast; // the codes the last batch covers completely
    bool m_batchReachedEnd = false;
    TaskLines m_none;
};

// Writes a computed line by its row key.
void writeMinuteLine(db::Database &database, qint64 row, const MinuteLine &line);
// Writes the kinds and time unit a computation corrected.
void writeMinuteLineKinds(db::Database &database, qint64 row, const MinuteLine &line);

} // namespace kz
