#pragma once
// The tree model as Qt's item views see it (used by TreeView only): one
// column, an item per node whose internal id is the node's handle, the node's
// picture as the item's icon, and the drop highlight drawn as a selection.
// Items are never editable: the labels are not edited in place.

#include "tree_model.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QIcon>
#include <QList>

namespace kz::tree {

class TreeItemModel : public QAbstractItemModel, private TreeObserver
{
    Q_OBJECT
public:
    explicit TreeItemModel(TreeModel &tree, QObject *parent = nullptr);
    ~TreeItemModel() override;

    Node nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(Node node) const;

    // Picture n is images[n - 1].
    void setImageList(const QList<QIcon> &images);
    void setHighlightColours(const QBrush &background, const QBrush &text);
    // True while the model changes its structure: the view then follows and
    // must not report its own moves back.
    bool isChanging() const { return m_changing; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void nodeExpandedChanged(kz::tree::Node node);
    void selectedNodeChanged(kz::tree::Node node);
    void structureChanged();
    void displayStyleChanged();

private:
    void aboutToInsert(Node parent, int row) override;
    void inserted() override;
    void aboutToRemove(Node parent, int row) override;
    void removed() override;
    void aboutToMove(Node parent, int row, Node newParent, int newRow) override;
    void moved() override;
    void aboutToReset() override;
    void reset() override;
    void changed(Node node) override;
    void styleChanged() override;
    void expandedChanged(Node node) override;
    void selectionChanged(Node previous, Node current) override;
    void dropHighlightChanged(Node previous, Node current) override;

    int pictureOf(Node node) const;
    void repaint(Node node);

    TreeModel &m_tree;
    QList<QIcon> m_images;
    QBrush m_highlightBackground;
    QBrush m_highlightText;
    bool m_changing = false;
};

} // namespace kz::tree
