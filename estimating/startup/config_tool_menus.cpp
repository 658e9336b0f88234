#include "config_tool_menus.h"

#include "rorev.h"

#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/chooser_list.h"
#include "common/pricedb/windows/config_upgrade.h"
#include "estimating/estimatewindow/config_tool_run.h"
#include "platform/bar/command_bar.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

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
    // Entries of an earlier build go first.
    for (int n = 0; n < kConfigToolRows; ++n)
        for (const char *kind : {"ID_ConfigBranch", "ID_ConfigMenu", "ID_ConfigUpgrade"})
            bar.removeTool(QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(n, 2, 10, QLatin1Char('0')));
    const auto counter = [](const char *kind, int n) {
        return QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(n, 2, 10, QLatin1Char('0'));
    };
    // One sub-menu per maker (menuhandler), one entry per tool, one
    // upgrade entry per maker; the keys of all three in one list.
    QHash<QString, QString> branches; // menuhandler (upper case) -> its sub-menu
    QSet<QString> made;
    int branchCount = 0, menuCount = 0;
    for (int row = 0; row < ConfigToolTable.size(); ++row) {
        const ConfigTool &tool = ConfigToolTable.at(row);
        if (tool.descriptionFile.isEmpty())
            continue;
        const QString fileName = FileNameOfPath(tool.descriptionFile);
        const IniFile config(configToolFilePath(fileName));
        const QString program = config.value(QStringLiteral("INSTALL"), QStringLiteral("program")).trimmed();
        const QString handler = config.value(QStringLiteral("MENUS"), QStringLiteral("menuhandler")).trimmed();
        const QString shortcut = config.value(QStringLiteral("MENUS"), QStringLiteral("menushortcut")).trimmed();
        // The upgrade entry of the tool's price list (it needs no program
        // of the tool): in every data menu, after the discount manager, and
        // in the maker's sub-menu; one per maker.
        const bool upgrades = isYes(config.value(QStringLiteral("UPGRADE"), QStringLiteral("allowlocalupgrade")))
                              || isYes(config.value(QStringLiteral("UPGRADE"), QStringLiteral("allowremoteupgrade")));
        const QString upgradeKey = (handler + QStringLiteral("\\\\\\") + msg(4655)).toUpper();
        QString upgradeId;
        if (upgrades && (handler.isEmpty() || !made.contains(upgradeKey)) && made.size() < 60) {
            if (!handler.isEmpty())
                made.insert(upgradeKey);
            upgradeId = counter("ID_ConfigUpgrade", row);
            if (bar::Tool *entry = bar.addTool(upgradeId, bar::ToolKind::Button)) {
                const QString caption = tool.caption.trimmed().isEmpty() ? msg(4655)
                                                                          : msg(4655) + QStringLiteral(" - ") + tool.caption.trimmed();
                entry->setCaption(caption);
                entry->setToolTip(caption);
                if (access)
                    entry->setPicture(access->picture());
                for (int n = 0; n < bar.toolCount(); ++n) {
                    bar::Tool *menu = bar.toolAt(n);
                    const QStringList entries = menu->menuEntries();
                    const qsizetype at = entries.indexOf(QStringLiteral("ID_GestionRemises"));
                    if (at >= 0 && !entries.contains(upgradeId))
                        menu->insertMenuEntry(int(at) + 1, upgradeId);
                }
                commandRegistry().add(upgradeId, "XABTMNE", [fileName, &main] {
                    commitOnlyInMinuteViews();
                    RunConfigUpgradeCommand(fileName, &main);
                });
            } else {
                upgradeId.clear();
            }
        }
        // The tool itself is offered only when its program is there.
        if (program.isEmpty() || !QFileInfo(program).isFile() || handler.isEmpty() || shortcut.isEmpty())
            continue;
        const QString handlerKey = handler.toUpper();
        QString branchId = branches.value(handlerKey);
        if (branchId.isEmpty()) {
            if (branchCount >= kConfigToolRows || made.size() >= 60)
                continue;
            branchId = counter("ID_ConfigBranch", branchCount++);
            bar::Tool *branch = bar.addTool(branchId, bar::ToolKind::Menu);
            if (!branch)
                continue;
            branch->setCaption(handler);
            const QString picture = config.value(QStringLiteral("MENUS"), QStringLiteral("handlericonpath")).trimmed();
            if (!picture.isEmpty() && QFileInfo(picture).isFile())
                branch->setPicture(picture);
            for (const char *menu : {"ID_OutilsMDI", "ID_Outils"})
                if (bar::Tool *tools = bar.tool(QLatin1String(menu)))
                    tools->insertMenuEntry(tools->menuEntryCount(), branchId);
            branches.insert(handlerKey, branchId);
            made.insert(handlerKey);
        }
        bar::Tool *branch = bar.tool(branchId);
        if (!upgradeId.isEmpty())
            branch->insertMenuEntry(branch->menuEntryCount(), upgradeId);
        const QString entryKey = (handler + QStringLiteral("\\\\\\") + shortcut).toUpper();
        if (made.contains(entryKey) || made.size() >= 60 || menuCount >= kConfigToolRows)
            continue;
        made.insert(entryKey);
        const QString id = counter("ID_ConfigMenu", menuCount++);
        bar::Tool *entry = bar.addTool(id, bar::ToolKind::Button);
        if (!entry)
            continue;
        entry->setCaption(shortcut);
        entry->setToolTip(shortcut);
        const QString picture = config.value(QStringLiteral("MENUS"), QStringLiteral("menuiconpath")).trimmed();
        if (!picture.isEmpty() && QFileInfo(picture).isFile())
            entry->setPicture(picture);
        branch->insertMenuEntry(branch->menuEntryCount(), id);
        commandRegistry().add(id, "XABTMNE", [fileName] {
            commitOnlyInMinuteViews();
            RunConfigToolFromMenu(fileName);
        });
    }
}

} // namespace kz
