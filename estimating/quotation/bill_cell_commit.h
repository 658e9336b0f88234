#pragma once
// Typing into the bill sheet of the quotation workbook. The bill shows task
// data through formulas that read the tree sheet: a value typed there is
// written into the task record and the tree sheet, and the bill cell gets its
// formula back. Only the description texts of column 2 and the free texts of
// column 1 on description rows stay in the bill, recorded in the task's row
// memo. The rules are reached through CommitQuotationCell (tree_cell_commit.h).
//
// Also the status panel under the grid that tells, in the bill view, whether
// the current cell can be typed into and what it holds.

#include <QString>

namespace kz {

class EstimateContext;

// What the status panel shows (Frame10 with Label4).
struct BillCellStatus
{
    bool visible = false;
    bool locked = false;   // the text is message 2305 in red
    QString text;          // the locked message, or the cell's entry
};

// The status of the bill's current cell; hidden outside the bill view.
BillCellStatus ShowBillCellStatus(EstimateContext &estimate);

// 1 when a cell of the bill lies in the user's free area under the totals, 2
// when `lastRow` runs past its border, 0 otherwise.
int InFreeArea(EstimateContext &estimate, int firstRow, int lastRow, int column);

// "ID_EffacerTout" in view B: clears the selected cells (contents and
// formats, left unlocked) when the active cell is in a special column or in
// the free rows under the totals; elsewhere message 3130.
void ClearAllData(EstimateContext &estimate);

} // namespace kz
