#pragma once
// The entries of the external configuration tools in the main window's data
// menus: one "ID_ConfigUpgradeNN" per tool whose description file allows a
// local or an internet upgrade of its price list.

namespace kz {

class ROREV;

// Adds the entries of ConfigToolTable's tools (read first) to the data menus
// and registers their command.
void BuildConfigToolMenus(ROREV &main);

} // namespace kz
