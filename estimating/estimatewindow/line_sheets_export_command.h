#pragma once
// "ID_ExportArrays" ("Exporter les tableaux", views A and B): the
// calculation sheets of the lines of the current task, or of every leaf
// task of its branch, gathered into one workbook of the TEMP folder and
// opened in the spreadsheet program; beyond 254 sheets, several numbered
// workbooks that the user saves one by one.

#include <QString>

namespace kz {

class Poste;

// "XL-Vazuziv.xlsx" of the TEMP folder.
QString lineSheetsWorkbookPath();
// ExportLineSheetsToExcel on the window.
void ExportLineSheetsToExcel(Poste &window);
void registerLineSheetsExportCommand();

} // namespace kz
