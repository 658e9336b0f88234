#pragma once
// The old binary .xls is read in a process of its own ("kz-xls-reader", found
// beside the running program or in the "bin" folder beside its folder):
// started from an argument vector, bounded in time and memory, its answer
// passed back through a file of a private temporary folder and checked as
// it is read. A reader that crashes, runs out of its limits or gives no
// answer makes the file Damaged; the program goes on.

#include "spreadsheet_files.h"

namespace kz::office {

FileResult readXlsInChild(const QString &path, SpreadsheetDocument *document);

// The reader program, or empty when it is not installed.
QString xlsReaderProgram();

// The wall-clock time a reader is given before it is killed and the file
// reported TookTooLong: 180 s, the reader's own processor limit (120 s) and
// some. Tests of a reader that hangs give it less.
void setXlsReaderWallTime(int milliseconds);

// Test hooks of the reader itself, read from its environment (which it
// inherits from the program): KZ_XLS_READER_TEST=abort makes it abort before
// reading, =hang makes it wait until it is killed; KZ_XLS_READER_STARTS names
// a file to which each start adds one line.

} // namespace kz::office
