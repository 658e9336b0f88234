// A contractor sells at a coefficient of 1,25 set in the environment and
// types one task's price himself. In a new estimate the other tasks keep
// their coefficient, without a word: a typed price changes no other price.
// When he chooses the compensation of forced prices in the options, with his
// prices rounded to the unit, the other tasks give up their margin for the
// estimate's total to hold, never going under their cost, not even through
// the rounding; the program says which tasks it changed and how. The
// estimate saved and reopened shows the same prices. A task added to the
// calculated estimate shows its prices at once, not "#N/A".

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QAbstractButton>

using namespace kz;

namespace {

constexpr int kUnitPrice = 5, kCoefficient = 7;
constexpr int kTotalsSheetName = 1316;
constexpr int kCoefficientRow = 10, kCoefficientColumn = 3;
// The notice of a compensation: the difference taken from the other tasks,
// then a line a task with its coefficient before and after.
constexpr int kMsgGapTaken = 9977, kMsgTaskCoefficient = 9979;
// View E's totals sheet: the quotation's total and what parts it from the
// environment's, rows 3 to 5 (label in A, amount in C).
constexpr int kQuotationTotalRow = 3, kLastQuotationRow = 5, kLabelColumn = 1, kAmountColumn = 3;

class ForcedPriceCompensationStory : public Story
{
protected:
    // The coefficient the Coef. column shows on the row of `label`, as a plain number.
    double coefficientShown(const QString &label)
    {
        return QString(shown(rowOfTask(label), kCoefficient)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    }
    QString messagesSeen() { return m_prompts->messageTexts().join(QLatin1Char('|')); }
    // What view E's totals sheet shows of the quotation: label and amount a
    // line, the amounts without the blanks that group their thousands.
    QStringList quotationTotalsInViewE()
    {
        click("ID_Feuilled'environnement");
        clickSheetTab(msg(kTotalsSheetName));
        QStringList lines;
        for (int row = kQuotationTotalRow; row <= kLastQuotationRow; ++row)
            if (!shown(row, kLabelColumn).isEmpty())
                lines << shown(row, kLabelColumn) + QStringLiteral(": ")
                             + shown(row, kAmountColumn).remove(QChar(0x202F)).remove(QChar(0xA0)).remove(QLatin1Char(' '));
        click("ID_Gestionnairedeposte");
        return lines;
    }
    // The option as the estimate's file holds it.
    QList<QStringList> storedOption(const QString &path, const char *label)
    {
        return archiveRows(path, QStringLiteral("SELECT OptionValue FROM OptionsTable WHERE OptionLabel = '%1'")
                                     .arg(QString::fromLatin1(label)));
    }
    void expectPrices(const QString &walls, const QString &plaster, const QString &roof, const char *when,
                      std::initializer_list<QStringList> expected)
    {
        const QStringList labels{walls, plaster, roof, QString()};
        auto wanted = expected.begin();
        for (const QString &label : labels)
            EXPECT_EQ(pricesShown(label), *wanted++) << when << ": " << label.toStdString();
    }
};

} // namespace

TEST_F(ForcedPriceCompensationStory, ATypedPriceKeepsTheOtherCoefficientsUnlessTheUserChoosesToCompensate)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Chantier.DVZ"));
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    const QString walls = treeOutline().value(1).trimmed();
    priceByMinute(walls, "Parpaings", "10", "11,5");
    clickTask(walls);
    click("ID_Nouveauposte");
    const QString plaster = selectedTask();
    priceByMinute(plaster, "Plaque de plâtre", "1", "23,18");
    clickTask(plaster);
    click("ID_Nouveauposte");
    const QString roof = selectedTask();
    priceByMinute(roof, "Tuiles", "1", "50");
    ASSERT_TRUE(waitForWindow());

    // A coefficient of 1,25 for the whole estimate, then the selling prices.
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    clickSheetTab(msg(kTotalsSheetName));
    typeInto(kCoefficientRow, kCoefficientColumn, QStringLiteral("1,25"));
    click("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    // 115 x 1,25 = 143,75; 23,18 x 1,25 = 28,975, 28,98 to the cent; 50 x 1,25 = 62,50.
    expectPrices(walls, plaster, roof, "calculated",
                 {{"115", "143.75", "143.75"}, {"23.18", "28.98", "28.98"}, {"50", "62.5", "62.5"},
                  {"188.18", "235.23", "235.23"}});

    // A task added now brings no price of its own: every price stays shown.
    clickTask(roof);
    click("ID_Nouveauposte");
    const QString added = selectedTask();
    ASSERT_NE(added, roof);
    EXPECT_EQ(pricesShown(added), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(pricesShown(roof), (QStringList{"50", "62.5", "62.5"}));
    EXPECT_EQ(pricesShown({}), (QStringList{"188.18", "235.23", "235.23"}));

    // The roof's price typed: 150, which sells at 187,50. The walls and the
    // plaster keep their coefficient of 1,25: the estimate's total grows by
    // what the typed price adds.
    typeInto(rowOfTask(roof), kUnitPrice, QStringLiteral("150"));
    ASSERT_TRUE(waitForWindow());
    const std::initializer_list<QStringList> typed = {
        {"115", "143.75", "143.75"}, {"23.18", "28.98", "28.98"}, {"150", "187.5", "187.5"}, {"288.18", "360.23", "360.23"}};
    expectPrices(walls, plaster, roof, "roof typed", typed);
    EXPECT_NEAR(coefficientShown(walls), 1.25, 0.00005);
    EXPECT_NEAR(coefficientShown(plaster), 1.25, 0.00005);
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    expectPrices(walls, plaster, roof, "calculated again", typed);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << messagesSeen().toStdString();
    // View E: the calculation's 235,225 is sold 235,23 rounded, and the
    // typed price adds 125.
    EXPECT_EQ(quotationTotalsInViewE(), (QStringList{msg(9982) + QStringLiteral(": 360,23"),
                                                     msg(9983) + QStringLiteral(": 0,01"),
                                                     msg(9984) + QStringLiteral(": 125,00")}));
    snapshot("compensation-1-typed-price-kept-alone");

    click("ID_Save");
    EXPECT_EQ(storedOption(path, "FCATBCompensated"), (QList<QStringList>{{"0"}}))
        << "a new estimate does not compensate forced prices";

    // He chooses to compensate forced prices, with prices rounded to the unit.
    inEstimateOptions("ID_OPTRound", [this](QWidget &dialog) {
        // A coarser rounding of the prices asks first.
        m_prompts->queueAnswer(MessageAnswer::Yes);
        clickButton(dialog, "Rounded_3");
        auto *compensate = dialog.findChild<QAbstractButton *>(QStringLiteral("SSCheck5"));
        ASSERT_TRUE(compensate);
        if (!compensate->isChecked())
            compensate->click();
    });
    m_prompts->clear();
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    // The roof's 187,50 stands 125 over its calculated 62,50; the walls and
    // the plaster have 28,75 and 5,80 of margin to give: they sell at their
    // cost, and the total stays over the calculation by the rest. Rounded to
    // the unit, the plaster's 23,18 goes up to 24, not down to 23 under its
    // cost; the Coef. column shows what its price gives.
    const std::initializer_list<QStringList> compensated = {
        {"115", "115", "115"}, {"23.18", "24", "24"}, {"150", "188", "188"}, {"288.18", "327", "327"}};
    expectPrices(walls, plaster, roof, "compensated", compensated);
    EXPECT_NEAR(coefficientShown(walls), 1, 0.00005);
    EXPECT_NEAR(coefficientShown(plaster), 24 / 23.18, 0.00005);
    // The program says what it changed, once.
    ASSERT_EQ(m_prompts->messageTexts().size(), 1) << messagesSeen().toStdString();
    const QString notice = m_prompts->messageTexts().first();
    EXPECT_TRUE(notice.startsWith(msg(kMsgGapTaken).arg(QStringLiteral("125,00")))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(msg(kMsgTaskCoefficient).arg(walls, QStringLiteral("1,25"), QStringLiteral("1,00"))))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(msg(kMsgTaskCoefficient).arg(plaster, QStringLiteral("1,25"), QStringLiteral("1,0354"))))
        << notice.toStdString();
    snapshot("compensation-2-held-at-cost");
    // Nothing changed since: nothing more is said.
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(m_prompts->messageTexts().size(), 1) << messagesSeen().toStdString();
    // View E: 327 sold for a calculation of 235,225, what the rounding and
    // the tasks held at their cost leave over it.
    EXPECT_EQ(quotationTotalsInViewE(), (QStringList{msg(9982) + QStringLiteral(": 327,00"),
                                                     msg(9975) + QStringLiteral(": 91,78")}));

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << messagesSeen().toStdString();
    EXPECT_EQ(storedOption(path, "FCATBCompensated"), (QList<QStringList>{{"-1"}}));
    EXPECT_EQ(archiveRows(path, QStringLiteral("SELECT WPRPosOnScreen, WPRForcedSellingTotalPrice FROM WordProc "
                                               "WHERE WPRPosOnScreen <= 3 ORDER BY WPRPosOnScreen")),
              (QList<QStringList>{{"0", "327"}, {"1", "115"}, {"2", "24"}, {"3", "188"}}));

    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    expectPrices(walls, plaster, roof, "reopened", compensated);
    EXPECT_NEAR(coefficientShown(plaster), 24 / 23.18, 0.00005);
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    expectPrices(walls, plaster, roof, "reopened and calculated", compensated);
    snapshot("compensation-3-reopened");
}
