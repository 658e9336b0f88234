// The coefficients of the environment carried into the window: the global
// coefficient and margin rate of mode 0, the per-kind coefficients of modes 1
// and 2, and the compensation of forced line prices.

#include "environment_coefficients.h"

#include "common/scripted_prompts.h"
#include "estimating/environment/environment_rate_sheets.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace kz {
namespace {

class EnvironmentCoefficientsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = m_bed.openWindow(m_bed.makeEstimate(QStringLiteral("Coefficients.DEV"), kSmallTree));
        ASSERT_FALSE(m_window->loadingFailed());
        ShowEnvironmentRateSheets(estimate());
        // Leaving view E: no roll-up, no spreading into the minutes.
        estimate().window().TheWhereAmI = View::E;
    }
    void TearDown() override
    {
        FreeEstimateWindowSlot(0);
        delete m_window;
    }

    EstimateContext &estimate() { return m_window->estimate(); }
    sheet::Workbook &environment() { return estimate().workbook(1); }

    EstimateWindowTestBed m_bed;
    QPointer<Poste> m_window;
};

TEST_F(EnvironmentCoefficientsTest, ModeZeroTakesTheGlobalCoefficientAndTheMarginRate)
{
    const struct
    {
        const char *name;
        const char *coefficient, *margin; // entries of C10 and H10 of the totals sheet
        double kindCoefficient, CoeffMajor;
        int messages;
    } cases[] = {
        {"empty cells", "", "", 1, 0, 0},
        {"a coefficient and a margin", "1.25", "20", 1.25, 20, 0},
        {"a coefficient of 0 reads 1", "0", "15", 1, 15, 0},
        {"text where a number is due", "abc", "20", 1, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedPrompts prompts;
        for (const auto &[column, entry] : {std::pair{3, c.coefficient}, std::pair{8, c.margin}}) {
            bool isNumber = false;
            const double number = QString::fromLatin1(entry).toDouble(&isNumber);
            if (isNumber)
                environment().setNumber(2, 10, column, number);
            else if (*entry)
                environment().setText(2, 10, column, QString::fromLatin1(entry));
            else
                environment().clearRange(2, sheet::Area{10, column, 10, column}, sheet::ClearKind::Contents);
        }
        estimate().window().PVMode = 0;
        WriteCoeffsOnLeavingEnvironment(estimate());
        const EstimateRates &rates = estimateRates(estimate());
        EXPECT_DOUBLE_EQ(rates.SupplyKindCoeff[7], c.kindCoefficient);
        EXPECT_DOUBLE_EQ(rates.TimeKindCoeff[99], c.kindCoefficient);
        EXPECT_DOUBLE_EQ(rates.CoeffMajor, c.CoeffMajor);
        EXPECT_EQ(prompts->messageTexts().size(), c.messages);
    }
}

TEST_F(EnvironmentCoefficientsTest, ModesOneAndTwoReadEachKindFromItsOwnColumn)
{
    // Kind 3 on row 7: hours sheet columns 10 (mode 1) and 9 (mode 2),
    // supply-kind sheet columns 8 and 7.
    environment().setNumber(3, 7, 10, 1.4);
    environment().setNumber(3, 7, 9, 1.6);
    environment().setNumber(4, 7, 8, 1.1);
    environment().setNumber(4, 7, 7, 1.3);
    // Kind 4's coefficient cells left empty by the user.
    environment().clearRange(4, {8, 7, 8, 8}, sheet::ClearKind::Contents);
    const struct
    {
        int mode;
        double time, supply;
    } cases[] = {{1, 1.4, 1.1}, {2, 1.6, 1.3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        estimate().window().PVMode = qint16(c.mode);
        WriteCoeffsOnLeavingEnvironment(estimate());
        const EstimateRates &rates = estimateRates(estimate());
        EXPECT_DOUBLE_EQ(rates.TimeKindCoeff[3], c.time);
        EXPECT_DOUBLE_EQ(rates.SupplyKindCoeff[3], c.supply);
        EXPECT_DOUBLE_EQ(rates.SupplyKindCoeff[4], 1); // no coefficient set: the neutral 1
    }
}

TEST_F(EnvironmentCoefficientsTest, ForcedLinePricesAreCompensatedByTheOthers)
{
    // The foundations (internal quantity 2): one line of 100 at cost, one of
    // 50 whose selling price is forced to 80 a unit.
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRInternalQuantity = WPRQuantity"));
    database.execute(QStringLiteral("DELETE FROM Minute"));
    const QString insert = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, SupplyKind, TotalSupply, "
        "TotalAmountForTime, FreeDouble2, LineSellingPrice) "
        "VALUES ('0101010000000000', ?, '', 'u', '', '', '', '', '', '', '', ?, 1, 1, ?, 0, ?, ?)");
    database.execute(insert, {1, 1, 100, 0, 150});
    database.execute(insert, {2, 2, 50, 80, 80});
    estimate().document().options.numbers.insert(QStringLiteral("MIATBCompensated"), 1);
    environment().setNumber(2, 10, 3, 1.5);
    environment().setNumber(2, 10, 8, 100.0 / 3);
    estimate().window().PVMode = 0;
    WriteCoeffsOnLeavingEnvironment(estimate());
    // At 1.5: U = 2 x 150 = 300, F = 2 x 75 = 150, P = 2 x 80 = 160; k = (300
    // + 150 - 160) / 300 = 29/30, and the margin the same price factor.
    const EstimateRates &rates = estimateRates(estimate());
    EXPECT_NEAR(rates.SupplyKindCoeff[1], 1.5 * 29 / 30, 1e-12);
    EXPECT_NEAR(1 / (1 - rates.CoeffMajor / 100), 1.5 * 29 / 30, 1e-12);

    // Forced lines only: nothing can give way, the coefficients stay.
    database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 90, LineSellingPrice = 90 WHERE LineNumber = 1"));
    ScopedScriptedPrompts prompts;
    WriteCoeffsOnLeavingEnvironment(estimate());
    EXPECT_DOUBLE_EQ(estimateRates(estimate()).SupplyKindCoeff[1], 1.5);
    EXPECT_EQ(prompts->messageTexts().size(), 1);
}

} // namespace
} // namespace kz
