// The tool sets of the bill (B), minute (M) and nomenclature (N) views as
// tables. Each row gives the state a tool ends in; a Keep cell leaves what the
// previous view, a command or the user left. The rules a table cannot say
// (context label, sums and price mode, grid lines, freeze and row-height
// tools, the nomenclature's key and grouping combos, bands and icon) are in
// view_tool_sets.cpp.

#include "view_tool_sets_tables.h"

namespace kz::toolsets {

namespace {

using enum Cell;

// Runs after SetFormatToolsEnabled has enabled the whole format block, so the No cells for
// ID_Iteration or ID_InsertPageBreak hold only in that order. Some pairs share one condition: with
// quotationFrozenRows at 3, ID_Figerlesvolets is hidden and ID_Libérerlesvolets shown, and at 0
// the reverse. SetRowManual swaps the two ID_Ajustement tools the same way and also enables
// ID_Hauteur.... An EnvirWord of 0xC00 has bit 0x800 and enables ID_Coefficientsbordereau; 0x400
// does not. In the long id strings, keep the blank that ends each literal: adjacent literals are
// joined, and two ids run together would match no tool and be skipped silently.
constexpr ToolRule kToolSetBill[] = {
    {"ID_AccessData ID_Alignement ID_Chargerfeuillecomplète ID_EffacerToutENV "
     "ID_ExportSchemelect ID_ExportSeeExpert ID_Fermerdevis "
     "ID_Feuilled'environnement ID_Formatnombre ID_Gestionnairedeposte "
     "ID_ImportEnviron ID_InsererCLC ID_KillCLC ID_OPTCalcs ID_OPTColors "
     "ID_OPTData ID_OPTEnv ID_OPTMethod ID_OPTRound ID_OPTSafety ID_OPTTree "
     "ID_OPTUpgrade ID_Police ID_Reorganiser ID_SAVE_AS",
     Keep, Yes, Keep, 0},
    {"ID_ButtonCopy ID_ButtonPaste ID_CallOffContracts ID_DocumentMsWord "
     "ID_Imprimer ID_WorkSheetMsExcel",
     Yes, Yes, Keep, 0},
    {"ID_Chart ID_FindReplace ID_InsertCheckBox ID_InsertListBox "
     "ID_SpreadsheetGrid",
     No, Yes, Keep, 0},
    {"ID_Collerunnom... ID_Définirunnom... ID_ImportSeeExpert ID_InsertPageBreak "
     "ID_RemovePageBreak",
     Keep, No, Keep, 0},
    {"ID_Configurerl'imprimante ID_ContextD ID_Gestiondesdevis... "
     "ID_Modificationsautomatiques ID_Options ID_Réparerundevisouunebase... "
     "ID_Trismultiples",
     Yes, Keep, Keep, 0},
    {"ID_DonnéesMDI ID_Editionenvironnement ID_Fichierenvironnement ID_MailMsWord "
     "ID_OutilsMDI ID_Partage ID_PopUpEditArborescence ID_PopUpEditBordereau "
     "ID_PopUpEditCatalog ID_PopUpEditEnvironnement ID_PopUpEditMinutes "
     "ID_PopUpSpecial ID_Simulation ID_Sortiefichier",
     No, Keep, Keep, 0},
    {"ID_Iteration", No, No, Keep, 0},
    {"ID_RecordManage", IfRecordOnRequest, Keep, Keep, 0},
    {"ID_Save", Keep, UnlessReadOnly, Keep, 0},
    {"ID_Situation", IfSituation, Keep, Keep, 0},
    {"ID_Ajustementautomatique", IfRowManual, Keep, Keep, 0},
    {"ID_Ajustementmanuel", UnlessRowManual, Keep, Keep, 0},
    {"ID_Alignementdespostes ID_Appliquerdespolices ID_FormulesSpécifiques "
     "ID_Ligne ID_Policesdespostes ID_Supprimertouteslesoptions...",
     Yes, Keep, Keep, 0},
    {"ID_AlignLeft ID_AlignRight ID_Bordure ID_Center ID_Couleurdecaractères "
     "ID_Currency ID_Date ID_Font ID_Fusionneretcentrer ID_Miseenpage ID_Percent "
     "ID_Remplissage ID_Size ID_Virgule ID_Zoned'impression",
     Yes, Yes, Keep, 0},
    {"ID_Allerà... ID_Aperçuavantimpression ID_Colonnesàdonnéesspécifiques "
     "ID_Données ID_EditionBDR ID_EffacerTout ID_ExportArrays ID_Fichier ID_Force "
     "ID_Impressiondestitres ID_Interligne ID_Organisation ID_Transfer2Detail "
     "ID_Variante",
     Yes, Keep, Keep, 0},
    {"ID_Bordereau", Keep, No, Keep, 0},
    {"ID_Coefficientsbordereau", Keep, IfBillCoefficients, Keep, 0},
    {"ID_Collerunposteouunebranche ID_Copierunposteouunebranche "
     "ID_Couperunposteouunebranche ID_Détruireposte ID_Nouveauposte "
     "ID_Nouveausous-poste",
     Yes, Yes, Keep, 0},
    {"ID_Construireunebasemarché", Yes, Yes, Keep, 0},
    {"ID_Format ID_Zoom...", Yes, Yes, Keep, 0},
    {"ID_Hauteur...", Yes, IfRowManual, Keep, 0},
    {"ID_Marchésaubordereau", Keep, Yes, Keep, 0},
    {"ID_PresMinutes", No, Keep, Keep, 0},
    {"ID_Protectiondescellules...", Yes, Keep, Keep, 0},
    {"ID_WriteVar", Keep, Yes, Keep, 0},
    {"ID_AddBookmark ID_Annuler ID_Bookmark ID_Donnéesminutes "
     "ID_Détruireligne_Minutes ID_Editionminutes ID_Glossaire "
     "ID_Insérer_minutes_Button ID_InsérerAvant ID_RemoveBookmark "
     "ID_ReplaceByReference ID_Somme",
     No, Keep, Keep, 0},
    {"ID_Copy", Yes, Yes, Keep, 192},
    {"ID_CopyCell ID_PasteCell", No, Keep, Keep, 0},
    {"ID_CreateArray ID_CreateRowText ID_EditArray ID_EditRowText ID_KillArray "
     "ID_KillRowText",
     No, Keep, Keep, 0},
    {"ID_EditArrayCalc", No, Keep, Keep, 0},
    {"ID_Afficherqu'uneminute ID_Affichertouteslesminutes", No, Keep, Keep, 0},
    {"ID_HiddenRows", No, Keep, Keep, 0},
    {"ID_HideNonQtyRows", No, Keep, Keep, 0},
    {"ID_ImportSchemelect", Keep, No, Keep, 0},
    {"ID_Masquerledétaildesgroupes", No, Keep, Keep, 0},
    {"ID_Minutes", Keep, Yes, Keep, 0},
    {"ID_Paste", Yes, Yes, Keep, 1566},
    {"ID_PremiereLigne", No, Keep, Keep, 0},
    {"ID_Reportersurtoutledevis", No, Keep, Keep, 0},
    {"ID_SpecMsWord", Yes, Yes, Keep, 0},
    {"ID_TextSpreadFunctions", No, Yes, Keep, 0},
    {"ID_Bold ID_Calcul ID_Détruire ID_Italic ID_MarquageauStabilo ID_Underline", Yes, Yes, Keep, 0},
    {"ID_Chargerparamètres ID_Currencies ID_Outils ID_Rechercherdesanomalies "
     "ID_SPKinds ID_Statistiques ID_Total_Unite ID_WFKinds",
     Yes, Keep, Keep, 0},
    {"ID_DataNoms ID_EditionNOM ID_Exportverssystèmedecommande", No, Keep, Keep, 0},
    {"ID_Document ID_Ecran ID_Help ID_Rechercher", Yes, Keep, Keep, 0},
    {"ID_Effacer ID_Generateuretats ID_Insérer ID_Réindexerledevis", Yes, Yes, Keep, 0},
    {"ID_Fonctionsdesuivi", Yes, Yes, Keep, 0},
    {"ID_FrozenArea ID_TransformTracking", Keep, UnlessSituation, Keep, 0},
    {"ID_GroupedStatus", No, Keep, Keep, 0},
    {"ID_KeyOne ID_KeyTwo", No, Keep, Keep, 0},
    {"ID_Mode", Yes, No, Keep, 0},
    {"ID_Modeligne", No, Keep, Keep, 0},
    {"ID_Nomenclatures", Keep, Yes, Keep, 0},
    {"ID_Reach0 ID_Reach100", IfSituation, Keep, Keep, 0},
    {"ID_RefreshNOM ID_Reporterlesvaleurs", No, Keep, Keep, 0},
    {"ID_RemoveNonValuedRows", No, Keep, Keep, 0},
    {"ID_SelectTheTree", No, Keep, Keep, 0},
    {"ID_SommePR ID_SommePRPV ID_SommePV", Keep, Yes, Keep, 0},
    {"ID_TransformEstimate", Keep, IfSituation, Keep, 0},
    {"ID_Afficherlagrille", Yes, Keep, Keep, 0},
    {"ID_Cut", Yes, Yes, Keep, 1831},
    {"ID_Fichierminutes ID_FindCurrentArticle", No, Keep, Keep, 0},
    {"ID_Figerlesvolets", UnlessQuotationFrozen, Keep, Keep, 0},
    {"ID_Hauteurenviron", No, Yes, Keep, 0},
    {"ID_Largeurdecolonne", Yes, Yes, Keep, 0},
    {"ID_Libérerlesvolets", IfQuotationFrozen, Keep, Keep, 0},
};

// With OnlyOneMinute on, ID_Afficherqu'uneminute ends checked and disabled and
// ID_Affichertouteslesminutes unchecked and enabled; off, the reverse, so only the choice not in
// force can be clicked. Copy, Cut and Paste take captions 196, 1833 and 1567 here against 192,
// 1831 and 1566 in the other two tables; captions persist between views, so each table must state
// its own. ID_SpecMsWord is hidden but its check is kept, and the WordControl band reads that
// check after the table, so the band can show while its tool does not. The sum tools keep their
// visibility because UpdatePriceModeTools, called by minuteRules, decides it afterwards.
constexpr ToolRule kToolSetMinutes[] = {
    {"ID_AccessData ID_Alignement ID_Chargerfeuillecomplète ID_EffacerToutENV "
     "ID_ExportSchemelect ID_ExportSeeExpert ID_Fermerdevis "
     "ID_Feuilled'environnement ID_Formatnombre ID_Gestionnairedeposte "
     "ID_ImportEnviron ID_InsererCLC ID_KillCLC ID_OPTCalcs ID_OPTColors "
     "ID_OPTData ID_OPTEnv ID_OPTMethod ID_OPTRound ID_OPTSafety ID_OPTTree "
     "ID_OPTUpgrade ID_Police ID_Reorganiser ID_SAVE_AS",
     Keep, Yes, Keep, 0},
    {"ID_ButtonCopy ID_ButtonPaste ID_CallOffContracts ID_DocumentMsWord "
     "ID_Imprimer ID_WorkSheetMsExcel",
     Yes, Yes, Keep, 0},
    {"ID_Chart ID_FindReplace ID_InsertCheckBox ID_InsertListBox "
     "ID_SpreadsheetGrid",
     No, Yes, Keep, 0},
    {"ID_Collerunnom... ID_Définirunnom... ID_ImportSeeExpert ID_InsertPageBreak "
     "ID_RemovePageBreak",
     Keep, No, Keep, 0},
    {"ID_Configurerl'imprimante ID_ContextD ID_Gestiondesdevis... "
     "ID_Modificationsautomatiques ID_Options ID_Réparerundevisouunebase... "
     "ID_Trismultiples",
     Yes, Keep, Keep, 0},
    {"ID_DonnéesMDI ID_Editionenvironnement ID_Fichierenvironnement ID_MailMsWord "
     "ID_OutilsMDI ID_Partage ID_PopUpEditArborescence ID_PopUpEditBordereau "
     "ID_PopUpEditCatalog ID_PopUpEditEnvironnement ID_PopUpEditMinutes "
     "ID_PopUpSpecial ID_Simulation ID_Sortiefichier",
     No, Keep, Keep, 0},
    {"ID_Iteration", No, No, Keep, 0},
    {"ID_RecordManage", IfRecordOnRequest, Keep, Keep, 0},
    {"ID_Save", Keep, UnlessReadOnly, Keep, 0},
    {"ID_Situation", IfSituation, Keep, Keep, 0},
    {"ID_AlignLeft ID_AlignRight ID_Bordure ID_Center ID_Couleurdecaractères "
     "ID_Currency ID_Date ID_Font ID_Fusionneretcentrer ID_Miseenpage ID_Percent "
     "ID_Remplissage ID_Size ID_Virgule ID_Zoned'impression",
     No, Yes, Keep, 0},
    {"ID_Allerà... ID_Aperçuavantimpression ID_Colonnesàdonnéesspécifiques "
     "ID_Données ID_EditionBDR ID_EffacerTout ID_ExportArrays ID_Fichier ID_Force "
     "ID_Impressiondestitres ID_Interligne ID_Organisation ID_Transfer2Detail "
     "ID_Variante",
     No, Keep, Keep, 0},
    {"ID_Bordereau", Keep, Yes, Keep, 0},
    {"ID_Coefficientsbordereau", Keep, No, Keep, 0},
    {"ID_Collerunposteouunebranche ID_Copierunposteouunebranche "
     "ID_Couperunposteouunebranche ID_Détruireposte ID_Nouveauposte "
     "ID_Nouveausous-poste",
     No, Keep, Keep, 0},
    {"ID_Construireunebasemarché", Yes, No, Keep, 0},
    {"ID_Format ID_Zoom...", No, No, Keep, 0},
    {"ID_PresMinutes", Yes, Keep, Keep, 0},
    {"ID_Protectiondescellules...", No, Keep, Keep, 0},
    {"ID_WriteVar", Keep, No, Keep, 0},
    {"ID_AddBookmark ID_Annuler ID_Bookmark ID_Donnéesminutes "
     "ID_Détruireligne_Minutes ID_Editionminutes ID_Glossaire "
     "ID_Insérer_minutes_Button ID_InsérerAvant ID_RemoveBookmark "
     "ID_ReplaceByReference ID_Somme",
     Yes, Keep, Keep, 0},
    {"ID_Copy", Yes, Yes, Keep, 196},
    {"ID_CopyCell ID_PasteCell", Yes, Yes, Keep, 0},
    {"ID_CreateArray ID_CreateRowText ID_EditArray ID_EditRowText ID_KillArray "
     "ID_KillRowText",
     Yes, No, Keep, 0},
    {"ID_EditArrayCalc", No, No, Keep, 0},
    {"ID_Afficherqu'uneminute", Yes, UnlessOnlyOneMinute, IfOnlyOneMinute, 0},
    {"ID_Affichertouteslesminutes", Yes, IfOnlyOneMinute, UnlessOnlyOneMinute, 0},
    {"ID_Grouperàl'impression ID_Sépareràl'impression", Yes, Keep, Keep, 0},
    {"ID_HiddenRows", IfHideNonQtyRows, Keep, Keep, 0},
    {"ID_HideNonQtyRows", Yes, Keep, IfHideNonQtyRows, 0},
    {"ID_ImportSchemelect", Keep, Yes, Keep, 0},
    {"ID_Masquerledétaildesgroupes", Yes, Keep, IfRowsGrouped, 0},
    {"ID_Minutes", Keep, No, Keep, 0},
    {"ID_Paste", Yes, Yes, Keep, 1567},
    {"ID_PremiereLigne", Yes, Keep, IfFullBord, 0},
    {"ID_Recopierverslebas", Keep, UnlessRowsInColsShown, Keep, 0},
    {"ID_Reportersurtoutledevis", Yes, UnlessRowsInColsShown, Keep, 0},
    {"ID_SpecMsWord", No, Yes, Keep, 0},
    {"ID_TextSpreadFunctions", Yes, Yes, Keep, 0},
    {"ID_Bold ID_Calcul ID_Détruire ID_Italic ID_MarquageauStabilo ID_Underline", Yes, Yes, Keep, 0},
    {"ID_Chargerparamètres ID_Currencies ID_Outils ID_Rechercherdesanomalies "
     "ID_SPKinds ID_Statistiques ID_Total_Unite ID_WFKinds",
     Yes, Keep, Keep, 0},
    {"ID_DataNoms ID_EditionNOM ID_Exportverssystèmedecommande", No, Keep, Keep, 0},
    {"ID_Document ID_Ecran ID_Help ID_Rechercher", Yes, Keep, Keep, 0},
    {"ID_Effacer ID_Generateuretats ID_Insérer ID_Réindexerledevis", Yes, Yes, Keep, 0},
    {"ID_Fonctionsdesuivi", Yes, Yes, Keep, 0},
    {"ID_FrozenArea ID_TransformTracking", Keep, UnlessSituation, Keep, 0},
    {"ID_GroupedStatus", No, Keep, Keep, 0},
    {"ID_KeyOne ID_KeyTwo", No, Keep, Keep, 0},
    {"ID_Mode", Yes, No, Keep, 0},
    {"ID_Modeligne", No, Keep, Keep, 0},
    {"ID_Nomenclatures", Keep, Yes, Keep, 0},
    {"ID_Reach0 ID_Reach100", IfSituation, Keep, Keep, 0},
    {"ID_RefreshNOM ID_Reporterlesvaleurs", No, Keep, Keep, 0},
    {"ID_RemoveNonValuedRows", No, Keep, Keep, 0},
    {"ID_SelectTheTree", No, Keep, Keep, 0},
    {"ID_SommePR ID_SommePRPV ID_SommePV", Keep, Yes, Keep, 0},
    {"ID_TransformEstimate", Keep, IfSituation, Keep, 0},
    {"ID_Afficherlagrille", Yes, Keep, Keep, 0},
    {"ID_Cut", Yes, Yes, Keep, 1833},
    {"ID_Fichierminutes ID_FindCurrentArticle", Yes, Keep, Keep, 0},
    {"ID_Figerlesvolets", UnlessMinuteFrozen, Keep, Keep, 0},
    {"ID_Hauteurenviron", Keep, Yes, Keep, 0},
    {"ID_Largeurdecolonne", Keep, Yes, Keep, 0},
    {"ID_Libérerlesvolets", IfMinuteFrozen, Keep, Keep, 0},
};

// The sum tools and ID_Mode are hidden outright because nomenclatureRules, unlike the rules of the
// other two views, does not call UpdatePriceModeTools, which would show some of them again. With
// NomRowMode on, ID_Modeligne ends checked and ID_GroupedStatus disabled; applyGroupingRule then
// sets NomGroupTheRows to 0, so a stored 2 becomes 0 and the combo shows entry 0. Both freeze
// tools are hidden whatever the grids hold. Tools named only by the other tables, such as
// ID_Hauteur... or ID_Recopierverslebas, keep the state they had on arrival. ID_Insérer belongs to
// the format block enabled beforehand, and its No cell here disables it again.
constexpr ToolRule kToolSetNomenclature[] = {
    {"ID_AccessData ID_Alignement ID_Chargerfeuillecomplète ID_EffacerToutENV "
     "ID_ExportSchemelect ID_ExportSeeExpert ID_Fermerdevis "
     "ID_Feuilled'environnement ID_Formatnombre ID_Gestionnairedeposte "
     "ID_ImportEnviron ID_InsererCLC ID_KillCLC ID_OPTCalcs ID_OPTColors "
     "ID_OPTData ID_OPTEnv ID_OPTMethod ID_OPTRound ID_OPTSafety ID_OPTTree "
     "ID_OPTUpgrade ID_Police ID_Reorganiser ID_SAVE_AS",
     Keep, Yes, Keep, 0},
    {"ID_ButtonCopy ID_ButtonPaste ID_CallOffContracts ID_DocumentMsWord "
     "ID_Imprimer ID_WorkSheetMsExcel",
     Yes, Yes, Keep, 0},
    {"ID_Chart ID_FindReplace ID_InsertCheckBox ID_InsertListBox "
     "ID_SpreadsheetGrid",
     No, Yes, Keep, 0},
    {"ID_Collerunnom... ID_Définirunnom... ID_ImportSeeExpert ID_InsertPageBreak "
     "ID_RemovePageBreak",
     Keep, No, Keep, 0},
    {"ID_Configurerl'imprimante ID_ContextD ID_Gestiondesdevis... "
     "ID_Modificationsautomatiques ID_Options ID_Réparerundevisouunebase... "
     "ID_Trismultiples",
     Yes, Keep, Keep, 0},
    {"ID_DonnéesMDI ID_Editionenvironnement ID_Fichierenvironnement ID_MailMsWord "
     "ID_OutilsMDI ID_Partage ID_PopUpEditArborescence ID_PopUpEditBordereau "
     "ID_PopUpEditCatalog ID_PopUpEditEnvironnement ID_PopUpEditMinutes "
     "ID_PopUpSpecial ID_Simulation ID_Sortiefichier",
     No, Keep, Keep, 0},
    {"ID_Iteration", No, No, Keep, 0},
    {"ID_RecordManage", IfRecordOnRequest, Keep, Keep, 0},
    {"ID_Save", Keep, UnlessReadOnly, Keep, 0},
    {"ID_Situation", IfSituation, Keep, Keep, 0},
    {"ID_AlignLeft ID_AlignRight ID_Bordure ID_Center ID_Couleurdecaractères "
     "ID_Currency ID_Date ID_Font ID_Fusionneretcentrer ID_Miseenpage ID_Percent "
     "ID_Remplissage ID_Size ID_Virgule ID_Zoned'impression",
     No, Yes, Keep, 0},
    {"ID_Allerà... ID_Aperçuavantimpression ID_Colonnesàdonnéesspécifiques "
     "ID_Données ID_EditionBDR ID_EffacerTout ID_ExportArrays ID_Fichier ID_Force "
     "ID_Impressiondestitres ID_Interligne ID_Organisation ID_Transfer2Detail "
     "ID_Variante",
     No, Keep, Keep, 0},
    {"ID_Bordereau", Keep, Yes, Keep, 0},
    {"ID_Coefficientsbordereau", Keep, No, Keep, 0},
    {"ID_Collerunposteouunebranche ID_Copierunposteouunebranche "
     "ID_Couperunposteouunebranche ID_Détruireposte ID_Nouveauposte "
     "ID_Nouveausous-poste",
     No, Keep, Keep, 0},
    {"ID_Construireunebasemarché", Yes, No, Keep, 0},
    {"ID_Format ID_Zoom...", No, No, Keep, 0},
    {"ID_PresMinutes", Yes, Keep, Keep, 0},
    {"ID_Protectiondescellules...", No, Keep, Keep, 0},
    {"ID_WriteVar", Keep, No, Keep, 0},
    {"ID_AddBookmark ID_Annuler ID_Bookmark ID_Donnéesminutes "
     "ID_Détruireligne_Minutes ID_Editionminutes ID_Glossaire "
     "ID_Insérer_minutes_Button ID_InsérerAvant ID_RemoveBookmark "
     "ID_ReplaceByReference ID_Somme",
     No, Keep, Keep, 0},
    {"ID_Copy", Yes, Yes, Keep, 192},
    {"ID_CopyCell ID_PasteCell", No, Keep, Keep, 0},
    {"ID_CreateArray ID_CreateRowText ID_EditArray ID_EditRowText ID_KillArray "
     "ID_KillRowText",
     No, Keep, Keep, 0},
    {"ID_EditArrayCalc", No, Keep, Keep, 0},
    {"ID_Afficherqu'uneminute ID_Affichertouteslesminutes", No, Keep, Keep, 0},
    {"ID_HiddenRows", No, Keep, Keep, 0},
    {"ID_HideNonQtyRows", No, Keep, Keep, 0},
    {"ID_ImportSchemelect", Keep, No, Keep, 0},
    {"ID_Masquerledétaildesgroupes", No, Keep, Keep, 0},
    {"ID_Minutes", Keep, Yes, Keep, 0},
    {"ID_Paste", Yes, Yes, Keep, 1566},
    {"ID_PremiereLigne", No, Keep, Keep, 0},
    {"ID_Reportersurtoutledevis", No, Keep, Keep, 0},
    {"ID_SpecMsWord", Yes, Yes, Keep, 0},
    {"ID_TextSpreadFunctions", No, Yes, Keep, 0},
    {"ID_Bold ID_Calcul ID_Détruire ID_Italic ID_MarquageauStabilo ID_Underline", No, Yes, Keep, 0},
    {"ID_Chargerparamètres ID_Currencies ID_Outils ID_Rechercherdesanomalies "
     "ID_SPKinds ID_Statistiques ID_Total_Unite ID_WFKinds",
     No, Keep, Keep, 0},
    {"ID_DataNoms ID_EditionNOM ID_Exportverssystèmedecommande", Yes, Yes, Keep, 0},
    {"ID_Document ID_Ecran ID_Help ID_Rechercher", Yes, Yes, Keep, 0},
    {"ID_Effacer ID_Generateuretats ID_Insérer ID_Réindexerledevis", No, No, Keep, 0},
    {"ID_Fonctionsdesuivi", No, Keep, Keep, 0},
    {"ID_GroupedStatus", Yes, UnlessNomRowMode, Keep, 0},
    {"ID_KeyOne ID_KeyTwo", Yes, Yes, Keep, 0},
    {"ID_KillMsWord ID_NouveauDevis ID_Open... ID_OpenAndFillWord ID_RefreshMsWord", Keep, Yes, Keep, 0},
    {"ID_Mode", No, No, Keep, 0},
    {"ID_Modeligne", Yes, Keep, IfNomRowMode, 0},
    {"ID_Nomenclatures", Keep, No, Keep, 0},
    {"ID_Reach0 ID_Reach100", No, Keep, Keep, 0},
    {"ID_RefreshNOM ID_Reporterlesvaleurs", Yes, Keep, Keep, 0},
    {"ID_RemoveNonValuedRows", Yes, Keep, IfNomHideNVRows, 0},
    {"ID_SelectTheTree", Yes, Keep, Keep, 0},
    {"ID_SommePR ID_SommePRPV ID_SommePV", No, Keep, Keep, 0},
    {"ID_Afficherlagrille", Yes, Keep, Keep, 0},
    {"ID_Cut", No, No, Keep, 1831},
    {"ID_Fichierminutes ID_FindCurrentArticle", Yes, Yes, Keep, 0},
    {"ID_Figerlesvolets", No, Keep, Keep, 0},
    {"ID_Libérerlesvolets", No, Keep, Keep, 0},
};

} // namespace

// The arrays have internal linkage, so these functions are the way view_tool_sets.cpp reaches
// them: kViewToolSets stores their addresses and runToolSet calls the one for the view. A Yes in
// an enabled cell is not the last word, since ApplyViewToolSet afterwards disables any tool other
// than a combo whose dispatch row has no action in the view. ID_Bordereau is disabled in this
// table and enabled in the other two, as ID_Minutes and ID_Nomenclatures are in theirs.
std::span<const ToolRule> toolSetBill() { return kToolSetBill; }
// The span takes its length from the array type, so a row added to the table is applied without a
// count to update elsewhere. It copies no rows, and it stays valid after the return because a
// namespace-scope array lives as long as the program.
std::span<const ToolRule> toolSetMinutes() { return kToolSetMinutes; }
// The signature must stay that of the table member of ViewToolSet, a function without parameters
// returning a span of const rows. The const matters because the same rows serve every run of the
// set: what changes from run to run is in ToolSetInputs, where the key and grouping rules write
// their corrections, never in the table.
std::span<const ToolRule> toolSetNomenclature() { return kToolSetNomenclature; }

} // namespace kz::toolsets
