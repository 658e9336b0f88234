// Dynasets and snapshots: the rows of a query, read once. A dynaset over one
// table keeps each row's rowid, fetches a row again when the database was
// written since it was read, and writes through that rowid; a snapshot is a
// read-only copy. Clones share the rows (an added row shows in both).
#include "sqlite_p.h"
#include "text_functions_p.h"

#include <QRegularExpression>

namespace kz::db {

namespace {

// One row kept in memory. Its index in QueryRows::rows is also its position and its bookmark, so a
// deleted row is flagged and stays in its slot instead of being erased.
struct QueryRow
{
    // Stays 0 when the query has no base table; otherwise it is the key for reading the row again,
    // updating it and deleting it.
    qint64 rowid = 0;
    // The connection's generation when the values were read. freshRow() compares the two to tell
    // whether the values still hold.
    quint64 generation = 0;
    bool deleted = false;
    // In the order of the recordset's fields, without the rowid. A row just added has none until
    // freshRow() reads it.
    QList<Value> values;
};

// What a recordset and its clones share through one shared_ptr: a requery, an added row or a
// deletion made by one shows in the others. The position is not here, since each clone has its
// own.
struct QueryRows
{
    // The SQL and parameters are kept so that requery() can run the same query again.
    QString sql;
    Params params;
    QString baseTable;            // empty for a snapshot or a query that is not updatable
    QStringList baseColumns;      // the table column behind each field
    std::vector<QueryRow> rows;
    int live = 0;                 // rows not deleted
};

// Walks the shared rows by index. m_current runs from -1 (before the first row) to rows.size()
// (past the last), and may also stand on a deleted row, which is then no current record. Reads go
// through rowValues(), which refreshes a stale dynaset row first; writes go straight to the base
// table by rowid.
class QueryRecordset : public RecordsetState
{
public:
    QueryRecordset(std::shared_ptr<Connection> database, std::shared_ptr<QueryRows> rows, RecordsetType type)
        : RecordsetState(std::move(database)), m_rows(std::move(rows)), m_type(type)
    {
    }

    void load(const QString &sql, const Params &params)
    {
        m_rows->sql = sql;
        m_rows->params = params;
        requery();
    }

    RecordsetType type() const override { return m_type; }

    // Starting one step before index 0 lets the same search skip deleted rows at the front. With
    // no live row it lands on rows.size().
    void moveFirst() override { moveTo(nextLive(-1, true)); }
    void moveLast() override { moveTo(nextLive(int(m_rows->rows.size()), false)); }
    // Moving on from the last live row is allowed and gives eof(); only a further call throws.
    // After a deletion m_current still names the emptied slot, so the next live row after it is
    // found.
    void moveNext() override
    {
        if (eof())
            throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
        moveTo(nextLive(m_current, true));
    }
    void movePrevious() override
    {
        if (bof())
            throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
        moveTo(nextLive(m_current, false));
    }
    // With no live rows both bof() and eof() are true, wherever m_current stands.
    bool bof() const override { return m_current < 0 || liveCount() == 0; }
    bool eof() const override { return m_current >= int(m_rows->rows.size()) || liveCount() == 0; }
    bool hasCurrentRecord() const override { return !bof() && !eof() && !m_rows->rows[size_t(m_current)].deleted; }

    int recordCount() const override { return liveCount(); }

    double percentPosition() const override
    {
        const int total = liveCount();
        if (total == 0 || !hasCurrentRecord())
            return 0;
        // Counts only live rows before the current one: with 4 live rows and the second one
        // current, the result is 100 * 1 / 4 = 25.
        int before = 0;
        for (int i = 0; i < m_current; ++i)
            before += m_rows->rows[size_t(i)].deleted ? 0 : 1;
        return 100.0 * before / total;
    }

    void setPercentPosition(double percent) override
    {
        const int total = liveCount();
        if (total == 0)
            return;
        // Clamped to a live row that exists. With 5 live rows, 50 percent gives int(2.5) = 2, the
        // third live row, and 100 percent gives 5, cut to 4, the last.
        int target = qBound(0, int(percent / 100.0 * total), total - 1);
        // The deleted test comes first, so target counts down on live rows only.
        for (int i = 0; i < int(m_rows->rows.size()); ++i)
            if (!m_rows->rows[size_t(i)].deleted && target-- == 0)
                return moveTo(i);
    }

    // The bookmark is the row's index as text. Clones share the list, so it works in them too, and
    // deletions do not shift it; requery() builds the list anew, and the same number may then name
    // another row.
    QString bookmark() const override
    {
        if (!hasCurrentRecord())
            throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
        return QString::number(m_current);
    }

    // Refuses text that is not a number, an index outside the list and a deleted row, and leaves
    // the position as it was in those cases.
    void setBookmark(const QString &bookmark) override
    {
        bool ok = false;
        const int row = bookmark.toInt(&ok);
        if (!ok || row < 0 || row >= int(m_rows->rows.size()) || m_rows->rows[size_t(row)].deleted)
            throw Error(engine::kInvalidBookmark, QStringLiteral("Not a valid bookmark"));
        moveTo(row);
    }

    // The copy shares the rows and starts at the same record, but pending edits are not taken
    // over. Moving either one afterwards does not move the other.
    std::shared_ptr<RecordsetState> clone() const override
    {
        auto copy = std::make_shared<QueryRecordset>(database, m_rows, m_type);
        copy->fields = fields;
        copy->lookup = lookup;
        copy->m_current = m_current;
        return copy;
    }

    // The edit mode is dropped before the query runs, so it is gone even when the query throws.
    void requery() override
    {
        database->requireOpen();
        editMode = EditMode::None;
        runQuery();
        moveFirst();
    }

    // Tests rows one by one by running the condition in SQLite against each row's values. A match
    // becomes the current record; without one noMatch is set and the position stays where it was.
    bool find(const QString &condition, const Params &params, bool fromEnd, bool forward) override
    {
        // Each row's values stand in a one-row subquery named like the fields,
        // with the field's collation, so the condition reads as plain SQL.
        QStringList columns;
        for (int i = 0; i < fields.size(); ++i) {
            const bool text = fields[i].type == FieldType::Text || fields[i].type == FieldType::Memo;
            columns << QStringLiteral("?%1%2 AS %3").arg(i + 1)
                           .arg(text ? QLatin1String(" COLLATE ") + QLatin1String(kCollationName) : QString(),
                                quoteIdentifier(fields[i].name));
        }
        // Both texts are put in by one arg() call, which does not look for place markers in what
        // it has inserted, so a condition with LIKE '%1' stays intact.
        const QByteArray sql = QStringLiteral("SELECT 1 FROM (SELECT %1) WHERE (%2)")
                                   .arg(columns.join(QLatin1String(", ")), condition).toUtf8();
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(sqliteOf(*this).db, sql.constData(), int(sql.size()), &stmt, nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(sqliteOf(*this).db, rc, QStringLiteral("condition"));
        const int size = int(m_rows->rows.size());
        // From an end, the search starts just outside the list, so the first or last row is tested
        // too. Otherwise it starts at the current row, which nextLive() steps past before the
        // first test.
        int row = fromEnd ? (forward ? -1 : size) : m_current;
        bool found = false;
        try {
            for (row = nextLive(row, forward); row >= 0 && row < size; row = nextLive(row, forward)) {
                const QList<Value> &values = rowValues(row);
                // The fields take ?1 to ?N. SQLite numbers a plain ? one above the highest number
                // so far, so with 3 fields the condition's first parameter is number 4.
                for (int i = 0; i < values.size(); ++i)
                    bindValue(stmt, i + 1, values[i]);
                for (int i = 0; i < params.size(); ++i)
                    bindValue(stmt, int(values.size()) + i + 1, params[i]);
                rc = sqlite3_step(stmt);
                // Reset at once, whatever the step gave: SQLite refuses new bindings on a
                // statement that is still in the middle of a run.
                sqlite3_reset(stmt);
                if (rc == SQLITE_ROW) {
                    found = true;
                    break;
                }
                if (rc != SQLITE_DONE)
                    throwSqlite(sqliteOf(*this).db, rc, QStringLiteral("condition"));
            }
        } catch (...) {
            // This statement belongs to find() and not to the cache, so it is finalized on the
            // throwing path as well, for instance when rowValues() finds a row deleted.
            sqlite3_finalize(stmt);
            throw;
        }
        sqlite3_finalize(stmt);
        noMatch = !found;
        if (found)
            moveTo(row);
        return found;
    }

    Value storedValue(int ordinal) const override
    {
        if (!hasCurrentRecord())
            throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
        return rowValues(m_current).at(ordinal);
    }

    // Does not check the position itself; RecordsetState::currentValues() does so before calling
    // it.
    QList<Value> storedRow() const override { return rowValues(m_current); }

    // An empty baseTable means there is no rowid to write through, so such a dynaset is as
    // read-only as a snapshot.
    bool updatable() const override
    {
        return m_type == RecordsetType::Dynaset && !m_rows->baseTable.isEmpty() && !database->readOnly;
    }

    // Writes the pending edits as one INSERT or UPDATE. Recordset::update() calls it once an edit
    // mode is set, and clears the edits afterwards.
    void writeEdits() override
    {
        // An UPDATE with nothing to set would not be valid SQL. An added row without edits is
        // still written, through DEFAULT VALUES.
        if (edits.empty() && editMode == EditMode::Editing)
            return;
        QStringList columns, marks;
        Params values;
        for (const auto &[ordinal, value] : edits) {
            // The table's own column name is used, not the field's: a field n from "SELECT name AS
            // n" is written to name.
            columns << quoteIdentifier(m_rows->baseColumns[ordinal]);
            marks << QStringLiteral("?");
            values.append(value);
        }
        const QString table = quoteIdentifier(m_rows->baseTable);
        QString sql;
        if (editMode == EditMode::Adding)
            sql = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        else
            sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(table, columns.join(QLatin1String(" = ?, ")));
        sqlite3_stmt *stmt = sqliteOf(*this).cachedStatement(sql).stmt;
        for (int i = 0; i < values.size(); ++i)
            bindValue(stmt, i + 1, values[i]);
        // The rowid follows the values. With edits to a and b the SQL reads "SET a = ?, b = ?
        // WHERE rowid = ?", so it is parameter 3.
        if (editMode == EditMode::Editing)
            sqlite3_bind_int64(stmt, int(values.size()) + 1, m_rows->rows[size_t(m_current)].rowid);
        sqliteOf(*this).runWrite(stmt, this);
        if (editMode == EditMode::Adding) {
            // The rowid must be taken before another insert on this connection replaces it. The
            // row enters the list without values and with generation 0, so freshRow() reads from
            // the table what was really stored, defaults included, once the connection's
            // generation differs from 0.
            QueryRow row;
            row.rowid = sqlite3_last_insert_rowid(sqliteOf(*this).db);
            m_rows->rows.push_back(row);
            ++m_rows->live;
            // An index into rows, the same form as a bookmark, so setBookmark() can go to the new
            // row. The position itself is not moved.
            lastModified = qint64(m_rows->rows.size()) - 1;
        } else {
            lastModified = m_current;
        }
    }

    void deleteCurrent() override
    {
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdentifier(m_rows->baseTable));
        sqlite3_stmt *stmt = sqliteOf(*this).cachedStatement(sql).stmt;
        sqlite3_bind_int64(stmt, 1, m_rows->rows[size_t(m_current)].rowid);
        sqliteOf(*this).runWrite(stmt, this);
        // Marked only after the write went through: if runWrite() throws, the row stays live in
        // memory.
        markDeleted(m_rows->rows[size_t(m_current)]);
    }

private:
    int liveCount() const { return m_rows->live; }

    void markDeleted(QueryRow &row)
    {
        // Keeps live right when a row is marked twice.
        if (!row.deleted)
            --m_rows->live;
        row.deleted = true;
    }

    // The nearest row not deleted, strictly after or before from. Without one it returns
    // rows.size() going forward or -1 going back, which are the very positions that mean eof and
    // bof.
    int nextLive(int from, bool forward) const
    {
        const int size = int(m_rows->rows.size());
        for (int row = from + (forward ? 1 : -1); row >= 0 && row < size; row += forward ? 1 : -1)
            if (!m_rows->rows[size_t(row)].deleted)
                return row;
        return forward ? size : -1;
    }

    void moveTo(int row)
    {
        editMode = EditMode::None;
        m_current = row;
    }

    // A dynaset row written since it was read is read again.
    const QList<Value> &rowValues(int index) const
    {
        // Readers are const, yet a read may replace the shared copy of the row or mark it deleted.
        return const_cast<QueryRecordset *>(this)->freshRow(index);
    }

    // Gives the values from memory while they hold, and otherwise selects the row again by rowid.
    // The reference points into the shared list, so use it before a row is added or the query is
    // run again.
    const QList<Value> &freshRow(int index)
    {
        QueryRow &row = m_rows->rows[size_t(index)];
        if (m_rows->baseTable.isEmpty() || row.generation == database->generation)
            return row.values;
        QStringList columns;
        for (const QString &column : m_rows->baseColumns)
            columns << quoteIdentifier(column);
        sqlite3_stmt *stmt = sqliteOf(*this).cachedStatement(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                                           .arg(columns.join(QLatin1String(", ")), quoteIdentifier(m_rows->baseTable)))
                                 .stmt;
        sqlite3_bind_int64(stmt, 1, row.rowid);
        const int rc = sqlite3_step(stmt);
        // The row is gone from the table. It is marked before the throw, so later moves skip it
        // and the count drops.
        if (rc != SQLITE_ROW) {
            sqlite3_reset(stmt);
            markDeleted(row);
            throw Error(engine::kRecordDeleted, QStringLiteral("Record is deleted"));
        }
        row.values.clear();
        // Column i is field i here: this SELECT lists the base columns alone, without the rowid in
        // front.
        for (int i = 0; i < fields.size(); ++i)
            row.values.append(readColumn(stmt, i, fields[i].type));
        sqlite3_reset(stmt);
        // Stamped after the read, so further reads come from memory until the connection's
        // generation changes.
        row.generation = database->generation;
        return row.values;
    }

    void runQuery()
    {
        // The shape is the connection's, learnt when the SQL was first run;
        // a "SELECT *" whose table another connection changed since is
        // prepared again by SQLite with other columns: the shape is learnt anew.
        for (int attempt = 0;; ++attempt) {
            // At most two attempts: the second uses a shape built after forgetSchema(), and its
            // outcome ends the loop.
            const std::shared_ptr<const QueryShape> shape = sqliteOf(*this).queryShape(m_rows->sql, m_type);
            if (readRows(*shape) || attempt > 0)
                return;
            database->forgetSchema();
        }
    }

    // Reads every row; false when the statement's columns are no longer the shape's.
    bool readRows(const QueryShape &shape)
    {
        sqlite3_stmt *stmt = shape.stmt;
        // A statement with a base table carries the rowid as column 0, so field 0 is then column
        // 1.
        const int offset = shape.baseTable.isEmpty() ? 0 : 1;
        m_rows->baseTable = shape.baseTable;
        m_rows->baseColumns = shape.baseColumns;
        fields = shape.fields;
        lookup = shape.lookup;
        m_rows->rows.clear();
        m_rows->live = 0;
        int rc = SQLITE_OK;
        try {
            // SQLite would treat a parameter left unbound as NULL and quietly give other rows, so
            // the count must match exactly.
            if (sqlite3_bind_parameter_count(stmt) != m_rows->params.size())
                throw Error(3061, QStringLiteral("Expected %1 parameters").arg(sqlite3_bind_parameter_count(stmt)));
            for (int i = 0; i < m_rows->params.size(); ++i)
                bindValue(stmt, i + 1, m_rows->params[i]);
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                // SQLite may prepare the statement again inside a step, so the count is compared
                // after the step. Leaving here keeps rc at SQLITE_ROW, which the check after the
                // loop does not take for an error.
                if (sqlite3_column_count(stmt) != fields.size() + offset)
                    break;
                QueryRow row;
                row.rowid = offset ? sqlite3_column_int64(stmt, 0) : 0;
                row.generation = database->generation;
                row.values.reserve(fields.size());
                for (int i = 0; i < fields.size(); ++i)
                    row.values.append(readColumn(stmt, i + offset, fields[i].type));
                m_rows->rows.push_back(std::move(row));
            }
            if (rc != SQLITE_DONE && rc != SQLITE_ROW)
                throwSqlite(sqliteOf(*this).db, rc);
        } catch (...) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            throw;
        }
        // Compared once more because a query without rows never reaches the check in the loop.
        const bool sameColumns = sqlite3_column_count(stmt) == fields.size() + offset;
        // The statement is kept with the shape and used again, so it must not stay in the middle
        // of a run or hold on to the parameters.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        // Until here live is 0, so a read that throws leaves a recordset that reports itself
        // empty.
        m_rows->live = int(m_rows->rows.size());
        return sameColumns;
    }

    std::shared_ptr<QueryRows> m_rows;
    RecordsetType m_type;
    int m_current = -1;
};

// Whether the query is the rows of one table, and which.
void findBaseTable(QueryShape &shape, sqlite3_stmt *stmt, const QString &sql, RecordsetType type)
{
    // Matched against the whole text, so one of these words inside a string literal also makes the
    // query read-only.
    static const QRegularExpression notUpdatable(QStringLiteral("\\b(DISTINCT|GROUP\\s+BY|UNION|INTERSECT|EXCEPT|JOIN|HAVING)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    if (type != RecordsetType::Dynaset || notUpdatable.match(sql).hasMatch())
        return;
    QString table;
    QStringList columns;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const char *tableName = sqlite3_column_table_name(stmt, i);
        const char *origin = sqlite3_column_origin_name(stmt, i);
        const char *schema = sqlite3_column_database_name(stmt, i);
        // An expression such as COUNT(*) has no table or origin column. One such column, or one
        // from a schema other than main, makes the whole query read-only.
        if (!tableName || !origin || !schema || qstrcmp(schema, "main") != 0)
            return;
        const QString name = QString::fromUtf8(tableName);
        if (!table.isEmpty() && table != name)
            return;
        table = name;
        columns << QString::fromUtf8(origin);
    }
    // Set only after the last column passed, so a return above leaves both empty.
    shape.baseTable = table;
    shape.baseColumns = columns;
}

// "SELECT name FROM t" becomes "SELECT rowid AS kz_rowid, name FROM t". SQL that does not begin
// with SELECT, such as one starting with WITH, comes back unchanged, which buildQueryShape()
// notices by the column count.
QString withRowid(const QString &sql)
{
    static const QRegularExpression select(QStringLiteral("^\\s*SELECT\\s"), QRegularExpression::CaseInsensitiveOption);
    QString rewritten = sql;
    return rewritten.replace(select, QStringLiteral("SELECT rowid AS kz_rowid, "));
}

// The fields of the query's columns: a column of the base table is that
// table's field under the query's name for it.
void findFields(QueryShape &shape, const TableInfo *info)
{
    const int offset = shape.baseTable.isEmpty() ? 0 : 1;
    for (int i = offset; i < sqlite3_column_count(shape.stmt); ++i) {
        FieldDef field;
        field.name = QString::fromUtf8(sqlite3_column_name(shape.stmt, i));
        // baseColumns has no entry for the rowid, hence i - offset. Without a base table info is
        // null and the declared type decides.
        const int ordinal = info ? info->def.fieldIndex(shape.baseColumns[i - offset]) : -1;
        if (ordinal >= 0) {
            // The definition copied from the table brings the table's name for the field, so the
            // query's name is put back.
            const QString name = field.name;
            field = info->def.fields[ordinal];
            field.name = name;
        } else {
            const char *declared = sqlite3_column_decltype(shape.stmt, i);
            const QString type = declared ? QString::fromUtf8(declared).toUpper() : QString();
            // The order matters, as the first match wins. A column without a declared type, such
            // as an expression, becomes Memo.
            field.type = type.contains(QLatin1String("INT")) ? FieldType::Long
                         : type.contains(QLatin1String("REAL")) ? FieldType::Double
                         : type.contains(QLatin1String("BLOB")) ? FieldType::LongBinary
                         : type.contains(QLatin1String("TEXT")) ? FieldType::Text : FieldType::Memo;
        }
        shape.fields.append(field);
    }
    shape.lookup.build(shape.fields);
}

// Works out the statement to run and the fields it gives. A dynaset gets the statement with the
// rowid when its rows can be traced to one table; all else runs the SQL as written.
std::shared_ptr<const QueryShape> buildQueryShape(SqliteConnection &database, const QString &sql, RecordsetType type)
{
    auto shape = std::make_shared<QueryShape>();
    std::shared_ptr<const TableInfo> info;
    if (type == RecordsetType::Dynaset) {
        // The plain statement tells where the columns come from; it is not kept.
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *plain = nullptr;
        const int rc = sqlite3_prepare_v2(database.db, utf8.constData(), int(utf8.size()), &plain, nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(database.db, rc);
        findBaseTable(*shape, plain, sql, type);
        // Read before the statement is finalized, for the comparison with the keyed one.
        const int columns = sqlite3_column_count(plain);
        sqlite3_finalize(plain);
        if (!shape->baseTable.isEmpty()) {
            info = database.table(shape->baseTable);
            const QString keyed = withRowid(sql);
            sqlite3_stmt *withKeys = nullptr;
            // Preparing fails for a table without a rowid, for instance. That is no error for the
            // caller: the query falls back to read-only.
            try {
                withKeys = database.cachedStatement(keyed).stmt;
            } catch (const Error &) {
            }
            // Exactly one more column proves that the rowid was added in front. Otherwise base
            // table, columns and info are cleared together, so that readers do not skip a first
            // column that is a real field.
            if (withKeys && sqlite3_column_count(withKeys) == columns + 1) {
                shape->stmt = withKeys;
            } else {
                shape->baseTable.clear();
                shape->baseColumns.clear();
                info.reset();
            }
        }
    }
    if (!shape->stmt)
        shape->stmt = database.cachedStatement(sql).stmt;
    findFields(*shape, info.get());
    return shape;
}

} // namespace

std::shared_ptr<const QueryShape> SqliteConnection::queryShape(const QString &sql, RecordsetType type)
{
    // A query run before (its shape known) reads what is deferred too.
    flushDeferredBefore(sql);
    // Kept apart by type, because the same SQL as a dynaset may have the extra rowid column. A
    // shape that fails to build is not stored, so the next call tries again.
    QHash<QString, std::shared_ptr<const QueryShape>> &shapes =
        type == RecordsetType::Dynaset ? dynasetShapes : snapshotShapes;
    if (const auto found = shapes.constFind(sql); found != shapes.cend())
        return found.value();
    auto shape = buildQueryShape(*this, sql, type);
    shapes.insert(sql, shape);
    return shape;
}

namespace {

// A view of the row the statement now stands on, without a copy. Columns match fields directly,
// which holds for snapshot shapes as they have no rowid column.
class StatementRow final : public RowValues
{
public:
    StatementRow(sqlite3_stmt *stmt, const QueryShape &shape) : m_stmt(stmt), m_shape(shape) {}
    int count() const override { return int(m_shape.fields.size()); }
    Value value(int column) const override { return readColumn(m_stmt, column, m_shape.fields[column].type); }
    QByteArray utf8(int column) const override
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        // The bytes stay SQLite's and last only until the next step, so a callback that keeps them
        // must copy them. The text is asked for before its length, so that the length is that of
        // the UTF-8 form.
        return text ? QByteArray::fromRawData(text, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
    }
    double number(int column) const override
    {
        // The numbers as readColumn() makes them; a text or a blob goes through the Value.
        const FieldType type = m_shape.fields[column].type;
        sqlite3_value *value = sqlite3_column_value(m_stmt, column); // as readColumn() takes it
        switch (sqlite3_value_type(value)) {
        case SQLITE_NULL: return 0;
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_value_int64(value);
            // A Boolean stored as 1, or as another nonzero number, reads as -1.
            return type == FieldType::Boolean ? (v != 0 ? -1 : 0) : double(v);
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_value_double(value);
            // Rounded through float, so a stored 0.1 reads as about 0.100000001.
            return type == FieldType::Single ? double(float(v)) : v;
        }
        default: return RowValues::number(column);
        }
    }

private:
    sqlite3_stmt *m_stmt;
    const QueryShape &m_shape;
};

} // namespace

// Hands each row to the callback as it is stepped, keeping none, and returns how many there were.
// An exception from the callback ends the read and reaches the caller after the statement is
// reset.
int SqliteConnection::readRows(const QString &sql, const Params &params, const std::function<void(const RowValues &)> &row)
{
    SqliteConnection &s = *this;
    const std::shared_ptr<const QueryShape> shape = s.queryShape(sql, RecordsetType::Snapshot);
    sqlite3_stmt *stmt = shape->stmt;
    if (sqlite3_bind_parameter_count(stmt) != params.size())
        throw Error(3061, QStringLiteral("Expected %1 parameters").arg(sqlite3_bind_parameter_count(stmt)));
    const StatementRow values(stmt, *shape);
    int count = 0;
    int rc = SQLITE_OK;
    try {
        for (int i = 0; i < params.size(); ++i)
            bindValue(stmt, i + 1, params[i]);
        s.readingRows = true;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            // Unlike runQuery(), this does not start over: rows already handed to the callback
            // cannot be taken back.
            if (sqlite3_column_count(stmt) != shape->fields.size())
                throw Error(engine::kOperationNotSupported, QStringLiteral("The query's columns changed while it was read"));
            row(values);
            ++count;
        }
        if (rc != SQLITE_DONE)
            throwSqlite(s.db, rc);
    } catch (...) {
        // Lowered on this path too, or the connection would go on being marked as reading rows
        // after a failure.
        s.readingRows = false;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        throw;
    }
    s.readingRows = false;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return count;
}

// The query runs inside load(), so its errors are thrown from here, and the recordset returned
// already stands on its first row, or at eof() when there is none.
std::shared_ptr<RecordsetState> openQueryRecordset(std::shared_ptr<SqliteConnection> database, const QString &sql,
                                                   const Params &params, RecordsetType type)
{
    auto recordset = std::make_shared<QueryRecordset>(database, std::make_shared<QueryRows>(), type);
    recordset->load(sql, params);
    return recordset;
}

} // namespace kz::db
