#pragma once
// Minute commands act on the selected lines or on the line under the cursor.
// The grid only knows ranges of cells; these helpers turn a whole-row
// selection into a range of line numbers and move by visible rows.

#include "platform/sheet/page_setup.h"

#include <QString>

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
// the active row. The lines of a range belong to one task, the cursor's:
// a selection with rows of another task, or rows that are no line of it
// between, gives no range (lines are numbered within their task, so the
// numbers of two tasks never make one range).
SelectedMinuteRows GetSelectedMinuteRows(const sheet::Workbook &book, const MinuteGridState &grid,
                                         sheet::Area selection, int activeRow);

// The rows of the task whose line `row` shows: its lines around `row`,
// unbroken (each holds in column 2 the task code `row` holds), and the total
// row under them. All 0 when `row` shows no line of a task.
struct TaskRows
{
    int first = 0, last = 0;
    QString task;
};
TaskRows TaskRowsAround(const sheet::Workbook &book, int row);

// `area` cut to the rows of the task of `activeRow` (TaskRowsAround): a
// selection of lines never leaves its task. Unchanged when `activeRow`
// shows no line of a task.
sheet::Area AreaWithinTask(const sheet::Workbook &book, sheet::Area area, int activeRow);

// GetVisibleRowOffset: the row `offset` visible rows below (above, when
// negative) `activeRow`; `activeRow` when the last row comes first, 1 above the top.
int GetVisibleRowOffset(const sheet::Workbook &book, int activeRow, int offset);

} // namespace kz
