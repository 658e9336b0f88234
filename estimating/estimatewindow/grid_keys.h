#pragma once
// The keyboard of the quotation grid (the tree sheet and the bill): the
// function keys that run commands, F2 only where typing is allowed, Ctrl and
// Alt combinations that no action of the bar takes swallowed, Shift
// selections from an anchor (none kept on the tree sheet), and movement that
// skips hidden rows and columns, jumps over the technical columns of the bill
// and pages by the grid's real height.

#include <functional>

namespace kz {

class EstimateContext;
enum class View : char;
namespace sheet {
class SheetView;
}

// What the quotation grid's keys call outside the grid.
struct QuotationKeyCommands
{
    std::function<void()> showMinute;          // F4: the minute of the current task
    std::function<void()> findNextTroubleRow;  // F9: the next task in trouble
    std::function<void()> endHighlighter;      // any key ends the marker pen
};

// What the quotation grid keeps from one key to the next.
struct QuotationKeyState
{
    bool QuotationKeyIsDown = false;
    int QuotationAnchorRow = 0, QuotationAnchorCol = 0;
};

// Key codes of the grids.
namespace GridKey {
enum : int {
    Shift = 16, PageUp = 33, PageDown = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40,
    Delete = 46, F2 = 113, F3 = 114, F4 = 115, F9 = 120,
};
}

// The key-down handler of the quotation grid. `keyCode` is set to 0 when the
// key is swallowed (handled here or refused); a key left as it is goes to the
// grid. `highlighterOn` says the marker pen is armed.
void QuotationKeyDown(sheet::SheetView &view, QuotationKeyState &state, const QuotationKeyCommands &commands,
                      int &keyCode, int shift, bool highlighterOn);

// The nearest column left (right) of the active one that is shown and wider
// than 100 twips; none: the first (last) such column of the sheet; none at
// all: the active column.
int PreviousWideColumn(const sheet::SheetView &view);
int NextWideColumn(const sheet::SheetView &view);

// The view F4 in the minute goes back to: the bill when the quotation was
// last shown as the bill, else the task manager. The view switch notes each
// view of the quotation it enters.
View returnViewOfMinute(EstimateContext &estimate);
void noteQuotationView(EstimateContext &estimate, View view);

} // namespace kz
