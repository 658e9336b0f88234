/*
 * Replaces the environment workbook of the active estimate window with a spreadsheet the user
 * picks. The command checks the window and its view, then the import shows a notice, asks for a
 * file, writes the current environment to a temporary copy and reads the chosen file into the same
 * workbook object, turning to the copy if that read fails. Once a file is chosen, every outcome
 * passes through one rebuild step, which restores what the window expects and marks the prices as
 * out of date. The views are refreshed after that step, when the workbook has its final content.
 */
#include "environment_workbook_import.h"
#include "estimating/estimate/wait_cursor.h"

#include "environment_commands.h"
#include "poste.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/environment/environment_layout.h"
#include "estimating/environment/environment_modes.h"
#include "estimating/environment/environment_rate_sheets.h"
#include "estimating/environment/environment_storage.h"
#include "estimating/environment/environment_translation.h"
#include "estimating/environment/environment_variables.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QVariant>

namespace kz {

namespace {

constexpr int kEnvironmentWorkbook = 1;
constexpr int kTotalsSheet = 2;
// The last Excel workbook imported into a window, kept on the window for its lifetime.
constexpr char kLastWorkbookProperty[] = "YPortMyFile";
// "Remplacer l'environnement par un classeur"
constexpr int kDialogTitle = 8682;
// The four paragraphs of the notice shown before the file is chosen.
constexpr int kImportNotice[] = {8678, 8679, 8680, 8681};


void setLocked(sheet::Workbook &book, const sheet::Area &area, bool locked)
{
    book.changeFormat(kTotalsSheet, area, [locked](sheet::CellFormat &cell) { cell.locked = locked; });
}

// What the window expects of its environment, whatever the workbook brought.
void rebuildEnvironment(Poste &window, bool importedCells)
{
    EstimateContext &estimate = window.estimate();
    sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    AssignSheetNamesIn(environment);
    AddNinthEnvironmentSheet(environment);
    CompleteEnvironmentSheets(environment);
    // A workbook from outside carries no selling-price mode: the estimate's goes back to the first.
    EstimateWindowState &w = estimate.window();
    // The mode lives in the window state, in the estimate's options and in the workbook's
    // formulas. All three are set to 0 here, so a change to one has to be made to the others.
    w.PVMode = 0;
    estimate.document().options.numbers.insert(QStringLiteral("Envir_Mode"), 0);
    WritePVModeFormulas(environment, 0);
    ShowModeInCommandBar(estimate);
    // The user's own workbook, read back, keeps the locks it had.
    if (importedCells)
        lockImportedTotalsSheet(environment);
    SetEnvironmentBookCalcOptions(estimate);
    LoadENVVar(estimate);
    if (importedCells)
        ShouldTranslateVariables(estimate);
    ShowEnvironmentRateSheets(estimate);
    // Selling prices computed with the former environment no longer hold, so they are flagged
    // until the next calculation.
    SetGlobalPVIsWrong(estimate, true);
    w.NeedEnvirRefresh = -1;
    estimate.document().RecordEnvironSheet = -1;
    estimate.SetNeedToSave();
}

// Makes two attempts at most, one second apart. The sleep blocks the calling thread, and a false
// result comes only after the second failure.
bool readWorkbook(sheet::Workbook &book, const QString &path)
{
    if (book.read(path) == sheet::SheetError::None)
        return true;
    // A file still being written by another program may be readable a moment later.
    QThread::sleep(1);
    return book.read(path) == sheet::SheetError::None;
}

} // namespace

QString environmentSafetyCopyPath()
{
    // The name is appended directly, so TempPath has to end with a separator. It is the same for
    // every window: a later import writes over the earlier copy.
    return TempPath + QStringLiteral("KZXPTXL.TMP");
}

void lockImportedTotalsSheet(sheet::Workbook &environment)
{
    // Areas are given as first row, first column, last row, last column, so this one is A1:H11.
    setLocked(environment, sheet::Area{1, 1, 11, 8}, true);
    // C7 lies inside the block above, so it is unlocked after it; in the reverse order the block
    // would lock it again.
    setLocked(environment, sheet::Area{7, 3, 7, 3}, false);
    setLocked(environment, sheet::Area{10, 1, 10, 1}, true);
    // Cell locks take effect only on a protected sheet, so the flags set above would do nothing
    // without this.
    environment.setSheetProtected(kTotalsSheet, true);
}

void ImportFromExcel(Poste &window)
{
    MessageRequest notice;
    notice.title = msg(6418);
    QStringList paragraphs;
    for (int number : kImportNotice)
        paragraphs << msg(number);
    notice.text = paragraphs.join(QStringLiteral("\r\r"));
    notice.icon = MessageIcon::Information;
    prompts().message(notice);

    // Empty until a first file has been chosen in this window, which leads to the folder choice
    // below.
    const QString last = window.property(kLastWorkbookProperty).toString();
    FileRequest request;
    request.title = msg(kDialogTitle);
    request.filter = msg(2871);
    if (!last.isEmpty()) {
        request.folder = QFileInfo(last).absolutePath();
        request.fileName = QFileInfo(last).fileName();
    } else {
        // When SecondPath is only the temporary folder, ignoring case and outer spaces, the dialog
        // starts in the user's home folder instead.
        const bool inTemp = SecondPath.trimmed().compare(TempPath.trimmed(), Qt::CaseInsensitive) == 0;
        request.folder = inTemp ? QDir::homePath() : SecondPath;
    }
    const std::optional<QString> chosen = prompts().openFileName(request);
    // Cancelling leaves the environment and the remembered file as they were; only the selection
    // and the focus are restored.
    if (!chosen || chosen->trimmed().isEmpty()) {
        window.environmentSelectionChanged();
        window.GiveFocusTOActiveControl();
        return;
    }
    const QString path = chosen->trimmed();
    // Remembered before the file is read, so a file that fails to load is still the one proposed
    // next time.
    window.setProperty(kLastWorkbookProperty, path);

    EstimateContext &estimate = window.estimate();
    sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    {
        // Both guards last to the end of this block, which covers the copy, the read and the
        // rebuild. They are released before the sheet bar, the view and the focus are updated.
        const WindowsDisabledGuard disabled;
        const WaitCursor wait;
        const QString safety = environmentSafetyCopyPath();
        if (environment.write(safety, sheet::FileType::Workbook) != sheet::SheetError::None) {
            // Without a safety copy the workbook is not put at risk.
            showMessage(msg(3490), MessageIcon::Critical);
            rebuildEnvironment(window, false);
        } else if (readWorkbook(environment, path)) {
            rebuildEnvironment(window, true);
        } else {
            showMessage(msg(3458) + QLatin1Char(' ') + QDir::toNativeSeparators(path) + QStringLiteral("\r\r") + msg(1082),
                        MessageIcon::Critical);
            environment.read(safety);
            rebuildEnvironment(window, false);
        }
    }
    window.FillTheSheetBar();
    window.environmentView().refresh();
    window.environmentSelectionChanged();
    window.GiveFocusTOActiveControl();
}

void registerEnvironmentWorkbookImportCommand()
{
    commandRegistry().add(QStringLiteral("ID_ImportEnviron"), "E", [] {
        // The cast gives null when no estimate window is active or it is of another type; the
        // command then does nothing, as it does in any view but E.
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()); window && window->TheWhereAmI() == View::E)
            ImportFromExcel(*window);
    });
}

} // namespace kz
