// A contractor moves through the states of a group browser — the list, the
// tree on a folder and on a group, edit mode, the reduced window, an empty
// library, a library of BatiPrix quantities — and finds at each one what he
// can use and what rests greyed.
// While the browser works (a compaction asking whether to keep the old file,
// articles dropped on a library that is only browsed) nothing of it can be
// clicked, typed into or closed, and an idle count does not shrink it; after,
// he goes on with it as before.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "platform/db/database.h"
#include "platform/sheetview/control_drag.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <ostream>

namespace kz {

// What the user can reach in the browser: each control enabled or not.
struct Reach
{
    bool list, tree, lines, search, filter, viewWhat, matchKeys, options, orderSwitch, newGroup, editTree;
    bool operator==(const Reach &) const = default;
};

inline void PrintTo(const Reach &reach, std::ostream *out)
{
    const std::pair<const char *, bool> parts[] = {
        {"list", reach.list},           {"tree", reach.tree},
        {"lines", reach.lines},         {"search", reach.search},
        {"filter", reach.filter},       {"viewWhat", reach.viewWhat},
        {"matchKeys", reach.matchKeys}, {"options", reach.options},
        {"orderSwitch", reach.orderSwitch}, {"newGroup", reach.newGroup},
        {"editTree", reach.editTree}};
    for (const auto &[name, on] : parts)
        *out << name << (on ? "+ " : "- ");
}

namespace {

class GroupBrowserEnablingStory : public Story
{
protected:
    // "Cloisons.GRP" (folders [C] Cloisons and [P] Portes in its tree), an
    // empty library "Vide.GRP" and the price list the lines come from.
    void libraries()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"},
                             {"Plaque BA13", "BA13", "PL", "", "Placo", 6.9, "m²"}});
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                          {{QStringLiteral("Cloison 72/48"), QStringLiteral("CL72"), QStringLiteral("m²"), 38.5,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1.05},
                             {QStringLiteral("Plaque BA13"), QStringLiteral("BA13"), 2}}},
                           {QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 0,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 3}}},
                           {QStringLiteral("Porte 83"), QStringLiteral("PO83"), QStringLiteral("u")}});
        addTreeFolders(PathTable.value(1) + QStringLiteral("Cloisons.GRP"),
                       {{QStringLiteral("C"), QStringLiteral("Cloisons")}, {QStringLiteral("P"), QStringLiteral("Portes")}});
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Vide.GRP"), {});
    }
    static Reach reach(ListGroupMatrix &browser)
    {
        const auto tool = [&](const char *id) { return browser.commandBar().tool(QString::fromLatin1(id))->isEnabled(); };
        return {browser.groupList().isEnabled(),
                browser.groupTree().isEnabled(),
                browser.linesBook().isEnabled(),
                browser.searchBox().isEnabled(),
                browser.filterBox().isEnabled(),
                tool("ID_ViewWhat"),
                browser.findChild<QCheckBox *>(QStringLiteral("SSCheck1_0"))->isEnabled(),
                browser.findChild<QCheckBox *>(QStringLiteral("SSCheck2"))->isEnabled(),
                browser.orderSwitch().isEnabled(),
                tool("ID_NewGroup"),
                tool("ID_EditTree")};
    }
    // Whether the user can reach anything of the browser: its list, search
    // box, lines, bar, or its close button.
    static bool anythingReachable(ListGroupMatrix &browser)
    {
        return browser.groupList().isEnabled() || browser.searchBox().isEnabled() || browser.linesBook().isEnabled()
               || browser.close();
    }
    // The article browser's grid dragged onto the first line of the group's lines.
    static void dropOnLines(ListArtMatrix &articles, ListGroupMatrix &group)
    {
        QWidget *viewport = group.linesBook().viewport();
        const QPoint onFirstLine = group.linesBook().visualItemRect(group.linesBook().item(0, 1)).center();
        std::unique_ptr<QMimeData> data(sheet::controlDragData(&articles.grid()));
        QDragEnterEvent enter(onFirstLine, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(onFirstLine, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QCoreApplication::processEvents();
    }
    static QString currentName(ListGroupMatrix &browser)
    {
        return browser.listText(browser.groupList().currentRow() + 1, 2);
    }
};

TEST_F(GroupBrowserEnablingStory, EachStateOfTheBrowserOffersWhatItCanDo)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    libraries();
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    const auto treeNode = [&](const char *text) {
        browser.groupTree().setCurrentItem(browser.treeNode(QString::fromUtf8(text)));
        settle();
    };
    struct Step
    {
        const char *state;
        std::function<void()> reachIt;
        Reach expected;
    };
    //                                                     list   tree   lines  search filter view   keys   option order  new    tree
    const Step steps[] = {
        {"browsing the list", [] {}, {true, true, true, true, true, true, true, true, true, false, false}},
        {"the tree on a folder",
         [&] {
             clickTool(browser, "ID_Tree");
             treeNode("[P] Portes");
         },
         {true, true, true, true, false, false, true, true, true, false, false}},
        {"the tree on a group", [&] { treeNode("[PO83] Porte 83"); },
         {true, true, true, true, false, true, true, true, true, false, false}},
        {"the list again", [&] { clickTool(browser, "ID_Tree"); },
         {true, true, true, true, true, true, true, true, true, false, false}},
        {"edit mode", [&] { clickTool(browser, "ID_EditMode"); },
         {true, true, true, true, true, false, true, true, true, true, false}},
        {"edit mode in the tree on a folder",
         [&] {
             clickTool(browser, "ID_Tree");
             treeNode("[C] Cloisons");
         },
         {true, true, true, true, false, false, true, true, true, false, true}},
        {"edit mode in the tree on a group", [&] { treeNode("[CL72] Cloison 72/48"); },
         {true, true, true, true, false, false, true, true, true, true, true}},
        {"edit mode in the list", [&] { clickTool(browser, "ID_Tree"); },
         {true, true, true, true, true, false, true, true, true, true, false}},
        {"browsing again", [&] { clickTool(browser, "ID_Large"); },
         {true, true, true, true, true, true, true, true, true, false, false}},
        {"the reduced window", [&] { clickTool(browser, "ID_Reduced"); },
         {true, true, false, true, false, false, false, true, true, false, false}},
        {"the normal window", [&] { clickTool(browser, "ID_Large"); },
         {true, true, true, true, true, true, true, true, true, false, false}},
    };
    for (const Step &step : steps) {
        step.reachIt();
        EXPECT_EQ(reach(browser), step.expected) << step.state;
        EXPECT_FALSE(browser.windowDisabled()) << step.state;
    }
    ASSERT_EQ(browser.SearchMode, 0);
    ASSERT_EQ(browser.SharedModeEdit, 0);
    browser.close();
    settle();

    // An empty library: nothing to list, show or point at, but the search box
    // and the options are there; a first group made in edit mode brings the list.
    ListGroupMatrix &empty = openGroupLibrary(1, QStringLiteral("Vide.GRP"));
    EXPECT_EQ(reach(empty), (Reach{false, false, false, true, true, true, true, true, true, false, false}));
    clickTool(empty, "ID_EditMode");
    ASSERT_EQ(empty.SharedModeEdit, 1);
    EXPECT_EQ(reach(empty), (Reach{false, false, false, true, true, false, true, true, true, true, false}));
    // Nothing to export, compact, copy or delete yet.
    for (const char *tool : {"ID_WholeExport", "ID_Optimize", "ID_DuplicateGroup", "ID_KillGroup", "ID_Tree"})
        EXPECT_FALSE(empty.commandBar().tool(QString::fromLatin1(tool))->isEnabled()) << tool;
    clickTool(empty, "ID_NewGroup");
    ASSERT_EQ(empty.groupList().rowCount(), 1);
    EXPECT_EQ(reach(empty), (Reach{true, true, true, true, true, false, true, true, true, true, false}));
    for (const char *tool : {"ID_WholeExport", "ID_Optimize", "ID_DuplicateGroup", "ID_KillGroup"})
        EXPECT_TRUE(empty.commandBar().tool(QString::fromLatin1(tool))->isEnabled()) << tool;
    typeInCell(empty.groupList(), 1, 2, QStringLiteral("Doublage 10+40"));
    clickTool(empty, "ID_Large");
    empty.close();
    settle();
    EXPECT_EQ(databaseRows(PathTable.value(1) + QStringLiteral("Vide.GRP"), QStringLiteral("SELECT GroupName FROM Groups")),
              QList<QStringList>{{QStringLiteral("Doublage 10+40")}});

    // A library of BatiPrix quantities finds its articles its own way: the
    // match keys rest, the rest is as for any library.
    const QString batiPrixPath =
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Batiprix.GRP"),
                          {{QStringLiteral("Dalle"), QStringLiteral("DA"), QStringLiteral("m²"), 0,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1}}}},
                          true);
    {
        // Such a library holds its own table of BatiPrix references.
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(batiPrixPath);
        if (!library.hasTable(QStringLiteral("BatiPrix")))
            library.createTable(db::TableDef{QStringLiteral("BatiPrix"),
                                             {db::FieldDef{QStringLiteral("Reference"), db::FieldType::Text, 20}}, {}});
        library.close();
    }
    ListGroupMatrix &batiPrix = openGroupLibrary(1, QStringLiteral("Batiprix.GRP"));
    EXPECT_EQ(reach(batiPrix), (Reach{true, true, true, true, true, true, false, true, true, false, false}));
    batiPrix.close();
    settle();
}

TEST_F(GroupBrowserEnablingStory, WhileTheBrowserWorksNothingOfItCanBeReachedAndAfterItGoesOnAsBefore)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    libraries();
    ListArtMatrix &prices = openArticleDatabase(1, QStringLiteral("Tarif.KZB"));
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    selectGroup(browser, QStringLiteral("Bandes"));
    PromptsSeeing prompts;
    UserPrompts *storys = setPrompts(&prompts);
    struct Seen
    {
        bool reachable, barEnabled, collapsed;
    };
    QList<Seen> seen;
    prompts.seen = [&] {
        const bool bar = browser.commandBar().isEnabled();
        const bool reachable = anythingReachable(browser);
        // The question may wait long: the idle count does not shrink the browser meanwhile.
        for (int tick = 0; tick < 4; ++tick)
            browser.Timer10_Timer();
        seen << Seen{reachable, bar, browser.isCollapsed()};
    };

    // Articles dropped while the library is only browsed: refused, and while
    // the user reads why, the browser is out of reach but for its bar.
    ListArtMatrix &articles = prices;
    const int rail = browserRowShowing(articles, QStringLiteral("Rail 48"));
    ASSERT_GT(rail, 0);
    articles.grid().setFocus();
    articles.grid().setCurrentCell(rail - 1, 1);
    QTest::keyClick(&articles.grid(), Qt::Key_Space);
    ASSERT_NO_FATAL_FAILURE(dropOnLines(articles, browser));
    ASSERT_EQ(prompts.messageTexts(), QStringList{msg(5314)});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].reachable);
    EXPECT_TRUE(seen[0].barEnabled);
    EXPECT_FALSE(seen[0].collapsed);

    // A compaction asks whether to keep the old file: meanwhile nothing of
    // the browser, bar included, can be reached.
    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.SharedModeEdit, 1);
    prompts.queueAnswer(MessageAnswer::No);
    clickTool(browser, "ID_Optimize");
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(prompts.messageTexts().last().startsWith(msg(3740)));
    EXPECT_FALSE(seen[1].reachable);
    EXPECT_FALSE(seen[1].barEnabled);
    EXPECT_FALSE(seen[1].collapsed);
    setPrompts(storys);

    // After, the browser is whole: it browses again, its bar works, a click
    // shows a group, the search box finds one, edit mode comes back.
    EXPECT_FALSE(browser.windowDisabled());
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(browser.SharedModeEdit, 0);
    EXPECT_EQ(reach(browser), (Reach{true, true, true, true, true, true, true, true, true, false, false}));
    selectGroup(browser, QStringLiteral("Cloison 72/48"));
    EXPECT_EQ(browser.lineText(2, 2), "Plaque BA13");
    browser.searchBox().setFocus();
    QTest::keyClicks(&browser.searchBox(), QStringLiteral("Por"));
    EXPECT_EQ(currentName(browser), "Porte 83");
    clickTool(browser, "ID_EditMode");
    EXPECT_EQ(browser.SharedModeEdit, 1);
    EXPECT_TRUE(browser.groupList().isEnabled());

    // Edit mode: the articles dropped now go in, and the browser is whole again.
    selectGroup(browser, QStringLiteral("Bandes"));
    ASSERT_NO_FATAL_FAILURE(dropOnLines(articles, browser));
    EXPECT_EQ(browser.lineText(1, 2), "Rail 48");
    EXPECT_EQ(browser.lineText(2, 2), "Rail 48");
    EXPECT_FALSE(browser.windowDisabled());
    EXPECT_TRUE(browser.linesBook().isEnabled());
    EXPECT_TRUE(browser.commandBar().isEnabled());
    clickTool(browser, "ID_Large");
    EXPECT_TRUE(browser.close());
    settle();
    EXPECT_EQ(databaseRows(PathTable.value(1) + QStringLiteral("Cloisons.GRP"),
                           QStringLiteral("SELECT COUNT(*) FROM ArticlesInGroup a JOIN Groups g ON a.AuxGroupIndex = "
                                          "g.MasterGroupIndex WHERE g.GroupName = 'Bandes'")),
              QList<QStringList>{{QStringLiteral("2")}});
}

} // namespace
} // namespace kz
