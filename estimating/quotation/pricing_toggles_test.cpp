/*
 * Exercises the switch of a task between pricing per unit and by total, checking what ends up in
 * the estimate file, not what the window shows. The fixture builds a small priced estimate, forces
 * one task's price directly in the database, then opens a window on the file with the cursor on
 * that task. Each test toggles through the window's estimate and reads the kind and both forced
 * prices back as one string.
 */
#include "pricing_toggles.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kz {
namespace {

// Each further non-zero pair of digits in a code is one level down: the last two tasks are leaves
// under 0101, and only a task without sub-tasks can be toggled.
const std::vector<FixtureTask> kTwoTasks = {
    {"0100000000000000", 0, "", "", 1, 0},
    {"0101000000000000", 1, "Second oeuvre", "", 1, 0},
    {"0101010000000000", 2, "Cloison", "m2", 4, 50},
    {"0101020000000000", 3, "Peinture", "m2", 2, 10},
};

class PricingKindToggle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = bed.makePricedEstimate(QStringLiteral("Toggle.DEV"), kTwoTasks);
        {
            // The scope ends this connection before the window opens the same file.
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            database.execute(QStringLiteral("UPDATE WordProc SET WPRForcedPricePerUnit = 95, WPRForcedMode = -1 "
                                            "WHERE WPRIndex = '0101010000000000'"));
            database.close();
        }
        window = bed.openWindow(path);
        // A fatal failure here skips the test body, but TearDown still runs and deletes the
        // window.
        ASSERT_FALSE(window->loadingFailed());
        context = &window->estimate();
        // Row kFirstTaskRow holds the first task, so + 2 is 010101, the one with the forced price.
        context->setQuotationCursor({kTreeSheet, kFirstTaskRow + 2, 1});
    }
    void TearDown() override
    {
        FreeEstimateWindowSlot(0);
        delete window;
    }
    // The task's pricing kind and forced prices as the file holds them.
    QString pricing()
    {
        // Stays empty if no row matches, which no expectation accepts.
        QString held;
        context->WPRObject().readRows(
            QStringLiteral("SELECT WPRByTotal, WPRForcedPricePerUnit, WPRForcedTotalPrice FROM WordProc "
                           "WHERE WPRIndex = '0101010000000000'"),
            {}, [&held](const db::RowValues &row) {
                held = QStringLiteral("%1|%2|%3").arg(row.value(0).toBool() ? "total" : "unit",
                                                      row.value(1).toString(), row.value(2).toString());
            });
        return held;
    }

    EstimateWindowTestBed bed;
    Poste *window = nullptr;
    EstimateContext *context = nullptr;
};

TEST_F(PricingKindToggle, TheForcedPriceMovesWithTheKind)
{
    ToggleUnitTotal(*context, true);
    // The 95 moves unchanged, not multiplied by the quantity, and the per-unit field is left
    // empty.
    EXPECT_EQ(pricing(), QStringLiteral("total||95"));
    ToggleUnitTotal(*context, false);
    EXPECT_EQ(pricing(), QStringLiteral("unit|95|"));
}

TEST_F(PricingKindToggle, AToggleFailingHalfWayLeavesTheForcedPriceAndTheKindTogether)
{
    // The file refuses the kind once the forced price has moved.
    sqlite3 *file = nullptr;
    ASSERT_EQ(sqlite3_open(context->WPRObject().path().toUtf8().constData(), &file), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(file,
                           "CREATE TRIGGER refused_kind BEFORE UPDATE OF WPRByTotal ON WordProc "
                           "WHEN OLD.WPRByTotal <> 0 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);
    const QString before = pricing();
    ASSERT_TRUE(before.startsWith(QStringLiteral("unit|95|"))) << before.toStdString();
    // Messages from opening the window must not enter the count below.
    bed.prompts().clear();
    EXPECT_NO_THROW(ToggleUnitTotal(*context, true));
    EXPECT_EQ(bed.prompts().messageTexts().size(), 1) << "the failure is told";
    EXPECT_EQ(pricing(), before) << "neither half is kept";
}

} // namespace
} // namespace kz
