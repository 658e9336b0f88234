// A contractor opens a new estimate and types prices straight into the tree
// sheet, without any minute: the totals and the selling prices follow at
// once, and stay as shown once the estimate is saved and reopened.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

using namespace kz;

namespace {

constexpr int kQuantity = 4, kUnitPrice = 5;
constexpr int kMinuteDescription = 4441, kMinuteQuantity = 5546, kMinuteUnitPrice = 5487;

class NewEstimatePricesStory : public Story
{
};

} // namespace

TEST_F(NewEstimatePricesStory, TypedPricesRollUpToSellingPricesAtOnce)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Neuf.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QString first = treeOutline().value(1).trimmed();
    ASSERT_FALSE(first.isEmpty());
    // A new estimate shows prices, not prices left to calculate.
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(first), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"0", "0", "0"}));

    // The first typed price: the estimate holds its root and one task.
    typeInto(rowOfTask(first), kQuantity, QStringLiteral("2"));
    typeInto(rowOfTask(first), kUnitPrice, QStringLiteral("100"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(first), (QStringList{"200", "100", "200"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"200", "200", "200"}));

    // A second task, priced in turn.
    clickTask(first);
    click("ID_Nouveauposte");
    const QString second = selectedTask();
    ASSERT_NE(second, first);
    typeInto(rowOfTask(second), kQuantity, QStringLiteral("3"));
    typeInto(rowOfTask(second), kUnitPrice, QStringLiteral("10,5"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(second), (QStringList{"31.5", "10.5", "31.5"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"231.5", "231.5", "231.5"}));
    // Nothing was refused or marked out of date on the way.
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    // The typed prices are forced ones: the tasks' own selling prices from a
    // minute stay 0, and so does the root's computed one (no compensation
    // mixes the forced prices into it); its forced price sums the forced ones.
    const QList<QStringList> stored = archiveRows(
        path, QStringLiteral("SELECT WPRPosOnScreen, WPRForcedSellingTotalPrice, WPRSellingTotalPrice FROM WordProc "
                             "ORDER BY WPRPosOnScreen"));
    EXPECT_EQ(stored, (QList<QStringList>{{"0", "231.5", "0"}, {"1", "200", "0"}, {"2", "31.5", "0"}}));

    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(pricesShown(first), (QStringList{"200", "100", "200"}));
    EXPECT_EQ(pricesShown(second), (QStringList{"31.5", "10.5", "31.5"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"231.5", "231.5", "231.5"}));
}

TEST_F(NewEstimatePricesStory, APriceTypedOnOneTaskNeverSellsAnotherUnderItsCost)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Compense.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QString priced = treeOutline().value(1).trimmed();

    // The first task is priced by its minute: one line of 10 x 11,50.
    clickTask(priced);
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int line = grid().activeRow();
    typeInto(line, columnHeaded(msg(kMinuteDescription)), QStringLiteral("Parpaings"));
    typeInto(line, columnHeaded(msg(kMinuteQuantity)), QStringLiteral("10"));
    typeInto(line, columnHeaded(msg(kMinuteUnitPrice)), QStringLiteral("11,5"));
    click("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    ASSERT_TRUE(waitForWindow());
    // Minute lines leave the selling prices out of date until the next roll-up.
    ASSERT_EQ(pricesShown(priced).value(0), QStringLiteral("115"));

    // A second task with a typed (forced) price. A new estimate does not
    // compensate forced prices: the first task keeps its price, and the typed
    // price adds to the total.
    clickTask(priced);
    click("ID_Nouveauposte");
    const QString typed = selectedTask();
    ASSERT_NE(typed, priced);
    typeInto(rowOfTask(typed), kUnitPrice, QStringLiteral("15"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(priced), (QStringList{"115", "115", "115"}));
    EXPECT_EQ(pricesShown(typed), (QStringList{"15", "15", "15"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"130", "130", "130"}));
    typeInto(rowOfTask(typed), kUnitPrice, QStringLiteral("35"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(priced), (QStringList{"115", "115", "115"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"150", "150", "150"}));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QList<QStringList> stored = archiveRows(
        path, QStringLiteral("SELECT WPRPosOnScreen, WPRSellingTotalPrice, WPRForcedSellingTotalPrice FROM WordProc "
                             "ORDER BY WPRPosOnScreen"));
    // The root's computed selling total holds the computed prices only.
    EXPECT_EQ(stored, (QList<QStringList>{{"0", "115", "150"}, {"1", "115", "115"}, {"2", "0", "35"}}));

    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(pricesShown(priced), (QStringList{"115", "115", "115"}));
    EXPECT_EQ(pricesShown(typed), (QStringList{"35", "35", "35"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"150", "150", "150"}));
}

// A new estimate closed without saving leaves its plain database behind; the
// contractor opens it again and sees its prices, not prices to calculate,
// and closing it untouched asks nothing.
TEST_F(NewEstimatePricesStory, ANewEstimateClosedUnsavedReopensWithItsPrices)
{
    startProgram();
    const QString archive = newEstimate(QStringLiteral("Brouillon.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QString first = treeOutline().value(1).trimmed();
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(m_prompts->messageTexts().size(), 1) << "a new estimate asks to be saved under its name";
    const QString database = archive.left(archive.size() - 3) + QStringLiteral("DEV");
    ASSERT_TRUE(QFile::exists(database));

    m_prompts->clear();
    m_prompts->queueFile(database);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(first), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(estimate().document().NeedToSave, 0) << "computing prices of nothing changes nothing";
    click("ID_Fermerdevis");
    EXPECT_EQ(openWindows(), 0);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
}
