#pragma once
// The naming tools of the sheet windows. "ID_PasteName" pastes a defined name
// of the workbook into the active cell as its formula; "ID_WriteVar" binds the
// active cell to one of the estimate's variables by a write name ("WRITE_"
// and the variable's name), through which the cell hands its value back to
// the estimate. Both go through the window's SheetToolHost: where names are
// given, which cells it keeps, its undo step and its refusals.

#include <QString>
#include <QStringList>

namespace kz {

class SheetToolHost;
namespace sheet {
class Workbook;
}

// The write names a cell of `book` may take: "WRITE_" and each variable the
// workbook defines (names of the variable prefix), without the estimate's
// own names (its file name, its folder, its situation flag).
QStringList writeNamesOf(const sheet::Workbook &book);

// The absolute reference of the cell (row, column) of `sheet`: 'Calcul'!$C$4.
QString cellReference(const sheet::Workbook &book, int sheet, int row, int column);

void pasteNameIntoSheet(SheetToolHost &host);
void nameCellForVariable(SheetToolHost &host);

} // namespace kz
