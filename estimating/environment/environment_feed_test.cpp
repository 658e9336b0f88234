// The environment feed: which tasks and lines count and what reaches the
// hours and supply-kind sheets; the check of the environment's totals
// against the roll-up.

#include "environment_feed.h"
#include "environment_rate_sheets.h"

#include "common/number_text.h"
#include "common/scripted_prompts.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/recalc/recalc_state.h"
#include "platform/sheet/workbook.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace kz {
namespace {

const char kGrosOeuvre[] = "0101000000000000";
const char kFondations[] = "0101010000000000";
const char kMurs[] = "0101020000000000";
const char kPeinture[] = "0102000000000000";

class EnvironmentFeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = m_bed.makeEstimate(QStringLiteral("Feed.DEV"), kSmallTree);
        m_window = m_bed.openWindow(path);
        ASSERT_FALSE(m_window->loadingFailed());
    }
    void TearDown() override
    {
        FreeEstimateWindowSlot(0);
        delete m_window;
    }

    EstimateContext &estimate() { return m_window->estimate(); }
    sheet::Workbook &environment() { return estimate().workbook(1); }
    QString cell(int sheetNumber, int row, int column)
    {
        return NumberTextNoTrailingZeros(environment().number(sheetNumber, row, column));
    }

    // A minute line: quantity, supply kind, TotalSupply, CoeffOnPrice,
    // PriceOff, time per unit, time kind, TotalTime, TotalAmountForTime.
    struct Line
    {
        const char *task;
        int number;
        double quantity;
        int supplyKind;
        double supply, coefficient, discount, timePerUnit;
        int timeKind;
        double time, labour;
    };
    void addLines(std::initializer_list<Line> lines)
    {
        const QString insert = QStringLiteral(
            "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
            "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, SupplyKind, TotalSupply, "
            "CoeffOnPrice, PriceOff, TimePerUnit, TimeKind, TotalTime, TotalAmountForTime, PricePerUnit, "
            "LocalDouble) VALUES (?, ?, '', 'u', '', '', '', '', '', '', '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)");
        for (const Line &line : lines)
            estimate().WPRObject().execute(
                insert, {QString::fromLatin1(line.task), line.number, line.number, line.quantity, line.supplyKind,
                         line.supply, line.coefficient, line.discount, line.timePerUnit, line.timeKind, line.time,
                         line.labour});
    }

    EstimateWindowTestBed m_bed;
    QPointer<Poste> m_window;
};

TEST_F(EnvironmentFeedTest, CountedLinesReachTheSheetsTimesTheirTasksInternalQuantity)
{
    // Totals up to date (no recalculation first); internal quantities: the
    // foundations 2, the walls 0, the painting 3.
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRInternalQuantity = WPRQuantity"));
    database.execute(QStringLiteral("UPDATE WordProc SET WPRInternalQuantity = 0 WHERE WPRIndex = ?"),
                     {QString::fromLatin1(kMurs)});
    estimate().quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice, 1);
    database.execute(QStringLiteral("DELETE FROM Minute"));
    addLines({
        // 100.005 over a coefficient of 4 is 25 before it, 31.25 listed with 20 % off.
        {kFondations, 1, 1, 3, 100.005, 4, 20, 0, 0, 0, 0},
        // Hour kind 0: 3 x 2 hours whatever TotalTime says.
        {kFondations, 2, 3, 0, 0, 0, 0, 2, 0, 99, 60},
        // A line without quantity counts for nothing.
        {kFondations, 3, 0, 3, 1000, 0, 0, 5, 2, 5, 500},
        // Hour kind 2: 4 hours, 120 of labour.
        {kPeinture, 1, 1, 0, 0, 0, 0, 4, 2, 4, 120},
        // A task with sub-tasks and a task of internal quantity 0 count for nothing.
        {kGrosOeuvre, 1, 1, 3, 7000, 0, 0, 0, 0, 0, 0},
        {kMurs, 1, 1, 3, 9000, 0, 0, 0, 0, 0, 0},
    });
    GetAllDataForEnvironnement(estimate(), true, false);

    const struct
    {
        int sheet, row, column;
        const char *expected;
    } cases[] = {
        {4, 7, 3, "200.01"},  // supply kind 3: cost x 2
        {4, 7, 5, "50"},      // before the coefficient
        {4, 7, 17, "62.5"},   // listed
        {4, 106, 3, "200.01"},
        {3, 4, 4, "12"},      // hour kind 0: 6 hours x 2
        {3, 4, 3, "120"},
        {3, 6, 4, "12"},      // hour kind 2: 4 hours x 3
        {3, 6, 3, "360"},
        {3, 106, 3, "24"},
        {3, 108, 3, "480"},
        {2, 9, 7, "1"},       // mode 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << " row " << c.row << " column " << c.column);
        EXPECT_EQ(cell(c.sheet, c.row, c.column), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(estimate().window().NeedEnvirRefresh, 0);
}

TEST_F(EnvironmentFeedTest, TheTotalsCheckFindsTheGapsBeyondItsTolerance)
{
    const struct
    {
        const char *name;
        double rolledUpSelling, environmentSelling, rolledUpCost, treeCost;
        qint32 EnvirWord;
        bool gapFound;
        double gap;
        bool stopped; // the tree sheet disagrees: message and CalculMayGoOn 0
    } cases[] = {
        {"within 0.1 %", 10000, 10009, 500, 500, 0, false, 0, false},
        {"beyond 0.1 %", 10000, 10011, 500, 500, 0, true, 0.11, false},
        {"within 1 % with the wider tolerance", 10000, 10011, 500, 500, 0x2000, false, 0, false},
        {"an empty selling total is not compared", 10000, 0, 500, 500, 0, false, 0, false},
        {"a tree sheet total against a roll-up total of 0", 0, 0, 0, 5, 0, true, 100000, true},
    };
    ShowEnvironmentRateSheets(estimate());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedPrompts prompts;
        EstimateContext &e = estimate();
        e.window().EnvirWord = c.EnvirWord;
        e.window().GlobalPVIsWrong = 0;
        recalcState(e).CalculMayGoOn = -1;
        e.document().options.numbers.insert(QStringLiteral("MainUnforcedPrice"), c.rolledUpSelling);
        e.document().options.numbers.insert(QStringLiteral("MainUnforcedPR"), c.rolledUpCost);
        e.quotation().setNumber(kTreeSheet, kFirstTaskRow, TreeColumn::ChildSum, c.treeCost);
        environment().setNumber(2, 7, 3, c.environmentSelling);
        environment().setNumber(2, 7, 8, 0);
        double gap = -1;
        EXPECT_EQ(CheckEnvironmentTotals(e, gap), c.gapFound);
        EXPECT_NEAR(gap, c.gap, 1e-9);
        EXPECT_EQ(e.window().GlobalPVIsWrong, c.gapFound ? -1 : 0);
        EXPECT_EQ(recalcState(e).CalculMayGoOn, c.stopped ? 0 : -1);
        EXPECT_EQ(prompts->messageTexts().size(), c.stopped ? 1 : 0);
    }
}

} // namespace
} // namespace kz
