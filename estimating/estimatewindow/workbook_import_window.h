#pragma once
// "ID_InsertXLArticles" in view M: a workbook of articles chosen in the file
// dialog, shown in the import window (GetXLArticles) under a heading row in
// which the user names the line field of each column; the whole rows he
// selects become lines of the open task at the cursor.

namespace kz {

class Poste;

// The file dialog, then the import window on the chosen workbook, then the
// open task recalculated and shown again. Refused with its message while the
// minute hides its lines without quantity.
void ChooseExcelArticlesFile(Poste &window);

void registerWorkbookImportCommand();

} // namespace kz
