#include "recalc_tool_commands.h"

#include "recalc_entry_points.h"

#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/estimate_context.h"

namespace kz {

void registerRecalcToolCommands(std::function<EstimateContext *()> activeEstimate)
{
    commandRegistry().add(QStringLiteral("ID_SommePR"), [activeEstimate] {
        const View view = WhereAmI();
        if (view != View::A && view != View::B)
            return;
        if (EstimateContext *estimate = activeEstimate())
            CalculPr(*estimate);
    });
}

} // namespace kz
