// A contractor opens the group library of masonry work beside an estimate:
// the chooser's ".GRP" opens a group browser, the groups are listed by name,
// picking one shows its lines; sorted by reference and closed, the browser
// reopens in that order; asking again for an open library brings its window.

#include "story.h"

#include "common/pricedb/windows/browser_windows.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/separators.h"
#include "common/pricedb/windows/database_chooser.h"
#include "estimating/estimate/window_registry.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "common/pricedb/group_database.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace kz {
namespace {

class GroupBrowserStory : public Story
{
protected:
    QString masonry()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        return makeGroupDatabase(
            PathTable.value(1), QStringLiteral("Maçonnerie.GRP"),
            {{QStringLiteral("Mur parpaing 20"), QStringLiteral("MP20"), QStringLiteral("m²"), 42.5,
              {{QStringLiteral("Parpaing 20x20x50"), QStringLiteral("PA20"), 10},
               {QStringLiteral("Mortier bâtard"), QStringLiteral("MO"), 0.5, QStringLiteral("Tarif.KZB"), 2,
                QStringLiteral("N")},
               {QStringLiteral("Chaînage"), QStringLiteral("CH"), 1, QStringLiteral("Aciers.GRP")}}},
             {QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 3.2,
              {{QStringLiteral("Bande à joint"), QStringLiteral("BJ"), 1.05}}},
             {QStringLiteral("Cloison 72/48"), QStringLiteral("CL72")}});
    }
    // "Accès aux bases" of the bar, choosing the library in the chooser.
    ListGroupMatrix &openLibrary()
    {
        inNextModalWindow(
            [](QWidget &window) {
                auto &chooser = dynamic_cast<GetDataF &>(window);
                chooser.choose(1, QStringLiteral("Maçonnerie.GRP"));
                chooser.accept();
            },
            "kz::GetDataF");
        click("ID_AccessData");
        settle();
        ListGroupMatrix *browser = nullptr;
        int shown = 0;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<ListGroupMatrix *>(window); candidate && candidate->isVisible()) {
                browser = candidate;
                ++shown;
            }
        if (!browser || shown != 1)
            throw std::runtime_error("not exactly one group browser shown");
        return *browser;
    }
    static void clickGroup(ListGroupMatrix &browser, const QString &name)
    {
        QTableWidget &list = browser.groupList();
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.item(row, 1) && list.item(row, 1)->text() == name) {
                list.scrollToItem(list.item(row, 1));
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row, 1)).center());
                QCoreApplication::processEvents();
                return;
            }
        throw std::runtime_error("group not listed");
    }
    static QStringList column(QTableWidget &grid, int column)
    {
        QStringList texts;
        for (int row = 0; row < grid.rowCount(); ++row)
            texts << (grid.item(row, column) ? grid.item(row, column)->text() : QString());
        return texts;
    }
};

TEST_F(GroupBrowserStory, AContractorBrowsesTheGroupsOfALibraryAndFindsItAsLeft)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    masonry();

    ListGroupMatrix &browser = openLibrary();
    EXPECT_TRUE(browser.windowTitle().startsWith(QStringLiteral("Maçonnerie.GRP")));
    // Listed by name, the first group's lines shown.
    EXPECT_EQ(browser.orderSwitch().text(), groupBrowserText(4444));
    EXPECT_EQ(column(browser.groupList(), 1), QStringList({"Bandes", "Cloison 72/48", "Mur parpaing 20"}));
    EXPECT_EQ(browser.lineText(1, 2), "Bande à joint");
    EXPECT_EQ(browser.lineText(1, 1), QStringLiteral("1") + DecimalSeparator + QStringLiteral("05"));

    // Picking "Mur parpaing 20" shows its three lines, a group line without flag.
    clickGroup(browser, QStringLiteral("Mur parpaing 20"));
    EXPECT_EQ(browser.linesBook().rowCount(), 4); // three lines and one empty row
    EXPECT_EQ(column(browser.linesBook(), 1).mid(0, 3),
              QStringList({"Parpaing 20x20x50", "Mortier bâtard", "Chaînage"}));
    EXPECT_EQ(browser.lineText(1, 1), "10");
    EXPECT_EQ(browser.lineText(2, 7), "02");
    EXPECT_EQ(browser.lineText(1, 9), groupBrowserText(5171));
    EXPECT_EQ(browser.lineText(2, 9), groupBrowserText(5030));
    EXPECT_EQ(browser.lineText(3, 9), "");
    EXPECT_EQ(browser.lineText(4, 2), "");
    snapshotOf(browser, "group_browser_lines");

    // A group without lines shows one empty row; the unit shows in the list.
    clickGroup(browser, QStringLiteral("Cloison 72/48"));
    EXPECT_EQ(browser.linesBook().rowCount(), 1);
    EXPECT_EQ(browser.lineText(1, 2), "");
    EXPECT_EQ(browser.listText(2, 4), "m²");

    // Sorted by reference, the current group stays.
    clickGroup(browser, QStringLiteral("Mur parpaing 20"));
    QTest::mouseClick(&browser.orderSwitch(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(browser.orderSwitch().text(), groupBrowserText(5724));
    EXPECT_EQ(column(browser.groupList(), 2), QStringList({"CL72", "MP20", "ZB"}));
    EXPECT_EQ(browser.groupList().currentRow(), 1);
    EXPECT_EQ(browser.lineText(1, 2), "Parpaing 20x20x50");

    // Asking for the open library again brings its window, no second one.
    ListGroupMatrix &again = openLibrary();
    EXPECT_EQ(&again, &browser);

    // Closed and reopened: the order is kept in the library's state file.
    browser.close();
    settle();
    EXPECT_TRUE(QFile::exists(DataPath + QStringLiteral("Maçonnerie - 01.STG")));
    ListGroupMatrix &reopened = openLibrary();
    EXPECT_EQ(reopened.orderSwitch().text(), groupBrowserText(5724));
    EXPECT_EQ(column(reopened.groupList(), 2), QStringList({"CL72", "MP20", "ZB"}));
    EXPECT_EQ(reopened.lineText(1, 2), "");
    clickGroup(reopened, QStringLiteral("Bandes"));
    EXPECT_EQ(reopened.lineText(1, 2), "Bande à joint");
    snapshotOf(reopened, "group_browser_reopened");
    reopened.close();
    settle();
}

// The caption says which library, where, and in which mode; a long folder is
// shortened in its middle. The large window cannot be made smaller than its
// list and lines need; the reduced strip and the edit mode keep their size.
TEST_F(GroupBrowserStory, TheWindowsCaptionAndSmallestSizeFollowItsMode)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    PathTable[2] = dataFile(QStringLiteral("Bases de prix de l'entreprise/Bibliothèques de groupes/"));
    QDir().mkpath(PathTable.value(2));
    makeGroupDatabase(PathTable.value(2), QStringLiteral("Murs.GRP"), {{QStringLiteral("Mur parpaing 20"), QStringLiteral("MP20")}});
    const QString folder = PathTable.value(2);
    ASSERT_GE(folder.size() + 8, 51);

    ListGroupMatrix &browser = openGroupLibrary(2, QStringLiteral("Murs.GRP"));
    EXPECT_EQ(browser.windowTitle(), QStringLiteral("Murs.GRP - ") + folder.left(3) + QStringLiteral("...") + folder.right(39)
                                         + QLatin1Char(' ') + msg(498));
    const QSize smallest(12990 / 15, 7365 / 15);
    browser.resize(200, 150);
    settle();
    EXPECT_GE(browser.width(), smallest.width());
    EXPECT_GE(browser.height(), smallest.height());

    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.SharedModeEdit, 1);
    EXPECT_TRUE(browser.windowTitle().endsWith(QLatin1Char(' ') + msg(885)));
    snapshotOf(browser, "group_browser_edit_mode_caption");
    const QSize edited = browser.size();
    browser.resize(300, 200);
    settle();
    EXPECT_EQ(browser.size(), edited);

    clickTool(browser, "ID_Reduced");
    ASSERT_EQ(browser.SharedModeEdit, 2);
    EXPECT_EQ(browser.windowTitle(), QStringLiteral("Murs.GRP"));
    const QSize strip = browser.size();
    browser.resize(strip.width() + 300, strip.height() + 300);
    settle();
    EXPECT_EQ(browser.size(), strip);

    // Closed and opened again, it comes back reduced, under the same caption.
    browser.close();
    settle();
    ListGroupMatrix &again = openGroupLibrary(2, QStringLiteral("Murs.GRP"));
    EXPECT_EQ(again.SharedModeEdit, 2);
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Murs.GRP"));
    clickTool(again, "ID_Large");
    EXPECT_TRUE(again.windowTitle().endsWith(msg(498)));
    again.resize(200, 150);
    settle();
    EXPECT_GE(again.width(), smallest.width());
    again.close();
    settle();
}

TEST_F(GroupBrowserStory, AFileThatIsNoGroupLibraryIsReportedAndNoWindowStays)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    QDir().mkpath(PathTable.value(1));
    QFile fake(PathTable.value(1) + QStringLiteral("Maçonnerie.GRP"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("rien");
    fake.close();
    EXPECT_THROW(openLibrary(), std::runtime_error);
    const QStringList messages = m_prompts->messageTexts();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(groupBrowserText(3483)));
    EXPECT_FALSE(messages.join('|').contains(msg(9940)));
    EXPECT_EQ(GroupWindowRegistry.window(0), nullptr);
}

} // namespace
} // namespace kz
