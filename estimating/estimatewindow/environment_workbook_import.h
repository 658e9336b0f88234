#pragma once
// "ID_ImportEnviron" in view E: the environment workbook replaced by a
// workbook the user chooses (.xlsx, .ods, .xls), then brought back to what
// the window expects of an environment (its sheets and their names, the
// selling-price mode formulas, the totals sheet open only in its global
// coefficient). A safety copy "KZXPTXL.TMP" of the TEMP folder is taken
// first and read back when the chosen file cannot be read.

#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

class Poste;

// The safety copy's path.
QString environmentSafetyCopyPath();

// The totals sheet after an import: locked but for the global coefficient
// (C7), the sheet protected.
void lockImportedTotalsSheet(sheet::Workbook &environment);

void ImportFromExcel(Poste &window);

void registerEnvironmentWorkbookImportCommand();

} // namespace kz
