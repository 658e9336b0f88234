/*
 * Ties the command bar to the main window. The constructor composes the bar, builds its view and
 * its event handling on it, and installs the bar and its enabling and redraw hooks for the rest of
 * the program; the destructor takes these back. Clicks and combo changes travel from the bar's
 * signals to the dispatcher, which reaches the main window through dispatcherHost. Texts, settings
 * and combo lists are filled by separate calls, and a change of view or of the open windows comes
 * back here to choose the tools and renew the window list.
 */
#include "main_command_bar.h"

#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/text_helpers.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimating/commandbar/key_combos.h"
#include "estimating/commandbar/bar_composition.h"
#include "common/ui/bar_customize_dialogs.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/commandbar/tool_texts.h"
#include "estimating/commandbar/view_tool_sets.h"
#include "estimating/estimate/window_registry.h"

#include "platform/bar/command_bar_view.h"
#include "platform/sheetview/font_families.h"
#include "estimating/documents/window_file_names.h"

#include <QMainWindow>

namespace kz {

namespace {

// The messages of the bar's 62 dialog texts, by index (0 for the fixed ones).
constexpr int kDialogTextMessages[] = {
    991,  1293, 244,  354,  6183, 2077, 265,  801,  1653, 4741, 339,  5072, 5105, 342,  5785, 5784,
    412,  1649, 906,  124,  4983, 6155, 1206, 154,  185,  184,  6830, 6813, 389,  435,  327,  5208,
    6242, 4600, 3217, 5049, 2630, 2046, 5866, 5857, 2040, 2199, 5712, 916,  2789, 4637, 895,  907,
    392,  1189, 946,  407,  2171, 1193, 6828, 480,  962,  2057, 2197, 0,    0,    0};
// Derived from the table, so the loop in loadSettings and the range check in commandBarDialogText
// follow its size.
constexpr int kDialogTextCount = int(std::size(kDialogTextMessages));

// A tool missing from the bar is passed over. The old entries are cleared first, so that filling a
// list again does not double it.
void fillList(bar::CommandBar &bar, const char *id, const QStringList &entries)
{
    if (bar::Tool *tool = bar.tool(QString::fromLatin1(id))) {
        tool->clearList();
        for (const QString &entry : entries)
            tool->addListEntry(entry);
    }
}

ClickedTool clickedTool(const bar::Tool &tool)
{
    // A tool with a blank caption, such as one showing only a picture, is named by its tooltip.
    const QString caption = tool.caption().trimmed().isEmpty() ? tool.toolTip() : tool.caption();
    return {tool.id(), tool.category(), tool.group(), caption};
}

} // namespace

QString windowListToolId(int slot)
{
    // Two digits with a leading zero: slot 3 gives "ID_03", slot 12 gives "ID_12".
    return QStringLiteral("ID_%1").arg(slot, 2, 10, QLatin1Char('0'));
}

QString windowListCaption(const QString &filePath)
{
    // Four blanks before the file name without its extension, in proper case.
    QString caption = QStringLiteral("    ") + FileNameOfPath(filePath);
    // Takes off the dot and three letters: "    MON DEVIS.DEV" becomes "    MON DEVIS". With an
    // empty file name the four blanks themselves go and the caption is empty.
    caption.chop(std::min<qsizetype>(4, caption.size()));
    return ProperCase(caption);
}

QString commandBarDialogText(int index)
{
    switch (index) {
    case 45:
    case 49: return QLatin1Char(' ') + msg(kDialogTextMessages[index]);
    case 59: return QStringLiteral("Vazuziv");
    case 60: return QStringLiteral("CC");
    case 61: return QStringLiteral("DD");
    // The fixed texts 59 to 61 are answered above, so their zero entries are never looked up as
    // messages. An index outside the table gives an empty text instead of a read past its end.
    default: return index >= 0 && index < kDialogTextCount ? msg(kDialogTextMessages[index]) : QString();
    }
}

MainCommandBar::MainCommandBar(QMainWindow &window) : m_window(window)
{
    ComposeCommandBar(m_bar);
    m_view = std::make_unique<bar::CommandBarView>(m_bar, window);
    m_events = std::make_unique<CommandBarEvents>(m_bar, *this);
    // This hook and the next capture the object, so they may be called only while it lives; the
    // destructor replaces them with empty ones.
    setCommandBarEnabler([this](bool enabled) { SetCommandBarEnabled(m_bar, enabled); });
    setCommandBarHolder([this](bool hold) { hold ? m_bar.holdRedraw() : m_bar.releaseRedraw(); });
    installMainCommandBar(&m_bar);
    // The dispatcher closes the start windows the way the bar's host does.
    dispatcherHost.closeStartWindows = [this] { closeStartWindows(); };
    // The bar is also the context of the connection, so the handler goes when the bar does and
    // cannot be called after that.
    QObject::connect(&m_bar, &bar::CommandBar::toolClick, &m_bar, [this](bar::Tool *tool) {
        SSToolBarsROREV_ToolClick(dispatcherHost, clickedTool(*tool));
    });
    // The customisation of the bar, behind its password.
    commandRegistry().add(QStringLiteral("ID_Personnaliser"), [this] {
        // The handler needs a flag to write to; its value is not read here.
        bool cancel = false;
        m_events->SSToolBarsROREV_CustomizeRequest(&cancel);
    });
    QObject::connect(&m_bar, &bar::CommandBar::comboChange, &m_bar,
                     [this](bar::Tool *tool) { SSToolBarsROREV_ComboChange(dispatcherHost, tool->id()); });
    QObject::connect(&m_bar, &bar::CommandBar::comboDropDown, &m_bar,
                     [](bar::Tool *tool) { SSToolBarsROREV_ComboDropDown(tool->id()); });
}

MainCommandBar::~MainCommandBar()
{
    // Taken back before the members are destroyed, or the rest of the program would still reach a
    // bar that is gone.
    installMainCommandBar(nullptr);
    setCommandBarEnabler({});
    setCommandBarHolder({});
}

void MainCommandBar::localize()
{
    LocalizeCommandBar(m_bar);
    // The calculation keys: the current view, the whole estimate. F2 to F4
    // and F9 alone belong to the grids.
    const std::pair<const char *, const char *> keys[] = {{"ID_Somme", "Shift+F9"}, {"ID_SommePV", "Ctrl+Shift+F9"}};
    for (const auto &[id, key] : keys)
        if (bar::Tool *tool = m_bar.tool(QString::fromLatin1(id)))
            tool->setShortcut(QString::fromLatin1(key));
}

void MainCommandBar::loadSettings()
{
    LoadCommandBarSettings(m_bar);
    ApplyViewToolSet(false);
    for (int i = 0; i < kDialogTextCount; ++i)
        m_bar.setDialogText(i, commandBarDialogText(i));
}

void MainCommandBar::fillComboTools()
{
    fillList(m_bar, "ID_Font", sheet::fontFamilies());
    QStringList sizes;
    for (int points : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        sizes << QStringLiteral(" %1").arg(points);
    fillList(m_bar, "ID_Size", sizes);
    QStringList zooms;
    // From 50 to 150 in steps of 5, which makes 21 entries, the first " 50 %".
    for (int percent = 50; percent <= 150; percent += 5)
        zooms << QStringLiteral(" %1 %").arg(percent);
    fillList(m_bar, "ID_Zoom...", zooms);
    // Mode 1 is named as the totals sheet names it.
    fillList(m_bar, "ID_Mode", {msg(2433), msg(2430), msg(1613)});
    fillList(m_bar, "ID_GroupedStatus", {msg(4498), msg(3063), msg(6340)});
    fillList(m_bar, "ID_SelectTheTree", {msg(2177)});
    // The key combos hold their fixed keys until a window shows its nomenclature.
    int noKey = 0;
    // One throwaway variable serves both key arguments, as nothing reads it afterwards.
    FillKeyComboTools(m_bar, {}, noKey, noKey);
}

void MainCommandBar::setOptionalToolGroups()
{
    SetOptionalToolGroups(m_bar);
}

void MainCommandBar::arm()
{
    ArmCommandBar(m_bar);
}

bool MainCommandBar::fileCommandsAvailable() const
{
    // A tool that is missing, hidden or disabled counts as not clickable. Any one of the three
    // file menus will do beside the open command.
    auto clickable = [this](const char *id) {
        const bar::Tool *tool = m_bar.tool(QString::fromLatin1(id));
        return tool && tool->isVisible() && tool->isEnabled();
    };
    return clickable("ID_Open...")
        && (clickable("ID_Fichier") || clickable("ID_FichierMinutes") || clickable("ID_Fichierenvironnement"));
}

View MainCommandBar::WhereAmI() const
{
    // The prefix reaches the free function; the bare name would find this member and call itself
    // without end.
    return kz::WhereAmI();
}

void MainCommandBar::ApplyViewToolSet(bool keepRedrawOff)
{
    kz::ApplyViewToolSet(m_bar, keepRedrawOff);
}

void MainCommandBar::LoadRecentFilesMenu()
{
    // The loader is set by installMainWindowFileCommands; until then the call does nothing.
    if (recentFilesLoader)
        recentFilesLoader();
}

void MainCommandBar::BuildWindowListTools()
{
    // The former state is put back at the end, so a caller that had already switched the redraw
    // off finds it still off.
    const bool redraw = m_bar.redraw();
    m_bar.setRedraw(false);
    {
        const FlagGuard ready(CommandBarReady, 0);
        bar::Tool *menu = m_bar.tool(QString::fromLatin1(kWindowMenu));
        const std::vector<int> inUse = EstimateWindows.slotsInUse();
        // The same windows listed (a change of view, of the current window):
        // their tools take the new captions and check mark where they are,
        // the menus and bands left as they are.
        QStringList listed, wanted;
        // Collected by rising slot number; the comparison below counts the order as well, so the
        // slots in use must come in the same order to match.
        for (int slot = 0; slot <= kLastWindowListSlot; ++slot)
            if (m_bar.tool(windowListToolId(slot)))
                listed << windowListToolId(slot);
        for (int slot : inUse)
            if (slot <= kLastWindowListSlot)
                wanted << windowListToolId(slot);
        const QStringList entries = menu ? menu->menuEntries() : QStringList();
        // The tools are kept only if the menu ends with exactly the wanted ids and has at least
        // one entry before them. With windows 0 and 2 open and a menu ending in "ID_00", "ID_02"
        // nothing is rebuilt; once window 2 closes, only "ID_00" is wanted, the lists differ and
        // all is made anew.
        const bool sameWindows = menu && listed == wanted && entries.size() > wanted.size()
                                 && entries.mid(entries.size() - wanted.size()) == wanted;
        // Goes through all 21 possible ids, so that the tools of closed windows disappear too.
        if (!sameWindows)
            for (int slot = 0; slot <= kLastWindowListSlot; ++slot)
                m_bar.removeTool(windowListToolId(slot));
        if (menu && !inUse.empty() && !sameWindows) {
            // A line divides the window list from the menu's own entries.
            const QStringList shown = menu->menuEntries();
            // A dividing line already at the end, as an earlier rebuild can leave it, is used
            // again, and an empty menu gets none at its top.
            if (!shown.isEmpty() && !bar::isSeparator(shown.last()))
                menu->insertMenuEntry(-1, bar::separatorEntry());
        }
        for (int slot : inUse) {
            // Leaving the loop here relies on the slots coming in rising order; the windows beyond
            // slot 20 get no entry.
            if (slot > kLastWindowListSlot)
                break;
            const QString id = windowListToolId(slot);
            // With the same windows the existing tool is only given its new texts; otherwise the
            // tools were removed above and each is added again.
            bar::Tool *tool = sameWindows ? m_bar.tool(id) : m_bar.addTool(id, bar::ToolKind::StateButton);
            if (!tool)
                continue;
            const QString caption = windowListCaption(GetWindowFileName(slot));
            tool->setCaption(caption);
            // The tooltip does without the four blanks that indent the caption.
            tool->setToolTip(caption.trimmed());
            tool->setGroup(QString::fromLatin1(kWindowListGroup));
            tool->setCustomizable(false);
            // The check mark names the window the user works in.
            tool->setChecked(slot == CurrentWindowIndex);
            if (menu && !sameWindows)
                menu->insertMenuEntry(-1, id);
        }
    }
    m_bar.setRedraw(redraw);
}

void MainCommandBar::closeStartWindows()
{
    if (closeStartWindowsHandler)
        closeStartWindowsHandler();
}

void MainCommandBar::showCustomizeDialog()
{
    runCustomizeDialogs(m_bar, *this, &m_window);
}

} // namespace kz
