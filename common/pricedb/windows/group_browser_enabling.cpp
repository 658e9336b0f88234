// What a user can reach in a group browser, decided in one place. While a
// long operation runs (an insertion, a compaction, a check, a drop, a change
// of mode or of database, an exchange with the spreadsheet program) the
// window is disabled: nothing it shows can be clicked or typed into, whatever
// the operation lets run meanwhile (its questions, its pauses), and the window
// refuses to close. Enabled, each control follows the window's state: the
// reduced mode has no lines, an empty library no list, the tree no filter,
// edit mode no view combo, a folder of the tree no details.

#include "list_group_matrix.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace kz {

ListGroupMatrix::DisabledRun::DisabledRun(ListGroupMatrix &browser, bool light)
    : m_browser(&browser), m_outer(!browser.DoNotEnableAnyWay)
{
    if (!m_outer)
        return;
    browser.EnableDisable(false, light);
    browser.DoNotEnableAnyWay = true;
}

ListGroupMatrix::DisabledRun::~DisabledRun()
{
    if (!m_outer || !m_browser)
        return;
    m_browser->DoNotEnableAnyWay = false;
    m_browser->EnableDisable(true, false);
}

void ListGroupMatrix::EnableDisable(bool toggle, bool light)
{
    ReinitTimer10();
    if (DoNotEnableAnyWay || (WindowDisabled && !toggle && light) || m_closing)
        return;
    const bool wasDisabled = WindowDisabled;
    if (!toggle && !wasDisabled) {
        QWidget *focus = QApplication::focusWidget();
        m_focusBeforeDisabling = focus && isAncestorOf(focus) ? focus : nullptr;
    }
    WindowDisabled = !toggle;
    if (!light)
        m_bar.setEnabled(toggle);
    SetToolStates(); // the tools, then the rules of the controls
    // Disabling took the keyboard from the control that had it: it comes back
    // there, unless the operation sent it to another window.
    if (toggle && wasDisabled && m_focusBeforeDisabling && m_focusBeforeDisabling->isEnabled()
        && m_focusBeforeDisabling->isVisible()) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus == this || isAncestorOf(focus))
            m_focusBeforeDisabling->setFocus();
    }
    if (toggle)
        m_focusBeforeDisabling = nullptr;
}

void ListGroupMatrix::ApplyEnablingRules()
{
    const bool toggle = !WindowDisabled;
    const bool edit = SharedModeEdit == 1, reduced = SharedModeEdit == 2;
    const bool empty = m_groups.isEmpty();
    // The match keys serve the insertion, which goes on while the window is
    // busy: only a BatiPrix library (its own keys) and the reduced mode rest them.
    for (QCheckBox *key : m_matchKeys)
        key->setEnabled(!m_database.hasBatiPrix() && !reduced);
    m_search->setEnabled(toggle);
    // An empty library has nothing to list, show or point at.
    m_list->setEnabled(toggle && !empty);
    m_tree->setEnabled(toggle && !empty);
    m_lines->setEnabled(toggle && !empty && !reduced);
    for (QWidget *control : std::initializer_list<QWidget *>{m_groupText, m_articleTexts, m_articleSheets, m_groupSheet,
                                                             m_orderSwitch, m_listTitle, m_count, m_linesTitle, m_details})
        control->setEnabled(toggle);
    // The saved filters sort the list, not the tree; the view combo chooses
    // the details of a group, which neither edit mode nor a folder shows.
    const bool open = toggle && !reduced;
    m_filter->setEnabled(open && SearchMode != 2);
    if (bar::Tool *viewWhat = m_bar.tool(QStringLiteral("ID_ViewWhat")))
        viewWhat->setEnabled(open && !edit && !folderNodeSelected());
}

bool ListGroupMatrix::folderNodeSelected() const
{
    if (SearchMode != 2)
        return false;
    const int node = int(m_treeItems.indexOf(m_tree->currentItem()));
    return node < 0 || node >= m_treeNodes.size() || m_treeNodes[node].folder;
}

void ListGroupMatrix::closeNow()
{
    WindowDisabled = false;
    close();
}

} // namespace kz
