#pragma once
// Prints a sheet with the page set-up stored with it, through Qt Print
// Support: to a printer, with or without the print dialog, or to a PDF file.
// The preview draws the same pages (print_preview.h).
//
// Everything stored with the sheet (first page number and black and white
// included) comes from its PageSetup; PrintOptions holds only what belongs to
// one print job.

#include "print_layout.h"

#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QWidget;

namespace kz::sheet {

struct PrintOptions
{
    QString fileName;          // what "&F" prints; empty: the workbook's name
    QString printerName;       // empty: the default printer
    // The job's name: the printer queue's entry and the PDF's title; empty:
    // the sheet's name.
    QString documentName;
    // The PDF file the print dialog proposes when the user prints to a file.
    QString proposedFile;
    // A line at the top of every page, under the page header (the print's
    // title: what is printed, of which estimate); empty: none.
    QString title;
    // "page n / N" at the foot of every page.
    bool pageNumbers = false;
    // The smallest scale of this print (percent): a fit to pages that would
    // shrink the text further prints over more pages instead.
    int minimumScale = kSmallestPrintScale;
    // Columns repeated at the left of every page once the print runs over
    // more than one page across (the sheet's own title columns win); 0: none.
    int repeatedFirstColumn = 0, repeatedLastColumn = 0;
    // When the print runs over more than one page across, its bands of
    // columns follow one another down the paper while a page has room for
    // them, instead of one band, mostly empty, a page.
    bool stackedBands = false;
    // The printer's own paper and orientation instead of those of the
    // sheet's page set-up (the installation asks that printers be left as
    // they are set).
    bool printerPaper = false;
    // The page the user is looking at (from 1): the print dialog offers to
    // print it alone; 0: no such choice.
    int currentPage = 0;
    // Pages (from 1) the print dialog proposes to print, chosen beforehand;
    // 0: every page.
    int fromPage = 0, toPage = 0;
};

// The paper code (1 to 41) of a page size; 9 (A4) for a size no code has.
int paperCodeOf(const QSizeF &points);

// The floor that keeps printed text readable: about 8-point text for the
// grids' 10-point fonts.
inline constexpr int kReadablePrintScale = 80;

class SheetPrinter
{
public:
    SheetPrinter(const Workbook &workbook, int sheet, const PrintOptions &options = {});
    ~SheetPrinter();
    SheetPrinter(const SheetPrinter &) = delete;
    SheetPrinter &operator=(const SheetPrinter &) = delete;

    const PrintLayout &layout() const;
    // The sheets of paper; with stacked bands one may hold several pages of
    // the layout.
    int pageCount() const;
    // The pages of the layout printed on sheet of paper `index`, top to bottom.
    std::vector<int> pagesOnPaper(int index) const;

    // Draws page `index` (from 0) with the paper's top-left corner at the
    // painter's origin, for a device of `dotsPerInch`.
    void paintPage(QPainter &painter, int index, double dotsPerInch) const;

    // Paper, orientation and a full-page layout taken from the set-up.
    void preparePrinter(QPrinter &printer) const;
    // Every page to a prepared printer, or the range or current page its
    // print dialog chose; false when the printer failed.
    bool print(QPrinter &printer) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The sheet to a PDF file; false when the file could not be written.
bool printSheetToPdf(const Workbook &workbook, int sheet, const QString &path, const PrintOptions &options = {});
// The sheet to the default printer, or to the one the print dialog chooses;
// false when the dialog was cancelled or printing failed.
bool printSheet(const Workbook &workbook, int sheet, bool withDialog, QWidget *parent = nullptr,
                const PrintOptions &options = {});

} // namespace kz::sheet
