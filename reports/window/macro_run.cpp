// The report program's spreadsheet macros: the macro dialog on the report's
// own lists, a macro run (its profile loaded, the report exported to the
// macro's workbook file, the macro workbook copied to its working copy and
// opened in the spreadsheet program), and the export without a dialog the
// run writes.
#include "report_export.h"
#include "report_gen.h"

#include "common/folders.h"
#include "common/macro_list.h"
#include "common/message_table.h"
#include "common/ui/macro_dialog.h"
#include "common/user_prompts.h"
#include "platform/bar/command_bar.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace kz::report {

namespace {

constexpr int kMacroTitle = 3302, kListMissing = 3317;
constexpr int kNoExportFile = 4128, kNoMacro = 4132, kMacroWorkbook = 4131, kMissing = 2592, kNoCopy = 4161;
constexpr int kNoProfile = 4149, kProfile = 4148, kUnreadable = 2587, kProfileTitle = 3370;
constexpr int kExportNotDeleted = 3303, kNotExported = 3319, kExportTitle = 3318;
// The tools' own tips when they are not on the bar.
constexpr int kToolTips[kMacroCount] = {3975, 3984, 3977, 3978, 3979, 3980, 3981, 3982, 3983, 3976};

// The dialog, the run and their error messages all take the path from here, so a message names the
// file that was really used.
QString macroListFile()
{
    return DataPath + QStringLiteral("KZXLMacr.INI");
}

// Pending events run until `done` or `ms` have passed.
void waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested first, so a wait that is already over processes no events. Handlers
    // of the window run inside this loop, which is how a flag such as Timer4IsOver can change
    // while the caller waits. The caller is not told whether the condition or the time ended the
    // wait.
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

// Connects the shared macro dialog to this program: it supplies the two file paths and the
// report's list layout, and passes runs and tool updates on to the window, which must outlive it.
class ReportMacros : public MacroHost
{
public:
    explicit ReportMacros(ReportGen &window) : m_window(window) {}
    QString macroListPath() const override { return macroListFile(); }
    QString macroBarPath() const override { return DataPath + QStringLiteral("KZXLMac2.INI"); }
    MacroListLayout macroListLayout() const override { return MacroListLayout::Report; }
    void runMacro(int k) override { m_window.LaunchAMacro(k); }
    void showMacroTools(bool toolTips) override { m_window.ShowMacroTools(toolTips); }
    void macroListNotWritten() override
    {
        showMessage(msg(9939) + QLatin1Char(' ') + macroListFile(), MessageIcon::Critical);
    }

private:
    ReportGen &m_window;
};

} // namespace

void ReportGen::showMacroDialog()
{
    // Declared before the dialog, which uses it, and so destroyed after it.
    ReportMacros macros(*this);
    MacroDialog dialog(macros, this);
    dialog.exec();
    // Done however the dialog ended, so that the user can go on working in the view.
    m_view->setEnabled(true);
    m_view->setFocus();
}

void ReportGen::ShowMacroTools(bool toolTips)
{
    // The tools are set up first, because the loop below depends on which of them are visible.
    SetUpMacroTools();
    if (!toolTips)
        return;
    // Tool names count from 1 and the tips from 0: ID_Macro10 takes kToolTips[9]. A tool that the
    // bar does not have is skipped.
    for (int n = 1; n <= kMacroCount; ++n)
        if (bar::Tool *tool = m_bar.tool(QStringLiteral("ID_Macro%1").arg(n)); tool && !tool->isVisible())
            tool->setToolTip(msg(kToolTips[n - 1]));
}

// Exports without asking anything. The result and ErrorOccured are opposites: true with no error
// once the file is written, false with an error when pagination or writing fails.
bool ReportGen::ExportaFileDirectly(const QString &ExportFile, bool &ErrorOccured, bool RemoveFirstPageHeader,
                                    bool TransferParameters, bool RemoveOptionHeader, bool RemoveHiddenCols)
{
    Q_UNUSED(RemoveOptionHeader)   // the report has no option header of its own
    ErrorOccured = false;
    // A paged report may not be laid out completely yet, so it is paginated to the end before it
    // is copied. A failure here leaves before Book(0) is touched.
    if (!m_type.spreadsheetType() && LastLineMade < 100000 && !paginateToTheEnd()) {
        ErrorOccured = true;
        return false;
    }
    CopyRequest request;
    // The title block is removed only from paged reports; for a spreadsheet type the caller's
    // choice is ignored.
    request.removeTitleBlock = !m_type.spreadsheetType() && RemoveFirstPageHeader;
    request.removeHiddenColumns = RemoveHiddenCols;
    copyForExport(Book(1), Book(0), request, exportShape(), exportSetup(TransferParameters));
    ErrorOccured = Book(0).write(ExportFile.trimmed(), sheet::FileType::ExcelWorkbook) != sheet::SheetError::None;
    // Book(0) only carries the copy to the file, so it is emptied even when writing failed.
    Book(0).clear();
    return !ErrorOccured;
}

// Runs one entry of the macro list. The entry is checked before the profile is loaded, so an
// incomplete entry ends with a message and leaves the open report as it was.
void ReportGen::LaunchAMacro(int IndexOfMacro)
{
    struct Pointers
    {
        Pointers() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~Pointers() { QApplication::restoreOverrideCursor(); }
    };
    // Built in place, since a temporary's destructor would restore the cursor once too often. The
    // optional lets the cursor be restored early; on any other way out its destructor does it.
    std::optional<Pointers> busy(std::in_place);
    const auto stop = [&](const QString &text, int title) {
        // The wait cursor goes before the message box appears.
        busy.reset();
        showMessage(text, MessageIcon::Exclamation, msg(title));
    };
    // A list that is not there stops the run with its message.
    if (!macroListExists(macroListFile()))
        return stop(msg(kListMissing) + QLatin1Char(' ') + macroListFile(), kMacroTitle);
    const MacroEntry entry = readMacroList(macroListFile(), MacroListLayout::Report)[size_t(IndexOfMacro)];
    // An entry whose own number differs from its position counts as unset and ends with the
    // message for a missing export file.
    const bool matched = entry.number == IndexOfMacro;
    const QString exportFile = matched ? entry.dataWorkbook.trimmed() : QString();
    if (exportFile.isEmpty())
        return stop(msg(kNoExportFile), kMacroTitle);
    if (entry.macroWorkbook.trimmed().isEmpty())
        return stop(msg(kNoMacro), kMacroTitle);
    if (!QFileInfo(entry.macroWorkbook.trimmed()).isFile())
        return stop(msg(kMacroWorkbook) + QLatin1Char(' ') + entry.macroWorkbook.trimmed() + QLatin1Char(' ')
                        + msg(kMissing),
                    kMacroTitle);
    // Only the name is required; unlike the macro workbook and the profile, the working copy need
    // not exist yet.
    if (entry.workingCopy.trimmed().isEmpty())
        return stop(msg(kNoCopy), kMacroTitle);
    if (entry.profile.trimmed().isEmpty())
        return stop(msg(kNoProfile), kMacroTitle);
    if (!QFileInfo(entry.profile.trimmed()).isFile())
        return stop(msg(kProfile) + QLatin1Char(' ') + entry.profile.trimmed() + QLatin1Char(' ') + msg(kMissing),
                    kMacroTitle);

    // Cleared before the profile is loaded, otherwise a value left from earlier would end the wait
    // below at once.
    Timer4IsOver = false;
    bool failed = false;
    QString profile = entry.profile.trimmed();
    LoadProfile(false, failed, profile);
    if (failed) {
        AfterError();
        return stop(msg(kProfile) + QLatin1Char(' ') + entry.profile.trimmed() + QLatin1Char(' ') + msg(kUnreadable),
                    kProfileTitle);
    }
    // An earlier export is removed first, so a file found there afterwards comes from this run. A
    // file that does not exist is no error.
    if (QFileInfo::exists(exportFile) && !QFile::remove(exportFile))
        return stop(msg(kExportNotDeleted) + QLatin1Char(' ') + exportFile + QStringLiteral(" !"), kMacroTitle);
    // The report built on the profile, for five seconds at most.
    waitFor([this] { return Timer4IsOver; }, 5000);
    if (m_type.ShowOnlyTheMinutes) {
        // The flag is raised only around this call and lowered again straight after it.
        ShouldRepaginate = true;
        RemoveAllPageBreaks();
        ShouldRepaginate = false;
    } else if (!m_type.spreadsheetType()) {
        PositionPageBreaks(false, 65535, true, false);
    }
    // Column totals are awaited so that the export contains them; the limit of a minute keeps a
    // flag that never clears from blocking the run.
    waitFor([this] { return !ColumnTotalsPending; }, 60000);

    bool exported = false;
    if (m_type.spreadsheetType()) {
        // The workbook as it stands; the entry's choices do not apply.
        copyForExport(Book(1), Book(0), {}, exportShape(), exportSetup(true));
        exported = Book(0).write(exportFile, sheet::FileType::ExcelWorkbook) == sheet::SheetError::None;
        Book(0).clear();
    } else {
        bool error = false;
        // The choices are passed by position as plain booleans, so their order must follow the
        // declaration.
        exported = ExportaFileDirectly(exportFile, error, entry.removeTitleBlock, entry.transferSetup,
                                       entry.removeOptionHeader, entry.removeHiddenColumns);
    }
    if (!exported)
        return stop(msg(kNotExported) + QLatin1Char(' ') + exportFile + QStringLiteral(" !"), kExportTitle);
    // The cursor is restored before control passes to opening the working copy.
    busy.reset();
    openMacroWorkingCopy(entry);
}

} // namespace kz::report
