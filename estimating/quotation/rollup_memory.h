#pragma once
// The roll-up's memory of the task records between two runs, and the records
// it has not written yet.
//
// A typed price moves every task of a large estimate (the compensation of a
// forced total rescales every unforced leaf): reading the records before the
// run and writing them after it took most of the time the user waits for the
// totals. So the memory keeps the records as the roll-up last saw them and,
// before each run, reads again only the records written since by anybody
// else (the database layer lists them); and the records a run changed are
// written later, in one go: on the window's next idle moment, and in any case
// before anything else uses the database (the layer flushes them first: a
// statement, a recordset's read or move, a transaction's begin, commit or
// rollback, an undo point, the close that a save or a close makes). What
// readers see is therefore always what an immediate write would have given.
//
// The memory is installed where the window is composed (installRollupMemory);
// a roll-up of an estimate without one fails an assertion in debug builds and
// writes its records at once.

#include "rollup.h"
#include "task_prices_table.h"

#include "estimating/recalc/held_line_writes.h"
#include "estimating/recalc/rising_keys.h"
#include "estimating/recalc/recalc_state.h"

#include "platform/db/database.h"
#include "platform/db/deferred_seek.h"
#include "platform/db/deferred_tables.h"

#include <QHash>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kz {

class EstimateContext;

class RollupMemory : public db::DeferredWrites, public db::SeekBeforeDeferredWrites, public db::DeferredWritesOfTables
{
public:
    // `deferring`: the memory is installed on its database, which flushes
    // it; otherwise a run's records are written at once.
    explicit RollupMemory(bool deferring);
    ~RollupMemory() override;

    // The roll-up over the task records as a run starts from them: what the
    // memory holds, with the records changed since read again (every record
    // when the layer lost track, or when the kind costs are asked for or no
    // longer). A run changes it in place.
    PriceRollup &rollup(db::Database &database, bool withKindCosts);
    // After a run over rollup(): the records of the tasks `changed` are
    // written later when the memory defers, else at once.
    void keepRunResults(db::Database &database, const std::vector<int> &changed);
    bool hasPendingWrites() const { return !m_pending.empty(); }

    // A change of the tree's structure (a branch deleted, cut or pasted) is
    // followed in memory instead of reading every record again: before it,
    // prepareStructuralChange writes what waits and reads again what others
    // changed; after it, tasksRemoved or tasksInserted tell what the change
    // did. A change told of in no other way is found by the next run, which
    // then reads the whole table.
    void prepareStructuralChange(db::Database &database);
    // The branch of `rootCode`, at positions `first` to `first + count - 1`,
    // left the table and the positions after it closed up.
    void tasksRemoved(db::Database &database, const QString &rootCode, int first, int count);
    // The `count` records now at positions `first` on came into the table,
    // the positions from `first` on having moved down by `count`.
    void tasksInserted(db::Database &database, int first, int count);

    // The positions after a branch taken out (those past `last`, below the
    // buffered ones) move up by `count`: on a wide task table that rewrites
    // half the records, so the memory writes it later with its records when
    // it defers, else at once. Until then a seek of the task table may read
    // a record before the branch that waits for nothing (rowUnaffected);
    // every other use of the database writes it first.
    void closeUpPositionsLater(db::Database &database, int last, int count);
    bool closeUpPending() const { return m_closeUp.has_value(); }
    // The positions from `first` on make room for `count` tasks pasted there,
    // which already stand at their positions: the tasks that stood at
    // positions `first` to `first + count - 1` were parked there by
    // parkTaskPositions. The rest of the renumbering (the tasks after the
    // pasted ones down by `count`, the parked ones back below them) waits
    // as a close-up does: a seek of a record up to the last pasted one reads
    // the file as it is, anything else writes it first.
    void openUpPositionsLater(db::Database &database, int first, int count);
    // Runs `read`, whose statements read only task records at positions
    // that a waiting renumbering leaves as they are (up to the last pasted
    // or the last deleted one): they write nothing first. Statements that
    // write, or while the roll-up's own records wait, write what waits first.
    void readBesideWaitingPositions(const std::function<void()> &read);
    // Whether the memory's writes wait (it defers and is installed on `database`).
    bool defersWrites(db::Database &database) const { return m_deferring && database.hasDeferredWrites(); }

    // Writes the pending records (the database layer calls it).
    void flush(db::Database &database) override;
    // What waits is written to the task table only.
    bool mayWriteTable(const QString &table) const override;

    // Another writer wrote the record of `code` and tells what (WordProc's
    // fields and the values written): at the next run, a record changed
    // only by writes told of takes their values instead of being read again
    // (after an all-task recalculation, which writes every leaf).
    using WrittenFields = std::vector<std::pair<QString, db::Value>>;
    void recordWritten(const QString &code, const WrittenFields &fields);

    // A walk over every task record for another purpose (the build of the
    // sheets when the estimate opens) gives the memory what it reads, so that
    // the next run reads none of them: startPriming before the walk's first
    // read, primeRecord at every record it stands on, in any order, then
    // finishPriming. The memory then holds the table as a read of it all
    // would, unless something waited to be written or the table was written
    // meanwhile: the next run reads it then. The walk's own writes of records
    // it read (corrections it makes once it is over), told by row number
    // before finishPriming, are taken too. `expectedRecords`, when known,
    // is about how many records the walk will give.
    void startPriming(db::Database &database, std::size_t expectedRecords = 0);
    void primeRecord(const db::Recordset &records);
    void primedRecordWritten(qint64 rowNumber, const WrittenFields &fields);
    void finishPriming(db::Database &database);

    // Another writer leaves its write of fields of the record of `code` to
    // the memory (a global calculation's task run, whose records the roll-up
    // that follows writes anyway): the next run takes them and writes each
    // record once, with its own changes. Until then only the statements that
    // may see those fields (that name them, or WordProc and change something)
    // write them first; a rollback of the transaction level they were held in
    // drops them. False when the memory does not hold writes (it does not
    // defer, or holds the kind costs): the caller writes them itself.
    bool holdRecordWrite(db::Database &database, const QString &code, const WrittenFields &fields);
    bool holdsRecordWrites() const { return !m_held.empty(); }
    // Runs `read`, whose reads of the task records may name fields held
    // without writing them first: the reader sees the file as it is and takes
    // the held values from heldFields().
    void readPastHeldWrites(const std::function<void()> &read);
    // The fields held for the record of `code`, or nullptr.
    const WrittenFields *heldFields(const QString &code) const;
    // What a reader past the held writes (readPastHeldWrites) takes instead
    // of the file's values for the record of `code`: the fields of the
    // walk's read (quantity, state, cost, selling prices from the minute,
    // link marks) when the roll-up's own record waits, then the held
    // fields; nullptr when nothing waits for it. Valid until the next call.
    const WrittenFields *waitingFields(const QString &code);
    // Within a calculation, the records of its roll-ups wait through the
    // transaction level of its next run over the tasks (true at the run's
    // start, false at its end) instead of being written at the level's
    // begin: each is written once, after the calculation's last roll-up.
    // Outside, every transaction step (an undo point) writes them first.
    void waitThroughRuns(bool waiting);
    // The value of WordProc's `field` in the record at row `rowNumber` when
    // that record waits to be written (the value it will be written with);
    // nullopt when it does not wait or the memory does not hold the field.
    std::optional<db::Value> waitingFieldAtRow(qint64 rowNumber, const QString &field);

    // A calculation's walk over every task record in screen order takes the
    // fields it reads from the memory instead of the file (the records are
    // wide: those fields stand far into each). Before it, storedFieldsKnown
    // takes what others wrote since, as the next run would; false when the
    // memory cannot tell the records as the file holds them, the walk then
    // reading the file. storedFieldsAtRow gives the code and the fields of
    // the record at `rowNumber` as the file holds them (the writes that wait
    // aside, which the walk takes from waitingFields); false when the memory
    // holds no task of the tree there at `position`, or a field of it holds
    // what the walk does not expect (a text in a number's place).
    bool storedFieldsKnown(db::Database &database);
    bool storedFieldsAtRow(qint64 rowNumber, int position, StoredTaskFields &fields) const;

    // While the roll-up's own records wait (hasPendingWrites), the tree's
    // tasks as the file will hold them once written, in screen order: a
    // reader of these fields needs not write them first. False (and no
    // task) when no record waits or the memory cannot tell.
    struct ScreenTask
    {
        QString code;
        int position = 0;
        double internalQuantity = 0;
        bool dataIsWrong = false;
    };
    bool tasksWhileRecordsWait(std::vector<ScreenTask> &tasks) const;

    // A calculation's minute-line writes, which wait with the records
    // (held_line_writes.h): written by flush(), before any statement that
    // names the line table.
    HeldLineWrites &lineWrites() { return m_lines; }

    bool mustFlushBefore(const QString &sql) override;
    bool mustFlushBeforeStep(db::TransactionStep step, int level) override;
    bool mayLookBeforeFlush(const QString &table) override;
    bool rowUnaffected(const QString &table, const QString &index, const db::Params &keys) override;

private:
    void readAll(db::Database &database, bool withKindCosts);
    // The rows of `changes` less the updates of a field no read of the
    // records takes, once per such update.
    static std::vector<qint64> updatesOfReadFields(const db::RowChanges &changes);
    // The index of the task whose record all of `rows` are; -1 when they
    // are of several records, of one the memory does not hold, or none.
    int onlyTaskOfRows(const std::vector<qint64> &rows) const;
    // The records others wrote (`updatedRows`) taken from their told writes,
    // or read again; false when the whole table must be read.
    bool followWritesOfOthers(db::Database &database, const std::vector<qint64> &updatedRows);
    // Reads again the records at `changedRows`; false when the whole table must be read.
    bool readAgain(db::Database &database, const std::vector<qint64> &changedRows);
    std::vector<TaskKindCosts> kindCostsOfRollup() const;
    // Writes the pending records and the held writes, with the close-up that
    // waits or without it.
    void writeRecords(db::Database &database, bool withCloseUp);
    // The roll-up and the row index made again from m_written.
    void rebuildFromWritten();
    // After a branch left or came into both m_written and the roll-up: the
    // roll-up holds m_written's records, as rebuildFromWritten would give;
    // `changed` (indexes, rising) are the tasks where the two differ.
    void followChanged(const std::vector<int> &changed);
    // The roll-up's journal of changes started again where every task equals
    // its record but, among `mayHoldNaN`, one holding a NaN (which stays in it).
    void restartChangeJournal(const std::vector<int> &mayHoldNaN);
    // The same after the roll-up was made from the records (all may hold one).
    void startChangeJournal();

    const bool m_deferring;
    HeldLineWrites m_lines;
    // The records a priming walk has read so far.
    struct Priming
    {
        // Declared, so that the optional below can make one before this
        // class is complete (a compiler may not use the defaults of the
        // members until then).
        Priming() {}
        TaskRecordReader reader;
        std::vector<TaskPrices> tasks;
        std::vector<qint64> rowNumbers;
        std::vector<std::pair<qint64, WrittenFields>> written; // the walk's own writes
        bool failed = false;
    };
    std::optional<Priming> m_priming;
    // Nothing waits to be written.
    bool nothingWaits() const { return m_pending.empty() && m_held.empty() && !m_closeUp && m_lines.empty(); }
    bool m_valid = false;
    bool m_withKindCosts = false;       // the roll-up holds the kind costs
    bool m_preparedForChange = false;   // prepareStructuralChange ran and nothing read since
    std::unique_ptr<PriceRollup> m_rollup; // the tasks as the last run left them
    TaskPricesTable m_written;          // the records as the file holds them
    QHash<qint64, int> m_indexOfRow;    // row number -> task index
    // Task indexes, each once: a mark per task, so that a run that changed
    // most tasks of a long estimate marks them without building a tree of
    // nodes; listed in rising order.
    class TaskIndexes
    {
    public:
        bool empty() const { return m_inserted.empty(); }
        size_t size() const { return m_inserted.size(); }
        bool count(int index) const
        {
            return index >= 0 && size_t(index) < m_marks.size() && m_marks[size_t(index)];
        }
        void insert(int index);
        template <class Iterator>
        void insert(Iterator first, Iterator last)
        {
            for (; first != last; ++first)
                insert(*first);
        }
        std::vector<int> list() const;
        void clear();

    private:
        std::vector<char> m_marks;
        std::vector<int> m_inserted; // in the order inserted
        bool m_rising = true;        // m_inserted is in rising order
    };
    TaskIndexes m_pending;              // indexes whose record waits to be written
    // The transaction level the pending records were kept in: within a
    // calculation they wait through the levels begun above it.
    int m_pendingLevel = 0;
    int m_waitThroughRuns = 0;          // waitThroughRuns(true) less (false)
    WrittenFields m_waiting;            // waitingFields' answer
    int m_lastWaitingIndex = -1;        // the index waitingFields found last (-1: none)
    // The positions past `last` (below the buffered ones) move up by
    // `count` (down when negative); the `parked` ones, which stood at
    // positions last + 1 - parked to last, then come back below `last`.
    struct CloseUp
    {
        int last = 0, count = 0;
        int parked = 0;
    };
    bool m_readingBesideWaiting = false; // readBesideWaitingPositions runs
    std::optional<CloseUp> m_closeUp;   // positions that wait to close up
    void writeCloseUp(db::Database &database, const CloseUp &closeUp);
    // The writes told of since the layer last listed the changed rows: per
    // code, how many and what they wrote, in order.
    struct ToldWrites
    {
        int count = 0;
        WrittenFields fields;
    };
    QHash<QString, ToldWrites> m_told;
    // The changed rows taken: those changed only by writes told of are
    // updated in memory, the others left in `others`; false when the
    // memory cannot take them (a run's records wait, or the kind costs).
    bool takeToldWrites(const std::vector<qint64> &changedRows, std::vector<qint64> &others);
    // The index of the task `code` in m_written, or -1.
    int indexOfCode(const QString &code) const;
    // The same of the task of the held write `k`, the write before it being
    // of the task at `before` (-1 for the first): the task after it is tried
    // first, since the writes come in the tasks' order, mostly.
    int indexOfHeld(size_t k, int before) const;
    // The held writes made as they were held, into the file and the memory.
    void writeHeld(db::Database &database);
    // The held writes given to the roll-up, to be written with its records;
    // false when one of them is not a task of the memory.
    bool takeHeld();

    // The writes held (holdRecordWrite), in the order they were held, one per
    // record, and the transaction level each was held in.
    struct HeldWrite
    {
        QString code;
        WrittenFields fields;
        int level = 0;
    };
    std::vector<HeldWrite> m_held;
    RisingKeys<QString> m_heldCodes;     // the codes of m_held, in its order
    QStringList m_heldFieldNames;        // every field some held write sets
    bool m_readingPastHeld = false;      // rollup() reads the records the held writes are for
    // Per pending index, the held fields its write sets even when the roll-up
    // left them as the memory knew them (the file may hold them otherwise),
    // as writableTaskFieldColumn numbers them, in increasing order.
    std::map<int, std::vector<int>> m_alwaysWritten;
    // writableTaskFieldColumn of the field names held, as spelt.
    QHash<QString, int> m_columnOfField;
    int columnOfField(const QString &field);
    // Whether a statement's text names the task table, per text: the same
    // statements come back thousands of times in a run. The text is kept so
    // that its characters, by whose address it is found, stay where they are.
    struct StatementSeen
    {
        QString text;
        bool namesTaskTable = false;
    };
    QHash<const QChar *, StatementSeen> m_statementsSeen;
    bool namesTaskTable(const QString &sql);
};

// The positions past `last` (below the buffered ones) move up by `count`,
// at once: the close-up after a branch taken out.
void closeUpTaskPositions(db::Database &database, int last, int count);
// Whether the tasks at positions `first` to `first + count - 1` may be parked
// out of the positions' way while a paste takes them (no task stands at a
// parking position), and the parking itself: their positions turn negative.
bool mayParkTaskPositions(db::Database &database, int first, int count);
void parkTaskPositions(db::Database &database, int first, int count);
// The positions from `first` on move down by `count` at once, the buffered
// ones aside: the room a paste makes.
void openUpTaskPositions(db::Database &database, int first, int count);

// The window's memory (installRollupMemory); nullptr when none was installed.
std::shared_ptr<RollupMemory> rollupMemory(EstimateContext &estimate);
// Makes the estimate's memory and installs it on its database; where the
// window is composed.
void installRollupMemory(EstimateContext &estimate);
// Writes the pending records on the next idle moment of the window.
void flushRollupMemoryWhenIdle(EstimateContext &estimate, std::function<void()> afterwards);
// The same, keeping what an earlier call asked to follow the flush.
void flushRollupMemoryWhenIdle(EstimateContext &estimate);
// The same, `next` following what an earlier call asked to follow the flush.
void flushRollupMemoryWhenIdleThen(EstimateContext &estimate, std::function<void()> next);
// Leaves what the quotation workbook has pending to the window's next idle
// moment, where it is computed and the sheets drawn again; a cell read
// before is computed as it is read, and a save computes everything first.
// Pending work already left so is not asked for twice.
void computeQuotationWhenIdle(EstimateContext &estimate);
// Drops the idle flush (the window closes; its close flushes).
void stopIdleFlush(EstimateContext &estimate);
// Runs a pending idle flush (and what follows it) at once.
void flushRollupMemoryNow(EstimateContext &estimate);


} // namespace kz
