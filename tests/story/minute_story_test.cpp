// A contractor receives a colleague's estimate whose foundations carry a long
// minute. He opens it, selects the task in the tree, switches to the minute
// with the bar's view tool, scrolls the 2,000 lines with the wheel, opens
// another task's minute from the tree and goes back to the task manager.

#include "story.h"

#include "common/databases/estimate_database.h"
#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QElapsedTimer>

using namespace kz;

namespace {

constexpr int kLongMinute = 2000;

class MinuteStory : public Story
{
protected:
    // The colleague's estimate: "Fondations" with a 2,000-line minute and
    // "Murs" with two lines, under "Gros oeuvre".
    QString colleaguesEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Colleague.DEV"),
                                          {{"0100000000000000", 0, ""},
                                           {"0101000000000000", 1, "Gros oeuvre"},
                                           {"0101010000000000", 2, "Fondations"},
                                           {"0101020000000000", 3, "Murs"}},
                                          "m3");
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        const QString insert = QStringLiteral(
            "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
            "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, PricePerUnit) "
            "VALUES (?, ?, ?, 'u', '', '', '', '', '', '', '', ?, ?, ?)");
        workspace.beginTrans();
        for (int line = 0; line <= kLongMinute; ++line)
            database.execute(insert, {QStringLiteral("0101010000000000"), line,
                                      line ? QStringLiteral("Ligne %1").arg(line) : QString(), line, 1, 2});
        for (int line = 0; line <= 2; ++line)
            database.execute(insert, {QStringLiteral("0101020000000000"), line,
                                      line ? QStringLiteral("Parpaing %1").arg(line) : QString(), line, 3, 4});
        workspace.commitTrans();
        database.close();
        return path;
    }

    QString lineUnderCursor()
    {
        return shown(grid().activeRow(), columnHeaded(msg(4441)));
    }
};

} // namespace

TEST_F(MinuteStory, TheUserOpensATaskMinuteFromTheTreeAndScrollsALongMinute)
{
    startProgram();
    const QString path = colleaguesEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    snapshot("1-task-manager");

    clickTask(QStringLiteral("Fondations"));
    QElapsedTimer clock;
    clock.start();
    click("ID_Minutes");
    EXPECT_LT(clock.elapsed(), 3000) << "the long minute opens without a stall";
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    ASSERT_GT(columnHeaded(msg(4441)), 3) << "the description column is shown";
    EXPECT_EQ(lineUnderCursor(), QStringLiteral("Ligne 1"));
    snapshot("2-minute-of-fondations");

    clock.restart();
    for (int turn = 0; turn < 10; ++turn)
        turnWheel(-1);
    EXPECT_LT(clock.elapsed(), 2000) << "scrolling the long minute does not stall";
    EXPECT_EQ(lineUnderCursor(), QStringLiteral("Ligne 31"));
    turnWheel(2);
    EXPECT_EQ(lineUnderCursor(), QStringLiteral("Ligne 25"));
    snapshot("3-minute-scrolled");

    // Another task from the tree: the minute switches to it.
    clickTask(QStringLiteral("Murs"));
    wait(50);
    EXPECT_EQ(estimate().document().TaskCurrentlyOpen, QStringLiteral("0101020000000000"));
    EXPECT_EQ(lineUnderCursor(), QStringLiteral("Parpaing 1"));
    snapshot("4-minute-of-murs");

    click("ID_Gestionnairedeposte");
    EXPECT_EQ(window().TheWhereAmI(), View::A);
    EXPECT_EQ(shown(rowOfTask(QStringLiteral("Murs")), 1).trimmed(), QStringLiteral("Murs"));
    snapshot("5-back-to-the-task-manager");
}
