#pragma once
// Committing what the user typed into the quotation workbook. Every value
// typed into the tree sheet or the bill goes through CommitQuotationCell,
// which checks it column by column, writes the task record, restyles the cell
// on both sheets, keeps the two sheets in step and either marks selling
// prices out of date or asks for the deferred roll-up; the text it hands back
// is what the grid stores in the cell. The columns a commit accepts are
// tables in tree_cell_commit.cpp (tree sheet) and bill_cell_commit.cpp (bill).
//
// The cell committed is in the active column of the grid's cursor, on the
// sheet shown; the task written is the task of the committed row.

#include <QString>
#include <QTimer>
#include <memory>
#include <functional>

namespace kz {

class EstimateContext;

// The edit cycle's state of the quotation grid, per window.
struct QuotationEditState
{
    QString EditedParentCode;      // a price of a task with sub-tasks is being typed
    QString EditStartEntry;        // the cell's entry when its edit started (columns 1 to 3, 41)
    bool BillRowHeightsStale = false;
    int QuotationEditRow = 0;      // row where the edit started; 0 when none
    bool QuotationEditPending = false;
    bool ClearToolWasEnabled = false;
    // The deferred roll-up (Timer15): due until its timer runs it.
    bool deferredRollUpDue = false;
    std::unique_ptr<QTimer> deferredRollUpTimer; // made on the first committed price
};

QuotationEditState &quotationEditState(EstimateContext &estimate);

// Commits `text` typed into the active column of `row` (below 1: the
// cursor's row). On return `text` is what the grid stores; `cancel` -1
// refuses the entry.
void CommitQuotationCell(EstimateContext &estimate, QString &text, qint16 &cancel, int &row);

// The Delete key on cell (row, column) of the quotation sheet shown. On the
// price or coefficient cell of a task without sub-tasks it removes the
// forced value, as an empty entry does: the cell shows the computed value
// again and the prices roll up. Such a cell of a task with sub-tasks is left
// as it is (its cells are sums). False when the grid's own Delete applies.
bool QuotationDeleteKey(EstimateContext &estimate, int row, int column);

// The start of an edit of cell (row, column) of the quotation workbook's
// sheet shown: refused when the cell is not for typing (its message shown);
// remembers the row, the entry of a label cell and the code of a task with
// sub-tasks whose price is typed. `text` is what the edit starts with.
enum class QuotationStartOutcome {
    Started,
    Refused,        // refused; the edit cycle's state is kept as for an edit
    RefusedAtOnce,  // refused before anything was remembered
};
// On the bill, the cells that show task data open only to a key typed
// (`fromKeyboard`), not to a double click.
QuotationStartOutcome QuotationStartEdit(EstimateContext &estimate, QString &text, int row, int column,
                                         bool fromKeyboard = true);
// An edit abandoned by the user: what its start remembered is forgotten.
void QuotationCancelEdit(EstimateContext &estimate);

// The task shown on the bill's current row, or on the nearest task row above
// a description, spacing or subtotal row; empty when none.
QString GetTaskIndexOfBillRow(EstimateContext &estimate);

// Writes `value` into the unit price of the other tasks of the link group of
// the current row.
void WritePriceInLinkedRows(EstimateContext &estimate, double value);
// Writes `value` into the unit price of the other tasks of the link group of
// tree row `treeRow` (column 47; 0 outside a group and in bill-coefficient mode).
void showPriceInLinkGroup(EstimateContext &estimate, int treeRow, double value);

/* The roll-up as the window runs it */

// The roll-up of the window's estimate (CalcAllAndUpdate, or after a branch
// deleted or pasted in place that branch's parent and ancestors): the task
// records rolled up and written back, the tree-sheet rows redrawn, the
// selling prices up to date unless the run says otherwise. `NoMessageAtAll`
// suppresses the run's messages. While the estimate is being loaded or fed
// (MasterDoNotCalcTree) the run only redraws the tree sheet. Returns
// MsgErrorDisp: true when the compensation of forced prices failed.
// Only the rows of the tasks the run changed are redrawn, unless
// `RedrawEveryRow`: after a run of the recalculation, which wrote task records
// itself and clears the "#N/A" the markers left on the sheet. Rows are
// redrawn from the run's results in memory where they can be, cell by cell
// where a value differs (see writeRolledUpPrices).
bool rollUpWindowPrices(EstimateContext &estimate, bool NoMessageAtAll, bool RedrawEveryRow = false);
// The same after a branch was deleted or pasted in place: the totals show at
// once, but the formulas the moved rows feed (every bill row below the edit
// reads its own row, the tree its bill rows and the bill the tree's
// positions) are computed on the window's next idle moment, with automatic
// calculation on; a cell read or painted before is computed as it is read.
bool rollUpWindowPricesAfterRowsMoved(EstimateContext &estimate);
// The internal quantities of the window's tasks recalled without a roll-up
// (RecallInternalQuantities): nothing to do while they are up to date
// (InternalQTIsOk) unless the option quantities are asked for. A link group
// repaired on the way has its rows redrawn; its warning is shown.
void RecallWindowInternalQuantities(EstimateContext &estimate, bool UpdateOptionsQuantities = false);
// Set by a rebuild for the roll-up it runs just before it replaces both
// sheets: the roll-up then leaves the formulas its rows feed to be computed
// when they are read, as the workbook does with automatic calculation,
// instead of computing every one of them on sheets about to go.
struct SheetsReplacedAfterRollUp
{
    bool pending = false;
};
// The deferred roll-up when its timer fires (Timer15): the roll-up when the
// tree holds more than the root and one task, else the selling prices are
// marked out of date.
void runDeferredRollUp(EstimateContext &estimate);
// Drops a pending deferred roll-up (the window closes: it would run on a closed database).
void stopDeferredRollUp(EstimateContext &estimate);
// Runs at once a deferred roll-up still pending and writes the records it
// left for the next idle moment: a save right after typing stores the
// prices the sheet shows.
void finishDeferredRollUp(EstimateContext &estimate);

} // namespace kz
