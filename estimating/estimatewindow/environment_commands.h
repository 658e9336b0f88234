#pragma once
// The commands of the environment that the command bar reaches: the
// selling-price mode chooser "ID_Mode", the bill coefficients of view A and
// B, and the environment's own edit commands in view E.

namespace kz {

class EstimateContext;

// Registers their rows (called once at start-up).
void registerEnvironmentCommands();
// The mode chooser shows the estimate's selling-price mode.
void ShowModeInCommandBar(EstimateContext &estimate);
// "ID_FreezeCalculatedCoefficients" (view E, mode 2): after a save offered
// when the last one is old and the user's agreement, the coefficients that
// formulas compute from other sheets keep their values as typed numbers.
void FreezeCalculatedCoefficients(EstimateContext &estimate);

} // namespace kz
