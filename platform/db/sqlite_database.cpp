// Databases: SQL execution, copies from other files, table definitions kept
// in the file's own catalogue (kz_fields, kz_indexes), and the write path that
// keeps recordsets, transactions and other processes in step.
#include "sqlite_p.h"
#include "deferred_tables.h"
#include "text_functions_p.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace kz::db {

namespace {

// A full cache is emptied as a whole instead of dropping one entry: the 65th distinct text finds
// 64 statements, finalizes them all and becomes the single entry.
constexpr int kStatementCacheSize = 64;

// A statement prepared for one use.
class Statement
{
public:
    // When preparing fails, the constructor throws and the destructor does not run; nothing leaks,
    // because SQLite leaves the statement pointer null on an error.
    Statement(sqlite3 *db, const QString &sql) : m_db(db)
    {
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(db, rc);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return m_stmt; }
    // SQLite numbers parameters from 1, so params[0] goes to parameter 1. The count is not
    // compared with the statement's here, so a caller has to pass a list that fits its own text.
    void bind(const Params &params)
    {
        for (int i = 0; i < params.size(); ++i)
            bindValue(m_stmt, i + 1, params[i]);
    }
    // Gives true while a row is ready to be read and false once the statement is done. Any other
    // result throws, a busy database included: there is no retry here, unlike in runWrite().
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throwSqlite(m_db, rc);
        return false;
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// A parameter left unbound would count as Null, and the statement would run with it unnoticed.
// "WHERE a = ? AND b = ?" given one value therefore throws "Expected 2 parameters, got 1".
void checkParameterCount(sqlite3_stmt *stmt, const Params &params)
{
    if (sqlite3_bind_parameter_count(stmt) != params.size())
        throw Error(3061, QStringLiteral("Expected %1 parameters, got %2")
                              .arg(sqlite3_bind_parameter_count(stmt)).arg(params.size()));
}

// The names are limited to those a STRICT table accepts, which is how createTable() makes its
// tables. ANY stores a value without converting it, so a memo that looks like a number keeps its
// text. Types without a case of their own are stored as REAL.
const char *sqlType(FieldType type)
{
    switch (type) {
    case FieldType::Text: return "TEXT";
    case FieldType::Memo: return "ANY";
    case FieldType::LongBinary: return "BLOB";
    case FieldType::Boolean:
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: return "INTEGER";
    default: return "REAL";
    }
}

// The column definition, with the constraints named after the engine number
// they raise (read back by engineNumberFor()).
QString columnSql(const FieldDef &field)
{
    const QString name = quoteIdentifier(field.name);
    QString sql = name + QLatin1Char(' ') + QLatin1String(sqlType(field.type));
    if (field.type == FieldType::Text || field.type == FieldType::Memo)
        sql += QLatin1String(" COLLATE ") + QLatin1String(kCollationName);
    if (field.required)
        sql += QLatin1String(" NOT NULL");
    // The default is first brought to the field's own type and then written as a literal. X'%1' is
    // SQLite's form for binary: the bytes 01 and FF become X'01ff'.
    if (!field.defaultValue.isNull())
        sql += QLatin1String(" DEFAULT ") + defaultLiteral(coerceForField(field, field.defaultValue), QLatin1String("X'%1'"));
    const QString tag = field.name;
    // The name starts with kz and the number, followed by the field's name, because a broken CHECK
    // reports nothing but its constraint's name. A CHECK whose condition comes out as Null counts
    // as passed, so these tests leave Null to NOT NULL.
    auto check = [&](int number, const QString &condition) {
        sql += QStringLiteral(" CONSTRAINT %1 CHECK (%2)")
                   .arg(quoteIdentifier(QStringLiteral("kz%1 %2").arg(number).arg(tag)), condition);
    };
    // A size of 0 sets no limit. SQLite's length() counts the characters of a text, not its bytes.
    if (field.type == FieldType::Text && field.size > 0)
        check(engine::kFieldTooSmall, QStringLiteral("length(%1) <= %2").arg(name).arg(field.size));
    if ((field.type == FieldType::Text || field.type == FieldType::Memo) && !field.allowZeroLength)
        check(engine::kZeroLength, QStringLiteral("%1 <> ''").arg(name));
    if (field.type == FieldType::Byte)
        check(engine::kNumericOverflow, QStringLiteral("%1 BETWEEN 0 AND 255").arg(name));
    if (field.type == FieldType::Integer)
        check(engine::kNumericOverflow, QStringLiteral("%1 BETWEEN -32768 AND 32767").arg(name));
    if (field.type == FieldType::Long)
        check(engine::kNumericOverflow, QStringLiteral("%1 BETWEEN -2147483648 AND 2147483647").arg(name));
    return sql;
}

// The order of the tests decides when several fit: "FLOATING POINT" contains INT and becomes Long
// before FLOA is looked for, while "DOUBLE PRECISION" becomes Double. What matches nothing, such
// as "VARCHAR(20)" or a column without a type, is read as Text.
FieldType inferredType(const QString &declared)
{
    const QString upper = declared.toUpper();
    if (upper.contains(QLatin1String("INT")))
        return FieldType::Long;
    if (upper.contains(QLatin1String("REAL")) || upper.contains(QLatin1String("FLOA")) || upper.contains(QLatin1String("DOUB")))
        return FieldType::Double;
    if (upper.contains(QLatin1String("BLOB")))
        return FieldType::LongBinary;
    if (upper.contains(QLatin1String("ANY")))
        return FieldType::Memo;
    return FieldType::Text;
}

// Runs `work` inside a savepoint so that a table definition is all or nothing.
template <typename Work>
void atomically(SqliteConnection &state, Work work)
{
    // SQLite refuses to drop a table while a statement is still reading, so the open cursors go
    // before the work starts.
    state.releaseCursors();
    // Outside a transaction this savepoint begins one and its RELEASE commits it. Inside one it
    // nests, and the definition becomes final with the transaction around it.
    execSql(state.db, "SAVEPOINT kzddl");
    try {
        work();
    } catch (...) {
        // ROLLBACK TO undoes the work but leaves the savepoint open, hence the RELEASE after it.
        // The results are not looked at, so that the error which led here is the one passed on.
        sqlite3_exec(state.db, "ROLLBACK TO kzddl; RELEASE kzddl", nullptr, nullptr, nullptr);
        state.rowsUnknown();
        state.forgetSchema();
        throw;
    }
    execSql(state.db, "RELEASE kzddl");
    // Cached table descriptions still show the old definition, rows cached by recordsets may have
    // the old columns, and the write counts must tell their readers that something happened: the
    // three calls deal with one each.
    state.forgetSchema();
    ++state.generation;
    state.everyTableWritten();
}

// Keeps what the SQL type cannot express: Byte, Integer and Long are all INTEGER columns, and
// table() tells them apart by the type stored here. Positions count from 0. It has to run in the
// same savepoint as the CREATE or ALTER it describes, so that catalogue and table cannot part.
void insertFieldRow(sqlite3 *db, const QString &table, int position, const FieldDef &field)
{
    Statement insert(db, QStringLiteral("INSERT INTO kz_fields (table_name, position, name, type, size, required,"
                                        " allow_zero_length, default_value, attributes) VALUES (?,?,?,?,?,?,?,?,?)"));
    insert.bind({table, position, field.name, int(field.type), field.size, field.required ? 1 : 0,
                 field.allowZeroLength ? 1 : 0, field.defaultValue.isNull() ? Value() : coerceForField(field, field.defaultValue),
                 field.attributes});
    insert.step();
}

// Accepts the "DELETE * FROM" form, which SQLite does not parse. The pattern is tied to the start
// of the text: "DELETE * FROM Prices WHERE a = 1" becomes "DELETE FROM Prices WHERE a = 1", and
// the same words further on, in a quoted text for example, stay as they are.
QString deleteStarTranslated(const QString &sql)
{
    static const QRegularExpression deleteStar(QStringLiteral("^\\s*DELETE\\s+\\*\\s+FROM\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString translated = sql;
    translated.replace(deleteStar, QStringLiteral("DELETE FROM"));
    return translated;
}

} // namespace

// --- SqliteConnection ----------------------------------------------------------------

CachedStatement SqliteConnection::cachedStatement(const QString &sql)
{
    Q_ASSERT_X(!readingRows, "cachedStatement", "a statement run while Database::readRows hands rows over");
    // Comes before the lookup, since writes run here may go through the same cache and change it.
    flushDeferredBefore(sql);
    if (const auto found = statements.constFind(sql); found != statements.cend())
        return found.value();
    // This finalizes statements handed out earlier as well, so a caller has to be done with one
    // CachedStatement before it asks this connection for another text.
    if (statements.size() >= kStatementCacheSize)
        finalizeStatements();
    static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|DROP|ALTER)\\b"), QRegularExpression::CaseInsensitiveOption);
    CachedStatement cached;
    const QString translated = deleteStarTranslated(sql);
    cached.changesSchema = ddl.match(translated).hasMatch();
    const QByteArray utf8 = translated.toUtf8();
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &cached.stmt, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(db, rc);
    // Stored under the caller's text and not the translated one, so that the next call with the
    // same text finds it without translating. A text that failed to prepare has thrown before this
    // and leaves no entry.
    statements.insert(sql, cached);
    return cached;
}

// The data version statement goes too and its pointer becomes null, which makes
// othersWriteVersion() prepare it again when next asked. Finalizing a null pointer does nothing,
// so this can be called repeatedly.
void SqliteConnection::finalizeStatements()
{
    forgetQueryShapes();
    for (const CachedStatement &cached : std::as_const(statements))
        sqlite3_finalize(cached.stmt);
    statements.clear();
    sqlite3_finalize(std::exchange(dataVersion, nullptr));
}

// Runs a statement whose values are already bound and gives the number of rows changed. It leaves
// the statement reset but still bound, so that executeBatch() and copyRowsFrom() can bind the next
// row over the last; the caller clears the bindings. A result row counts as success and is
// dropped.
int SqliteConnection::runWrite(sqlite3_stmt *stmt, RecordsetState *writer, bool writerKeepsCursor)
{
    requireWritable();
    // Outside a transaction an open cursor would keep the write uncommitted
    // and hold an old snapshot: every cursor goes.
    releaseCursors(level > 0 && writerKeepsCursor ? writer : nullptr);
    // A statement that came back busy has to be reset before it is stepped again. The first
    // attempt skips that, the later ones do it.
    bool again = false;
    const int rc = retryWhileBusy([stmt, &again] {
        if (std::exchange(again, true))
            sqlite3_reset(stmt);
        return sqlite3_step(stmt);
    });
    // Raised before the outcome is looked at, so that recordsets read their rows again after a
    // failed write too.
    ++generation;
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        // Code and message are taken before the reset, which can change the error state of the
        // connection.
        const int extended = sqlite3_extended_errcode(db);
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_reset(stmt);
        throw Error(engineNumberFor(extended, message), message);
    }
    const int changes = sqlite3_changes(db);
    sqlite3_reset(stmt);
    return changes;
}

// Tries once, then again after pauses of 5 ms until busyTimeout() has passed. The last result is
// returned whatever it is, possibly still SQLITE_BUSY, and the caller has to check it. The attempt
// must be repeatable, resetting its own statement where it has one.
int SqliteConnection::retryWhileBusy(const std::function<int()> &attempt)
{
    // Only the plain busy code is worth waiting for. An extended one such as SQLITE_BUSY_SNAPSHOT
    // means this transaction reads an outdated snapshot, which no waiting changes while it lasts.
    const auto busy = [this](int rc) { return rc == SQLITE_BUSY && sqlite3_extended_errcode(db) == SQLITE_BUSY; };
    int rc = attempt();
    if (!busy(rc))
        return rc; // the usual case: no clock read on the way of every write
    QElapsedTimer waited;
    waited.start();
    while (busy(rc) && waited.elapsed() < busyTimeout()) {
        QThread::msleep(5);
        rc = attempt();
    }
    return rc;
}

// SQLite itself is asked because an open transaction does not imply the lock: one that has so far
// only read does not hold it.
bool SqliteConnection::holdsWriteLock() const
{
    return sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE;
}

// Without a transaction this begins one that belongs to the editor and lasts until
// endEditTransaction(). Inside a transaction the lock is taken for that transaction and goes with
// it, and no owner is recorded. When the lock is already held nothing changes, the owner included.
void SqliteConnection::takeWriteLock(RecordsetState *editor)
{
    requireWritable();
    // The deferred writes go first: they may take the lock themselves, and the test below then
    // sees it.
    flushDeferred();
    if (holdsWriteLock())
        return;
    if (level == 0) {
        // No cursor may hold a snapshot older than the lock.
        releaseCursors();
        execSql(db, "BEGIN IMMEDIATE");
        editTransactionOwner = editor;
    } else {
        closeKeptWrite();
        // A write that changes nothing takes the lock for the transaction.
        const int rc = retryWhileBusy(
            [this] { return sqlite3_exec(db, "UPDATE kz_meta SET value = value WHERE 0", nullptr, nullptr, nullptr); });
        if (rc != SQLITE_OK)
            throwSqlite(db, rc);
    }
    // Rows cached before are read again under the lock. The lock writes
    // nothing: what the recordsets read before it is still theirs to have
    // compared by their Edit, each value kept as read before its row is read
    // again.
    keepReadsOfAll();
    // A recordset that was up to date stays so. With generation 7 before and 8 after, one that
    // read at 7 is moved to 8, while one that read at 5 keeps its 5 and remains behind.
    const quint64 before = generation++;
    for (RecordsetState *recordset : recordsets)
        if (recordset->readsGeneration == before)
            recordset->readsGeneration = generation;
}

// Commits what takeWriteLock() began, for the editor that owns it. A call from another editor, a
// second call or one on a closed connection does nothing, so callers need not keep track
// themselves.
void SqliteConnection::endEditTransaction(RecordsetState *editor)
{
    if (!editor || editTransactionOwner != editor || !db)
        return;
    // Cleared before the commit, so that the editor owns nothing any more whichever way the commit
    // ends.
    editTransactionOwner = nullptr;
    ++lockEpoch;
    releaseCursors();
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const int extended = sqlite3_extended_errcode(db);
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        // A COMMIT that fails because the database is busy leaves the transaction open, and the
        // lock with it. The rollback ends both; the edit's writes are lost, which the Error tells
        // the caller.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        ++generation;
        rowsUnknown();
        throw Error(engineNumberFor(extended, message), message);
    }
}

// Descriptions are kept under the lowercase name until forgetSchema(). They are shared and
// constant, so a caller such as deleteField() can go on using the old one while it changes the
// table.
std::shared_ptr<const TableInfo> SqliteConnection::table(const QString &name) const
{
    requireOpen();
    const QString key = name.toLower();
    if (auto found = tables.value(key))
        return found;
    auto info = std::make_shared<TableInfo>();
    {
        Statement exists(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"));
        exists.bind({name});
        if (!exists.step())
            throw Error(engine::kObjectNotFound, QStringLiteral("Could not find table '%1'").arg(name));
        // The spelling the file itself uses, needed for the catalogue queries below: they compare
        // names by "=", while the caller may have written "prices" for "Prices".
        info->def.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(exists.get(), 0)));
    }
    Statement fields(db, QStringLiteral("SELECT name, type, size, required, allow_zero_length, default_value, attributes"
                                        " FROM kz_fields WHERE table_name = ? ORDER BY position"));
    fields.bind({info->def.name});
    while (fields.step()) {
        FieldDef field;
        field.name = readColumn(fields.get(), 0, FieldType::Text).toString();
        field.type = FieldType(sqlite3_column_int(fields.get(), 1));
        field.size = sqlite3_column_int(fields.get(), 2);
        field.required = sqlite3_column_int(fields.get(), 3) != 0;
        field.allowZeroLength = sqlite3_column_int(fields.get(), 4) != 0;
        field.defaultValue = readColumn(fields.get(), 5, field.type);
        field.attributes = sqlite3_column_int(fields.get(), 6);
        info->def.fields.append(field);
    }
    // Without rows in kz_fields the columns are described from their declared types. What SQLite
    // does not keep in that form, such as size and attributes, stays at the initial values of
    // FieldDef.
    if (info->def.fields.isEmpty()) { // a table made by plain SQL
        Statement columns(db, QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?)"));
        columns.bind({info->def.name});
        while (columns.step()) {
            FieldDef field;
            field.name = readColumn(columns.get(), 0, FieldType::Text).toString();
            field.type = inferredType(readColumn(columns.get(), 1, FieldType::Text).toString());
            field.required = sqlite3_column_int(columns.get(), 2) != 0;
            info->def.fields.append(field);
        }
    }
    Statement indexes(db, QStringLiteral("SELECT name, sqlite_name, fields, is_primary, is_unique FROM kz_indexes"
                                         " WHERE table_name = ? ORDER BY position"));
    indexes.bind({info->def.name});
    while (indexes.step()) {
        IndexDef index;
        index.name = readColumn(indexes.get(), 0, FieldType::Text).toString();
        // createIndex() stores the names joined by semicolons: "Country;City" is an index on two
        // fields, in that order.
        index.fields = readColumn(indexes.get(), 2, FieldType::Text).toString().split(QLatin1Char(';'));
        index.primary = sqlite3_column_int(indexes.get(), 3) != 0;
        index.unique = sqlite3_column_int(indexes.get(), 4) != 0;
        // An index naming a field the table lacks (a damaged or foreign file)
        // is left out: ordering by it would address a field that is not there.
        if (!info->def.hasFieldsOf(index))
            continue;
        info->def.indexes.append(index);
        // Runs parallel to def.indexes: the entry at a position is the SQLite name of the index at
        // the same position. An index left out above must therefore be missing from both lists.
        info->engineIndexNames.append(readColumn(indexes.get(), 1, FieldType::Text).toString());
    }
    tables.insert(key, info);
    return info;
}

// --- SqliteConnection: the operations of a Database -------------------------------------

QString SqliteConnection::version()
{
    // A catalogue without a 'format' row is taken to be of format 3.0.
    Statement stmt(db, QStringLiteral("SELECT value FROM kz_meta WHERE key = 'format'"));
    return stmt.step() ? readColumn(stmt.get(), 0, FieldType::Text).toString() : QStringLiteral("3.0");
}

// Runs a statement for its effect and gives the number of changed rows. The parameter count is
// checked before anything is bound, because a cached statement may be used again with other
// values.
int SqliteConnection::execute(const QString &sql, const Params &params)
{
    SqliteConnection &s = *this;
    const CachedStatement cached = s.cachedStatement(sql);
    sqlite3_stmt *stmt = cached.stmt;
    checkParameterCount(stmt, params);
    for (int i = 0; i < params.size(); ++i)
        bindValue(stmt, i + 1, params[i]);
    // A statement that SQLite calls read-only is not stepped and gives 0. SQLite counts BEGIN,
    // COMMIT and SAVEPOINT among these, so transactions are not begun or ended through here.
    const bool readOnlyStatement = sqlite3_stmt_readonly(stmt);
    int changes = 0;
    try {
        changes = readOnlyStatement ? 0 : s.runWrite(stmt);
        if (readOnlyStatement)
            sqlite3_reset(stmt);
    } catch (...) {
        sqlite3_clear_bindings(stmt);
        throw;
    }
    // The statement stays in the cache, and without this it would hold on to the bound texts and
    // binaries until its next use.
    sqlite3_clear_bindings(stmt);
    if (cached.changesSchema)
        s.forgetSchema();
    return changes;
}

// The statement found once and each row bound over the last (every
// parameter is, checkParameterCount): the bindings go once the rows are run.
int SqliteConnection::executeBatch(const QString &sql, const std::vector<Params> &rows)
{
    const CachedStatement cached = cachedStatement(sql);
    sqlite3_stmt *stmt = cached.stmt;
    // This loop does not forget the schema after a row as execute() does, and runWrite() is meant
    // for writes, so both other kinds take the general way.
    if (cached.changesSchema || sqlite3_stmt_readonly(stmt))
        return Connection::executeBatch(sql, rows);
    int changes = 0;
    try {
        for (const Params &params : rows) {
            checkParameterCount(stmt, params);
            for (int i = 0; i < params.size(); ++i)
                bindValue(stmt, i + 1, params[i]);
            // The loop opens no transaction of its own: when a row fails, those before it stay
            // written unless a transaction of the caller undoes them.
            changes += runWrite(stmt);
        }
    } catch (...) {
        sqlite3_clear_bindings(stmt);
        throw;
    }
    sqlite3_clear_bindings(stmt);
    return changes;
}

// --- Texts written in place ------------------------------------------------------

namespace {

// A text that SQLite stores as a text whatever the column's affinity: it holds
// a character no number has, and is well-formed (written in UTF-8 as SQLite
// would write it).
bool staysText(const QString &text)
{
    if (!QStringView(text).isValidUtf16())
        return false;
    static const QString numberCharacters = QStringLiteral("0123456789+-.eE \t\n\v\f\r");
    // "12.5e3" consists of number characters alone and gives false; "12 kg" has a k and gives
    // true. An empty text has no character to find and gives false, so it is written by the
    // ordinary UPDATE.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !numberCharacters.contains(c); });
}

// How many times `name` appears in `sql`, case-blind (a name inside a longer
// one counts too: the answer errs towards "mentioned").
int mentions(const QString &sql, const QString &name)
{
    // The search goes on one character after each hit. In a definition with the columns price and
    // price_old, "price" is found twice, and writableInPlace() then declines the field.
    int count = 0;
    for (qsizetype at = sql.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = sql.indexOf(name, at + 1, Qt::CaseInsensitive))
        ++count;
    return count;
}

} // namespace

std::shared_ptr<SqliteConnection::FieldWriteShape>
SqliteConnection::fieldWriteShape(const QString &table, const QString &field, const QStringList &keys)
{
    for (const std::shared_ptr<FieldWriteShape> &shape : fieldWriteShapes)
        if (shape->table == table && shape->field == field && shape->keys == keys)
            return shape;
    // The list is short enough to search from end to end, and a seventeenth shape starts it anew.
    // A shape still in use elsewhere lives on through its shared pointer.
    if (fieldWriteShapes.size() >= 16)
        fieldWriteShapes.clear();
    auto shape = std::make_shared<FieldWriteShape>();
    shape->update = fieldUpdateSql(table, field, keys);
    shape->table = table;
    shape->field = field;
    shape->keys = keys;
    shape->find = QStringLiteral("SELECT rowid, typeof(%1) FROM %2").arg(field, table);
    // The WHERE is cut from the UPDATE itself, so that both statements pick the same record and
    // take the key values in the same order.
    if (!keys.isEmpty())
        shape->find += shape->update.mid(shape->update.indexOf(QLatin1String(" WHERE ")));
    fieldWriteShapes.push_back(shape);
    return shape;
}

// A write through a blob handle runs no CHECK, no trigger and no index maintenance, so the field
// must have none of them that depend on it. The verdict is kept with the schema version, a number
// SQLite raises with schema changes, those of other processes included; while it stays the same,
// the tests are not repeated.
bool SqliteConnection::writableInPlace(FieldWriteShape &shape)
{
    const CachedStatement versions = cachedStatement(QStringLiteral("PRAGMA schema_version"));
    const qint64 version = sqlite3_step(versions.stmt) == SQLITE_ROW ? sqlite3_column_int64(versions.stmt, 0) : -1;
    sqlite3_reset(versions.stmt);
    if (version < 0)
        return false;
    if (shape.schemaVersion == version)
        return shape.writable;
    // Version and refusal are stored before the tests, so that a return from the middle of them is
    // remembered as "no" for this schema.
    shape.schemaVersion = version;
    shape.writable = false;
    const QString &table = shape.table;
    const QString &field = shape.field;
    // A temporary object of the name would take the UPDATE elsewhere: none is
    // made by the layer, and none may be there (one made later is made by a
    // statement of this connection, which forgets what was learnt here).
    Statement temporaries(db, QStringLiteral("SELECT count(*) FROM temp.sqlite_master"));
    if (!temporaries.step() || sqlite3_column_int64(temporaries.get(), 0) != 0)
        return false;
    // A blob handle writes bytes as they are, and the bytes written are UTF-8: in a file that
    // keeps its texts as UTF-16 they would be a different text.
    Statement encoding(db, QStringLiteral("PRAGMA encoding"));
    if (!encoding.step() || readColumn(encoding.get(), 0, FieldType::Text).toString() != QLatin1String("UTF-8"))
        return false;
    static const QRegularExpression everyUpdate(QStringLiteral("\\bUPDATE\\b(?!\\s+OF\\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
    // Quoted parts are removed before a trigger's event is looked for, because createIndex() ends
    // the name of one of its triggers in the word UPDATE. With the name left in, a key's own
    // trigger would look like one for updates of any column.
    static const QRegularExpression quoted(QStringLiteral("\"(?:[^\"]|\"\")*\"|'(?:[^']|'')*'|`(?:[^`]|``)*`|\\[[^\\]]*\\]"));
    static const QRegularExpression notPlainTable(
        QStringLiteral("\\bVIRTUAL\\b|\\bWITHOUT\\s+ROWID\\b|\\bREFERENCES\\b|\\b(_rowid_|rowid|oid)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    Statement objects(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                         "WHERE tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL"));
    objects.bind({table});
    bool plainTable = false;
    while (objects.step()) {
        const QString type = readColumn(objects.get(), 0, FieldType::Text).toString();
        const QString sql = readColumn(objects.get(), 2, FieldType::Text).toString();
        if (type == QLatin1String("table")) {
            // The one mention allowed is the column's own definition. A further one means a
            // constraint or another column refers to it: a Text field with a size, for example,
            // appears again in its CHECK, and is therefore written by the UPDATE.
            if (mentions(sql, field) != 1 || notPlainTable.match(sql).hasMatch())
                return false;
            plainTable = true;
        } else if (type == QLatin1String("index")) {
            // Any mention counts, so an index that uses the field in an expression or in its WHERE
            // refuses it as well.
            if (mentions(sql, field) != 0)
                return false;
        } else if (type == QLatin1String("trigger")) {
            // Its event read without the names and texts it quotes.
            if (mentions(sql, field) != 0 || everyUpdate.match(QString(sql).remove(quoted)).hasMatch())
                return false;
        } else {
            return false;
        }
    }
    if (!plainTable)
        return false;
    // The indexes made by the table's own UNIQUE and PRIMARY KEY clauses.
    Statement indexed(db, QStringLiteral("SELECT count(*) FROM pragma_index_list(?) AS l "
                                         "JOIN pragma_index_info(l.name) AS c WHERE c.name = ? COLLATE NOCASE"));
    indexed.bind({table, field});
    if (!indexed.step() || sqlite3_column_int64(indexed.get(), 0) != 0)
        return false;
    shape.writable = true;
    return true;
}

// To SQLite an open blob handle is a statement still under way, so it has to be gone before a
// savepoint is opened, released or rolled back. Pointer and names are cleared together, since
// updateField() recognises a kept handle by all three.
void SqliteConnection::closeKeptWrite()
{
    if (!keptTextWrite.blob)
        return;
    sqlite3_blob_close(std::exchange(keptTextWrite.blob, nullptr));
    keptTextWrite.table.clear();
    keptTextWrite.field.clear();
}

// Gives false when the text cannot go in place, with nothing written, and the caller then runs the
// UPDATE. It relies on updateField() having checked the lock, the schema and that the record holds
// a text. The handle stays open afterwards, because moving it to the next row of the same field is
// cheaper than opening another.
bool SqliteConnection::writeTextInPlace(const QString &table, const QString &field, sqlite3_int64 rowid,
                                        const QByteArray &utf8)
{
    const QByteArray tableName = table.toUtf8();
    KeptTextWrite &kept = keptTextWrite;
    if (kept.blob && kept.table == table && kept.field == field) {
        // A move that fails leaves the handle unusable.
        if (sqlite3_blob_reopen(kept.blob, rowid) != SQLITE_OK) {
            closeKeptWrite();
            return false;
        }
    } else {
        closeKeptWrite();
        sqlite3_blob *blob = nullptr;
        if (sqlite3_blob_open(db, "main", tableName.constData(), field.toUtf8().constData(), rowid, 1, &blob)
            != SQLITE_OK) {
            sqlite3_blob_close(blob);
            return false;
        }
        kept = {blob, table, field};
    }
    // A blob handle cannot change the size of a value, and the size is in bytes: "Größe" has 5
    // characters but 7 bytes, so it can replace a text of 7 bytes and not one of 5. The handle
    // stays open for the next record.
    if (sqlite3_blob_bytes(kept.blob) != utf8.size())
        return false;
    // As any write: the cursors go, cached rows are read again.
    detachCursors();
    const int rc = sqlite3_blob_write(kept.blob, utf8.constData(), int(utf8.size()), 0);
    ++generation;
    if (rc != SQLITE_OK) {
        closeKeptWrite();
        throwSqlite(db, rc);
    }
    // SQLite's update hook does not report a blob write, so the row is noted by hand, together
    // with its field. hookedChanges is left alone, because SQLite's total of changes does not move
    // either and the two are compared.
    noteRowWritten(tableName.constData(), SQLITE_UPDATE, rowid, &field);
    return true;
}

// Tries the write in place and falls back to the UPDATE whenever one of its conditions fails, so
// the result is the same either way.
int SqliteConnection::updateField(const QString &table, const QString &field, const Value &value,
                                  const QStringList &keyFields, const Params &keyValues)
{
    // Held here: a deferred write run on the way may forget the schema.
    const std::shared_ptr<FieldWriteShape> shape = fieldWriteShape(table, field, keyFields);
    // The UPDATE writes the whole record again; a text of the same size as
    // the one it replaces can go in its place. Only inside a transaction that
    // already writes (nothing to lock, the write is undone with it), for one
    // record found by its keys, holding a text.
    if (value.kind() == Value::Kind::Text && level > 0 && !readOnly && isConnected() && !keyFields.isEmpty()
        && keyFields.size() == keyValues.size()) {
        // Deferred writes may concern this very record, so they run before its rowid and type are
        // read and before the lock is looked at.
        flushDeferredBefore(shape->update);
        const QString text = value.toString();
        // A handle kept for the field was opened under this write lock, the
        // schema as learnt then: nothing could change it since.
        const bool kept = keptTextWrite.blob && keptTextWrite.table == table && keptTextWrite.field == field;
        if (holdsWriteLock() && staysText(text) && (kept || writableInPlace(*shape))) {
            const CachedStatement lookup = cachedStatement(shape->find);
            sqlite3_int64 rowid = 0;
            bool single = false;
            if (sqlite3_bind_parameter_count(lookup.stmt) == keyValues.size()) {
                for (qsizetype i = 0; i < keyValues.size(); ++i)
                    bindValue(lookup.stmt, int(i + 1), keyValues[i]);
                if (sqlite3_step(lookup.stmt) == SQLITE_ROW) {
                    rowid = sqlite3_column_int64(lookup.stmt, 0);
                    // The type is read before the second step, which takes the row away. That step
                    // has to end the search: with two records matching the keys, both need the
                    // value, and the UPDATE writes both.
                    single = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(lookup.stmt, 1)), "text") == 0
                             && sqlite3_step(lookup.stmt) == SQLITE_DONE;
                }
            }
            // Reset before the write, so that the lookup no longer reads the table when its row
            // changes.
            sqlite3_reset(lookup.stmt);
            sqlite3_clear_bindings(lookup.stmt);
            if (single && writeTextInPlace(table, field, rowid, text.toUtf8()))
                return 1;
        }
    }
    Params params;
    params.reserve(keyValues.size() + 1);
    // The new value comes first because the SET stands before the WHERE; the key values follow in
    // the order of keyFields.
    params << value << keyValues;
    return execute(shape->update, params);
}

// Columns are matched by position, not by name: the source has to have as many as the target, or
// the INSERT fails to prepare. The condition goes into the SQL as it is, with its values in
// params. All rows arrive or none do.
int SqliteConnection::copyRowsFrom(const QString &targetTable, const QString &sourcePath, const QString &sourceTable,
                                   const QString &condition, const Params &params)
{
    SqliteConnection &s = *this;
    s.requireWritable();
    const auto target = s.table(targetTable);
    checkFileToOpen(sourcePath, false);
    QString select = QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(sourceTable));
    if (!condition.trimmed().isEmpty())
        select += QLatin1String(" WHERE ") + condition;
    // A file this thread already holds open, idle, is read through that
    // connection, which knows its schema and keeps the statement; a
    // connection of the copy's own reads the whole schema again first. Both
    // read what is committed.
    SqliteConnection *reader = idleConnectionOf(sourcePath, &s);
    sqlite3 *source = reader ? nullptr : openConnection(sourcePath, SQLITE_OPEN_READONLY);
    std::optional<Statement> ownRows;
    sqlite3_stmt *rows = nullptr;
    // Runs on success and on failure. A borrowed statement goes back to its connection's cache
    // reset and without bindings, while an own one is finalized before the connection it belongs
    // to is closed.
    const auto finish = [&] {
        if (reader) {
            if (rows) {
                sqlite3_reset(rows);
                sqlite3_clear_bindings(rows);
            }
        } else {
            ownRows.reset();
            sqlite3_close_v2(source);
        }
    };
    int copied = 0;
    try {
        if (reader) {
            rows = reader->cachedStatement(select).stmt;
        } else {
            ownRows.emplace(source, select);
            rows = ownRows->get();
        }
        checkParameterCount(rows, params);
        for (int i = 0; i < params.size(); ++i)
            bindValue(rows, i + 1, params[i]);
        const int columns = sqlite3_column_count(rows);
        QStringList marks;
        for (int i = 0; i < columns; ++i)
            marks << QStringLiteral("?");
        Statement insert(s.db, QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                   .arg(quoteIdentifier(target->def.name), marks.join(QLatin1Char(','))));
        s.releaseCursors();
        execSql(s.db, "SAVEPOINT kzcopy");
        try {
            sqlite3 *const read = reader ? reader->db : source;
            for (;;) {
                const int rc = sqlite3_step(rows);
                if (rc == SQLITE_DONE)
                    break;
                if (rc != SQLITE_ROW)
                    throwSqlite(read, rc);
                // The value is passed on as SQLite holds it, with its storage type, and without a
                // detour through Value.
                for (int i = 0; i < columns; ++i)
                    sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(rows, i));
                copied += s.runWrite(insert.get());
            }
        } catch (...) {
            // Rows inserted so far have been noted as written and are now gone again, so after the
            // rollback the watches are told that they no longer know their rows.
            sqlite3_exec(s.db, "ROLLBACK TO kzcopy; RELEASE kzcopy", nullptr, nullptr, nullptr);
            s.rowsUnknown();
            throw;
        }
        execSql(s.db, "RELEASE kzcopy");
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return copied;
}

std::shared_ptr<RecordsetState> SqliteConnection::openTable(const QString &table)
{
    return openTableRecordset(std::static_pointer_cast<SqliteConnection>(shared_from_this()), table);
}

std::shared_ptr<RecordsetState> SqliteConnection::openQuery(const QString &sql, const Params &params, RecordsetType type)
{
    return openQueryRecordset(std::static_pointer_cast<SqliteConnection>(shared_from_this()), sql, params, type);
}

QStringList SqliteConnection::tableNames()
{
    SqliteConnection &s = *this;
    // An underscore in LIKE stands for any character, so without the escape 'kz_%' would hide a
    // table called "kzone" too.
    Statement stmt(s.db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table'"
                                        " AND name NOT LIKE 'kz\\_%' ESCAPE '\\' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
                                        " ORDER BY rowid"));
    QStringList names;
    while (stmt.step())
        names << readColumn(stmt.get(), 0, FieldType::Text).toString();
    return names;
}

// Makes the table and its fields; indexes are added one by one through createIndex(). The column
// texts are built before the savepoint opens, so a default that cannot be converted throws with
// nothing begun.
void SqliteConnection::createTable(const TableDef &table)
{
    SqliteConnection &s = *this;
    QStringList columns;
    for (const FieldDef &field : table.fields)
        columns << columnSql(field);
    atomically(s, [&] {
        Statement create(s.db, QStringLiteral("CREATE TABLE %1 (%2) STRICT")
                                   .arg(quoteIdentifier(table.name), columns.join(QLatin1String(", "))));
        create.step();
        for (int i = 0; i < table.fields.size(); ++i)
            insertFieldRow(s.db, table.name, i, table.fields[i]);
    });
}

void SqliteConnection::deleteTable(const QString &table)
{
    SqliteConnection &s = *this;
    const QString name = s.table(table)->def.name;
    atomically(s, [&] {
        // SQLite removes the table's indexes and triggers along with it. The rows of the layer's
        // own catalogue have to be deleted separately, below.
        Statement(s.db, QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(name))).step();
        for (const char *catalogue : {"kz_fields", "kz_indexes"}) {
            Statement remove(s.db, QStringLiteral("DELETE FROM %1 WHERE table_name = ?").arg(QLatin1String(catalogue)));
            remove.bind({name});
            remove.step();
        }
    });
}

// The indexes keep their SQLite names, which still begin with the old table name. That does no
// harm, because kz_indexes stores those names and table() reads them from there.
void SqliteConnection::renameTable(const QString &table, const QString &newName)
{
    SqliteConnection &s = *this;
    const QString name = s.table(table)->def.name;
    atomically(s, [&] {
        Statement(s.db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdentifier(name), quoteIdentifier(newName))).step();
        for (const char *catalogue : {"kz_fields", "kz_indexes"}) {
            Statement rename(s.db, QStringLiteral("UPDATE %1 SET table_name = ? WHERE table_name = ?").arg(QLatin1String(catalogue)));
            rename.bind({newName, name});
            rename.step();
        }
    });
}

void SqliteConnection::appendField(const QString &table, const FieldDef &field)
{
    SqliteConnection &s = *this;
    const auto info = s.table(table);
    atomically(s, [&] {
        // SQLite refuses a NOT NULL column without a default on a table that has rows. The error
        // then takes back the savepoint, and no field row is recorded.
        Statement(s.db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteIdentifier(info->def.name), columnSql(field))).step();
        // Positions run from 0 without gaps, so the number of fields is the next free one: after
        // positions 0, 1 and 2 the new field gets 3.
        insertFieldRow(s.db, info->def.name, int(info->def.fields.size()), field);
    });
}

void SqliteConnection::deleteField(const QString &table, const QString &field)
{
    SqliteConnection &s = *this;
    const auto info = s.table(table);
    const int position = info->def.fieldIndex(field);
    const QString name = info->def.fields[position].name;
    atomically(s, [&] {
        // SQLite refuses to drop a column that an index still uses, and the catalogue then stays
        // as it was.
        Statement(s.db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(quoteIdentifier(info->def.name), quoteIdentifier(name))).step();
        Statement remove(s.db, QStringLiteral("DELETE FROM kz_fields WHERE table_name = ? AND position = ?"));
        remove.bind({info->def.name, position});
        remove.step();
        // Two steps, so that no two rows ever share a position.
        Statement aside(s.db, QStringLiteral("UPDATE kz_fields SET position = -position WHERE table_name = ? AND position > ?"));
        aside.bind({info->def.name, position});
        aside.step();
        // With position 1 removed from 0 to 4, the first step turns 2, 3 and 4 into -2, -3 and -4,
        // and this one makes them 1, 2 and 3.
        Statement back(s.db, QStringLiteral("UPDATE kz_fields SET position = -position - 1 WHERE table_name = ? AND position < 0"));
        back.bind({info->def.name});
        back.step();
    });
}

// Builds the SQLite index, for a primary key also the triggers that refuse Null, and the catalogue
// row, all in one savepoint. Field names are taken as the table spells them.
void SqliteConnection::createIndex(const QString &table, const IndexDef &index)
{
    SqliteConnection &s = *this;
    const auto info = s.table(table);
    QStringList columns;
    for (const QString &field : index.fields)
        columns << quoteIdentifier(info->def.fields[info->def.fieldIndex(field)].name);
    atomically(s, [&] {
        Statement next(s.db, QStringLiteral("SELECT coalesce(max(rowid), 0) + 1 FROM kz_indexes"));
        next.step();
        // Index names are shared by the whole database, so the name carries the table and a
        // number. The number is needed after a rename: the old table's index keeps its name, and a
        // new table of the old name with the same index would otherwise collide with it.
        const QString sqliteName = QStringLiteral("%1.%2#%3").arg(info->def.name, index.name).arg(sqlite3_column_int64(next.get(), 0));
        Statement(s.db, QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                            .arg(index.unique || index.primary ? QStringLiteral("UNIQUE ") : QString(),
                                 quoteIdentifier(sqliteName), quoteIdentifier(info->def.name),
                                 columns.join(QLatin1String(", ")))).step();
        if (index.primary) {
            // The primary key refuses Null in any of its fields.
            QStringList nullTests;
            // A unique index alone would let Nulls in, since SQLite treats them as different from
            // each other. For a key on Country and City the condition reads: NEW."Country" IS NULL
            // OR NEW."City" IS NULL.
            for (const QString &column : columns)
                nullTests << QStringLiteral("NEW.%1 IS NULL").arg(column);
            // The message starts with kz and the number in the same way as the constraint names
            // made by columnSql(), because runWrite() hands the message to engineNumberFor().
            const QString raise = QStringLiteral("BEGIN SELECT RAISE(ABORT, 'kz3058 Null in primary key'); END");
            // An update that sets none of the key's fields cannot make one
            // Null: its trigger looks only at updates of those fields, so that
            // the writes of prices, which are most, run no trigger.
            // The triggers run after the row is written: the abort takes the
            // whole statement back all the same, and a trigger run before
            // makes SQLite read every row it changes twice (a wide table's
            // renumbering of positions took twice as long).
            const QString updateOfKey = QStringLiteral("UPDATE OF ") + columns.join(QLatin1String(", "));
            const std::pair<QString, QString> events[] = {{QStringLiteral("INSERT"), QStringLiteral("INSERT")},
                                                          {QStringLiteral("UPDATE"), updateOfKey}};
            for (const auto &[event, when] : events)
                Statement(s.db, QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 WHEN %4 %5")
                                    .arg(quoteIdentifier(sqliteName + QLatin1Char(' ') + event), when,
                                         quoteIdentifier(info->def.name), nullTests.join(QLatin1String(" OR ")), raise)).step();
        }
        Statement insert(s.db, QStringLiteral("INSERT INTO kz_indexes (table_name, position, name, sqlite_name, fields,"
                                              " is_primary, is_unique) VALUES (?,?,?,?,?,?,?)"));
        insert.bind({info->def.name, int(info->def.indexes.size()), index.name, sqliteName, index.fields.join(QLatin1Char(';')),
                     index.primary ? 1 : 0, index.unique ? 1 : 0});
        insert.step();
    });
}

// --- Deferred writes ---------------------------------------------------------------

void SqliteConnection::beginSavepoint(const char *name)
{
    // The name goes into the SQL unquoted, here and in the two methods below, so it has to be a
    // plain identifier.
    closeKeptWrite();
    execSql(db, (QByteArray("SAVEPOINT ") + name).constData());
}

void SqliteConnection::releaseSavepoint(const char *name)
{
    closeKeptWrite();
    execSql(db, (QByteArray("RELEASE ") + name).constData());
}

void SqliteConnection::rollbackSavepoint(const char *name)
{
    closeKeptWrite();
    const QByteArray sql = QByteArray("ROLLBACK TO ") + name + "; RELEASE " + name;
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

// --- Row changes -------------------------------------------------------------------

namespace {

// Past this many updated rows a watch gives up listing them.
constexpr size_t kMaxWatchedRows = 200000;

// SQLite calls this while a row is being changed, when no SQL may be run on the connection, so it
// does no more than take notes. Changes in temporary tables are counted too, because SQLite's
// total includes them, but only those of "main" reach the watches.
void onRowChange(void *context, int operation, const char *database, const char *table, sqlite3_int64 rowid)
{
    auto *s = static_cast<SqliteConnection *>(context);
    ++s->hookedChanges;
    if (qstrcmp(database, "main") == 0)
        s->noteRowWritten(table, operation, rowid);
}

// The rows listed may just have been taken back, and a list of them would mislead.
void onRollback(void *context)
{
    static_cast<SqliteConnection *>(context)->rowsUnknown();
}

} // namespace

// The count of writes goes up for a watched table in any case. Rows are listed only after
// takeRowChanges() has asked for them once, and for updates alone: an insert or delete changes
// which rows there are, so the list is given up until the next take.
void SqliteConnection::noteRowWritten(const char *table, int operation, sqlite3_int64 rowid, const QString *field)
{
    for (RowWatch &watch : rowWatches) {
        if (qstricmp(table, watch.table.constData()) != 0)
            continue;
        ++watch.writes;
        if (watch.unknown || !watch.listed)
            continue;
        // With 200000 rows listed, the next update empties the list and marks it unknown, which
        // bounds the memory a long run of writes can use.
        if (operation != SQLITE_UPDATE || watch.rows.size() >= kMaxWatchedRows) {
            watch.unknown = true;
            watch.rows.clear();
            watch.fieldWrites.clear();
        } else {
            watch.rows.push_back(rowid);
            if (field)
                watch.fieldWrites.emplace_back(rowid, *field);
        }
    }
}

// The count rises as well, so that a reader who compares counts alone also notices.
void SqliteConnection::rowsUnknown()
{
    for (RowWatch &watch : rowWatches) {
        watch.unknown = true;
        watch.rows.clear();
        watch.fieldWrites.clear();
        ++watch.writes;
    }
}

// Raises the counts and leaves the listed rows as they are, unlike rowsUnknown().
void SqliteConnection::everyTableWritten()
{
    for (RowWatch &watch : rowWatches)
        ++watch.writes;
}

void SqliteConnection::writeDeferred()
{
    // When neither pointer orders before the other, both belong to the same object. The cast is
    // thus made when the deferred writes are replaced, not at each call.
    if (tablesAskedOf.owner_before(deferredWrites) || deferredWrites.owner_before(tablesAskedOf)) {
        tablesAskedOf = deferredWrites;
        deferredTables = dynamic_cast<const DeferredWritesOfTables *>(deferredWrites.get());
    }
    const DeferredWritesOfTables *tables = deferredTables;
    // Deferred writes that cannot name their tables count for all watched ones. The separate count
    // of announcements lets tableRowWriteCount() leave them out again.
    for (RowWatch &watch : rowWatches)
        if (!tables || tables->mayWriteTable(watch.name)) {
            ++watch.writes;
            ++watch.announced;
        }
}

SqliteConnection::RowWatch &SqliteConnection::watchOf(const QString &table)
{
    requireOpen();
    // The hooks are installed with the first watch, so a connection nobody watches does not pay
    // for them.
    if (!hooksInstalled) {
        sqlite3_update_hook(db, &onRowChange, this);
        sqlite3_rollback_hook(db, &onRollback, this);
        hooksInstalled = true;
    }
    // A table asked for again by the name it was first asked for is found
    // without making that name bytes.
    for (RowWatch &watch : rowWatches)
        if (watch.name == table)
            return watch;
    const QByteArray name = table.toUtf8();
    auto watch = std::find_if(rowWatches.begin(), rowWatches.end(),
                              [&name](const RowWatch &w) { return qstricmp(w.table.constData(), name.constData()) == 0; });
    if (watch != rowWatches.end())
        return *watch;
    RowWatch fresh;
    fresh.table = name;
    fresh.name = table;
    // Both counts are remembered as they stand, since the hook may have started long after SQLite
    // began counting. Later it is their growth that is compared, not the totals.
    fresh.hookedAtCount = hookedChanges;
    fresh.totalAtCount = sqlite3_total_changes64(db);
    rowWatches.push_back(std::move(fresh));
    return rowWatches.back();
}

// The number is for comparing with an earlier one and is not a count of rows. Where SQLite's total
// has grown by 500 and the hook's by 0, one write is added; other tables' watches may see the same
// difference and report a change they did not have, which costs a needless read at worst.
quint64 SqliteConnection::tableWriteCount(const QString &table)
{
    RowWatch &watch = watchOf(table);
    const sqlite3_int64 total = sqlite3_total_changes64(db);
    // Changes SQLite counted that the hook did not see (a table emptied at
    // once) may be of this table.
    if (total - watch.totalAtCount != sqlite3_int64(hookedChanges - watch.hookedAtCount))
        ++watch.writes;
    watch.totalAtCount = total;
    watch.hookedAtCount = hookedChanges;
    return watch.writes;
}

// Counts the writes that happened without those merely announced by writeDeferred(): 5 writes of
// which 2 were announced give 3. The count is taken first, because taking it may raise it.
quint64 SqliteConnection::tableRowWriteCount(const QString &table)
{
    const quint64 writes = tableWriteCount(table);
    return writes - watchOf(table).announced;
}

// SQLite changes this number when another connection has committed to the file and not for this
// connection's own commits. Only whether it differs from an earlier answer has a meaning.
quint64 SqliteConnection::othersWriteVersion()
{
    requireOpen();
    if (!dataVersion) {
        const int rc = sqlite3_prepare_v3(db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &dataVersion, nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(db, rc);
    }
    sqlite3_stmt *const stmt = dataVersion;
    const int rc = retryWhileBusy([stmt] {
        sqlite3_reset(stmt);
        return sqlite3_step(stmt);
    });
    // The value is read before the reset, after which the row is gone.
    const quint64 version = rc == SQLITE_ROW ? quint64(sqlite3_column_int64(stmt, 0)) : 0;
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW)
        throwSqlite(db, rc);
    return version;
}

// Hands over the rows updated since the last take and starts a new list. There is one list per
// table, so what one caller has taken the next no longer sees.
RowChanges SqliteConnection::takeRowChanges(const QString &table)
{
    SqliteConnection &s = *this;
    auto watch = &watchOf(table);
    if (!watch->listed) {
        // Nothing was listed before the first take, so that one answers "unknown"; from here on
        // noteRowWritten() keeps the rows.
        watch->listed = true;
        watch->unknown = true;
    }
    const sqlite3_int64 total = sqlite3_total_changes64(s.db);
    RowChanges changes;
    // If SQLite counted changes the hook did not report, the list may lack rows of this table and
    // is not handed out.
    changes.unknown = watch->unknown || total - watch->totalAtTake != sqlite3_int64(s.hookedChanges - watch->hookedAtTake);
    if (!changes.unknown) {
        changes.updatedRows = std::move(watch->rows);
        changes.fieldWrites = std::move(watch->fieldWrites);
    }
    watch->rows.clear();
    watch->fieldWrites.clear();
    watch->unknown = false;
    // Both marks move together, so that the next take compares the growth over the same stretch.
    watch->hookedAtTake = s.hookedChanges;
    watch->totalAtTake = total;
    return changes;
}

// Writes a value as an SQL literal. The form of a binary depends on the engine, so the caller
// gives it as a pattern whose %1 receives the hexadecimal digits.
QString defaultLiteral(const Value &value, QLatin1String binaryPattern)
{
    switch (value.kind()) {
    case Value::Kind::Null: return QStringLiteral("NULL");
    case Value::Kind::Integer: return QString::number(value.toLongLong());
    // 17 significant digits are enough for a double to be read back as the same number; 0.1 is
    // written 0.10000000000000001.
    case Value::Kind::Double: return QString::number(value.toDouble(), 'g', 17);
    case Value::Kind::Binary: return QString(binaryPattern).arg(QString::fromLatin1(value.toByteArray().toHex()));
    case Value::Kind::Text: {
        QString text = value.toString();
        // The SQL text would end at the NUL, in the middle of the literal.
        if (text.contains(QChar(0)))
            throw Error(engine::kTypeConversion, QStringLiteral("A default text cannot hold NUL"));
        // A quote inside the text is doubled: O'Brien becomes 'O''Brien'.
        text.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    }
    return {};
}

} // namespace kz::db
