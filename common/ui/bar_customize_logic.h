#pragma once
// What the two customisation dialogs of a program's command bar do, without
// widgets (every program of the suite shows the same two):
//
// CustomizeLogic, behind the dialog Customize: the five display options of the
// bar (personalised menus, large icons, tooltips, shortcuts in tooltips, menu
// animation), each applied to the live bar at once and written into section
// "PersonalizedMenu" of "KZV.INI" when the dialog closes; and the reset of the
// whole customisation, which also forgets every hidden tool. The settings
// file is the program's own (the main program's "KZV.INI").
//
// PersoMenuLogic, behind the dialog PersoMenu: two lists, the tools shown and
// the tools the user has hidden; moving tools between them hides or shows them
// in the bar at once, and the hidden list is kept in section "NoVisibleMenu"
// (NoVisibleItem1, 2, ... closed by one key with an empty value).
//
// Tests drive both with a CommandBar and a BarCustomizeHost and no screen.

#include "platform/bar/command_bar.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kz {

// The tag that marks a tool the user hid; a program's tool sets never show a
// tool that carries it.
inline constexpr int kHiddenToolTag = 1;

// What the dialogs need of the program whose bar they customise.
class BarCustomizeHost
{
public:
    virtual ~BarCustomizeHost() = default;
    // The settings file that keeps the display options and the hidden tools.
    virtual QString barSettingsPath() const = 0;
    // False while code changes tools: the program ignores tool clicks then.
    virtual void setBarReady(bool ready) = 0;
    // The program's tools set again for what it shows.
    virtual void applyToolSet() = 0;
    // The user closed the list of hidden tools: the program's bar made
    // ready again for what it shows.
    virtual void barCustomized(bar::CommandBar &bar) = 0;
};

struct CheckBoxState
{
    bool checked = false;
    bool enabled = true;
    bool operator==(const CheckBoxState &) const = default;
};

class CustomizeLogic
{
public:
    CustomizeLogic(bar::CommandBar &bar, BarCustomizeHost &host);

    // The names of the six menu animations, positions 0 to 5.
    static QStringList animationNames();

    // Sets every control from the bar's current settings.
    void DisplayForm();

    // The controls
    const CheckBoxState &personalizedMenus() const { return m_personalizedMenus; }
    const CheckBoxState &fullMenusAfterDelay() const { return m_fullMenusAfterDelay; }
    const CheckBoxState &largeIcons() const { return m_largeIcons; }
    const CheckBoxState &toolTips() const { return m_toolTips; }
    const CheckBoxState &shortcutsInToolTips() const { return m_shortcutsInToolTips; }
    int animation() const { return m_animation; }

    // What the user does; each change goes to the bar at once.
    void clickPersonalizedMenus(bool checked);
    void clickFullMenusAfterDelay(bool checked);
    void clickLargeIcons(bool checked);
    void clickToolTips(bool checked);
    void clickShortcutsInToolTips(bool checked);
    void chooseAnimation(int position);
    // Resets the bar's customisation, forgets every hidden tool (in the
    // settings file and on the tools) and applies the program's tool set again.
    void resetCustomization();
    // Writes the five settings of the bar into the settings file (any way of closing).
    void close();

private:
    bar::CommandBar &m_bar;
    BarCustomizeHost &m_host;
    CheckBoxState m_personalizedMenus, m_fullMenusAfterDelay, m_largeIcons, m_toolTips, m_shortcutsInToolTips;
    int m_animation = 0;
};

// A tool as the restrictions editor lists it: its caption without its first
// "&", and its id.
struct ListedTool
{
    QString text;
    QString id;
    bool operator==(const ListedTool &) const = default;
};

class PersoMenuLogic
{
public:
    PersoMenuLogic(bar::CommandBar &bar, BarCustomizeHost &host);

    // Shows every tool, lists those the user may hide and reads the hidden
    // list, hiding its tools again.
    void load();

    const QList<ListedTool> &shownTools() const { return m_shown; }
    const QList<ListedTool> &hiddenTools() const { return m_hidden; }
    bool isModified() const { return m_modified; }
    bool canHide() const { return m_canHide; }
    bool canShow() const { return m_canShow; }

    // The list that has the focus decides which of the two buttons works.
    void focusShownList();
    void focusHiddenList();
    // Moves the tools of the given rows to the other list, hiding or showing
    // them in the bar.
    void hideTools(QList<int> rows);
    void showTools(QList<int> rows);

    // The close button: asks whether to save a modified list. False when the
    // user cancelled (the dialog stays open).
    bool closeWithButton();
    // The window's close box: no question, nothing saved.
    void closeWithoutSaving();

private:
    static QList<ListedTool> takeRows(QList<ListedTool> &list, QList<int> rows);
    void saveHiddenList();
    void updateCommandBar();

    bar::CommandBar &m_bar;
    BarCustomizeHost &m_host;
    QList<ListedTool> m_shown;
    QList<ListedTool> m_hidden;
    bool m_modified = false;
    bool m_canHide = false;
    bool m_canShow = false;
};

// Hides every tool the settings file's hidden list names and tags it
// kHiddenToolTag (at a program's start and whenever its restrictions apply).
void hideToolsTheUserHid(bar::CommandBar &bar, const QString &settingsPath);

// A tool's caption as the lists show it: without its first "&".
QString listedCaption(const QString &caption);

} // namespace kz
