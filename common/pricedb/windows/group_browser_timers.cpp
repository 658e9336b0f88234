// The insertion tools of a group browser follow what the active estimate
// window shows: offered while it shows its minute (the only view a group
// goes into), withdrawn in its other views, in edit mode, when the browser is
// shrunk to its bar or its library is empty. The browser is told when the
// view changes; its one-second timer catches anything else that moves it.

#include "list_group_matrix.h"

#include "estimate_link.h"

namespace kz {

void ListGroupMatrix::startInsertionToolsTimer()
{
    m_viewListener = addEstimateViewListener([this] { Timer8_Timer(); });
    m_timer8.setInterval(1000);
    connect(&m_timer8, &QTimer::timeout, this, &ListGroupMatrix::Timer8_Timer);
    m_timer8.start();
}

void ListGroupMatrix::stopInsertionToolsTimer()
{
    m_timer8.stop();
    if (m_viewListener != 0)
        removeEstimateViewListener(m_viewListener);
    m_viewListener = 0;
}

void ListGroupMatrix::Timer8_Timer()
{
    if (m_closing || m_loadFailed)
        return;
    // The view as the active window has it now (a window still opening has
    // none yet: no minute).
    const bool minute = activeEstimateShowsMinute();
    const bool offered = minute && SharedModeEdit != 1 && !m_collapsed && !m_groups.isEmpty();
    // In the tree a folder is no group to insert.
    const bool group = !folderNodeSelected();
    setTool("ID_InsertGroup", offered, offered && group);
    setTool("ID_InsertGroupAndReplace", offered, offered && group);
}

} // namespace kz
