#pragma once
// The office layer: reading and writing the spreadsheet files other programs
// exchange with the suite, and the small word-processing documents
// (word_document.h).
//
// - Excel workbooks are written as ".xlsx" (Office Open XML). Reading takes
//   ".xlsx", LibreOffice's ".ods" and the old binary ".xls", told apart by
//   their content, not their extension.
// - Delimited text is written in UTF-8 and read in UTF-8 with or without a
//   byte-order mark.
//
// Guarantees:
// - A read either fills the whole document or reports an error and leaves it
//   empty: nothing half-loaded reaches the caller.
// - Reading refuses, before inflating anything, a package whose entries would
//   expand past a fixed limit (a zip bomb), and a file that is not a
//   spreadsheet; a damaged file is an error, never a crash.
// - Writing goes to a temporary file beside the target, renamed over it when
//   complete: an existing file is only ever replaced by a complete one.

#include "spreadsheet_document.h"

#include <QString>

namespace kz::office {

enum class FileError {
    None,
    CannotOpen,          // missing or unreadable file
    WrongFormat,         // none of the formats read here
    Damaged,             // the format was recognised but the content is broken
    TooLarge,            // an entry or the whole content passes the reading limits
    WriteFailed,
    TookTooLong,         // its reader ran out of time: reading it again would take as long
};

struct FileResult
{
    FileError error = FileError::None;
    QString detail;      // for the developer: what exactly went wrong
    bool ok() const { return error == FileError::None; }
};

enum class SpreadsheetFormat { Unknown, Xlsx, Ods, Xls };

// The format of a file from its first bytes and, for a zip package, its entries.
SpreadsheetFormat detectSpreadsheetFormat(const QString &path);

// Reads an .xlsx, .ods or .xls file, whichever it is.
FileResult readSpreadsheet(const QString &path, SpreadsheetDocument *document);
// The values of the first sheet of an .xlsx, .ods or .xls file as it was last
// calculated (texts, numbers, booleans, errors) and its name: no formula,
// style nor layout. An .xlsx is read in one pass over the parts it needs,
// refused as readSpreadsheet refuses it; the others are read whole.
FileResult readFirstSheetValues(const QString &path, Sheet *sheet);
FileResult writeXlsx(const SpreadsheetDocument &document, const QString &path);

// Delimited text: one line per row, one field per column. A field holding the
// separator, the quote or a line break is quoted, its quotes doubled. Numbers
// are written with the decimal mark given, texts as they stand; on reading a
// field that reads as a number with that mark is a number, any other a text.
struct DelimitedTextOptions
{
    QChar separator = QLatin1Char(';');
    QChar quote = QLatin1Char('"');
    QChar decimalMark = QLatin1Char(',');
};

// The separators of the suite's text files for a decimal mark: ";" with ",",
// "," with any other.
DelimitedTextOptions delimitedTextOptionsFor(QChar decimalMark);

// Writes the cells of `sheet` (rows 1 to its last, columns 1 to its last).
FileResult writeDelimitedText(const Sheet &sheet, const QString &path, const DelimitedTextOptions &options);
// Reads the file as one sheet named `sheetName`.
FileResult readDelimitedText(const QString &path, const DelimitedTextOptions &options, const QString &sheetName,
                             Sheet *sheet);

} // namespace kz::office
