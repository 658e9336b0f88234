#pragma once
// Insertion and deletion of whole rows or whole columns of a conversion
// sheet. The fixed area stays as it is: rows 1 and 2 and columns A to H are
// neither deleted nor pushed away, and a selection that is no whole rows or
// columns, or the whole sheet, is refused. A sheet keeps 256 columns: an
// insertion of columns that would push data off its right edge is refused
// rather than losing it.

#include "platform/sheet/workbook.h"

namespace kz::conversion {

// The refusal of a structural change, as a message number (0: none).
namespace refusal {
constexpr int WholeSheet = 3492;
constexpr int FixedArea = 5119;
constexpr int NotWholeLines = 1436;
constexpr int DeleteFailed = 3424;
constexpr int InsertFailed = 3342;     // followed by message 2160
constexpr int InsertFailedHint = 2160;
constexpr int ColumnsWouldBeLost = 9660;
} // namespace refusal

// What the selection `area` allows: 0, or the message that refuses it.
int wholeLinesRefusal(const sheet::Area &area);

// Deletes the whole rows or columns of `area`. 0 or the message of the
// refusal or failure.
int deleteWholeLines(sheet::Workbook &book, int sheet, const sheet::Area &area);

// Inserts as many whole rows or columns as `area` holds before it; the new
// cells outside the fixed area are emptied and open to typing. 0 or the
// message of the refusal or failure.
int insertWholeLines(sheet::Workbook &book, int sheet, const sheet::Area &area);

} // namespace kz::conversion
