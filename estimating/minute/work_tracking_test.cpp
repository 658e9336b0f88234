// Work tracking: the quantities moved into the tracking column and back, the
// lines without quantity removed and the rest renumbered, a leaf left empty
// given a blank line, and a failure part-way leaving every line as it was.

#include "work_tracking.h"

#include "line_clipboard.h"
#include "line_edit.h"
#include "minute_grid.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "tests/support/test_folders.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// An added field that is not the first one, so a search that looked at the first added field alone
// would miss it.
constexpr int kTracking = MinuteField::FirstAddedField + 4;

// Each test starts from a fresh database with two tasks of lines and one copy buffer line. A
// description records the task and line number given at insertion, so after a conversion it tells
// which line was moved or renumbered.
class WorkTrackingTest : public ::testing::Test
{
protected:
    TestFolders folders;
    // Built from folders, which must therefore be declared, and so constructed, before it.
    QString path = folders.data() + QStringLiteral("Chantier.DEV");
    // Declared before database, which it opens, so that it is destroyed after it.
    db::Workspace workspace;
    db::Database database;

    WorkTrackingTest()
    {
        // TrackingField compares column titles with this text, so it has to be set before a layout
        // is searched.
        setMessageForTests(7461, QStringLiteral("Avancement"));
        CreateEstimateDatabase(path, false, true, false);
        database = workspace.openDatabase(path);
        // 0101 and 0102 are the leaves under 0100, which gets no lines of its own.
        for (const char *code : {"0100000000000000", "0101000000000000", "0102000000000000"})
            database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen) VALUES (?, 1)"),
                             {QString::fromLatin1(code)});
        const struct { const char *task; int line; double quantity; } lines[] = {
            {"0101000000000000", 0, 0}, {"0101000000000000", 1, 2}, {"0101000000000000", 2, 0},
            {"0101000000000000", 3, 5}, {"0102000000000000", 0, 0}, {"0102000000000000", 1, 0},
            {"0102000000000000", 2, 0},
        };
        for (const auto &line : lines)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity) "
                                            "VALUES (?, ?, ?, ?)"),
                             {QString::fromLatin1(line.task), line.line,
                              QStringLiteral("L%1-%2").arg(QString::fromLatin1(line.task).mid(2, 2)).arg(line.line),
                              line.quantity});
        // The copy buffer shares the table under its own key. Its quantity is 0 as well, so it
        // shows whether the removal keeps to the lines of tasks.
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity) "
                                        "VALUES (?, 1, 'copiée', 0)"),
                         {kCopyBufferKey});
    }
    // The message text is shared by the whole test program and would otherwise reach the next
    // tests.
    ~WorkTrackingTest() override { clearMessageTableForTests(); }

    // Task, line, description, quantity, tracking value of every line from 1.
    QStringList lines()
    {
        QStringList rows;
        database.readRows(QStringLiteral("SELECT TaskIndex, LineNumber, Description, Quantity, %1 FROM Minute "
                                         "WHERE LineNumber >= 1 ORDER BY TaskIndex, LineNumber")
                              .arg(minuteFieldName(kTracking)),
                          {}, [&rows](const db::RowValues &row) {
                              // Four characters of the task code are enough to tell the tasks
                              // apart, and the copy buffer then reads Z-CO.
                              rows << QStringLiteral("%1/%2 %3 q=%4 t=%5")
                                          .arg(row.value(0).toString().left(4))
                                          .arg(row.value(1).toInt())
                                          .arg(row.value(2).toString())
                                          .arg(row.value(3).toDouble())
                                          .arg(row.value(4).toDouble());
                          });
        return rows;
    }
};

TEST_F(WorkTrackingTest, TheTrackingColumnIsTheShownAddedColumnTitledForIt)
{
    MinuteColumnLayout layout;
    EXPECT_EQ(TrackingField(layout), 0);
    layout[size_t(kTracking)].ShownFieldName = QStringLiteral(" avancement ");
    EXPECT_EQ(TrackingField(layout), 0) << "a column defined but not shown counts as missing";
    layout[size_t(kTracking)].PositionOfField = 12;
    EXPECT_EQ(TrackingField(layout), kTracking);
    // Quantity now has the same title and an earlier position, 3 against 12, yet must not be
    // taken.
    layout[size_t(MinuteField::Quantity)].ShownFieldName = QStringLiteral("Avancement");
    layout[size_t(MinuteField::Quantity)].PositionOfField = 3;
    EXPECT_EQ(TrackingField(layout), kTracking) << "only the added numeric columns count";
}

TEST_F(WorkTrackingTest, KeepingEveryLineMovesTheQuantitiesAndTheWayBackBringsThemHome)
{
    // The braces give toTracking, then keepLinesWithoutQuantity. The result is false because no
    // line goes.
    EXPECT_FALSE(ConvertWorkTracking(workspace, database, kTracking, {true, true}));
    // The literal names the lines of 0102 as L01; the two replacements turn them into L02, the
    // descriptions the constructor wrote.
    EXPECT_EQ(lines(), (QStringList{"0101/1 L01-1 q=0 t=2", "0101/2 L01-2 q=0 t=0", "0101/3 L01-3 q=0 t=5",
                                    "0102/1 L01-1 q=0 t=0", "0102/2 L01-2 q=0 t=0", "Z-CO/1 copiée q=0 t=0"}
                            .replaceInStrings("0102/1 L01-1", "0102/1 L02-1")
                            .replaceInStrings("0102/2 L01-2", "0102/2 L02-2")));
    // The way back starts from the state the first conversion left, so quantities 2 and 5 must
    // come out of the tracking column.
    EXPECT_FALSE(ConvertWorkTracking(workspace, database, kTracking, {false, true}));
    EXPECT_EQ(lines(), (QStringList{"0101/1 L01-1 q=2 t=0", "0101/2 L01-2 q=0 t=0", "0101/3 L01-3 q=5 t=0",
                                    "0102/1 L02-1 q=0 t=0", "0102/2 L02-2 q=0 t=0", "Z-CO/1 copiée q=0 t=0"}));
}

TEST_F(WorkTrackingTest, RemovingTheLinesWithoutQuantityRenumbersAndLeavesABlankLineToAnEmptiedTask)
{
    EXPECT_TRUE(ConvertWorkTracking(workspace, database, kTracking, {true, false}));
    EXPECT_EQ(lines(), (QStringList{"0101/1 L01-1 q=0 t=2", "0101/2 L01-3 q=0 t=5", "0102/1  q=0 t=0",
                                    "Z-CO/1 copiée q=0 t=0"}));
}

TEST_F(WorkTrackingTest, AFailurePartWayLeavesEveryLineAsItWas)
{
    const QStringList before = lines();
    database.deleteTable(QStringLiteral("WordProc")); // the leaves cannot be read once lines went
    EXPECT_THROW(ConvertWorkTracking(workspace, database, kTracking, {true, false}), db::Error);
    EXPECT_EQ(lines(), before);
    // Level 0 shows that the failed conversion left no transaction open in the workspace.
    EXPECT_EQ(workspace.transactionLevel(), 0);
}

} // namespace
} // namespace kz
