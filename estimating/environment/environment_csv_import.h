#pragma once
// The import of a delimited text file into a range of the environment
// workbook: one line of the file per row of the range, one field per column.
// Only the sheets that hold the user's own cells take an import (1, 2 and
// 20 to 37), only a range of more than one cell, and no locked cell of a
// protected sheet. Separators are single characters; quotes are part of the
// fields; an empty field empties its cell; lines and fields beyond the range
// are dropped. A line is read as UTF-8, or in Windows-1252 when its bytes are
// no UTF-8; a file marked as UTF-16 or UTF-32 in that encoding.

#include "platform/sheet/workbook.h"

#include <QString>

namespace kz {

// The separator remembered in the settings: 1 comma, 2 semicolon, any other tab.
QChar csvSeparatorOf(int choice);

// The message that refuses an import into `selection` of sheet `sheetNumber`
// (7523 not a sheet of the user's, 7524 a single cell, 7525 a locked cell
// among the cells sampled over the range); 0 when the import may go on.
int csvImportRefusal(const sheet::Workbook &book, int sheetNumber, const sheet::Area &selection);

// Empties `range` and fills it from the file at `path`. Returns false with
// the message number in `refusal` when the range holds a locked cell (7525,
// nothing changed), or with the system's text in `error` when the file
// cannot be read (the cells filled so far keep their contents).
bool importCsvIntoRange(sheet::Workbook &book, int sheetNumber, const sheet::Area &range, const QString &path,
                        QChar separator, int &refusal, QString &error);

} // namespace kz
