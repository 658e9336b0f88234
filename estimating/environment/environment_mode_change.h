#pragma once
// The change of the selling-price mode of an estimate (the combo tool
// "ID_Mode" of the command bar): the coefficients typed under the mode left
// are kept in the environment's hidden columns, the formulas of the new mode
// written, its kept coefficients given back, and the selling prices marked
// out of date. The mode is stored with the estimate ("Envir_Mode").

namespace kz {

class EstimateContext;

// ECboModeCheck: `newMode` 0, 1 or 2. Leaving mode 2 while a coefficient is
// a formula that reads another sheet asks first; a refusal keeps mode 2 and
// returns false, as does a change arriving while another one or the
// environment feed runs. The windows are enabled again however it ends.
bool ECboModeCheck(EstimateContext &estimate, int newMode);

} // namespace kz
