// The Recordset handle and the editing rules shared by every kind of recordset.
#include "database_p.h"

namespace kz::db {

SeekComparison seekComparison(QStringView text)
{
    static const struct { const char *text; SeekComparison comparison; } kTexts[] = {
        {"=", SeekComparison::Equal},      {">=", SeekComparison::GreaterOrEqual}, {">", SeekComparison::Greater},
        {"<=", SeekComparison::LessOrEqual}, {"<", SeekComparison::Less},
    };
    const QString trimmed = text.trimmed().toString();
    for (const auto &entry : kTexts)
        if (trimmed == QLatin1String(entry.text))
            return entry.comparison;
    throw Error(3001, QStringLiteral("Invalid comparison '%1'").arg(trimmed));
}

// --- RecordsetState -----------------------------------------------------------------

RecordsetState::RecordsetState(std::shared_ptr<Connection> db) : database(std::move(db))
{
    database->recordsets.push_back(this);
}

RecordsetState::~RecordsetState()
{
    try {
        database->endEditTransaction(this);
    } catch (const Error &) {
    }
    auto &list = database->recordsets;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void RecordsetState::throwClosed()
{
    throw Error(engine::kObjectClosed, QStringLiteral("The recordset is closed"));
}

void RecordsetState::throwNoField(QStringView name)
{
    throw Error(engine::kItemNotFound, QStringLiteral("Item '%1' not found in this collection").arg(name));
}

const Value *RecordsetState::editedValue(int ordinal) const
{
    for (const auto &[field, value] : edits)
        if (field == ordinal)
            return &value;
    return nullptr;
}

void RecordsetState::setEdited(int ordinal, const Value &value)
{
    for (auto &[field, stored] : edits)
        if (field == ordinal) {
            stored = value;
            return;
        }
    edits.emplace_back(ordinal, value);
}

QList<Value> RecordsetState::currentValues() const
{
    if (!hasCurrentRecord())
        throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
    return storedRow();
}

void RecordsetState::endEdit()
{
    if (editMode == EditMode::Editing) {
        edits.clear();
        editMode = EditMode::None;
    }
    readAtEdit.reset();
    readsBeforeEdit.clear();
    // Only the recordset that owns the edit's transaction has one to end.
    if (database->editTransactionOwner == this)
        database->endEditTransaction(this);
}

void RecordsetState::dropKeptReads()
{
    readsKept.clear();
}

void RecordsetState::growReadMarks(int ordinal)
{
    readMarks.resize(size_t(ordinal) + 1, 0);
    keptMarks.resize(size_t(ordinal) + 1, 0);
}

void RecordsetState::prepareStraightReadsAfresh()
{
    if (readsGeneration != database->generation) {
        clearReads();
        readsGeneration = database->generation;
    }
    if (readMarks.size() < size_t(fields.size()))
        growReadMarks(int(fields.size()) - 1);
}

void RecordsetState::keepPendingReads()
{
    readsPending = false;
    // Reads of a generation gone are dropped at the next read or Edit; a
    // recordset that cannot be edited has no use for them.
    if (readsGeneration != database->generation || !updatable())
        return;
    for (size_t ordinal = 0; ordinal < readMarks.size(); ++ordinal) {
        if (readMarks[ordinal] != readsEpoch || keptMarks[ordinal] == readsEpoch)
            continue;
        keptMarks[ordinal] = readsEpoch;
        // Nothing the record is read from has changed since the field was
        // read: the engine gives the value again as the caller had it, from
        // what it holds, without reading.
        try {
            readsKept.emplace_back(int(ordinal), storedValue(int(ordinal)));
        } catch (const Error &) {
        }
    }
}

std::vector<std::pair<int, Value>> RecordsetState::takeReads()
{
    keepReads();
    std::vector<std::pair<int, Value>> reads;
    reads.swap(readsKept);
    clearReads();
    return reads;
}

void Connection::closeRecordsets()
{
    for (RecordsetState *recordset : recordsets) {
        recordset->closed = true;
        recordset->readStraight = nullptr;
    }
}

void Connection::keepReadsOfAll()
{
    for (RecordsetState *recordset : recordsets)
        recordset->keepReads();
}

void RecordsetState::requireReadsUnchanged(const std::vector<std::pair<int, Value>> &reads, const QList<Value> &now) const
{
    for (const auto &[field, read] : reads)
        if (field < now.size() && !(now[field] == read))
            throw Error(engine::kDataChanged, QStringLiteral("The record was changed by another user since it was read"));
}

void RecordsetState::requireUnchangedSinceEdit()
{
    // Locked since Edit: nobody else could change the record.
    if (lockEdits && database->holdsRecordLock(this) && database->lockEpoch == lockEpochAtEdit)
        return;
    database->takeRecordLock(this);
    try {
        // A lock that ended since Edit found it held (a transaction ended in
        // between) left nothing to compare with: the record may have changed.
        const QList<Value> now = currentValues();
        if (!readAtEdit || now != *readAtEdit)
            throw Error(engine::kDataChanged, QStringLiteral("The record was changed by another user since it was read"));
        requireReadsUnchanged(readsBeforeEdit, now);
    } catch (...) {
        database->endEditTransaction(this);
        throw;
    }
}

// --- Recordset ------------------------------------------------------------------------

namespace {

[[noreturn, gnu::cold]] void throwNoRecordset()
{
    throw Error(engine::kObjectClosed, QStringLiteral("No recordset"));
}

} // namespace

// Every call of a recordset starts here.
inline RecordsetState &Recordset::state() const
{
    if (!m_state) [[unlikely]]
        throwNoRecordset();
    m_state->requireOpen();
    return *m_state;
}

bool Recordset::isOpen() const { return m_state && !m_state->closed; }

void Recordset::close()
{
    if (m_state) {
        m_state->leaveEdit();
        m_state->detachCursor();
        m_state->readStraight = nullptr;
        m_state->closed = true;
    }
}

RecordsetType Recordset::type() const { return state().type(); }
// A move ends an edit that was not updated, as the engine did.
inline RecordsetState &Recordset::stateLeavingEdit() const
{
    RecordsetState &s = state();
    s.leaveEdit();
    // Another record, or the same read again: what was read goes.
    s.clearReads();
    return s;
}

void Recordset::moveFirst() { stateLeavingEdit().moveFirst(); }
void Recordset::moveLast() { stateLeavingEdit().moveLast(); }
void Recordset::moveNext() { stateLeavingEdit().moveNext(); }
void Recordset::movePrevious() { stateLeavingEdit().movePrevious(); }
namespace {

// bof() and eof() of a recordset with no record published that stands,
// with the checks of Recordset::state(): calls of their own, so that bof()
// and eof() of one published need no frame.
[[gnu::noinline]] bool bofUnpublished(const RecordsetState *s)
{
    if (!s) [[unlikely]]
        throwNoRecordset();
    s->requireOpen();
    return s->bof();
}
[[gnu::noinline]] bool eofUnpublished(const RecordsetState *s)
{
    if (!s) [[unlikely]]
        throwNoRecordset();
    s->requireOpen();
    return s->eof();
}

} // namespace

// A published record that stands is a current record: the recordset is
// then neither before its first record nor past its last.
bool Recordset::bof() const
{
    const RecordsetState *s = m_state.get();
    if (s && s->readsStraight()) [[likely]]
        return false;
    return bofUnpublished(s);
}
bool Recordset::eof() const
{
    const RecordsetState *s = m_state.get();
    if (s && s->readsStraight()) [[likely]]
        return false;
    return eofUnpublished(s);
}
int Recordset::recordCount() const { return state().recordCount(); }
double Recordset::percentPosition() const { return state().percentPosition(); }
void Recordset::setPercentPosition(double percent) { state().setPercentPosition(percent); }
QString Recordset::bookmark() const { return state().bookmark(); }
void Recordset::setBookmark(const QString &bookmark) { stateLeavingEdit().setBookmark(bookmark); }
QString Recordset::lastModified() const
{
    const qint64 mark = state().lastModified;
    return mark < 0 ? QString() : QString::number(mark);
}
Recordset Recordset::clone() const { return Recordset(state().clone()); }
void Recordset::requery() { stateLeavingEdit().requery(); }
void Recordset::setIndex(const QString &indexName) { stateLeavingEdit().setIndex(indexName); }
QString Recordset::index() const { return state().index(); }
bool Recordset::noMatch() const { return state().noMatch; }

bool Recordset::seek(SeekComparison comparison, const Params &key)
{
    return stateLeavingEdit().seek(comparison, key);
}

bool Recordset::findFirst(const QString &condition, const Params &params) { return stateLeavingEdit().find(condition, params, true, true); }
bool Recordset::findLast(const QString &condition, const Params &params) { return stateLeavingEdit().find(condition, params, true, false); }
bool Recordset::findNext(const QString &condition, const Params &params) { return stateLeavingEdit().find(condition, params, false, true); }
bool Recordset::findPrevious(const QString &condition, const Params &params) { return stateLeavingEdit().find(condition, params, false, false); }

int Recordset::fieldCount() const { return int(state().fields.size()); }

const FieldDef &Recordset::field(int ordinal) const
{
    RecordsetState &s = state();
    if (ordinal < 0 || ordinal >= s.fields.size())
        throw Error(engine::kItemNotFound, QStringLiteral("Item %1 not found in this collection").arg(ordinal));
    return s.fields[ordinal];
}

int Recordset::fieldIndex(QStringView name) const { return state().lookup.find(name); }

namespace {

Value valueAt(RecordsetState &s, int ordinal)
{
    if (s.editMode != EditMode::None) {
        if (const Value *edited = s.editedValue(ordinal))
            return *edited;
        if (s.editMode == EditMode::Adding)
            return s.fields[ordinal].defaultValue.isNull() ? Value() : coerceKey(s.fields[ordinal], s.fields[ordinal].defaultValue);
    }
    return s.storedValue(ordinal);
}

// A read of the current record through its edit and the engine's own checks.
inline Value readOf(RecordsetState &s, int ordinal)
{
    // One value returned: it is built where the caller wants it.
    Value value = valueAt(s, ordinal);
    s.noteRead(ordinal);
    return value;
}

// A read of a recordset with no record published (every read of an engine
// that never publishes): through the edit and the engine, with every check.
// Out of line, so that a read of a published record keeps nothing aside
// for it.
[[gnu::noinline]] Value readUnpublished(RecordsetState *s, int ordinal)
{
    if (!s) [[unlikely]]
        throwNoRecordset();
    s->requireOpen();
    if (ordinal < 0 || ordinal >= s->fields.size())
        throw Error(engine::kItemNotFound, QStringLiteral("Item %1 not found in this collection").arg(ordinal));
    return readOf(*s, ordinal);
}

[[gnu::noinline]] Value readUnpublished(RecordsetState *s, QStringView name)
{
    if (!s) [[unlikely]]
        throwNoRecordset();
    s->requireOpen();
    return readOf(*s, s->requireField(name));
}

} // namespace

// The reads that the published record does not answer at once: every
// check made in full, as state() makes them. A record that stands still
// is read straight, by its engine.
Value RecordsetState::readOtherwise(int ordinal)
{
    requireOpen();
    if (ordinal < 0 || ordinal >= fields.size())
        throw Error(engine::kItemNotFound, QStringLiteral("Item %1 not found in this collection").arg(ordinal));
    if (readsStraight())
        return readStraight->byOrdinal(*this, ordinal);
    return readOf(*this, ordinal);
}

Value RecordsetState::readOtherwise(QStringView name)
{
    requireOpen();
    const int ordinal = requireField(name);
    if (readsStraight())
        return readStraight->byOrdinal(*this, ordinal);
    return readOf(*this, ordinal);
}

// A recordset that has a record published (only an open one has) leaves
// the read to its engine (RecordsetState::StraightReads), which makes the
// rest of the checks.
Value Recordset::value(int ordinal) const
{
    RecordsetState *s = m_state.get();
    if (s && s->readStraight) [[likely]]
        return s->readStraight->byOrdinal(*s, ordinal);
    return readUnpublished(s, ordinal);
}

quint64 Recordset::fieldListId() const { return state().lookup.id(); }

Value Recordset::value(QStringView name) const
{
    RecordsetState *s = m_state.get();
    if (s && s->readStraight) [[likely]]
        return s->readStraight->byName(*s, name);
    return readUnpublished(s, name);
}

void Recordset::setValue(int ordinal, const Value &value)
{
    RecordsetState &s = state();
    field(ordinal);
    if (s.editMode == EditMode::None)
        throw Error(engine::kUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit"));
    s.setEdited(ordinal, coerceForField(s.fields[ordinal], value));
}

void Recordset::setValue(QStringView name, const Value &value) { setValue(state().requireField(name), value); }

qint64 Recordset::byteSize(QStringView name) const { return value(name).toByteArray().size(); }

QByteArray Recordset::chunk(QStringView name, qint64 offset, qint64 length) const
{
    return value(name).toByteArray().mid(offset, length);
}

void Recordset::appendChunk(QStringView name, const QByteArray &bytes)
{
    RecordsetState &s = state();
    const int ordinal = s.requireField(name);
    const FieldType type = s.fields[ordinal].type;
    if (type != FieldType::Memo && type != FieldType::LongBinary)
        throw Error(engine::kTypeConversion, QStringLiteral("AppendChunk needs a Memo or LongBinary field"));
    if (s.editMode == EditMode::None)
        throw Error(engine::kUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit"));
    // The first chunk of an edit replaces the stored value, as the engine did.
    const Value *edited = s.editedValue(ordinal);
    QByteArray whole = edited ? edited->toByteArray() : QByteArray();
    whole += bytes;
    s.setEdited(ordinal, Value(whole));
}

bool Recordset::updatable() const { return state().updatable(); }
EditMode Recordset::editMode() const { return state().editMode; }
void Recordset::setLockEdits(bool pessimistic) { state().lockEdits = pessimistic; }
bool Recordset::lockEdits() const { return state().lockEdits; }

void Recordset::addNew()
{
    RecordsetState &s = state();
    if (!s.updatable())
        throw Error(engine::kReadOnlyObject, QStringLiteral("Cannot update: the object is read-only"));
    s.leaveEdit();
    s.clearReads();
    s.edits.clear();
    // A record published is read through the edit from now on.
    s.readStraight = nullptr;
    s.editMode = EditMode::Adding;
}

void Recordset::edit()
{
    RecordsetState &s = state();
    if (!s.updatable())
        throw Error(engine::kReadOnlyObject, QStringLiteral("Cannot update: the object is read-only"));
    if (!s.hasCurrentRecord())
        throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
    s.leaveEdit();
    // A transaction that holds the lock already has kept the record as it was
    // read, until it ends; a lock taken now reads the record afresh (3167 when
    // another process deleted it), and that read is what an Update compares
    // with should the lock end before it.
    const bool lockedByTransaction = s.lockEdits && s.database->level > 0 && s.database->holdsRecordLock(&s);
    // Values read before this Edit were read before its lock: one that
    // another process changed since would have the update overwrite that
    // change with a value computed from it. A write of this connection
    // since they were read (its deferred writes included) leaves them to
    // the caller.
    s.database->flushDeferred();
    std::vector<std::pair<int, Value>> reads;
    if (s.readsGeneration == s.database->generation)
        reads = s.takeReads();
    s.clearReads();
    s.lockKeptRecord = false;
    if (s.lockEdits && !s.database->holdsRecordLock(&s))
        s.database->takeRecordLock(&s);
    // A lock taken now that found the record as the recordset holds it
    // (lockKeptRecord) leaves nothing to read or compare either.
    const bool asHeld = lockedByTransaction || s.lockKeptRecord;
    s.lockEpochAtEdit = s.database->lockEpoch;
    try {
        if (!asHeld)
            s.readAtEdit = s.currentValues();
        if (!s.lockEdits)
            s.readsBeforeEdit = std::move(reads);
        else if (!asHeld)
            s.requireReadsUnchanged(reads, *s.readAtEdit);
        // Under the transaction's lock the record is read again when there is
        // something to compare, or to find it gone (3167), unless nothing was
        // written since the recordset reached it.
        else if (lockedByTransaction && (!reads.empty() || !s.reachedSinceLastWrite()))
            s.requireReadsUnchanged(reads, s.currentValues());
    } catch (...) {
        s.readAtEdit.reset();
        s.database->endEditTransaction(&s);
        throw;
    }
    s.edits.clear();
    s.readStraight = nullptr;
    s.editMode = EditMode::Editing;
}

void Recordset::update()
{
    RecordsetState &s = state();
    if (s.editMode == EditMode::None)
        throw Error(engine::kUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit"));
    if (s.editMode == EditMode::Editing)
        s.requireUnchangedSinceEdit();
    try {
        s.writeEdits();
    } catch (...) {
        s.database->endEditTransaction(&s);
        throw;
    }
    s.edits.clear();
    s.editMode = EditMode::None;
    s.readAtEdit.reset();
    s.readsBeforeEdit.clear();
    s.database->endEditTransaction(&s);
}

void Recordset::cancelUpdate()
{
    RecordsetState &s = state();
    s.edits.clear();
    s.editMode = EditMode::None;
    s.leaveEdit();
}

void Recordset::deleteRecord()
{
    RecordsetState &s = state();
    if (!s.updatable())
        throw Error(engine::kReadOnlyObject, QStringLiteral("Cannot update: the object is read-only"));
    if (!s.hasCurrentRecord())
        throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
    s.leaveEdit();
    s.editMode = EditMode::None;
    s.edits.clear();
    s.deleteCurrent();
}

} // namespace kz::db
