#pragma once
// Sizes of rows and columns on screen and on paper. The engine keeps column
// widths in characters and row heights in twentieths of a point (twips); the
// view and the printer both work from twips, so a sheet has the same shape in
// both and "the rectangle of a range in twips" means the same everywhere.

#include "platform/sheet/workbook.h"

namespace kz::sheet {

inline constexpr int kTwipsPerPoint = 20;
inline constexpr int kTwipsPerInch = 1440;
// At 100 % one screen pixel stands for 15 twips (96 pixels per inch).
inline constexpr int kTwipsPerPixel = 15;

// Width of a column in twips, 0 when the column is hidden.
int columnWidthTwips(const Workbook &workbook, int sheet, int column);
// Height of a row in twips, 0 when the row is hidden.
int rowHeightTwips(const Workbook &workbook, int sheet, int row);
// The column width, in characters, that gives `twips` (inverse of the above).
double columnWidthFromTwips(int twips);

// Twips to device pixels for a device of `dotsPerInch` at `scalePercent`.
inline double pixelsPerTwip(double dotsPerInch, int scalePercent)
{
    return dotsPerInch * scalePercent / 100.0 / kTwipsPerInch;
}

// Fractional cell positions (column 3.5 is the middle of column C) moved by a
// length in twips: the position `twips` after `column` (before it when
// negative), within the grid, hidden lines passed over; and the twips from
// one position to a later one.
double columnAfter(const Workbook &workbook, int sheet, double column, double twips);
double rowAfter(const Workbook &workbook, int sheet, double row, double twips);
double twipsBetweenColumns(const Workbook &workbook, int sheet, double from, double to);
double twipsBetweenRows(const Workbook &workbook, int sheet, double from, double to);

// The merged area that holds a cell, or none.
const Area *mergedAreaAt(const std::vector<Area> &merged, int row, int column);

} // namespace kz::sheet
