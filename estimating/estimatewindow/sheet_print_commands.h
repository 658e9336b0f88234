#pragma once
// The print, preview, page set-up, print area and print title commands of
// the quotation workbook (the tree sheet in view A, the bill in view B) and
// of the environment workbook (view E). Every print is readable: the text is
// never shrunk below the readable floor (more pages across instead, the
// heading rows and the label and description columns repeated), each page
// carries the print's title and "page n / N", and the job, the PDF's title
// and the file proposed are named after the estimate and what is printed.
// The columns and the page set-up a print changes are put back whatever
// becomes of the print.

#include "common/sheettools/sheet_printing.h"

#include <QString>

namespace kz {

class EstimateContext;

// PrintSpreadSheet: prints the quotation workbook's sheet `sheet` (1 the
// tree sheet, 2 the bill) in layout `mode` (1 as it stands, 2 every price,
// 3 without the coefficient and unit selling price, 4 selling prices only).
// `estimatePath` names the job; `pdf` is the file for PrintOutput::Pdf.
// False when nothing was printed (cancelled, or the printer failed).
bool PrintSpreadSheet(EstimateContext &estimate, int sheet, int mode, PrintOutput output,
                      const QString &estimatePath, const QString &pdf = {});

void registerSheetPrintCommands();

} // namespace kz
