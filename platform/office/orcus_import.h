#pragma once
// Private to the office layer: the readers of each format.

#include "spreadsheet_files.h"

namespace kz::office {

// .xlsx and .ods through liborcus; the package was checked beforehand.
FileResult readWithOrcus(const QString &path, SpreadsheetFormat format, SpreadsheetDocument *document);
// A text of an Excel file, whose characters XML cannot hold are written
// "_x000B_" (and a "_x" of the text itself "_x005F_x"): the characters again.
QString withoutExcelEscapes(const QString &text);
// The old binary .xls through FreeXL: values and sheet names (FreeXL reads no formulas nor formats).
FileResult readWithFreeXl(const QString &path, SpreadsheetDocument *document);

} // namespace kz::office
