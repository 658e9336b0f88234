// Freezing and unfreezing the panes ("ID_Figerlesvolets" and
// "ID_Libérerlesvolets", one toggle for both): in view B the quotation sheet
// keeps its two heading rows at the top, in view M the minute grid keeps its
// columns up to the active one at the left. The two tools then show which of
// the two moves is left; the view tool sets read the same frozen counts.
//
// The bill's freeze is the quotation workbook's: it is written into the
// bill sheet when the workbook is stored with the estimate and shown again
// when the estimate opens. The minute's frozen columns belong to the grid
// alone (the minute workbook is filled anew for each task opened).

#include "panes_toggle.h"

#include "minute_view.h"
#include "poste.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"

namespace kz {

namespace {

constexpr int kBillHeadingRows = 2;
// Narrower columns (a fiftieth of a character and less) hold program data.
constexpr double kNarrowestShownColumn = 50.0 / 256.0;
// The minute's first columns (the row kind, the line number, the code) stay
// out of the width a freeze keeps at the left.
constexpr int kFirstFrozenWidthColumn = 4;

void showFreezeTools(bool frozen)
{
    MainBarChanges bar;
    bar.setShown("ID_Figerlesvolets", !frozen);
    bar.setShown("ID_Libérerlesvolets", frozen);
}

void setFrozen(sheet::SheetView &view, int rows, int columns)
{
    sheet::SheetDisplay display = view.display();
    display.frozenRows = rows;
    display.frozenColumns = columns;
    view.setDisplay(display);
}

// View B: two frozen heading rows, or none; unfrozen, the two rows print at
// the top of every page instead.
void toggleBillPanes(sheet::SheetView &view)
{
    sheet::Workbook &book = *view.workbook();
    const int sheetNumber = book.currentSheet();
    if (view.display().frozenRows == 0) {
        setFrozen(view, kBillHeadingRows, view.display().frozenColumns);
        if (view.activeRow() < kBillHeadingRows + 1)
            view.setActiveCell(kBillHeadingRows + 1, view.activeColumn());
        return;
    }
    setFrozen(view, 0, view.display().frozenColumns);
    sheet::PageSetup setup = book.pageSetup(sheetNumber);
    setup.titleFirstRow = 1;
    setup.titleLastRow = kBillHeadingRows;
    setup.titleFirstColumn = setup.titleLastColumn = 0;
    book.setPageSetup(sheetNumber, setup);
    if (view.topRow() == kBillHeadingRows + 1)
        view.setTopLeft(1, view.leftColumn());
}

bool hasShownColumnRightOf(const sheet::Workbook &book, int sheetNumber, int column)
{
    for (int c = column + 1; c <= book.lastColumn(sheetNumber); ++c) {
        if (!book.isColumnHidden(sheetNumber, c) && book.columnWidth(sheetNumber, c) > kNarrowestShownColumn)
            return true;
    }
    return false;
}

// The width the frozen part would keep: the shown columns from the fourth to
// the one after the active one.
int frozenWidthTwips(const sheet::Workbook &book, int sheetNumber, int activeColumn)
{
    int twips = 0;
    for (int c = kFirstFrozenWidthColumn; c <= activeColumn + 1; ++c)
        twips += sheet::columnWidthTwips(book, sheetNumber, c);
    return twips;
}

bool askToFreezeUpTo(const QString &heading)
{
    return showMessage(msg(3827) + heading + msg(471) + QStringLiteral("\r\r") + msg(2638), MessageIcon::Question,
                       msg(2895), MessageButtons::YesNo)
           == MessageAnswer::Yes;
}

// View M: frozen columns are let go; otherwise the columns up to the active
// one are frozen once the user agrees, when the rest can still scroll.
void toggleMinutePanes(sheet::SheetView &grid)
{
    if (!MainBarChanges().isEnabled("ID_Effacer")) {
        showMessage(msg(6054), MessageIcon::Exclamation);
        return;
    }
    if (grid.display().frozenColumns > 0) {
        setFrozen(grid, grid.display().frozenRows, 0);
        grid.setTopLeft(grid.topRow(), 1);
        return;
    }
    const sheet::Workbook &book = *grid.workbook();
    const int sheetNumber = book.currentSheet();
    const int active = grid.activeColumn();
    const sheet::Area selection = grid.selection();
    if (frozenWidthTwips(book, sheetNumber, active) > grid.viewport()->width() * sheet::kTwipsPerPixel) {
        showMessage(msg(1683), MessageIcon::Exclamation, msg(4628));
    } else if (!hasShownColumnRightOf(book, sheetNumber, active)) {
        showMessage(msg(3442), MessageIcon::None, msg(4628));
    } else if (selection.firstColumn != selection.lastColumn) {
        showMessage(msg(6596), MessageIcon::None, msg(4628));
    } else if (askToFreezeUpTo(grid.columnHeadingText(active).simplified())) {
        setFrozen(grid, grid.display().frozenRows, active);
        grid.setActiveCell(grid.activeRow(), active + 1);
    }
}

} // namespace

void FreesPanesToggle(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    {
        const FlagGuard recall(estimate.window().RunningRecall);
        switch (estimate.view()) {
        case View::B:
            toggleBillPanes(window.quotationView());
            showFreezeTools(window.quotationView().display().frozenRows > 0);
            // The freeze is saved with the quotation workbook.
            estimate.SetNeedToSave();
            break;
        case View::M:
            toggleMinutePanes(window.minuteView().grid());
            showFreezeTools(window.minuteView().grid().display().frozenColumns > 0);
            break;
        default:
            break;
        }
    }
    window.GiveFocusTOActiveControl();
}

void ShowFreezeToolsOfView(Poste &window)
{
    switch (window.estimate().view()) {
    case View::B:
        showFreezeTools(window.quotationView().display().frozenRows > 0);
        break;
    case View::M:
        showFreezeTools(window.minuteView().grid().display().frozenColumns > 0);
        break;
    default:
        break;
    }
}

void KeepBillPanesInWorkbook(Poste &window)
{
    const sheet::SheetDisplay display = window.quotationView().display();
    window.estimate().quotation().setFrozenPanes(kBillSheet, display.frozenRows, display.frozenColumns);
}

void ShowBillPanesOfWorkbook(Poste &window)
{
    const sheet::Workbook &book = window.estimate().quotation();
    setFrozen(window.quotationView(), book.frozenRows(kBillSheet), book.frozenColumns(kBillSheet));
}

void registerPanesToolCommands()
{
    for (const char *tool : {"ID_Figerlesvolets", "ID_Libérerlesvolets"}) {
        commandRegistry().add(QString::fromUtf8(tool), [] {
            if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
                FreesPanesToggle(*window);
        });
    }
}

} // namespace kz
