// The user's macros of the follow-up window: each replays a view of the
// follow-up workbook, saves it as a workbook and opens the copy of the user's
// macro workbook, whose own macro then works on the saved one.
#include "follow_work.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/bar/command_bar.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace kz::followup {

namespace {

// Keys into the message table for msg(), not the texts themselves.
constexpr int kMacroTitle = 3302, kListMissing = 3317, kListNotWritten = 9939;
constexpr int kNoDataWorkbook = 4128, kNoMacro = 4132, kMacroWorkbook = 4131, kMissing = 2592, kNoCopy = 4161;
constexpr int kNotDeleted = 3303, kNotWritten = 3307, kCloseIt = 6683;
// The tools' own tips when they are not on the bar.
constexpr int kToolTips[kMacroCount] = {3975, 3984, 3977, 3978, 3979, 3980, 3981, 3982, 3983, 3976};

} // namespace

// The file name is appended directly, so DataPath has to end with its separator.
QString FollowWork::macroListPath() const { return DataPath + QStringLiteral("KZXLMacrTrack.INI"); }

QString FollowWork::macroBarPath() const { return DataPath + QStringLiteral("KZXLMacTrack2.INI"); }

void FollowWork::macroListNotWritten()
{
    showMessage(msg(kListNotWritten) + QLatin1Char(' ') + macroListPath(), MessageIcon::Critical);
}

// Shows a tool when the bar list selects it and its macro has a title, which then becomes its tip.
// A hidden tool gets its standard tip only when toolTips is set; otherwise its tip is left as it
// was.
void FollowWork::showMacroTools(bool toolTips)
{
    // Both lists are needed; a short or missing one leaves the tools hidden.
    const bool lists = macroListExists(macroListPath()) && macroListExists(macroBarPath());
    const MacroList list = lists ? readMacroList(macroListPath(), MacroListLayout::FollowUp) : defaultMacroList();
    const std::array<bool, kMacroCount> onBar = lists ? readMacroBar(macroBarPath()) : std::array<bool, kMacroCount>{};
    const bar::RedrawHold hold(m_bar);
    for (int k = 0; k < kMacroCount; ++k) {
        // Tool names count from 1, the lists from 0: ID_Macro1 belongs to entry 0.
        bar::Tool *tool = m_bar.tool(QStringLiteral("ID_Macro%1").arg(k + 1));
        const QString title = list[std::size_t(k)].title.trimmed();
        const bool shown = onBar[std::size_t(k)] && !title.isEmpty();
        tool->setVisible(shown);
        if (shown)
            tool->setToolTip(title);
        else if (toolTips)
            tool->setToolTip(msg(kToolTips[k]));
    }
}

// Fills in the view settings only; the title and the workbook paths are left as the caller set
// them. The period word is kept as text, which LaunchAMacro later matches against the current
// words. Without a follow-up view the period numbers are stored as 0.
void FollowWork::completeMacroEntry(MacroEntry &entry)
{
    // The macro records the view shown when it is kept.
    entry.minutesView = m_minutes;
    entry.followUpView = m_followUp;
    entry.coefficient = m_coeffPV;
    entry.periodWord = periodWord(m_choice.wordIndex).trimmed();
    entry.periods = m_followUp ? m_choice.count : 0;
    entry.entryMode = m_followUp ? m_choice.entryMode : 0;
    entry.baseColumn = m_followUp ? m_choice.baseColumn : 0;
    entry.baseMode = m_followUp ? m_choice.baseMode : 0;
}

// Checks the entry first, then replays the view, writes it to the data workbook and opens the
// working copy. The order matters: the macro's data must be on disk before its workbook opens. A
// call while the window is not ready or is busy is ignored without a message.
void FollowWork::LaunchAMacro(int index)
{
    if (!m_ready || m_busy || index < 0 || index >= kMacroCount)
        return;
    struct Pointer
    {
        Pointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~Pointer() { QApplication::restoreOverrideCursor(); }
    };
    // Held in an optional so that the wait cursor can be dropped early, before a message or at the
    // end, while a plain return still restores it exactly once.
    std::optional<Pointer> busy(std::in_place);
    // Ends the run with a message; a title of 0 means none is given.
    const auto stop = [&](const QString &text, int title, MessageIcon icon = MessageIcon::Exclamation) {
        busy.reset();
        showMessage(text, icon, title ? msg(title) : QString());
    };
    if (!macroListExists(macroListPath()))
        return stop(msg(kListMissing) + QLatin1Char(' ') + macroListPath(), kMacroTitle);
    const MacroEntry entry = readMacroList(macroListPath(), MacroListLayout::FollowUp)[std::size_t(index)];
    const QString target = entry.dataWorkbook.trimmed(), source = entry.macroWorkbook.trimmed();
    if (target.isEmpty())
        return stop(msg(kNoDataWorkbook), kMacroTitle);
    if (source.isEmpty())
        return stop(msg(kNoMacro), kMacroTitle);
    if (!QFileInfo(source).isFile())
        return stop(msg(kMacroWorkbook) + QLatin1Char(' ') + source + QLatin1Char(' ') + msg(kMissing), kMacroTitle);
    if (entry.workingCopy.trimmed().isEmpty())
        return stop(msg(kNoCopy), kMacroTitle);
    // The old data workbook goes before the view is touched, so one that cannot be deleted stops
    // the run with the display unchanged. A run that stops later, before the write, leaves no file
    // at this path.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return stop(msg(kNotDeleted) + QLatin1Char(' ') + target + QStringLiteral(" !"), kMacroTitle);

    // The view replayed as it was recorded, from the bill.
    m_coeffPV = false;
    showBillView();
    // Questions refused before the minutes end the run there.
    if (entry.minutesView && !showMinutesView())
        return;
    // Applied after the bill or minutes view is up, since it redraws whichever of the two is
    // current.
    if (entry.coefficient) {
        m_coeffPV = true;
        showView(m_minutes);
    }
    if (entry.followUpView) {
        PeriodChoice choice;
        // A recorded word that matches none of the six leaves the default index of PeriodChoice.
        for (int word = 0; word < 6; ++word)
            if (periodWord(word).trimmed() == entry.periodWord)
                choice.wordIndex = word;
        // The values come from a file, so each is forced into its range; an entry mode of 0, for
        // instance, becomes 1.
        choice.count = std::clamp(entry.periods, kMinPeriods, kMaxPeriods);
        choice.entryMode = std::clamp(entry.entryMode, 1, 3);
        // Column 5 and columns 53 to 255 are kept and anything else falls back to 8, so 40 becomes
        // 8.
        choice.baseColumn = entry.baseColumn == 5 || (entry.baseColumn >= 53 && entry.baseColumn <= 255)
                                ? entry.baseColumn
                                : 8;
        // The mode counts only for a base column from 53 up: column 60 with mode 2 gives 1, column
        // 5 with mode 1 gives 0.
        choice.baseMode = choice.baseColumn >= 53 ? std::clamp(entry.baseMode, 0, 1) : 0;
        m_choice = choice;
        // The follow-up view is entered with the coefficient off, even when the entry recorded
        // both.
        m_coeffPV = false;
        showView(m_minutes, true);
    }
    // Saves the workbook as now displayed, so this has to come after the last showView.
    if (m_shown.write(target, sheet::FileType::ExcelWorkbook) != sheet::SheetError::None)
        return stop(msg(kNotWritten) + QLatin1Char(' ') + target + QStringLiteral("\r\r") + msg(kCloseIt), 0,
                    MessageIcon::Critical);
    busy.reset();
    openMacroWorkingCopy(entry);
}

} // namespace kz::followup
