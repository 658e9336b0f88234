#pragma once
// The minute's menus on the command bar in view M: the Edit menu's tools
// (cut, copy, paste, insertion and deletion of lines, copy down, print
// groups, find) reach MMnuEditItem_Click on the active window's minute
// after an undo point captioned with the command, so one undo takes each
// command back. In the other views these rows leave the tool to the row
// registered before them.

#include "estimating/minute/minute_edit_menu.h"

#include <functional>

namespace kz {

class EstimateContext;
class MinuteView;
struct LineFindState;

// The minute panel as the Edit menu sees it. `askText` is the find dialog
// (FindTextInMinute by default).
class MinuteViewEditGrid : public MinuteEditGrid
{
public:
    using AskText = std::function<bool(LineFindState &)>;
    MinuteViewEditGrid(EstimateContext &estimate, MinuteView &view, AskText askText = {});

    sheet::Area selection() const override;
    int activeRow() const override;
    int activeColumn() const override;
    void endCellEdit() override;
    void openTaskOfCursor() override;
    void reloadAt(int row, int column, const sheet::Area *selection) override;
    bool askTextToFind() override;
    void showLine(const QString &task, int line, int column) override;
    void beep() override;

private:
    EstimateContext &m_estimate;
    MinuteView &m_view;
    AskText m_askText;
};

// Runs Edit menu item `item` on the minute of `estimate` shown in `view`,
// after its undo point (or only a commit for find).
void runMinuteEditItem(EstimateContext &estimate, MinuteEditGrid &grid, int item);

void registerMinuteMenuCommands();

} // namespace kz
