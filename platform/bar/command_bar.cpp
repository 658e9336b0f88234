#include "command_bar.h"

#include "bar_layout.h"

#include <algorithm>

// Invariants:
//  - m_toolsByFoldedId holds exactly the tools of m_tools, keyed by the case
//    folded id, so no two tools differ only by case.
//  - Every entry of a band or a menu is a separator or the id of a tool of the
//    collection (removeTool removes its placements).
//  - While m_redraw is false no view signal is emitted; what changed is kept
//    in m_changedTools / m_arrangementChanged / m_barChanged until flush().

namespace kz::bar {

namespace {

QString folded(const QString &id)
{
    return id.toCaseFolded();
}

// Position for an insertion into a list of `size` entries: -1 or beyond the
// end means the end.
qsizetype insertionPoint(int position, qsizetype size)
{
    return (position < 0 || position > size) ? size : position;
}

} // namespace

// --- Tool --------------------------------------------------------------------

Tool::Tool(CommandBar *bar, const QString &id, ToolKind kind)
    : m_bar(bar), m_id(id), m_kind(kind)
{
}

void Tool::changed()
{
    m_bar->toolChanged(*this);
}

void Tool::arrangementChanged()
{
    m_bar->markArrangementChanged();
}

namespace {

// Sets `member` to `value`; true when it changed.
template<typename T>
bool assign(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

void Tool::setCaption(const QString &caption)
{
    if (assign(m_caption, caption))
        changed();
}

void Tool::setToolTip(const QString &toolTip)
{
    if (assign(m_toolTip, toolTip))
        changed();
}

void Tool::setCategory(const QString &category)
{
    if (assign(m_category, category))
        changed();
}

void Tool::setGroup(const QString &group)
{
    if (assign(m_group, group))
        changed();
}

void Tool::setShortcut(const QKeySequence &shortcut)
{
    if (m_shortcut == shortcut)
        return;
    m_shortcut = shortcut;
    changed();
}

void Tool::setPicture(const QString &picture)
{
    if (assign(m_picture, picture))
        changed();
}

void Tool::setTag(int tag)
{
    if (assign(m_tag, tag))
        changed();
}

void Tool::setVisible(bool visible)
{
    if (assign(m_visible, visible))
        changed();
}

void Tool::setEnabled(bool enabled)
{
    if (assign(m_enabled, enabled))
        changed();
}

void Tool::setChecked(bool checked)
{
    if (assign(m_checked, checked))
        changed();
}

void Tool::setCustomizable(bool customizable)
{
    if (assign(m_customizable, customizable))
        changed();
}

void Tool::addListEntry(const QString &text, int position)
{
    const qsizetype at = insertionPoint(position, m_list.size());
    m_list.insert(at, text);
    if (m_listIndex >= at)
        ++m_listIndex;
    changed();
}

void Tool::setListEntry(int index, const QString &text)
{
    if (index < 0 || index >= m_list.size())
        return;
    m_list[index] = text;
    if (index == m_listIndex)
        m_text = text;
    changed();
}

void Tool::removeListEntry(int index)
{
    if (index < 0 || index >= m_list.size())
        return;
    m_list.removeAt(index);
    if (m_listIndex == index)
        m_listIndex = -1;
    else if (m_listIndex > index)
        --m_listIndex;
    changed();
}

void Tool::clearList()
{
    m_list.clear();
    m_listIndex = -1;
    changed();
}

void Tool::setListIndex(int index)
{
    m_listIndex = (index >= 0 && index < m_list.size()) ? index : -1;
    if (m_listIndex >= 0)
        m_text = m_list.at(m_listIndex);
    changed();
}

void Tool::setText(const QString &text)
{
    m_text = text;
    m_listIndex = int(m_list.indexOf(text));
    changed();
}

bool Tool::insertMenuEntry(int position, const QString &entry)
{
    if (!isSeparator(entry) && !m_bar->tool(entry))
        return false;
    m_menuEntries.insert(insertionPoint(position, m_menuEntries.size()),
                         isSeparator(entry) ? entry : m_bar->tool(entry)->id());
    arrangementChanged();
    return true;
}

void Tool::removeMenuEntry(int position)
{
    if (position < 0 || position >= m_menuEntries.size())
        return;
    m_menuEntries.removeAt(position);
    arrangementChanged();
}

void Tool::setMenuEntries(const QStringList &entries)
{
    m_menuEntries.clear();
    for (const QString &entry : entries)
        insertMenuEntry(-1, entry);
    arrangementChanged();
}

// --- Band --------------------------------------------------------------------

Band::Band(CommandBar *bar, const QString &name, bool menuBar)
    : m_bar(bar), m_name(name), m_menuBar(menuBar)
{
}

void Band::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    // Its tools stay where they are: the views show or hide the band alone.
    m_bar->markBarChanged();
    if (!visible && !m_guard)
        m_bar->notifyLayoutChange(BandClosed, m_name);
}

void Band::setDock(DockArea area, int line)
{
    if (m_dockArea == area && m_dockLine == line)
        return;
    m_dockArea = area;
    m_dockLine = line;
    m_bar->markArrangementChanged();
}

int Band::position(const QString &toolId) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (!isSeparator(m_entries.at(i)) && m_entries.at(i).compare(toolId, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool Band::insertEntry(int position, const QString &entry)
{
    if (!isSeparator(entry) && !m_bar->tool(entry))
        return false;
    m_entries.insert(insertionPoint(position, m_entries.size()),
                     isSeparator(entry) ? entry : m_bar->tool(entry)->id());
    m_bar->markArrangementChanged();
    return true;
}

void Band::removeEntry(int position)
{
    if (position < 0 || position >= m_entries.size())
        return;
    m_entries.removeAt(position);
    m_bar->markArrangementChanged();
}

void Band::setEntries(const QStringList &entries)
{
    m_entries.clear();
    for (const QString &entry : entries)
        insertEntry(-1, entry);
    m_bar->markArrangementChanged();
}

// --- CommandBar: collection and bands -----------------------------------------

CommandBar::CommandBar(QObject *parent) : QObject(parent) {}

CommandBar::~CommandBar() = default;

Tool *CommandBar::addTool(const QString &id, ToolKind kind, int position)
{
    if (id.isEmpty() || m_toolsByFoldedId.contains(folded(id)))
        return nullptr;
    std::unique_ptr<Tool> tool(new Tool(this, id, kind));
    Tool *added = tool.get();
    const qsizetype at = insertionPoint(position, qsizetype(m_tools.size()));
    m_tools.insert(m_tools.begin() + at, std::move(tool));
    m_toolsByFoldedId.insert(folded(id), added);
    markArrangementChanged();
    return added;
}

bool CommandBar::removeTool(const QString &id)
{
    Tool *found = tool(id);
    if (!found)
        return false;
    const QString exactId = found->id();
    removeEverywhere(exactId);
    m_toolsByFoldedId.remove(folded(exactId));
    m_changedTools.removeAll(exactId);
    std::erase_if(m_tools, [found](const std::unique_ptr<Tool> &t) { return t.get() == found; });
    markArrangementChanged();
    return true;
}

void CommandBar::removeEverywhere(const QString &id)
{
    for (const auto &band : m_bands)
        band->m_entries.removeAll(id);
    for (const auto &tool : m_tools)
        tool->m_menuEntries.removeAll(id);
}

Tool *CommandBar::tool(const QString &id) const
{
    return m_toolsByFoldedId.value(folded(id), nullptr);
}

Tool *CommandBar::toolAt(int index) const
{
    return (index >= 0 && index < toolCount()) ? m_tools[size_t(index)].get() : nullptr;
}

Band *CommandBar::addBand(const QString &name, bool menuBar)
{
    if (name.isEmpty() || band(name))
        return nullptr;
    m_bands.push_back(std::unique_ptr<Band>(new Band(this, name, menuBar)));
    markArrangementChanged();
    return m_bands.back().get();
}

Band *CommandBar::band(const QString &name) const
{
    for (const auto &band : m_bands) {
        if (band->name().compare(name, Qt::CaseInsensitive) == 0)
            return band.get();
    }
    return nullptr;
}

Band *CommandBar::bandAt(int index) const
{
    return (index >= 0 && index < bandCount()) ? m_bands[size_t(index)].get() : nullptr;
}

// --- CommandBar: whole bar ----------------------------------------------------

void CommandBar::setRedraw(bool redraw)
{
    m_redraw = redraw;
    if (drawing())
        flush();
}

void CommandBar::holdRedraw()
{
    ++m_redrawHolds;
}

void CommandBar::releaseRedraw()
{
    if (m_redrawHolds == 0)
        return;
    if (--m_redrawHolds == 0 && m_redraw)
        flush();
}

void CommandBar::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    markBarChanged();
}

void CommandBar::setSettings(const BarSettings &settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    markBarChanged();
}

void CommandBar::setPersonalizedMenus(int mode)
{
    BarSettings s = m_settings;
    s.personalizedMenus = mode;
    setSettings(s);
}

void CommandBar::setLargeIcons(bool on)
{
    BarSettings s = m_settings;
    s.largeIcons = on;
    setSettings(s);
}

void CommandBar::setShowToolTips(bool on)
{
    BarSettings s = m_settings;
    s.showToolTips = on;
    setSettings(s);
}

void CommandBar::setShowShortcutsInToolTips(bool on)
{
    BarSettings s = m_settings;
    s.showShortcutsInToolTips = on;
    setSettings(s);
}

void CommandBar::setMenuAnimations(int style)
{
    BarSettings s = m_settings;
    s.menuAnimations = style;
    setSettings(s);
}

QString CommandBar::dialogText(int index) const
{
    return m_dialogTexts.value(index);
}

void CommandBar::setDialogText(int index, const QString &text)
{
    if (index < 0)
        return;
    while (m_dialogTexts.size() <= index)
        m_dialogTexts.append(QString());
    m_dialogTexts[index] = text;
}

void CommandBar::keepAsDesignLayout()
{
    m_designLayout = layoutText(*this);
}

void CommandBar::resetCustomization()
{
    if (!m_designLayout.isEmpty())
        applyLayoutText(*this, m_designLayout);
}

void CommandBar::popUpMenu(const QString &id)
{
    const Tool *menu = tool(id);
    if (menu && menu->kind() == ToolKind::Menu)
        emit popUpRequested(menu->id());
}

// --- CommandBar: notifications ------------------------------------------------

void CommandBar::notifyToolClick(const QString &id)
{
    Tool *clicked = tool(id);
    if (!clicked || !m_enabled || !clicked->isVisible() || !clicked->isEnabled())
        return;
    if (clicked->kind() == ToolKind::StateButton)
        clicked->setChecked(!clicked->isChecked());
    emit toolClick(clicked);
}

void CommandBar::notifyComboChange(const QString &id, int index)
{
    Tool *combo = tool(id);
    if (!combo || combo->kind() != ToolKind::Combo || !m_enabled)
        return;
    combo->setListIndex(index);
    emit comboChange(combo);
}

void CommandBar::notifyComboTextChange(const QString &id, const QString &text)
{
    Tool *combo = tool(id);
    if (!combo || combo->kind() != ToolKind::Combo || !m_enabled)
        return;
    combo->setText(text);
    emit comboChange(combo);
}

void CommandBar::notifyComboDropDown(const QString &id)
{
    Tool *combo = tool(id);
    if (combo && combo->kind() == ToolKind::Combo && m_enabled)
        emit comboDropDown(combo);
}

bool CommandBar::notifyCustomizeRequest()
{
    bool cancel = false;
    emit customizeRequest(&cancel);
    return cancel;
}

void CommandBar::notifyLayoutChange(int code, const QString &bandName)
{
    emit layoutChange(code, bandName);
}

// --- CommandBar: redraw hold --------------------------------------------------

void CommandBar::toolChanged(const Tool &tool)
{
    if (!m_changedTools.contains(tool.id()))
        m_changedTools.append(tool.id());
    if (drawing())
        flush();
}

void CommandBar::markArrangementChanged()
{
    m_arrangementChanged = true;
    if (drawing())
        flush();
}

void CommandBar::markBarChanged()
{
    m_barChanged = true;
    if (drawing())
        flush();
}

// Debug builds check the invariants at the top of this file whenever the
// views are told of changes.
void CommandBar::checkInvariants() const
{
#ifndef NDEBUG
    Q_ASSERT(m_toolsByFoldedId.size() == qsizetype(m_tools.size()));
    const auto placed = [this](const QString &entry) { return isSeparator(entry) || tool(entry); };
    for (const auto &band : m_bands)
        Q_ASSERT(std::all_of(band->m_entries.cbegin(), band->m_entries.cend(), placed));
    for (const auto &t : m_tools) {
        Q_ASSERT(m_toolsByFoldedId.value(folded(t->id())) == t.get());
        Q_ASSERT(std::all_of(t->m_menuEntries.cbegin(), t->m_menuEntries.cend(), placed));
    }
#endif
}

void CommandBar::flush()
{
    checkInvariants();
    if (m_arrangementChanged) {
        m_arrangementChanged = false;
        emit arrangementChanged();
    }
    if (!m_changedTools.isEmpty()) {
        const QStringList ids = std::exchange(m_changedTools, {});
        emit toolsChanged(ids);
    }
    if (m_barChanged) {
        m_barChanged = false;
        emit barChanged();
    }
}

} // namespace kz::bar
