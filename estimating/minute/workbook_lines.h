#pragma once
// Minute lines from the rows of a workbook: the import window shows the
// user's workbook under a heading row (row 1) in which he names, column by
// column, the line field the column fills; the whole rows he selects below
// become new lines of the open task at the cursor, filled field by field with
// the bounds and text lengths of the lines, except the fields whose minute
// column he locked.

#include "common/whole_row_selection.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kz {

class EstimateContext;
namespace sheet {
class Workbook;
}

// The headings of the import window's pick list, in order: the line fields,
// then one per free numeric column shown without a formula.
QStringList workbookLineHeadings(EstimateContext &estimate);
// The headings a new workbook gets from column 1 on.
QStringList defaultWorkbookLineHeadings();

// InsertXLLinesInMinute: the rows of `selection` in sheet `sheet` of `book`
// (headings in row 1) inserted as lines of the open task from line
// `firstLine` on. False (cancelled: nothing inserted, the user told why)
// when the selection is empty, not made of whole rows, or would take the
// task past its last line.
bool InsertXLLinesInMinute(EstimateContext &estimate, const sheet::Workbook &book, int sheet,
                           const QString &selection, int firstLine);

} // namespace kz
