#include "command_bar_view.h"

#include "command_bar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace kz::bar {
namespace {

class CommandBarViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bar.addTool("ID_File", ToolKind::Menu)->setCaption("&Fichier");
        bar.addTool("ID_Save", ToolKind::Button)->setCaption("&Enregistrer");
        bar.addTool("ID_Bold", ToolKind::StateButton);
        bar.addTool("ID_Size", ToolKind::Combo);
        bar.tool("ID_File")->setMenuEntries({"ID_Save", separatorEntry(), "ID_Bold"});
        bar.addBand("Menu", true)->setEntries({"ID_File"});
        bar.addBand("General")->setEntries({"ID_Save", separatorEntry(), "ID_Bold", "ID_Size"});
        view = std::make_unique<CommandBarView>(bar, window);
    }

    QMainWindow window;
    CommandBar bar;
    std::unique_ptr<CommandBarView> view;
};

TEST_F(CommandBarViewTest, OneActionServesEveryPlacement)
{
    QAction *save = view->action("ID_Save");
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(view->menu("ID_File")->actions().contains(save));
    EXPECT_TRUE(view->toolBar("General")->actions().contains(save));
    bar.tool("ID_Save")->setVisible(false);
    EXPECT_FALSE(save->isVisible());
    EXPECT_EQ(window.menuBar()->actions().first()->text(), QString("&Fichier"));
}

TEST_F(CommandBarViewTest, RemovedToolsLeaveTheView)
{
    ASSERT_TRUE(bar.removeTool("ID_File"));
    ASSERT_TRUE(bar.removeTool("ID_Save"));
    EXPECT_EQ(view->menu("ID_File"), nullptr);
    EXPECT_EQ(view->action("ID_Save"), nullptr);
    EXPECT_TRUE(window.menuBar()->actions().isEmpty());
    bar.addTool("ID_File", ToolKind::Menu)->setCaption("&Fichier");
    bar.band("Menu")->insertEntry(0, "ID_File");
    ASSERT_NE(view->menu("ID_File"), nullptr);
    EXPECT_EQ(window.menuBar()->actions().size(), 1);
}

// A window of tool bars alone is given no menu bar; one comes with the
// first menu band, and follows the bar as the window's own menu bar does.
TEST(CommandBarViewMenuBar, AWindowOfToolBarsAloneHasNoneUntilAMenuBandComes)
{
    QMainWindow window;
    CommandBar bar;
    bar.addTool("ID_File", ToolKind::Menu)->setCaption("&Fichier");
    bar.addTool("ID_Save", ToolKind::Button)->setCaption("&Enregistrer");
    bar.tool("ID_File")->setMenuEntries({"ID_Save"});
    bar.addBand("General")->setEntries({"ID_Save"});
    CommandBarView view(bar, window);
    EXPECT_EQ(window.menuWidget(), nullptr);
    ASSERT_NE(view.toolBar("General"), nullptr);
    EXPECT_TRUE(view.toolBar("General")->actions().contains(view.action("ID_Save")));
    bar.setEnabled(false);
    EXPECT_EQ(window.menuWidget(), nullptr);
    bar.setEnabled(true);
    bar.addBand("Menu", true)->setEntries({"ID_File"});
    ASSERT_NE(window.menuWidget(), nullptr);
    ASSERT_EQ(window.menuBar()->actions().size(), 1);
    EXPECT_EQ(window.menuBar()->actions().first()->text(), QString("&Fichier"));
    bar.setEnabled(false);
    EXPECT_FALSE(window.menuBar()->isEnabled());
}

TEST_F(CommandBarViewTest, TheViewWaitsForRedraw)
{
    bar.setRedraw(false);
    bar.tool("ID_Save")->setCaption("Sauver");
    EXPECT_EQ(view->action("ID_Save")->text(), QString("&Enregistrer"));
    bar.setRedraw(true);
    EXPECT_EQ(view->action("ID_Save")->text(), QString("Sauver"));
}

TEST_F(CommandBarViewTest, TriggeringAnActionReachesTheModel)
{
    QStringList clicked;
    QObject::connect(&bar, &CommandBar::toolClick, [&](Tool *tool) { clicked.append(tool->id()); });
    view->action("ID_Bold")->trigger();
    EXPECT_EQ(clicked, QStringList({"ID_Bold"}));
    EXPECT_TRUE(bar.tool("ID_Bold")->isChecked());
    EXPECT_TRUE(view->action("ID_Bold")->isChecked());
}

TEST_F(CommandBarViewTest, ComboBoxesFollowTheComboTool)
{
    window.show();
    bar.tool("ID_Size")->addListEntry("10");
    bar.tool("ID_Size")->addListEntry("12");
    bar.tool("ID_Size")->setListIndex(1);
    const QList<QComboBox *> combos = view->toolBar("General")->findChildren<QComboBox *>();
    ASSERT_EQ(combos.size(), 1);
    EXPECT_EQ(combos.first()->count(), 2);
    EXPECT_EQ(combos.first()->currentText(), QString("12"));
}

TEST_F(CommandBarViewTest, AComboListsItsLongEntriesWholeAndShowsItsTextFromTheStart)
{
    window.show();
    const QString longEntry = QStringLiteral("Chainage d'angle en béton armé coulé ... [Murs]");
    bar.tool("ID_Size")->addListEntry("10");
    bar.tool("ID_Size")->addListEntry(longEntry);
    bar.tool("ID_Size")->setListIndex(1);
    QComboBox &combo = *view->toolBar("General")->findChild<QComboBox *>();
    ASSERT_LT(combo.width(), combo.fontMetrics().horizontalAdvance(longEntry)) << "a box narrower than its entry";
    EXPECT_GE(combo.view()->minimumWidth(), combo.fontMetrics().horizontalAdvance(longEntry));
    EXPECT_EQ(combo.lineEdit()->cursorPosition(), 0);
}

TEST_F(CommandBarViewTest, ABandMovedToAnotherSideOfTheWindowKeepsThatSide)
{
    std::vector<int> codes;
    QObject::connect(&bar, &CommandBar::layoutChange, [&codes](int code, const QString &) { codes.push_back(code); });
    window.addToolBar(Qt::LeftToolBarArea, view->toolBar("General"));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.band("General")->dockArea(), DockArea::Left);
    EXPECT_EQ(codes, (std::vector<int>{LayoutChangeBegun, LayoutChangeEnded}));
}

// A change of one band leaves the other bars as they are: a combo being
// typed into keeps its box. A bar whose own entries change follows them.
TEST_F(CommandBarViewTest, ARebuildRefillsOnlyTheBarsWhoseEntriesChanged)
{
    bar.addBand("Other")->setEntries({"ID_Bold"});
    QToolBar *general = view->toolBar("General");
    ASSERT_NE(general, nullptr);
    QWidget *sizeBox = general->widgetForAction(view->action("ID_Size"));
    ASSERT_NE(qobject_cast<QComboBox *>(sizeBox), nullptr);
    bar.band("Other")->setEntries({"ID_Bold", separatorEntry(), "ID_Save"});
    EXPECT_EQ(view->toolBar("Other")->actions().size(), 3);
    EXPECT_EQ(general->widgetForAction(view->action("ID_Size")), sizeBox);
    EXPECT_EQ(general->actions().size(), 4);

    bar.band("General")->setEntries({"ID_Size", "ID_Save"});
    const QList<QAction *> actions = general->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0], view->action("ID_Size"));
    EXPECT_EQ(actions[1], view->action("ID_Save"));
}

// Counts the actions taken out of the widgets it watches.
class ActionRemovals : public QObject
{
public:
    explicit ActionRemovals(int &count) : m_count(count) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ActionRemoved)
            ++m_count;
        return QObject::eventFilter(watched, event);
    }

private:
    int &m_count;
};

// A rebuild (a window opened adds its entry to the window menu) leaves the
// menus and the menu bar whose entries did not change as they are: the
// same separator, no action removed and inserted again.
TEST_F(CommandBarViewTest, ARebuildRefillsOnlyTheMenusWhoseEntriesChanged)
{
    bar.addTool("ID_Window", ToolKind::Menu)->setCaption("Fe&nêtre");
    bar.addTool("ID_Window1", ToolKind::Button)->setCaption("1 Devis.DVZ");
    bar.tool("ID_Window")->setMenuEntries({"ID_Window1"});
    bar.band("Menu")->setEntries({"ID_File", "ID_Window"});
    QMenu *file = view->menu("ID_File");
    ASSERT_NE(file, nullptr);
    const QList<QAction *> before = file->actions();
    ASSERT_EQ(before.size(), 3);
    const QPointer<QAction> separator = before[1];
    ASSERT_TRUE(separator->isSeparator());
    const QList<QAction *> onMenuBar = window.menuBar()->actions();
    ASSERT_EQ(onMenuBar.size(), 2);
    EXPECT_EQ(onMenuBar[1], view->menu("ID_Window")->menuAction());
    // Every action taken out of the file menu or the menu bar is counted.
    int removed = 0;
    ActionRemovals removals(removed);
    file->installEventFilter(&removals);
    window.menuBar()->installEventFilter(&removals);

    // A second window opened: the window menu lists it.
    bar.addTool("ID_Window2", ToolKind::Button)->setCaption("2 Autre.DVZ");
    bar.tool("ID_Window")->insertMenuEntry(-1, "ID_Window2");
    EXPECT_EQ(view->menu("ID_Window")->actions(),
              (QList<QAction *>{view->action("ID_Window1"), view->action("ID_Window2")}));
    EXPECT_FALSE(separator.isNull());
    EXPECT_EQ(file->actions(), before);
    EXPECT_EQ(window.menuBar()->actions(), onMenuBar);
    EXPECT_EQ(removed, 0);

    bar.tool("ID_File")->setMenuEntries({"ID_Bold", "ID_Save"});
    EXPECT_EQ(file->actions(), (QList<QAction *>{view->action("ID_Bold"), view->action("ID_Save")}));
}

// A program whose session gives no icon theme (no desktop, or only the
// bare "hicolor" one) still shows its tools' pictures: the first bar it
// makes sets the suite's fallback theme. Each test runs in a process of
// its own, so this bar is the first.
TEST(CommandBarViewPicturesTest, ABarShowsItsPicturesWhereTheSessionGivesNoTheme)
{
    QIcon::setThemeName(QStringLiteral("hicolor"));
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    QMainWindow window;
    CommandBar bar;
    bar.addTool("ID_ZoomIn", ToolKind::Button)->setCaption("Zoom avant");
    bar.tool("ID_ZoomIn")->setPicture("zoom-in");
    bar.addBand("General")->setEntries({"ID_ZoomIn"});
    const CommandBarView view(bar, window);
    EXPECT_FALSE(view.action("ID_ZoomIn")->icon().isNull());
    EXPECT_EQ(QIcon::fallbackThemeName(), QString::fromLatin1(kFallbackIconTheme));
}

// A separator shows between two visible tools, the first of a run only; a
// tool changed without changing which tools show leaves every separator
// untouched (a separator hidden and shown again lays the bar out again).
TEST(CommandBarViewSeparatorsTest, ASeparatorShowsBetweenVisibleToolsAndMovesOnlyWhenTheyChange)
{
    const QString s = separatorEntry();
    const struct
    {
        QStringList entries;
        QStringList hidden;
        std::vector<bool> shown; // each separator, in order
    } cases[] = {
        {{"A", s, "B"}, {}, {true}},
        {{"A", s, "B"}, {"B"}, {false}},
        {{"A", s, "B"}, {"A"}, {false}},
        {{s, "A", s, s, "B", s}, {}, {false, true, false, false}},
        {{"A", s, "B", s, "C"}, {"B"}, {true, false}},
        {{"A", s, "B", s, "C"}, {"A", "C"}, {false, false}},
        {{"A", "B", s, "C", s}, {"C"}, {false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entries.join(u',').toStdString() + " / hidden " + c.hidden.join(u',').toStdString());
        QMainWindow window;
        CommandBar bar;
        for (const char *id : {"A", "B", "C", "D"})
            bar.addTool(id, ToolKind::Button)->setCaption(id);
        bar.addBand("Tools")->setEntries(c.entries);
        CommandBarView view(bar, window);
        for (const QString &id : c.hidden)
            bar.tool(id)->setVisible(false);
        std::vector<QAction *> separators;
        for (QAction *action : view.toolBar("Tools")->actions())
            if (action->isSeparator())
                separators.push_back(action);
        const auto shown = [&separators] {
            std::vector<bool> visible;
            for (const QAction *separator : separators)
                visible.push_back(separator->isVisible());
            return visible;
        };
        EXPECT_EQ(shown(), c.shown);
        int changes = 0;
        for (QAction *separator : separators)
            QObject::connect(separator, &QAction::changed, [&changes] { ++changes; });
        bar.tool("A")->setCaption("A2");
        bar.tool("B")->setEnabled(!bar.tool("B")->isEnabled());
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(changes, 0);
    }
}

TEST_F(CommandBarViewTest, ClosingAToolBarClosesItsBand)
{
    window.show();
    QList<int> codes;
    QObject::connect(&bar, &CommandBar::layoutChange, [&](int code, const QString &) { codes.append(code); });
    view->toolBar("General")->close();
    EXPECT_FALSE(bar.band("General")->isVisible());
    EXPECT_EQ(codes, QList<int>({BandClosed}));
}

// A band shown or hidden by the program (a view's tool set) shows or hides
// its tool bar or the menu bar, its tools left where they are; none of it
// counts as the user closing a band.
TEST_F(CommandBarViewTest, ABandShownOrHiddenByTheProgramShowsOrHidesItsBarAlone)
{
    window.show();
    QList<int> codes;
    QObject::connect(&bar, &CommandBar::layoutChange, [&](int code, const QString &) { codes.append(code); });
    const QList<QAction *> tools = view->toolBar("General")->actions();
    int rebuilt = 0;
    QObject::connect(&bar, &CommandBar::arrangementChanged, [&] { ++rebuilt; });
    bar.band("General")->setGuard(true);
    bar.band("Menu")->setGuard(true);
    bar.setRedraw(false);
    bar.band("General")->setVisible(false);
    bar.band("Menu")->setVisible(false);
    EXPECT_TRUE(view->toolBar("General")->isVisible()) << "nothing changes while the redraw is off";
    bar.setRedraw(true);
    EXPECT_FALSE(view->toolBar("General")->isVisible());
    EXPECT_FALSE(window.menuBar()->isVisible());
    bar.band("General")->setVisible(true);
    bar.band("Menu")->setVisible(true);
    EXPECT_TRUE(view->toolBar("General")->isVisible());
    EXPECT_TRUE(window.menuBar()->isVisible());
    EXPECT_TRUE(bar.band("General")->isVisible());
    EXPECT_EQ(view->toolBar("General")->actions(), tools);
    EXPECT_EQ(rebuilt, 0);
    EXPECT_TRUE(codes.isEmpty());
}

} // namespace
} // namespace kz::bar
