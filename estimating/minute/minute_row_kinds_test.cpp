// The roles of kind lines: heads, members, a kind used twice starting a new
// group, a member without values of the open task deleted and the lines
// numbered again; nothing without kinds shown as columns.

#include "minute_row_kinds.h"

#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/recalc/recalc_state.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

const QString kFondations = QStringLiteral("0101010000000000");

// Each test gets an estimate file filled through SQL, a window loaded from it, and the shown kinds
// set directly in the grid state.
class MinuteRowKindsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = m_bed.makeEstimate(QStringLiteral("Kinds.DEV"), kSmallTree);
        {
            // The inner scope destroys the database and its workspace before the window loads the
            // same file, so the inserted lines are in place by then.
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            // Line, description, quantity, supply kind, hours kind, price.
            const struct { int line; const char *description; double quantity; int supplyKind, hoursKind; double price; } lines[] = {
                {0, "", 0, 0, 0, 0},          {1, "Poutre", 2, 3, 0, 10}, {2, "poutre", 2, 5, 0, 7},
                {3, "Poutre", 2, 3, 0, 4},    {4, "Poutre", 2, 0, 2, 0},  {5, "Autre", 1, 3, 0, 4},
                {6, "Autre", 1, 5, 0, 0},     {7, "Fin", 1, 0, 0, 2},
            };
            for (const auto &l : lines)
                database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, "
                                                "Supplier, Familly, Reference, Quantity, SupplyKind, TimeKind, "
                                                "PricePerUnit, TimePerUnit, CoeffOnPrice, CoeffOnTime, FreeField) "
                                                "VALUES (?, ?, ?, 'u', '', '', '', ?, ?, ?, ?, ?, 1, 1, '')"),
                                 {kFondations, l.line, QString::fromLatin1(l.description), l.quantity, l.supplyKind,
                                  l.hoursKind, l.price, l.hoursKind ? 1.5 : 0.0});
        }
        const int slot = m_bed.registerEstimate(path);
        m_window = std::make_unique<Poste>(slot);
        EstimateWindows[slot].SlotWindow = m_window.get();
        m_window->loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        CurrentWindowIndex = qint16(slot);
        // A failure here ends SetUp and skips the test body, yet TearDown still runs, so m_window
        // must already exist at this point.
        ASSERT_FALSE(m_window->loadingFailed());
        MinuteGridState &grid = minuteGridState(estimate());
        grid.SupplyKindsShown = {3, 5};
        grid.HoursKindsShown = {2};
        grid.ThereAreRowInColsShown = -1;
        // Must match the TaskIndex of the inserted lines, since the open-task case takes its scope
        // from here.
        recalcState(estimate()).OpenTaskCode = kFondations;
    }
    void TearDown() override
    {
        // unloadWindow needs the live object, so it comes before the reset; the slots, one of
        // which points at the window, are cleared last.
        m_window->unloadWindow();
        m_window.reset();
        EstimateWindows.reset();
    }
    EstimateContext &estimate() { return m_window->estimate(); }
    // "number:description:role" of every line above 0.
    QStringList roles()
    {
        db::Recordset r = estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT LineNumber, Description, EncodingFreeNumField FROM Minute WHERE TaskIndex = ? "
                           "AND LineNumber > 0 ORDER BY LineNumber"),
            {kFondations}, db::RecordsetType::Snapshot);
        QStringList texts;
        for (; !r.eof(); r.moveNext())
            texts << QStringLiteral("%1:%2:%3").arg(r.value(0).toInt()).arg(r.value(1).toString()).arg(r.value(2).toInt());
        return texts;
    }

    EstimateWindowTestBed m_bed;
    std::unique_ptr<Poste> m_window;
};

TEST_F(MinuteRowKindsTest, TheRolesOfKindLinesAreDecidedByTheirArticleAndKinds)
{
    const struct { const char *name; int shownAsColumns; bool onlyThisMinute; const char *expected; } cases[] = {
        {"no kinds shown as columns", 0, true,
         "1:Poutre:0|2:poutre:0|3:Poutre:0|4:Poutre:0|5:Autre:0|6:Autre:0|7:Fin:0"},
        {"every task", -1, false, "1:Poutre:1|2:poutre:2|3:Poutre:1|4:Poutre:2|5:Autre:1|6:Autre:2|7:Fin:0"},
        // The member without values goes and the last line takes its number.
        {"the open task", -1, true, "1:Poutre:1|2:poutre:2|3:Poutre:1|4:Poutre:2|5:Autre:0|6:Fin:0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        minuteGridState(estimate()).ThereAreRowInColsShown = qint16(c.shownAsColumns);
        DefineIfRowsShouldBeShown(estimate(), c.onlyThisMinute);
        // EXPECT lets the remaining cases run after a mismatch, and SCOPED_TRACE puts the case
        // name in the message.
        EXPECT_EQ(roles().join(QLatin1Char('|')).toStdString(), c.expected);
    }
}

} // namespace
} // namespace kz
