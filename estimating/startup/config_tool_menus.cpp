#include "config_tool_menus.h"

#include "rorev.h"

#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/dbadmin/chooser_list.h"
#include "estimating/dbadmin/config_upgrade.h"
#include "platform/bar/command_bar.h"

namespace kz {

namespace {

bool isYes(const QString &text)
{
    return text.trimmed().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

} // namespace

void BuildConfigToolMenus(ROREV &main)
{
    bar::CommandBar &bar = main.commandBar().bar();
    const bar::Tool *access = bar.tool(QStringLiteral("ID_AccessData"));
    for (int row = 0; row < ConfigToolTable.size(); ++row) {
        const ConfigTool &tool = ConfigToolTable.at(row);
        if (tool.descriptionFile.isEmpty())
            continue;
        const QString fileName = FileNameOfPath(tool.descriptionFile);
        const IniFile config(configToolFilePath(fileName));
        if (!isYes(config.value(QStringLiteral("UPGRADE"), QStringLiteral("allowlocalupgrade")))
            && !isYes(config.value(QStringLiteral("UPGRADE"), QStringLiteral("allowremoteupgrade"))))
            continue;
        const QString id = QStringLiteral("ID_ConfigUpgrade%1").arg(row, 2, 10, QLatin1Char('0'));
        bar::Tool *entry = bar.tool(id) ? bar.tool(id) : bar.addTool(id, bar::ToolKind::Button);
        if (!entry)
            continue;
        const QString caption = tool.caption.trimmed().isEmpty() ? msg(4655)
                                                                  : msg(4655) + QStringLiteral(" - ") + tool.caption.trimmed();
        entry->setCaption(caption);
        entry->setToolTip(caption);
        if (access)
            entry->setPicture(access->picture());
        // In every data menu, after the discount manager.
        for (int n = 0; n < bar.toolCount(); ++n) {
            bar::Tool *menu = bar.toolAt(n);
            const QStringList entries = menu->menuEntries();
            const qsizetype at = entries.indexOf(QStringLiteral("ID_GestionRemises"));
            if (at >= 0 && !entries.contains(id))
                menu->insertMenuEntry(int(at) + 1, id);
        }
        commandRegistry().add(id, "XABTMNE", [fileName, &main] {
            commitOnlyInMinuteViews();
            RunConfigUpgradeCommand(fileName, &main);
        });
    }
}

} // namespace kz
