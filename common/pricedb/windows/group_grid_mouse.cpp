// The group list under the mouse: a left press held still marks the pressed
// group, and a press moved away (outside edit mode) drags the list onto an
// estimate window, which then asks this browser to insert its marked groups
// (or the current one). The drag carries the list as a dragged control.

#include "list_group_matrix.h"

#include "platform/sheetview/control_drag.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace kz {

namespace {

constexpr int kHoldDelay = 400; // ms
constexpr int kHoldBox = 50;    // twips the pointer may wander while held
constexpr int kTwipsPerPixel = 15;
constexpr int kMarkColumn = 0;

} // namespace

void GroupGrid::mousePressEvent(QMouseEvent *event)
{
    QTableWidget::mousePressEvent(event);
    if (m_index != 0 || event->button() != Qt::LeftButton || m_browser.SharedModeEdit == 1)
        return;
    const int row = rowAt(event->position().toPoint().y());
    if (row < 0)
        return;
    if (!m_timer7.isSingleShot()) {
        m_timer7.setSingleShot(true);
        connect(&m_timer7, &QTimer::timeout, this, &GroupGrid::Timer7_Timer);
    }
    m_pressPoint = event->position().toPoint();
    m_rowToMark = row;
    m_timer7.start(kHoldDelay);
}

void GroupGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (m_index != 0) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    if (event->buttons() == Qt::NoButton)
        m_browser.showListPointer(at);
    if (!m_pressPoint.isNull()) {
        const QPoint moved = (at - m_pressPoint) * kTwipsPerPixel;
        if (std::abs(moved.x()) >= kHoldBox || std::abs(moved.y()) >= kHoldBox)
            m_timer7.stop();
    }
    if (!(event->buttons() & Qt::LeftButton) || m_browser.SharedModeEdit == 1) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    if (m_dragging || m_pressPoint.isNull()
        || (at - m_pressPoint).manhattanLength() < QApplication::startDragDistance()) {
        event->accept();
        return;
    }
    m_timer7.stop();
    m_pressPoint = {};
    m_dragging = true;
    auto *drag = new QDrag(this);
    drag->setMimeData(sheet::controlDragData(this));
    drag->setDragCursor(groupBrowserCursor(4).pixmap(), Qt::CopyAction);
    drag->setDragCursor(groupBrowserCursor(5).pixmap(), Qt::IgnoreAction);
    drag->exec(Qt::CopyAction);
    m_dragging = false;
    event->accept();
}

void GroupGrid::mouseReleaseEvent(QMouseEvent *event)
{
    m_timer7.stop();
    m_pressPoint = {};
    QTableWidget::mouseReleaseEvent(event);
}

void GroupGrid::Timer7_Timer()
{
    m_timer7.stop();
    if (m_browser.SharedModeEdit == 1 || m_rowToMark < 0 || m_rowToMark >= rowCount())
        return;
    setCurrentCell(m_rowToMark, std::max(1, currentColumn()));
    // A group already marked keeps its quantity.
    const QTableWidgetItem *mark = item(m_rowToMark, kMarkColumn);
    if (mark && mark->text().isEmpty())
        m_browser.ToggleRowMark(m_rowToMark);
}

} // namespace kz
