#pragma once
// The fields of a group's text, filled when the group goes into an
// estimate: "{RQV-2}" the quantity of line 2 of the group, "{RQW-2EN}" the
// same in words (in English), "{CET-B12}" the text of a cell of the group's
// sheet, "{CEW-B12FB}" its number in words (Belgian French). The document is
// a ".docx" read and written through the office layer; no word processor is
// driven.

#include <QString>
#include <functional>
#include <optional>

namespace kz {

// The text the group shows in row `row`, column `column` (1 the quantity,
// 2 the description ...) of its lines (`line` true: the quantity fields) or
// of its sheet (the cell fields); nothing when there is none. A plain group's
// sheet is its lines.
using GroupCellText = std::function<std::optional<QString>(int row, int column, bool line)>;

// What replaces one field whose code (the text between the braces) is
// `code`; nothing when the text is no field and stays as written. Rows
// start at `firstRow` (3 for a group whose sheet computes its lines, else 1).
std::optional<QString> groupTextFieldValue(const QString &code, const GroupCellText &cells, int firstRow);

// Every field of `text` replaced.
QString fillGroupTextFields(const QString &text, const GroupCellText &cells, int firstRow);

// Every field of the document at `path` replaced, the document written back;
// false when it cannot be read or written (the file is then left as it was).
bool fillGroupDocumentFields(const QString &path, const GroupCellText &cells, int firstRow);

} // namespace kz
