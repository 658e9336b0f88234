// The article grid under the mouse: a left press held still selects the
// pressed article, and a press moved away drags the grid onto another window
// (an estimate's minute or task row), which then asks this browser to
// transfer its selection. The drag carries the grid as a dragged control and
// the browser's slot.

#include "list_art_matrix.h"

#include "common/pricedb/article_drag.h"
#include "platform/sheetview/control_drag.h"

#include <QApplication>
#include <QFrame>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace kz {

namespace {

constexpr int kHoldDelay = 600; // ms
constexpr int kHoldBox = 50;    // twips the pointer may wander while held
constexpr int kTwipsPerPixel = 15;

} // namespace

void ArticleGrid::pressedOnArticle(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint().y()) + 1;
    if (row < 1 || m_browser.m_core.displayMode() == 1)
        return;
    m_pressPoint = event->position().toPoint();
    m_pressedRow = row;
    m_timer7.start(kHoldDelay);
}

void ArticleGrid::mouseMoveEvent(QMouseEvent *event)
{
    m_browser.ReinitTimer10();
    const QPoint at = event->position().toPoint();
    if (!m_pressPoint.isNull()) {
        const QPoint moved = (at - m_pressPoint) * kTwipsPerPixel;
        if (std::abs(moved.x()) >= kHoldBox || std::abs(moved.y()) >= kHoldBox)
            m_timer7.stop();
    }
    if (!(event->buttons() & Qt::LeftButton) || m_browser.m_core.displayMode() == 1) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    // The press must have been on an article and the pointer must have left it
    // by the desktop's drag distance (a shaking hand is still a click).
    if (m_dragging || m_pressPoint.isNull()
        || (at - m_pressPoint).manhattanLength() < QApplication::startDragDistance()) {
        event->accept();
        return;
    }
    startArticleDrag();
    event->accept();
}

void ArticleGrid::mouseReleaseEvent(QMouseEvent *event)
{
    m_timer7.stop();
    m_pressPoint = {};
    QTableWidget::mouseReleaseEvent(event);
}

void ArticleGrid::startArticleDrag()
{
    m_timer7.stop();
    m_pressPoint = {};
    m_dragging = true;
    m_browser.showDropAllowed(false);
    QMimeData *data = sheet::controlDragData(this);
    markArticleBrowserDrag(*data, m_browser.MyID);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    m_dragging = false;
}

void ArticleGrid::Timer7_Timer()
{
    m_timer7.stop();
    ListArtMatrix &browser = m_browser;
    const int row = m_pressedRow;
    if (row < 1 || row > browser.m_core.rowCount())
        return;
    const bool repaint = updatesEnabled();
    setUpdatesEnabled(false);
    browser.setCurrentRow(row);
    // An article already picked keeps its quantity; another is picked with 1.
    const QString quantity = browser.shown(row, 1);
    browser.selectRow(row, quantity.isEmpty() ? QStringLiteral("1") : quantity);
    browser.ShowArticleInfo();
    setUpdatesEnabled(repaint);
}

} // namespace kz

namespace kz {

ListArtMatrix *ArticleGrid::otherBrowserDragged(const QMimeData *data) const
{
    QWidget *dragged = sheet::controlDragSource(data);
    for (QWidget *widget = dragged; widget; widget = widget->parentWidget())
        if (auto *browser = qobject_cast<ListArtMatrix *>(widget))
            return browser != &m_browser && dragged == &browser->grid() ? browser : nullptr;
    return nullptr;
}

bool ArticleGrid::markDropRow(const QMimeData *data, const QPoint &point)
{
    m_dropRow = 0;
    m_browser.ReinitTimer10();
    ListArtMatrix *source = otherBrowserDragged(data);
    if (source)
        source->ReinitTimer10();
    const int row = rowAt(point.y());
    if (source && m_browser.core().isVirtual() && row >= 0 && row < m_browser.core().rowCount()) {
        m_dropRow = row + 1;
        const QRect cell = visualRect(model()->index(row, 0));
        showDropMarker(QRect(0, cell.bottom() - 1, viewport()->width(), 3));
    } else {
        removeDropMarker();
    }
    if (source)
        source->showDropAllowed(m_dropRow > 0);
    return m_dropRow > 0;
}

void ArticleGrid::dragEnterEvent(QDragEnterEvent *event)
{
    if (markDropRow(event->mimeData(), event->position().toPoint()))
        event->acceptProposedAction();
    else if (otherBrowserDragged(event->mimeData()))
        event->accept(); // followed, refused where no row takes it
    else
        event->ignore();
}

void ArticleGrid::dragMoveEvent(QDragMoveEvent *event)
{
    if (markDropRow(event->mimeData(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ArticleGrid::showDropMarker(const QRect &line)
{
    if (!m_dropMarker) {
        m_dropMarker = new QFrame(viewport());
        m_dropMarker->setObjectName(QStringLiteral("Frame2"));
        m_dropMarker->setFrameShape(QFrame::NoFrame);
        m_dropMarker->setAutoFillBackground(true);
        QPalette marker = m_dropMarker->palette();
        marker.setColor(QPalette::Window, QColor(0, 0, 160));
        m_dropMarker->setPalette(marker);
    }
    m_dropMarker->setGeometry(line);
    m_dropMarker->show();
    m_dropMarker->raise();
}

void ArticleGrid::removeDropMarker()
{
    if (!m_dropMarker)
        return;
    m_dropMarker->hide();
    // Deleted once the event that removes it is over.
    m_dropMarker->setParent(nullptr);
    m_dropMarker->deleteLater();
    m_dropMarker = nullptr;
}

void ArticleGrid::dragLeaveEvent(QDragLeaveEvent *event)
{
    removeDropMarker();
    m_dropRow = 0;
    QTableWidget::dragLeaveEvent(event);
}

void ArticleGrid::dropEvent(QDropEvent *event)
{
    ListArtMatrix *source = otherBrowserDragged(event->mimeData());
    const bool taken = markDropRow(event->mimeData(), event->position().toPoint());
    removeDropMarker();
    m_dropRow = 0;
    if (!source || !taken) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_browser.setEnabled(false);
    source->InsertArticlesInVirtual(m_browser.MyID);
    m_browser.setEnabled(true);
    QCoreApplication::processEvents();
}

} // namespace kz
