#pragma once
// Draws a block of cells (grid lines, contents, merged areas, borders) laid
// out as bands of rows and columns in device pixels. The view draws each pane
// with it and the printer each page, so both honour hidden rows, merged
// cells and overflowing texts the same way.

#include "cell_painter.h"

#include <QColor>
#include <vector>

namespace kz::sheet {

// One row or column of the block: its number and where it lies on the device.
struct Band
{
    int index = 0;
    double start = 0;
    double size = 0;
    double end() const { return start + size; }
};

// Rows or columns from `first` on, skipping hidden ones, starting at `origin`,
// until `limit` pixels are filled or `last` is passed.
std::vector<Band> rowBands(const Workbook &workbook, int sheet, int first, int last, double origin,
                           double limit, double pixelsPerTwip);
std::vector<Band> columnBands(const Workbook &workbook, int sheet, int first, int last, double origin,
                              double limit, double pixelsPerTwip);

struct RegionOptions
{
    CellPaintOptions cell;
    bool gridLines = true;
    QColor gridColour = QColor(0xc0, 0xc0, 0xc0);
};

void paintRegion(QPainter &painter, const Workbook &workbook, int sheet, const std::vector<Band> &rows,
                 const std::vector<Band> &columns, const RegionOptions &options);

} // namespace kz::sheet
