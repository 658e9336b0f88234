#pragma once
// The link mode of an estimate window: the link command arms it for the task
// of the current row; the next click on the quotation sheet completes or
// refuses the link (link_by_pointing.h) and ends it.

namespace kz {

class EstimateContext;

struct LinkModeState
{
    int LinkSourceRow = 0;  // tree-sheet row of the task being linked, 0 when none
    int ShownLinkGroup = 0; // the group and the row whose link marks are shown
    int ShownLinkRow = 0;
};

LinkModeState &linkModeState(EstimateContext &estimate);

// LinkThisTask: arms the link mode for the leaf task of the current row
// (view B: the nearest leaf task at or above the bill row). Refused with
// warning 7164 for a task already linked and 7153 for one priced by its
// total; a beep outside views A and B; nothing in bill-coefficient mode.
// True when the mode is armed.
bool LinkThisTask(EstimateContext &estimate);

// The link command of the bar ("ID_LinkThisTask", views A and B) on the active window.
void registerLinkCommand();

} // namespace kz
