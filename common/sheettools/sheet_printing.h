#pragma once
// Where a sheet's print goes and how its job is named, for every sheet
// window: the job, the PDF's title and the file proposed are named after the
// document and what is printed ("Villa Dupont - Bordereau"), the text is
// never shrunk below the readable floor and each page carries the print's
// title and "page n / N".

#include "platform/sheetview/sheet_printer.h"

#include <QString>

class QWidget;

namespace kz {

namespace sheet {
class Workbook;
}

// Where a print goes: through the print dialog, to the preview, or straight
// to a PDF file.
enum class PrintOutput { Dialog, Preview, Pdf };

// The print job of the document `documentPath` for `what` ("Bordereau"):
// named "Villa Dupont - Bordereau", its PDF proposed beside the document.
sheet::PrintOptions sheetPrintOptions(const QString &documentPath, const QString &what, const QString &title);

// Sheet `sheet` of `book` printed, previewed or written to the PDF file
// `pdf`; the dialogs are owned by `parent`. False when nothing was printed
// (cancelled, or the printer failed).
bool printSheetTo(const sheet::Workbook &book, int sheet, PrintOutput where, const sheet::PrintOptions &options,
                  const QString &pdf, QWidget *parent);

} // namespace kz
