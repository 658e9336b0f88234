#include "task_prices_table.h"

#include "common/databases/estimate_database.h"
#include "common/scripted_prompts.h"
#include "estimating/quotation/rollup.h"
#include "estimating/quotation/rollup_test_support.h"
#include "estimating/quotation/task_prices_markers.h"
#include "platform/db/recordset.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST_F(SmallEstimate, StaleMarkersAndRecalculationMarks)
{
    markAllTaskTotalsStale(m_database);
    for (const TaskPrices &task : readTaskPrices(m_database, false).tasks)
        EXPECT_TRUE(task.dataIsWrong);
    EXPECT_EQ(staleMarkerColumn(true), 6);
    EXPECT_EQ(staleMarkerColumn(false), 5);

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
    rollUpEstimateDatabase(m_database, settings, state);

    Recordset follower = m_database.openRecordset(
        QStringLiteral("SELECT WPRHoursK03, WPRSellingTotalPrice, WPRPricePerUnit FROM WordProc WHERE WPRIndex = ?"),
        {QStringLiteral("01A1000000000000")}, RecordsetType::Snapshot);
    EXPECT_EQ(rolluptest::amount(follower.value(0).toDouble()), QStringLiteral("10"));
    EXPECT_EQ(rolluptest::amount(follower.value(1).toDouble()), QStringLiteral("15"));
    EXPECT_EQ(rolluptest::amount(follower.value(2).toDouble()), QStringLiteral("10"));
    const TaskPricesTable reread = readTaskPrices(m_database, false);
    EXPECT_EQ(rolluptest::amount(reread.tasks[2].sellingTotalPrice), QStringLiteral("37.5"));
}
