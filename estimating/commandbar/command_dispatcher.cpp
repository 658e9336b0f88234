#include "command_dispatcher.h"

#include "command_bar_setup.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "platform/db/error.h"

namespace kz {

void CommandRegistry::add(const QString &toolId, Action action)
{
    for (Row &row : m_rows) {
        if (row.id == toolId) {
            row.action = std::move(action);
            return;
        }
    }
    m_rows.push_back({toolId, std::move(action)});
}

const CommandRegistry::Action *CommandRegistry::find(const QString &toolId) const
{
    for (const Row &row : m_rows)
        if (row.id == toolId)
            return &row.action;
    return nullptr;
}

void CommandRegistry::clear()
{
    m_rows.clear();
}

CommandRegistry &commandRegistry()
{
    static CommandRegistry registry;
    return registry;
}

CommandRegistry &comboChangeRegistry()
{
    static CommandRegistry registry;
    return registry;
}

void commitOnlyInMinuteViews()
{
    const View view = WhereAmI();
    if (isMinuteView(view)) {
        if (RegisteredEstimateWindow *window = activeEstimateWindow())
            window->commitAndBeginTransaction();
    }
}

void SSToolBarsROREV_ToolClick(const DispatcherHost &host, const QString &toolId, const QString &category)
{
    if (host.closeStartWindows)
        host.closeStartWindows();
    if (CommandBarReady == 0)
        return;
    if (HighlighterColour > 0)
        EndHighlighterMode();
    // No tip stays over the windows while a command runs.
    if (RegisteredEstimateWindow *window = activeEstimateWindow())
        window->hideTips();

    if (const CommandRegistry::Action *action = commandRegistry().find(toolId)) {
        // A command that fails on its database fails alone: the program and
        // the other windows keep their work.
        try {
            (*action)();
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
        }
    }

    // The recent-file entries "ID_RecentFile1" to "ID_RecentFile4" name their
    // key in "KZV.INI" from the id's fourth character on.
    if (category == QLatin1String(kRecentFileMark) && host.openRecentFile)
        host.openRecentFile(toolId.mid(3));
    if (host.setStatusMessage)
        host.setStatusMessage(QStringLiteral(" "));
}

void SSToolBarsROREV_ComboChange(const DispatcherHost &host, const QString &toolId)
{
    // The bar's own changes of a list raise no choice.
    if (CommandBarReady == 0)
        return;
    if (const CommandRegistry::Action *action = comboChangeRegistry().find(toolId)) {
        try {
            (*action)();
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
        }
    }
    if (host.setStatusMessage)
        host.setStatusMessage(QStringLiteral(" "));
}

} // namespace kz
