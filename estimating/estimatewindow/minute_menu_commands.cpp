#include "minute_menu_commands.h"

#include "find_text_dialog.h"
#include "minute_view.h"
#include "poste.h"

#include "common/message_table.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/line_find.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_transactions.h"
#include "platform/sheet/page_setup.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>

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

// The row of `toolId` in view M; the row registered before it elsewhere.
void addMinuteRow(const QString &toolId, int item)
{
    CommandRegistry &registry = commandRegistry();
    const CommandRegistry::Action *before = registry.find(toolId);
    registry.add(toolId, [item, previous = before ? *before : CommandRegistry::Action()] {
        if (Poste *window = activeMinuteWindow()) {
            MinuteViewEditGrid grid(window->estimate(), window->minuteView());
            runMinuteEditItem(window->estimate(), grid, item);
        } else if (previous) {
            previous();
        }
    });
}

} // namespace

MinuteViewEditGrid::MinuteViewEditGrid(EstimateContext &estimate, MinuteView &view, AskText askText)
    : m_estimate(estimate), m_view(view), m_askText(askText ? std::move(askText) : AskText(&kz::askTextToFind))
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
    m_view.reload();
    sheet::SheetView &grid = m_view.grid();
    const int lastRow = std::max(1, m_estimate.workbook(kMinuteWorkbook).maxRow(kMinuteSheet));
    row = std::clamp(row, 1, lastRow);
    if (selection)
        grid.setSelection(*selection, row, column);
    else
        grid.setActiveCell(row, column);
    grid.showActiveCell();
    m_view.followCursor();
    m_estimate.GiveFocusTOActiveControl();
}

bool MinuteViewEditGrid::askTextToFind()
{
    return m_askText(lineFindState(m_estimate));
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

void MinuteViewEditGrid::beep()
{
    QApplication::beep();
}

void runMinuteEditItem(EstimateContext &estimate, MinuteEditGrid &grid, int item)
{
    const int undoMessage = undoMessageOf(item);
    if (undoMessage)
        CommitAndBeginTrans(estimate, false, msg(undoMessage));
    else
        CommitAndBeginTrans(estimate, true, QString());
    MMnuEditItem_Click(estimate, grid, item);
}

void registerMinuteMenuCommands()
{
    for (const MinuteEditTool &tool : kMinuteEditTools)
        addMinuteRow(QString::fromUtf8(tool.tool), tool.item);
    addMinuteRow(QString::fromLatin1(kFindTool), MinuteEditItem::Find);
}

} // namespace kz
