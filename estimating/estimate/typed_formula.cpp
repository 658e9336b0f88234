/*
 * Evaluates a formula by writing it into the real cell, recalculating the workbook and reading the
 * result, then puts back the cell's former formula or value.
 */
#include "typed_formula.h"

#include "platform/sheet/workbook.h"

#include <cmath>

namespace kz {

std::optional<double> valueOfFormulaInCell(sheet::Workbook &book, int sheetNumber, int row, int column,
                                           const QString &formula)
{
    // Formula and value are read before the write below replaces them.
    const bool hadFormula = book.hasFormula(sheetNumber, row, column);
    const QString previousFormula = hadFormula ? book.formula(sheetNumber, row, column) : QString();
    const sheet::Value previousValue = book.value(sheetNumber, row, column);
    if (book.setFormulaLocal(sheetNumber, row, column, formula.left(kMaxTypedFormulaLength).trimmed())
        != sheet::SheetError::None)
        return std::nullopt;
    book.recalc();
    std::optional<double> value;
    // Text, errors and non-finite numbers leave the result empty; the cell is still restored.
    if (book.cellType(sheetNumber, row, column) == sheet::CellType::Number
        && std::isfinite(book.number(sheetNumber, row, column)))
        value = book.number(sheetNumber, row, column);
    if (hadFormula)
        book.setFormula(sheetNumber, row, column, previousFormula);
    else
        book.setValue(sheetNumber, row, column, previousValue);
    return value;
}

} // namespace kz
