#pragma once
// The selling coefficients of the environment workbook and the window's
// per-kind tables. The coefficients the workbook computes are carried into
// the tables that the roll-up and the recalculation read, by the global
// calculation and on leaving view E (WriteCoeffsOnLeavingEnvironment); the
// snapshot taken on entering view E (SetActivatedTimePV) tells whether the
// stay changed the selling values, and then the selling prices are marked
// out of date.
//
// Cells read (sheets counted from 1): sheet 2 C10 the global coefficient of
// mode 0, H10 the margin rate in percent of mode 0 (CoeffMajor) and C7 the
// environment's selling total; rows 4 to 103 (kind 0 to 99) of sheet 3,
// column 10 (mode 1) or 9 (mode 2), the hours kinds, and of sheet 4, column 8
// (mode 1) or 7 (mode 2), the supply kinds.
//
// The writers, the compensation and the spreading do nothing when a global
// or selling-price calculation that was abandoned (CalculMayGoOn 0) reaches
// them.

namespace kz {

class EstimateContext;

// SetActivatedTimePV: the per-kind coefficients, at single precision, and the
// environment's selling total; -888.888 everywhere while the selling prices
// are already out of date.
void SetActivatedTimePV(EstimateContext &estimate);

// WriteCoeffInTree (mode 0): every kind takes the global coefficient (0 reads
// 1) and the window the margin rate; an unreadable cell gives message 7417.
// WriteMultipleCoeffInTree (modes 1 and 2): each kind its own coefficient (an
// empty cell reads the neutral 1, an unreadable one 0). Both then compensate forced line prices, roll the
// prices up (not in view E) and offer to spread the selling prices.
void WriteCoeffInTree(EstimateContext &estimate);
void WriteMultipleCoeffInTree(EstimateContext &estimate);
// The writer of the estimate's mode.
void WriteCoeffsOfMode(EstimateContext &estimate);

// On leaving view E: the writer of the mode, once per global calculation
// that shows the environment.
void WriteCoeffsOnLeavingEnvironment(EstimateContext &estimate);
// After the write, unless the selling prices are already out of date: when
// the selling total or a coefficient differs from the snapshot (compared at
// single precision), SetGlobalPVIsWrong.
void CheckSellingValuesAfterEnvironment(EstimateContext &estimate);

// With option "MIATBCompensated": scales every coefficient so that the lines
// whose selling price is forced keep their forced value while the estimate's
// selling total at the coefficients stays where it was.
void CompensateMinutePrices(EstimateContext &estimate);
// Spreads the selling prices into the minute lines of every task (the
// progress panel in mode "DISP-PV"), when the minute shows selling-price
// columns, after the question unless a global calculation runs or option
// "Write_The_PVs" says to spread without asking (1) or never (2).
void DispatchSellingPrices(EstimateContext &estimate);

// The margin rate of mode 0 as the environment workbook holds it, read into
// the window when the estimate is loaded.
void ReadCoeffMajor(EstimateContext &estimate);

} // namespace kz
