// A contractor doubles the price of the bulky lines of his walls with one
// request: in the walls' minute he opens the automatic modifications, which
// name the open task as their target, composes "IF quantity > 50 THEN unit
// price = unit price * 2" from the lists and the keyboard, runs it and reads
// the counters. He then chooses the whole estimate as the target in the task
// picker and empties every mortar line, tries a third request and takes it
// back with the undo, saves, reopens and finds his changes.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/modification_dialog.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/article_databases.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace kz;

namespace {

class MinuteModificationStory : public Story
{
protected:
    QString contractorsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Atelier.DEV"),
                                          {{"0100000000000000", 0, ""},
                                           {"0101000000000000", 1, "Fondations"},
                                           {"0102000000000000", 2, "Murs"}},
                                          "m2", true);
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Parpaing de 20", "", 10, 2},
                              {"0101000000000000", 2, "Mortier bâtard", "", 1, 30},
                              {"0102000000000000", 0, "", "", 0, 0},
                              {"0102000000000000", 1, "Bloc béton 20", "", 100, 1.5},
                              {"0102000000000000", 2, "Enduit", "", 5, 8},
                              {"0102000000000000", 3, "Mortier colle", "", 2, 12}});
        return path;
    }

    int column(int caption) { return columnHeaded(msg(caption)); }
    QString priceShown(const QString &description) { return shown(minuteRowShowing(description), column(5487)); }

    // Works in the dialog the tool opens: `compose` writes the request, then
    // the run button, the panel's counters read, its button pressed, the
    // dialog closed.
    void answerModifAuto(std::function<void(ModifAuto &)> compose)
    {
        QTimer::singleShot(0, [this, compose] {
            auto *dialog = qobject_cast<ModifAuto *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            presetRequest = dialog->requestBox().toPlainText();
            presetTarget = dialog->targetBox().text();
            compose(*dialog);
            snapshotOf(*dialog, "modif-request");
            // The panel's button closes the panel once the run is over.
            auto *closer = new QTimer(dialog);
            QObject::connect(closer, &QTimer::timeout, dialog, [this, dialog] {
                if (dialog->stopButton().isVisible() && dialog->stopButton().text() == msg(415)) {
                    snapshotOf(*dialog, "modif-counters");
                    runResult = dialog->resultText();
                    firstCounter = dialog->clauseCounter(1);
                    secondCounter = dialog->clauseCounter(2);
                    dialog->stopButton().click();
                }
            });
            closer->start(20);
            dialog->button(5).click();
            dialog->button(8).click();
        });
    }
    // Types `text` into the request box at its end.
    static void typeRequest(ModifAuto &dialog, const QString &text)
    {
        dialog.requestBox().moveCursor(QTextCursor::End);
        QTest::keyClicks(&dialog.requestBox(), text);
    }
    // Picks `entry` of the list that `button` shows, with the keyboard.
    static void pick(ModifAuto &dialog, int button, QListWidget &list, const QString &entry)
    {
        dialog.button(button).click();
        const QList<QListWidgetItem *> found = list.findItems(QLatin1Char(' ') + entry + QLatin1Char(' '), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << entry.toStdString();
        list.setCurrentItem(found.first());
        QTest::keyClick(&list, Qt::Key_Return);
    }

    QString presetRequest, presetTarget, runResult, firstCounter, secondCounter;
};

} // namespace

TEST_F(MinuteModificationStory, ARequestChangesTheLinesOfATaskThenOfTheWholeEstimate)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(contractorsEstimate(), QStringLiteral("Murs")));
    clickCell(minuteRowShowing(QStringLiteral("Enduit")), column(5487));
    ASSERT_TRUE(toolEnabled("ID_Modificationsautomatiques"));

    // IF quantity > 50 THEN unit price = unit price * 2, on the walls.
    answerModifAuto([](ModifAuto &dialog) {
        dialog.requestBox().clear();
        pick(dialog, 1, dialog.conditionList(), msg(5979));
        pick(dialog, 2, dialog.fieldList(), msg(699));
        dialog.operatorButton(2).click(); // " * " is not a comparison: taken back below
        QTest::keyClick(&dialog.requestBox(), Qt::Key_Backspace);
        QTest::keyClick(&dialog.requestBox(), Qt::Key_Backspace);
        QTest::keyClick(&dialog.requestBox(), Qt::Key_Backspace);
        typeRequest(dialog, QStringLiteral(" > 50 ") + msg(974) + QLatin1Char(' ') + msg(695) + QStringLiteral(" = ")
                                + msg(695) + QStringLiteral(" * 2 ;"));
    });
    click("ID_Modificationsautomatiques");
    EXPECT_EQ(presetRequest, msg(5980));
    EXPECT_TRUE(presetTarget.endsWith(msg(668))) << presetTarget.toStdString();
    EXPECT_EQ(runResult, msg(6292));
    EXPECT_EQ(firstCounter, QStringLiteral("1")) << "one line of the walls changed";
    EXPECT_EQ(priceShown(QStringLiteral("Bloc béton 20")), QStringLiteral("3,00"));
    EXPECT_EQ(priceShown(QStringLiteral("Enduit")), QStringLiteral("8,00"));
    snapshot("modif-1-walls");

    // The whole estimate as target: every mortar line emptied.
    answerModifAuto([](ModifAuto &dialog) {
        QTimer::singleShot(0, [] {
            auto *picker = qobject_cast<Poste2 *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            picker->outline().setCurrentItem(picker->outline().topLevelItem(0));
            picker->choose();
        });
        dialog.button(0).click();
        EXPECT_TRUE(dialog.targetBox().text().endsWith(msg(655))) << dialog.targetBox().text().toStdString();
        dialog.requestBox().setPlainText(msg(5979) + QLatin1Char(' ') + msg(653) + QLatin1Char(' ') + msg(1746)
                                         + QStringLiteral(" \"mortier\" ") + msg(974) + QLatin1Char(' ')
                                         + msg(2323) + QStringLiteral(" ;"));
    });
    click("ID_Modificationsautomatiques");
    EXPECT_EQ(firstCounter, QStringLiteral("2")) << "a mortar line in each task";
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Mortier colle")), 0);

    // A third request, taken back with the undo.
    answerModifAuto([](ModifAuto &dialog) {
        dialog.requestBox().setPlainText(msg(5979) + QLatin1Char(' ') + msg(653) + QStringLiteral(" = \"Enduit\" ")
                                         + msg(974) + QLatin1Char(' ') + msg(695) + QStringLiteral(" = 99 ;"));
    });
    click("ID_Modificationsautomatiques");
    EXPECT_EQ(priceShown(QStringLiteral("Enduit")), QStringLiteral("99,00"));
    ASSERT_TRUE(toolEnabled("ID_Annuler"));
    click("ID_Annuler");
    EXPECT_EQ(priceShown(QStringLiteral("Enduit")), QStringLiteral("8,00"));

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    const QString saved = dataFile(QStringLiteral("Atelier.DVZ"));
    EXPECT_EQ(archiveRows(saved, QStringLiteral("SELECT TaskIndex, Description, Quantity, PricePerUnit FROM Minute "
                                                "WHERE LineNumber > 0 ORDER BY TaskIndex, LineNumber")),
              (QList<QStringList>{{"0101000000000000", "Parpaing de 20", "10", "2"},
                                  {"0101000000000000", "", "0", "0"},
                                  {"0102000000000000", "Bloc béton 20", "100", "3"},
                                  {"0102000000000000", "Enduit", "5", "8"},
                                  {"0102000000000000", "", "0", "0"}}));

    ASSERT_NO_FATAL_FAILURE(openMinuteOf(saved, QStringLiteral("Murs")));
    EXPECT_EQ(priceShown(QStringLiteral("Bloc béton 20")), QStringLiteral("3,00"));
    snapshot("modif-2-reopened");
}

// From the task manager (view A) a request raises the prices of the lines
// of one supplier's references by 5 %; the undo tool, shown there for it,
// takes the run back, and the saved file holds the former prices.
TEST_F(MinuteModificationStory, ARequestRunFromTheTaskManagerIsTakenBackByTheUndo)
{
    startProgram();
    const QString path = estimateFile(QStringLiteral("Dupont.DEV"),
                                      {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Gros oeuvre"}}, "m2",
                                      true);
    addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                          {"0101000000000000", 1, "Ciment", "DUPONT-12", 10, 20},
                          {"0101000000000000", 2, "Sable", "MARTIN-3", 4, 10}});
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    const auto undoOffered = [this] {
        const bar::Tool *undo = mainCommandBar()->tool(QStringLiteral("ID_Annuler"));
        return undo && undo->isVisible() && toolEnabled("ID_Annuler");
    };
    EXPECT_FALSE(undoOffered()) << "the task manager offers no undo of its own";

    const QString raise = msg(5979) + QLatin1Char(' ') + msg(704) + QLatin1Char(' ') + msg(1655)
                          + QStringLiteral(" \"dupont\" ") + msg(974) + QLatin1Char(' ') + msg(695) + QStringLiteral(" = ")
                          + msg(695) + QStringLiteral(" * 1,05 ;");
    const auto storedPrices = [this] {
        QList<QStringList> rows;
        db::Database database = window().estimate().WPRObject();
        db::Recordset found = database.openRecordset(
            QStringLiteral("SELECT Description, PricePerUnit FROM Minute WHERE LineNumber > 0 ORDER BY LineNumber"), {},
            db::RecordsetType::Snapshot);
        for (; !found.eof(); found.moveNext())
            rows << QStringList{found.value(0).toString(), QString::number(found.value(1).toDouble())};
        return rows;
    };
    answerModifAuto([raise](ModifAuto &dialog) {
        QTimer::singleShot(0, [] {
            auto *picker = qobject_cast<Poste2 *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            picker->outline().setCurrentItem(picker->outline().topLevelItem(0));
            picker->choose();
        });
        dialog.button(0).click();
        dialog.requestBox().setPlainText(raise);
    });
    click("ID_Modificationsautomatiques");
    EXPECT_EQ(runResult, msg(6292));
    EXPECT_EQ(firstCounter, QStringLiteral("1"));
    EXPECT_EQ(storedPrices(), (QList<QStringList>{{"Ciment", "21"}, {"Sable", "10"}}));
    ASSERT_TRUE(undoOffered()) << "the undo tool offers the run back in view A";
    snapshot("modif-3-view-a-run");

    click("ID_Annuler");
    EXPECT_EQ(storedPrices(), (QList<QStringList>{{"Ciment", "20"}, {"Sable", "10"}}));
    EXPECT_FALSE(undoOffered()) << "nothing left to undo";

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Dupont.DVZ")),
                          QStringLiteral("SELECT Description, PricePerUnit FROM Minute WHERE LineNumber > 0 "
                                         "ORDER BY LineNumber")),
              (QList<QStringList>{{"Ciment", "20"}, {"Sable", "10"}}));
}

// The walls' blocks came from the contractor's price list, whose price has
// risen since; the plaster's article was taken out of the list. With the
// update verb first, a request on the walls brings the list's prices into
// the estimate's lines (once the user agreed to update the whole estimate),
// tells him the line it could not update, then doubles the new price of the
// blocks. Declining the update leaves everything as it was.
TEST_F(MinuteModificationStory, TheUpdateVerbBringsTheListsPricesInBeforeTheClause)
{
    startProgram();
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    QDir().mkpath(PathTable.value(1));
    makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.kzb"), {{"Bloc béton 20", "BB20", "", "", "", 2.5}});
    const QString path = contractorsEstimate();
    {
        db::Workspace workspace;
        db::Database estimateFile = workspace.openDatabase(path);
        estimateFile.execute(QStringLiteral("UPDATE Minute SET DatabaseSource = '01 - Tarif.kzb', Reference = ? "
                                            "WHERE Description = ?"),
                             {QStringLiteral("BB20"), QStringLiteral("Bloc béton 20")});
        estimateFile.execute(QStringLiteral("UPDATE Minute SET DatabaseSource = '01 - Tarif.kzb' WHERE Description = ?"),
                             {QStringLiteral("Enduit")});
    }
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Murs")));
    clickCell(minuteRowShowing(QStringLiteral("Enduit")), column(5487));
    const QString request = msg(857) + QStringLiteral(" ;\n") + msg(5979) + QLatin1Char(' ') + msg(653)
                            + QStringLiteral(" = \"Bloc béton 20\" ") + msg(974) + QLatin1Char(' ') + msg(695)
                            + QStringLiteral(" = ") + msg(695) + QStringLiteral(" * 2 ;");

    // The update would reach every task: he declines, nothing runs.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    answerModifAuto([request](ModifAuto &dialog) { dialog.requestBox().setPlainText(request); });
    click("ID_Modificationsautomatiques");
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(1110) + QStringLiteral("\n\n") + msg(2667)});
    EXPECT_EQ(runResult, QString()) << "no run";
    EXPECT_EQ(priceShown(QStringLiteral("Bloc béton 20")), QStringLiteral("1,50"));

    // He agrees: the list's price first, the plaster's miss in the log, then the clause.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    QString logText;
    QTimer logReader;
    QObject::connect(&logReader, &QTimer::timeout, [&logText] {
        QWidget *window = QApplication::activeModalWidget();
        if (window && window->objectName() == QLatin1String("UpdateLog")) {
            logText = window->findChild<QPlainTextEdit *>()->toPlainText();
            window->close();
        }
    });
    logReader.start(10);
    answerModifAuto([request](ModifAuto &dialog) { dialog.requestBox().setPlainText(request); });
    click("ID_Modificationsautomatiques");
    logReader.stop();
    EXPECT_EQ(m_prompts->messageTexts(),
              (QStringList{msg(1110) + QStringLiteral("\n\n") + msg(2667), QStringLiteral("1 ") + msg(4493)}));
    EXPECT_TRUE(logText.contains(QStringLiteral("0002"))) << "the plaster, line 2, is told: " << logText.toStdString();
    EXPECT_EQ(runResult, msg(6292));
    EXPECT_EQ(firstCounter, QStringLiteral("0")) << "the verb's own counter";
    EXPECT_EQ(secondCounter, QStringLiteral("1"));
    EXPECT_EQ(priceShown(QStringLiteral("Bloc béton 20")), QStringLiteral("5,00"));
    EXPECT_EQ(priceShown(QStringLiteral("Enduit")), QStringLiteral("8,00"));

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Atelier.DVZ")),
                          QStringLiteral("SELECT Description, PricePerUnit FROM Minute WHERE TaskIndex = '0102000000000000' "
                                         "AND LineNumber > 0 ORDER BY LineNumber")),
              (QList<QStringList>{{"Bloc béton 20", "5"}, {"Enduit", "8"}, {"Mortier colle", "12"}}));
}
