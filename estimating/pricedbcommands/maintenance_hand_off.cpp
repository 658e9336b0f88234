#include "maintenance_hand_off.h"

#include "common/folders.h"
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
#include <QSaveFile>

namespace kz {

QStringList maintenanceHandOffLines(EstimateContext *estimate, int folderNumber)
{
    QStringList lines;
    lines << QStringLiteral(" %1").arg(folderNumber);
    const EstimateRates *rates = estimate ? &estimateRates(*estimate) : nullptr;
    for (int i = 0; i < 100; ++i)
        lines << (rates ? rates->CurrencyCode[size_t(i)] : QString()).leftJustified(3, QLatin1Char(' '), true);
    lines << (estimate ? estimate->window().MasterMoney : QString());
    for (int i = 0; i < 100; ++i)
        lines << (rates ? rates->SupplyKindName[size_t(i)] : QString());
    for (int i = 0; i < 100; ++i)
        lines << (rates && i > 0 ? rates->HoursRateName[size_t(i)] : QString());
    return lines;
}

void StartDatabaseMaintenance()
{
    const QString path = TempPath + QStringLiteral("BaseTemp.Tmp");
    QByteArray bytes;
    for (const QString &line : maintenanceHandOffLines(activeEstimateContext(), PathIndex))
        bytes += line.toUtf8() + "\r\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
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
