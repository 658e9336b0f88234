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

} // namespace kz
