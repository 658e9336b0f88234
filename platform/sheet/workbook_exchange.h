#pragma once
// Private to the engine: the workbook files of other programs (file types 4
// and 11, Excel workbooks, and 6, delimited text), converted to and from the
// office layer's model. Workbook::write and Workbook::read reach them.

#include "workbook_impl.h"

namespace kz::sheet {

// Writes the workbook, its pending formulas computed, as an .xlsx file (types
// 4 and 11) or its current sheet as delimited text (type 6).
SheetError writeExchangeFile(Workbook::Impl &d, const QString &path, FileType type);
// Reads an .xlsx, .ods or .xls file (types 4 and 11) or delimited text (type
// 6, with the separators given) into `loaded`, a new workbook whose state is
// `state`; on an error the caller drops it, so nothing half-read reaches the
// workbook read into.
SheetError readExchangeFile(const QString &path, FileType type, const NumberSeparators &separators,
                            Workbook &loaded, Workbook::Impl &state);

} // namespace kz::sheet
