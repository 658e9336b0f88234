#include "task_prices_table.h"
#include "rollup_memory.h"

#include "common/estimatefile/estimate_database.h"
#include "common/estimatefile/task_codes.h"
#include "common/scripted_prompts.h"
#include "rollup.h"
#include "rollup_test_support.h"
#include "task_prices_from_minute.h"
#include "task_prices_markers.h"
#include "platform/db/recordset.h"

#include <QFile>
#include <QtNumeric>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <optional>
#include <gtest/gtest.h>

#include <cmath>

using namespace kz;
using namespace kz::db;

namespace {

// A new estimate (root and "0101") with a few more task records and minute lines.
class SmallEstimate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("prices.dev"));
        CreateEstimateDatabase(m_path, true, false, false);
        m_database = Workspace::defaultWorkspace().openDatabase(m_path);
        addTask("0102000000000000", 2, 2.5, 10);
        addTask("0103000000000000", 3, 1, 7).setValue(u"WPRForcedCoeff", 30.0);
        addTask("01A1000000000000", 4, 1, 4);
        addTask("FF00000000000000", 20000, 1, 99);
        m_tasks.update();
        m_tasks.close();
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRForcedMode = -1 WHERE WPRIndex = ?"),
                           {QStringLiteral("0103000000000000")});
        m_database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber) VALUES (?, 0)"),
                           {QStringLiteral("01A1000000000000")});
        m_database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 5, SupplyKind = 3"));
    }

    // The estimate made again as SetUp makes it, for the next case of a table.
    void madeAgain()
    {
        m_database.close();
        ASSERT_TRUE(QFile::remove(m_path));
        SetUp();
    }

    Recordset &addTask(const char *code, int position, double quantity, double minuteCost)
    {
        if (!m_tasks.isOpen())
            m_tasks = m_database.openTable(QStringLiteral("WordProc"));
        else
            m_tasks.update();
        m_tasks.addNew();
        m_tasks.setValue(u"WPRIndex", QString::fromLatin1(code));
        m_tasks.setValue(u"WPRPosOnScreen", position);
        m_tasks.setValue(u"WPRLabel", QString::fromLatin1(code).left(4));
        m_tasks.setValue(u"WPRQuantity", quantity);
        m_tasks.setValue(u"WPRPRDataFromMinute", minuteCost);
        m_tasks.setValue(u"WPRPricePerUnit", minuteCost);
        for (const char16_t *notForced : {u"WPRForcedPricePerUnit", u"WPRForcedTotalPrice", u"WPRForcedCoeff"})
            m_tasks.setValue(notForced, Value());
        return m_tasks;
    }

    double minuteValue(const char *field, const char *code, int line)
    {
        Recordset rows = m_database.openRecordset(
            QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?").arg(QLatin1String(field)),
            {QString::fromLatin1(code), line}, RecordsetType::Snapshot);
        return rows.value(0).toDouble();
    }

    QTemporaryDir m_dir;
    QString m_path;
    Database m_database;
    Recordset m_tasks;
};

} // namespace

TEST_F(SmallEstimate, TheTreeIsReadInCodeOrderWithoutBufferedRecords)
{
    const TaskPricesTable table = readTaskPrices(m_database, false);
    QStringList codes;
    for (const TaskPrices &task : table.tasks)
        codes << task.code.left(4);
    EXPECT_EQ(codes.join(u' '), QStringLiteral("0100 0101 0102 0103 01A1"));
    EXPECT_TRUE(table.kindCosts.empty());
    const TaskPrices &forced = table.tasks[3];
    EXPECT_TRUE(forced.forcedMode);
    EXPECT_EQ(rolluptest::amount(forced.forcedCoeff), QStringLiteral("30"));
    EXPECT_FALSE(forced.forcedPricePerUnit.has_value());
    EXPECT_EQ(readTaskPrices(m_database, true).kindCosts.size(), table.tasks.size());
}

TEST_F(SmallEstimate, AReadOfTheWholeTableTakesEveryNumberAsAReadOfOneRecord)
{
    // Numbers stored as integers, reals and missing values: the read of the
    // whole table takes each as the read of its record alone does.
    const struct
    {
        const char *code;
        const char *assignments;
    } cases[] = {
        {"0101000000000000", "WPRPricePerUnit = 3, WPRtotalPrice = 2.5, WPRCoeff = 1.1, WPRInternalQuantity = NULL"},
        {"0102000000000000", "WPRPricePerUnit = 7.25, WPRtotalPrice = NULL, WPRCoeff = 0.3, "
                             "WPRSellingPricePerUnit = -4"},
        {"0103000000000000", "WPRPricePerUnit = NULL, WPRtotalPrice = 1e300, WPRCoeff = NULL, "
                             "WPRPVAfterCoeffs = 12, WPRForcedSellingTotalPrice = 0.1"},
        {"01A1000000000000", "WPRPRDataFromMinute = NULL, WPRSellingTotalPrice = 123456789012, "
                             "WPRForcedSellingPricePerUnit = -0.0"},
    };
    for (const auto &c : cases)
        m_database.execute(QStringLiteral("UPDATE WordProc SET %1 WHERE WPRIndex = ?").arg(QLatin1String(c.assignments)),
                           {QString::fromLatin1(c.code)});
    for (const bool withKindCosts : {false, true}) {
        const TaskPricesTable table = readTaskPrices(m_database, withKindCosts);
        ASSERT_EQ(table.tasks.size(), table.rowNumbers.size());
        ASSERT_EQ(table.tasks.size(), size_t(5));
        for (size_t k = 0; k < table.tasks.size(); ++k) {
            TaskPrices alone;
            TaskKindCosts costs;
            ASSERT_TRUE(readTaskRecord(m_database, table.rowNumbers[k], withKindCosts, alone, costs));
            EXPECT_TRUE(table.tasks[k] == alone) << table.tasks[k].code.toStdString();
            EXPECT_EQ(table.tasks[k].pricePerUnit, alone.pricePerUnit) << k;
            EXPECT_EQ(table.tasks[k].totalPrice, alone.totalPrice) << k;
            EXPECT_EQ(table.tasks[k].coeff, alone.coeff) << k;
            if (withKindCosts) {
                EXPECT_TRUE(table.kindCosts[k] == costs) << k;
            }
        }
        const auto task = [&table](const char *code) {
            for (const TaskPrices &t : table.tasks)
                if (t.code == QLatin1String(code))
                    return t;
            return TaskPrices();
        };
        EXPECT_EQ(task("0101000000000000").pricePerUnit, 3.0);
        EXPECT_EQ(task("0101000000000000").coeff, 1.1f);
        EXPECT_EQ(task("0101000000000000").internalQuantity, 0.0);
        EXPECT_EQ(task("0102000000000000").pricePerUnit, 7.25);
        EXPECT_EQ(task("0102000000000000").totalPrice, 0.0);
        EXPECT_EQ(task("0103000000000000").pricePerUnit, 0.0);
        EXPECT_EQ(task("0103000000000000").pvAfterCoeffs, 12.0);
        EXPECT_EQ(task("01A1000000000000").sellingTotalPrice, 123456789012.0);
    }
}

TEST_F(SmallEstimate, RolledUpPricesAreWrittenBackAndReadAgain)
{
    TaskPricesTable table = readTaskPrices(m_database, false);
    PriceRollup rollup(table.tasks);
    RollupRunState state;
    RollupSettings settings = rolluptest::settingsWith(1, 20);
    settings.ForcedPriceHasToBeCompensated = true;
    const RollupResult result = rollup.CalcAllAndUpdate(settings, state);
    ASSERT_FALSE(result.changedTasks.empty());
    EXPECT_EQ(writeTaskPrices(m_database, table, rollup.tasks(), {}, result.changedTasks),
              int(result.changedTasks.size()));

    const TaskPricesTable reread = readTaskPrices(m_database, false);
    ASSERT_EQ(reread.tasks.size(), rollup.tasks().size());
    for (size_t i = 0; i < reread.tasks.size(); ++i) {
        SCOPED_TRACE(reread.tasks[i].code.toStdString());
        EXPECT_EQ(reread.tasks[i], rollup.tasks()[i]);
    }

    PriceRollup again(reread.tasks);
    EXPECT_TRUE(again.CalcAllAndUpdate(settings, state).changedTasks.empty());
    Recordset buffered
        = m_database.openRecordset(QStringLiteral("SELECT WPRSellingTotalPrice FROM WordProc WHERE WPRIndex = ?"),
                                   {QStringLiteral("FF00000000000000")}, RecordsetType::Snapshot);
    EXPECT_TRUE(buffered.value(0).isNull() || buffered.value(0).toDouble() == 0) << "buffered records are not tasks";
}

// A text written in place into a record between two runs: the memory
// reads it again when the roll-up reads that field (the label), leaves it
// when not (the row's memo); either way the run sees the file as a fresh
// memory does.
TEST_F(SmallEstimate, ATextWrittenInPlaceIsSeenByTheNextRunWhenTheRollUpReadsIt)
{
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRDataMemo = 'memo', WPRLabel = 'abcd'"));
    RollupMemory memory(false);
    RollupRunState state;
    const RollupSettings settings = rolluptest::settingsWith(1, 20);
    rollUpEstimateDatabase(m_database, memory, settings, state);
    const QString leaf = QStringLiteral("01A1000000000000");
    for (const char *field : {"WPRDataMemo", "WPRLabel"}) {
        SCOPED_TRACE(field);
        {
            TransactionGuard transaction(Workspace::defaultWorkspace());
            m_database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = WPRQuantity WHERE WPRIndex = 'FF00000000000000'"));
            EXPECT_EQ(m_database.updateField(QStringLiteral("WordProc"), QString::fromLatin1(field), QStringLiteral("wxyz"),
                                             {QStringLiteral("WPRIndex")}, {leaf}),
                      1);
            transaction.commit();
        }
        rollUpEstimateDatabase(m_database, memory, settings, state);
        RollupMemory fresh(false);
        RollupRunState freshState;
        rollUpEstimateDatabase(m_database, fresh, settings, freshState);
        const std::vector<TaskPrices> &kept = memory.rollup(m_database, false).tasks();
        const std::vector<TaskPrices> &read = fresh.rollup(m_database, false).tasks();
        ASSERT_EQ(kept.size(), read.size());
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(kept[i], read[i]) << kept[i].code.toStdString();
        EXPECT_EQ(kept[4].label, QString::fromLatin1(field) == QLatin1String("WPRLabel") ? QStringLiteral("wxyz")
                                                                                         : QStringLiteral("abcd"));
    }
}

// A walk over every record in screen order (the loading's build) primes the
// memory with what a read of the whole table gives: the tree's records in
// code order with their row numbers, those past the estimate's total line
// included, those past the tree left out, the walk's own writes told of
// taken. The first run then reads nothing (a write made through another
// connection, which the memory cannot see, is not seen); a write of the
// table not told of, or a record the walk could not read, leaves the memory
// to read the table.
TEST_F(SmallEstimate, AWalkOverEveryRecordPrimesTheMemoryAsAReadOfTheTable)
{
    addTask("ZZ00000000000000", 5, 1, 0);
    addTask("0104000000000000", 30000, 2, 8); // past the total line on the screen
    m_tasks.update();
    m_tasks.close();
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRThirdLines = 'third', WPRBordValue02 = 1.5, "
                                      "WPRCoeff = 1.25 WHERE WPRIndex = '0102000000000000'"));
    const TaskPricesTable read = readTaskPrices(m_database, false);
    ASSERT_EQ(read.tasks.size(), 6u);
    const QString written = QStringLiteral("0103000000000000");
    const size_t writtenIndex = 3;
    ASSERT_EQ(read.tasks[writtenIndex].code, written);
    enum class During { Nothing, WriteOfTheTable, WriteOfAnotherTable, WrongRecordset, WriteToldOf };
    for (const During during : {During::Nothing, During::WriteOfTheTable, During::WriteOfAnotherTable,
                                During::WrongRecordset, During::WriteToldOf}) {
        SCOPED_TRACE(int(during));
        RollupMemory memory(false);
        memory.startPriming(m_database);
        Recordset walk = during == During::WrongRecordset
                             ? m_database.openRecordset(QStringLiteral("SELECT WPRIndex FROM WordProc"))
                             : m_database.openTable(QStringLiteral("WordProc"));
        if (during != During::WrongRecordset)
            walk.setIndex(QStringLiteral("ScreenIndex"));
        for (walk.moveFirst(); !walk.eof(); walk.moveNext()) {
            memory.primeRecord(walk);
            if (walk.value(u"WPRIndex").toString() == QLatin1String("0103000000000000")) {
                if (during == During::WriteOfTheTable)
                    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRLabel = WPRLabel WHERE WPRIndex = ?"),
                                       {QStringLiteral("0101000000000000")});
                if (during == During::WriteOfAnotherTable)
                    m_database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 6"));
            }
        }
        walk.close();
        if (during == During::WriteToldOf) {
            m_database.execute(QStringLiteral("UPDATE WordProc SET WPRCoeff = 2.5 WHERE rowid = ?"),
                               {read.rowNumbers[writtenIndex]});
            memory.primedRecordWritten(read.rowNumbers[writtenIndex], {{QStringLiteral("WPRCoeff"), 2.5}});
        }
        memory.finishPriming(m_database);
        {
            Workspace other;
            other.openDatabase(m_path).execute(
                QStringLiteral("UPDATE WordProc SET WPRPRDataFromMinute = 321 WHERE WPRIndex = '0102000000000000'"));
        }
        const std::vector<TaskPrices> &kept = memory.rollup(m_database, false).tasks();
        const bool primed = during == During::Nothing || during == During::WriteOfAnotherTable
                            || during == During::WriteToldOf;
        ASSERT_EQ(kept.size(), read.tasks.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            TaskPrices expected = read.tasks[i];
            if (!primed && expected.code == QLatin1String("0102000000000000"))
                expected.prDataFromMinute = 321;
            if (during == During::WriteToldOf && i == writtenIndex)
                expected.coeff = 2.5f;
            EXPECT_EQ(kept[i], expected) << kept[i].code.toStdString();
        }
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRPRDataFromMinute = 10 WHERE WPRIndex = '0102000000000000'"));
        // The row numbers by which the memory writes: a task changed by a run is written to its own record.
        memory.rollup(m_database, false).task(1).pricePerUnit = 77;
        memory.keepRunResults(m_database, {1});
        EXPECT_EQ(readTaskPrices(m_database, false).tasks[1].pricePerUnit, 77);
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRPricePerUnit = ? WHERE WPRIndex = ?"),
                           {read.tasks[1].pricePerUnit, read.tasks[1].code});
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRCoeff = ? WHERE WPRIndex = ?"),
                           {double(read.tasks[writtenIndex].coeff), written});
    }
}

// A walk that meets the records in code order (the tree's, then those past
// it) primes the memory with the tree's records alone, as a read of the
// table gives them, and so does a walk in screen order.
TEST_F(SmallEstimate, AWalkInCodeOrderPrimesTheMemoryWithTheTreeAlone)
{
    addTask("ZZ00000000000000", 2, 1, 0);   // among the tree's tasks on the screen
    addTask("FF01000000000000", 6, 1, 0);
    m_tasks.update();
    m_tasks.close();
    const TaskPricesTable read = readTaskPrices(m_database, false);
    for (const char *index : {"MasterIndex", "ScreenIndex"}) {
        SCOPED_TRACE(index);
        RollupMemory memory(false);
        memory.startPriming(m_database);
        Recordset walk = m_database.openTable(QStringLiteral("WordProc"));
        walk.setIndex(QString::fromLatin1(index));
        for (walk.moveFirst(); !walk.eof(); walk.moveNext())
            memory.primeRecord(walk);
        walk.close();
        memory.finishPriming(m_database);
        const std::vector<TaskPrices> &kept = memory.rollup(m_database, false).tasks();
        ASSERT_EQ(kept.size(), read.tasks.size());
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(kept[i], read.tasks[i]) << kept[i].code.toStdString();
    }
}

TEST_F(SmallEstimate, StaleMarkersAndRecalculationMarks)
{
    markAllTaskTotalsStale(m_database);
    for (const TaskPrices &task : readTaskPrices(m_database, false).tasks)
        EXPECT_TRUE(task.dataIsWrong);

    MarkWorkbooksToBeCalculated(m_database, QStringLiteral("01a1000000000000"));
    EXPECT_EQ(minuteValue("FreeDouble2", "01A1000000000000", 0), 0);
    EXPECT_EQ(minuteValue("FreeDouble2", "0101000000000000", 0), 5);
    MarkWorkbooksToBeCalculated(m_database, QString());
    EXPECT_EQ(minuteValue("FreeDouble2", "0101000000000000", 0), 0);
    EXPECT_EQ(minuteValue("FreeDouble2", "0101000000000000", 1), 5) << "ordinary lines keep their mark";
}

TEST_F(SmallEstimate, RemovingForcedPricesAfterConfirmation)
{
    const struct {
        const char *name;
        int index;
        MessageAnswer answer;
        ForcedPricesRemoval removal;
        int questions;
        bool forcedModeAfter;
        double supplyKindOfLineZero, markOfLineOne;
    } cases[] = {
        {"bill prices, No", 0, MessageAnswer::No, ForcedPricesRemoval::Nothing, 1, true, 3, 5},
        {"bill prices, Yes", 0, MessageAnswer::Yes, ForcedPricesRemoval::TaskPrices, 1, false, 3, 5},
        {"minute prices, Yes", 1, MessageAnswer::Yes, ForcedPricesRemoval::MinutePrices, 1, true, 0, 0},
        {"another index", 2, MessageAnswer::Yes, ForcedPricesRemoval::Nothing, 0, true, 3, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRForcedMode = -1 WHERE WPRIndex = ?"),
                           {QStringLiteral("0103000000000000")});
        m_database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 5, SupplyKind = 3"));
        ScriptedPrompts prompts;
        prompts.queueAnswer(c.answer);
        EXPECT_EQ(RemoveAllForcedPrices(c.index, m_database, prompts), c.removal);
        EXPECT_EQ(prompts.calls().size(), c.questions);
        EXPECT_EQ(readTaskPrices(m_database, false).tasks[3].forcedMode, c.forcedModeAfter);
        EXPECT_EQ(minuteValue("SupplyKind", "0101000000000000", 0), c.supplyKindOfLineZero);
        EXPECT_EQ(minuteValue("FreeDouble2", "0101000000000000", 1), c.markOfLineOne);
    }
}

TEST_F(SmallEstimate, SellingPricesFromTheKindsAndTheirCopyOnALinkFollower)
{
    const QString master = QStringLiteral("0102000000000000");
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRHoursK03 = 10 WHERE WPRIndex = ?"), {master});
    m_database.execute(
        QStringLiteral("UPDATE WordProc SET WPRBordText02 = 'LINKED', WPRBordText01 = ?, WPRBordValue01 = 2"
                       " WHERE WPRIndex IN (?, ?)"),
        {master, master, QStringLiteral("01A1000000000000")});
    RollupSettings settings = rolluptest::settingsWith(1, 0, 2);
    settings.TimeKindCoeff[3] = 1.5;
    RollupRunState state;
    RollupMemory memory(false);
    rollUpEstimateDatabase(m_database, memory, settings, state);

    Recordset follower = m_database.openRecordset(
        QStringLiteral("SELECT WPRHoursK03, WPRSellingTotalPrice, WPRPricePerUnit FROM WordProc WHERE WPRIndex = ?"),
        {QStringLiteral("01A1000000000000")}, RecordsetType::Snapshot);
    EXPECT_EQ(rolluptest::amount(follower.value(0).toDouble()), QStringLiteral("10"));
    EXPECT_EQ(rolluptest::amount(follower.value(1).toDouble()), QStringLiteral("15"));
    EXPECT_EQ(rolluptest::amount(follower.value(2).toDouble()), QStringLiteral("10"));
    const TaskPricesTable reread = readTaskPrices(m_database, false);
    EXPECT_EQ(rolluptest::amount(reread.tasks[2].sellingTotalPrice), QStringLiteral("37.5"));
}

namespace {

struct TaskFields
{
    double prFromMinute, pricePerUnit, totalPrice;
    bool stale;
};

TaskFields taskFields(Database &database, const char *code)
{
    Recordset row = database.openRecordset(QStringLiteral("SELECT WPRPRDataFromMinute, WPRPricePerUnit, WPRtotalPrice,"
                                                          " WPRDataIsWrong FROM WordProc WHERE WPRIndex = ?"),
                                           {QString::fromLatin1(code)}, RecordsetType::Snapshot);
    return {row.value(0).toDouble(), row.value(1).toDouble(), row.value(2).toDouble(), row.value(3).toBool()};
}

} // namespace

TEST_F(SmallEstimate, AClosedMinuteWritesItsTotalIntoTheTask)
{
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRByTotal = -1, WPRQuantity = 0 WHERE WPRIndex = ?"),
                       {QStringLiteral("0103000000000000")});
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 0 WHERE WPRIndex = ?"),
                       {QStringLiteral("01A1000000000000")});
    const struct {
        const char *name;
        const char *code;
        double total;
        const char *prFromMinute, *pricePerUnit, *totalPrice;
    } cases[] = {
        {"priced per unit", "0102000000000000", 12, "12", "12", "30"},
        {"priced by total with quantity 0", "0103000000000000", 50, "50", "0", "0"},
        {"priced per unit with quantity 0", "01a1000000000000", 8, "8", "8", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool stale = false;
        const MinuteTotalsWritten written =
            WriteValidDataInWPR(m_database, QString::fromLatin1(c.code), c.total, stale, 0, false);
        EXPECT_TRUE(written.written);
        const TaskFields fields = taskFields(m_database, QString::fromLatin1(c.code).toUpper().toLatin1().constData());
        EXPECT_EQ(rolluptest::amount(fields.prFromMinute).toStdString(), c.prFromMinute);
        EXPECT_EQ(rolluptest::amount(fields.pricePerUnit).toStdString(), c.pricePerUnit);
        EXPECT_EQ(rolluptest::amount(fields.totalPrice).toStdString(), c.totalPrice);
        EXPECT_EQ(written.linkGroup, 0);
    }
    bool stale = false;
    EXPECT_FALSE(WriteValidDataInWPR(m_database, QStringLiteral("0109000000000000"), 1, stale, 0, false).written);
    EXPECT_FALSE(WriteValidDataInWPR(m_database, QStringLiteral("0102"), 1, stale, 0, false).written);
}

TEST_F(SmallEstimate, AClosedMinuteOfALinkGroup)
{
    const QString master = QStringLiteral("0102000000000000");
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText02 = 'LINKED', WPRBordText01 = ?, WPRBordValue01 = 3,"
                                      " WPRPRDataFromMinute = 12.5, WPRDataIsWrong = -1 WHERE WPRIndex IN (?, ?)"),
                       {master, master, QStringLiteral("01A1000000000000")});

    // A follower takes its master's total and stale flag, whatever its own minute says.
    bool stale = false;
    WriteValidDataInWPR(m_database, QStringLiteral("01A1000000000000"), 99, stale, 0, false);
    EXPECT_TRUE(stale);
    EXPECT_EQ(rolluptest::amount(taskFields(m_database, "01A1000000000000").pricePerUnit), QStringLiteral("12.5"));

    // The master shares its new unit price with its group.
    stale = false;
    const MinuteTotalsWritten written = WriteValidDataInWPR(m_database, master, 7.25, stale, 0, false);
    EXPECT_EQ(written.linkGroup, 3);
    EXPECT_EQ(rolluptest::amount(written.pricePerUnit), QStringLiteral("7.25"));
    EXPECT_EQ(rolluptest::amount(taskFields(m_database, "01A1000000000000").pricePerUnit), QStringLiteral("7.25"));
    EXPECT_FALSE(taskFields(m_database, "0100000000000000").stale);

    // In bill-coefficient mode the same fields are coefficients: nothing is shared.
    stale = true;
    EXPECT_EQ(WriteValidDataInWPR(m_database, master, 9, stale, kBillCoefficientModeBit, true).linkGroup, 0);
    EXPECT_EQ(rolluptest::amount(taskFields(m_database, "01A1000000000000").pricePerUnit), QStringLiteral("7.25"));
    EXPECT_TRUE(taskFields(m_database, "0100000000000000").stale) << "a stale task marks the root during a global calculation";
}

// The memory takes a record written by another and told of from what it was
// told; a record written otherwise, even along with a write told of, is read
// again.
TEST_F(SmallEstimate, TheMemoryReadsAgainTheRecordsWrittenWithoutItsKnowledge)
{
    RollupMemory memory(false);
    memory.rollup(m_database, false);
    const QString told = QStringLiteral("0102000000000000"), untold = QStringLiteral("0103000000000000"),
                  both = QStringLiteral("01A1000000000000");
    auto write = [this](const QString &sql, const QString &code) { m_database.execute(sql, {code}); };
    write(QStringLiteral("UPDATE WordProc SET WPRPRDataFromMinute = 20, WPRDataIsWrong = -1 WHERE WPRIndex = ?"), told);
    memory.recordWritten(told, {{QStringLiteral("WPRPRDataFromMinute"), 20.0}, {QStringLiteral("WPRDataIsWrong"), -1}});
    write(QStringLiteral("UPDATE WordProc SET WPRPRDataFromMinute = 9 WHERE WPRIndex = ?"), untold);
    write(QStringLiteral("UPDATE WordProc SET WPRPRDataFromMinute = 4.5 WHERE WPRIndex = ?"), both);
    memory.recordWritten(both, {{QStringLiteral("WPRPRDataFromMinute"), 4.5}});
    write(QStringLiteral("UPDATE WordProc SET WPRPVFromMinute = 3 WHERE WPRIndex = ?"), both);

    const PriceRollup &rollup = memory.rollup(m_database, false);
    auto task = [&rollup](const QString &code) -> const TaskPrices & {
        for (int i = 0; i < rollup.taskCount(); ++i)
            if (rollup.task(i).code == code)
                return rollup.task(i);
        ADD_FAILURE() << "no task " << code.toStdString();
        return rollup.task(0);
    };
    EXPECT_EQ(task(told).prDataFromMinute, 20);
    EXPECT_TRUE(task(told).dataIsWrong);
    EXPECT_EQ(task(untold).prDataFromMinute, 9);
    EXPECT_EQ(task(both).prDataFromMinute, 4.5);
    EXPECT_EQ(task(both).pvFromMinute, 3.0) << "the write not told of";
}

// Writes told of are taken into the roll-up's tasks as into the memory's
// records, to the bit (a NaN as told, -0 apart from 0, a text by its
// characters), whether the roll-up's task is still the record the memory
// read or copied (its told fields are then written into both) or a run or a
// hand-out wrote it since (the record is then assigned to it whole); a NaN
// told of is found by the next recall of the internal quantities, which
// lists exactly the tasks that differ.
TEST_F(SmallEstimate, WritesToldOfAreTakenToTheBitWhateverWroteTheRollUpsTasksBefore)
{
    using rolluptest::bitsOf;
    const RollupSettings settings = rolluptest::settingsWith(1, 20);
    // What comes before the writes told of; it gives the tasks of the
    // roll-up that are still the records as the memory holds them.
    using Before = std::function<std::vector<int>(RollupMemory &, RollupRunState &)>;
    const struct {
        const char *name;
        Before before;
    } befores[] = {
        {"the roll-up as read",
         [&](RollupMemory &memory, RollupRunState &) {
             std::vector<int> every(size_t(memory.rollup(m_database, false).taskCount()));
             for (size_t i = 0; i < every.size(); ++i)
                 every[i] = int(i);
             return every;
         }},
        {"after a run whose records were written",
         [&](RollupMemory &memory, RollupRunState &state) {
             const std::vector<int> written = rollUpEstimateDatabase(m_database, memory, settings, state).changedTasks;
             EXPECT_FALSE(written.empty());
             return written;
         }},
        {"after a second run that changed nothing",
         [&](RollupMemory &memory, RollupRunState &state) {
             rollUpEstimateDatabase(m_database, memory, settings, state);
             EXPECT_TRUE(rollUpEstimateDatabase(m_database, memory, settings, state).changedTasks.empty());
             return std::vector<int>();
         }},
        {"after every task was handed out writable",
         [&](RollupMemory &memory, RollupRunState &) {
             PriceRollup &rollup = memory.rollup(m_database, false);
             for (int i = 0; i < rollup.taskCount(); ++i)
                 rollup.task(i);
             return std::vector<int>();
         }},
    };
    using Told = std::vector<std::pair<const char *, RollupMemory::WrittenFields>>;
    const struct {
        const char *name;
        Told told; // per task (short code), the fields told of
    } tolds[] = {
        {"a cost and the stale mark",
         {{"0102", {{QStringLiteral("WPRPRDataFromMinute"), 20.0}, {QStringLiteral("WPRDataIsWrong"), -1}}}}},
        {"every task's stale mark",
         {{"01", {{QStringLiteral("WPRDataIsWrong"), -1}}},
          {"0101", {{QStringLiteral("WPRDataIsWrong"), -1}}},
          {"0102", {{QStringLiteral("WPRDataIsWrong"), 0}}},
          {"0103", {{QStringLiteral("WPRDataIsWrong"), -1}}},
          {"01A1", {{QStringLiteral("WPRDataIsWrong"), -1}}}}},
        {"a NaN and -0",
         {{"0103", {{QStringLiteral("WPRBordValue03"), Value(qQNaN())}, {QStringLiteral("WPRPRDataFromMinute"), -0.0}}},
          {"01A1", {{QStringLiteral("WPRSellingPricePerUnit"), Value(qQNaN())}}}}},
        {"texts, a quantity cleared, a field written twice",
         {{"0101", {{QStringLiteral("WPRBordText01"), QStringLiteral("note")}, {QStringLiteral("WPRQuantity"), Value()}}},
          {"0102", {{QStringLiteral("WPRForcedCoeff"), 12.5}, {QStringLiteral("WPRForcedCoeff"), Value()}}}}},
    };
    for (const auto &before : befores) {
        SCOPED_TRACE(before.name);
        for (const auto &told : tolds) {
            SCOPED_TRACE(told.name);
            ASSERT_NO_FATAL_FAILURE(madeAgain());
            RollupMemory memory(false);
            RollupRunState state;
            state.InternalQTIsOk = false;
            const std::vector<int> copies = before.before(memory, state);
            {
                const PriceRollup &rollup = memory.rollup(m_database, false);
                for (int i = 0; i < rollup.taskCount(); ++i)
                    EXPECT_EQ(rollup.holdsOwnersCopy(i), std::binary_search(copies.begin(), copies.end(), i)) << i;
            }
            // Written into the file (a NaN as NULL, the file keeping none), and told.
            for (const auto &[shortCode, fields] : told.told) {
                const QString code = rolluptest::fullCode(shortCode);
                QStringList assignments;
                Params params;
                for (const auto &[field, value] : fields) {
                    assignments << field + QStringLiteral(" = ?");
                    params << (std::isnan(value.toDouble()) ? Value() : value);
                }
                params << code;
                m_database.execute(
                    QStringLiteral("UPDATE WordProc SET %1 WHERE WPRIndex = ?").arg(assignments.join(u", ")), params);
                memory.recordWritten(code, fields);
            }
            // The tasks as read from the file before the writes, the told fields taken as told.
            TaskPricesTable expected = readTaskPrices(m_database, false);
            for (TaskPrices &task : expected.tasks)
                for (const auto &[shortCode, fields] : told.told)
                    if (task.code == rolluptest::fullCode(shortCode))
                        for (const auto &[field, value] : fields)
                            readTaskField(task, field, value);
            PriceRollup &rollup = memory.rollup(m_database, false);
            ASSERT_EQ(rollup.taskCount(), int(expected.tasks.size()));
            for (int i = 0; i < rollup.taskCount(); ++i)
                EXPECT_EQ(bitsOf(std::as_const(rollup).task(i)), bitsOf(expected.tasks[size_t(i)]))
                    << expected.tasks[size_t(i)].code.toStdString();
            // The next recall lists the tasks that differ, those holding a NaN among them.
            RollupRunState recallState;
            const rolluptest::RecallListing recalled = rolluptest::recallListing(rollup, settings, recallState);
            EXPECT_EQ(recalled.listed, recalled.differing);
        }
    }
}

// A roll-up that lists every task gives each with its row's shape as it was
// before the run, whether the run is a whole one (the shapes of the tasks it
// left as they were then made after it) or one of a leaf and its ancestors,
// and with the level of its code.
TEST_F(SmallEstimate, ARollUpListingEveryTaskGivesEachWithItsShapeBeforeTheRun)
{
    const RollupSettings settings = rolluptest::settingsWith(1, 20);
    using Change = std::function<void(RollupMemory &, RollupRunState &)>;
    const struct {
        const char *name;
        Change change; // after a first run, before the one listed
        bool whole;    // the listed run walks the whole tree
    } cases[] = {
        {"a whole run after the first", [](RollupMemory &, RollupRunState &) {}, true},
        {"a leaf's price typed",
         [this](RollupMemory &, RollupRunState &) {
             m_database.execute(QStringLiteral("UPDATE WordProc SET WPRPRDataFromMinute = 12 WHERE WPRIndex = ?"),
                                {QStringLiteral("0102000000000000")});
         },
         false},
        {"a link written and costs of several tasks",
         [this](RollupMemory &, RollupRunState &) {
             m_database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = '0102000000000000', "
                                               "WPRBordText02 = 'LINKED', WPRBordValue01 = 2 WHERE WPRIndex = ?"),
                                {QStringLiteral("01A1000000000000")});
             m_database.execute(QStringLiteral("UPDATE WordProc SET WPRPRDataFromMinute = WPRPRDataFromMinute + 1"));
         },
         true},
        {"a link group whose master leaves it, its follower repaired by the run",
         [this, &settings](RollupMemory &memory, RollupRunState &state) {
             const QString link = QStringLiteral("UPDATE WordProc SET WPRBordText01 = '0102000000000000', "
                                                 "WPRBordText02 = ?, WPRBordValue01 = 2 WHERE WPRIndex = ?");
             m_database.execute(link, {QStringLiteral("LINKED"), QStringLiteral("0102000000000000")});
             m_database.execute(link, {QStringLiteral("LINKED"), QStringLiteral("01A1000000000000")});
             RollupRunState linkedState;
             linkedState.InternalQTIsOk = false;
             rollUpEstimateDatabase(m_database, memory, settings, linkedState);
             m_database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = NULL, WPRBordText02 = NULL, "
                                               "WPRBordValue01 = 0 WHERE WPRIndex = ?"),
                                {QStringLiteral("0102000000000000")});
             state.InternalQTIsOk = false; // the groups are repaired with the internal quantities
         },
         true},
        {"the stale mark told of every task",
         [this](RollupMemory &memory, RollupRunState &) {
             m_database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1"));
             for (const char *code : {"01", "0101", "0102", "0103", "01A1", "FF"})
                 memory.recordWritten(rolluptest::fullCode(code), {{QStringLiteral("WPRDataIsWrong"), -1}});
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(madeAgain());
        RollupMemory memory(false);
        RollupRunState state;
        state.InternalQTIsOk = false;
        rollUpEstimateDatabase(m_database, memory, settings, state);
        c.change(memory, state);
        std::vector<TaskRowShape> shapes;
        for (const TaskPrices &task : memory.rollup(m_database, false).tasks())
            shapes.push_back(rowShapeOf(task));
        std::vector<RolledUpTask> listed;
        const RollupResult result = rollUpEstimateDatabase(m_database, memory, settings, state, &listed, nullptr, true);
        EXPECT_EQ(result.wholeTreeWalked, c.whole);
        const PriceRollup &rollup = memory.rollup(m_database, false);
        ASSERT_EQ(listed.size(), shapes.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            SCOPED_TRACE(shapes[i].code.toStdString());
            EXPECT_TRUE(listed[i].before == shapes[i]);
            EXPECT_EQ(listed[i].after, &rollup.task(int(i)));
            EXPECT_EQ(listed[i].hasChildren, rollup.hasChildren(int(i)));
            EXPECT_EQ(listed[i].level, ReturnIndent(listed[i].after->code));
        }
    }
}

// A write held for the roll-up (a global calculation's task run leaves its
// record writes to the roll-up that follows) is made by the roll-up's own
// write of the record, one statement for both; until then only a statement
// that can see it writes it first, and a rollback of the transaction level
// it was held in drops it.
TEST_F(SmallEstimate, AWriteHeldForTheRollUpIsMadeWithTheRollUpsOwnWriteOfTheRecord)
{
    auto memory = std::make_shared<RollupMemory>(true);
    m_database.installDeferredWrites(memory);
    RollupRunState state;
    const RollupSettings settings = rolluptest::settingsWith(1, 20);
    rollUpEstimateDatabase(m_database, *memory, settings, state);
    m_database.flushDeferredWrites();
    // The writes of the record of the leaf are counted on its line 0 (FreeDouble2, 5 before).
    const QString leaf = QStringLiteral("01A1000000000000");
    m_database.execute(QStringLiteral("CREATE TRIGGER counted AFTER UPDATE ON WordProc WHEN NEW.WPRIndex = "
                                      "'01A1000000000000' BEGIN UPDATE Minute SET FreeDouble2 = FreeDouble2 + 1 "
                                      "WHERE TaskIndex = NEW.WPRIndex AND LineNumber = 0; END"));
    auto writes = [this] { return minuteValue("FreeDouble2", "01A1000000000000", 0) - 5; };
    auto stored = [this, &leaf](const char *field) {
        Recordset rows = m_database.openRecordset(
            QStringLiteral("SELECT %1 FROM WordProc WHERE WPRIndex = ?").arg(QLatin1String(field)), {leaf},
            RecordsetType::Snapshot);
        return rows.value(0);
    };
    auto held = [](double cost) -> RollupMemory::WrittenFields {
        return {{QStringLiteral("WPRPRDataFromMinute"), cost}, {QStringLiteral("WPRDataIsWrong"), 0}};
    };
    Workspace &workspace = Workspace::defaultWorkspace();

    workspace.beginTrans();
    ASSERT_TRUE(memory->holdRecordWrite(m_database, leaf, held(6)));
    m_database.execute(QStringLiteral("UPDATE Minute SET TotalCost = 6 WHERE TaskIndex = ? AND LineNumber = 0"), {leaf});
    EXPECT_EQ(stored("WPRLabel").toString(), QStringLiteral("01A1"));
    workspace.commitTrans();
    EXPECT_EQ(writes(), 0) << "no statement could see the held write";
    rollUpEstimateDatabase(m_database, *memory, settings, state);
    m_database.flushDeferredWrites();
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(stored("WPRPRDataFromMinute").toDouble(), 6);
    EXPECT_EQ(stored("WPRDataIsWrong").toDouble(), 0);
    // The file holds what the roll-up computed from the held write.
    const PriceRollup &rollup = memory->rollup(m_database, false);
    const TaskPricesTable reread = readTaskPrices(m_database, false);
    ASSERT_EQ(reread.tasks.size(), rollup.tasks().size());
    for (size_t i = 0; i < reread.tasks.size(); ++i) {
        SCOPED_TRACE(reread.tasks[i].code.toStdString());
        EXPECT_EQ(reread.tasks[i], rollup.tasks()[i]);
    }

    workspace.beginTrans();
    ASSERT_TRUE(memory->holdRecordWrite(m_database, leaf, held(8)));
    workspace.rollback();
    EXPECT_EQ(stored("WPRPRDataFromMinute").toDouble(), 6) << "dropped with its transaction";
    EXPECT_EQ(writes(), 1);

    ASSERT_TRUE(memory->holdRecordWrite(m_database, leaf, held(9)));
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(stored("WPRPRDataFromMinute").toDouble(), 9) << "a statement that can see it writes it first";
    EXPECT_EQ(writes(), 2);
    const PriceRollup &after = memory->rollup(m_database, false);
    for (int i = 0; i < after.taskCount(); ++i)
        if (after.task(i).code == leaf) {
            EXPECT_EQ(after.task(i).prDataFromMinute, 9);
        }
}

// The records a roll-up leaves waiting: a statement of another table leaves
// them waiting, the memory tells the tasks as the file will hold them (in
// screen order), with the writes held beside them, and the first statement
// of the task table writes them.
TEST_F(SmallEstimate, TheRecordsARollUpLeavesWaitingAreToldFromItsMemoryUntilTheirTableIsUsed)
{
    // The tasks in screen order as in code order, then two of them the other
    // way round; the held writes of records in code order, then out of it.
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "screen order apart from code order, writes held out of code order"
                             : "screen order as code order, writes held in code order");
        if (swapped) {
            ASSERT_NO_FATAL_FAILURE(madeAgain());
            m_database.execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = 5 - WPRPosOnScreen "
                                              "WHERE WPRIndex IN ('0102000000000000', '0103000000000000')"));
        }
        auto memory = std::make_shared<RollupMemory>(true);
        m_database.installDeferredWrites(memory);
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 3 WHERE WPRIndex = ?"),
                           {QStringLiteral("0102000000000000")});
        std::vector<RollupMemory::ScreenTask> tasks;
        EXPECT_FALSE(memory->tasksWhileRecordsWait(tasks)) << "nothing waits yet";
        RollupRunState state;
        rollUpEstimateDatabase(m_database, *memory, rolluptest::settingsWith(1, 20), state);
        ASSERT_TRUE(memory->hasPendingWrites());
        // A task's state and internal quantity held beside the waiting records.
        const auto heldState = [](double quantity) {
            return RollupMemory::WrittenFields{{QStringLiteral("WPRDataIsWrong"), db::Value(1)},
                                               {QStringLiteral("WPRInternalQuantity"), db::Value(quantity)}};
        };
        const QString first = QStringLiteral("0103000000000000"), second = QStringLiteral("01A1000000000000");
        ASSERT_TRUE(memory->holdRecordWrite(m_database, swapped ? second : first, heldState(swapped ? 8 : 6)));
        ASSERT_TRUE(memory->holdRecordWrite(m_database, swapped ? first : second, heldState(swapped ? 6 : 8)));
        m_database.execute(QStringLiteral("UPDATE Minute SET TotalCost = 6 WHERE LineNumber = 0"));
        EXPECT_TRUE(memory->hasPendingWrites()) << "a statement of the minute lines cannot see the task records";
        ASSERT_TRUE(memory->tasksWhileRecordsWait(tasks));

        std::vector<RollupMemory::ScreenTask> stored;
        m_database.readRows(QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRInternalQuantity, WPRDataIsWrong FROM "
                                           "WordProc WHERE WPRIndex < 'FF' ORDER BY WPRPosOnScreen"),
                            {}, [&stored](const RowValues &row) {
                                stored.push_back({row.value(0).toString(), row.value(1).toInt(), row.value(2).toDouble(),
                                                  row.value(3).toDouble() != 0});
                            });
        EXPECT_FALSE(memory->hasPendingWrites()) << "written before the task table is read";
        ASSERT_EQ(tasks.size(), stored.size());
        for (size_t i = 0; i < tasks.size(); ++i) {
            SCOPED_TRACE(stored[i].code.toStdString());
            EXPECT_EQ(tasks[i].code, stored[i].code);
            EXPECT_EQ(tasks[i].position, stored[i].position);
            EXPECT_EQ(tasks[i].internalQuantity, stored[i].internalQuantity);
            EXPECT_EQ(tasks[i].dataIsWrong, stored[i].dataIsWrong);
        }
        for (const RollupMemory::ScreenTask &task : stored) {
            if (task.code == QLatin1String("0102000000000000")) {
                EXPECT_EQ(task.internalQuantity, 3);
            }
            if (task.code == first || task.code == second) {
                EXPECT_EQ(task.internalQuantity, task.code == first ? 6 : 8);
                EXPECT_TRUE(task.dataIsWrong);
            }
        }
        EXPECT_FALSE(memory->tasksWhileRecordsWait(tasks)) << "nothing waits any more";
    }
}

// Within a calculation, the records a roll-up leaves waiting wait through
// the transaction of the calculation's next run over the tasks: its begin,
// its reads past them (which take their fields from the memory) and its
// commit or rollback leave them waiting. Outside a calculation the begin of
// a level (an undo point) writes them first, as before.
TEST_F(SmallEstimate, TheRecordsARollUpLeavesWaitingWaitThroughACalculationsRun)
{
    auto memory = std::make_shared<RollupMemory>(true);
    m_database.installDeferredWrites(memory);
    const QString changed = QStringLiteral("0102000000000000");
    const auto storedQuantity = [this] {
        double quantity = 0;
        m_database.readRows(QStringLiteral("SELECT WPRInternalQuantity FROM WordProc WHERE WPRIndex = '0102000000000000'"),
                            {}, [&quantity](const RowValues &row) { quantity = row.value(0).toDouble(); });
        return quantity;
    };
    RollupRunState state;
    Workspace &workspace = Workspace::defaultWorkspace();
    for (const bool rolledBack : {false, true}) {
        SCOPED_TRACE(rolledBack);
        const double typed = rolledBack ? 5 : 3;
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = ? WHERE WPRIndex = ?"), {typed, changed});
        rollUpEstimateDatabase(m_database, *memory, rolluptest::settingsWith(1, 20), state);
        ASSERT_TRUE(memory->hasPendingWrites());
        memory->waitThroughRuns(true);
        workspace.beginTrans();
        EXPECT_TRUE(memory->hasPendingWrites()) << "the run's begin leaves them waiting";
        // The run's walk reads the records past them and takes what waits.
        qint64 row = 0;
        memory->readPastHeldWrites([&] {
            m_database.readRows(QStringLiteral("SELECT rowid, WPRQuantity FROM WordProc WHERE WPRIndex = ?"), {changed},
                                [&row](const RowValues &values) { row = values.value(0).toLongLong(); });
        });
        EXPECT_TRUE(memory->hasPendingWrites()) << "a read past them";
        const RollupMemory::WrittenFields *waiting = memory->waitingFields(changed);
        ASSERT_NE(waiting, nullptr);
        const auto quantity = std::find_if(waiting->begin(), waiting->end(), [](const auto &field) {
            return field.first == QLatin1String("WPRQuantity");
        });
        ASSERT_NE(quantity, waiting->end());
        EXPECT_EQ(quantity->second.toDouble(), typed);
        const std::optional<db::Value> internal = memory->waitingFieldAtRow(row, QStringLiteral("WPRInternalQuantity"));
        ASSERT_TRUE(internal.has_value());
        m_database.execute(QStringLiteral("UPDATE Minute SET TotalCost = 6 WHERE LineNumber = 0"));
        if (rolledBack)
            workspace.rollback();
        else
            workspace.commitTrans();
        memory->waitThroughRuns(false);
        EXPECT_TRUE(memory->hasPendingWrites()) << "they belong to the level below the run's";
        // Outside a calculation, an undo point writes them first.
        workspace.beginTrans();
        EXPECT_FALSE(memory->hasPendingWrites());
        workspace.commitTrans();
        EXPECT_EQ(storedQuantity(), internal->toDouble()) << "what the reader was told is what the file takes";
        EXPECT_EQ(memory->waitingFieldAtRow(row, QStringLiteral("WPRInternalQuantity")), std::nullopt);
    }
}

// What waits for a task's record is the same whatever order the tasks are
// asked in: a walk in the tasks' order, the other way round, by turns from
// both ends, with codes no task has among them.
TEST_F(SmallEstimate, TheFieldsWaitingForEachTaskDoNotDependOnTheOrderAsked)
{
    auto memory = std::make_shared<RollupMemory>(true);
    m_database.installDeferredWrites(memory);
    // The codes read first: a read of the task table writes what waits.
    QStringList codes;
    m_database.readRows(QStringLiteral("SELECT WPRIndex FROM WordProc ORDER BY WPRIndex"), {},
                        [&codes](const RowValues &row) { codes << row.value(0).toString(); });
    ASSERT_GE(codes.size(), 4);
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 3 WHERE WPRIndex = '0102000000000000'"));
    RollupRunState state;
    rollUpEstimateDatabase(m_database, *memory, rolluptest::settingsWith(1, 20), state);
    ASSERT_TRUE(memory->hasPendingWrites());
    using Answer = std::optional<RollupMemory::WrittenFields>;
    const auto ask = [&memory](const QString &code) {
        const RollupMemory::WrittenFields *waiting = memory->waitingFields(code);
        return waiting ? Answer(*waiting) : Answer();
    };
    QStringList forwards = codes, backwards, alternating;
    forwards.insert(2, QStringLiteral("0101500000000000")); // between two tasks
    forwards << QStringLiteral("ZZZZ");
    for (qsizetype k = forwards.size() - 1; k >= 0; --k)
        backwards << forwards[k];
    for (qsizetype low = 0, high = forwards.size() - 1; low <= high; ++low, --high) {
        alternating << forwards[low];
        if (high != low)
            alternating << forwards[high];
    }
    std::map<QString, Answer> first;
    int waiting = 0;
    for (const QString &code : forwards) {
        first[code] = ask(code);
        waiting += first[code].has_value();
    }
    EXPECT_GT(waiting, 0) << "the roll-up's records wait";
    EXPECT_FALSE(first[QStringLiteral("ZZZZ")].has_value());
    for (const QStringList *order : {&backwards, &alternating, &forwards}) {
        for (const QString &code : *order) {
            SCOPED_TRACE(code.toStdString());
            EXPECT_EQ(ask(code), first[code]);
        }
    }
}

// The record of one leaf changed after a run (a price or a quantity typed):
// the next run prices that leaf and its ancestors only, and leaves every task
// as a whole run of the file does. Two records changed, or a change of the
// leaf's place in the pricing (its option mark), and it walks the whole tree.
TEST_F(SmallEstimate, ARunAfterOneLeafsRecordChangedPricesThatLeafAndItsAncestorsOnly)
{
    struct Case
    {
        const char *change;
        std::vector<std::pair<const char *, const char *>> writes; // assignment, task code
        bool wholeTree;
    };
    const Case cases[] = {
        {"a leaf's cost", {{"WPRPRDataFromMinute = 20", "0102000000000000"}}, false},
        {"a leaf's price and quantity",
         {{"WPRPricePerUnit = 12.5, WPRQuantity = 4", "01A1000000000000"}}, false},
        {"a forced leaf's coefficient", {{"WPRForcedCoeff = 35", "0103000000000000"}}, false},
        {"two records of one leaf", {{"WPRPRDataFromMinute = 21", "0102000000000000"}, {"WPRQuantity = 3", "0102000000000000"}}, false},
        {"two leaves", {{"WPRPRDataFromMinute = 20", "0102000000000000"}, {"WPRPRDataFromMinute = 6", "01A1000000000000"}}, true},
        {"an option mark", {{"WPRIsAnOption = 1", "0102000000000000"}}, true},
    };
    const RollupSettings settings = rolluptest::settingsWith(1, 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        ASSERT_NO_FATAL_FAILURE(madeAgain()); // the estimate as it was made
        RollupMemory memory(false);
        RollupRunState state;
        state.InternalQTIsOk = false;
        ASSERT_TRUE(rollUpEstimateDatabase(m_database, memory, settings, state).wholeTreeWalked);
        for (const auto &[assignment, code] : c.writes)
            m_database.execute(QStringLiteral("UPDATE WordProc SET %1 WHERE WPRIndex = ?").arg(QLatin1String(assignment)),
                               {QString::fromLatin1(code)});
        state.InternalQTIsOk = false;
        EXPECT_EQ(rollUpEstimateDatabase(m_database, memory, settings, state).wholeTreeWalked, c.wholeTree);

        RollupMemory fresh(false);
        RollupRunState freshState;
        freshState.InternalQTIsOk = false;
        const RollupResult again = rollUpEstimateDatabase(m_database, fresh, settings, freshState);
        EXPECT_TRUE(again.changedTasks.empty()) << "a whole run of the file changes nothing more";
        const PriceRollup &rolled = memory.rollup(m_database, false);
        const PriceRollup &whole = fresh.rollup(m_database, false);
        ASSERT_EQ(rolled.taskCount(), whole.taskCount());
        for (int i = 0; i < whole.taskCount(); ++i) {
            SCOPED_TRACE(whole.task(i).code.toStdString());
            EXPECT_EQ(rolled.task(i), whole.task(i));
        }
    }
}

// After a branch taken out or put in, the memory finds where its roll-up and
// the records differ as a comparison of every task with its record would,
// though it compares only the tasks changed since its last comparison: its
// roll-up then holds the records, and the next run walks the whole tree when
// a task differed (one holding a NaN differs from itself) and, where the
// tree allows, only the branch's ancestors otherwise. A second change, the
// last task taken out, compares what the first left.
TEST_F(SmallEstimate, ABranchTakenOutOrPutInFindsTheTasksThatDifferFromTheirRecords)
{
    struct Change
    {
        const char *removed; // the branch taken out (its root's code), or none
        int first, count;    // its positions, or those of the task put in
        const char *pasted;  // the code of the task put in, or none
    };
    struct Case
    {
        const char *name;
        Change change;
        const char *nanOf; // a task told of a NaN in a bill coefficient, or none
        bool wholeTree;    // the run after the change
        bool secondWhole;  // the run after the second change
    };
    const Case cases[] = {
        {"the first leaf taken out", {"0101", 1, 1, nullptr}, nullptr, false, false},
        {"a middle leaf taken out", {"0102", 2, 1, nullptr}, nullptr, false, false},
        // The second change takes out the only sub-task of 0103.
        {"the last task taken out", {"01A1", 5, 1, nullptr}, nullptr, false, true},
        {"a task with a sub-task taken out", {"0103", 3, 2, nullptr}, nullptr, false, false},
        {"the only sub-task of a task taken out", {"010301", 4, 1, nullptr}, nullptr, true, false},
        {"a leaf put in at the root's end", {nullptr, 6, 1, "01B1"}, nullptr, false, false},
        {"a leaf put in second under the root", {nullptr, 2, 1, "01B1"}, nullptr, false, false},
        {"a leaf taken out beside a NaN", {"0101", 1, 1, nullptr}, "0102", true, true},
        {"a leaf put in beside a NaN", {nullptr, 6, 1, "01B1"}, "0101", true, true},
        {"a branch taken out with the NaN in it", {"0103", 3, 2, nullptr}, "010301", false, false},
    };
    const RollupSettings settings = rolluptest::settingsWith(1, 20);
    const auto code = [](const char *shortCode) { return rolluptest::fullCode(shortCode); };
    // Equal, the NaN of `nanOf` aside (NaN equals nothing): it must be there.
    const auto expectSame = [&](TaskPrices held, TaskPrices record, const char *nanOf) {
        SCOPED_TRACE(record.code.toStdString());
        if (nanOf && record.code == code(nanOf)) {
            EXPECT_TRUE(held.bordValues[2] && std::isnan(*held.bordValues[2]));
            held.bordValues[2] = record.bordValues[2];
        }
        EXPECT_EQ(held, record);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(madeAgain());
        // 0103 gets a sub-task; 01A1 moves below it.
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = 5 WHERE WPRIndex = ?"), {code("01A1")});
        addTask("0103010000000000", 4, 2, 3);
        m_tasks.update();
        m_tasks.close();
        RollupMemory memory(false);
        RollupRunState state;
        state.InternalQTIsOk = false;
        ASSERT_TRUE(rollUpEstimateDatabase(m_database, memory, settings, state).wholeTreeWalked);
        if (c.nanOf) {
            // A write told of is taken as told (the file keeps no NaN).
            m_database.execute(QStringLiteral("UPDATE WordProc SET WPRBordValue03 = NULL WHERE WPRIndex = ?"),
                               {code(c.nanOf)});
            memory.recordWritten(code(c.nanOf), {{QStringLiteral("WPRBordValue03"), Value(qQNaN())}});
        }
        // A run before each change leaves the roll-up complete.
        ASSERT_TRUE(rollUpEstimateDatabase(m_database, memory, settings, state).changedTasks.empty() || c.nanOf);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            Change change = c.change;
            QString lastCode;
            const bool nanLeft = c.nanOf && !(c.change.removed && QByteArray(c.nanOf).startsWith(c.change.removed));
            if (round == 1) {
                const TaskPricesTable table = readTaskPrices(m_database, false);
                lastCode = table.tasks.back().code;
                change = {nullptr, table.tasks.back().position, 1, nullptr};
                state.InternalQTIsOk = true;
                rollUpEstimateDatabase(m_database, memory, settings, state);
            }
            memory.prepareStructuralChange(m_database);
            if (change.removed || round == 1) {
                m_database.execute(QStringLiteral("DELETE FROM WordProc WHERE WPRPosOnScreen >= ? AND WPRPosOnScreen < ?"),
                                   {change.first, change.first + change.count});
                closeUpTaskPositions(m_database, change.first + change.count - 1, change.count);
                memory.tasksRemoved(m_database, round == 1 ? lastCode : code(change.removed), change.first,
                                    change.count);
            } else {
                openUpTaskPositions(m_database, change.first, change.count);
                addTask(code(change.pasted).toLatin1().constData(), change.first, 3, 11);
                m_tasks.update();
                m_tasks.close();
                memory.tasksInserted(m_database, change.first, change.count);
            }
            // The roll-up holds the records, and the NaN told of.
            const TaskPricesTable file = readTaskPrices(m_database, false);
            const std::vector<TaskPrices> held = memory.rollup(m_database, false).tasks();
            ASSERT_EQ(held.size(), file.tasks.size());
            for (size_t i = 0; i < held.size(); ++i)
                expectSame(held[i], file.tasks[i], nanLeft ? c.nanOf : nullptr);
            state.InternalQTIsOk = !change.pasted;
            const RollupResult after = rollUpEstimateDatabase(m_database, memory, settings, state);
            EXPECT_EQ(after.wholeTreeWalked, round == 0 ? c.wholeTree : c.secondWhole);

            // As a memory made anew from the file rolls it up.
            RollupMemory fresh(false);
            RollupRunState freshState;
            freshState.InternalQTIsOk = false;
            rollUpEstimateDatabase(m_database, fresh, settings, freshState);
            const std::vector<TaskPrices> whole = fresh.rollup(m_database, false).tasks();
            const std::vector<TaskPrices> rolled = memory.rollup(m_database, false).tasks();
            ASSERT_EQ(rolled.size(), whole.size());
            for (size_t i = 0; i < whole.size(); ++i)
                expectSame(rolled[i], whole[i], nanLeft ? c.nanOf : nullptr);
        }
    }
}

// The fields a calculation's walk over the tasks reads of each record, told
// by the memory instead of the file, are the file's: Null apart from 0, and
// each stored number as it is (a state of 1 apart from -1), whichever way
// the memory came to know the record: read with the table, written by a
// roll-up (a field changed, a held write), told of by another writer, read
// again after a write it was not told of, primed by a walk. A record of no
// task, or one standing elsewhere than the walk finds it, is not told, and
// neither is any record once a change of the table's rows escaped it.
TEST_F(SmallEstimate, TheFieldsAWalkReadsAreToldFromTheMemoryAsTheFileHoldsThem)
{
    const QString leaf = QStringLiteral("01A1000000000000"), second = QStringLiteral("0102000000000000"),
                  third = QStringLiteral("0103000000000000");
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 1, WPRPRDataFromMinute = NULL, "
                                      "WPRUnit = NULL, WPRPVFromMinute = NULL, WPRTotalPVFromMinute = -1, "
                                      "WPRBordText01 = '', WPRBordText02 = NULL, WPRQuantity = NULL WHERE WPRIndex = ?"),
                       {second});
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = NULL, WPRUnit = 'm', "
                                      "WPRTotalPVFromMinute = NULL, WPRBordText01 = 'x' WHERE WPRIndex = ?"),
                       {third});
    const auto same = [](const Value &file, const Value &told) {
        if (file.isNull() || told.isNull())
            return file.isNull() && told.isNull();
        if (file.isNumber())
            return told.isNumber() && file.toDouble() == told.toDouble();
        return told.kind() == Value::Kind::Text && file.toString() == told.toString();
    };
    // Every record as the file holds it, against what the memory tells.
    const auto expectAsTheFile = [&](RollupMemory &memory, const char *when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(memory.storedFieldsKnown(m_database));
        int told = 0;
        m_database.readRows(
            QStringLiteral("SELECT rowid, WPRIndex, WPRPosOnScreen, WPRUnit, WPRQuantity, WPRDataIsWrong, "
                           "WPRPRDataFromMinute, WPRPVFromMinute, WPRTotalPVFromMinute, WPRBordText01, WPRBordText02 "
                           "FROM WordProc"),
            {}, [&](const RowValues &row) {
                const QString code = row.value(1).toString();
                SCOPED_TRACE(code.toStdString());
                StoredTaskFields fields;
                const bool known = memory.storedFieldsAtRow(row.value(0).toLongLong(), row.value(2).toInt(), fields);
                EXPECT_EQ(known, isTreeTaskCode(code));
                StoredTaskFields elsewhere;
                EXPECT_FALSE(memory.storedFieldsAtRow(row.value(0).toLongLong(), row.value(2).toInt() + 1, elsewhere));
                if (!known)
                    return;
                ++told;
                EXPECT_EQ(fields.code, code);
                EXPECT_EQ(fields.unitIsNull, row.value(3).isNull());
                EXPECT_EQ(fields.quantityIsNull, row.value(4).isNull());
                const Value *const toldFields[] = {&fields.dataIsWrong, &fields.costFromMinute, &fields.pvFromMinute,
                                                   &fields.totalPVFromMinute, &fields.bordText01, &fields.bordText02};
                for (int k = 0; k < 6; ++k)
                    EXPECT_TRUE(same(row.value(5 + k), *toldFields[k]))
                        << "field " << k << ": " << row.value(5 + k).toString().toStdString() << " told "
                        << toldFields[k]->toString().toStdString() << (toldFields[k]->isNull() ? " (Null)" : "");
            });
        EXPECT_EQ(told, 5);
    };
    auto memory = std::make_shared<RollupMemory>(true);
    m_database.installDeferredWrites(memory);
    RollupRunState state;
    const RollupSettings settings = rolluptest::settingsWith(1, 20);
    memory->rollup(m_database, false);
    expectAsTheFile(*memory, "read with the table");

    // A roll-up's write, with a write held for it of fields it leaves as they were.
    ASSERT_TRUE(memory->holdRecordWrite(m_database, second,
                                        {{QStringLiteral("WPRDataIsWrong"), 0},
                                         {QStringLiteral("WPRTotalPVFromMinute"), Value()},
                                         {QStringLiteral("WPRPRDataFromMinute"), 0.0}}));
    rollUpEstimateDatabase(m_database, *memory, settings, state);
    m_database.flushDeferredWrites();
    expectAsTheFile(*memory, "written by a roll-up");

    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1, WPRPVFromMinute = 0 WHERE WPRIndex = ?"),
                       {third});
    memory->recordWritten(third, {{QStringLiteral("WPRDataIsWrong"), -1}, {QStringLiteral("WPRPVFromMinute"), 0.0}});
    expectAsTheFile(*memory, "told of");

    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRPRDataFromMinute = NULL, WPRUnit = '', "
                                      "WPRBordText02 = 'LINKED' WHERE WPRIndex = ?"),
                       {leaf});
    expectAsTheFile(*memory, "read again");

    // A held write that a statement seeing it writes first.
    ASSERT_TRUE(memory->holdRecordWrite(m_database, leaf, {{QStringLiteral("WPRPVFromMinute"), Value()}}));
    m_database.readRows(QStringLiteral("SELECT WPRPVFromMinute FROM WordProc"), {}, [](const RowValues &) {});
    expectAsTheFile(*memory, "a held write made");

    {
        RollupMemory primed(false);
        primed.startPriming(m_database);
        Recordset walk = m_database.openTable(QStringLiteral("WordProc"));
        walk.setIndex(QStringLiteral("ScreenIndex"));
        for (walk.moveFirst(); !walk.eof(); walk.moveNext())
            primed.primeRecord(walk);
        walk.close();
        primed.finishPriming(m_database);
        expectAsTheFile(primed, "primed by a walk");
    }

    m_database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen) VALUES ('0104000000000000', 9)"));
    EXPECT_FALSE(memory->storedFieldsKnown(m_database)) << "a record came";
}

TEST(TaskFieldNames, AFieldIsKnownInAnyCaseAndAnUnknownOneIsLeft)
{
    const struct
    {
        const char *field;
        bool known;
        int writable; // -1: not written, else the same column as the name spelt as the table spells it
    } cases[] = {
        {"WPRtotalPrice", true, 1},   {"WPRTOTALPRICE", true, 1},   {"wprtotalprice", true, 1},
        {"WPRQuantity", true, 1},     {"wprQUANTITY", true, 1},     {"WPRIndex", true, -1},
        {"wprindex", true, -1},       {"WPRBordValue05", true, 1},  {"WPRBORDVALUE05", true, 1},
        {"WPRHoursK03", false, -1},   {"WPRNoSuchField", false, -1}, {"", false, -1},
    };
    for (const auto &c : cases) {
        const QString field = QString::fromLatin1(c.field);
        TaskPrices task;
        EXPECT_EQ(readTaskField(task, field, Value(7.0)), c.known) << c.field;
        const int column = writableTaskFieldColumn(field);
        if (c.writable < 0) {
            EXPECT_EQ(column, -1) << c.field;
            continue;
        }
        EXPECT_EQ(column, writableTaskFieldColumn(field.toUpper())) << c.field;
        EXPECT_EQ(column, writableTaskFieldColumn(field.toLower())) << c.field;
        EXPECT_GE(column, 0) << c.field;
    }
    TaskPrices upper, spelt;
    readTaskField(upper, QStringLiteral("WPRQUANTITY"), Value(2.5));
    readTaskField(spelt, QStringLiteral("WPRQuantity"), Value(2.5));
    ASSERT_TRUE(upper.quantity && spelt.quantity);
    EXPECT_EQ(*upper.quantity, 2.5);
    EXPECT_EQ(*spelt.quantity, 2.5);
    TaskPrices total;
    readTaskField(total, QStringLiteral("wprTotalPrice"), Value(12.0));
    EXPECT_EQ(total.totalPrice, 12.0);
}
