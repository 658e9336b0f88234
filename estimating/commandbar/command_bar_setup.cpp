/*
 * Brings the command bar into the state the user left it in and saves it again when it changes.
 * Loading goes from the saved layout through the display settings, pictures, shortcuts and icons
 * to the hidden tools, each step working on what the one before left behind. The event object
 * listens to the bar, writes the layout of whichever view is active and guards customisation with
 * a password. CommandBarReady is shared by all of this as a global: functions that rebuild tools
 * should run before the bar is armed. The paths are built from global folder names that must be
 * set beforehand.
 */
#include "command_bar_setup.h"

#include "tool_pictures.h"
#include "tool_shortcuts.h"

#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/secrets.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "platform/bar/bar_layout.h"

#include <QFileInfo>

namespace kz {

// Starts at 0, so the bar stays unarmed until ArmCommandBar, SetCommandBarEnabled or a host's
// setBarReady writes -1.
qint16 CommandBarReady = 0;

namespace {

const QString kSettingsFile = QStringLiteral("KZV.INI");
const QString kDisplaySection = QStringLiteral("PersonalizedMenu");

struct LayoutFile
{
    char viewLetter;
    const char *fileName;
};

// One file per view letter. A view whose letter is not listed has no path, and its layout is then
// not saved.
constexpr LayoutFile kLayoutFiles[] = {
    {'X', "ATBSaveMDI.atb"}, {'A', "ATBSaveARB.atb"}, {'T', "ATBSaveTRV.atb"}, {'B', "ATBSaveBOR.atb"},
    {'M', "ATBSaveMIN.atb"}, {'N', "ATBSaveNOM.atb"}, {'E', "ATBSaveENV.atb"},
};

struct ToolIcon
{
    const char *fileName;
    const char *toolId;
};

constexpr ToolIcon kToolIcons[] = {
    {"KZbold.ico", "ID_Bold"},   {"KZItalic.ico", "ID_Italic"}, {"KZUnderline.ico", "ID_Underline"},
    {"KZSCO.ico", "ID_SommePR"}, {"KZSSP.ico", "ID_SommePV"},   {"KZSCOSP.ico", "ID_SommePRPV"},
};

// Tools shown or hidden whatever the installation.
constexpr const char *kAlwaysShown[] = {"ID_Conversionenbased'articles"};
constexpr const char *kAlwaysHidden[] = {"ID_MenuBase", "ID_ImportAnXLFile", "ID_ConfigEstimate",
                                         "ID_EnterpriseEdition"};

// Tool groups shown only when a companion program left its marker file in
// the Windows folder.
struct OptionalGroup
{
    const char *markerFile;
    const char *toolId;
};

constexpr OptionalGroup kOptionalGroups[] = {
    {"KZSchemelect.ini", "ID_FTZTools"},
    {"KZSeeExpert.INI", "ID_IGETools"},
};

// Bands whose closing ends a mode, and the state buttons of that mode.
struct ModeBand
{
    const char *band;
    // A mode with a single button leaves the second place null, which the closing code skips.
    const char *toolIds[2];
};

constexpr ModeBand kModeBands[] = {
    {"Marqueurs", {"ID_MarquageauStabilo", nullptr}},
    {"WordControl", {"ID_SpecMsWord", "ID_TextSpreadFunctions"}},
};

// Message numbers of the password question.
constexpr int kPasswordPrompt = 737;
constexpr int kPasswordTitle = 862;
constexpr int kWrongPassword = 4820;

// The whole text must be a number once the blanks around it are removed: " 3 " gives 3, while
// "3.5", "deux" and an empty text give no value, and the caller keeps what it had.
std::optional<int> integerValue(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// "True" / "False" as the customisation dialog writes them; numbers are
// accepted too (any value but 0 is true).
std::optional<bool> booleanValue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<int> number = integerValue(t))
        return *number != 0;
    return std::nullopt;
}

// Begins with the bar's present settings and replaces just those whose key holds a usable value,
// then hands all five back in one call. A bad value such as LargeIcons=peut-être therefore leaves
// its setting alone and does not reset it.
void readDisplaySettings(bar::CommandBar &bar)
{
    const IniFile ini(commandBarSettingsPath());
    const auto read = [&ini](const char *key) { return ini.value(kDisplaySection, QLatin1String(key)); };
    bar::BarSettings s = bar.settings();
    s.personalizedMenus = integerValue(read("PersonalizedMenus")).value_or(s.personalizedMenus);
    s.largeIcons = booleanValue(read("LargeIcons")).value_or(s.largeIcons);
    s.showToolTips = booleanValue(read("ShowToolTips")).value_or(s.showToolTips);
    s.showShortcutsInToolTips = booleanValue(read("ShowShortcutsInToolTips")).value_or(s.showShortcutsInToolTips);
    s.menuAnimations = integerValue(read("MenuAnimations")).value_or(s.menuAnimations);
    bar.setSettings(s);
}

void loadToolIcons(bar::CommandBar &bar)
{
    for (const ToolIcon &icon : kToolIcons) {
        // Folder and file name are joined as they are, so ProgramPath must end with its separator.
        // The same holds for DataPath and WindowsPath below.
        const QFileInfo file(ProgramPath + QLatin1String(icon.fileName));
        bar::Tool *tool = bar.tool(QLatin1String(icon.toolId));
        if (tool && file.isFile() && file.isReadable())
            tool->setPicture(file.filePath());
    }
}

void setToolVisible(bar::CommandBar &bar, const char *id, bool visible)
{
    if (bar::Tool *tool = bar.tool(QString::fromUtf8(id)))
        tool->setVisible(visible);
}


} // namespace

QString commandBarSettingsPath()
{
    return DataPath + kSettingsFile;
}

QString layoutFilePath(View view)
{
    const QString viewLetter = kz::viewLetter(view);
    for (const LayoutFile &file : kLayoutFiles) {
        if (viewLetter == QLatin1Char(file.viewLetter))
            return DataPath + QLatin1String(file.fileName);
    }
    return QString();
}

// The order matters. The display settings are written over whatever the layout load left, the icon
// files replace pictures given by SetToolPictures, and the restriction list comes last so that no
// earlier step can bring a hidden tool back.
void LoadCommandBarSettings(bar::CommandBar &bar)
{
    bar::loadLayout(bar, layoutFilePath(View::None));
    readDisplaySettings(bar);
    SetToolPictures(bar);
    SetToolShortcuts(bar);
    loadToolIcons(bar);
    HideRestrictedTools(bar);
}

void SetOptionalToolGroups(bar::CommandBar &bar)
{
    for (const char *id : kAlwaysShown)
        setToolVisible(bar, id, true);
    for (const char *id : kAlwaysHidden)
        setToolVisible(bar, id, false);
    // Just the existence of the marker file counts; its content is not read. Without it the group
    // is hidden, even if it was visible before.
    for (const OptionalGroup &group : kOptionalGroups)
        setToolVisible(bar, group.toolId, QFileInfo::exists(WindowsPath + QLatin1String(group.markerFile)));
}

void HideRestrictedTools(bar::CommandBar &bar)
{
    hideToolsTheUserHid(bar, commandBarSettingsPath());
}

// Three cases: with no estimate window the tools are hidden and the recent files loaded, but the
// bar is not armed; while a window is opening nothing is done; in any other view all three steps
// run. The redraw hold lasts until the function returns.
void ApplyCommandBarRestrictions(bar::CommandBar &bar, CommandBarHost &host)
{
    const bar::RedrawHold hold(bar);
    const View view = host.WhereAmI();
    if (view == View::None) {
        HideRestrictedTools(bar);
        host.LoadRecentFilesMenu();
    } else if (view != View::Opening) {
        HideRestrictedTools(bar);
        host.LoadRecentFilesMenu();
        ArmCommandBar(bar);
    }
}

// The hold sits in a block of its own, so it is released before the flag says that clicks are
// accepted.
void ArmCommandBar(bar::CommandBar &bar)
{
    { const bar::RedrawHold hold(bar); }
    CommandBarReady = -1;
}

void SetCommandBarEnabled(bar::CommandBar &bar, bool value)
{
    CommandBarReady = value ? -1 : 0;
    bar.setRedraw(false);
    bar.setEnabled(value);
    bar.setRedraw(true);
}

// --- Notifications --------------------------------------------------------------

CommandBarEvents::CommandBarEvents(bar::CommandBar &bar, CommandBarHost &host, QObject *parent)
    : QObject(parent), m_bar(bar), m_host(host)
{
    // The bar and the host are kept as references and must outlive this object. It must also live
    // in the bar's thread: the customisation request is answered through a pointer, which works
    // only if the slot runs during the signal.
    connect(&bar, &bar::CommandBar::layoutChange, this, &CommandBarEvents::SSToolBarsROREV_LayoutChange);
    connect(&bar, &bar::CommandBar::customizeRequest, this, &CommandBarEvents::SSToolBarsROREV_CustomizeRequest);
}

// An end of change that comes before any begin is ignored, so nothing is written until the user
// has moved something. Closing a band follows another path and does not look at that flag.
void CommandBarEvents::SSToolBarsROREV_LayoutChange(int code, const QString &bandName)
{
    if (code == bar::LayoutChangeBegun) {
        m_layoutChangedByUser = true;
    } else if (code == bar::LayoutChangeEnded) {
        if (m_layoutChangedByUser)
            saveCurrentViewLayout();
    } else if (code == bar::BandClosed) {
        for (const ModeBand &mode : kModeBands) {
            if (bandName != QLatin1String(mode.band))
                continue;
            for (const char *id : mode.toolIds) {
                // An empty place in the table and an id the bar does not know both end as a null
                // tool and are passed over.
                if (bar::Tool *tool = id ? m_bar.tool(QLatin1String(id)) : nullptr)
                    tool->setChecked(false);
            }
            saveCurrentViewLayout();
        }
    }
}

void CommandBarEvents::saveCurrentViewLayout()
{
    // The view is asked for at the moment of saving, so the one bar goes into the file of the view
    // active now, not of the view in which the change began.
    const QString path = layoutFilePath(m_host.WhereAmI());
    if (!path.isEmpty())
        bar::saveLayout(m_bar, path); // a read-only data folder only loses the layout
}

void CommandBarEvents::SSToolBarsROREV_CustomizeRequest(bool *cancel)
{
    // Both this and the refusal of the bar's own dialog come before the password question, so they
    // also hold when the password is not given.
    m_host.closeStartWindows();
    *cancel = true;
    if (!passwordAccepted())
        return;
    m_host.showCustomizeDialog();
    // The reload marks the restricted tools again, and it must come before the view's tool set,
    // which relies on those marks to leave them hidden.
    LoadCommandBarSettings(m_bar);
    SetOptionalToolGroups(m_bar);
    m_host.ApplyViewToolSet(false);
}

// True when no password is set or the user typed it (blanks around it and
// the case do not count). A wrong answer is told; an empty one is not.
bool CommandBarEvents::passwordAccepted() const
{
    // A password made of blanks alone counts as none.
    const QString password = Settings.customisationPassword.trimmed();
    if (password.isEmpty())
        return true;
    const std::optional<QString> answer =
        prompts().inputText(msg(kPasswordPrompt) + QLatin1Char(' '), msg(kPasswordTitle), QString());
    // Leaves before either secretAccepted or secretRefused is called, so a cancelled question does
    // not count as an attempt.
    if (!answer || answer->isEmpty())
        return false;
    if (secretMatches(password, *answer)) {
        secretAccepted();
        return true;
    }
    secretRefused();
    showMessage(msg(kWrongPassword), MessageIcon::Critical, msg(kWrongPassword));
    return false;
}

QString CommandBarHost::barSettingsPath() const
{
    return commandBarSettingsPath();
}

void CommandBarHost::setBarReady(bool ready)
{
    CommandBarReady = ready ? -1 : 0;
}

void CommandBarHost::applyToolSet()
{
    ApplyViewToolSet(false);
}

// The restrictions come before the tool set, which respects their marks. The final arming is not
// redundant: ApplyCommandBarRestrictions does not arm the bar when no estimate window is open.
void CommandBarHost::barCustomized(bar::CommandBar &bar)
{
    ApplyCommandBarRestrictions(bar, *this);
    BuildWindowListTools();
    ApplyViewToolSet(false);
    ArmCommandBar(bar);
}

} // namespace kz
