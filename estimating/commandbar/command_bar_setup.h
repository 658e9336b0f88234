#pragma once
// Set-up of the main command bar around the user: the saved layout and the
// five display settings, the icons of six tools, the optional tool groups of
// the companion programs, the restriction list of hidden tools, the layout
// saved when the user rearranges the bar, the customisation request with its
// password, and the two switches that say whether the bar may be clicked
// (CommandBarReady and the bar's enabled state).
//
// Files, all optional (a missing or unreadable one leaves the bar as it is):
//   "KZV.INI" of the data folder, section "PersonalizedMenu" (the display
//   settings) and section "NoVisibleMenu" (keys NoVisibleItem1, 2, ... naming
//   the hidden tools, up to the first empty value);
//   one layout file per view letter in the data folder ("ATBSaveMDI.atb" for
//   no estimate window, ...), all written, only "ATBSaveMDI.atb" read back;
//   tool icons "KZbold.ico"... in the program folder; "KZSchemelect.ini" and
//   "KZSeeExpert.INI" in the Windows folder.

#include "common/ui/bar_customize_logic.h"
#include "estimating/estimate/view.h"
#include "platform/bar/command_bar.h"

#include <QObject>
#include <QString>

namespace kz {

// 0 while code rebuilds tools, -1 when the bar is armed: the command
// dispatcher ignores every tool click while it is 0.
extern qint16 CommandBarReady;

// The tag that marks a tool hidden by the user's restriction list; the tool
// sets never show a tool that carries it.
inline constexpr int kRestrictedToolTag = kHiddenToolTag;

// What the command bar needs from the main window and the estimate windows.
class CommandBarHost : public BarCustomizeHost
{
public:
    ~CommandBarHost() override = default;

    // The customisation dialogs: "KZV.INI", CommandBarReady, the current
    // view's tool set, and after the hidden list the restrictions, the window
    // list and the arming of the bar.
    QString barSettingsPath() const override;
    void setBarReady(bool ready) override;
    void applyToolSet() override;
    void barCustomized(bar::CommandBar &bar) override;

    // The view letter of the active estimate window: A, B, T, M, N or E;
    // "X" with no estimate window.
    virtual View WhereAmI() const = 0;
    // The tool set of the active view.
    virtual void ApplyViewToolSet(bool keepRedrawOff) = 0;
    virtual void LoadRecentFilesMenu() = 0;
    virtual void BuildWindowListTools() = 0;
    // Closes the what's-new window and the splash when they are shown.
    virtual void closeStartWindows() = 0;
    // Shows the customisation dialogs modally, owned by the main window.
    virtual void showCustomizeDialog() = 0;
};

// "KZV.INI" of the data folder.
QString commandBarSettingsPath();
// The layout file of a view letter in the data folder; empty for an unknown letter.
QString layoutFilePath(View view);

// The saved layout "ATBSaveMDI.atb", the five display settings of "KZV.INI",
// the six tool icons, then the restriction list.
void LoadCommandBarSettings(bar::CommandBar &bar);
// Shows or hides the tool groups that depend on companion programs.
void SetOptionalToolGroups(bar::CommandBar &bar);
// Hides every tool of the restriction list and marks it.
void HideRestrictedTools(bar::CommandBar &bar);
// The restriction list, the recent files and, with an estimate window, arming.
void ApplyCommandBarRestrictions(bar::CommandBar &bar, CommandBarHost &host);
void ArmCommandBar(bar::CommandBar &bar);
// Enables or disables the whole bar and sets CommandBarReady to match (-1 / 0);
// redraw is on afterwards, whatever it was.
void SetCommandBarEnabled(bar::CommandBar &bar, bool value);

// The main window's answers to the bar's layout-change and customisation
// notifications. Connects itself to the bar's signals.
class CommandBarEvents : public QObject
{
    Q_OBJECT

public:
    CommandBarEvents(bar::CommandBar &bar, CommandBarHost &host, QObject *parent = nullptr);

    // Code 9 marks the layout as changed by the user; from then on every
    // code 10 saves the current view's layout. Closing the bands "Marqueurs"
    // or "WordControl" unchecks their mode tools and always saves.
    void SSToolBarsROREV_LayoutChange(int code, const QString &bandName);
    // Refuses the bar's own dialog (sets *cancel), asks for the customisation
    // password when one is set, then shows the program's customisation
    // dialogs and reloads the settings.
    void SSToolBarsROREV_CustomizeRequest(bool *cancel);

    bool layoutChangedByUser() const { return m_layoutChangedByUser; }

private:
    bool passwordAccepted() const;
    void saveCurrentViewLayout();

    bar::CommandBar &m_bar;
    CommandBarHost &m_host;
    bool m_layoutChangedByUser = false; // set by code 9, never cleared
};

} // namespace kz
