/*
 * Starts a drag of the group tree from an event filter on the tree's viewport. A left press is
 * remembered, and a move far enough from it, with a node without children current and the browser
 * outside edit mode, runs the drag to its end inside the filter. Other events go on to the tree.
 */
#include "group_tree_drag.h"

#include "list_group_matrix.h"

#include "platform/sheetview/control_drag.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeWidget>

namespace kz {

namespace {

// Child of the tree it watches, so it is deleted with it.
class TreeDrag : public QObject
{
public:
    explicit TreeDrag(QTreeWidget &tree) : QObject(&tree), m_tree(tree) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *press = static_cast<QMouseEvent *>(event);
            m_pressPoint = press->button() == Qt::LeftButton ? press->position().toPoint() : QPoint();
            break;
        }
        case QEvent::MouseButtonRelease:
            m_pressPoint = {};
            break;
        case QEvent::MouseMove: {
            const auto *move = static_cast<QMouseEvent *>(event);
            // The distance is the sum of both axes: with a start distance of 10, a move of 6
            // across and 4 down starts the drag, 6 and 3 does not.
            if (!(move->buttons() & Qt::LeftButton) || m_pressPoint.isNull() || m_dragging
                || (move->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
                break;
            // A folder stays where it is; edit mode drags nothing.
            const QTreeWidgetItem *node = m_tree.currentItem();
            const ListGroupMatrix *browser = browserOfTree();
            if (!node || node->childCount() > 0 || !browser || browser->SharedModeEdit == 1)
                break;
            // exec() runs an event loop of its own until the drop; m_dragging keeps moves arriving
            // meanwhile from starting a second drag.
            m_pressPoint = {};
            m_dragging = true;
            auto *drag = new QDrag(&m_tree);
            drag->setMimeData(sheet::controlDragData(&m_tree));
            drag->setDragCursor(groupBrowserCursor(4).pixmap(), Qt::CopyAction);
            drag->setDragCursor(groupBrowserCursor(5).pixmap(), Qt::IgnoreAction);
            drag->exec(Qt::CopyAction);
            m_dragging = false;
            return true;
        }
        default:
            break;
        }
        return false;
    }

private:
    const ListGroupMatrix *browserOfTree() const
    {
        // Looked up at each drag, so the tree may be placed in its browser after the filter is
        // installed; outside a browser nothing is dragged.
        for (QWidget *widget = &m_tree; widget; widget = widget->parentWidget())
            if (auto *browser = qobject_cast<ListGroupMatrix *>(widget))
                return browser;
        return nullptr;
    }

    QTreeWidget &m_tree;
    QPoint m_pressPoint;
    bool m_dragging = false;
};

} // namespace

void installGroupTreeDrag(QTreeWidget &tree)
{
    // An item view receives its mouse events on the viewport, not on itself. Each call adds
    // another filter, so one call per tree.
    tree.viewport()->installEventFilter(new TreeDrag(tree));
}

} // namespace kz
