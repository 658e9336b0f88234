// A contractor reworks the tree of an estimate: he copies "A.1.2" with its
// minute beside "B.1" under "Second oeuvre", where it still reads A.1.2 until
// he relabels the tree; he moves "B.1" by cutting and pasting it back; he
// makes a task an option, whose bill rows go below the bill's totals, and
// prices another by its total; he runs the check of the bill; he copies a
// price onto another task, links two tasks by pointing and sees the red
// marks; he deletes the pasted task and sees the totals at once, and adds a
// free row to the bill. Saved, closed and reopened, the
// labels, options, minutes and totals are as he left them.

#include "story.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/drawn_objects.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QPushButton>
#include <QTest>
#include <sqlite3.h>

using namespace kz;

namespace {

class TaskTreeCommandsStory : public Story
{
protected:
    // "A" (A.1 with A.1.1 and A.1.2), "B" (B.1), "C".
    QString contractorsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Chantier.DEV"),
                                          {{"0100000000000000", 0, ""},
                                           {"0101000000000000", 1, "A"},
                                           {"0101010000000000", 2, "A.1"},
                                           {"0101010100000000", 3, "A.1.1"},
                                           {"0101010200000000", 4, "A.1.2"},
                                           {"0102000000000000", 5, "B"},
                                           {"0102010000000000", 6, "B.1"},
                                           {"0103000000000000", 7, "C"}},
                                          "u", true);
        addMinuteLines(path, {{"0101010100000000", 0, "", "", 0, 0},
                              {"0101010100000000", 1, "Terrassement", "T1", 10, 20},
                              {"0101010200000000", 0, "", "", 0, 0},
                              {"0101010200000000", 1, "Semelles", "S1", 2, 50},
                              {"0101010200000000", 2, "Armatures", "S2", 5, 4},
                              {"0102010000000000", 0, "", "", 0, 0},
                              {"0102010000000000", 1, "Enduit", "E1", 30, 3},
                              {"0103000000000000", 0, "", "", 0, 0},
                              {"0103000000000000", 1, "Nettoyage", "N1", 1, 40}});
        return path;
    }

    double total(const QString &label)
    {
        const int row = label.isEmpty() ? kFirstTaskRow : rowOfTask(label);
        return row ? estimate().quotation().number(kTreeSheet, row, TreeColumn::TotalPrice) : -1;
    }
    std::string messages() { return m_prompts->messageTexts().join('|').toStdString(); }
    // The labels the bill shows, in its order, with "=" for its grand total row.
    QStringList billOutline(sheet::Workbook &book)
    {
        QStringList labels;
        const int total = int(book.number(kBillSheet, 1, kBillTotalRowCell));
        for (int row = kFirstTaskRow; row <= int(book.number(kBillSheet, 1, kBillLastRowCell)); ++row) {
            if (row == total)
                labels << QStringLiteral("=");
            else if (!book.text(kBillSheet, row, BillColumn::Code).trimmed().isEmpty() && !shown(row, 1).isEmpty())
                labels << shown(row, 1);
        }
        return labels;
    }

    QList<QStringList> saved(const QString &sql) { return archiveRows(dataFile(QStringLiteral("Chantier.DVZ")), sql); }
};

TEST_F(TaskTreeCommandsStory, ARelabelledTreeWithAnOptionAndATotalPricedTaskKeepsItsTotals)
{
    startProgram();
    m_prompts->queueFile(contractorsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messages();
    click("ID_SommePR");
    // 200 + 120 + 90 + 40
    ASSERT_DOUBLE_EQ(total({}), 450) << messages();

    // "A.1.2" copied with its minute, pasted beside "B.1": it still reads A.1.2.
    clickTask(QStringLiteral("A.1.2"));
    click("ID_Copierunposteouunebranche");
    clickTask(QStringLiteral("B.1"));
    m_prompts->queueAnswer(MessageAnswer::Yes); // beside this task
    click("ID_Collerunposteouunebranche");
    const QStringList pasted{treeOutline().value(0), "  A", "    A.1", "      A.1.1", "      A.1.2", "  B", "    B.1",
                             "    A.1.2", "  C"};
    ASSERT_EQ(treeOutline(), pasted) << messages();
    EXPECT_DOUBLE_EQ(total({}), 570);
    snapshot("tree-1-pasted");

    // The relabelling, refused then accepted: the labels follow the tree.
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_RenumAllTasks");
    EXPECT_EQ(treeOutline(), pasted);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_RenumAllTasks");
    const QStringList relabelled{treeOutline().value(0), "  A", "    A.1", "      A.1.1", "      A.1.2", "  B",
                                 "    B.1", "    B.2", "  C"};
    ASSERT_EQ(treeOutline(), relabelled) << messages();
    EXPECT_DOUBLE_EQ(total(QStringLiteral("B.2")), 120);
    EXPECT_DOUBLE_EQ(total({}), 570);
    snapshot("tree-2-relabelled");

    // "B.1" cut and pasted back first under "B": minute and totals whole.
    clickTask(QStringLiteral("B.1"));
    click("ID_Couperunposteouunebranche");
    EXPECT_DOUBLE_EQ(total({}), 480) << messages();
    clickTask(QStringLiteral("B"));
    m_prompts->queueAnswer(MessageAnswer::No); // under this task
    click("ID_Collerunposteouunebranche");
    ASSERT_EQ(treeOutline(), relabelled) << messages();
    EXPECT_DOUBLE_EQ(total(QStringLiteral("B.1")), 90);
    EXPECT_DOUBLE_EQ(total({}), 570);

    // "C" becomes an option: its rows go below the bill's totals, its
    // quantity to 0, and the total leaves it out once calculated.
    clickTask(QStringLiteral("C"));
    click("ID_Variante");
    EXPECT_TRUE(toolPressed("ID_Variante")) << messages();
    sheet::Workbook &book = estimate().quotation();
    const int cRow = rowOfTask(QStringLiteral("C"));
    EXPECT_GT(book.number(kTreeSheet, cRow, TreeColumn::FirstBillRow), book.number(kBillSheet, 1, kBillTotalRowCell))
        << "below the grand total";
    EXPECT_EQ(book.number(kTreeSheet, cRow, TreeColumn::Quantity), 0);
    click("ID_SommePR");
    EXPECT_DOUBLE_EQ(total({}), 530);
    snapshot("tree-3-option");

    // "A.1.1" priced by its total: the number stays, its meaning changes.
    clickTask(QStringLiteral("A.1.1"));
    click("ID_Total_Unite");
    EXPECT_TRUE(toolPressed("ID_Total_Unite")) << messages();
    const int a11 = rowOfTask(QStringLiteral("A.1.1"));
    EXPECT_EQ(book.number(kTreeSheet, a11, TreeColumn::ByTotal), -1);
    // A task with sub-tasks is always priced per unit.
    clickTask(QStringLiteral("A.1"));
    m_prompts->clear();
    click("ID_Total_Unite");
    EXPECT_EQ(m_prompts->messageTexts().value(0), msg(6547));
    EXPECT_FALSE(toolPressed("ID_Total_Unite"));

    // The check of the bill (the checks chosen when the program starts): the
    // first task after the cursor without a description is shown.
    clickTask(QStringLiteral("A"));
    m_prompts->clear();
    inNextModalWindow([](QWidget &dialog) {
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            if (button->text() == msg(380)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
    });
    click("ID_Rechercherdesanomalies");
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
    EXPECT_EQ(m_prompts->messageTexts().value(0), msg(7392)) << messages(); // no description
    EXPECT_EQ(grid().activeRow(), rowOfTask(QStringLiteral("A.1.1")));

    // A.1.1's unit price copied onto B.2, as if typed there: B.2 is forced at 200.
    clickTask(QStringLiteral("A.1.1"));
    clickCell(rowOfTask(QStringLiteral("A.1.1")), TreeColumn::UnitPrice);
    click("ID_Copy");
    clickCell(rowOfTask(QStringLiteral("B.2")), TreeColumn::UnitPrice);
    m_prompts->clear();
    click("ID_Paste");
    ASSERT_TRUE(waitForWindow()); // the deferred roll-up
    EXPECT_EQ(shown(rowOfTask(QStringLiteral("B.2")), TreeColumn::UnitPrice), QStringLiteral("200,00")) << messages();
    EXPECT_DOUBLE_EQ(total(QStringLiteral("B.2")), 200) << messages();
    EXPECT_DOUBLE_EQ(total({}), 610);

    // A.1.2 linked by pointing to B.1: A.1.2, above, keeps B.1's minute and
    // leads; the red marks join them.
    clickTask(QStringLiteral("A.1.2"));
    click("ID_LinkThisTask");
    m_prompts->queueAnswer(MessageAnswer::Ok); // A.1.2's own minute goes
    clickCell(rowOfTask(QStringLiteral("B.1")), 1);
    const int group = int(book.number(kTreeSheet, rowOfTask(QStringLiteral("A.1.2")), TreeColumn::LinkGroup));
    EXPECT_GT(group, 0) << messages();
    EXPECT_EQ(int(book.number(kTreeSheet, rowOfTask(QStringLiteral("B.1")), TreeColumn::LinkGroup)), group);
    // The marks come once the cursor has rested on the group for half a
    // second, even when the window reports its cell once more meanwhile.
    ASSERT_TRUE(waitForWindow());
    const std::vector<sheet::DrawnObject> marks = book.objects(kTreeSheet);
    ASSERT_FALSE(marks.empty()) << "red link marks";
    EXPECT_EQ(marks.front().color, qRgb(255, 0, 0));
    snapshot("tree-4-linked");
    // The marks follow the cursor: a task outside the group erases them, a
    // member of the group brings them back.
    clickCell(rowOfTask(QStringLiteral("A.1.1")), 1);
    EXPECT_TRUE(book.objects(kTreeSheet).empty()) << "no marks beside a task outside the group";
    clickCell(rowOfTask(QStringLiteral("A.1.2")), 1);
    ASSERT_TRUE(waitForWindow());
    EXPECT_FALSE(book.objects(kTreeSheet).empty()) << "the group's marks again";
    click("ID_SommePR");
    EXPECT_DOUBLE_EQ(total(QStringLiteral("A.1.2")), 90);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("B.1")), 90);
    EXPECT_DOUBLE_EQ(total({}), 580);

    // The pasted task goes: the totals follow at once.
    clickTask(QStringLiteral("B.2"));
    m_prompts->queueAnswer(MessageAnswer::Ok);
    click("ID_Détruireposte");
    EXPECT_EQ(rowOfTask(QStringLiteral("B.2")), 0) << messages();
    EXPECT_DOUBLE_EQ(total(QStringLiteral("B")), 90);
    EXPECT_DOUBLE_EQ(total({}), 380);

    // A free row for a remark above B.1 in the bill.
    click("ID_Bordereau");
    const int b1 = int(book.number(kTreeSheet, rowOfTask(QStringLiteral("B.1")), TreeColumn::FirstBillRow));
    clickCell(b1, 2);
    click("ID_Insérer");
    EXPECT_EQ(int(book.number(kTreeSheet, rowOfTask(QStringLiteral("B.1")), TreeColumn::FirstBillRow)), b1 + 1)
        << messages();
    EXPECT_TRUE(book.text(kBillSheet, b1 - 1, BillColumn::Code).isEmpty());
    snapshot("tree-5-free-row");
    click("ID_Gestionnairedeposte");

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << messages();
    EXPECT_EQ(saved(QStringLiteral("SELECT WPRLabel, WPRIsAnOption FROM WordProc WHERE WPRLabel IN ('B.1', 'C') "
                                   "ORDER BY WPRLabel")),
              (QList<QStringList>{{"B.1", "0"}, {"C", "1"}}));
    // The group's lines stand in its leader's minute.
    EXPECT_EQ(saved(QStringLiteral("SELECT Description FROM Minute WHERE LineNumber > 0 AND TaskIndex IN (SELECT "
                                   "WPRIndex FROM WordProc WHERE WPRLabel = 'A.1.2')")),
              (QList<QStringList>{{"Enduit"}}));
    m_prompts->queueFile(dataFile(QStringLiteral("Chantier.DVZ")));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messages();
    EXPECT_EQ(treeOutline(), (QStringList{treeOutline().value(0), "  A", "    A.1", "      A.1.1", "      A.1.2", "  B",
                                          "    B.1", "  C"}));
    click("ID_SommePR");
    EXPECT_DOUBLE_EQ(total({}), 380);
    EXPECT_GT(estimate().quotation().number(kTreeSheet, rowOfTask(QStringLiteral("B.1")), TreeColumn::LinkGroup), 0)
        << "the link survives";
    clickTask(QStringLiteral("C"));
    EXPECT_TRUE(toolPressed("ID_Variante"));
    clickTask(QStringLiteral("A.1.1"));
    EXPECT_TRUE(toolPressed("ID_Total_Unite"));
}

// On the bill, the contractor makes "A.1.2" an option: its rows go below the
// bill's total at once, the total leaves it out at once, and the cursor
// follows the task. He makes it a normal task again: its rows come back
// after "A.1.1". He makes the branch "B" an option, heading, sub-task and
// subtotal together; "B.1" inside it cannot change. Saved, closed and
// reopened, the bill reads as he left it.
TEST_F(TaskTreeCommandsStory, AnOptionsBillRowsMoveBelowTheTotalAndBack)
{
    startProgram();
    m_prompts->queueFile(contractorsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messages();
    click("ID_SommePR");
    ASSERT_DOUBLE_EQ(total({}), 450) << messages();
    click("ID_Bordereau");
    sheet::Workbook &book = estimate().quotation();
    // The root's row shows no label (it has none), so the first label is "A".
    const QStringList ordinary{"A", "A.1", "A.1.1", "A.1.2", "B", "B.1", "C", "="};
    ASSERT_EQ(billOutline(book), ordinary);
    const auto billRowOf = [&](const QString &label) {
        return int(book.number(kTreeSheet, rowOfTask(label), TreeColumn::FirstBillRow));
    };

    clickCell(billRowOf(QStringLiteral("A.1.2")), 2);
    click("ID_Variante");
    EXPECT_TRUE(toolPressed("ID_Variante")) << messages();
    EXPECT_EQ(billOutline(book), (QStringList{"A", "A.1", "A.1.1", "B", "B.1", "C", "=", "A.1.2"}));
    EXPECT_DOUBLE_EQ(total({}), 330) << "the option is left out at once";
    EXPECT_EQ(grid().activeRow(), billRowOf(QStringLiteral("A.1.2")));
    snapshot("option-1-below-the-total");

    click("ID_Variante");
    EXPECT_FALSE(toolPressed("ID_Variante")) << messages();
    EXPECT_EQ(billOutline(book), ordinary);
    EXPECT_DOUBLE_EQ(total({}), 450);
    EXPECT_EQ(grid().activeRow(), billRowOf(QStringLiteral("A.1.2")));

    // A branch: its heading, its sub-tasks and its subtotal go together.
    clickCell(billRowOf(QStringLiteral("B")), 2);
    click("ID_Variante");
    EXPECT_TRUE(toolPressed("ID_Variante")) << messages();
    const QStringList branch{"A", "A.1", "A.1.1", "A.1.2", "C", "=", "B", "B.1"};
    EXPECT_EQ(billOutline(book), branch);
    EXPECT_DOUBLE_EQ(total({}), 360);
    m_prompts->clear();
    clickCell(billRowOf(QStringLiteral("B.1")), 2);
    click("ID_Variante");
    EXPECT_EQ(m_prompts->messageTexts().value(0), msg(3145)) << "a task inside an option";
    EXPECT_EQ(billOutline(book), branch);
    snapshot("option-2-branch");

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << messages();
    EXPECT_EQ(saved(QStringLiteral("SELECT WPRLabel, WPRIsAnOption, WPRQuantity FROM WordProc WHERE WPRLabel "
                                   "IN ('A.1.2', 'B', 'B.1') ORDER BY WPRLabel")),
              (QList<QStringList>{{"A.1.2", "0", "1"}, {"B", "1", "0"}, {"B.1", "3", "1"}}));
    m_prompts->queueFile(dataFile(QStringLiteral("Chantier.DVZ")));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messages();
    click("ID_Bordereau");
    EXPECT_EQ(billOutline(estimate().quotation()), branch);
    click("ID_SommePR");
    EXPECT_DOUBLE_EQ(total({}), 360);
}

} // namespace

namespace {

// In the minute of "A.1.2" the contractor copies the unit price of
// "Semelles" onto "Armatures" as if he typed it, then makes "Armatures" the
// task's first bill line: it takes the task's text and unit as the tree
// sheet shows them, and the quantity 1. Saved, closed and reopened, the
// lines and the task's total are as he left them.
TEST_F(TaskTreeCommandsStory, AMinuteCellIsCopiedOntoAnotherLineAndALineTakesItsTasksText)
{
    startProgram();
    m_prompts->queueFile(contractorsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messages();
    // The task's text, typed in the task manager.
    clickTask(QStringLiteral("A.1.2"));
    typeInto(rowOfTask(QStringLiteral("A.1.2")), TreeColumn::Description, QStringLiteral("Semelles filantes 40x20"));
    const QString taskText = QStringLiteral("Semelles filantes 40x20");
    ASSERT_EQ(shown(rowOfTask(QStringLiteral("A.1.2")), TreeColumn::Description), taskText) << messages();
    clickTask(QStringLiteral("A.1.2"));
    click("ID_Minutes");
    const int price = columnHeaded(msg(5487)), description = columnHeaded(msg(4441));
    ASSERT_GT(price, 0);
    const int semelles = minuteRowShowing(QStringLiteral("Semelles"));
    const int armatures = minuteRowShowing(QStringLiteral("Armatures"));
    ASSERT_GT(semelles, 0);
    ASSERT_GT(armatures, 0);

    // Two cells selected: one value only is copied.
    clickCell(semelles, price);
    clickCell(armatures, price, true);
    m_prompts->clear();
    click("ID_CopyCell");
    EXPECT_EQ(m_prompts->messageTexts().value(0), msg(6595));
    clickCell(semelles, price);
    click("ID_CopyCell");
    clickCell(armatures, price);
    click("ID_PasteCell");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(shown(armatures, price), shown(semelles, price)) << messages();
    snapshot("minute-1-cell-pasted");

    // "Armatures" becomes the task's own line: its text, its unit, quantity 1.
    clickCell(armatures, description);
    click("ID_Premierelignedubordereau");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Armatures")), 0) << messages();
    EXPECT_EQ(shown(armatures, description), taskText) << messages();
    snapshot("minute-2-line-from-bill");

    click("ID_Gestionnairedeposte");
    click("ID_SommePR");
    // 2 x 50 + 1 x 50
    EXPECT_DOUBLE_EQ(total(QStringLiteral("A.1.2")), 150) << messages();
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << messages();
    EXPECT_EQ(saved(QStringLiteral("SELECT Description, Unit, Quantity, PricePerUnit FROM Minute WHERE LineNumber > 0 "
                                   "AND TaskIndex = '0101010200000000' ORDER BY LineNumber")),
              (QList<QStringList>{{"Semelles", saved(QStringLiteral("SELECT Unit FROM Minute WHERE Description = "
                                                                     "'Semelles'")).value(0).value(0), "2", "50"},
                                  {taskText, "u", "1", "50"}}));
    m_prompts->queueFile(dataFile(QStringLiteral("Chantier.DVZ")));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messages();
    click("ID_SommePR");
    EXPECT_DOUBLE_EQ(total(QStringLiteral("A.1.2")), 150);
}

} // namespace

// The contractor links his two identical walls automatically. The first
// run meets a database error half-way (the estimate's file refuses the
// second wall's emptied minute): he is told once, the tree shows no link and
// the file holds none, the second wall keeps its minute. Once the file
// accepts it, the run links the walls, as saving and reopening show.
TEST_F(TaskTreeCommandsStory, AnAutomaticLinkRunFailingHalfWayLeavesTheTreeAndTheFileAsTheyWere)
{
    startProgram();
    const QString path = estimateFile(QStringLiteral("Murs.DEV"),
                                      {{"0100000000000000", 0, ""},
                                       {"0101000000000000", 1, "A"},
                                       {"0102000000000000", 2, "B"},
                                       {"0103000000000000", 3, "C"}},
                                      "m2", true);
    addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                          {"0101000000000000", 1, "Parpaing", "P20", 10, 2},
                          {"0102000000000000", 0, "", "", 0, 0},
                          {"0102000000000000", 1, "Brique", "B10", 8, 3},
                          {"0103000000000000", 0, "", "", 0, 0},
                          {"0103000000000000", 1, "Enduit", "E1", 30, 3}});
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messages();
    sheet::Workbook &book = estimate().quotation();
    // The designations typed on the tree: the two walls alike.
    const struct
    {
        const char *task, *designation;
    } designations[] = {{"A", "Murs"}, {"B", "Murs"}, {"C", "Enduit"}};
    for (const auto &d : designations) {
        typeInto(rowOfTask(QString::fromUtf8(d.task)), TreeColumn::Description, QString::fromUtf8(d.designation));
        EXPECT_EQ(shown(rowOfTask(QString::fromUtf8(d.task)), TreeColumn::Description), QString::fromUtf8(d.designation));
    }
    // The link column of the window open now.
    const auto groups = [this] {
        QStringList shownGroups;
        for (const char *task : {"A", "B", "C"})
            shownGroups << QString::number(int(estimate().quotation().number(
                kTreeSheet, rowOfTask(QString::fromUtf8(task)), TreeColumn::LinkGroup)));
        return shownGroups;
    };
    const auto onWorkingFile = [this](const char *sql) {
        sqlite3 *file = nullptr;
        ASSERT_EQ(sqlite3_open(estimate().WPRObject().path().toUtf8().constData(), &file), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(file, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(file);
        sqlite3_close(file);
    };
    // The run through its dialog: the question answered Yes, then, the
    // dialog still open after a refusal, closed.
    const auto runAutoLinks = [this] {
        inNextModalWindow(
            [this](QWidget &dialog) {
                m_prompts->queueAnswer(MessageAnswer::Yes);
                for (QPushButton *button : dialog.findChildren<QPushButton *>())
                    if (button->text() == msg(201)) {
                        button->click();
                        break;
                    }
                if (dialog.isVisible())
                    for (QPushButton *button : dialog.findChildren<QPushButton *>())
                        if (button->text() == msg(143))
                            button->click();
            },
            "kz::AutoLinks");
        click("ID_CreateAutoLinks");
    };

    const QString header = book.text(kTreeSheet, 1, TreeColumn::LinkGroup);
    const QStringList before = groups();
    EXPECT_EQ(before, (QStringList{"0", "0", "0"}));
    onWorkingFile("CREATE TRIGGER refused_minute AFTER INSERT ON Minute "
                  "WHEN hex(NEW.TaskIndex) = hex('0102000000000000') "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    m_prompts->clear();
    runAutoLinks();
    ASSERT_EQ(m_prompts->messageTexts().size(), 2) << messages(); // the question, then the refusal
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(9901))) << messages();
    EXPECT_EQ(groups(), before) << "no link shown";
    EXPECT_EQ(book.text(kTreeSheet, 1, TreeColumn::LinkGroup), header);
    onWorkingFile("DROP TRIGGER refused_minute");
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << messages();
    const QString archive = dataFile(QStringLiteral("Murs.DVZ"));
    EXPECT_EQ(archiveRows(archive, QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRBordText02 = 'LINKED'")),
              (QList<QStringList>{{"0"}}));
    EXPECT_EQ(archiveRows(archive, QStringLiteral("SELECT Description FROM Minute WHERE LineNumber = 1 AND "
                                                  "TaskIndex = '0102000000000000'")),
              (QList<QStringList>{{"Brique"}}));

    m_prompts->queueFile(archive);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messages();
    m_prompts->clear();
    runAutoLinks();
    EXPECT_EQ(m_prompts->messageTexts().size(), 1) << messages(); // the question only
    EXPECT_EQ(groups(), (QStringList{"1", "1", "0"}));
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << messages();
    EXPECT_EQ(archiveRows(archive, QStringLiteral("SELECT WPRIndex FROM WordProc WHERE WPRBordText02 = 'LINKED' "
                                                  "ORDER BY WPRIndex")),
              (QList<QStringList>{{"0101000000000000"}, {"0102000000000000"}}));
}

// The contractor prices a task with a forced price by its total instead;
// the estimate's file refuses the change half-way (once the forced price
// has moved, the pricing kind is refused). He is told once, and the task
// stays priced per unit with its forced price, in the window and in the
// saved file.
TEST_F(TaskTreeCommandsStory, APricingKindRefusedHalfWayLeavesTheForcedPriceWithItsKind)
{
    startProgram();
    const QString path = contractorsEstimate();
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE WordProc SET WPRForcedPricePerUnit = 95, WPRForcedMode = -1 "
                                        "WHERE WPRLabel = 'B.1'"));
        database.close();
    }
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messages();
    {
        sqlite3 *file = nullptr;
        ASSERT_EQ(sqlite3_open(estimate().WPRObject().path().toUtf8().constData(), &file), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(file,
                               "CREATE TRIGGER refused_kind BEFORE UPDATE OF WPRByTotal ON WordProc "
                               "WHEN OLD.WPRByTotal <> 0 AND hex(OLD.WPRLabel) = hex('B.1') "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(file);
        sqlite3_close(file);
    }
    sheet::Workbook &book = estimate().quotation();
    clickTask(QStringLiteral("B.1"));
    m_prompts->clear();
    click("ID_Total_Unite");
    ASSERT_EQ(m_prompts->messageTexts().size(), 1) << messages();
    EXPECT_TRUE(m_prompts->messageTexts().first().startsWith(msg(9901))) << messages();
    EXPECT_FALSE(toolPressed("ID_Total_Unite"));
    EXPECT_EQ(book.number(kTreeSheet, rowOfTask(QStringLiteral("B.1")), TreeColumn::ByTotal), 0);
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << messages();
    EXPECT_EQ(saved(QStringLiteral("SELECT WPRByTotal, WPRForcedPricePerUnit FROM WordProc WHERE WPRLabel = 'B.1'")),
              (QList<QStringList>{{"0", "95"}}));
}
