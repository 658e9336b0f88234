#pragma once
// Printing the minute (the file menu's print in view M): the rows of the
// open task, or the whole rows the user selected, are copied as values into
// the main program's buffer workbook 1 under a heading row of the grid's
// column captions (CopyMinuteRowsToBuffer); that sheet is laid out on pages
// one wide, landscape unless the user chose portrait, with the program's
// header line, and printed through the print dialog. The buffer is cleared
// afterwards and its own page set-up given back.

#include "platform/sheetview/sheet_printer.h"

#include <QString>

namespace kz {

class EstimateContext;
class MinuteEditGrid;
namespace sheet {
struct Area;
class Workbook;
}

// Copies the minute rows to print into `buffer` (sheet 1): the selected
// rows and columns when `selection` is given, else the block of the task
// under `activeRow` down to its total row (the grid's first three columns
// left out). Hidden rows stay hidden and empty, hidden and very narrow
// columns go; the print area covers the copy and its heading row repeats on
// every page. False, after message 3884, when no total row ends the block.
bool CopyMinuteRowsToBuffer(EstimateContext &estimate, int activeRow, const sheet::Area *selection,
                            sheet::Workbook &buffer);

// The print header: the program, "page &P of &N" and the date and time.
QString minutePrintHeader();

// The name of the print job of a task's minute: the estimate's name and
// "Minute" with the task's label ("Villa Dupont - Minute B.1"), as a file
// name can hold it; "Nomenclature" for the nomenclature. It titles the PDF
// and names the file proposed.
QString minutePrintJobName(const QString &estimatePath, const QString &taskLabel, bool nomenclature = false);

// The title printed on every page of a minute print: "Minute de", the
// estimate's name and the task's label ("Minute de Villa Dupont - B.1");
// "Nomenclature de" and the name for the nomenclature.
QString minutePrintTitle(const QString &estimatePath, const QString &taskLabel, bool nomenclature = false);

// What a minute print asks of the printer besides the sheet's set-up: the
// job named after the estimate and the task, its PDF proposed beside the
// estimate, the title on every page under the header and "page n / N" at
// the foot, text never shrunk below the readable floor (more pages across
// instead, the heading row and the columns up to the description repeated,
// the bands of columns following one another down the paper).
sheet::PrintOptions minutePrintOptions(const QString &estimatePath, const QString &taskLabel, const QString &title,
                                       int descriptionColumn, bool nomenclature = false);

// The file menu's print: asks what to print and in which orientation, and
// prints the open task's minute or the selected rows.
void printMinute(EstimateContext &estimate, MinuteEditGrid &grid);

} // namespace kz
