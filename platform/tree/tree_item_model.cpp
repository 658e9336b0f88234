#include "tree_item_model.h"

namespace kz::tree {

TreeItemModel::TreeItemModel(TreeModel &tree, QObject *parent) : QAbstractItemModel(parent), m_tree(tree)
{
    m_tree.setObserver(this);
}

TreeItemModel::~TreeItemModel()
{
    m_tree.setObserver(nullptr);
}

Node TreeItemModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? Node::fromId(index.internalId()) : Node();
}

QModelIndex TreeItemModel::indexOf(Node node) const
{
    return node ? createIndex(m_tree.row(node), 0, quintptr(node.id())) : QModelIndex();
}

void TreeItemModel::setImageList(const QList<QIcon> &images)
{
    beginResetModel();
    m_images = images;
    endResetModel();
}

void TreeItemModel::setHighlightColours(const QBrush &background, const QBrush &text)
{
    m_highlightBackground = background;
    m_highlightText = text;
}

/* The item model. */

QModelIndex TreeItemModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0)
        return {};
    const Node child = m_tree.childAt(nodeOf(parent), row);
    return child ? createIndex(row, 0, quintptr(child.id())) : QModelIndex();
}

QModelIndex TreeItemModel::parent(const QModelIndex &child) const
{
    const Node node = nodeOf(child);
    if (!node)
        return QModelIndex();
    // Asked for every persistent index at each row removal: one lookup.
    const auto [parent, row] = m_tree.parentWithRow(node);
    return parent ? createIndex(row, 0, quintptr(parent.id())) : QModelIndex();
}

int TreeItemModel::rowCount(const QModelIndex &parent) const
{
    return parent.column() > 0 ? 0 : m_tree.rowCount(nodeOf(parent));
}

int TreeItemModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// Selected, then expanded, then plain: the first picture that is set.
int TreeItemModel::pictureOf(Node node) const
{
    if (m_tree.isSelected(node) && m_tree.selectedImage(node) > 0)
        return m_tree.selectedImage(node);
    if (m_tree.isExpanded(node) && m_tree.childCount(node) > 0 && m_tree.expandedImage(node) > 0)
        return m_tree.expandedImage(node);
    return m_tree.image(node);
}

QVariant TreeItemModel::data(const QModelIndex &index, int role) const
{
    const Node node = nodeOf(index);
    if (!node)
        return {};
    const bool highlighted = node == m_tree.dropHighlight();
    switch (role) {
    case Qt::DisplayRole: return m_tree.text(node);
    case Qt::DecorationRole: {
        if (!m_tree.style().pictures)
            return {};
        const int picture = pictureOf(node);
        return picture >= 1 && picture <= m_images.size() ? QVariant(m_images[picture - 1]) : QVariant();
    }
    case Qt::BackgroundRole: return highlighted ? QVariant(m_highlightBackground) : QVariant();
    case Qt::ForegroundRole: return highlighted ? QVariant(m_highlightText) : QVariant();
    default: return {};
    }
}

Qt::ItemFlags TreeItemModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

/* Following the tree. */

void TreeItemModel::styleChanged()
{
    emit displayStyleChanged();
}

void TreeItemModel::aboutToInsert(Node parent, int row)
{
    m_changing = true;
    beginInsertRows(indexOf(parent), row, row);
}

void TreeItemModel::inserted()
{
    endInsertRows();
    m_changing = false;
}

void TreeItemModel::aboutToRemove(Node parent, int row)
{
    m_changing = true;
    beginRemoveRows(indexOf(parent), row, row);
}

void TreeItemModel::removed()
{
    endRemoveRows();
    m_changing = false;
    emit structureChanged();
}

void TreeItemModel::aboutToMove(Node parent, int row, Node newParent, int newRow)
{
    m_changing = true;
    const bool accepted = beginMoveRows(indexOf(parent), row, row, indexOf(newParent), newRow);
    Q_ASSERT(accepted); // the tree refuses the moves Qt would refuse
    Q_UNUSED(accepted);
}

void TreeItemModel::moved()
{
    endMoveRows();
    m_changing = false;
    emit structureChanged();
}

void TreeItemModel::aboutToReset()
{
    m_changing = true;
    beginResetModel();
}

void TreeItemModel::reset()
{
    endResetModel();
    m_changing = false;
    emit structureChanged();
}

void TreeItemModel::repaint(Node node)
{
    if (!node)
        return;
    const QModelIndex index = indexOf(node);
    emit dataChanged(index, index);
}

void TreeItemModel::changed(Node node)
{
    repaint(node);
}

void TreeItemModel::expandedChanged(Node node)
{
    repaint(node);
    emit nodeExpandedChanged(node);
}

void TreeItemModel::selectionChanged(Node previous, Node current)
{
    repaint(previous);
    repaint(current);
    emit selectedNodeChanged(current);
}

void TreeItemModel::dropHighlightChanged(Node previous, Node current)
{
    repaint(previous);
    repaint(current);
}

} // namespace kz::tree
