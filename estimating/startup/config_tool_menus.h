#pragma once
// The entries of the external configuration tools: in the Tools menus one
// sub-menu "ID_ConfigBranchNN" per maker (menuhandler) holding one entry
// "ID_ConfigMenuNN" per tool whose program is installed (menushortcut), and
// one "ID_ConfigUpgradeNN" per tool whose description file allows a local
// or an internet upgrade of its price list (also in the data menus).

namespace kz {

class ROREV;

// Adds the entries of ConfigToolTable's tools (read first) to the data menus
// and registers their command.
void BuildConfigToolMenus(ROREV &main);

} // namespace kz
