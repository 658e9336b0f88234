#pragma once
// Minute commands act on the selected lines or on the line under the cursor.
// The grid only knows ranges of cells; these helpers turn a whole-row
// selection into a range of line numbers and move by visible rows.

#include "platform/sheet/page_setup.h"

namespace kz {

struct MinuteGridState;
namespace sheet {
class Workbook;
}

// The lines of a whole-row selection of view M.
struct SelectedMinuteRows
{
    int FirstSelectedLine = 0, LastSelectedLine = 0; // both 0: no range
    int VisibleSelectedRows = 0;     // kept only while kinds are shown as columns
    sheet::Area selection;           // widened over the folded rows that follow it
    int activeRow = 0;               // moved off a folded row onto its head
};

// GetSelectedMinuteRows for `selection` (whole rows: columns 1 to 256) and
// the active row.
SelectedMinuteRows GetSelectedMinuteRows(const sheet::Workbook &book, const MinuteGridState &grid,
                                         sheet::Area selection, int activeRow);

// GetVisibleRowOffset: the row `offset` visible rows below (above, when
// negative) `activeRow`; `activeRow` when the last row comes first, 1 above the top.
int GetVisibleRowOffset(const sheet::Workbook &book, int activeRow, int offset);

} // namespace kz
