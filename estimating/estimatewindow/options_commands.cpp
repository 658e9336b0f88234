/*
 * Ties the option tools and the parameter loading tool to their dialogs. registerOptionCommands
 * fills the command registry, and its handlers look at the current view only when they run. With
 * an estimate window active they hand over to OptionMenu or MMnuVentilItem_Click, which give the
 * focus back once the dialog is done.
 */
#include "options_commands.h"

#include "poste.h"

#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/options/load_param_dialog.h"
#include "estimating/options/option_form.h"
#include "estimating/quotation/vat_rows.h"

namespace kz {

namespace {

struct OptionTool
{
    const char *id;
    int tab;
    bool withoutEstimate; // opens the machine tabs when no estimate window is open
};
// The tab is written out because it can differ from the row's place: no row opens tab 10, so the
// eleventh, ID_OPTMethod, opens tab 11.
constexpr OptionTool kOptionTools[] = {
    {"ID_OPTCalcs", 0, false},        {"ID_OPTColors", 1, false},  {"ID_OPTSafety", 2, true},
    {"ID_OPTRound", 3, false},        {"ID_OPTTree", 4, false},    {"ID_OPTData", 5, false},
    {"ID_OPTUpgrade", 6, true},       {"ID_OPTDirectory", 7, true}, {"ID_CallOffContracts", 8, true},
    {"ID_OPTEnv", 9, false},          {"ID_OPTMethod", 11, false},
};

// Null when the active window is absent or no Poste, so callers test the result.
Poste *activePoste()
{
    return dynamic_cast<Poste *>(activeEstimateWindow());
}

} // namespace

void OptionMenu(Poste &window, int tab)
{
    {
        // The inner block ends the guard before the focus call, as a disabled window cannot take
        // focus.
        const WindowsDisabledGuard disabled;
        OptionsRequest request;
        request.tab = tab;
        showOptionForm(&window.estimate(), request, &window);
    }
    window.GiveFocusTOActiveControl();
}

void MMnuVentilItem_Click(Poste &window, int index)
{
    if (index != 8)
        return;
    EstimateContext &estimate = window.estimate();
    {
        const WindowsDisabledGuard disabled;
        LoadParam dialog(estimate, &window);
        dialog.exec();
        bool shouldReindex = false;
        // The dialog's result is not read, so these steps also follow a cancel.
        CheckTVAAndEuro(estimate, shouldReindex);
        if (shouldReindex)
            window.ReindexCurrentFile(true, false, true);
        estimate.window().NeedEnvirRefresh = -1;
        if (isMinuteView(estimate.view()) && estimate.hooks().refreshMinute)
            estimate.hooks().refreshMinute(true);
    }
    window.GiveFocusTOActiveControl();
}

void registerOptionCommands()
{
    for (const OptionTool &tool : kOptionTools) {
        commandRegistry().add(QString::fromLatin1(tool.id), [tool] {
            if (WhereAmI() == View::None) {
                // Without an estimate, ID_OPTColors does nothing while ID_OPTSafety opens tab 2
                // with a null estimate.
                if (!tool.withoutEstimate)
                    return;
                OptionsRequest request;
                request.tab = tool.tab;
                const WindowsDisabledGuard disabled;
                showOptionForm(nullptr, request);
                return;
            }
            commitOnlyInMinuteViews();
            if (Poste *window = activePoste())
                OptionMenu(*window, tool.tab);
        });
    }
    // The accented id needs a UTF-16 literal; fromLatin1 suits only the plain ASCII ids above.
    commandRegistry().add(QStringLiteral("ID_Chargerparamètres"), [] {
        const View view = WhereAmI();
        if (view != View::A && view != View::B && view != View::M && view != View::E)
            return;
        if (view == View::M)
            commitOnlyInMinuteViews();
        if (Poste *window = activePoste())
            MMnuVentilItem_Click(*window, 8);
    });
}

} // namespace kz
