/*
 * Loads the estimate's WordProc table into a map once and answers lookups from memory. Reading
 * fills the map through add, under the trimmed, upper-case code that find builds again from its
 * argument. The pointers handed out lead into the map, so they must not outlive the TaskRecords
 * they came from.
 */
#include "task_records.h"

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace kz::report {

namespace {

// Null becomes 0, which is why the quantity's Null is also kept in a flag of its own.
double numberOf(const db::RowValues &row, int column)
{
    const db::Value value = row.value(column);
    return value.isNull() ? 0 : value.toDouble();
}

} // namespace

TaskRecords TaskRecords::read(db::Database &estimate)
{
    TaskRecords records;
    try {
        if (!estimate.hasTable(QStringLiteral("WordProc")))
            return records;
        estimate.readRows(QStringLiteral("SELECT WPRIndex, WPRQuantity, WPRIsAMinute, WPRForcedSellingPricePerUnit, "
                                         "WPRForcedSellingTotalPrice, WPRBordText01, WPRBordText02, WPRBordText03, "
                                         "WPRBordText04, WPRBordText05, WPRBordValue01, WPRBordValue02, "
                                         "WPRBordValue03, WPRBordValue04, WPRBordValue05 FROM WordProc"),
                          {}, [&](const db::RowValues &row) {
                              TaskRecord task;
                              // Codes that differ only in case or outer blanks share one entry,
                              // and the row read last wins.
                              task.code = row.value(0).toString().trimmed().toUpper();
                              task.quantityIsNull = row.value(1).isNull();
                              task.quantity = numberOf(row, 1);
                              task.isAMinute = !row.value(2).isNull() && row.value(2).toBool();
                              task.forcedUnitPrice = numberOf(row, 3);
                              task.forcedTotalPrice = numberOf(row, 4);
                              // Columns are read by their place in the SELECT: i = 2 takes
                              // WPRBordText03 from 7 and WPRBordValue03 from 12, so the two must
                              // change together.
                              for (int i = 0; i < 5; ++i) {
                                  task.coefficientLabels[size_t(i)] =
                                      row.value(5 + i).isNull() ? QString() : row.value(5 + i).toString();
                                  task.coefficientValues[size_t(i)] = numberOf(row, 10 + i);
                              }
                              records.add(task);
                          });
    } catch (const db::Error &) {
        // A task table that cannot be read: no task is known.
    }
    return records;
}

const TaskRecord *TaskRecords::find(const QString &code) const
{
    const QString key = code.trimmed().toUpper();
    const auto found = m_tasks.lower_bound(key);
    // lower_bound may stop at the next higher code, hence the comparison.
    if (found == m_tasks.end() || found->first != key)
        return nullptr;
    return &found->second;
}

const TaskRecord *TaskRecords::last() const
{
    return m_tasks.empty() ? nullptr : &m_tasks.rbegin()->second;
}

} // namespace kz::report
