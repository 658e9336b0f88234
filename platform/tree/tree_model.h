#pragma once
// The model of a tree control: nodes with a unique key, a text and three
// pictures (numbers in the control's picture list), placed relative to one
// another; their expanded state; the selected node and the drop highlight.
// It needs no screen: a TreeView shows it and turns the user's actions into
// calls of this model and events of its TreeEvents.
//
// Two numberings: a node's index (1 the first) is its place in the order the
// nodes were added, closed up when nodes are removed; its row is its place
// among its siblings. Keys are compared exactly.
//
// Trees of an estimate hold some ten thousand nodes: lookups by key, handle
// and index and every step of a sibling walk take constant time; adding a last
// child takes constant time too.

#include "tree_events.h"
#include "tree_node.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>
#include <memory>

namespace kz::tree {

// Where a new node goes, relative to another.
enum class Relation {
    First, // first among the relative's siblings; first at the top level without a relative
    Next,  // right after the relative, as its next sibling
    Child, // last child of the relative
};

class TreeObserver;

// What a view draws beside each label: the lines joining the nodes, the plus
// and minus signs of the branches, the pictures. The control's styles by
// number: 7 everything, 6 lines and signs, 3 signs and pictures, 2 signs only.
struct TreeStyle
{
    bool lines = true;
    bool signs = true;
    bool pictures = true;

    static TreeStyle fromNumber(int style);
    bool operator==(const TreeStyle &) const = default;
};

class TreeModel
{
public:
    TreeModel();
    ~TreeModel();
    TreeModel(const TreeModel &) = delete;
    TreeModel &operator=(const TreeModel &) = delete;

    /* The owner's events (not owned; null for none). */
    void setEvents(TreeEvents *events);
    TreeEvents &events() const;

    /* Nodes. Each call taking a node throws TreeError::NoSuchNode for a null
       or removed one. */
    // A non-empty key already in use throws DuplicateKey; a null relative with
    // Next or Child throws NoSuchNode.
    Node add(Node relative, Relation relation, const QString &key, const QString &text, int image = 0,
             int selectedImage = 0);
    void clear();
    // Removes the node with all its descendants.
    void remove(Node node);
    Node node(const QString &key) const; // throws NoSuchNode when missing
    Node node(int index) const;          // 1 the first; throws NoSuchNode when missing
    Node find(const QString &key) const; // null when missing
    int count() const;
    // A number that changes whenever a node is added, removed or moved or
    // a key changes (not with texts, pictures or states); no two models
    // share one. What is worked out from the nodes' places and keys stays
    // true while it stays the same.
    quint64 shapeVersion() const;
    // Calls `parentKey` with the key of each node that has children, in the
    // order of the nodes' indexes: one pass over the nodes, none looked up.
    void forEachParentKey(const std::function<void(const QString &key)> &parentKey) const;

    /* Node properties. */
    QString key(Node node) const;
    void setKey(Node node, const QString &key); // DuplicateKey when another node has it
    // The nodes keyed by the first of each pair take the second as their key,
    // all together (a key may pass from one of them to another): NoSuchNode
    // when a first key is missing, DuplicateKey when a new key is held by a
    // node outside them or given twice; nothing changes then.
    void renameKeys(const std::vector<std::pair<QString, QString>> &renames);
    // The nodes keyed keyOf(first) to keyOf(last) take the keys keyOf(first +
    // shift) to keyOf(last + shift), all together, as renameKeys would (keys
    // numbered by keyOf, distinct for distinct numbers, such as positions).
    // keyOf may answer a string over storage of its own, valid until its next
    // call (QString::fromRawData): what the model keeps, it copies. A key that
    // passes from one node of the set to another is looked up once and not
    // made again; only the keys new to the set are.
    void shiftKeys(int first, int last, int shift, const std::function<QString(int)> &keyOf);
    QString text(Node node) const;
    void setText(Node node, const QString &text);
    int image(Node node) const;
    void setImage(Node node, int image);
    int selectedImage(Node node) const;
    void setSelectedImage(Node node, int image);
    int expandedImage(Node node) const;
    void setExpandedImage(Node node, int image);
    // A change raises Expand or Collapse when the node has children, whether
    // the user or code made it.
    bool isExpanded(Node node) const;
    void setExpanded(Node node, bool expanded);
    bool isSelected(Node node) const;
    void setSelected(Node node, bool selected);
    int index(Node node) const;

    /* Family. Each answers the null node when there is none. */
    int childCount(Node node) const;
    Node firstChild(Node node) const;
    Node firstSibling(Node node) const;
    Node lastSibling(Node node) const;
    Node next(Node node) const;
    Node parent(Node node) const;
    // The parent (null for the top level) with its own place among its
    // siblings (0 for the top level): parent() and row() of it, with the
    // node looked up once.
    std::pair<Node, int> parentWithRow(Node node) const;
    // Moves the node, with its whole subtree, to be the last child of
    // `newParent`; InvalidParent when that is the node or one of its descendants.
    void setParent(Node node, Node newParent);

    /* Tree state. */
    Node selectedNode() const;
    void setSelectedNode(Node node); // null: no selection
    Node dropHighlight() const;
    void setDropHighlight(Node node); // null: none

    /* Display style: what the views draw beside the labels. */
    void setStyle(TreeStyle style); // views follow at once
    TreeStyle style() const;

    /* For views. */
    int row(Node node) const;                    // place among its siblings, 0 the first
    int rowCount(Node parent) const;             // a null parent stands for the top level
    Node childAt(Node parent, int row) const;    // null when out of range
    void setObserver(TreeObserver *observer);    // not owned; null for none

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// How a view follows the model. Each structural change is announced before
// and confirmed after it is made; a null parent stands for the top level.
class TreeObserver
{
public:
    virtual ~TreeObserver() = default;

    virtual void aboutToInsert(Node parent, int row) = 0;
    virtual void inserted() = 0;
    virtual void aboutToRemove(Node parent, int row) = 0;
    virtual void removed() = 0;
    virtual void aboutToMove(Node parent, int row, Node newParent, int newRow) = 0;
    virtual void moved() = 0;
    virtual void aboutToReset() = 0;
    virtual void reset() = 0;
    // Text or pictures.
    virtual void changed(Node node) = 0;
    virtual void expandedChanged(Node node) = 0;
    virtual void selectionChanged(Node previous, Node current) = 0;
    virtual void dropHighlightChanged(Node previous, Node current) = 0;
    virtual void styleChanged() {}
};

} // namespace kz::tree
