#pragma once
// The calculation tools of the command bar that reach the recalculation.

#include <functional>

namespace kz {

class EstimateContext;

// In the quotation views (A, B) and the environment (E): "ID_Somme" what the
// view shows recalculated (CalculPartiel); "ID_SommePR" every
// task recalculated, then the selling prices rolled up (CalculPr);
// "ID_SommePV" and "ID_SommePRPV" the global calculation (CalculGlobal).
// `activeEstimate` gives the estimate of the active window (nullptr for none).
void registerRecalcToolCommands(std::function<EstimateContext *()> activeEstimate);

} // namespace kz
