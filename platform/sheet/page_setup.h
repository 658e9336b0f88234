#pragma once
// The page set-up stored with a sheet: what the print module needs to lay the
// sheet out on paper. The engine only keeps it and writes it to the file.

#include <QString>
#include <vector>

namespace kz::sheet {

// A rectangle of cells, rows and columns from 1.
struct Area
{
    int firstRow = 1, firstColumn = 1;
    int lastRow = 1, lastColumn = 1;

    int rowCount() const { return lastRow - firstRow + 1; }
    int columnCount() const { return lastColumn - firstColumn + 1; }
    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool operator==(const Area &) const = default;
};

struct PageSetup
{
    QString header;                  // header and footer code strings ("&L&D&C&F&RPage &P")
    QString footer;
    double leftMargin = 0.75, rightMargin = 0.75;    // inches
    double topMargin = 1.0, bottomMargin = 1.0;
    double headerMargin = 0.5, footerMargin = 0.5;
    std::vector<Area> printAreas;    // several ranges print one after the other
    int titleFirstRow = 0, titleLastRow = 0;         // rows repeated on each page; 0: none
    int titleFirstColumn = 0, titleLastColumn = 0;
    int scale = 100;                 // percent
    bool fitToPages = false;
    int fitWidth = 1, fitHeight = 1; // pages across and down when fitting
    bool landscape = false;
    int paper = 9;                   // paper code: 9 is A4
    bool centerHorizontally = false, centerVertically = false;
    bool gridLines = false;
    bool headings = false;
    std::vector<int> rowBreaks;      // a page starts at each of these rows
    std::vector<int> columnBreaks;   // and at each of these columns
    int firstPageNumber = 1;         // the number "&P" prints on the first page
    bool blackAndWhite = false;      // colours print black, fills are left out
    bool zeroValues = true;          // false: a cell holding 0 shows and prints empty
    // How the sheet shows when a spreadsheet program opens the written file.
    bool screenGridLines = true;     // the grid drawn

    bool operator==(const PageSetup &) const = default;
};

} // namespace kz::sheet
