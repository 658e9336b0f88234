// The two report types that show a workbook: the expenses workbook alone
// and the spreadsheet edition, built from the hand-off workbooks, refreshed
// by "ID_Refresh" and filtered by the level chosen in "ID_Level".
#include "report_gen.h"

#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "platform/sheetview/fitted_sizes.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/workbook_designer.h"
#include "platform/sheet/cell_address.h"
#include "reports/engine/column_totals.h"
#include "reports/engine/header_names.h"

#include <QApplication>
#include <QLabel>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace kz::report {

namespace {

// Runs the report window while it shows a workbook rather than a paginated report.
// RefreshFromHandOff takes the workbook away from the view, refills Book(1) and returns a failure
// text or an empty string; showWorkbook then attaches the result and sets it up for reading. The
// first build, a refresh and a change of level all go through this pair, in that order. Book(2)
// carries settings on its sheet kSettingsSheet, and the view must not hold Book(1) while it is
// rewritten. The two mouse handlers at the end serve the minutes-only report instead.
constexpr int kRefreshPanelText = 5638;
constexpr int kFreeAreaText = 5139;
constexpr int kExpensesSheetRow = 116;
constexpr int kEditionSheetRow = 105;
constexpr int kPricesOutOfDate = 3684;
constexpr int kAskRecalc = 6827;
// Used both as the smallest number of sheets the edition may have and as the first sheet left open
// in the designer: sheets 1 to 8 are protected there, 9 and above are not.
constexpr int kEditionSheets = 9;
constexpr int kSheetsCompleted = 3189;
constexpr int kDesignerTitle = 5114;
constexpr int kTreeSheetName = 1023;

} // namespace

// On success the view is still hidden and without a workbook, so showWorkbook has to follow. On
// failure the panel also stays up, and the caller must report the returned text.
QString ReportGen::RefreshFromHandOff()
{
    m_view->hide();
    if (!msg(kRefreshPanelText).isEmpty())
        SSPanel1->setText(msg(kRefreshPanelText));
    SSPanel1->show();
    // The rebuild below does not return to the event loop, so the panel is painted now. Waiting
    // input is delivered here too, which means other handlers can run at this point.
    QApplication::processEvents();
    QString failure;
    m_view->setWorkbook(nullptr);
    if (m_type.OnlyExpensesWorkbook) {
        // Without the settings sheet the index is 1; otherwise the cell's number is cut to a whole
        // one, 3.0 giving 3. Its range is not checked here.
        const int index = Book(2).sheetCount() >= kSettingsSheet
                              ? int(Book(2).number(kSettingsSheet, kExpensesSheetRow, 1))
                              : 1;
        if (!ShowExpensesWorkbook(Book(1), index, failure))
            return failure;
    } else {
        FillManagementSheet(m_estimate, Settings.SimpleManagementMode, Book(1), Book(2));
        if (!RefreshSpreadsheetEdition(Book(1), Book(2), Book(3), m_handOff, CurrentLevel, m_edition, failure,
                                       &m_estimate, &m_settings))
            return failure;
        // Reads HeaderRows and DataEnd from m_edition, which is handed to the refresh above, so it
        // has to come after it.
        fitEditionRows();
    }
    SSPanel1->hide();
    return {};
}

// The rows of the quotation as tall as the text of their column 2 needs
// (the designations wrap), then the bill's line spacing on the blank ones.
void ReportGen::fitEditionRows()
{
    sheet::Workbook &edition = Book(1);
    int first = m_edition.HeaderRows + 1, last = m_edition.DataEnd;
    // An edition without data rows has nothing to fit: 4 header rows and a DataEnd of 4 give first
    // 5 and last 4. With column 2 hidden, the blank rows are left alone as well.
    if (last < first || edition.isColumnHidden(1, 2))
        return;
    sheet::fitRowsToColumn(edition, 1, first, last, 2);
    // Comes second because the fit covers the same rows and could overwrite the heights set here.
    HideBlankRows(edition, m_settings, m_detail, msg(kFreeAreaText), first, last);
}

// A build of a spreadsheet type: the workbook refreshed and shown as it
// is, read-only, with the tools of the type.
QString ReportGen::buildSpreadsheetType()
{
    WheelHookActive = false;
    {
        // The flag is raised while the code itself moves the list, so that the change is not taken
        // for a choice by the user. The inner block puts the earlier value back before the rebuild
        // starts.
        const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
        m_bar.tool(QStringLiteral("ID_Type"))->setListIndex(m_type.entry());
    }
    // Leaving here keeps the tools below as they were; only the type list has been moved.
    if (QString failure = RefreshFromHandOff(); !failure.isEmpty())
        return failure;
    {
        const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
        const bar::RedrawHold hold(m_bar);
        NoGroupOn = true;
        setTool("ID_NoGroup", {}, false);
        LabelsInsteadOfNumbersOn = false;
        setTool("ID_LabelsInsteadOfNumbers", {}, false, false);
        m_bar.band(QStringLiteral("Exporter"))->setVisible(true);
        m_bar.band(QStringLiteral("Edition"))->setVisible(false);
        for (const char *id : {"ID_Fermer", "ID_Export", "ID_SendMail", "ID_Word", "ID_Macro", "ID_DefineFamilies",
                               "ID_Conformer", "ID_ShowHideBord", "ID_NSZero", "ID_Reinit", "ID_Imprimer",
                               "ID_PrintPreview", "ID_Photo", "ID_Album", "ID_Letters", "ID_LoadProfil", "ID_Lock",
                               "ID_ConfPrinter", "ID_PageSetup", "ID_PrintArea", "ID_RecordProfil", "ID_Help",
                               "ID_ZoomAvant", "ID_ZoomArrière"})
            setTool(id, true);
        setTool("ID_CalcPV", true, true);
        setTool("ID_ApplyCurrentValues", !m_type.OnlyExpensesWorkbook);
        setTool("ID_FirstPage", !m_type.OnlyExpensesWorkbook);
        setTool("ID_Type", !ReportIsLocked);
        for (const char *id : {"ID_MatchTree", "ID_Supprimertouslessauts", "ID_Interligne", "ID_Percent",
                               "ID_Formatnombre", "ID_LastPage", "ID_CommonPage", "ID_OptionPage", "ID_BackPage",
                               "ID_DisplayColumn"})
            setTool(id, false);
        ShowGroupedOn = false;
        setTool("ID_Showgrouped", false, {}, false);
        const bool edition = m_type.ShowSpreadSheetEdition;
        setTool("ID_CalcEditor", edition, edition);
        setTool("ID_Level", edition && !ReportIsLocked, edition);
        // Levels count from 1 and list entries from 0, so level 3 selects entry 2. chooseLevel
        // does the reverse.
        m_bar.tool(QStringLiteral("ID_Level"))->setListIndex(CurrentLevel - 1);
        setTool("ID_Refresh", edition, true);
        setTool("ID_PageSetup", {}, true);
        setTool("ID_PrintArea", {}, true);
        setTool("ID_ConfPrinter", {}, false);
        setTool("ID_FormatMinutes", {}, false);
    }
    SetToolVisibility();
    ProfileInPlace = LayoutEstablished = true;
    showWorkbook();
    return {};
}

// Expects the view hidden, as RefreshFromHandOff and the designer leave it: everything is set up
// first and shown near the end, so the user sees no intermediate state.
void ReportGen::showWorkbook()
{
    m_view->setWorkbook(&Book(1));
    m_view->setSheet(Book(1).currentSheet());
    // The settings are read, changed and written back as a whole, so those not named here keep
    // their values. The interaction below is handled the same way.
    sheet::SheetDisplay display = m_view->display();
    display.rowHeadings = display.columnHeadings = false;
    display.gridLines = false;
    display.sheetTabs = true;
    display.editBar = false;
    display.zeroValues = false;
    display.verticalScrollBar = true;
    m_view->setDisplay(display);
    sheet::SheetInteraction interaction = m_view->interaction();
    interaction.inCellEditing = interaction.deleting = interaction.resize = false;
    interaction.selection = interaction.arrowKeys = true;
    m_view->setInteraction(interaction);
    for (int column = 1; column <= 50; ++column)
        m_view->setColumnHeadingText(column, QString());
    m_view->refresh();
    // Back to the top left corner. A caller that wants the earlier position must restore it after
    // this call, as RefreshKeepingView does.
    m_view->setActiveCell(1, 1);
    m_view->setTopLeft(1, 1);
    KeysBlocked = false;
    SSPanel1->hide();
    m_view->show();
    ReportDisplayed = true;
    ArrangeWindow();
    Timer5.start();
}

// "ID_Refresh" and a level chosen: the edition built again, the view put
// back where it was.
void ReportGen::RefreshKeepingView(bool keepScroll)
{
    // Read before the refresh, which detaches the workbook, and before showWorkbook, which moves
    // to cell 1, 1.
    const int topRow = m_view->topRow(), leftColumn = m_view->leftColumn();
    const int sheet = Book(1).sheetCount() >= 1 ? m_view->sheet() : 1;
    const QString selection = m_view->selectionText();
    const int activeRow = m_view->activeRow();
    if (QString failure = RefreshFromHandOff(); !failure.isEmpty()) {
        showMessage(failure, MessageIcon::Critical, msg(3986));
        AfterError();
        return;
    }
    showWorkbook();
    // The rebuilt workbook may have fewer sheets; a number out of range leaves the view on the
    // workbook's current sheet.
    if (sheet >= 1 && sheet <= Book(1).sheetCount())
        m_view->setSheet(sheet);
    // Without keepScroll only sheet 1 starts again from the top; sheet 3, for example, still gets
    // its position back.
    if (keepScroll || m_view->sheet() != 1) {
        m_view->setTopLeft(topRow, leftColumn);
        // The selection returns only if the sheet still reaches the old active row: with active
        // row 80 and a last row now at 60, the active cell stays at 1, 1.
        if (Book(1).lastRow(m_view->sheet()) >= activeRow && !selection.isEmpty())
            m_view->setSelectionText(selection);
    }
    m_view->setFocus();
    // Asked last, so that answering no leaves the refreshed workbook on screen.
    if (m_handOff.SellingPricesOutOfDate
        && showMessage(msg(kPricesOutOfDate) + QStringLiteral("\r\r") + msg(kAskRecalc), MessageIcon::Question,
                       QString(), MessageButtons::YesNo, 1)
               == MessageAnswer::Yes)
        RequestMainProgramAndEnd(false, false, false);
}

void ReportGen::chooseLevel(int entry)
{
    if (!m_type.ShowSpreadSheetEdition) {
        QApplication::beep();
        return;
    }
    // Keeps the level within 1 to 8: entry 0 gives 1, entry 9 gives 8 and entry -1 gives 1.
    CurrentLevel = std::clamp(entry + 1, 1, 8);
    // Stored before the refresh, which receives Book(2) as well as CurrentLevel.
    if (Book(2).sheetCount() >= kSettingsSheet)
        Book(2).setNumber(kSettingsSheet, settingsRow::kLevel, 1, CurrentLevel);
    RefreshKeepingView(true);
}

// A spreadsheet type chosen in "ID_Type": the report's flags cleared, the
// report sheet emptied, the workbook built at once.
void ReportGen::chooseSpreadsheetType(const ReportType &chosen)
{
    // Starting from a fresh ReportType drops every flag other than the two copied, whether it was
    // set in the old type or in the chosen one.
    ReportType next;
    next.ShowSpreadSheetEdition = chosen.ShowSpreadSheetEdition;
    next.OnlyExpensesWorkbook = chosen.OnlyExpensesWorkbook;
    m_type = next;
    DisplayRefOn = PercentOn = MaskDetailOn = NoGroupOn = NSZeroOn = false;
    TheMinutesToPrint.clear();
    m_view->setWorkbook(nullptr);
    Book(1).clear();
    if (next.ShowSpreadSheetEdition && Book(2).sheetCount() >= kSettingsSheet)
        Book(2).setNumber(kSettingsSheet, kEditionSheetRow, 1, 0);
    rebuild();
}

// "ID_CalcEditor": the workbook designer on the spreadsheet edition. The
// user's own sheets, from the ninth on, are opened whole; whatever happens
// in the designer, the edition gets its nine sheets and its viewing
// settings back.
void ReportGen::runWorkbookDesigner()
{
    if (!m_type.ShowSpreadSheetEdition)
        return;
    sheet::Workbook &book = Book(1);
    const int shownSheet = m_view->sheet();
    m_view->hide();
    m_view->setWorkbook(nullptr);
    for (int sheet = 1; sheet <= book.sheetCount(); ++sheet) {
        // The user's sheets are widened to the full size so that there is room to type beyond what
        // they hold.
        if (sheet >= kEditionSheets) {
            book.setMaxRow(sheet, sheet::kMaxRows);
            book.setMaxColumn(sheet, sheet::kMaxColumns);
        }
        book.setSheetProtected(sheet, sheet < kEditionSheets);
    }
    book.setAutoRecalc(true);
    QString failure;
    // An exception is turned into a message so that the restoring steps below still run. One that
    // is not a std::exception has no text to show, so the title stands in.
    try {
        sheet::WorkbookDesigner designer(book, this);
        designer.setWindowTitle(msg(kDesignerTitle));
        designer.exec();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        failure = msg(kDesignerTitle);
    }
    if (!failure.isEmpty())
        showMessage(failure, MessageIcon::Critical, msg(kDesignerTitle));
    bool completed = false;
    // Sheets may have been deleted in the designer: with 7 left, two are inserted from position 8.
    if (book.sheetCount() < kEditionSheets) {
        book.insertSheets(book.sheetCount() + 1, kEditionSheets - book.sheetCount());
        showMessage(msg(kSheetsCompleted), MessageIcon::Critical, msg(kDesignerTitle));
        completed = true;
    }
    book.setSheetName(1, msg(kTreeSheetName));
    for (int sheet = kEditionSheets; sheet <= book.sheetCount(); ++sheet) {
        // Shrinks the sheet to its used part plus one spare row, within the limit: a last row of
        // 40 gives 41. Columns are treated alike.
        book.setMaxRow(sheet, std::min(sheet::kMaxRows, book.lastRow(sheet) + 1));
        book.setMaxColumn(sheet, std::min(sheet::kMaxColumns, book.lastColumn(sheet) + 1));
    }
    for (int sheet = 1; sheet <= book.sheetCount(); ++sheet)
        book.setSheetProtected(sheet, true);
    // Inserted sheets are empty, so the edition is built again instead of merely being shown.
    if (completed) {
        RefreshKeepingView(false);
        return;
    }
    // The sheet shown before may be gone: sheet 12 with 10 left becomes 10. It is set before
    // showWorkbook, which reads the current sheet.
    book.setCurrentSheet(std::clamp(shownSheet, 1, book.sheetCount()));
    showWorkbook();
    m_view->setSheet(std::clamp(shownSheet, 1, book.sheetCount()));
}

void ReportGen::CopyColumnDefinitionsToWork()
{
    m_minutes.CopyColumnDefinitionsToWork(m_handOff);
}

// In the minutes-only report the widths the user drags in the column
// headings go into the working copy of the minute columns.
void ReportGen::mouseDown(int, int, int, int y)
{
    ColumnHeadingPressed = false;
    if (!m_type.ShowOnlyTheMinutes)
        return;
    const sheet::SheetDisplay display = m_view->display();
    // The headings begin below the edit bar when it is shown, and their height follows the zoom:
    // 300 at 150 percent gives 450.
    const int top = display.editBar ? 430 : 0;
    const int bottom = top + int(std::lround(display.headingHeight * m_view->viewScale() / 100.0));
    // Kept for mouseUp. A press exactly on either edge does not count.
    ColumnHeadingPressed = y > top && y < bottom;
}

void ReportGen::mouseUp(int, int, int, int)
{
    if (!m_type.ShowOnlyTheMinutes || !ColumnHeadingPressed)
        return;
    // Lowered before the wait, so one press leads to a single capture.
    ColumnHeadingPressed = false;
    WaitSeconds(0.1f);
    if (layout::captureMinuteWidths(Book(1), 1, m_minutes))
        m_view->refresh();
}

} // namespace kz::report
