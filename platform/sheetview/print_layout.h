#pragma once
// Cuts a sheet into printed pages by the page set-up stored with it: the
// print areas one after the other (the used range when none), the scale or
// the fit to N pages wide by M tall, manual breaks and automatic ones where a
// page is full, the title rows and columns repeated on every page. Pages run
// down, then across, as spreadsheets print them.
//
// Lengths are in points (1/72 inch); the paper codes are those of the page
// set-up (1 Letter, 5 Legal, 8 A3, 9 A4, 11 A5... up to 41).

#include "platform/sheet/workbook.h"

#include <QSizeF>
#include <vector>

namespace kz::sheet {

// The paper's size in points, portrait; A4 for an unknown code.
QSizeF paperSize(int paperCode);
bool isKnownPaper(int paperCode);

struct PrintedPage
{
    Area cells;                // the rows and columns of the page, titles apart
    int across = 1, down = 1;  // its place among the pages of its print area
};

struct PrintLayout
{
    QSizeF paper;              // points, turned for landscape
    int scale = 100;           // percent, the one fit-to-pages found
    std::vector<PrintedPage> pages;
};

// Extra room the printed headings take on each page, in twips at 100 %.
inline constexpr int kPrintedRowHeadingTwips = 600;
inline constexpr int kPrintedColumnHeadingTwips = 255;

// The smallest scale a print ever takes, in percent.
inline constexpr int kSmallestPrintScale = 10;

// `minimumScale` is a floor for this print: where a fit to pages would need
// a smaller scale, the pages are cut at or above the floor instead, running
// over more pages across and down (the largest scale that needs no more pages
// than the floor); a chosen scale below it is raised to it.
PrintLayout layOutPages(const Workbook &workbook, int sheet, const PageSetup &setup,
                        int minimumScale = kSmallestPrintScale);

// The height of the title rows and width of the title columns, in twips at 100 %.
int titleRowsTwips(const Workbook &workbook, int sheet, const PageSetup &setup);
int titleColumnsTwips(const Workbook &workbook, int sheet, const PageSetup &setup);

} // namespace kz::sheet
