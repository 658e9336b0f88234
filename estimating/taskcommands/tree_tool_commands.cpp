#include "tree_tool_commands.h"

#include "task_clipboard.h"
#include "task_creation.h"
#include "task_deletion.h"
#include "tree_commands.h"

#include "estimating/quotation/bill_cell_commit.h"

#include "common/message_table.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"

#include <functional>

namespace kz {

namespace {

// While the estimate's structure is locked (copies of it are out with their
// owners), no task is created, deleted, cut or pasted from the bar: the
// warning says so.
bool structureLocked(EstimateContext &estimate)
{
    if (estimate.document().options.number(QStringLiteral("Lock_Structure")) == 0)
        return false;
    WarnStructureLocked();
    return true;
}

// A change of the tree's structure behind the window's wait panel, with the
// focus given back to the view afterwards.
void structureChange(int caption, std::initializer_list<View> views, TaskCreationOutcome (*command)(EstimateContext &))
{
    if (!viewIsOneOf(WhereAmI(), views))
        return;
    EstimateContext *estimate = activeEstimateContext();
    if (!estimate || structureLocked(*estimate))
        return;
    estimate->showProgress(msg(caption), QString());
    command(*estimate);
    estimate->showProgress(QString(), QString());
    estimate->GiveFocusTOActiveControl();
}

// A command of the quotation's views on the active estimate.
void inViews(std::initializer_list<View> views, const std::function<void(EstimateContext &)> &command)
{
    if (!viewIsOneOf(WhereAmI(), views))
        return;
    if (EstimateContext *estimate = activeEstimateContext())
        command(*estimate);
}

// The same for the commands that take tasks out of the tree or put them in.
void unlessLocked(std::initializer_list<View> views, const std::function<void(EstimateContext &)> &command)
{
    inViews(views, [command](EstimateContext &estimate) {
        if (!structureLocked(estimate))
            command(estimate);
    });
}

} // namespace

void registerTaskTreeToolCommands()
{
    CommandRegistry &registry = commandRegistry();
    registry.add(QStringLiteral("ID_Nouveauposte"), [] { structureChange(1863, {View::A, View::B, View::T}, &NewTask); });
    registry.add(QStringLiteral("ID_Nouveausous-poste"),
                 [] { structureChange(1864, {View::A, View::B}, &NewUnderTask); });
    registry.add(QStringLiteral("ID_Détruireposte"), [] { unlessLocked({View::A, View::B}, &KillTask); });
    registry.add(QStringLiteral("ID_Copierunposteouunebranche"), [] { inViews({View::A, View::B}, &CopyTheTask); });
    registry.add(QStringLiteral("ID_Couperunposteouunebranche"), [] { unlessLocked({View::A, View::B}, &CutTheTask); });
    registry.add(QStringLiteral("ID_Collerunposteouunebranche"), [] { unlessLocked({View::A, View::B}, &PasteTheTask); });
    registry.add(QStringLiteral("ID_Danslebordereau"),
                 [] { inViews({View::A, View::B}, [](EstimateContext &e) { MnuSubEditItem_Click(e, 0); }); });
    registry.add(QStringLiteral("ID_Danslesminutes"),
                 [] { inViews({View::A, View::B}, [](EstimateContext &e) { MnuSubEditItem_Click(e, 1); }); });
    registry.add(QStringLiteral("ID_EffacerTout"), [] { inViews({View::B}, &ClearAllData); });
}

} // namespace kz
