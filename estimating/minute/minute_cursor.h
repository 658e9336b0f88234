#pragma once
// The minute grid's cursor and the line records: grid rows map to `Minute`
// records through column 2 (task) and column 3 (line number). The total row of
// a block (the row with a thin bottom border) stands for the block's last
// line; a header row for its task's line 0. An edit of a cell remembers the
// cell and sets an undo point with a snapshot of its line.

#include <QString>

namespace kz {

class EstimateContext;
namespace sheet {
class Workbook;
}

struct MinuteCursor
{
    int LastLineNumber = 0;           // highest line of the open task not above 10000
    QString LastPositionedTaskCode;   // task of the line the cursor was last on
    int EditRow = 0, EditColumn = 0;  // the cell being edited
    QString EditOldText;
    // A kind-group cell's formula (without "=") and, when it has none, its
    // entry: what a refused entry in it puts back.
    QString EditOldFormula, EditOldEntry;
};
MinuteCursor &minuteCursor(EstimateContext &estimate);

struct MinuteLineKey
{
    QString task;                     // empty: no line under the row
    int line = -1;
};
// The line under grid row `row` (PositionOnSelectedMinuteLine's key).
MinuteLineKey lineKeyOfRow(const sheet::Workbook &book, int row);
// Whether grid row `row` is the total row of a block ("Total de la minute").
bool isMinuteTotalRow(const sheet::Workbook &book, int row);
// OnLineZero: true, after telling the user that the command needs an
// ordinary line, when `line` is a task's own line 0 or no line at all.
bool OnLineZero(const MinuteLineKey &line);

// PrepareMinuteCellEdit for the cell (row, column): the edit context, an
// undo point and the line's snapshot. False, after message 2550, when the
// row has no line record.
bool PrepareMinuteCellEdit(EstimateContext &estimate, int row, int column);
// In view M the quotation sheet follows the task the cursor opened: its
// cursor goes to the task's row of the tree sheet, or of the bill when the
// bill is shown. Message 993 when the tree sheet's tasks end before it.
void QuotationFollowsOpenTask(EstimateContext &estimate);
// GetLastLineNumber: refreshes LastLineNumber for the open task.
void GetLastLineNumber(EstimateContext &estimate);
// Whether line 1 of `taskCode` holds a description, a reference, a quantity,
// a price or a time.
bool TaskMinuteHasContent(EstimateContext &estimate, const QString &taskCode);

} // namespace kz
