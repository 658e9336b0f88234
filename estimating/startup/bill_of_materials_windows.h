#pragma once
// The bill of materials over several estimates: the choice of the estimate
// files ("ID_Trismultiples") and the window that builds, lists, groups,
// exports and prints the bill; the order form of the tender service
// ("ID_Commanderuneprestation") and the tender service itself ("ID_Spigao").

namespace kz {

class ROREV;

void registerBillOfMaterialsCommands(ROREV &main);

} // namespace kz
