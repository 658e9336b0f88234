// A contractor's supplier raised the price of one block: in the foundations'
// minute he types nothing but, with the cursor on the block's line, carries
// its unit price to every line of the estimate with the same reference. The
// dialog asks which fields make lines alike and which ones to carry; the
// walls, which use the same block under the same reference in other case,
// take the new price, their task is recalculated, and the estimate is saved,
// reopened and found so. An undo takes back a carry made by mistake.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimatewindow/report_data_dialog.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

using namespace kz;

namespace {

class MinuteCarryStory : public Story
{
protected:
    // Two tasks using the block "PARP20", priced 2 in the foundations and
    // 1.5 in the walls (written there in lower case with trailing blanks).
    QString contractorsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Garage.DEV"),
                                          {{"0100000000000000", 0, ""},
                                           {"0101000000000000", 1, "Fondations"},
                                           {"0102000000000000", 2, "Murs"}},
                                          "m2", true);
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Parpaing de 20", "PARP20", 10, 2},
                              {"0101000000000000", 2, "Mortier", "MORT", 1, 30},
                              {"0102000000000000", 0, "", "", 0, 0},
                              {"0102000000000000", 1, "Bloc béton 20", "parp20  ", 100, 1.5},
                              {"0102000000000000", 2, "Enduit", "END", 5, 8}});
        return path;
    }

    int column(int caption) { return columnHeaded(msg(caption)); }
    QString priceShown(const QString &description) { return shown(minuteRowShowing(description), column(5487)); }

    // Answers the dialog the tool opens: ticks the identifying boxes
    // `alike` and the carry boxes `carried`, then presses OK; keeps what it
    // showed when it closed.
    void answerReportData(std::initializer_list<int> alikeBoxes, std::initializer_list<int> carriedBoxes)
    {
        // The lists are copied: the lambda runs after this call returns.
        QTimer::singleShot(0, [this, alike = QList<int>(alikeBoxes), carried = QList<int>(carriedBoxes)] {
            auto *dialog = qobject_cast<ReportData *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            for (int box : alike)
                dialog->alikeBox(box).click();
            for (int box : carried)
                dialog->carryBox(box).click();
            snapshotOf(*dialog, "carry-dialog");
            lockedCarryBoxes.clear();
            for (int box = 0; box < 17; ++box) {
                if (!dialog->carryBox(box).isEnabled())
                    lockedCarryBoxes << box;
            }
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == msg(460))
                    button->click();
            }
            dialogResult = dialog->resultText();
        });
    }

    QList<int> lockedCarryBoxes;
    QString dialogResult;
};

} // namespace

TEST_F(MinuteCarryStory, ABlocksNewPriceIsCarriedToEveryTaskUsingIt)
{
    startProgram();
    const QString path = contractorsEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    clickTask(QStringLiteral("Fondations"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    ASSERT_GT(minuteRowShowing(QStringLiteral("Parpaing de 20")), 0);
    clickCell(minuteRowShowing(QStringLiteral("Parpaing de 20")), column(5487));
    ASSERT_TRUE(toolEnabled("ID_Reportersurtoutledevis"));

    // Alike by reference (which is then carried and locked), the unit price
    // carried; the description is not a criterion, so he is asked first.
    answerReportData({1}, {3});
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Reportersurtoutledevis");
    // The reference is locked; the user columns too, as the grid shows none.
    EXPECT_EQ(lockedCarryBoxes, QList<int>({11, 16}));
    EXPECT_EQ(dialogResult, QStringLiteral("1 ") + msg(4492));
    EXPECT_TRUE(m_prompts->messageTexts().join('|').contains(msg(1112)));
    snapshot("carry-1-foundations");

    // The walls' block takes the new price and keeps its own description.
    clickTask(QStringLiteral("Murs"));
    EXPECT_EQ(priceShown(QStringLiteral("Bloc béton 20")), QStringLiteral("2,00"));
    EXPECT_EQ(priceShown(QStringLiteral("Enduit")), QStringLiteral("8,00"));
    snapshot("carry-2-walls");

    // A carry by supplier (every line has none) gives every line the
    // render's price; he takes it back with the undo.
    clickCell(minuteRowShowing(QStringLiteral("Enduit")), column(5487));
    answerReportData({2}, {3});
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Reportersurtoutledevis");
    EXPECT_EQ(dialogResult, QStringLiteral("3 ") + msg(4492));
    EXPECT_EQ(priceShown(QStringLiteral("Bloc béton 20")), QStringLiteral("8,00"));
    click("ID_Annuler");
    EXPECT_EQ(priceShown(QStringLiteral("Bloc béton 20")), QStringLiteral("2,00"));
    // The tree sheet shows the tasks' totals from before the undone carry:
    // 10 x 2 + 1 x 30 for the foundations, 100 x 2 + 5 x 8 for the walls.
    click("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    EXPECT_EQ(estimate().quotation().number(1, rowOfTask(QStringLiteral("Fondations")), 6), 50);
    EXPECT_EQ(estimate().quotation().number(1, rowOfTask(QStringLiteral("Murs")), 6), 240);
    EXPECT_EQ(estimate().quotation().number(1, rowOfTask(QStringLiteral("Murs")), 5), 240);

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    // The estimate is kept as an archive from its first save on.
    const QString saved = dataFile(QStringLiteral("Garage.DVZ"));
    EXPECT_EQ(archiveRows(saved, QStringLiteral("SELECT TaskIndex, Description, Reference, PricePerUnit, TotalSupply "
                                               "FROM Minute WHERE LineNumber > 0 ORDER BY TaskIndex, LineNumber")),
              (QList<QStringList>{{"0101000000000000", "Parpaing de 20", "PARP20", "2", "20"},
                                  {"0101000000000000", "Mortier", "MORT", "30", "30"},
                                  {"0102000000000000", "Bloc béton 20", "PARP20", "2", "200"},
                                  {"0102000000000000", "Enduit", "END", "8", "40"}}));
    // The walls' task was recalculated: its cost is the minute's.
    EXPECT_EQ(archiveRows(saved, QStringLiteral("SELECT WPRPRDataFromMinute, WPRDataIsWrong FROM WordProc "
                                               "WHERE WPRIndex = '0102000000000000'")),
              (QList<QStringList>{{"240", "0"}}));

    m_prompts->queueFile(saved);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    clickTask(QStringLiteral("Murs"));
    click("ID_Minutes");
    EXPECT_EQ(priceShown(QStringLiteral("Bloc béton 20")), QStringLiteral("2,00"));
    snapshot("carry-3-reopened");
}
