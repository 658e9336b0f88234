#include "dbadmin_commands.h"

#include "common/pricedb/windows/prefix_dialog.h"

#include "estimating/commandbar/command_dispatcher.h"

namespace kz {

void registerDatabaseAdministrationCommands(std::function<QWidget *()> mainWindow)
{
    commandRegistry().add(QStringLiteral("ID_SetPrefix"), [mainWindow] { ShowPrefixes(mainWindow ? mainWindow() : nullptr); });
}

} // namespace kz
