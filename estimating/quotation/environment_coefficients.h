#pragma once
// The selling coefficients of the environment workbook and the window's
// per-kind tables. On leaving view E the coefficients the workbook computes
// are carried into the tables that the roll-up and the recalculation read
// (WriteCoeffsOnLeavingEnvironment); the snapshot taken on entering it
// (SetActivatedTimePV) tells whether the stay changed the selling values, and
// then the selling prices are marked out of date.
//
// Cells read (sheets counted from 1): sheet 2 C10 the global coefficient of
// mode 0 and C7 the environment's selling total; rows 4 to 103 (kind 0 to 99)
// of sheet 3, column 10 (mode 1) or 9 (mode 2), the hours kinds, and of
// sheet 4, column 8 (mode 1) or 7 (mode 2), the supply kinds.

namespace kz {

class EstimateContext;

// SetActivatedTimePV: the per-kind coefficients, at single precision, and the
// environment's selling total; -888.888 everywhere while the selling prices
// are already out of date.
void SetActivatedTimePV(EstimateContext &estimate);
// WriteCoeffsOnLeavingEnvironment: mode 0 gives every kind the global
// coefficient (0 reads 1); modes 1 and 2 each kind its own (an unreadable
// cell reads 0).
void WriteCoeffsOnLeavingEnvironment(EstimateContext &estimate);
// After the write, unless the selling prices are already out of date: when
// the selling total or a coefficient differs from the snapshot (compared at
// single precision), SetGlobalPVIsWrong.
void CheckSellingValuesAfterEnvironment(EstimateContext &estimate);

} // namespace kz
