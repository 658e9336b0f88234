#pragma once
// The command bar: one collection of tools (menus, buttons, state buttons,
// combo boxes and labels) shown in named bands (the menu bar and tool bars)
// and in the entry lists of menu tools. Every program of the suite drives its
// commands through one such bar, naming tools by string id ("ID_Save").
//
// A tool is one object however many bands and menus show it: hiding ID_Save
// hides it in the tool bar and in every menu at once. Ids are looked up
// without regard to case; callers that must compare exactly compare
// Tool::id() themselves.
//
// This is the model only: it needs no screen, so tests drive it directly and
// read every tool state back. CommandBarView (command_bar_view.h) shows it with
// Qt widgets and reports the user's actions back through the notify* calls.
//
// Redraw hold: while redraw() is false the bar records what changed but tells
// no view; switching redraw back on sends the collected changes at once, so a
// routine that changes fifty tools repaints once.

#include <QHash>
#include <QObject>
#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kz::bar {

class CommandBar;

enum class ToolKind {
    Button,      // a command
    StateButton, // a command that stays checked or unchecked
    Combo,       // an edit box with a drop-down list
    Label,       // text only, no command
    Menu,        // opens the ordered list of its entries
};

// Entries of bands and menus are tool ids; the empty text is a separator
// (a dividing line, no tool).
inline bool isSeparator(const QString &entry) { return entry.isEmpty(); }
inline QString separatorEntry() { return QString(); }

// The codes of the layout-change notification.
enum LayoutChangeCode {
    BandClosed = 0,       // the user closed a band
    LayoutChangeBegun = 9, // the user started to move or dock a band
    LayoutChangeEnded = 10, // the move or docking ended
};

// The five display settings of the whole bar.
struct BarSettings
{
    int personalizedMenus = 0; // 0 off; 1 and 2 on (two variants of the mode)
    bool largeIcons = false;
    bool showToolTips = true;
    bool showShortcutsInToolTips = false;
    int menuAnimations = 0;    // position in the list of animation styles
    bool operator==(const BarSettings &) const = default;
};

class Tool
{
public:
    const QString &id() const { return m_id; }
    ToolKind kind() const { return m_kind; }

    // Texts ("&" in a caption marks the access key)
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString &toolTip);
    QString category() const { return m_category; }
    void setCategory(const QString &category);
    QString group() const { return m_group; }
    void setGroup(const QString &group);
    // The picture: a path of an image file, or the name of an icon of the
    // desktop's icon theme (a name without "/" or ":"); empty for none.
    QString picture() const { return m_picture; }
    void setPicture(const QString &picture);
    // The key that clicks the tool while it is visible and enabled, its menu
    // closed or open; shown beside its menu entry. Empty for none.
    QKeySequence shortcut() const { return m_shortcut; }
    void setShortcut(const QKeySequence &shortcut);
    int tag() const { return m_tag; }
    void setTag(int tag);

    // States
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    // Whether the restrictions editor may offer the tool to the user.
    bool isCustomizable() const { return m_customizable; }
    void setCustomizable(bool customizable);

    // The list and text of a combo tool
    QStringList listEntries() const { return m_list; }
    int listCount() const { return int(m_list.size()); }
    QString listEntry(int index) const { return m_list.value(index); }
    // Adds at `position` (-1: at the end).
    void addListEntry(const QString &text, int position = -1);
    void setListEntry(int index, const QString &text);
    void removeListEntry(int index);
    void clearList();
    // The selected entry, -1 for none. Selecting an entry makes it the text.
    int listIndex() const { return m_listIndex; }
    void setListIndex(int index);
    QString text() const { return m_text; }
    // Sets the edit text; the entry equal to it (if any) becomes selected.
    void setText(const QString &text);

    // The entries of a menu tool
    QStringList menuEntries() const { return m_menuEntries; }
    int menuEntryCount() const { return int(m_menuEntries.size()); }
    // Inserts a tool id or separatorEntry() at `position` (-1: at the end).
    // False when the id names no tool of the bar.
    bool insertMenuEntry(int position, const QString &entry);
    void removeMenuEntry(int position);
    void setMenuEntries(const QStringList &entries);

private:
    friend class CommandBar;
    Tool(CommandBar *bar, const QString &id, ToolKind kind);
    void changed();
    void arrangementChanged();

    CommandBar *m_bar;
    QString m_id;
    ToolKind m_kind;
    QString m_caption, m_toolTip, m_category, m_group, m_picture;
    QKeySequence m_shortcut;
    int m_tag = 0;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_checked = false;
    bool m_customizable = true;
    QStringList m_list;
    int m_listIndex = -1;
    QString m_text;
    QStringList m_menuEntries;
};

enum class DockArea { Top, Bottom, Left, Right, Floating };

// A named row of tools: the menu bar or a tool bar.
class Band
{
public:
    const QString &name() const { return m_name; }
    bool isMenuBar() const { return m_menuBar; }

    bool isVisible() const { return m_visible; }
    // Hiding a shown band tells the listeners (LayoutChange, BandClosed)
    // unless its guard flag is on.
    void setVisible(bool visible);
    bool guard() const { return m_guard; }
    void setGuard(bool guard) { m_guard = guard; }

    DockArea dockArea() const { return m_dockArea; }
    int dockLine() const { return m_dockLine; }
    void setDock(DockArea area, int line);

    QStringList entries() const { return m_entries; }
    int entryCount() const { return int(m_entries.size()); }
    // Position of the tool in the band, -1 when it is not there.
    int position(const QString &toolId) const;
    // False when the id names no tool of the bar.
    bool insertEntry(int position, const QString &entry);
    void removeEntry(int position);
    void setEntries(const QStringList &entries);

private:
    friend class CommandBar;
    Band(CommandBar *bar, const QString &name, bool menuBar);

    CommandBar *m_bar;
    QString m_name;
    bool m_menuBar;
    bool m_visible = true;
    bool m_guard = false;
    DockArea m_dockArea = DockArea::Top;
    int m_dockLine = 0;
    QStringList m_entries;
};

class CommandBar : public QObject
{
    Q_OBJECT

public:
    explicit CommandBar(QObject *parent = nullptr);
    ~CommandBar() override;

    // The tools collection

    // Adds a tool at `position` of the collection (-1: at the end); nullptr
    // when a tool of that id (in any case) exists already.
    Tool *addTool(const QString &id, ToolKind kind, int position = -1);
    // Removes the tool and every placement of it; false when there is none.
    bool removeTool(const QString &id);
    // The tool of that id, compared without regard to case; nullptr if none.
    Tool *tool(const QString &id) const;
    int toolCount() const { return int(m_tools.size()); }
    Tool *toolAt(int index) const;

    // Bands

    Band *addBand(const QString &name, bool menuBar = false);
    Band *band(const QString &name) const;
    int bandCount() const { return int(m_bands.size()); }
    Band *bandAt(int index) const;

    // The whole bar

    // The plain switch, as last set.
    bool redraw() const { return m_redraw; }
    // Whether changes reach the views now: the switch is on and no hold
    // (RedrawHold) is open.
    bool drawing() const { return m_redraw && m_redrawHolds == 0; }
    // The plain switch. Switched on while a hold is open, it takes effect
    // when the last hold closes.
    void setRedraw(bool redraw);
    // Counted holds: drawing stays off from the first hold to the release of
    // the last one, which sends what changed meanwhile once.
    void holdRedraw();
    void releaseRedraw();
    int redrawHolds() const { return m_redrawHolds; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    const BarSettings &settings() const { return m_settings; }
    void setSettings(const BarSettings &settings);
    void setPersonalizedMenus(int mode);
    void setLargeIcons(bool on);
    void setShowToolTips(bool on);
    void setShowShortcutsInToolTips(bool on);
    void setMenuAnimations(int style);

    // Texts of the bar's own dialogs and menus, by index.
    QString dialogText(int index) const;
    void setDialogText(int index, const QString &text);

    // The design layout: keepAsDesignLayout() remembers the arrangement and
    // settings as they are now; resetCustomization() brings them back.
    void keepAsDesignLayout();
    void resetCustomization();

    // Opens a menu tool as a context menu at the pointer (shown by the view).
    void popUpMenu(const QString &id);

    // What the user did, reported by the view (and by tests)

    // A click on a tool: a state button changes its checked state first.
    // Ignored for a missing, hidden or disabled tool or a disabled bar.
    void notifyToolClick(const QString &id);
    // The user chose entry `index` of a combo tool.
    void notifyComboChange(const QString &id, int index);
    // The user typed a text into a combo tool and confirmed it.
    void notifyComboTextChange(const QString &id, const QString &text);
    void notifyComboDropDown(const QString &id);
    // Asks for the bar's own customisation; returns true when a listener
    // cancelled it.
    bool notifyCustomizeRequest();
    void notifyLayoutChange(int code, const QString &bandName);

signals:
    // Notifications
    void toolClick(kz::bar::Tool *tool);
    void comboChange(kz::bar::Tool *tool);
    void comboDropDown(kz::bar::Tool *tool);
    void customizeRequest(bool *cancel);
    void layoutChange(int code, const QString &bandName);

    // For the views (held back while redraw is off)
    void toolsChanged(const QStringList &ids);
    void arrangementChanged();
    void barChanged(); // enabled state, settings or the bands shown
    void popUpRequested(const QString &id);

private:
    friend class Tool;
    friend class Band;
    void toolChanged(const Tool &tool);
    void markArrangementChanged();
    void markBarChanged();
    void flush();
    void checkInvariants() const;
    void removeEverywhere(const QString &id);

    std::vector<std::unique_ptr<Tool>> m_tools;
    QHash<QString, Tool *> m_toolsByFoldedId; // id.toCaseFolded() -> tool
    std::vector<std::unique_ptr<Band>> m_bands;
    BarSettings m_settings;
    bool m_redraw = true;
    int m_redrawHolds = 0;
    bool m_enabled = true;
    QStringList m_dialogTexts;
    QByteArray m_designLayout;

    // Changes waiting for redraw.
    QStringList m_changedTools;
    bool m_arrangementChanged = false;
    bool m_barChanged = false;
};

// Keeps a bar's drawing off for its life. Holds nest: only the end of the
// outermost one draws again, and then once, so a routine called inside a
// longer operation never resumes the drawing under its caller.
class RedrawHold
{
public:
    explicit RedrawHold(CommandBar &bar) : m_bar(bar) { bar.holdRedraw(); }
    ~RedrawHold() { m_bar.releaseRedraw(); }
    RedrawHold(const RedrawHold &) = delete;
    RedrawHold &operator=(const RedrawHold &) = delete;

private:
    CommandBar &m_bar;
};

} // namespace kz::bar
