#pragma once
// The minute-line writes of a calculation's run over every task, kept in
// memory and written later in one go.
//
// On a large estimate the run rewrites thousands of lines and line 0 of
// every task, each an update of a wide row: the user waited for the file's
// own price of those rows. The run hands them here instead (by row number:
// the lines it read), and the roll-up's memory, installed as the database's
// deferred writes, writes them with its records: on the window's next idle
// moment, and in any case before anything else can see them (any statement
// that names the line table, a transaction begun above the level they were
// held in, a save, the close). A rollback of the level they were held in
// drops them, as it would have dropped the writes.
//
// Two kinds of statements may run while they wait, each vouched for by its
// caller (runPastHeld): the run's own statements of a task none of whose
// lines waits (its lines read, its line 0 written by its task code), and
// reads that take the waiting values themselves (line(), the environment's
// feed).

#include "estimating/recalc/rising_keys.h"
#include "platform/db/database.h"

#include <QString>
#include <array>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace kz {

class HeldLineWrites
{
public:
    // The fields of the line table a run writes.
    enum Field : int {
        TotalSupply,
        TotalTime,
        TotalAmountForTime,
        TotalCost,
        TimeUnit,
        KSPForSupply,
        KSPForTime,
        LineSellingPrice,
        FreeDouble1,
        FreeField,
        LocalDouble,
        SupplyKind,
        TimeKind,
        Unit,
        FreeDouble2,
        FieldCount
    };
    static const QString &fieldName(int field);
    // The field of that name (case-blind), -1 when a run never writes it.
    static int fieldOf(const QString &name);

    // The values a line's fields are to take, in little room: a number or
    // Null in place, a text (or bytes) in one of two slots, any more of them
    // in room of their own. values[field] is the value as it was held.
    class Values
    {
    public:
        db::Value operator[](size_t field) const;
        void set(size_t field, const db::Value &value);

    private:
        enum class Kind : quint8 { Null, Integer, Double, Other };
        static constexpr size_t kOthersInPlace = 2;
        union Number
        {
            qint64 integer;
            double real;
        };
        // The slot of a text or bytes.
        db::Value &other(size_t slot)
        {
            return slot < kOthersInPlace ? m_others[slot] : m_moreOthers[slot - kOthersInPlace];
        }
        const db::Value &other(size_t slot) const
        {
            return slot < kOthersInPlace ? m_others[slot] : m_moreOthers[slot - kOthersInPlace];
        }
        std::array<Number, FieldCount> m_numbers{};
        std::array<Kind, FieldCount> m_kinds{};
        // Per field, 1 + the slot it took when it was first held as a text (0: none).
        std::array<quint8, FieldCount> m_slotOf{};
        quint8 m_otherCount = 0;
        std::array<db::Value, kOthersInPlace> m_others;
        std::vector<db::Value> m_moreOthers;
    };

    // A line as it will be written: the task whose line it is, the
    // transaction level it was held in, the fields written (a bit each).
    struct Line
    {
        QString task;
        int level = 0;
        quint32 fields = 0;
        Values values;
        bool holds(int field) const { return fields & (1u << field); }
    };

    // The lines held, each with its row, in the order they were first held.
    using Lines = std::vector<std::pair<qint64, Line>>;

    bool empty() const { return m_lines.empty(); }
    size_t size() const { return m_lines.size(); }
    // Whether a line of `task` waits.
    bool holdsTask(const QString &task) const;
    // The line at row `row` as it waits, or nullptr.
    const Line *line(qint64 row) const
    {
        const qsizetype at = indexOf(row);
        return at < 0 ? nullptr : &m_lines[size_t(at)].second;
    }
    const Lines &lines() const { return m_lines; }

    // Keeps the write of `values` to the line of `task` at row `row`, in the
    // database's current transaction level, and tells the database, which
    // writes it before the next statement that may see it.
    void hold(db::Database &database, const QString &task, qint64 row,
              std::span<const std::pair<Field, db::Value>> values);
    void hold(db::Database &database, const QString &task, qint64 row,
              std::initializer_list<std::pair<Field, db::Value>> values)
    {
        hold(database, task, row, std::span<const std::pair<Field, db::Value>>(values.begin(), values.size()));
    }
    // Room for `lines` lines in all, made at once: a run that is to hold
    // many lines asks for it first, so that they are not moved as they come.
    void reserve(size_t lines);
    // True while hold() tells the database: what waits writes the line table.
    bool announcing() const { return m_announcing; }

    // Runs `run`, whose statements the caller vouches for (see above): they
    // write nothing first. With a task, that task's waiting lines are
    // written first.
    void runPastHeld(db::Database &database, const QString &task, const std::function<void()> &run);
    void runPastHeld(const std::function<void()> &run);

    // For the roll-up's memory that holds these writes (database.h's
    // DeferredWrites): whether `sql` must wait for them, the transaction
    // steps followed, and the writes themselves.
    bool mustFlushBefore(const QString &sql) const;
    bool mustFlushBeforeStep(db::TransactionStep step, int level);
    void write(db::Database &database);

private:
    // The index in m_lines of the line at `row`, -1 when none waits.
    qsizetype indexOf(qint64 row) const { return m_rows.indexOf(row); }
    void indexLines();

    // The lines, in room kept from one write to the next, and their rows
    // (a run holds them in the order of their rows, and asks for them so).
    Lines m_lines;
    RisingKeys<qint64> m_rows;
    // The tasks whose lines wait, in the order of their codes as a run holds them.
    RisingKeys<QString> m_tasks;
    QString m_lastTask; // the task last added
    // A bit per hash of the tasks held, in little room: a run asks of every
    // task whether a line of it waits, and the answer is mostly no, which a
    // clear bit gives without a look-up.
    std::vector<quint64> m_taskBits;
    void addTask(const QString &task);
    void clearTasks();
    bool m_announcing = false;
    bool m_pastHeld = false;
};

} // namespace kz
