// Two sources move the view: the model (code adds, expands, selects) and the
// user. Changes from the model are applied with m_following set, and the
// view's own signals are then not reported back, so that each change reaches
// the model once and raises its events once.

#include "tree_view.h"

#include <QPainter>
#include "tree_item_model.h"

#include <QAccessible>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <utility>

namespace kz::tree {

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr char kNodeMimeType[] = "application/x-kz-tree-node";

struct FlagBit
{
    int qtFlag;
    int bit;
};

constexpr FlagBit kButtonBits[] = {
    {Qt::LeftButton, LeftButton},
    {Qt::RightButton, RightButton},
    {Qt::MiddleButton, MiddleButton},
};

constexpr FlagBit kShiftBits[] = {
    {Qt::ShiftModifier, ShiftKeyDown},
    {Qt::ControlModifier, ControlKeyDown},
    {Qt::AltModifier, AltKeyDown},
};

template <size_t N>
int bitsOf(int qtFlags, const FlagBit (&table)[N])
{
    int bits = 0;
    for (const FlagBit &entry : table) {
        if (qtFlags & entry.qtFlag)
            bits |= entry.bit;
    }
    return bits;
}

int shiftOf(const QInputEvent *event)
{
    return bitsOf(int(event->modifiers()), kShiftBits);
}

} // namespace

TreeView::TreeView(TreeModel &tree, QWidget *parent)
    : QTreeView(parent), m_tree(tree), m_items(std::make_unique<TreeItemModel>(tree))
{
    m_items->setHighlightColours(palette().highlight(), palette().highlightedText());
    setModel(m_items.get());
    setHeaderHidden(true);
    // Every node is one line of the same font beside an image of the list:
    // the rows are measured once, not each at every layout after a change
    // of the tree (a task deleted or pasted among thousands).
    setUniformRowHeights(true);
    header()->setStretchLastSection(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragEnabled(false); // drags begin only when the owner calls beginDrag()

    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) { reportExpanded(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) { reportExpanded(index, false); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { reportCurrent(current); });
    // Every change of the tree lays the rows out again, when the view is next
    // painted (as Qt does for most of them): followSelection knows it waits.
    const auto layoutWaits = [this] {
        m_layoutPending = true;
        scheduleDelayedItemsLayout();
    };
    connect(m_items.get(), &QAbstractItemModel::rowsInserted, this, layoutWaits);
    connect(m_items.get(), &QAbstractItemModel::rowsRemoved, this, layoutWaits);
    connect(m_items.get(), &QAbstractItemModel::rowsMoved, this, layoutWaits);
    connect(m_items.get(), &QAbstractItemModel::modelReset, this, layoutWaits);
    connect(m_items.get(), &QAbstractItemModel::layoutChanged, this, layoutWaits);
    connect(m_items.get(), &TreeItemModel::nodeExpandedChanged, this, &TreeView::followExpanded);
    connect(m_items.get(), &TreeItemModel::selectedNodeChanged, this, &TreeView::followSelection);
    connect(m_items.get(), &TreeItemModel::structureChanged, this, &TreeView::followSelection);
    connect(m_items.get(), &TreeItemModel::displayStyleChanged, this, &TreeView::followStyle);
    followTree();
    followStyle();
}

TreeView::~TreeView()
{
    setModel(nullptr);
}

void TreeView::setImageList(const QList<QIcon> &images)
{
    m_items->setImageList(images);
}

void TreeView::setDragIcon(const QIcon &icon)
{
    m_dragIcon = icon;
}

/* Following the model. */

// A tree built before its view was made.
void TreeView::followStyle()
{
    const TreeStyle style = m_tree.style();
    setRootIsDecorated(style.signs);
    setItemsExpandable(true);
    viewport()->update();
}

void TreeView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    const TreeStyle style = m_tree.style();
    if (style.lines) {
        // A dotted line from each ancestor's level down, and an elbow to the node.
        painter->save();
        painter->setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
        const int step = indentation();
        int level = 0;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            ++level;
        if (!rootIsDecorated())
            --level;
        const int middleY = rect.top() + rect.height() / 2;
        const int x = rect.left() + level * step + step / 2;
        if (level >= 0) {
            painter->drawLine(x, middleY, x + step / 2, middleY);
            const bool last = index.row() == model()->rowCount(index.parent()) - 1;
            painter->drawLine(x, rect.top(), x, last ? middleY : rect.bottom());
        }
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent(), --level) {
            const bool lastOfItsLevel = up.row() == model()->rowCount(up.parent()) - 1;
            const int upX = rect.left() + (level - 1) * step + step / 2;
            if (!lastOfItsLevel && level - 1 >= 0 && (rootIsDecorated() || up.parent().isValid()))
                painter->drawLine(upX, rect.top(), upX, rect.bottom());
        }
        painter->restore();
    }
    if (style.signs)
        QTreeView::drawBranches(painter, rect, index);
}

void TreeView::followTree()
{
    for (int index = 1; index <= m_tree.count(); ++index) {
        const Node node = m_tree.node(index);
        if (m_tree.isExpanded(node))
            followExpanded(node);
    }
    followSelection();
}

void TreeView::followExpanded(Node node)
{
    QScopedValueRollback following(m_following, true);
    setExpanded(m_items->indexOf(node), m_tree.isExpanded(node));
}

void TreeView::followSelection()
{
    QScopedValueRollback following(m_following, true);
    const QModelIndex index = m_items->indexOf(m_tree.selectedNode());
    if (m_layoutPending && isVisible() && !QAccessible::isActive()) {
        // The rows wait to be laid out again after a change of the tree
        // (laid out when next painted): the view takes its current node at
        // once without placing it, which would lay out every row now, for
        // each of thousands of tasks; it is painted whole, and the node is
        // brought into view once the event loop comes back.
        {
            const QSignalBlocker quiet(selectionModel());
            if (index.isValid())
                selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            else
                selectionModel()->clear();
        }
        viewport()->update();
        if (index.isValid() && hasAutoScroll() && !std::exchange(m_scrollWaits, true))
            QMetaObject::invokeMethod(this, &TreeView::scrollToSelectionAfterLayout, Qt::QueuedConnection);
        return;
    }
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
}

void TreeView::scrollToSelectionAfterLayout()
{
    if (!std::exchange(m_scrollWaits, false))
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current == m_items->indexOf(m_tree.selectedNode()))
        scrollTo(current);
}

void TreeView::doItemsLayout()
{
    QTreeView::doItemsLayout();
    m_layoutPending = false;
}

/* Reporting the user's changes. */

void TreeView::reportExpanded(const QModelIndex &index, bool expanded)
{
    if (m_following || m_items->isChanging())
        return;
    m_tree.setExpanded(m_items->nodeOf(index), expanded);
}

void TreeView::reportCurrent(const QModelIndex &current)
{
    if (m_following || m_items->isChanging() || !current.isValid())
        return;
    const Node node = m_items->nodeOf(current);
    m_tree.setSelectedNode(node);
    // A move of the selection with the keyboard is a node click as well; the
    // mouse press raises its own.
    if (!m_pressing)
        m_tree.events().nodeClick(node);
}

/* Twips. */

int TreeView::pixelsToTwips(double pixels) const
{
    return qRound(pixels * kTwipsPerInch / logicalDpiX());
}

int TreeView::twipsToPixels(int twips) const
{
    return int(twips * logicalDpiX() / kTwipsPerInch);
}

// Mouse and drag events arrive in viewport coordinates; the owner counts from
// the control's own corner, frame included.
QPoint TreeView::toTwips(QPointF viewportPosition) const
{
    const QPointF onControl = viewportPosition + QPointF(viewport()->mapTo(this, QPoint(0, 0)));
    return {pixelsToTwips(onControl.x()), pixelsToTwips(onControl.y())};
}

int TreeView::leftTwips() const
{
    return pixelsToTwips(x());
}

int TreeView::topTwips() const
{
    return pixelsToTwips(y());
}

int TreeView::widthTwips() const
{
    return pixelsToTwips(width());
}

int TreeView::heightTwips() const
{
    return pixelsToTwips(height());
}

void TreeView::setGeometryTwips(int left, int top, int width, int height)
{
    setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

/* Nodes on screen. */

Node TreeView::hitTest(int x, int y) const
{
    const QPoint onViewport = viewport()->mapFrom(this, QPoint(twipsToPixels(x), twipsToPixels(y)));
    const QModelIndex index = indexAt(onViewport);
    // Only the label and picture count, not the indentation before them.
    if (!index.isValid() || !visualRect(index).contains(onViewport))
        return Node();
    return m_items->nodeOf(index);
}

int TreeView::listTopTwips() const
{
    return pixelsToTwips(viewport()->mapTo(this, QPoint(0, 0)).y());
}

void TreeView::ensureVisible(Node node)
{
    scrollTo(m_items->indexOf(node));
}

void TreeView::beginDrag()
{
    const Node node = m_tree.selectedNode();
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kNodeMimeType), QByteArray::number(node.id()));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    if (!m_dragIcon.isNull())
        drag->setPixmap(m_dragIcon.pixmap(iconSize().isValid() ? iconSize() : QSize(16, 16)));
    drag->exec(Qt::MoveAction);
}

/* The user's actions. */

void TreeView::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = toTwips(event->position());
    m_tree.events().mouseDown(bitsOf(int(event->button()), kButtonBits), shiftOf(event), at.x(), at.y());
    {
        QScopedValueRollback pressing(m_pressing, true);
        QTreeView::mousePressEvent(event);
    }
    if (const Node node = hitTest(at.x(), at.y())) {
        m_tree.setSelectedNode(node);
        m_tree.events().nodeClick(node);
    }
}

void TreeView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = toTwips(event->position());
    m_tree.events().mouseMove(bitsOf(int(event->buttons()), kButtonBits), shiftOf(event), at.x(), at.y());
    QTreeView::mouseMoveEvent(event);
}

void TreeView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    const QPoint at = toTwips(event->position());
    m_tree.events().mouseUp(bitsOf(int(event->button()), kButtonBits), shiftOf(event), at.x(), at.y());
    if (event->button() == Qt::LeftButton && viewport()->rect().contains(event->position().toPoint()))
        m_tree.events().click();
}

void TreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    m_tree.events().doubleClick();
}

void TreeView::focusInEvent(QFocusEvent *event)
{
    QTreeView::focusInEvent(event);
    m_tree.events().gotFocus();
}

void TreeView::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
    m_dragSource = event->source();
    m_dragPosition = toTwips(event->position());
    m_tree.events().dragOver(m_dragSource, m_dragPosition.x(), m_dragPosition.y(), DragState::Enter);
}

void TreeView::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
    m_dragSource = event->source();
    m_dragPosition = toTwips(event->position());
    m_tree.events().dragOver(m_dragSource, m_dragPosition.x(), m_dragPosition.y(), DragState::Over);
}

void TreeView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
    m_tree.events().dragOver(m_dragSource, m_dragPosition.x(), m_dragPosition.y(), DragState::Leave);
    m_dragSource = nullptr;
}

void TreeView::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    const QPoint at = toTwips(event->position());
    m_dragSource = nullptr;
    m_tree.events().dragDrop(event->source(), at.x(), at.y());
}

} // namespace kz::tree
