#pragma once
// The task records of an estimate database (table WordProc) as the price
// roll-up sees them: read into TaskPrices in code order, and the tasks a
// roll-up changed written back, each field only when its value changed, so
// that a run that changed two tasks writes two records.

#include "task_prices.h"

#include "platform/db/database.h"

#include <QStringList>

#include <map>
#include <vector>

namespace kz {

struct TaskPricesTable
{
    std::vector<TaskPrices> tasks;          // the tree's tasks in code order
    std::vector<TaskKindCosts> kindCosts;   // empty unless asked for
    std::vector<qint64> rowNumbers;         // each record's row number, which the writes name it by
};

// Reads the tasks of the tree: the records of WordProc in MasterIndex order,
// up to the first whose code is not a tree code ("FF...", "ZZ..."). The 200
// per-kind costs are read only when asked for (selling-price modes 1 and 2).
// Engine errors reach the caller as db::Error.
TaskPricesTable readTaskPrices(db::Database &database, bool withKindCosts);

// Reads the tree's records at positions `first` to `first + count - 1`, in
// code order, as readTaskPrices reads each.
TaskPricesTable readTaskPricesAt(db::Database &database, bool withKindCosts, int first, int count);

// Reads the one record at `rowNumber` as readTaskPrices reads each (its kind
// costs when asked for); false when there is none.
bool readTaskRecord(db::Database &database, qint64 rowNumber, bool withKindCosts, TaskPrices &task,
                    TaskKindCosts &kindCosts);

// Reads task records from a table recordset over WordProc, at whatever record
// it stands on, as readTaskPrices reads each (without the kind costs): a walk
// over the records for another purpose reads them for the roll-up too.
class TaskRecordReader
{
public:
    // False when the recordset lacks one of the fields or stands on no record.
    bool read(const db::Recordset &records, TaskPrices &task, qint64 &rowNumber);

private:
    quint64 m_fieldList = 0;
    std::vector<int> m_ordinals; // per field of the read, its ordinal in the recordset
};

// The records `tasks` (at rows `rowNumbers`), read in any order by
// TaskRecordReader, as readTaskPrices without the kind costs gives them when
// they are the whole table.
TaskPricesTable taskPricesInCodeOrder(std::vector<TaskPrices> tasks, std::vector<qint64> rowNumbers);

// Gives `task` the value of WordProc's field `field` as a read of the record
// would; false when TaskPrices does not hold that field.
bool readTaskField(TaskPrices &task, const QString &field, const db::Value &value);

// Whether a read of the task records (readTaskPrices, with or without the
// kind costs) takes WordProc's field `field` (any case).
bool readsTaskField(const QString &field);

// Whether writeTaskPrices writes WordProc's field `field` (a field of
// TaskPrices that is not the record's identity).
bool writableTaskField(const QString &field);
// The number by which writeTaskPrices and readTaskFieldAt know the writable
// field `field` (any case); -1 when it does not write it.
int writableTaskFieldColumn(const QString &field);
// readTaskField for the field of writableTaskFieldColumn's `column`.
void readTaskFieldAt(TaskPrices &task, int column, const db::Value &value);
// The value writeTaskPrices writes into the field of writableTaskFieldColumn's `column`.
db::Value taskFieldValueAt(const TaskPrices &task, int column);

// The stored form (TaskPrices::Stored) of a record that held `before` once
// writeTaskPrices has written `after` over it, `always` listing the columns
// written even when unchanged: the form of the values written where a field
// was written, `before`'s elsewhere.
TaskPrices::Stored storedAfterWrite(const TaskPrices &before, const TaskPrices &after, const std::vector<int> &always);

// Writes back the tasks listed in `changed` (indexes into both tables): for
// each, the fields whose value differs between `before` and `after`, and
// those `alwaysWritten` lists for it (writableTaskFieldColumn's numbers, in
// increasing order), by one UPDATE of those columns on the record `before`
// was read from. Returns the number of records written.
int writeTaskPrices(db::Database &database, const TaskPricesTable &before, const std::vector<TaskPrices> &after,
                    const std::vector<TaskKindCosts> &afterKindCosts, const std::vector<int> &changed,
                    const std::map<int, std::vector<int>> &alwaysWritten = {});

struct RollupSettings;
struct RollupRunState;
struct RollupResult;
class RollupMemory;

// The roll-up of an estimate database: its tasks taken from `memory`, rolled
// up with `settings` (PriceRollup::rollUp: the whole tree, or a branch the
// memory was told was taken out or put in), and the changed ones kept there, which writes
// them back (at once or deferred, see rollup_memory.h); `changed` (when given)
// receives each changed task as it was read and as it was written, for the
// caller to redraw it, and `quantities` the quantities the run put in shape,
// for the caller to show them. Engine errors reach the caller as db::Error.
struct QuantityRewrite
{
    int position;    // WPRPosOnScreen
    double quantity; // as stored
};

struct RolledUpTask
{
    TaskRowShape before;
    const TaskPrices *after = nullptr; // the roll-up's own, until its next run
    bool hasChildren = false;
    int level = 0; // ReturnIndent of its code
};
RollupResult rollUpEstimateDatabase(db::Database &database, RollupMemory &memory, const RollupSettings &settings,
                                    RollupRunState &state, std::vector<RolledUpTask> *changed = nullptr,
                                    std::vector<QuantityRewrite> *quantities = nullptr, bool listEveryTask = false);
// The internal quantities of an estimate database's tasks recalled in
// `memory` (PriceRollup::recallInternalQuantities), the changed records kept
// there as a roll-up's are; `changed` as above.
RollupResult recallEstimateInternalQuantities(db::Database &database, RollupMemory &memory,
                                              const RollupSettings &settings, RollupRunState &state,
                                              bool UpdateOptionsQuantities, std::vector<RolledUpTask> *changed = nullptr);

} // namespace kz
