// The Database and Workspace handles over the engine of their location, and
// the rules every engine shares: deferred writes, workspace transaction levels.
#include "batch.h"
#include "database_p.h"
#include "page_cache.h"
#include "location.h"

#include <algorithm>

namespace kz::db {

// --- Connection ---------------------------------------------------------------------

void Connection::requireOpen() const
{
    if (!isConnected())
        throw Error(engine::kObjectClosed, QStringLiteral("The database is closed"));
}

// Being open is tested first, so a closed read-only database reports kObjectClosed, not
// kReadOnlyObject.
void Connection::requireWritable() const
{
    requireOpen();
    if (readOnly)
        throw Error(engine::kReadOnlyObject, QStringLiteral("The database is read-only"));
}

// The recordset passed as keep is the only registered one left with its cursor; a null keep spares
// none.
void Connection::releaseCursors(RecordsetState *keep)
{
    closeKeptWrite();
    detachCursors(keep);
}

void Connection::detachCursors(RecordsetState *keep)
{
    for (RecordsetState *recordset : recordsets)
        if (recordset != keep)
            recordset->detachCursor();
}

namespace {

// Accepts ASCII letters, digits and underscores, with no leading digit: "Prix_2" passes, while
// "2Prix", "Prix net", "Crédit" and an empty name fail. Accented letters are refused because the
// ranges are compared by code and not with isLetter().
bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name.front().isDigit())
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
               || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    });
}

} // namespace

// A table or field name cannot be bound to a `?`, so names go into the text itself and each must
// first pass isPlainName. Table T, field F and keys A and B give "UPDATE T SET F = ? WHERE A = ?
// AND B = ?". An empty keyFields gives no WHERE clause, and the statement then applies to every
// record of the table.
QString fieldUpdateSql(const QString &table, const QString &field, const QStringList &keyFields)
{
    const auto plain = [](const QString &name) {
        if (!isPlainName(name))
            throw Error(engine::kSyntaxError, QStringLiteral("Not a plain name: '%1'").arg(name));
        return name;
    };
    QString sql = QStringLiteral("UPDATE ") + plain(table) + QStringLiteral(" SET ") + plain(field) + QStringLiteral(" = ?");
    for (qsizetype i = 0; i < keyFields.size(); ++i)
        sql += (i == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + plain(keyFields[i]) + QStringLiteral(" = ?");
    return sql;
}

int Connection::updateField(const QString &table, const QString &field, const Value &value,
                            const QStringList &keyFields, const Params &keyValues)
{
    Params params;
    params.reserve(keyValues.size() + 1);
    // The order follows the placeholders of fieldUpdateSql: the new value for SET, then the key
    // values in the order of keyFields.
    params << value << keyValues;
    return execute(fieldUpdateSql(table, field, keyFields), params);
}

void Connection::runDeferredWrites()
{
    // Lowered before the flush starts, so the statements the flush itself runs no longer find
    // writes pending.
    writesPending = false;
    if (!deferredWrites || !isConnected())
        return;
    // All or nothing, inside the caller's transaction when one is open.
    beginSavepoint("kzdeferred");
    try {
        Database database(shared_from_this());
        // The owner writes through an ordinary Database handle on this same connection;
        // shared_from_this needs the connection to be held by a shared_ptr already.
        deferredWrites->flush(database);
    } catch (...) {
        rollbackSavepoint("kzdeferred");
        // Whoever compares writeGeneration() with a number kept earlier sees that rows may have
        // changed, although the savepoint was undone.
        ++generation;
        rowsUnknown();
        throw;
    }
    releaseSavepoint("kzdeferred");
}

// --- Database -------------------------------------------------------------------------

void keepFewPagesInMemory(Database &database)
{
    Connection::of(database).keepFewPagesInMemory();
}

// The common gate of the methods that need a live connection: a handle that never had a database
// and one whose connection was closed both end in kObjectClosed, so callers use the reference
// without a test of their own.
Connection &Database::state() const
{
    if (!m_state)
        throw Error(engine::kObjectClosed, QStringLiteral("No database"));
    m_state->requireOpen();
    return *m_state;
}

// Answers false for an empty or closed handle, where state() would throw.
bool Database::isOpen() const
{
    return m_state && m_state->isConnected();
}

void Database::close()
{
    if (!m_state)
        return;
    // What was deferred reaches the database before it closes; a failure leaves it open.
    if (m_state->isConnected())
        m_state->flushDeferred();
    m_state->closeConnection();
}

// Still answers after close(), since it needs only the connection object and not an open
// connection.
QString Database::path() const
{
    return m_state ? m_state->path : QString();
}

QString Database::version() const
{
    return state().version();
}

bool Database::isReadOnly() const
{
    return state().readOnly;
}

int Database::execute(const QString &sql, const Params &params)
{
    return state().execute(sql, params);
}

int Database::updateField(const QString &table, const QString &field, const Value &value, const QStringList &keyFields,
                          const Params &keyValues)
{
    return state().updateField(table, field, value, keyFields, keyValues);
}

int Database::copyRowsFrom(const QString &targetTable, const QString &sourcePath, const QString &sourceTable,
                           const QString &condition, const Params &params)
{
    return state().copyRowsFrom(targetTable, sourcePath, sourceTable, condition, params);
}

Recordset Database::openTable(const QString &table)
{
    return Recordset(state().openTable(table));
}

Recordset Database::openRecordset(const QString &sql, const Params &params, RecordsetType type)
{
    Connection &s = state();
    // For a Table recordset, sql holds the bare name of the table and params is ignored.
    if (type == RecordsetType::Table)
        return Recordset(s.openTable(sql));
    return Recordset(s.openQuery(sql, params, type));
}

int Database::readRows(const QString &sql, const Params &params, const std::function<void(const RowValues &)> &row)
{
    Connection &s = state();
    s.flushDeferredBefore(sql); // a reader sees what the owner keeps pending
    return s.readRows(sql, params, row);
}

QStringList Database::tableNames() const
{
    return state().tableNames();
}

bool Database::hasTable(const QString &table) const
{
    // Names differing only in case count as the same table, which createTable and renameTable rely
    // on for their refusals.
    return tableNames().contains(table, Qt::CaseInsensitive);
}

TableDef Database::tableDef(const QString &table) const
{
    // The definition is returned by value, so the caller's copy does not follow later changes to
    // the table.
    return state().table(table)->def;
}

void Database::createTable(const TableDef &table)
{
    Connection &s = state();
    s.requireWritable();
    if (hasTable(table.name))
        throw Error(engine::kTableExists, QStringLiteral("Table '%1' already exists").arg(table.name));
    s.createTable(table);
    // The engine's createTable must leave the indexes to this loop: createIndex refuses a name the
    // table already has with 3284.
    for (const IndexDef &index : table.indexes)
        createIndex(table.name, index);
}

void Database::deleteTable(const QString &table)
{
    Connection &s = state();
    s.requireWritable();
    s.deleteTable(table);
}

void Database::renameTable(const QString &table, const QString &newName)
{
    Connection &s = state();
    s.requireWritable();
    s.table(table);
    // Since hasTable ignores case, renaming "words" to "Words" is refused as well: the table finds
    // its own old name.
    if (hasTable(newName))
        throw Error(engine::kTableExists, QStringLiteral("Table '%1' already exists").arg(newName));
    s.renameTable(table, newName);
}

void Database::appendField(const QString &table, const FieldDef &field)
{
    Connection &s = state();
    s.requireWritable();
    if (s.table(table)->def.fieldIndex(field.name) >= 0)
        throw Error(3191, QStringLiteral("Field '%1' already exists").arg(field.name));
    s.appendField(table, field);
}

void Database::deleteField(const QString &table, const QString &field)
{
    Connection &s = state();
    s.requireWritable();
    const auto info = s.table(table);
    const int position = info->def.fieldIndex(field);
    if (position < 0)
        throw Error(engine::kItemNotFound, QStringLiteral("Item '%1' not found").arg(field));
    // An indexed field cannot go before its index does. The first index holding it, in the order
    // of the definition, is the one named in the error.
    for (const IndexDef &index : info->def.indexes)
        if (index.fields.contains(field, Qt::CaseInsensitive))
            throw Error(engine::kFieldInIndex, QStringLiteral("Field '%1' is part of index '%2'").arg(field, index.name));
    s.deleteField(table, field);
}

// All checks come before the engine is called: the index name must be new to the table, there must
// be at least one field, and each field must exist.
void Database::createIndex(const QString &table, const IndexDef &index)
{
    Connection &s = state();
    s.requireWritable();
    const auto info = s.table(table);
    if (info->indexOf(index.name) >= 0)
        throw Error(3284, QStringLiteral("Index '%1' already exists").arg(index.name));
    if (index.fields.isEmpty())
        throw Error(engine::kItemNotFound, QStringLiteral("Index '%1' has no field").arg(index.name));
    for (const QString &field : index.fields)
        if (info->def.fieldIndex(field) < 0)
            throw Error(engine::kItemNotFound, QStringLiteral("Item '%1' not found").arg(field));
    s.createIndex(table, index);
}

void Database::installDeferredWrites(std::shared_ptr<DeferredWrites> writes)
{
    Connection &s = state();
    // What the previous owner deferred is written before it is replaced; if that throws, the
    // previous owner stays installed. A null pointer leaves the database without deferred writes.
    s.flushDeferred();
    s.deferredWrites = std::move(writes);
}

bool Database::hasDeferredWrites() const
{
    return m_state && m_state->deferredWrites;
}

void Database::writesDeferred()
{
    Connection &s = state();
    // The assertion stops a debug build at the caller's mistake; where assertions are compiled
    // out, the test below turns it into an error.
    Q_ASSERT_X(s.deferredWrites, "Database::writesDeferred", "no deferred writes installed on this database");
    if (!s.deferredWrites)
        throw Error(engine::kOperationNotSupported, QStringLiteral("No deferred writes are installed"));
    s.requireWritable();
    // Rows read before are read again, through statements that flush first.
    s.releaseCursors();
    ++s.generation;
    ++s.writesAnnounced;
    s.writeDeferred();
    // Raised last, so an exception from a step above does not announce writes as pending.
    s.writesPending = true;
}

// An empty or closed handle is passed over without an error, unlike the methods that go through
// state().
void Database::flushDeferredWrites()
{
    if (m_state && m_state->isConnected())
        m_state->flushDeferred();
}

void Database::writeBesideDeferredWrites(const std::function<void(Database &)> &write)
{
    Connection &s = state();
    s.requireWritable();
    // The flag is down while write runs, so its statements do not find the older deferred writes
    // pending. It is put back on both ways out.
    const bool pending = std::exchange(s.writesPending, false);
    s.beginSavepoint("kzbeside");
    try {
        write(*this);
    } catch (...) {
        s.rollbackSavepoint("kzbeside");
        s.writesPending = s.writesPending || pending;
        throw;
    }
    s.releaseSavepoint("kzbeside");
    // Either source is enough to keep the flag up: writes pending before the call (true), or new
    // ones announced by write itself through writesDeferred(). Assigning pending alone would lose
    // the second.
    s.writesPending = s.writesPending || pending;
}

int Database::transactionLevel() const
{
    return state().level;
}

quint64 Database::writeGeneration() const
{
    return state().generation;
}

quint64 Database::tableWriteCount(const QString &table)
{
    return state().tableWriteCount(table);
}

quint64 Database::tableRowWriteCount(const QString &table)
{
    return state().tableRowWriteCount(table);
}

quint64 Database::othersWriteVersion()
{
    return state().othersWriteVersion();
}

RowChanges Database::takeRowChanges(const QString &table)
{
    return state().takeRowChanges(table);
}

// --- Workspace ----------------------------------------------------------------------------

namespace {

// A transaction step is a use of every database of the workspace.
void flushDeferredWritesOf(WorkspaceState &workspace, TransactionStep step, int level)
{
    // The loop runs over a copy because a flush calls code outside this function; if it opened or
    // closed a database, the workspace's own list would change under the iteration.
    const std::vector<Connection *> databases = workspace.databases;
    for (Connection *database : databases)
        if (database->isConnected())
            database->flushDeferredBeforeStep(step, level);
}

} // namespace

Workspace::Workspace() : m_state(std::make_shared<WorkspaceState>()) {}

Workspace::~Workspace()
{
    while (m_state->level > 0) {
        try {
            rollback();
        } catch (const Error &) {
            // rollback() lowers the level only after every database has followed, so after an
            // error the level is unchanged and trying again could loop forever.
            break;
        }
    }
    const std::vector<Connection *> databases = m_state->databases;
    for (Connection *database : databases) {
        database->closeConnection();
        // Database handles can outlive the workspace; their connection is closed and lets go of
        // the workspace state.
        database->workspace.reset();
    }
}

Workspace &Workspace::defaultWorkspace()
{
    static Workspace workspace;
    return workspace;
}

Database Workspace::openDatabase(const QString &path, const OpenOptions &options)
{
    std::shared_ptr<Connection> state = engineFor(path).open(path, options);
    state->workspace = m_state;
    // Only a raw pointer is kept here: the returned handle and its copies own the connection, not
    // the workspace.
    m_state->databases.push_back(state.get());
    // A database opened in the middle of a transaction joins it: with the workspace at level 2 it
    // enters level 2, so later commits and rollbacks find it at the same depth as the others.
    state->enterLevel(m_state->level);
    return Database(state);
}

Database Workspace::createDatabase(const QString &path, FormatVersion format, const QString &locale)
{
    engineFor(path).create(path, format, locale);
    return openDatabase(path);
}

void Workspace::beginTrans()
{
    const int target = m_state->level + 1;
    // Flushing comes before any database enters the new level, so writes deferred earlier stay
    // outside it and a rollback of that level does not undo them.
    flushDeferredWritesOf(*m_state, TransactionStep::Begin, target);
    for (Connection *database : m_state->databases)
        database->enterLevel(target);
    m_state->level = target;
}

void Workspace::commitTrans()
{
    if (m_state->level == 0)
        throw Error(engine::kNoTransaction, QStringLiteral("Commit without a transaction"));
    // Done before the level is committed, so deferred writes flushed here are part of what is
    // committed.
    flushDeferredWritesOf(*m_state, TransactionStep::Commit, m_state->level);
    for (Connection *database : m_state->databases)
        database->commitLevel();
    --m_state->level;
}

void Workspace::rollback()
{
    if (m_state->level == 0)
        throw Error(engine::kNoTransaction, QStringLiteral("Rollback without a transaction"));
    // What was deferred before belongs to the database as it was: written
    // first, it is undone with the rest of the transaction.
    flushDeferredWritesOf(*m_state, TransactionStep::Rollback, m_state->level);
    for (Connection *database : m_state->databases)
        database->rollbackLevel();
    --m_state->level;
}

int Workspace::transactionLevel() const
{
    return m_state->level;
}

void Workspace::compactDatabase(const QString &sourcePath, const QString &targetPath, FormatVersion format)
{
    Engine &engine = engineFor(sourcePath);
    // Engines are compared by address, so engineFor must return the same object for each location
    // of a kind. A file and a server location cannot be compacted into one another.
    if (&engine != &engineFor(targetPath))
        throw Error(engine::kInvalidPath, QStringLiteral("'%1' and '%2' are not of one engine").arg(sourcePath, targetPath));
    engine.compact(sourcePath, targetPath, format);
}

void Workspace::compactInPlace(const QString &path, const QString &keptCopyPath, FormatVersion format)
{
    engineFor(path).compactInPlace(path, keptCopyPath, format);
}

// Leaving the scope without a successful commit(), by return or by exception, rolls the
// transaction back. The error is swallowed because one escaping a destructor would end the
// program.
TransactionGuard::~TransactionGuard()
{
    if (!m_done) {
        try {
            m_workspace.rollback();
        } catch (const Error &) {
        }
    }
}

void TransactionGuard::commit()
{
    m_workspace.commitTrans();
    // Set only once commitTrans has returned: if it throws, the destructor still rolls back.
    m_done = true;
}

Engine &engineFor(const QString &location)
{
    return isServerLocation(location) ? serverEngine() : sqliteEngine();
}

} // namespace kz::db

namespace kz::db {

namespace {
// One value in milliseconds for the whole program, not for each database.
int busyTimeoutMs = 10000;
} // namespace

void setBusyTimeout(int milliseconds)
{
    busyTimeoutMs = milliseconds;
}

int busyTimeout()
{
    return busyTimeoutMs;
}

} // namespace kz::db

namespace kz::db {

int executeBatch(Database &database, const QString &sql, const std::vector<Params> &rows)
{
    // With no rows the answer is 0 before the database is even looked at, so a closed handle
    // raises no error in that case.
    return rows.empty() ? 0 : Connection::of(database).executeBatch(sql, rows);
}

// Works on its own copy of the rows: fields are resolved against the table, values converted in
// place, and one INSERT is run for them all.
int insertRows(Database &database, const QString &table, const QStringList &fields, std::vector<Params> rows)
{
    const TableDef def = database.tableDef(table);
    QList<FieldDef> targets;
    QStringList names;
    // Every name is resolved before anything is written, so an unknown field leaves the table
    // untouched. The table's own spelling goes into the statement: "word" and "NUMBER" become
    // [Word] and [Number], and the brackets allow names that are not plain.
    for (const QString &name : fields) {
        const int ordinal = def.fieldIndex(name);
        if (ordinal < 0)
            throw Error(engine::kItemNotFound, QStringLiteral("Item '%1' not found in this collection").arg(name));
        targets << def.fields[ordinal];
        names << QLatin1Char('[') + def.fields[ordinal].name + QLatin1Char(']');
    }
    // Values pair with fields by position, so the text "7" for a Long field becomes the number 7.
    // The double bound keeps a row shorter or longer than the field list from being read out of
    // range; its length is not changed.
    for (Params &row : rows)
        for (int i = 0; i < row.size() && i < targets.size(); ++i)
            row[i] = coerceForField(targets[i], row[i]);
    // Two fields of Words give "INSERT INTO [Words] ([Word], [Number]) VALUES (?, ?)". The three
    // texts go to a single arg() call, which replaces them in one pass, so a "%2" inside a name is
    // not taken for a placeholder.
    const QString sql = QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                            .arg(def.name, names.join(QStringLiteral(", ")),
                                 QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    return executeBatch(database, sql, rows);
}

} // namespace kz::db
