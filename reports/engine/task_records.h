#pragma once
// What the report needs of the estimate's task table: for each task its
// quantity, whether it has a minute, its forced selling prices and its five
// bill coefficients, read once per build from the estimate opened read-only.

#include <QString>

#include <array>
#include <map>

namespace kz::db {
class Database;
}

namespace kz::report {

struct TaskRecord
{
    QString code;
    double quantity = 0;
    bool quantityIsNull = true;
    bool isAMinute = false;
    double forcedUnitPrice = 0;  // WPRForcedSellingPricePerUnit
    double forcedTotalPrice = 0; // WPRForcedSellingTotalPrice
    // The bill coefficients, labels and values (Null: empty label, 0 value).
    std::array<QString, 5> coefficientLabels;
    std::array<double, 5> coefficientValues{};
};

class TaskRecords
{
public:
    // Reads the task table; an estimate without one gives no task.
    static TaskRecords read(db::Database &estimate);

    // The task of `code` (upper-cased and trimmed): the first record at or
    // after it in code order; nullptr when none or when that record is
    // another task's.
    const TaskRecord *find(const QString &code) const;
    int count() const { return int(m_tasks.size()); }
    // The last record in code order; nullptr without any.
    const TaskRecord *last() const;

    TaskRecord &add(const TaskRecord &task) { return m_tasks[task.code] = task; }

private:
    std::map<QString, TaskRecord> m_tasks;
};

} // namespace kz::report
