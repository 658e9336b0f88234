#pragma once
// The environment feed: the step of a calculation that carries the
// estimate's totals into the environment workbook (GetAllDataForEnvironnement),
// and the check that the environment's totals agree with the roll-up
// (CheckEnvironmentTotals).
//
// The feed recalculates what must be first (mode 0: every task when the
// totals are stale; modes 1 and 2: every task, through the progress panel),
// walks every counted task and its minute lines once, and writes the totals
// by hour kind (hours sheet 3: C labour, D hours, E units, F the unit; C106
// and C108 the sums), by supply kind (supply-kind sheet 4: C cost, E before
// the line coefficients, Q list price, F the discount formula; C106 the sum)
// and by currency (sheet 8: C in the currency, D in the basis currency), the
// mode cells of the totals sheet (G9, H9, C8, C9), recalculates the workbook
// and defines the names the environment reads of the quotation's totals.
// Every feed ends with the quotation's selling total on the totals sheet
// (A3:C5), above the environment's own (C7), with what parts them: the
// rounding of the unit selling prices and the forced prices; nothing while
// the selling prices are out of date.
//
// A task counts when it has no sub-task and its internal quantity (its
// quantity multiplied through its ancestors) is not 0; a line when its
// quantity is not 0. Every line's amounts count times the task's internal
// quantity.

#include <memory>

namespace kz {

class EstimateContext;
class LinesReadAlong;

// `LetSheetHidden`: the calling calculation shows the workbook itself.
// `ToDisplayPVOnly`: the pass after the roll-up, which refreshes only the
// figures that need the final selling prices. Within a global or
// selling-price calculation that was stopped (CalculMayGoOn 0) the main
// pass writes nothing.
void GetAllDataForEnvironnement(EstimateContext &estimate, bool LetSheetHidden, bool ToDisplayPVOnly);

// The reader along of a calculation's run over every task (recalc_state.h's
// RecalcNeighbours::linesReadAlong): the rows of every minute the run reads
// before its walk, which the feed that follows takes instead of reading the
// lines again while the file still holds them as read.
std::shared_ptr<LinesReadAlong> environmentLinesReadAlong(EstimateContext &estimate);

// SetNamesFromBordereau: the names of the environment workbook that hold the
// quotation's totals (its selling total, its total and its cost without the
// forced prices), "#N/A" for a total of 0.
void SetNamesFromBordereau(EstimateContext &estimate);

// True when the environment's selling total (totals sheet C7) or cost total
// (H7) differs from the roll-up's by more than 0.1 % (1 % with EnvirWord
// 0x2000), or the tree sheet's total cost from the roll-up's by more than
// 0.1 % (which also stops the calculation with message 1111); `Gap` is then
// the gap in percent (100000 when the roll-up's total is 0), and the selling
// prices are out of date. False at once in mode 2 with coefficients typed.
// A total of 0 in the environment is not compared.
bool CheckEnvironmentTotals(EstimateContext &estimate, double &Gap);

} // namespace kz
