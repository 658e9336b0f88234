#include "sheet_geometry.h"

#include <cmath>

namespace kz::sheet {

namespace {

// A character of the default font is 7 pixels wide at 100 %, and every column
// has 5 pixels of padding: the default width of 8.43 characters is 64 pixels.
constexpr double kCharacterTwips = 7 * kTwipsPerPixel;
constexpr double kPaddingTwips = 5 * kTwipsPerPixel;

} // namespace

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
