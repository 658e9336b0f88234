#pragma once
// The calculation tools of the command bar that reach the recalculation.

#include <functional>

namespace kz {

class EstimateContext;

// "ID_SommePR" in the quotation views (A, B): every task recalculated, then
// the selling prices rolled up (CalculPr).
// `activeEstimate` gives the estimate of the active window (nullptr for none).
void registerRecalcToolCommands(std::function<EstimateContext *()> activeEstimate);

} // namespace kz
