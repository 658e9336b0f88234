#pragma once
// The formulas of the minute's added columns are written for row 2, the row
// of a first line ("E2*F2" multiplies the line's own cells). Every routine
// that puts such a formula on a row of a grid goes through FormulaForRow, which
// moves the formula's relative references with the spreadsheet engine's own
// reference handling: absolute references, other sheets' names, functions
// such as ATAN2 and names such as the rates of kinds 20 to 29 stay as written.

#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

// The row on which column formulas are written.
inline constexpr int kColumnFormulaRow = 2;

// `formula` (with or without "=") as it reads on `row` of `column` in `book`;
// empty when the engine does not read it as a formula.
QString FormulaForRow(const sheet::Workbook &book, const QString &formula, int row, int column);

} // namespace kz
