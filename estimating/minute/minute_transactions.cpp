#include "minute_transactions.h"

#include "minute_grid.h"
#include "minute_opening.h"
#include "minute_row_kinds.h"
#include "minute_state.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/estimate_context.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

// Commits every open level of the window's workspace.
void commitAll(db::Workspace &workspace)
{
    try {
        while (workspace.transactionLevel() > 0)
            workspace.commitTrans();
    } catch (const db::Error &) {
        // A workspace already closed has nothing to commit.
    }
}

void showUndoTool(MinuteState &state, bool enabled, const QString &commandText)
{
    state.undoToolEnabled = enabled;
    state.undoToolCaption = enabled ? msg(143) + QLatin1Char(' ') + commandText : msg(143);
    state.undoToolTooltip = enabled ? state.undoToolCaption : msg(988);
    // The bar's undo tool names the command an undo would take back.
    MainBarChanges changes;
    changes.setEnabled("ID_Annuler", enabled);
    changes.setCaption("ID_Annuler", state.undoToolCaption, state.undoToolTooltip);
}

// The task code of the first row of the grid that has one; empty when none.
QString firstTaskShown(const sheet::Workbook &book)
{
    const int last = book.maxRow(kMinuteSheet);
    for (int row = 1; row <= last; ++row) {
        const QString code = book.text(kMinuteSheet, row, 2);
        if (!code.isEmpty())
            return code;
    }
    return {};
}

void resetUndoPoint(MinuteState &state)
{
    state.MinuteTransOpen = 0;
    state.UndoTaskCode.clear();
    state.undoPlace = MinuteGridPlace{};
    state.undoCommandText.clear();
}

void beginUndoPoint(EstimateContext &estimate, const QString &MenuTextPassed)
{
    MinuteState &state = minuteState(estimate);
    try {
        estimate.MyWorkspace().beginTrans();
    } catch (const db::Error &) {
        showUndoTool(state, false, QString());
        resetUndoPoint(state);
        return;
    }
    showUndoTool(state, true, MenuTextPassed);
    state.MinuteTransOpen = -1;
    // The grid is bound from its first task: undo binds it from the same
    // one, so that the rows the place below names are the same rows again.
    state.UndoTaskCode = firstTaskShown(estimate.workbook(kMinuteWorkbook));
    if (state.UndoTaskCode.isEmpty())
        state.UndoTaskCode = estimate.document().TaskCurrentlyOpen;
    state.undoPlace = state.gridOnScreen ? state.gridOnScreen->gridPlace() : MinuteGridPlace{};
    state.undoCommandText = MenuTextPassed;
}

} // namespace

void CommitAndBeginTrans(EstimateContext &estimate, bool CloseAllTrans, const QString &MenuTextPassed)
{
    MinuteState &state = minuteState(estimate);
    db::Workspace &workspace = estimate.MyWorkspace();
    commitAll(workspace);
    const View view = estimate.view();
    if (view == View::None)
        return;
    if (view != View::M || CloseAllTrans) {
        if (view != View::M && state.MinuteTransOpen == -1) {
            MainBarChanges changes;
            changes.setShown("ID_Annuler", false);
        }
        showUndoTool(state, false, QString());
        resetUndoPoint(state);
        return;
    }
    beginUndoPoint(estimate, MenuTextPassed);
}

void OpenUndoPointInAnyView(EstimateContext &estimate, const QString &MenuTextPassed)
{
    commitAll(estimate.MyWorkspace());
    if (estimate.view() == View::None)
        return;
    if (estimate.view() != View::M) {
        // The other views' bars hide the undo tool: it shows while it has something to undo.
        MainBarChanges changes;
        changes.setShown("ID_Annuler", true);
    }
    beginUndoPoint(estimate, MenuTextPassed);
}

void RollBackTheTrans(EstimateContext &estimate)
{
    MinuteState &state = minuteState(estimate);
    if (state.MinuteTransOpen != -1)
        return;
    // Where the user was at the undo point, kept before anything the undo
    // runs can take another undo point.
    const QString undoTask = state.UndoTaskCode;
    const MinuteGridPlace undoPlace = state.undoPlace;
    // Undoing automatic modifications may change which kind rows are shown.
    const bool modificationsUndone = state.undoCommandText == msg(4737);
    // These commands change the lines of other tasks than the open one (the
    // last one carries a nomenclature line's values to its group), whose
    // records the rollback puts back behind the tree sheet's rows.
    const bool otherTasksUndone =
        modificationsUndone || state.undoCommandText == msg(5830) || state.undoCommandText == msg(5827);
    {
        const WindowsDisabledGuard disabled;
        db::Workspace &workspace = estimate.MyWorkspace();
        try {
            estimate.processEvents();
            workspace.rollback();
        } catch (const db::Error &) {
            // Nothing left to roll back: the undo point was already committed.
        }
        commitAll(workspace);
        showUndoTool(state, false, QString());
        if (estimate.view() != View::M) {
            MainBarChanges changes;
            changes.setShown("ID_Annuler", false);
        }
        state.MinuteTransOpen = 0;
        // The rollback may have removed or restored lines: the open task's
        // running totals are recomputed from what the lines hold now.
        state.MinuteInErrorCalc = -1;
        if (modificationsUndone && minuteGridState(estimate).ThereAreRowInColsShown == 0) {
            try {
                DefineIfRowsShouldBeShown(estimate, false);
            } catch (const db::Error &) {
                // The rows keep the roles they had.
            }
        }
        if (!estimate.document().TaskCurrentlyOpen.isEmpty())
            MinuteRecalcTask(estimate, false, false);
        if (otherTasksUndone)
            estimate.rollUpPrices(true);
        estimate.window().NeedEnvirRefresh = -1;
        // The grid shows the lines as the rollback left them, the user where he was.
        if (estimate.view() == View::M && state.gridOnScreen)
            state.gridOnScreen->reloadAt(undoTask, undoPlace);
    }
    estimate.GiveFocusTOActiveControl();
}

void UndoOutsideMinute(EstimateContext &estimate)
{
    if (minuteState(estimate).MinuteTransOpen == -1) {
        RollBackTheTrans(estimate);
        return;
    }
    showMessage(QStringLiteral("Il n'y a rien à annuler : dans cette vue, chaque modification est enregistrée "
                               "dans le devis dès qu'elle est faite. L'annulation porte sur les lignes des "
                               "minutes et sur les modifications automatiques."),
                MessageIcon::Information);
    estimate.GiveFocusTOActiveControl();
}

void CommitUndoPointOutsideMinute(EstimateContext &estimate)
{
    if (!isMinuteView(estimate.view()) && minuteState(estimate).MinuteTransOpen == -1)
        CommitAndBeginTrans(estimate, true, QString());
}

} // namespace kz
