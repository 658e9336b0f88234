#pragma once
// The SQLite engine of the layer: databases in files (the default, and the
// only engine of estimate files).

#include "database_p.h"

#include <sqlite3.h>

#include <memory>

class QThread;

namespace kz::db {

class DeferredWritesOfTables;

// Throws the layer's error for an SQLite result (with the connection's message).
[[noreturn]] void throwSqlite(sqlite3 *db, int rc, const QString &context = {});
// The engine number for an SQLite extended result code and message.
int engineNumberFor(int extendedCode, const QString &message);
void execSql(sqlite3 *db, const char *sql);

// A value read from a column, converted by the field's type.
Value readColumn(sqlite3_stmt *stmt, int column, FieldType type);
// Binds a value at a 1-based parameter index.
void bindValue(sqlite3_stmt *stmt, int index, const Value &value);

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

struct SqliteConnection final : Connection
{
    ~SqliteConnection() override;

    sqlite3 *db = nullptr;
    QString lockPath; // canonical path under which the open is registered
    QThread *thread = nullptr; // the thread that opened it, the only one that may use it

    bool isConnected() const override { return db != nullptr; }
    void keepFewPagesInMemory() override;

    // A commit that leaves a long log behind copies it into the file on the
    // next idle moment of its thread's event loop (the loop about to wait),
    // not inside the commit: a click that commits a large run does not wait
    // for the copy. A log far longer, or one written without an event loop,
    // is copied at the commit as SQLite does by itself. The copy changes no
    // data: what is committed is in the log until then.
    void copyLogWhenIdle();
    bool logCopyWaits = false;
    void closeConnection() override;
    QString version() override;
    void forgetSchema() override
    {
        closeKeptWrite();
        tables.clear();
        forgetQueryShapes();
        fieldWriteShapes.clear();
    }

    int execute(const QString &sql, const Params &params) override;
    int executeBatch(const QString &sql, const std::vector<Params> &rows) override;
    int updateField(const QString &table, const QString &field, const Value &value, const QStringList &keyFields,
                    const Params &keyValues) override;
    int copyRowsFrom(const QString &targetTable, const QString &sourceLocation, const QString &sourceTable,
                     const QString &condition, const Params &params) override;
    std::shared_ptr<RecordsetState> openTable(const QString &table) override;
    std::shared_ptr<RecordsetState> openQuery(const QString &sql, const Params &params, RecordsetType type) override;
    int readRows(const QString &sql, const Params &params, const std::function<void(const RowValues &)> &row) override;
    QStringList tableNames() override;
    std::shared_ptr<const TableInfo> table(const QString &name) const override;
    void createTable(const TableDef &table) override;
    void deleteTable(const QString &table) override;
    void renameTable(const QString &table, const QString &newName) override;
    void appendField(const QString &table, const FieldDef &field) override;
    void deleteField(const QString &table, const QString &field) override;
    void createIndex(const QString &table, const IndexDef &index) override;
    RowChanges takeRowChanges(const QString &table) override;
    quint64 tableWriteCount(const QString &table) override;
    quint64 tableRowWriteCount(const QString &table) override;
    quint64 othersWriteVersion() override;
    void writeDeferred() override;

    void enterLevel(int target) override;
    void commitLevel() override;
    void rollbackLevel() override;
    void beginSavepoint(const char *name) override;
    void releaseSavepoint(const char *name) override;
    void rollbackSavepoint(const char *name) override;

    // The file's write lock is the lock of every record.
    bool holdsRecordLock(const RecordsetState *) const override { return holdsWriteLock(); }
    void takeRecordLock(RecordsetState *editor) override { takeWriteLock(editor); }
    void endEditTransaction(RecordsetState *editor) override;
    bool holdsWriteLock() const;
    void takeWriteLock(RecordsetState *editor);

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
    // "PRAGMA data_version", asked before every page a browser reads: kept
    // apart from the cache, whose statements flush the deferred writes.
    sqlite3_stmt *dataVersion = nullptr;
    // The shapes of queries, by SQL text: snapshots' and dynasets' apart, so
    // that a lookup (every readRows) makes no key.
    QHash<QString, std::shared_ptr<const QueryShape>> snapshotShapes, dynasetShapes;
    void forgetQueryShapes()
    {
        snapshotShapes.clear();
        dynasetShapes.clear();
    }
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

    // --- Row changes (database.h) ----------------------------------------------
    // SQLite's update hook lists the rows each statement changes; a watch is
    // trusted only while the hook saw as many changes as SQLite counted (the
    // hook misses a table emptied at once, conflict replacements) and no
    // rollback undid what it saw.
    struct RowWatch
    {
        QByteArray table;            // as named in SQL, compared case-blind
        QString name;                // the same, as a deferred writer is asked about it
        std::vector<qint64> rows;
        std::vector<std::pair<qint64, QString>> fieldWrites; // of rows, those of one known field
        bool unknown = true;
        quint64 hookedAtTake = 0;
        sqlite3_int64 totalAtTake = 0;
        // tableWriteCount: every row change the hook saw, every rollback,
        // definition change and write deferred, and every change SQLite
        // counted that the hook did not see (between two counts).
        quint64 writes = 0;
        quint64 announced = 0; // of `writes`, the writes deferred
        bool listed = false; // takeRowChanges asked for it: the rows are listed
        quint64 hookedAtCount = 0;
        sqlite3_int64 totalAtCount = 0;
    };
    std::vector<RowWatch> rowWatches;
    // The deferred writes last announced, and what they say of their tables
    // (nullptr: they may write any table): an announcement per held write
    // asks once per installed writes, not each time.
    // The weak pointer keeps their control block: other writes installed
    // later are never taken for them.
    std::weak_ptr<DeferredWrites> tablesAskedOf;
    const DeferredWritesOfTables *deferredTables = nullptr;
    // A row of `table` (of the main database) written: what the update hook
    // tells the watches, also for a text written in place.
    // `field`, when given, is the one field the update wrote.
    void noteRowWritten(const char *table, int operation, sqlite3_int64 rowid, const QString *field = nullptr);

    // --- Texts written in place (updateField) ------------------------------------
    // A field may take a text in its place when nothing but the record holds
    // it: no index, constraint, trigger or foreign key names it, no trigger
    // runs on every update of its table, the file keeps its texts in UTF-8.
    // Learnt once per table, field and version of the schema, with the
    // statements the write runs.
    struct FieldWriteShape
    {
        QString table, field;
        QStringList keys;
        QString update;            // the UPDATE statement itself
        QString find;              // the rowid of the records it writes, and the type of what the field holds
        qint64 schemaVersion = -1; // of the schema `writable` was learnt from
        bool writable = false;
    };
    std::vector<std::shared_ptr<FieldWriteShape>> fieldWriteShapes; // forgotten with the schema
    std::shared_ptr<FieldWriteShape> fieldWriteShape(const QString &table, const QString &field, const QStringList &keys);
    bool writableInPlace(FieldWriteShape &shape);
    // Puts `utf8` over the text of `field` in the record `rowid`; false,
    // having written nothing, when that text is not of the same size.
    bool writeTextInPlace(const QString &table, const QString &field, sqlite3_int64 rowid, const QByteArray &utf8);
    // The handle of the last text written in place, moved to the next record
    // of the same field (an open prepares a statement; a move only seeks).
    // It lives while the transaction writes texts in place and nothing else:
    // an open handle would stop a commit, a savepoint or a change of schema.
    struct KeptTextWrite
    {
        sqlite3_blob *blob = nullptr;
        QString table, field;
    };
    KeptTextWrite keptTextWrite;
    void closeKeptWrite() override;
    quint64 hookedChanges = 0;
    bool hooksInstalled = false;
    void rowsUnknown() override;
    // The watch of `table`, made (and the hooks installed) on first use.
    RowWatch &watchOf(const QString &table);
    // Every table may have changed (a definition, a write deferred): the counts move.
    void everyTableWritten();
};

inline SqliteConnection &sqliteOf(const RecordsetState &recordset)
{
    return static_cast<SqliteConnection &>(*recordset.database);
}

std::shared_ptr<RecordsetState> openTableRecordset(std::shared_ptr<SqliteConnection> database, const QString &table);
std::shared_ptr<RecordsetState> openQueryRecordset(std::shared_ptr<SqliteConnection> database, const QString &sql,
                                                   const Params &params, RecordsetType type);

// A connection of this thread to the file at `path`, other than `except`,
// that reads it as a connection of its own would: outside any transaction,
// no cursor holding a snapshot (its cursors are detached), no writes kept
// for later, not handing rows over. Null when there is none.
SqliteConnection *idleConnectionOf(const QString &path, const SqliteConnection *except);
// A raw connection with the layer's settings (busy timeout, collation); no open lock.
sqlite3 *openConnection(const QString &path, int flags);
// Throws 3024, 3049 or 3051 for a file that cannot be opened so.
void checkFileToOpen(const QString &path, bool writable);
// Writes into `target` (a new file) the database file at `source` as it
// stands, through SQLite's backup of its pages under one read lock, while
// other connections keep it open and write; false when `source` is no
// SQLite file. Throws Error when the copy cannot be made (`target` removed).
bool snapshotSqliteFile(const QString &source, const QString &target);

} // namespace kz::db
