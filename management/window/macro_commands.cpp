// The spreadsheet macros of the management program: the grid written as the
// macro's data workbook in the sort the macro keeps, the user's macro
// workbook copied to its working copy and opened in the spreadsheet program
// (which runs the macro under its own security settings, never lowered
// here), and the macro tools of the bar.
#include "management_window.h"

#include "management_texts.h"

#include "common/folders.h"
#include "common/macro_list.h"
#include "common/message_table.h"
#include "common/pricedb/windows/sheet_export_dialog.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"
#include "platform/sys/processes.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>

namespace kz::mgt {

namespace {
constexpr int kTitle = 9926, kDefaultTitle = 4547, kNoData = 4128, kNoMacro = 4132, kMacroWorkbook = 4131, kMissing = 2592,
              kNoCopy = 4161, kDataNotDeleted = 3303, kDeleteTitle = 3302, kNotWritten = 3307, kCheckClosed = 6683,
              kListNotWritten = 9939;
// The tools' own tips.
constexpr int kToolTips[10] = {3975, 3984, 3977, 3978, 3979, 3980, 3981, 3982, 3983, 3976};
} // namespace

// The macros themselves are listed here; which of them show on the bar is kept apart, in the file
// of macroBarPath. Both are read afresh whenever the tools are redrawn.
QString ManagementWindow::macroListPath()
{
    return DataPath + QStringLiteral("KZXLMacrMgt.INI");
}

QString ManagementWindow::macroBarPath()
{
    return DataPath + QStringLiteral("KZXLMacMgt2.INI");
}

// Brings the macro tools in line with the two lists on disk. With toolTips false, the existing
// tips are left alone.
void ManagementWindow::showMacroTools(bool toolTips)
{
    const MacroList list = readMacroList(macroListPath());
    const std::array<bool, kMacroCount> shown = readMacroBar(macroBarPath());
    const bar::RedrawHold hold(m_bar);
    for (int k = 0; k < kMacroCount; ++k) {
        // Tools are numbered from 1 and the lists from 0: k = 0 is "ID_Macro1".
        bar::Tool *tool = m_bar.tool(QStringLiteral("ID_Macro%1").arg(k + 1));
        const QString title = list[size_t(k)].title.isEmpty() ? msg(kDefaultTitle) : list[size_t(k)].title;
        tool->setVisible(shown[size_t(k)]);
        // A hidden tool keeps its former caption, and below it gets its own standard tip instead
        // of the macro's title.
        if (shown[size_t(k)])
            tool->setCaption(title);
        if (toolTips)
            tool->setToolTip(shown[size_t(k)] ? title : msg(kToolTips[k]));
        // Being shown and being enabled are separate: without an open register, a shown macro is
        // greyed.
        tool->setEnabled(m_register != nullptr);
    }
}

// Reads the sort as the choosers display it. The direction is written as "desc" or "asc", and
// LaunchAMacro compares with that same "desc" when it restores the sort.
void ManagementWindow::currentSort(QString &firstKey, QString &secondKey, QString &direction) const
{
    firstKey = m_combo1->currentText().trimmed();
    secondKey = m_combo6->currentText().trimmed();
    direction = m_order.descending ? QStringLiteral("desc") : QStringLiteral("asc");
}

void ManagementWindow::macroListNotWritten()
{
    showMessage(msg(kListNotWritten) + QLatin1Char(' ') + macroListPath(), MessageIcon::Critical);
}

// Returns the path of the working copy once it is opened, or an empty string when any step fails.
// The entry is checked in full before the old data workbook is deleted, and the grid's sort
// changes only after that, so an incomplete entry leaves both as they were.
QString ManagementWindow::LaunchAMacro(int k)
{
    if (!m_register || k < 0 || k >= kMacroCount)
        return {};
    // The hourglass while the grid is sorted and written, the pointer back
    // before any message and before the spreadsheet program starts.
    struct WaitPointer
    {
        // Qt stacks override cursors, so each set needs exactly one restore. The flag lets
        // restore() be called early and again by the destructor without removing a cursor set by
        // somebody else.
        bool on = true;
        WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~WaitPointer() { restore(); }
        void restore()
        {
            if (on)
                QApplication::restoreOverrideCursor();
            on = false;
        }
    } pointer;
    const MacroEntry entry = readMacroList(macroListPath())[size_t(k)];
    // Takes the wait cursor off, shows the message and returns an empty string, so that a failed
    // check can end the function in a single return.
    auto warn = [&pointer](const QString &text, int title = kTitle) {
        pointer.restore();
        showMessage(text, MessageIcon::Exclamation, msg(title));
        return QString();
    };
    if (entry.dataWorkbook.isEmpty())
        return warn(msg(kNoData));
    if (entry.macroWorkbook.isEmpty())
        return warn(msg(kNoMacro));
    if (!QFileInfo(entry.macroWorkbook).isFile())
        return warn(msg(kMacroWorkbook) + QLatin1Char(' ') + entry.macroWorkbook + QLatin1Char(' ') + msg(kMissing));
    if (entry.workingCopy.isEmpty())
        return warn(msg(kNoCopy));
    if (QFileInfo::exists(entry.dataWorkbook) && !QFile::remove(entry.dataWorkbook))
        return warn(msg(kDataNotDeleted) + QLatin1Char(' ') + entry.dataWorkbook + QStringLiteral(" !"), kDeleteTitle);

    // The grid in the macro's sort.
    m_order.descending = entry.direction == QLatin1String("desc");
    // The second key is put in place first, silently under the guard, so that it already stands
    // when the first key starts the sort. A key the chooser no longer offers is passed over. The
    // guard goes back to its previous value rather than to false, in case it was already raised.
    if (!entry.secondKey.isEmpty() && m_combo6->findText(entry.secondKey) >= 0) {
        const bool guard = m_choosersGuard;
        m_choosersGuard = true;
        m_combo6->setCurrentText(entry.secondKey);
        m_choosersGuard = guard;
    }
    // With a known first key, the chooser is set under the guard and its handler then called by
    // hand, once. Otherwise the query runs with the first key now chosen, so the new direction
    // still applies.
    if (!entry.firstKey.isEmpty() && m_combo1->findText(entry.firstKey) >= 0) {
        const bool guard = m_choosersGuard;
        m_choosersGuard = true;
        m_combo1->setCurrentText(entry.firstKey);
        m_choosersGuard = guard;
        sortChooserClicked(true);
    } else {
        runQuery();
    }
    QCoreApplication::processEvents();

    // Only the quotations grid, the workbook of tab 0, is written as the macro's data.
    if (const sheet::SheetError error = m_books[0]->write(entry.dataWorkbook, sheet::FileType::ExcelWorkbook);
        error != sheet::SheetError::None) {
        pointer.restore();
        showMessage(msg(kNotWritten) + QLatin1Char(' ') + entry.dataWorkbook + QStringLiteral("\r\n\r\n") + msg(kCheckClosed),
                    MessageIcon::Critical, QStringLiteral(" "));
        return {};
    }
    // The wait cursor must go before the working copy is opened, since the destructor would
    // restore it only at the end of the function.
    pointer.restore();
    if (!openMacroWorkingCopy(entry))
        return {};
    return entry.workingCopy;
}

} // namespace kz::mgt
