#pragma once
// Recordsets: a table opened with a current index (Seek, Move*), or the rows
// of a query, kept as a dynaset (rows of one table, updatable, seeing later
// changes of those rows) or a snapshot (read-only copy). Positions and
// bookmarks follow the engine the suite was written against: after a failed
// Seek there is no current record; after AddNew/Update the record that was
// current stays current (LastModified names the new one); after Delete there is
// no current record until the next move.

#include "error.h"
#include "schema.h"
#include "value.h"

#include <memory>

namespace kz::db {

struct RecordsetState;

enum class RecordsetType { Table = 1, Dynaset = 2, Snapshot = 4 };
enum class SeekComparison { Equal, GreaterOrEqual, Greater, LessOrEqual, Less };
enum class EditMode { None, Editing, Adding };

// "=", ">=", ">", "<=", "<" as stored code writes them.
SeekComparison seekComparison(QStringView text);

class Recordset
{
public:
    Recordset() = default;

    bool isOpen() const;
    void close();
    RecordsetType type() const;

    // --- Position ------------------------------------------------------------
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    bool bof() const;
    bool eof() const;
    int recordCount() const;
    double percentPosition() const;    // 0 to 100
    void setPercentPosition(double percent);
    QString bookmark() const;          // text that setBookmark() takes back
    void setBookmark(const QString &bookmark);
    QString lastModified() const;      // bookmark of the record last added or changed
    Recordset clone() const;           // same records, own position
    void requery();

    // --- Index and Seek (table recordsets) -----------------------------------
    void setIndex(const QString &indexName);
    QString index() const;
    // Seeks on the first key.size() fields of the current index; false (and
    // noMatch()) when nothing qualifies.
    bool seek(SeekComparison comparison, const Params &key);
    bool noMatch() const;

    // --- Find (dynasets and snapshots) ---------------------------------------
    // The condition is SQL over the recordset's field names with `?` bound to
    // params, e.g. "ArticleOrder = ?".
    bool findFirst(const QString &condition, const Params &params = {});
    bool findLast(const QString &condition, const Params &params = {});
    bool findNext(const QString &condition, const Params &params = {});
    bool findPrevious(const QString &condition, const Params &params = {});

    // --- Fields ----------------------------------------------------------------
    int fieldCount() const;
    const FieldDef &field(int ordinal) const;
    // A number naming the list of fields the recordset has now: while it
    // stays the same, every name stands at the same ordinal (for a caller
    // that keeps the ordinals of the names it reads).
    quint64 fieldListId() const;
    int fieldIndex(QStringView name) const; // without regard to case; -1 when absent
    Value value(int ordinal) const;
    Value value(QStringView name) const;
    void setValue(int ordinal, const Value &value);
    void setValue(QStringView name, const Value &value);
    // Memo and LongBinary in pieces, byte-exact.
    qint64 byteSize(QStringView name) const;
    QByteArray chunk(QStringView name, qint64 offset, qint64 length) const;
    void appendChunk(QStringView name, const QByteArray &bytes);

    // --- Editing ---------------------------------------------------------------
    bool updatable() const;
    EditMode editMode() const;
    // The engine's LockEdits. Pessimistic (true, the default): Edit takes the
    // file's write lock, waiting the busy timeout for another writer (3260
    // then), and reads the record afresh; the lock is kept until Update,
    // CancelUpdate or a move outside a transaction, until the transaction ends
    // inside one. Optimistic (false): Edit locks nothing, and Update fails with
    // 3197 when the record changed since Edit read it. Either way an Update
    // never overwrites a change committed by another process after the record
    // was read.
    void setLockEdits(bool pessimistic);
    bool lockEdits() const;
    void addNew();
    void edit();
    void update();
    void cancelUpdate();
    void deleteRecord();

private:
    friend class Database;
    explicit Recordset(std::shared_ptr<RecordsetState> state) : m_state(std::move(state)) {}
    RecordsetState &state() const;
    RecordsetState &stateLeavingEdit() const;
    std::shared_ptr<RecordsetState> m_state;
};

} // namespace kz::db
