/*
 * Draws the bar, hidden until it is called for, and turns a left press followed by enough movement
 * into a drag carrying this widget's data; a right press goes to the rightClicked callback.
 */
#include "break_frame.h"

#include "platform/sheetview/control_drag.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>

namespace kz::report {

BreakFrame::BreakFrame(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("SSFrame1"));
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("background-color: #c0c0c0; border: 1px solid #808080;"));
    setCursor(Qt::SizeVerCursor);
    hide();
}

void BreakFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        if (rightClicked)
            rightClicked();
        return;
    }
    m_pressed = event->button() == Qt::LeftButton;
    m_pressedAt = event->position().toPoint();
}

void BreakFrame::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || (event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec, which returns only when the drag is over, so a later move cannot start
    // a second drag from the same press.
    m_pressed = false;
    auto *drag = new QDrag(this);
    drag->setMimeData(sheet::controlDragData(this));
    drag->exec(Qt::MoveAction);
}

} // namespace kz::report
