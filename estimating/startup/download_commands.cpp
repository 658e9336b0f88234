#include "download_commands.h"

#include "common/download_start.h"
#include "common/ui/connection_settings_dialog.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/interface_state.h"

namespace kz {

ProgramStarter &downloadProgramStarter()
{
    static ProgramStarter starter;
    return starter;
}

void StartInternetDownload()
{
    startDownloadProgram(downloadProgramStarter(), [](const std::function<void()> &start) {
        WindowsDisabledGuard disabled;
        start();
    });
}

void registerDownloadCommands(std::function<QWidget *()> mainWindow)
{
    commandRegistry().add(QStringLiteral("ID_AdressesWeb"), [mainWindow] {
        showConnectionSettings(ConnectionSettingsDialog::Caller::OtherProgram, mainWindow ? mainWindow() : nullptr);
    });
    commandRegistry().add(QStringLiteral("ID_UpdateBaseWeb"), [] { StartInternetDownload(); });
}

} // namespace kz
