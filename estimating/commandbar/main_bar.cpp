#include "main_bar.h"

#include "dispatch_table.h"
#include "estimating/estimate/window_registry.h"

#include "command_bar_setup.h"
#include "estimating/estimate/interface_state.h"

namespace kz {

namespace {

bar::CommandBar *g_mainBar = nullptr;

} // namespace

void installMainCommandBar(bar::CommandBar *bar)
{
    g_mainBar = bar;
}

bar::CommandBar *mainCommandBar()
{
    Q_ASSERT_X(g_mainBar, "mainCommandBar", "the main window's command bar is not installed");
    return g_mainBar;
}

MainBarChanges::MainBarChanges() : m_bar(mainCommandBar()), m_ready(CommandBarReady)
{
    CommandBarReady = 0;
    if (m_bar) {
        m_redraw = m_bar->redraw();
        m_bar->setRedraw(false);
    }
}

MainBarChanges::~MainBarChanges()
{
    if (m_bar)
        m_bar->setRedraw(m_redraw);
    CommandBarReady = m_ready;
}

bar::Tool *MainBarChanges::tool(const QString &toolId) const
{
    return m_bar ? m_bar->tool(toolId) : nullptr;
}

void MainBarChanges::setPressed(const char *toolId, bool pressed)
{
    if (bar::Tool *t = tool(QString::fromUtf8(toolId)))
        t->setChecked(pressed);
}

void MainBarChanges::setBandShown(const char *band, bool shown)
{
    bar::Band *b = m_bar ? m_bar->band(QString::fromUtf8(band)) : nullptr;
    if (!b)
        return;
    b->setGuard(true);
    b->setVisible(shown);
    b->setGuard(false);
}

void MainBarChanges::setShown(const char *toolId, bool shown)
{
    if (bar::Tool *t = tool(QString::fromUtf8(toolId)))
        t->setVisible(shown && t->tag() != kRestrictedToolTag);
}

void MainBarChanges::setEnabled(const char *toolId, bool enabled)
{
    setEnabled(QString::fromUtf8(toolId), enabled);
}

void MainBarChanges::setEnabled(const QString &toolId, bool enabled)
{
    bar::Tool *t = tool(toolId);
    if (!t)
        return;
    // A tool that has no action in the view stays disabled there (the view
    // read without waiting for a window still opening).
    if (enabled) {
        const RegisteredEstimateWindow *window = activeEstimateWindow();
        const View view = window ? window->TheWhereAmI() : View::None;
        if (const DispatchRow *row = dispatchRow(t->id()); row && view != View::Opening && !rowActsIn(*row, view))
            enabled = false;
    }
    t->setEnabled(enabled);
}

void MainBarChanges::setText(const char *toolId, const QString &text)
{
    if (bar::Tool *t = tool(QString::fromUtf8(toolId)))
        t->setText(text);
}

void MainBarChanges::setList(const char *toolId, const QStringList &entries)
{
    bar::Tool *t = tool(QString::fromUtf8(toolId));
    if (!t)
        return;
    t->clearList();
    t->setText(QString());
    for (const QString &entry : entries)
        t->addListEntry(entry);
    if (!entries.isEmpty())
        t->setListIndex(0);
}

void MainBarChanges::setListIndex(const char *toolId, int index)
{
    if (bar::Tool *t = tool(QString::fromUtf8(toolId)))
        t->setListIndex(index);
}

void MainBarChanges::setCaption(const char *toolId, const QString &caption, const QString &toolTip)
{
    if (bar::Tool *t = tool(QString::fromUtf8(toolId))) {
        t->setCaption(caption);
        t->setToolTip(toolTip);
    }
}

bool MainBarChanges::isEnabled(const char *toolId) const
{
    const bar::Tool *t = tool(QString::fromUtf8(toolId));
    return t && t->isEnabled();
}

} // namespace kz
