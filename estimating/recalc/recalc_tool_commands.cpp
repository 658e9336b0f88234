#include "recalc_tool_commands.h"

#include "recalc_entry_points.h"

#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/estimate_context.h"

namespace kz {

namespace {

// The calculation of a tool in the views that offer it (view M has its own
// rows, registered after these).
struct RecalcTool
{
    const char *tool;
    void (*calculation)(EstimateContext &);
};
constexpr RecalcTool kRecalcTools[] = {
    {"ID_Somme", &CalculPartiel},
    {"ID_SommePR", &CalculPr},
    {"ID_SommePRPV", &CalculGlobal},
    {"ID_SommePV", &CalculGlobal},
};

} // namespace

void registerRecalcToolCommands(std::function<EstimateContext *()> activeEstimate)
{
    for (const RecalcTool &tool : kRecalcTools) {
        commandRegistry().add(QString::fromLatin1(tool.tool), [activeEstimate, calculation = tool.calculation] {
            const View view = WhereAmI();
            if (view != View::A && view != View::B && view != View::E)
                return;
            if (EstimateContext *estimate = activeEstimate()) {
                calculation(*estimate);
                estimate->GiveFocusTOActiveControl();
            }
        });
    }
}

} // namespace kz
