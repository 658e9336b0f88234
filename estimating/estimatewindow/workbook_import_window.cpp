/*
 * Brings rows of a chosen workbook into the open minute task, starting from the line under the
 * cursor. The command handler finds the active window and calls ChooseExcelArticlesFile, which
 * checks the line, asks for the file and hands the import window a callback that does the
 * insertion. The estimate is marked, recalculated and shown again only if that window reports an
 * insertion. Every way out gives the focus back to the window.
 */
#include "workbook_import_window.h"

#include "minute_menu_commands.h"
#include "minute_view.h"
#include "poste.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/windows/spreadsheet_import_window.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/workbook_lines.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QFileInfo>

#include <map>

namespace kz {

namespace {

// The folder of the last workbook chosen, per estimate window.
std::map<const Poste *, QString> lastWorkbookFolder;

} // namespace

void ChooseExcelArticlesFile(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    sheet::SheetView &grid = window.minuteView().grid();
    // No cell may stay in edit mode while the dialogs are open and the grid is loaded again.
    if (grid.isEditing())
        grid.endEdit();
    if (minuteGridState(estimate).HideNonQtyRows == -1) {
        showMessage(msg(7510), MessageIcon::Exclamation);
        window.minuteView().Timer1_Timer();
        window.GiveFocusTOActiveControl();
        return;
    }
    // Noted before the dialogs, because the reload at the end returns to this cell.
    const int row = grid.activeRow(), column = grid.activeColumn();
    const MinuteLineKey line = lineKeyOfRow(estimate.workbook(kMinuteWorkbook), row);
    if (OnLineZero(line)) {
        window.GiveFocusTOActiveControl();
        return;
    }
    // The insertion starts from this line, so it must exist in the table and not just in the grid.
    // The callback runs per row read; with no row, found stays false.
    bool found = false;
    estimate.WPRObject().readRows(QStringLiteral("SELECT LineNumber FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                                  {line.task, line.line}, [&found](const db::RowValues &) { found = true; });
    if (!found) {
        showMessage(msg(2550), MessageIcon::Exclamation);
        window.GiveFocusTOActiveControl();
        return;
    }

    FileRequest request;
    request.title = msg(3242);
    request.filter = msg(2871);
    // A window seen for the first time gets an empty entry here and falls back to DataPath.
    request.folder = lastWorkbookFolder[&window];
    if (request.folder.isEmpty())
        request.folder = DataPath;
    const std::optional<QString> path = prompts().openFileName(request);
    if (!path || path->isEmpty()) {
        window.GiveFocusTOActiveControl();
        return;
    }
    // Reached only after a choice, so a cancelled dialog keeps the former folder.
    lastWorkbookFolder[&window] = QFileInfo(*path).absolutePath();
    bool inserted = false;
    {
        const WindowsDisabledGuard disabled;
        SpreadsheetImportDesign design;
        design.objectName = QStringLiteral("GetXLArticles");
        design.caption = 3239;
        design.importCaption = 280;
        design.headingsFile = QStringLiteral("XLColsOrder.TMP");
        design.defaultHeadings = defaultWorkbookLineHeadings();
        design.pickList = workbookLineHeadings(estimate);
        design.pickListName = QStringLiteral("FieldsList");
        design.unreadableMessage = 1082;
        // The import window calls this with the sheet and the rows selected. The line number is
        // copied, the estimate is held by reference.
        design.import = [&estimate, firstLine = line.line](const sheet::Workbook &book, int sheet,
                                                           const std::vector<WholeRowArea> &areas) {
            return InsertXLLinesInMinute(estimate, book, sheet, wholeRowSelectionText(areas), firstLine);
        };
        inserted = ShowSpreadsheetImport(design, *path, &window);
    }
    // The recalculation comes before the reload, so that the grid shows the new results.
    if (inserted) {
        estimate.SetNeedToSave();
        MinuteRecalcTask(estimate, false, false);
        MinuteViewEditGrid(estimate, window.minuteView()).reloadAt(row, column, nullptr);
    }
    window.minuteView().Timer1_Timer();
    window.GiveFocusTOActiveControl();
}

void registerWorkbookImportCommand()
{
    commandRegistry().add(QStringLiteral("ID_InsertXLArticles"), "M", [] {
        // The cast gives null when there is no active window or it is not a Poste; the command
        // then does nothing.
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (window && window->TheWhereAmI() == View::M)
            ChooseExcelArticlesFile(*window);
    });
}

} // namespace kz
