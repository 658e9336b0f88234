#pragma once
// The display modes of the environment's hours (3), supply-kind (4) and
// currency (8) sheets, chosen on the floating panel of view E: which kind
// rows are shown (only those with amounts, those with a description or
// amounts, all) and which columns (those the user fills in, or all). The
// letters of the modes are kept in the sheet (A120 the rows', A121 the
// columns'), so that they come back with the workbook and after a
// calculation.

#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

enum class EnvironmentDisplay {
    RowsWithAmounts = 0,  // "V"
    RowsFilledIn = 1,     // "L"
    AllRows = 2,          // "A"
    EntryColumns = 3,     // "E"
    AllColumns = 4,       // "A"
};

// True for the sheets that have display modes.
bool hasDisplayModes(int sheet);
// Applies `display` to sheet `sheet` (nothing on another sheet) under the
// selling-price `mode`; `optionColumns` with option totals.
void ApplyEnvironmentDisplay(sheet::Workbook &book, int sheet, EnvironmentDisplay display, int mode,
                             bool optionColumns);
// The columns the user chose to fill in ("E" kept in the sheet) hidden
// again after the sheet's columns were laid out; the rows stay as they are.
void ReapplyEnvironmentColumnDisplay(sheet::Workbook &book, int sheet, int mode, bool optionColumns);
// The row mode kept in the sheet applied again ("A" all rows, "L" rows filled
// in, "V" or nothing rows with amounts; any other text leaves the sheet).
void ReapplyEnvironmentRowDisplay(sheet::Workbook &book, int sheet, int mode, bool optionColumns);

} // namespace kz
