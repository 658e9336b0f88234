/*
 * Two adapters let the recalculation and the minute reach the rest of the estimate window through
 * the abstract RecalcNeighbours and MinuteNeighbours, and one function installs both for an
 * estimate. Many calls simply forward, with the estimate held by reference, to the quotation,
 * environment or minute code. Those about waiting or stored task records go to the estimate's
 * RollupMemory, which may not exist, so they have an answer for that case too. The minute's
 * adapter writes a task's totals into its record and then redraws its row in the tree sheet.
 */
#include "recalc_wiring.h"
#include "environment_display_panel.h"

#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/estimate_context.h"

#include "estimating/environment/environment_feed.h"
#include "estimating/environment/environment_rate_sheets.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_row_kinds.h"
#include "estimating/minute/minute_state.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/quotation/environment_coefficients.h"
#include "estimating/quotation/task_prices_from_minute.h"
#include "estimating/quotation/task_prices_markers.h"
#include "estimating/quotation/tree_cell_commit.h"
#include "estimating/quotation/tree_row_writer.h"
#include "estimating/recalc/recalc_state.h"
#include "estimating/quotation/rollup_memory.h"
#include "estimating/quotation/rollup_settings.h"
#include "common/user_prompts.h"

namespace kz {

namespace {

class RecalcNeighboursOfWindow : public RecalcNeighbours
{
public:
    explicit RecalcNeighboursOfWindow(EstimateContext &estimate) : m_estimate(estimate) {}
    // The run wrote task records itself: every row is drawn again.
    bool rollUpPrices() override { return rollUpWindowPrices(m_estimate, false, true); }
    void recallInternalQuantities() override { RecallWindowInternalQuantities(m_estimate); }
    void markAllTaskRecordsStale() override { WriteRecalcInAllWPRRecords(m_estimate); }
    // The first true makes the task stop being the open one; with false the totals are written
    // back but TaskCurrentlyOpen keeps its code.
    void closeOpenMinute() override { CloseTheTask(m_estimate, true, false); }
    void defineKindRowsOfAllTasks() override { DefineIfRowsShouldBeShown(m_estimate, false); }
    void recalculateOpenMinute() override { MinuteRecalcTask(m_estimate, true, false); }
    void feedEnvironment(bool LetSheetHidden, bool ToDisplayPVOnly) override
    {
        GetAllDataForEnvironnement(m_estimate, LetSheetHidden, ToDisplayPVOnly);
        FitEnvironmentTotals(m_estimate);
    }
    void takeEnvironmentRates() override { ShowEnvironmentRateSheets(m_estimate); }
    void writeCoefficientsIntoTree() override { WriteCoeffsOfMode(m_estimate); }
    bool checkEnvironmentTotals(double &gap) override { return CheckEnvironmentTotals(m_estimate, gap); }
    void takeSellingSnapshot() override { SetActivatedTimePV(m_estimate); }
    void taskRecordWritten(const QString &code, const TaskRecordFields &fields) override
    {
        if (const std::shared_ptr<RollupMemory> memory = rollupMemory(m_estimate))
            memory->recordWritten(code, fields);
    }
    // True means that the memory took the write over; without a memory the answer is false and the
    // write is not held.
    bool holdTaskRecordWrite(const QString &code, const TaskRecordFields &fields) override
    {
        const std::shared_ptr<RollupMemory> memory = rollupMemory(m_estimate);
        return memory && memory->holdRecordWrite(m_estimate.WPRObject(), code, fields);
    }
    // The pointer does not keep the memory alive: the local shared_ptr ends with the call, so the
    // result must not be kept beyond the life of the estimate's memory. Null means that line
    // writes are not deferred.
    HeldLineWrites *heldLineWrites() override
    {
        const std::shared_ptr<RollupMemory> memory = rollupMemory(m_estimate);
        return memory && memory->defersWrites(m_estimate.WPRObject()) ? &memory->lineWrites() : nullptr;
    }
    void writeHeldWritesWhenIdle() override { flushRollupMemoryWhenIdle(m_estimate); }
    std::shared_ptr<LinesReadAlong> linesReadAlong() override { return environmentLinesReadAlong(m_estimate); }
    // Without a memory no write can be waiting, so `read` runs directly; leaving out that branch
    // would skip the caller's reading altogether.
    void readTaskRecordsPastHeldWrites(const std::function<void()> &read) override
    {
        if (const std::shared_ptr<RollupMemory> memory = rollupMemory(m_estimate))
            memory->readPastHeldWrites(read);
        else
            read();
    }
    const TaskRecordFields *heldTaskRecordFields(const QString &code) override
    {
        const std::shared_ptr<RollupMemory> memory = rollupMemory(m_estimate);
        return memory ? memory->waitingFields(code) : nullptr;
    }
    void recordsWaitThroughRun(bool waiting) override
    {
        if (const std::shared_ptr<RollupMemory> memory = rollupMemory(m_estimate))
            memory->waitThroughRuns(waiting);
    }
    std::optional<db::Value> waitingTaskRecordField(qint64 rowNumber, const QString &field) override
    {
        const std::shared_ptr<RollupMemory> memory = rollupMemory(m_estimate);
        return memory ? memory->waitingFieldAtRow(rowNumber, field) : std::nullopt;
    }
    EstimateVariableList estimateVariables() override
    {
        return namedEnvironmentVariables(m_estimate);
    }
    // Must be asked before storedTaskFields, because it records which memory the walk will use.
    // m_memory is replaced even when there is no memory, so that a walk cannot go on with an
    // earlier one.
    bool storedTaskFieldsKnown() override
    {
        const std::shared_ptr<RollupMemory> memory = rollupMemory(m_estimate);
        m_memory = memory;
        return memory && memory->storedFieldsKnown(m_estimate.WPRObject());
    }
    // Locking the remembered pointer spares a lookup of the memory for each record. If the memory
    // has gone, or storedTaskFieldsKnown never found one, the answer is false.
    bool storedTaskFields(qint64 rowNumber, int position, StoredTaskFields &fields) override
    {
        const std::shared_ptr<RollupMemory> memory = m_memory.lock();
        return memory && memory->storedFieldsAtRow(rowNumber, position, fields);
    }

private:
    EstimateContext &m_estimate;
    // The memory storedTaskFieldsKnown asked, which the walk that follows asks for each record.
    std::weak_ptr<RollupMemory> m_memory;
};

class MinuteNeighboursOfWindow : public MinuteNeighbours
{
public:
    explicit MinuteNeighboursOfWindow(EstimateContext &estimate) : m_estimate(estimate) {}
    void writeTaskTotals(const QString &taskCode, double cost, bool &dataIsWrong) override
    {
        const MinuteTotalsWritten written =
            WriteValidDataInWPR(m_estimate.WPRObject(), taskCode, cost, dataIsWrong, m_estimate.window().EnvirWord,
                                m_estimate.document().MasterDoNotCalcTree == -1,
                                [this] { m_estimate.processEvents(); });
        // Warnings are shown before the result is tested, so those of a write that failed still
        // reach the user.
        showRollupMessages(written.warnings, prompts());
        if (!written.written || written.position < 0)
            return;
        // The flag is guarded until the method returns, which covers both the redrawing of the row
        // and the sharing of the price.
        const FlagGuard recall(m_estimate.window().RunningRecall);
        int billRow = 0;
        // Redrawing from the record also brings the task's link group number into the row, so it
        // comes before the new price is shown in the group.
        X_PullBasicDataInSheet1(m_estimate, treeSheetRowOfPosition(written.position), false, billRow, true);
        // The link group shows the new unit price until the next roll-up.
        showPriceInLinkGroup(m_estimate, treeSheetRowOfPosition(written.position), written.pricePerUnit);
    }

private:
    EstimateContext &m_estimate;
};

} // namespace

// Both objects keep a plain reference to `estimate`, so they must not be used after it is
// destroyed.
void installRecalcAndMinuteNeighbours(EstimateContext &estimate)
{
    installRecalcNeighbours(estimate, std::make_shared<RecalcNeighboursOfWindow>(estimate));
    installMinuteNeighbours(estimate, std::make_shared<MinuteNeighboursOfWindow>(estimate));
}

} // namespace kz
