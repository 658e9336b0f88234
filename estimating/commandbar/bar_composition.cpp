/*
 * Holds the design of the command bar as constant tables and builds a bar from them. One table
 * defines the tools, and the others list tool ids by name, as bands or as menus. ComposeCommandBar
 * adds the tools first, then fills the menus, then the bands, because a menu is itself a tool that
 * must exist before it can receive entries. The accessors give the same tables to other code
 * without copying them. The tables are joined by id text alone, so an id must be spelled
 * identically wherever it appears.
 */
#include "bar_composition.h"

namespace kz {

namespace {

using bar::ToolKind;

// Holds a place in a list like any other entry but matches no tool id.
constexpr const char kSeparator[] = "";
// The band shown as the window's menu bar.
constexpr const char kMenuBarBand[] = "Menu";

// The tools collection, sorted by id (byte order of the UTF-8 text).
constexpr ToolDefinition kTools[] = {
    {"ID_AccessData", ToolKind::Button, nullptr},
    {"ID_Actualiserarticle(s)enbase", ToolKind::Button, nullptr},
    {"ID_Actualisertoutledevis", ToolKind::Button, nullptr},
    {"ID_AddBookmark", ToolKind::Button, nullptr},
    {"ID_AdressesWeb", ToolKind::Button, nullptr},
    {"ID_Afficherlagrille", ToolKind::StateButton, nullptr},
    {"ID_Afficherqu'uneminute", ToolKind::StateButton, nullptr},
    {"ID_Affichertouteslesminutes", ToolKind::StateButton, nullptr},
    {"ID_Aide", ToolKind::Button, nullptr},
    {"ID_Ajustementautomatique", ToolKind::Button, nullptr},
    {"ID_Ajustementmanuel", ToolKind::Button, nullptr},
    {"ID_AlignLeft", ToolKind::StateButton, nullptr},
    {"ID_AlignRight", ToolKind::StateButton, nullptr},
    {"ID_Alignement", ToolKind::Button, nullptr},
    {"ID_Alignementdespostes", ToolKind::Menu, "Alignement des postes"},
    {"ID_Alignementdessoustotaux", ToolKind::Button, nullptr},
    {"ID_Alignementdutotalgénéral", ToolKind::Button, nullptr},
    {"ID_Allerà...", ToolKind::Button, nullptr},
    {"ID_Annuler", ToolKind::Button, nullptr},
    {"ID_Aperçuavantimpression", ToolKind::Button, nullptr},
    {"ID_Appliquerdespolices", ToolKind::Button, nullptr},
    {"ID_Aproposde", ToolKind::Button, nullptr},
    {"ID_Arbredespostes+minutes", ToolKind::Button, nullptr},
    {"ID_BasesBatiprix", ToolKind::Button, nullptr},
    {"ID_Bleu", ToolKind::Button, nullptr},
    {"ID_Bold", ToolKind::StateButton, nullptr},
    {"ID_Bookmark", ToolKind::Combo, nullptr},
    {"ID_Bordereau", ToolKind::Button, nullptr},
    {"ID_Bordure", ToolKind::Button, nullptr},
    {"ID_BuildConversion", ToolKind::Button, nullptr},
    {"ID_ButtonCopy", ToolKind::Button, nullptr},
    {"ID_ButtonPaste", ToolKind::Button, nullptr},
    {"ID_Calcul", ToolKind::Menu, "&Calcul"},
    {"ID_Calculétendu", ToolKind::Button, nullptr},
    {"ID_CallOffContracts", ToolKind::Button, nullptr},
    {"ID_Cascade", ToolKind::Button, nullptr},
    {"ID_Center", ToolKind::StateButton, nullptr},
    {"ID_Chargerfeuillecomplète", ToolKind::Button, nullptr},
    {"ID_Chargerparamètres", ToolKind::Button, nullptr},
    {"ID_Chart", ToolKind::Button, nullptr},
    {"ID_Coefficientsbordereau", ToolKind::Button, nullptr},
    {"ID_Collerunnom...", ToolKind::Button, nullptr},
    {"ID_Collerunposteouunebranche", ToolKind::Button, nullptr},
    {"ID_Colonnesàdonnéesspécifiques", ToolKind::Button, nullptr},
    {"ID_Commanderuneprestation", ToolKind::Button, nullptr},
    {"ID_Compresserundevis", ToolKind::Button, nullptr},
    {"ID_ConfigEstimate", ToolKind::Button, nullptr},
    {"ID_Configurerl'imprimante", ToolKind::Button, nullptr},
    {"ID_Construireunebasemarché", ToolKind::Button, nullptr},
    {"ID_ContextD", ToolKind::Button, nullptr},
    {"ID_ContextLabel", ToolKind::Label, "CONTEXTE"},
    {"ID_Conversionenbased'articles", ToolKind::Button, nullptr},
    {"ID_ConvertFrame", ToolKind::Button, nullptr},
    {"ID_Copierunposteouunebranche", ToolKind::Button, nullptr},
    {"ID_Copy", ToolKind::Button, nullptr},
    {"ID_CopyCell", ToolKind::Button, nullptr},
    {"ID_Couleurdecaractères", ToolKind::Button, nullptr},
    {"ID_Couperunposteouunebranche", ToolKind::Button, nullptr},
    {"ID_CreateArray", ToolKind::Button, nullptr},
    {"ID_CreateAutoLinks", ToolKind::Button, nullptr},
    {"ID_CreateRowText", ToolKind::Button, nullptr},
    {"ID_Currencies", ToolKind::Button, nullptr},
    {"ID_Currency", ToolKind::Button, nullptr},
    {"ID_Cut", ToolKind::Button, nullptr},
    {"ID_Danslebordereau", ToolKind::Button, nullptr},
    {"ID_Danslesminutes", ToolKind::Button, nullptr},
    {"ID_DataNoms", ToolKind::Menu, "&Données"},
    {"ID_Date", ToolKind::Button, nullptr},
    {"ID_Dimensionsdelafeuille...", ToolKind::Button, nullptr},
    {"ID_Document", ToolKind::Menu, "Doc&ument"},
    {"ID_DocumentMsWord", ToolKind::Button, nullptr},
    {"ID_Données", ToolKind::Menu, "&Données"},
    {"ID_DonnéesMDI", ToolKind::Menu, "&Données"},
    {"ID_Donnéesminutes", ToolKind::Menu, "&Données"},
    {"ID_Décompresserundevis", ToolKind::Button, nullptr},
    {"ID_Définirunnom...", ToolKind::Button, nullptr},
    {"ID_Détruire", ToolKind::Button, nullptr},
    {"ID_Détruirecolonne", ToolKind::Button, nullptr},
    {"ID_Détruireligne_Minutes", ToolKind::Button, nullptr},
    {"ID_Détruireposte", ToolKind::Button, nullptr},
    {"ID_Développertouteslesbranches", ToolKind::Button, nullptr},
    {"ID_Ecran", ToolKind::Menu, "Fe&nêtre"},
    {"ID_EditArray", ToolKind::Button, nullptr},
    {"ID_EditArrayCalc", ToolKind::Button, nullptr},
    {"ID_EditRowText", ToolKind::Button, nullptr},
    {"ID_Editerletexte", ToolKind::Button, nullptr},
    {"ID_EditionBDR", ToolKind::Menu, "&Edition"},
    {"ID_EditionNOM", ToolKind::Menu, "&Edition"},
    {"ID_Editionenvironnement", ToolKind::Menu, "&Edition"},
    {"ID_Editionminutes", ToolKind::Menu, "&Edition"},
    {"ID_Effacer", ToolKind::Button, nullptr},
    {"ID_EffacerTout", ToolKind::Button, nullptr},
    {"ID_EffacerToutENV", ToolKind::Button, nullptr},
    {"ID_Effacerlagrille", ToolKind::Button, nullptr},
    {"ID_Enregistrerarticle(s)senbase", ToolKind::Button, nullptr},
    {"ID_Enregistrerungroupe", ToolKind::Button, nullptr},
    {"ID_EnterpriseEdition", ToolKind::Button, nullptr},
    {"ID_ExportArrays", ToolKind::Button, nullptr},
    {"ID_ExportSchemelect", ToolKind::Button, nullptr},
    {"ID_ExportSeeExpert", ToolKind::Button, nullptr},
    {"ID_Exporterscribe", ToolKind::Button, nullptr},
    {"ID_ExportsSuivi", ToolKind::Button, nullptr},
    {"ID_Exportverssystèmedecommande", ToolKind::Button, nullptr},
    {"ID_FTZTools", ToolKind::Menu, "Outils &FTZ"},
    {"ID_Fermerdevis", ToolKind::Button, nullptr},
    {"ID_Feuilled'environnement", ToolKind::Button, nullptr},
    {"ID_Fichier", ToolKind::Menu, "&Fichier"},
    {"ID_Fichierenvironnement", ToolKind::Menu, "&Fichier"},
    {"ID_Fichierminutes", ToolKind::Menu, "&Fichier"},
    {"ID_Figerlesvolets", ToolKind::Button, nullptr},
    {"ID_FindCurrentArticle", ToolKind::Button, nullptr},
    {"ID_FindReplace", ToolKind::Button, nullptr},
    {"ID_Fonctionsdesuivi", ToolKind::Menu, "Fonctions de suivi de chantier"},
    {"ID_Font", ToolKind::Combo, nullptr},
    {"ID_Force", ToolKind::StateButton, nullptr},
    {"ID_Format", ToolKind::Menu, "Fo&rmat"},
    {"ID_Formatnombre", ToolKind::Button, nullptr},
    {"ID_FormulesSpécifiques", ToolKind::Button, nullptr},
    {"ID_FreezeCalculatedCoefficients", ToolKind::Button, nullptr},
    {"ID_FrozenArea", ToolKind::Button, nullptr},
    {"ID_Fusionneretcentrer", ToolKind::StateButton, nullptr},
    {"ID_Generateuretats", ToolKind::Button, nullptr},
    {"ID_GestionRemises", ToolKind::Button, nullptr},
    {"ID_Gestiondesdevis...", ToolKind::Button, nullptr},
    {"ID_Gestionnairedeposte", ToolKind::Button, nullptr},
    {"ID_Glossaire", ToolKind::Button, nullptr},
    {"ID_GommeStabilo", ToolKind::Button, nullptr},
    {"ID_Graphiqueétendu", ToolKind::Button, nullptr},
    {"ID_GroupedStatus", ToolKind::Combo, nullptr},
    {"ID_Grouperàl'impression", ToolKind::Button, nullptr},
    {"ID_Générerbasespécifique", ToolKind::Button, nullptr},
    {"ID_Hauteur...", ToolKind::Button, nullptr},
    {"ID_Hauteurenviron", ToolKind::Button, nullptr},
    {"ID_Help", ToolKind::Menu, "&?"},
    {"ID_HiddenRows", ToolKind::Label, "LIGNES MASQUEES"},
    {"ID_HideNonQtyRows", ToolKind::StateButton, nullptr},
    {"ID_Horizontal", ToolKind::Button, nullptr},
    {"ID_IGETools", ToolKind::Menu, "Outils &IGE"},
    {"ID_ImportAnXLFile", ToolKind::Button, nullptr},
    {"ID_ImportCSV", ToolKind::Button, nullptr},
    {"ID_ImportEnviron", ToolKind::Button, nullptr},
    {"ID_ImportSchemelect", ToolKind::Button, nullptr},
    {"ID_ImportSeeExpert", ToolKind::Button, nullptr},
    {"ID_Importerscribe", ToolKind::Button, nullptr},
    {"ID_Impressiondestitres", ToolKind::Button, nullptr},
    {"ID_Imprimer", ToolKind::Button, nullptr},
    {"ID_InsererCLC", ToolKind::Button, nullptr},
    {"ID_InsertCheckBox", ToolKind::Button, nullptr},
    {"ID_InsertListBox", ToolKind::Button, nullptr},
    {"ID_InsertPageBreak", ToolKind::Button, nullptr},
    {"ID_InsertXLArticles", ToolKind::Button, nullptr},
    {"ID_Insérer", ToolKind::Button, nullptr},
    {"ID_InsérerAvant", ToolKind::Button, nullptr},
    {"ID_Insérer_minutes_Button", ToolKind::Button, nullptr},
    {"ID_Insérercolonne", ToolKind::Button, nullptr},
    {"ID_Interligne", ToolKind::Button, nullptr},
    {"ID_Italic", ToolKind::StateButton, nullptr},
    {"ID_Iteration", ToolKind::Button, nullptr},
    {"ID_Jaune", ToolKind::Button, nullptr},
    {"ID_KeyOne", ToolKind::Combo, nullptr},
    {"ID_KeyTwo", ToolKind::Combo, nullptr},
    {"ID_KillArray", ToolKind::Button, nullptr},
    {"ID_KillCLC", ToolKind::Button, nullptr},
    {"ID_KillDvOrBs", ToolKind::Button, nullptr},
    {"ID_KillMsWord", ToolKind::Button, nullptr},
    {"ID_KillRowText", ToolKind::Button, nullptr},
    {"ID_Largeurdecolonne", ToolKind::Button, nullptr},
    {"ID_Libérerlesvolets", ToolKind::Button, nullptr},
    {"ID_Ligne", ToolKind::Menu, "&Hauteur de ligne"},
    {"ID_LinkThisTask", ToolKind::Button, nullptr},
    {"ID_MailMsWord", ToolKind::Button, nullptr},
    {"ID_MaintTools", ToolKind::Button, nullptr},
    {"ID_Marchésaubordereau", ToolKind::Button, nullptr},
    {"ID_MarquageauStabilo", ToolKind::StateButton, nullptr},
    {"ID_Masquerledétaildesgroupes", ToolKind::StateButton, nullptr},
    {"ID_Mauve", ToolKind::Button, nullptr},
    {"ID_MenuBase", ToolKind::Menu, "Conversion en bases d'articles"},
    {"ID_Mettreàjourligne(s)", ToolKind::Button, nullptr},
    {"ID_Minutes", ToolKind::Button, nullptr},
    {"ID_MiseAjourWEB...", ToolKind::Button, nullptr},
    {"ID_Miseenpage", ToolKind::Button, nullptr},
    {"ID_Mode", ToolKind::Combo, nullptr},
    {"ID_Modeligne", ToolKind::StateButton, nullptr},
    {"ID_Modificationsautomatiques", ToolKind::Button, nullptr},
    {"ID_NewQuotationParms", ToolKind::Button, nullptr},
    {"ID_Nomenclatures", ToolKind::Button, nullptr},
    {"ID_NouveauDevis", ToolKind::Button, nullptr},
    {"ID_Nouveauposte", ToolKind::Button, nullptr},
    {"ID_Nouveausous-poste", ToolKind::Button, nullptr},
    {"ID_OPTCalcs", ToolKind::Button, nullptr},
    {"ID_OPTColors", ToolKind::Button, nullptr},
    {"ID_OPTData", ToolKind::Button, nullptr},
    {"ID_OPTDirectory", ToolKind::Button, nullptr},
    {"ID_OPTEnv", ToolKind::Button, nullptr},
    {"ID_OPTMethod", ToolKind::Button, nullptr},
    {"ID_OPTRound", ToolKind::Button, nullptr},
    {"ID_OPTSafety", ToolKind::Button, nullptr},
    {"ID_OPTTree", ToolKind::Button, nullptr},
    {"ID_OPTUpgrade", ToolKind::Button, nullptr},
    {"ID_Open...", ToolKind::Button, nullptr},
    {"ID_OpenAndFillWord", ToolKind::Button, nullptr},
    {"ID_Optimiserledeviscourant", ToolKind::Button, nullptr},
    {"ID_Optimiserundevisouunebase...", ToolKind::Button, nullptr},
    {"ID_Options", ToolKind::Menu, "O&ptions"},
    {"ID_Orange", ToolKind::Button, nullptr},
    {"ID_Organisation", ToolKind::Menu, "&Organisation"},
    {"ID_Outils", ToolKind::Menu, "O&utils"},
    {"ID_OutilsMDI", ToolKind::Menu, "O&utils"},
    {"ID_Partage", ToolKind::Button, nullptr},
    {"ID_Paste", ToolKind::Button, nullptr},
    {"ID_PasteCell", ToolKind::Button, nullptr},
    {"ID_Percent", ToolKind::Button, nullptr},
    {"ID_Performances", ToolKind::Button, nullptr},
    {"ID_Personnaliser", ToolKind::Button, nullptr},
    {"ID_Pleinécran", ToolKind::Button, nullptr},
    {"ID_Police", ToolKind::Button, nullptr},
    {"ID_Policesdespostes", ToolKind::Menu, "Polices des postes"},
    {"ID_Policesdespostessimples", ToolKind::Button, nullptr},
    {"ID_Policesdessoustotaux", ToolKind::Button, nullptr},
    {"ID_Policesdutotalgénéral", ToolKind::Button, nullptr},
    {"ID_PopUpEditArborescence", ToolKind::Menu, "PopUpEditArborescence"},
    {"ID_PopUpEditBordereau", ToolKind::Menu, "PopUpEditBordereau"},
    {"ID_PopUpEditCatalog", ToolKind::Menu, "PopUpEditCatalog"},
    {"ID_PopUpEditEnvironnement", ToolKind::Menu, "PopUpEditEnvironnement"},
    {"ID_PopUpEditMinutes", ToolKind::Menu, "PopUpEditMinutes"},
    {"ID_PopUpSpecial", ToolKind::Menu, "PopUpSpecial"},
    {"ID_Posteprécédent", ToolKind::Button, nullptr},
    {"ID_Postesuivant", ToolKind::Button, nullptr},
    {"ID_PremiereLigne", ToolKind::StateButton, nullptr},
    {"ID_Premierelignedubordereau", ToolKind::Button, nullptr},
    {"ID_PresMinutes", ToolKind::Button, nullptr},
    {"ID_Presentationdesminutes", ToolKind::Button, nullptr},
    {"ID_PrintableDoc", ToolKind::Button, nullptr},
    {"ID_Protectiondescellules...", ToolKind::Button, nullptr},
    {"ID_Quitter", ToolKind::Button, nullptr},
    {"ID_Reach0", ToolKind::Button, nullptr},
    {"ID_Reach100", ToolKind::Button, nullptr},
    {"ID_ReachParent", ToolKind::Button, nullptr},
    {"ID_RecentFile1", ToolKind::Button, nullptr},
    {"ID_RecentFile2", ToolKind::Button, nullptr},
    {"ID_RecentFile3", ToolKind::Button, nullptr},
    {"ID_RecentFile4", ToolKind::Button, nullptr},
    {"ID_Rechercher", ToolKind::Button, nullptr},
    {"ID_Rechercherdesanomalies", ToolKind::Button, nullptr},
    {"ID_Recopierverslebas", ToolKind::Button, nullptr},
    {"ID_RecordManage", ToolKind::Button, nullptr},
    {"ID_Recover", ToolKind::Button, nullptr},
    {"ID_RefreshMsWord", ToolKind::Button, nullptr},
    {"ID_RefreshNOM", ToolKind::Button, nullptr},
    {"ID_RemoveAllLinks", ToolKind::Button, nullptr},
    {"ID_RemoveBookmark", ToolKind::Button, nullptr},
    {"ID_RemoveLink", ToolKind::Button, nullptr},
    {"ID_RemoveNonValuedRows", ToolKind::StateButton, nullptr},
    {"ID_RemovePageBreak", ToolKind::Button, nullptr},
    {"ID_Remplissage", ToolKind::Button, nullptr},
    {"ID_RenumAllTasks", ToolKind::Button, nullptr},
    {"ID_Reorganiser", ToolKind::Button, nullptr},
    {"ID_RepairCurrentEstimate", ToolKind::Button, nullptr},
    {"ID_ReplaceByReference", ToolKind::Button, nullptr},
    {"ID_Reporterlesvaleurs", ToolKind::Button, nullptr},
    {"ID_Reportersurtoutledevis", ToolKind::Button, nullptr},
    {"ID_Rose", ToolKind::Button, nullptr},
    {"ID_Réindexerledevis", ToolKind::Button, nullptr},
    {"ID_Réindexerundevis", ToolKind::Button, nullptr},
    {"ID_Réinitialiserlagestion", ToolKind::Button, nullptr},
    {"ID_Réorganiserlesicônes", ToolKind::Button, nullptr},
    {"ID_Réparerundevisouunebase...", ToolKind::Button, nullptr},
    {"ID_SAVE_AS", ToolKind::Button, nullptr},
    {"ID_SPKinds", ToolKind::Button, nullptr},
    {"ID_Sautdepage", ToolKind::Button, nullptr},
    {"ID_Save", ToolKind::Button, nullptr},
    {"ID_Scribe", ToolKind::Menu, "Outils &Scribe"},
    {"ID_SelectTheTree", ToolKind::Combo, nullptr},
    {"ID_SetPrefix", ToolKind::Button, nullptr},
    {"ID_Simulation", ToolKind::Button, nullptr},
    {"ID_Situation", ToolKind::Label, "SITUATION DE TRAVAUX"},
    {"ID_Size", ToolKind::Combo, nullptr},
    {"ID_Somme", ToolKind::Button, nullptr},
    {"ID_SommePR", ToolKind::Button, nullptr},
    {"ID_SommePRPV", ToolKind::Button, nullptr},
    {"ID_SommePV", ToolKind::Button, nullptr},
    {"ID_Sortiefichier", ToolKind::Button, nullptr},
    {"ID_SpecCols", ToolKind::Button, nullptr},
    {"ID_SpecFormulas", ToolKind::Button, nullptr},
    {"ID_SpecMsWord", ToolKind::StateButton, nullptr},
    {"ID_Spigao", ToolKind::Button, nullptr},
    {"ID_SpreadsheetGrid", ToolKind::Button, nullptr},
    {"ID_Statistiques", ToolKind::Button, nullptr},
    {"ID_Supprimertouslesprixforcés...", ToolKind::Menu, "&Supp&rimer tous les prix forcés..."},
    {"ID_Supprimertouteslesoptions...", ToolKind::Button, nullptr},
    {"ID_Sélectionnertout", ToolKind::Button, nullptr},
    {"ID_Sépareràl'impression", ToolKind::Button, nullptr},
    {"ID_TextSpreadFunctions", ToolKind::StateButton, nullptr},
    {"ID_Texteétendu", ToolKind::Button, nullptr},
    {"ID_Total_Unite", ToolKind::StateButton, nullptr},
    {"ID_Transfer2Detail", ToolKind::Button, nullptr},
    {"ID_TransformEstimate", ToolKind::Button, nullptr},
    {"ID_TransformTracking", ToolKind::Button, nullptr},
    {"ID_Trismultiples", ToolKind::Button, nullptr},
    {"ID_Underline", ToolKind::StateButton, nullptr},
    {"ID_UpdateBaseWeb", ToolKind::Button, nullptr},
    {"ID_Variablesd'environnement", ToolKind::Button, nullptr},
    {"ID_Variante", ToolKind::StateButton, nullptr},
    {"ID_Vert", ToolKind::Button, nullptr},
    {"ID_Vertical", ToolKind::Button, nullptr},
    {"ID_Virgule", ToolKind::Button, nullptr},
    {"ID_WFKinds", ToolKind::Button, nullptr},
    {"ID_What'sNew", ToolKind::Button, nullptr},
    {"ID_WorkSheetMsExcel", ToolKind::Button, nullptr},
    {"ID_WriteVar", ToolKind::Button, nullptr},
    {"ID_ZipFile", ToolKind::Menu, "&Outils de compression"},
    {"ID_Zoned'impression", ToolKind::Button, nullptr},
    {"ID_Zoom...", ToolKind::Combo, nullptr},
};

// The three file menus share the caption "&Fichier", the four edit menus "&Edition", the four data
// menus "&Données" and the two tool menus "O&utils". They can be told apart by id only, never by
// caption. The pop-up menus and the three labels are placed on this band too.
constexpr const char *kBandMenu[] = {
    "ID_Fichier", "ID_Fichierminutes", "ID_Fichierenvironnement", "ID_EditionBDR",
    "ID_Editionminutes", "ID_Editionenvironnement", "ID_EditionNOM", "ID_Organisation", "ID_Calcul",
    "ID_Format", "ID_Document", "ID_DonnéesMDI", "ID_Données", "ID_Donnéesminutes", "ID_DataNoms",
    "ID_Options", "ID_Outils", "ID_OutilsMDI", "ID_Ecran", "ID_Help", "ID_PopUpEditBordereau",
    "ID_PopUpEditMinutes", "ID_PopUpEditEnvironnement", "ID_PopUpEditArborescence",
    "ID_PopUpEditCatalog", "ID_PopUpSpecial", "ID_Situation", "ID_ContextLabel", "ID_HiddenRows",
};
// Copy and paste are ID_ButtonCopy and ID_ButtonPaste here, while the menus use ID_Copy and
// ID_Paste. They are separate tools, so a change made to one of a pair does not reach the other.
// ID_Cut is the same tool in both places.
constexpr const char *kBandGeneral[] = {
    "ID_NouveauDevis", "ID_Open...", "ID_Save", kSeparator, "ID_Gestiondesdevis...",
    "ID_RecordManage", "ID_Imprimer", "ID_Generateuretats", "ID_Miseenpage", "ID_Zoned'impression",
    "ID_Aperçuavantimpression", kSeparator, "ID_AccessData", "ID_FindCurrentArticle",
    "ID_ReplaceByReference", kSeparator, "ID_SpecMsWord", "ID_MailMsWord", "ID_TextSpreadFunctions",
    "ID_WorkSheetMsExcel", "ID_Exportverssystèmedecommande", kSeparator, "ID_Cut", "ID_ButtonCopy",
    "ID_ButtonPaste", "ID_Annuler", "ID_Rechercher", kSeparator, "ID_Partage", "ID_Simulation",
   kSeparator, "ID_Somme", "ID_SommePRPV", "ID_SommePR", "ID_SommePV", "ID_Statistiques",
    "ID_Modificationsautomatiques", kSeparator, "ID_SPKinds", "ID_WFKinds", "ID_Currencies",
    "ID_Chargerparamètres", kSeparator, "ID_Réindexerledevis",
};
// The combo tools of the design are all placed on this band. ID_Size is the one among them that
// ComposeCommandBar fills with entries.
constexpr const char *kBandPoste[] = {
    "ID_Total_Unite", kSeparator, "ID_Font", "ID_Size", "ID_Zoom...", kSeparator,
    "ID_Insérer_minutes_Button", "ID_InsérerAvant", "ID_Détruireligne_Minutes", kSeparator,
    "ID_Bold", "ID_Italic", "ID_Underline", kSeparator, "ID_AlignLeft", "ID_Center",
    "ID_AlignRight", "ID_Fusionneretcentrer", "ID_Interligne", kSeparator, "ID_Bordure",
    "ID_Protectiondescellules...", "ID_SpreadsheetGrid", "ID_FindReplace", kSeparator,
    "ID_Remplissage", "ID_Couleurdecaractères", kSeparator, "ID_Nouveauposte",
    "ID_Nouveausous-poste", "ID_Détruireposte", "ID_Couperunposteouunebranche",
    "ID_Copierunposteouunebranche", "ID_Collerunposteouunebranche", kSeparator, "ID_Force",
    "ID_Variante", kSeparator, "ID_MarquageauStabilo", kSeparator, "ID_Glossaire",
    "ID_PremiereLigne", "ID_PresMinutes", "ID_Masquerledétaildesgroupes", "ID_HideNonQtyRows",
   kSeparator, "ID_Reach100", "ID_Reach0", kSeparator, "ID_Bookmark", "ID_AddBookmark",
    "ID_RemoveBookmark", kSeparator, "ID_KeyOne", "ID_KeyTwo", "ID_RefreshNOM",
    "ID_Reporterlesvaleurs", "ID_RemoveNonValuedRows", "ID_Modeligne", "ID_GroupedStatus",
    "ID_SelectTheTree", kSeparator, "ID_Chart", "ID_InsertCheckBox", "ID_InsertListBox", "ID_Mode",
};
// These seven tools are in no menu, so this band is their one place in the design. The button
// ID_MarquageauStabilo is on the "Poste" band instead.
constexpr const char *kBandMarqueurs[] = {
    "ID_GommeStabilo", "ID_Jaune", "ID_Vert", "ID_Bleu", "ID_Rose", "ID_Orange", "ID_Mauve",
};
// Same entries in the same order as kMenuDocument. They are two arrays, so a tool added to one
// must be added to the other to keep them alike.
constexpr const char *kBandWordControl[] = {
    "ID_DocumentMsWord", kSeparator, "ID_KillMsWord", "ID_OpenAndFillWord", "ID_RefreshMsWord",
   kSeparator, "ID_CreateRowText", "ID_EditRowText", "ID_KillRowText", kSeparator,
    "ID_CreateArray", "ID_EditArray", "ID_EditArrayCalc", "ID_KillArray",
};

// Bands are created in this order. The name of the first must stay equal to kMenuBarBand, or no
// band would be added as the menu bar.
constexpr ListDefinition kBands[] = {
    {"Menu", kBandMenu},
    {"General", kBandGeneral},
    {"Poste", kBandPoste},
    {"Marqueurs", kBandMarqueurs},
    {"WordControl", kBandWordControl},
};

// The three file menus open with the same five entries and close with the four recent files and
// ID_Quitter. Those parts are repeated in each array, so a change to them has to be made three
// times.
constexpr const char *kMenuFichier[] = {
    "ID_NouveauDevis", "ID_Open...", "ID_Fermerdevis", "ID_Save", "ID_SAVE_AS", kSeparator,
    "ID_Imprimer", "ID_Generateuretats", kSeparator, "ID_WorkSheetMsExcel", "ID_ExportArrays",
    "ID_ImportAnXLFile", "ID_SpecMsWord", "ID_MailMsWord", "ID_Zoned'impression",
    "ID_Impressiondestitres", "ID_Miseenpage", "ID_Configurerl'imprimante", kSeparator,
    "ID_RecentFile1", "ID_RecentFile2", "ID_RecentFile3", "ID_RecentFile4", kSeparator,
    "ID_Quitter",
};
// ID_MenuBase, ID_FTZTools and ID_IGETools are menus themselves: an entry with such an id opens a
// submenu, whose content is listed under that id in kMenus.
constexpr const char *kMenuDonnees[] = {
    "ID_Actualisertoutledevis", "ID_Générerbasespécifique", kSeparator, "ID_AccessData",
    "ID_SetPrefix", kSeparator, "ID_UpdateBaseWeb", "ID_GestionRemises", "ID_ContextD",
    "ID_AdressesWeb", kSeparator, "ID_Conversionenbased'articles", "ID_MenuBase", kSeparator,
    "ID_DocumentMsWord", kSeparator, "ID_Trismultiples", "ID_FTZTools", "ID_IGETools",
};
// Its tools appear in no other list, so taking one out here removes it from the menus and bands
// altogether.
constexpr const char *kMenuHelp[] = {
    "ID_Aide", "ID_PrintableDoc", kSeparator, "ID_What'sNew", "ID_EnterpriseEdition",
    "ID_MiseAjourWEB...", "ID_Aproposde", "ID_ConfigEstimate",
};
// Holds the full set of four link commands; the pop-up menus offer just ID_LinkThisTask and
// ID_RemoveLink. The cut, copy and paste entries are the ones for a task or branch, not ID_Cut,
// ID_Copy and ID_Paste.
constexpr const char *kMenuOrganisation[] = {
    "ID_Annuler", kSeparator, "ID_Couperunposteouunebranche", "ID_Copierunposteouunebranche",
    "ID_Collerunposteouunebranche", "ID_RenumAllTasks", kSeparator, "ID_Nouveauposte",
    "ID_Nouveausous-poste", "ID_Détruireposte", kSeparator, "ID_Développertouteslesbranches",
    "ID_Supprimertouteslesoptions...", "ID_Supprimertouslesprixforcés...", kSeparator,
    "ID_LinkThisTask", "ID_RemoveLink", "ID_CreateAutoLinks", "ID_RemoveAllLinks", kSeparator,
    "ID_Simulation", "ID_Partage",
};
// Submenu of kMenuOrganisation. The array name drops the accent and the dots, but the id it is
// paired with in kMenus needs both.
constexpr const char *kMenuSupprimertouslesprixforces[] = {
    "ID_Danslebordereau", "ID_Danslesminutes",
};
// The four sum tools stand in another order than on the "General" band. The lists are independent,
// so neither order follows from the other.
constexpr const char *kMenuCalcul[] = {
    "ID_Somme", "ID_SommePR", "ID_SommePV", "ID_SommePRPV", "ID_Statistiques", "ID_Total_Unite",
    "ID_Iteration", kSeparator, "ID_Modificationsautomatiques", kSeparator,
    "ID_Rechercherdesanomalies", "ID_Reportersurtoutledevis", kSeparator,
    "ID_Colonnesàdonnéesspécifiques", "ID_FormulesSpécifiques",
};
// Three entries open submenus: ID_Policesdespostes, ID_Alignementdespostes and ID_Ligne.
// ID_Interligne is here and again inside ID_Ligne, which is allowed since both entries name the
// same tool.
constexpr const char *kMenuFormat[] = {
    "ID_Alignement", "ID_Police", "ID_Bordure", "ID_Remplissage", "ID_Formatnombre",
    "ID_Appliquerdespolices", "ID_Policesdespostes", "ID_Alignementdespostes", kSeparator,
    "ID_Largeurdecolonne", "ID_Ligne", "ID_Hauteurenviron", "ID_Interligne", kSeparator,
    "ID_Protectiondescellules...", "ID_SpreadsheetGrid", kSeparator, "ID_Zoom...",
};
// ID_Hauteur... is not the ID_Hauteurenviron of the parent menu; the two ids belong to different
// tools.
constexpr const char *kMenuLigne[] = {
    "ID_Hauteur...", "ID_Ajustementautomatique", "ID_Ajustementmanuel", "ID_Interligne",
};
// ID_PresMinutes is shared with the "Poste" band and kMenuEditionNOM. It must not be mistaken for
// ID_Presentationdesminutes, which is a tool of its own.
constexpr const char *kMenuOptions[] = {
    "ID_OPTCalcs", "ID_OPTColors", "ID_OPTRound", "ID_OPTTree", "ID_OPTData", "ID_OPTEnv",
    "ID_OPTMethod", "ID_OPTSafety", "ID_OPTUpgrade", "ID_CallOffContracts", "ID_OPTDirectory",
   kSeparator, "ID_PresMinutes",
};
// Opens three submenus: ID_ZipFile, ID_Fonctionsdesuivi and ID_Scribe. The tools menu
// kMenuOutilsMDI repeats a part of these entries, so a shared entry that is renamed has to be
// changed in both.
constexpr const char *kMenuOutils[] = {
    "ID_Gestiondesdevis...", "ID_RecordManage", "ID_Réinitialiserlagestion", kSeparator,
    "ID_Variablesd'environnement", kSeparator, "ID_Marchésaubordereau",
    "ID_Construireunebasemarché", "ID_Coefficientsbordereau", kSeparator, "ID_Réindexerledevis",
    "ID_Optimiserledeviscourant", "ID_RepairCurrentEstimate", kSeparator,
    "ID_Optimiserundevisouunebase...", "ID_Réparerundevisouunebase...", "ID_KillDvOrBs",
    "ID_ZipFile", kSeparator, "ID_Fonctionsdesuivi", kSeparator, "ID_Performances", "ID_MaintTools",
    "ID_Recover", "ID_NewQuotationParms", "ID_Chargerparamètres", kSeparator, "ID_Scribe",
    "ID_BasesBatiprix", kSeparator, "ID_Personnaliser",
};
// The caption shown is "Fe&nêtre", whatever the id suggests. The group between the two separators
// is made of state buttons, while the entries around it are plain buttons.
constexpr const char *kMenuEcran[] = {
    "ID_Cascade", "ID_Horizontal", "ID_Vertical", "ID_Réorganiserlesicônes", "ID_Pleinécran",
   kSeparator, "ID_Afficherlagrille", "ID_Masquerledétaildesgroupes", "ID_Afficherqu'uneminute",
    "ID_Affichertouteslesminutes", kSeparator,
    "ID_Figerlesvolets", "ID_Libérerlesvolets",
};
// A shorter kMenuDonnees: the same entries in the same order, without the first two,
// ID_DocumentMsWord and the FTZ and IGE submenus.
constexpr const char *kMenuDonneesMDI[] = {
    "ID_AccessData", "ID_SetPrefix", kSeparator, "ID_UpdateBaseWeb", "ID_GestionRemises",
    "ID_ContextD", "ID_AdressesWeb", kSeparator, "ID_Conversionenbased'articles", "ID_MenuBase",
   kSeparator, "ID_Trismultiples",
};
// Differs from kMenuFichier in its middle part: ID_Sortiefichier is added, while the print area,
// print titles, page setup and ID_ExportArrays are left out.
constexpr const char *kMenuFichierminutes[] = {
    "ID_NouveauDevis", "ID_Open...", "ID_Fermerdevis", "ID_Save", "ID_SAVE_AS", kSeparator,
    "ID_Configurerl'imprimante", "ID_Imprimer", "ID_Generateuretats", "ID_Sortiefichier",
   kSeparator, "ID_WorkSheetMsExcel", "ID_ImportAnXLFile", "ID_SpecMsWord", "ID_MailMsWord",
   kSeparator, "ID_RecentFile1", "ID_RecentFile2", "ID_RecentFile3", "ID_RecentFile4", kSeparator,
    "ID_Quitter",
};
// The menu that offers ID_CopyCell and ID_PasteCell next to the ordinary copy and paste.
// ID_Premierelignedubordereau is a plain button and ID_PremiereLigne a state button, so the two
// neighbours cannot be swapped for one another.
constexpr const char *kMenuEditionminutes[] = {
    "ID_Annuler", "ID_Cut", "ID_Copy", "ID_Paste", "ID_CopyCell", "ID_PasteCell", kSeparator,
    "ID_HideNonQtyRows", "ID_InsérerAvant", "ID_Détruireligne_Minutes", "ID_Recopierverslebas",
    "ID_Glossaire", "ID_Premierelignedubordereau", "ID_PremiereLigne", kSeparator,
    "ID_Grouperàl'impression", "ID_Sépareràl'impression", kSeparator, "ID_Sélectionnertout",
    "ID_Rechercher", "ID_AddBookmark", "ID_RemoveBookmark", "ID_ReachParent", "ID_Graphiqueétendu",
    "ID_Texteétendu", "ID_Calculétendu", kSeparator, "ID_Editerletexte",
};
// Ids are keys, not text to tidy up: ID_Enregistrerarticle(s)senbase has an "s" after the bracket
// that ID_Actualiserarticle(s)enbase lacks. Both must stay as kTools spells them.
constexpr const char *kMenuDonneesminutes[] = {
    "ID_AccessData", "ID_FindCurrentArticle", "ID_ReplaceByReference", "ID_SetPrefix", kSeparator,
    "ID_Enregistrerarticle(s)senbase", "ID_Actualiserarticle(s)enbase", "ID_Mettreàjourligne(s)",
    "ID_Enregistrerungroupe", "ID_InsertXLArticles", kSeparator, "ID_UpdateBaseWeb",
    "ID_GestionRemises", "ID_ContextD", "ID_AdressesWeb", kSeparator,
    "ID_Conversionenbased'articles", "ID_MenuBase", "ID_Trismultiples", "ID_FTZTools",
    "ID_IGETools",
};
// Of the three file menus this one has the print preview, ID_Aperçuavantimpression, and the two
// imports ID_ImportCSV and ID_ImportEnviron.
constexpr const char *kMenuFichierenvironnement[] = {
    "ID_NouveauDevis", "ID_Open...", "ID_Fermerdevis", "ID_Save", "ID_SAVE_AS", kSeparator,
    "ID_Chargerfeuillecomplète", "ID_ImportCSV", kSeparator, "ID_Imprimer", "ID_Zoned'impression",
    "ID_Aperçuavantimpression", "ID_Impressiondestitres", "ID_Miseenpage",
    "ID_Configurerl'imprimante", kSeparator, "ID_WorkSheetMsExcel", "ID_ImportEnviron",
    "ID_SpecMsWord", "ID_MailMsWord", kSeparator, "ID_RecentFile1", "ID_RecentFile2",
    "ID_RecentFile3", "ID_RecentFile4", kSeparator, "ID_Quitter",
};
// The clearing command is ID_EffacerToutENV here and ID_EffacerTout in kMenuEditionBDR; they are
// two tools. ID_Chart and the two insert tools after it are also on the "Poste" band.
constexpr const char *kMenuEditionenvironnement[] = {
    "ID_Cut", "ID_Copy", "ID_Paste", "ID_Effacer", "ID_EffacerToutENV", kSeparator, "ID_InsererCLC",
    "ID_KillCLC", kSeparator, "ID_Rechercher", "ID_Allerà...", "ID_Définirunnom...",
    "ID_Collerunnom...", "ID_WriteVar", "ID_FreezeCalculatedCoefficients", kSeparator, "ID_Chart",
    "ID_InsertCheckBox", "ID_InsertListBox", kSeparator, "ID_InsertPageBreak", "ID_RemovePageBreak",
};
// ID_Insérer and ID_Détruire are ids of their own, separate from the line commands ID_InsérerAvant
// and ID_Détruireligne_Minutes used for the minutes.
constexpr const char *kMenuEditionBDR[] = {
    "ID_Cut", "ID_Copy", "ID_Paste", "ID_Effacer", "ID_EffacerTout", kSeparator, "ID_Insérer",
    "ID_Détruire", "ID_Transfer2Detail", kSeparator, "ID_Rechercher", "ID_Allerà...", kSeparator,
    "ID_WriteVar", "ID_ReachParent",
};
// Submenu shared by kMenuOutils and kMenuOutilsMDI. Both refer to the tool ID_Scribe, so a change
// here shows in both.
constexpr const char *kMenuScribe[] = {
    "ID_Exporterscribe", "ID_Importerscribe", "ID_Commanderuneprestation", "ID_Spigao",
};
// Each entry is also in kMenuOutils, though ID_ZipFile comes first here and after ID_KillDvOrBs
// there. The follow-up submenu is left out.
constexpr const char *kMenuOutilsMDI[] = {
    "ID_ZipFile", "ID_Optimiserundevisouunebase...", "ID_Réparerundevisouunebase...",
    "ID_KillDvOrBs", kSeparator, "ID_Performances", "ID_MaintTools", "ID_Recover",
    "ID_NewQuotationParms", kSeparator, "ID_Scribe", "ID_BasesBatiprix", kSeparator,
    "ID_Personnaliser",
};
// The five PopUpEdit menus begin with the same six entries, from ID_Gestionnairedeposte to
// ID_Feuilled'environnement. The block is written out in each, so a view added to it must be added
// five times.
constexpr const char *kMenuPopUpEditMinutes[] = {
    "ID_Gestionnairedeposte", "ID_Reorganiser", "ID_Bordereau", "ID_Minutes", "ID_Nomenclatures",
    "ID_Feuilled'environnement", kSeparator, "ID_Masquerledétaildesgroupes", "ID_Annuler",
   kSeparator, "ID_Cut", "ID_Copy", "ID_Paste", kSeparator, "ID_Insérer_minutes_Button",
    "ID_Détruireligne_Minutes", "ID_InsérerAvant", "ID_Premierelignedubordereau", kSeparator,
    "ID_Grouperàl'impression", "ID_Sépareràl'impression",
};
// After the common block come the clipboard entries and the pair ID_InsererCLC and ID_KillCLC,
// which kMenuEditionenvironnement also has.
constexpr const char *kMenuPopUpEditEnvironnement[] = {
    "ID_Gestionnairedeposte", "ID_Reorganiser", "ID_Bordereau", "ID_Minutes", "ID_Nomenclatures",
    "ID_Feuilled'environnement", kSeparator, "ID_Cut", "ID_Copy", "ID_Paste", "ID_Effacer",
   kSeparator, "ID_InsererCLC", "ID_KillCLC",
};
// Consists of the common block alone, so it needs no separator.
constexpr const char *kMenuPopUpEditCatalog[] = {
    "ID_Gestionnairedeposte", "ID_Reorganiser", "ID_Bordereau", "ID_Minutes", "ID_Nomenclatures",
    "ID_Feuilled'environnement",
};
// Submenu of both tools menus, reached through the tool ID_ZipFile.
constexpr const char *kMenuZipFile[] = {
    "ID_Compresserundevis", "ID_Décompresserundevis",
};
// Works with the commands for a whole task or branch, so ID_Cut, ID_Copy and ID_Paste are absent.
// ID_RenumAllTasks is shared with kMenuOrganisation.
constexpr const char *kMenuPopUpEditArborescence[] = {
    "ID_Gestionnairedeposte", "ID_Reorganiser", "ID_Bordereau", "ID_Minutes", "ID_Nomenclatures",
    "ID_Feuilled'environnement", kSeparator, "ID_Couperunposteouunebranche",
    "ID_Copierunposteouunebranche", "ID_Collerunposteouunebranche", kSeparator, "ID_Nouveauposte",
    "ID_Nouveausous-poste", "ID_Détruireposte", kSeparator, "ID_LinkThisTask", "ID_RemoveLink",
   kSeparator, "ID_RenumAllTasks", kSeparator, "ID_Statistiques",
};
// The last six entries repeat the start of kMenuFormat in the same order, so the two should be
// changed together if they are to stay alike.
constexpr const char *kMenuPopUpEditBordereau[] = {
    "ID_Gestionnairedeposte", "ID_Reorganiser", "ID_Bordereau", "ID_Minutes", "ID_Nomenclatures",
    "ID_Feuilled'environnement", kSeparator, "ID_Cut", "ID_Copy", "ID_Paste", "ID_Effacer",
   kSeparator, "ID_Insérer", "ID_Détruire", kSeparator, "ID_LinkThisTask", "ID_RemoveLink",
   kSeparator, "ID_Alignement", "ID_Police", "ID_Bordure", "ID_Remplissage", "ID_Formatnombre",
    "ID_Appliquerdespolices",
};
// Submenu of kMenuFormat, with one entry each for simple tasks, subtotals and the grand total.
constexpr const char *kMenuPolicesdespostes[] = {
    "ID_Policesdespostessimples", "ID_Policesdessoustotaux", "ID_Policesdutotalgénéral",
};
// Covers subtotals and the grand total only. ID_Alignementdespostes, which opens it, is a menu,
// while ID_Alignement is a plain button.
constexpr const char *kMenuAlignementdespostes[] = {
    "ID_Alignementdessoustotaux", "ID_Alignementdutotalgénéral",
};
// The one edit menu without ID_Cut. ID_RemoveNonValuedRows and ID_Modeligne are state buttons,
// unlike the commands around them.
constexpr const char *kMenuEditionNOM[] = {
    "ID_Copy", "ID_Paste", kSeparator, "ID_RemoveNonValuedRows", "ID_Modeligne", kSeparator,
    "ID_Reporterlesvaleurs", "ID_RefreshNOM", kSeparator, "ID_Modificationsautomatiques",
    "ID_Trismultiples", "ID_PresMinutes", kSeparator, "ID_WorkSheetMsExcel",
    "ID_Exportverssystèmedecommande", kSeparator, "ID_Rechercher",
};
// Menu counterpart of kBandWordControl. ID_DocumentMsWord is also an entry of kMenuDonnees.
constexpr const char *kMenuDocument[] = {
    "ID_DocumentMsWord", kSeparator, "ID_KillMsWord", "ID_OpenAndFillWord", "ID_RefreshMsWord",
   kSeparator, "ID_CreateRowText", "ID_EditRowText", "ID_KillRowText", kSeparator,
    "ID_CreateArray", "ID_EditArray", "ID_EditArrayCalc", "ID_KillArray",
};
// The one data menu without ID_Trismultiples, which is found in kMenuEditionNOM instead.
constexpr const char *kMenuDataNoms[] = {
    "ID_AccessData", "ID_FindCurrentArticle", "ID_SetPrefix", kSeparator, "ID_UpdateBaseWeb",
    "ID_GestionRemises", "ID_ContextD", "ID_AdressesWeb", kSeparator,
    "ID_Conversionenbased'articles", "ID_MenuBase", kSeparator, "ID_FTZTools", "ID_IGETools",
};
// Does not start with the block common to the PopUpEdit menus. Its two ids differ from
// ID_Colonnesàdonnéesspécifiques and ID_FormulesSpécifiques in kMenuCalcul.
constexpr const char *kMenuPopUpSpecial[] = {
    "ID_SpecCols", "ID_SpecFormulas",
};
// Opened from three of the data menus; kMenuDonneesMDI does not have it.
constexpr const char *kMenuFTZTools[] = {
    "ID_ImportSchemelect", "ID_ExportSchemelect",
};
// The doubled word in the name is the usual kMenu prefix followed by the id ID_MenuBase. The four
// data menus all open this submenu.
constexpr const char *kMenuMenuBase[] = {
    "ID_BuildConversion", "ID_ConvertFrame",
};
// Stands beside ID_FTZTools wherever that submenu is offered.
constexpr const char *kMenuIGETools[] = {
    "ID_ImportSeeExpert", "ID_ExportSeeExpert",
};
// Submenu of kMenuOutils. ID_Reach100 and ID_Reach0 are on the "Poste" band as well.
constexpr const char *kMenuFonctionsdesuivi[] = {
    "ID_ExportsSuivi", "ID_TransformTracking", "ID_TransformEstimate", "ID_Reach100", "ID_Reach0",
    "ID_FrozenArea",
};

// The menus in the order of the design.
constexpr ListDefinition kMenus[] = {
    {"ID_Fichier", kMenuFichier},
    {"ID_Données", kMenuDonnees},
    {"ID_Help", kMenuHelp},
    {"ID_Organisation", kMenuOrganisation},
    {"ID_Supprimertouslesprixforcés...", kMenuSupprimertouslesprixforces},
    {"ID_Calcul", kMenuCalcul},
    {"ID_Format", kMenuFormat},
    {"ID_Ligne", kMenuLigne},
    {"ID_Options", kMenuOptions},
    {"ID_Outils", kMenuOutils},
    {"ID_Ecran", kMenuEcran},
    {"ID_DonnéesMDI", kMenuDonneesMDI},
    {"ID_Fichierminutes", kMenuFichierminutes},
    {"ID_Editionminutes", kMenuEditionminutes},
    {"ID_Donnéesminutes", kMenuDonneesminutes},
    {"ID_Fichierenvironnement", kMenuFichierenvironnement},
    {"ID_Editionenvironnement", kMenuEditionenvironnement},
    {"ID_EditionBDR", kMenuEditionBDR},
    {"ID_Scribe", kMenuScribe},
    {"ID_OutilsMDI", kMenuOutilsMDI},
    {"ID_PopUpEditMinutes", kMenuPopUpEditMinutes},
    {"ID_PopUpEditEnvironnement", kMenuPopUpEditEnvironnement},
    {"ID_PopUpEditCatalog", kMenuPopUpEditCatalog},
    {"ID_ZipFile", kMenuZipFile},
    {"ID_PopUpEditArborescence", kMenuPopUpEditArborescence},
    {"ID_PopUpEditBordereau", kMenuPopUpEditBordereau},
    {"ID_Policesdespostes", kMenuPolicesdespostes},
    {"ID_Alignementdespostes", kMenuAlignementdespostes},
    {"ID_EditionNOM", kMenuEditionNOM},
    {"ID_Document", kMenuDocument},
    {"ID_DataNoms", kMenuDataNoms},
    {"ID_PopUpSpecial", kMenuPopUpSpecial},
    {"ID_FTZTools", kMenuFTZTools},
    {"ID_MenuBase", kMenuMenuBase},
    {"ID_IGETools", kMenuIGETools},
    {"ID_Fonctionsdesuivi", kMenuFonctionsdesuivi},
};

// The font sizes ID_Size offers at design, with "72" as its text.
constexpr const char *kDesignFontSizes[] = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                            "20", "22", "24", "25", "26", "36", "48", "72"};

// Ids and captions hold accented letters in UTF-8, so they must be decoded as such: read as
// Latin-1, the "é" of ID_Données would become two characters. Every lookup goes through the same
// conversion, which keeps the ids equal to those the tools were added with.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Keeps the order and the separators of the list, since the position of an entry is its place on
// the band or menu.
QStringList entriesOf(const ListDefinition &list)
{
    QStringList entries;
    for (const char *entry : list.entries)
        entries.append(text(entry)); // "" is the separator entry
    return entries;
}

} // namespace

// The view covers a constant table, so it stays valid for the whole run and nothing has to be
// freed. A new tool goes in at its byte-order place: accented letters start with a byte above the
// ASCII ones, which is why ID_Décompresserundevis comes after ID_Données.
std::span<const ToolDefinition> commandBarTools()
{
    return kTools;
}

// Points at the constant table, like commandBarTools, in the order in which the bands are added.
std::span<const ListDefinition> commandBarBands()
{
    return kBands;
}

// Each name in this table is also the id of a tool of kind Menu, which is how a caller finds the
// caption that goes with the entries.
std::span<const ListDefinition> commandBarMenus()
{
    return kMenus;
}

// Builds the whole design on the given bar. The order of the steps counts: tools, then menu
// entries, then bands, then the font sizes, and the design layout is kept only after all of them.
void ComposeCommandBar(bar::CommandBar &bar)
{
    // Remembered so that a caller who had already turned redrawing off finds it still off
    // afterwards.
    const bool redraw = bar.redraw();
    bar.setRedraw(false);
    for (const ToolDefinition &definition : kTools) {
        // Menus, combos and labels are added here along with the buttons, so the lookups further
        // down find them by id.
        bar::Tool *tool = bar.addTool(text(definition.id), definition.kind);
        // A null caption means the design gives none, and the tool is left as addTool made it. In
        // the table it is the menus and labels that have one.
        if (tool && definition.designCaption)
            tool->setCaption(text(definition.designCaption));
    }
    // The tool is used without a check, so each name in kMenus must be an id in kTools. A menu
    // added to one table and not to the other would break this line.
    for (const ListDefinition &menu : kMenus)
        bar.tool(text(menu.name))->setMenuEntries(entriesOf(menu));
    for (const ListDefinition &band : kBands) {
        // Compares the text rather than the pointers, since equal literals need not share an
        // address.
        const bool menuBar = qstrcmp(band.name, kMenuBarBand) == 0;
        // The band takes its entries as soon as it is added; by then the tools it names, and the
        // menus among them, are complete.
        bar.addBand(text(band.name), menuBar)->setEntries(entriesOf(band));
    }
    // Relies on ID_Size being in kTools, as the pointer is used directly.
    bar::Tool *sizes = bar.tool(QStringLiteral("ID_Size"));
    for (const char *size : kDesignFontSizes)
        sizes->addListEntry(text(size));
    // Set after the entries, and equal to the last of them, so the combo shows a size that its
    // list offers.
    sizes->setText(QStringLiteral("72"));
    // Has to follow every step above: a tool, band or size added after this call would not be
    // there when the layout is kept.
    bar.keepAsDesignLayout();
    // Puts back the saved state instead of simply turning redrawing on.
    bar.setRedraw(redraw);
}

} // namespace kz
