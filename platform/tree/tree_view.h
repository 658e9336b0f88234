#pragma once
// The tree control on screen: a Qt tree view of a TreeModel. It shows the
// nodes with their pictures, keeps its expanded nodes and its current node in
// step with the model both ways, and turns the user's mouse, focus and drag
// actions into the events of the model's TreeEvents. Labels are never edited
// in place. Positions and sizes are in twips, from the top left corner of the
// control, like those of the events.

#include "tree_model.h"

#include <QIcon>
#include <QList>
#include <QTreeView>
#include <memory>

namespace kz::tree {

class TreeItemModel;

class TreeView : public QTreeView
{
    Q_OBJECT
public:
    // The model must outlive the view.
    explicit TreeView(TreeModel &tree, QWidget *parent = nullptr);
    ~TreeView() override;

    TreeModel &tree() const { return m_tree; }

    /* Pictures. Picture n of a node is images[n - 1]; 0 shows none. */
    void setImageList(const QList<QIcon> &images);
    void setDragIcon(const QIcon &icon);

    /* Geometry, in twips within the parent. */
    int leftTwips() const;
    int topTwips() const;
    int widthTwips() const;
    int heightTwips() const;
    void setGeometryTwips(int left, int top, int width, int height);

    /* Nodes on screen. */
    // The node whose label or picture lies at (x, y), or none.
    Node hitTest(int x, int y) const;
    // The top of the list of nodes, inside the control's frame.
    int listTopTwips() const;
    // Expands the node's ancestors (raising their Expand events) and scrolls it into view.
    void ensureVisible(Node node);
    // Drags the selected node with the drag icon until the user drops it; the
    // control under the drop receives it (this tree raises DragDrop with
    // itself as the source).
    void beginDrag();

    void doItemsLayout() override;

protected:
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Draws what the tree's display style asks for (signs, pictures, lines).
    void followStyle();
    void followTree();
    void followExpanded(Node node);
    void followSelection();
    void scrollToSelectionAfterLayout();
    void reportExpanded(const QModelIndex &index, bool expanded);
    void reportCurrent(const QModelIndex &current);
    QPoint toTwips(QPointF viewportPosition) const;
    int pixelsToTwips(double pixels) const;
    int twipsToPixels(int twips) const;

    TreeModel &m_tree;
    std::unique_ptr<TreeItemModel> m_items;
    QIcon m_dragIcon;
    bool m_following = false; // the view is being set from the model: report nothing back
    bool m_pressing = false;  // inside a mouse press, which raises its own node click
    bool m_layoutPending = false; // the tree changed since the rows were last laid out
    bool m_scrollWaits = false;   // the selected node is brought into view once they are
    QObject *m_dragSource = nullptr;
    QPoint m_dragPosition; // in twips, for the leave that carries none
};

} // namespace kz::tree
