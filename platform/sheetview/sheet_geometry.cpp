#include "sheet_geometry.h"

#include "platform/sheet/cell_address.h"

#include <algorithm>
#include <cmath>

namespace kz::sheet {

namespace {

// A character of the default font is 7 pixels wide at 100 %, and every column
// has 5 pixels of padding: the default width of 8.43 characters is 64 pixels.
constexpr double kCharacterTwips = 7 * kTwipsPerPixel;
constexpr double kPaddingTwips = 5 * kTwipsPerPixel;

template <typename SizeOf>
double shiftedPosition(double position, double twips, int limit, SizeOf sizeOf)
{
    int line = std::clamp(int(position), 1, limit);
    twips += (position - line) * sizeOf(line);
    while (twips < 0 && line > 1)
        twips += sizeOf(--line);
    if (twips < 0)
        return 1;
    while (line < limit && twips >= sizeOf(line))
        twips -= sizeOf(line++);
    const int size = sizeOf(line);
    return size > 0 ? line + std::min(1.0, twips / size) : line;
}

template <typename SizeOf>
double span(double from, double to, int limit, SizeOf sizeOf)
{
    double twips = 0;
    for (int line = std::max(1, int(from)); line < to && line <= limit; ++line)
        twips += sizeOf(line) * (std::min(to, line + 1.0) - std::max(from, double(line)));
    return twips;
}

} // namespace

double columnAfter(const Workbook &workbook, int sheet, double column, double twips)
{
    return shiftedPosition(column, twips, kMaxColumns, [&](int c) { return columnWidthTwips(workbook, sheet, c); });
}

double rowAfter(const Workbook &workbook, int sheet, double row, double twips)
{
    return shiftedPosition(row, twips, kMaxRows, [&](int r) { return rowHeightTwips(workbook, sheet, r); });
}

double twipsBetweenColumns(const Workbook &workbook, int sheet, double from, double to)
{
    return span(from, to, kMaxColumns, [&](int c) { return columnWidthTwips(workbook, sheet, c); });
}

double twipsBetweenRows(const Workbook &workbook, int sheet, double from, double to)
{
    return span(from, to, kMaxRows, [&](int r) { return rowHeightTwips(workbook, sheet, r); });
}

int columnWidthTwips(const Workbook &workbook, int sheet, int column)
{
    if (workbook.isColumnHidden(sheet, column))
        return 0;
    const double width = workbook.columnWidth(sheet, column);
    if (width <= 0)
        return 0;
    return int(std::lround(width * kCharacterTwips + kPaddingTwips));
}

int rowHeightTwips(const Workbook &workbook, int sheet, int row)
{
    if (workbook.isRowHidden(sheet, row))
        return 0;
    return int(std::lround(workbook.rowHeight(sheet, row)));
}

double columnWidthFromTwips(int twips)
{
    if (twips <= kPaddingTwips)
        return 0;
    return std::round((twips - kPaddingTwips) / kCharacterTwips * 100) / 100;
}

const Area *mergedAreaAt(const std::vector<Area> &merged, int row, int column)
{
    for (const Area &area : merged)
        if (area.contains(row, column))
            return &area;
    return nullptr;
}

} // namespace kz::sheet
