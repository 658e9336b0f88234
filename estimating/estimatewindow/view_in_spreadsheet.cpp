#include "view_in_spreadsheet.h"
#include "estimating/estimate/wait_cursor.h"

#include "minute_view.h"
#include "poste.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/workbook_files.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/windows/sheet_export_dialog.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_print.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kz {

namespace {

constexpr int kTargetSheet = 1;
// The program's own columns of the tree and bill sheets, never shown to a client.
constexpr int kTreeOwnColumns[] = {10, 40};
constexpr int kBillOwnColumns[] = {10, 26};
// Rows lower than this (twentieths of a point) count as hidden.
constexpr double kLowestShownRow = 50;
// The minute grid spans 256 columns: a selection from column 1 to the last
// is a selection of whole rows.
constexpr int kGridWidth = 256;


bool rowShown(const sheet::Workbook &book, int row)
{
    return !book.isRowHidden(kTargetSheet, row) && book.rowHeight(kTargetSheet, row) >= kLowestShownRow;
}

// An old workbook of the same view that cannot be replaced (still open in
// the spreadsheet program): said, and nothing written.
bool oldWorkbookRemoved(const QString &path)
{
    if (!QFileInfo::exists(path) || QFile::remove(path))
        return true;
    showMessage(msg(3438) + QLatin1Char(' ') + path.toUpper() + QLatin1Char(' ') + msg(1088), MessageIcon::Exclamation,
                msg(2725));
    return false;
}

void openEnvironment(Poste &window)
{
    const WindowsDisabledGuard disabled;
    const WaitCursor wait;
    openWorkbookInSpreadsheetProgram(window.estimate().workbook(1), environmentWorkbookPath());
}

void openQuotationSheet(Poste &window, View view)
{
    sheet::SheetView &grid = window.quotationView();
    if (grid.isEditing())
        grid.endEdit();
    const QString path = viewWorkbookPath();
    if (!oldWorkbookRemoved(path))
        return;
    const WindowsDisabledGuard disabled;
    const WaitCursor wait;
    sheet::Workbook &buffer = bufferWorkbook(1);
    if (view == View::A)
        copySheetAsValues(window.estimate().quotation(), kTreeSheet, kTreeOwnColumns[0], kTreeOwnColumns[1], buffer);
    else
        copySheetAsValues(window.estimate().quotation(), kBillSheet, kBillOwnColumns[0], kBillOwnColumns[1], buffer);
    openWorkbookInSpreadsheetProgram(buffer, path);
    buffer.clear();
}

void openMinuteRows(Poste &window, View view)
{
    MinuteView &minute = window.minuteView();
    sheet::SheetView &grid = minute.grid();
    if (grid.isEditing())
        grid.endEdit();
    const QString path = viewWorkbookPath();
    if (!oldWorkbookRemoved(path))
        return;
    EstimateContext &estimate = window.estimate();
    const int row = grid.activeRow();
    if (view == View::M && OnLineZero(lineKeyOfRow(estimate.workbook(kMinuteWorkbook), row)))
        return;
    const WindowsDisabledGuard disabled;
    const sheet::Area selection = grid.selection();
    bool asked = false;
    int question = 0;
    if (view == View::M) {
        asked = selection.firstColumn == 1 && selection.lastColumn >= kGridWidth;
        question = 6080;
    } else {
        asked = minute.CheckSelectInNom(true);
        question = 6079;
    }
    bool selectionOnly = false;
    if (asked) {
        switch (showMessage(msg(question), MessageIcon::Question, msg(3547), MessageButtons::YesNoCancel)) {
        case MessageAnswer::Yes:
            selectionOnly = true;
            break;
        case MessageAnswer::No:
            break;
        default:
            window.GiveFocusTOActiveControl();
            return;
        }
    }
    const WaitCursor wait;
    sheet::Workbook &buffer = bufferWorkbook(1);
    const sheet::PageSetup kept = buffer.pageSetup(kTargetSheet);
    if (CopyMinuteRowsToBuffer(estimate, row, selectionOnly ? &selection : nullptr, buffer)) {
        removeHiddenRowRuns(buffer);
        openWorkbookInSpreadsheetProgram(buffer, path);
    } else {
        window.GiveFocusTOActiveControl();
    }
    buffer.clear();
    buffer.setPageSetup(kTargetSheet, kept);
}

} // namespace

QString environmentWorkbookPath()
{
    return TempPath + QStringLiteral("XLHeadSh.xlsx");
}

QString viewWorkbookPath()
{
    return TempPath + QStringLiteral("KZXLBORD.xlsx");
}

void copySheetAsValues(const sheet::Workbook &source, int sheet, int firstDropped, int lastDropped,
                       sheet::Workbook &target)
{
    target.clear();
    const int lastRow = std::max(1, source.lastRow(sheet));
    const int lastColumn = std::max(1, source.lastColumn(sheet));
    const sheet::Area range{1, 1, lastRow, lastColumn};
    target.copyRange(source, sheet, range, kTargetSheet, 1, 1, sheet::PasteKind::Formats);
    target.copyRange(source, sheet, range, kTargetSheet, 1, 1, sheet::PasteKind::Values);
    for (int column = 1; column <= lastColumn; ++column) {
        target.setColumnWidth(kTargetSheet, column, column, source.columnWidth(sheet, column));
        target.setColumnsHidden(kTargetSheet, column, column, source.isColumnHidden(sheet, column));
    }
    for (int row = 1; row <= lastRow; ++row) {
        target.setRowHeight(kTargetSheet, row, row, source.rowHeight(sheet, row));
        if (source.isRowHidden(sheet, row))
            target.setRowsHidden(kTargetSheet, row, row, true);
    }
    if (lastDropped >= firstDropped)
        target.deleteColumns(kTargetSheet, firstDropped, lastDropped - firstDropped + 1);
}

void removeHiddenRowRuns(sheet::Workbook &book)
{
    int lastRow = book.lastRow(kTargetSheet);
    int row = 1;
    while (row <= lastRow) {
        if (rowShown(book, row)) {
            ++row;
            continue;
        }
        int end = row;
        while (end + 1 <= lastRow && !rowShown(book, end + 1))
            ++end;
        // A run at the top, or one that reaches the last row, stays.
        if (row > 1 && end < lastRow) {
            book.deleteRows(kTargetSheet, row, end - row + 1);
            lastRow -= end - row + 1;
        } else {
            row = end + 1;
        }
    }
}

void openCurrentViewInSpreadsheet(Poste &window)
{
    switch (window.TheWhereAmI()) {
    case View::E:
        openEnvironment(window);
        break;
    case View::A:
    case View::B:
        openQuotationSheet(window, window.TheWhereAmI());
        break;
    case View::M:
    case View::N:
        openMinuteRows(window, window.TheWhereAmI());
        break;
    default:
        break;
    }
}

void registerViewInSpreadsheetCommand()
{
    commandRegistry().add(QStringLiteral("ID_WorkSheetMsExcel"), "ABMNE", [] {
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            openCurrentViewInSpreadsheet(*window);
    });
}

} // namespace kz
