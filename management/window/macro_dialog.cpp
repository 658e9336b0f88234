/*
 * Connects the shared macro dialog to the management window by passing its calls on, so that
 * lists, macro runs, tools and the grid's present sort all come from the window, which must
 * outlive this object.
 */
#include "macro_dialog.h"

#include "management_window.h"

namespace kz::mgt {

QString ManagementMacros::macroListPath() const
{
    return ManagementWindow::macroListPath();
}

QString ManagementMacros::macroBarPath() const
{
    return ManagementWindow::macroBarPath();
}

void ManagementMacros::runMacro(int k)
{
    m_window.LaunchAMacro(k);
}

void ManagementMacros::showMacroTools(bool toolTips)
{
    m_window.showMacroTools(toolTips);
}

void ManagementMacros::completeMacroEntry(MacroEntry &entry)
{
    // The entry keeps the grid's present sort.
    m_window.currentSort(entry.firstKey, entry.secondKey, entry.direction);
}

void ManagementMacros::macroListNotWritten()
{
    m_window.macroListNotWritten();
}

} // namespace kz::mgt
