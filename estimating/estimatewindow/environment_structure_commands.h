#pragma once
// The bar's rows that change the structure of the environment's sheets in
// view E: "ID_Insérer", "ID_InsererCLC", "ID_Détruire", "ID_KillCLC",
// "ID_InsertPageBreak", "ID_RemovePageBreak", "ID_Chart",
// "ID_InsertCheckBox", "ID_InsertListBox"; and its clipboard and clearing:
// "ID_Copy", "ID_ButtonCopy", "ID_Cut", "ID_Paste", "ID_ButtonPaste",
// "ID_Effacer" (cut and paste only in the coefficient columns of the hours
// and supply-kind sheets; the program's sheets 5 to 19 take no paste).

namespace kz {

void registerEnvironmentStructureCommands();

} // namespace kz
