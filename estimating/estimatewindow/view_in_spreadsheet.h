#pragma once
// "ID_WorkSheetMsExcel" ("Feuille de calcul"): what the active estimate
// window shows, opened in the desktop's spreadsheet program as a workbook
// of the TEMP folder. View E sends the whole environment workbook with its
// formulas; views A and B the tree or bill sheet as values with their
// formats, without the program's own columns; views M and N the minute rows
// of the open task (or of the selection, or of the nomenclature).

#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

class Poste;

// "XLHeadSh.xlsx" and "KZXLBORD.xlsx" of the TEMP folder.
QString environmentWorkbookPath();
QString viewWorkbookPath();

// Sheet `sheet` of `source` as sheet 1 of `target` (emptied first): values
// with their formats, the source's column widths and hidden columns; then
// the columns `firstDropped` to `lastDropped` (the program's own) are
// deleted whole.
void copySheetAsValues(const sheet::Workbook &source, int sheet, int firstDropped, int lastDropped,
                       sheet::Workbook &target);

// Runs of rows that are hidden or lower than 2.5 points (50 twentieths) on
// sheet 1 are deleted when they start below row 1 and a visible row follows
// them; a run at the top or reaching the last row stays.
void removeHiddenRowRuns(sheet::Workbook &book);

// Writes the view of `window` and opens it; every refusal says why.
void openCurrentViewInSpreadsheet(Poste &window);

void registerViewInSpreadsheetCommand();

} // namespace kz
