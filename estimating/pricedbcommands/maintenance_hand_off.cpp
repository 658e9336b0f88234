#include "maintenance_hand_off.h"

#include "common/folders.h"
#include "common/maintenance_hand_off_format.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "common/pricedb/database_prefixes.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/sys/processes.h"

#include <QFile>

namespace kz {

MaintenanceHandOff maintenanceHandOff(EstimateContext *estimate, int folderNumber)
{
    MaintenanceHandOff handOff;
    handOff.folderIndex = folderNumber;
    const EstimateRates *rates = estimate ? &estimateRates(*estimate) : nullptr;
    if (!rates)
        return handOff;
    for (size_t i = 0; i < 100; ++i) {
        handOff.currencyCodes[i] = rates->CurrencyCode[i];
        handOff.supplyKindNames[i] = rates->SupplyKindName[i];
        // Labour kind 0 is no kind: its line stays empty.
        handOff.labourKindNames[i] = i > 0 ? rates->HoursRateName[i] : QString();
    }
    handOff.masterMoney = estimate->window().MasterMoney;
    return handOff;
}

void StartDatabaseMaintenance()
{
    const QString path = maintenanceHandOffPath();
    if (!writeMaintenanceHandOff(path, maintenanceHandOff(activeEstimateContext(), PathIndex))) {
        showMessage(msg(3411) + QLatin1Char('\n') + path + msg(4950), MessageIcon::Exclamation);
        return;
    }
    const QString program = ProgramPath + QStringLiteral("kz6bases");
    if (QFile::exists(program)) {
        qint64 processId = 0;
        sys::startDetached({program}, ProgramPath, &processId);
    } else {
        showMessage(msg(4121) + QLatin1Char(' ') + program + QLatin1Char('\n') + msg(4937), MessageIcon::Exclamation);
    }
    WaitSeconds(1);
}

void registerDatabaseMaintenanceCommands()
{
    commandRegistry().add(QStringLiteral("ID_Conversionenbased'articles"), [] { StartDatabaseMaintenance(); });
}

} // namespace kz
