// A contractor makes a small three-level priced estimate, saves it, reopens
// it, changes a price, saves again and finds everything as left.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QFile>

using namespace kz;

namespace {

constexpr int kLabel = 1, kQuantity = 4, kUnitPrice = 5, kTotal = 6;
constexpr int kRootRow = 3;

class PricedEstimateStory : public Story
{
protected:
    // Makes a new task with the tool `tool` and names it as the user does,
    // typing its label over the one the program proposed.
    void newTask(const char *tool, const QString &label)
    {
        click(tool);
        const QString proposed = selectedTask();
        const int row = rowOfTask(proposed);
        ASSERT_GT(row, kRootRow) << "no row shows the new task " << proposed.toStdString() << ": "
                                 << m_prompts->messageTexts().join('|').toStdString();
        typeInto(row, kLabel, label);
        ASSERT_EQ(selectedTask(), label);
    }

    void price(const QString &label, const QString &quantity, const QString &unitPrice)
    {
        const int row = rowOfTask(label);
        ASSERT_GT(row, kRootRow) << label.toStdString();
        typeInto(row, kQuantity, quantity);
        typeInto(row, kUnitPrice, unitPrice);
    }

    // A new estimate comes with its first task: the user names it.
    void nameFirstTask(const QString &label)
    {
        const QStringList outline = treeOutline();
        ASSERT_EQ(outline.size(), 2) << outline.join('|').toStdString();
        const QString proposed = outline[1].trimmed();
        typeInto(rowOfTask(proposed), kLabel, label);
        clickTask(label);
        ASSERT_EQ(selectedTask(), label);
    }

    double total(const QString &label)
    {
        const int row = label.isEmpty() ? kRootRow : rowOfTask(label);
        return estimate().quotation().number(1, row, kTotal);
    }
};

} // namespace

TEST_F(PricedEstimateStory, AThreeLevelEstimateIsPricedSavedReopenedAndChanged)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Maison.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QString root = treeOutline().value(0);
    nameFirstTask(QStringLiteral("Gros oeuvre"));
    newTask("ID_Nouveausous-poste", QStringLiteral("Fondations"));
    price(QStringLiteral("Fondations"), QStringLiteral("3"), QStringLiteral("100"));
    newTask("ID_Nouveauposte", QStringLiteral("Murs"));
    price(QStringLiteral("Murs"), QStringLiteral("2"), QStringLiteral("50,5"));
    ASSERT_TRUE(waitForWindow());
    // The totals roll up while the user types.
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Fondations")), 300);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Murs")), 101);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Gros oeuvre")), 401);
    EXPECT_DOUBLE_EQ(total({}), 401);

    // Back to the first task with a click: the next task goes beside it.
    clickTask(QStringLiteral("Gros oeuvre"));
    EXPECT_EQ(selectedTask(), QStringLiteral("Gros oeuvre"));
    newTask("ID_Nouveauposte", QStringLiteral("Second oeuvre"));
    const QStringList expected{root, QStringLiteral("  Gros oeuvre"), QStringLiteral("    Fondations"),
                               QStringLiteral("    Murs"), QStringLiteral("  Second oeuvre")};
    EXPECT_EQ(treeOutline(), expected);
    // Every leaf carries a typed (forced) price and no minute price: there is
    // no computed total for the compensation to keep, so nothing is refused.
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();

    click("ID_Save");
    click("ID_Fermerdevis");
    EXPECT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_TRUE(QFile::exists(path));

    // Reopened from disk: the same tree and prices.
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(treeOutline(), expected);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Gros oeuvre")), 401);
    EXPECT_DOUBLE_EQ(total({}), 401);

    price(QStringLiteral("Murs"), QStringLiteral("2"), QStringLiteral("60"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Gros oeuvre")), 420);
    EXPECT_DOUBLE_EQ(total({}), 420);
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);

    // What the file holds, and what the user sees once more.
    const QList<QStringList> rows = archiveRows(
        path, QStringLiteral("SELECT WPRLabel, WPRQuantity, WPRForcedTotalPrice FROM WordProc "
                             "WHERE WPRLabel IN ('Fondations','Murs','Gros oeuvre') ORDER BY WPRIndex"));
    const QList<QStringList> stored{{QStringLiteral("Gros oeuvre"), QStringLiteral("1"), QStringLiteral("420")},
                                    {QStringLiteral("Fondations"), QStringLiteral("3"), QStringLiteral("300")},
                                    {QStringLiteral("Murs"), QStringLiteral("2"), QStringLiteral("120")}};
    EXPECT_EQ(rows, stored);
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_EQ(treeOutline(), expected);
    EXPECT_DOUBLE_EQ(total({}), 420);
}

TEST_F(PricedEstimateStory, TasksAreMadeAtEveryLevelDownToTheEighth)
{
    startProgram();
    newEstimate(QStringLiteral("Profond.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    // Each new sub-task goes under the one just made: levels 3 to 8.
    nameFirstTask(QStringLiteral("Niveau 2"));
    for (int level = 3; level <= 8; ++level)
        newTask("ID_Nouveausous-poste", QStringLiteral("Niveau %1").arg(level));
    QStringList outline = treeOutline();
    ASSERT_EQ(outline.size(), 8);
    EXPECT_EQ(outline.last(), QString(14, QLatin1Char(' ')) + QStringLiteral("Niveau 8"));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();

    // A ninth level is refused with a message; the estimate stays usable.
    click("ID_Nouveausous-poste");
    EXPECT_EQ(treeOutline().size(), 8);
    EXPECT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_EQ(openWindows(), 1);
    // A task beside the deepest one still goes at its level.
    newTask("ID_Nouveauposte", QStringLiteral("Niveau 8 bis"));
    outline = treeOutline();
    ASSERT_EQ(outline.size(), 9);
    EXPECT_EQ(outline.last(), QString(14, QLatin1Char(' ')) + QStringLiteral("Niveau 8 bis"));
}

TEST_F(PricedEstimateStory, APriceTypedOnATaskWithSubTasksIsSpreadOverItsLeaves)
{
    startProgram();
    newEstimate(QStringLiteral("Repartition.DVZ"));
    ASSERT_EQ(openWindows(), 1);
    nameFirstTask(QStringLiteral("Gros oeuvre"));
    newTask("ID_Nouveausous-poste", QStringLiteral("Fondations"));
    price(QStringLiteral("Fondations"), QStringLiteral("3"), QStringLiteral("100"));
    newTask("ID_Nouveauposte", QStringLiteral("Murs"));
    price(QStringLiteral("Murs"), QStringLiteral("2"), QStringLiteral("50"));
    ASSERT_TRUE(waitForWindow());
    ASSERT_DOUBLE_EQ(total(QStringLiteral("Gros oeuvre")), 400);

    // The user types a total of 800 on the parent and agrees to spread it.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    const int parentRow = rowOfTask(QStringLiteral("Gros oeuvre"));
    typeInto(parentRow, kTotal, QStringLiteral("800"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(m_prompts->calls().size(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Fondations")), 600);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Murs")), 200);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Gros oeuvre")), 800);
    EXPECT_DOUBLE_EQ(total({}), 800);
    // The parent keeps its sum, not the typed number.
    EXPECT_TRUE(estimate().quotation().hasFormula(1, parentRow, kTotal)
                || estimate().quotation().number(1, parentRow, kTotal) == 800);

    // Declining leaves everything as it was.
    m_prompts->queueAnswer(MessageAnswer::No);
    typeInto(parentRow, kTotal, QStringLiteral("100"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Gros oeuvre")), 800);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Murs")), 200);
}

TEST_F(PricedEstimateStory, EnterAndTabMoveAsInASpreadsheet)
{
    startProgram();
    newEstimate(QStringLiteral("Touches.DVZ"));
    ASSERT_EQ(openWindows(), 1);
    nameFirstTask(QStringLiteral("Premier"));
    newTask("ID_Nouveauposte", QStringLiteral("Second"));
    const int first = rowOfTask(QStringLiteral("Premier")), second = rowOfTask(QStringLiteral("Second"));
    ASSERT_EQ(second, first + 1);
    // The new estimate was built from its tasks on opening: its prices wait
    // for the calculation.
    click("ID_SommePR");

    // Enter commits and goes down to the next task, Tab commits and goes right.
    clickCell(first, kQuantity);
    type(QStringLiteral("2"), Qt::Key_Return);
    EXPECT_EQ(grid().activeRow(), second);
    EXPECT_EQ(grid().activeColumn(), kQuantity);
    type(QStringLiteral("4"), Qt::Key_Tab);
    EXPECT_EQ(grid().activeRow(), second);
    EXPECT_EQ(grid().activeColumn(), kUnitPrice);
    type(QStringLiteral("10"), Qt::Key_Return);
    ASSERT_TRUE(waitForWindow());
    // The last task: Enter stays inside the estimate's rows.
    EXPECT_GE(grid().activeRow(), first);
    EXPECT_LE(grid().activeRow(), second);
    EXPECT_EQ(selectedTask(), shown(grid().activeRow(), kLabel).trimmed());
    EXPECT_DOUBLE_EQ(estimate().quotation().number(1, first, kQuantity), 2);
    EXPECT_DOUBLE_EQ(estimate().quotation().number(1, second, kQuantity), 4);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Second")), 40);
    EXPECT_DOUBLE_EQ(total({}), 40);
}

// Prices typed one after the other roll up at once on screen; the records
// follow, and a close that saves finds them all in the file.
TEST_F(PricedEstimateStory, PricesTypedInARowAreSavedAsTheTotalsShowThem)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Suite.DVZ"));
    ASSERT_EQ(openWindows(), 1);
    nameFirstTask(QStringLiteral("Gros oeuvre"));
    newTask("ID_Nouveausous-poste", QStringLiteral("Fondations"));
    price(QStringLiteral("Fondations"), QStringLiteral("3"), QStringLiteral("100"));
    newTask("ID_Nouveauposte", QStringLiteral("Murs"));
    price(QStringLiteral("Murs"), QStringLiteral("2"), QStringLiteral("50"));
    waitUntil([this] { return total({}) == 400; });
    ASSERT_DOUBLE_EQ(total({}), 400);

    const struct
    {
        const char *task, *unitPrice;
        double estimateTotal;
    } steps[] = {{"Fondations", "120", 460}, {"Murs", "60", 480}, {"Fondations", "110", 450}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.unitPrice);
        typeInto(rowOfTask(QString::fromLatin1(step.task)), kUnitPrice, QString::fromLatin1(step.unitPrice));
        waitUntil([&] { return total({}) == step.estimateTotal; });
        EXPECT_DOUBLE_EQ(total({}), step.estimateTotal);
        EXPECT_DOUBLE_EQ(total(QStringLiteral("Gros oeuvre")), step.estimateTotal);
    }
    snapshot("prices_typed_in_a_row");

    // The close asks to save; the user says yes.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QList<QStringList> rows = archiveRows(
        path, QStringLiteral("SELECT WPRLabel, WPRForcedTotalPrice FROM WordProc "
                             "WHERE WPRLabel IN ('Fondations','Murs','Gros oeuvre') ORDER BY WPRIndex"));
    const QList<QStringList> stored{{QStringLiteral("Gros oeuvre"), QStringLiteral("450")},
                                    {QStringLiteral("Fondations"), QStringLiteral("330")},
                                    {QStringLiteral("Murs"), QStringLiteral("120")}};
    EXPECT_EQ(rows, stored);

    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Fondations")), 330);
    EXPECT_DOUBLE_EQ(total({}), 450);
}

// "Réindexer le devis" rebuilds the window from the estimate's records: the
// tree keeps its tasks and its selected task, every price waits for the next
// calculation (shown "#N/A"), which brings the same totals back. From the
// minute, the lines typed so far are committed first and the window comes
// back to the task manager; the saved file holds them.
TEST_F(PricedEstimateStory, ReindexingRebuildsTheWindowFromTheRecordsAndKeepsTheMinutesLines)
{
    constexpr int kMinuteDescription = 4441, kMinuteQuantity = 5546, kMinuteUnitPrice = 5487;
    startProgram();
    const QString path = newEstimate(QStringLiteral("Réindexé.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    nameFirstTask(QStringLiteral("Gros oeuvre"));
    newTask("ID_Nouveausous-poste", QStringLiteral("Fondations"));
    price(QStringLiteral("Fondations"), QStringLiteral("3"), QStringLiteral("100"));
    newTask("ID_Nouveauposte", QStringLiteral("Murs"));
    ASSERT_NO_FATAL_FAILURE(priceByMinute(QStringLiteral("Murs"), "Enduit", "10", "4"));
    ASSERT_TRUE(waitForWindow());
    ASSERT_DOUBLE_EQ(total({}), 340);
    const QStringList outline = treeOutline();
    const QString rootTotal = shown(kRootRow, kTotal);

    clickTask(QStringLiteral("Fondations"));
    m_prompts->clear();
    click("ID_Réindexerledevis");
    ASSERT_TRUE(waitForWindow());
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(treeOutline(), outline);
    EXPECT_EQ(selectedTask(), QStringLiteral("Fondations"));
    EXPECT_EQ(shown(kRootRow, kTotal), QStringLiteral("#N/A")) << "prices wait for the calculation";
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Fondations")), 300);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Murs")), 40);
    EXPECT_EQ(shown(kRootRow, kTotal), rootTotal);

    // From the minute of "Murs": a second line typed, then the rebuild.
    clickTask(QStringLiteral("Murs"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int first = minuteRowShowing(QStringLiteral("Enduit"));
    ASSERT_GT(first, 0);
    clickCell(first, columnHeaded(msg(kMinuteDescription)));
    m_prompts->queueInput(QStringLiteral("1"));
    click("ID_Insérer_minutes_Button");
    const int line = first + 1;
    typeInto(line, columnHeaded(msg(kMinuteDescription)), QStringLiteral("Parpaings de 20"));
    typeInto(line, columnHeaded(msg(kMinuteQuantity)), QStringLiteral("5"));
    typeInto(line, columnHeaded(msg(kMinuteUnitPrice)), QStringLiteral("2"));
    click("ID_Réindexerledevis");
    ASSERT_TRUE(waitForWindow());
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(window().TheWhereAmI(), View::A);
    EXPECT_EQ(selectedTask(), QStringLiteral("Murs"));
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Murs")), 50);
    EXPECT_DOUBLE_EQ(total({}), 350);

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    EXPECT_EQ(treeOutline(), outline);
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Murs")), 50);
    EXPECT_DOUBLE_EQ(total({}), 350);
    openMinuteOf(path, QStringLiteral("Murs"));
    EXPECT_GE(minuteRowShowing(QStringLiteral("Parpaings de 20")), 0);
}
