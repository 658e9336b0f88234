#pragma once
// The window's side of the bill's special columns in an all-task run: the
// columns found and made ready before the walk (their bodies emptied and
// formatted, the rows of linked tasks pointed at their group's first task),
// then each task's sums written in its bill row.

#include "special_column_sums.h"

#include <functional>
#include <memory>

namespace kz {

class EstimateContext;
namespace sheet {
class Workbook;
struct CellFormat;
}

// What every cell of a special column shares, captions and body alike: boxed
// left and right, unlocked and shown, centred vertically, Arial 8 in black,
// solid fill (each part sets its own colour).
void SpecialColumnLook(sheet::CellFormat &f);

// The cells of a special column's body on rows `firstRow` to `lastRow` of
// the bill take the look of a new special column: boxed left and right,
// unlocked, "0.00", Arial 8 on light grey (their formats are cleared first).
void FormatSpecialColumnBody(sheet::Workbook &book, int column, int firstRow, int lastRow);

// The special columns of the bill, ready for the run: what the engine adds
// the lines to and the writer of a task's row.
struct SpecialColumnsRun
{
    std::unique_ptr<SpecialColumnSums> sums;
    std::function<bool(const QString &taskCode, int position, const SpecialColumnSums &sums)> writeTaskRow;
};

// The preparation of an all-task run: nullptr when the bill has no special
// column. A column whose kind list cannot be read is left out, with one
// message for the run.
std::unique_ptr<SpecialColumnsRun> PrepareSpecialColumns(EstimateContext &estimate);

} // namespace kz
