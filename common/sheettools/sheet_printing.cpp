/*
 * Prepares the options of a sheet's print job and sends the sheet to the print dialog, the preview
 * or a PDF file. The job name built by sheetPrintOptions() also names the proposed PDF, so it is
 * stripped of characters that file names refuse.
 */
#include "sheet_printing.h"

#include "common/folders.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/print_preview.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kz {

namespace {

QString jobFileName(QString name)
{
    // For example "Lot 3/4: sols" becomes "Lot 3_4_ sols".
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    return name.replace(refused, QStringLiteral("_")).trimmed();
}

} // namespace

sheet::PrintOptions sheetPrintOptions(const QString &documentPath, const QString &what, const QString &title)
{
    sheet::PrintOptions options;
    options.fileName = documentPath;
    // Only the last extension goes: "Villa.v2.dat" gives "Villa.v2". Without a document the job is
    // named after `what` alone.
    const QString document = QFileInfo(documentPath).completeBaseName();
    options.documentName = jobFileName(document.isEmpty() ? what : document + QStringLiteral(" - ") + what);
    options.title = title;
    options.pageNumbers = true;
    options.minimumScale = sheet::kReadablePrintScale;
    // "NoNewPrint.INI" in the program folder: printers keep their own paper
    // and orientation.
    options.printerPaper = QFileInfo::exists(runningProgramFolder() + QStringLiteral("NoNewPrint.INI"));
    // A document without a path has no folder, so no file is proposed.
    if (!documentPath.isEmpty())
        options.proposedFile =
            QFileInfo(documentPath).absoluteDir().filePath(options.documentName + QStringLiteral(".pdf"));
    return options;
}

bool printSheetTo(const sheet::Workbook &book, int sheetNumber, PrintOutput where, const sheet::PrintOptions &options,
                  const QString &pdf, QWidget *parent)
{
    switch (where) {
    case PrintOutput::Pdf: return sheet::printSheetToPdf(book, sheetNumber, pdf, options);
    case PrintOutput::Preview: {
        sheet::PrintPreview preview(book, sheetNumber, options, parent);
        // The result of the preview is not looked at: this returns true once it closes.
        preview.exec();
        return true;
    }
    case PrintOutput::Dialog: break;
    }
    return sheet::printSheet(book, sheetNumber, true, parent, options);
}

} // namespace kz
