#pragma once
// Draws the objects kept with a sheet (lines, rectangles, check boxes, list
// boxes and charts drawn from their data range) into a device rectangle, and
// tells which object lies under a point. Shared by the view and the printer.

#include "platform/sheet/workbook.h"

#include <QRectF>
#include <optional>

class QPainter;

namespace kz::sheet {

// `rect` runs from the object's first point to its second; for a line it may
// be turned any way.
void paintDrawnObject(QPainter &painter, const DrawnObject &object, const QRectF &rect, const Workbook &workbook,
                      int sheet, double pixelsPerTwip);

// The list box item under `point` (device pixels), or none.
std::optional<int> listBoxItemAt(const DrawnObject &object, const QRectF &rect, QPointF point,
                                 double pixelsPerTwip);

// Whether `point` hits the object: near a line, inside any other shape.
bool objectContains(const DrawnObject &object, const QRectF &rect, QPointF point);

} // namespace kz::sheet
