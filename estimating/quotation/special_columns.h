#pragma once
// The special columns of the bill (AA to IV): a header names a kind of
// per-task sum (cost, selling price, forced price, price times quantity,
// quantity or hours of supplies, labour or currencies) over a list of kinds;
// the recalculation fills the task rows, and the sums of the column are
// written on the rows of tasks with sub-tasks so that it adds up like the prices.

#include "estimating/recalc/special_column_sums.h"
#include "estimating/recalc/special_columns_run.h"

#include <QString>
#include <functional>
#include <optional>

namespace kz {

class EstimateContext;
namespace sheet {
class Workbook;
}

// A special column's header: the caption of row 1 and the "ID:" list of row 2.
struct SpecialColumnHeader
{
    QString caption;
    QString kinds;
};

// The header dialog: receives the current header, returns the new one or
// nothing when cancelled.
using HeaderDialog = std::function<std::optional<SpecialColumnHeader>(const SpecialColumnHeader &current)>;

// Edits the header of bill column `column` (27 and beyond): message 3727 for
// a column below 27. False when nothing changed.
bool AssignSpecCols(EstimateContext &estimate, int column, const HeaderDialog &dialog);

// The same from the bill's pop-up menu on column `PopUpSpecialColumn`: a
// column of 26 or less is refused silently and the column reset to 0; the
// bill's protection is off during the edit.
bool InsertSpecialCols(EstimateContext &estimate, int &PopUpSpecialColumn, const HeaderDialog &dialog);

// Whether the minute grid of the active window shows selling-price columns
// (any of the catalogue's fields 26 to 31 with a width above 0).
bool PVColsAreShown();

// The sum formula of special column `column` on bill row `row` (a subtotal
// or the grand total row); empty when the row takes no sum.
QString specialColumnSum(EstimateContext &estimate, int column, int row, bool timesQuantity);

// Writes the sums of the column on every subtotal row and the grand total
// row, after asking whether subtotals are multiplied by their task's
// quantity (message 6086). Message 4371 for a column below 27.
void InsertSpecialFormulas(EstimateContext &estimate, int column);

// The estimate was written in another language: the captions of special
// columns naming a cost code of that language take the caption of the
// program's language. `writtenCodes` is the estimate's list of cost codes
// (its text option "TheString_7004"), empty when it has none.
void TranslateSpecialColumnCaptions(EstimateContext &estimate, const QString &writtenCodes);

} // namespace kz
