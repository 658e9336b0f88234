#pragma once
// Dragging one control onto another inside the program, as the grids and the
// task tree do: the drag carries the dragged widget itself, and the target
// asks who it is (by its object name) to decide what a drop means. Such drags
// never leave the program.

class QMimeData;
class QWidget;

namespace kz::sheet {

// Data for a QDrag of `source`; the widget is found again by controlDragSource
// while that drag lasts.
QMimeData *controlDragData(QWidget *source);
// The widget a drag carries, or null for any other drag.
QWidget *controlDragSource(const QMimeData *data);

} // namespace kz::sheet
