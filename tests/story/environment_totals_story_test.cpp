// A contractor prices 120 plasterboards at 23,18 and reads his totals in view
// E. "Somme des prix de revient" alone fills the environment's costs. With a
// coefficient of 1,25 and the selling prices calculated, view E sells the
// cost at the coefficient (2 781,60 x 1,25 = 3 477,00) while the quotation
// sells each board at its price rounded to the cent (28,98 x 120 =
// 3 477,60): view E shows the quotation's total beside its own, and the 0,60
// between them as the rounding of the unit prices. The estimate saved and
// reopened shows the same figures in both views. A change of the price mode
// he refuses leaves his prices as they were. Supplies given away (a discount
// of 100 %) leave their labour and hours in view E.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/startup/main_command_bar.h"
#include "estimating/startup/rorev.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

using namespace kz;

namespace {

constexpr int kQuantity = 4;
constexpr int kTotalsSheetName = 1316;
// The totals sheet of view E: the quotation's total and its rounding above
// the environment's selling total (C7) and cost total (H7), the coefficient in C10.
constexpr int kQuotationTotalRow = 3, kRoundingRow = 4, kSellingTotalRow = 7, kCoefficientRow = 10;
constexpr int kLabelColumn = 1, kAmountColumn = 3, kCostColumn = 8;
constexpr int kMsgQuotationTotal = 9982, kMsgRounding = 9983;

class EnvironmentTotalsStory : public Story
{
protected:
    bar::CommandBar &bar() { return program().commandBar().bar(); }
    // View E's totals sheet brought to the screen.
    void showTotals()
    {
        click("ID_Feuilled'environnement");
        ASSERT_EQ(window().TheWhereAmI(), View::E);
        clickSheetTab(msg(kTotalsSheetName));
    }
    void backToTheTree()
    {
        click("ID_Gestionnairedeposte");
        ASSERT_EQ(window().TheWhereAmI(), View::A);
        ASSERT_TRUE(waitForWindow());
    }
    // An amount as shown, without the blanks that group its thousands.
    QString amountShown(int row, int column)
    {
        return shown(row, column).remove(QChar(0x202F)).remove(QChar(0xA0)).remove(QLatin1Char(' '));
    }
    // What view E's totals sheet shows: the selling and cost totals, then
    // the quotation's lines (label and amount).
    QStringList totalsShown()
    {
        return {amountShown(kSellingTotalRow, kAmountColumn), amountShown(kSellingTotalRow, kCostColumn),
                shown(kQuotationTotalRow, kLabelColumn), amountShown(kQuotationTotalRow, kAmountColumn),
                shown(kRoundingRow, kLabelColumn), amountShown(kRoundingRow, kAmountColumn)};
    }
    static QStringList totalsWith(const char *selling, const char *cost, const char *quotation, const char *rounding)
    {
        return {QString::fromLatin1(selling), QString::fromLatin1(cost), msg(kMsgQuotationTotal),
                QString::fromLatin1(quotation), msg(kMsgRounding), QString::fromLatin1(rounding)};
    }
};

} // namespace

TEST_F(EnvironmentTotalsStory, ViewEAndTheQuotationShowOneTotalWithItsRounding)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Cloisons.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QString boards = treeOutline().value(1).trimmed();
    priceByMinute(boards, "Plaque de plâtre BA13", "1", "23,18");
    typeInto(rowOfTask(boards), kQuantity, QStringLiteral("120"));
    ASSERT_TRUE(waitForWindow());

    // The cost calculation alone: view E's totals hold the costs at once.
    click("ID_SommePR");
    ASSERT_TRUE(waitForWindow());
    showTotals();
    const QStringList atCost = totalsShown();
    EXPECT_EQ(atCost.mid(0, 2), (QStringList{"2781,60", "2781,60"})) << atCost.join('|').toStdString();
    snapshot("totals-1-costs");

    // A coefficient of 1,25 and the selling prices: 28,975 a board, 28,98 as sold.
    typeInto(kCoefficientRow, kAmountColumn, QStringLiteral("1,25"));
    backToTheTree();
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(boards), (QStringList{"2781.6", "28.98", "3477.6"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"2781.6", "3477.6", "3477.6"}));
    showTotals();
    const QStringList expected = totalsWith("3477,00", "2781,60", "3477,60", "0,60");
    EXPECT_EQ(totalsShown(), expected);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    snapshot("totals-2-rounding-shown");
    backToTheTree();

    saveCloseAndReopen(path);
    EXPECT_EQ(pricesShown(boards), (QStringList{"2781.6", "28.98", "3477.6"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"2781.6", "3477.6", "3477.6"}));
    showTotals();
    EXPECT_EQ(totalsShown(), expected);
    // Calculated again: the same figures.
    backToTheTree();
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown({}), (QStringList{"2781.6", "3477.6", "3477.6"}));
    showTotals();
    EXPECT_EQ(totalsShown(), expected);

    // A hundred boards and the cost calculation alone: view E follows.
    backToTheTree();
    typeInto(rowOfTask(boards), kQuantity, QStringLiteral("100"));
    click("ID_SommePR");
    ASSERT_TRUE(waitForWindow());
    showTotals();
    // 2 318 x 1,25 = 2 897,50 in view E, 28,98 x 100 = 2 898 in the quotation.
    EXPECT_EQ(totalsShown(), totalsWith("2897,50", "2318,00", "2898,00", "0,50"));
}

// In mode 2 a coefficient read from another sheet makes leaving the mode
// ask first. "Non" keeps the mode and the prices as they were, up to date;
// "Oui" changes the mode and leaves the prices to calculate again.
TEST_F(EnvironmentTotalsStory, RefusingToLeaveTheModeKeepsThePricesUpToDate)
{
    constexpr int kHoursSheet = 3, kKindOneRow = 5, kHoursCoefficientColumn = 9;
    startProgram();
    newEstimate(QStringLiteral("Modes.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QString walls = treeOutline().value(1).trimmed();
    priceByMinute(walls, "Parpaings", "10", "11,5");
    showTotals();
    choose("ID_Mode", 2);
    ASSERT_EQ(estimate().window().PVMode, 2) << m_prompts->messageTexts().join('|').toStdString();
    clickSheetTab(estimate().workbook(1).sheetName(kHoursSheet));
    typeInto(kKindOneRow, kHoursCoefficientColumn, QStringLiteral("='%1'!C10").arg(msg(kTotalsSheetName)));
    backToTheTree();
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(pricesShown(walls), (QStringList{"115", "115", "115"}));

    // In view E he chooses mode 0, and answers "Non" to the question.
    showTotals();
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    choose("ID_Mode", 0);
    EXPECT_EQ(m_prompts->messageTexts().size(), 1) << "the question";
    EXPECT_EQ(estimate().window().PVMode, 2);
    EXPECT_EQ(toolText("ID_Mode"), toolList("ID_Mode").value(2));
    backToTheTree();
    EXPECT_EQ(pricesShown(walls), (QStringList{"115", "115", "115"})) << "still up to date";

    // "Oui": mode 0, the prices to calculate again.
    showTotals();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    choose("ID_Mode", 0);
    EXPECT_EQ(estimate().window().PVMode, 0);
    backToTheTree();
    EXPECT_EQ(pricesShown(walls), (QStringList{"115", "#N/A", "#N/A"}));
}

// In mode 2 the coefficient of a labour kind reads the totals sheet. "Figer
// les coefficients calculés" asks first; "Non" keeps the formula, "Oui"
// keeps its value as a number, which the estimate holds once saved and
// reopened, and the tool leaves the bar.
TEST_F(EnvironmentTotalsStory, CalculatedCoefficientsAreFrozenToTheirValuesWhenTheUserAgrees)
{
    constexpr int kHoursSheet = 3, kKindOneRow = 5, kHoursCoefficientColumn = 9;
    startProgram();
    const QString path = newEstimate(QStringLiteral("Figer.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    showTotals();
    typeInto(kCoefficientRow, kAmountColumn, QStringLiteral("1,4"));
    choose("ID_Mode", 2);
    ASSERT_EQ(estimate().window().PVMode, 2) << m_prompts->messageTexts().join('|').toStdString();
    clickSheetTab(estimate().workbook(1).sheetName(kHoursSheet));
    typeInto(kKindOneRow, kHoursCoefficientColumn, QStringLiteral("='%1'!C10").arg(msg(kTotalsSheetName)));
    const sheet::Workbook &environment = estimate().workbook(1);
    ASSERT_TRUE(environment.hasFormula(kHoursSheet, kKindOneRow, kHoursCoefficientColumn));
    click("ID_Save");
    m_prompts->clear();

    // "Non": the formula stays.
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_FreezeCalculatedCoefficients");
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().front().startsWith(msg(7577))) << m_prompts->messageTexts().front().toStdString();
    EXPECT_TRUE(environment.hasFormula(kHoursSheet, kKindOneRow, kHoursCoefficientColumn));

    // "Oui": the value 1,4 as a number, and nothing left to freeze.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_FreezeCalculatedCoefficients");
    EXPECT_FALSE(environment.hasFormula(kHoursSheet, kKindOneRow, kHoursCoefficientColumn));
    EXPECT_EQ(environment.number(kHoursSheet, kKindOneRow, kHoursCoefficientColumn), 1.4);
    EXPECT_FALSE(bar().tool(QStringLiteral("ID_FreezeCalculatedCoefficients"))->isVisible());

    // Saved, closed and opened again: the typed value, no formula.
    backToTheTree();
    saveCloseAndReopen(path);
    showTotals();
    const sheet::Workbook &reopened = estimate().workbook(1);
    EXPECT_FALSE(reopened.hasFormula(kHoursSheet, kKindOneRow, kHoursCoefficientColumn));
    EXPECT_EQ(reopened.number(kHoursSheet, kKindOneRow, kHoursCoefficientColumn), 1.4);
}

// A colleague's estimate whose supplies were given away (100 % off): the
// labour and hours of the line still count in view E, only its list price
// is missing, which the user is told; the selling prices stay up to date.
TEST_F(EnvironmentTotalsStory, SuppliesGivenAwayKeepTheirLabourAndHoursInViewE)
{
    constexpr int kHoursSheet = 3, kSupplySheet = 4, kMasonRow = 6, kKindThreeRow = 7;
    constexpr int kLabourColumn = 3, kHoursColumn = 4, kSupplyCostColumn = 3, kListPriceColumn = 17;
    constexpr int kMsgNoListPrice = 9968;
    startProgram();
    // Foundations: 3 units of 10 of supplies (kind 3) and 2 hours at 45 (kind 2).
    const QString path = masonsEstimate(QStringLiteral("Offert.DEV"), 45);
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE Minute SET PriceOff = 100 WHERE LineNumber = 1"));
        database.close();
    }
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    m_prompts->clear();
    // The calculation asks about the discount: he applies it.
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_SommePR");
    ASSERT_TRUE(waitForWindow());
    // 3 x 2 hours at 45: 270 of labour; the supplies cost nothing.
    EXPECT_EQ(pricesShown(QStringLiteral("Fondations")), (QStringList{"270", "270", "270"}));
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    const sheet::Workbook &environment = estimate().workbook(1);
    EXPECT_DOUBLE_EQ(environment.number(kHoursSheet, kMasonRow, kHoursColumn), 6);
    EXPECT_DOUBLE_EQ(environment.number(kHoursSheet, kMasonRow, kLabourColumn), 270);
    EXPECT_DOUBLE_EQ(environment.number(kSupplySheet, kKindThreeRow, kSupplyCostColumn), 0);
    EXPECT_DOUBLE_EQ(environment.number(kSupplySheet, kKindThreeRow, kListPriceColumn), 0);
    clickSheetTab(msg(kTotalsSheetName));
    EXPECT_EQ(amountShown(kSellingTotalRow, kCostColumn), QStringLiteral("270,00"));
    // The question, then what view E leaves out.
    ASSERT_EQ(m_prompts->messageTexts().size(), 2) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(kMsgNoListPrice).arg(1));

    // The selling prices: up to date, nothing marks them otherwise.
    backToTheTree();
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(QStringLiteral("Fondations")), (QStringList{"270", "270", "270"}));
    EXPECT_EQ(estimate().window().GlobalPVIsWrong, 0);
}
