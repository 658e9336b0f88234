#include "region_painter.h"

#include "sheet_geometry.h"

#include <QPainter>

namespace kz::sheet {

namespace {

using SizeOf = int (*)(const Workbook &, int, int);

std::vector<Band> bands(const Workbook &workbook, int sheet, int first, int last, double origin,
                        double limit, double pixelsPerTwip, SizeOf sizeOf)
{
    std::vector<Band> result;
    double position = origin;
    for (int index = first; index <= last && position < limit; ++index) {
        const int twips = sizeOf(workbook, sheet, index);
        if (twips == 0)
            continue;
        const double size = twips * pixelsPerTwip;
        result.push_back({index, position, size});
        position += size;
    }
    return result;
}

// The device rectangle of an area over the bands shown; empty when no part of
// it is shown.
QRectF areaRect(const Area &area, const std::vector<Band> &rows, const std::vector<Band> &columns)
{
    double top = -1, bottom = -1, left = -1, right = -1;
    for (const Band &row : rows)
        if (row.index >= area.firstRow && row.index <= area.lastRow) {
            if (top < 0)
                top = row.start;
            bottom = row.end();
        }
    for (const Band &column : columns)
        if (column.index >= area.firstColumn && column.index <= area.lastColumn) {
            if (left < 0)
                left = column.start;
            right = column.end();
        }
    if (top < 0 || left < 0)
        return {};
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

struct RegionPass
{
    QPainter &painter;
    const Workbook &workbook;
    int sheet;
    const std::vector<Band> &rows;
    const std::vector<Band> &columns;
    const CellPainter &cells;
    std::vector<Area> merged;

    void paintGrid(const QColor &colour) const
    {
        if (rows.empty() || columns.empty())
            return;
        painter.save();
        painter.setPen(QPen(colour, 0));
        const double left = columns.front().start, right = columns.back().end();
        const double top = rows.front().start, bottom = rows.back().end();
        for (const Band &row : rows)
            painter.drawLine(QPointF(left, row.end() - 0.5), QPointF(right, row.end() - 0.5));
        for (const Band &column : columns)
            painter.drawLine(QPointF(column.end() - 0.5, top), QPointF(column.end() - 0.5, bottom));
        painter.restore();
    }

    // How far right a text may overflow: over the empty cells that follow; a
    // text centred across the selection, over the empty cells that follow
    // with that alignment.
    QRectF overflowClip(const Band &row, size_t columnAt) const
    {
        const Band &column = columns[columnAt];
        QRectF clip(column.start, row.start, column.size, row.size);
        const bool across = cells.centredAcross(row.index, column.index);
        if (!across && !cells.overflowsRight(row.index, column.index))
            return clip;
        for (size_t next = columnAt + 1; next < columns.size(); ++next) {
            const int c = columns[next].index;
            if (workbook.cellType(sheet, row.index, c) != CellType::Empty || mergedAreaAt(merged, row.index, c))
                break;
            if (across && workbook.format(sheet, row.index, c).horizontal != HorizontalAlignment::CenterAcrossSelection)
                break;
            clip.setRight(columns[next].end());
        }
        return clip;
    }

    void paintContents() const
    {
        // Every fill first: a text reaching over its neighbours stays on top.
        for (const Band &row : rows)
            for (const Band &column : columns)
                if (!mergedAreaAt(merged, row.index, column.index))
                    cells.paintFill(painter, QRectF(column.start, row.start, column.size, row.size), row.index, column.index);
        for (const Band &row : rows)
            for (size_t at = 0; at < columns.size(); ++at) {
                const Band &column = columns[at];
                if (mergedAreaAt(merged, row.index, column.index))
                    continue;
                const QRectF rect(column.start, row.start, column.size, row.size);
                cells.paintText(painter, rect, overflowClip(row, at), row.index, column.index);
            }
        for (const Area &area : merged) {
            const QRectF rect = areaRect(area, rows, columns);
            if (rect.isEmpty())
                continue;
            // The grid lines inside a merged area are not drawn.
            painter.fillRect(rect.adjusted(0, 0, -1, -1), Qt::white);
            cells.paintContent(painter, rect, rect, area.firstRow, area.firstColumn);
        }
    }

    // Every border of the region gathered, then drawn look by look.
    void paintBorders() const
    {
        BorderLines lines;
        for (const Band &row : rows)
            for (const Band &column : columns)
                cells.addBorders(lines, QRectF(column.start, row.start, column.size, row.size), row.index,
                                 column.index);
        lines.paint(painter);
    }
};

} // namespace

std::vector<Band> rowBands(const Workbook &workbook, int sheet, int first, int last, double origin,
                           double limit, double pixelsPerTwip)
{
    return bands(workbook, sheet, first, last, origin, limit, pixelsPerTwip, &rowHeightTwips);
}

std::vector<Band> columnBands(const Workbook &workbook, int sheet, int first, int last, double origin,
                              double limit, double pixelsPerTwip)
{
    return bands(workbook, sheet, first, last, origin, limit, pixelsPerTwip, &columnWidthTwips);
}

void paintRegion(QPainter &painter, const Workbook &workbook, int sheet, const std::vector<Band> &rows,
                 const std::vector<Band> &columns, const RegionOptions &options)
{
    const CellPainter cells(workbook, sheet, options.cell);
    RegionPass pass{painter, workbook, sheet, rows, columns, cells, {}};
    for (const Area &area : workbook.mergedAreas(sheet))
        if (!areaRect(area, rows, columns).isEmpty())
            pass.merged.push_back(area);
    if (options.gridLines)
        pass.paintGrid(options.gridColour);
    pass.paintContents();
    pass.paintBorders();
}

} // namespace kz::sheet
