#pragma once
// The two report types that show a workbook instead of a report: the
// estimate's expenses workbook alone, and the spreadsheet edition, the
// quotation as a calculating workbook under the first-page block of the
// profile, with the profile's own columns filled down, subtotals rolled up
// the task tree, a filter by level, and the expenses sheets beside it. Both
// are built from the workbooks the main program hands over ("SpredShe.VTS"
// and "SpredRep.VTS") by whole ranges, never cell by cell.

#include "reports/engine/hand_off.h"

#include "platform/sheet/workbook.h"

#include <QString>

namespace kz::db {
class Database;
}

namespace kz::report {

struct ReportSettings;

struct SpreadsheetEdition
{
    bool FormulaColumnsInUse = false;
    int LastFormulaColumn = 0;
    int LastSheetRow = 0;
    int DataEnd = 0;              // last data row of sheet 1 after the level filter
    int HeaderRows = 0;           // rows of the first-page block on top
};

// The sheet of the expenses workbook shown alone (1 to 37; any other 1).
// False with the French message naming the file when it cannot be read.
bool ShowExpensesWorkbook(sheet::Workbook &view, int sheetIndex, QString &failure);

// Builds the spreadsheet edition into `view` (sheets 1 to 9 at least):
// `scratch` reads the expenses workbook, then keeps the quotation workbook.
// `level` 1 to 7 keeps the rows of that depth and above; 8 keeps all.
// False with the French message naming the file when a hand-off workbook
// cannot be read; `view` is then left as it was.
// With an estimate, the profile's special data columns show each task's sum
// over its detail lines, as in the bill (`settings` says which lines).
bool RefreshSpreadsheetEdition(sheet::Workbook &view, sheet::Workbook &profile, sheet::Workbook &scratch,
                               const ReportHandOff &handOff, int level, SpreadsheetEdition &edition,
                               QString &failure, db::Database *estimate = nullptr,
                               const ReportSettings *settings = nullptr);

// The steps of the edition on its sheet 1, for the rows firstRow to
// dataEnd: the depth of each row from its task code in column 51 (0 for a
// row without one), the subtotals of a column rolled up (a parent of depth 2
// or more takes its children's sum times its quantity in column 4, a
// chapter of depth 1 the plain sum), and the filter by level, which
// returns the new last data row.
std::vector<int> taskDepths(const sheet::Workbook &view, int firstRow, int dataEnd);
void rollUpSubtotals(sheet::Workbook &view, int column, int firstRow, const std::vector<int> &depths,
                     std::vector<bool> &subtotalRows);
int filterByLevel(sheet::Workbook &view, int firstRow, int dataEnd, int level);

} // namespace kz::report
