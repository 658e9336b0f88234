#pragma once
// Private state of the layer, shared by its .cpp files.

#include "database.h"

#include <sqlite3.h>

#include <QHash>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace kz::db {

struct RecordsetState;

// A table as the layer knows it: its definition and the SQLite name of each index.
struct TableInfo
{
    TableDef def;
    QStringList sqliteIndexNames; // parallel to def.indexes
    int indexOf(QStringView indexName) const;
};

// Case-blind field lookup without allocation (hot path of every field access).
class FieldLookup
{
public:
    void build(const QList<FieldDef> &fields);
    int find(QStringView name) const;

private:
    static size_t hashOf(QStringView name);
    QList<QString> m_names;
    std::vector<int> m_buckets; // ordinal + 1, 0 = empty
    // Names asked lately, as the caller spelled them: loops ask the same
    // literals row after row, and an exact comparison is cheaper than folding.
    struct Recent
    {
        QString name;
        int ordinal = -1;
    };
    mutable std::array<Recent, 8> m_recent;
    mutable unsigned m_nextRecent = 0;
};

// Throws the layer's error for an SQLite result (with the connection's message).
[[noreturn]] void throwSqlite(sqlite3 *db, int rc, const QString &context = {});
// The engine number for an SQLite extended result code and message.
int engineNumberFor(int extendedCode, const QString &message);
void execSql(sqlite3 *db, const char *sql);

// A value read from a column, converted by the field's type.
Value readColumn(sqlite3_stmt *stmt, int column, FieldType type);
// Binds a value at a 1-based parameter index.
void bindValue(sqlite3_stmt *stmt, int index, const Value &value);
// The value a field stores for what the caller wrote (errors 3163, 3315, 3349, 3421).
Value coerceForField(const FieldDef &field, const Value &value);
// The same for a Seek key: converted but not range-checked.
Value coerceKey(const FieldDef &field, const Value &value);

QString quoteIdentifier(const QString &name);

// A statement of a connection's cache, with what was learnt of it once.
struct CachedStatement
{
    sqlite3_stmt *stmt = nullptr;
    bool changesSchema = false; // CREATE, DROP or ALTER: what the layer knows of the tables is forgotten
};

// What a dynaset or snapshot learns of its SQL once per connection: the
// statement it runs, the table whose rows it is when it is a dynaset over one
// table (the statement then selects rowid first), and its fields.
struct QueryShape
{
    sqlite3_stmt *stmt = nullptr; // owned by the connection's statement cache
    QString baseTable;            // empty for a snapshot or a query that is not updatable
    QStringList baseColumns;      // the table column behind each field
    QList<FieldDef> fields;
    FieldLookup lookup;
};

struct WorkspaceState
{
    int level = 0;
    std::vector<DatabaseState *> databases;
};

struct DatabaseState : std::enable_shared_from_this<DatabaseState>
{
    ~DatabaseState();

    sqlite3 *db = nullptr;
    QString path;
    QString lockPath; // canonical path under which the open is registered
    bool readOnly = false;
    bool exclusive = false;
    std::shared_ptr<WorkspaceState> workspace;
    int level = 0;               // transaction levels applied on this connection
    quint64 generation = 1;      // grows with every write: cached rows compare it
    std::vector<RecordsetState *> recordsets;
    mutable QHash<QString, std::shared_ptr<const TableInfo>> tables; // by lower-case name

    void requireOpen() const;
    void requireWritable() const;
    std::shared_ptr<const TableInfo> table(const QString &name) const;
    void forgetSchema()
    {
        tables.clear();
        queryShapes.clear();
    }

    // --- Prepared statements ----------------------------------------------------
    // The connection prepares each SQL text once: a statement is reset and
    // bound again on every use, and finalised when the connection closes
    // (SQLite keeps a connection, and its log, alive while one is left). A
    // statement taken from the cache is used to its end (stepped, reset)
    // before the cache is asked again: a full cache is emptied at once.
    // "DELETE * FROM" is prepared as "DELETE FROM".
    CachedStatement cachedStatement(const QString &sql);
    // The shape of a dynaset's or snapshot's SQL (query_recordset.cpp); its
    // statement is the cache's, under the same rule.
    std::shared_ptr<const QueryShape> queryShape(const QString &sql, RecordsetType type);
    void finalizeStatements();
    QHash<QString, CachedStatement> statements;                    // by SQL text
    QHash<QString, std::shared_ptr<const QueryShape>> queryShapes; // by type and SQL text
    // Database::readRows is handing rows to its caller: the connection runs
    // no other statement until it is done (checked in debug builds).
    bool readingRows = false;
    // Detaches the live cursors of every recordset but `keep`.
    void releaseCursors(RecordsetState *keep = nullptr);
    // Steps a write statement: frees what would hold an old snapshot and waits
    // for another writer. A transaction whose snapshot is older than another
    // connection's commit fails with 3197; it is never restarted behind the
    // caller's back. Returns the rows changed; the statement is reset.
    int runWrite(sqlite3_stmt *stmt, RecordsetState *writer = nullptr, bool writerKeepsCursor = false);
    // Runs `attempt` again while another connection holds the write lock, up
    // to the busy timeout. SQLite does not wait itself once a transaction has
    // read (its snapshot would go stale meanwhile): the other writer lets go
    // (the lock is ours), commits (3197: what we read has changed) or keeps
    // the lock past the timeout (3260).
    int retryWhileBusy(const std::function<int()> &attempt);

    // --- Record locking ---------------------------------------------------------
    // The file's write lock is the lock of every record: an Edit takes it (3260
    // after the busy timeout while another connection holds it, 3197 when the
    // transaction's snapshot is stale). Outside a transaction it opens the
    // layer's own edit transaction, owned by the editing recordset and
    // committed when its edit ends (Update, CancelUpdate, a move); a
    // BeginTrans meanwhile adopts it as its first level.
    bool holdsWriteLock() const;
    void takeWriteLock(RecordsetState *editor);
    void endEditTransaction(RecordsetState *editor);
    RecordsetState *editTransactionOwner = nullptr;
    quint64 lockEpoch = 0; // grows whenever the write lock ends (commit, rollback, close)

    void enterLevel(int target);
    void commitLevel();
    void rollbackLevel();
    void closeConnection();

    // --- Deferred writes (database.h) -----------------------------------------
    // Every use of the connection starts with flushDeferred(): the statement
    // cache, a table recordset's statements, a write lock, a transaction step,
    // the close. The flag is cleared before the writer runs, so its own
    // statements do not flush again.
    std::shared_ptr<DeferredWrites> deferredWrites;
    bool writesPending = false;
    void flushDeferred()
    {
        if (writesPending)
            runDeferredWrites();
    }
    void runDeferredWrites();

    // --- Row changes (database.h) ----------------------------------------------
    // SQLite's update hook lists the rows each statement changes; a watch is
    // trusted only while the hook saw as many changes as SQLite counted (the
    // hook misses a table emptied at once, conflict replacements) and no
    // rollback undid what it saw.
    struct RowWatch
    {
        QByteArray table;            // as named in SQL, compared case-blind
        std::vector<qint64> rows;
        bool unknown = true;
        quint64 hookedAtTake = 0;
        sqlite3_int64 totalAtTake = 0;
    };
    std::vector<RowWatch> rowWatches;
    quint64 hookedChanges = 0;
    bool hooksInstalled = false;
    void rowsUnknown(); // a rollback: every watch reads its table again
};

// Recordset behaviour shared by table recordsets and query recordsets.
struct RecordsetState
{
    explicit RecordsetState(std::shared_ptr<DatabaseState> database);
    virtual ~RecordsetState();

    std::shared_ptr<DatabaseState> database;
    QList<FieldDef> fields;
    FieldLookup lookup;
    bool closed = false;
    bool noMatch = false;
    qint64 lastModified = -1; // bookmark number of the record last added or changed
    EditMode editMode = EditMode::None;
    std::vector<std::pair<int, Value>> edits; // changed fields while editing or adding
    bool lockEdits = true;     // pessimistic (Edit locks) or optimistic (Update checks)
    std::optional<QList<Value>> readAtEdit; // the record as Edit read it, compared by an Update without the lock
    quint64 lockEpochAtEdit = 0;  // the database's lockEpoch when a pessimistic Edit found its lock

    // The current record's stored values, every field.
    QList<Value> currentValues() const;
    // Ends an edit that will not be updated (a move, a close, another Edit).
    void leaveEdit();
    // Before an Update of an edited record: holds the write lock and the record
    // is as Edit read it, or throws 3197 (3167 when it was deleted, 3260 locked).
    void requireUnchangedSinceEdit();

    void requireOpen() const;
    int requireField(QStringView name) const;
    const Value *editedValue(int ordinal) const;
    void setEdited(int ordinal, const Value &value);

    virtual RecordsetType type() const = 0;
    virtual void detachCursor() {}
    // Finalizes what the recordset prepared on its connection, which is closing:
    // SQLite keeps a connection with prepared statements open (and its
    // write-ahead log unmerged) until they are all finalized.
    virtual void releaseStatements() { detachCursor(); }
    virtual void moveFirst() = 0;
    virtual void moveLast() = 0;
    virtual void moveNext() = 0;
    virtual void movePrevious() = 0;
    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    virtual int recordCount() const = 0;
    virtual double percentPosition() const = 0;
    virtual void setPercentPosition(double percent) = 0;
    virtual QString bookmark() const = 0;
    virtual void setBookmark(const QString &bookmark) = 0;
    virtual std::shared_ptr<RecordsetState> clone() const = 0;
    virtual void requery() = 0;
    virtual void setIndex(const QString &) { throw Error(engine::kOperationNotSupported, QStringLiteral("Seek needs a table recordset")); }
    virtual QString index() const { return {}; }
    virtual bool seek(SeekComparison, const Params &) { throw Error(engine::kOperationNotSupported, QStringLiteral("Seek needs a table recordset")); }
    virtual bool find(const QString &, const Params &, bool, bool) { throw Error(engine::kOperationNotSupported, QStringLiteral("Find needs a dynaset or a snapshot")); }
    virtual Value storedValue(int ordinal) const = 0; // the current record's value
    // Every stored value of the current record, read without widening what
    // the recordset's statements fetch.
    virtual QList<Value> storedRow() const = 0;
    virtual bool updatable() const = 0;
    virtual bool hasCurrentRecord() const = 0;
    virtual void writeEdits() = 0;   // update()
    virtual void deleteCurrent() = 0;
};

std::shared_ptr<RecordsetState> openTableRecordset(std::shared_ptr<DatabaseState> database, const QString &table);
std::shared_ptr<RecordsetState> openQueryRecordset(std::shared_ptr<DatabaseState> database, const QString &sql,
                                                   const Params &params, RecordsetType type);

} // namespace kz::db

namespace kz::db {
// A raw connection with the layer's settings (busy timeout, collation); no open lock.
sqlite3 *openConnection(const QString &path, int flags);
// The busy timeout of connections opened from now on (10 s; tests shorten it).
void setBusyTimeout(int milliseconds);
int busyTimeout();
// Throws 3024, 3049 or 3051 for a file that cannot be opened so.
void checkFileToOpen(const QString &path, bool writable);
} // namespace kz::db
