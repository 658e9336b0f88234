#include "command_bar_view.h"

#include "command_bar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>

namespace kz::bar {

namespace {

constexpr int kSmallIcon = 16;
constexpr int kLargeIcon = 32;
constexpr char kPictureProperty[] = "kzPicture";
// The size of pictures a tool bar was given: setting it again, even to the
// same size, makes the tool bar and every window holding it lay themselves
// out again.
constexpr char kIconSizeProperty[] = "kzIconSize";

// A combo box that tells the model before its list opens.
class BarComboBox : public QComboBox
{
public:
    BarComboBox(CommandBar &bar, const QString &id, QWidget *parent)
        : QComboBox(parent), m_bar(bar), m_id(id)
    {
    }
    void showPopup() override
    {
        m_bar.notifyComboDropDown(m_id);
        QComboBox::showPopup();
    }

private:
    CommandBar &m_bar;
    QString m_id;
};

// A combo tool: one combo box per placement, all showing the one model tool.
class ComboAction : public QWidgetAction
{
public:
    ComboAction(CommandBar &bar, const QString &id, QObject *parent)
        : QWidgetAction(parent), m_bar(bar), m_id(id)
    {
    }

    void update(const Tool &tool)
    {
        for (QWidget *widget : createdWidgets())
            updateCombo(*static_cast<QComboBox *>(widget), tool);
    }

protected:
    QWidget *createWidget(QWidget *parent) override
    {
        auto *combo = new BarComboBox(m_bar, m_id, parent);
        combo->setObjectName(m_id);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMinimumContentsLength(8);
        if (const Tool *tool = m_bar.tool(m_id))
            updateCombo(*combo, *tool);
        connect(combo, &QComboBox::activated, this, [this](int index) { m_bar.notifyComboChange(m_id, index); });
        connect(combo->lineEdit(), &QLineEdit::returnPressed, this,
                [this, combo] { m_bar.notifyComboTextChange(m_id, combo->currentText()); });
        return combo;
    }

private:
    static void updateCombo(QComboBox &combo, const Tool &tool)
    {
        const QSignalBlocker blocker(&combo);
        if (QStringList(tool.listEntries()) != comboEntries(combo)) {
            combo.clear();
            combo.addItems(tool.listEntries());
            // The list opens as wide as its longest entry, however narrow the box.
            QAbstractItemView &list = *combo.view();
            list.setMinimumWidth(list.sizeHintForColumn(0) + list.verticalScrollBar()->sizeHint().width());
        }
        combo.setCurrentIndex(tool.listIndex());
        combo.setEditText(tool.text());
        // A text longer than the box shows from its start.
        combo.lineEdit()->setCursorPosition(0);
        combo.setToolTip(tool.toolTip());
    }

    static QStringList comboEntries(const QComboBox &combo)
    {
        QStringList entries;
        for (int i = 0; i < combo.count(); ++i)
            entries.append(combo.itemText(i));
        return entries;
    }

    CommandBar &m_bar;
    QString m_id;
};

Qt::ToolBarArea toolBarArea(DockArea area)
{
    switch (area) {
    case DockArea::Bottom: return Qt::BottomToolBarArea;
    case DockArea::Left: return Qt::LeftToolBarArea;
    case DockArea::Right: return Qt::RightToolBarArea;
    case DockArea::Top:
    case DockArea::Floating: break;
    }
    return Qt::TopToolBarArea;
}

DockArea dockAreaOf(Qt::ToolBarArea area)
{
    switch (area) {
    case Qt::BottomToolBarArea: return DockArea::Bottom;
    case Qt::LeftToolBarArea: return DockArea::Left;
    case Qt::RightToolBarArea: return DockArea::Right;
    default: return DockArea::Top;
    }
}

} // namespace

void useFallbackIconTheme(const QString &fallbackTheme)
{
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(fallbackTheme);
    // Some platforms (a session without a desktop) look for themes in no
    // folder of the system: the icon folders of the data folders are added.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                          QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    bool added = false;
    for (const QString &folder : folders) {
        if (!paths.contains(folder)) {
            paths.append(folder);
            added = true;
        }
    }
    if (added)
        QIcon::setThemeSearchPaths(paths);
    // Without a desktop theme no theme is searched at all, the fallback
    // included: the fallback theme stands in for it.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(fallbackTheme);
}

QIcon toolPicture(const QString &picture)
{
    if (picture.isEmpty())
        return QIcon();
    if (picture.contains(QLatin1Char('/')) || picture.contains(QLatin1Char(':')))
        return QIcon(picture);
    return QIcon::fromTheme(picture);
}

// Whether the tool bar is docked elsewhere than its band says (a floating band
// stays where the user left it).
bool CommandBarView::placedElsewhere(const QToolBar &toolBar, const Band &band) const
{
    if (band.dockArea() == DockArea::Floating || toolBar.isFloating())
        return false;
    return dockAreaOf(m_window.toolBarArea(&toolBar)) != band.dockArea();
}

CommandBarView::CommandBarView(CommandBar &bar, QMainWindow &window)
    : QObject(&window), m_bar(bar), m_window(window)
{
    // Every program's bars show their pictures, whichever window made the
    // first one (an article browser opened from the toolbox, the register).
    [[maybe_unused]] static const bool themed = (useFallbackIconTheme(), true);
    connect(&bar, &CommandBar::arrangementChanged, this, &CommandBarView::rebuild);
    connect(&bar, &CommandBar::toolsChanged, this, &CommandBarView::updateTools);
    connect(&bar, &CommandBar::barChanged, this, &CommandBarView::updateBar);
    connect(&bar, &CommandBar::popUpRequested, this, &CommandBarView::showPopUp);
    rebuild();
}

CommandBarView::~CommandBarView() = default;

QAction *CommandBarView::action(const QString &toolId) const
{
    const Tool *tool = m_bar.tool(toolId);
    return tool ? m_actions.value(tool->id()) : nullptr;
}

QMenu *CommandBarView::menu(const QString &toolId) const
{
    const Tool *tool = m_bar.tool(toolId);
    return tool ? m_menus.value(tool->id()) : nullptr;
}

QToolBar *CommandBarView::toolBar(const QString &bandName) const
{
    const Band *band = m_bar.band(bandName);
    return band ? m_toolBars.value(band->name()) : nullptr;
}

// --- Building -------------------------------------------------------------------

void CommandBarView::rebuild()
{
    const bool updating = std::exchange(m_updating, true);
    createMissingActions();
    for (auto it = m_menus.begin(); it != m_menus.end(); ++it) {
        if (const Tool *tool = m_bar.tool(it.key()))
            fillMenu(*it.value(), tool->menuEntries());
    }
    fillMenuBar();
    for (int i = 0; i < m_bar.bandCount(); ++i) {
        if (!m_bar.bandAt(i)->isMenuBar())
            fillToolBar(m_bar.bandAt(i)->name());
    }
    QStringList ids;
    for (int i = 0; i < m_bar.toolCount(); ++i)
        ids.append(m_bar.toolAt(i)->id());
    m_updating = updating;
    updateTools(ids);
    updateBar();
}

void CommandBarView::createMissingActions()
{
    // Tools removed from the model lose their widgets.
    for (auto it = m_actions.begin(); it != m_actions.end();) {
        if (m_bar.tool(it.key())) {
            ++it;
            continue;
        }
        // A menu tool's action belongs to its menu and goes with it.
        if (QMenu *menu = m_menus.take(it.key()))
            menu->deleteLater();
        else
            it.value()->deleteLater();
        it = m_actions.erase(it);
    }
    for (int i = 0; i < m_bar.toolCount(); ++i) {
        Tool &tool = *m_bar.toolAt(i);
        if (!m_actions.contains(tool.id()))
            m_actions.insert(tool.id(), createAction(tool));
    }
}

QAction *CommandBarView::createAction(Tool &tool)
{
    const QString id = tool.id();
    if (tool.kind() == ToolKind::Combo)
        return new ComboAction(m_bar, id, this);
    if (tool.kind() == ToolKind::Menu) {
        auto *menu = new QMenu(&m_window);
        m_menus.insert(id, menu);
        return menu->menuAction();
    }
    auto *action = new QAction(this);
    action->setObjectName(id); // found by its tool's id
    action->setCheckable(tool.kind() == ToolKind::StateButton);
    connect(action, &QAction::triggered, this, [this, id] { m_bar.notifyToolClick(id); });
    return action;
}

// A menu or the menu bar that holds its entries already is left as it is:
// the program's menus hold hundreds of tools, and a window opened or closed
// changes the window list's menu alone.
void CommandBarView::fillMenu(QMenu &menu, const QStringList &entries)
{
    const QList<QAction *> wanted = entryActions(entries);
    if (holdsActions(menu, wanted))
        return;
    menu.clear();
    for (QAction *action : wanted) {
        if (action)
            menu.addAction(action);
        else
            menu.addSeparator();
    }
}

void CommandBarView::fillMenuBar()
{
    QList<QAction *> wanted;
    bool anyMenuBand = false;
    for (int i = 0; i < m_bar.bandCount(); ++i) {
        const Band *band = m_bar.bandAt(i);
        if (band->isMenuBar()) {
            anyMenuBand = true;
            wanted.append(entryActions(band->entries()));
        }
    }
    // A window of tool bars alone (a browser) is given no menu bar: an
    // empty one would be built at each opening, and never shown.
    if (!anyMenuBand && !m_window.menuWidget())
        return;
    QMenuBar *menuBar = m_window.menuBar();
    wanted.removeAll(nullptr); // the menu bar shows no separator
    if (holdsActions(*menuBar, wanted))
        return;
    menuBar->clear();
    for (QAction *action : std::as_const(wanted))
        menuBar->addAction(action);
}

void CommandBarView::fillToolBar(const QString &bandName)
{
    const Band *band = m_bar.band(bandName);
    QToolBar *toolBar = m_toolBars.value(band->name());
    const bool isNew = !toolBar;
    if (isNew) {
        toolBar = new QToolBar(band->name(), &m_window);
        toolBar->setObjectName(band->name());
        m_toolBars.insert(band->name(), toolBar);
        connect(toolBar, &QToolBar::visibilityChanged, this,
                [this, toolBar](bool visible) { toolBarVisibilityChanged(toolBar, visible); });
        // The window places the bar once these signals are out: the band's
        // place is read after it has.
        const auto moved = [this, placed = QPointer<QToolBar>(toolBar)] {
            QTimer::singleShot(0, this, [this, placed] {
                if (placed)
                    toolBarMoved(placed);
            });
        };
        connect(toolBar, &QToolBar::topLevelChanged, this, moved);
        connect(toolBar, &QToolBar::orientationChanged, this, moved);
    }
    if (isNew || placedElsewhere(*toolBar, *band))
        m_window.addToolBar(toolBarArea(band->dockArea()), toolBar);
    // A bar that holds its band's entries already keeps them, and the
    // widgets its tools made (a combo's is a whole editable box).
    const QList<QAction *> wanted = entryActions(band->entries());
    if (!isNew && holdsActions(*toolBar, wanted)) {
        tidySeparators(*toolBar);
        return;
    }
    toolBar->clear();
    for (QAction *action : wanted) {
        if (action)
            toolBar->addAction(action);
        else
            toolBar->addSeparator();
    }
    tidySeparators(*toolBar);
}

// The entries of a band or a menu as its widget holds them: each tool's
// action, a null one for a separator; an entry naming no tool is left out.
QList<QAction *> CommandBarView::entryActions(const QStringList &entries) const
{
    QList<QAction *> actions;
    for (const QString &entry : entries) {
        if (isSeparator(entry))
            actions.append(nullptr);
        else if (QAction *action = m_actions.value(entry))
            actions.append(action);
    }
    return actions;
}

// Whether `widget` (a tool bar, a menu, the menu bar) holds `wanted`
// (entryActions) in its order.
bool CommandBarView::holdsActions(const QWidget &widget, const QList<QAction *> &wanted)
{
    const QList<QAction *> held = widget.actions();
    if (held.size() != wanted.size())
        return false;
    for (qsizetype k = 0; k < held.size(); ++k)
        if (wanted[k] ? held[k] != wanted[k] : !held[k]->isSeparator())
            return false;
    return true;
}

// A separator shows only between two visible tools: hidden tools leave
// neither stacked separators nor one at either end.
void CommandBarView::tidySeparators(QToolBar &toolBar)
{
    // A separator shows when a visible tool comes before it and another
    // after it, the first of a run only. Each separator is told only where it
    // changes: hiding them all and showing some again would have the bar,
    // and the window around it, laid out again at every change of a tool.
    const QList<QAction *> actions = toolBar.actions();
    QSet<QAction *> shown;
    QAction *pending = nullptr;
    bool toolBefore = false;
    for (QAction *action : actions) {
        if (action->isSeparator()) {
            if (toolBefore && !pending)
                pending = action;
        } else if (action->isVisible()) {
            if (pending)
                shown.insert(pending);
            pending = nullptr;
            toolBefore = true;
        }
    }
    for (QAction *action : actions) {
        if (action->isSeparator())
            action->setVisible(shown.contains(action));
    }
}

// --- Following the model ----------------------------------------------------------

void CommandBarView::updateTools(const QStringList &ids)
{
    for (const QString &id : ids) {
        if (const Tool *tool = m_bar.tool(id))
            updateTool(*tool);
    }
    for (QToolBar *toolBar : std::as_const(m_toolBars))
        tidySeparators(*toolBar);
}

void CommandBarView::updateTool(const Tool &tool)
{
    QAction *action = m_actions.value(tool.id());
    if (!action)
        return;
    const QSignalBlocker blocker(action);
    action->setText(tool.caption());
    QString toolTip = m_bar.settings().showToolTips ? tool.toolTip() : QString();
    if (!toolTip.isEmpty() && !tool.shortcut().isEmpty() && m_bar.settings().showShortcutsInToolTips)
        toolTip += QStringLiteral(" (%1)").arg(tool.shortcut().toString(QKeySequence::NativeText));
    action->setToolTip(toolTip);
    // A menu shows its caption: on the menu bar a picture would take its place.
    if (tool.kind() != ToolKind::Menu && tool.picture() != action->property(kPictureProperty).toString()) {
        action->setIcon(toolPicture(tool.picture()));
        action->setProperty(kPictureProperty, tool.picture());
    }
    if (action->shortcut() != tool.shortcut()) {
        action->setShortcut(tool.shortcut());
        // The key works wherever the tool is placed, its menu closed.
        if (!tool.shortcut().isEmpty() && !m_window.actions().contains(action))
            m_window.addAction(action);
    }
    action->setVisible(tool.isVisible());
    action->setEnabled(tool.isEnabled() && tool.kind() != ToolKind::Label);
    action->setChecked(tool.isChecked());
    if (tool.kind() == ToolKind::Combo)
        static_cast<ComboAction *>(action)->update(tool);
}

void CommandBarView::updateBar()
{
    // Each band shown or hidden as the model says (after a rebuild too);
    // shown or hidden here, a band is no band the user closed.
    const bool updating = std::exchange(m_updating, true);
    const int size = m_bar.settings().largeIcons ? kLargeIcon : kSmallIcon;
    if (QWidget *menuBar = m_window.menuWidget())
        menuBar->setEnabled(m_bar.isEnabled());
    for (int i = 0; i < m_bar.bandCount(); ++i) {
        const Band *band = m_bar.bandAt(i);
        if (band->isMenuBar())
            m_window.menuBar()->setVisible(band->isVisible());
    }
    for (QToolBar *toolBar : std::as_const(m_toolBars)) {
        toolBar->setEnabled(m_bar.isEnabled());
        if (toolBar->property(kIconSizeProperty).toInt() != size) {
            toolBar->setIconSize(QSize(size, size));
            toolBar->setProperty(kIconSizeProperty, size);
        }
        if (const Band *band = m_bar.band(toolBar->objectName()))
            toolBar->setVisible(band->isVisible());
    }
    m_updating = updating;
}

void CommandBarView::showPopUp(const QString &id)
{
    if (QMenu *menu = m_menus.value(id))
        menu->popup(QCursor::pos());
}

// --- What the user does with the bands ---------------------------------------------

void CommandBarView::toolBarVisibilityChanged(QToolBar *toolBar, bool visible)
{
    // Only a tool bar the user closed counts: hiding the whole window hides
    // its tool bars too, but leaves them visible to the window.
    if (m_updating || visible || toolBar->isVisibleTo(&m_window))
        return;
    if (Band *band = m_bar.band(toolBar->objectName()))
        band->setVisible(false);
}

void CommandBarView::toolBarMoved(QToolBar *toolBar)
{
    Band *band = m_bar.band(toolBar->objectName());
    if (m_updating || !band)
        return;
    m_bar.notifyLayoutChange(LayoutChangeBegun, band->name());
    m_updating = true;
    band->setDock(toolBar->isFloating() ? DockArea::Floating : dockAreaOf(m_window.toolBarArea(toolBar)),
                  band->dockLine());
    m_updating = false;
    m_bar.notifyLayoutChange(LayoutChangeEnded, band->name());
}

} // namespace kz::bar
