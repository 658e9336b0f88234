// A contractor prices a new estimate, sets his margin in the environment and
// asks for the selling prices: a quantity changed afterwards leaves them out
// of date ("#N/A") until he runs the selling-price calculation again, from
// the bar of the quotation sheet or from the minute's calculation menu. The
// prices he sees come back as they were once the estimate is saved and
// reopened, and a new calculation gives them again.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

using namespace kz;

namespace {

constexpr int kQuantity = 4, kUnitPrice = 5;
constexpr int kTotalsSheetName = 1316;
// The totals sheet of the environment: C10 the global coefficient, H10 the
// margin rate in percent it gives.
constexpr int kCoefficientRow = 10, kCoefficientColumn = 3, kMarginColumn = 8;

class SellingPricesStory : public Story
{
};

} // namespace

TEST_F(SellingPricesStory, AMarginSetInTheEnvironmentReachesTheSellingPricesThroughTheCalculation)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Marge.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QString walls = treeOutline().value(1).trimmed();
    priceByMinute(walls, "Parpaings", "10", "11,5");
    clickTask(walls);
    click("ID_Nouveauposte");
    const QString roof = selectedTask();
    ASSERT_NE(roof, walls);
    priceByMinute(roof, "Tuiles", "4", "25");
    ASSERT_TRUE(waitForWindow());

    // A global coefficient of 1.25: the totals sheet shows the margin rate
    // it gives, 20 % of the selling price.
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    clickSheetTab(msg(kTotalsSheetName));
    typeInto(kCoefficientRow, kCoefficientColumn, QStringLiteral("1,25"));
    EXPECT_EQ(shown(kCoefficientRow, kMarginColumn), QStringLiteral("20,00"));
    click("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    ASSERT_TRUE(waitForWindow());
    // The environment changed: the selling prices wait for the calculation.
    EXPECT_EQ(pricesShown(walls), (QStringList{"115", "#N/A", "#N/A"}));
    snapshot("selling-1-out-of-date");

    click("ID_SommePV");
    // Walls: 10 x 11.50 = 115 at cost, 115 x 1.25 = 143.75 selling; roof:
    // 4 x 25 = 100 at cost, 125 selling.
    EXPECT_EQ(pricesShown(walls), (QStringList{"115", "143.75", "143.75"}));
    EXPECT_EQ(pricesShown(roof), (QStringList{"100", "125", "125"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"215", "268.75", "268.75"}));
    snapshot("selling-2-calculated");

    // Three roofs: the quantity typed is priced at once, with the margin.
    typeInto(rowOfTask(roof), kQuantity, QStringLiteral("3"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(roof), (QStringList{"300", "125", "375"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"415", "518.75", "518.75"}));

    // A third task priced in the sheet itself, 2 x 40: a typed price is a
    // forced selling price, which the calculation keeps. A new estimate does
    // not compensate forced prices: the walls and the roofs keep their
    // coefficient, and the estimate's selling total grows by the 80 typed.
    clickTask(roof);
    click("ID_Nouveauposte");
    const QString gutter = selectedTask();
    typeInto(rowOfTask(gutter), kQuantity, QStringLiteral("2"));
    typeInto(rowOfTask(gutter), kUnitPrice, QStringLiteral("40"));
    ASSERT_TRUE(waitForWindow());
    click("ID_SommePV");
    EXPECT_EQ(pricesShown(walls), (QStringList{"115", "143.75", "143.75"}));
    EXPECT_EQ(pricesShown(roof), (QStringList{"300", "125", "375"}));
    EXPECT_EQ(pricesShown(gutter), (QStringList{"80", "40", "80"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"495", "598.75", "598.75"}));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QList<QStringList> stored = archiveRows(
        path, QStringLiteral("SELECT WPRPosOnScreen, WPRQuantity, WPRForcedSellingPricePerUnit, "
                             "WPRForcedSellingTotalPrice FROM WordProc ORDER BY WPRPosOnScreen"));
    EXPECT_EQ(stored, (QList<QStringList>{{"0", "1", "598.75", "598.75"},
                                          {"1", "1", "143.75", "143.75"},
                                          {"2", "3", "125", "375"},
                                          {"3", "2", "40", "80"}}));

    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(pricesShown(walls), (QStringList{"115", "143.75", "143.75"}));
    EXPECT_EQ(pricesShown(roof), (QStringList{"300", "125", "375"}));
    EXPECT_EQ(pricesShown(gutter), (QStringList{"80", "40", "80"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"495", "598.75", "598.75"}));

    // The margin came back with the estimate: two walls are priced with it.
    typeInto(rowOfTask(walls), kQuantity, QStringLiteral("2"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(walls).value(0), QStringLiteral("230"));
    EXPECT_NE(pricesShown(walls).value(2), QStringLiteral("#N/A"));
    click("ID_Feuilled'environnement");
    clickSheetTab(msg(kTotalsSheetName));
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(2, kCoefficientRow, kCoefficientColumn), 1.25);
    EXPECT_EQ(shown(kCoefficientRow, kMarginColumn), QStringLiteral("20,00"));

    // A coefficient of 2 (a margin of 50 %) puts the selling prices out of
    // date; the calculation from the minute's menu: walls 230 and roofs 300
    // at cost, 460 and 600 at the coefficient, the gutter's 80 kept: 1140.
    typeInto(kCoefficientRow, kCoefficientColumn, QStringLiteral("2"));
    EXPECT_EQ(shown(kCoefficientRow, kMarginColumn), QStringLiteral("50,00"));
    click("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    EXPECT_EQ(pricesShown(walls), (QStringList{"230", "#N/A", "#N/A"}));
    clickTask(walls);
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    click("ID_SommePV");
    click("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    EXPECT_EQ(pricesShown(walls), (QStringList{"230", "230", "460"}));
    EXPECT_EQ(pricesShown(roof), (QStringList{"300", "200", "600"}));
    EXPECT_EQ(pricesShown(gutter), (QStringList{"80", "40", "80"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"610", "1140", "1140"}));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    snapshot("selling-3-after-reopening");
}

// The contractor types his coefficient as a French formula. Typed with
// commas, "=ARRONDI(1,25,1)" reads in no syntax as the rounding it shows: it
// is refused and the coefficient stays as it was; "=ARRONDI(1,25;1)" is taken,
// computed, and comes back from the file as he typed it.
TEST_F(SellingPricesStory, ACoefficientTypedAsAFrenchFormulaIsTakenOnlyAsItReads)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Formule.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    clickSheetTab(msg(kTotalsSheetName));
    const sheet::Workbook &environment = estimate().workbook(1);
    const int totals = environment.currentSheet();
    const sheet::Value before = environment.value(totals, kCoefficientRow, kCoefficientColumn);

    typeInto(kCoefficientRow, kCoefficientColumn, QStringLiteral("=ARRONDI(1,25,1)"));
    EXPECT_TRUE(grid().isEditing());
    snapshot("french-formula-1-refused");
    grid().cancelEdit();
    EXPECT_FALSE(environment.hasFormula(totals, kCoefficientRow, kCoefficientColumn));
    EXPECT_EQ(environment.value(totals, kCoefficientRow, kCoefficientColumn), before);

    typeInto(kCoefficientRow, kCoefficientColumn, QStringLiteral("=ARRONDI(1,25;1)"));
    EXPECT_FALSE(grid().isEditing());
    EXPECT_EQ(environment.formula(totals, kCoefficientRow, kCoefficientColumn, sheet::FormulaSyntax::Local),
              QStringLiteral("ARRONDI(1,25;1)"));
    EXPECT_DOUBLE_EQ(environment.number(totals, kCoefficientRow, kCoefficientColumn), 1.3);
    snapshot("french-formula-2-taken");

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    const sheet::Workbook &reopened = estimate().workbook(1);
    EXPECT_EQ(reopened.formula(totals, kCoefficientRow, kCoefficientColumn, sheet::FormulaSyntax::Local),
              QStringLiteral("ARRONDI(1,25;1)"));
    EXPECT_DOUBLE_EQ(reopened.number(totals, kCoefficientRow, kCoefficientColumn), 1.3);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
}

// Selling prices out of date when the estimate is saved stay out of date
// when it is reopened: "#N/A" until the next calculation, not the prices of
// the last one as if they were right.
TEST_F(SellingPricesStory, SellingPricesOutOfDateStaySoAfterSavingAndReopening)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Perime.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QString walls = treeOutline().value(1).trimmed();
    priceByMinute(walls, "Parpaings", "10", "11,5");
    ASSERT_TRUE(waitForWindow());
    click("ID_SommePV");
    ASSERT_EQ(pricesShown(walls), (QStringList{"115", "115", "115"}));

    // A coefficient of 1.25 in the environment: the selling prices wait.
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    clickSheetTab(msg(kTotalsSheetName));
    typeInto(kCoefficientRow, kCoefficientColumn, QStringLiteral("1,25"));
    click("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(pricesShown(walls), (QStringList{"115", "#N/A", "#N/A"}));

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(walls), (QStringList{"115", "#N/A", "#N/A"})) << "still waiting for the calculation";
    EXPECT_EQ(pricesShown({}), (QStringList{"115", "#N/A", "#N/A"}));
    click("ID_SommePV");
    EXPECT_EQ(pricesShown(walls), (QStringList{"115", "143.75", "143.75"}));

    // Calculated, saved and reopened: the prices are shown as they are.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(walls), (QStringList{"115", "143.75", "143.75"}));
}
