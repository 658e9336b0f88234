// The tool sets of four views as tables: X (no estimate window open), A (the
// task tree), T (its reorganisation) and E (the environment workbook). Each
// row gives the state a tool ends in; a Keep cell leaves what the previous
// view, a command or the user left, which is what lets a view name only the
// tools that matter to it. The rules a table cannot say (context label, sums
// and price mode, the grid-lines check, bands and icon) are in
// view_tool_sets.cpp.

#include "view_tool_sets_tables.h"

namespace kz::toolsets {

namespace {

using enum Cell;

// Holds four constant tables of tool states and hands each out through an accessor as a read-only
// span. Nothing is evaluated here: a cell is either a fixed Yes, No or Keep, or names a condition
// that whoever applies the table must resolve against the current estimate or sheet. The tables
// are coupled through the tools themselves, because a state set by one view lasts until a later
// table or other code sets it again. A change to one row therefore has to be checked against the
// rows for the same id in the other three tables.
constexpr ToolRule kToolSetNoEstimate[] = {
    {"ID_Calcul", No, Keep, Keep, 0},
    {"ID_ContextLabel", No, Keep, Keep, 0},
    {"ID_DataNoms ID_Donnéesminutes ID_Editionminutes ID_EditionNOM "
     "ID_Fichierminutes ID_HiddenRows ID_PopUpEditArborescence "
     "ID_PopUpEditBordereau ID_PopUpEditCatalog ID_PopUpEditEnvironnement "
     "ID_PopUpEditMinutes ID_PopUpSpecial",
     No, Keep, Keep, 0},
    {"ID_Document ID_Ecran", No, Keep, Keep, 0},
    {"ID_Données ID_EditionBDR ID_Organisation", No, Keep, Keep, 0},
    {"ID_DonnéesMDI ID_OutilsMDI", Yes, Keep, Keep, 0},
    {"ID_Editionenvironnement ID_Fichierenvironnement", No, Keep, Keep, 0},
    {"ID_Fichier", Yes, Keep, Keep, 0},
    {"ID_Format", No, Keep, Keep, 0},
    {"ID_Help", Yes, Keep, Keep, 0},
    {"ID_Options", Yes, Keep, Keep, 0},
    {"ID_Outils", No, Keep, Keep, 0},
    {"ID_Situation", No, Keep, Keep, 0},
    {"ID_AccessData", Keep, Yes, Keep, 0},
    {"ID_Annuler ID_Exportverssystèmedecommande ID_FindCurrentArticle "
     "ID_MailMsWord ID_ReplaceByReference",
     No, Keep, Keep, 0},
    {"ID_Aperçuavantimpression ID_Somme", No, Keep, Keep, 0},
    {"ID_ButtonCopy ID_ButtonPaste", No, No, Keep, 0},
    {"ID_Chargerparamètres ID_Currencies ID_Modificationsautomatiques "
     "ID_Rechercher ID_SPKinds ID_WFKinds",
     No, Keep, Keep, 0},
    {"ID_Cut", No, No, Keep, 1831},
    {"ID_Generateuretats ID_Imprimer", Yes, No, Keep, 0},
    {"ID_Gestiondesdevis...", No, Keep, Keep, 0},
    {"ID_Miseenpage ID_Zoned'impression", No, Keep, Keep, 0},
    {"ID_Partage ID_Simulation ID_Statistiques", No, Keep, Keep, 0},
    {"ID_RecordManage", No, Keep, Keep, 0},
    {"ID_Réindexerledevis", No, Keep, Keep, 0},
    {"ID_Save", Keep, No, Keep, 0},
    {"ID_SommePR ID_SommePRPV ID_SommePV", No, Keep, Keep, 0},
    {"ID_SpecMsWord", No, Keep, Keep, 0},
    {"ID_TextSpreadFunctions", No, Keep, Keep, 0},
    {"ID_WorkSheetMsExcel", No, Keep, Keep, 0},
    {"ID_AddBookmark ID_Afficherqu'uneminute ID_Affichertouteslesminutes ID_Bookmark ID_HideNonQtyRows ID_Interligne ID_KeyOne "
     "ID_KeyTwo ID_Masquerledétaildesgroupes ID_Modeligne ID_PresMinutes "
     "ID_RefreshNOM ID_RemoveBookmark ID_RemoveNonValuedRows ID_Reporterlesvaleurs "
     "ID_SelectTheTree",
     No, Keep, Keep, 0},
    {"ID_Chart ID_InsertCheckBox ID_InsertListBox", No, Keep, Keep, 0},
    {"ID_FindReplace ID_SpreadsheetGrid", No, Keep, Keep, 0},
    {"ID_MarquageauStabilo", No, Keep, Keep, 0},
    {"ID_Mode", No, No, Keep, 0},
    {"ID_Protectiondescellules...", No, Keep, Keep, 0},
    {"ID_Reach0 ID_Reach100", No, Keep, Keep, 0},
    {"ID_Zoom...", No, No, Keep, 0},
    {"ID_CreateArray ID_CreateRowText ID_EditArray ID_EditArrayCalc ID_EditRowText "
     "ID_KillArray ID_KillRowText",
     No, Keep, Keep, 0},
    {"ID_DocumentMsWord", No, Keep, Keep, 0},
    {"ID_Allerà... ID_CopyCell ID_Impressiondestitres ID_PasteCell "
     "ID_Sortiefichier",
     No, Keep, Keep, 0},
    {"ID_Bordereau ID_Fermerdevis ID_Minutes ID_Nomenclatures ID_OPTCalcs "
     "ID_OPTColors ID_OPTData ID_OPTEnv ID_OPTMethod ID_OPTRound ID_OPTTree",
     Keep, No, Keep, 0},
    {"ID_CallOffContracts", Yes, No, Keep, 0},
    {"ID_Configurerl'imprimante ID_EffacerTout", No, Keep, Keep, 0},
    {"ID_ContextD ID_ExportArrays ID_Transfer2Detail", No, Keep, Keep, 0},
    {"ID_Copy", No, No, Keep, 192},
    {"ID_Détruire ID_Insérer", Keep, No, Keep, 0},
    {"ID_Effacer", No, No, Keep, 0},
    {"ID_ExportSchemelect ID_ExportSeeExpert", Keep, No, Keep, 0},
    {"ID_Feuilled'environnement", Keep, No, Keep, 0},
    {"ID_Fonctionsdesuivi", No, Keep, Keep, 0},
    {"ID_Gestionnairedeposte", Keep, No, Keep, 0},
    {"ID_ImportSchemelect ID_ImportSeeExpert", Keep, No, Keep, 0},
    {"ID_Iteration", No, No, Keep, 0},
    {"ID_OPTSafety ID_OPTUpgrade", Keep, Yes, Keep, 0},
    {"ID_Paste", No, No, Keep, 1566},
    {"ID_Reorganiser ID_SAVE_AS", Keep, No, Keep, 0},
    {"ID_Réparerundevisouunebase... ID_Trismultiples", Yes, Keep, Keep, 0},
};

// A reverses X on the menu pairs: ID_Données and ID_Outils become Yes and their MDI counterparts
// No. IfSituation and UnlessSituation split the second cell of related tools: for an estimate that
// is a situation, ID_TransformEstimate is turned on while ID_FrozenArea and ID_TransformTracking
// are turned off, and the reverse otherwise, so keep the two rows opposed. ID_SommePR,
// ID_SommePRPV and ID_SommePV have Keep first because the sums rule lives outside the table;
// coming from T, which sets No there, the first cell alone would leave them at No. Unlike the
// other three tables, this one has no ID_ContextLabel row.
constexpr ToolRule kToolSetTaskManager[] = {
    {"ID_Calcul", Yes, Yes, Keep, 0},
    {"ID_DataNoms ID_Donnéesminutes ID_Editionminutes ID_EditionNOM "
     "ID_Fichierminutes ID_HiddenRows ID_PopUpEditArborescence "
     "ID_PopUpEditBordereau ID_PopUpEditCatalog ID_PopUpEditEnvironnement "
     "ID_PopUpEditMinutes ID_PopUpSpecial",
     No, Keep, Keep, 0},
    {"ID_Document ID_Ecran", Yes, Keep, Keep, 0},
    {"ID_Données ID_EditionBDR ID_Organisation", Yes, Keep, Keep, 0},
    {"ID_DonnéesMDI ID_OutilsMDI", No, Keep, Keep, 0},
    {"ID_Editionenvironnement ID_Fichierenvironnement", No, Keep, Keep, 0},
    {"ID_Fichier", Yes, Keep, Keep, 0},
    {"ID_Format", No, No, Keep, 0},
    {"ID_Help", Yes, Keep, Keep, 0},
    {"ID_Options", Yes, Keep, Keep, 0},
    {"ID_Outils", Yes, Keep, Keep, 0},
    {"ID_Situation", IfSituation, Keep, Keep, 0},
    {"ID_AccessData", Keep, Yes, Keep, 0},
    {"ID_Annuler ID_Exportverssystèmedecommande ID_FindCurrentArticle "
     "ID_MailMsWord ID_ReplaceByReference",
     No, Keep, Keep, 0},
    {"ID_Aperçuavantimpression ID_Somme", No, Keep, Keep, 0},
    {"ID_ButtonCopy ID_ButtonPaste", Yes, Yes, Keep, 0},
    {"ID_Chargerparamètres ID_Currencies ID_Modificationsautomatiques "
     "ID_Rechercher ID_SPKinds ID_WFKinds",
     Yes, Keep, Keep, 0},
    {"ID_Cut", No, No, Keep, 1831},
    {"ID_Generateuretats ID_Imprimer", Yes, Yes, Keep, 0},
    {"ID_Gestiondesdevis...", Yes, Keep, Keep, 0},
    {"ID_Miseenpage ID_Zoned'impression", No, Yes, Keep, 0},
    {"ID_Partage ID_Simulation ID_Statistiques", Yes, Keep, Keep, 0},
    {"ID_RecordManage", IfRecordOnRequest, Keep, Keep, 0},
    {"ID_Réindexerledevis", Yes, Yes, Keep, 0},
    {"ID_Save", Keep, UnlessReadOnly, Keep, 0},
    {"ID_SommePR ID_SommePRPV ID_SommePV", Keep, Yes, Keep, 0},
    {"ID_SpecMsWord", Yes, Yes, Keep, 0},
    {"ID_TextSpreadFunctions", No, Yes, Keep, 0},
    {"ID_WorkSheetMsExcel", Yes, Yes, Keep, 0},
    {"ID_AddBookmark ID_Afficherqu'uneminute ID_Affichertouteslesminutes ID_Bookmark ID_HideNonQtyRows ID_Interligne ID_KeyOne "
     "ID_KeyTwo ID_Masquerledétaildesgroupes ID_Modeligne ID_PresMinutes "
     "ID_RefreshNOM ID_RemoveBookmark ID_RemoveNonValuedRows ID_Reporterlesvaleurs "
     "ID_SelectTheTree",
     No, Keep, Keep, 0},
    {"ID_AlignLeft ID_AlignRight ID_Bold ID_Bordure ID_Center "
     "ID_Couleurdecaractères ID_Font ID_Fusionneretcentrer ID_Italic "
     "ID_Remplissage ID_Size ID_Underline",
     No, Yes, Keep, 0},
    {"ID_Chart ID_InsertCheckBox ID_InsertListBox", No, Yes, Keep, 0},
    {"ID_Collerunposteouunebranche ID_Copierunposteouunebranche "
     "ID_Couperunposteouunebranche ID_Détruireposte ID_Nouveauposte "
     "ID_Nouveausous-poste",
     Yes, Yes, Keep, 0},
    {"ID_Détruireligne_Minutes ID_Glossaire ID_GroupedStatus "
     "ID_Insérer_minutes_Button ID_InsérerAvant",
     No, Keep, Keep, 0},
    {"ID_FindReplace ID_SpreadsheetGrid", No, Yes, Keep, 0},
    {"ID_Force ID_Total_Unite ID_Variante", Yes, Keep, Keep, 0},
    {"ID_MarquageauStabilo", Yes, Yes, Keep, 0},
    {"ID_Mode", Yes, No, Keep, 0},
    {"ID_PremiereLigne", No, Keep, Keep, 0},
    {"ID_Protectiondescellules...", No, Keep, Keep, 0},
    {"ID_Reach0 ID_Reach100", IfSituation, Keep, Keep, 0},
    {"ID_Zoom...", No, No, Keep, 0},
    {"ID_CreateArray ID_CreateRowText ID_EditArray ID_EditArrayCalc ID_EditRowText "
     "ID_KillArray ID_KillRowText",
     No, Keep, Keep, 0},
    {"ID_DocumentMsWord", Yes, Yes, Keep, 0},
    {"ID_Afficherlagrille", Yes, Keep, Keep, 0},
    {"ID_Alignement ID_EffacerToutENV ID_Formatnombre ID_InsererCLC ID_KillCLC "
     "ID_Police",
     Keep, Yes, Keep, 0},
    {"ID_Allerà... ID_CopyCell ID_Impressiondestitres ID_PasteCell "
     "ID_Sortiefichier",
     No, Keep, Keep, 0},
    {"ID_Bordereau ID_Fermerdevis ID_Minutes ID_Nomenclatures ID_OPTCalcs "
     "ID_OPTColors ID_OPTData ID_OPTEnv ID_OPTMethod ID_OPTRound ID_OPTTree",
     Keep, Yes, Keep, 0},
    {"ID_CallOffContracts", Yes, Yes, Keep, 0},
    {"ID_Chargerfeuillecomplète ID_ImportEnviron", Keep, Yes, Keep, 0},
    {"ID_Coefficientsbordereau", Keep, IfBillCoefficients, Keep, 0},
    {"ID_Collerunnom... ID_Définirunnom... ID_InsertPageBreak ID_RemovePageBreak "
     "ID_WriteVar",
     Keep, No, Keep, 0},
    {"ID_Colonnesàdonnéesspécifiques ID_Figerlesvolets ID_Libérerlesvolets", No, Keep, Keep, 0},
    {"ID_Configurerl'imprimante ID_EffacerTout", No, Keep, Keep, 0},
    {"ID_Construireunebasemarché", Yes, Yes, Keep, 0},
    {"ID_ContextD ID_ExportArrays ID_Transfer2Detail", Yes, Keep, Keep, 0},
    {"ID_Copy", Yes, Yes, Keep, 192},
    {"ID_Détruire ID_Insérer", No, No, Keep, 0},
    {"ID_Effacer", Yes, Yes, Keep, 0},
    {"ID_ExportSchemelect ID_ExportSeeExpert", Keep, Yes, Keep, 0},
    {"ID_Feuilled'environnement", Keep, Yes, Keep, 0},
    {"ID_Fonctionsdesuivi", Yes, Yes, Keep, 0},
    {"ID_FormulesSpécifiques", No, Keep, Keep, 0},
    {"ID_FrozenArea ID_TransformTracking", Keep, UnlessSituation, Keep, 0},
    {"ID_Gestionnairedeposte", Keep, No, Keep, 0},
    {"ID_ImportSchemelect ID_ImportSeeExpert", Keep, No, Keep, 0},
    {"ID_Iteration", No, No, Keep, 0},
    {"ID_Marchésaubordereau", Keep, Yes, Keep, 0},
    {"ID_OPTSafety ID_OPTUpgrade", Keep, Yes, Keep, 0},
    {"ID_Paste", Yes, Yes, Keep, 1566},
    {"ID_Rechercherdesanomalies", Yes, Keep, Keep, 0},
    {"ID_Reorganiser ID_SAVE_AS", Keep, Yes, Keep, 0},
    {"ID_Reportersurtoutledevis", No, Keep, Keep, 0},
    {"ID_Réparerundevisouunebase... ID_Trismultiples", Yes, Keep, Keep, 0},
    {"ID_TransformEstimate", Keep, IfSituation, Keep, 0},
    {"ID_Currency ID_Date ID_Percent ID_Virgule", No, Yes, Keep, 0},
};

// T switches off much of what A offers but keeps the first cell of the branch tools, such as
// ID_Nouveauposte, at Yes with No in the second. ID_Reorganiser gets No in its second cell here,
// and A and E set it back to Yes. ID_AccessData is No only in this table, so the Yes in X, A and E
// is what restores it; turning one of those into Keep would carry T's No into that view.
// ID_ConfigEstimate has a row in this table alone, so applying any of the other three leaves its
// No in place. ID_FrozenArea, ID_TransformTracking and ID_TransformEstimate have no row and pass
// through as they were.
constexpr ToolRule kToolSetReorganise[] = {
    {"ID_Calcul", No, No, Keep, 0},
    {"ID_ContextLabel", No, Keep, Keep, 0},
    {"ID_DataNoms ID_Donnéesminutes ID_Editionminutes ID_EditionNOM "
     "ID_Fichierminutes ID_HiddenRows ID_PopUpEditArborescence "
     "ID_PopUpEditBordereau ID_PopUpEditCatalog ID_PopUpEditEnvironnement "
     "ID_PopUpEditMinutes ID_PopUpSpecial",
     No, Keep, Keep, 0},
    {"ID_Document ID_Ecran", Yes, Keep, Keep, 0},
    {"ID_Données ID_EditionBDR ID_Organisation", No, Keep, Keep, 0},
    {"ID_DonnéesMDI ID_OutilsMDI", No, Keep, Keep, 0},
    {"ID_Editionenvironnement ID_Fichierenvironnement", No, Keep, Keep, 0},
    {"ID_Fichier", Yes, Keep, Keep, 0},
    {"ID_Format", No, No, Keep, 0},
    {"ID_Help", Yes, Keep, Keep, 0},
    {"ID_Options", No, Keep, Keep, 0},
    {"ID_Outils", No, Keep, Keep, 0},
    {"ID_Situation", IfSituation, Keep, Keep, 0},
    {"ID_AccessData", Keep, No, Keep, 0},
    {"ID_Annuler ID_Exportverssystèmedecommande ID_FindCurrentArticle "
     "ID_MailMsWord ID_ReplaceByReference",
     No, Keep, Keep, 0},
    {"ID_Aperçuavantimpression ID_Somme", No, Keep, Keep, 0},
    {"ID_ButtonCopy ID_ButtonPaste", No, No, Keep, 0},
    {"ID_Chargerparamètres ID_Currencies ID_Modificationsautomatiques "
     "ID_Rechercher ID_SPKinds ID_WFKinds",
     No, Keep, Keep, 0},
    {"ID_Cut", No, No, Keep, 1831},
    {"ID_Generateuretats ID_Imprimer", No, No, Keep, 0},
    {"ID_Gestiondesdevis...", Yes, Keep, Keep, 0},
    {"ID_Miseenpage ID_Zoned'impression", No, Yes, Keep, 0},
    {"ID_Partage ID_Simulation ID_Statistiques", No, Keep, Keep, 0},
    {"ID_RecordManage", IfRecordOnRequest, Keep, Keep, 0},
    {"ID_Réindexerledevis", No, Yes, Keep, 0},
    {"ID_Save", Keep, No, Keep, 0},
    {"ID_SommePR ID_SommePRPV ID_SommePV", No, Keep, Keep, 0},
    {"ID_SpecMsWord", Yes, Yes, Keep, 0},
    {"ID_TextSpreadFunctions", No, Yes, Keep, 0},
    {"ID_WorkSheetMsExcel", Yes, No, Keep, 0},
    {"ID_AddBookmark ID_Afficherqu'uneminute ID_Affichertouteslesminutes ID_Bookmark ID_HideNonQtyRows ID_Interligne ID_KeyOne "
     "ID_KeyTwo ID_Masquerledétaildesgroupes ID_Modeligne ID_PresMinutes "
     "ID_RefreshNOM ID_RemoveBookmark ID_RemoveNonValuedRows ID_Reporterlesvaleurs "
     "ID_SelectTheTree",
     No, Keep, Keep, 0},
    {"ID_AlignLeft ID_AlignRight ID_Bold ID_Bordure ID_Center "
     "ID_Couleurdecaractères ID_Font ID_Fusionneretcentrer ID_Italic "
     "ID_Remplissage ID_Size ID_Underline",
     No, Yes, Keep, 0},
    {"ID_Chart ID_InsertCheckBox ID_InsertListBox", No, Yes, Keep, 0},
    {"ID_Collerunposteouunebranche ID_Copierunposteouunebranche "
     "ID_Couperunposteouunebranche ID_Détruireposte ID_Nouveauposte "
     "ID_Nouveausous-poste",
     Yes, No, Keep, 0},
    {"ID_Détruireligne_Minutes ID_Glossaire ID_GroupedStatus "
     "ID_Insérer_minutes_Button ID_InsérerAvant",
     No, Keep, Keep, 0},
    {"ID_FindReplace ID_SpreadsheetGrid", No, Yes, Keep, 0},
    {"ID_Force ID_Total_Unite ID_Variante", No, Keep, Keep, 0},
    {"ID_MarquageauStabilo", No, No, Keep, 0},
    {"ID_Mode", No, No, Keep, 0},
    {"ID_PremiereLigne", No, Keep, Keep, 0},
    {"ID_Protectiondescellules...", No, Keep, Keep, 0},
    {"ID_Reach0 ID_Reach100", No, Keep, Keep, 0},
    {"ID_Zoom...", No, No, Keep, 0},
    {"ID_CreateArray ID_CreateRowText ID_EditArray ID_EditArrayCalc ID_EditRowText "
     "ID_KillArray ID_KillRowText",
     No, Keep, Keep, 0},
    {"ID_DocumentMsWord", Yes, Yes, Keep, 0},
    {"ID_Afficherlagrille", No, Keep, Keep, 0},
    {"ID_Alignement ID_EffacerToutENV ID_Formatnombre ID_InsererCLC ID_KillCLC "
     "ID_Police",
     Keep, Yes, Keep, 0},
    {"ID_Allerà... ID_CopyCell ID_Impressiondestitres ID_PasteCell "
     "ID_Sortiefichier",
     No, Keep, Keep, 0},
    {"ID_Bordereau ID_Fermerdevis ID_Minutes ID_Nomenclatures ID_OPTCalcs "
     "ID_OPTColors ID_OPTData ID_OPTEnv ID_OPTMethod ID_OPTRound ID_OPTTree",
     Keep, Yes, Keep, 0},
    {"ID_CallOffContracts", Yes, Yes, Keep, 0},
    {"ID_Chargerfeuillecomplète ID_ImportEnviron", Keep, Yes, Keep, 0},
    {"ID_Collerunnom... ID_Définirunnom... ID_InsertPageBreak ID_RemovePageBreak "
     "ID_WriteVar",
     Keep, No, Keep, 0},
    {"ID_Colonnesàdonnéesspécifiques ID_Figerlesvolets ID_Libérerlesvolets", No, Keep, Keep, 0},
    {"ID_ConfigEstimate", Keep, No, Keep, 0},
    {"ID_Configurerl'imprimante ID_EffacerTout", No, Keep, Keep, 0},
    {"ID_ContextD ID_ExportArrays ID_Transfer2Detail", No, Keep, Keep, 0},
    {"ID_Copy", No, No, Keep, 192},
    {"ID_Détruire ID_Insérer", No, No, Keep, 0},
    {"ID_Effacer", No, No, Keep, 0},
    {"ID_ExportSchemelect ID_ExportSeeExpert", Keep, No, Keep, 0},
    {"ID_Feuilled'environnement", Keep, Yes, Keep, 0},
    {"ID_Fonctionsdesuivi", No, Keep, Keep, 0},
    {"ID_Gestionnairedeposte", Keep, Yes, Keep, 0},
    {"ID_ImportSchemelect ID_ImportSeeExpert", Keep, No, Keep, 0},
    {"ID_Iteration", No, No, Keep, 0},
    {"ID_OPTSafety ID_OPTUpgrade", Keep, Yes, Keep, 0},
    {"ID_Paste", No, No, Keep, 1566},
    {"ID_Rechercherdesanomalies", No, Keep, Keep, 0},
    {"ID_Reorganiser ID_SAVE_AS", Keep, No, Keep, 0},
    {"ID_Reportersurtoutledevis", No, Keep, Keep, 0},
    {"ID_Réparerundevisouunebase... ID_Trismultiples", Yes, Keep, Keep, 0},
    {"ID_Currency ID_Date ID_Percent ID_Virgule", No, Yes, Keep, 0},
};

// E swaps ID_Fichier for ID_Fichierenvironnement, the reverse of the other three tables, which is
// why each of them names both ids. Formatting and layout tools mostly take UnlessLocked in the
// second cell: with the lock on, ID_Bold still gets Yes first but is off second. ID_Mode has a
// lock condition of its own, and ID_Protectiondescellules... depends on IfSheetWithCells rather
// than on the lock. ID_PremiereLigne is the one row in the four tables whose third cell is not
// Keep, so that state is set here even though its first cell is No. ID_Recopierverslebas,
// ID_Largeurdecolonne and ID_FreezeCalculatedCoefficients have rows only in this table.
constexpr ToolRule kToolSetEnvironment[] = {
    {"ID_Calcul", Yes, Yes, Keep, 0},
    {"ID_ContextLabel", No, Keep, Keep, 0},
    {"ID_DataNoms ID_Donnéesminutes ID_Editionminutes ID_EditionNOM "
     "ID_Fichierminutes ID_HiddenRows ID_PopUpEditArborescence "
     "ID_PopUpEditBordereau ID_PopUpEditCatalog ID_PopUpEditEnvironnement "
     "ID_PopUpEditMinutes ID_PopUpSpecial",
     No, Keep, Keep, 0},
    {"ID_Document ID_Ecran", Yes, Keep, Keep, 0},
    {"ID_Données ID_EditionBDR ID_Organisation", No, Keep, Keep, 0},
    {"ID_DonnéesMDI ID_OutilsMDI", No, Keep, Keep, 0},
    {"ID_Editionenvironnement ID_Fichierenvironnement", Yes, Keep, Keep, 0},
    {"ID_Fichier", No, Keep, Keep, 0},
    {"ID_Format", Yes, UnlessLocked, Keep, 0},
    {"ID_Help", Yes, Keep, Keep, 0},
    {"ID_Options", Yes, Keep, Keep, 0},
    {"ID_Outils", Yes, Keep, Keep, 0},
    {"ID_Situation", IfSituation, Keep, Keep, 0},
    {"ID_AccessData", Keep, Yes, Keep, 0},
    {"ID_Annuler ID_Exportverssystèmedecommande ID_FindCurrentArticle "
     "ID_MailMsWord ID_ReplaceByReference",
     No, Keep, Keep, 0},
    {"ID_Aperçuavantimpression ID_Somme", Yes, Keep, Keep, 0},
    {"ID_ButtonCopy ID_ButtonPaste", Yes, Yes, Keep, 0},
    {"ID_Chargerparamètres ID_Currencies ID_Modificationsautomatiques "
     "ID_Rechercher ID_SPKinds ID_WFKinds",
     Yes, Keep, Keep, 0},
    {"ID_Cut", Yes, Yes, Keep, 1831},
    {"ID_Generateuretats ID_Imprimer", Yes, Yes, Keep, 0},
    {"ID_Gestiondesdevis...", Yes, Keep, Keep, 0},
    {"ID_Miseenpage ID_Zoned'impression", Yes, UnlessLocked, Keep, 0},
    {"ID_Partage ID_Simulation ID_Statistiques", No, Keep, Keep, 0},
    {"ID_RecordManage", IfRecordOnRequest, Keep, Keep, 0},
    {"ID_Réindexerledevis", Yes, Yes, Keep, 0},
    {"ID_Save", Keep, UnlessReadOnly, Keep, 0},
    {"ID_SommePR ID_SommePRPV ID_SommePV", Keep, Yes, Keep, 0},
    {"ID_SpecMsWord", Yes, Yes, Keep, 0},
    {"ID_TextSpreadFunctions", No, Yes, Keep, 0},
    {"ID_WorkSheetMsExcel", Yes, Yes, Keep, 0},
    {"ID_AddBookmark ID_Afficherqu'uneminute ID_Affichertouteslesminutes ID_Bookmark ID_HideNonQtyRows ID_Interligne ID_KeyOne "
     "ID_KeyTwo ID_Masquerledétaildesgroupes ID_Modeligne ID_PresMinutes "
     "ID_RefreshNOM ID_RemoveBookmark ID_RemoveNonValuedRows ID_Reporterlesvaleurs "
     "ID_SelectTheTree",
     No, Keep, Keep, 0},
    {"ID_AlignLeft ID_AlignRight ID_Bold ID_Bordure ID_Center "
     "ID_Couleurdecaractères ID_Font ID_Fusionneretcentrer ID_Italic "
     "ID_Remplissage ID_Size ID_Underline",
     Yes, UnlessLocked, Keep, 0},
    {"ID_Chart ID_InsertCheckBox ID_InsertListBox", Yes, UnlessLocked, Keep, 0},
    {"ID_Collerunposteouunebranche ID_Copierunposteouunebranche "
     "ID_Couperunposteouunebranche ID_Détruireposte ID_Nouveauposte "
     "ID_Nouveausous-poste",
     No, Keep, Keep, 0},
    {"ID_Détruireligne_Minutes ID_Glossaire ID_GroupedStatus "
     "ID_Insérer_minutes_Button ID_InsérerAvant",
     No, Keep, Keep, 0},
    {"ID_FindReplace ID_SpreadsheetGrid", IfSheetWithCells, UnlessLocked, Keep, 0},
    {"ID_Force ID_Total_Unite ID_Variante", No, Keep, Keep, 0},
    {"ID_MarquageauStabilo", No, Yes, Keep, 0},
    {"ID_Mode", Yes, UnlessModeLocked, Keep, 0},
    {"ID_PremiereLigne", No, Keep, IfFullBord, 0},
    {"ID_Protectiondescellules...", Yes, IfSheetWithCells, Keep, 0},
    {"ID_Reach0 ID_Reach100", No, Keep, Keep, 0},
    {"ID_Zoom...", Yes, Yes, Keep, 0},
    {"ID_CreateArray ID_CreateRowText ID_EditArray ID_EditArrayCalc ID_EditRowText "
     "ID_KillArray ID_KillRowText",
     No, Keep, Keep, 0},
    {"ID_DocumentMsWord", Yes, Yes, Keep, 0},
    {"ID_Afficherlagrille", No, Keep, Keep, 0},
    {"ID_Alignement ID_EffacerToutENV ID_Formatnombre ID_InsererCLC ID_KillCLC "
     "ID_Police",
     Keep, UnlessLocked, Keep, 0},
    {"ID_Alignementdespostes ID_Appliquerdespolices ID_Hauteur... ID_Ligne "
     "ID_Policesdespostes",
     No, Keep, Keep, 0},
    {"ID_Allerà... ID_CopyCell ID_Impressiondestitres ID_PasteCell "
     "ID_Sortiefichier",
     No, Keep, Keep, 0},
    {"ID_Bordereau ID_Fermerdevis ID_Minutes ID_Nomenclatures ID_OPTCalcs "
     "ID_OPTColors ID_OPTData ID_OPTEnv ID_OPTMethod ID_OPTRound ID_OPTTree",
     Keep, Yes, Keep, 0},
    {"ID_CallOffContracts", Yes, Yes, Keep, 0},
    {"ID_Chargerfeuillecomplète ID_ImportEnviron", Yes, UnlessLocked, Keep, 0},
    {"ID_Coefficientsbordereau", Keep, No, Keep, 0},
    {"ID_Collerunnom... ID_Définirunnom... ID_InsertPageBreak ID_RemovePageBreak "
     "ID_WriteVar",
     Keep, UnlessLocked, Keep, 0},
    {"ID_Colonnesàdonnéesspécifiques ID_Figerlesvolets ID_Libérerlesvolets", No, Keep, Keep, 0},
    {"ID_Configurerl'imprimante ID_EffacerTout", Yes, Keep, Keep, 0},
    {"ID_Construireunebasemarché", Yes, No, Keep, 0},
    {"ID_ContextD ID_ExportArrays ID_Transfer2Detail", No, Keep, Keep, 0},
    {"ID_Copy", Yes, Yes, Keep, 192},
    {"ID_Détruire ID_Insérer", Yes, UnlessLocked, Keep, 0},
    {"ID_Effacer", Yes, Yes, Keep, 0},
    {"ID_ExportSchemelect ID_ExportSeeExpert", Keep, No, Keep, 0},
    {"ID_Feuilled'environnement", Keep, No, Keep, 0},
    {"ID_Fonctionsdesuivi", Yes, Yes, Keep, 0},
    {"ID_FreezeCalculatedCoefficients", IfAutoCoefficientsMode, Keep, Keep, 0},
    {"ID_FrozenArea ID_TransformTracking", Keep, UnlessSituation, Keep, 0},
    {"ID_Gestionnairedeposte", Keep, Yes, Keep, 0},
    {"ID_Hauteurenviron ID_Largeurdecolonne", Yes, Yes, Keep, 0},
    {"ID_ImportSchemelect ID_ImportSeeExpert", Keep, No, Keep, 0},
    {"ID_Iteration", Yes, UnlessLocked, Keep, 0},
    {"ID_OPTSafety ID_OPTUpgrade", Keep, Yes, Keep, 0},
    {"ID_Paste", Yes, Yes, Keep, 1566},
    {"ID_Rechercherdesanomalies", No, Keep, Keep, 0},
    {"ID_Recopierverslebas", Keep, UnlessRowsInColsShown, Keep, 0},
    {"ID_Reorganiser ID_SAVE_AS", Keep, Yes, Keep, 0},
    {"ID_Reportersurtoutledevis", No, UnlessRowsInColsShown, Keep, 0},
    {"ID_Réparerundevisouunebase... ID_Trismultiples", Yes, Keep, Keep, 0},
    {"ID_TransformEstimate", Keep, IfSituation, Keep, 0},
    {"ID_Currency ID_Date ID_Percent ID_Virgule", Yes, UnlessLocked, Keep, 0},
};

} // namespace

// The span points straight at the constant array, which has static storage, so it stays valid for
// the whole run and a caller may hold on to it without copying or freeing anything. Its length
// comes from the array bound, so a row can be added or removed without a count to update. The
// arrays sit in an unnamed namespace, which makes these accessors the way other source files reach
// them.
std::span<const ToolRule> toolSetNoEstimate() { return kToolSetNoEstimate; }
// The cells come back unresolved, conditions included. This table asks whether the estimate is a
// situation, is read-only, has its record on request and uses bill coefficients, so those answers
// must be current when the rows are applied. ID_Save shows why: its second cell is UnlessReadOnly,
// and an answer left over from a previous estimate would give the tool the wrong state.
std::span<const ToolRule> toolSetTaskManager() { return kToolSetTaskManager; }
// Only two conditions occur in this table, IfSituation on ID_Situation and IfRecordOnRequest on
// ID_RecordManage; every other cell is fixed. ID_Save is a plain No in its second cell even for a
// writable estimate, and the UnlessReadOnly rows in A and E decide it afresh when one of those
// views follows.
std::span<const ToolRule> toolSetReorganise() { return kToolSetReorganise; }
// This table relies on the widest set of conditions, covering the sheet and its locks as well as
// the estimate, so it needs the state of the sheet on display and not just of the estimate. Some
// ids begin with another whole id, as ID_Format does in ID_Formatnombre, ID_Mode in ID_Modeligne
// and ID_Effacer in ID_EffacerTout, so a lookup in any of the tables has to compare complete
// words. The last number is non-zero only for ID_Cut, ID_Copy and ID_Paste and is the same in all
// four tables; a change to one must be made in all four, or the value would depend on the view
// last applied.
std::span<const ToolRule> toolSetEnvironment() { return kToolSetEnvironment; }

} // namespace kz::toolsets
