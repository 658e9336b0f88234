// A contractor reworks the tree of a colleague's estimate whose tasks carry
// priced minutes: he deletes a task with its lines, copies a task with its
// minute and pastes it under another task and into his own estimate, and
// moves a task by cutting and pasting it. Each time he saves, reopens and
// finds the tree, the totals and the minute lines as he left them, and the
// notes he wrote in the bill's own columns beside the tasks they belong to.

#include "story.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

using namespace kz;

namespace {

constexpr int kTotal = 6;
constexpr int kRootRow = 3;

class TaskClipboardStory : public Story
{
protected:
    // The colleague's estimate: "Gros oeuvre" with "Fondations" (2 lines,
    // 300) and "Murs" (2 lines, 120), then "Toiture" (1 line, 50).
    QString colleaguesEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Chantier.DEV"),
                                          {{"0100000000000000", 0, ""},
                                           {"0101000000000000", 1, "Gros oeuvre"},
                                           {"0101010000000000", 2, "Fondations"},
                                           {"0101020000000000", 3, "Murs"},
                                           {"0102000000000000", 4, "Toiture"}},
                                          "u", true);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        struct Line
        {
            const char *task;
            int line;
            const char *description;
            double quantity, price;
        };
        const Line lines[] = {
            {"0101010000000000", 0, "", 0, 0},           {"0101010000000000", 1, "Terrassement", 10, 20},
            {"0101010000000000", 2, "Béton", 2, 50},     {"0101020000000000", 0, "", 0, 0},
            {"0101020000000000", 1, "Parpaings", 40, 2}, {"0101020000000000", 2, "Mortier", 4, 10},
            {"0102000000000000", 0, "", 0, 0},           {"0102000000000000", 1, "Tuiles", 5, 10},
        };
        for (const Line &l : lines)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                                            "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, "
                                            "FreeField, IndexForWholeMinute, Quantity, PricePerUnit) "
                                            "VALUES (?, ?, ?, 'u', '', '', '', '', '', '', '', 0, ?, ?)"),
                             {QString::fromLatin1(l.task), l.line, QString::fromUtf8(l.description), l.quantity,
                              l.price});
        database.close();
        return path;
    }

    // Opens the colleague's estimate and lets the program price its minutes.
    void openColleaguesEstimate()
    {
        m_prompts->queueFile(colleaguesEstimate());
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << messages();
        click("ID_SommePR");
        ASSERT_DOUBLE_EQ(total({}), 470) << messages();
    }

    double total(const QString &label)
    {
        const int row = label.isEmpty() ? kRootRow : rowOfTask(label);
        return row ? estimate().quotation().number(1, row, kTotal) : -1;
    }

    // The descriptions the minute of `label` shows, from its first line down.
    QStringList minuteLines(const QString &label)
    {
        clickTask(label);
        click("ID_Minutes");
        QStringList texts;
        const sheet::Workbook &book = *grid().workbook();
        const int description = columnHeaded(msg(4441));
        for (int row = grid().activeRow(); book.text(book.currentSheet(), row, 2).size() == 16; ++row)
            texts << book.text(book.currentSheet(), row, description);
        click("ID_Gestionnairedeposte");
        return texts;
    }

    std::string messages() { return m_prompts->messageTexts().join('|').toStdString(); }

    // The minute lines a saved archive holds for the task `label`: description, quantity, price.
    QList<QStringList> savedLines(const QString &archive, const QString &label)
    {
        return archiveRows(archive, QStringLiteral("SELECT Description, Quantity, PricePerUnit FROM Minute "
                                                   "WHERE LineNumber > 0 AND TaskIndex IN (SELECT WPRIndex FROM "
                                                   "WordProc WHERE WPRLabel = '%1') ORDER BY TaskIndex, LineNumber")
                                        .arg(label));
    }

    void saveAndClose()
    {
        click("ID_Save");
        click("ID_Fermerdevis");
    }

    void reopen(const QString &archive)
    {
        m_prompts->queueFile(archive);
        click("ID_Open...");
        ASSERT_GE(openWindows(), 1) << messages();
    }
};

const QList<QStringList> kWallLines{{"Parpaings", "40", "2"}, {"Mortier", "4", "10"}};

} // namespace

TEST_F(TaskClipboardStory, ATaskDeletedWithItsLinesIsGoneFromTheTreeTheTotalsAndTheFile)
{
    startProgram();
    openColleaguesEstimate();
    const QStringList before = treeOutline();

    // Cancelling the question changes nothing.
    clickTask(QStringLiteral("Murs"));
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Cancel);
    click("ID_Détruireposte");
    ASSERT_EQ(m_prompts->calls().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().first().contains(QStringLiteral("Murs"))) << messages();
    EXPECT_EQ(treeOutline(), before);

    m_prompts->queueAnswer(MessageAnswer::Ok);
    click("ID_Détruireposte");
    snapshot("delete-1-murs-deleted");
    const QStringList after{before[0], QStringLiteral("  Gros oeuvre"), QStringLiteral("    Fondations"),
                            QStringLiteral("  Toiture")};
    EXPECT_EQ(treeOutline(), after) << messages();
    EXPECT_EQ(selectedTask(), QStringLiteral("Fondations")) << "the task above the deleted one";
    EXPECT_EQ(rowOfTask(QStringLiteral("Murs")), 0);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Gros oeuvre")), 300);
    EXPECT_DOUBLE_EQ(total({}), 350);

    saveAndClose();
    ASSERT_EQ(openWindows(), 0) << messages();
    const QString archive = dataFile(QStringLiteral("Chantier.DVZ"));
    EXPECT_TRUE(archiveRows(archive, QStringLiteral("SELECT WPRIndex FROM WordProc WHERE WPRLabel = 'Murs'")).isEmpty());
    EXPECT_TRUE(archiveRows(archive, QStringLiteral("SELECT LineNumber FROM Minute WHERE TaskIndex = "
                                                    "'0101020000000000'"))
                    .isEmpty());
    EXPECT_EQ(savedLines(archive, QStringLiteral("Fondations")).size(), 2);

    reopen(archive);
    EXPECT_EQ(treeOutline(), after);
    EXPECT_DOUBLE_EQ(total({}), 350);
}

TEST_F(TaskClipboardStory, ATaskCopiedWithItsMinuteIsPastedUnderAnotherTaskAndIntoAnotherEstimate)
{
    startProgram();
    openColleaguesEstimate();
    clickTask(QStringLiteral("Murs"));
    click("ID_Copierunposteouunebranche");

    // Under "Toiture": it had a minute of its own, which it loses once the user agrees.
    clickTask(QStringLiteral("Toiture"));
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);  // the second button: under this task
    m_prompts->queueAnswer(MessageAnswer::Yes); // its minute goes
    click("ID_Collerunposteouunebranche");
    ASSERT_EQ(m_prompts->calls().size(), 2) << messages();
    snapshot("copy-1-pasted-under-toiture");
    const QStringList here{treeOutline().value(0), QStringLiteral("  Gros oeuvre"), QStringLiteral("    Fondations"),
                           QStringLiteral("    Murs"), QStringLiteral("  Toiture"), QStringLiteral("    Murs")};
    EXPECT_EQ(treeOutline(), here);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Toiture")), 120);
    EXPECT_DOUBLE_EQ(total({}), 540);

    // His own estimate: the wall goes beside its first task.
    const QString own = newEstimate(QStringLiteral("Maison.DVZ"));
    ASSERT_EQ(openWindows(), 2) << messages();
    const QString first = treeOutline().value(1).trimmed();
    clickTask(first);
    m_prompts->queueAnswer(MessageAnswer::Yes); // the first button: after this task
    click("ID_Collerunposteouunebranche");
    snapshot("copy-2-pasted-into-another-estimate");
    EXPECT_EQ(treeOutline().mid(1), QStringList({"  " + first, QStringLiteral("  Murs")})) << messages();
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Murs")), 120);
    EXPECT_DOUBLE_EQ(total({}), 120);
    EXPECT_EQ(minuteLines(QStringLiteral("Murs")), QStringList({"Parpaings", "Mortier"}));
    saveAndClose();
    ASSERT_EQ(openWindows(), 1) << messages();
    EXPECT_EQ(savedLines(own, QStringLiteral("Murs")), kWallLines);
    reopen(own);
    EXPECT_EQ(treeOutline().mid(1), QStringList({"  " + first, QStringLiteral("  Murs")}));
    EXPECT_DOUBLE_EQ(total({}), 120);
    click("ID_Fermerdevis");

    // The colleague's estimate, saved: both walls carry the lines, "Toiture" none of its own.
    ASSERT_EQ(openWindows(), 1);
    saveAndClose();
    ASSERT_EQ(openWindows(), 0) << messages();
    const QString archive = dataFile(QStringLiteral("Chantier.DVZ"));
    EXPECT_EQ(savedLines(archive, QStringLiteral("Murs")), kWallLines + kWallLines);
    EXPECT_TRUE(savedLines(archive, QStringLiteral("Toiture")).isEmpty());
    reopen(archive);
    EXPECT_EQ(treeOutline(), here);
    EXPECT_DOUBLE_EQ(total({}), 540);
}

TEST_F(TaskClipboardStory, ACutTaskMovesWithItsLines)
{
    startProgram();
    openColleaguesEstimate();
    clickTask(QStringLiteral("Fondations"));
    click("ID_Couperunposteouunebranche");
    const QString root = treeOutline().value(0);
    EXPECT_EQ(treeOutline(), QStringList({root, QStringLiteral("  Gros oeuvre"), QStringLiteral("    Murs"),
                                          QStringLiteral("  Toiture")}))
        << messages();
    EXPECT_DOUBLE_EQ(total({}), 170);

    clickTask(QStringLiteral("Toiture"));
    m_prompts->queueAnswer(MessageAnswer::Yes); // after this task
    click("ID_Collerunposteouunebranche");
    snapshot("cut-1-fondations-moved");
    const QStringList moved{root, QStringLiteral("  Gros oeuvre"), QStringLiteral("    Murs"),
                            QStringLiteral("  Toiture"), QStringLiteral("  Fondations")};
    EXPECT_EQ(treeOutline(), moved) << messages();
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Fondations")), 300);
    EXPECT_DOUBLE_EQ(total({}), 470);

    saveAndClose();
    ASSERT_EQ(openWindows(), 0) << messages();
    const QString archive = dataFile(QStringLiteral("Chantier.DVZ"));
    EXPECT_EQ(savedLines(archive, QStringLiteral("Fondations")),
              (QList<QStringList>{{"Terrassement", "10", "20"}, {"Béton", "2", "50"}}));
    EXPECT_EQ(archiveRows(archive, QStringLiteral("SELECT WPRIndex FROM WordProc WHERE WPRLabel = 'Fondations'")),
              QList<QStringList>{{"0103000000000000"}});
    reopen(archive);
    EXPECT_EQ(treeOutline(), moved);
    EXPECT_DOUBLE_EQ(total({}), 470);
}

TEST_F(TaskClipboardStory, ATaskPastedBetweenOthersKeepsItsPlaceInTheSavedFile)
{
    startProgram();
    openColleaguesEstimate();
    clickTask(QStringLiteral("Toiture"));
    click("ID_Copierunposteouunebranche");
    clickTask(QStringLiteral("Fondations"));
    m_prompts->queueAnswer(MessageAnswer::Yes); // after this task
    click("ID_Collerunposteouunebranche");
    const QString root = treeOutline().value(0);
    const QStringList pasted{root, QStringLiteral("  Gros oeuvre"), QStringLiteral("    Fondations"),
                             QStringLiteral("    Toiture"), QStringLiteral("    Murs"), QStringLiteral("  Toiture")};
    EXPECT_EQ(treeOutline(), pasted) << messages();
    EXPECT_DOUBLE_EQ(total({}), 520);
    snapshot("paste-between-others");

    // Saved at once: the file numbers the tasks in the order the tree shows them.
    saveAndClose();
    ASSERT_EQ(openWindows(), 0) << messages();
    const QString archive = dataFile(QStringLiteral("Chantier.DVZ"));
    EXPECT_EQ(archiveRows(archive, QStringLiteral("SELECT WPRLabel, WPRPosOnScreen FROM WordProc "
                                                  "WHERE WPRPosOnScreen < 20000 ORDER BY WPRPosOnScreen")),
              (QList<QStringList>{{"", "0"},
                                  {"Gros oeuvre", "1"},
                                  {"Fondations", "2"},
                                  {"Toiture", "3"},
                                  {"Murs", "4"},
                                  {"Toiture", "5"}}));
    reopen(archive);
    EXPECT_EQ(treeOutline(), pasted);
    EXPECT_DOUBLE_EQ(total({}), 520);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Murs")), 120);
    snapshot("paste-between-others-reopened");
}

TEST_F(TaskClipboardStory, WhatTheUserWroteInTheBillsOwnColumnsStaysBesideItsTasks)
{
    startProgram();
    openColleaguesEstimate();
    click("ID_Bordereau");
    // The bill row of a task: the tree sheet keeps it beside the task.
    const auto billRow = [this](const char *label) {
        return int(estimate().quotation().number(1, rowOfTask(QString::fromUtf8(label)), 13));
    };
    constexpr int kOwnColumn = 27;
    typeInto(billRow("Fondations"), kOwnColumn, QStringLiteral("12"));
    typeInto(billRow("Toiture"), kOwnColumn, QStringLiteral("42"));
    clickCell(billRow("Toiture"), kOwnColumn);
    click("ID_Bold");
    typeInto(billRow("Toiture"), kOwnColumn + 1, QStringLiteral("a revoir"));
    typeInto(billRow("Toiture") + 1, kOwnColumn + 1, QStringLiteral("avec le couvreur"));
    ASSERT_EQ(shown(billRow("Toiture"), kOwnColumn), QStringLiteral("42")) << messages();
    // The notes beside their tasks, and no other cell written in those columns.
    const auto expectNotes = [&](const char *when, int notes = 4) {
        SCOPED_TRACE(when);
        EXPECT_EQ(shown(billRow("Fondations"), kOwnColumn), QStringLiteral("12"));
        if (notes == 4) {
            EXPECT_EQ(shown(billRow("Toiture"), kOwnColumn), QStringLiteral("42"));
            EXPECT_TRUE(grid().workbook()->format(2, billRow("Toiture"), kOwnColumn).bold);
            EXPECT_EQ(shown(billRow("Toiture"), kOwnColumn + 1), QStringLiteral("a revoir"));
            EXPECT_EQ(shown(billRow("Toiture") + 1, kOwnColumn + 1), QStringLiteral("avec le couvreur"));
        }
        int written = 0;
        for (int row = 3; row <= 40; ++row)
            written += !shown(row, kOwnColumn).isEmpty() + !shown(row, kOwnColumn + 1).isEmpty();
        EXPECT_EQ(written, notes) << "nothing left behind on the rows the tasks left";
    };

    // "Murs" goes: the rows below it move up, the notes with their tasks.
    clickTask(QStringLiteral("Murs"));
    m_prompts->queueAnswer(MessageAnswer::Ok);
    click("ID_Détruireposte");
    ASSERT_EQ(rowOfTask(QStringLiteral("Murs")), 0) << messages();
    snapshot("notes-1-murs-deleted");
    expectNotes("after the deletion");

    // "Toiture" cut and pasted after "Fondations" takes its notes along.
    clickTask(QStringLiteral("Toiture"));
    click("ID_Couperunposteouunebranche");
    ASSERT_EQ(rowOfTask(QStringLiteral("Toiture")), 0) << messages();
    expectNotes("while it is cut", 1);
    clickTask(QStringLiteral("Fondations"));
    m_prompts->queueAnswer(MessageAnswer::Yes); // after this task
    click("ID_Collerunposteouunebranche");
    const QStringList moved{treeOutline().value(0), QStringLiteral("  Gros oeuvre"), QStringLiteral("    Fondations"),
                            QStringLiteral("    Toiture")};
    ASSERT_EQ(treeOutline(), moved) << messages();
    snapshot("notes-2-toiture-moved");
    expectNotes("after the move");

    // Taking the forced prices out of the bill rebuilds the window.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Danslebordereau");
    expectNotes("after the forced prices went");

    saveAndClose();
    ASSERT_EQ(openWindows(), 0) << messages();
    reopen(dataFile(QStringLiteral("Chantier.DVZ")));
    click("ID_Bordereau");
    snapshot("notes-3-reopened");
    expectNotes("reopened");
}

// In his own new estimate he details a partition under "A", copies the
// branch and pastes it after itself for the second floor: the copied tasks
// take his typing (a quantity, a description) as the first ones do, before
// and after the estimate is saved and reopened.
TEST_F(TaskClipboardStory, APastedBranchTakesTypingInItsTasks)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Etages.DVZ"));
    ASSERT_EQ(openWindows(), 1) << messages();
    const QString first = treeOutline().value(1).trimmed();
    clickTask(first);
    click("ID_Nouveausous-poste");
    const QString sub = selectedTask();
    const int subRow = rowOfTask(sub);
    ASSERT_GT(subRow, 0) << treeOutline().join('|').toStdString();
    typeInto(subRow, TreeColumn::Description, QString::fromUtf8("Cloison en plaques de plâtre"));
    typeInto(subRow, TreeColumn::Quantity, QStringLiteral("20"));
    typeInto(subRow, TreeColumn::UnitPrice, QStringLiteral("30"));
    EXPECT_DOUBLE_EQ(total(sub), 600);

    clickTask(first);
    click("ID_Copierunposteouunebranche");
    clickTask(first);
    m_prompts->queueAnswer(MessageAnswer::Yes); // the first button: after this task
    click("ID_Collerunposteouunebranche");
    ASSERT_EQ(treeOutline().size(), 5) << treeOutline().join('|').toStdString();
    // The copy follows the branch: its sub-task on the last row.
    const int copyRow = subRow + 2;
    ASSERT_EQ(estimate().quotation().text(1, copyRow, TreeColumn::Description),
              QString::fromUtf8("Cloison en plaques de plâtre"));
    m_prompts->clear();
    typeInto(copyRow, TreeColumn::Quantity, QStringLiteral("5"));
    typeInto(copyRow, TreeColumn::Description, QStringLiteral("Doublage des murs"));
    EXPECT_DOUBLE_EQ(estimate().quotation().number(1, copyRow, TreeColumn::Quantity), 5);
    EXPECT_DOUBLE_EQ(estimate().quotation().number(1, copyRow, kTotal), 150);
    EXPECT_EQ(estimate().quotation().text(1, copyRow, TreeColumn::Description), QStringLiteral("Doublage des murs"));
    EXPECT_DOUBLE_EQ(total({}), 750);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << messages();
    snapshot("copy-3-pasted-branch-typed");

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    EXPECT_DOUBLE_EQ(estimate().quotation().number(1, copyRow, TreeColumn::Quantity), 5);
    EXPECT_EQ(estimate().quotation().text(1, copyRow, TreeColumn::Description), QStringLiteral("Doublage des murs"));
    typeInto(copyRow, TreeColumn::Quantity, QStringLiteral("6"));
    EXPECT_DOUBLE_EQ(estimate().quotation().number(1, copyRow, kTotal), 180) << "the reopened copy still takes typing";
    EXPECT_DOUBLE_EQ(total({}), 780);
}
