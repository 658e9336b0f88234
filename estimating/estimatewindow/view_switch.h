#pragma once
// The command bar's view tools ("ID_Gestionnairedeposte", "ID_Bordereau",
// "ID_Minutes", "ID_Reorganiser", "ID_Nomenclatures",
// "ID_Feuilled'environnement"): each switches the active estimate window to
// its view (Poste::MenuStrip).

namespace kz {

void registerViewToolCommands();

} // namespace kz
