#include "rollup_memory.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/tasktree/task_codes.h"

#include <algorithm>

namespace kz {

namespace {

const QString kTaskTable = QStringLiteral("WordProc");
constexpr size_t kMostRecordsReadAgain = 200;

// The estimate's memory and the timer of its idle flush.
struct RollupMemoryState
{
    std::shared_ptr<RollupMemory> memory;
    std::unique_ptr<QTimer> idleFlush;
    std::function<void()> afterIdleFlush;
};

RollupMemoryState &memoryState(EstimateContext &estimate)
{
    return estimate.subsystemState<RollupMemoryState>();
}

} // namespace

RollupMemory::RollupMemory(bool deferring) : m_deferring(deferring) {}
RollupMemory::~RollupMemory() = default;

PriceRollup &RollupMemory::rollup(db::Database &database, bool withKindCosts)
{
    const db::RowChanges changes = database.takeRowChanges(kTaskTable);
    // The kind costs are read for selling-price modes 1 and 2 only, as a
    // run from the file reads them.
    if (!m_valid || changes.unknown || withKindCosts != m_withKindCosts) {
        readAll(database, withKindCosts);
    } else if (!changes.updatedRows.empty() && !readAgain(database, changes.updatedRows)) {
        readAll(database, withKindCosts);
    }
    return *m_rollup;
}

void RollupMemory::readAll(db::Database &database, bool withKindCosts)
{
    // What waits is written first: the file must hold it before it is read.
    database.flushDeferredWrites();
    if (!m_pending.empty())
        flush(database);
    m_valid = false;
    m_written = readTaskPrices(database, withKindCosts);
    m_withKindCosts = withKindCosts;
    m_rollup = std::make_unique<PriceRollup>(m_written.tasks, m_written.kindCosts);
    m_indexOfRow.clear();
    m_indexOfRow.reserve(int(m_written.rowNumbers.size()));
    for (size_t index = 0; index < m_written.rowNumbers.size(); ++index)
        m_indexOfRow.insert(m_written.rowNumbers[index], int(index));
    // The reads above were ours.
    database.takeRowChanges(kTaskTable);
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
    m_pending.insert(changed.begin(), changed.end());
    if (m_pending.empty())
        return;
    if (m_deferring && database.hasDeferredWrites())
        database.writesDeferred();
    else
        flush(database);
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

void RollupMemory::flush(db::Database &database)
{
    if (m_pending.empty())
        return;
    const std::vector<int> pending(m_pending.begin(), m_pending.end());
    m_pending.clear();
    // Records changed by others since the last run are read again by the next one.
    const db::RowChanges before = database.takeRowChanges(kTaskTable);
    const std::vector<TaskKindCosts> kindCosts = kindCostsOfRollup();
    try {
        writeTaskPrices(database, m_written, m_rollup->tasks(), kindCosts, pending);
    } catch (...) {
        // What the file holds is no longer known: the next run reads it all.
        m_valid = false;
        throw;
    }
    for (int index : pending) {
        m_written.tasks[size_t(index)] = m_rollup->task(index);
        if (m_withKindCosts)
            m_written.kindCosts[size_t(index)] = kindCosts[size_t(index)];
    }
    // The writes just made are the memory's own.
    database.takeRowChanges(kTaskTable);
    if (before.unknown || !before.updatedRows.empty())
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

void flushRollupMemoryWhenIdle(EstimateContext &estimate, std::function<void()> afterwards)
{
    RollupMemoryState &state = memoryState(estimate);
    state.afterIdleFlush = std::move(afterwards);
    if (!state.idleFlush) {
        state.idleFlush = std::make_unique<QTimer>();
        state.idleFlush->setSingleShot(true);
        state.idleFlush->setInterval(0);
        // The timer lives in the estimate's own state: it never outlives it.
        QObject::connect(state.idleFlush.get(), &QTimer::timeout, [&estimate] {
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
        });
    }
    state.idleFlush->start();
}

void stopIdleFlush(EstimateContext &estimate)
{
    RollupMemoryState &state = memoryState(estimate);
    if (state.idleFlush)
        state.idleFlush->stop();
    state.afterIdleFlush = {};
}

} // namespace kz
