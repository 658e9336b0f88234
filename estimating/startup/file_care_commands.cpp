#include "file_care_commands.h"

#include "cache_dialogs.h"
#include "main_file_commands.h"
#include "rorev.h"

#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/documents/document_host.h"
#include "estimating/documents/estimate_copies.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimating/documents/file_repair.h"
#include "common/path_helpers.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/documents/window_file_names.h"

#include <QFileInfo>

#include <cmath>
#include <optional>

namespace kz {

namespace {

const QString kTwoLines = QStringLiteral("\r\n\r\n");

// Outside view X: where the open estimate is worked on and when the
// database browsers let their databases go.
void showPerformanceInformation()
{
    const int delay = Settings.BrowserIdleDelay;
    QString idle;
    if (delay == 0)
        idle = msg(756);
    else if (delay > 59)
        idle = QString::number(std::nearbyint(delay / 60.0), 'f', 0) + QLatin1Char(' ') + msg(4675);
    else
        idle = QString::number(delay) + QLatin1Char(' ') + msg(5919);
    const QString line = msg(3862) + QLatin1Char(' ') + idle;
    const int slot = CurrentWindowIndex;
    const QString shown = GetWindowFileName(slot);
    const QString working = slot >= 0 && slot <= EstimateWindows.upperBound() ? EstimateWindows[slot].WindowFilePath
                                                                              : QString();
    QStringList parts;
    if (shown.toUpper() != working.toUpper())
        parts = {msg(4133), working, shown, line, msg(6015)};
    else
        parts = {msg(4083), line, msg(6015)};
    showMessage(parts.join(kTwoLines), MessageIcon::Information, msg(3570));
}

// Deletes an estimate or database file the user chooses, after asking.
void DeleteEstimateOrBaseDialog()
{
    FileRequest request;
    request.title = msg(2156);
    request.filter = msg(2885);
    request.folder = !LastArchiveToolFile.isEmpty() ? FolderOfPath(LastArchiveToolFile) : estimateDialogFolder();
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    const QString path = chosen->trimmed();
    LastArchiveToolFile = path;
    // Never a file an open estimate holds, whatever its extension.
    if (fileHeldByAnEstimate(path)) {
        showMessage(msg(4121) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(2606) + kTwoLines + msg(2796),
                    MessageIcon::Critical);
        return;
    }
    if (showMessage(msg(2651) + QLatin1Char(' ') + path + QStringLiteral(" ?"), MessageIcon::Information, {},
                    MessageButtons::YesNo, 2) != MessageAnswer::Yes)
        return;
    if (removeEstimateDatabase(path) && !QFileInfo::exists(path))
        showMessage(msg(4121) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(777), MessageIcon::Information);
    else
        showMessage(msg(3434) + QLatin1Char(' ') + path + msg(559), MessageIcon::Critical);
}

std::optional<RepairOptions> chooseRepairOptions(ROREV &main)
{
    RepairMe dialog(&main);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return RepairOptions{dialog.dropQuotationSheet(), dialog.dropEnvironment(), dialog.exportEnvironment()};
}

} // namespace

constexpr int kMaintenanceWhileOpen = 2801, kMaintenanceTitle = 2189, kMaintenanceNotShipped = 8757;

void registerFileCareCommands(ROREV &main)
{
    // A minute being edited is committed before a file tool runs.
    CommandRegistry &tools = commandRegistry();
    tools.add(QStringLiteral("ID_Réparerundevisouunebase..."), [&main] {
        commitOnlyInMinuteViews();
        RepairCompactOrConvertFile(FileTool::Repair, [&main] { return chooseRepairOptions(main); });
    });
    tools.add(QStringLiteral("ID_Optimiserundevisouunebase..."), [] {
        commitOnlyInMinuteViews();
        RepairCompactOrConvertFile(FileTool::Compact, {});
    });
    tools.add(QStringLiteral("ID_KillDvOrBs"), [] { DeleteEstimateOrBaseDialog(); });
    // "Outils de compression": estimate databases chosen in the file dialog
    // archived beside themselves, or archives put back as databases.
    tools.add(QStringLiteral("ID_Compresserundevis"), &ZipEstimateByDialog);
    tools.add(QStringLiteral("ID_Décompresserundevis"), &UnzipEstimateByDialog);
    CommandRegistry &registry = commandRegistry();
    registry.add(QStringLiteral("ID_Recover"), [&main] {
        CacheContents dialog(&main);
        dialog.exec();
    });
    // The maintenance tools are a program of their own, which works on
    // estimates and databases no window holds: refused while one is open.
    registry.add(QStringLiteral("ID_MaintTools"), [] {
        if (WhereAmI() != View::None)
            showMessage(msg(kMaintenanceWhileOpen), MessageIcon::Exclamation, msg(kMaintenanceTitle));
        else
            showMessage(msg(kMaintenanceNotShipped), MessageIcon::Information, msg(kMaintenanceTitle));
    });
    registry.add(QStringLiteral("ID_Performances"), [&main] {
        if (WhereAmI() != View::None) {
            showPerformanceInformation();
            return;
        }
        AdvancedCache dialog(&main);
        dialog.exec();
    });
    documentHost().showRecoveryNotice = [&main] { showRecoveryNotice(&main); };
    documentHost().showTextConversion = [&main](const QString &progress) { showTextConversionProgress(&main, progress); };
}

} // namespace kz
