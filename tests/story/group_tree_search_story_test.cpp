// A contractor keeps his partition and door groups in "Cloisons.GRP" under
// two folders, and looks at them as a tree. Typing a reference in the search
// box opens the folder on the way to the group and shows its lines. A parts
// list came as codes: "CLOPO83" is group PO83 of the library he gives the
// prefix CLO, "CLO Bandes" a group of it by its name. With the browser still
// showing its tree, "Remplacer par la référence" finds each group in the tree
// and puts it in place of its line; a reference the library lacks leaves the
// tree on the folder where it would be, opened, and the line as it was.
// "Trouver l'article courant" on a group's line brings the tree back to the
// group, on one of its articles the price list on that article. Saved,
// closed and reopened, the minute holds the groups' lines.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/windows/prefix_dialog.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace kz {
namespace {

class GroupTreeSearchStory : public Story
{
protected:
    // The library and the price list its lines come from, in database folder 1;
    // the tree's folders [C] Cloisons and [P] Portes.
    void libraries()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"},
                             {"Plaque BA13", "BA13", "PL", "", "Placo", 6.9, "m²"},
                             {"Bande à joint", "BJ", "PL", "", "Placo", 0.4, "ml"},
                             {"Bloc-porte 83", "BP83", "ME", "", "Menuiz", 120, "u"}});
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                          {{QStringLiteral("Cloison 72/48"), QStringLiteral("CL72"), QStringLiteral("m²"), 38.5,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1.05, QStringLiteral("Tarif.KZB")},
                             {QStringLiteral("Plaque BA13"), QStringLiteral("BA13"), 2, QStringLiteral("Tarif.KZB")}}},
                           {QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 0,
                            {{QStringLiteral("Bande à joint"), QStringLiteral("BJ"), 3, QStringLiteral("Tarif.KZB")}}},
                           {QStringLiteral("Porte 83"), QStringLiteral("PO83"), QStringLiteral("u"), 0,
                            {{QStringLiteral("Bloc-porte 83"), QStringLiteral("BP83"), 1, QStringLiteral("Tarif.KZB")}}}});
        addTreeFolders(PathTable.value(1) + QStringLiteral("Cloisons.GRP"),
                       {{QStringLiteral("C"), QStringLiteral("Cloisons")}, {QStringLiteral("P"), QStringLiteral("Portes")}});
    }
    QString partsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Maison Dupont.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Cloisons"}}, "u", true);
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "CLOPO83", "", 2, 0},
                              {"0101000000000000", 2, "CLO Bandes", "", 4, 0},
                              {"0101000000000000", 3, "CLOCL9", "", 1, 0},
                              {"0101000000000000", 4, "Dépose cloison existante", "DEP", 1, 150}});
        return path;
    }
    int descriptionColumn() { return columnHeaded(msg(4441)); }
    // The descriptions of the minute rows shown, top down, up to the total.
    QStringList minuteDescriptions()
    {
        QStringList rows;
        const int text = descriptionColumn();
        for (int row = 1; row < 60; ++row) {
            const QString description = shown(row, text);
            if (description.startsWith(QStringLiteral("Total de la minute")))
                break;
            if (!description.isEmpty())
                rows << description;
        }
        return rows;
    }
    // "Remplacer par la référence" on the minute line showing `code`.
    void replaceLine(const QString &code)
    {
        const int row = minuteRowShowing(code);
        ASSERT_GT(row, 0) << code.toStdString();
        clickCell(row, descriptionColumn());
        waitForLineTools();
        click("ID_ReplaceByReference");
        settle();
    }
    // "Remplacer par la référence" on the line `code` while no prefix is
    // known: asked, he gives the library the prefix CLO; nothing is replaced.
    void givePrefixThroughTheQuestion(const QString &code)
    {
        m_prompts->queueAnswer(MessageAnswer::Yes);
        bool prefixesShown = false;
        inNextModalWindow(
            [&prefixesShown](QWidget &window) {
                prefixesShown = true;
                auto &prefixes = dynamic_cast<Prefix &>(window);
                ASSERT_NO_FATAL_FAILURE(
                    typePrefix(prefixes, QStringLiteral("01 - Cloisons.GRP"), QStringLiteral("clo")));
                clickButton(prefixes, "SaveButton");
            },
            "kz::Prefix");
        ASSERT_NO_FATAL_FAILURE(replaceLine(code));
        ASSERT_TRUE(prefixesShown);
        EXPECT_GT(minuteRowShowing(code), 0) << "nothing replaced while defining the prefixes";
        m_prompts->clear();
    }
    static QString currentNode(ListGroupMatrix &browser)
    {
        return browser.groupTree().currentItem() ? browser.groupTree().currentItem()->text(0) : QString();
    }
};

TEST_F(GroupTreeSearchStory, TheTreeFindsTheGroupsOfTheCodesAndTheyReplaceTheirLines)
{
    startProgram();
    libraries();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partsEstimate(), QStringLiteral("Cloisons")));

    // The library as a tree: its folders closed.
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(browser, "ID_Tree");
    settle();
    ASSERT_TRUE(browser.groupTree().isVisible());
    EXPECT_EQ(browser.orderSwitch().text(), msg(479));
    QTreeWidgetItem *doors = browser.treeNode(QStringLiteral("[P] Portes"));
    QTreeWidgetItem *partitions = browser.treeNode(QStringLiteral("[C] Cloisons"));
    ASSERT_TRUE(doors && partitions);
    EXPECT_FALSE(doors->isExpanded());
    EXPECT_FALSE(partitions->isExpanded());

    // Typing "CL7" in the search box: the partition, its folder opened, its lines shown.
    browser.searchBox().selectAll();
    QTest::keyClicks(&browser.searchBox(), QStringLiteral("CL7"));
    EXPECT_EQ(currentNode(browser), "[CL72] Cloison 72/48");
    EXPECT_TRUE(partitions->isExpanded());
    EXPECT_EQ(browser.lineText(1, 2), "Rail 48");
    EXPECT_EQ(browser.lineText(2, 2), "Plaque BA13");
    EXPECT_FALSE(doors->isExpanded());

    // The codes: no prefix yet, he gives the library the prefix CLO (asked first).
    ASSERT_NO_FATAL_FAILURE(givePrefixThroughTheQuestion(QStringLiteral("CLOPO83")));

    // By reference: the tree goes to the door in its folder, which opens; the
    // group takes the line's place.
    // A group keeps its own quantities: nothing is asked about the line's.
    ASSERT_NO_FATAL_FAILURE(replaceLine(QStringLiteral("CLOPO83")));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(browser.groupTree().isVisible()) << "the browser keeps its tree";
    EXPECT_EQ(currentNode(browser), "[PO83] Porte 83");
    EXPECT_TRUE(doors->isExpanded());
    EXPECT_EQ(browser.lineText(1, 2), "Bloc-porte 83");
    EXPECT_EQ(minuteDescriptions(), (QStringList{"Porte 83", "Bloc-porte 83", "CLO Bandes", "CLOCL9",
                                                 "Dépose cloison existante"}));
    snapshot("group_tree_search_1_replaced");
    snapshotOf(browser, "group_tree_search_2_tree");

    // By name: "Bandes" hangs at the top of the tree.
    ASSERT_NO_FATAL_FAILURE(replaceLine(QStringLiteral("CLO Bandes")));
    EXPECT_EQ(currentNode(browser), "[ZB] Bandes");
    EXPECT_EQ(minuteDescriptions(), (QStringList{"Porte 83", "Bloc-porte 83", "Bandes", "Bande à joint", "CLOCL9",
                                                 "Dépose cloison existante"}));

    // CL9 is in no folder's group: the tree stops on the folder after where
    // it would be, opened; nothing goes in, the line stays.
    doors->setExpanded(false);
    m_prompts->clear();
    ASSERT_NO_FATAL_FAILURE(replaceLine(QStringLiteral("CLOCL9")));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(currentNode(browser), "[P] Portes");
    EXPECT_TRUE(doors->isExpanded());
    EXPECT_EQ(browser.shownGroupIndex(), 0) << "a folder shows no lines";
    EXPECT_EQ(browser.lineText(1, 2), "");
    EXPECT_EQ(browser.searchBox().text(), "P");
    EXPECT_GT(minuteRowShowing(QStringLiteral("CLOCL9")), 0);
    EXPECT_EQ(minuteDescriptions().size(), 6);

    // "Trouver l'article courant" on the door's heading: the tree goes back
    // to its group, which the minute keeps as it is.
    m_prompts->clear();
    browser.groupTree().setCurrentItem(browser.treeNode(QStringLiteral("[C] Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Porte 83")), descriptionColumn());
    click("ID_FindCurrentArticle");
    settle();
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(currentNode(browser), "[PO83] Porte 83");
    EXPECT_EQ(browser.lineText(1, 2), "Bloc-porte 83");
    EXPECT_EQ(minuteDescriptions().size(), 6);
    // On the door's own article: the price list opens on it.
    clickCell(minuteRowShowing(QStringLiteral("Bloc-porte 83")), descriptionColumn());
    click("ID_FindCurrentArticle");
    settle();
    ListArtMatrix *priceList = articleBrowserOn(QStringLiteral("Tarif.KZB"));
    ASSERT_TRUE(priceList) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(priceList->shown(priceList->currentRow(), 2), "Bloc-porte 83");
    clickTool(*priceList, "ID_Quitter");
    settle();
    // A line of no database says so.
    clickCell(minuteRowShowing(QStringLiteral("CLOCL9")), descriptionColumn());
    click("ID_FindCurrentArticle");
    settle();
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(3899)});

    browser.close();
    settle();
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT LineNumber, Description, Quantity, PricePerUnit, DatabaseSource "
                                         "FROM Minute WHERE LineNumber > 0 ORDER BY LineNumber")),
              (QList<QStringList>{{"1", "Porte 83", "1", "0", "01 - Cloisons.GRP"},
                                  {"2", "Bloc-porte 83", "1", "120", "01 - Tarif.KZB"},
                                  {"3", "Bandes", "1", "0", "01 - Cloisons.GRP"},
                                  {"4", "Bande à joint", "3", "0.4", "01 - Tarif.KZB"},
                                  {"5", "CLOCL9", "1", "0", ""},
                                  {"6", "Dépose cloison existante", "1", "150", ""}}));

    // Reopened: the minute holds the groups; the library opens on its tree.
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(dataFile(QStringLiteral("Maison Dupont.DVZ")), QStringLiteral("Cloisons")));
    EXPECT_EQ(minuteDescriptions(), (QStringList{"Porte 83", "Bloc-porte 83", "Bandes", "Bande à joint", "CLOCL9",
                                                 "Dépose cloison existante"}));
    ListGroupMatrix &reopened = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    EXPECT_TRUE(reopened.groupTree().isVisible());
    reopened.close();
    settle();
}

TEST_F(GroupTreeSearchStory, AWildcardLeavesTheTreeForTheFilteredListAndAnAbsentNameOnlyMovesTheList)
{
    startProgram();
    libraries();
    const QString path = estimateFile(QStringLiteral("Maison Dupont.DEV"),
                                      {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Cloisons"}}, "u", true);
    addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                          {"0101000000000000", 1, "CLOPO*", "", 1, 0},
                          {"0101000000000000", 2, "CLO Fenêtre", "", 1, 0},
                          {"0101000000000000", 3, "CLO Bandes", "", 1, 0}});
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Cloisons")));
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(browser, "ID_Tree");
    settle();
    ASSERT_TRUE(browser.groupTree().isVisible());
    ASSERT_NO_FATAL_FAILURE(givePrefixThroughTheQuestion(QStringLiteral("CLOPO*")));

    // A wildcard: the browser leaves its tree for the list by reference, narrowed to PO*.
    ASSERT_NO_FATAL_FAILURE(replaceLine(QStringLiteral("CLOPO*")));
    EXPECT_FALSE(browser.groupTree().isVisible());
    EXPECT_TRUE(browser.groupList().isVisible());
    EXPECT_EQ(browser.orderSwitch().text(), msg(5724));
    EXPECT_EQ(browser.visibleGroupCount(), 1);
    EXPECT_EQ(browser.listText(browser.groupList().currentRow() + 1, 2), "Porte 83");
    EXPECT_GT(minuteRowShowing(QStringLiteral("CLOPO*")), 0);

    // Through the tree to the list by name: "Fenêtre" is no group; the list
    // stops on the group that follows it and nothing goes in.
    QTest::mouseClick(&browser.orderSwitch(), Qt::LeftButton);
    QTest::mouseClick(&browser.orderSwitch(), Qt::LeftButton);
    ASSERT_EQ(browser.orderSwitch().text(), msg(4444));
    ASSERT_NO_FATAL_FAILURE(replaceLine(QStringLiteral("CLO Fenêtre")));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(browser.visibleGroupCount(), 3) << "the filter is gone";
    EXPECT_EQ(browser.listText(browser.groupList().currentRow() + 1, 2), "Porte 83");
    EXPECT_EQ(browser.lineText(1, 2), "Bloc-porte 83");
    EXPECT_GT(minuteRowShowing(QStringLiteral("CLO Fenêtre")), 0);

    // "Bandes" is, and takes its line's place; the browser stays open.
    ASSERT_NO_FATAL_FAILURE(replaceLine(QStringLiteral("CLO Bandes")));
    EXPECT_EQ(browser.listText(browser.groupList().currentRow() + 1, 2), "Bandes");
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(minuteDescriptions(), (QStringList{"CLOPO*", "CLO Fenêtre", "Bandes", "Bande à joint"}));

    browser.close();
    settle();
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT LineNumber, Description, Quantity, DatabaseSource FROM Minute "
                                         "WHERE LineNumber > 0 ORDER BY LineNumber")),
              (QList<QStringList>{{"1", "CLOPO*", "1", ""},
                                  {"2", "CLO Fenêtre", "1", ""},
                                  {"3", "Bandes", "1", "01 - Cloisons.GRP"},
                                  {"4", "Bande à joint", "3", "01 - Tarif.KZB"},
                                  {"5", "", "0", ""}})); // a replaced last line leaves a blank line after it
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(dataFile(QStringLiteral("Maison Dupont.DVZ")), QStringLiteral("Cloisons")));
    EXPECT_EQ(minuteDescriptions(), (QStringList{"CLOPO*", "CLO Fenêtre", "Bandes", "Bande à joint"}));
}

// In the tree a folder has no details: the panel and the view combo rest
// until a group is chosen again, whose details then show (an unpriced group
// says so rather than showing 0).
TEST_F(GroupTreeSearchStory, AFolderOfTheTreeShowsNoGroupDetails)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    libraries();
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(browser, "ID_Tree");
    settle();
    ASSERT_TRUE(browser.groupTree().isVisible());
    auto *details = browser.findChild<QFrame *>(QStringLiteral("Frame7"));
    ASSERT_NE(details, nullptr);
    const auto label = [&](int number) { return browser.findChild<QLabel *>(QStringLiteral("Label%1").arg(number))->text(); };

    browser.groupTree().setCurrentItem(browser.treeNode(QStringLiteral("[P] Portes")));
    settle();
    EXPECT_FALSE(details->isVisible());
    EXPECT_FALSE(browser.commandBar().tool(QStringLiteral("ID_ViewWhat"))->isEnabled());
    EXPECT_EQ(label(53), "");

    browser.groupTree().setCurrentItem(browser.treeNode(QStringLiteral("[PO83] Porte 83")));
    settle();
    EXPECT_TRUE(details->isVisible());
    EXPECT_TRUE(browser.commandBar().tool(QStringLiteral("ID_ViewWhat"))->isEnabled());
    EXPECT_EQ(label(53), "Porte 83");
    EXPECT_EQ(label(55), "u");
    EXPECT_FALSE(label(56).trimmed().isEmpty());
    EXPECT_NE(label(56), "0");
    browser.close();
    settle();
}

} // namespace
} // namespace kz
