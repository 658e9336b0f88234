#include "print_layout.h"

#include "sheet_geometry.h"

#include <algorithm>
#include <cmath>

namespace kz::sheet {

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kPointsPerMillimetre = 72 / 25.4;

struct Paper
{
    int code;
    double width, height;
    bool inInches;             // else millimetres
};

// Paper codes of the page set-up, in order.
constexpr Paper kPapers[] = {
    {1, 8.5, 11, true},       {2, 8.5, 11, true},       {3, 11, 17, true},        {4, 17, 11, true},
    {5, 8.5, 14, true},       {6, 5.5, 8.5, true},      {7, 7.25, 10.5, true},    {8, 297, 420, false},
    {9, 210, 297, false},     {10, 210, 297, false},    {11, 148, 210, false},    {12, 250, 354, false},
    {13, 182, 257, false},    {14, 8.5, 13, true},      {15, 215, 275, false},    {16, 10, 14, true},
    {17, 11, 17, true},       {18, 8.5, 11, true},      {19, 3.875, 8.875, true}, {20, 4.125, 9.5, true},
    {21, 4.5, 10.375, true},  {22, 4.75, 11, true},     {23, 5, 11.5, true},      {24, 17, 22, true},
    {25, 22, 34, true},       {26, 34, 44, true},       {27, 110, 220, false},    {28, 162, 229, false},
    {29, 324, 458, false},    {30, 229, 324, false},    {31, 114, 162, false},    {32, 114, 229, false},
    {33, 250, 353, false},    {34, 176, 250, false},    {35, 176, 125, false},    {36, 110, 230, false},
    {37, 3.875, 7.5, true},   {38, 3.625, 6.5, true},   {39, 14.875, 11, true},   {40, 8.5, 12, true},
    {41, 8.5, 13, true},
};

constexpr int kMaximumScale = 400;

using SizeOf = int (*)(const Workbook &, int, int);

// Cuts [first, last] into runs that fit `room` twips at 100 % each; a manual
// break starts a new run. A run that starts at or before `titlesEnd` holds
// the titles among its own cells: it has their room (`titlesRoom`) as well.
std::vector<std::pair<int, int>> cut(const Workbook &workbook, int sheet, int first, int last, double room,
                                     const std::vector<int> &breaks, SizeOf sizeOf, int titlesEnd = 0,
                                     double titlesRoom = 0)
{
    std::vector<std::pair<int, int>> runs;
    int start = first;
    double used = 0;
    for (int index = first; index <= last; ++index) {
        const double size = sizeOf(workbook, sheet, index);
        const bool manual = index > start && std::find(breaks.begin(), breaks.end(), index) != breaks.end();
        const double runRoom = start <= titlesEnd ? room + titlesRoom : room;
        if (manual || (index > start && used + size > runRoom)) {
            runs.push_back({start, index - 1});
            start = index;
            used = 0;
        }
        used += size;
    }
    runs.push_back({start, last});
    return runs;
}

std::vector<Area> areasToPrint(const Workbook &workbook, int sheet, const PageSetup &setup)
{
    if (!setup.printAreas.empty())
        return setup.printAreas;
    return {Area{1, 1, std::max(1, workbook.lastRow(sheet)), std::max(1, workbook.lastColumn(sheet))}};
}

struct Room
{
    double width, height;      // twips at 100 % left for the cells of a page
};

Room roomAt(const Workbook &workbook, int sheet, const PageSetup &setup, QSizeF paper, int scale)
{
    const double toTwips = kTwipsPerPoint * 100.0 / scale;
    double width = (paper.width() - (setup.leftMargin + setup.rightMargin) * kPointsPerInch) * toTwips;
    double height = (paper.height() - (setup.topMargin + setup.bottomMargin) * kPointsPerInch) * toTwips;
    width -= titleColumnsTwips(workbook, sheet, setup) + (setup.headings ? kPrintedRowHeadingTwips : 0);
    height -= titleRowsTwips(workbook, sheet, setup) + (setup.headings ? kPrintedColumnHeadingTwips : 0);
    return {std::max(width, 1.0), std::max(height, 1.0)};
}

std::vector<PrintedPage> paginate(const Workbook &workbook, int sheet, const PageSetup &setup, QSizeF paper,
                                  int scale)
{
    const Room room = roomAt(workbook, sheet, setup, paper, scale);
    std::vector<PrintedPage> pages;
    for (const Area &area : areasToPrint(workbook, sheet, setup)) {
        const auto rows = cut(workbook, sheet, area.firstRow, area.lastRow, room.height, setup.rowBreaks,
                              &rowHeightTwips);
        const auto columns = cut(workbook, sheet, area.firstColumn, area.lastColumn, room.width,
                                 setup.columnBreaks, &columnWidthTwips,
                                 setup.titleFirstColumn >= 1 ? setup.titleLastColumn : 0,
                                 titleColumnsTwips(workbook, sheet, setup));
        for (size_t across = 0; across < columns.size(); ++across)
            for (size_t down = 0; down < rows.size(); ++down)
                pages.push_back({{rows[down].first, columns[across].first, rows[down].second, columns[across].second},
                                 int(across) + 1, int(down) + 1});
    }
    return pages;
}

bool fits(const std::vector<PrintedPage> &pages, const PageSetup &setup)
{
    for (const PrintedPage &page : pages)
        if ((setup.fitWidth > 0 && page.across > setup.fitWidth) || (setup.fitHeight > 0 && page.down > setup.fitHeight))
            return false;
    return true;
}

} // namespace

bool isKnownPaper(int paperCode) { return paperCode >= 1 && paperCode <= int(std::size(kPapers)); }

QSizeF paperSize(int paperCode)
{
    const Paper &paper = kPapers[isKnownPaper(paperCode) ? paperCode - 1 : 8];
    const double unit = paper.inInches ? kPointsPerInch : kPointsPerMillimetre;
    return {paper.width * unit, paper.height * unit};
}

int titleRowsTwips(const Workbook &workbook, int sheet, const PageSetup &setup)
{
    int twips = 0;
    for (int row = setup.titleFirstRow; row >= 1 && row <= setup.titleLastRow; ++row)
        twips += rowHeightTwips(workbook, sheet, row);
    return twips;
}

int titleColumnsTwips(const Workbook &workbook, int sheet, const PageSetup &setup)
{
    int twips = 0;
    for (int column = setup.titleFirstColumn; column >= 1 && column <= setup.titleLastColumn; ++column)
        twips += columnWidthTwips(workbook, sheet, column);
    return twips;
}

PrintLayout layOutPages(const Workbook &workbook, int sheet, const PageSetup &setup, int minimumScale)
{
    PrintLayout layout;
    layout.paper = paperSize(setup.paper);
    if (setup.landscape)
        layout.paper.transpose();
    const int floor = std::clamp(minimumScale, kSmallestPrintScale, 100);
    if (!setup.fitToPages) {
        layout.scale = std::clamp(setup.scale, floor, kMaximumScale);
        layout.pages = paginate(workbook, sheet, setup, layout.paper, layout.scale);
        return layout;
    }
    // The largest scale up to 100 % at which the pages fit.
    for (int scale = 100; scale >= floor; --scale) {
        layout.scale = scale;
        layout.pages = paginate(workbook, sheet, setup, layout.paper, scale);
        if (fits(layout.pages, setup))
            return layout;
    }
    // Nothing fits above the floor: the sheet needs more pages than asked
    // whatever the scale. It takes no more pages across and down than at the
    // floor, at the largest scale that allows, so that its bands fill the
    // pages instead of shrinking the text for nothing.
    PageSetup atFloor = setup;
    atFloor.fitWidth = atFloor.fitHeight = 0;
    for (const PrintedPage &page : layout.pages) {
        atFloor.fitWidth = std::max(atFloor.fitWidth, page.across);
        atFloor.fitHeight = std::max(atFloor.fitHeight, page.down);
    }
    for (int scale = 100; scale > floor; --scale) {
        std::vector<PrintedPage> pages = paginate(workbook, sheet, setup, layout.paper, scale);
        if (fits(pages, atFloor)) {
            layout.scale = scale;
            layout.pages = std::move(pages);
            break;
        }
    }
    return layout;
}

} // namespace kz::sheet
