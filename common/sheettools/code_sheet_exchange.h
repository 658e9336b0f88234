#pragma once
// A grid of codes and texts exchanged with the spreadsheet program: sent as
// a workbook it opens, or replaced by the first columns of a workbook the
// user chooses (the family tree editors).

#include <QString>

#include <optional>

namespace kz {

namespace sheet {
class Workbook;
}

// The first `columns` columns of sheet 1 of `book` written to `path` and
// opened in the spreadsheet program: what lies right of them is taken off
// and the sheet ends at its last used row (at least `lastRow`). False, said,
// when an older workbook there cannot be replaced or the workbook cannot be
// written.
bool sendColumnsToSpreadsheet(sheet::Workbook &book, int columns, int lastRow, const QString &path);

// The user chooses a workbook; columns 1 to `columns` of its first sheet
// take the place of everything on sheet 1 of `book` (its protection left
// off). The last row read; nothing when he gave up or the workbook could
// not be read (said).
std::optional<int> readColumnsFromWorkbook(sheet::Workbook &book, int columns);

} // namespace kz
