#pragma once
// Private to the office layer: the readers of each format.

#include "spreadsheet_files.h"

namespace kz::office {

// .xlsx and .ods through liborcus; the package was checked beforehand.
FileResult readWithOrcus(const QString &path, SpreadsheetFormat format, SpreadsheetDocument *document);
// A text of an Excel file, whose characters XML cannot hold are written
// "_x000B_" (and a "_x" of the text itself "_x005F_x"): the characters again.
QString withoutExcelEscapes(const QString &text);
// The texts of an .xlsx's shared strings part, each item's runs joined
// (an empty item an empty text).
FileResult readXlsxSharedStrings(const QByteArray &part, const QByteArray &bytes, std::vector<QString> *strings);
// The values of an .xlsx sheet part as the workbook holds them: shared and
// inline texts, numbers (blanks around them allowed), booleans, errors with
// their text, formulas' last results; no formula nor style.
FileResult readXlsxSheetValues(const QByteArray &part, const QByteArray &bytes, const std::vector<QString> &strings,
                               Sheet *sheet);
// The old binary .xls through FreeXL: values and sheet names (FreeXL reads no formulas nor formats).
FileResult readWithFreeXl(const QString &path, SpreadsheetDocument *document);

} // namespace kz::office
