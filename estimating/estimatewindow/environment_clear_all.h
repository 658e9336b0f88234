#pragma once
// The commands of the environment view (E) that act on the cells the user
// selected in the environment sheet shown.

namespace kz {

// "ID_EffacerToutENV" ("Effacer tout" of the environment's Edit menu).
void registerEnvironmentClearAllCommand();

} // namespace kz
