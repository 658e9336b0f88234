#include "minute_menus.h"

#include "line_find.h"
#include "minute_cursor.h"
#include "minute_edit_menu.h"
#include "minute_grid.h"
#include "minute_opening.h"
#include "minute_print.h"
#include "minute_statistics.h"
#include "minute_selection.h"
#include "minute_state.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/recalc_state.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

MinuteLineKey cursorLine(EstimateContext &estimate, MinuteEditGrid &grid)
{
    return lineKeyOfRow(estimate.workbook(kMinuteWorkbook), grid.activeRow());
}

bool wholeRowsSelected(EstimateContext &estimate, MinuteEditGrid &grid)
{
    return GetSelectedMinuteRows(estimate.workbook(kMinuteWorkbook), minuteGridState(estimate), grid.selection(),
                                 grid.activeRow())
               .FirstSelectedLine > 0;
}

// The place of the cursor, to show the grid again there after a calculation.
void reloadInPlace(MinuteEditGrid &grid, int row, int column)
{
    grid.reloadAt(row, column, nullptr);
}

void searchAnomalies(EstimateContext &estimate, MinuteEditGrid &grid)
{
    if (minuteGridState(estimate).HideNonQtyRows == -1) {
        showMessage(msg(7510), MessageIcon::Exclamation);
        return;
    }
    // With lines selected the selection is only given up.
    if (wholeRowsSelected(estimate, grid))
        return reloadInPlace(grid, grid.activeRow(), grid.activeColumn());
    if (grid.askLineChecks())
        findCheckedLineFromCursor(estimate, grid);
}

// The cursor's line carried to its like lines, then the open minute
// recalculated and shown again where it was.
void carryOverEstimate(EstimateContext &estimate, MinuteEditGrid &grid, int row, int column)
{
    if (minuteGridState(estimate).HideNonQtyRows == -1) {
        showMessage(msg(7510), MessageIcon::Exclamation);
        return;
    }
    if (wholeRowsSelected(estimate, grid))
        return reloadInPlace(grid, row, column);
    const MinuteLineKey line = cursorLine(estimate, grid);
    if (line.task.isEmpty())
        return;
    if (line.line == 0)
        return grid.beep();
    grid.carryLineToLikeLines();
    minuteState(estimate).MinuteInErrorCalc = -1;
    if (estimate.view() == View::M)
        MinuteRecalcTask(estimate, false, false);
    reloadInPlace(grid, row, column);
}

// The request dialog preset on the open task (on the selected lines when
// there are some), then the grid shown again where it was.
void modifyAutomatically(EstimateContext &estimate, MinuteEditGrid &grid, int row, int column)
{
    QString request = msg(5980);
    const SelectedMinuteRows selected = GetSelectedMinuteRows(
        estimate.workbook(kMinuteWorkbook), minuteGridState(estimate), grid.selection(), grid.activeRow());
    if (selected.FirstSelectedLine > 0) {
        const int first = std::min(selected.FirstSelectedLine, selected.LastSelectedLine);
        const int last = std::max(selected.FirstSelectedLine, selected.LastSelectedLine);
        request = msg(5982) + QLatin1Char(' ') + QString::number(first - 1) + QLatin1Char(' ') + msg(2614)
                  + QLatin1Char(' ') + QString::number(last + 1) + QLatin1Char(' ') + msg(975);
    }
    grid.modifyAutomatically(request, recalcState(estimate).OpenTaskCode.left(16));
    reloadInPlace(grid, row, column);
}

} // namespace

void MMnuCalcItem_Click(EstimateContext &estimate, MinuteEditGrid &grid, int item)
{
    if (item == MinuteCalcItem::Statistics)
        return showMinuteStatistics(estimate, grid);
    grid.endCellEdit();
    const int row = grid.activeRow(), column = grid.activeColumn();
    const WindowsDisabledGuard disabled;
    switch (item) {
    case MinuteCalcItem::Sum:
        MinuteRecalcTask(estimate, true, false);
        return reloadInPlace(grid, row, column);
    case MinuteCalcItem::CostPrices:
    case MinuteCalcItem::SellingPrices:
        MinuteRecalcTask(estimate, true, false);
        estimate.processEvents();
        if (item == MinuteCalcItem::CostPrices)
            CalculPr(estimate);
        else
            CalculGlobal(estimate);
        return reloadInPlace(grid, row, column);
    case MinuteCalcItem::Anomalies:
        return searchAnomalies(estimate, grid);
    case MinuteCalcItem::AutomaticModifications:
        return modifyAutomatically(estimate, grid, row, column);
    case MinuteCalcItem::CarryOverEstimate:
        return carryOverEstimate(estimate, grid, row, column);
    default:
        return;
    }
}

void MMnuFileItem_Click(EstimateContext &estimate, MinuteEditGrid &grid, int item)
{
    if (item == MinuteFileItem::Print)
        printMinute(estimate, grid);
}

std::optional<sheet::Area> SelectAllMinute(const sheet::Workbook &book, int row)
{
    auto isLine = [&book](int r) { return book.text(kMinuteSheet, r, 2).size() == 16; };
    if (row < 1 || !isLine(row))
        return std::nullopt;
    int first = row, last = row;
    while (first > 1 && isLine(first - 1))
        --first;
    const int lastRow = book.maxRow(kMinuteSheet);
    while (last < lastRow && isLine(last + 1))
        ++last;
    return sheet::Area{first, 1, last, sheet::kMaxColumns};
}

void findTextFromCursor(EstimateContext &estimate, MinuteEditGrid &grid)
{
    const MinuteLineKey start = cursorLine(estimate, grid);
    if (start.task.isEmpty())
        return;
    const FoundLine found = FindNextInMinute(estimate, start.task, start.line);
    if (found.kind == FoundLine::Found) {
        grid.showLine(found.task, found.line, GetTheColFromField(minuteGridState(estimate), found.field));
    } else if (found.kind == FoundLine::NothingFound) {
        showMessage(msg(4300) + QLatin1Char(' ') + lineFindState(estimate).SharedTextToFind + QLatin1Char(' ')
                        + msg(found.message),
                    MessageIcon::Exclamation);
    }
}

void findCheckedLineFromCursor(EstimateContext &estimate, MinuteEditGrid &grid)
{
    const MinuteLineKey start = cursorLine(estimate, grid);
    if (start.task.isEmpty())
        return;
    const FoundLine found = FindNextCheckedLine(estimate, start.task, start.line);
    if (found.kind == FoundLine::Found) {
        grid.showLine(found.task, found.line, 0);
        showMessage(msg(found.message), MessageIcon::Exclamation);
    } else if (found.kind == FoundLine::NothingFound) {
        showMessage(msg(found.message), MessageIcon::Information);
    }
}

} // namespace kz
