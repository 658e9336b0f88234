/*
 * Turns the tree's selection into an open minute, rebuilds the window from the task table and
 * removes forced prices. OpenTask reads the selected task through Catalog_Click, settles on a task
 * without sub-tasks, closes the minute standing open and then opens the new one. Removing forced
 * bill prices ends in a rebuild of tree and sheet, whereas removing forced minutes marks the tasks
 * for recalculation and leaves the tree as it is.
 */
#include "tree_commands.h"

#include "estimating/tasktree/task_positions.h"
#include "tree_events.h"
#include "estimating/quotation/tree_sheet_sync.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/quotation/window_rebuild.h"
#include "estimating/quotation/quotation_build.h"
#include "estimating/quotation/task_prices_markers.h"
#include "estimating/quotation/task_record.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/recalc_state.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/tree/tree_model.h"

namespace kz {

namespace {

// Clears OpeningTask whatever way OpenTask ends.
class OpeningScope
{
public:
    // Not made for nesting: the end of an inner scope would clear the flag while the outer one
    // still runs.
    explicit OpeningScope(EstimateContext &estimate) : m_sync(treeSheetSync(estimate)) { m_sync.OpeningTask = true; }
    ~OpeningScope() { m_sync.OpeningTask = false; }

private:
    TreeSheetSync &m_sync;
};

bool selectedHasSubTasks(EstimateContext &estimate)
{
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node selected = catalog.selectedNode();
    return selected && catalog.childCount(selected) > 0;
}

// Falls back to `code` when the selection has no sub-tasks or no leaf is found, so the caller gets
// a task in either case.
QString firstLeafOfSelection(EstimateContext &estimate, const QString &code)
{
    if (!selectedHasSubTasks(estimate))
        return code;
    const QString leaf = MoveToAdjacentLeafTask(estimate);
    return leaf.isEmpty() ? code : leaf;
}

} // namespace

void OpenTask(EstimateContext &estimate)
{
    TaskRecordState &state = taskRecordState(estimate);
    if (!state.minute)
        return;
    OpeningScope opening(estimate);
    if (!SkipTreeClickOnOpen) {
        Catalog_Click(estimate);
        estimate.processEvents();
    }
    SkipTreeClickOnOpen = false;
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    // A recordset standing before its first or after its last row has no current record to read,
    // so it is put on the first task.
    if (tasks.eof() || tasks.bof())
        tasks.moveFirst();
    // Code and flag are copied before pending events run, because a handler may move this shared
    // recordset.
    QString code = tasks.value(u"WPRIndex").toString();
    const bool stale = tasks.value(u"WPRDataIsWrong").toBool();
    estimate.processEvents();
    QString &open = estimate.document().TaskCurrentlyOpen;
    // The minute is already open: it is brought to view without being closed and read again.
    if (!open.isEmpty() && open.compare(code, Qt::CaseInsensitive) == 0) {
        state.minute->showMinuteView();
        return;
    }
    if (open.isEmpty())
        treeEventState(estimate).HoverText.clear();
    code = firstLeafOfSelection(estimate, code);
    // With the placeholder there is no minute to close, so the new one is opened directly.
    if (!open.isEmpty() && open != QLatin1String(kNoMinuteOpenYet)) {
        state.minute->CloseTheTask(true, false, false);
        estimate.processEvents();
    }
    // Both codes are set before OpenQuotation, so whatever runs inside it already sees the new
    // task as the open one. `open` is a reference, so the assignment writes into the document.
    state.MinuteViewTaskCode = code;
    open = code;
    state.minute->OpenQuotation(code, stale);
    state.minute->showMinuteView();
}

void MnuEditItemOpenText_Click(EstimateContext &estimate)
{
    try {
        Catalog_Click(estimate);
    } catch (const db::Error &) {
    }
    estimate.processEvents();
}

bool RebuildWindowFromRecords(EstimateContext &estimate)
{
    // The tree comes first; when it fails, the sheet is left untouched.
    try {
        ReloadingTree(estimate);
    } catch (const TaskTreeError &error) {
        // The tree cannot hold the tasks: the command stops with its message.
        showMessage(error.message, MessageIcon::Critical, msg(2440));
        return false;
    }
    try {
        ReindexCurrentFile(estimate, true, false, true);
    } catch (const QuotationTemplateError &error) {
        // Without its template the sheet cannot be rebuilt; the records stand.
        estimate.window().RunningRecall = 0;
        showMessage(error.message, MessageIcon::Critical);
        return false;
    }
    return true;
}

void MnuSubEditItem_Click(EstimateContext &estimate, int Index)
{
    db::Database &database = estimate.WPRObject();
    const ForcedPricesRemoval removal = RemoveAllForcedPrices(Index, database, prompts());
    // Nothing was removed, so the estimate is not marked as needing a save.
    if (removal == ForcedPricesRemoval::Nothing)
        return;
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
    if (removal == ForcedPricesRemoval::TaskPrices) {
        // The selected task is read again before the rebuild, as its record may have just lost a
        // forced price.
        ReadInformation(estimate, false);
        RebuildWindowFromRecords(estimate);
        return;
    }
    // The forced minutes are gone: every task must be recalculated.
    MarkAllTasksForRecalc(estimate);
    SetGlobalPVIsWrong(estimate, true);
    recalcState(estimate).SharedFlagForcedMinute = 0;
    ReadInformation(estimate, false);
}

} // namespace kz
