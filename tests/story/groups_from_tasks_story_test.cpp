// A contractor turns the tasks of his partition estimate into a group library:
// in the quotation view he opens the group building, chooses the group
// database "Marche.GRP" and his price list "PRIVE.KZB", and lets it run by
// itself. "Cloison 72/48" becomes a group; "Doublage" stops the run on a line
// with a cost but no text, and nothing of it is kept (its new article
// neither); he passes it over and builds "Faux plafond" by hand. The rail
// used by two tasks is added to the price list once. Saved, closed and
// reopened, the lines of the built tasks name the price list.

#include "story.h"

#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/database_chooser.h"
#include "estimating/estimatewindow/group_building.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kz {
namespace {

// Three stories run the group building dialog on the same small estimate and compare what it
// leaves in three places: the group database, the price list and the minute's lines. partitions()
// writes the estimate file, which each test opens through a queued file prompt. The dialog is
// modal, so its steps are queued with inNextModalWindow before the click that opens it and run
// while that click is still waiting. What they observe goes into locals of the test, to be checked
// once the dialog is gone. The estimate must be calculated first, or the building answers with a
// message.
constexpr const char *kLot = "0100000000000000";
// The three tasks share the lot's leading "01" and differ in the next two digits, so ordering by
// TaskIndex lists them as partition, lining, ceiling. The expected rows below rely on that.
constexpr const char *kCloison = "0101000000000000";
constexpr const char *kDoublage = "0102000000000000";
constexpr const char *kPlafond = "0103000000000000";

class GroupsFromTasksStory : public Story
{
protected:
    // Reads a database file by its path. It is also used while the dialog is open, to see what has
    // been stored so far.
    static QList<QStringList> rows(const QString &path, const QString &sql) { return databaseRows(path, sql); }
    // The rows of `sql` in the open estimate's own database, a Null read as "".
    QList<QStringList> estimateRows(const QString &sql)
    {
        // Goes through the handle the open estimate works with, so changes show before anything is
        // saved. Since Null and empty text both come out as "", the check after the undo accepts
        // either.
        QList<QStringList> result;
        estimate().WPRObject().readRows(sql, {}, [&result](const db::RowValues &row) {
            QStringList fields;
            for (int n = 0; n < row.count(); ++n)
                fields << (row.value(n).isNull() ? QString() : row.value(n).toString());
            result << fields;
        });
        return result;
    }
    // Builds the estimate on disk and returns its path for the file prompt. The lot and its tasks
    // come first, then their minute lines, then the texts and costs set by SQL.
    QString partitions()
    {
        const QString path = estimateFile(QStringLiteral("Cloisons.DEV"), {{kLot, 0, "LOT"},
                                                                          {kCloison, 1, "C1"},
                                                                          {kDoublage, 2, "C2"},
                                                                          {kPlafond, 3, "C3"}},
                                          "m²");
        addMinuteLines(path, {{kCloison, 0, "", "", 0, 0},
                              {kDoublage, 0, "", "", 0, 0},
                              {kPlafond, 0, "", "", 0, 0},
                              {kCloison, 1, "Plaque BA13", "BA13", 10, 12.4},
                              {kCloison, 2, "Rail 48", "R48", 4, 3.1},
                              {kDoublage, 1, "Laine 45", "L45", 5, 6},
                              {kDoublage, 2, "", "", 1, 8},
                              {kPlafond, 1, "Dalle 60", "D60", 20, 4.5},
                              {kPlafond, 2, "Rail 48", "R48", 6, 3.1}});
        db::Workspace workspace;
        db::Database file = workspace.openDatabase(path);
        // These texts are what the dialog later proposes as group names, while C1, C2 and C3 from
        // the rows above become the proposed references.
        const std::pair<const char *, const char *> texts[] = {
            {kLot, "Cloisons et plafonds"}, {kCloison, "Cloison 72/48"}, {kDoublage, "Doublage"}, {kPlafond, "Faux plafond"}};
        for (const auto &[code, text] : texts)
            file.execute(QStringLiteral("UPDATE WordProc SET WPRThirdLines = ? WHERE WPRIndex = ?"),
                         {QString::fromUtf8(text), QString::fromLatin1(code)});
        // Gives the lines their cost, for example 10 x 12.4 = 124 for the plasterboard. The line
        // without text gets 1 x 8 = 8, so it can't pass for a blank line.
        file.execute(QStringLiteral("UPDATE Minute SET TotalCost = Quantity * PricePerUnit"));
        file.close();
        return path;
    }
    // Picks a database through the chooser that opening the combo's list brings up. The handler
    // has to be queued before showPopup(), which does not return until the chooser is closed. It
    // works from inside the building dialog's own handler, as one modal window over another.
    void chooseIn(QComboBox &combo, const QString &fileName)
    {
        inNextModalWindow(
            [fileName](QWidget &window) {
                auto &chooser = dynamic_cast<GetDataF &>(window);
                // Folder 1 is the entry of PathTable that the tests point at "Bases/".
                chooser.choose(1, fileName);
                chooser.accept();
            },
            "kz::GetDataF");
        combo.showPopup();
    }
    static void letRun()
    {
        // One round of events may post work for the next, so several are run. The fixed count also
        // ends the wait when a run has stopped on a message instead of reaching its last task.
        for (int n = 0; n < 20; ++n)
            QCoreApplication::processEvents();
    }
};

TEST_F(GroupsFromTasksStory, LeafTasksBecomeGroupsAndAFailedTaskLeavesNothing)
{
    startProgram();
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    QDir().mkpath(PathTable[1]);
    // The list already holds the partition's first article at the same price, so building must
    // reuse it. "Rail 48" and "Dalle 60" are missing and have to be added.
    const QString list = makeArticleDatabase(PathTable[1], QStringLiteral("PRIVE.KZB"),
                                             {{QStringLiteral("Plaque BA13"), QStringLiteral("BA13"), {}, {}, {}, 12.4}});
    const QString groups = makeGroupDatabase(PathTable[1], QStringLiteral("Marche.GRP"), {});
    // The path must be queued before the click, as it answers the file prompt that "Open" brings
    // up.
    m_prompts->queueFile(partitions());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    // Prices out of date: the building waits for a calculation.
    m_prompts->clear();
    // This first click only yields the message. The calculation that follows clears
    // GlobalPVIsWrong, and the same tool then opens the dialog further down.
    click("ID_Construireunebasemarché");
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(3996)}));
    click("ID_SommePV");
    ASSERT_EQ(estimate().window().GlobalPVIsWrong, 0);
    m_prompts->clear();

    QStringList proposed;
    QStringList articlesAfterFailure;
    // Stays false if the dialog never opens, so the check after the click also catches a handler
    // that was not run.
    bool walked = false;
    inNextModalWindow(
        [&](QWidget &window) {
            auto &dialog = dynamic_cast<GrpAutoBuild &>(window);
            // Lets the dialog fill in its first task before the boxes are read. The entry noted is
            // name, reference and unit, here "Cloison 72/48|C1|m²".
            letRun();
            proposed << dialog.nameBox().toPlainText() + QLatin1Char('|') + dialog.referenceBox().text() + QLatin1Char('|')
                            + dialog.unitBox().text();
            // Nothing is built before both databases are chosen.
            m_prompts->clear();
            // Of the dialog's commands, 0 builds the task shown, 1 passes it over, 2 goes on by
            // itself and 3 leaves the dialog.
            dialog.command(0).click();
            EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(6903)}));
            chooseIn(dialog.groupDatabaseBox(), QStringLiteral("Marche.GRP"));
            chooseIn(dialog.articleDatabaseBox(), QStringLiteral("PRIVE.KZB"));
            // Only the last nine characters are compared, the length of "PRIVE.KZB", because the
            // combo may show more in front of the file name.
            EXPECT_EQ(dialog.articleDatabaseBox().currentText().right(9), QStringLiteral("PRIVE.KZB"));
            // With this checked, the run writes the price list's name into the minute lines it has
            // built from; the archive is checked for it at the end.
            dialog.writeDesignation().setChecked(true);

            // Automatic from here: the second task stops the run.
            m_prompts->clear();
            dialog.command(2).click();
            letRun();
            EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(4194)}));
            // The dialog stays on the task that failed, with the partition already built before
            // it.
            EXPECT_EQ(dialog.currentTask(), QString::fromLatin1(kDoublage));
            proposed << dialog.nameBox().toPlainText();
            // Read now, before the ceiling adds its own article. "Laine 45" comes before the
            // faulty line in the same task, so its absence shows that the whole task was taken
            // back, not just the line that failed.
            for (const QStringList &row :
                 rows(list, QStringLiteral("SELECT Description FROM Articles ORDER BY Description")))
                articlesAfterFailure << row.value(0);

            // He passes it over and builds the last one by hand.
            dialog.command(1).click();
            letRun();
            proposed << dialog.nameBox().toPlainText() + QLatin1Char('|') + dialog.referenceBox().text();
            m_prompts->clear();
            dialog.command(0).click();
            letRun();
            // Building the last task closes the dialog by itself. If it did not, command 3 closes
            // it so that the click below can return and the failure is reported instead of the
            // test hanging.
            walked = dialog.isHidden();
            if (!walked)
                dialog.command(3).click();
        },
        "kz::GrpAutoBuild");
    // The handler above runs inside this click; the checks after it see the finished run.
    click("ID_Construireunebasemarché");
    settle();
    EXPECT_TRUE(walked) << m_prompts->messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(proposed, QStringList({QStringLiteral("Cloison 72/48|C1|m²"), QStringLiteral("Doublage"),
                                     QStringLiteral("Faux plafond|C3")}));
    EXPECT_EQ(articlesAfterFailure, QStringList({QStringLiteral("Plaque BA13"), QStringLiteral("Rail 48")}))
        << "the failed task's new article is not kept";

    EXPECT_EQ(rows(groups, QStringLiteral("SELECT GroupName, GroupReference, GroupUnit FROM Groups ORDER BY GroupName")),
              (QList<QStringList>{{"Cloison 72/48", "C1", "m²"}, {"Faux plafond", "C3", "m²"}}));
    // Quantities are taken over unchanged, since these tasks are not entered by total. Path 1 is
    // the folder of the chosen price list.
    EXPECT_EQ(rows(groups, QStringLiteral("SELECT g.GroupReference, a.ArticleOrder, a.ArticleDescription, a.ArticleQuantity, "
                                          "a.ArticlePath, a.ArticleDatabase FROM ArticlesInGroup a JOIN Groups g "
                                          "ON a.AuxGroupIndex = g.MasterGroupIndex ORDER BY g.GroupReference, a.ArticleOrder")),
              (QList<QStringList>{{"C1", "1", "Plaque BA13", "10", "1", "PRIVE.KZB"},
                                  {"C1", "2", "Rail 48", "4", "1", "PRIVE.KZB"},
                                  {"C3", "1", "Dalle 60", "20", "1", "PRIVE.KZB"},
                                  {"C3", "2", "Rail 48", "6", "1", "PRIVE.KZB"}}));
    // The join above drops article lines whose group does not exist, so leftovers of the failed
    // task would go unseen there. This counts them directly.
    EXPECT_EQ(rows(groups, QStringLiteral("SELECT count(*) FROM ArticlesInGroup a WHERE NOT EXISTS "
                                          "(SELECT 1 FROM Groups g WHERE g.MasterGroupIndex = a.AuxGroupIndex)")),
              (QList<QStringList>{{"0"}}));
    // "Rail 48" appears once although two groups use it, and the new articles carry the price of
    // their minute line.
    EXPECT_EQ(rows(list, QStringLiteral("SELECT Description, Reference, HardPrice FROM Articles ORDER BY Description")),
              (QList<QStringList>{{"Dalle 60", "D60", "4.5"}, {"Plaque BA13", "BA13", "12.4"}, {"Rail 48", "R48", "3.1"}}));

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    // The estimate was opened as a .DEV and is read back from the .DVZ the save wrote. The name is
    // preceded by the folder number in two digits. Both lines of the lining stay empty, including
    // the one that was in order.
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Cloisons.DVZ")),
                          QStringLiteral("SELECT TaskIndex, LineNumber, DatabaseSource FROM Minute WHERE LineNumber > 0 "
                                         "ORDER BY TaskIndex, LineNumber")),
              (QList<QStringList>{{kCloison, "1", "01 - PRIVE.KZB"},
                                  {kCloison, "2", "01 - PRIVE.KZB"},
                                  {kDoublage, "1", ""},
                                  {kDoublage, "2", ""},
                                  {kPlafond, "1", "01 - PRIVE.KZB"},
                                  {kPlafond, "2", "01 - PRIVE.KZB"}}));
}

TEST_F(GroupsFromTasksStory, ATaskEnteredByTotalIsConfirmedATakenReferenceStopsTheTaskAndLinesKeepTheirOwnDatabase)
{
    startProgram();
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    QDir().mkpath(PathTable[1]);
    // Empty this time, so that both articles of the partition are new and the price coefficient
    // can go into one of them.
    const QString list = makeArticleDatabase(PathTable[1], QStringLiteral("PRIVE.KZB"), {});
    // A group already holds reference C2, the one the lining will be built under.
    const QString groups =
        makeGroupDatabase(PathTable[1], QStringLiteral("Marche.GRP"), {{QStringLiteral("Autre cloison"), QStringLiteral("C2")}});
    const QString path = partitions();
    {
        // The ceiling is priced for the whole task of 4 m², its tile with a coefficient.
        db::Workspace workspace;
        db::Database file = workspace.openDatabase(path);
        // Entered by total for 4 m², the partition's line quantities cover the whole task and must
        // be divided by 4 in the group.
        file.execute(QStringLiteral("UPDATE WordProc SET WPRByTotal = -1, WPRQuantity = 4 WHERE WPRIndex = ?"),
                     {QString::fromLatin1(kCloison)});
        // The coefficient falls on the partition's "Plaque BA13", priced 12.4.
        file.execute(QStringLiteral("UPDATE Minute SET CoeffOnPrice = 1.5 WHERE TaskIndex = ? AND LineNumber = 1"),
                     {QString::fromLatin1(kCloison)});
        // Gives the ceiling's "Dalle 60" a source of its own, in folder 7. The test creates no
        // such file; only the name and the number are expected in the group.
        file.execute(QStringLiteral("UPDATE Minute SET DatabaseSource = '07 - AUTRE.KZB' WHERE TaskIndex = ? AND LineNumber = 1"),
                     {QString::fromLatin1(kPlafond)});
        file.close();
    }
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_SommePV");

    QString confirmCaption;
    QStringList messages;
    QString stayedOn;
    inNextModalWindow(
        [&](QWidget &window) {
            auto &dialog = dynamic_cast<GrpAutoBuild &>(window);
            letRun();
            chooseIn(dialog.groupDatabaseBox(), QStringLiteral("Marche.GRP"));
            chooseIn(dialog.articleDatabaseBox(), QStringLiteral("PRIVE.KZB"));
            // Queued before the build command, since the confirmation opens on top of the dialog
            // during that click. Its caption is kept: if no confirmation came, the caption would
            // stay empty and fail the check below.
            inNextModalWindow(
                [&confirmCaption](QWidget &confirm) {
                    confirmCaption = confirm.windowTitle();
                    confirm.findChild<QPushButton *>(QStringLiteral("Command1_0"))->click();
                },
                "QDialog");
            m_prompts->clear();
            m_prompts->queueAnswer(MessageAnswer::Yes); // the price coefficient goes into the new article
            dialog.command(0).click();
            letRun();
            messages << m_prompts->messageTexts();
            // "Doublage" is proposed under a reference another group has.
            dialog.referenceBox().setText(QStringLiteral("C2"));
            m_prompts->clear();
            dialog.command(0).click();
            letRun();
            messages << m_prompts->messageTexts();
            // A refused reference must leave the dialog on the same task, which is then passed
            // over.
            stayedOn = dialog.currentTask();
            // The ceiling's tile names its own price list, which it keeps.
            dialog.command(1).click();
            letRun();
            // Matters for the ceiling only, where one line names a source and the other does not.
            // The first keeps its own, the second falls back on the chosen price list.
            dialog.keepLineSources().setChecked(true);
            dialog.command(0).click();
            letRun();
            if (!dialog.isHidden())
                dialog.command(3).click();
        },
        "kz::GrpAutoBuild");
    click("ID_Construireunebasemarché");
    settle();
    EXPECT_EQ(confirmCaption, msg(4733) + QStringLiteral(" C1"));
    // Two entries for two build commands, so each of them brought up exactly one message.
    EXPECT_EQ(messages, QStringList({msg(2058) + QStringLiteral("\r\r") + msg(6087), msg(6514) + QStringLiteral("\r") + msg(2237)}));
    EXPECT_EQ(stayedOn, QString::fromLatin1(kDoublage));
    // Per unit of the task: 10 / 4 = 2.5 and 4 / 4 = 1.
    EXPECT_EQ(rows(groups, QStringLiteral("SELECT a.ArticleDescription, a.ArticleQuantity FROM ArticlesInGroup a JOIN Groups g "
                                          "ON a.AuxGroupIndex = g.MasterGroupIndex WHERE g.GroupReference = 'C1' "
                                          "ORDER BY a.ArticleOrder")),
              (QList<QStringList>{{"Plaque BA13", "2.5"}, {"Rail 48", "1"}}));
    // "07 - AUTRE.KZB" is split into path 7 and the file name.
    EXPECT_EQ(rows(groups, QStringLiteral("SELECT a.ArticleDescription, a.ArticlePath, a.ArticleDatabase FROM ArticlesInGroup a "
                                          "JOIN Groups g ON a.AuxGroupIndex = g.MasterGroupIndex WHERE g.GroupReference = 'C3' "
                                          "ORDER BY a.ArticleOrder")),
              (QList<QStringList>{{"Dalle 60", "7", "AUTRE.KZB"}, {"Rail 48", "1", "PRIVE.KZB"}}));
    // The group that was there from the start, plus the partition and the ceiling.
    EXPECT_EQ(rows(groups, QStringLiteral("SELECT count(*) FROM Groups")), (QList<QStringList>{{"3"}}));
    // 12.4 x 1.5 = 18.6 for the article with the coefficient. "Dalle 60" is not added, as it keeps
    // its own price list, nor is anything of the refused lining.
    EXPECT_EQ(rows(list, QStringLiteral("SELECT Description, HardPrice FROM Articles ORDER BY Description")),
              (QList<QStringList>{{"Plaque BA13", "18.6"}, {"Rail 48", "3.1"}}));
}

TEST_F(GroupsFromTasksStory, AGroupDatabaseWithoutItsReferenceIndexIsRefusedAndTheUndoToolTakesBackTheLinesNames)
{
    startProgram();
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    QDir().mkpath(PathTable[1]);
    makeArticleDatabase(PathTable[1], QStringLiteral("PRIVE.KZB"), {});
    const QString groups = makeGroupDatabase(PathTable[1], QStringLiteral("Marche.GRP"), {});
    // An old group database whose groups have no reference index.
    const QString old = PathTable[1] + QStringLiteral("Ancienne.GRP");
    {
        db::Workspace workspace;
        db::Database file = workspace.createDatabase(old);
        // Each definition is taken as a copy so that the one index can be removed from "Groups"
        // before the table is created; the other tables are created as defined.
        for (db::TableDef table : groupTables(false)) {
            if (table.name == QLatin1String("Groups"))
                table.indexes.removeIf([](const db::IndexDef &index) { return index.name == QLatin1String("IndexOnGroupReference"); });
            file.createTable(table);
        }
        file.close();
    }
    const QString path = partitions();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_SommePV");

    QStringList refused;
    inNextModalWindow(
        [&](QWidget &window) {
            auto &dialog = dynamic_cast<GrpAutoBuild &>(window);
            letRun();
            chooseIn(dialog.groupDatabaseBox(), QStringLiteral("Ancienne.GRP"));
            chooseIn(dialog.articleDatabaseBox(), QStringLiteral("PRIVE.KZB"));
            m_prompts->clear();
            // The refusal must come before anything is written and must not move on to the next
            // task, as the same command is used again below with the other database and has to
            // build C1.
            dialog.command(0).click();
            letRun();
            refused = m_prompts->messageTexts();
            // The right database takes the first task; its lines are named after the list.
            chooseIn(dialog.groupDatabaseBox(), QStringLiteral("Marche.GRP"));
            dialog.writeDesignation().setChecked(true);
            dialog.command(0).click();
            letRun();
            // Two tasks remain after the first, so the dialog is left through its command 3 and
            // the database ends up with C1 alone.
            if (!dialog.isHidden())
                dialog.command(3).click();
        },
        "kz::GrpAutoBuild");
    click("ID_Construireunebasemarché");
    settle();
    EXPECT_EQ(refused, QStringList({msg(3766)}));
    EXPECT_EQ(rows(old, QStringLiteral("SELECT count(*) FROM Groups")), (QList<QStringList>{{"0"}}));
    EXPECT_EQ(rows(groups, QStringLiteral("SELECT GroupReference FROM Groups")), (QList<QStringList>{{"C1"}}));
    const QString lines = QStringLiteral("SELECT LineNumber, DatabaseSource FROM Minute WHERE TaskIndex = '%1' AND LineNumber > 0 "
                                         "ORDER BY LineNumber")
                              .arg(QString::fromLatin1(kCloison));
    // Read from the open estimate, which has not been saved, so that the undo can be checked on
    // the same rows.
    EXPECT_EQ(estimateRows(lines), (QList<QStringList>{{"1", "01 - PRIVE.KZB"}, {"2", "01 - PRIVE.KZB"}}));
    // The names the run wrote into the lines are one step of the undo tool,
    // in the view the run was started from.
    ASSERT_TRUE(toolEnabled("ID_Annuler"));
    // A single undo has to clear the names on both lines.
    click("ID_Annuler");
    EXPECT_EQ(estimateRows(lines), (QList<QStringList>{{"1", ""}, {"2", ""}}));
    // The group itself stays in its database.
    EXPECT_EQ(rows(groups, QStringLiteral("SELECT GroupReference FROM Groups")), (QList<QStringList>{{"C1"}}));
}

} // namespace
} // namespace kz
