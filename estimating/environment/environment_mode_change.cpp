/*
 * Carries an estimate from one selling-price mode to another in a fixed order: ask if formulas
 * would be lost, save the old mode's coefficients, record the new mode, then rewrite the sheets.
 * The busy flag in the window state keeps a second change from starting inside the first, and both
 * guards are released on every way out.
 */
#include "environment_mode_change.h"

#include "environment_modes.h"
#include "environment_rate_sheets.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/sheet/workbook.h"

#include <algorithm>

namespace kz {

bool ECboModeCheck(EstimateContext &estimate, int newMode)
{
    EstimateWindowState &w = estimate.window();
    estimate.SetNeedToSave();
    if (w.EnvironBusy == -1)
        return false;
    const WindowsDisabledGuard disabled;
    const FlagGuard busy(w.EnvironBusy);
    newMode = std::clamp(newMode, 0, 2);
    const int oldMode = std::clamp(int(w.PVMode), 0, 2);
    // Choosing the current mode counts as success and leaves the sheets untouched.
    if (newMode == oldMode)
        return true;
    sheet::Workbook &book = estimate.workbook(1);
    if (oldMode == 2 && coefficientsReadOtherSheets(book)) {
        MessageRequest request;
        request.text = msg(1093) + QStringLiteral("\r") + msg(6843) + msg(4026) + QStringLiteral("\r\r") + msg(2111);
        request.buttons = MessageButtons::YesNo;
        request.icon = MessageIcon::Question;
        request.defaultButton = 2;
        // "Non" keeps the mode, and with it the prices as they were.
        if (prompts().message(request) != MessageAnswer::Yes)
            return false;
    }
    SetGlobalPVIsWrong(estimate, true);
    // Must run with the old mode and before WritePVModeFormulas, which overwrites the very columns
    // saved here.
    CopyRateColumnsForPVMode(book, oldMode, true);
    w.PVMode = qint16(newMode);
    estimate.document().options.numbers.insert(QStringLiteral("Envir_Mode"), newMode);
    WritePVModeFormulas(book, newMode);
    estimate.document().RecordEnvironSheet = -1;
    w.NeedEnvirRefresh = -1;
    ShowEnvironmentRateSheets(estimate);
    return true;
}

} // namespace kz
