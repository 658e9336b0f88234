/*
 * Applies display options to a command bar while it is in use and keeps the list of tools its user
 * has hidden. CustomizeLogic sends each click to the bar and then reads its control states back
 * from the bar's settings, so the bar holds the real values until close() writes them.
 * PersoMenuLogic needs load() first; moves between its two lists then act on the tools at once,
 * but reach the file only through closeWithButton(). Both classes and hideToolsTheUserHid() share
 * the numbered keys in the host's settings file and the tag kHiddenToolTag.
 */
#include "bar_customize_logic.h"
#include "platform/sys/durable_files.h"

#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace kz {

namespace {

const QString kDisplaySection = QStringLiteral("PersonalizedMenu");
const QString kRestrictionSection = QStringLiteral("NoVisibleMenu");
const QString kRestrictionKey = QStringLiteral("NoVisibleItem");

// The personalised-menus setting of the bar: 0 off; on with the full menus
// shown after a delay (1) or not (2).
constexpr int kPersonalizedOff = 0;
constexpr int kPersonalizedWithFullMenus = 1;
constexpr int kPersonalizedOnly = 2;

// An entry's place in this array is the animation number that chooseAnimation() gives the bar and
// close() stores, so reordering the entries would change the meaning of saved settings.
constexpr int kAnimationNames[] = {480, 962, 2056, 2197, 2718, 1948};

// The question asked when a modified hidden list is closed.
constexpr int kListModified = 6820;
constexpr int kSaveChanges = 3921;
constexpr int kRestrictionsTitle = 2387;

QString booleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Rewrites the settings file without any "NoVisibleItem..." line, in whatever
// section: the whole hidden list is forgotten, everything else stays. The
// new file replaces the old one in one rename, so a failure leaves it whole.
void forgetHiddenTools(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return;
    // Splitting at the line feed alone leaves a carriage return at the end of its line, so the
    // kept lines go back with the line ends they had.
    const QList<QByteArray> lines = in.readAll().split('\n');
    // Closed before the replacement below, because some systems refuse to replace a file that is
    // still open.
    in.close();
    QByteArray kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        // The prefix is 13 characters long and case is ignored, so "NoVisibleItem1" and
        // "novisibleitem27" both go, while the section's header line stays.
        if (QString::fromUtf8(line).left(13).toLower() == QLatin1String("novisibleitem"))
            continue;
        kept += line;
        // The last piece had no line feed after it: "a\nb\n" splits into "a", "b" and an empty
        // piece, and joins to the same text again.
        if (i + 1 < lines.size())
            kept += '\n';
    }
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(kept);
        sys::commitDurably(out);
    }
}

} // namespace

void hideToolsTheUserHid(bar::CommandBar &bar, const QString &settingsPath)
{
    const bar::RedrawHold hold(bar);
    const IniFile ini(settingsPath);
    // The numbering must have no gaps: with items 1 and 3 filled and 2 empty, only item 1 is read.
    // An id the bar does not know is skipped and the count goes on.
    for (int n = 1;; ++n) {
        const QString id = ini.value(kRestrictionSection, kRestrictionKey + QString::number(n));
        if (id.isEmpty())
            break;
        if (bar::Tool *tool = bar.tool(id)) {
            tool->setVisible(false);
            tool->setTag(kHiddenToolTag);
        }
    }
}

QString listedCaption(const QString &caption)
{
    QString text = caption;
    const qsizetype ampersand = text.indexOf(QLatin1Char('&'));
    // "&Open" becomes "Open", and a doubled ampersand loses one: "Cut && Paste" is listed as "Cut
    // & Paste".
    if (ampersand >= 0)
        text.remove(ampersand, 1);
    return text;
}

// --- Customize ---------------------------------------------------------------

CustomizeLogic::CustomizeLogic(bar::CommandBar &bar, BarCustomizeHost &host) : m_bar(bar), m_host(host)
{
    DisplayForm();
}

QStringList CustomizeLogic::animationNames()
{
    QStringList names;
    for (const int number : kAnimationNames)
        names.append(msg(number));
    return names;
}

void CustomizeLogic::DisplayForm()
{
    const bar::BarSettings &s = m_bar.settings();
    switch (s.personalizedMenus) {
    case kPersonalizedOff:
        m_personalizedMenus.checked = false;
        // Only the enabled state changes here, so the greyed box keeps the check it last had.
        m_fullMenusAfterDelay.enabled = false;
        break;
    case kPersonalizedWithFullMenus:
    case kPersonalizedOnly:
        m_personalizedMenus.checked = true;
        // Mode 1 gives a checked box and mode 2 an unchecked one; it can be clicked in both.
        m_fullMenusAfterDelay = {s.personalizedMenus == kPersonalizedWithFullMenus, true};
        break;
    default: // an unknown mode leaves both boxes as they are
        break;
    }
    m_largeIcons.checked = s.largeIcons;
    m_toolTips.checked = s.showToolTips;
    // Without tooltips the shortcut option shows off, but the bar keeps it.
    m_shortcutsInToolTips = s.showToolTips ? CheckBoxState{s.showShortcutsInToolTips, true} : CheckBoxState{false, false};
    m_animation = s.menuAnimations;
}

void CustomizeLogic::clickPersonalizedMenus(bool checked)
{
    // Switching on starts in mode 2, without the delayed full menus, whatever was chosen before
    // switching off.
    m_bar.setPersonalizedMenus(checked ? kPersonalizedOnly : kPersonalizedOff);
    DisplayForm();
}

void CustomizeLogic::clickFullMenusAfterDelay(bool checked)
{
    m_bar.setPersonalizedMenus(checked ? kPersonalizedWithFullMenus : kPersonalizedOnly);
    DisplayForm();
}

void CustomizeLogic::clickLargeIcons(bool checked)
{
    m_bar.setLargeIcons(checked);
    DisplayForm();
}

void CustomizeLogic::clickToolTips(bool checked)
{
    m_bar.setShowToolTips(checked);
    DisplayForm();
}

void CustomizeLogic::clickShortcutsInToolTips(bool checked)
{
    m_bar.setShowShortcutsInToolTips(checked);
    DisplayForm();
}

void CustomizeLogic::chooseAnimation(int position)
{
    m_bar.setMenuAnimations(position);
    // No other control depends on the animation, so the full DisplayForm() is not needed.
    m_animation = position;
}

void CustomizeLogic::resetCustomization()
{
    m_bar.resetCustomization();
    forgetHiddenTools(m_host.barSettingsPath());
    // The restriction marks go with the list, or the tool sets would keep
    // the tools hidden until the next start.
    for (int i = 0; i < m_bar.toolCount(); ++i) {
        if (m_bar.toolAt(i)->tag() == kHiddenToolTag)
            m_bar.toolAt(i)->setTag(0);
    }
    m_host.applyToolSet();
    // The reset may have changed the display options too, so the controls are read again.
    DisplayForm();
}

void CustomizeLogic::close()
{
    // The values come from the bar and not from the check boxes: with tooltips off the shortcut
    // box shows unchecked, yet the bar's own choice must be the one saved.
    const bar::BarSettings &s = m_bar.settings();
    IniFile ini(m_host.barSettingsPath());
    ini.setValue(kDisplaySection, QStringLiteral("PersonalizedMenus"), QString::number(s.personalizedMenus));
    ini.setValue(kDisplaySection, QStringLiteral("LargeIcons"), booleanText(s.largeIcons));
    ini.setValue(kDisplaySection, QStringLiteral("ShowToolTips"), booleanText(s.showToolTips));
    ini.setValue(kDisplaySection, QStringLiteral("ShowShortcutsInToolTips"), booleanText(s.showShortcutsInToolTips));
    ini.setValue(kDisplaySection, QStringLiteral("MenuAnimations"), QString::number(s.menuAnimations));
    ini.save(); // an unwritable file only loses the choices for the next start
}

// --- PersoMenu ---------------------------------------------------------------

PersoMenuLogic::PersoMenuLogic(bar::CommandBar &bar, BarCustomizeHost &host) : m_bar(bar), m_host(host) {}

void PersoMenuLogic::load()
{
    m_modified = false;
    m_canHide = m_canShow = false;
    m_shown.clear();
    m_hidden.clear();

    m_host.setBarReady(false);
    m_bar.setRedraw(false);
    // Every tool is made visible, even one the program itself had hidden. That is why both ways of
    // closing end in updateCommandBar(), where the host sets its bar right again.
    for (int i = 0; i < m_bar.toolCount(); ++i) {
        bar::Tool *tool = m_bar.toolAt(i);
        tool->setVisible(true);
        if (tool->isCustomizable() && !tool->caption().isEmpty())
            m_shown.append({listedCaption(tool->caption()), tool->id()});
    }
    const IniFile ini(m_host.barSettingsPath());
    for (int n = 1;; ++n) {
        const QString id = ini.value(kRestrictionSection, kRestrictionKey + QString::number(n)).left(255);
        if (id.isEmpty())
            break;
        if (bar::Tool *tool = m_bar.tool(id)) {
            m_hidden.append({listedCaption(tool->caption()), tool->id()});
            tool->setVisible(false);
        }
    }
    m_host.setBarReady(true);
    m_bar.setRedraw(true);

    // A hidden tool leaves the shown list; one that is not offered there
    // (no caption, not customisable) leaves the hidden list. Entries are
    // matched by their text, as the user sees them.
    QList<ListedTool> hidden;
    // Each hidden entry uses up one shown entry. With Open, Save and Print shown and Save listed
    // twice as hidden, the first Save moves and the second finds no partner and is dropped.
    for (const ListedTool &entry : std::as_const(m_hidden)) {
        const auto shown = std::find_if(m_shown.begin(), m_shown.end(),
                                        [&entry](const ListedTool &t) { return t.text == entry.text; });
        if (shown == m_shown.end())
            continue;
        m_shown.erase(shown);
        hidden.append(entry);
    }
    m_hidden = hidden;
}

void PersoMenuLogic::focusShownList()
{
    m_canHide = true;
    m_canShow = false;
}

void PersoMenuLogic::focusHiddenList()
{
    m_canHide = false;
    m_canShow = true;
}

QList<ListedTool> PersoMenuLogic::takeRows(QList<ListedTool> &list, QList<int> rows)
{
    // Sorted, unique rows let the entries be copied in list order and then removed from the end,
    // so that a removal does not shift rows still to come. From A, B, C, D the rows 3, 1, 1 become
    // 1, 3: B and D are returned, A and C stay. Rows outside the list are ignored.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<ListedTool> taken;
    for (const int row : std::as_const(rows)) {
        if (row >= 0 && row < list.size())
            taken.append(list.at(row));
    }
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (*row >= 0 && *row < list.size())
            list.removeAt(*row);
    }
    return taken;
}

void PersoMenuLogic::hideTools(QList<int> rows)
{
    // This records that a move was asked for, not a difference: moving a tool away and back still
    // brings up the question on closing.
    m_modified = true;
    for (const ListedTool &entry : takeRows(m_shown, std::move(rows))) {
        m_hidden.append(entry);
        if (bar::Tool *tool = m_bar.tool(entry.id)) {
            tool->setVisible(false);
            tool->setTag(kHiddenToolTag);
        }
    }
}

void PersoMenuLogic::showTools(QList<int> rows)
{
    m_modified = true;
    for (const ListedTool &entry : takeRows(m_hidden, std::move(rows))) {
        m_shown.append(entry);
        if (bar::Tool *tool = m_bar.tool(entry.id)) {
            tool->setVisible(true);
            // Only the mark for user-hidden tools is cleared; a tag with another value is left
            // alone.
            if (tool->tag() == kHiddenToolTag)
                tool->setTag(0);
        }
    }
}

bool PersoMenuLogic::closeWithButton()
{
    if (m_modified) {
        const MessageAnswer answer =
            showMessage(msg(kListModified) + QLatin1Char('\n') + msg(kSaveChanges), MessageIcon::Question,
                        msg(kRestrictionsTitle), MessageButtons::YesNoCancel, 3);
        // Cancel returns before the host is told anything, so editing goes on with the lists as
        // they are. No skips the saving but does not undo the moves already made on the tools.
        if (answer == MessageAnswer::Cancel)
            return false;
        if (answer == MessageAnswer::Yes) {
            saveHiddenList();
            m_modified = false;
        }
    }
    updateCommandBar();
    return true;
}

void PersoMenuLogic::closeWithoutSaving()
{
    updateCommandBar();
}

void PersoMenuLogic::saveHiddenList()
{
    // With two hidden tools, items 1 and 2 get their ids and item 3 becomes empty; with none, item
    // 1 is the empty one.
    IniFile ini(m_host.barSettingsPath());
    for (int i = 0; i < m_hidden.size(); ++i)
        ini.setValue(kRestrictionSection, kRestrictionKey + QString::number(i + 1), m_hidden.at(i).id);
    // One empty key ends the list for every reader; longer old lists beyond
    // it are never read.
    ini.setValue(kRestrictionSection, kRestrictionKey + QString::number(m_hidden.size() + 1), QString());
    ini.save();

    for (const ListedTool &entry : std::as_const(m_hidden)) {
        if (bar::Tool *tool = m_bar.tool(entry.id))
            tool->setVisible(false);
    }
    // This pass goes by the tag instead of the list, so it also hides marked tools that m_hidden
    // does not contain.
    for (int i = 0; i < m_bar.toolCount(); ++i) {
        if (m_bar.toolAt(i)->tag() == kHiddenToolTag)
            m_bar.toolAt(i)->setVisible(false);
    }
}

void PersoMenuLogic::updateCommandBar()
{
    m_host.barCustomized(m_bar);
}

} // namespace kz
