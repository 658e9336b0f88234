#include "tree_tool_commands.h"

#include "task_creation.h"

#include "common/message_table.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/estimate_context.h"

namespace kz {

namespace {

// A change of the tree's structure behind the window's wait panel, with the
// focus given back to the view afterwards.
void structureChange(int caption, std::initializer_list<View> views, TaskCreationOutcome (*command)(EstimateContext &))
{
    if (!viewIsOneOf(WhereAmI(), views))
        return;
    EstimateContext *estimate = activeEstimateContext();
    if (!estimate)
        return;
    estimate->showProgress(msg(caption), QString());
    command(*estimate);
    estimate->showProgress(QString(), QString());
    estimate->GiveFocusTOActiveControl();
}

} // namespace

void registerTaskTreeToolCommands()
{
    CommandRegistry &registry = commandRegistry();
    registry.add(QStringLiteral("ID_Nouveauposte"), [] { structureChange(1863, {View::A, View::B, View::T}, &NewTask); });
    registry.add(QStringLiteral("ID_Nouveausous-poste"),
                 [] { structureChange(1864, {View::A, View::B}, &NewUnderTask); });
}

} // namespace kz
