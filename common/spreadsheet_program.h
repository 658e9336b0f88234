#pragma once
// Handing a workbook to the user's spreadsheet program: written as an Excel
// workbook, then opened by the program GetExcelPath finds (started from an
// argument vector), else by the desktop's choice for the file.

#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

// Writes `book` as an Excel workbook to `path` (an old file there is deleted
// first) and opens it: with
// the spreadsheet program GetExcelPath finds (an existing executable, started
// from an argument vector), else with the program the desktop associates with
// the file. Each failure is said in one message; false when nothing was written. With `askForProgram`,
// when no spreadsheet program is known the user is asked where it is (his
// choice is remembered); giving up leaves the workbook written, unopened.
bool openWorkbookInSpreadsheetProgram(const sheet::Workbook &book, const QString &path, bool askForProgram = false);
// Opens the workbook file `path` as above. False, said with message
// `cannotStart` and where the file is, when a program was found but did not
// start; true otherwise (also when the user gave up naming a program).
bool openFileInSpreadsheetProgram(const QString &path, bool askForProgram, int cannotStart);
// Copies the workbook file `source` to `copyPath` (an old copy there is
// deleted first) and opens the copy in the spreadsheet program, so that what
// the user does there never changes `source`. Each failure is said in one
// message; false when nothing was copied. No known program: the user is
// asked where it is, and giving up leaves the copy unopened.
bool openFileCopyInSpreadsheetProgram(const QString &source, const QString &copyPath);
// The spreadsheet program GetExcelPath finds, else the one the user points
// at in the file dialog, remembered as the two lines "MS EXCEL" and its path
// of "KZAPPPaths.INI" in the data folder (written beside and renamed);
// empty when he gives up or the file he chose does not exist.
QString spreadsheetProgramOrAsk();
// The same for the word processor (GetWordPath), the user's choice kept as
// "MS WINWORD" and its path in "KZAPPPath2.INI".
QString wordProcessorOrAsk();

} // namespace kz
