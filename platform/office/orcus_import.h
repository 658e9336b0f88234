#pragma once
// Private to the office layer: the readers of each format.

#include "spreadsheet_files.h"

namespace kz::office {

// .xlsx and .ods through liborcus; the package was checked beforehand.
FileResult readWithOrcus(const QString &path, SpreadsheetFormat format, SpreadsheetDocument *document);
// The old binary .xls through FreeXL: values and sheet names (FreeXL reads no formulas nor formats).
FileResult readWithFreeXl(const QString &path, SpreadsheetDocument *document);

} // namespace kz::office
