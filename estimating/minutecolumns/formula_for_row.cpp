/*
 * Restates a column formula for another row as a move down its own column.
 */
#include "formula_for_row.h"

#include "platform/sheet/workbook.h"

namespace kz {

QString FormulaForRow(const sheet::Workbook &book, const QString &formula, int row, int column)
{
    return book.formulaMovedTo(formula, kColumnFormulaRow, column, row, column);
}

} // namespace kz
