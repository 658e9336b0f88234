// The roll-up as the estimate window runs it after a commit: the estimate's
// settings taken from its options and the window, the records rolled up in
// the database, and the tree sheet redrawn from them.

#include "tree_cell_commit.h"
#include "quotation_settings.h"
#include "tree_cell_commit_p.h"

#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "rollup.h"
#include "rollup_memory.h"
#include "rollup_settings.h"
#include "task_prices_table.h"
#include "task_record.h"
#include "tree_row_writer.h"
#include "common/error_text.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/recalc_state.h"

#include <optional>

namespace kz {

namespace {

// The differences the last roll-up of the window could not compensate, or
// spread over its unforced tasks, so that the same one is reported once.
struct CompensationMemo
{
    std::optional<double> uncompensatedGap;
    std::optional<double> compensatedGap;
};

RollupSettings settingsOfWindow(EstimateContext &estimate)
{
    const EstimateWindowState &w = estimate.window();
    const QuotationSettings &qs = quotationSettings(estimate);
    const EstimateOptions &options = estimate.document().options;
    RollupSettings settings;
    settings.PVMode = w.PVMode;
    settings.EnvirWord = w.EnvirWord;
    settings.ArrondiWord = qs.ArrondiWord;
    settings.RoundedQtyInBordereau = qs.RoundedQtyInBordereau;
    settings.SharedRoundedMinute = int(options.number(QStringLiteral("Shared_Rounded_Minute")));
    settings.ProhibitsQtyDiffOne = options.number(QStringLiteral("ProhibitsQtyDiffOne")) != 0;
    settings.ForcedPriceHasToBeCompensated = options.number(QStringLiteral("FCATBCompensated")) != 0;
    // The per-kind coefficients are options of the estimate, loaded with it;
    // the margin rate of mode 0 comes from the environment workbook.
    const EstimateRates &slot = estimateRates(estimate);
    settings.CoeffMajor = slot.CoeffMajor;
    for (size_t kind = 0; kind < settings.TimeKindCoeff.size(); ++kind) {
        settings.TimeKindCoeff[kind] = slot.TimeKindCoeff[kind];
        settings.SupplyKindCoeff[kind] = slot.SupplyKindCoeff[kind];
    }
    return settings;
}

// Redraws the tree-sheet rows of the tasks at `positions` from their records.
void redrawTreeRows(EstimateContext &estimate, const std::vector<int> &positions)
{
    const FlagGuard recall(estimate.window().RunningRecall);
    const int lastRow = treeSheetRowOfPosition(estimate.Catalog().count() - 1);
    for (int position : positions) {
        const int row = treeSheetRowOfPosition(position);
        if (row < kFirstTaskRow || row > lastRow)
            continue;
        int billRow = 0;
        X_PullBasicDataInSheet1(estimate, row, false, billRow, true);
    }
}

// Redraws the rows of the tasks a roll-up changed from its results in
// memory; the rows the in-memory writer leaves to the whole writer are
// redrawn from their records.
void redrawRolledUpRows(EstimateContext &estimate, const std::vector<RolledUpTask> &changed)
{
    const FlagGuard recall(estimate.window().RunningRecall);
    const int lastRow = treeSheetRowOfPosition(estimate.Catalog().count() - 1);
    std::vector<int> fromRecords;
    for (const RolledUpTask &task : changed) {
        const int row = treeSheetRowOfPosition(task.after->position);
        if (row < kFirstTaskRow || row > lastRow)
            continue;
        if (!writeRolledUpPrices(estimate, row, task.before, *task.after, task.hasChildren, task.level))
            fromRecords.push_back(task.after->position);
    }
    redrawTreeRows(estimate, fromRecords);
}

// Every task's position, in screen order.
std::vector<int> everyPosition(EstimateContext &estimate)
{
    std::vector<int> every(size_t(std::max(0, estimate.Catalog().count())));
    for (size_t position = 0; position < every.size(); ++position)
        every[position] = int(position);
    return every;
}

// A run within a global or selling-price calculation knows it: the first
// recomputation of the internal quantities of the calculation marks the
// options, so an option's parent counts for nothing in the estimate's totals.
void takeCalculationFlags(const RecalcState &recalc, RollupRunState &state)
{
    state.FromCalculGlobal = recalc.FromCalculGlobal == -1;
    state.FromCalculPR = recalc.FromCalculPR == -1;
    state.SetOptionsOk = recalc.SetOptionsOk != 0;
}

// The roll-up and the redraw of the rows it changed; the current task is
// read into the window by the caller. With `computeLater` and automatic
// calculation on, the formulas fed by the rows are left for the caller's
// idle moment: the workbook computes any of them that is read before.
bool rollUpAndRedraw(EstimateContext &estimate, bool NoMessageAtAll, bool RedrawEveryRow, bool computeLater = false)
{
    EstimateWindowState &w = estimate.window();
    RecalcState &recalc = recalcState(estimate);
    // While the program itself loads or feeds the estimate, a run only redraws the tree sheet.
    if (estimate.document().MasterDoNotCalcTree == -1) {
        if (recalc.treeRedrawLeftToPass)
            recalc.treeRowsBehind = true;
        else
            redrawTreeRows(estimate, everyPosition(estimate));
        return false;
    }
    CompensationMemo &compensation = estimate.subsystemState<CompensationMemo>();
    RollupRunState state;
    state.NoMessageAtAll = NoMessageAtAll;
    state.InternalQTIsOk = w.InternalQTIsOk != 0;
    state.NoMoreMessage = recalc.NoMoreMessage != 0;
    state.uncompensatedGap = compensation.uncompensatedGap;
    state.compensatedGap = compensation.compensatedGap;
    takeCalculationFlags(recalc, state);
    // The roll-up knows the tasks it changed: only their records are written
    // and their rows redrawn. The window's memory keeps the records between
    // runs and writes them when the database is next used; without one they
    // are written at once, in one transaction.
    const std::shared_ptr<RollupMemory> memory = rollupMemory(estimate);
    Q_ASSERT_X(memory, "rollUpWindowPrices", "no roll-up memory: the window's composition installs it");
    RollupMemory writesAtOnce(false);
    std::optional<db::TransactionGuard> transaction;
    if (!memory)
        transaction.emplace(estimate.MyWorkspace());
    std::vector<RolledUpTask> changed;
    std::vector<QuantityRewrite> quantities;
    // Every row is redrawn from the run's results in memory; the record
    // writer redraws only the rows the in-memory writer leaves to it.
    const RollupResult result =
        rollUpEstimateDatabase(estimate.WPRObject(), memory ? *memory : writesAtOnce, settingsOfWindow(estimate),
                               state, &changed, &quantities, RedrawEveryRow);
    w.InternalQTIsOk = state.InternalQTIsOk ? -1 : 0;
    recalc.SetOptionsOk = state.SetOptionsOk ? -1 : 0;
    // Within a global or selling-price calculation, one report of a failure.
    const bool withinCalculation = recalc.FromCalculGlobal == -1 || recalc.FromCalculPR == -1;
    if (state.NoMoreMessage || (withinCalculation && result.failureReported))
        recalc.NoMoreMessage = -1;
    compensation.uncompensatedGap = state.uncompensatedGap;
    compensation.compensatedGap = state.compensatedGap;
    // The estimate's computed totals, before rounding and compensation, are
    // kept with its options.
    EstimateOptions &options = estimate.document().options;
    options.numbers.insert(QStringLiteral("MainUnforcedPrice"), result.MainUnforcedSellingDevisPrice);
    options.numbers.insert(QStringLiteral("MainUnforcedPR"), result.MainUnforcedPRDevisPrice);
    redrawRolledUpRows(estimate, changed);
    if (RedrawEveryRow)
        recalc.treeRowsBehind = false;
    if (transaction)
        transaction->commit();
    // Quantities the run put in shape are shown as stored.
    sheet::Workbook &book = estimate.quotation();
    for (const QuantityRewrite &rewrite : quantities)
        book.setNumber(kTreeSheet, treeSheetRowOfPosition(rewrite.position), TreeColumn::Quantity, rewrite.quantity);
    SetGlobalPVIsWrong(estimate, result.sellingPricesOutOfDate);
    const bool sheetsReplaced = estimate.subsystemState<SheetsReplacedAfterRollUp>().pending;
    if (withinCalculation) {
        // A calculation's roll-up changes tens of thousands of cells, and the
        // formulas they feed (the parents' sums, the bill's references) all
        // change with them: they are computed on the window's next idle
        // moment, after the calculation; a cell read or painted before is
        // computed as it is read, and a save computes everything first.
        computeQuotationWhenIdle(estimate);
    } else if ((!computeLater && !sheetsReplaced) || !book.autoRecalc()) {
        book.recalc();
    }
    // The grid shows the new prices (or their "#N/A"), not the ones it last painted.
    estimate.redrawQuotation();
    // The run left out what NoMessageAtAll suppresses.
    showRollupMessages(result.messages, prompts());
    return result.MsgErrorDisp;
}

} // namespace

namespace {

// The roll-up and the redraw, then the current task read into the window.
bool rollUpRedrawAndRead(EstimateContext &estimate, bool NoMessageAtAll, bool RedrawEveryRow, bool computeLater)
{
    // The roll-ups a pass's steps start leave the rows to the pass's own
    // roll-up, which reads the current task after it.
    const bool leftToPass =
        estimate.document().MasterDoNotCalcTree == -1 && recalcState(estimate).treeRedrawLeftToPass;
    const bool MsgErrorDisp = rollUpAndRedraw(estimate, NoMessageAtAll, RedrawEveryRow, computeLater);
    if (leftToPass)
        return MsgErrorDisp;
    // A calculation's roll-up rewrites most records: they are written on the
    // window's next idle moment (or before anything else reads the task
    // table), and the current task is read after them.
    const RecalcState &recalc = recalcState(estimate);
    const std::shared_ptr<RollupMemory> memory = rollupMemory(estimate);
    if ((recalc.FromCalculPR == -1 || recalc.FromCalculGlobal == -1) && memory && memory->hasPendingWrites()
        && memory->defersWrites(estimate.WPRObject()))
        flushRollupMemoryWhenIdleThen(estimate, [&estimate] { ReadInformation(estimate, false); });
    else
        ReadInformation(estimate, false);
    return MsgErrorDisp;
}

} // namespace

bool rollUpWindowPrices(EstimateContext &estimate, bool NoMessageAtAll, bool RedrawEveryRow)
{
    return rollUpRedrawAndRead(estimate, NoMessageAtAll, RedrawEveryRow, false);
}

bool rollUpWindowPricesAfterRowsMoved(EstimateContext &estimate)
{
    const bool MsgErrorDisp = rollUpRedrawAndRead(estimate, false, false, true);
    sheet::Workbook &book = estimate.quotation();
    if (book.autoRecalc())
        flushRollupMemoryWhenIdleThen(estimate, [&estimate] {
            estimate.quotation().recalc();
            estimate.redrawQuotation();
        });
    return MsgErrorDisp;
}

void RecallWindowInternalQuantities(EstimateContext &estimate, bool UpdateOptionsQuantities)
{
    EstimateWindowState &w = estimate.window();
    if (w.InternalQTIsOk != 0 && !UpdateOptionsQuantities)
        return;
    RecalcState &recalc = recalcState(estimate);
    RollupRunState state;
    state.InternalQTIsOk = w.InternalQTIsOk != 0;
    state.ThirdEnvirWordOptionQuantities = (w.ThirdEnvirWord & 0x800) != 0;
    state.NoMoreMessage = recalc.NoMoreMessage != 0;
    takeCalculationFlags(recalc, state);
    const std::shared_ptr<RollupMemory> memory = rollupMemory(estimate);
    Q_ASSERT_X(memory, "RecallWindowInternalQuantities", "no roll-up memory: the window's composition installs it");
    RollupMemory writesAtOnce(false);
    std::optional<db::TransactionGuard> transaction;
    if (!memory)
        transaction.emplace(estimate.MyWorkspace());
    std::vector<RolledUpTask> changed;
    const RollupResult result =
        recallEstimateInternalQuantities(estimate.WPRObject(), memory ? *memory : writesAtOnce,
                                         settingsOfWindow(estimate), state, UpdateOptionsQuantities, &changed);
    w.InternalQTIsOk = state.InternalQTIsOk ? -1 : 0;
    recalc.SetOptionsOk = state.SetOptionsOk ? -1 : 0;
    // Only a repaired link changes what a row shows (its group in column 47).
    std::vector<RolledUpTask> reshaped;
    for (RolledUpTask &task : changed)
        if (!sameRowShape(task.before, *task.after))
            reshaped.push_back(std::move(task));
    if (!reshaped.empty() && !(estimate.document().MasterDoNotCalcTree == -1 && recalc.treeRedrawLeftToPass))
        redrawRolledUpRows(estimate, reshaped);
    if (transaction)
        transaction->commit();
    showRollupMessages(result.messages, prompts());
}

void runDeferredRollUp(EstimateContext &estimate)
{
    quotationEditState(estimate).deferredRollUpDue = false;
    // A timer that outlived its estimate finds nothing to roll up.
    if (!estimate.databaseIsOpen())
        return;
    const qint16 running = estimate.window().RunningRecall;
    try {
        // A new estimate holds its root and one task: its first typed price
        // rolls up like any other, rather than leaving the selling prices
        // out of date until a third task exists.
        // The totals show at once. The records, the current task's reading
        // and the formulas fed by the redrawn rows (a forced price can move
        // every leaf's selling price, and the bill repeats them) follow on
        // the window's next idle moment; a formula read before is computed
        // when it is read.
        if (estimate.Catalog().count() > 0) {
            rollUpAndRedraw(estimate, false, false, true);
            flushRollupMemoryWhenIdle(estimate, [&estimate] {
                estimate.quotation().recalc();
                ReadInformation(estimate, false);
                estimate.redrawQuotation();
            });
        } else
            SetGlobalPVIsWrong(estimate, true);
    } catch (const db::Error &error) {
        // The records could not be written: this estimate's roll-up fails with
        // its message, the program and its other windows go on.
        estimate.window().RunningRecall = running;
        showMessage(msg(1229) + QStringLiteral("\r\n") + engineErrorText(error.number()), MessageIcon::Critical);
    }
}

} // namespace kz
