// Gaps opened and closed in the open task's minute: line numbers stay dense
// from 1, never pass 9999, and the offset numbers never remain.

#include "line_insertion.h"

#include "minute_cursor.h"
#include "minute_opening.h"
#include "minute_state.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "platform/db/database.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

const QString kFondations = QStringLiteral("0101010000000000");

// Gives each test an estimate whose open task has known lines. openWithLines may be called several
// times in one test, each call building its own estimate, and lines() reads the outcome back from
// the database.
class LineInsertionTest : public ::testing::Test
{
protected:
    // Declared before the estimate so that it is destroyed after it: members go in reverse order.
    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> estimate;
    int m_estimates = 0;

    // The open task "Fondations" with lines 1 to `count`, "L1", "L2"...;
    // line k carries supplies k, hours 10 k and labour 100 k.
    void openWithLines(int count)
    {
        // The counter gives every estimate of a test its own file name, Lines1.DEV, then
        // Lines2.DEV, as the loops over cases open several.
        const QString name = QStringLiteral("Lines%1.DEV").arg(++m_estimates);
        const int slot = bed.registerEstimate(bed.makeEstimate(name, kSmallTree));
        estimate = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*estimate);
        db::Database &database = estimate->WPRObject();
        // Clears the task first, since the numbers inserted below must be free under the unique
        // index on task and line.
        database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {kFondations});
        for (int line = 0; line <= count; ++line)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, TotalSupply, "
                                            "TotalTime, TotalAmountForTime) VALUES (?, ?, ?, ?, ?, ?)"),
                             {kFondations, line, line ? QStringLiteral("L%1").arg(line) : QString(), line,
                              10 * line, 100 * line});
        // The routines under test take no task argument; they read the open task from here.
        estimate->document().TaskCurrentlyOpen = kFondations;
        recalcStateOpen();
    }
    // A failed ASSERT_TRUE leaves only this helper, so the failure is recorded but the calling
    // test goes on.
    void recalcStateOpen() { ASSERT_TRUE(OpenQuotation(*estimate, kFondations, false)); }

    // The descriptions of lines 1, 2, ... in order, with "-" for a blank line.
    QStringList lines()
    {
        QStringList texts;
        db::Recordset rows = estimate->WPRObject().openRecordset(
            QStringLiteral("SELECT LineNumber, Description FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 "
                           "ORDER BY LineNumber"),
            {kFondations}, db::RecordsetType::Snapshot);
        int expected = 1;
        for (; !rows.eof(); rows.moveNext(), ++expected) {
            EXPECT_EQ(rows.value(0).toInt(), expected) << "line numbers are dense from 1";
            const QString text = rows.value(1).toString();
            texts << (text.isEmpty() ? QStringLiteral("-") : text);
        }
        return texts;
    }
};

TEST_F(LineInsertionTest, AGapOfBlankLinesOpensAtTheLineAndTheLinesAfterItMoveDown)
{
    openWithLines(5);
    EXPECT_EQ(InsertLinesFromHere(*estimate, 3, 2), 2);
    EXPECT_EQ(lines(), QStringList({"L1", "L2", "-", "-", "L3", "L4", "L5"}));
    EXPECT_EQ(minuteCursor(*estimate).LastLineNumber, 7);
    EXPECT_EQ(SeekLastLine(*estimate), 7);
    // Line 0 stays the task's own line.
    db::Recordset zero = estimate->WPRObject().openRecordset(
        QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"), {kFondations},
        db::RecordsetType::Snapshot);
    EXPECT_EQ(zero.value(0).toInt(), 1);
}

TEST_F(LineInsertionTest, AGapIsCutSoThatTheLastLineStaysAt9999)
{
    // The room left is 9999 minus the last number: 4 after 9995, so 4 of the 10 asked are made,
    // and none after 9999. From 9990 the 9 asked fit exactly.
    const struct { int last; int asked; int made; } cases[] = {
        {9995, 10, 4},
        {9999, 3, 0},
        {9990, 9, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.last);
        openWithLines(2);
        // The last line is moved to `last`, as on a long minute.
        estimate->WPRObject().execute(QStringLiteral("UPDATE Minute SET LineNumber = ? WHERE TaskIndex = ? AND LineNumber = 2"),
                                      {c.last, kFondations});
        EXPECT_EQ(InsertLinesFromHere(*estimate, 1, c.asked), c.made);
        EXPECT_EQ(SeekLastLine(*estimate), c.last + c.made);
        db::Recordset offset = estimate->WPRObject().openRecordset(
            QStringLiteral("SELECT COUNT(*) FROM Minute WHERE LineNumber >= 10000"), {}, db::RecordsetType::Snapshot);
        EXPECT_EQ(offset.value(0).toInt(), 0) << "no offset number remains";
        // Releases this estimate before the next case opens one; otherwise openWithLines would
        // build the new context while the old one still lived.
        estimate.reset();
    }
}

// Lines move in runs when a few runs do, through the offset otherwise: the
// order and numbers come out the same either way.
TEST_F(LineInsertionTest, LinesMovedInRunsOrThroughTheOffsetKeepTheirOrder)
{
    const struct { int lines; int at; int count; bool insert; } cases[] = {
        {30, 5, 10, true},  // 26 lines in 3 runs
        {30, 1, 4, true},   // 30 lines in 8 runs
        {30, 1, 3, true},   // 10 runs: through the offset
        {30, 2, 1, true},   // one line in front of 29: through the offset
        {30, 30, 2, true},  // the last line alone
        {30, 3, 4, false},  // 24 lines down in 6 runs
        {30, 2, 1, false},  // 28 lines down by one: through the offset
        {30, 29, 1, false}, // the last line down by one
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.insert ? "insert " : "remove ") << c.count << " at " << c.at);
        openWithLines(c.lines);
        // The second statement of an offset move has no upper bound on the line number, so its
        // task condition alone keeps other tasks' lines in place. Comparing their keys before and
        // after would show a slip there.
        const auto otherLines = [this] {
            QStringList keys;
            db::Recordset rows = estimate->WPRObject().openRecordset(
                QStringLiteral("SELECT TaskIndex, LineNumber FROM Minute WHERE TaskIndex <> ? ORDER BY TaskIndex, "
                               "LineNumber"),
                {kFondations}, db::RecordsetType::Snapshot);
            for (; !rows.eof(); rows.moveNext())
                keys << rows.value(0).toString() + QLatin1Char('/') + rows.value(1).toString();
            return keys;
        };
        const QStringList othersBefore = otherLines();
        QStringList expected;
        for (int line = 1; line <= c.lines; ++line)
            expected << QStringLiteral("L%1").arg(line);
        if (c.insert) {
            EXPECT_EQ(InsertLinesFromHere(*estimate, c.at, c.count), c.count);
            // Inserting each time at the same index builds the block of blanks; the list counts
            // from 0, hence line number minus 1.
            for (int k = 0; k < c.count; ++k)
                expected.insert(c.at - 1, QStringLiteral("-"));
        } else {
            EXPECT_EQ(RemoveLines(*estimate, c.at, c.count).count, c.count);
            expected.remove(c.at - 1, c.count);
        }
        EXPECT_EQ(lines(), expected);
        EXPECT_EQ(otherLines(), othersBefore) << "the other tasks' lines stay where they were";
        estimate.reset();
    }
}

TEST_F(LineInsertionTest, AGapWithoutLinesLeavesItsNumbersFreeForTheCaller)
{
    openWithLines(3);
    EXPECT_EQ(InsertLinesJustRecall(*estimate, 2, 2), 2);
    db::Recordset numbers = estimate->WPRObject().openRecordset(
        QStringLiteral("SELECT LineNumber FROM Minute WHERE TaskIndex = ? ORDER BY LineNumber"), {kFondations},
        db::RecordsetType::Snapshot);
    QList<int> seen;
    for (; !numbers.eof(); numbers.moveNext())
        seen << numbers.value(0).toInt();
    EXPECT_EQ(seen, QList<int>({0, 1, 4, 5}));
}

TEST_F(LineInsertionTest, RemovedLinesCloseTheirGapAndTakeTheirTotalsOff)
{
    const struct { int lines, from, count; QStringList left; int removed; } cases[] = {
        {10, 8, 5, {"L1", "L2", "L3", "L4", "L5", "L6", "L7"}, 3},
        {5, 2, 2, {"L1", "L4", "L5"}, 2},
        {3, 1, 3, {"-"}, 3}, // every line removed: one blank line 1 stays
        {3, 4, 1, {"L1", "L2", "L3"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        openWithLines(c.lines);
        MinuteState &state = minuteState(*estimate);
        // Set to 0 after opening, so that what remains after the removal is exactly the negative
        // of what was taken off.
        state.PxTotalFo = state.NbHrsTotal = state.PxTotalMo = state.PRtotal = 0;
        const RemovedLines removed = RemoveLines(*estimate, c.from, c.count);
        EXPECT_EQ(removed.count, c.removed);
        EXPECT_EQ(lines(), c.left);
        double supplies = 0;
        for (int line = c.from; line < c.from + removed.count; ++line)
            supplies += line;
        EXPECT_EQ(removed.supplies, supplies);
        EXPECT_EQ(state.PxTotalFo, -supplies);
        EXPECT_EQ(state.NbHrsTotal, -10 * supplies);
        EXPECT_EQ(state.PRtotal, -101 * supplies);
        estimate.reset();
    }
}

} // namespace
} // namespace kz
