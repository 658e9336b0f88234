#pragma once
// The command bar's view tools ("ID_Gestionnairedeposte", "ID_Bordereau",
// "ID_Minutes", "ID_Reorganiser", "ID_Nomenclatures",
// "ID_Feuilled'environnement"): each switches the active estimate window to
// its view (Poste::MenuStrip).

namespace kz {

void registerViewToolCommands();

// The column of the quotation sheet the cursor takes back in views A and B:
// the column it was on, at least 2; a column beyond 9 (the hidden columns
// and those past the prices) sends it back to 2.
int columnOnReturn(int column);

} // namespace kz
