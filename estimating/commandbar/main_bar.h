#pragma once
// The main window's command bar as the subsystems reach it between two tool
// sets: the pressed state of the tools that follow the current task, the
// format tools that follow the active cell, the editing tools that an edit
// of a cell holds disabled. The main window installs its bar when it builds
// it; a subsystem that changes a tool before then is a wiring fault (an
// assertion in debug builds; nothing changes in a release build).
//
// Every batch of changes holds the bar's redraw and CommandBarReady at 0, so
// that the clicks the changes raise reach a dispatcher that ignores them.

#include "platform/bar/command_bar.h"

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace kz {

// Installed by the main window (nullptr when it goes).
void installMainCommandBar(bar::CommandBar *bar);
// The installed bar; nullptr (and an assertion in debug builds) without one.
bar::CommandBar *mainCommandBar();

// A batch of tool changes on the main bar: redraw held, CommandBarReady at 0
// for its life, both given back as found.
class MainBarChanges
{
public:
    MainBarChanges();
    ~MainBarChanges();
    MainBarChanges(const MainBarChanges &) = delete;
    MainBarChanges &operator=(const MainBarChanges &) = delete;

    void setPressed(const char *toolId, bool pressed);
    // Shows or hides a tool; a tool on the user's restriction list stays hidden.
    void setShown(const char *toolId, bool shown);
    void setEnabled(const char *toolId, bool enabled);
    void setEnabled(const QString &toolId, bool enabled);
    // The text of a combo tool (the font and size boxes).
    void setText(const char *toolId, const QString &text);
    // The list of a combo tool, its first entry selected (an empty text when
    // the list is empty).
    void setList(const char *toolId, const QStringList &entries);
    // The entry of a combo tool's list shown as chosen.
    void setListIndex(const char *toolId, int index);
    // The caption and tooltip of every instance of a tool.
    void setCaption(const char *toolId, const QString &caption, const QString &toolTip);
    bool isEnabled(const char *toolId) const;
    // Shows or hides a band without telling the bar's layout listeners.
    void setBandShown(const char *band, bool shown);

private:
    bar::Tool *tool(const QString &toolId) const;
    bar::CommandBar *m_bar;
    qint16 m_ready;
    bool m_redraw = true;
};

} // namespace kz
