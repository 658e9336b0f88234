/*
 * Carries out the format tools of the estimate window on the bill and on the environment sheets:
 * fonts, colours, alignments, number formats, sizes, names and searches.
 * registerSheetFormatCommands() ties tool names to commands, most of which run through onWindow(),
 * which finds the active window and refreshes the bar afterwards. On the bill a selection is
 * either formatted as plain cells or treated as task descriptions; the second way goes through
 * walkDescriptions(), which changes the unlocked cells and records their tasks in one transaction.
 * Most environment commands are handed to the shared sheet tools through a host object. Sheet
 * protection is lifted for the length of a dialog or a direct change and then put back.
 */
#include "sheet_format_commands.h"

#include "bill_styles_dialogs.h"
#include "format_bar.h"
#include "minute_view.h"
#include "poste.h"

#include "common/message_table.h"
#include "common/sheettools/find_in_sheet_dialog.h"
#include "common/sheettools/paste_name_dialog.h"
#include "common/sheettools/sheet_tools.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/quotation/bill_cell_commit.h"
#include "estimating/quotation/bill_text_styles.h"
#include "estimating/quotation/quotation_build.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/quotation/tree_sheet_sync.h"
#include "estimating/tasktree/row_memo_records.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/area_text.h"
#include "platform/sheetview/colour_palette.h"
#include "platform/sheetview/fitted_sizes.h"
#include "platform/sheetview/format_cells_dialog.h"
#include "platform/sheetview/sheet_dialogs.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <vector>
#include <cmath>

namespace kz {

namespace {

using sheet::Area;
using sheet::CellFormat;
using sheet::FormatPage;

constexpr int kDescriptionColumn = BillColumn::Text;
constexpr int kLastBillColumn = BillColumn::LastHiddenColumn;   // beyond: the special columns
// A selection that starts at row 1 or above and reaches this row is taken as whole columns by
// walkedRows().
constexpr int kWholeColumnRows = 65536;
// From this column to kLastBillColumn the bill's columns are hidden again after a width command.
constexpr int kFirstHiddenBillColumn = 10;
// Walks over more rows than this keep every window disabled.
constexpr int kRowsWithWindowsEnabled = 16;

// Null when no estimate window is active or when the active one is of another class; callers test
// for it.
Poste *activePoste()
{
    return dynamic_cast<Poste *>(activeEstimateWindow());
}

QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

// A selection dragged upwards or leftwards has its corners reversed. Rows 9 to 3 become 3 to 9,
// and the comparisons and loops in this code rely on that order.
Area ordered(Area area)
{
    if (area.firstRow > area.lastRow)
        std::swap(area.firstRow, area.lastRow);
    if (area.firstColumn > area.lastColumn)
        std::swap(area.firstColumn, area.lastColumn);
    return area;
}

// Lifts the protection of a sheet for a dialog and puts it back.
class Unprotected
{
public:
    // The former state is read in the initialiser list, before the body lifts the protection. When
    // two of these are nested, the inner one finds the sheet unprotected and leaves it so, and the
    // outer one restores the real state.
    Unprotected(sheet::Workbook &book, int sheetNumber)
        : m_book(book), m_sheet(sheetNumber), m_was(book.isSheetProtected(sheetNumber))
    {
        m_book.setSheetProtected(m_sheet, false);
    }
    ~Unprotected() { m_book.setSheetProtected(m_sheet, m_was); }
    // A copy would put the protection back a second time, possibly while the original is still
    // needed.
    Unprotected(const Unprotected &) = delete;
    Unprotected &operator=(const Unprotected &) = delete;

private:
    sheet::Workbook &m_book;
    int m_sheet;
    bool m_was;
};

// What every command of the quotation workbook marks first.
void quotationChanged(EstimateContext &estimate)
{
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
}

// What every command of the environment workbook marks first.
void environmentChanged(EstimateContext &estimate)
{
    quotationChanged(estimate);
    estimate.document().UnloadIsOver = 0;
    estimate.document().RecordEnvironSheet = -1;
}

bool isTaskRow(const sheet::Workbook &book, int row)
{
    // A bill row begins a task when its tree row cell holds a positive number; the other rows are
    // headings, blanks or further lines.
    return book.number(kBillSheet, row, BillColumn::TreeRow) > 0;
}

bool isLocked(const sheet::Workbook &book, int row)
{
    return book.format(kBillSheet, row, kDescriptionColumn).locked;
}

// The selected rows of the bill a description walk covers: a selection of
// whole columns becomes rows 3 to the last.
std::pair<int, int> walkedRows(const sheet::Workbook &book, Area selection)
{
    selection = ordered(selection);
    // Rows 1 to 65536 become row 3 to the last used row, so that the walk skips the headings and
    // the empty end of the sheet. The lower bound of 3 keeps the pair in order on an empty bill.
    if (selection.firstRow <= 1 && selection.lastRow >= kWholeColumnRows)
        return {kFirstTaskRow, std::max(kFirstTaskRow, book.lastRow(kBillSheet))};
    return {selection.firstRow, selection.lastRow};
}

using CellChange = std::function<void(CellFormat &)>;

// The walk shared by AssignFonts and ApplyAlignmentToTaskRows.
void walkDescriptions(EstimateContext &estimate, int firstRow, int lastRow, const CellChange &change,
                      bool mayDisableWindows)
{
    // Visits the description cells from firstRow to lastRow, applies `change` to the unlocked
    // ones, fits the row heights and records the tasks concerned. Locked rows are passed over.
    // With an empty `change` the fitting and the recording still take place.
    sheet::Workbook &book = estimate.quotation();
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    const FlagGuard recall(estimate.window().RunningRecall);
    // A walk may begin below the row that names its task. Starting at row 12 with the task on row
    // 10, rows 12 and 11 are passed and `previous` becomes 10. It stays 0 when that task row is
    // locked or none is found above the headings.
    int previous = 0;
    for (int row = firstRow; row > 2; --row) {
        if (isTaskRow(book, row)) {
            previous = isLocked(book, row) ? 0 : row;
            break;
        }
    }
    // Rows 3 to 18 are 16 rows, a difference of 15, and leave the windows enabled; rows 3 to 19
    // disable them.
    const bool disableWindows = mayDisableWindows && lastRow - firstRow > kRowsWithWindowsEnabled - 1;
    // The guard is made under a condition but has to last until the function returns, hence the
    // optional.
    std::optional<WindowsDisabledGuard> disabled;
    if (disableWindows)
        disabled.emplace();
    // The task records the walk writes, in one transaction.
    db::TransactionGuard transaction(estimate.MyWorkspace());
    // The unlocked rows change a run at a time, then their tasks are recorded.
    int runStart = 0;
    // Formats the run that ends just above `row` and forgets it. With runStart 5 and a locked row
    // 8, rows 5 to 7 change in one call; with no run open nothing happens.
    const auto endRun = [&](int row) {
        if (runStart > 0)
            book.changeFormat(kBillSheet, Area{runStart, kDescriptionColumn, row - 1, kDescriptionColumn}, change);
        runStart = 0;
    };
    std::vector<int> taskRows;
    for (int row = firstRow; row <= lastRow; ++row) {
        if (isLocked(book, row)) {
            endRun(row);
            continue;
        }
        if (runStart == 0)
            runStart = row;
        if (isTaskRow(book, row))
            taskRows.push_back(row);
    }
    // Closes a run that reaches the last row; without this call its rows would keep their old
    // format.
    endRun(lastRow + 1);
    // A new font or wrapping changes the height a description needs. The rows are fitted first and
    // HideBlankRows() then works on the fitted rows; a SetRowManual of -1 leaves the heights
    // alone.
    if (quotationSettings(estimate).SetRowManual != -1) {
        sheet::fitRowsToColumn(book, kBillSheet, firstRow, lastRow, kDescriptionColumn);
        HideBlankRows(estimate, firstRow, lastRow);
    }
    // The task the walk began inside, then each task met, recorded in one pass.
    taskRows.insert(taskRows.begin(), previous);
    // The first entry can be 0, and it equals the second when the walk begins on an unlocked task
    // row, so RecordTasksOfBillRows() must accept both.
    RecordTasksOfBillRows(estimate, taskRows);
    transaction.commit();
}

sheet::SheetView *viewOf(Poste &window, View view)
{
    // Views A and B share the quotation grid. Other views give null, which makes the callers
    // return without doing anything.
    switch (view) {
    case View::A:
    case View::B: return &window.quotationView();
    case View::E: return &window.environmentView();
    default: return nullptr;
    }
}

// Runs the grid's format dialog (one page alone, or every page) on the
// selection of `view`; true when the user confirmed it.
bool runFormatDialog(sheet::SheetView &view, std::optional<FormatPage> page)
{
    sheet::Workbook &book = *view.workbook();
    // The dialog writes the chosen format into the workbook itself, so the protection must stay
    // lifted until exec() has returned.
    const Unprotected lifted(book, view.sheet());
    sheet::FormatCellsDialog dialog(book, view.sheet(), view.selections(), view.activeRow(), view.activeColumn(),
                                    dialogParent());
    if (page)
        dialog.showOnly(*page);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    view.refresh();
    return accepted;
}

// Compares the seven attributes that AssignFonts() copies for FontPart::Whole; the two lists must
// change together, or a change of the missing attribute alone would be taken for none. Font names
// are compared without regard to case.
bool sameFont(const CellFormat &a, const CellFormat &b)
{
    return a.fontName.compare(b.fontName, Qt::CaseInsensitive) == 0 && a.fontSize == b.fontSize && a.bold == b.bold
           && a.italic == b.italic && a.underline == b.underline && a.strikeOut == b.strikeOut
           && a.fontColor == b.fontColor;
}

// The same four attributes that ApplyAlignmentToTaskRows() writes, and bound to that list in the
// same way.
bool sameAlignment(const CellFormat &a, const CellFormat &b)
{
    return a.horizontal == b.horizontal && a.vertical == b.vertical && a.wrapText == b.wrapText
           && a.orientation == b.orientation;
}

// The palette shown modally under the tool: a colour chosen by the user
// from `initial`; nothing when he closed it without a choice.
std::optional<QRgb> chooseColour(QRgb initial)
{
    return sheet::ColourPalette::pick(initial, sheet::ColourPalette::underPointer(), dialogParent());
}

// The character colour palette on the plain selection of the bill.
void RunQuotationColourPalette(Poste &window);

// The selection of the bill, as the description commands see it: task rows
// (the description column alone, outside the free area), refused (the free
// area's border), or plain.
enum class BillSelection { TaskRows, Straddling, Plain };

BillSelection billSelection(Poste &window)
{
    sheet::SheetView &view = window.quotationView();
    const Area selection = ordered(view.selection());
    // InFreeArea() answers 0 outside the free area, 1 inside it and 2 across its border. A
    // selection wider than the description column counts as Plain even when the answer is 0.
    const int free = InFreeArea(window.estimate(), selection.firstRow, selection.lastRow, view.activeColumn());
    if (view.sheet() == kBillSheet && selection.firstColumn == kDescriptionColumn
        && selection.lastColumn == kDescriptionColumn && free == 0)
        return BillSelection::TaskRows;
    return free == 2 ? BillSelection::Straddling : BillSelection::Plain;
}

// The first unlocked description cell of the walked rows; 0 when all are locked.
int firstUnlockedRow(const sheet::Workbook &book, int firstRow, int lastRow)
{
    // The search stops at the last used row, but always looks at firstRow. For rows 500 to 60000
    // on a bill of 200 rows it tests row 500 alone.
    const int last = std::min(lastRow, std::max(book.lastRow(kBillSheet), firstRow));
    for (int row = firstRow; row <= last; ++row)
        if (!isLocked(book, row))
            return row;
    return 0;
}

// Police: the font (or its colour only) of the bill's selection.
void Police(Poste &window, bool colourOnly)
{
    EstimateContext &estimate = window.estimate();
    sheet::SheetView &view = window.quotationView();
    sheet::Workbook &book = estimate.quotation();
    quotationChanged(estimate);
    const BillSelection kind = billSelection(window);
    if (kind == BillSelection::Straddling) {
        ShowFreeAreaWarning();
        view.refresh();
        return;
    }
    // Cells that are not task descriptions have no task record to update, so the palette or the
    // dialog changes them directly.
    if (kind == BillSelection::Plain) {
        if (colourOnly)
            RunQuotationColourPalette(window);
        else
            runFormatDialog(view, FormatPage::Font);
        return;
    }
    const auto [firstRow, lastRow] = walkedRows(book, view.selection());
    // One cell stands for all the rows: the dialog opens on its font and the choice is measured
    // against it.
    const int sample = firstUnlockedRow(book, firstRow, lastRow);
    if (sample == 0) {
        // With every row locked there is no font to choose. The walk with an empty change still
        // fits the heights and hides the blank rows.
        walkDescriptions(estimate, firstRow, lastRow, [](CellFormat &) {}, true);
        view.refresh();
        return;
    }
    const CellFormat before = book.format(kBillSheet, sample, kDescriptionColumn);
    CellFormat chosen = before;
    if (colourOnly) {
        const std::optional<QRgb> colour = chooseColour(before.fontColor);
        if (!colour)
            return;
        chosen.fontColor = *colour;
    } else {
        const Unprotected lifted(book, kBillSheet);
        const Area cell{sample, kDescriptionColumn, sample, kDescriptionColumn};
        sheet::FormatCellsDialog dialog(book, kBillSheet, {cell}, sample, kDescriptionColumn, dialogParent());
        dialog.showOnly(FormatPage::Font);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // The dialog has already changed the sample cell, so the user's choice is read back from
        // there.
        chosen = book.format(kBillSheet, sample, kDescriptionColumn);
    }
    // An unchanged font ends here, without a walk over the rows and without writing task records.
    if (sameFont(chosen, before)) {
        view.refresh();
        return;
    }
    // The sample row is walked again with the others, because the dialog changed its cell but not
    // its task's record.
    AssignFonts(estimate, firstRow, lastRow, chosen, FontPart::Whole);
    // A selection of whole columns is narrowed to the rows and the column that were changed.
    view.setSelection(Area{firstRow, kDescriptionColumn, lastRow, kDescriptionColumn}, firstRow, kDescriptionColumn);
    view.refresh();
}

// Alignement: the alignment of the bill's selection.
void Alignement(Poste &window)
{
    // Follows the same path as Police(): direct formatting for plain cells, else a sample cell
    // edited by the dialog and its result carried to all the rows.
    EstimateContext &estimate = window.estimate();
    sheet::SheetView &view = window.quotationView();
    sheet::Workbook &book = estimate.quotation();
    quotationChanged(estimate);
    const BillSelection kind = billSelection(window);
    if (kind == BillSelection::Straddling) {
        ShowFreeAreaWarning();
        view.refresh();
        return;
    }
    if (kind == BillSelection::Plain) {
        runFormatDialog(view, FormatPage::Alignment);
        return;
    }
    const auto [firstRow, lastRow] = walkedRows(book, view.selection());
    const int sample = firstUnlockedRow(book, firstRow, lastRow);
    if (sample == 0) {
        walkDescriptions(estimate, firstRow, lastRow, [](CellFormat &) {}, false);
        view.refresh();
        return;
    }
    const CellFormat before = book.format(kBillSheet, sample, kDescriptionColumn);
    {
        // The protection is back before the rows are walked, since this block ends with the
        // dialog.
        const Unprotected lifted(book, kBillSheet);
        const Area cell{sample, kDescriptionColumn, sample, kDescriptionColumn};
        sheet::FormatCellsDialog dialog(book, kBillSheet, {cell}, sample, kDescriptionColumn, dialogParent());
        dialog.showOnly(FormatPage::Alignment);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    CellFormat chosen = book.format(kBillSheet, sample, kDescriptionColumn);
    if (sameAlignment(chosen, before)) {
        view.refresh();
        return;
    }
    // Descriptions keep wrapping whatever was chosen. This comes after the comparison, so that
    // forcing the wrap does not count as a change; if the user only turned wrapping off, the walk
    // turns it on again in the sample cell.
    chosen.wrapText = true;
    ApplyAlignmentToTaskRows(estimate, firstRow, lastRow, chosen);
    view.setSelection(Area{firstRow, kDescriptionColumn, lastRow, kDescriptionColumn}, firstRow, kDescriptionColumn);
    view.refresh();
}

// Runs `command` on the active window when it shows view `view` (any of
// `views` when empty).
// Runs a command on the active estimate window. The format tools of the bar
// then show the active cell as the command left it: a font, a size or an
// alignment just given to it is what the boxes and tools show, not what the
// cell had when it was clicked.
void onWindow(const std::function<void(Poste &, View)> &command)
{
    // A command can close the window it runs on. The guarded pointer then turns null, and the
    // refresh below is skipped instead of using a deleted window.
    QPointer<Poste> window = activePoste();
    // The tools of every view have no sheet to act on without an estimate.
    if (!window) {
        QApplication::beep();
        return;
    }
    command(*window, window->TheWhereAmI());
    if (!window || activePoste() != window || CommandBarReady != -1)
        return;
    // Read again, because the command may have changed the view. The tools are refreshed for the
    // two views whose sheet they format.
    const View view = window->TheWhereAmI();
    if (view != View::B && view != View::E)
        return;
    const sheet::SheetView &shown = view == View::E ? window->environmentView() : window->quotationView();
    RefreshFormatTools(window->estimate(), shown.activeRow(), shown.activeColumn());
}

// A bill command guarded by `rule`.
bool billAllows(Poste &window, BillFormatRule rule)
{
    sheet::SheetView &view = window.quotationView();
    // The caller must stop on false; the focus has then been given back to the window, as no
    // dialog will follow.
    if (billFormatAllowed(window.estimate(), rule, view.selection(), view.activeColumn()))
        return true;
    window.GiveFocusTOActiveControl();
    return false;
}

// An environment command on a range the program lays out: refused.
bool environmentAllows(Poste &window)
{
    sheet::SheetView &view = window.environmentView();
    // The tab of the environment on show and PVMode both enter the decision, so the same rows can
    // be free on one sheet and refused on another.
    if (IsEnvironSelectionLocked(view.sheet(), view.selection(), window.estimate().window().PVMode) == 0)
        return true;
    showMessage(msg(3162), MessageIcon::Exclamation);
    view.setFocus();
    return false;
}

// The environment sheet lent to the shared sheet tools: its ranges the
// program lays out refuse a change (message 3162), and a change marks the
// estimate and its environment to be saved.
class EnvironmentSheetHost : public SheetToolHost
{
public:
    // The host only borrows the window and must not outlive it.
    explicit EnvironmentSheetHost(Poste &window) : m_window(window) {}

    sheet::SheetView &sheetView() override { return m_window.environmentView(); }
    QWidget *toolParent() override { return dialogParent(); }
    bool sheetEditable() const override { return true; }
    bool areaLocked(int sheetNumber, const Area &area) const override
    {
        return IsEnvironSelectionLocked(sheetNumber, area, m_window.estimate().window().PVMode) != 0;
    }
    QString lockedText() const override { return msg(3162); }
    void sheetChanged() override { environmentChanged(m_window.estimate()); }
    bool paletteApplies() const override { return true; }
    std::function<void()> afterColour() override
    {
        // The returned function may be called after the host is gone, so it captures a guarded
        // pointer to the window and not the host itself.
        return [window = QPointer<Poste>(&m_window)] {
            if (window)
                environmentChanged(window->estimate());
        };
    }

private:
    Poste &m_window;
};

// The quotation sheet lent to the shared character colour palette, once the
// bill's rules let the selection change: the palette colours it itself.
class QuotationColourHost : public SheetToolHost
{
public:
    // Used for one call of the palette on a selection that Police() has found to be plain.
    explicit QuotationColourHost(Poste &window) : m_window(window) {}

    sheet::SheetView &sheetView() override { return m_window.quotationView(); }
    QWidget *toolParent() override { return dialogParent(); }
    bool sheetEditable() const override { return true; }
    bool paletteApplies() const override { return true; }
    std::function<void()> afterColour() override
    {
        // Marks the quotation alone, where the environment host also marks the environment. The
        // guarded pointer covers a window closed in the meantime.
        return [window = QPointer<Poste>(&m_window)] {
            if (window)
                quotationChanged(window->estimate());
        };
    }

private:
    Poste &m_window;
};

void RunQuotationColourPalette(Poste &window)
{
    QuotationColourHost host(window);
    runSheetTool(host, QStringLiteral("ID_CharColor"));
}

void runOnEnvironment(Poste &window, const char *tool)
{
    RunEnvironmentSheetTool(window, QString::fromLatin1(tool));
}

// The shared tool that shows the format page `page` of the grid's dialog.
const char *formatPageTool(FormatPage page)
{
    // The font page has no shared tool in this table and gives null, so callers must pass one of
    // the listed pages. formatPageCommand() is registered for Pattern, Border and Number.
    switch (page) {
    case FormatPage::Pattern: return "ID_Filling";
    case FormatPage::Border: return "ID_Border";
    case FormatPage::Number: return "ID_NumberFormat";
    case FormatPage::Alignment: return "ID_Alignment";
    case FormatPage::Protection: return "ID_CellsProtection";
    default: return nullptr;
    }
}

// A format page of the grid's dialog: on the bill under `rule`, on the
// environment off its locked ranges.
void formatPageCommand(Poste &window, View view, FormatPage page, BillFormatRule rule)
{
    EstimateContext &estimate = window.estimate();
    // The shared tool does the whole work on the environment, its locked ranges and change marks
    // included, so `rule` plays no part there.
    if (view == View::E) {
        runOnEnvironment(window, formatPageTool(page));
        return;
    }
    if (view != View::B || !billAllows(window, rule))
        return;
    quotationChanged(estimate);
    runFormatDialog(window.quotationView(), page);
}

void sizeCommand(Poste &window, View view, sheet::RowColumnSizeDialog::Kind kind)
{
    sheet::SheetView *grid = viewOf(window, view);
    // View A has a grid too, as viewOf() gives it the quotation's, and is therefore excluded by
    // name.
    if (!grid || view == View::A)
        return;
    if (view == View::E) {
        runOnEnvironment(window, kind == sheet::RowColumnSizeDialog::Kind::RowHeight ? "ID_Hauteurdeligne..."
                                                                                       : "ID_Largeurdescolonnes...");
        return;
    }
    quotationChanged(window.estimate());
    // The block ends the dialog and restores the protection before the columns are hidden again
    // and the grid is drawn.
    sheet::Workbook &book = *grid->workbook();
    {
        const Unprotected lifted(book, grid->sheet());
        sheet::RowColumnSizeDialog dialog(kind, book, grid->sheet(), ordered(grid->selection()), dialogParent());
        dialog.exec();
    }
    // The bill's program columns stay hidden whatever was widened.
    if (kind == sheet::RowColumnSizeDialog::Kind::ColumnWidth && grid->sheet() == kBillSheet)
        book.setColumnsHidden(kBillSheet, kFirstHiddenBillColumn, kLastBillColumn, true);
    grid->refresh();
}

void fontColourCommand(Poste &window, View view)
{
    if (view == View::B) {
        // Rule C lets the description column through; Police() then decides between the task rows
        // and the plain palette.
        if (billAllows(window, BillFormatRule::C))
            Police(window, true);
        return;
    }
    if (view == View::E)
        runOnEnvironment(window, "ID_CharColor");
}

// The preset number formats of the format bar: currency, percent, decimal, date.
QString presetNumberFormat(int preset)
{
    static const char *const kinds[] = {"Monétaire", "Pourcentage", "Nombre", "Date"};
    // An index outside 0 to 3 takes the nearest kind. The first format of that kind in the grid's
    // own list is used: 1 looks for "Pourcentage" and returns its first code. If no kind matches,
    // the cells get General.
    const QString kind = QString::fromUtf8(kinds[std::clamp(preset, 0, 3)]);
    for (const sheet::NumberFormatPreset &format : sheet::numberFormatPresets())
        if (QString::fromUtf8(format.kind) == kind)
            return QString::fromUtf8(format.code);
    return QStringLiteral("General");
}

bool eraseToolDisabled()
{
    bar::CommandBar *bar = mainCommandBar();
    const bar::Tool *erase = bar ? bar->tool(QStringLiteral("ID_Effacer")) : nullptr;
    // A bar or a tool that does not exist counts as not disabled, so formatting then goes on.
    return erase && !erase->isEnabled();
}

// ToolFormatCell: a preset number format on the bill's free area or special columns.
void ToolFormatCell(Poste &window, int preset)
{
    sheet::SheetView &view = window.quotationView();
    if (!billFormatAllowed(window.estimate(), BillFormatRule::A, view.selection(), view.activeColumn())) {
        window.GiveFocusTOActiveControl();
        return;
    }
    if (eraseToolDisabled())
        return;
    quotationChanged(window.estimate());
    // The bar is marked as not ready while the cells change. The guard ends with this function,
    // before onWindow() tests CommandBarReady for its refresh.
    const FlagGuard ready(CommandBarReady, 0);
    sheet::Workbook &book = *view.workbook();
    const QString format = presetNumberFormat(preset);
    {
        const Unprotected lifted(book, view.sheet());
        // Every area of a multiple selection is changed, and of each cell the number format alone;
        // fonts and colours stay.
        for (const Area &area : view.selections())
            book.changeFormat(view.sheet(), ordered(area), [&](CellFormat &f) { f.numberFormat = format; });
    }
    view.refresh();
    window.GiveFocusTOActiveControl();
}

// ToolAlign: 0 left, 1 right, 2 centre, 3 centre across the selection.
void ToolAlign(Poste &window, View view, int index)
{
    if (eraseToolDisabled())
        return;
    static const sheet::HorizontalAlignment kChosen[] = {
        sheet::HorizontalAlignment::Left, sheet::HorizontalAlignment::Right, sheet::HorizontalAlignment::Center,
        sheet::HorizontalAlignment::CenterAcrossSelection};
    // kChosen here and kTools below share one index, so their entries must stay in the same order.
    const sheet::HorizontalAlignment horizontal = kChosen[std::clamp(index, 0, 3)];
    const FlagGuard ready(CommandBarReady, 0);
    EstimateContext &estimate = window.estimate();
    quotationChanged(estimate);
    // The environment has its own tool for each alignment, which checks the locked ranges and
    // marks the change.
    if (view == View::E) {
        static const char *const kTools[] = {"ID_AlignLeft", "ID_AlignRight", "ID_Center", "ID_Fusionneretcentrer"};
        runOnEnvironment(window, kTools[std::clamp(index, 0, 3)]);
        return;
    }
    if (view != View::B)
        return;
    sheet::SheetView &grid = window.quotationView();
    sheet::Workbook &book = *grid.workbook();
    const Area selection = ordered(grid.selection());
    const int free = InFreeArea(estimate, selection.firstRow, selection.lastRow, grid.activeColumn());
    if (grid.activeColumn() > kLastBillColumn - 1 || free != 0) {
        if (free == 2) {
            ShowFreeAreaWarning();
        } else {
            const Unprotected lifted(book, grid.sheet());
            for (const Area &area : grid.selections())
                book.changeFormat(grid.sheet(), ordered(area), [&](CellFormat &f) { f.horizontal = horizontal; });
        }
    } else if (selection.firstColumn == kDescriptionColumn && selection.lastColumn == kDescriptionColumn
               && grid.sheet() == kBillSheet) {
        // The walk writes all four alignment attributes, so the new horizontal one is put into the
        // active cell's format. The other rows thus also take that cell's vertical alignment,
        // wrapping and orientation.
        CellFormat alignment = book.format(kBillSheet, grid.activeRow(), kDescriptionColumn);
        alignment.horizontal = horizontal;
        const auto [firstRow, lastRow] = walkedRows(book, selection);
        ApplyAlignmentToTaskRows(estimate, firstRow, lastRow, alignment);
    }
    grid.refresh();
    window.GiveFocusTOActiveControl();
}

// The font and size boxes of the bar: the name or size chosen given to
// the selection. On the bill's own columns it goes to the descriptions of
// the selected rows, recorded into their tasks.
void fontBoxChosen(FontPart part)
{
    Poste *window = activePoste();
    bar::CommandBar *bar = mainCommandBar();
    const bar::Tool *box = bar ? bar->tool(part == FontPart::Name ? QStringLiteral("ID_Font") : QStringLiteral("ID_Size"))
                               : nullptr;
    // No active estimate window, no bar or no such box: there is nothing to read or to change.
    if (!window || !box)
        return;
    const QString text = box->text().trimmed();
    CellFormat font;
    if (part == FontPart::Name) {
        if (text.isEmpty())
            return;
        font.fontName = text;
    } else {
        // A size that is not a number, or out of the fonts' range, is not taken.
        const double points = TextToDouble(text);
        if (points < 1 || points > 409)
            return;
        // Font sizes are held in twentieths of a point: 10.5 becomes 210.
        font.fontSize = int(std::lround(points * 20));
    }
    // Changes the chosen attribute alone, so picking a size leaves the differing font names of the
    // selected cells as they are.
    const auto setFont = [&font, part](CellFormat &f) {
        if (part == FontPart::Name)
            f.fontName = font.fontName;
        else
            f.fontSize = font.fontSize;
    };
    EstimateContext &estimate = window->estimate();
    const View view = window->TheWhereAmI();
    if (view == View::E) {
        // The cells are changed here directly and not through a shared tool, so the locked ranges
        // have to be checked first.
        if (!environmentAllows(*window))
            return;
        environmentChanged(estimate);
        sheet::SheetView &grid = window->environmentView();
        {
            const Unprotected lifted(*grid.workbook(), grid.sheet());
            for (const Area &area : grid.selections())
                grid.workbook()->changeFormat(grid.sheet(), ordered(area), setFont);
        }
        grid.refresh();
        window->GiveFocusTOActiveControl();
        return;
    }
    if (view != View::B)
        return;
    quotationChanged(estimate);
    sheet::SheetView &grid = window->quotationView();
    sheet::Workbook &book = *grid.workbook();
    const Area selection = ordered(grid.selection());
    const int free = InFreeArea(estimate, selection.firstRow, selection.lastRow, grid.activeColumn());
    // Beyond the bill's own columns or inside the free area the cells are formatted as they are.
    // Elsewhere the change must go through the walk, so that the tasks record it.
    if (grid.activeColumn() > kLastBillColumn || free != 0) {
        if (free == 2) {
            ShowFreeAreaWarning();
        } else {
            const Unprotected lifted(book, grid.sheet());
            for (const Area &area : grid.selections())
                book.changeFormat(grid.sheet(), ordered(area), setFont);
        }
    } else if (grid.sheet() == kBillSheet) {
        // Does nothing unless the selection lies in the description column alone.
        AssignFontsToSelection(estimate, selection, font, part);
    }
    grid.refresh();
    window->GiveFocusTOActiveControl();
}

void DefinedName(Poste &window, View view)
{
    sheet::SheetView *grid = viewOf(window, view);
    if (!grid)
        return;
    if (view == View::E)
        environmentChanged(window.estimate());
    else
        quotationChanged(window.estimate());
    sheet::Workbook &book = *grid->workbook();
    const Unprotected lifted(book, grid->sheet());
    // The suggestion is the sheet's name between quotes, an exclamation mark and the selected
    // area. Both arguments are passed in one call of arg(), so a "%2" inside a sheet's name is not
    // replaced.
    const QString suggestion = QStringLiteral("'%1'!%2").arg(book.sheetName(grid->sheet()),
                                                            sheet::areaText(ordered(grid->selection())));
    sheet::DefineNameDialog dialog(book, suggestion, dialogParent());
    dialog.exec();
}

void ProtectCell(Poste &window, View view)
{
    if (view == View::E) {
        runOnEnvironment(window, "ID_CellsProtection");
        return;
    }
    if (view != View::B)
        return;
    sheet::SheetView &grid = window.quotationView();
    const Area selection = ordered(grid.selection());
    // The free area must hold the whole selection: one that crosses its border answers 2 and gets
    // the message below, like the bill's own cells.
    if (grid.activeColumn() > kLastBillColumn
        || InFreeArea(window.estimate(), selection.firstRow, selection.lastRow, grid.activeColumn()) == 1) {
        quotationChanged(window.estimate());
        runFormatDialog(grid, FormatPage::Protection);
        return;
    }
    showMessage(msg(3928) + QStringLiteral("\r\r") + msg(5962), MessageIcon::Exclamation, msg(6995));
}

void PasteName(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    environmentChanged(estimate);
    sheet::SheetView &grid = window.environmentView();
    // Sheets 3 to 19 take no pasted name, whatever cell is active.
    if (grid.sheet() >= 3 && grid.sheet() <= 19) {
        QApplication::beep();
        window.GiveFocusTOActiveControl();
        return;
    }
    sheet::Workbook &book = *grid.workbook();
    // A cell's locked mark counts only on a protected sheet; on an unprotected one the name may be
    // pasted into any cell.
    if (book.isSheetProtected(grid.sheet()) && book.format(grid.sheet(), grid.activeRow(), grid.activeColumn()).locked) {
        showMessage(msg(1369), MessageIcon::Exclamation);
        window.GiveFocusTOActiveControl();
        return;
    }
    if (book.nameCount() == 0) {
        showMessage(msg(1160), MessageIcon::Exclamation);
        return;
    }
    PasteNameDialog dialog(book, dialogParent());
    if (dialog.exec() == QDialog::Accepted && !dialog.chosenName().isEmpty()) {
        // The name is entered as a formula in place of what the active cell held: choosing Taux
        // writes =Taux.
        book.setEntry(grid.sheet(), grid.activeRow(), grid.activeColumn(), QLatin1Char('=') + dialog.chosenName());
        grid.refresh();
    }
}

void FindInSheet(Poste &window, View view)
{
    if (view == View::N) {
        // The nomenclature is searched as it shows, cell by cell, without a commit.
        sheet::SheetView &grid = window.minuteView().grid();
        {
            FindInSheetDialog dialog(grid, false, dialogParent());
            dialog.exec();
        }
        window.GiveFocusTOActiveControl();
        return;
    }
    sheet::SheetView *grid = viewOf(window, view);
    if (!grid)
        return;
    EstimateContext &estimate = window.estimate();
    {
        // RunningRecall is raised for as long as the dialog is open, and drops when this block
        // ends.
        const FlagGuard recall(estimate.window().RunningRecall);
        FindInSheetDialog dialog(*grid, view != View::E, dialogParent());
        dialog.exec();
    }
    if (view != View::E) {
        // The selection may have moved during the search, so the tree is set to follow it. The
        // flag is raised for this block only; the call after it runs with the flag back at its
        // former value.
        const FlagGuard recall(estimate.window().RunningRecall);
        estimate.quotationSelectionChanged();
        ResetTreePosition(estimate, false, false);
    }
    if (view != View::E)
        estimate.quotationSelectionChanged();
    grid->setFocus();
}

void GoTo(Poste &window, View view)
{
    sheet::SheetView *grid = viewOf(window, view);
    if (!grid)
        return;
    sheet::GoToDialog dialog(*grid, dialogParent());
    dialog.exec();
    grid->setFocus();
}

// SetTheFontsMenu: one of the bill's text styles edited through the grid's
// font or alignment dialog on its sample cell, then applied to the bill.
void SetTheFontsMenu(Poste &window, BillStyle style, bool alignment)
{
    EstimateContext &estimate = window.estimate();
    QuotationSettings &qs = quotationSettings(estimate);
    sheet::Workbook &book = estimate.quotation();
    sheet::SheetView &view = window.quotationView();
    // The simple tasks have no alignment style to edit.
    if (alignment && style == BillStyle::SimpleTasks)
        return;
    // Kept now and put back at the end, since the steps between may move the selection.
    const Area selection = view.selection();
    const int activeRow = view.activeRow(), activeColumn = view.activeColumn();
    // The samples missing are made from the styles in use.
    if (!isStyleSample(book, styleSampleColumn(BillStyle::SubTotals))
        || !isStyleSample(book, styleSampleColumn(BillStyle::GrandTotal))
        || !isStyleSample(book, styleSampleColumn(BillStyle::SimpleTasks)))
        X_AssignFontsAndAlignment(estimate);
    const int sample = styleSampleColumn(style);
    const Area cell{kStyleSampleRow, sample, kStyleSampleRow, sample};
    bool accepted = false;
    {
        // The sample cell lies on the bill sheet, which may be protected; the dialog has to write
        // into it.
        const Unprotected lifted(book, kBillSheet);
        sheet::FormatCellsDialog dialog(book, kBillSheet, {cell}, kStyleSampleRow, sample, dialogParent());
        dialog.showOnly(alignment ? FormatPage::Alignment : FormatPage::Font);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted) {
        quotationChanged(estimate);
        // The order matters: the edited sample is first read into the settings, and
        // X_AssignFontsAndAlignment() then spreads those settings over the bill. The other way
        // round the bill would get the styles from before the dialog.
        ReadSheetTextStyles(estimate);
        // A colour given to the simple tasks is not kept: the user is told and it is set to 0
        // before the styles are applied.
        if (style == BillStyle::SimpleTasks && qs.NT.pcrColor != 0) {
            showMessage(msg(3836), MessageIcon::Information, msg(4622));
            qs.NT.pcrColor = 0;
        }
        X_AssignFontsAndAlignment(estimate);
    }
    // The saved rows and columns belong to the bill or the tree sheet and are put back only when
    // one of them is on show.
    if (view.sheet() == kBillSheet || view.sheet() == kTreeSheet)
        view.setSelection(selection, activeRow, activeColumn);
    view.refresh();
}

// ReplacePolice: the descriptions of every task row take the font of the
// simple task rows; their texts, alignments and colours stay.
void ReplacePolice(EstimateContext &estimate)
{
    const TextStyle &style = quotationSettings(estimate).NT;
    const sheet::Workbook &book = estimate.quotation();
    // Row 1 of the bill holds the number of its total row, and the walk stops just above it: 120
    // gives rows 3 to 119. With a value of 3 or less, such as 0, it goes to the last used row.
    const int total = int(book.number(kBillSheet, 1, kBillTotalRowCell));
    const int last = total > kFirstTaskRow ? total - 1 : book.lastRow(kBillSheet);
    CellFormat font;
    font.fontName = style.pName;
    // The style keeps whole points, the cell twentieths of a point: 10 becomes 200.
    font.fontSize = style.pSize * 20;
    // The windows are disabled here for any number of rows, which is why the walk is told not to
    // do it itself.
    const WindowsDisabledGuard disabled;
    walkDescriptions(
        estimate, kFirstTaskRow, last,
        [&font](CellFormat &f) {
            f.fontName = font.fontName;
            f.fontSize = font.fontSize;
        },
        false);
}

} // namespace

void RunEnvironmentSheetTool(Poste &window, const QString &tool)
{
    // The host lives for this call alone; what may run later holds the window through its own
    // guarded pointer.
    EnvironmentSheetHost host(window);
    runSheetTool(host, tool);
}

// UpdateFonts: the shared fonts given to the descriptions of every task, after
// asking the user.
void UpdateFonts(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    // Without shared fonts there is nothing to hand out, and the user gets the explanation at the
    // end instead of the question.
    if (estimate.document().options.number(QStringLiteral("Shared_FontFlag")) != 0) {
        MessageRequest request;
        request.text = msg(1133) + QLatin1Char('\n') + msg(6836);
        request.title = msg(4682);
        request.icon = MessageIcon::Question;
        request.buttons = MessageButtons::OkCancel;
        request.defaultButton = 2;
        // Nothing is marked as changed until the user has agreed.
        if (prompts().message(request) == MessageAnswer::Ok) {
            quotationChanged(estimate);
            ReplacePolice(estimate);
            window.quotationView().refresh();
        }
        return;
    }
    showMessage(msg(3462) + QLatin1Char('\r') + msg(5369) + QLatin1Char('\r') + msg(475) + QStringLiteral(" \r")
                    + msg(6647),
                MessageIcon::Exclamation, msg(4690));
}

bool billFormatAllowed(EstimateContext &estimate, BillFormatRule rule, const sheet::Area &selection, int activeColumn,
                       bool tell)
{
    const Area area = ordered(selection);
    // The special columns beyond the bill's own are free under every rule.
    if (activeColumn > kLastBillColumn)
        return true;
    const int free = InFreeArea(estimate, area.firstRow, area.lastRow, activeColumn);
    // Rule A wants the selection wholly inside the free area. B also accepts one across its
    // border, and C one that covers the description column alone. Descriptions selected outside
    // the free area thus pass C but neither A nor B.
    bool allowed = free == 1;
    if (rule == BillFormatRule::B)
        allowed = allowed || free == 2;
    if (rule == BillFormatRule::C)
        allowed = allowed
                  || (activeColumn == kDescriptionColumn && area.firstColumn == kDescriptionColumn
                      && area.lastColumn == kDescriptionColumn);
    // With `tell` false the answer comes without a message, for a caller that only wants to know.
    if (!allowed && tell)
        showMessage(msg(1418), MessageIcon::Exclamation);
    return allowed;
}

void AssignFonts(EstimateContext &estimate, int firstRow, int lastRow, const sheet::CellFormat &font, FontPart part)
{
    walkDescriptions(
        estimate, firstRow, lastRow,
        [&font, part](CellFormat &f) {
            // One part reads one field of `font`, so a caller such as fontBoxChosen() may leave
            // the others unset. Whole reads all seven and needs a complete format.
            switch (part) {
            case FontPart::Bold: f.bold = font.bold; break;
            case FontPart::Italic: f.italic = font.italic; break;
            case FontPart::Underline: f.underline = font.underline; break;
            case FontPart::Name: f.fontName = font.fontName; break;
            case FontPart::Size: f.fontSize = font.fontSize; break;
            case FontPart::Whole:
                f.fontName = font.fontName;
                f.fontSize = font.fontSize;
                f.bold = font.bold;
                f.italic = font.italic;
                f.underline = font.underline;
                f.strikeOut = font.strikeOut;
                f.fontColor = font.fontColor;
                break;
            }
        },
        true);
}

void AssignFontsToSelection(EstimateContext &estimate, const sheet::Area &selection, const sheet::CellFormat &font,
                            FontPart part)
{
    const Area area = ordered(selection);
    // A selection that takes in another column is ignored without a message.
    if (area.firstColumn != kDescriptionColumn || area.lastColumn != kDescriptionColumn)
        return;
    const auto [firstRow, lastRow] = walkedRows(estimate.quotation(), area);
    AssignFonts(estimate, firstRow, lastRow, font, part);
}

void ApplyAlignmentToTaskRows(EstimateContext &estimate, int firstRow, int lastRow, const sheet::CellFormat &alignment)
{
    walkDescriptions(
        estimate, firstRow, lastRow,
        [&alignment](CellFormat &f) {
            // All four attributes are written to every row, so `alignment` must be a complete one,
            // taken from a cell, and not a single changed value.
            f.horizontal = alignment.horizontal;
            f.vertical = alignment.vertical;
            f.wrapText = alignment.wrapText;
            f.orientation = alignment.orientation;
        },
        false);
}

int IsEnvironSelectionLocked(int sheetNumber, const sheet::Area &selection, int pvMode)
{
    // Returns -1 when the selection touches a range the program lays out and 0 when it may be
    // changed. The corners are put in order first, as the tests below compare the first and last
    // rows and columns separately.
    const Area a = ordered(selection);
    if (sheetNumber == 1 || (sheetNumber >= 20 && sheetNumber <= 37))
        return 0;
    if (sheetNumber == 2) {
        // In modes 0 and 1 the cell at row 7, column 3 may be changed, provided it is selected
        // alone.
        if ((pvMode == 0 || pvMode == 1) && a == Area{7, 3, 7, 3})
            return 0;
        // Rows 6 to 11 in columns 1 to 8 are locked, and touching them is enough. Rows 4 to 6 in
        // column 2 are refused, while rows 4 to 5, or anything from row 12 or column 9 on, are
        // free.
        const bool locked = !(a.firstRow < 6 && a.lastRow < 6) && a.firstRow < 12 && a.firstColumn < 9;
        return locked ? -1 : 0;
    }
    if (sheetNumber == 3 || sheetNumber == 4) {
        // Here the rule is turned round: only rows 4 to 103 of a single column are free, column 9
        // on sheet 3 and column 7 on sheet 4. A selection from row 100 to 104 is refused as a
        // whole.
        const int column = sheetNumber == 3 ? 9 : 7;
        const bool locked = a.firstRow < 4 || a.lastRow > 103 || a.firstColumn != column || a.lastColumn != column;
        return locked ? -1 : 0;
    }
    if (sheetNumber >= 5 && sheetNumber <= 19)
        return -1;
    return 0;
}

void registerSheetFormatCommands()
{
    registerBillStyleCommands();
    CommandRegistry &registry = commandRegistry();
    using Kind = sheet::RowColumnSizeDialog::Kind;
    registry.add(QStringLiteral("ID_Police"), "BE", [] {
        // The font of the environment is edited here directly, so its workbook and its locked
        // ranges are tested in this place; the other format pages leave that to the shared tools.
        onWindow([](Poste &window, View view) {
            if (view == View::E) {
                if (window.environmentView().workbook() && environmentAllows(window)) {
                    environmentChanged(window.estimate());
                    runFormatDialog(window.environmentView(), FormatPage::Font);
                }
            } else if (view == View::B && billAllows(window, BillFormatRule::C)) {
                Police(window, false);
            }
        });
    });
    registry.add(QStringLiteral("ID_Couleurdecaractères"), "BE",
                 [] { onWindow([](Poste &window, View view) { fontColourCommand(window, view); }); });
    registry.add(QStringLiteral("ID_Alignement"), "BE", [] {
        onWindow([](Poste &window, View view) {
            if (view == View::E) {
                runOnEnvironment(window, "ID_Alignment");
            } else if (view == View::B && billAllows(window, BillFormatRule::C)) {
                Alignement(window);
            }
        });
    });
    const struct
    {
        const char *tool;
        FormatPage page;
        BillFormatRule rule;
    } pages[] = {
        {"ID_Remplissage", FormatPage::Pattern, BillFormatRule::B},
        {"ID_Bordure", FormatPage::Border, BillFormatRule::A},
        {"ID_Formatnombre", FormatPage::Number, BillFormatRule::A},
    };
    for (const auto &page : pages) {
        // The table is local to this function and gone when a tool is clicked, so each command
        // captures its own copies. The tables below are handled the same way.
        const FormatPage shown = page.page;
        const BillFormatRule rule = page.rule;
        registry.add(QString::fromUtf8(page.tool), "BE", [shown, rule] {
            onWindow([shown, rule](Poste &window, View view) { formatPageCommand(window, view, shown, rule); });
        });
    }
    registry.add(QStringLiteral("ID_Largeurdecolonne"), "BE",
                 [] { onWindow([](Poste &window, View view) { sizeCommand(window, view, Kind::ColumnWidth); }); });
    // Row height has one tool name for the bill and another for the environment; both end in
    // sizeCommand(), which tells them apart by the view.
    registry.add(QStringLiteral("ID_Hauteur..."), "B",
                 [] { onWindow([](Poste &window, View view) { sizeCommand(window, view, Kind::RowHeight); }); });
    registry.add(QStringLiteral("ID_Hauteurenviron"), "E",
                 [] { onWindow([](Poste &window, View view) { sizeCommand(window, view, Kind::RowHeight); }); });

    const struct
    {
        const char *tool;
        int preset;
    } presets[] = {{"ID_Currency", 0}, {"ID_Percent", 1}, {"ID_Virgule", 2}, {"ID_Date", 3}};
    for (const auto &preset : presets) {
        const int number = preset.preset;
        registry.add(QString::fromUtf8(preset.tool), [number] {
            onWindow([number](Poste &window, View) { ToolFormatCell(window, number); });
        });
    }
    const struct
    {
        const char *tool;
        int index;
    } alignments[] = {{"ID_AlignLeft", 0}, {"ID_AlignRight", 1}, {"ID_Center", 2}, {"ID_Fusionneretcentrer", 3}};
    for (const auto &alignment : alignments) {
        const int index = alignment.index;
        registry.add(QString::fromUtf8(alignment.tool), [index] {
            onWindow([index](Poste &window, View view) { ToolAlign(window, view, index); });
        });
    }

    registry.add(QStringLiteral("ID_Définirunnom..."), "ABE",
                 [] { onWindow([](Poste &window, View view) { DefinedName(window, view); }); });
    registry.add(QStringLiteral("ID_Collerunnom..."), "E", [] {
        onWindow([](Poste &window, View view) {
            if (view == View::E)
                PasteName(window);
        });
    });
    registry.add(QStringLiteral("ID_Protectiondescellules..."), "BE",
                 [] { onWindow([](Poste &window, View view) { ProtectCell(window, view); }); });
    registry.add(QStringLiteral("ID_Rechercher"), "ABEN",
                 [] { onWindow([](Poste &window, View view) { FindInSheet(window, view); }); });
    registry.add(QStringLiteral("ID_FindReplace"), "E", [] {
        onWindow([](Poste &window, View view) {
            if (view == View::E)
                runOnEnvironment(window, "ID_FindReplace");
        });
    });
    // The simple tasks appear with a font tool only, in line with the early return of
    // SetTheFontsMenu().
    const struct
    {
        const char *tool;
        BillStyle style;
        bool alignment;
    } styles[] = {
        {"ID_Policesdespostessimples", BillStyle::SimpleTasks, false},
        {"ID_Policesdessoustotaux", BillStyle::SubTotals, false},
        {"ID_Policesdutotalgénéral", BillStyle::GrandTotal, false},
        {"ID_Alignementdessoustotaux", BillStyle::SubTotals, true},
        {"ID_Alignementdutotalgénéral", BillStyle::GrandTotal, true},
    };
    for (const auto &style : styles) {
        const BillStyle kind = style.style;
        const bool alignment = style.alignment;
        registry.add(QString::fromUtf8(style.tool), [kind, alignment] {
            onWindow([kind, alignment](Poste &window, View) { SetTheFontsMenu(window, kind, alignment); });
        });
    }
    // The two boxes are registered for a change of their text, not for a click. They do not pass
    // through onWindow(), so fontBoxChosen() looks for the active window itself.
    comboChangeRegistry().add(QStringLiteral("ID_Font"), [] { fontBoxChosen(FontPart::Name); });
    comboChangeRegistry().add(QStringLiteral("ID_Size"), [] { fontBoxChosen(FontPart::Size); });
    registry.add(QStringLiteral("ID_Allerà..."), "BE",
                 [] { onWindow([](Poste &window, View view) { GoTo(window, view); }); });
}

} // namespace kz
