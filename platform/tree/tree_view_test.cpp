#include "tree_view.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QStringList>
#include <gtest/gtest.h>

using namespace kz::tree;

namespace {

struct RecordedEvents : TreeEvents
{
    QStringList calls;
    const TreeModel *tree = nullptr;

    void record(const QString &call) { calls.append(call); }
    static QString position(int button, int shift, int x, int y)
    {
        return QStringLiteral(" %1 %2 %3 %4").arg(button).arg(shift).arg(x).arg(y);
    }
    void click() override { record("click"); }
    void nodeClick(Node node) override { record("nodeClick " + tree->key(node)); }
    void doubleClick() override { record("doubleClick"); }
    void mouseDown(int button, int shift, int x, int y) override { record("mouseDown" + position(button, shift, x, y)); }
    void mouseUp(int button, int shift, int x, int y) override { record("mouseUp" + position(button, shift, x, y)); }
    void dragOver(QObject *, int x, int y, DragState state) override
    {
        record(QStringLiteral("dragOver %1 %2 %3").arg(x).arg(y).arg(int(state)));
    }
    void dragDrop(QObject *, int x, int y) override { record(QStringLiteral("dragDrop %1 %2").arg(x).arg(y)); }
    void expand(Node node) override { record("expand " + tree->key(node)); }
    void collapse(Node node) override { record("collapse " + tree->key(node)); }
};

// The estimate's shape, every node with children expanded, in a shown view.
class TreeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_events.tree = &m_tree;
        m_tree.setEvents(&m_events);
        build();
        m_view = std::make_unique<TreeView>(m_tree);
        m_view->resize(300, 200);
        m_view->show();
        QApplication::processEvents();
        m_events.calls.clear();
    }

    void build()
    {
        const Node root = m_tree.add(Node(), Relation::First, "0A", "Estimate");
        m_tree.setExpanded(root, true);
        const Node walls = m_tree.add(root, Relation::Child, "1A", "Walls");
        m_tree.setExpanded(walls, true);
        m_tree.add(walls, Relation::Child, "2A", "Bricks");
        m_tree.add(walls, Relation::Child, "3A", "Mortar");
        m_tree.add(root, Relation::Child, "4A", "Roof");
    }

    QModelIndex indexOf(const char *text) const
    {
        const QAbstractItemModel *items = m_view->model();
        const auto found = items->match(items->index(0, 0), Qt::DisplayRole, QString::fromLatin1(text), 1,
                                         Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.first();
    }

    // The middle of a node's label, in viewport pixels.
    QPoint labelCentre(const char *text) const { return m_view->visualRect(indexOf(text)).center(); }

    // Viewport pixels as the owner sees them: twips from the control's corner.
    QPoint twipsOf(QPoint viewportPixels) const
    {
        const QPoint onControl = m_view->viewport()->mapTo(m_view.get(), viewportPixels);
        const double twipsPerPixel = 1440.0 / m_view->logicalDpiX();
        return {qRound(onControl.x() * twipsPerPixel), qRound(onControl.y() * twipsPerPixel)};
    }

    Node hitAt(QPoint viewportPixels) const
    {
        const QPoint twips = twipsOf(viewportPixels);
        return m_view->hitTest(twips.x(), twips.y());
    }

    void sendMouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent event(type, QPointF(at), m_view->viewport()->mapToGlobal(QPointF(at)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), modifiers);
        QApplication::sendEvent(m_view->viewport(), &event);
    }

    TreeModel m_tree;
    RecordedEvents m_events;
    std::unique_ptr<TreeView> m_view;
};

} // namespace

TEST_F(TreeViewTest, HitTestGivesTheNodeUnderALabelAndNoneElsewhere)
{
    const struct
    {
        const char *text;
        const char *key;
    } cases[] = {{"Estimate", "0A"}, {"Walls", "1A"}, {"Bricks", "2A"}, {"Mortar", "3A"}, {"Roof", "4A"}};
    // Built before the view was made, then again while it shows the tree.
    for (const char *when : {"before", "while shown"}) {
        if (QByteArray(when) != "before") {
            m_tree.clear();
            build();
            QApplication::processEvents();
        }
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(when) + " " + c.text);
            EXPECT_EQ(hitAt(labelCentre(c.text)), m_tree.node(c.key));
        }
    }
    const QRect mortar = m_view->visualRect(indexOf("Mortar"));
    EXPECT_EQ(hitAt(QPoint(mortar.left() - 5, mortar.center().y())), Node()); // indentation
    const QRect roof = m_view->visualRect(indexOf("Roof"));
    EXPECT_EQ(hitAt(QPoint(roof.center().x(), roof.bottom() + roof.height())), Node()); // below the last node
}

TEST_F(TreeViewTest, CollapsingByCodeHidesTheChildrenAndRaisesTheEventOnce)
{
    const QPoint bricksLine = labelCentre("Bricks");
    m_tree.setExpanded(m_tree.node("1A"), false);
    QApplication::processEvents();
    EXPECT_FALSE(m_view->isExpanded(indexOf("Walls")));
    EXPECT_EQ(m_events.calls, QStringList{"collapse 1A"});
    // Roof has moved up to the line where Bricks stood.
    EXPECT_EQ(hitAt(QPoint(labelCentre("Roof").x(), bricksLine.y())), m_tree.node("4A"));
}

TEST_F(TreeViewTest, TheUsersExpandAndCollapseReachTheModelAndItsEvents)
{
    m_view->collapse(indexOf("Walls"));
    EXPECT_FALSE(m_tree.isExpanded(m_tree.node("1A")));
    m_view->expand(indexOf("Walls"));
    EXPECT_TRUE(m_tree.isExpanded(m_tree.node("1A")));
    EXPECT_EQ(m_events.calls, (QStringList{"collapse 1A", "expand 1A"}));

    // A child added under a collapsed node stays hidden until the node is expanded.
    m_tree.setExpanded(m_tree.node("4A"), false);
    m_tree.add(m_tree.node("4A"), Relation::Child, "5A", "Tiles");
    EXPECT_FALSE(m_view->isExpanded(indexOf("Roof")));
    m_view->ensureVisible(m_tree.node("5A"));
    EXPECT_TRUE(m_tree.isExpanded(m_tree.node("4A")));
    EXPECT_EQ(m_events.calls.last(), "expand 4A");
}

TEST_F(TreeViewTest, AClickOnANodeSelectsItAndRaisesTheMouseEvents)
{
    const QPoint at = labelCentre("Mortar");
    const QPoint twips = twipsOf(at);
    sendMouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(QEvent::MouseButtonRelease, at, Qt::LeftButton);
    const QString position = RecordedEvents::position(LeftButton, 0, twips.x(), twips.y());
    EXPECT_EQ(m_events.calls, (QStringList{"mouseDown" + position, "nodeClick 3A", "mouseUp" + position, "click"}));
    EXPECT_EQ(m_tree.selectedNode(), m_tree.node("3A"));

    m_events.calls.clear();
    const QPoint below(at.x(), m_view->viewport()->height() - 2);
    sendMouse(QEvent::MouseButtonPress, below, Qt::RightButton, Qt::ShiftModifier);
    const QPoint belowTwips = twipsOf(below);
    EXPECT_EQ(m_events.calls,
              QStringList{"mouseDown" + RecordedEvents::position(RightButton, ShiftKeyDown, belowTwips.x(), belowTwips.y())});
}

TEST_F(TreeViewTest, SelectionFollowsTheModelAndARemovedNodeLeavesNone)
{
    m_tree.setSelectedNode(m_tree.node("4A"));
    EXPECT_EQ(m_view->currentIndex(), indexOf("Roof"));
    m_tree.setSelectedNode(m_tree.node("2A"));
    EXPECT_EQ(m_view->currentIndex(), indexOf("Bricks"));
    m_tree.remove(m_tree.node("1A"));
    QApplication::processEvents();
    EXPECT_EQ(m_tree.selectedNode(), Node());
    EXPECT_FALSE(m_view->selectionModel()->hasSelection());
    EXPECT_EQ(hitAt(labelCentre("Roof")), m_tree.node("4A"));
    EXPECT_TRUE(m_events.calls.isEmpty());
}

TEST_F(TreeViewTest, ADropRaisesDragDropAtItsPlaceInTwips)
{
    const QPoint at = labelCentre("Roof");
    QMimeData mime;
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &drop);
    const QPoint twips = twipsOf(at);
    EXPECT_EQ(m_events.calls, (QStringList{QStringLiteral("dragOver %1 %2 0").arg(twips.x()).arg(twips.y()),
                                           QStringLiteral("dragDrop %1 %2").arg(twips.x()).arg(twips.y())}));
    EXPECT_EQ(m_view->hitTest(twips.x(), twips.y()), m_tree.node("4A"));
}

TEST_F(TreeViewTest, AMovedSubtreeShowsUnderItsNewParentAsItWas)
{
    m_tree.setExpanded(m_tree.node("4A"), true);
    m_tree.setParent(m_tree.node("1A"), m_tree.node("4A"));
    QApplication::processEvents();
    EXPECT_EQ(indexOf("Walls").parent(), indexOf("Roof"));
    EXPECT_TRUE(m_view->isExpanded(indexOf("Walls")));
    EXPECT_EQ(hitAt(labelCentre("Mortar")), m_tree.node("3A"));
    EXPECT_LT(labelCentre("Roof").y(), labelCentre("Walls").y());
}

TEST_F(TreeViewTest, TheFourDisplayStylesShowSignsAndPicturesAtOnce)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    m_view->setImageList({QIcon(red)});
    m_tree.setImage(m_tree.node(QStringLiteral("1A")), 1);
    const struct { int number; bool lines, signs, pictures; } cases[] = {
        {7, true, true, true}, {6, true, true, false}, {3, false, true, true}, {2, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        m_tree.setStyle(TreeStyle::fromNumber(c.number));
        EXPECT_EQ(m_tree.style().lines, c.lines);
        EXPECT_EQ(m_view->rootIsDecorated(), c.signs);
        EXPECT_EQ(indexOf("Walls").data(Qt::DecorationRole).isValid(), c.pictures);
        m_view->grab(); // draws with the style without failing
    }
}

// A node added and selected among many is the view's current one at once;
// a key pressed before the view is painted again moves from it; the node is
// brought into view once the event loop comes back.
TEST_F(TreeViewTest, ANodeSelectedRightAfterAChangeOfTheTreeIsCurrentAtOnceAndComesIntoView)
{
    const Node root = m_tree.node("0A");
    for (int n = 5; n < 300; ++n)
        m_tree.add(root, Relation::Child, QStringLiteral("%1A").arg(n), QStringLiteral("Task %1").arg(n));
    QApplication::processEvents();
    const Node pasted = m_tree.add(m_tree.node("150A"), Relation::Next, "1000A", "Pasted");
    m_tree.setSelectedNode(pasted);
    EXPECT_EQ(m_view->currentIndex(), indexOf("Pasted"));
    EXPECT_TRUE(m_view->selectionModel()->isSelected(indexOf("Pasted")));
    EXPECT_EQ(m_view->selectionModel()->selectedIndexes().size(), 1);

    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &down);
    EXPECT_EQ(m_tree.selectedNode(), m_tree.node("151A"));
    EXPECT_EQ(m_view->currentIndex(), indexOf("Task 151"));

    m_tree.remove(m_tree.node("4A"));
    m_tree.setSelectedNode(m_tree.node("280A"));
    EXPECT_EQ(m_view->currentIndex(), indexOf("Task 280"));
    QApplication::processEvents();
    EXPECT_EQ(m_view->currentIndex(), indexOf("Task 280"));
    EXPECT_TRUE(m_view->viewport()->rect().contains(m_view->visualRect(indexOf("Task 280"))));
    EXPECT_EQ(hitAt(labelCentre("Task 280")), m_tree.node("280A"));
}
