#pragma once
// Edit commands of the quotation sheet: what the user may clear, copy, cut
// and paste on the tree sheet and the bill, where the result can be carried
// back into the task records or where the sheet is the user's own (special
// columns from 27 on and the free rows under the bill's totals).

#include <QString>

namespace kz {

class EstimateContext;

// C_Clear: clears the active cell by its column (the Delete key on the tree
// sheet, "ID_Effacer"): a forced price or coefficient goes (of every task
// below a parent after the user agrees), a label, unit, owner or quantity
// is emptied in the task's record, the bill's description and the user's
// cells are cleared; cells the program computes are refused with message 1409.
void C_Clear(EstimateContext &estimate);

// C_Copy: the bill's selection to the clipboard.
void C_Copy(EstimateContext &estimate);
// C_Cut: on the bill, the description column or the user's columns (or the
// free rows under the totals) cut to the clipboard.
void C_Cut(EstimateContext &estimate);
// C_Paste: on the bill, into the user's columns or free rows as it stands
// (references to this workbook's sheets made local), or into the
// description column (as many rows as the clipboard holds) or one
// quantity... of column 3 committed as typed.
void C_Paste(EstimateContext &estimate);
// C_Insert: whole free rows before the selected rows of the bill (never
// inside a heading block, the totals or the free rows), or whole special
// columns before the selected ones; refused with a message when the sheet is
// full and its last columns hold anything.
void C_Insert(EstimateContext &estimate);
// C_Kill: the selected free rows or special columns of the bill deleted; task
// rows, a task's spacing row and the totals stay.
void C_Kill(EstimateContext &estimate);

// Formulas pasted from another workbook name this one's sheets in the
// external form ("'[Name]Edition'!B5"): made local ("Edition!B5"), in sheet
// references only.
QString localSheetReferences(const QString &formula);

} // namespace kz
