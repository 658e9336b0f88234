// Table recordsets: a table read through its current index.
//
// Invariants:
// - Order is the index's fields, then rowid; Null sorts first. A position is
//   (key values, rowid), so every move is "the next row after this position",
//   whatever was written since.
// - A live cursor is a statement stepping in that order. The database detaches
//   it (capturing the position) before any write, so a recordset sees at once
//   what was written through its database; the one exception is the recordset's
//   own update of its current row inside a transaction when no key field
//   changed, which cannot move the row. The cursor's row then holds the values
//   from before the update for the fields written: those are read by rowid
//   until the next move, the others still from the cursor.
// - A position range is a list of segments, each an index range without Null
//   comparisons ("k IS ?" prefixes and one range test), so Null keys order and
//   seek correctly and every segment uses the index.
// - Statements select rowid, the key fields and the fields read so far: a field
//   read for the first time comes from a fetch by rowid, and the next move
//   prepares statements that carry it.
#include "deferred_seek.h"
#include "sqlite_p.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <utility>

namespace kz::db {

namespace {

Value rawColumn(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return Value(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: return readColumn(stmt, column, FieldType::Text);
    case SQLITE_BLOB: return readColumn(stmt, column, FieldType::LongBinary);
    default: return {};
    }
}

// One index range of a position search: SQL condition and which of the
// search values it binds.
struct SegmentShape
{
    QString where;
    std::vector<int> binds;
    bool forward = true;
    mutable sqlite3_stmt *stmt = nullptr; // for the columns version below
    mutable int stmtVersion = -1;
};
using Segments = std::shared_ptr<const std::vector<SegmentShape>>;

class TableRecordset : public RecordsetState
{
public:
    TableRecordset(std::shared_ptr<Connection> database, std::shared_ptr<const TableInfo> table)
        : RecordsetState(std::move(database)), m_table(std::move(table))
    {
        fields = m_table->def.fields;
        lookup.build(fields);
        m_wanted.assign(size_t(fields.size()), 0);
        m_writtenFields.assign(size_t(fields.size()), 0);
        m_fieldSql.resize(size_t(fields.size()));
        rebuildColumns();
        moveFirst();
    }

    ~TableRecordset() override
    {
        detachCursor();
        for (sqlite3_stmt *stmt : std::as_const(m_statements))
            sqlite3_finalize(stmt);
    }

    RecordsetType type() const override { return RecordsetType::Table; }

    void releaseStatements() override
    {
        detachCursor();
        for (sqlite3_stmt *stmt : std::as_const(m_statements))
            sqlite3_finalize(stmt);
        m_statements.clear();
        m_shapes.clear();
        m_keysOfRowidSql.clear();
        m_keptByIndex.clear();
        m_insertStatement = {};
        m_updateStatement = {};
    }

    // --- Cursor -------------------------------------------------------------
    void detachCursor() override
    {
        if (m_live && m_where == Where::OnRecord) {
            keepReads(); // read from the cursor: the record is read afresh once it goes
            m_keys = liveKeys();
            m_hasPosition = true;
        }
        if (m_cursor.stmt)
            sqlite3_reset(m_cursor.stmt);
        m_cursor.stmt = nullptr;
        m_live = false;
    }

    // --- Moves --------------------------------------------------------------
    void moveFirst() override
    {
        openCursor(wholeTable(true), {}, true, true);
        settle(true);
    }

    void moveLast() override
    {
        openCursor(wholeTable(false), {}, false, true);
        settle(false);
    }

    void moveNext() override
    {
        if (m_eof)
            throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
        if (m_where == Where::BeforeFirst)
            return moveFirst();
        stepFrom(true);
    }

    void movePrevious() override
    {
        if (m_bof)
            throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
        if (m_where == Where::AfterLast)
            return moveLast();
        stepFrom(false);
    }

    bool bof() const override { return m_bof; }
    bool eof() const override { return m_eof; }
    bool hasCurrentRecord() const override { return m_where == Where::OnRecord; }

    int recordCount() const override
    {
        if (m_countGeneration != database->generation) {
            m_count = int(countWhere({QString(), {}}, {}));
            m_countGeneration = database->generation;
        }
        return m_count;
    }

    double percentPosition() const override
    {
        if (m_where != Where::OnRecord)
            return 0;
        // The first record is at 0 % however many follow it: a long table
        // opened on its first page is not counted. It is found with the
        // statement that places the records by percent: the statements
        // counting each part of the index before a record are prepared only
        // for a record further on.
        if (rowidAtOffset(0) == m_rowid)
            return 0;
        const Params position = positionValues();
        qint64 before = 0;
        for (const SegmentShape &segment : *buildSegments(position, false, false))
            before += countWhere(segment, position);
        if (before == 0)
            return 0;
        const int total = recordCount();
        if (total == 0)
            return 0;
        return 100.0 * double(before) / double(total);
    }

    void setPercentPosition(double percent) override
    {
        const int total = recordCount();
        if (total == 0)
            return;
        const qint64 offset = qBound(qint64(0), qint64(percent / 100.0 * total), qint64(total - 1));
        if (const std::optional<qint64> rowid = rowidAtOffset(offset))
            goToRowid(*rowid);
    }

    // The rowid of the record `offset` records after the first in the
    // index's order; nothing past the last, or when it cannot be read.
    std::optional<qint64> rowidAtOffset(qint64 offset) const
    {
        sqlite3_stmt *stmt = statement(QStringLiteral("SELECT rowid FROM %1 %2 LIMIT 1 OFFSET ?")
                                           .arg(quoteIdentifier(m_table->def.name), orderBy(true)));
        sqlite3_bind_int64(stmt, 1, offset);
        const int rc = sqlite3_step(stmt);
        const qint64 rowid = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
        sqlite3_reset(stmt);
        return rc == SQLITE_ROW ? std::optional<qint64>(rowid) : std::nullopt;
    }

    QString bookmark() const override
    {
        requireRecord();
        return QString::number(m_rowid);
    }

    void setBookmark(const QString &bookmark) override
    {
        bool ok = false;
        const qint64 rowid = bookmark.toLongLong(&ok);
        if (!ok || !goToRowid(rowid))
            throw Error(engine::kInvalidBookmark, QStringLiteral("Not a valid bookmark"));
    }

    std::shared_ptr<RecordsetState> clone() const override
    {
        auto copy = std::make_shared<TableRecordset>(database, m_table);
        copy->m_wanted = m_wanted;
        if (m_index >= 0)
            copy->setIndex(m_table->def.indexes[m_index].name);
        copy->detachCursor();
        copy->m_where = m_where;
        copy->m_bof = m_bof;
        copy->m_eof = m_eof;
        copy->m_rowid = m_rowid;
        copy->m_hasPosition = m_hasPosition || m_where == Where::OnRecord;
        if (copy->m_hasPosition)
            copy->m_keys = positionKeys();
        return copy;
    }

    void requery() override { moveFirst(); }

    // --- Index and Seek ---------------------------------------------------------
    void setIndex(const QString &indexName) override
    {
        const int index = m_table->indexOf(indexName);
        if (index < 0)
            throw Error(3800, QStringLiteral("'%1' is not an index in this table").arg(indexName));
        const bool onRecord = m_where == Where::OnRecord;
        const qint64 rowid = m_rowid;
        detachCursor();
        if (index != m_index) {
            // What was built for the index left is kept for a return to it
            // (a sort changed back and forth): its columns, segment shapes
            // and their statements (owned by m_statements).
            m_keptByIndex[m_index] = KeptIndex{m_wantedVersion, m_columnsVersion, std::move(m_select),
                                               std::move(m_columnOf),  std::move(m_shapes), std::move(m_keysOfRowidSql)};
            m_shapes.clear();
            m_keysOfRowidSql.clear();
            m_index = index;
            m_keyFields.clear();
            for (const QString &name : m_table->def.indexes[index].fields)
                m_keyFields.push_back(m_table->def.fieldIndex(name));
            const auto kept = m_keptByIndex.find(index);
            if (kept != m_keptByIndex.end() && kept->wantedVersion == m_wantedVersion) {
                m_columnsVersion = kept->columnsVersion;
                m_select = std::move(kept->select);
                m_columnOf = std::move(kept->columnOf);
                m_shapes = std::move(kept->shapes);
                m_keysOfRowidSql = std::move(kept->keysOfRowidSql);
                m_keptByIndex.erase(kept);
            } else {
                rebuildColumns();
            }
        }
        if (onRecord && goToRowid(rowid))
            return;
        moveFirst();
    }

    QString index() const override { return m_index >= 0 ? m_table->def.indexes[m_index].name : QString(); }

    bool seek(SeekComparison comparison, const Params &key) override
    {
        if (m_index < 0)
            throw Error(engine::kNoCurrentIndex, QStringLiteral("Operation invalid without a current index"));
        if (key.isEmpty() || key.size() > qsizetype(m_keyFields.size()))
            throw Error(3001, QStringLiteral("Seek needs one to %1 key values").arg(m_keyFields.size()));
        Params values;
        values.reserve(key.size());
        for (qsizetype i = 0; i < key.size(); ++i)
            values.append(coerceKey(fields[m_keyFields[size_t(i)]], key[i]));
        editMode = EditMode::None;
        m_keptRowid = -1;
        // The owner of writes still pending may let the seek look first: a
        // row they leave as it is needs no flush (a task read beside a
        // renumbering that waits).
        Connection &connection = *database;
        auto *looking = connection.writesPending && connection.flushHeld == 0
                            ? dynamic_cast<SeekBeforeDeferredWrites *>(connection.deferredWrites.get())
                            : nullptr;
        if (looking && looking->mayLookBeforeFlush(m_table->def.name)) {
            bool found;
            ++connection.flushHeld;
            try {
                found = seekNow(comparison, values);
            } catch (...) {
                --connection.flushHeld;
                throw;
            }
            --connection.flushHeld;
            if (found && m_live && looking->rowUnaffected(m_table->def.name, index(), liveKeys())) {
                m_cursor.complete = false; // the next move opens a cursor, after the flush
                m_keptRowid = m_rowid;
                m_keptGeneration = connection.generation;
                return true;
            }
            connection.flushDeferred();
        }
        return seekNow(comparison, values);
    }

    bool seekNow(SeekComparison comparison, const Params &values)
    {
        const bool forward = comparison == SeekComparison::Equal || comparison == SeekComparison::GreaterOrEqual
                             || comparison == SeekComparison::Greater;
        const bool inclusive = comparison != SeekComparison::Greater && comparison != SeekComparison::Less;
        const bool found = comparison == SeekComparison::Equal
                               ? openCursor(cachedEqualPrefix(int(values.size())), values, true, false)
                               : openCursorOver(buildSegments(values, inclusive, forward, false), values, forward);
        noMatch = !found;
        m_bof = m_eof = false;
        if (!found) {
            m_where = Where::Gone;
            m_hasPosition = false;
        }
        return found;
    }

    // --- Values -------------------------------------------------------------------
    Value storedValue(int ordinal) const override
    {
        requireRecord();
        if (m_live && m_cursor.columnsVersion == m_columnsVersion && m_columnOf[size_t(ordinal)] >= 0) {
            if (!m_writtenOnCursorRow || !m_writtenFields[size_t(ordinal)])
                return readColumn(m_cursor.stmt, m_columnOf[size_t(ordinal)], fields[ordinal].type);
            return writtenValue(ordinal);
        }
        if (!m_wanted[size_t(ordinal)]) {
            // Carried by the statements of the next move.
            m_wanted[size_t(ordinal)] = 1;
            ++m_wantedVersion;
            const_cast<TableRecordset *>(this)->rebuildColumns();
        }
        return cachedRow().at(ordinal);
    }

    QList<Value> storedRow() const override
    {
        requireRecord();
        return cachedRow();
    }

    bool updatable() const override { return !database->readOnly; }

    bool reachedSinceLastWrite() const override
    {
        return m_where == Where::OnRecord && m_reachedAt == database->generation;
    }

    void writeEdits() override
    {
        if (editMode == EditMode::Adding)
            return insertRecord();
        if (edits.empty())
            return;
        requireRecord();
        bool keyChanged = false;
        for (const auto &[ordinal, value] : edits)
            keyChanged = keyChanged || std::find(m_keyFields.begin(), m_keyFields.end(), ordinal) != m_keyFields.end();
        sqlite3_stmt *stmt = editStatement(m_updateStatement, [this] {
            QStringList assignments;
            for (const auto &[ordinal, value] : edits)
                assignments << quoteIdentifier(fields[ordinal].name) + QLatin1String(" = ?");
            return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                .arg(quoteIdentifier(m_table->def.name), assignments.join(QLatin1String(", ")));
        });
        int parameter = 1;
        for (const auto &[ordinal, value] : edits)
            bindValue(stmt, parameter++, value);
        sqlite3_bind_int64(stmt, parameter, m_rowid);
        const bool keepCursor = !keyChanged && m_live;
        if (!keepCursor)
            detachCursor();
        sqliteOf(*this).runWrite(stmt, this, keepCursor);
        if (keepCursor) {
            for (const auto &[ordinal, value] : edits)
                m_writtenFields[size_t(ordinal)] = 1;
            m_writtenOnCursorRow = true;
        }
        if (keyChanged) {
            for (size_t k = 0; k < m_keyFields.size(); ++k)
                if (const Value *edited = editedValue(m_keyFields[k]))
                    m_keys[qsizetype(k)] = *edited;
        }
        lastModified = m_rowid;
    }

    void deleteCurrent() override
    {
        requireRecord();
        detachCursor();
        sqlite3_stmt *stmt = statement(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdentifier(m_table->def.name)));
        sqlite3_bind_int64(stmt, 1, m_rowid);
        sqliteOf(*this).runWrite(stmt, this, false);
        m_where = Where::Gone;
        m_hasPosition = true;
    }

private:
    enum class Where { BeforeFirst, OnRecord, AfterLast, Gone };

    struct Cursor
    {
        Segments segments;
        Params values;
        size_t next = 0;
        sqlite3_stmt *stmt = nullptr;
        bool forward = true;
        bool complete = true; // covers every row after the position in its direction
        int columnsVersion = 0;
    };

    void requireRecord() const
    {
        if (m_where != Where::OnRecord)
            throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
    }

    // The names the order is made of: the index fields, then rowid.
    QStringList keyNames(bool withRowid) const
    {
        QStringList names;
        for (int ordinal : m_keyFields)
            names << quoteIdentifier(fields[ordinal].name);
        if (withRowid)
            names << QStringLiteral("rowid");
        return names;
    }

    QString orderBy(bool forward) const
    {
        QStringList terms = keyNames(true);
        if (!forward)
            for (QString &term : terms)
                term += QLatin1String(" DESC");
        return QLatin1String("ORDER BY ") + terms.join(QLatin1String(", "));
    }

    void rebuildColumns()
    {
        keepReads(); // read from the cursor: the next reads are of the record afresh
        m_columnOf.assign(size_t(fields.size()), -1);
        QStringList columns{QStringLiteral("rowid")};
        for (int ordinal : m_keyFields) {
            m_columnOf[size_t(ordinal)] = int(columns.size());
            columns << quoteIdentifier(fields[ordinal].name);
        }
        for (int ordinal = 0; ordinal < fields.size(); ++ordinal)
            if (m_wanted[size_t(ordinal)] && m_columnOf[size_t(ordinal)] < 0) {
                m_columnOf[size_t(ordinal)] = int(columns.size());
                columns << quoteIdentifier(fields[ordinal].name);
            }
        m_select = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1String(", ")), quoteIdentifier(m_table->def.name));
        m_columnsVersion = ++m_lastColumnsVersion;
    }

    // A statement reading the record the recordset is on. The record a seek
    // kept before the pending writes (they leave it as it is) is read as the
    // file holds it, until something is written.
    sqlite3_stmt *rowStatement(const QString &sql) const
    {
        if (m_keptRowid < 0 || m_keptRowid != m_rowid || m_keptGeneration != database->generation)
            return statement(sql);
        ++database->flushHeld;
        try {
            sqlite3_stmt *stmt = statement(sql);
            --database->flushHeld;
            return stmt;
        } catch (...) {
            --database->flushHeld;
            throw;
        }
    }

    sqlite3_stmt *statement(const QString &sql) const
    {
        database->flushDeferred();
        if (sqlite3_stmt *stmt = m_statements.value(sql))
            return stmt;
        sqlite3_stmt *stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v3(sqliteOf(*this).db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(sqliteOf(*this).db, rc);
        m_statements.insert(sql, stmt);
        return stmt;
    }

    // --- Segments ---------------------------------------------------------------
    SegmentShape equalPrefix(int count) const
    {
        const QStringList names = keyNames(true);
        SegmentShape shape;
        shape.forward = true;
        QStringList terms;
        for (int i = 0; i < count; ++i) {
            terms << names[i] + QLatin1String(" IS ?");
            shape.binds.push_back(i);
        }
        shape.where = terms.join(QLatin1String(" AND "));
        return shape;
    }

    // One segment, cached under its own key.
    Segments cachedSegment(quint32 key, const std::function<SegmentShape()> &make) const
    {
        auto found = m_shapes.find(key);
        if (found == m_shapes.end())
            found = m_shapes.insert(key, std::make_shared<const std::vector<SegmentShape>>(1, make()));
        return found.value();
    }

    Segments cachedEqualPrefix(int count) const
    {
        return cachedSegment(0x80000000u | quint32(count), [&] { return equalPrefix(count); });
    }

    Segments wholeTable(bool forward) const
    {
        return cachedSegment(0x40000000u | (forward ? 1u : 0u), [&] { return SegmentShape{QString(), {}, forward}; });
    }

    static SegmentShape withTerm(SegmentShape shape, const QString &term, int bind = -1)
    {
        shape.where = shape.where.isEmpty() ? term : shape.where + QLatin1String(" AND ") + term;
        if (bind >= 0)
            shape.binds.push_back(bind);
        return shape;
    }

    // The segments of the rows after (or from) `values` in one direction;
    // `withRowid` when the last value is a rowid.
    Segments buildSegments(const Params &values, bool inclusive, bool forward, bool withRowid = true) const
    {
        const int count = int(values.size());
        quint32 shapeKey = (forward ? 1u : 0u) | (inclusive ? 2u : 0u) | (withRowid ? 4u : 0u) | (quint32(count) << 3);
        bool anyNull = false;
        for (int i = 0; i < count; ++i)
            if (values[i].isNull()) {
                shapeKey |= 1u << (8 + i);
                anyNull = true;
            }
        if (auto found = m_shapes.find(shapeKey); found != m_shapes.end())
            return found.value();
        const QStringList names = keyNames(true);
        std::vector<SegmentShape> segments;
        if (forward && !anyNull) {
            // Rows with a Null key sort first, and a row value comparison
            // leaves them out: a range over the keys after the first is exact
            // among the rows sharing the first key. SQLite tests a row value
            // on every row it walks, so it covers those rows only; the rows
            // after them are one plain range of the first key, walked without
            // a test (a table walk that resumes goes on that way).
            const int first = count >= 2 ? 1 : 0;
            SegmentShape shape = equalPrefix(first);
            QStringList marks, columns;
            for (int i = first; i < count; ++i) {
                columns << names[i];
                marks << QStringLiteral("?");
            }
            segments.push_back(withTerm(shape, QStringLiteral("(%1) %2 (%3)").arg(columns.join(QLatin1String(", ")),
                                                                                 inclusive ? QStringLiteral(">=") : QStringLiteral(">"),
                                                                                 marks.join(QLatin1String(", ")))));
            for (int i = first; i < count; ++i)
                segments.back().binds.push_back(i);
            if (first == 1)
                segments.push_back(withTerm(SegmentShape(), names[0] + QLatin1String(" > ?"), 0));
        } else {
            if (inclusive)
                segments.push_back(equalPrefix(count));
            for (int j = count - 1; j >= 0; --j) {
                const SegmentShape prefix = equalPrefix(j);
                const bool isRowid = withRowid && j == count - 1;
                if (forward) {
                    segments.push_back(values[j].isNull() ? withTerm(prefix, names[j] + QLatin1String(" IS NOT NULL"))
                                                          : withTerm(prefix, names[j] + QLatin1String(" > ?"), j));
                } else if (!values[j].isNull()) {
                    segments.push_back(withTerm(prefix, names[j] + QLatin1String(" < ?"), j));
                    if (!isRowid)
                        segments.push_back(withTerm(prefix, names[j] + QLatin1String(" IS NULL")));
                }
            }
        }
        for (SegmentShape &segment : segments)
            segment.forward = forward;
        auto shared = std::make_shared<const std::vector<SegmentShape>>(std::move(segments));
        m_shapes.insert(shapeKey, shared);
        return shared;
    }

    qint64 countWhere(const SegmentShape &segment, const Params &values) const
    {
        sqlite3_stmt *stmt = statement(QStringLiteral("SELECT count(*) FROM %1%2").arg(
            quoteIdentifier(m_table->def.name), segment.where.isEmpty() ? QString() : QLatin1String(" WHERE ") + segment.where));
        for (size_t i = 0; i < segment.binds.size(); ++i)
            bindValue(stmt, int(i + 1), values[segment.binds[i]]);
        const int rc = sqlite3_step(stmt);
        const qint64 count = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
        sqlite3_reset(stmt);
        if (rc != SQLITE_ROW)
            throwSqlite(sqliteOf(*this).db, rc);
        return count;
    }

    // --- Cursor work ------------------------------------------------------------------
    bool openCursor(Segments segments, const Params &values, bool forward, bool complete)
    {
        const bool found = openCursorOver(std::move(segments), values, forward);
        m_cursor.complete = complete;
        return found;
    }

    bool openCursorOver(Segments segments, const Params &values, bool forward)
    {
        // The new cursor gives the position: the old one is not captured
        // (every caller places the recordset when no row is found).
        if (m_cursor.stmt)
            sqlite3_reset(m_cursor.stmt);
        m_cursor.stmt = nullptr;
        m_live = false;
        m_where = Where::Gone;
        m_hasPosition = false;
        m_cursor.segments = std::move(segments);
        m_cursor.values = values;
        m_cursor.next = 0;
        m_cursor.stmt = nullptr;
        m_cursor.forward = forward;
        m_cursor.complete = true;
        m_cursor.columnsVersion = m_columnsVersion;
        return advance();
    }

    // The statement of a segment for the current columns, prepared once.
    sqlite3_stmt *segmentStatement(const SegmentShape &segment) const
    {
        database->flushDeferred();
        if (segment.stmt && segment.stmtVersion == m_columnsVersion)
            return segment.stmt;
        QString sql = m_select;
        if (!segment.where.isEmpty())
            sql += QLatin1String(" WHERE ") + segment.where;
        sql += QLatin1Char(' ') + orderBy(segment.forward);
        segment.stmt = statement(sql);
        segment.stmtVersion = m_columnsVersion;
        return segment.stmt;
    }

    bool advance()
    {
        for (;;) {
            if (m_cursor.stmt) {
                const int rc = sqlite3_step(m_cursor.stmt);
                if (rc == SQLITE_ROW) {
                    m_live = true;
                    if (std::exchange(m_writtenOnCursorRow, false))
                        std::fill(m_writtenFields.begin(), m_writtenFields.end(), 0);
                    m_where = Where::OnRecord;
                    m_rowid = sqlite3_column_int64(m_cursor.stmt, 0);
                    m_reachedAt = database->generation;
                    return true;
                }
                sqlite3_reset(m_cursor.stmt);
                m_cursor.stmt = nullptr;
                if (rc != SQLITE_DONE)
                    throwSqlite(sqliteOf(*this).db, rc);
            }
            if (m_cursor.next >= m_cursor.segments->size()) {
                m_live = false;
                return false;
            }
            const SegmentShape &segment = (*m_cursor.segments)[m_cursor.next++];
            m_cursor.stmt = segmentStatement(segment);
            for (size_t i = 0; i < segment.binds.size(); ++i)
                bindValue(m_cursor.stmt, int(i + 1), m_cursor.values[segment.binds[i]]);
        }
    }

    // After moveFirst / moveLast.
    void settle(bool forward)
    {
        editMode = EditMode::None;
        if (m_live) {
            m_bof = m_eof = false;
            return;
        }
        m_where = forward ? Where::AfterLast : Where::BeforeFirst;
        m_bof = m_eof = true; // no record at all
    }

    void stepFrom(bool forward)
    {
        editMode = EditMode::None;
        if (m_where == Where::Gone && !m_hasPosition)
            throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
        bool found;
        if (m_live && m_cursor.forward == forward && m_cursor.complete && m_cursor.columnsVersion == m_columnsVersion) {
            found = advance();
        } else {
            const Params position = positionValues();
            found = openCursorOver(buildSegments(position, false, forward), position, forward);
        }
        if (found) {
            m_bof = m_eof = false;
            return;
        }
        m_where = forward ? Where::AfterLast : Where::BeforeFirst;
        (forward ? m_eof : m_bof) = true;
    }

    Params liveKeys() const
    {
        Params keys;
        keys.reserve(qsizetype(m_keyFields.size()));
        for (size_t i = 0; i < m_keyFields.size(); ++i)
            keys.append(rawColumn(m_cursor.stmt, int(i + 1)));
        return keys;
    }

    Params positionKeys() const { return m_live && m_where == Where::OnRecord ? liveKeys() : m_keys; }

    Params positionValues() const
    {
        Params values = positionKeys();
        values.append(Value(m_rowid));
        return values;
    }

    bool goToRowid(qint64 rowid)
    {
        // The text is built once per index: a walk that comes back to its
        // record after every write comes here each time.
        if (m_keysOfRowidSql.isEmpty()) {
            const QStringList keys = keyNames(false);
            m_keysOfRowidSql = QStringLiteral("SELECT 1%1 FROM %2 WHERE rowid = ?")
                                   .arg(keys.isEmpty() ? QString() : QLatin1String(", ") + keys.join(QLatin1String(", ")),
                                        quoteIdentifier(m_table->def.name));
        }
        sqlite3_stmt *stmt = statement(m_keysOfRowidSql);
        sqlite3_bind_int64(stmt, 1, rowid);
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW) {
            sqlite3_reset(stmt);
            return false;
        }
        // The new position replaces the cursor's: its keys are not taken.
        if (m_live && m_where == Where::OnRecord)
            keepReads();
        if (m_cursor.stmt)
            sqlite3_reset(m_cursor.stmt);
        m_cursor.stmt = nullptr;
        m_live = false;
        m_keys.clear();
        for (size_t i = 0; i < m_keyFields.size(); ++i)
            m_keys.append(rawColumn(stmt, int(i + 1)));
        sqlite3_reset(stmt);
        m_rowid = rowid;
        m_where = Where::OnRecord;
        m_reachedAt = database->generation; // found as it is now: an Edit that follows need not look again
        m_hasPosition = true;
        m_bof = m_eof = false;
        editMode = EditMode::None;
        return true;
    }

    const QList<Value> &cachedRow() const
    {
        if (m_rowRowid == m_rowid && m_rowGeneration == database->generation && !m_row.isEmpty())
            return m_row;
        // The text is built once: a walk that writes between its reads comes here for every record.
        if (m_rowSql.isEmpty())
            m_rowSql = QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoteIdentifier(m_table->def.name));
        sqlite3_stmt *stmt = rowStatement(m_rowSql);
        sqlite3_bind_int64(stmt, 1, m_rowid);
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW) {
            sqlite3_reset(stmt);
            throw Error(engine::kRecordDeleted, QStringLiteral("Record is deleted"));
        }
        m_row.clear();
        for (int i = 0; i < fields.size(); ++i)
            m_row.append(readColumn(stmt, i, fields[i].type));
        sqlite3_reset(stmt);
        m_rowRowid = m_rowid;
        m_rowGeneration = database->generation;
        return m_row;
    }

    // A field the recordset's own update wrote while its cursor stayed on the
    // record: the whole record when it is held already, else that field alone
    // (the others still come from the cursor).
    Value writtenValue(int ordinal) const
    {
        if (m_rowRowid == m_rowid && m_rowGeneration == database->generation && !m_row.isEmpty())
            return m_row.at(ordinal);
        QString &sql = m_fieldSql[size_t(ordinal)];
        if (sql.isEmpty())
            sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                      .arg(quoteIdentifier(fields[ordinal].name), quoteIdentifier(m_table->def.name));
        sqlite3_stmt *stmt = rowStatement(sql);
        sqlite3_bind_int64(stmt, 1, m_rowid);
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW) {
            sqlite3_reset(stmt);
            if (rc != SQLITE_DONE)
                throwSqlite(sqliteOf(*this).db, rc);
            throw Error(engine::kRecordDeleted, QStringLiteral("Record is deleted"));
        }
        Value value = readColumn(stmt, 0, fields[ordinal].type);
        sqlite3_reset(stmt);
        return value;
    }

    // The last INSERT or UPDATE statement and the fields it writes: loops that
    // write the same fields row after row reuse it without building SQL.
    struct EditStatement
    {
        std::vector<int> ordinals;
        sqlite3_stmt *stmt = nullptr;
    };

    template <typename MakeSql>
    sqlite3_stmt *editStatement(EditStatement &cache, MakeSql makeSql)
    {
        database->flushDeferred();
        bool same = cache.stmt && cache.ordinals.size() == edits.size();
        for (size_t i = 0; same && i < edits.size(); ++i)
            same = cache.ordinals[i] == edits[i].first;
        if (same)
            return cache.stmt;
        cache.stmt = statement(makeSql());
        cache.ordinals.clear();
        for (const auto &edit : edits)
            cache.ordinals.push_back(edit.first);
        return cache.stmt;
    }

    void insertRecord()
    {
        sqlite3_stmt *stmt = editStatement(m_insertStatement, [this] {
            QStringList columns, marks;
            for (const auto &[ordinal, value] : edits) {
                columns << quoteIdentifier(fields[ordinal].name);
                marks << QStringLiteral("?");
            }
            const QString table = quoteIdentifier(m_table->def.name);
            return columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                     : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(table, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        });
        int i = 1;
        for (const auto &[ordinal, value] : edits)
            bindValue(stmt, i++, value);
        detachCursor();
        sqliteOf(*this).runWrite(stmt, this, false);
        lastModified = sqlite3_last_insert_rowid(sqliteOf(*this).db);
    }

    std::shared_ptr<const TableInfo> m_table;
    int m_index = -1;
    std::vector<int> m_keyFields;
    mutable std::vector<char> m_wanted;
    mutable int m_wantedVersion = 0; // grows when a field joins m_wanted
    int m_columnsVersion = 0;
    int m_lastColumnsVersion = 0;
    std::vector<int> m_columnOf;
    QString m_select;
    mutable QHash<QString, sqlite3_stmt *> m_statements;
    mutable QHash<quint32, Segments> m_shapes;
    // The columns and shapes of the indexes left, each usable again while
    // no field joined m_wanted since (-1: the table without index).
    struct KeptIndex
    {
        int wantedVersion = 0;
        int columnsVersion = 0;
        QString select;
        std::vector<int> columnOf;
        QHash<quint32, Segments> shapes;
        QString keysOfRowidSql;
    };
    QHash<int, KeptIndex> m_keptByIndex;
    EditStatement m_insertStatement;
    EditStatement m_updateStatement;

    Cursor m_cursor;
    bool m_live = false;
    // Fields our own updates wrote since the live cursor reached its record:
    // the cursor holds their values from before; its other fields are still
    // the record's (any other write detaches the cursor).
    std::vector<char> m_writtenFields;
    bool m_writtenOnCursorRow = false;
    mutable std::vector<QString> m_fieldSql; // writtenValue's statement per field
    Where m_where = Where::BeforeFirst;
    bool m_bof = true;
    bool m_eof = true;
    qint64 m_rowid = 0;
    Params m_keys;
    bool m_hasPosition = false;
    quint64 m_reachedAt = 0; // the connection's generation when the cursor reached the record

    mutable QList<Value> m_row;
    mutable QString m_keysOfRowidSql; // goToRowid's statement for the current index
    // The record a seek kept before the pending writes, and the write
    // generation it was kept at (-1: none).
    qint64 m_keptRowid = -1;
    quint64 m_keptGeneration = 0;
    mutable QString m_rowSql;   // the statement that reads the current record
    mutable qint64 m_rowRowid = 0;
    mutable quint64 m_rowGeneration = 0;
    mutable int m_count = 0;
    mutable quint64 m_countGeneration = 0;
};

} // namespace

std::shared_ptr<RecordsetState> openTableRecordset(std::shared_ptr<SqliteConnection> database, const QString &table)
{
    if (!database)
        throw Error(engine::kObjectClosed, QStringLiteral("No database"));
    database->requireOpen();
    return std::make_shared<TableRecordset>(database, database->table(table));
}

} // namespace kz::db
