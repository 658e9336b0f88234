/*
 * Gathers the calculation sheets of the chosen tasks into workbooks and delivers them. The
 * gathering runs with the windows disabled and a wait cursor, and both end before a message is
 * shown. Its errors are reported first, and whatever sheets were collected are still delivered. A
 * single workbook goes straight to the spreadsheet program, several go through temporary files and
 * a save prompt each.
 */
#include "line_sheets_export_command.h"

#include "poste.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/windows/sheet_export_dialog.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/wait_cursor.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minutecolumns/line_sheets_export.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/sheet/workbook.h"

#include <QFile>
#include <QFileInfo>

namespace kz {

namespace {

// The number is padded to three digits, so part 7 is "XL-Vazuziv007.xlsx" and the files sort in
// order.
QString partPath(int number)
{
    return TempPath + QStringLiteral("XL-Vazuziv%1.xlsx").arg(number, 3, 10, QLatin1Char('0'));
}

void writeFailed(const QString &path, const QString &reason)
{
    showMessage(msg(2551) + QLatin1Char(' ') + path + QStringLiteral("\r\r") + reason, MessageIcon::Critical);
}

// Each part written in the TEMP folder, then offered to the user to keep
// where he says; a cancel leaves the rest in the TEMP folder.
void offerParts(const LineSheetExport &exported)
{
    const int count = int(exported.parts.size());
    for (int number = 1; number <= count; ++number) {
        const QString temporary = partPath(number);
        // A file left by an earlier export is cleared first. All parts are written before the
        // first prompt, so a write failure stops the export before the user has been asked for any
        // name.
        QFile::remove(temporary);
        if (exported.parts[size_t(number - 1)]->write(temporary, sheet::FileType::ExcelWorkbook)
            != sheet::SheetError::None) {
            writeFailed(temporary, QString());
            return;
        }
    }
    for (int number = 1; number <= count; ++number) {
        const QString temporary = partPath(number);
        FileRequest request;
        request.title = msg(2730);
        request.filter = msg(2871);
        request.folder = SecondPath;
        request.fileName = QFileInfo(temporary).fileName();
        const std::optional<QString> chosen = prompts().saveFileName(request);
        if (!chosen || chosen->isEmpty())
            return;
        QFile target(*chosen);
        // QFile::copy refuses to overwrite, so an existing target must be removed first. If that
        // fails, the part stays in the TEMP folder and the next one is offered.
        if (target.exists() && !target.remove()) {
            writeFailed(*chosen, target.errorString());
            continue;
        }
        QFile source(temporary);
        if (!source.copy(*chosen)) {
            writeFailed(*chosen, source.errorString());
            continue;
        }
        // Reached only after a successful copy, so a part that could not be saved keeps its
        // temporary file.
        QFile::remove(temporary);
    }
}

} // namespace

QString lineSheetsWorkbookPath()
{
    return TempPath + QStringLiteral("XL-Vazuziv.xlsx");
}

void ExportLineSheetsToExcel(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    // With the recordset before its first or past its last row there is no current task, and an
    // empty code is passed on.
    const QString current = tasks.eof() || tasks.bof() ? QString() : tasks.value(u"WPRIndex").toString();
    LineSheetExport exported;
    {
        const WindowsDisabledGuard disabled;
        const WaitCursor wait;
        try {
            exported = gatherLineSheets(estimate.WPRObject(), lineSheetExportTasks(estimate.WPRObject(), current),
                                        namedEnvironmentVariables(estimate));
        } catch (const db::Error &error) {
            // A database error drops what was gathered so far: the fresh result has no sheets, so
            // the user sees the error, then the message for an empty export.
            exported = {};
            exported.errors << msg(3450) + QStringLiteral("\r\r") + error.description();
        }
    }
    if (!exported.errors.isEmpty())
        showMessage(exported.errors.join(QStringLiteral("\r")), MessageIcon::Critical);
    if (exported.sheets == 0) {
        showMessage(msg(7402), MessageIcon::Information);
        window.GiveFocusTOActiveControl();
        return;
    }
    if (exported.parts.size() == 1) {
        const WaitCursor wait;
        // When the workbook opens, the function leaves without calling the focus back to the
        // estimate window.
        if (openWorkbookInSpreadsheetProgram(*exported.parts.front(), lineSheetsWorkbookPath()))
            return;
    } else {
        offerParts(exported);
    }
    window.GiveFocusTOActiveControl();
}

void registerLineSheetsExportCommand()
{
    commandRegistry().add(QStringLiteral("ID_ExportArrays"), "AB", [] {
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            ExportLineSheetsToExcel(*window);
    });
}

} // namespace kz
