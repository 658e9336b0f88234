#include "command_dispatcher.h"

#include "command_bar_setup.h"
#include "dispatch_table.h"
#include "later_parts.h"

#include "common/command_not_available.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "platform/db/error.h"

#include <QRegularExpression>

namespace kz {

namespace {

bool servesView(const QString &toolId, const QString &views, View view)
{
    if (view == View::Opening)
        return false;
    if (!views.isEmpty())
        return views.contains(QLatin1Char(char(view)));
    // A row without views serves those of its tool's dispatch row; a tool
    // the table does not hold is served in every view.
    const DispatchRow *row = dispatchRow(toolId);
    return !row || rowActsIn(*row, view);
}

// The configuration-tool and price-list upgrade entries added by the
// external configuration tools: their part of the suite is not built.
bool isConfigurationToolEntry(const QString &toolId)
{
    const QString upper = toolId.toUpper();
    return upper.contains(QLatin1String("CONFIGMENU")) || upper.contains(QLatin1String("CONFIGUPGRADE"));
}

void runGuarded(const CommandRegistry::Action &action)
{
    // A command that fails on its database fails alone: the program and
    // the other windows keep their work.
    try {
        action();
    } catch (const db::Error &error) {
        ReportOperationFailure(error.number(), error.description());
    }
}

} // namespace

void CommandRegistry::add(const QString &toolId, Action action)
{
    add(toolId, "", std::move(action));
}

void CommandRegistry::add(const QString &toolId, const char *views, Action action)
{
    const QString letters = QString::fromLatin1(views);
    for (Row &row : m_rows) {
        if (row.id == toolId && row.views == letters) {
            row.action = std::move(action);
            return;
        }
    }
    m_rows.push_back({toolId, letters, std::move(action)});
}

const CommandRegistry::Action *CommandRegistry::find(const QString &toolId) const
{
    for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row)
        if (row->id == toolId)
            return &row->action;
    return nullptr;
}

const CommandRegistry::Action *CommandRegistry::find(const QString &toolId, View view) const
{
    for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row)
        if (row->id == toolId && servesView(toolId, row->views, view))
            return &row->action;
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

CommandRegistry &comboDropDownRegistry()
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

void ShowToolNotAvailable(const QString &toolId, const QString &caption)
{
    if (const std::optional<LaterPart> part = laterPartOf(toolId))
        showMessage(laterPartMessage(plainCaption(caption), *part), MessageIcon::Information);
    else
        ShowCommandNotAvailable(caption);
}

DispatchOutcome resolveToolClick(const QString &toolId, View view)
{
    if (commandRegistry().find(toolId, view))
        return DispatchOutcome::Row;
    if (isConfigurationToolEntry(toolId))
        return DispatchOutcome::Fallback;
    const DispatchRow *row = dispatchRow(toolId);
    // The window-list entries "ID_00" to "ID_20" are the frame's own.
    static const QRegularExpression windowEntry(QStringLiteral("^ID_\\d\\d$"));
    if (!row)
        return windowEntry.match(toolId).hasMatch() ? DispatchOutcome::Row : DispatchOutcome::NoAction;
    // The recent-file entries are the frame's own.
    if (toolId.startsWith(QLatin1String("ID_RecentFile")))
        return DispatchOutcome::Row;
    return rowActsIn(*row, view) ? DispatchOutcome::Fallback : DispatchOutcome::NoAction;
}

DispatchOutcome SSToolBarsROREV_ToolClick(const DispatcherHost &host, const ClickedTool &tool)
{
    if (host.closeStartWindows)
        host.closeStartWindows();
    if (CommandBarReady == 0)
        return DispatchOutcome::Dropped;
    const View view = WhereAmI();
    // Any tool ends a pending pick of a task to link: the link tool itself
    // arms a new one.
    if (view != View::None) {
        if (RegisteredEstimateWindow *window = activeEstimateWindow())
            window->endLinkPick();
    }
    if (HighlighterColour > 0)
        EndHighlighterMode();
    // No tip stays over the windows while a command runs.
    if (RegisteredEstimateWindow *window = activeEstimateWindow())
        window->hideTips();

    DispatchOutcome outcome = DispatchOutcome::NoAction;
    if (const CommandRegistry::Action *action = commandRegistry().find(tool.id, view)) {
        runGuarded(*action);
        outcome = DispatchOutcome::Row;
    } else if (isConfigurationToolEntry(tool.id)) {
        ShowToolNotAvailable(tool.id, tool.caption);
        outcome = DispatchOutcome::Fallback;
    } else if (const DispatchRow *row = dispatchRow(tool.id);
               row && rowActsIn(*row, view) && tool.category != QLatin1String(kRecentFileMark)) {
        ShowToolNotAvailable(tool.id, tool.caption);
        outcome = DispatchOutcome::Fallback;
    }

    // The recent-file entries "ID_RecentFile1" to "ID_RecentFile4" name their
    // key in "KZV.INI" from the id's fourth character on.
    if (tool.category == QLatin1String(kRecentFileMark) && host.openRecentFile) {
        host.openRecentFile(tool.id.mid(3));
        outcome = DispatchOutcome::Row;
    }
    // The window-list entries end with the slot of their window.
    if (tool.group == QLatin1String(kWindowListGroup) && host.switchToWindow) {
        bool ok = false;
        const int slot = tool.id.right(2).toInt(&ok);
        if (ok)
            host.switchToWindow(slot);
        outcome = DispatchOutcome::Row;
    }
    if (host.setStatusMessage)
        host.setStatusMessage(QStringLiteral(" "));
    return outcome;
}

void SSToolBarsROREV_ComboDropDown(const QString &toolId)
{
    if (CommandBarReady == 0 || WindowsDisabled == -1)
        return;
    if (const CommandRegistry::Action *action = comboDropDownRegistry().find(toolId))
        runGuarded(*action);
}

void SSToolBarsROREV_ComboChange(const DispatcherHost &host, const QString &toolId)
{
    // The bar's own changes of a list raise no choice.
    if (CommandBarReady == 0)
        return;
    if (const CommandRegistry::Action *action = comboChangeRegistry().find(toolId))
        runGuarded(*action);
    if (host.setStatusMessage)
        host.setStatusMessage(QStringLiteral(" "));
}

} // namespace kz
