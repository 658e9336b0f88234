/*
 * Connects the command bar to the environment: the mode chooser, loading a full sheet, freezing
 * computed coefficients and the bill coefficients dialog. Handlers look up the active window or
 * estimate when they run and do nothing when there is none or the view does not fit. Changes are
 * made on the estimate first; the bar, the grid and the focus are then brought into line with it.
 */
#include "environment_commands.h"

#include "bill_coefficients_dialog.h"
#include "environment_structure_commands.h"
#include "environment_variables_dialog.h"
#include "poste.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/commandbar/view_tool_sets.h"
#include "estimating/environment/environment_mode_change.h"
#include "estimating/environment/environment_rate_sheets.h"
#include "estimating/environment/environment_storage.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/quotation/window_rebuild.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/bar/command_bar.h"
#include "platform/sheetview/sheet_view.h"

#include <algorithm>

namespace kz {

namespace {

bar::Tool *modeTool()
{
    bar::CommandBar *bar = mainCommandBar();
    return bar ? bar->tool(QStringLiteral("ID_Mode")) : nullptr;
}

// A choice in the mode chooser: the active estimate changes its mode, or
// the chooser shows the mode it kept.
void modeChosen()
{
    EstimateContext *estimate = activeEstimateContext();
    bar::Tool *tool = modeTool();
    if (!estimate || !tool)
        return;
    ECboModeCheck(*estimate, tool->listIndex());
    ShowModeInCommandBar(*estimate);
}

} // namespace

void FreezeCalculatedCoefficients(EstimateContext &estimate)
{
    // A save offered first when the last one is old: a failed save ends it.
    if (OfferSaveBeforeLongOperation(estimate)) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const QString question = msg(7577) + QStringLiteral("\r\n\r\n") + msg(7578) + QStringLiteral("\r\n\r\n") + msg(7579);
    if (showMessage(question, MessageIcon::Question, msg(7580), MessageButtons::YesNo, 2) != MessageAnswer::Yes) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    // A count of zero leaves the save mark and the window and document state alone. The check of
    // the automatic flag below runs in both cases.
    if (FreezeCoefficientFormulas(estimate) > 0) {
        estimate.SetNeedToSave();
        estimate.window().NeedEnvirRefresh = -1;
        estimate.document().UnloadIsOver = 0;
        estimate.document().RecordEnvironSheet = -1;
    }
    // The estimate's note of coefficients set by formulas follows, and with
    // it the tools of the view.
    EstimateOptions &options = estimate.document().options;
    const bool automatic = CoeffsAreAutoSet(estimate);
    // The option is stored as -1 or 0 and read as nonzero or zero. If it held -1 and no
    // coefficient is set by formula any more, it becomes 0 and the view's tools are applied again;
    // without a change the bar is not touched.
    if (automatic != (options.number(QStringLiteral("Coeffs_Are_AutoSet")) != 0)) {
        options.numbers[QStringLiteral("Coeffs_Are_AutoSet")] = automatic ? -1 : 0;
        if (bar::CommandBar *bar = mainCommandBar())
            ApplyViewToolSet(*bar, false);
    }
    // The estimate passed in need not belong to the active window, so the grid is refreshed only
    // when it does.
    if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()); window && &window->estimate() == &estimate)
        window->environmentView().refresh();
    estimate.GiveFocusTOActiveControl();
}

void ShowModeInCommandBar(EstimateContext &estimate)
{
    // The mode is held within the list: with three entries, a mode of 5 shows index 2. An empty
    // list is skipped, as its upper bound would be -1, below the lower one.
    if (bar::Tool *tool = modeTool(); tool && tool->listCount() > 0)
        tool->setListIndex(std::clamp(int(estimate.window().PVMode), 0, tool->listCount() - 1));
}

void registerEnvironmentCommands()
{
    registerEnvironmentVariableCommands();
    registerEnvironmentStructureCommands();
    comboChangeRegistry().add(QStringLiteral("ID_Mode"), &modeChosen);
    commandRegistry().add(QStringLiteral("ID_Chargerfeuillecomplète"), [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window || WhereAmI() != View::E)
            return;
        bool taken = false;
        {
            // The guard lasts for this block alone, so it is released before the sheet bar is
            // filled, the grid refreshed and the focus given back.
            const WindowsDisabledGuard disabled;
            taken = ELoadFullSheetMnu_Click(window->estimate());
            if (taken)
                ShowEnvironmentRateSheets(window->estimate());
        }
        // When nothing was loaded the sheet bar and the grid stay as they are, but the focus still
        // returns.
        if (taken) {
            window->FillTheSheetBar();
            window->environmentView().refresh();
        }
        window->estimate().GiveFocusTOActiveControl();
    });
    commandRegistry().add(QStringLiteral("ID_FreezeCalculatedCoefficients"), "E", [] {
        if (EstimateContext *estimate = activeEstimateContext(); estimate && WhereAmI() == View::E)
            FreezeCalculatedCoefficients(*estimate);
    });
    commandRegistry().add(QStringLiteral("ID_Coefficientsbordereau"), [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        const View view = WhereAmI();
        if (window && (view == View::A || view == View::B || view == View::E || view == View::M))
            Command2_Click(window->estimate(), window);
    });
}

} // namespace kz
