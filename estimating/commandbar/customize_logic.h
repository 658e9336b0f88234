#pragma once
// What the two customisation dialogs of the command bar do, without widgets:
//
// CustomizeLogic, behind the dialog Customize: the five display options of the
// bar (personalised menus, large icons, tooltips, shortcuts in tooltips, menu
// animation), each applied to the live bar at once and written into section
// "PersonalizedMenu" of "KZV.INI" when the dialog closes; and the reset of the
// whole customisation, which also forgets every hidden tool.
//
// PersoMenuLogic, behind the dialog PersoMenu: two lists, the tools shown and
// the tools the user has hidden; moving tools between them hides or shows them
// in the bar at once, and the hidden list is kept in section "NoVisibleMenu"
// (NoVisibleItem1, 2, ... closed by one key with an empty value).
//
// Tests drive both with a CommandBar and a CommandBarHost and no screen.

#include "command_bar_setup.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kz {

struct CheckBoxState
{
    bool checked = false;
    bool enabled = true;
    bool operator==(const CheckBoxState &) const = default;
};

class CustomizeLogic
{
public:
    CustomizeLogic(bar::CommandBar &bar, CommandBarHost &host);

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
    // Resets the bar's customisation, forgets every hidden tool (in "KZV.INI"
    // and on the tools) and applies the current view's tool set again.
    void resetCustomization();
    // Writes the five settings of the bar into "KZV.INI" (any way of closing).
    void close();

private:
    bar::CommandBar &m_bar;
    CommandBarHost &m_host;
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
    PersoMenuLogic(bar::CommandBar &bar, CommandBarHost &host);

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
    CommandBarHost &m_host;
    QList<ListedTool> m_shown;
    QList<ListedTool> m_hidden;
    bool m_modified = false;
    bool m_canHide = false;
    bool m_canShow = false;
};

// A tool's caption as the lists show it: without its first "&".
QString listedCaption(const QString &caption);

} // namespace kz
