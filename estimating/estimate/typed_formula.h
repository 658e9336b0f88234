#pragma once
// A formula typed into a number cell is only a way to type the number: the
// formula is evaluated where it was typed, the value it gives is kept, and
// the cell gets back what it held before, so that the commit of the cell
// stores and shows the value alone (the quotation sheet and the minute grid
// both do so).

#include <QString>
#include <optional>

namespace kz {

namespace sheet {
class Workbook;
}

// Longest formula text a cell takes.
inline constexpr int kMaxTypedFormulaLength = 255;

// The number that `formula` (without "=", in the user's syntax, cut to
// kMaxTypedFormulaLength) gives in cell (row, column) of `sheetNumber`;
// nothing when it is refused or gives no number. The cell keeps its former
// content.
std::optional<double> valueOfFormulaInCell(sheet::Workbook &book, int sheetNumber, int row, int column,
                                           const QString &formula);

} // namespace kz
