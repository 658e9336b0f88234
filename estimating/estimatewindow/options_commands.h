#pragma once
// The option tools of the command bar and the window's parameter command:
// "ID_OPTCalcs" ... "ID_OPTMethod" open the options dialog on their tab (with
// no estimate window, the machine tabs only), "ID_Chargerparamètres" the
// parameter load.

namespace kz {

class Poste;

// The window's options command (OptionMenu): the dialog on tab `tab`, the
// window disabled around it and given the focus back.
void OptionMenu(Poste &window, int tab);

// Item 8 of the window's distribution menus: the parameter load, then the
// VAT and euro rows checked, the window laid out and its tools refreshed.
void MMnuVentilItem_Click(Poste &window, int index);

void registerOptionCommands();

} // namespace kz
