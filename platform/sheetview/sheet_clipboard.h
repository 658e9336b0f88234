#pragma once
// The desktop clipboard's form of a range: one line per row, cells separated
// by tabs, each cell as it is shown. Other programs paste it as a table, and
// a table copied elsewhere pastes into the sheet as typed entries.

#include "platform/sheet/workbook.h"

namespace kz::sheet {

QString rangeAsTabText(const Workbook &workbook, int sheet, const Area &area);
// Each field becomes the entry of its cell from (row, column) on; a text
// reaching past the sheet's end or onto a locked cell of a protected sheet
// is refused whole.
SheetError pasteTabText(Workbook &workbook, int sheet, int row, int column, const QString &text);

} // namespace kz::sheet
