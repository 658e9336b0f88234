#pragma once
// Private state of the layer, shared by its .cpp files.

#include "database.h"

#include <QHash>
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace kz::db {

struct RecordsetState;
struct Connection;

// A table as the layer knows it: its definition and the name each index was
// created under in the engine.
struct TableInfo
{
    TableDef def;
    QStringList engineIndexNames; // parallel to def.indexes
    bool catalogued = true;       // made by the layer: the engine's checks of its rows are the layer's own
    int indexOf(QStringView indexName) const;
};

// Case-blind field lookup without allocation (hot path of every field access).
class FieldLookup
{
public:
    void build(const QList<FieldDef> &fields);
    int find(QStringView name) const
    {
        // A loop asks its names in the same order row after row: the name
        // that came after the last one found is tried first, before the
        // name's own slot is worked out.
        const int predicted = findPredicted(name);
        if (predicted >= 0)
            return predicted;
        const size_t slot = recentSlot(name);
        if (spells(m_recent[slot], name)) {
            follow(slot);
            return m_recent[slot].ordinal;
        }
        return findAndKeep(name);
    }
    // The ordinal of `name` when it is the name that came after the last
    // one found, as find() tries first; else -1, and nothing changes.
    int findPredicted(QStringView name) const
    {
        const unsigned char next = m_next;
#if defined(__SSE2__)
        // A name of 8 to 16 units, the most of them: its size and two
        // blocks kept at hand, compared without reaching the kept text.
        const Blocks &kept = m_blocks[next];
        if (kept.size == name.size()) {
            const char *y = reinterpret_cast<const char *>(name.data());
            const __m128i head = _mm_cmpeq_epi8(block(y), kept.head);
            const __m128i tail = _mm_cmpeq_epi8(block(y + name.size() * qsizetype(sizeof(QChar)) - 16), kept.tail);
            if (_mm_movemask_epi8(_mm_and_si128(head, tail)) != 0xFFFF)
                return -1;
            m_last = next;
            m_next = kept.next;
            return kept.ordinal;
        }
#endif
        const Recent &recent = m_recent[next];
        // The kept name's units as they stand: there are none to read when
        // it is empty.
        if (recent.name.size() != name.size()
            || !sameUnits(reinterpret_cast<const QChar *>(recent.name.data_ptr().data()), name.data(), name.size()))
            return -1;
        const int ordinal = recent.ordinal; // -1 for an empty slot
        if (ordinal >= 0) {
            m_last = next;
            m_next = recent.next;
        }
        return ordinal;
    }
    // A number of its own for every list built (copies share it): while a
    // recordset's number stays, each name stands at the same ordinal.
    quint64 id() const { return m_id; }

private:
    static size_t hashOf(QStringView name);
    int findAndKeep(QStringView name) const;
    // Compared as bytes, eight at a time: a field name is short, and a call
    // to a general comparison cost more than the rest of the read. The last
    // word ends where the names end, overlapping the one before.
    static bool sameUnits(const QChar *a, const QChar *b, qsizetype count)
    {
        const char *x = reinterpret_cast<const char *>(a), *y = reinterpret_cast<const char *>(b);
        const size_t bytes = size_t(count) * sizeof(QChar);
#if defined(__SSE2__)
        // Names of 8 to 16 characters, the most of them: two blocks of 16
        // bytes, the second ending where the names end.
        if (bytes >= 16 && bytes <= 32) {
            const __m128i head = _mm_cmpeq_epi8(block(x), block(y));
            const __m128i tail = _mm_cmpeq_epi8(block(x + bytes - 16), block(y + bytes - 16));
            return _mm_movemask_epi8(_mm_and_si128(head, tail)) == 0xFFFF;
        }
#endif
        if (bytes >= 8) {
            for (size_t at = 0; at + 8 < bytes; at += 8)
                if (word<quint64>(x + at) != word<quint64>(y + at))
                    return false;
            return word<quint64>(x + bytes - 8) == word<quint64>(y + bytes - 8);
        }
        if (bytes >= 4)
            return word<quint32>(x) == word<quint32>(y) && word<quint32>(x + bytes - 4) == word<quint32>(y + bytes - 4);
        return bytes == 0 || word<quint16>(x) == word<quint16>(y);
    }
#if defined(__SSE2__)
    static __m128i block(const char *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); }
#endif
    template<typename Word>
    static Word word(const char *at)
    {
        Word w;
        std::memcpy(&w, at, sizeof(Word));
        return w;
    }
    quint64 m_id = 0;
    QList<QString> m_names;
    std::vector<int> m_buckets; // ordinal + 1, 0 = empty
    // Names asked lately, as the caller spelled them: loops ask the same
    // literals row after row, and an exact comparison is cheaper than folding.
    // One slot per spelling, chosen from its length and its first and last
    // characters, so that a walk reading some forty fields a row keeps most
    // of them.
    struct Recent
    {
        QString name;
        int ordinal = -1;
        unsigned char next = 0; // the slot of the name asked after this one, last time
    };
    static bool spells(const Recent &recent, QStringView name)
    {
        // An empty slot has an empty name: only an empty name asked needs
        // telling it from one kept.
        return recent.name.size() == name.size() && sameUnits(recent.name.constData(), name.data(), name.size())
               && recent.ordinal >= 0;
    }
    // Keeps `name` (found at `ordinal`) in `slot`.
    void keep(size_t slot, QStringView name, int ordinal) const
    {
        m_recent[slot] = {name.toString(), ordinal};
#if defined(__SSE2__)
        Blocks &kept = m_blocks[slot];
        kept = Blocks();
        const size_t bytes = size_t(name.size()) * sizeof(QChar);
        if (bytes >= 16 && bytes <= 32) {
            const char *x = reinterpret_cast<const char *>(name.data());
            kept.head = block(x);
            kept.tail = block(x + bytes - 16);
            kept.size = name.size();
            kept.ordinal = ordinal;
        }
#endif
    }
    // The name of `slot` found after the last one.
    void follow(size_t slot) const
    {
#if defined(__SSE2__)
        m_blocks[m_last].next = static_cast<unsigned char>(slot);
#endif
        m_recent[m_last].next = static_cast<unsigned char>(slot);
        m_last = static_cast<unsigned char>(slot);
        m_next = m_recent[slot].next;
    }
    static size_t recentSlot(QStringView name)
    {
        const qsizetype size = name.size();
        quint64 mixed = quint64(size) * 0x9E3779B97F4A7C15ull;
        if (size >= 4) {
            quint64 head, tail;
            std::memcpy(&head, name.data(), 8);
            std::memcpy(&tail, name.data() + size - 4, 8);
            mixed ^= (head * 0xC2B2AE3D27D4EB4Full) ^ (tail * 0x165667B19E3779F9ull);
        } else if (size > 0) {
            mixed ^= (quint64(name[0].unicode()) << 16 | name[size - 1].unicode()) * 0xC2B2AE3D27D4EB4Full;
        }
        return size_t(mixed >> 58); // 0 to 63
    }
    mutable std::array<Recent, 64> m_recent;
#if defined(__SSE2__)
    // By slot, beside m_recent: a kept name of 8 to 16 units as its size,
    // its first 16 bytes and its last 16, with its ordinal and the slot
    // asked after it (as m_recent has them); a size of -1 for any other.
    struct Blocks
    {
        __m128i head;
        __m128i tail;
        qsizetype size = -1;
        int ordinal = -1;
        unsigned char next = 0;
    };
    mutable std::array<Blocks, 64> m_blocks;
#endif
    mutable unsigned char m_last = 0; // the slot of the name found last
    mutable unsigned char m_next = 0; // m_recent[m_last].next, at hand
};

// A value written as an SQL literal for a column's DEFAULT clause; the engines
// differ only in how bytes are written (`binaryPattern` takes the hex digits as %1).
QString defaultLiteral(const Value &value, QLatin1String binaryPattern);
// The value a field stores for what the caller wrote (errors 3163, 3315, 3349, 3421).
Value coerceForField(const FieldDef &field, const Value &value);
// The same for a Seek key: converted but not range-checked.
Value coerceKey(const FieldDef &field, const Value &value);
// A value read from the engine, as a field of `type` holds it (Boolean -1/0,
// Single at float precision, numbers of floating fields as doubles).
Value fieldValue(Value raw, FieldType type);

QString quoteIdentifier(const QString &name);
// "UPDATE table SET field = ? WHERE key1 = ? AND key2 = ? ..." (3075 for a
// name that is not a plain name).
QString fieldUpdateSql(const QString &table, const QString &field, const QStringList &keyFields);

struct WorkspaceState
{
    int level = 0;
    std::vector<Connection *> databases;
};

// One connection of the layer to a database, whatever its engine: what the
// Database, Workspace and Recordset handles ask of it. The engine-independent
// rules (deferred writes, the edit rules of recordset.cpp, transaction levels
// of a workspace) live here; each engine implements the rest
// (sqlite_p.h: files; server_p.h: a PostgreSQL server).
struct Connection : std::enable_shared_from_this<Connection>
{
    virtual ~Connection() = default;

    QString path;     // the location the database was opened by
    bool readOnly = false;
    bool exclusive = false;
    std::shared_ptr<WorkspaceState> workspace;
    int level = 0;               // transaction levels applied on this connection
    quint64 generation = 1;      // grows with every write: cached rows compare it
    // Grows whenever rows or cells that recordsets read from change without
    // a write (rows read again, made whole, sorted, found gone): a record
    // published to be read straight (RecordsetState::readStraight) stands
    // only while this and the generation stay as they were.
    quint64 cellsEpoch = 0;
    // Both counts in one: as neither ever goes down, it stays the same
    // only while both do.
    quint64 straightStamp() const { return generation + cellsEpoch; }
    std::vector<RecordsetState *> recordsets;
    // Marks every recordset of the connection closed, as the connection
    // closes: from then on each answers 3420 by its own flag, without asking
    // the engine whether it is still connected at every call.
    void closeRecordsets();
    mutable QHash<QString, std::shared_ptr<const TableInfo>> tables; // by lower-case name

    void requireOpen() const;
    void requireWritable() const;
    // Detaches the live cursors of every recordset but `keep`, and closes
    // what the engine kept open for a run of writes: every write, commit and
    // rollback comes this way first.
    void releaseCursors(RecordsetState *keep = nullptr);
    // Detaches the live cursors of every recordset but `keep`, alone.
    void detachCursors(RecordsetState *keep = nullptr);
    // A handle an engine keeps open from one write to the next of the same
    // transaction, closed before anything it could hinder runs.
    virtual void closeKeptWrite() {}
    // keepFewPagesInMemory (page_cache.h); an engine without a page cache of
    // its own has nothing to do.
    virtual void keepFewPagesInMemory() {}
    // The connection behind `database` (3420 when it is closed).
    static Connection &of(const Database &database) { return database.state(); }

    virtual bool isConnected() const = 0;
    // Closes the connection (rolling back what is pending); the handles stay
    // and answer 3420.
    virtual void closeConnection() = 0;
    virtual QString version() = 0;
    virtual void forgetSchema() { tables.clear(); }

    // --- SQL, recordsets, definitions (database.h) -----------------------------
    virtual int execute(const QString &sql, const Params &params) = 0;
    // executeBatch (batch.h): one execute a row, unless the engine knows better.
    virtual int executeBatch(const QString &sql, const std::vector<Params> &rows)
    {
        int changed = 0;
        for (const Params &row : rows)
            changed += execute(sql, row);
        return changed;
    }
    // Database::updateField: the UPDATE itself, unless the engine knows better.
    virtual int updateField(const QString &table, const QString &field, const Value &value,
                            const QStringList &keyFields, const Params &keyValues);
    virtual int copyRowsFrom(const QString &targetTable, const QString &sourceLocation, const QString &sourceTable,
                             const QString &condition, const Params &params) = 0;
    virtual std::shared_ptr<RecordsetState> openTable(const QString &table) = 0;
    virtual std::shared_ptr<RecordsetState> openQuery(const QString &sql, const Params &params, RecordsetType type) = 0;
    virtual int readRows(const QString &sql, const Params &params, const std::function<void(const RowValues &)> &row) = 0;
    virtual QStringList tableNames() = 0;
    // The table's definition (3011 when there is none).
    virtual std::shared_ptr<const TableInfo> table(const QString &name) const = 0;
    virtual void createTable(const TableDef &table) = 0;
    virtual void deleteTable(const QString &table) = 0;
    virtual void renameTable(const QString &table, const QString &newName) = 0;
    virtual void appendField(const QString &table, const FieldDef &field) = 0;
    virtual void deleteField(const QString &table, const QString &field) = 0;
    virtual void createIndex(const QString &table, const IndexDef &index) = 0;
    virtual RowChanges takeRowChanges(const QString &table) = 0;
    // Database::tableWriteCount: an engine that cannot tell the tables apart
    // counts every write.
    virtual quint64 tableWriteCount(const QString &table)
    {
        Q_UNUSED(table);
        return generation;
    }
    // Database::tableRowWriteCount: the same count less the writes deferred.
    virtual quint64 tableRowWriteCount(const QString &table)
    {
        return tableWriteCount(table) - writesAnnounced;
    }
    quint64 writesAnnounced = 0; // Database::writesDeferred calls
    // Database::othersWriteVersion: an engine that cannot tell answers a new
    // number at every call.
    virtual quint64 othersWriteVersion() { return ++othersWriteCalls; }
    quint64 othersWriteCalls = 0;
    // A write was deferred (Database::writesDeferred): it may be of any table.
    virtual void writeDeferred() {}

    // --- Transactions ----------------------------------------------------------
    // Level 1 is the engine's transaction, deeper levels are savepoints.
    virtual void enterLevel(int target) = 0;
    virtual void commitLevel() = 0;
    virtual void rollbackLevel() = 0;
    // A savepoint of the layer's own (deferred writes): all or nothing.
    virtual void beginSavepoint(const char *name) = 0;
    virtual void releaseSavepoint(const char *name) = 0;
    virtual void rollbackSavepoint(const char *name) = 0;

    // --- Record locking ----------------------------------------------------------
    // The lock an Edit takes on the editor's current record (3260 after the
    // busy timeout while another connection holds it, 3197 when the
    // transaction's snapshot is stale). Outside a transaction it opens the
    // layer's own edit transaction, owned by the editing recordset and
    // committed when its edit ends (Update, CancelUpdate, a move); a
    // BeginTrans meanwhile adopts it as its first level.
    virtual bool holdsRecordLock(const RecordsetState *editor) const = 0;
    virtual void takeRecordLock(RecordsetState *editor) = 0;
    virtual void endEditTransaction(RecordsetState *editor) = 0;
    RecordsetState *editTransactionOwner = nullptr;
    quint64 lockEpoch = 0; // grows whenever the locks end (commit, rollback, close)

    // --- Deferred writes (database.h) -----------------------------------------
    // Every use of the connection starts with flushDeferred(): the statement
    // cache, a table recordset's statements, a write lock, a transaction step,
    // the close. The flag is cleared before the writer runs, so its own
    // statements do not flush again.
    std::shared_ptr<DeferredWrites> deferredWrites;
    bool writesPending = false;
    // A seek looking before the flush (DeferredWrites::mayLookBeforeFlush)
    // holds the flushes of its own statements.
    int flushHeld = 0;
    void flushDeferred()
    {
        if (writesPending && flushHeld == 0)
            runDeferredWrites();
    }
    // Before the statement `sql`: flushes what it may see.
    void flushDeferredBefore(const QString &sql)
    {
        if (writesPending && flushHeld == 0 && (!deferredWrites || deferredWrites->mustFlushBefore(sql)))
            runDeferredWrites();
    }
    void flushDeferredBeforeStep(TransactionStep step, int stepLevel)
    {
        if (writesPending && (!deferredWrites || deferredWrites->mustFlushBeforeStep(step, stepLevel)))
            runDeferredWrites();
    }
    void runDeferredWrites();
    // Database::readRows is handing rows to its caller: the connection runs
    // no other statement until it is done (checked in debug builds).
    bool readingRows = false;

    // --- Row changes -------------------------------------------------------------
    virtual void rowsUnknown() = 0; // a rollback: every watch reads its table again

    // Keeps the values of the fields every recordset of the connection read
    // (RecordsetState::keepReads): before rows that clones share are read again.
    void keepReadsOfAll();
};

// Recordset behaviour shared by table recordsets and query recordsets.
struct RecordsetState
{
    explicit RecordsetState(std::shared_ptr<Connection> database);
    virtual ~RecordsetState();

    std::shared_ptr<Connection> database;
    QList<FieldDef> fields;
    FieldLookup lookup;
    bool closed = false; // by its caller, or with its database (Connection::closeRecordsets)
    bool noMatch = false;
    qint64 lastModified = -1; // bookmark number of the record last added or changed
    EditMode editMode = EditMode::None;
    std::vector<std::pair<int, Value>> edits; // changed fields while editing or adding
    bool lockEdits = true;     // pessimistic (Edit locks) or optimistic (Update checks)
    std::optional<QList<Value>> readAtEdit; // the record as Edit read it, compared by an Update without the lock
    quint64 lockEpochAtEdit = 0;  // the database's lockEpoch when a pessimistic Edit found its lock
    // Set by the engine when the lock an Edit took found the record as this
    // recordset holds it (nothing read again): as under a lock the
    // transaction held already, there is nothing to compare.
    bool lockKeptRecord = false;
    // The values the caller read from the current record since it was
    // positioned, before any Edit, and the database's generation then: an
    // Edit (under its lock) or an optimistic Update refuses with 3197 when
    // one of them was changed by another process since, as a value computed
    // from them would overwrite that change.
    // A read is noted by its field alone (readMarks[ordinal] == readsEpoch);
    // its value is taken from the record when the reads are taken, or
    // before the engine reads the record again or lets its cursor go
    // (keepReads(), Connection::keepReadsOfAll()): until then the record
    // stands as the caller read it. Change them only through noteRead,
    // clearReads, keepReads and takeReads.
    std::vector<quint64> readMarks;   // by ordinal: readsEpoch when read
    std::vector<quint64> keptMarks;   // by ordinal: readsEpoch when its value is in readsKept
    quint64 readsEpoch = 1;           // grows at every clearReads: older marks count for nothing
    bool readsPending = false;        // fields read whose values are not kept yet
    std::vector<std::pair<int, Value>> readsKept;
    quint64 readsGeneration = 0;
    std::vector<std::pair<int, Value>> readsBeforeEdit; // taken over by Edit, checked by an optimistic Update

    // The current record as the engine published it to be read straight:
    // while it stands (readsStraight()), a read outside an edit goes to
    // `readStraight` without the engine's checks of the record, which were
    // made when it became current. The engine publishes it as it makes a
    // record current and drops it as it leaves it (a move, a requery,
    // another index); what recordsets share (rows, their cells) changes
    // only with the connection's generation or its cellsEpoch, either of
    // which leaves the record unpublished. A closed recordset has none.
    // The engine's reads are whole: each makes the checks below, finds the
    // field, notes the read (noteStraightRead) and gives the value, or
    // hands the read to the full way (readOtherwise) when the record does
    // not stand or the name is not the one expected (StraightReads::of).
    struct StraightReads
    {
        Value (*byOrdinal)(RecordsetState &, int ordinal);
        Value (*byName)(RecordsetState &, QStringView name);
        // The two reads of an engine whose `cell` gives a field of the
        // published record (and notes its read). They are called only with
        // a record published (readStraight set).
        template <Value (*cell)(RecordsetState &, int)>
        static Value readByOrdinal(RecordsetState &s, int ordinal)
        {
            if (s.standsStraight() && ordinal >= 0 && ordinal < s.fields.size()) [[likely]]
                return cell(s, ordinal);
            return s.readOtherwise(ordinal);
        }
        template <Value (*cell)(RecordsetState &, int)>
        static Value readByName(RecordsetState &s, QStringView name)
        {
            if (s.standsStraight()) [[likely]] {
                // The name read after the last one found: no slot to work out.
                const int ordinal = s.lookup.findPredicted(name);
                if (ordinal >= 0) [[likely]]
                    return cell(s, ordinal);
            }
            return s.readOtherwise(name);
        }
        template <Value (*cell)(RecordsetState &, int)>
        static const StraightReads *of()
        {
            static constexpr StraightReads reads{&readByOrdinal<cell>, &readByName<cell>};
            return &reads;
        }
    };
    const StraightReads *readStraight = nullptr;
    // The connection's straightStamp() when the record was published. A
    // record is published only outside an edit, and an Edit or an AddNew
    // drops it: one published is never read through an edit.
    quint64 straightStamp = 0;
    bool readsStraight() const { return readStraight && standsStraight(); }
    // readsStraight() of a recordset known to have a record published.
    bool standsStraight() const { return straightStamp == database->straightStamp(); }
    // Recordset::value() with every check (recordset.cpp).
    Value readOtherwise(int ordinal);
    Value readOtherwise(QStringView name);

    // Made ready by the engine as it publishes a record to be read straight:
    // the reads are of the connection's generation, as its first read would
    // make them, and every field has its mark, so that a straight read is
    // noted by its mark alone (noteStraightRead).
    [[gnu::always_inline]] void prepareStraightReads()
    {
        if (readsGeneration != database->generation || readMarks.size() < size_t(fields.size())) [[unlikely]]
            prepareStraightReadsAfresh();
    }
    void prepareStraightReadsAfresh();
    // noteRead of a field read straight (readsStraight()): two stores. A
    // field read again after its value was kept leaves keepReads() nothing
    // new to keep, as each kept field has its keptMarks.
    void noteStraightRead(int ordinal)
    {
        readMarks[size_t(ordinal)] = readsEpoch;
        readsPending = true;
    }

    // Notes a read (outside an edit) of a field of the current record.
    void noteRead(int ordinal)
    {
        if (editMode != EditMode::None)
            return;
        // A write of this connection since the earlier reads: those were the
        // caller's own business, only the reads from now on are checked.
        if (readsGeneration != database->generation) {
            clearReads();
            readsGeneration = database->generation;
        }
        if (size_t(ordinal) >= readMarks.size())
            growReadMarks(ordinal);
        quint64 &mark = readMarks[size_t(ordinal)];
        if (mark != readsEpoch) {
            mark = readsEpoch;
            readsPending = true;
        }
    }
    void clearReads()
    {
        ++readsEpoch;
        readsPending = false;
        if (!readsKept.empty()) [[unlikely]]
            dropKeptReads();
    }
    // Empties readsKept: out of line, as a move that kept nothing (most)
    // has nothing to keep aside for it.
    void dropKeptReads();
    // Takes the values of the fields read and not kept yet from the record
    // as it still stands, before the engine reads it again.
    void keepReads()
    {
        if (readsPending)
            keepPendingReads();
    }
    // The reads noted (their values as read), cleared.
    std::vector<std::pair<int, Value>> takeReads();
    // Throws 3197 when a value of `reads` differs from the record as it now stands.
    void requireReadsUnchanged(const std::vector<std::pair<int, Value>> &reads, const QList<Value> &now) const;

    // The current record's stored values, every field.
    QList<Value> currentValues() const;
    // Ends an edit that will not be updated (a move, a close, another Edit).
    // A move with no edit begun, nothing kept of one and no edit's
    // transaction has nothing to end: that is told here, without a call.
    void leaveEdit()
    {
        if (editMode == EditMode::Editing || readAtEdit || !readsBeforeEdit.empty() || database->editTransactionOwner == this)
            endEdit();
    }
    void endEdit();
    // Before an Update of an edited record: holds the write lock and the record
    // is as Edit read it, or throws 3197 (3167 when it was deleted, 3260 locked).
    void requireUnchangedSinceEdit();

    void requireOpen() const
    {
        if (closed)
            throwClosed();
    }
    [[noreturn]] static void throwClosed();
    int requireField(QStringView name) const
    {
        const int ordinal = lookup.find(name);
        if (ordinal < 0)
            throwNoField(name);
        return ordinal;
    }
    [[noreturn]] static void throwNoField(QStringView name);
    void growReadMarks(int ordinal);
    void keepPendingReads();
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
    // The current record was reached after the connection's last write: it
    // is surely there, as read.
    virtual bool reachedSinceLastWrite() const { return false; }
    // Every stored value of the current record, read without widening what
    // the recordset's statements fetch.
    virtual QList<Value> storedRow() const = 0;
    virtual bool updatable() const = 0;
    virtual bool hasCurrentRecord() const = 0;
    virtual void writeEdits() = 0;   // update()
    virtual void deleteCurrent() = 0;
};

// The engine that serves a location: a PostgreSQL server for "postgresql://"
// texts, SQLite files for everything else.
class Engine
{
public:
    virtual ~Engine() = default;
    virtual std::shared_ptr<Connection> open(const QString &location, const OpenOptions &options) = 0;
    // Creates the database with the layer's catalogue (3204 when it exists).
    virtual void create(const QString &location, FormatVersion format, const QString &locale) = 0;
    virtual void compact(const QString &source, const QString &target, FormatVersion format) = 0;
    virtual void compactInPlace(const QString &location, const QString &keptCopy, FormatVersion format) = 0;
};

Engine &engineFor(const QString &location);
Engine &sqliteEngine();
Engine &serverEngine();

// The busy timeout of connections opened from now on (10 s; tests shorten it):
// how long a writer waits for another's lock on either engine.
void setBusyTimeout(int milliseconds);
int busyTimeout();

} // namespace kz::db
