#pragma once
// The formulas of the three selling-price modes on the environment workbook:
// 0 one global coefficient (totals sheet C10) for every row, 1 the amount to
// distribute shared by the rows (column L of the hours sheet, J of the
// supply-kind sheet) with typed coefficients on the rows without a share, 2
// a coefficient typed per row. The coefficients typed under a mode are kept
// in hidden columns when it is left (hours sheet M and N, supply-kind sheet
// K and L, and the totals sheet's C7 in hours-sheet L115), and come back
// when it is entered again.

#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

// Stores the columns of the mode in force, `mode`, before it is left, and
// calculates the workbook; without `resumeStopped`, a calculation the user
// stopped stays stopped and what the copy changed waits with it for the
// next calculation.
void CopyRateColumnsForPVMode(sheet::Workbook &book, int mode, bool resumeStopped);
// Writes the formulas, visibility, locks and colours of `mode` and gives
// the rows back their stored coefficients.
void WritePVModeFormulas(sheet::Workbook &book, int mode);
// The hours sheet's selling amounts R and rates S for `mode`.
void SetFormulasInWorkForce(sheet::Workbook &book, int mode);
// Mode 1: the row `row` (4 to 103) of the hours or supply-kind sheet takes
// back its share of the amount to distribute (share 100, the coefficient
// computed from it), as Delete on its coefficient gives it. False for
// another sheet or row.
bool ResetModeOneRow(sheet::Workbook &book, int sheetNumber, int row);
// Mode 1: the row `row` (4 to 103) of the hours or supply-kind sheet leaves
// the distribution for the coefficient being typed into its effective
// column: the share column is blacked out, the effective cell shows as typed
// (orange, bold red), the selling amount becomes coefficient × cost, the
// row's margin goes into the margin column (hours O, supply kinds M) and its
// total, the share to 0, and what is left to distribute is read again. False
// for another sheet or row.
bool WriteTypedCoefficientRow(sheet::Workbook &book, int sheetNumber, int row);
// True when a coefficient cell of the hours or supply-kind sheet holds a
// formula that reads another sheet.
bool coefficientsReadOtherSheets(const sheet::Workbook &book);

} // namespace kz
