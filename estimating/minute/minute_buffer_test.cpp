// Whole minutes carried through the buffer database: copied unchanged under
// the task's buffer key, restored under new codes as often as asked, and the
// estimate never holding a row under a buffer key.

#include "minute_buffer.h"

#include "line_clipboard.h"

#include "common/estimatefile/estimate_database.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "platform/db/database.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// Codes are 16 characters long, in pairs. The two target tasks must hold no lines of their own, as
// the restored minute is compared with the original as a whole.
const QString kFondations = QStringLiteral("0101010000000000");
const QString kNewTask = QStringLiteral("0103000000000000");
const QString kOtherNewTask = QStringLiteral("0104000000000000");

// Gives each test a loaded estimate, a buffer database and one task with eight known lines,
// numbered 0 to 7.
class MinuteBufferTest : public ::testing::Test
{
protected:
    // Declared before `estimate` so that it is destroyed after it: the context works on a slot
    // registered with this bed.
    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> estimate;

    MinuteBufferTest()
    {
        CreateBufferDatabase(bufferDatabasePath());
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Whole.DEV"), kSmallTree));
        estimate = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*estimate);
        db::Database &database = estimate->WPRObject();
        // Removes whatever the loaded estimate holds for this task, so the lines inserted next are
        // its whole minute.
        database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {kFondations});
        for (int line = 0; line <= 7; ++line)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity, "
                                            "PricePerUnit, FreeField) VALUES (?, ?, ?, ?, ?, ?)"),
                             {kFondations, line, QStringLiteral("Ligne %1").arg(line), line * 1.5, 10 + line,
                              QStringLiteral("  F     X ")});
    }

    // Every field of every line of `task`, one text per line.
    QStringList minute(db::Database &database, const QString &task)
    {
        QStringList lines;
        db::Recordset rows = database.openRecordset(
            QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ? ORDER BY LineNumber"), {task},
            db::RecordsetType::Snapshot);
        for (; !rows.eof(); rows.moveNext()) {
            QStringList fields;
            // Starts at 1 and leaves column 0 out. The lists are compared between tasks with
            // different codes, so a column that holds the code must not be in them.
            for (int field = 1; field < rows.fieldCount(); ++field)
                fields << rows.value(field).toString();
            lines << fields.join(QLatin1Char('|'));
        }
        return lines;
    }
    QStringList buffered(const QString &key)
    {
        // Opens a connection of its own on each call, so it sees only what the copy has committed
        // to the buffer.
        db::Workspace workspace;
        db::Database buffer = workspace.openDatabase(bufferDatabasePath());
        return minute(buffer, key);
    }
    int rowsUnderKeys()
    {
        // A count gives one row even when nothing matches, so no end test is needed.
        db::Recordset rows = estimate->WPRObject().openRecordset(
            QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex LIKE 'FF%'"), {}, db::RecordsetType::Snapshot);
        return rows.value(0).toInt();
    }
};

TEST_F(MinuteBufferTest, AMinuteCopiedToTheBufferIsRestoredUnderNewCodesWithEveryField)
{
    const QStringList original = minute(estimate->WPRObject(), kFondations);
    // Guards the comparisons that follow: two empty lists would be equal and prove nothing.
    ASSERT_EQ(original.size(), 8);
    EXPECT_EQ(BufferKey(kFondations), QStringLiteral("FF01010000000000"));

    ASSERT_TRUE(CopyFullMinuteToBuffer(*estimate, kFondations, false));
    EXPECT_EQ(minute(estimate->WPRObject(), kFondations), original) << "a copy leaves the source as it was";
    EXPECT_EQ(buffered(BufferKey(kFondations)), original);
    EXPECT_EQ(rowsUnderKeys(), 0);

    ASSERT_TRUE(MoveBufferToFullMinute(*estimate, BufferKey(kFondations), kNewTask));
    // The second restore from a single copy succeeds only if the first one left the buffer's rows
    // under their key.
    ASSERT_TRUE(MoveBufferToFullMinute(*estimate, BufferKey(kFondations), kOtherNewTask));
    EXPECT_EQ(minute(estimate->WPRObject(), kNewTask), original);
    EXPECT_EQ(minute(estimate->WPRObject(), kOtherNewTask), original);
    EXPECT_EQ(buffered(BufferKey(kFondations)), original) << "the buffer keeps its copy";
    EXPECT_EQ(rowsUnderKeys(), 0) << "no row of the estimate keeps a buffer key";
}

TEST_F(MinuteBufferTest, ACutEmptiesTheSourceAndASecondCopyReplacesTheFirst)
{
    ASSERT_TRUE(CopyFullMinuteToBuffer(*estimate, kFondations, false));
    estimate->WPRObject().execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber > 3"),
                                  {kFondations});
    const QStringList shorter = minute(estimate->WPRObject(), kFondations);
    ASSERT_TRUE(CopyFullMinuteToBuffer(*estimate, kFondations, true));
    EXPECT_EQ(buffered(BufferKey(kFondations)), shorter);
    EXPECT_TRUE(minute(estimate->WPRObject(), kFondations).isEmpty());
}

// The restore only reads the buffer: another window writing to it meanwhile
// does not hold it up, and the buffer's rows never change their code.
TEST_F(MinuteBufferTest, ARestoreOnlyReadsTheBuffer)
{
    const QStringList original = minute(estimate->WPRObject(), kFondations);
    ASSERT_TRUE(CopyFullMinuteToBuffer(*estimate, kFondations, false));
    {
        db::Workspace other;
        db::Database buffer = other.openDatabase(bufferDatabasePath());
        db::TransactionGuard writing(other);
        // Matches no row; it is there to make this connection a writer inside a transaction that
        // is still open during the restore.
        buffer.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = 'none'"));
        // Runs while the other transaction is pending, so a restore that tried to write to the
        // buffer could be held up here.
        EXPECT_TRUE(MoveBufferToFullMinute(*estimate, BufferKey(kFondations), kNewTask));
    }
    EXPECT_EQ(minute(estimate->WPRObject(), kNewTask), original);
    EXPECT_EQ(buffered(BufferKey(kFondations)), original);
    EXPECT_EQ(rowsUnderKeys(), 0);
}

TEST_F(MinuteBufferTest, ACodeOfTheWrongLengthChangesNothing)
{
    // Asks for a cut, so that the last check also shows that a refused call deletes nothing from
    // the estimate.
    EXPECT_FALSE(CopyFullMinuteToBuffer(*estimate, QStringLiteral("0101"), true));
    EXPECT_FALSE(MoveBufferToFullMinute(*estimate, QStringLiteral("FF01"), kNewTask));
    // Each refusal gives one message, in the order of the calls.
    EXPECT_EQ(bed.prompts().messageTexts(), QStringList({"<6212>", "<6211>"}));
    EXPECT_EQ(minute(estimate->WPRObject(), kFondations).size(), 8);
}

} // namespace
} // namespace kz
