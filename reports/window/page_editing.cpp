// Editing the page sheets of the layout: the profile workbook shown in place
// of the report with the editing tools, and on leaving, the page's row count
// kept, its column layout carried over to the report and the other pages,
// and the report rebuilt when the layout changed.
#include "report_gen.h"

#include "layout_sheet_events.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheetview/pager_bar.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScopedValueRollback>

#include <algorithm>

namespace kz::report {

namespace {

using layout::kLayoutSheet;

// Message shown on leaving when the visible columns together are narrower than
// kNarrowestLayoutTwips.
constexpr int kLayoutTooNarrow = 4004;
// Least total width of the visible columns, and also the width given to column 2 alone when the
// total falls short.
constexpr int kNarrowestLayoutTwips = 10000;

// One tool for each editable page; while a page is edited, those of the other pages are switched
// off.
constexpr const char *kPageTools[] = {"ID_FirstPage", "ID_CommonPage", "ID_OptionPage", "ID_BackPage"};

// Tools out of reach while a page is edited.
constexpr const char *kOffWhileEditing[] = {
    "ID_Fermer", "ID_Export", "ID_SendMail", "ID_Word", "ID_Macro", "ID_Supprimertouslessauts", "ID_MatchTree",
    "ID_Conformer", "ID_ShowHideBord", "ID_Showgrouped", "ID_NSZero", "ID_Reinit", "ID_InsertPageBreak",
    "ID_CalcPV", "ID_Imprimer", "ID_PrintPreview", "ID_Photo", "ID_LabelsInsteadOfNumbers",
    "ID_ApplyCurrentValues", "ID_Album", "ID_Letters", "ID_Interligne", "ID_LoadProfil", "ID_Lock",
    "ID_DisplayRef", "ID_OneDetail", "ID_Percent", "ID_MaskDetail", "ID_NoGroup", "ID_RecordProfil",
    "ID_ConfPrinter", "ID_PageSetup", "ID_PrintArea", "ID_Type", "ID_CalcEditor", "ID_Refresh", "ID_Level",
    "ID_Formatnombre", "ID_FormatMinutes"};

// Tools the report gets back on leaving.
constexpr const char *kBackAfterEditing[] = {
    "ID_NSZero", "ID_Reinit", "ID_Imprimer", "ID_PrintPreview", "ID_Photo", "ID_LabelsInsteadOfNumbers",
    "ID_Letters", "ID_LoadProfil", "ID_Lock", "ID_RecordProfil", "ID_Help", "ID_ConfPrinter", "ID_PageSetup",
    "ID_PrintArea"};

// Switched off both on entering and on leaving, so neither switch leaves them on from an earlier
// selection.
constexpr const char *kColumnTools[] = {"ID_SpecialData", "ID_SpecialField", "ID_FormatSpecial", "ID_AddTotal"};

// Maps a page number to its tool. An unknown number gives an empty string, which equals no entry
// of kPageTools, so enterPage then switches off all four.
const char *pageToolOf(int pageNumber)
{
    switch (pageNumber) {
    case 1:
        return "ID_FirstPage";
    case 0:
        return "ID_CommonPage";
    case 3:
        return "ID_OptionPage";
    case 4:
        return "ID_BackPage";
    default:
        return "";
    }
}

} // namespace

// Single way in and out of page editing. The back sheet is added here, before either branch, so
// both can count on its being there when they look up the page.
void ReportGen::SwitchPageEditing(bool leaving, int pageNumber)
{
    sheet::Workbook &profile = Book(2);
    // An older profile of four sheets gets its back page.
    if (profile.sheetCount() == 4) {
        // The current sheet is saved and put back around the insertion, because enterPage falls
        // back on it when the page number has no sheet.
        const int active = profile.currentSheet();
        profile.insertSheets(5, 1);
        profile.setMaxRow(layout::kBackSheet, 1);
        profile.setCurrentSheet(active);
    }
    {
        // Held for the whole block, as both branches change dozens of tools one by one.
        const bar::RedrawHold hold(m_bar);
        if (leaving)
            leavePage(pageNumber);
        else
            enterPage(pageNumber);
        setTool("ID_ZoomAvant", true);
        setTool("ID_ZoomArrière", true);
    }
}

// Prepares the tools, then the page's sheet, then the view, and only at the end shows the view.
// The order counts: the general switch-offs come first and the exceptions for a page or report
// type are set over them.
void ReportGen::enterPage(int pageNumber)
{
    sheet::Workbook &profile = Book(2);
    m_view->hide();
    for (const char *id : {"ID_ShowGrid", "ID_HideVAT", "ID_BordKind", "ID_HideMinutes", "ID_HideK"})
        setTool(id, false);
    for (int n = 1; n <= 10; ++n)
        setTool(QStringLiteral("ID_Macro%1").arg(n).toLatin1().constData(), false);
    SSPanel1->show();
    SSPanel1->setFocus();
    m_pager->hide();
    // Lets the panel paint before the longer work. Pending events run here, while
    // PageEditingActive still has its earlier value.
    QApplication::processEvents();
    m_bar.band(QStringLiteral("Exporter"))->setVisible(true);
    m_bar.band(QStringLiteral("Edition"))->setVisible(true);
    const bool spreadsheet = m_type.spreadsheetType();
    setTool("ID_PRValid", !spreadsheet);
    setTool("ID_PVValid", !spreadsheet);
    for (const char *id : kOffWhileEditing)
        setTool(id, false);
    setTool("ID_Help", true);
    setTool("ID_DisplayColumn", true, true);
    setTool("ID_Refresh", {}, false);

    // The page's sheet, cut to its largest row count.
    for (const char *id : kPageTools)
        if (std::string_view(id) != pageToolOf(pageNumber))
            setTool(id, false);
    setTool("ID_LastPage", false);
    // A page number without a sheet skips this block, and the profile's current sheet is edited as
    // it stands. The row count is only cut down: a sheet with fewer rows than its limit keeps its
    // count.
    if (const std::optional<layout::PageSheet> page = layout::pageSheet(pageNumber)) {
        profile.setCurrentSheet(page->sheet);
        if (profile.maxRow(page->sheet) > page->mostRows)
            profile.setMaxRow(page->sheet, page->mostRows);
        if (page->sheet == layout::kBackSheet) {
            // Both were switched off with kOffWhileEditing above, so this has to come after that
            // loop. Only the back sheet gets them during editing.
            setTool("ID_Supprimertouslessauts", true);
            setTool("ID_InsertPageBreak", true);
        }
    }
    // Read back from the workbook rather than from the page, so it is right for an unknown page
    // number too.
    const int sheet = profile.currentSheet();
    profile.setMaxColumn(sheet, layout::kLastReportColumn);
    // The edit starts from the columns as the report has them now; leavePage makes the same copy
    // in the other direction.
    layout::copyColumnLayout(Book(1), 1, profile, sheet);
    // Row 4 of the layout sheet gets the same sample number in each report column, whichever page
    // is being edited.
    for (int column = layout::kFirstReportColumn; column <= layout::kLastReportColumn; ++column)
        profile.setNumber(kLayoutSheet, 4, column, layout::kFormatSample);

    // Repainting stays off until the sheet, its display and its tools are all set, and is turned
    // on again just before the refresh below.
    m_layoutView->setRepaintEnabled(false);
    m_layoutView->setWorkbook(&profile);
    m_layoutView->setSheet(sheet);
    m_layoutView->setViewScale(m_view->viewScale());
    sheet::SheetDisplay display = m_layoutView->display();
    display.gridLines = false;
    display.editBar = true;
    display.rowHeadings = display.columnHeadings = true;
    display.sheetTabs = false;
    m_layoutView->setDisplay(display);
    sheet::SheetInteraction interaction = m_layoutView->interaction();
    interaction.inCellEditing = true;
    interaction.enterMovesDown = false;
    interaction.resize = true;
    interaction.deleting = true;
    m_layoutView->setInteraction(interaction);
    // The sheet has to be unprotected for the user to type in it.
    profile.setSheetProtected(sheet, false);
    m_layoutView->setActiveCell(1, 1);
    m_layoutView->setTopLeft(1, 1);
    // From here on leavePage has a layout to carry over; without this flag it only restores the
    // tools and the report view.
    PageEditingActive = true;
    // Empties the system clipboard, so nothing copied before the switch can be pasted into the
    // page.
    QApplication::clipboard()->clear();
    if (sheet == kLayoutSheet && profile.maxRow(sheet) > 4)
        m_layoutView->setActiveCell(5, 1);
    for (const char *id : kColumnTools)
        setTool(id, false);
    ArrangeWindow();
    {
        // The tool states set in this block mirror settings and are not user commands. The
        // rollback puts the former value back at the end of the block, however it is left.
        const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
        // Exactly one of the two tools gets the check, following the stored setting.
        if (settingOn(settingsRow::kShowWithoutRebuild))
            setTool("ID_PRValid", {}, {}, true);
        else
            setTool("ID_PVValid", {}, {}, true);
        const bool minutes = m_type.ShowOnlyTheMinutes;
        if (sheet == kLayoutSheet) {
            profile.changeFormat(kLayoutSheet,
                                 sheet::Area{2, layout::kFirstReportColumn, 5, layout::kLastReportColumn},
                                 [](sheet::CellFormat &f) {
                                     f.horizontal = sheet::HorizontalAlignment::Center;
                                     f.vertical = sheet::VerticalAlignment::Center;
                                     f.wrapText = true;
                                 });
            m_layoutView->setActiveCell(7, 1);
            setTool("ID_KillColumn", true);
            setTool("ID_AddColumn", true);
        } else {
            setTool("ID_KillColumn", false);
            setTool("ID_AddColumn", false);
            setTool("ID_SeeAllCols", true);
        }
        // A minutes-only report hides the fixed rows of the layout sheet and shows those from row
        // 7 on. With a maximum of 4 rows, std::max makes the shown range 7 to 7 instead of a
        // reversed 7 to 4.
        if (minutes) {
            if (sheet == kLayoutSheet) {
                profile.setRowsHidden(kLayoutSheet, 1, layout::kFixedRows, true);
                profile.setRowsHidden(kLayoutSheet, 7, std::max(7, profile.maxRow(kLayoutSheet)), false);
            }
            for (const char *id : {"ID_SeeAllCols", "ID_KillColumn", "ID_AddColumn"})
                setTool(id, {}, false);
            // Width and hidden state are taken from the report for the full sheet width, not just
            // the report columns.
            for (int column = 1; column <= sheet::kMaxColumns; ++column) {
                profile.setColumnWidth(sheet, column, column, Book(1).columnWidth(1, column));
                profile.setColumnsHidden(sheet, column, column, Book(1).isColumnHidden(1, column));
            }
            // Must follow the loop above, which would otherwise show these columns again if the
            // report shows them.
            profile.setColumnsHidden(sheet, 1, 3, true);
            // Replaces the kLastReportColumn limit set earlier by the report's own last column,
            // and keeps at least one column for an empty report.
            profile.setMaxColumn(sheet, std::max(1, Book(1).lastColumn(1)));
        } else {
            // Shows again the rows that an earlier minutes-only edit may have left hidden in the
            // profile.
            if (sheet == kLayoutSheet)
                profile.setRowsHidden(kLayoutSheet, 1, std::max(1, profile.maxRow(kLayoutSheet)), false);
            // On the layout sheet all three get true. On another sheet only ID_SeeAllCols does;
            // the two column tools pass nullopt, after being set to false above.
            for (const char *id : {"ID_SeeAllCols", "ID_KillColumn", "ID_AddColumn"})
                setTool(id, sheet == kLayoutSheet || std::string_view(id) == "ID_SeeAllCols" ? std::optional(true)
                                                                                           : std::nullopt,
                        true);
        }
    }
    m_layoutView->setRepaintEnabled(true);
    m_layoutView->refresh();
    // With KeepMasked set, the panel stays up and the layout view stays hidden. The flag serves
    // one switch only and is cleared below.
    if (!KeepMasked) {
        SSPanel1->hide();
        m_layoutView->show();
        m_layoutView->setFocus();
    }
    KeepMasked = false;
    // Cleared after all the preparation, so none of it counts as a change by the user; leavePage
    // reads the flag to decide on a rebuild.
    LayoutModified = false;
    RefreshFormatTools();
}

// Restores the report's tools, keeps the row counts, and, if editing was active, repairs the
// column widths, copies the columns out and rebuilds or just refreshes the report. The panel
// stands in for both views until the end.
void ReportGen::leavePage(int pageNumber)
{
    sheet::Workbook &profile = Book(2);
    m_layoutView->hide();
    for (int n = 1; n <= 10; ++n)
        setTool(QStringLiteral("ID_Macro%1").arg(n).toLatin1().constData(), true);
    setTool("ID_HideVAT", true);
    setTool("ID_HideMinutes", true);
    setTool("ID_BordKind", m_type.MinutesInBillType && !HideMinutesOn && !ReportIsLocked);
    setTool("ID_HideK", BordKind == 0 && (m_handOff.EnvirWord & 0x800) != 0);
    SSPanel1->show();
    SSPanel1->setFocus();
    QApplication::processEvents();

    if (const std::optional<layout::PageSheet> page = layout::pageSheet(pageNumber)) {
        profile.setCurrentSheet(page->sheet);
        // The row counts the pagination takes its blocks from.
        layout::keepRowLimit(profile, *page);
        // Read after keepRowLimit, so the blocks follow the row counts just kept.
        m_blocks = profileBlocks(profile);
    }
    m_bar.band(QStringLiteral("Exporter"))->setVisible(true);
    m_bar.band(QStringLiteral("Edition"))->setVisible(false);
    for (const char *id : {"ID_Fermer", "ID_Export", "ID_SendMail", "ID_Word", "ID_DefineFamilies", "ID_Macro"})
        setTool(id, true);
    const bool spreadsheet = m_type.spreadsheetType();
    for (const char *id : {"ID_Supprimertouslessauts", "ID_MatchTree", "ID_InsertPageBreak"})
        setTool(id, !spreadsheet);
    setTool("ID_ShowGrid", {}, !spreadsheet);
    setTool("ID_PRValid", false);
    setTool("ID_PVValid", false);
    setTool("ID_Conformer", true);
    setTool("ID_ShowHideBord", true);
    setTool("ID_Showgrouped", true);
    for (const char *id : kBackAfterEditing)
        setTool(id, true);
    setTool("ID_CalcPV", m_handOff.SellingPricesOutOfDate);
    setTool("ID_Album", !m_type.OnlyExpensesWorkbook);
    setTool("ID_Interligne", !spreadsheet && !m_type.ShowOnlyTheMinutes);
    setTool("ID_Type", !ReportIsLocked);
    if (m_type.DetailedType && !m_type.MinutesInBillType && !spreadsheet)
        for (const char *id : {"ID_DisplayRef", "ID_OneDetail", "ID_MaskDetail", "ID_NoGroup"})
            setTool(id, true);
    setTool("ID_Percent", !spreadsheet && !m_type.ShowOnlyTheMinutes);
    for (const char *id : {"ID_Formatnombre", "ID_LastPage", "ID_CommonPage", "ID_OptionPage", "ID_BackPage"})
        setTool(id, !spreadsheet);
    setTool("ID_FirstPage", !m_type.OnlyExpensesWorkbook);
    setTool("ID_FormatMinutes", {}, false);
    SetToolVisibility();
    setTool("ID_FormatMinutes", true);

    if (PageEditingActive) {
        // Decided before the width repair and the copies below, so it rests on the flags as
        // editing left them. Any one of the three is enough.
        const bool rebuildWanted = LayoutModified || ProfileJustLoaded || ShouldRepaginate;
        const int sheet = profile.currentSheet();
        const int last = m_type.ShowOnlyTheMinutes ? std::max(1, profile.maxColumn(sheet)) : layout::kLastReportColumn;
        // Hidden columns do not count. With visible widths of 3000 (column 2), 2500 and 4000 the
        // sum is 9500, under the minimum, so column 2 alone becomes 10000 and the total 16500.
        int shown = 0;
        for (int column = 1; column <= last; ++column)
            if (!profile.isColumnHidden(sheet, column))
                shown += sheet::columnWidthTwips(profile, sheet, column);
        if (shown < kNarrowestLayoutTwips) {
            showMessage(msg(kLayoutTooNarrow), MessageIcon::Critical);
            // Shown too: a hidden column 2 would widen nothing.
            profile.setColumnWidth(sheet, 2, 2, sheet::columnWidthFromTwips(kNarrowestLayoutTwips));
            profile.setColumnsHidden(sheet, 2, 2, false);
        }
        // Comes after the width repair, so the report and the other sheets receive the repaired
        // columns.
        layout::copyColumnLayout(profile, sheet, Book(1), 1);
        // The edited sheet is skipped as its own source. The back sheet is not a target: its
        // columns are set from the report when it is next edited.
        for (int other : {kLayoutSheet, layout::kHeaderSheet, layout::kEndSheet})
            if (other != sheet)
                layout::copyColumnLayout(profile, sheet, profile, other);
        Book(1).setSheetProtected(1, true);
        // Cuts the report to its last used row; an empty report still keeps one row.
        Book(1).setMaxRow(1, std::max(1, Book(1).lastRow(1)));
        profile.setCurrentSheet(kLayoutSheet);
        // Follows the copies above, so the layout sheet already has the edited page's width for
        // column 2.
        if (!m_type.ShowOnlyTheMinutes && sheet::columnWidthTwips(profile, kLayoutSheet, 2) > 3000)
            Book(1).setColumnWidth(1, 2, 2, profile.columnWidth(kLayoutSheet, 2));
        PageEditingActive = false;
        // Either way of leaving a wanted rebuild goes through RemoveAllPageBreaks; a minutes-only
        // report first drops its loaded flag and stops Timer5.
        if (rebuildWanted) {
            if (m_type.ShowOnlyTheMinutes) {
                TheReportGenIsLoaded = false;
                Timer5.stop();
            }
            RemoveAllPageBreaks();
        } else {
            UpdateToolStates();
            QApplication::processEvents();
            ArrangeWindow();
        }
        ZoomPending = false;
    }
    const bool spreadsheetTools = m_type.spreadsheetType();
    // Set after the rebuild or the tool update above, so these values are the ones that hold.
    setTool("ID_ShowGrid", true, !spreadsheetTools);
    setTool("ID_DisplayColumn", !spreadsheetTools, false);
    setTool("ID_Refresh", {}, spreadsheetTools);
    for (const char *id : kColumnTools)
        setTool(id, false);
    SSPanel1->hide();
    KeepMasked = false;
    m_view->show();
    m_view->refresh();
    m_view->setFocus();
}

// The events of the profile workbook's view.

void LayoutSheetEvents::startEdit(QString &, bool &cancel)
{
    ReportGen &w = m_window;
    const int sheet = w.layoutSheet();
    const sheet::Area selection = w.layoutSelection();
    // On sheets 1 and 3 of a minutes-only report the last row is closed to editing. With 8 rows, a
    // selection of rows 6 to 8 is refused, while rows 6 to 7 go on to the fixed block check.
    if (w.m_type.ShowOnlyTheMinutes && (sheet == 1 || sheet == 3)) {
        const int count = w.Book(2).maxRow(sheet);
        if (selection.firstRow >= count || selection.lastRow >= count) {
            showMessage(msg(3300), MessageIcon::Exclamation);
            cancel = true;
            return;
        }
    }
    if (!layout::editAllowed(sheet, selection)) {
        showMessage(msg(layout::kFixedBlockRefused), MessageIcon::Critical);
        cancel = true;
    }
}

// Acts only on a single report cell in row 3 of the visible layout sheet; any other entry passes
// unchanged. The text is rewritten through the reference, so the cell receives the kept form.
void LayoutSheetEvents::endEdit(QString &text, bool &)
{
    ReportGen &w = m_window;
    const sheet::Area selection = w.layoutSelection();
    if (w.layoutSheet() != kLayoutSheet || !w.m_layoutView->isVisible()
        || !layout::singleReportCell(selection, 3))
        return;
    const QString kept = layout::rowThreeEntry(text);
    // The cell keeps the formula as its text, never as a live formula.
    if (kept != text)
        text = QLatin1Char('\'') + kept;
    // An entry in row 3, column 12 also writes the typed-column caption in row 2, column 12. A
    // blank entry leaves the caption as it was.
    if (!text.trimmed().isEmpty())
        w.Book(2).setText(kLayoutSheet, 2, selection.firstColumn, msg(layout::kTypedColumnCode));
}

void LayoutSheetEvents::selectionChanged()
{
    m_window.layoutSelectionChanged();
}

void LayoutSheetEvents::click(int, int)
{
    m_window.RefreshFormatTools();
}

void LayoutSheetEvents::gotFocus()
{
    m_window.RefreshFormatTools();
}

void LayoutSheetEvents::modified()
{
    // Makes leavePage rebuild the report instead of only refreshing it.
    m_window.LayoutModified = true;
}

// On a single report cell of the layout sheet, row 5 adds a total, row 3 opens the column script
// and row 4 goes to the format command. Elsewhere `edit` is left alone and the view's own editing
// goes on.
void LayoutSheetEvents::doubleClick(int, int, bool &edit)
{
    ReportGen &w = m_window;
    const sheet::Area selection = w.layoutSelection();
    if (w.layoutSheet() != kLayoutSheet)
        return;
    // The column rows open their commands instead of an edit.
    if (layout::singleReportCell(selection, 5)) {
        edit = false;
        w.runLayoutCommand(QStringLiteral("ID_AddTotal"), false);
    } else if (layout::singleReportCell(selection, 3)) {
        edit = false;
        w.EditColumnScript();
    } else if (layout::singleReportCell(selection, 4)) {
        edit = false;
        w.notYetThere(QStringLiteral("ID_FormatSpecial"));
    }
}

void LayoutSheetEvents::keyDown(int &keyCode, int shift)
{
    constexpr int kDelete = 46;
    ReportGen &w = m_window;
    // A selected picture or shape is the view's to delete.
    if (keyCode != kDelete || shift != 0 || w.m_layoutView->selectedObject() > 0)
        return;
    // The key is cleared before the checks, so a refused deletion does not reach the view either.
    keyCode = 0;
    const int sheet = w.layoutSheet();
    const sheet::Area selection = w.layoutSelection();
    // A selection without text is cleared at once; the fixed block check below concerns selections
    // that hold text.
    if (w.m_layoutView->selectionText().trimmed().isEmpty()) {
        w.Book(2).clearRange(sheet, selection, sheet::ClearKind::All);
        return;
    }
    if (!layout::deleteAllowed(sheet, selection)) {
        showMessage(msg(layout::kFixedBlockRefused), MessageIcon::Critical);
        return;
    }
    // Cells of rows 3 to 5 beyond column 9 define a report column, so they go through
    // deleteColumnCell rather than a plain clear.
    if (sheet == kLayoutSheet && selection.firstColumn > 9 && selection.lastColumn > 9 && selection.firstRow >= 3
        && selection.firstRow <= 5) {
        // Row 4 takes the alignment of the report's prices.
        auto horizontal = sheet::HorizontalAlignment::Center;
        auto vertical = sheet::VerticalAlignment::Center;
        const sheet::Workbook &report = w.Book(1);
        // Looks for the first row after the title block with text in column 3 or 4 and takes the
        // alignment of its column 8. With 3 title rows the search starts at row 4; if no row
        // matches, centred stays.
        for (int row = w.m_blocks.titleRows + 1; row <= report.lastRow(1); ++row)
            if (!report.text(1, row, 3).isEmpty() || !report.text(1, row, 4).isEmpty()) {
                const sheet::CellFormat price = report.format(1, row, 8);
                horizontal = price.horizontal;
                vertical = price.vertical;
                break;
            }
        layout::deleteColumnCell(w.Book(2), selection.firstRow, selection.firstColumn, horizontal, vertical);
        // Both flags stay up while ID_AddTotal is unticked, so that change is not taken for a
        // click by the user.
        const QScopedValueRollback<bool> ignoring(w.IgnoreToolEvents, true);
        const QScopedValueRollback<bool> refreshing(w.FormatToolsRefreshing, true);
        w.setTool("ID_AddTotal", {}, {}, false);
        w.LayoutModified = true;
        w.m_layoutView->refresh();
        return;
    }
    // Text outside those column cells takes the ordinary clear command.
    w.C_Clear();
}

} // namespace kz::report
