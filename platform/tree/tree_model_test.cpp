#include "tree_model.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace kz::tree;

namespace {

// The tree written as keys, each node's children in brackets, walked through
// first children and next siblings only: "0A[1A[2A 3A] 4A]".
QString describe(const TreeModel &tree, Node first)
{
    QStringList parts;
    for (Node node = first; node; node = tree.next(node)) {
        QString part = tree.key(node);
        if (const Node child = tree.firstChild(node))
            part += QLatin1Char('[') + describe(tree, child) + QLatin1Char(']');
        parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

QString describe(const TreeModel &tree)
{
    return describe(tree, tree.childAt(Node(), 0));
}

// The keys in index order.
QString keysByIndex(const TreeModel &tree)
{
    QStringList keys;
    for (int index = 1; index <= tree.count(); ++index)
        keys.append(tree.key(tree.node(index)));
    return keys.join(QLatin1Char(' '));
}

// The estimate's shape: one root, tasks with sub-tasks, built in screen order
// the way the task tree is built, each node the last child of its parent.
void buildEstimate(TreeModel &tree)
{
    const Node root = tree.add(Node(), Relation::First, "0A", "Estimate", 1);
    const Node walls = tree.add(root, Relation::Child, "1A", "Walls", 3);
    tree.add(walls, Relation::Child, "2A", "Bricks", 3);
    tree.add(walls, Relation::Child, "3A", "Mortar", 3);
    tree.add(root, Relation::Child, "4A", "Roof", 3);
}

// What shiftKeys(first, last, shift) should come to: each key of first..last
// renamed `shift` places on by renameKeys.
template <typename KeyOf>
void renameShifted(TreeModel &tree, int first, int last, int shift, KeyOf keyOf)
{
    std::vector<std::pair<QString, QString>> renames;
    for (int n = first; n <= last; ++n)
        renames.emplace_back(keyOf(n), keyOf(n + shift));
    tree.renameKeys(renames);
}

struct RecordedEvents : TreeEvents
{
    QStringList calls;
    const TreeModel *tree = nullptr;
    void expand(Node node) override { calls.append("expand " + tree->key(node)); }
    void collapse(Node node) override { calls.append("collapse " + tree->key(node)); }
};

} // namespace

TEST(TreeModel, BuildingInScreenOrderGivesTheTreeAndTheIndexes)
{
    TreeModel tree;
    buildEstimate(tree);
    EXPECT_EQ(describe(tree), "0A[1A[2A 3A] 4A]");
    EXPECT_EQ(tree.count(), 5);
    EXPECT_EQ(keysByIndex(tree), "0A 1A 2A 3A 4A");

    const Node bricks = tree.node("2A");
    EXPECT_EQ(tree.index(bricks), 3);
    EXPECT_EQ(tree.text(bricks), "Bricks");
    EXPECT_EQ(tree.parent(bricks), tree.node("1A"));
    EXPECT_EQ(tree.parent(tree.node("0A")), Node());
    EXPECT_EQ(tree.firstSibling(tree.node("3A")), bricks);
    EXPECT_EQ(tree.lastSibling(bricks), tree.node("3A"));
    EXPECT_EQ(tree.next(tree.node("3A")), Node());
    EXPECT_EQ(tree.childCount(tree.node("1A")), 2);
    EXPECT_EQ(tree.childCount(bricks), 0);
    EXPECT_EQ(tree.firstChild(bricks), Node());
    EXPECT_EQ(tree.find("9A"), Node());
}

TEST(TreeModel, NewNodesGoWhereTheirRelationSays)
{
    const struct
    {
        const char *relative; // null: none
        Relation relation;
        const char *tree;
    } cases[] = {
        {nullptr, Relation::First, "X 0A[1A[2A 3A] 4A]"},
        {"2A", Relation::First, "0A[1A[X 2A 3A] 4A]"},
        {"2A", Relation::Next, "0A[1A[2A X 3A] 4A]"},
        {"3A", Relation::Next, "0A[1A[2A 3A X] 4A]"},
        {"0A", Relation::Next, "0A[1A[2A 3A] 4A] X"},
        {"1A", Relation::Child, "0A[1A[2A 3A X] 4A]"},
        {"4A", Relation::Child, "0A[1A[2A 3A] 4A[X]]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tree);
        TreeModel tree;
        buildEstimate(tree);
        const Node relative = c.relative ? tree.node(QString::fromLatin1(c.relative)) : Node();
        const Node added = tree.add(relative, c.relation, "X", "new");
        EXPECT_EQ(describe(tree), c.tree);
        EXPECT_EQ(tree.index(added), 6);
        EXPECT_EQ(tree.node(6), added);
        // Rows follow the insertion: every node is found again at its own row.
        for (int index = 1; index <= tree.count(); ++index) {
            const Node node = tree.node(index);
            EXPECT_EQ(tree.childAt(tree.parent(node), tree.row(node)), node);
        }
    }
}

TEST(TreeModel, RefusedAdditionsRaiseTheirErrorAndChangeNothing)
{
    const struct
    {
        const char *label;
        const char *relative; // null: none; "gone": a removed node
        Relation relation;
        const char *key;
        TreeError::Kind error;
    } cases[] = {
        {"duplicate key", "1A", Relation::Child, "2A", TreeError::DuplicateKey},
        {"duplicate at the top", nullptr, Relation::First, "0A", TreeError::DuplicateKey},
        {"no relative for a child", nullptr, Relation::Child, "X", TreeError::NoSuchNode},
        {"no relative for a sibling", nullptr, Relation::Next, "X", TreeError::NoSuchNode},
        {"removed relative", "gone", Relation::Child, "X", TreeError::NoSuchNode},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TreeModel tree;
        buildEstimate(tree);
        Node relative;
        if (c.relative && QByteArray(c.relative) == "gone") {
            relative = tree.add(tree.node("0A"), Relation::Child, "G", "gone");
            tree.remove(relative);
        } else if (c.relative) {
            relative = tree.node(QString::fromLatin1(c.relative));
        }
        try {
            tree.add(relative, c.relation, QString::fromLatin1(c.key), "refused");
            ADD_FAILURE() << "no error";
        } catch (const TreeError &error) {
            EXPECT_EQ(error.kind(), c.error);
        }
        EXPECT_EQ(describe(tree), "0A[1A[2A 3A] 4A]");
        EXPECT_EQ(tree.count(), 5);
    }
}

TEST(TreeModel, MissingNodesAreErrorsForLookupsAndFindGivesNone)
{
    TreeModel tree;
    buildEstimate(tree);
    const auto kindOf = [](const auto &call) {
        try {
            call();
        } catch (const TreeError &error) {
            return int(error.kind());
        }
        return -1;
    };
    EXPECT_EQ(kindOf([&] { tree.node("5A"); }), TreeError::NoSuchNode);
    EXPECT_EQ(kindOf([&] { tree.node(0); }), TreeError::NoSuchNode);
    EXPECT_EQ(kindOf([&] { tree.node(6); }), TreeError::NoSuchNode);
    EXPECT_EQ(kindOf([&] { tree.text(Node()); }), TreeError::NoSuchNode);
    EXPECT_EQ(kindOf([&] { tree.setKey(tree.node("4A"), "1A"); }), TreeError::DuplicateKey);
    EXPECT_EQ(tree.key(tree.node(5)), "4A");
}

TEST(TreeModel, SettingAParentMovesTheWholeSubtree)
{
    TreeModel tree;
    buildEstimate(tree);
    tree.setParent(tree.node("1A"), tree.node("4A"));
    EXPECT_EQ(describe(tree), "0A[4A[1A[2A 3A]]]");
    EXPECT_EQ(tree.parent(tree.node("3A")), tree.node("1A"));
    EXPECT_EQ(keysByIndex(tree), "0A 1A 2A 3A 4A"); // a move keeps the indexes

    // The drop "place after the target": a new node after the target takes the
    // dragged node's children one by one from the last, then its key.
    const Node dragged = tree.node("1A");
    const Node placed = tree.add(tree.node("4A"), Relation::Next, "SKEY", tree.text(dragged));
    while (tree.childCount(dragged) > 0)
        tree.setParent(tree.lastSibling(tree.firstChild(dragged)), placed);
    tree.remove(dragged);
    tree.setKey(placed, "1A");
    EXPECT_EQ(describe(tree), "0A[4A 1A[3A 2A]]");
    EXPECT_EQ(tree.find("SKEY"), Node());
    EXPECT_EQ(tree.node("1A"), placed);
}

TEST(TreeModel, ANodeCannotMoveUnderItselfOrItsDescendants)
{
    for (const char *target : {"1A", "2A"}) {
        SCOPED_TRACE(target);
        TreeModel tree;
        buildEstimate(tree);
        try {
            tree.setParent(tree.node("1A"), tree.node(QString::fromLatin1(target)));
            ADD_FAILURE() << "no error";
        } catch (const TreeError &error) {
            EXPECT_EQ(error.kind(), TreeError::InvalidParent);
        }
        EXPECT_EQ(describe(tree), "0A[1A[2A 3A] 4A]");
    }
}

TEST(TreeModel, RemovingANodeTakesItsChildrenAndClosesUpTheIndexes)
{
    TreeModel tree;
    buildEstimate(tree);
    const Node walls = tree.node("1A");
    const Node mortar = tree.node("3A");
    tree.setSelectedNode(mortar);
    tree.setDropHighlight(walls);
    tree.remove(walls);
    EXPECT_EQ(describe(tree), "0A[4A]");
    EXPECT_EQ(keysByIndex(tree), "0A 4A");
    EXPECT_EQ(tree.index(tree.node("4A")), 2);
    EXPECT_EQ(tree.selectedNode(), Node());
    EXPECT_EQ(tree.dropHighlight(), Node());
    EXPECT_THROW(tree.text(mortar), TreeError);
    // The keys are free again, and the new node is not taken for the old one.
    const Node again = tree.add(tree.node("0A"), Relation::Child, "1A", "Walls again");
    EXPECT_NE(again, walls);
    tree.clear();
    EXPECT_EQ(tree.count(), 0);
    EXPECT_EQ(tree.find("0A"), Node());
}

TEST(TreeModel, ExpandingOrCollapsingByCodeRaisesTheEvents)
{
    TreeModel tree;
    RecordedEvents events;
    events.tree = &tree;
    tree.setEvents(&events);
    buildEstimate(tree);
    const struct
    {
        const char *key;
        bool expanded;
        const char *event; // null: none
    } steps[] = {
        {"1A", true, "expand 1A"},
        {"1A", true, nullptr},     // no change
        {"0A", true, "expand 0A"},
        {"1A", false, "collapse 1A"},
        {"2A", true, nullptr},     // no children: state kept, nothing to show
        {"0A", false, "collapse 0A"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(std::string(step.key) + (step.expanded ? " expand" : " collapse"));
        events.calls.clear();
        const Node node = tree.node(QString::fromLatin1(step.key));
        tree.setExpanded(node, step.expanded);
        EXPECT_EQ(tree.isExpanded(node), step.expanded);
        EXPECT_EQ(events.calls, step.event ? QStringList{step.event} : QStringList());
    }
}

TEST(TreeModel, SelectionAndPropertiesAreKeptPerNode)
{
    TreeModel tree;
    buildEstimate(tree);
    const Node roof = tree.node("4A");
    tree.setImage(roof, 11);
    tree.setSelectedImage(roof, 12);
    tree.setExpandedImage(roof, 13);
    tree.setText(roof, "Roof and gutters");
    EXPECT_EQ(tree.image(roof), 11);
    EXPECT_EQ(tree.selectedImage(roof), 12);
    EXPECT_EQ(tree.expandedImage(roof), 13);
    EXPECT_EQ(tree.text(roof), "Roof and gutters");

    tree.setSelected(roof, true);
    EXPECT_EQ(tree.selectedNode(), roof);
    tree.setSelectedNode(tree.node("2A"));
    EXPECT_FALSE(tree.isSelected(roof));
    tree.setSelected(roof, false); // not selected: the selection stays
    EXPECT_EQ(tree.selectedNode(), tree.node("2A"));
    tree.setSelected(tree.node("2A"), false);
    EXPECT_EQ(tree.selectedNode(), Node());
}

TEST(TreeModel, ALargeTreeKeepsItsIndexesAndRows)
{
    // Ten thousand tasks, in groups of ten under groups of a hundred.
    TreeModel tree;
    const Node root = tree.add(Node(), Relation::First, "0A", "root");
    Node group;
    Node subGroup;
    for (int position = 1; position < 10000; ++position) {
        const QString key = QString::number(position) + QLatin1Char('A');
        if (position % 100 == 1)
            group = subGroup = tree.add(root, Relation::Child, key, key);
        else if (position % 10 == 1)
            subGroup = tree.add(group, Relation::Child, key, key);
        else
            tree.add(subGroup, Relation::Child, key, key);
    }
    ASSERT_EQ(tree.count(), 10000);
    for (int position = 0; position < 10000; position += 37) {
        const Node node = tree.node(QString::number(position) + QLatin1Char('A'));
        EXPECT_EQ(tree.index(node), position + 1);
        EXPECT_EQ(tree.childAt(tree.parent(node), tree.row(node)), node);
    }
}

// Removals one after the other, some with no index asked for between them,
// others with nodes added between them: every node keeps answering its place
// in the order of addition.
TEST(TreeModel, RemovalsInARowLeaveEveryIndexItsPlace)
{
    const struct {
        const char *name;
        std::vector<const char *> steps; // a key to remove, "+" to add a node, "?" to ask every index
    } cases[] = {
        {"a middle leaf", {"55A"}},
        {"the first node's subtree", {"1A"}},
        {"the last node", {"199A"}},
        {"a leaf, then one before it", {"150A", "20A"}},
        {"a leaf, then one after it", {"20A", "150A"}},
        {"a subtree, a node added, a leaf", {"100A", "+", "3A"}},
        {"indexes asked between", {"30A", "?", "31A", "?", "+", "190A"}},
        {"a node added, then one removed before it", {"+", "+", "12A", "+"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Two hundred nodes, in groups of ten under the root.
        TreeModel tree;
        const Node root = tree.add(Node(), Relation::First, "0A", "root");
        Node group;
        std::vector<QString> added{QStringLiteral("0A")}; // the keys in order of addition
        for (int position = 1; position < 200; ++position) {
            const QString key = QString::number(position) + QLatin1Char('A');
            if (position % 10 == 1)
                group = tree.add(root, Relation::Child, key, key);
            else
                tree.add(group, Relation::Child, key, key);
            added.push_back(key);
        }
        int more = 0;
        const auto expectIndexes = [&] {
            std::vector<QString> left;
            for (const QString &key : added)
                if (!tree.find(key).isNull())
                    left.push_back(key);
            ASSERT_EQ(tree.count(), int(left.size()));
            for (size_t k = 0; k < left.size(); ++k) {
                EXPECT_EQ(tree.index(tree.node(left[k])), int(k) + 1) << left[k].toStdString();
                EXPECT_EQ(tree.key(tree.node(int(k) + 1)), left[k]);
            }
        };
        for (const char *step : c.steps) {
            if (QByteArray(step) == "+") {
                const QString key = QStringLiteral("N%1").arg(++more);
                tree.add(root, Relation::Child, key, key);
                added.push_back(key);
            } else if (QByteArray(step) == "?") {
                expectIndexes();
            } else {
                tree.remove(tree.node(QString::fromLatin1(step)));
            }
        }
        expectIndexes();
    }
}

// Keys renamed together may pass from one node to another (every key from
// "2A" on moving up one); a refused set leaves every key as it was.
TEST(TreeModel, KeysRenamedTogetherOrNotAtAll)
{
    TreeModel tree;
    buildEstimate(tree);
    const auto kindOf = [](const auto &call) {
        try {
            call();
        } catch (const TreeError &error) {
            return int(error.kind());
        }
        return -1;
    };
    const QString before = describe(tree);
    EXPECT_EQ(kindOf([&] { tree.renameKeys({{"3A", "4A"}, {"2A", "3A"}}); }), TreeError::DuplicateKey)
        << "4A stays with a node outside the set";
    EXPECT_EQ(kindOf([&] { tree.renameKeys({{"3A", "7A"}, {"2A", "7A"}}); }), TreeError::DuplicateKey);
    EXPECT_EQ(kindOf([&] { tree.renameKeys({{"4A", "9A"}, {"5A", "10A"}}); }), TreeError::NoSuchNode);
    EXPECT_EQ(describe(tree), before);
    EXPECT_EQ(tree.text(tree.node("2A")), "Bricks");
    EXPECT_FALSE(tree.find("7A"));
    EXPECT_FALSE(tree.find("9A"));

    tree.renameKeys({{"4A", "5A"}, {"3A", "4A"}, {"2A", "3A"}});
    EXPECT_EQ(describe(tree), "0A[1A[3A 4A] 5A]");
    EXPECT_EQ(tree.text(tree.node("3A")), "Bricks");
    EXPECT_EQ(tree.text(tree.node("5A")), "Roof");
    EXPECT_FALSE(tree.find("2A"));
    tree.renameKeys({{"3A", "2A"}, {"4A", "3A"}, {"5A", "4A"}});
    EXPECT_EQ(describe(tree), before);
}

// Keys shifted by number end as the same renames made one by one would leave
// them, each node keeping its text; a refused shift leaves every key as it was.
TEST(TreeModel, KeysShiftedByNumberAreThoseOfTheSameRenames)
{
    const auto ownKey = [](int n) { return QString::number(n) + QLatin1Char('A'); };
    // The same keys lent from one buffer, valid until the next is asked for.
    std::array<QChar, 16> lent{};
    const std::function<QString(int)> lentKey = [&lent, &ownKey](int n) {
        const QString key = ownKey(n);
        std::copy(key.begin(), key.end(), lent.begin());
        return QString::fromRawData(lent.data(), key.size());
    };
    const auto keyOf = ownKey;
    struct Case
    {
        const char *name;
        int first, last, shift;
        const char *after; // the tree after, or empty when refused
        int error = -1;
    };
    const std::vector<Case> cases = {
        {"the last ones up one", 2, 4, 1, "0A[1A[3A 4A] 5A]"},
        {"the last one up three", 4, 4, 3, "0A[1A[2A 3A] 7A]"},
        {"every key up past itself", 0, 4, 10, "10A[11A[12A 13A] 14A]"},
        {"a removed node's place closed up", 3, 4, -1, ""}, // 2A is held
        {"a key held outside", 2, 3, 1, "", TreeError::DuplicateKey},
        {"a key missing", 4, 5, 1, "", TreeError::NoSuchNode},
    };
    for (const bool lendKeys : {false, true})
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(lendKeys ? "keys lent" : "keys of their own");
        TreeModel tree;
        buildEstimate(tree);
        const QString before = describe(tree);
        QStringList textsBefore;
        for (int n = c.first; n <= c.last; ++n)
            if (const Node node = tree.find(keyOf(n)))
                textsBefore << tree.text(node);
        int error = -1;
        try {
            tree.shiftKeys(c.first, c.last, c.shift, lendKeys ? lentKey : std::function<QString(int)>(ownKey));
        } catch (const TreeError &refused) {
            error = int(refused.kind());
        }
        if (QString(c.after).isEmpty()) {
            EXPECT_NE(error, -1);
            if (c.error != -1) {
                EXPECT_EQ(error, c.error);
            }
            EXPECT_EQ(describe(tree), before);
            continue;
        }
        EXPECT_EQ(error, -1);
        EXPECT_EQ(describe(tree), QString::fromLatin1(c.after));
        // The same as renameKeys on a tree built alike.
        TreeModel renamed;
        buildEstimate(renamed);
        renameShifted(renamed, c.first, c.last, c.shift, keyOf);
        EXPECT_EQ(describe(tree), describe(renamed));
        QStringList textsAfter;
        for (int n = c.first; n <= c.last; ++n)
            textsAfter << tree.text(tree.node(keyOf(n + c.shift)));
        EXPECT_EQ(textsAfter, textsBefore);
        for (int n = c.first; n <= c.last; ++n) {
            if (n - c.shift < c.first || n - c.shift > c.last) {
                EXPECT_FALSE(tree.find(keyOf(n))) << n;
            }
        }
    }
    // Down: a node removed, those after it close up.
    TreeModel tree;
    buildEstimate(tree);
    tree.remove(tree.node("2A"));
    tree.shiftKeys(3, 4, -1, keyOf);
    EXPECT_EQ(describe(tree), "0A[1A[2A] 3A]");
    EXPECT_EQ(tree.text(tree.node("2A")), "Mortar");
    EXPECT_EQ(tree.text(tree.node("3A")), "Roof");
    EXPECT_FALSE(tree.find("4A"));
}

// A node's parent with the parent's own row is parent() and row() of it, for
// every node of a tree as built, after a removal and after a move.
TEST(TreeModel, ParentWithRowIsTheParentAndItsRow)
{
    const std::vector<std::pair<const char *, std::function<void(TreeModel &)>>> changes = {
        {"as built", [](TreeModel &) {}},
        {"a sub-task removed", [](TreeModel &t) { t.remove(t.node("2A")); }},
        {"a task with sub-tasks removed", [](TreeModel &t) { t.remove(t.node("1A")); }},
        {"a sub-task moved under the last task", [](TreeModel &t) { t.setParent(t.node("3A"), t.node("4A")); }},
        {"a second top-level node with a sub-task",
         [](TreeModel &t) {
             const Node other = t.add(t.node("0A"), Relation::Next, "5A", "Other", 1);
             t.add(other, Relation::Child, "6A", "Under", 1);
         }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        TreeModel tree;
        buildEstimate(tree);
        change(tree);
        for (int index = 1; index <= tree.count(); ++index) {
            const Node node = tree.node(index);
            const Node parent = tree.parent(node);
            const auto [withRow, row] = tree.parentWithRow(node);
            EXPECT_EQ(withRow, parent);
            EXPECT_EQ(row, parent ? tree.row(parent) : 0);
        }
    }
    TreeModel tree;
    buildEstimate(tree);
    const Node gone = tree.node("2A");
    tree.remove(gone);
    EXPECT_THROW(tree.parentWithRow(gone), TreeError);
}

// On a long tree, shifts whose new keys make the key table grow (and so move
// the keys it holds) or that close up after a removal give every node the key
// the same renames would, and every key finds its node again.
TEST(TreeModel, KeysShiftedOnALongTreeEachFindTheirNode)
{
    const auto keyOf = [](int n) { return QString::number(n) + QLatin1Char('K'); };
    struct Case
    {
        const char *name;
        int removedFirst, removedCount; // nodes removed first (none when count is 0)
        int first, last, shift;
    };
    const std::vector<Case> cases = {
        {"most keys up by a little", 0, 0, 1, 999, 3},
        {"every key but the root's up by more than half", 0, 0, 1, 999, 700},
        {"the second half up past itself", 0, 0, 500, 999, 600},
        {"three sub-tasks removed in the middle, the rest down", 402, 3, 405, 999, -3},
        {"one removed near the start, the rest down", 2, 1, 3, 999, -1},
        {"the first half removed, the rest down to the root", 1, 500, 501, 999, -500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto build = [&](TreeModel &tree) {
            // A root, then groups of a parent with four sub-tasks.
            const Node root = tree.add(Node(), Relation::First, keyOf(0), "root", 1);
            Node parent;
            for (int n = 1; n < 1000; ++n) {
                if (n % 5 == 1)
                    parent = tree.add(root, Relation::Child, keyOf(n), QString::number(n), 1);
                else
                    tree.add(parent, Relation::Child, keyOf(n), QString::number(n), 1);
            }
            for (int n = c.removedFirst; n < c.removedFirst + c.removedCount; ++n)
                if (const Node node = tree.find(keyOf(n)))
                    tree.remove(node);
        };
        TreeModel tree, renamed;
        build(tree);
        build(renamed);
        QStringList textsBefore;
        for (int n = c.first; n <= c.last; ++n)
            textsBefore << tree.text(tree.node(keyOf(n)));
        tree.shiftKeys(c.first, c.last, c.shift, keyOf);
        renameShifted(renamed, c.first, c.last, c.shift, keyOf);
        EXPECT_EQ(describe(tree), describe(renamed));
        QStringList textsAfter;
        for (int n = c.first; n <= c.last; ++n) {
            const Node node = tree.find(keyOf(n + c.shift));
            ASSERT_TRUE(node) << n;
            EXPECT_EQ(tree.key(node), keyOf(n + c.shift));
            textsAfter << tree.text(node);
        }
        EXPECT_EQ(textsAfter, textsBefore);
        // Every node is found by its key, and no other key is left.
        int found = 0;
        for (int index = 1; index <= tree.count(); ++index) {
            const Node node = tree.node(index);
            EXPECT_EQ(tree.find(tree.key(node)), node) << tree.key(node).toStdString();
            ++found;
        }
        EXPECT_EQ(found, 1000 - c.removedCount);
        for (int n = c.first; n <= c.last; ++n)
            if (n - c.shift < c.first || n - c.shift > c.last) {
                EXPECT_FALSE(tree.find(keyOf(n))) << n;
            }
    }
}

// The shape version moves with every change of places or keys, and only
// with those; what the nodes with children are, listed in index order,
// agrees with each node's own count of children after each change.
TEST(TreeModel, ShapeVersionMovesWithPlacesAndKeysOnly)
{
    const auto parentKeys = [](const TreeModel &tree) {
        QStringList keys;
        tree.forEachParentKey([&keys](const QString &key) { keys << key; });
        return keys.join(QLatin1Char(' '));
    };
    const auto parentsCounted = [](const TreeModel &tree) {
        QStringList keys;
        for (int index = 1; index <= tree.count(); ++index)
            if (tree.childCount(tree.node(index)) > 0)
                keys << tree.key(tree.node(index));
        return keys.join(QLatin1Char(' '));
    };
    const auto keyOf = [](int n) { return QString::number(n) + QLatin1Char('A'); };
    struct Case
    {
        const char *change;
        bool movesShape;
        std::function<void(TreeModel &)> make;
    };
    const Case cases[] = {
        {"a last child added", true, [](TreeModel &t) { t.add(t.node("4A"), Relation::Child, "5A", "Tiles"); }},
        {"a first node added", true, [](TreeModel &t) { t.add(Node(), Relation::First, "9A", "Other"); }},
        {"a leaf removed", true, [](TreeModel &t) { t.remove(t.node("3A")); }},
        {"a branch removed", true, [](TreeModel &t) { t.remove(t.node("1A")); }},
        {"a leaf moved under another", true, [](TreeModel &t) { t.setParent(t.node("2A"), t.node("4A")); }},
        {"a key changed", true, [](TreeModel &t) { t.setKey(t.node("4A"), "7A"); }},
        {"keys renamed", true, [](TreeModel &t) { t.renameKeys({{"2A", "3A"}, {"3A", "2A"}}); }},
        {"keys shifted", true, [&keyOf](TreeModel &t) { t.shiftKeys(4, 4, 1, keyOf); }},
        {"everything cleared", true, [](TreeModel &t) { t.clear(); }},
        {"a text changed", false, [](TreeModel &t) { t.setText(t.node("2A"), "Stones"); }},
        {"a picture changed", false, [](TreeModel &t) { t.setImage(t.node("2A"), 5); }},
        {"a branch expanded", false, [](TreeModel &t) { t.setExpanded(t.node("1A"), true); }},
        {"a node selected", false, [](TreeModel &t) { t.setSelectedNode(t.node("3A")); }},
    };
    for (const Case &c : cases) {
        TreeModel tree;
        buildEstimate(tree);
        EXPECT_EQ(parentKeys(tree), "0A 1A");
        const quint64 before = tree.shapeVersion();
        c.make(tree);
        EXPECT_EQ(tree.shapeVersion() != before, c.movesShape) << c.change;
        EXPECT_EQ(parentKeys(tree), parentsCounted(tree)) << c.change;
    }
    // A model made afresh never shows the version of one made before it.
    TreeModel first, second;
    EXPECT_NE(first.shapeVersion(), second.shapeVersion());
}
