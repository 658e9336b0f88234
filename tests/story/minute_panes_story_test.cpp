// A contractor works on a wide minute: he freezes its first columns so that
// they stay in sight while he scrolls to the prices, switches the grid lines on, goes to the task manager and back, and
// finds the minute as he left it with the bar telling so; then he lets the
// columns go again. On the bill, the frozen heading rows stay with the
// estimate once saved and reopened.

#include "story.h"

#include <QCoreApplication>

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/minute_view.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheetview/sheet_view.h"
#include "estimating/startup/rorev.h"
#include "estimating/startup/main_command_bar.h"

using namespace kz;

namespace {

class MinutePanesStory : public Story
{
protected:
    QString wallsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Walls.DEV"), {{"0100000000000000", 0, ""},
                                                                      {"0101000000000000", 1, "Murs"}});
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        const QString insert = QStringLiteral(
            "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
            "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, PricePerUnit) "
            "VALUES ('0101000000000000', ?, ?, 'u', '', '', '', '', '', '', '', ?, 2, 10)");
        for (int line = 0; line <= 3; ++line)
            database.execute(insert, {line, line ? QStringLiteral("Parpaing %1").arg(line) : QString(), line});
        database.close();
        return path;
    }

    // Whether the user sees the tool in the bar.
    bool toolShown(const char *toolId)
    {
        return program().commandBar().bar().tool(QString::fromUtf8(toolId))->isVisible();
    }

    int frozenColumns() { return window().minuteView().grid().display().frozenColumns; }

    // The caption of the freeze tool the user sees: "Figer les volets" or
    // "Libérer les volets" (empty when neither or both show).
    QString shownFreezeCaption()
    {
        const bool freeze = toolShown("ID_Figerlesvolets"), letGo = toolShown("ID_Libérerlesvolets");
        if (freeze == letGo)
            return {};
        QString caption = program().commandBar().bar().tool(
            QString::fromUtf8(freeze ? "ID_Figerlesvolets" : "ID_Libérerlesvolets"))->caption();
        return caption.remove(QLatin1Char('&'));
    }
};

} // namespace

TEST_F(MinutePanesStory, TheUserFreezesTheMinuteColumnsAndFindsThemFrozenAfterAnotherView)
{
    startProgram();
    m_prompts->queueFile(wallsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    clickTask(QStringLiteral("Murs"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    EXPECT_TRUE(toolShown("ID_Figerlesvolets"));
    EXPECT_FALSE(toolShown("ID_Libérerlesvolets"));

    // Freeze up to the column before the description (the description itself
    // is too wide to stay at the left of this screen): the question names the
    // column.
    const int description = columnHeaded(msg(4441)) - 1;
    ASSERT_GT(description, 3);
    clickCell(grid().activeRow(), description);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Figerlesvolets");
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
    EXPECT_TRUE(m_prompts->messageTexts().last().contains(grid().columnHeadingText(description).simplified()))
        << m_prompts->messageTexts().last().toStdString();
    EXPECT_EQ(frozenColumns(), description);
    EXPECT_EQ(grid().activeColumn(), description + 1) << "the cursor steps past the frozen part";
    EXPECT_FALSE(toolShown("ID_Figerlesvolets"));
    EXPECT_TRUE(toolShown("ID_Libérerlesvolets"));

    // The grid lines, then the task manager and back: the bar reads the
    // minute as it is.
    EXPECT_FALSE(toolPressed("ID_Afficherlagrille"));
    click("ID_Afficherlagrille");
    EXPECT_TRUE(toolPressed("ID_Afficherlagrille"));
    click("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    EXPECT_FALSE(toolShown("ID_Libérerlesvolets")) << "the task manager frees no panes";
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    EXPECT_EQ(frozenColumns(), description);
    EXPECT_TRUE(toolShown("ID_Libérerlesvolets"));
    EXPECT_FALSE(toolShown("ID_Figerlesvolets"));
    EXPECT_TRUE(toolPressed("ID_Afficherlagrille")) << "the grid lines are still on";
    snapshot("minute-frozen-with-grid-lines");

    // Letting the columns go brings the first column back in sight.
    const int asked = int(m_prompts->messageTexts().size());
    click("ID_Libérerlesvolets");
    EXPECT_EQ(int(m_prompts->messageTexts().size()), asked) << "unfreezing asks nothing";
    EXPECT_EQ(frozenColumns(), 0);
    EXPECT_EQ(grid().leftColumn(), 1);
    EXPECT_TRUE(toolShown("ID_Figerlesvolets"));
    EXPECT_FALSE(toolShown("ID_Libérerlesvolets"));
}

TEST_F(MinutePanesStory, AFreezeTooWideOrOverTwoColumnsIsRefusedWithItsReason)
{
    startProgram();
    // A small screen: the description does not fit beside the tree.
    program().resize(900, 700);
    QCoreApplication::processEvents();
    m_prompts->queueFile(wallsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    clickTask(QStringLiteral("Murs"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);

    // The description is wider than what may stay at the left of this screen.
    const int description = columnHeaded(msg(4441));
    clickCell(grid().activeRow(), description);
    click("ID_Figerlesvolets");
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(1683));
    EXPECT_EQ(frozenColumns(), 0);

    // Two columns selected: the freeze goes up to one column.
    program().resize(1200, 850);
    QCoreApplication::processEvents();
    clickCell(grid().activeRow(), description - 1);
    clickCell(grid().activeRow(), description, true);
    ASSERT_EQ(grid().selection().columnCount(), 2);
    click("ID_Figerlesvolets");
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(6596));
    EXPECT_EQ(frozenColumns(), 0);
    EXPECT_TRUE(toolShown("ID_Figerlesvolets"));
}

TEST_F(MinutePanesStory, TheBillKeepsItsTwoHeadingRowsInSightAndPrintsThemOnEachPageOnceLetGo)
{
    startProgram();
    m_prompts->queueFile(wallsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    click("ID_Bordereau");
    ASSERT_EQ(window().TheWhereAmI(), View::B);
    sheet::SheetView &bill = window().quotationView();
    ASSERT_EQ(bill.display().frozenRows, 0);
    clickCell(1, 2);

    click("ID_Figerlesvolets");
    EXPECT_EQ(bill.display().frozenRows, 2);
    EXPECT_EQ(bill.activeRow(), 3) << "the cursor leaves the frozen rows";
    EXPECT_FALSE(toolShown("ID_Figerlesvolets"));
    EXPECT_TRUE(toolShown("ID_Libérerlesvolets"));

    click("ID_Libérerlesvolets");
    EXPECT_EQ(bill.display().frozenRows, 0);
    const sheet::PageSetup setup = estimate().quotation().pageSetup(2);
    EXPECT_EQ(setup.titleFirstRow, 1);
    EXPECT_EQ(setup.titleLastRow, 2);
    EXPECT_TRUE(toolShown("ID_Figerlesvolets"));
    EXPECT_FALSE(toolShown("ID_Libérerlesvolets"));
}

// The bill's frozen heading rows are kept with the estimate: saved, closed
// and reopened, the bill is still frozen and the bar offers to let the rows
// go; let go and saved, the reopened bill scrolls whole again.
TEST_F(MinutePanesStory, TheBillsFrozenRowsAreKeptBySavingAndReopening)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Volets.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    clickTask(QStringLiteral("A"));
    for (int task = 0; task < 3; ++task)
        click("ID_Nouveauposte");
    click("ID_Bordereau");
    ASSERT_EQ(window().TheWhereAmI(), View::B);
    ASSERT_EQ(window().quotationView().display().frozenRows, 0);
    EXPECT_EQ(shownFreezeCaption(), QStringLiteral("Figer les volets"));
    click("ID_Figerlesvolets");
    ASSERT_EQ(window().quotationView().display().frozenRows, 2);
    EXPECT_EQ(shownFreezeCaption(), QStringLiteral("Libérer les volets"));

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    EXPECT_EQ(window().quotationView().display().frozenRows, 2) << "the reopened estimate keeps the freeze";
    showView("ID_Bordereau");
    ASSERT_EQ(window().TheWhereAmI(), View::B);
    EXPECT_EQ(window().quotationView().display().frozenRows, 2) << "the reopened bill is still frozen";
    EXPECT_EQ(shownFreezeCaption(), QStringLiteral("Libérer les volets"));
    // Scrolled down, the bill keeps its two heading rows at the top.
    sheet::SheetView &bill = window().quotationView();
    bill.setTopLeft(7, 1);
    EXPECT_EQ(bill.topRow(), 7);
    const int belowHeadings = bill.display().headingHeight + 30;
    EXPECT_EQ(bill.rowAtHeight(belowHeadings), 1) << "the first heading row stays in sight";
    snapshot("bill-frozen-after-reopening");

    // The task manager and back: the bill and the bar as they were.
    click("ID_Gestionnairedeposte");
    click("ID_Bordereau");
    EXPECT_EQ(window().quotationView().display().frozenRows, 2);
    EXPECT_EQ(shownFreezeCaption(), QStringLiteral("Libérer les volets"));

    click("ID_Libérerlesvolets");
    ASSERT_EQ(window().quotationView().display().frozenRows, 0);
    EXPECT_EQ(shownFreezeCaption(), QStringLiteral("Figer les volets"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    showView("ID_Bordereau");
    EXPECT_EQ(window().quotationView().display().frozenRows, 0) << "let go, the bill stays whole";
    EXPECT_EQ(shownFreezeCaption(), QStringLiteral("Figer les volets"));
}
