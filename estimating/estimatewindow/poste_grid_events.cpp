// The estimate window's answers to clicks, double clicks and keys in its
// grids: a double click on a task's price opens its minute, the quotation
// grid's keyboard (grid_keys.h), and the pick of a task to link by pointing.

#include "poste.h"

#include "bill_coefficients_dialog.h"
#include "grid_drops.h"
#include "grid_keys.h"
#include "minute_menu_commands.h"
#include "minute_view.h"
#include "grid_pointers.h"
#include "link_by_pointing.h"
#include "link_mode.h"

#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_edit_menu.h"
#include "estimating/recalc/recalc_state.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/quotation/task_prices.h"
#include "estimating/quotation/pricing_toggles.h"
#include "platform/bar/command_bar.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/quotation/trouble_rows.h"
#include "estimating/taskcommands/task_links.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>

namespace kz {

namespace {

// The fill of a task's price cell on the tree sheet: forced or not.
bool hasPriceColour(EstimateContext &estimate, int sheetNumber, int row, int column)
{
    const QuotationSettings &qs = quotationSettings(estimate);
    const QRgb fill = estimate.quotation().format(sheetNumber, row, column).patternForeground & 0xffffff;
    return fill == (rgbOfStoredColour(qs.ForcedCellsColor) & 0xffffff)
        || fill == (rgbOfStoredColour(qs.UnForcedCellsColor) & 0xffffff);
}

// The link pointer over the quotation grid while a task to link is picked.
QCursor linkPointer()
{
    return QCursor(Qt::PointingHandCursor);
}

} // namespace

void Poste::F1Book1_Click(int index, int row, int)
{
    if (index != 0 || m_estimate->window().CurrentlyLinking != -1)
        return;
    try {
        const LinkPickOutcome outcome = LinkByPointing(*m_estimate, row);
        // The new group's marks are drawn once the grid has settled.
        if (outcome.linked)
            startLinkMarks(*m_estimate, outcome.group, outcome.shownRow);
    } catch (const db::Error &error) {
        ReportOperationFailure(error.number(), error.description());
    }
    m_estimate->window().CurrentlyLinking = 0;
    m_quotationView->setMousePointer(gridPointer(SheetCursor::DefaultIcon));
    m_quotationView->refresh();
    // The tree, the task and the bar's tools follow the cell clicked.
    m_estimate->quotationSelectionChanged();
}

bool Poste::F1Book1_DblClick(int index, int row, int column)
{
    switch (index) {
    case 1: {
        // The coefficient cells of the rates and kinds are set by their own keys.
        const int sheetNumber = m_estimate->workbook(1).currentSheet();
        const int active = m_environmentView->activeColumn();
        const auto either = [&](int a, int b) { return active == a || active == b || column == a || column == b; };
        return !((sheetNumber == 3 && either(9, 10)) || (sheetNumber == 4 && either(7, 8)));
    }
    case 2:
        return row > 0;
    default:
        break;
    }
    const sheet::Workbook &book = m_estimate->quotation();
    const int sheetNumber = book.currentSheet();
    const int activeRow = m_quotationView->activeRow(), activeColumn = m_quotationView->activeColumn();
    if (sheetNumber == kTreeSheet && activeColumn >= TreeColumn::UnitPrice && activeColumn <= TreeColumn::TotalSelling
        && activeRow >= kFirstTaskRow && positionHasSubTasks(*m_estimate, positionOfTreeSheetRow(activeRow))) {
        // A parent's prices are its tasks' sums: nothing to open, nothing to type.
        QApplication::beep();
        if (m_quotationView->isEditing())
            m_quotationView->cancelEdit();
        return false;
    }
    if ((m_estimate->window().EnvirWord & kBillCoefficientModeBit) && activeColumn == TreeColumn::Coefficient) {
        Command2_Click(*m_estimate, this);
        return false;
    }
    if (activeRow >= kFirstTaskRow && hasPriceColour(*m_estimate, sheetNumber, activeRow, activeColumn)) {
        MenuStrip(View::M);
        return false;
    }
    // Elsewhere the double click edits the cell as F2 does.
    int key = GridKey::F2;
    quotationKeyDown(key, 0);
    return true;
}

void Poste::quotationKeyDown(int &keyCode, int shift)
{
    QuotationKeyCommands commands;
    commands.showMinute = [this] { MenuStrip(View::M); };
    commands.findNextTroubleRow = [this] {
        try {
            FindNextTroubleRow(*m_estimate);
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
        }
        GiveFocusTOActiveControl();
    };
    commands.endHighlighter = [] { EndHighlighterMode(); };
    QuotationKeyDown(*m_quotationView, m_quotationKeys, commands, keyCode, shift, HighlighterColour > 0);
}

void Poste::LinkThisTask()
{
    if (m_quotationView->isEditing())
        m_quotationView->endEdit();
    try {
        if (kz::LinkThisTask(*m_estimate))
            m_quotationView->setMousePointer(linkPointer());
    } catch (const db::Error &error) {
        ReportOperationFailure(error.number(), error.description());
    }
    GiveFocusTOActiveControl();
}

void registerLinkCommand()
{
    commandRegistry().add(QStringLiteral("ID_LinkThisTask"), "AB", [] {
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            window->LinkThisTask();
    });
}

void Poste::F1Book1_DragOver(int index, QWidget *source, int x, int y, int state)
{
    GridDropState &drop = gridDropState(*m_estimate);
    drop.DropTargetRow = 0;
    drop.DropAfterLastLine = 0;
    BrowserDragSource *browser = browserSourceOf(source);
    if (!browser || index == 1) {
        m_dropLine->hide();
        if (browser) {
            browser->showDropAllowed(false);
            if (index == 1)
                m_environmentView->refuseDrop();
        }
        return;
    }
    const bool groups = browser->control() != BrowserDragSource::Control::ArticleGrid;
    drop.DragSourceMarker = browser->slot() + (groups ? 10000 : 1000);
    browser->reinitTimer();
    const View view = TheWhereAmI();
    sheet::SheetView &grid = index == 2 ? m_minuteView->grid() : *m_quotationView;
    // A group grid over the minute counts only in view M.
    if (index == 2 && browser->control() == BrowserDragSource::Control::GroupGrid && view != View::M)
        return;
    int row = 0;
    bool accepted = false;
    if (state != 1) {
        row = grid.cellAt(x, y).row;
        if (index == 2) {
            const MinuteGridState &minute = minuteGridState(*m_estimate);
            accepted = minuteRowTakesDrop(*grid.workbook(), GetTheColFromField(minute, MinuteField::FreeField), row,
                                          minute.GroupChangeIsLocked != 0, drop.DropAfterLastLine);
        } else {
            const sheet::Workbook &book = m_estimate->quotation();
            const int lastRow = book.lastRow(book.currentSheet());
            const sheet::RangeRect last = grid.rangeToTwips({lastRow, 1, lastRow, 256});
            accepted = quotationRowTakesDrop(*m_estimate, row, last.shown && y > last.top + last.height);
        }
    }
    browser->showDropAllowed(accepted);
    if (!accepted) {
        grid.refuseDrop();
        drop.DropTargetRow = 0;
        drop.DropAfterLastLine = 0;
        drop.DragSourceMarker = 0;
        m_dropLine->hide();
        return;
    }
    drop.DropTargetRow = row;
    // Along the upper edge of the row in the minute (the lines go before it),
    // through the middle of the task's row on the quotation sheet.
    // In the nomenclature an article dropped replaces the line's: the line
    // runs through it, from the middle of the row headings.
    const bool alongTop = index == 2 && !(browser->control() == BrowserDragSource::Control::ArticleGrid && view == View::N);
    const sheet::RangeRect cell = grid.rangeToTwips({row, 1, row, 1});
    const int top = alongTop ? cell.top : cell.top + cell.height / 2;
    const int indent = alongTop ? 0 : int(grid.display().headingWidth / 2.2);
    const QPoint at = grid.viewport()->mapTo(this, QPoint(indent / 15, top / 15));
    const int width = grid.viewport()->width() - (alongTop ? 0 : (250 + indent) / 15);
    m_dropLine->setGeometry(at.x(), at.y(), std::max(1, width), 2);
    m_dropLine->show();
    m_dropLine->raise();
}

void Poste::Timer10_Timer()
{
    if (m_dropLine->isVisible())
        m_dropLine->hide();
    tickDragMarker(gridDropState(*m_estimate));
}

void Poste::F1Book1_DragDrop(int index, QWidget *source, int, int)
{
    GridDropState &drop = gridDropState(*m_estimate);
    BrowserDragSource *browser = browserSourceOf(source);
    const View view = TheWhereAmI();
    if (!browser || index == 1) {
        m_dropLine->hide();
        return;
    }
    const bool articles = browser->control() == BrowserDragSource::Control::ArticleGrid;
    if (index == 2 && (articles ? (view != View::M && view != View::N) : view != View::M))
        return;
    m_dropLine->hide();
    if (drop.DropTargetRow <= 0)
        return;
    if (index == 2) {
        sheet::SheetView &grid = m_minuteView->grid();
        if (drop.DropAfterLastLine > 0 && view == View::M) {
            // An empty line after the task's last line first, which takes the drop.
            grid.setActiveCell(drop.DropAfterLastLine - 1, 4);
            MinuteViewEditGrid edit(*m_estimate, *m_minuteView);
            runMinuteEditItem(*m_estimate, edit, MinuteEditItem::InsertAfter);
            drop.DropAfterLastLine = 0;
        }
        if (grid.isEditing())
            grid.cancelEdit();
        grid.setActiveCell(drop.DropTargetRow, grid.activeColumn());
        const WindowsDisabledGuard disabled;
        drop.InsertingFromBOQ = 0;
        if (articles && view == View::N)
            browser->replaceArticleInNoms();
        else
            browser->insertFromMinute();
        return;
    }
    // On a task row: the lines go into the task's minute, which stays closed.
    if (m_quotationView->isEditing())
        m_quotationView->cancelEdit();
    const sheet::Workbook &book = m_estimate->quotation();
    const QString code = book.text(book.currentSheet(), drop.DropTargetRow, TreeColumn::Code).trimmed();
    const WindowsDisabledGuard disabled;
    drop.InsertingFromBOQ = -1;
    RecalcState &recalc = recalcState(*m_estimate);
    recalc.OpenTaskCode = code;
    recalc.QuotedTaskCode = QLatin1Char('"') + code + QLatin1Char('"');
    m_estimate->document().TaskCurrentlyOpen = code;
    try {
        browser->insertFromMinute();
        m_minuteView->CloseTheTask(true, true, false);
    } catch (const db::Error &error) {
        ReportOperationFailure(error.number(), error.description());
    }
    recalc.OpenTaskCode.clear();
    recalc.QuotedTaskCode.clear();
    m_estimate->document().TaskCurrentlyOpen.clear();
    drop.InsertingFromBOQ = 0;
}

void Poste::unitTotalPressed(int x, int y)
{
    const sheet::CellPosition cell = m_quotationView->cellAt(x, y);
    const sheet::Workbook &book = m_estimate->quotation();
    if (book.currentSheet() != kTreeSheet || cell.row < kFirstTaskRow || cell.row > book.lastRow(kTreeSheet)
        || (cell.column != TreeColumn::UnitPrice && cell.column != TreeColumn::TotalPrice))
        return;
    bar::CommandBar *bar = mainCommandBar();
    const bar::Tool *tool = bar ? bar->tool(QStringLiteral("ID_Total_Unite")) : nullptr;
    if (tool && tool->isVisible() && hasPriceColour(*m_estimate, kTreeSheet, cell.row, cell.column))
        m_timer2.start();
}

void Poste::Timer2_Timer()
{
    m_timer2.stop();
    m_quotationView->setMousePointer(QCursor(Qt::SplitHCursor));
    MovingFromTotal = -1;
}

bool Poste::unitTotalMoved(int x, int y)
{
    if (MovingFromTotal != -1)
        return false;
    const int row = m_quotationView->activeRow();
    const sheet::RangeRect prices =
        m_quotationView->rangeToTwips({row, TreeColumn::UnitPrice, row, TreeColumn::TotalPrice});
    const bool over = x >= prices.left && x <= prices.left + prices.width && y >= prices.top
                      && y <= prices.top + prices.height;
    m_quotationView->setMousePointer(over ? QCursor(Qt::SplitHCursor) : gridPointer(SheetCursor::DefaultIcon));
    return true;
}

void Poste::unitTotalReleased(int x, int y)
{
    m_timer2.stop();
    if (MovingFromTotal == -1) {
        MovingFromTotal = 0;
        const int row = m_quotationView->activeRow(), column = m_quotationView->activeColumn();
        m_quotationView->setActiveCell(row, column);
        m_quotationView->showActiveCell();
        const int released = m_quotationView->cellAt(x, y).column;
        m_quotationView->setMousePointer(gridPointer(SheetCursor::DefaultIcon));
        try {
            if (released == TreeColumn::UnitPrice || released == TreeColumn::TotalPrice)
                ToggleUnitTotal(*m_estimate, released == TreeColumn::TotalPrice);
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
        }
        m_quotationView->refresh();
    }
    MovingFromTotal = 0;
}

} // namespace kz
