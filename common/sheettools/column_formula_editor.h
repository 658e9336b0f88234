#pragma once
// The formula editor of a calculated column of a line grid: the grid's
// columns under their letters, the edited column's cell in red on the row
// of the formulas, and the marker that says how its total is made ("@" the
// column's values summed, "#" its own formula on the total row, none).
// The caller lays the columns out and defines the names the formulas may
// use; the estimate window and the report generator each lend their layout.

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace kz {

namespace sheet {
class SheetView;
class Workbook;
} // namespace sheet

struct FormulaGrid
{
    int editColumn = 0; // the edited column; 0 when the layout does not show it
    int lastColumn = 4;
};

// Lays the columns out in sheet 1 of the editor's workbook (from column 4,
// on row 2 the formulas) and defines its names.
using FormulaGridBuilder = std::function<FormulaGrid(sheet::Workbook &book)>;

// The new formula with its marker ("@", "#" or none), empty when the cell was
// emptied; nothing when cancelled.
std::optional<QString> EditColumnFormulaInGrid(const FormulaGridBuilder &build, const QString &formula,
                                               QWidget *parent);

} // namespace kz
