#include "minute_menu_commands.h"

#include "bookmark_removal_dialog.h"
#include "find_text_dialog.h"
#include "glossary_window.h"
#include "orientation_dialog.h"
#include "recaps_window.h"
#include "line_checks_dialog.h"
#include "estimate_update_command.h"
#include "line_update_command.h"
#include "minute_view.h"
#include "poste.h"
#include "quotation_tool_commands.h"
#include "modification_dialog.h"
#include "report_data_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/documents/estimate_file_commands.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimating/documents/estimate_saving.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/line_find.h"
#include "estimating/minute/minute_bookmarks.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_menus.h"
#include "estimating/nomenclature/nomenclature_refresh.h"
#include "estimating/minute/minute_selection.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/quotation/special_columns.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/quotation/tree_sheet_sync.h"
#include "estimating/taskcommands/tree_commands.h"
#include "estimating/taskcommands/tree_reorganisation.h"
#include "platform/sheet/page_setup.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_printer.h"
#include "platform/sheetview/sheet_view.h"
#include "estimating/documents/window_file_names.h"

#include <QApplication>
#include <QLocale>

namespace kz {

namespace {

constexpr char kFindTool[] = "ID_Rechercher";

Poste *activeMinuteWindow()
{
    auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
    return window && window->TheWhereAmI() == View::M ? window : nullptr;
}

int undoMessageOf(int item)
{
    for (const MinuteEditTool &tool : kMinuteEditTools) {
        if (tool.item == item)
            return tool.undoMessage;
    }
    return 0;
}

using MenuRunner = void (*)(EstimateContext &, MinuteEditGrid &, int);

// The row of `toolId` in view M.
void addMinuteRow(const QString &toolId, MenuRunner run, int item)
{
    commandRegistry().add(toolId, "M", [run, item] {
        if (Poste *window = activeMinuteWindow()) {
            MinuteViewEditGrid grid(window->estimate(), window->minuteView());
            run(window->estimate(), grid, item);
        }
    });
}

} // namespace

MinuteViewEditGrid::MinuteViewEditGrid(EstimateContext &estimate, MinuteView &view, AskText askText,
                                       AskChecks askChecks)
    : m_estimate(estimate), m_view(view), m_askText(askText ? std::move(askText) : AskText(&kz::askTextToFind)),
      m_askChecks(askChecks ? std::move(askChecks) : AskChecks(&kz::askLineChecks))
{
}

sheet::Area MinuteViewEditGrid::selection() const
{
    return m_view.grid().selection();
}

int MinuteViewEditGrid::activeRow() const
{
    return m_view.grid().activeRow();
}

int MinuteViewEditGrid::activeColumn() const
{
    return m_view.grid().activeColumn();
}

void MinuteViewEditGrid::endCellEdit()
{
    if (m_view.grid().isEditing())
        m_view.grid().endEdit();
}

void MinuteViewEditGrid::openTaskOfCursor()
{
    m_view.MTimer2_Timer();
}

void MinuteViewEditGrid::reloadAt(int row, int column, const sheet::Area *selection)
{
    reloadAround(row, column, selection, 0);
}

void MinuteViewEditGrid::reloadAfterInsertion(int row, int column, int atLine)
{
    reloadAround(row, column, nullptr, atLine);
}

void MinuteViewEditGrid::reloadAround(int row, int column, const sheet::Area *selection, int insertedAtLine)
{
    // The nomenclature shows what its rebuild wrote, not a task's minute:
    // only the cursor and the selection are put back there.
    const bool nomenclature = m_estimate.view() == View::N;
    if (!nomenclature)
        m_view.rebind(insertedAtLine);
    sheet::SheetView &grid = m_view.grid();
    const int lastRow = std::max(1, m_estimate.workbook(kMinuteWorkbook).maxRow(kMinuteSheet));
    row = std::clamp(row, 1, lastRow);
    // The panel follows the cursor where the binding put it (as a reload
    // does) only when it moves on from there: on the same cell, following
    // it below shows the same.
    if (!nomenclature && (selection || grid.activeRow() != row || grid.activeColumn() != column))
        m_view.followCursor();
    if (selection)
        grid.setSelection(*selection, row, column);
    else
        grid.setActiveCell(row, column);
    grid.showActiveCell();
    if (!nomenclature)
        m_view.followCursor();
    m_estimate.GiveFocusTOActiveControl();
}

bool MinuteViewEditGrid::askTextToFind()
{
    return m_askText(lineFindState(m_estimate));
}

bool MinuteViewEditGrid::askLineChecks()
{
    return m_askChecks();
}

void MinuteViewEditGrid::showLine(const QString &task, int line, int column)
{
    const sheet::Workbook &book = m_estimate.workbook(kMinuteWorkbook);
    int row = rowOfMinuteLine(book, task, line);
    if (row == 0) {
        // The line's task is not in the grid: its minute is shown.
        m_view.CloseTheTask(true, false, false);
        m_view.OpenQuotation(task, false);
        row = rowOfMinuteLine(book, task, line);
    }
    if (row == 0)
        return;
    sheet::SheetView &grid = m_view.grid();
    grid.setActiveCell(row, column > 0 ? column : grid.activeColumn());
    grid.showActiveCell();
    m_view.followCursor();
}

std::optional<int> MinuteViewEditGrid::askGlossaryEntry(bool store)
{
    return kz::askGlossaryEntry(store);
}

QString MinuteViewEditGrid::windowCaption() const
{
    for (const QWidget *widget = &m_view; widget; widget = widget->parentWidget()) {
        if (dynamic_cast<const Poste *>(widget))
            return widget->windowTitle();
    }
    return {};
}

QString MinuteViewEditGrid::askOrientation(const QString &preset)
{
    return kz::askOrientation(preset);
}

QString MinuteViewEditGrid::estimateFilePath() const
{
    return GetWindowFileName(CurrentWindowIndex);
}

void MinuteViewEditGrid::printSheet(const sheet::Workbook &book, int sheet, const sheet::PrintOptions &options)
{
    sheet::printSheet(book, sheet, true, QApplication::activeWindow(), options);
}

bool MinuteViewEditGrid::sellingPricesShown() const
{
    return PVColsAreShown();
}

void MinuteViewEditGrid::showStatistics(const RecapRange &range)
{
    StatMeUp(m_estimate, range);
}

void MinuteViewEditGrid::beep()
{
    QApplication::beep();
}

void MinuteViewEditGrid::modifyAutomatically(const QString &request, const QString &taskCode)
{
    QWidget *window = &m_view;
    while (window && !dynamic_cast<Poste *>(window))
        window = window->parentWidget();
    ModifAutomatique(m_estimate, request, taskCode, window ? window->windowTitle() : QString());
}

void MinuteViewEditGrid::carryLineToLikeLines()
{
    showReportData(m_estimate, lineKeyOfRow(m_estimate.workbook(kMinuteWorkbook), activeRow()));
}

// The undo point of a command captioned with `undoMessage`, or only a
// commit of the pending changes for 0.
void beginMinuteCommand(EstimateContext &estimate, int undoMessage)
{
    if (undoMessage)
        CommitAndBeginTrans(estimate, false, msg(undoMessage));
    else
        CommitAndBeginTrans(estimate, true, QString());
}

void runMinuteEditItem(EstimateContext &estimate, MinuteEditGrid &grid, int item)
{
    beginMinuteCommand(estimate, undoMessageOf(item));
    MMnuEditItem_Click(estimate, grid, item);
}

void runMinuteCalcItem(EstimateContext &estimate, MinuteEditGrid &grid, int item)
{
    int undoMessage = 0;
    for (const MinuteCalcTool &tool : kMinuteCalcTools) {
        if (tool.item == item)
            undoMessage = tool.undoMessage;
    }
    beginMinuteCommand(estimate, undoMessage);
    MMnuCalcItem_Click(estimate, grid, item);
}

void runMinuteFileItem(EstimateContext &estimate, MinuteEditGrid &grid, int item)
{
    CommitAndBeginTrans(estimate, true, QString());
    MMnuFileItem_Click(estimate, grid, item);
}

bool runMinuteKeyCommand(EstimateContext &estimate, MinuteView &view, int keyCode, int shift)
{
    constexpr int kF3 = 114, kF9 = 120, kDown = 40, kDelete = 46, kShift = 1, kControl = 2;
    MinuteViewEditGrid grid(estimate, view);
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    switch (keyCode) {
    case kF3:
    case kF9:
        CommitAndBeginTrans(estimate, true, QString());
        if (keyCode == kF3)
            findTextFromCursor(estimate, grid);
        else
            findCheckedLineFromCursor(estimate, grid);
        return true;
    case kDown:
        if (!(shift & kControl) || lineKeyOfRow(book, grid.activeRow()).line < 1)
            return false;
        runMinuteEditItem(estimate, grid, MinuteEditItem::InsertAfter);
        return true;
    case kDelete:
        if ((shift & kShift) || GetSelectedMinuteRows(book, minuteGridState(estimate), grid.selection(),
                                                      grid.activeRow()).FirstSelectedLine == 0)
            return false;
        runMinuteEditItem(estimate, grid, MinuteEditItem::Delete);
        return true;
    default:
        return false;
    }
}

// The optimisation and the repair of the current estimate, in every view of
// the window, work on the saved estimate: each is a save that compacts the
// working copy, so changes not saved yet are saved only when the user says
// so (else nothing is touched and he is told). The repair then rebuilds the
// window from its records (the tree's order written again), shows the task
// tree, computes again the prices the rebuild marked out of date (the
// selling prices only where they were up to date before) and saves the
// repaired estimate. Each tells what it did.
bool unsavedChangesMayBeSaved(Poste &window, int toolCaption)
{
    if (!window.estimate().document().NeedToSave)
        return true;
    const QString tool = msg(toolCaption).remove(QLatin1Char('&'));
    if (showMessage(msg(9930).arg(tool), MessageIcon::Question, tool, MessageButtons::YesNo, 1) == MessageAnswer::Yes)
        return true;
    showMessage(msg(9931), MessageIcon::Information, tool);
    return false;
}

// Runs the window's save (compacting with `compact`); the window after it,
// or null when the save did not complete (it has told the user why).
Poste *savedWindow(bool compact)
{
    SaveCompleted = 0;
    {
        const FlagGuard compacting(CompactOnSave, compact ? -1 : 0);
        estimateFileCommand(4);
    }
    auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
    return window && SaveCompleted == -1 ? window : nullptr;
}

QString compactionText()
{
    const CompactionOutcome &outcome = lastCompaction();
    if (!outcome.compacted)
        return {};
    const auto kilobytes = [](qint64 bytes) { return QLocale().toString((bytes + 1023) / 1024); };
    return QLatin1Char(' ') + msg(9934).arg(kilobytes(outcome.bytesBefore), kilobytes(outcome.bytesAfter));
}

void addCompactingSaveRow(const QString &toolId, bool repair)
{
    commandRegistry().add(toolId, "ABTMNE", [repair] {
        commitOnlyInMinuteViews();
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window)
            return;
        CommitUndoPointOutsideMinute(window->estimate());
        const int caption = repair ? 7169 : 5136;
        if (!unsavedChangesMayBeSaved(*window, caption))
            return;
        const bool sellingPricesUpToDate = window->estimate().window().GlobalPVIsWrong == 0;
        window = savedWindow(true);
        if (!window)
            return;
        const QString compaction = compactionText();
        const QString title = msg(caption).remove(QLatin1Char('&'));
        if (!repair) {
            showMessage(msg(9932) + compaction, MessageIcon::Information, title);
            return;
        }
        window->ReindexCurrentFile(true, true, false);
        // The tree's order written again: codes and positions from the tree.
        if (RetourNormal(window->estimate(), true) == ReorganisationOutcome::Applied)
            RebuildWindowFromRecords(window->estimate());
        window->MenuStrip(View::A);
        if (sellingPricesUpToDate)
            CalculGlobal(window->estimate());
        else
            CalculPr(window->estimate());
        if (!savedWindow(false))
            return;
        showMessage(msg(9933) + compaction, MessageIcon::Information, title);
    });
}

// The row of `toolId` that runs `run` on the active window in view M.
void addMinuteWindowRow(const QString &toolId, void (*run)(Poste &))
{
    commandRegistry().add(toolId, "M", [run] {
        if (Poste *window = activeMinuteWindow())
            run(*window);
    });
}

// Undo in view M: back to the undo point, the minute shown again as the
// rolled-back lines hold it, the cursor, the rows shown and the selection as
// they were when the undone command began.
void undoInMinute(Poste &window)
{
    sheet::SheetView &grid = window.minuteView().grid();
    if (grid.isEditing())
        grid.cancelEdit();
    RollBackTheTrans(window.estimate());
}

// "Select all" in view M: the cursor's block of lines, as whole rows.
void selectAllInMinute(Poste &window)
{
    sheet::SheetView &grid = window.minuteView().grid();
    if (grid.isEditing())
        grid.endEdit();
    const int row = grid.activeRow(), column = grid.activeColumn();
    if (const std::optional<sheet::Area> block = SelectAllMinute(window.estimate().workbook(kMinuteWorkbook), row))
        grid.setSelection(*block, row, column);
    else
        grid.setFocus();
}

// Automatic modifications in the other views: the dialog without a preset
// (the user chooses the target), after a commit of the pending changes.
void addModificationRowOutsideMinute()
{
    commandRegistry().add(QStringLiteral("ID_Modificationsautomatiques"), [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window)
            return;
        CommitAndBeginTrans(window->estimate(), true, QString());
        ModifAutomatique(window->estimate(), QString(), QString(), window->windowTitle());
    });
    // The lines meeting conditions written into a new article database (views A and B).
    commandRegistry().add(QStringLiteral("ID_Générerbasespécifique"), "AB", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window)
            return;
        CommitAndBeginTrans(window->estimate(), true, QString());
        ModifAutoForSelection(window->estimate());
    });
}

// Undo in the other views: what a modification request run there changed
// (the only undo point they open) is taken back, every task's row redrawn.
void addUndoRowOutsideMinute()
{
    commandRegistry().add(QStringLiteral("ID_Annuler"), "ABNE", [] {
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow())) {
            RollBackTheTrans(window->estimate());
            // The nomenclature lists the lines as the undo left them.
            if (window->TheWhereAmI() == View::N)
                RequestNomenclatureRebuild(window->estimate());
        }
    });
}

// Bookmarks in view M: one is added on the cursor's line, or the removal
// dialog lists them; a choice in the bar's list reaches one once the list
// has closed.
void addBookmarkRows()
{
    addMinuteRow(QStringLiteral("ID_AddBookmark"), [](EstimateContext &estimate, MinuteEditGrid &grid, int) {
        CommitAndBeginTrans(estimate, true, QString());
        AddBookmark(estimate, grid);
    }, 0);
    addMinuteWindowRow(QStringLiteral("ID_RemoveBookmark"),
                       [](Poste &window) { RemoveZeBookmark(window.estimate(), &window); });
    comboChangeRegistry().add(QStringLiteral("ID_Bookmark"), [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        const bar::Tool *combo = mainCommandBar()->tool(QStringLiteral("ID_Bookmark"));
        if (window && combo)
            window->reachBookmarkLater(combo->listIndex());
    });
}

// "Réindexer le devis": the window rebuilt from its estimate database (tree
// sheet, bill and tree from the records in their order) and the tree put back
// on the shown task. From view M the rebuild first returns to the task
// manager, which commits the lines typed so far with no new undo point.
void addReindexRow()
{
    commandRegistry().add(QStringLiteral("ID_Réindexerledevis"), "ABME", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window)
            return;
        window->ReindexCurrentFile(true, false, false);
        ResetTreePosition(window->estimate(), true, false);
    });
}

void registerMinuteMenuCommands()
{
    addReindexRow();
    addBookmarkRows();
    addModificationRowOutsideMinute();
    addUndoRowOutsideMinute();
    registerWorkTrackingCommands();
    addCompactingSaveRow(QStringLiteral("ID_Optimiserledeviscourant"), false);
    addCompactingSaveRow(QStringLiteral("ID_RepairCurrentEstimate"), true);
    addMinuteWindowRow(QStringLiteral("ID_Sélectionnertout"), &selectAllInMinute);
    addMinuteWindowRow(QStringLiteral("ID_Annuler"), &undoInMinute);
    // The whole estimate updated from the databases the user chooses (views A and B).
    commandRegistry().add(QStringLiteral("ID_Actualisertoutledevis"), "AB", [] {
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            UpdateEstimateFromDatabases(window->estimate(), window);
    });
    // The selected lines updated from their databases, behind their own undo point.
    addMinuteWindowRow(QStringLiteral("ID_Mettreàjourligne(s)"), [](Poste &window) {
        MinuteViewEditGrid grid(window.estimate(), window.minuteView());
        UpdateSelectedLines(window.estimate(), grid, &window);
    });
    for (const MinuteEditTool &tool : kMinuteEditTools)
        addMinuteRow(QString::fromUtf8(tool.tool), &runMinuteEditItem, tool.item);
    // On a minute shown grouped the lines can be neither grouped nor
    // separated for printing: the user may show every line instead, and
    // this click changes no line either way.
    for (const MinuteEditTool &tool : kMinuteEditTools) {
        const int item = tool.item;
        if (item != MinuteEditItem::GroupForPrinting && item != MinuteEditItem::SeparateForPrinting)
            continue;
        commandRegistry().add(QString::fromUtf8(tool.tool), "M", [item] {
            Poste *window = activeMinuteWindow();
            if (!window)
                return;
            MinuteGridState &state = minuteGridState(window->estimate());
            if (state.TheRowsAreShownGrouped != -1) {
                MinuteViewEditGrid grid(window->estimate(), window->minuteView());
                runMinuteEditItem(window->estimate(), grid, item);
                return;
            }
            const MessageAnswer answer = showMessage(msg(2044) + QStringLiteral("\r\r") + msg(2043),
                                                     MessageIcon::Question, msg(4374), MessageButtons::YesNo);
            if (answer == MessageAnswer::Yes) {
                state.TheRowsAreShownGrouped = 0;
                ShowTheRowsGrouped(*window);
            } else {
                window->GiveFocusTOActiveControl();
            }
        });
    }
    addMinuteRow(QString::fromLatin1(kFindTool), &runMinuteEditItem, MinuteEditItem::Find);
    for (const MinuteCalcTool &tool : kMinuteCalcTools)
        addMinuteRow(QString::fromLatin1(tool.tool), &runMinuteCalcItem, tool.item);
    addMinuteRow(QStringLiteral("ID_Imprimer"), &runMinuteFileItem, MinuteFileItem::Print);
    // The nomenclature prints through the minute's print, with no commit.
    commandRegistry().add(QStringLiteral("ID_Imprimer"), "N", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window || window->TheWhereAmI() != View::N)
            return;
        MinuteViewEditGrid grid(window->estimate(), window->minuteView());
        MMnuFileItem_Click(window->estimate(), grid, MinuteFileItem::Print);
    });
}

} // namespace kz
