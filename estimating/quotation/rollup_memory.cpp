#include "rollup_memory.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/recalc/recalc_state.h"
#include "common/estimatefile/task_codes.h"
#include "platform/sheet/workbook.h"
#include "platform/text/collation.h"

#include <QScopeGuard>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

namespace kz {

namespace {

const QString kTaskTable = QStringLiteral("WordProc");
constexpr size_t kMostRecordsReadAgain = 200;
// The most records a roll-up writes at once beside a close-up that waits.
constexpr size_t kMostRecordsBesideCloseUp = 64;

// The estimate's memory and the timer of its idle flush.
struct RollupMemoryState
{
    std::shared_ptr<RollupMemory> memory;
    std::unique_ptr<QTimer> idleFlush;
    std::function<void()> afterIdleFlush;
    int retries = 0; // the idle flush's looks during a calculation
};

// How soon an idle flush that came due during a calculation looks again, and
// for how long at most (a calculation that left its flags up does not keep
// the records waiting for ever).
constexpr int kIdleFlushRetryMs = 5;
constexpr int kMostIdleFlushRetries = 2000;

RollupMemoryState &memoryState(EstimateContext &estimate)
{
    return estimate.subsystemState<RollupMemoryState>();
}

} // namespace

namespace {

// Whether `now` stands where `before` stood in the tree and prices with the
// same tasks around it: the same code and place, option mark and link or
// bill coefficients. What else differs is the task's own inputs.
bool sameTaskInTree(const TaskPrices &before, const TaskPrices &now)
{
    return now.code == before.code && now.position == before.position && now.optionMode == before.optionMode
           && now.bordText01 == before.bordText01 && now.bordText02 == before.bordText02
           && now.bordValues == before.bordValues;
}

} // namespace

RollupMemory::RollupMemory(bool deferring) : m_deferring(deferring) {}
RollupMemory::~RollupMemory() = default;

PriceRollup &RollupMemory::rollup(db::Database &database, bool withKindCosts)
{
    m_preparedForChange = false;
    m_priming.reset(); // a walk left unfinished primes nothing
    // Held writes are given to a run without the kind costs only.
    if (!m_held.empty() && (withKindCosts || m_withKindCosts))
        database.flushDeferredWrites();
    // The reads below see the file; the writes still held are taken after them.
    const bool wasReadingPast = std::exchange(m_readingPastHeld, true);
    struct Restore
    {
        bool &flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_readingPastHeld, wasReadingPast};
    const db::RowChanges changes = database.takeRowChanges(kTaskTable);
    // The kind costs are read for selling-price modes 1 and 2 only, as a
    // run from the file reads them.
    if (!m_valid || changes.unknown || withKindCosts != m_withKindCosts) {
        readAll(database, withKindCosts);
    } else if (!changes.updatedRows.empty()) {
        // A write of a field no read of the records takes (a row's memo)
        // changes nothing the memory holds.
        const std::vector<qint64> updated = updatesOfReadFields(changes);
        // The record of one task changed since the last run (a price or a
        // quantity typed): the next run may price that task and its
        // ancestors only, when what changed are its inputs. Records of
        // several tasks changed: it cannot be followed by a roll-up of one
        // branch alone.
        const int onlyTask = onlyTaskOfRows(updated);
        std::optional<TaskPrices> lastRun;
        if (onlyTask >= 0)
            lastRun = std::as_const(*m_rollup).task(onlyTask);
        else if (!updated.empty())
            m_rollup->forgetLastRun();
        if (!updated.empty() && !followWritesOfOthers(database, updated)) {
            readAll(database, withKindCosts);
            lastRun.reset();
        }
        if (lastRun) {
            if (sameTaskInTree(*lastRun, std::as_const(*m_rollup).task(onlyTask)))
                m_rollup->taskInputsChanged(onlyTask);
            else
                m_rollup->forgetLastRun();
        }
    }
    m_told.clear();
    if (!m_held.empty())
        m_rollup->forgetLastRun();
    if (!m_held.empty() && !takeHeld()) {
        // A record the memory does not know of: the writes are made as held
        // and the records read again.
        database.flushDeferredWrites();
        readAll(database, withKindCosts);
    }
    return *m_rollup;
}

namespace {

// Whether `text` holds `word` (ASCII letters in any case).
bool containsWord(QStringView text, QLatin1String word)
{
    const qsizetype last = text.size() - word.size();
    const char16_t first = char16_t(word[0].unicode() | 0x20);
    for (qsizetype i = 0; i <= last; ++i) {
        if ((text[i].unicode() | 0x20) != first)
            continue;
        qsizetype k = 1;
        while (k < word.size() && (text[i + k].unicode() | 0x20) == char16_t(word[k].unicode() | 0x20))
            ++k;
        if (k == word.size())
            return true;
    }
    return false;
}

} // namespace

int RollupMemory::onlyTaskOfRows(const std::vector<qint64> &rows) const
{
    int index = -1;
    for (const qint64 row : rows) {
        const auto found = m_indexOfRow.constFind(row);
        if (found == m_indexOfRow.cend() || (index >= 0 && found.value() != index))
            return -1;
        index = found.value();
    }
    return index;
}

std::vector<qint64> RollupMemory::updatesOfReadFields(const db::RowChanges &changes)
{
    std::unordered_map<qint64, int> leftOut;
    // The writes of one pass are of one field: it is looked up once.
    const QString *lastField = nullptr;
    bool lastRead = true;
    for (const auto &[row, field] : changes.fieldWrites) {
        if (!lastField || field != *lastField) {
            lastField = &field;
            lastRead = readsTaskField(field);
        }
        if (!lastRead)
            ++leftOut[row];
    }
    if (leftOut.empty())
        return changes.updatedRows;
    std::vector<qint64> updated;
    updated.reserve(changes.updatedRows.size());
    for (const qint64 row : changes.updatedRows) {
        const auto found = leftOut.find(row);
        if (found != leftOut.end() && found->second > 0)
            --found->second;
        else
            updated.push_back(row);
    }
    return updated;
}

void RollupMemory::TaskIndexes::insert(int index)
{
    Q_ASSERT(index >= 0);
    if (size_t(index) >= m_marks.size())
        m_marks.resize(size_t(index) + 1, 0);
    if (m_marks[size_t(index)])
        return;
    m_marks[size_t(index)] = 1;
    m_rising = m_rising && (m_inserted.empty() || m_inserted.back() < index);
    m_inserted.push_back(index);
}

std::vector<int> RollupMemory::TaskIndexes::list() const
{
    std::vector<int> indexes = m_inserted;
    if (!m_rising)
        std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void RollupMemory::TaskIndexes::clear()
{
    for (int index : m_inserted)
        m_marks[size_t(index)] = 0;
    m_inserted.clear();
    m_rising = true;
}

bool RollupMemory::holdRecordWrite(db::Database &database, const QString &code, const WrittenFields &fields)
{
    if (!m_deferring || m_withKindCosts || !database.hasDeferredWrites())
        return false;
    // The names no write held yet: a calculation's writes all hold the same few.
    QVarLengthArray<const QString *, 8> newNames;
    for (const auto &field : fields)
        if (!m_heldFieldNames.contains(field.first)) {
            if (!writableTaskField(field.first))
                return false;
            newNames.push_back(&field.first);
        }
    const int level = database.transactionLevel();
    qsizetype found = m_heldCodes.indexOf(code);
    if (found >= 0 && m_held[size_t(found)].level != level) {
        database.flushDeferredWrites(); // one held write per record, of one level
        found = m_heldCodes.indexOf(code);
    }
    if (found >= 0) {
        WrittenFields &held = m_held[size_t(found)].fields;
        for (const auto &written : fields) {
            const auto &field = written.first;
            const auto same = std::find_if(held.begin(), held.end(), [&field](const auto &kept) {
                return kept.first.compare(field, Qt::CaseInsensitive) == 0;
            });
            if (same != held.end())
                same->second = written.second;
            else
                held.emplace_back(field, written.second);
        }
    } else {
        // A calculation holds a write for most records: room for all of them at once.
        if (m_held.empty() && m_held.capacity() < m_written.tasks.size()) {
            m_held.reserve(m_written.tasks.size());
            m_heldCodes.reserve(m_written.tasks.size());
        }
        m_heldCodes.add(code);
        m_held.push_back({code, fields, level});
    }
    for (const QString *name : newNames)
        if (!m_heldFieldNames.contains(*name))
            m_heldFieldNames << *name;
    // As a write would: the cursors let go, the rows read before read again.
    database.writesDeferred();
    return true;
}

namespace {

// Runs `read` with `flag` raised, then puts it back as it was.
void readWithFlag(bool &flag, const std::function<void()> &read)
{
    const auto lowered = qScopeGuard([&flag, was = std::exchange(flag, true)] { flag = was; });
    read();
}

// The index after `before` when the task there has code `code` and the one
// before it sorts lower: where a search of the code would find it (codes
// that come in the tasks' order, as a walk in screen order gives them);
// -1 otherwise. `beforeCode`, when given, is the code of the task at
// `before`, as the caller holds it: comparing it there spares reading the
// task's own text again, far away in a long estimate.
int indexNextTo(const std::vector<TaskPrices> &tasks, const QString &code, int before,
                QStringView beforeCode = {})
{
    const size_t next = size_t(before + 1);
    if (before >= -1 && next < tasks.size() && tasks[next].code == code
        && (next == 0
            || text::compareText(beforeCode.isNull() ? QStringView(tasks[next - 1].code) : beforeCode, code) < 0))
        return int(next);
    return -1;
}

} // namespace

void RollupMemory::readPastHeldWrites(const std::function<void()> &read)
{
    readWithFlag(m_readingPastHeld, read);
}

const RollupMemory::WrittenFields *RollupMemory::heldFields(const QString &code) const
{
    if (m_held.empty())
        return nullptr;
    const qsizetype found = m_heldCodes.indexOf(code);
    return found < 0 ? nullptr : &m_held[size_t(found)].fields;
}

const RollupMemory::WrittenFields *RollupMemory::waitingFields(const QString &code)
{
    const WrittenFields *held = heldFields(code);
    // A walk over the tasks asks in their order: the task after the one
    // found last is tried before a search.
    int index = -1;
    if (!m_pending.empty()) {
        index = indexNextTo(m_written.tasks, code, m_lastWaitingIndex);
        if (index < 0)
            index = indexOfCode(code);
        m_lastWaitingIndex = index;
    }
    if (index < 0 || !m_pending.count(index))
        return held;
    // The fields a walk over the tasks reads, as the waiting record will hold them.
    // Each with its column, found once: a walk asks for every waiting record.
    static const std::vector<std::pair<QString, int>> kWalkedFields = [] {
        std::vector<std::pair<QString, int>> fields;
        for (const QString &field :
             {QStringLiteral("WPRQuantity"), QStringLiteral("WPRDataIsWrong"), QStringLiteral("WPRPRDataFromMinute"),
              QStringLiteral("WPRPVFromMinute"), QStringLiteral("WPRTotalPVFromMinute"), QStringLiteral("WPRBordText01"),
              QStringLiteral("WPRBordText02")})
            fields.emplace_back(field, writableTaskFieldColumn(field));
        return fields;
    }();
    const TaskPrices &task = std::as_const(*m_rollup).task(index);
    // The walked fields stand first, in their order, from one answer to the
    // next: only their values are set again.
    m_waiting.resize(kWalkedFields.size());
    for (size_t f = 0; f < kWalkedFields.size(); ++f) {
        auto &[name, value] = m_waiting[f];
        if (name.constData() != kWalkedFields[f].first.constData())
            name = kWalkedFields[f].first;
        value = taskFieldValueAt(task, kWalkedFields[f].second);
    }
    if (held)
        m_waiting.insert(m_waiting.end(), held->begin(), held->end());
    return &m_waiting;
}

int RollupMemory::columnOfField(const QString &field)
{
    const auto found = m_columnOfField.constFind(field);
    if (found != m_columnOfField.cend())
        return *found;
    const int column = writableTaskFieldColumn(field);
    m_columnOfField.insert(field, column);
    return column;
}

bool RollupMemory::namesTaskTable(const QString &sql)
{
    const QChar *key = sql.constData();
    const auto found = m_statementsSeen.constFind(key);
    if (found != m_statementsSeen.cend() && found->text.size() == sql.size()) {
        // A text kept here holds its characters; one whose characters it
        // does not own (a literal, raw data) is compared whole.
        const bool owned = found->text.data_ptr().isMutable();
        if (owned || std::equal(key, key + sql.size(), found->text.constData()))
            return found->namesTaskTable;
    }
    constexpr qsizetype kMostStatementsSeen = 256;
    if (m_statementsSeen.size() >= kMostStatementsSeen)
        m_statementsSeen.clear();
    const bool names = containsWord(sql, QLatin1String("WordProc"));
    m_statementsSeen.insert(key, StatementSeen{sql, names});
    return names;
}

void RollupMemory::waitThroughRuns(bool waiting)
{
    m_waitThroughRuns += waiting ? 1 : -1;
    Q_ASSERT(m_waitThroughRuns >= 0);
}

std::optional<db::Value> RollupMemory::waitingFieldAtRow(qint64 rowNumber, const QString &field)
{
    if (m_pending.empty() || m_closeUp || !m_valid || !m_rollup)
        return std::nullopt;
    const int index = m_indexOfRow.value(rowNumber, -1);
    const int column = columnOfField(field);
    if (index < 0 || column < 0 || !m_pending.count(index))
        return std::nullopt;
    const TaskPrices &task = std::as_const(*m_rollup).task(index);
    if (const WrittenFields *held = heldFields(task.code))
        for (const auto &[name, value] : *held)
            if (name.compare(field, Qt::CaseInsensitive) == 0)
                return value;
    return taskFieldValueAt(task, column);
}

bool RollupMemory::mustFlushBefore(const QString &sql)
{
    if (!m_lines.empty()) {
        if (m_lines.mustFlushBefore(sql))
            return true;
        if (!m_closeUp && m_pending.empty() && m_held.empty())
            return false;
    }
    if (m_closeUp && m_readingBesideWaiting && m_pending.empty() && m_held.empty()
        && QStringView(sql).trimmed().startsWith(u"SELECT", Qt::CaseInsensitive))
        return false;
    if (m_closeUp || (m_pending.empty() && m_held.empty()))
        return true;
    // Most statements (those of the minute lines) do not name the table: no
    // other table sees its records.
    if (!namesTaskTable(sql))
        return false;
    const bool select = QStringView(sql).trimmed().startsWith(u"SELECT", Qt::CaseInsensitive);
    // The roll-up's own records wait for any statement of the table, but a
    // read of named fields past them, which takes them from waitingFields().
    if (!m_pending.empty())
        return !(select && m_readingPastHeld && !sql.contains(QLatin1Char('*')));
    if (select && m_readingPastHeld)
        return false;
    if (!select || sql.contains(QLatin1Char('*')))
        return true;
    for (const QString &field : m_heldFieldNames)
        if (containsWord(sql, QLatin1String(field.toLatin1())))
            return true;
    return false;
}

bool RollupMemory::mustFlushBeforeStep(db::TransactionStep step, int level)
{
    if (!m_lines.empty()) {
        if (m_lines.mustFlushBeforeStep(step, level))
            return true;
        if (!m_closeUp && m_pending.empty() && m_held.empty())
            return false;
    }
    if (m_closeUp)
        return true;
    if (m_pending.empty() && m_held.empty())
        return true;
    // The roll-up's own records are written before any step (an undo point
    // among them), but those kept before a calculation's run, which wait
    // through the run's level.
    if (!m_pending.empty() && !(m_waitThroughRuns > 0 && m_pendingLevel < level))
        return true;
    switch (step) {
    case db::TransactionStep::Begin:
        break;
    case db::TransactionStep::Commit:
        for (HeldWrite &held : m_held)
            held.level = std::min(held.level, level - 1);
        break;
    case db::TransactionStep::Rollback: {
        std::vector<HeldWrite> kept;
        for (HeldWrite &held : m_held)
            if (held.level < level)
                kept.push_back(std::move(held));
        m_held.clear();
        m_heldCodes.clear();
        m_heldFieldNames.clear();
        for (HeldWrite &held : kept) {
            m_heldCodes.add(held.code);
            for (const auto &field : held.fields)
                if (!m_heldFieldNames.contains(field.first))
                    m_heldFieldNames << field.first;
            m_held.push_back(std::move(held));
        }
        break;
    }
    }
    return false;
}

bool RollupMemory::tasksWhileRecordsWait(std::vector<ScreenTask> &tasks) const
{
    tasks.clear();
    if (m_pending.empty() || m_closeUp || !m_valid || !m_rollup)
        return false;
    bool screenFieldsHeld = false;
    for (const HeldWrite &held : m_held)
        for (const auto &written : held.fields) {
            if (written.first.compare(QLatin1String("WPRIndex"), Qt::CaseInsensitive) == 0
                || written.first.compare(QLatin1String("WPRPosOnScreen"), Qt::CaseInsensitive) == 0)
                return false;
            screenFieldsHeld = screenFieldsHeld
                               || written.first.compare(QLatin1String("WPRInternalQuantity"), Qt::CaseInsensitive) == 0
                               || written.first.compare(QLatin1String("WPRDataIsWrong"), Qt::CaseInsensitive) == 0;
        }
    const std::vector<TaskPrices> &all = m_rollup->tasks();
    tasks.reserve(all.size());
    for (const TaskPrices &task : all)
        tasks.push_back({task.code, task.position, task.internalQuantity, task.dataIsWrong});
    const auto applyHeld = [](ScreenTask &screen, const WrittenFields &held) {
        for (const auto &[field, value] : held) {
            if (field.compare(QLatin1String("WPRInternalQuantity"), Qt::CaseInsensitive) == 0)
                screen.internalQuantity = value.isNull() ? 0 : value.toDouble();
            else if (field.compare(QLatin1String("WPRDataIsWrong"), Qt::CaseInsensitive) == 0)
                screen.dataIsWrong = !value.isNull() && value.toDouble() != 0;
        }
    };
    // The held writes are of records the roll-up holds at the indexes of
    // the file's, in their order mostly: each is looked for after the last
    // instead of every task looking for its write. One found elsewhere, or
    // nowhere, has every task look for its write.
    bool found = all.size() == m_written.tasks.size();
    for (size_t k = 0, index = size_t(-1); screenFieldsHeld && found && k < m_held.size(); ++k) {
        const HeldWrite &held = m_held[k];
        index = size_t(indexOfHeld(k, int(index)));
        found = index < all.size() && all[index].code == held.code;
        if (found)
            applyHeld(tasks[index], held.fields);
    }
    if (screenFieldsHeld && !found)
        for (size_t k = 0; k < all.size(); ++k) {
            tasks[k].internalQuantity = all[k].internalQuantity;
            tasks[k].dataIsWrong = all[k].dataIsWrong;
            if (const WrittenFields *held = heldFields(all[k].code))
                applyHeld(tasks[k], *held);
        }
    // The tasks stand in code order, which is mostly the screen's: they are
    // sorted only when it is not, which spares a long estimate's list a
    // second copy of itself.
    const auto byPosition = [](const ScreenTask &a, const ScreenTask &b) { return a.position < b.position; };
    if (!std::is_sorted(tasks.begin(), tasks.end(), byPosition))
        std::stable_sort(tasks.begin(), tasks.end(), byPosition);
    return true;
}

int RollupMemory::indexOfCode(const QString &code) const
{
    const auto at = std::lower_bound(m_written.tasks.begin(), m_written.tasks.end(), code,
                                     [](const TaskPrices &task, const QString &wanted) {
                                         return text::compareText(task.code, wanted) < 0;
                                     });
    return at != m_written.tasks.end() && at->code == code ? int(at - m_written.tasks.begin()) : -1;
}

int RollupMemory::indexOfHeld(size_t k, int before) const
{
    // The code held before is the code of the task found last.
    const QString &code = m_held[k].code;
    const int next =
        indexNextTo(m_written.tasks, code, before, k > 0 ? QStringView(m_held[k - 1].code) : QStringView());
    return next >= 0 ? next : indexOfCode(code);
}

bool RollupMemory::takeHeld()
{
    std::vector<int> indexes;
    indexes.reserve(m_held.size());
    int index = -1;
    for (size_t k = 0; k < m_held.size(); ++k) {
        index = indexOfHeld(k, index);
        if (index < 0)
            return false;
        indexes.push_back(index);
    }
    // A calculation holds the same few fields for every record, named by the
    // same texts: each name's column is kept by the name's characters.
    struct KnownColumn
    {
        const QChar *name;
        qsizetype size;
        int column;
    };
    std::array<KnownColumn, 8> known{};
    size_t knownCount = 0;
    const auto columnOf = [&](const QString &field) {
        for (size_t k = 0; k < knownCount; ++k)
            if (known[k].name == field.constData() && known[k].size == field.size())
                return known[k].column;
        const int column = columnOfField(field);
        if (knownCount < known.size())
            known[knownCount++] = KnownColumn{field.constData(), field.size(), column};
        return column;
    };
    for (size_t k = 0; k < m_held.size(); ++k) {
        const int index = indexes[k];
        TaskPrices &task = m_rollup->task(index);
        // The records come in the order of their tasks, mostly: each is put after the last.
        std::vector<int> &always = m_alwaysWritten.try_emplace(m_alwaysWritten.end(), index)->second;
        for (const auto &[field, value] : m_held[k].fields) {
            const int column = columnOf(field);
            readTaskFieldAt(task, column, value);
            const auto at = std::lower_bound(always.begin(), always.end(), column);
            if (at == always.end() || *at != column)
                always.insert(at, column);
        }
        m_pending.insert(index);
    }
    m_held.clear();
    m_heldCodes.clear();
    m_heldFieldNames.clear();
    return true;
}

void RollupMemory::writeHeld(db::Database &database)
{
    if (m_held.empty())
        return;
    const std::vector<HeldWrite> held = std::move(m_held);
    m_held.clear();
    m_heldCodes.clear();
    m_heldFieldNames.clear();
    for (const HeldWrite &write : held) {
        QStringList assignments;
        db::Params params;
        for (const auto &[field, value] : write.fields) {
            assignments << field + QStringLiteral(" = ?");
            params << value;
        }
        params << write.code;
        database.execute(QStringLiteral("UPDATE WordProc SET %1 WHERE WPRIndex = ?").arg(assignments.join(u", ")),
                         params);
        if (!m_valid)
            continue;
        const int index = indexOfCode(write.code);
        if (index < 0) {
            m_valid = false;
            continue;
        }
        for (const auto &[field, value] : write.fields) {
            readTaskField(m_written.tasks[size_t(index)], field, value);
            readTaskField(m_rollup->task(index), field, value);
        }
    }
}

bool RollupMemory::followWritesOfOthers(db::Database &database, const std::vector<qint64> &updatedRows)
{
    std::vector<qint64> others;
    return takeToldWrites(updatedRows, others) && (others.empty() || readAgain(database, others));
}

bool RollupMemory::storedFieldsKnown(db::Database &database)
{
    if (!m_valid || m_priming || m_closeUp || !m_rollup)
        return false;
    // The reads below see the file, as those of rollup() do.
    readWithFlag(m_readingPastHeld, [&] {
        const db::RowChanges changes = database.takeRowChanges(kTaskTable);
        // What rollup() would read again is read by it: the memory no longer
        // tells the file.
        if (changes.unknown) {
            m_valid = false;
            return;
        }
        const std::vector<qint64> updated = updatesOfReadFields(changes);
        if (!updated.empty()) {
            // The run that follows is no roll-up of one changed task.
            m_rollup->forgetLastRun();
            if (!followWritesOfOthers(database, updated))
                m_valid = false;
        }
    });
    m_told.clear();
    return m_valid;
}

bool RollupMemory::storedFieldsAtRow(qint64 rowNumber, int position, StoredTaskFields &fields) const
{
    const auto found = m_indexOfRow.constFind(rowNumber);
    if (found == m_indexOfRow.cend())
        return false;
    // The memory in step with the file (storedFieldsKnown) holds the record's
    // code as the file does: a write of it is read again, and a new code
    // makes the memory read the whole table.
    const TaskPrices &task = m_written.tasks[size_t(found.value())];
    if (task.stored.odd || task.position != position)
        return false;
    fields.code = task.code;
    const auto number = [](const std::optional<double> &stored) { return stored ? db::Value(*stored) : db::Value(); };
    const auto text = [](const QString &stored) { return stored.isNull() ? db::Value() : db::Value(stored); };
    fields.unitIsNull = task.stored.unitIsNull;
    fields.quantityIsNull = !task.quantity.has_value();
    fields.dataIsWrong = number(task.stored.dataIsWrong);
    fields.costFromMinute = number(task.stored.prDataFromMinute);
    fields.pvFromMinute = number(task.stored.pvFromMinute);
    fields.totalPVFromMinute = number(task.stored.totalPVFromMinute);
    fields.bordText01 = text(task.bordText01);
    fields.bordText02 = text(task.bordText02);
    return true;
}

void RollupMemory::recordWritten(const QString &code, const WrittenFields &fields)
{
    ToldWrites &told = m_told[code];
    ++told.count;
    told.fields.insert(told.fields.end(), fields.begin(), fields.end());
}

bool RollupMemory::takeToldWrites(const std::vector<qint64> &changedRows, std::vector<qint64> &others)
{
    if (!m_pending.empty() || m_withKindCosts)
        return false;
    if (m_told.isEmpty()) {
        others = changedRows;
        return true;
    }
    // The layer lists a row once per statement that updated it.
    std::vector<qint64> rows = changedRows;
    std::sort(rows.begin(), rows.end());
    for (size_t first = 0, end = 0; first < rows.size(); first = end) {
        const qint64 row = rows[first];
        end = first + 1;
        while (end < rows.size() && rows[end] == row)
            ++end;
        const int count = int(end - first);
        const auto found = m_indexOfRow.constFind(row);
        const auto told = found == m_indexOfRow.cend()
                              ? m_told.cend()
                              : m_told.constFind(m_written.tasks[size_t(found.value())].code);
        if (told == m_told.cend() || told->count != count) {
            others.push_back(row);
            continue;
        }
        const int index = found.value();
        TaskPrices &task = m_written.tasks[size_t(index)];
        // A field the memory does not hold (the unit, the kind costs) is not read either.
        if (m_rollup->holdsOwnersCopy(index)) {
            // The roll-up's task is still the record as the memory holds it:
            // the told fields are written into both alike, instead of the
            // whole record being assigned to it (two tasks' lines read and
            // one written for each of a long estimate's records).
            bool mayHoldNaN = false;
            for (const auto &[field, value] : told->fields)
                mayHoldNaN = mayHoldNaN || std::isnan(value.toDouble());
            TaskPrices &rolledUp = m_rollup->ownersCopyToWrite(index, mayHoldNaN);
            for (const auto &[field, value] : told->fields) {
                readTaskField(task, field, value);
                readTaskField(rolledUp, field, value);
            }
            continue;
        }
        for (const auto &[field, value] : told->fields)
            readTaskField(task, field, value);
        m_rollup->assignTask(index, task);
    }
    return true;
}

void RollupMemory::prepareStructuralChange(db::Database &database)
{
    m_preparedForChange = false;
    m_told.clear();
    if (!m_valid)
        return;
    database.flushDeferredWrites();
    flush(database);
    const db::RowChanges changes = database.takeRowChanges(kTaskTable);
    if (!m_valid || changes.unknown) {
        m_valid = false;
        return;
    }
    const std::vector<qint64> updated = updatesOfReadFields(changes);
    if (!updated.empty() && !readAgain(database, updated)) {
        m_valid = false;
        return;
    }
    m_preparedForChange = true;
}

void RollupMemory::rebuildFromWritten()
{
    m_rollup = std::make_unique<PriceRollup>(m_written.tasks, m_written.kindCosts);
    m_indexOfRow.clear();
    m_indexOfRow.reserve(int(m_written.rowNumbers.size()));
    for (size_t index = 0; index < m_written.rowNumbers.size(); ++index)
        m_indexOfRow.insert(m_written.rowNumbers[index], int(index));
}

namespace {

// The place of the first task whose code is not before `code`.
std::vector<TaskPrices>::iterator firstNotBefore(std::vector<TaskPrices>::iterator from,
                                                 std::vector<TaskPrices>::iterator to, const QString &code)
{
    return std::lower_bound(from, to, code, [](const TaskPrices &task, const QString &wanted) {
        return text::compareText(task.code, wanted) < 0;
    });
}

} // namespace

void RollupMemory::followChanged(const std::vector<int> &changed)
{
    // Without the kind costs, which the roll-up holds without a way in, the
    // roll-up takes the records in place: after the change it holds what
    // the memory holds, as one made anew from them would.
    if (m_withKindCosts) {
        rebuildFromWritten();
        return;
    }
    for (int index : changed)
        m_rollup->task(index) = m_written.tasks[size_t(index)];
    // A task the file holds otherwise than the last run left it: the next
    // run walks the whole tree.
    if (!changed.empty())
        m_rollup->forgetLastRun();
    // Every task of the roll-up now equals its record, but one holding a
    // NaN, which equals nothing (a changed one: the comparison found it).
    restartChangeJournal(changed);
}

void RollupMemory::restartChangeJournal(const std::vector<int> &mayHoldNaN)
{
    // The next structural change compares only the tasks that hold a NaN
    // and those changed from here on.
    m_rollup->clearChangeJournal();
    for (int index : mayHoldNaN) {
        const TaskPrices &task = std::as_const(*m_rollup).task(index);
        if (!(task == task))
            m_rollup->task(index); // handed out writable: noted as changed
    }
}

void RollupMemory::startChangeJournal()
{
    // Without the kind costs the roll-up is made of copies of the records:
    // each equals its record, but one holding a NaN.
    if (m_withKindCosts)
        return;
    std::vector<int> all(m_written.tasks.size());
    for (size_t index = 0; index < all.size(); ++index)
        all[index] = int(index);
    restartChangeJournal(all);
}

void RollupMemory::tasksRemoved(db::Database &database, const QString &rootCode, int first, int count)
{
    // The change's own row changes (deletions, which the layer cannot list).
    database.takeRowChanges(kTaskTable);
    m_told.clear();
    const bool prepared = std::exchange(m_preparedForChange, false);
    if (!m_valid || !prepared || !m_pending.empty() || m_rollup->taskCount() != int(m_written.tasks.size())) {
        m_valid = false;
        return;
    }
    // The branch stands together in code order; it must be the positions
    // the caller names, or the memory no longer knows what the table holds.
    std::vector<TaskPrices> &tasks = m_written.tasks;
    const auto branch = firstNotBefore(tasks.begin(), tasks.end(), rootCode);
    const auto branchEnd = firstNotBefore(branch, tasks.end(), descendantsUpperBound(rootCode));
    const int at = int(branch - tasks.begin());
    if (int(branchEnd - branch) != count) {
        m_valid = false;
        return;
    }
    const auto inBranch = [&](int position) { return position >= first && position < first + count; };
    for (int index = 0; index < int(tasks.size()); ++index) {
        const bool ofBranch = index >= at && index < at + count;
        if (inBranch(tasks[size_t(index)].position) != ofBranch) {
            m_valid = false;
            return;
        }
    }
    // The tasks that stay close up on both sides; where they differ, by
    // their indexes after the branch (the erase below changes neither side
    // of a task that stays). Only the tasks the roll-up noted as changed
    // since the last comparison can differ: every other one was found equal
    // to its record then, and the records change only with the roll-up's.
    for (TaskPrices &task : tasks)
        if (task.position >= first + count)
            task.position -= count;
    m_rollup->shiftPositions(first + count, -count);
    std::vector<int> changed;
    if (!m_withKindCosts)
        for (int index : m_rollup->tasksChangedSinceCleared())
            if ((index < at || index >= at + count)
                && !(std::as_const(*m_rollup).task(index) == tasks[size_t(index)]))
                changed.push_back(index < at ? index : index - count);
    for (int index = at; index < at + count; ++index)
        m_indexOfRow.remove(m_written.rowNumbers[size_t(index)]);
    for (auto it = m_indexOfRow.begin(); it != m_indexOfRow.end(); ++it)
        if (it.value() >= at + count)
            it.value() -= count;
    tasks.erase(branch, branchEnd);
    m_written.rowNumbers.erase(m_written.rowNumbers.begin() + at, m_written.rowNumbers.begin() + at + count);
    if (m_withKindCosts)
        m_written.kindCosts.erase(m_written.kindCosts.begin() + at, m_written.kindCosts.begin() + at + count);
    m_rollup->eraseTasks(at, count);
    followChanged(changed);
}

void RollupMemory::tasksInserted(db::Database &database, int first, int count)
{
    database.takeRowChanges(kTaskTable);
    m_told.clear();
    const bool prepared = std::exchange(m_preparedForChange, false);
    if (!m_valid || !prepared || !m_pending.empty() || m_rollup->taskCount() != int(m_written.tasks.size())) {
        m_valid = false;
        return;
    }
    // The pasted records stand where they belong, whatever renumbering waits.
    TaskPricesTable added;
    readBesideWaitingPositions([&] { added = readTaskPricesAt(database, m_withKindCosts, first, count); });
    // The reads above were ours.
    database.takeRowChanges(kTaskTable);
    if (int(added.tasks.size()) != count) {
        m_valid = false;
        return;
    }
    // The branch's codes are new and share its root's pairs: they stand
    // together in code order, where the first of them belongs.
    std::vector<TaskPrices> &tasks = m_written.tasks;
    const auto at = firstNotBefore(tasks.begin(), tasks.end(), added.tasks.front().code);
    const size_t index = size_t(at - tasks.begin());
    if (index < tasks.size() && text::compareText(tasks[index].code, added.tasks.back().code) <= 0) {
        m_valid = false;
        return;
    }
    // The tasks already there move down on both sides; where they differ,
    // by their indexes after the insertion (which changes neither side of
    // them). Only the tasks the roll-up noted as changed since the last
    // comparison can differ, as for a branch taken out.
    for (TaskPrices &task : tasks)
        if (task.position >= first)
            task.position += count;
    m_rollup->shiftPositions(first, count);
    std::vector<int> changed;
    if (!m_withKindCosts)
        for (int k : m_rollup->tasksChangedSinceCleared())
            if (!(std::as_const(*m_rollup).task(k) == tasks[size_t(k)]))
                changed.push_back(k < int(index) ? k : k + count);
    for (auto it = m_indexOfRow.begin(); it != m_indexOfRow.end(); ++it)
        if (it.value() >= int(index))
            it.value() += count;
    for (int k = 0; k < count; ++k)
        m_indexOfRow.insert(added.rowNumbers[size_t(k)], int(index) + k);
    m_rollup->insertTasks(int(index), added.tasks, m_withKindCosts ? added.kindCosts : std::vector<TaskKindCosts>());
    tasks.insert(tasks.begin() + std::ptrdiff_t(index), std::make_move_iterator(added.tasks.begin()),
                 std::make_move_iterator(added.tasks.end()));
    m_written.rowNumbers.insert(m_written.rowNumbers.begin() + std::ptrdiff_t(index), added.rowNumbers.begin(),
                                added.rowNumbers.end());
    if (m_withKindCosts)
        m_written.kindCosts.insert(m_written.kindCosts.begin() + std::ptrdiff_t(index), added.kindCosts.begin(),
                                   added.kindCosts.end());
    // The tasks put in, as the roll-up took them, with their records.
    if (!m_withKindCosts)
        for (int k = int(index); k < int(index) + count; ++k)
            if (!(std::as_const(*m_rollup).task(k) == tasks[size_t(k)]))
                changed.push_back(k);
    std::sort(changed.begin(), changed.end());
    followChanged(changed);
}

void RollupMemory::readAll(db::Database &database, bool withKindCosts)
{
    // What waits is written first: the file must hold it before it is read
    // (the writes held for the run are given to it after, by rollup()).
    if (!m_pending.empty())
        database.flushDeferredWrites();
    if (!m_pending.empty())
        flush(database);
    m_valid = false;
    m_written = readTaskPrices(database, withKindCosts);
    m_withKindCosts = withKindCosts;
    m_rollup = std::make_unique<PriceRollup>(m_written.tasks, m_written.kindCosts);
    startChangeJournal();
    m_indexOfRow.clear();
    m_indexOfRow.reserve(int(m_written.rowNumbers.size()));
    for (size_t index = 0; index < m_written.rowNumbers.size(); ++index)
        m_indexOfRow.insert(m_written.rowNumbers[index], int(index));
    // The reads above were ours.
    database.takeRowChanges(kTaskTable);
    m_told.clear();
    m_valid = true;
}

void RollupMemory::startPriming(db::Database &database, std::size_t expectedRecords)
{
    m_priming.reset();
    if (!nothingWaits())
        database.flushDeferredWrites();
    if (!nothingWaits())
        return;
    // What the memory held is replaced by the walk's records, or read again.
    m_valid = false;
    database.takeRowChanges(kTaskTable);
    m_priming.emplace();
    // The records of a large estimate take several megabytes: room made for
    // them at once spares the copies each doubling would make of what was
    // read, long out of the caches by then.
    m_priming->tasks.reserve(expectedRecords);
    m_priming->rowNumbers.reserve(expectedRecords);
}

void RollupMemory::primeRecord(const db::Recordset &records)
{
    if (!m_priming || m_priming->failed)
        return;
    TaskPrices task;
    qint64 rowNumber = 0;
    if (!m_priming->reader.read(records, task, rowNumber)) {
        m_priming->failed = true;
        return;
    }
    m_priming->tasks.push_back(std::move(task));
    m_priming->rowNumbers.push_back(rowNumber);
}

void RollupMemory::primedRecordWritten(qint64 rowNumber, const WrittenFields &fields)
{
    if (m_priming && !m_priming->failed)
        m_priming->written.emplace_back(rowNumber, fields);
}

void RollupMemory::finishPriming(db::Database &database)
{
    if (!m_priming)
        return;
    Priming priming = std::move(*m_priming);
    m_priming.reset();
    // Any write of the table since the walk began but the walk's own told
    // writes (the file no longer holds what was read), or a row read twice:
    // the next run reads the table.
    const db::RowChanges changes = database.takeRowChanges(kTaskTable);
    if (priming.failed || changes.unknown || !nothingWaits())
        return;
    std::vector<qint64> told;
    told.reserve(priming.written.size());
    for (const auto &write : priming.written)
        told.push_back(write.first);
    std::vector<qint64> updated = changes.updatedRows;
    std::sort(told.begin(), told.end());
    std::sort(updated.begin(), updated.end());
    if (told != updated)
        return;
    std::vector<qint64> rows = priming.rowNumbers;
    std::sort(rows.begin(), rows.end());
    if (std::adjacent_find(rows.begin(), rows.end()) != rows.end())
        return;
    if (!priming.written.empty()) {
        QHash<qint64, size_t> read;
        read.reserve(qsizetype(priming.rowNumbers.size()));
        for (size_t k = 0; k < priming.rowNumbers.size(); ++k)
            read.insert(priming.rowNumbers[k], k);
        for (const auto &[row, fields] : priming.written) {
            const auto found = read.constFind(row);
            if (found == read.cend())
                return;
            for (const auto &[field, value] : fields)
                readTaskField(priming.tasks[found.value()], field, value);
        }
    }
    m_written = taskPricesInCodeOrder(std::move(priming.tasks), std::move(priming.rowNumbers));
    m_withKindCosts = false;
    m_preparedForChange = false;
    m_told.clear();
    m_alwaysWritten.clear();
    rebuildFromWritten();
    startChangeJournal();
    m_valid = true;
}

bool RollupMemory::readAgain(db::Database &database, const std::vector<qint64> &changedRows)
{
    // Another writer changed these records: none of them can wait to be
    // written, since its write flushed what waited. The kind costs live
    // inside the roll-up: a change of them is read with the whole table.
    if (!m_pending.empty() || m_withKindCosts)
        return false;
    std::vector<qint64> rowNumbers = changedRows;
    std::sort(rowNumbers.begin(), rowNumbers.end());
    rowNumbers.erase(std::unique(rowNumbers.begin(), rowNumbers.end()), rowNumbers.end());
    // Past a few records, one read of them all is quicker than one read each
    // (after a calculation, which writes every leaf).
    if (rowNumbers.size() > kMostRecordsReadAgain)
        return false;
    for (qint64 rowNumber : rowNumbers) {
        TaskPrices task;
        TaskKindCosts unused;
        if (!readTaskRecord(database, rowNumber, false, task, unused))
            return false;
        const auto found = m_indexOfRow.constFind(rowNumber);
        if (found == m_indexOfRow.cend()) {
            // A record outside the tree stays outside it.
            if (isTreeTaskCode(task.code))
                return false;
            continue;
        }
        const size_t index = size_t(found.value());
        // A new code or position changes the order of the tasks.
        if (task.code != m_written.tasks[index].code || task.position != m_written.tasks[index].position)
            return false;
        m_rollup->task(int(index)) = task;
        m_written.tasks[index] = std::move(task);
    }
    return true;
}

void RollupMemory::keepRunResults(db::Database &database, const std::vector<int> &changed)
{
    // The records that wait belong to one transaction level.
    const int level = database.transactionLevel();
    if (!m_pending.empty() && !changed.empty() && level != m_pendingLevel) {
        database.flushDeferredWrites();
        if (!m_pending.empty())
            flush(database);
    }
    if (m_pending.empty())
        m_pendingLevel = level;
    m_pending.insert(changed.begin(), changed.end());
    if (m_pending.empty())
        return;
    if (!m_deferring || !database.hasDeferredWrites()) {
        flush(database);
    } else if (m_closeUp && m_held.empty() && m_pending.size() <= kMostRecordsBesideCloseUp) {
        // The roll-up after a deletion changes the few tasks above the
        // branch, the very ones the window reads next: written now, beside
        // the renumbering (they are rewritten by row number), they leave
        // those reads nothing to wait for.
        database.writeBesideDeferredWrites([this](db::Database &besides) { writeRecords(besides, false); });
    } else {
        database.writesDeferred();
    }
}

std::vector<TaskKindCosts> RollupMemory::kindCostsOfRollup() const
{
    std::vector<TaskKindCosts> costs;
    if (m_withKindCosts) {
        costs.reserve(size_t(m_rollup->taskCount()));
        for (int i = 0; i < m_rollup->taskCount(); ++i)
            costs.push_back(m_rollup->kindCosts(i));
    }
    return costs;
}

bool RollupMemory::mayLookBeforeFlush(const QString &table)
{
    return m_closeUp && m_held.empty() && table.compare(kTaskTable, Qt::CaseInsensitive) == 0;
}

bool RollupMemory::rowUnaffected(const QString &table, const QString &index, const db::Params &keys)
{
    if (!mayLookBeforeFlush(table) || keys.size() < 2 || (!m_pending.empty() && !m_valid))
        return false;
    // The two indexes of the table hold the code and the position, in either order.
    int code = -1, position = -1;
    if (index.compare(QLatin1String("ScreenIndex"), Qt::CaseInsensitive) == 0)
        position = 0, code = 1;
    else if (index.compare(QLatin1String("MasterIndex"), Qt::CaseInsensitive) == 0)
        code = 0, position = 1;
    else
        return false;
    // A parked record is no record of the tree until it comes back.
    if (keys[position].isNull() || keys[position].toInt() > m_closeUp->last || keys[position].toInt() < 0)
        return false;
    return m_pending.empty() || !m_pending.count(indexOfCode(keys[code].toString()));
}

void RollupMemory::closeUpPositionsLater(db::Database &database, int last, int count)
{
    if (!m_deferring || !database.hasDeferredWrites()) {
        writeCloseUp(database, {last, count});
        return;
    }
    // One close-up waits at a time.
    if (m_closeUp)
        database.flushDeferredWrites();
    if (m_closeUp)
        writeCloseUp(database, *std::exchange(m_closeUp, std::nullopt));
    m_closeUp = CloseUp{last, count};
    database.writesDeferred();
}

void RollupMemory::openUpPositionsLater(db::Database &database, int first, int count)
{
    const CloseUp openUp{first + count - 1, -count, count};
    if (!m_deferring || !database.hasDeferredWrites()) {
        writeCloseUp(database, openUp);
        return;
    }
    // One renumbering waits at a time (the parking ran after the last one).
    if (m_closeUp)
        database.flushDeferredWrites();
    if (m_closeUp)
        writeCloseUp(database, *std::exchange(m_closeUp, std::nullopt));
    m_closeUp = openUp;
    database.writesDeferred();
}

void RollupMemory::readBesideWaitingPositions(const std::function<void()> &read)
{
    readWithFlag(m_readingBesideWaiting, read);
}

void RollupMemory::writeCloseUp(db::Database &database, const CloseUp &closeUp)
{
    closeUpTaskPositions(database, closeUp.last, closeUp.count);
    if (closeUp.parked > 0) {
        // A parked position -1 - p comes back as p + parked (p from
        // last + 1 - parked to last), where the tasks after it were.
        const int first = closeUp.last + 1 - closeUp.parked;
        database.execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = ? - 1 - WPRPosOnScreen "
                                        "WHERE WPRPosOnScreen >= ? AND WPRPosOnScreen <= ?"),
                         {closeUp.parked, -1 - closeUp.last, -1 - first});
    }
}

void closeUpTaskPositions(db::Database &database, int last, int count)
{
    database.execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = WPRPosOnScreen - ? "
                                    "WHERE WPRPosOnScreen > ? AND WPRPosOnScreen < ?"),
                     {count, last, kFirstBufferedPosition});
}

bool mayParkTaskPositions(db::Database &database, int first, int count)
{
    bool taken = true;
    database.readRows(QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRPosOnScreen >= ? AND WPRPosOnScreen < 0"),
                      {-first - count}, [&taken](const db::RowValues &row) { taken = row.value(0).toInt() > 0; });
    return !taken;
}

void parkTaskPositions(db::Database &database, int first, int count)
{
    database.execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = -1 - WPRPosOnScreen "
                                    "WHERE WPRPosOnScreen >= ? AND WPRPosOnScreen < ?"),
                     {first, first + count});
}

void openUpTaskPositions(db::Database &database, int first, int count)
{
    database.execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = WPRPosOnScreen + ? "
                                    "WHERE WPRPosOnScreen >= ? AND WPRPosOnScreen < ?"),
                     {count, first, kFirstBufferedPosition});
}

void RollupMemory::flush(db::Database &database)
{
    m_lines.write(database);
    writeRecords(database, true);
}

bool RollupMemory::mayWriteTable(const QString &table) const
{
    // The line writes count for the line table when they are told of.
    const auto named = [&table](QStringView name) {
        return table.size() == name.size() && table.compare(name, Qt::CaseInsensitive) == 0;
    };
    if (m_lines.announcing())
        return named(u"Minute");
    return named(kTaskTable);
}

void RollupMemory::writeRecords(db::Database &database, bool withCloseUp)
{
    if (m_pending.empty() && m_held.empty() && !(withCloseUp && m_closeUp))
        return;
    const std::vector<int> pending = m_pending.list();
    m_pending.clear();
    const std::map<int, std::vector<int>> alwaysWritten = std::move(m_alwaysWritten);
    m_alwaysWritten.clear();
    // Records changed by others since the last run are read again by the next one.
    const db::RowChanges before = database.takeRowChanges(kTaskTable);
    m_told.clear();
    try {
        // The positions first: the memory knows them closed up already.
        if (withCloseUp && m_closeUp)
            writeCloseUp(database, *std::exchange(m_closeUp, std::nullopt));
        if (!pending.empty()) {
            const std::vector<TaskKindCosts> kindCosts = kindCostsOfRollup();
            writeTaskPrices(database, m_written, m_rollup->tasks(), kindCosts, pending, alwaysWritten);
            const std::vector<int> none;
            for (int index : pending) {
                const TaskPrices &after = std::as_const(*m_rollup).task(index);
                const auto always = alwaysWritten.find(index);
                const TaskPrices::Stored stored = storedAfterWrite(
                    m_written.tasks[size_t(index)], after, always != alwaysWritten.end() ? always->second : none);
                TaskPrices &written = m_written.tasks[size_t(index)] = after;
                written.stored = stored;
                // The record now holds the task: it no longer differs from
                // it, unless it holds a NaN, which equals nothing.
                if (written == written)
                    m_rollup->taskCopied(index);
                if (m_withKindCosts)
                    m_written.kindCosts[size_t(index)] = kindCosts[size_t(index)];
            }
        }
        writeHeld(database);
    } catch (...) {
        // What the file holds is no longer known: the next run reads it all.
        m_valid = false;
        throw;
    }
    // The writes just made are the memory's own.
    database.takeRowChanges(kTaskTable);
    if (before.unknown || !updatesOfReadFields(before).empty())
        m_valid = false;
}

std::shared_ptr<RollupMemory> rollupMemory(EstimateContext &estimate)
{
    return memoryState(estimate).memory;
}

void installRollupMemory(EstimateContext &estimate)
{
    RollupMemoryState &state = memoryState(estimate);
    state.memory = std::make_shared<RollupMemory>(true);
    estimate.installDeferredWrites(state.memory);
}

namespace {

void runIdleFlush(EstimateContext &estimate)
{
    RollupMemoryState &state = memoryState(estimate);
    const std::function<void()> afterwards = std::exchange(state.afterIdleFlush, {});
    if (!estimate.databaseIsOpen())
        return;
    try {
        estimate.WPRObject().flushDeferredWrites();
        if (afterwards)
            afterwards();
    } catch (const db::Error &error) {
        // This estimate's write fails with its message; the program goes on.
        ReportOperationFailure(error.number(), error.description());
    }
}

} // namespace

void flushRollupMemoryWhenIdle(EstimateContext &estimate, std::function<void()> afterwards)
{
    memoryState(estimate).afterIdleFlush = std::move(afterwards);
    flushRollupMemoryWhenIdle(estimate);
}

void flushRollupMemoryWhenIdleThen(EstimateContext &estimate, std::function<void()> next)
{
    RollupMemoryState &state = memoryState(estimate);
    std::function<void()> first = std::move(state.afterIdleFlush);
    if (first)
        state.afterIdleFlush = [first = std::move(first), next = std::move(next)] {
            first();
            next();
        };
    else
        state.afterIdleFlush = std::move(next);
    flushRollupMemoryWhenIdle(estimate);
}

void flushRollupMemoryWhenIdle(EstimateContext &estimate)
{
    RollupMemoryState &state = memoryState(estimate);
    if (!state.idleFlush) {
        state.idleFlush = std::make_unique<QTimer>();
        state.idleFlush->setSingleShot(true);
        state.idleFlush->setInterval(0);
        // The timer lives in the estimate's own state: it never outlives it.
        QObject::connect(state.idleFlush.get(), &QTimer::timeout, [&estimate] {
            // A calculation's progress panels let the window's events
            // through: the records its roll-ups leave wait for its end, so
            // that the next roll-up of the calculation writes each once.
            const RecalcState &recalc = recalcState(estimate);
            RollupMemoryState &due = memoryState(estimate);
            if ((recalc.FromCalculGlobal == -1 || recalc.FromCalculPR == -1) && ++due.retries < kMostIdleFlushRetries) {
                due.idleFlush->start(kIdleFlushRetryMs);
                return;
            }
            due.retries = 0;
            runIdleFlush(estimate);
        });
    }
    state.retries = 0;
    state.idleFlush->start(0);
}

void computeQuotationWhenIdle(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.quotation();
    if (book.recalcLeftForLater())
        return;
    book.leaveRecalcForLater();
    if (book.recalcLeftForLater())
        flushRollupMemoryWhenIdleThen(estimate, [&estimate] {
            estimate.quotation().recalc();
            estimate.redrawQuotation();
        });
}

void flushRollupMemoryNow(EstimateContext &estimate)
{
    RollupMemoryState &state = memoryState(estimate);
    if (!state.idleFlush || !state.idleFlush->isActive())
        return;
    state.idleFlush->stop();
    runIdleFlush(estimate);
}

void stopIdleFlush(EstimateContext &estimate)
{
    RollupMemoryState &state = memoryState(estimate);
    if (state.idleFlush)
        state.idleFlush->stop();
    state.afterIdleFlush = {};
}

} // namespace kz
