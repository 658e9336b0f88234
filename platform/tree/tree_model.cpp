// The tree is held as one hidden root whose children are the top-level nodes.
//
// Invariants, for every node n of the tree:
//   (1) n->parent->children[n->row] == n      (rows make sibling steps O(1))
//   (2) collection[n->index - 1] == n         (indexes make index lookups O(1)),
//       for the nodes before Private::staleFrom in the collection; the
//       others are numbered again when an index is next asked for
//   (3) byId[n->id] == n; byKey[n->key] == n when the key is not empty
// Adding a last child keeps them in O(1); inserting among siblings renumbers
// the rows after it; removing leaves the indexes after the first node removed
// to be numbered again once, when one is asked for: a long tree's nodes are
// not each visited by every removal.

#include "tree_model.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

namespace kz::tree {

namespace {

// Indexed by TreeError::Kind.
constexpr const char *kErrorTexts[] = {
    "the key is already used by another node",
    "no such node",
    "a node cannot move under itself or its descendants",
};

struct NodeData
{
    quint64 id = 0;
    QString key;
    QString text;
    int image = 0;
    int selectedImage = 0;
    int expandedImage = 0;
    bool expanded = false;
    NodeData *parent = nullptr;
    std::vector<NodeData *> children;
    int row = 0;
    int index = 0;
};

TreeEvents g_noEvents;

class NullObserver : public TreeObserver
{
public:
    void aboutToInsert(Node, int) override {}
    void inserted() override {}
    void aboutToRemove(Node, int) override {}
    void removed() override {}
    void aboutToMove(Node, int, Node, int) override {}
    void moved() override {}
    void aboutToReset() override {}
    void reset() override {}
    void changed(Node) override {}
    void expandedChanged(Node) override {}
    void selectionChanged(Node, Node) override {}
    void dropHighlightChanged(Node, Node) override {}
};

NullObserver g_noObserver;

// Shape versions come from one counter for every model: a model made where
// another was never shows a version the other showed.
quint64 nextShapeVersion()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

// Invariant (1) for one node, in debug builds.
[[maybe_unused]] bool isPlaced(const NodeData *node)
{
    return node->parent->children[size_t(node->row)] == node;
}

void renumberRows(NodeData *parent, int fromRow)
{
    for (int row = fromRow; row < int(parent->children.size()); ++row)
        parent->children[size_t(row)]->row = row;
}

void detach(NodeData *node)
{
    auto &siblings = node->parent->children;
    siblings.erase(siblings.begin() + node->row);
    renumberRows(node->parent, node->row);
    node->parent = nullptr;
}

void attach(NodeData *node, NodeData *parent, int row)
{
    parent->children.insert(parent->children.begin() + row, node);
    node->parent = parent;
    renumberRows(parent, row);
}

// The node and all its descendants.
std::vector<NodeData *> subtreeOf(NodeData *top)
{
    std::vector<NodeData *> nodes{top};
    for (size_t at = 0; at < nodes.size(); ++at)
        nodes.insert(nodes.end(), nodes[at]->children.begin(), nodes[at]->children.end());
    return nodes;
}

} // namespace

TreeError::TreeError(Kind kind) : std::runtime_error(kErrorTexts[kind]), m_kind(kind) {}

struct TreeModel::Private
{
    NodeData root;
    std::vector<std::unique_ptr<NodeData>> collection; // in order of addition
    QHash<quint64, NodeData *> byId;
    QHash<QString, NodeData *> byKey;
    quint64 lastId = 0; // handles are never reused
    NodeData *selected = nullptr;
    NodeData *dropHighlight = nullptr;
    TreeEvents *events = &g_noEvents;
    TreeObserver *observer = &g_noObserver;
    TreeStyle style;
    // The nodes from this place in the collection on may hold stale
    // indexes (a removal before them); kNoneStale when none does.
    static constexpr size_t kNoneStale = std::numeric_limits<size_t>::max();
    mutable size_t staleFrom = kNoneStale;

    int indexOf(const NodeData *node) const
    {
        if (staleFrom != kNoneStale) {
            for (size_t at = staleFrom; at < collection.size(); ++at)
                collection[at]->index = int(at) + 1;
            staleFrom = kNoneStale;
        }
        return node->index;
    }

    quint64 shapeVersion = nextShapeVersion();

    // Called before any change of the nodes' places or keys (a change
    // refused after it costs only a version).
    void shapeChanges() { shapeVersion = nextShapeVersion(); }

    NodeData *data(Node node) const
    {
        NodeData *found = byId.value(node.id());
        if (!found)
            throw TreeError(TreeError::NoSuchNode);
        return found;
    }

    // The parent as views see it: null for the top level.
    Node handleOf(const NodeData *node) const
    {
        return node == &root || !node ? Node() : Node::fromId(node->id);
    }

    NodeData *parentOrRoot(Node parent)
    {
        return parent.isNull() ? &root : data(parent);
    }

    void checkKeyFree(const QString &key, const NodeData *owner) const
    {
        if (key.isEmpty())
            return;
        const NodeData *holder = byKey.value(key);
        if (holder && holder != owner)
            throw TreeError(TreeError::DuplicateKey);
    }

    struct Place
    {
        NodeData *parent;
        int row;
    };

    Place placeFor(Node relative, Relation relation)
    {
        if (relation == Relation::First && relative.isNull())
            return {&root, 0};
        NodeData *other = data(relative);
        switch (relation) {
        case Relation::First: return {other->parent, 0};
        case Relation::Next: return {other->parent, other->row + 1};
        case Relation::Child: return {other, int(other->children.size())};
        }
        return {&root, 0};
    }

    void forget(NodeData *node)
    {
        byId.remove(node->id);
        if (!node->key.isEmpty())
            byKey.remove(node->key);
        if (selected == node)
            selected = nullptr;
        if (dropHighlight == node)
            dropHighlight = nullptr;
    }

    // The nodes `gone` taken out of the collection, by their addresses
    // alone: the nodes after the first of them are numbered again when an
    // index is next asked for.
    void sweepCollection(std::vector<NodeData *> gone)
    {
        std::sort(gone.begin(), gone.end());
        const auto isGone = [&gone](const std::unique_ptr<NodeData> &node) {
            return std::binary_search(gone.begin(), gone.end(), node.get());
        };
        const auto first = std::find_if(collection.begin(), collection.end(), isGone);
        const size_t at = size_t(first - collection.begin());
        collection.erase(std::remove_if(first, collection.end(), isGone), collection.end());
        if (at < collection.size())
            staleFrom = std::min(staleFrom, at);
    }
};

TreeModel::TreeModel() : d(std::make_unique<Private>()) {}

TreeModel::~TreeModel() = default;

void TreeModel::setEvents(TreeEvents *events)
{
    d->events = events ? events : &g_noEvents;
}

TreeEvents &TreeModel::events() const
{
    return *d->events;
}

/* Nodes. */

Node TreeModel::add(Node relative, Relation relation, const QString &key, const QString &text, int image,
                    int selectedImage)
{
    d->shapeChanges();
    d->checkKeyFree(key, nullptr);
    const Private::Place place = d->placeFor(relative, relation);
    auto node = std::make_unique<NodeData>();
    node->id = ++d->lastId;
    node->key = key;
    node->text = text;
    node->image = image;
    node->selectedImage = selectedImage;
    node->index = int(d->collection.size()) + 1;
    NodeData *added = node.get();
    d->observer->aboutToInsert(d->handleOf(place.parent), place.row);
    attach(added, place.parent, place.row);
    d->collection.push_back(std::move(node));
    d->byId.insert(added->id, added);
    if (!key.isEmpty())
        d->byKey.insert(key, added);
    Q_ASSERT(isPlaced(added) && added->index == int(d->collection.size()));
    d->observer->inserted();
    return Node::fromId(added->id);
}

void TreeModel::clear()
{
    d->shapeChanges();
    d->observer->aboutToReset();
    d->root.children.clear();
    d->collection.clear();
    d->staleFrom = Private::kNoneStale;
    d->byId.clear();
    d->byKey.clear();
    d->selected = nullptr;
    d->dropHighlight = nullptr;
    d->observer->reset();
}

void TreeModel::remove(Node node)
{
    d->shapeChanges();
    NodeData *top = d->data(node);
    d->observer->aboutToRemove(d->handleOf(top->parent), top->row);
    detach(top);
    std::vector<NodeData *> gone = subtreeOf(top);
    for (NodeData *node : gone)
        d->forget(node);
    d->sweepCollection(std::move(gone));
    d->observer->removed();
}

Node TreeModel::node(const QString &key) const
{
    const Node found = find(key);
    if (found.isNull())
        throw TreeError(TreeError::NoSuchNode);
    return found;
}

Node TreeModel::node(int index) const
{
    if (index < 1 || index > count())
        throw TreeError(TreeError::NoSuchNode);
    return Node::fromId(d->collection[size_t(index - 1)]->id);
}

Node TreeModel::find(const QString &key) const
{
    const NodeData *found = key.isEmpty() ? nullptr : d->byKey.value(key);
    return found ? Node::fromId(found->id) : Node();
}

int TreeModel::count() const
{
    return int(d->collection.size());
}

quint64 TreeModel::shapeVersion() const
{
    return d->shapeVersion;
}

void TreeModel::forEachParentKey(const std::function<void(const QString &key)> &parentKey) const
{
    for (const std::unique_ptr<NodeData> &node : d->collection)
        if (!node->children.empty())
            parentKey(node->key);
}

/* Node properties. */

QString TreeModel::key(Node node) const
{
    return d->data(node)->key;
}

void TreeModel::setKey(Node node, const QString &key)
{
    d->shapeChanges();
    NodeData *data = d->data(node);
    d->checkKeyFree(key, data);
    if (!data->key.isEmpty())
        d->byKey.remove(data->key);
    data->key = key;
    if (!key.isEmpty())
        d->byKey.insert(key, data);
}

void TreeModel::renameKeys(const std::vector<std::pair<QString, QString>> &renames)
{
    d->shapeChanges();
    std::vector<NodeData *> renamed;
    renamed.reserve(renames.size());
    // Taken out first, so that a key may pass from one of them to another;
    // what was taken goes back should a key be refused.
    const auto restore = [&](size_t inserted) {
        for (size_t k = 0; k < inserted; ++k)
            d->byKey.remove(renames[k].second);
        for (size_t k = 0; k < renamed.size(); ++k)
            d->byKey.insert(renames[k].first, renamed[k]);
    };
    for (const auto &[from, to] : renames) {
        NodeData *data = from.isEmpty() ? nullptr : d->byKey.take(from);
        if (!data) {
            restore(0);
            throw TreeError(TreeError::NoSuchNode);
        }
        renamed.push_back(data);
    }
    for (size_t k = 0; k < renames.size(); ++k) {
        const QString &to = renames[k].second;
        if (to.isEmpty())
            continue;
        // One look-up: the slot is new when the table grew.
        const qsizetype held = d->byKey.size();
        NodeData *&slot = d->byKey[to];
        if (d->byKey.size() == held) {
            restore(k);
            throw TreeError(TreeError::DuplicateKey);
        }
        slot = renamed[k];
    }
    for (size_t k = 0; k < renames.size(); ++k)
        renamed[k]->key = renames[k].second;
}

void TreeModel::shiftKeys(int first, int last, int shift, const std::function<QString(int)> &keyOf)
{
    d->shapeChanges();
    if (first > last || shift == 0)
        return;
    const auto inSet = [first, last](int n) { return n >= first && n <= last; };
    // Every check before the first change: nothing changes on a refusal.
    // Each node's place in the keys is kept: a node that takes the key of
    // another node of the set takes it there, without looking it up again.
    std::vector<NodeData *> nodes;
    std::vector<QHash<QString, NodeData *>::iterator> places;
    nodes.reserve(size_t(last - first + 1));
    places.reserve(size_t(last - first + 1));
    for (int n = first; n <= last; ++n) {
        const QString key = keyOf(n);
        const auto place = key.isEmpty() ? d->byKey.end() : d->byKey.find(key);
        if (place == d->byKey.end() || !place.value())
            throw TreeError(TreeError::NoSuchNode);
        nodes.push_back(place.value());
        places.push_back(place);
    }
    for (int n = first + shift; n <= last + shift; ++n) {
        if (inSet(n))
            continue;
        const QString key = keyOf(n);
        if (key.isEmpty() || d->byKey.contains(key))
            throw TreeError(TreeError::DuplicateKey);
    }
    // A node whose new key another node of the set holds takes that very
    // string, read before that node takes its own: upwards from the last,
    // downwards from the first. Those come before the keys new to the set
    // (the nodes nearest the end the set moves towards), so the places kept
    // are still those of the keys when they are taken: only the new keys,
    // added after, move others. Only the keys new to the set are made.
    const auto take = [&](int n) {
        NodeData *data = nodes[size_t(n - first)];
        if (inSet(n + shift)) {
            const auto place = places[size_t(n + shift - first)];
            place.value() = data;
            data->key = place.key();
            return;
        }
        const QString made = keyOf(n + shift);
        QString key(made.constData(), made.size()); // its own copy of what keyOf may lend
        d->byKey[key] = data;
        data->key = std::move(key);
    };
    if (shift > 0)
        for (int n = first; n <= last; ++n)
            take(n);
    else
        for (int n = last; n >= first; --n)
            take(n);
    // The keys no node of the set took.
    for (int n = first; n <= last; ++n)
        if (!inSet(n - shift))
            d->byKey.remove(keyOf(n));
}

QString TreeModel::text(Node node) const
{
    return d->data(node)->text;
}

void TreeModel::setText(Node node, const QString &text)
{
    d->data(node)->text = text;
    d->observer->changed(node);
}

int TreeModel::image(Node node) const
{
    return d->data(node)->image;
}

void TreeModel::setImage(Node node, int image)
{
    d->data(node)->image = image;
    d->observer->changed(node);
}

int TreeModel::selectedImage(Node node) const
{
    return d->data(node)->selectedImage;
}

void TreeModel::setSelectedImage(Node node, int image)
{
    d->data(node)->selectedImage = image;
    d->observer->changed(node);
}

int TreeModel::expandedImage(Node node) const
{
    return d->data(node)->expandedImage;
}

void TreeModel::setExpandedImage(Node node, int image)
{
    d->data(node)->expandedImage = image;
    d->observer->changed(node);
}

bool TreeModel::isExpanded(Node node) const
{
    return d->data(node)->expanded;
}

void TreeModel::setExpanded(Node node, bool expanded)
{
    NodeData *data = d->data(node);
    if (data->expanded == expanded)
        return;
    data->expanded = expanded;
    d->observer->expandedChanged(node);
    if (data->children.empty())
        return;
    if (expanded)
        d->events->expand(node);
    else
        d->events->collapse(node);
}

bool TreeModel::isSelected(Node node) const
{
    return d->data(node) == d->selected;
}

void TreeModel::setSelected(Node node, bool selected)
{
    if (selected)
        setSelectedNode(node);
    else if (isSelected(node))
        setSelectedNode(Node());
}

int TreeModel::index(Node node) const
{
    return d->indexOf(d->data(node));
}

/* Family. */

int TreeModel::childCount(Node node) const
{
    return int(d->data(node)->children.size());
}

Node TreeModel::firstChild(Node node) const
{
    const NodeData *data = d->data(node);
    return data->children.empty() ? Node() : d->handleOf(data->children.front());
}

Node TreeModel::firstSibling(Node node) const
{
    return d->handleOf(d->data(node)->parent->children.front());
}

Node TreeModel::lastSibling(Node node) const
{
    return d->handleOf(d->data(node)->parent->children.back());
}

Node TreeModel::next(Node node) const
{
    const NodeData *data = d->data(node);
    const auto &siblings = data->parent->children;
    return size_t(data->row + 1) < siblings.size() ? d->handleOf(siblings[size_t(data->row + 1)]) : Node();
}

Node TreeModel::parent(Node node) const
{
    return d->handleOf(d->data(node)->parent);
}

std::pair<Node, int> TreeModel::parentWithRow(Node node) const
{
    const NodeData *parent = d->data(node)->parent;
    const Node handle = d->handleOf(parent);
    return {handle, handle ? parent->row : 0};
}

void TreeModel::setParent(Node node, Node newParent)
{
    d->shapeChanges();
    NodeData *moving = d->data(node);
    NodeData *target = d->data(newParent);
    for (const NodeData *up = target; up; up = up->parent) {
        if (up == moving)
            throw TreeError(TreeError::InvalidParent);
    }
    if (moving->parent == target && moving == target->children.back())
        return; // already its last child
    d->observer->aboutToMove(d->handleOf(moving->parent), moving->row, newParent, int(target->children.size()));
    detach(moving);
    attach(moving, target, int(target->children.size()));
    Q_ASSERT(isPlaced(moving));
    d->observer->moved();
}

/* Tree state. */

Node TreeModel::selectedNode() const
{
    return d->handleOf(d->selected);
}

void TreeModel::setSelectedNode(Node node)
{
    NodeData *selected = node.isNull() ? nullptr : d->data(node);
    if (selected == d->selected)
        return;
    const Node previous = d->handleOf(d->selected);
    d->selected = selected;
    d->observer->selectionChanged(previous, node);
}

Node TreeModel::dropHighlight() const
{
    return d->handleOf(d->dropHighlight);
}

void TreeModel::setDropHighlight(Node node)
{
    NodeData *highlighted = node.isNull() ? nullptr : d->data(node);
    if (highlighted == d->dropHighlight)
        return;
    const Node previous = d->handleOf(d->dropHighlight);
    d->dropHighlight = highlighted;
    d->observer->dropHighlightChanged(previous, node);
}

/* For views. */

int TreeModel::row(Node node) const
{
    return d->data(node)->row;
}

int TreeModel::rowCount(Node parent) const
{
    return int(d->parentOrRoot(parent)->children.size());
}

Node TreeModel::childAt(Node parent, int row) const
{
    const NodeData *data = d->parentOrRoot(parent);
    if (row < 0 || size_t(row) >= data->children.size())
        return Node();
    return d->handleOf(data->children[size_t(row)]);
}

TreeStyle TreeStyle::fromNumber(int style)
{
    switch (style) {
    case 6: return {true, true, false};
    case 3: return {false, true, true};
    case 2: return {false, true, false};
    default: return {true, true, true};
    }
}

void TreeModel::setStyle(TreeStyle style)
{
    if (d->style == style)
        return;
    d->style = style;
    d->observer->styleChanged();
}

TreeStyle TreeModel::style() const
{
    return d->style;
}

void TreeModel::setObserver(TreeObserver *observer)
{
    d->observer = observer ? observer : &g_noObserver;
}

} // namespace kz::tree
