#include "window_hooks.h"

#include "grid_drops.h"
#include "minute_menu_commands.h"
#include "minute_view.h"
#include "poste.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "estimating/articles/line_source.h"
#include "estimating/articles/transfer_buffer.h"
#include "estimating/commandbar/view_tool_sets.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/article_insertion.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_state.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/quotation/quotation_settings.h"
#include "platform/db/database.h"
#include "platform/sheet/page_setup.h"
#include "platform/sheetview/sheet_view.h"

namespace kz {

namespace {

Poste *activePoste()
{
    return dynamic_cast<Poste *>(activeEstimateWindow());
}

// The minute grid of the window: its frozen columns and the display switches
// of its state.
void completeMinuteInputs(Poste &window, ToolSetInputs &in)
{
    const MinuteGridState &grid = minuteGridState(window.estimate());
    in.ShowMinGrid = grid.ShowMinGrid != 0;
    in.HideNonQtyRows = grid.HideNonQtyRows != 0;
    in.DisplayFullBord = grid.DisplayFullBord != 0;
    in.ThereAreRowInColsShown = grid.ThereAreRowInColsShown != 0;
    in.TheRowsAreShownGrouped = grid.TheRowsAreShownGrouped != 0;
    in.minuteFrozenColumns = window.minuteView().grid().display().frozenColumns;
}

// The inputs each owner holds: the quotation grid its grid lines and frozen
// rows, the minute grid its frozen columns and display switches, the
// quotation's settings the manual row heights, the shared settings the
// recording into the management register.
void completeToolSetInputs(ToolSetInputs &in)
{
    in.RecordToManagementOn = Settings.AutoRecordInManagement;
    // A recording moment above 2 is not one the settings know: recording on request.
    in.RecordToManagementMode = Settings.AutoRecordMoment > 2 ? 0 : Settings.AutoRecordMoment;
    Poste *window = activePoste();
    if (!window)
        return;
    in.SetRowManual = quotationSettings(window->estimate()).SetRowManual != 0;
    const sheet::SheetDisplay display = window->quotationView().display();
    in.quotationShowsGridLines = display.gridLines;
    in.quotationFrozenRows = display.frozenRows;
    completeMinuteInputs(*window, in);
}

// The articles of a browser's buffer into the active window: into its open
// minute at the cursor (or in place of the selected lines), behind one undo
// point, the task recalculated; or, while a drop on a task row of the
// quotation sheet runs, at the end of that task's minute.
bool transferArticlesIntoMinute(const MinuteTransfer &transfer)
{
    Poste *window = activePoste();
    if (!window)
        return false;
    EstimateContext &estimate = window->estimate();
    const bool fromBOQ = gridDropState(estimate).InsertingFromBOQ == -1;
    if (!fromBOQ && WhereAmI() != View::M)
        return false;
    if (!transfer.keepUndoPoint)
        CommitAndBeginTrans(estimate, false, msg(transfer.groupInserting ? 3248 : 3236));
    MinuteViewEditGrid grid(estimate, window->minuteView());
    ArticleInsertion insertion;
    insertion.FileOfBase = transfer.designation;
    insertion.FileHandlingData = transferBufferPath();
    insertion.LockTheConfig = transfer.lockTheConfig;
    insertion.InsertingFromBOQ = fromBOQ;
    insertion.GroupInserting = transfer.groupInserting;
    insertion.ReplaceTheCurrentSelection = transfer.replaceSelection && !fromBOQ;
    const int row = fromBOQ ? 0 : grid.activeRow(), column = fromBOQ ? 0 : grid.activeColumn();
    if (!MinuteInsertArticles(estimate, grid, insertion))
        return false;
    if (minuteState(estimate).MinuteInErrorCalc == -1)
        MinuteRecalcTask(estimate, false, false);
    if (!fromBOQ)
        grid.reloadAt(row, column, nullptr);
    return true;
}

// The source database and the article keys of the minute line under the
// cursor of the active window (view M, one row, an ordinary line).
std::optional<LineSource> cursorLineSource()
{
    Poste *window = activePoste();
    if (!window || WhereAmI() != View::M)
        return std::nullopt;
    sheet::SheetView &grid = window->minuteView().grid();
    const sheet::Area selection = grid.selection();
    if (selection.firstRow != selection.lastRow)
        return std::nullopt;
    EstimateContext &estimate = window->estimate();
    const MinuteLineKey key = lineKeyOfRow(estimate.workbook(kMinuteWorkbook), grid.activeRow());
    if (key.task.isEmpty() || key.line <= 0)
        return std::nullopt;
    db::Recordset line = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT DatabaseSource, Description, Reference, Familly, UserDefinedField, Supplier FROM Minute "
                       "WHERE TaskIndex = ? AND LineNumber = ?"),
        {key.task, key.line}, db::RecordsetType::Snapshot);
    if (line.eof())
        return std::nullopt;
    LineSource source;
    source.designation = line.value(0).isNull() ? QString() : line.value(0).toString().trimmed();
    for (int k = 0; k < 5; ++k)
        source.keys[size_t(k)] = line.value(k + 1).isNull() ? QString() : line.value(k + 1).toString().trimmed();
    return source;
}

} // namespace

void installWindowHooks()
{
    installMinuteTransfer(transferArticlesIntoMinute);
    installLineSourceFinder(cursorLineSource);
    ToolSetHooks &hooks = toolSetHooks();
    hooks.completeInputs = completeToolSetInputs;
    hooks.setWindowIcon = [](const QString &key) {
        if (Poste *window = activePoste())
            window->setViewIcon(key);
    };
    setHighlighterEnder([] {
        if (Poste *window = activePoste())
            window->restoreGridAfterHighlighter();
    });
}

} // namespace kz
