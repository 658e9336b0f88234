#include "special_column_header_dialog.h"

#include "poste.h"

#include "common/message_table.h"
#include "common/ui/script_in_header.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/db/error.h"
#include "platform/sheetview/sheet_view.h"

namespace kz {

std::optional<SpecialColumnHeader> chooseSpecialColumnHeader(EstimateContext &estimate,
                                                             const SpecialColumnHeader &current)
{
    EstimateRates &rates = estimateRates(estimate);
    try {
        kindRatesOf(estimate); // the names as the tables hold them now
    } catch (const db::Error &) {
    }
    ScriptNames names;
    names.supplyKinds = rates.SupplyKindName;
    names.hoursRates = rates.HoursRateName;
    names.currencies = rates.CurrencyCode;
    // The bill's columns sum per task: no per-unit choice to show.
    ScriptInHeader dialog(names, current.caption, current.kinds, true, dynamic_cast<Poste *>(activeEstimateWindow()));
    dialog.exec();
    if (!dialog.answered())
        return std::nullopt;
    return SpecialColumnHeader{dialog.code(), dialog.script()};
}

void registerSpecialColumnCommands()
{
    auto activeColumn = [](Poste &window) { return window.quotationView().activeColumn(); };
    auto editHeader = [activeColumn](bool fromPopUp) {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window)
            return;
        EstimateContext &estimate = window->estimate();
        const HeaderDialog dialog = [&estimate](const SpecialColumnHeader &current) {
            return chooseSpecialColumnHeader(estimate, current);
        };
        // The pop-up of the caption rows is not there: both act on the active column.
        if (fromPopUp) {
            int column = activeColumn(*window);
            InsertSpecialCols(estimate, column, dialog);
        } else {
            AssignSpecCols(estimate, activeColumn(*window), dialog);
        }
        estimate.GiveFocusTOActiveControl();
    };
    commandRegistry().add(QStringLiteral("ID_Colonnesàdonnéesspécifiques"), "B", [editHeader] { editHeader(false); });
    commandRegistry().add(QStringLiteral("ID_SpecCols"), "B", [editHeader] { editHeader(true); });
    auto sums = [activeColumn] {
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            InsertSpecialFormulas(window->estimate(), activeColumn(*window));
    };
    commandRegistry().add(QStringLiteral("ID_FormulesSpécifiques"), "B", sums);
    commandRegistry().add(QStringLiteral("ID_SpecFormulas"), "B", sums);
}

} // namespace kz
