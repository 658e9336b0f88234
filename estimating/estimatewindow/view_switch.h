#pragma once
// The command bar's view tools ("ID_Gestionnairedeposte", "ID_Bordereau",
// "ID_Minutes", "ID_Reorganiser", "ID_Nomenclatures",
// "ID_Feuilled'environnement"): each switches the active estimate window to
// its view (Poste::MenuStrip).

#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

void registerViewToolCommands();

// The line the minute and the nomenclature find again when the user goes
// from one to the other: the task (column 2) and line number (column 3) of
// the grid's row. A task's own line 0 and a row that shows no line give
// nothing to find.
struct LineToFindAgain
{
    QString task;
    int line = 0;
    bool isSet() const { return !task.isEmpty() && line > 0; }
};
LineToFindAgain lineToFindAgain(const sheet::Workbook &book, int row);
// The first row of the minute grid's sheet showing that line; 0 when none.
int rowShowingLine(const sheet::Workbook &book, const LineToFindAgain &line);

// The column of the quotation sheet the cursor takes back in views A and B:
// the column it was on, at least 2; a column beyond 9 (the hidden columns
// and those past the prices) sends it back to 2.
int columnOnReturn(int column);

} // namespace kz
