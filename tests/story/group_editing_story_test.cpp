// A contractor works in a group library: types a few letters to land on a
// group, marks groups with quantities, filters the list with a pattern, and
// in edit mode creates a group, names it (a name already used is refused),
// types its lines, and finds everything again after closing and reopening.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/separators.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "common/pricedb/group_database.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/control_drag.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QMimeData>
#include <QDropEvent>

#include <memory>
#include <sqlite3.h>

namespace kz {
namespace {

class GroupEditingStory : public Story
{
protected:
    QString masonry()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        return makeGroupDatabase(
            PathTable.value(1), QStringLiteral("Maçonnerie.GRP"),
            {{QStringLiteral("Mur parpaing 20"), QStringLiteral("MP20"), QStringLiteral("m²"), 42.5,
              {{QStringLiteral("Parpaing 20x20x50"), QStringLiteral("PA20"), 10}}},
             {QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 3.2,
              {{QStringLiteral("Bande à joint"), QStringLiteral("BJ"), 1.05}}},
             {QStringLiteral("Chape"), QStringLiteral("CH5"), QStringLiteral("m²")},
             {QStringLiteral("Enduit"), QStringLiteral("EN"), QStringLiteral("m²")},
             {QStringLiteral("Mur banché"), QStringLiteral("MB"), QStringLiteral("m²")}});
    }
    ListGroupMatrix &openLibrary() { return openGroupLibrary(1, QStringLiteral("Maçonnerie.GRP")); }
    static QString currentName(ListGroupMatrix &browser)
    {
        return browser.listText(browser.groupList().currentRow() + 1, 2);
    }
    // The list row (1-based) of the group named `name`; 0 when none.
    static int listRowOf(ListGroupMatrix &browser, const QString &name)
    {
        for (int row = 1; row <= browser.groupList().rowCount(); ++row)
            if (browser.listText(row, 2) == name)
                return row;
        return 0;
    }
    static QStringList shownNames(ListGroupMatrix &browser)
    {
        QStringList names;
        for (int row = 0; row < browser.groupList().rowCount(); ++row)
            if (!browser.groupList().isRowHidden(row))
                names << browser.listText(row + 1, 2);
        return names;
    }
};

// A library of an older release has no lock for its groups: locking one in
// edit mode offers to add the missing fields; once he agrees, the group is
// locked, and stays so in the file.
TEST_F(GroupEditingStory, LockingAGroupOfAnOlderLibraryOffersToAddTheLock)
{
    startProgram();
    const QString path = masonry();
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {true, false, {}});
        for (const char *field : {"WinWord", "LockTheGroup", "FreeOne", "FreeTwo"})
            database.deleteField(QStringLiteral("Groups"), QString::fromLatin1(field));
        database.close();
    }
    ListGroupMatrix &browser = openLibrary();
    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.SharedModeEdit, 1);
    const int row = listRowOf(browser, QStringLiteral("Chape"));
    ASSERT_GT(row, 0);

    // Declined: the group stays free and the library as it was.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    typeInCell(browser.groupList(), row, 8, QStringLiteral("oui"));
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().value(0).startsWith(msg(3788)));
    EXPECT_EQ(browser.listText(row, 8), msg(5030));

    // Agreed: the fields are added and the group locked.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    typeInCell(browser.groupList(), row, 8, QStringLiteral("oui"));
    ASSERT_EQ(m_prompts->messageTexts().size(), 2);
    EXPECT_EQ(m_prompts->messageTexts().value(1), msg(3971));
    EXPECT_EQ(browser.listText(row, 8), msg(5171));
    browser.close();
    settle();
    EXPECT_EQ(databaseRows(path, QStringLiteral("SELECT GroupName, LockTheGroup FROM Groups WHERE LockTheGroup = 1")),
              (QList<QStringList>{{"Chape", "1"}}));

    // Reopened, the library has its lock: locking another group asks nothing.
    ListGroupMatrix &again = openLibrary();
    clickTool(again, "ID_EditMode");
    m_prompts->clear();
    typeInCell(again.groupList(), listRowOf(again, QStringLiteral("Enduit")), 8, QStringLiteral("oui"));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList());
    EXPECT_EQ(again.listText(listRowOf(again, QStringLiteral("Enduit")), 8), msg(5171));
    quitProgram();
}

TEST_F(GroupEditingStory, AContractorFindsMarksFiltersAndBuildsAGroupThatIsThereAfterReopening)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    masonry();
    ListGroupMatrix &browser = openLibrary();

    // "mur" typed in the list goes to the search box and lands on the first "Mur...".
    QTest::keyClick(&browser.groupList(), Qt::Key_M);
    QTest::keyClicks(&browser.searchBox(), QStringLiteral("ur p"));
    EXPECT_EQ(browser.searchBox().text(), "mur p");
    EXPECT_EQ(currentName(browser), "Mur parpaing 20");
    EXPECT_EQ(browser.lineText(1, 2), "Parpaing 20x20x50");
    QTest::keyClick(&browser.searchBox(), Qt::Key_Backspace);
    QTest::keyClick(&browser.searchBox(), Qt::Key_Backspace);
    EXPECT_EQ(currentName(browser), "Mur banché");
    QTest::keyClicks(&browser.searchBox(), QStringLiteral("zz"));
    EXPECT_EQ(currentName(browser), "Mur parpaing 20"); // after the last: the last row
    QTest::keyClick(&browser.searchBox(), Qt::Key_Up);
    EXPECT_EQ(currentName(browser), "Mur banché");

    // Marks: Ctrl+1, Ctrl+2 on one group, Space on another; the badge shows the quantity.
    QTest::keyClick(&browser.groupList(), Qt::Key_1, Qt::ControlModifier);
    QTest::keyClick(&browser.groupList(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(browser.listText(browser.groupList().currentRow() + 1, 1), "12");
    EXPECT_EQ(browser.markBadge().text(), "12");
    EXPECT_TRUE(browser.commandBar().tool(QStringLiteral("ID_CancelSelection"))->isEnabled());
    QTest::keyClick(&browser.groupList(), Qt::Key_Up);
    QTest::keyClick(&browser.groupList(), Qt::Key_Space);
    EXPECT_EQ(browser.markCount(), 2);
    QTest::keyClick(&browser.groupList(), Qt::Key_Backspace);
    EXPECT_EQ(browser.markCount(), 1);
    // Switching the order would lose the marks: the user says no, nothing changes.
    m_prompts->queueAnswer(MessageAnswer::No);
    QTest::keyClick(&browser.groupList(), Qt::Key_Right);
    EXPECT_EQ(browser.orderSwitch().text(), msg(4444));
    EXPECT_EQ(browser.markCount(), 1);
    // F9 clears them.
    clickTool(browser, "ID_CancelSelection");
    EXPECT_EQ(browser.markCount(), 0);
    EXPECT_FALSE(browser.markBadge().isVisible());

    // A filter: "M*" keeps the walls; a pattern that selects nothing is refused and removed.
    browser.filterBox().setEditText(QStringLiteral("M*"));
    QTest::keyClick(browser.filterBox().lineEdit(), Qt::Key_Return);
    EXPECT_EQ(shownNames(browser), QStringList({"Mur banché", "Mur parpaing 20"}));
    EXPECT_TRUE(browser.countLabel().text().contains(QStringLiteral("M*")));
    browser.filterBox().setEditText(QStringLiteral("Q[*"));
    QTest::keyClick(browser.filterBox().lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(1157)));
    EXPECT_EQ(shownNames(browser).size(), 5);

    // Edit mode: a new group, named (a name in use is refused), with its header and lines.
    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.SharedModeEdit, 1);
    EXPECT_TRUE(browser.TheDatabaseIsOpenForWrite());
    clickTool(browser, "ID_NewGroup");
    EXPECT_EQ(currentName(browser), msg(5062));
    // A second new group before the first is named: refused.
    clickTool(browser, "ID_NewGroup");
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(6536));
    const int row = browser.groupList().currentRow() + 1;
    typeInCell(browser.groupList(), row, 2, QStringLiteral("mur PARPAING 20"));
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(6522)));
    EXPECT_EQ(browser.listText(row, 2), msg(5062));
    typeInCell(browser.groupList(), row, 2, QStringLiteral("Cloison 72/48"));
    typeInCell(browser.groupList(), row, 3, QStringLiteral("CL72"));
    typeInCell(browser.groupList(), row, 4, QStringLiteral("m²"));
    typeInCell(browser.groupList(), row, 5, QStringLiteral("38,50"));
    EXPECT_EQ(browser.listText(row, 2), "Cloison 72/48");
    EXPECT_EQ(browser.listText(row, 5), QStringLiteral("38") + DecimalSeparator + QStringLiteral("50"));

    QTableWidget &lines = browser.linesBook();
    typeInCell(lines, 1, 1, QStringLiteral("1,05"));
    typeInCell(lines, 1, 2, QStringLiteral("Rail \"48\""));
    typeInCell(lines, 1, 3, QStringLiteral("R48"));
    typeInCell(lines, 1, 8, QStringLiteral("Tarif"));
    typeInCell(lines, 2, 1, QStringLiteral("2,1"));
    typeInCell(lines, 2, 2, QStringLiteral("Montant 48"));
    typeInCell(lines, 2, 7, QStringLiteral("12")); // no such folder
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(4046));
    typeInCell(lines, 3, 1, QStringLiteral("0,8"));
    typeInCell(lines, 3, 2, QStringLiteral("Plaque BA13"));
    typeInCell(lines, 3, 9, QStringLiteral("n"));
    EXPECT_EQ(browser.lineText(1, 2), "Rail '48'");
    EXPECT_EQ(browser.lineText(1, 8), "Tarif.kzb");
    EXPECT_EQ(browser.lineText(3, 9), msg(5030));
    EXPECT_EQ(lines.rowCount(), 4); // a fresh row below the last one typed
    snapshotOf(browser, "group_editing_lines");

    // Another group is shown: the lines were saved; "Cloison 72/48" again shows them.
    QTest::keyClick(&browser.groupList(), Qt::Key_Up);
    settle();
    browser.groupList().setCurrentCell(row - 1, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(browser.lineText(1, 2), "Rail '48'");
    EXPECT_EQ(browser.lineText(2, 7), "01");
    EXPECT_EQ(browser.lineText(3, 1), QStringLiteral("0") + DecimalSeparator + QStringLiteral("8"));

    // The group "Chape" deleted with its lines, after a yes.
    for (int other = 0; other < browser.groupList().rowCount(); ++other)
        if (browser.listText(other + 1, 2) == "Chape")
            browser.groupList().setCurrentCell(other, 1);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickTool(browser, "ID_KillGroup");
    EXPECT_FALSE(shownNames(browser).contains(QStringLiteral("Chape")));

    // Back to browsing, filtered by "CL*" in reference order, then closed.
    clickTool(browser, "ID_Large");
    EXPECT_FALSE(browser.TheDatabaseIsOpenForWrite());
    QTest::keyClick(&browser.groupList(), Qt::Key_Right);
    EXPECT_EQ(browser.orderSwitch().text(), msg(5724));
    browser.filterBox().setEditText(QStringLiteral("CL*"));
    QTest::keyClick(browser.filterBox().lineEdit(), Qt::Key_Return);
    EXPECT_EQ(shownNames(browser), QStringList({"Cloison 72/48"}));
    browser.close();
    settle();

    // Reopened: the group, its header and lines, the reference order and the filters are there.
    ListGroupMatrix &reopened = openLibrary();
    EXPECT_EQ(reopened.orderSwitch().text(), msg(5724));
    QStringList filters;
    for (int entry = 0; entry < reopened.filterBox().count(); ++entry)
        filters << reopened.filterBox().itemText(entry);
    EXPECT_EQ(filters, QStringList({msg(6346), "M*", "CL*"}));
    reopened.filterBox().setCurrentIndex(2);
    emit reopened.filterBox().activated(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNames(reopened), QStringList({"Cloison 72/48"}));
    EXPECT_EQ(reopened.listText(reopened.groupList().currentRow() + 1, 3), "CL72");
    EXPECT_EQ(reopened.listText(reopened.groupList().currentRow() + 1, 4), "m²");
    EXPECT_EQ(reopened.lineText(1, 1), QStringLiteral("1") + DecimalSeparator + QStringLiteral("05"));
    EXPECT_EQ(reopened.lineText(2, 1), QStringLiteral("2") + DecimalSeparator + QStringLiteral("1"));
    EXPECT_EQ(reopened.lineText(3, 9), msg(5030));
    snapshotOf(reopened, "group_editing_reopened");
    reopened.close();
    settle();

    // On disk: the header and three lines, numbered 1 to 3; "Chape" is gone with its lines.
    GroupDatabase disk;
    QString error;
    ASSERT_TRUE(disk.open(PathTable.value(1) + QStringLiteral("Maçonnerie.GRP"), error));
    qint32 cloison = 0;
    for (const GroupRow &group : disk.groups(GroupOrder::Name)) {
        EXPECT_NE(group.name, "Chape");
        if (group.name == "Cloison 72/48") {
            cloison = group.index;
            EXPECT_DOUBLE_EQ(group.price, 38.5);
        }
    }
    EXPECT_GE(cloison, 1000);
    const QList<GroupLine> saved = disk.linesOf(cloison);
    ASSERT_EQ(saved.size(), 3);
    EXPECT_DOUBLE_EQ(saved[1].quantity, 2.1);
    EXPECT_EQ(saved[2].futureUse, "N");
    EXPECT_EQ(saved[0].database, "Tarif.kzb");
}

// The disk refuses the lines of a group half-way through their saving as the
// contractor moves to another group (or makes a new one): he is told, stays
// on his group with the lines he typed, and the file keeps the group's lines
// as they were.
// Once the disk takes them again, moving away saves them.
TEST_F(GroupEditingStory, LinesThatCannotBeSavedStayOnScreenWithTheirGroup)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString library = masonry();
    // The file refuses a group's second line while the table "Refus" holds a row.
    const auto onFile = [&library](const char *sql) {
        sqlite3 *file = nullptr;
        ASSERT_EQ(sqlite3_open(library.toUtf8().constData(), &file), SQLITE_OK);
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(file, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(file);
    };
    onFile("CREATE TABLE Refus (Why TEXT); INSERT INTO Refus (Why) VALUES ('disque plein'); "
           "CREATE TRIGGER refused_line BEFORE INSERT ON ArticlesInGroup "
           "WHEN NEW.ArticleOrder >= 2 AND EXISTS (SELECT 1 FROM Refus) "
           "BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    ListGroupMatrix &browser = openLibrary();
    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.SharedModeEdit, 1);
    const auto rowOf = [](ListGroupMatrix &shown, const char *name) {
        for (int row = 0; row < shown.groupList().rowCount(); ++row)
            if (shown.listText(row + 1, 2) == QString::fromUtf8(name))
                return row;
        return -1;
    };
    const int wall = rowOf(browser, "Mur parpaing 20");
    ASSERT_GE(wall, 0);
    browser.groupList().setCurrentCell(wall, 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(browser.lineText(1, 2), "Parpaing 20x20x50");
    QTableWidget &lines = browser.linesBook();
    typeInCell(lines, 1, 1, QStringLiteral("12"));
    typeInCell(lines, 2, 1, QStringLiteral("0,5"));
    typeInCell(lines, 2, 2, QStringLiteral("Mortier"));
    typeInCell(lines, 2, 3, QStringLiteral("MO"));

    m_prompts->clear();
    browser.groupList().setCurrentCell(rowOf(browser, "Bandes"), 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_prompts->messageTexts().size(), 1) << "the failure is told once";
    EXPECT_TRUE(m_prompts->messageTexts().first().startsWith(msg(2423)));
    EXPECT_EQ(browser.groupList().currentRow(), wall) << "the contractor stays on his group";
    EXPECT_EQ(browser.lineText(1, 1), QStringLiteral("12"));
    EXPECT_EQ(browser.lineText(2, 2), "Mortier") << "with the lines he typed";
    EXPECT_EQ(browser.lineText(2, 3), "MO");
    // A new group would leave them too: refused the same way.
    const int groupCount = browser.groupList().rowCount();
    clickTool(browser, "ID_NewGroup");
    ASSERT_EQ(m_prompts->messageTexts().size(), 2) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(2423)));
    EXPECT_EQ(browser.groupList().rowCount(), groupCount);
    EXPECT_EQ(browser.groupList().currentRow(), wall);
    EXPECT_EQ(browser.lineText(2, 2), "Mortier");
    // Every other way out of the group keeps them as well: leaving edit mode,
    // the group check, compacting the library, closing the window unless the
    // user agrees to lose them.
    for (const char *tool : {"ID_Large", "ID_CheckGroup", "ID_Optimize"}) {
        SCOPED_TRACE(tool);
        m_prompts->clear();
        if (QByteArray(tool) == "ID_CheckGroup")
            m_prompts->queueAnswer(MessageAnswer::Yes); // every group of the library
        clickTool(browser, tool);
        ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
        EXPECT_EQ(m_prompts->messageTexts().filter(msg(2423)).size(), 1) << m_prompts->messageTexts().join('|').toStdString();
        EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(2423)));
        EXPECT_EQ(browser.SharedModeEdit, 1);
        EXPECT_EQ(browser.groupList().currentRow(), wall);
        EXPECT_EQ(browser.lineText(2, 2), "Mortier");
    }
    m_prompts->queueAnswer(MessageAnswer::No);
    EXPECT_FALSE(browser.close()) << "the user keeps the window and his lines";
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(9476));
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(browser.lineText(2, 2), "Mortier");
    // The file holds the group's lines as they were: the refused saving left
    // nothing of itself (read beside the browser, which holds the file).
    QStringList held;
    {
        sqlite3 *file = nullptr;
        ASSERT_EQ(sqlite3_open_v2(library.toUtf8().constData(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *query = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(file,
                                     "SELECT a.ArticleDescription, a.ArticleQuantity FROM ArticlesInGroup a "
                                     "JOIN Groups g ON g.MasterGroupIndex = a.AuxGroupIndex "
                                     "WHERE g.GroupName || '' = 'Mur parpaing 20' ORDER BY a.ArticleOrder",
                                     -1, &query, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(file);
        while (sqlite3_step(query) == SQLITE_ROW)
            held << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(query, 0))) + QLatin1Char('|')
                        + QString::number(sqlite3_column_double(query, 1));
        sqlite3_finalize(query);
        sqlite3_close(file);
    }
    EXPECT_EQ(held, QStringList{QStringLiteral("Parpaing 20x20x50|10")});

    // The disk takes the lines again: moving away saves them.
    onFile("DELETE FROM Refus");
    m_prompts->clear();
    browser.groupList().setCurrentCell(rowOf(browser, "Bandes"), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(browser.lineText(1, 2), QStringLiteral("Bande à joint"));
    browser.close();
    settle();

    ListGroupMatrix &reopened = openLibrary();
    reopened.groupList().setCurrentCell(rowOf(reopened, "Mur parpaing 20"), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(reopened.lineText(1, 1), QStringLiteral("12"));
    EXPECT_EQ(reopened.lineText(2, 2), "Mortier");
    EXPECT_EQ(reopened.lineText(2, 1), QStringLiteral("0") + DecimalSeparator + QStringLiteral("5"));
    reopened.close();
    settle();
}

TEST_F(GroupEditingStory, TheLibraryIsCompactedKeepingOrDroppingTheOldFile)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString path = masonry();
    ListGroupMatrix &browser = openLibrary();
    const auto copies = [&] {
        return QDir(PathTable.value(1)).entryList({msg(984) + QStringLiteral("*.grp")}, QDir::Files);
    };
    // Outside edit mode the database is read-only: no compaction.
    EXPECT_FALSE(browser.commandBar().tool(QStringLiteral("ID_Optimize"))->isEnabled());
    browser.CompactGroupDatabase();
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(6930));

    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.SharedModeEdit, 1);
    m_prompts->queueAnswer(MessageAnswer::Yes); // keep the old file
    clickTool(browser, "ID_Optimize");
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(3740)));
    EXPECT_EQ(copies().size(), 1);
    EXPECT_EQ(browser.SharedModeEdit, 0);
    EXPECT_FALSE(browser.TheDatabaseIsOpenForWrite());
    EXPECT_EQ(browser.groupList().rowCount(), 5);

    // Dropped: No leaves no copy behind (the first one stays).
    clickTool(browser, "ID_EditMode");
    m_prompts->queueAnswer(MessageAnswer::No);
    clickTool(browser, "ID_Optimize");
    EXPECT_EQ(copies().size(), 1);

    browser.close();
    settle();
}

TEST_F(GroupEditingStory, AGroupOfAnotherLibraryDroppedOnTheLinesBecomesALineOfTheGroup)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    masonry();
    makeGroupDatabase(PathTable.value(1), QStringLiteral("Finitions.GRP"),
                      {{QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 0,
                        {{QStringLiteral("Bande à joint"), QStringLiteral("BJ"), 1.05}}},
                       {QStringLiteral("Enduit fin"), QStringLiteral("EF")}});
    ListGroupMatrix &target = openLibrary();
    clickTool(target, "ID_EditMode");
    ASSERT_EQ(target.SharedModeEdit, 1);
    for (int row = 0; row < target.groupList().rowCount(); ++row)
        if (target.listText(row + 1, 2) == "Mur parpaing 20")
            target.groupList().setCurrentCell(row, 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(target.lineText(1, 2), "Parpaing 20x20x50");

    // The second library, its two groups marked: "Bandes" (2) then "Enduit fin" (1).
    ListGroupMatrix *source = &openGroupLibrary(1, QStringLiteral("Finitions.GRP"));
    ASSERT_NE(source, &target);
    source->groupList().setCurrentCell(0, 1);
    QTest::keyClick(&source->groupList(), Qt::Key_2, Qt::ControlModifier);
    source->groupList().setCurrentCell(1, 1);
    QTest::keyClick(&source->groupList(), Qt::Key_1, Qt::ControlModifier);

    // Dragged onto the first line of the wall: the two groups follow it, in marking order.
    QWidget *viewport = target.linesBook().viewport();
    const QPoint onFirstLine = target.linesBook().visualItemRect(target.linesBook().item(0, 1)).center();
    std::unique_ptr<QMimeData> data(sheet::controlDragData(&source->groupList()));
    QDragEnterEvent enter(onFirstLine, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(onFirstLine, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QCoreApplication::processEvents();
    EXPECT_EQ(target.lineText(2, 2), "Bandes");
    EXPECT_EQ(target.lineText(2, 1), "2");
    EXPECT_EQ(target.lineText(2, 7), "01");
    EXPECT_EQ(target.lineText(2, 8), "Finitions.GRP");
    EXPECT_EQ(target.lineText(3, 2), "Enduit fin");
    EXPECT_EQ(source->markCount(), 0);

    // From the tree of the second library: the node's group with the quantity typed there, after the last line.
    addTreeFolders(PathTable.value(1) + QStringLiteral("Finitions.GRP"),
                   {{QStringLiteral("Z"), QStringLiteral("Bandes et joints")}});
    source->close();
    settle();
    source = &openGroupLibrary(1, QStringLiteral("Finitions.GRP"));
    ASSERT_NE(source, &target);
    QTest::mouseClick(&source->orderSwitch(), Qt::LeftButton);
    QTest::mouseClick(&source->orderSwitch(), Qt::LeftButton);
    ASSERT_TRUE(source->groupTree().isVisible());
    source->groupTree().setCurrentItem(source->treeNode(QStringLiteral("[ZB] Bandes")));
    QTest::keyClick(&source->groupTree(), Qt::Key_3, Qt::ControlModifier);
    std::unique_ptr<QMimeData> fromTree(sheet::controlDragData(&source->groupTree()));
    const QPoint below(10, target.linesBook().viewport()->height() - 5);
    QDragEnterEvent treeEnter(below, Qt::CopyAction, fromTree.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &treeEnter);
    EXPECT_TRUE(treeEnter.isAccepted());
    QDropEvent treeDrop(below, Qt::CopyAction, fromTree.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &treeDrop);
    QCoreApplication::processEvents();
    EXPECT_EQ(target.lineText(4, 2), "Bandes");
    EXPECT_EQ(target.lineText(4, 1), "3");
    source->close();
    target.close();
    settle();

    // The group holds them.
    GroupDatabase disk;
    QString error;
    ASSERT_TRUE(disk.open(PathTable.value(1) + QStringLiteral("Maçonnerie.GRP"), error));
    const QList<GroupLine> lines = disk.linesOf(1);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1].description, "Bandes");
    EXPECT_EQ(lines[1].reference, "ZB");
    EXPECT_DOUBLE_EQ(lines[1].quantity, 2);
    EXPECT_EQ(lines[1].database, "Finitions.GRP");
    EXPECT_EQ(lines[2].description, "Enduit fin");
}

TEST_F(GroupEditingStory, AnIdleBrowserShrinksLetsItsDatabaseGoAndComesBackOnAClick)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    const QString path = masonry();
    ListGroupMatrix &browser = openLibrary();
    for (int row = 0; row < browser.groupList().rowCount(); ++row)
        if (browser.listText(row + 1, 2) == "Mur parpaing 20")
            browser.groupList().setCurrentCell(row, 1);
    // Idle: two ticks shrink it to its bar, two more let the database go.
    for (int tick = 0; tick < 2; ++tick)
        browser.Timer10_Timer();
    EXPECT_TRUE(browser.isCollapsed());
    EXPECT_FALSE(browser.groupList().isVisible());
    EXPECT_FALSE(browser.isDisconnected());
    for (int tick = 0; tick < 2; ++tick)
        browser.Timer10_Timer();
    EXPECT_TRUE(browser.isDisconnected());
    EXPECT_TRUE(browser.commandBar().tool(QStringLiteral("ID_Disconnected"))->isVisible());
    {
        // Let go: another program may take the file for itself.
        GroupDatabase other;
        QString error;
        ASSERT_TRUE(other.open(path, error, true)) << error.toStdString();
    }
    // A click on the bar brings it back on the same group.
    clickTool(browser, "ID_Disconnected");
    EXPECT_FALSE(browser.isCollapsed());
    EXPECT_FALSE(browser.isDisconnected());
    EXPECT_TRUE(browser.groupList().isVisible());
    EXPECT_EQ(browser.listText(browser.groupList().currentRow() + 1, 2), "Mur parpaing 20");
    EXPECT_EQ(browser.lineText(1, 2), "Parpaing 20x20x50");
    // In edit mode the timer never shrinks it.
    clickTool(browser, "ID_EditMode");
    for (int tick = 0; tick < 4; ++tick)
        browser.Timer10_Timer();
    EXPECT_FALSE(browser.isCollapsed());
    browser.close();
    settle();
}

TEST_F(GroupEditingStory, AnotherLibraryIsShownInTheSameWindow)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    masonry();
    makeGroupDatabase(PathTable.value(1), QStringLiteral("Finitions.GRP"),
                      {{QStringLiteral("Bandes"), QStringLiteral("ZB")}, {QStringLiteral("Enduit fin"), QStringLiteral("EF")}});
    ListGroupMatrix &browser = openLibrary();
    const auto choose = [this](const char *file) {
        inNextModalWindow(
            [file](QWidget &window) {
                auto &chooser = dynamic_cast<GetDataF &>(window);
                chooser.choose(1, QString::fromUtf8(file));
                chooser.accept();
            },
            "kz::GetDataF");
    };
    // The library already shown: said so, nothing changes.
    choose("Maçonnerie.GRP");
    clickTool(browser, "ID_Base");
    settle();
    EXPECT_TRUE(m_prompts->messageTexts().last().endsWith(msg(2581)));
    EXPECT_EQ(browser.groupList().rowCount(), 5);
    // Another one: this window shows it.
    choose("Finitions.GRP");
    clickTool(browser, "ID_Base");
    settle();
    EXPECT_TRUE(browser.windowTitle().startsWith(QStringLiteral("Finitions.GRP")));
    EXPECT_EQ(shownNames(browser), QStringList({"Bandes", "Enduit fin"}));
    browser.close();
    settle();
}

TEST_F(GroupEditingStory, WithoutWritingRightsTheLibraryStaysReadOnly)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    masonry();
    // The folder's rights file does not list this user: read only.
    QFile rights(PathTable.value(1) + QStringLiteral("KZRIGHTS.RGT"));
    ASSERT_TRUE(rights.open(QIODevice::WriteOnly));
    rights.write("quelqu'un d'autre");
    rights.close();
    ListGroupMatrix &browser = openLibrary();
    clickTool(browser, "ID_EditMode");
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(6916)));
    EXPECT_EQ(browser.SharedModeEdit, 0);
    EXPECT_FALSE(browser.TheDatabaseIsOpenForWrite());
    // Letters still search: nothing is edited.
    QTest::keyClick(&browser.groupList(), Qt::Key_E);
    EXPECT_EQ(currentName(browser), "Enduit");
    // Browsing, the group's lines go to the spreadsheet program (none installed here: the desktop opens them).
    {
        QFile paths(DataPath + QStringLiteral("KZAPPPaths.INI"));
        ASSERT_TRUE(paths.open(QIODevice::WriteOnly));
        paths.write("MS EXCEL\n/nowhere/excel\n");
    }
    OpenedFiles desktop;
    QTest::keyClick(&browser.groupList(), Qt::Key_M);
    QTest::keyClicks(&browser.searchBox(), QStringLiteral("ur p"));
    ASSERT_EQ(currentName(browser), "Mur parpaing 20");
    clickTool(browser, "ID_ExportExcel");
    ASSERT_EQ(desktop.opened, QStringList{TempPath + QStringLiteral("XLGroups.XLS")});
    sheet::Workbook sent;
    ASSERT_EQ(sent.read(desktop.opened.front()), sheet::SheetError::None);
    EXPECT_EQ(sent.text(1, 1, 2), msg(4441));
    EXPECT_EQ(sent.text(1, 2, 2), QStringLiteral("Parpaing 20x20x50"));
    EXPECT_EQ(sent.number(1, 2, 1), 10);
    browser.close();
    settle();
}

} // namespace
} // namespace kz
