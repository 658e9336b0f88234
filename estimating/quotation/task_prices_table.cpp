/*
 * Carries task prices between WordProc records and TaskPrices values. The kFields table binds each
 * column to the functions that read and write it, and its order fixes both the columns of the
 * queries and the column numbers used when changes are written. Reading fills parallel lists of
 * tasks, row numbers and, on request, per-kind costs; writing compares a task before and after and
 * updates, by row number, the columns that differ or are listed as always written. The last two
 * functions run the roll-up held by RollupMemory, describe the affected tasks to the caller and
 * hand the list of changed ones back to that memory.
 */
#include "task_prices_table.h"

#include "rollup.h"
#include "rollup_memory.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/recordset.h"
#include "platform/text/collation.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <type_traits>
#include <vector>

namespace kz {

using db::Value;

namespace {

/* Conversions between field values and members */

QString textOf(const Value &value)
{
    if (value.isNull())
        return QString();
    const QString text = value.toString();
    // An empty text must not come out as a null QString, because textValue would turn it into Null
    // on the way back.
    return text.isNull() ? QString(QLatin1String("")) : text;
}
Value textValue(const QString &text) { return text.isNull() ? Value() : Value(text); }

std::optional<double> optionalOf(const Value &value)
{
    // Keeps Null apart from 0: a forced price of 0 is a price that was set, while Null means not
    // forced.
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}
Value optionalValue(const std::optional<double> &number) { return number ? Value(*number) : Value(); }

// The member is a template argument, so each instantiation is a plain function whose address fits
// a FieldBinding.
template <QString TaskPrices::*Member>
void readText(TaskPrices &task, const Value &value) { task.*Member = textOf(value); }
template <QString TaskPrices::*Member>
Value writeText(const TaskPrices &task) { return textValue(task.*Member); }

template <double TaskPrices::*Member>
void readDouble(TaskPrices &task, const Value &value) { task.*Member = value.toDouble(); }
template <double TaskPrices::*Member>
Value writeDouble(const TaskPrices &task) { return task.*Member; }
template <double TaskPrices::*Member>
void numberDouble(TaskPrices &task, double number) { task.*Member = number; }

template <std::optional<double> TaskPrices::*Member>
void readOptional(TaskPrices &task, const Value &value) { task.*Member = optionalOf(value); }
template <std::optional<double> TaskPrices::*Member>
Value writeOptional(const TaskPrices &task) { return optionalValue(task.*Member); }

template <bool TaskPrices::*Member>
void readBool(TaskPrices &task, const Value &value) { task.*Member = value.toBool(); }
template <bool TaskPrices::*Member>
Value writeBool(const TaskPrices &task) { return task.*Member; }

template <int TaskPrices::*Member>
void readInt(TaskPrices &task, const Value &value) { task.*Member = value.toInt(); }
template <int TaskPrices::*Member>
Value writeInt(const TaskPrices &task) { return task.*Member; }

// The coefficient is held in single precision, so a stored 0.1 becomes about 0.1000000015. Both
// sides of the comparison in changedColumns have gone through float, so this rounding alone does
// not count as a change.
void readCoeff(TaskPrices &task, const Value &value) { task.coeff = float(value.toDouble()); }
void numberCoeff(TaskPrices &task, double number) { task.coeff = float(number); }
Value writeCoeff(const TaskPrices &task) { return double(task.coeff); }
void readForcedCoeff(TaskPrices &task, const Value &value)
{
    task.forcedCoeff = value.isNull() ? std::nullopt : std::optional<float>(float(value.toDouble()));
}
Value writeForcedCoeff(const TaskPrices &task)
{
    return task.forcedCoeff ? Value(double(*task.forcedCoeff)) : Value();
}

// The fields whose stored form TaskPrices::Stored keeps, one bit each in its `odd`.
enum StoredBit : quint8 {
    // Each value is a separate bit of the one-byte odd; six of its eight bits are taken.
    kStoredDataIsWrong = 1,
    kStoredPRDataFromMinute = 2,
    kStoredPVFromMinute = 4,
    kStoredTotalPVFromMinute = 8,
    kStoredBordText01 = 16,
    kStoredBordText02 = 32,
};

void markOdd(TaskPrices &task, quint8 bit, bool odd)
{
    // Clears the bit as well as setting it, so a field read again loses an old mark. The casts are
    // needed because the bit operators promote to int.
    task.stored.odd = odd ? quint8(task.stored.odd | bit) : quint8(task.stored.odd & ~bit);
}

std::optional<double> storedNumber(TaskPrices &task, quint8 bit, const Value &value)
{
    // A Null gives no number and no mark, a number gives itself, and a text gives no number but
    // sets the bit. Without the bit, a text and a Null would look the same in Stored.
    markOdd(task, bit, !value.isNull() && !value.isNumber());
    return value.isNumber() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

void readDataIsWrong(TaskPrices &task, const Value &value)
{
    // The state is kept twice: as the flag the roll-up works with, and as the number found in the
    // record, which the flag alone could not give back.
    task.dataIsWrong = value.toBool();
    task.stored.dataIsWrong = storedNumber(task, kStoredDataIsWrong, value);
}
void readPRDataFromMinute(TaskPrices &task, const Value &value)
{
    // A missing cost becomes 0 here; stored.prDataFromMinute is what still tells it from a cost
    // stored as 0.
    task.prDataFromMinute = value.toDouble();
    task.stored.prDataFromMinute = storedNumber(task, kStoredPRDataFromMinute, value);
}
void readPVFromMinute(TaskPrices &task, const Value &value)
{
    task.pvFromMinute = optionalOf(value);
    task.stored.pvFromMinute = storedNumber(task, kStoredPVFromMinute, value);
}
void readTotalPVFromMinute(TaskPrices &task, const Value &value)
{
    task.totalPVFromMinute = value.toBool();
    task.stored.totalPVFromMinute = storedNumber(task, kStoredTotalPVFromMinute, value);
}
template <QString TaskPrices::*Member, quint8 Bit>
void readLinkText(TaskPrices &task, const Value &value)
{
    // A link field that holds something other than text is still taken in as text, and the bit
    // records that the record stores it otherwise.
    task.*Member = textOf(value);
    markOdd(task, Bit, !value.isNull() && value.kind() != Value::Kind::Text);
}
// Only whether the unit is Null is kept; its text goes no further.
void readUnit(TaskPrices &task, const Value &value) { task.stored.unitIsNull = value.isNull(); }

template <int N>
void readBordValue(TaskPrices &task, const Value &value) { task.bordValues[N] = optionalOf(value); }
template <int N>
Value writeBordValue(const TaskPrices &task) { return optionalValue(task.bordValues[N]); }

struct FieldBinding
{
    const char16_t *name;
    void (*read)(TaskPrices &, const Value &);
    Value (*write)(const TaskPrices &);  // nullptr: read only
    // `read` of the field's number (RowValues::number, which reads it as
    // Value::toDouble does, 0 when missing), for the fields that keep a
    // plain number: a read of many records takes it without a Value.
    void (*readNumber)(TaskPrices &, double) = nullptr;
};

// The fields of WordProc that TaskPrices holds; identity fields are never written.
const FieldBinding kFields[] = {
    {u"WPRIndex", &readText<&TaskPrices::code>, nullptr},
    {u"WPRPosOnScreen", &readInt<&TaskPrices::position>, nullptr},
    {u"WPRLabel", &readText<&TaskPrices::label>, nullptr},
    {u"WPRThirdLines", &readText<&TaskPrices::thirdLines>, nullptr},
    {u"WPRUnit", &readUnit, nullptr},
    {u"WPRTotalPVFromMinute", &readTotalPVFromMinute, &writeBool<&TaskPrices::totalPVFromMinute>},
    {u"WPRQuantity", &readOptional<&TaskPrices::quantity>, &writeOptional<&TaskPrices::quantity>},
    {u"WPRInternalQuantity", &readDouble<&TaskPrices::internalQuantity>, &writeDouble<&TaskPrices::internalQuantity>,
     &numberDouble<&TaskPrices::internalQuantity>},
    {u"WPRIsAnOption", &readInt<&TaskPrices::optionMode>, &writeInt<&TaskPrices::optionMode>},
    {u"WPRByTotal", &readBool<&TaskPrices::byTotal>, &writeBool<&TaskPrices::byTotal>},
    {u"WPRIsAMinute", &readBool<&TaskPrices::isAMinute>, &writeBool<&TaskPrices::isAMinute>},
    {u"WPRForcedMode", &readBool<&TaskPrices::forcedMode>, &writeBool<&TaskPrices::forcedMode>},
    {u"WPRDataIsWrong", &readDataIsWrong, &writeBool<&TaskPrices::dataIsWrong>},
    {u"WPRPRDataFromMinute", &readPRDataFromMinute, &writeDouble<&TaskPrices::prDataFromMinute>},
    {u"WPRPricePerUnit", &readDouble<&TaskPrices::pricePerUnit>, &writeDouble<&TaskPrices::pricePerUnit>,
     &numberDouble<&TaskPrices::pricePerUnit>},
    {u"WPRtotalPrice", &readDouble<&TaskPrices::totalPrice>, &writeDouble<&TaskPrices::totalPrice>,
     &numberDouble<&TaskPrices::totalPrice>},
    {u"WPRForcedPricePerUnit", &readOptional<&TaskPrices::forcedPricePerUnit>,
     &writeOptional<&TaskPrices::forcedPricePerUnit>},
    {u"WPRForcedTotalPrice", &readOptional<&TaskPrices::forcedTotalPrice>,
     &writeOptional<&TaskPrices::forcedTotalPrice>},
    {u"WPRCoeff", &readCoeff, &writeCoeff, &numberCoeff},
    {u"WPRForcedCoeff", &readForcedCoeff, &writeForcedCoeff},
    {u"WPRPVFromMinute", &readPVFromMinute, &writeOptional<&TaskPrices::pvFromMinute>},
    {u"WPRSellingPricePerUnit", &readDouble<&TaskPrices::sellingPricePerUnit>,
     &writeDouble<&TaskPrices::sellingPricePerUnit>, &numberDouble<&TaskPrices::sellingPricePerUnit>},
    {u"WPRSellingTotalPrice", &readDouble<&TaskPrices::sellingTotalPrice>,
     &writeDouble<&TaskPrices::sellingTotalPrice>, &numberDouble<&TaskPrices::sellingTotalPrice>},
    {u"WPRForcedSellingPricePerUnit", &readDouble<&TaskPrices::forcedSellingPricePerUnit>,
     &writeDouble<&TaskPrices::forcedSellingPricePerUnit>, &numberDouble<&TaskPrices::forcedSellingPricePerUnit>},
    {u"WPRForcedSellingTotalPrice", &readDouble<&TaskPrices::forcedSellingTotalPrice>,
     &writeDouble<&TaskPrices::forcedSellingTotalPrice>, &numberDouble<&TaskPrices::forcedSellingTotalPrice>},
    {u"WPRPVAfterCoeffs", &readDouble<&TaskPrices::pvAfterCoeffs>, &writeDouble<&TaskPrices::pvAfterCoeffs>,
     &numberDouble<&TaskPrices::pvAfterCoeffs>},
    {u"WPRBordText01", &readLinkText<&TaskPrices::bordText01, kStoredBordText01>, &writeText<&TaskPrices::bordText01>},
    {u"WPRBordText02", &readLinkText<&TaskPrices::bordText02, kStoredBordText02>, &writeText<&TaskPrices::bordText02>},
    {u"WPRBordValue01", &readBordValue<0>, &writeBordValue<0>},
    {u"WPRBordValue02", &readBordValue<1>, &writeBordValue<1>},
    {u"WPRBordValue03", &readBordValue<2>, &writeBordValue<2>},
    {u"WPRBordValue04", &readBordValue<3>, &writeBordValue<3>},
    {u"WPRBordValue05", &readBordValue<4>, &writeBordValue<4>},
};

QString kindFieldName(const char *prefix, int kind)
{
    // Two digits with a leading zero: kind 7 under the prefix WPRHoursK is WPRHoursK07.
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(kind, 2, 10, QLatin1Char('0'));
}

// The columns read, in this order: the record's row number, the fields of
// kFields, then (when asked for) the 200 per-kind costs.
constexpr int kRowNumberColumn = 0;
constexpr int kFirstFieldColumn = 1;
// With the 33 entries of kFields the per-kind costs begin at column 34 and alternate: hours of
// kind 0 at 34, its supplies at 35, hours of kind 1 at 36.
constexpr int kFirstKindColumn = kFirstFieldColumn + int(std::size(kFields));

QStringList kindFieldNames()
{
    QStringList names;
    // Hours then supplies for each kind is the order readKindCosts counts on, since it reads by
    // position and not by name.
    for (int kind = 0; kind < kCostKindCount; ++kind)
        names << kindFieldName("WPRHoursK", kind) << kindFieldName("WPRSupplyK", kind);
    return names;
}

// `Row` is a db::Recordset at its current record or a db::RowValues.
template <typename Row>
TaskKindCosts readKindCosts(const Row &records)
{
    TaskKindCosts costs;
    // Valid only on a row selected with the kind costs; without them the row ends before
    // kFirstKindColumn.
    for (int kind = 0; kind < kCostKindCount; ++kind) {
        costs.hours[kind] = float(records.value(kFirstKindColumn + 2 * kind).toDouble());
        costs.supplies[kind] = float(records.value(kFirstKindColumn + 2 * kind + 1).toDouble());
    }
    return costs;
}

// The columns of one task that a roll-up changed, and their new values.
// A column is named by its number: kFields' index, then kFieldCount + 2 ×
// kind for a kind's hours and one more for its supplies.
constexpr int kFieldCount = int(std::size(kFields));

struct ChangedColumns
{
    // Filled in increasing order and in step with values, so that two tasks with the same changed
    // columns give the same key in the statement map of writeTaskPrices.
    std::vector<int> columns;
    db::Params values;
};

QString columnName(int column)
{
    if (column < kFieldCount)
        return QString::fromUtf16(kFields[column].name);
    // Undoes the numbering made in changedColumns: with 33 fields, column 48 leaves 15, which is
    // kind 7 with remainder 1, hence WPRSupplyK07.
    const int kind = (column - kFieldCount) / 2;
    return kindFieldName((column - kFieldCount) % 2 == 0 ? "WPRHoursK" : "WPRSupplyK", kind);
}

// Gives the field's index in kFields, or -1 for a name that is not there. Read-only fields are
// found too; writableTaskFieldColumn is what turns them away.
int fieldColumn(const QString &field)
{
    // The names are spelt as kFields spells them nearly always; no two of
    // them differ only by case, so a name found as it is spelt is the one a
    // search ignoring case finds first.
    static const QHash<QString, int> spelt = [] {
        QHash<QString, int> columns;
        for (int column = 0; column < kFieldCount; ++column)
            columns.insert(QString::fromUtf16(kFields[column].name), column);
        return columns;
    }();
    if (const auto found = spelt.constFind(field); found != spelt.cend())
        return found.value();
    // Reached for another spelling, such as wprindex, and for names the table does not hold.
    for (int column = 0; column < kFieldCount; ++column)
        if (field.compare(QStringView(kFields[column].name), Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

// `always`: the columns written even when unchanged, in increasing order.
void changedColumns(const TaskPrices &old, const TaskPrices &now, const TaskKindCosts *oldCosts,
                    const TaskKindCosts *nowCosts, const std::vector<int> &always, ChangedColumns &changed)
{
    // Emptied first because writeTaskPrices passes the same object for one task after another.
    changed.columns.clear();
    changed.values.clear();
    auto forced = always.begin();
    for (int column = 0; column < kFieldCount; ++column) {
        const FieldBinding &binding = kFields[column];
        // A field without a write function is passed over even when always lists it.
        if (!binding.write)
            continue;
        // always and kFields are walked side by side in one pass, so an unsorted list would lose
        // entries: with 20 before 6, the walk waits at 20 and column 6 is not forced.
        while (forced != always.end() && *forced < column)
            ++forced;
        const Value value = binding.write(now);
        // Old and new are compared in the form the record would take, after the member's
        // conversion to a database value.
        if ((forced != always.end() && *forced == column) || !(value == binding.write(old))) {
            changed.columns.push_back(column);
            changed.values << value;
        }
    }
    // A null pointer on either side means that per-kind costs are not being compared, and none of
    // their columns is added.
    if (oldCosts && nowCosts) {
        for (int kind = 0; kind < kCostKindCount; ++kind) {
            if (oldCosts->hours[kind] != nowCosts->hours[kind]) {
                changed.columns.push_back(kFieldCount + 2 * kind);
                changed.values << double(nowCosts->hours[kind]);
            }
            if (oldCosts->supplies[kind] != nowCosts->supplies[kind]) {
                changed.columns.push_back(kFieldCount + 2 * kind + 1);
                changed.values << double(nowCosts->supplies[kind]);
            }
        }
    }
}

} // namespace

// Works out what the stored forms become once after has been written over before, without reading
// the record again. It has to choose columns by the same rule as changedColumns, or the forms
// would no longer match the record. always must be sorted for the binary search.
TaskPrices::Stored storedAfterWrite(const TaskPrices &before, const TaskPrices &after, const std::vector<int> &always)
{
    // The fields written, as changedColumns decides it, read into a task
    // that holds the former form: the fields without a stored form of their
    // own leave it as it was.
    TaskPrices form;
    // Columns that are not written, and WPRUnit, which has no write function, keep the form they
    // had before.
    form.stored = before.stored;
    for (int column = 0; column < kFieldCount; ++column) {
        const FieldBinding &binding = kFields[column];
        if (!binding.write)
            continue;
        const Value value = binding.write(after);
        if (std::binary_search(always.begin(), always.end(), column) || !(value == binding.write(before)))
            binding.read(form, value);
    }
    return form.stored;
}

namespace {

// The columns a read takes, in the order of kRowNumberColumn, kFirstFieldColumn, kFirstKindColumn.
QString selectedColumns(bool withKindCosts)
{
    // With rowid in front, kRowNumberColumn stays 0 whether or not the kind costs follow.
    QStringList columns{QStringLiteral("rowid")};
    for (const FieldBinding &binding : kFields)
        columns << QString::fromUtf16(binding.name);
    if (withKindCosts)
        columns << kindFieldNames();
    return columns.join(u", ");
}

template <typename Row>
void readFields(const Row &records, TaskPrices &task)
{
    // The query's columns follow kFields one for one, shifted by the row number in front: entry 0,
    // WPRIndex, is column 1.
    for (size_t k = 0; k < std::size(kFields); ++k) {
        const FieldBinding &binding = kFields[k];
        const int column = kFirstFieldColumn + int(k);
        // The condition is settled at compile time, so the call to number is left out for a row
        // type that does not derive from db::RowValues.
        if constexpr (std::is_base_of_v<db::RowValues, Row>) {
            if (binding.readNumber) {
                binding.readNumber(task, records.number(column));
                continue;
            }
        }
        binding.read(task, records.value(column));
    }
}

} // namespace

TaskPricesTable readTaskPrices(db::Database &database, bool withKindCosts)
{
    // Only the columns the roll-up works with, in the order of MasterIndex;
    // the tree's tasks come first, the first record past them ends the read.
    TaskPricesTable table;
    // The row callback returns nothing, so the end of the tree is remembered here, and rows
    // delivered after it are dropped before any field is read.
    bool pastTheTree = false;
    database.readRows(
        QStringLiteral("SELECT %1 FROM WordProc ORDER BY WPRIndex, WPRPosOnScreen, rowid").arg(selectedColumns(withKindCosts)),
        {}, [&](const db::RowValues &row) {
            if (pastTheTree)
                return;
            TaskPrices task;
            readFields(row, task);
            if (!isTreeTaskCode(task.code)) {
                pastTheTree = true;
                return;
            }
            table.tasks.push_back(std::move(task));
            // The lists grow together, so one index addresses the same record in tasks, rowNumbers
            // and, when asked for, kindCosts. writeTaskPrices relies on this pairing.
            table.rowNumbers.push_back(row.value(kRowNumberColumn).toLongLong());
            if (withKindCosts)
                table.kindCosts.push_back(readKindCosts(row));
        });
    return table;
}

bool TaskRecordReader::read(const db::Recordset &records, TaskPrices &task, qint64 &rowNumber)
{
    // Fails without a current record, when the recordset lacks a column of kFields, or when its
    // bookmark is not a number. In each of these cases task is left as it was.
    if (records.eof() || records.bof())
        return false;
    // Field positions are looked up once for a field list and reused for the records that follow;
    // a recordset with another list brings a new lookup.
    if (m_ordinals.empty() || records.fieldListId() != m_fieldList) {
        m_ordinals.clear();
        for (const FieldBinding &binding : kFields) {
            const int ordinal = records.fieldIndex(QStringView(binding.name));
            if (ordinal < 0) {
                // A partly filled list could pass for a complete one on a later call, so it is
                // dropped.
                m_ordinals.clear();
                return false;
            }
            m_ordinals.push_back(ordinal);
        }
        m_fieldList = records.fieldListId();
    }
    // A table recordset's bookmark is the record's row number.
    bool number = false;
    rowNumber = records.bookmark().toLongLong(&number);
    if (!number)
        return false;
    // Starts from the defaults so that nothing remains of a record read earlier into the same
    // object.
    task = TaskPrices();
    for (size_t k = 0; k < std::size(kFields); ++k)
        kFields[k].read(task, records.value(m_ordinals[k]));
    return true;
}

TaskPricesTable taskPricesInCodeOrder(std::vector<TaskPrices> tasks, std::vector<qint64> rowNumbers)
{
    // tasks[k] and rowNumbers[k] must describe the same record. Sorting indexes instead of the
    // tasks keeps the pairs together and avoids moving large records about during the sort.
    Q_ASSERT(tasks.size() == rowNumbers.size());
    // readTaskPrices' order: the code (under the database's collation), the position, the row.
    std::vector<size_t> order(tasks.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    const auto before = [&](size_t a, size_t b) {
        // Must order as the ORDER BY in readTaskPrices does, or the same task would have another
        // index depending on which function built the table.
        if (const int byCode = text::compareText(tasks[a].code, tasks[b].code); byCode != 0)
            return byCode < 0;
        if (tasks[a].position != tasks[b].position)
            return tasks[a].position < tasks[b].position;
        // Row numbers differ between records, so no two compare equal, and std::sort, which is not
        // stable, still gives one definite order.
        return rowNumbers[a] < rowNumbers[b];
    };
    // Read in screen order, the tasks of a tree whose tasks were never moved
    // are in code order already.
    TaskPricesTable table;
    if (std::is_sorted(order.begin(), order.end(), before)) {
        // Kept where they are, up to the first record past the tree: a
        // large tree's records are not copied once more.
        const auto pastTree = std::find_if(tasks.begin(), tasks.end(),
                                           [](const TaskPrices &task) { return !isTreeTaskCode(task.code); });
        // Counted before the erase, which invalidates the iterator; the row numbers are then cut
        // to the same length.
        const std::size_t kept = std::size_t(pastTree - tasks.begin());
        tasks.erase(pastTree, tasks.end());
        rowNumbers.resize(kept);
        table.tasks = std::move(tasks);
        table.rowNumbers = std::move(rowNumbers);
        return table;
    }
    std::sort(order.begin(), order.end(), before);
    table.tasks.reserve(order.size());
    table.rowNumbers.reserve(order.size());
    for (const size_t k : order) {
        // The first record past the tree ends the read.
        if (!isTreeTaskCode(tasks[k].code))
            break;
        // The task can be moved out now because the sort, which reads the codes through the
        // indexes, is finished.
        table.tasks.push_back(std::move(tasks[k]));
        table.rowNumbers.push_back(rowNumbers[k]);
    }
    return table;
}

TaskPricesTable readTaskPricesAt(db::Database &database, bool withKindCosts, int first, int count)
{
    // The range excludes its upper end: first 10 and count 5 read positions 10 to 14.
    db::Recordset records = database.openRecordset(
        QStringLiteral("SELECT %1 FROM WordProc WHERE WPRPosOnScreen >= ? AND WPRPosOnScreen < ? "
                       "ORDER BY WPRIndex, WPRPosOnScreen, rowid")
            .arg(selectedColumns(withKindCosts)),
        {first, first + count}, db::RecordsetType::Snapshot);
    TaskPricesTable table;
    if (records.recordCount() > 0)
        records.moveFirst();
    for (; !records.eof(); records.moveNext()) {
        TaskPrices task;
        readFields(records, task);
        // Skips the record and goes on, where readTaskPrices stops taking records at the first one
        // outside the tree.
        if (!isTreeTaskCode(task.code))
            continue;
        table.tasks.push_back(std::move(task));
        table.rowNumbers.push_back(records.value(kRowNumberColumn).toLongLong());
        if (withKindCosts)
            table.kindCosts.push_back(readKindCosts(records));
    }
    return table;
}

bool writableTaskField(const QString &field)
{
    return writableTaskFieldColumn(field) >= 0;
}

int writableTaskFieldColumn(const QString &field)
{
    const int column = fieldColumn(field);
    // Unknown names and read-only fields both give -1, so WPRIndex gets the same answer as a
    // misspelt name.
    return column >= 0 && kFields[column].write ? column : -1;
}

void readTaskFieldAt(TaskPrices &task, int column, const db::Value &value)
{
    // column is an index in kFields, such as writableTaskFieldColumn returns. Q_ASSERT checks
    // nothing in a release build, so the caller has to stop a -1 itself.
    Q_ASSERT(column >= 0 && column < kFieldCount);
    kFields[column].read(task, value);
}

db::Value taskFieldValueAt(const TaskPrices &task, int column)
{
    // Here the column must also be a writable one, since a read-only field has no function to
    // call.
    Q_ASSERT(column >= 0 && column < kFieldCount && kFields[column].write);
    return kFields[column].write(task);
}

bool readsTaskField(const QString &field)
{
    // Says yes to per-kind costs as well, by their prefix, although readTaskField takes none of
    // them: they belong to TaskKindCosts, not to TaskPrices.
    return fieldColumn(field) >= 0 || field.startsWith(QLatin1String("WPRHoursK"), Qt::CaseInsensitive)
           || field.startsWith(QLatin1String("WPRSupplyK"), Qt::CaseInsensitive);
}

bool readTaskField(TaskPrices &task, const QString &field, const db::Value &value)
{
    // A name outside kFields gives false and leaves the task alone.
    const int column = fieldColumn(field);
    if (column < 0)
        return false;
    kFields[column].read(task, value);
    return true;
}

bool readTaskRecord(db::Database &database, qint64 rowNumber, bool withKindCosts, TaskPrices &task,
                    TaskKindCosts &kindCosts)
{
    db::Recordset records = database.openRecordset(
        QStringLiteral("SELECT %1 FROM WordProc WHERE rowid = ?").arg(selectedColumns(withKindCosts)), {rowNumber},
        db::RecordsetType::Snapshot);
    // A row number that is not found gives false, with task and kindCosts untouched.
    if (records.recordCount() == 0)
        return false;
    records.moveFirst();
    task = TaskPrices();
    readFields(records, task);
    // When the costs are not asked for, kindCosts keeps its former content.
    if (withKindCosts)
        kindCosts = readKindCosts(records);
    return true;
}

int writeTaskPrices(db::Database &database, const TaskPricesTable &before, const std::vector<TaskPrices> &after,
                    const std::vector<TaskKindCosts> &afterKindCosts, const std::vector<int> &changed,
                    const std::map<int, std::vector<int>> &alwaysWritten)
{
    // Per-kind costs are compared only when both sides hold them for the same number of tasks;
    // otherwise their columns stay out of the update.
    const bool withKindCosts = !before.kindCosts.empty() && before.kindCosts.size() == afterKindCosts.size();
    // One statement for each set of changed columns, prepared once: a roll-up
    // that moves the selling prices of every task writes them all with the
    // same statement.
    std::map<std::vector<int>, QString> statements;
    ChangedColumns columns;
    const std::vector<int> none;
    int written = 0;
    for (int index : changed) {
        const auto listed = alwaysWritten.find(index);
        // A task without an entry in alwaysWritten gets the empty list, so only its real changes
        // are written.
        const std::vector<int> &always = listed != alwaysWritten.end() ? listed->second : none;
        changedColumns(before.tasks[index], after[index], withKindCosts ? &before.kindCosts[index] : nullptr,
                       withKindCosts ? &afterKindCosts[index] : nullptr, always, columns);
        // A task listed as changed may still equal its former state in the columns compared; no
        // statement is run for it.
        if (columns.columns.empty())
            continue;
        auto statement = statements.find(columns.columns);
        if (statement == statements.end()) {
            QStringList names;
            for (int column : columns.columns)
                names << columnName(column);
            // Columns 21 and 22 give SET WPRSellingPricePerUnit = ?, WPRSellingTotalPrice = ?
            // WHERE rowid = ?. The separator supplies the placeholders between the names and the
            // pattern the last one.
            statement = statements.emplace(columns.columns, QStringLiteral("UPDATE WordProc SET %1 = ? WHERE rowid = ?")
                                                                .arg(names.join(QStringLiteral(" = ?, "))))
                            .first;
        }
        // The row number goes in last, to fill the placeholder that follows those of the columns.
        columns.values << before.rowNumbers[index];
        written += database.execute(statement->second, columns.values);
    }
    return written;
}

RollupResult rollUpEstimateDatabase(db::Database &database, RollupMemory &memory, const RollupSettings &settings,
                                    RollupRunState &state, std::vector<RolledUpTask> *changed,
                                    std::vector<QuantityRewrite> *quantities, bool listEveryTask)
{
    PriceRollup &rollup = memory.rollup(database, settings.PVMode > 0);
    // Every task listed: the shape of each before the run. The changed ones
    // only: the run gives the shapes of those as it found them, and the
    // others' shapes, a walk over every task of a large estimate, are not
    // made.
    std::vector<TaskRowShape> before;
    std::vector<TaskRowShape> changedBefore;
    // The shapes have to be taken before rollUp, which changes these same tasks.
    if (changed && listEveryTask) {
        before.reserve(rollup.tasks().size());
        for (const TaskPrices &task : rollup.tasks())
            before.push_back(rowShapeOf(task));
    }
    RollupResult result = rollup.rollUp(settings, state, changed && !listEveryTask ? &changedBefore : nullptr);
    // The tasks are read from here on (a writable one would count as changed).
    const PriceRollup &after = rollup;
    if (changed) {
        changed->clear();
        if (listEveryTask) {
            changed->reserve(before.size());
            // Each entry points at the roll-up's own task instead of copying it, so it is good
            // only while memory keeps that roll-up and its tasks in place.
            for (size_t index = 0; index < before.size(); ++index)
                changed->push_back({std::move(before[index]), &after.task(int(index)), after.hasChildren(int(index)),
                                    after.levelOfCode(int(index))});
        } else {
            changed->reserve(result.changedTasks.size());
            // changedBefore runs in step with result.changedTasks, so it is read by k, while the
            // task itself is read by its index.
            for (size_t k = 0; k < result.changedTasks.size(); ++k) {
                const int index = result.changedTasks[k];
                changed->push_back({std::move(changedBefore[k]), &after.task(index), after.hasChildren(index),
                                    after.levelOfCode(index)});
            }
        }
    }
    if (quantities) {
        quantities->clear();
        // A Null quantity is reported as 1.
        for (int index : result.quantityRewrites)
            quantities->push_back({after.task(index).position, after.task(index).quantity.value_or(1)});
    }
    // Only the indexes are handed over, since the new values already stand in the roll-up that
    // memory holds.
    memory.keepRunResults(database, result.changedTasks);
    return result;
}

RollupResult recallEstimateInternalQuantities(db::Database &database, RollupMemory &memory,
                                              const RollupSettings &settings, RollupRunState &state,
                                              bool UpdateOptionsQuantities, std::vector<RolledUpTask> *changed)
{
    // Takes the same course as rollUpEstimateDatabase, but lists only the tasks the recall changed
    // and reports no quantity rewrites.
    PriceRollup &rollup = memory.rollup(database, settings.PVMode > 0);
    // The recall gives the shapes of the tasks it changed as it found them.
    std::vector<TaskRowShape> before;
    RollupResult result =
        rollup.recallInternalQuantities(settings, state, UpdateOptionsQuantities, changed ? &before : nullptr);
    const PriceRollup &after = rollup;
    if (changed) {
        // Whatever the caller's list held is discarded, so it describes this run alone, and it
        // ends up empty when nothing changed.
        changed->clear();
        changed->reserve(result.changedTasks.size());
        for (size_t k = 0; k < result.changedTasks.size(); ++k) {
            const int index = result.changedTasks[k];
            changed->push_back(
                {std::move(before[k]), &after.task(index), after.hasChildren(index), after.levelOfCode(index)});
        }
    }
    memory.keepRunResults(database, result.changedTasks);
    return result;
}

} // namespace kz
