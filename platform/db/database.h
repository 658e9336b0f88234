#pragma once
// The database engine layer of the suite: the Jet/DAO model the suite's code
// is written against (workspaces, databases, table definitions, recordsets),
// stored in SQLite files, or in the databases of a PostgreSQL server for a
// location "postgresql://host[:port]/name" (location.h). Both engines behave
// alike and answer the same engine numbers.
//
// What it guarantees:
// - Every file is in WAL mode with a busy timeout: a reader never blocks, a
//   short write of another connection or process is waited for.
// - A workspace transaction spans every database opened in the workspace and
//   nests ("commit twice" closes two levels). It begins deferred: an undo point
//   that writes nothing holds no write lock.
// - A database opened exclusively cannot be opened by anybody else, in this
//   process or another, until it is closed (engine error 3356 for them); an
//   exclusive open of a file others have open fails with 3045.
// - Values from users and files reach SQL only as bound parameters; another
//   database is read by a path given as a value, never spliced into SQL.
// - Text columns and indexes compare as compareText() does (text_compare.h).

#include "error.h"
#include "recordset.h"
#include "schema.h"
#include "value.h"

#include <functional>
#include <memory>
#include <vector>

namespace kz::db {

struct Connection;
struct WorkspaceState;

// The row a query has reached in Database::readRows: its values as a
// snapshot of the same query would give them.
class RowValues
{
public:
    virtual int count() const = 0;
    virtual Value value(int column) const = 0;
    // The column's text in UTF-8 (empty for a missing value), for a reader
    // that only compares or hashes it: an engine may hand its own bytes,
    // valid until the next row, without making a Value of them. Copy it to
    // keep it.
    virtual QByteArray utf8(int column) const { return value(column).toString().toUtf8(); }
    // The column's number as value(column).toDouble() gives it, 0 for a
    // missing value: an engine may read it without making a Value.
    virtual double number(int column) const
    {
        const Value read = value(column);
        return read.isNull() ? 0 : read.toDouble();
    }

protected:
    ~RowValues() = default;
};

class Database;

// Writes that the owner of a database keeps in memory for a while, to make
// them later in one go (the roll-up's task records between two prices typed
// in a row). Once announced with Database::writesDeferred(), they are flushed
// before anything else reaches the file through that connection: a statement,
// a recordset's read, write or move, a transaction's begin, commit or
// rollback, the close. So every reader, and every rollback, sees the file as
// if they had been written at once.
//
// A writer that knows which statements can see what it keeps may let the
// others run first (mustFlushBefore), and may follow the transaction levels
// itself instead of being flushed at each step (mustFlushBeforeStep): what it
// keeps from a level rolled back is then dropped, what it keeps from a level
// committed belongs to the level below.
enum class TransactionStep
{
    Begin,
    Commit,
    Rollback,
};

class DeferredWrites
{
public:
    virtual ~DeferredWrites() = default;
    // Writes what is pending into `database`. The layer wraps it in a
    // savepoint (all or nothing) and calls it once per announcement; an error
    // reaches the caller whose use of the database set the flush off.
    virtual void flush(Database &database) = 0;
    // Whether the statement `sql` must wait for what is pending.
    virtual bool mustFlushBefore(const QString &sql)
    {
        Q_UNUSED(sql);
        return true;
    }
    // Whether `step` of transaction level `level` (the level begun, committed
    // or rolled back) must wait for what is pending; a writer answering false
    // has taken the step into account.
    virtual bool mustFlushBeforeStep(TransactionStep step, int level)
    {
        Q_UNUSED(step);
        Q_UNUSED(level);
        return true;
    }
};

// The rows of one table changed through this connection since the last look.
struct RowChanges
{
    // Rows were added or removed, a transaction or savepoint was rolled back,
    // or a change escaped the layer's count: the table must be read again.
    bool unknown = true;
    std::vector<qint64> updatedRows; // row numbers (rowid), maybe repeated
    // Of updatedRows, the updates known to have written one field only (a
    // text written in place), with that field: a reader that does not read
    // the field may leave them out.
    std::vector<std::pair<qint64, QString>> fieldWrites;
};

struct OpenOptions
{
    bool exclusive = false;
    bool readOnly = false;
    QString connect; // the engine's connect text (";LANGID=..."); accepted and ignored
};

class Database
{
public:
    Database() = default;

    bool isOpen() const;
    void close();
    QString path() const;
    // The format version text: "3.0" or "2.0".
    QString version() const;
    bool isReadOnly() const;

    // --- SQL ---------------------------------------------------------------
    // Runs INSERT, UPDATE, DELETE (also "DELETE * FROM") with `?` parameters;
    // returns the number of rows changed.
    int execute(const QString &sql, const Params &params = {});
    // Writes `value` into `field` of the records of `table` whose `keyFields`
    // hold `keyValues`, as "UPDATE table SET field = ? WHERE key1 = ? AND
    // key2 = ? ..." does (plain names only: 3075 otherwise); returns the
    // number of records written. Inside a transaction that already writes,
    // the file engine puts a text over a text of the same size in its place
    // in the record rather than writing the whole record again.
    int updateField(const QString &table, const QString &field, const Value &value, const QStringList &keyFields,
                    const Params &keyValues);
    // INSERT INTO targetTable SELECT * FROM sourceTable of the database at
    // sourcePath [WHERE condition], the condition's `?` bound to params: the
    // engine's "... IN "path"" copies. Reads what is committed in the source.
    int copyRowsFrom(const QString &targetTable, const QString &sourcePath, const QString &sourceTable,
                     const QString &condition = {}, const Params &params = {});

    // --- Recordsets ----------------------------------------------------------
    Recordset openTable(const QString &table);
    Recordset openRecordset(const QString &sql, const Params &params = {},
                            RecordsetType type = RecordsetType::Dynaset);
    // Hands the rows of a query to `row` one by one as the statement reaches
    // them, with the values a snapshot would hold, but keeping no copy: the
    // way through many rows that are only read once. `row` may not use the
    // database meanwhile (its statement is live); it may throw, which ends
    // the reading. Returns the number of rows read.
    int readRows(const QString &sql, const Params &params, const std::function<void(const RowValues &)> &row);

    // --- Table definitions ---------------------------------------------------
    QStringList tableNames() const;
    bool hasTable(const QString &table) const;
    TableDef tableDef(const QString &table) const;
    void createTable(const TableDef &table); // fields, then its indexes
    void deleteTable(const QString &table);
    void renameTable(const QString &table, const QString &newName);
    void appendField(const QString &table, const FieldDef &field);
    void deleteField(const QString &table, const QString &field);
    void createIndex(const QString &table, const IndexDef &index);

    // --- Deferred writes -----------------------------------------------------
    // Installs the writer of what its owner defers (nullptr: none). Its owner
    // installs it where the estimate is composed.
    void installDeferredWrites(std::shared_ptr<DeferredWrites> writes);
    bool hasDeferredWrites() const;
    // The installed writer holds something: it is flushed before the next use
    // of the database. Cursors are let go, as by a write. Fails an assertion
    // when no writer is installed (and flushes nothing).
    void writesDeferred();
    // Flushes now what is pending, if anything.
    void flushDeferredWrites();
    // Runs `write` now, in a savepoint of its own, while what is pending
    // still waits: its statements flush nothing. The caller vouches that
    // neither changes what the other reads or writes (records rewritten by
    // row number beside a renumbering that waits).
    void writeBesideDeferredWrites(const std::function<void(Database &)> &write);
    // The transaction level of this connection (0: none).
    int transactionLevel() const;
    // A number that grows with every change this connection makes or
    // announces (a statement run, a recordset's update or delete, a
    // definition changed, a rollback, a write deferred): two equal readings
    // mean nothing was written through it in between.
    quint64 writeGeneration() const;
    // A number that grows with every change of the rows of `table` through
    // this connection, and with every rollback, change of definitions and
    // write deferred (an engine that cannot tell the tables apart counts
    // every write; a deferred writer that names its tables counts for those
    // only, see deferred_tables.h): two equal readings mean `table` was not
    // written in between. The first reading starts the count.
    quint64 tableWriteCount(const QString &table);
    // The same count without the writes deferred: two equal readings mean
    // the rows of `table` in the file are as they were, though what a
    // deferred writer keeps for it may have changed in between.
    quint64 tableRowWriteCount(const QString &table);
    // A number that changes whenever another connection (of this program or
    // of another) commits a change to the database; the changes made through
    // this connection leave it as it is (tableWriteCount counts those). Two
    // equal readings mean no other connection wrote in between. An engine
    // that cannot tell answers a new number at every call.
    quint64 othersWriteVersion();

    // --- Row changes ---------------------------------------------------------
    // The rows of `table` updated through this connection since the last call
    // for that table; the first call starts the watch and answers unknown.
    RowChanges takeRowChanges(const QString &table);

private:
    friend class Workspace;
    friend struct Connection;
    explicit Database(std::shared_ptr<Connection> state) : m_state(std::move(state)) {}
    Connection &state() const;
    std::shared_ptr<Connection> m_state;
};

class Workspace
{
public:
    Workspace();
    ~Workspace(); // rolls back what is pending and closes its databases
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    // The engine's default workspace, open for the whole run.
    static Workspace &defaultWorkspace();

    Database openDatabase(const QString &path, const OpenOptions &options = {});
    // Creates a new file (error 3204 when it exists, 3044 when its folder does
    // not) and opens it.
    Database createDatabase(const QString &path, FormatVersion format = FormatVersion::Jet3,
                            const QString &locale = QString::fromLatin1(kGeneralLocale));

    void beginTrans();
    void commitTrans();   // error 3034 when no transaction is open
    void rollback();      // error 3034 when no transaction is open
    int transactionLevel() const;

    // Copies the database at sourcePath into a new file at targetPath, in the
    // given format; the source must not be open anywhere (3356 / 3045).
    static void compactDatabase(const QString &sourcePath, const QString &targetPath,
                                FormatVersion format = FormatVersion::Jet3);
    // Compacts the database at `path` in place: a compacted copy is written
    // beside it and renamed over it (flushed before and after), the file held
    // exclusively throughout, so no other process can open it and commit in
    // between (3356 / 3045 when it is open anywhere). The file as it was is
    // kept under `keptCopyPath` when one is given (3204 when that exists).
    static void compactInPlace(const QString &path, const QString &keptCopyPath = {},
                               FormatVersion format = FormatVersion::Jet3);

private:
    std::shared_ptr<WorkspaceState> m_state;
};

// Rolls the workspace's transaction back when it leaves scope uncommitted:
//   TransactionGuard guard(workspace); ...; guard.commit();
class TransactionGuard
{
public:
    explicit TransactionGuard(Workspace &workspace) : m_workspace(workspace) { m_workspace.beginTrans(); }
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;
    void commit();

private:
    Workspace &m_workspace;
    bool m_done = false;
};

} // namespace kz::db
