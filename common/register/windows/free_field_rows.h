#pragma once
// The free fields of a management record as rows of a three-column table
// (caption, kind, value), shared by the record dialogs of the estimate window
// and of the register program: a value the user cannot type is greyed, or
// light orange when it is computed; a typed field with a list of values is
// picked from a drop-down.

#include "common/register/record_grid.h"

#include <QString>

#include <functional>

class QTableWidget;

namespace kz {

// Fills row `index` of `table` with `row`, showing `value`. `computedLit`
// lights a computed value orange (else grey like every value not typed).
// `picked` receives the data row and the text chosen in a drop-down.
void showFreeFieldRow(QTableWidget *table, int index, const RecordGrid::Row &row, const QString &value, bool editable,
                      bool computedLit, const std::function<void(int dataRow, const QString &text)> &picked);

} // namespace kz
