#include "recalculation_run.h"
#include "recalc_entry_points.h"
#include "recalc_run_p.h"

#include "estimating/minutecolumns/line_attachments.h"
#include "estimating/minutecolumns/line_sheets.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"

#include <QFile>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Root 01, chapter 0101 with leaves 010101 and 010102, and leaf 0102.
const char *const kRoot = "0100000000000000";
const char *const kChapter = "0101000000000000";
const char *const kFoundations = "0101010000000000";
const char *const kWalls = "0101020000000000";
const char *const kPainting = "0102000000000000";

QString code(const char *text)
{
    return QString::fromLatin1(text);
}

// An estimate database with the small tree above, supply kind 1 sold at 1.25
// and hours kind 1 at 40 an hour.
class RecalcRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_dir.path() + QStringLiteral("/Run.DEV");
        CreateEstimateDatabase(m_path, true, false, false);
        m_database = m_workspace.openDatabase(m_path);
        m_database.execute(QStringLiteral("DELETE * FROM WordProc"));
        m_database.execute(QStringLiteral("DELETE * FROM Minute"));
        const struct { const char *code; int position; } tasks[] = {
            {kRoot, 0}, {kChapter, 1}, {kFoundations, 2}, {kWalls, 3}, {kPainting, 4}};
        for (const auto &t : tasks)
            m_database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                              "WPRQuantity, WPRDataIsWrong, WPRPRDataFromMinute) "
                                              "VALUES (?, ?, 'T', 'u', 1, 0, 0)"),
                               {code(t.code), t.position});
        m_input.database = m_database;
        m_input.rules.PrecisionAsDisplayed = true;
        m_input.rates.CurrencyRate[0] = 1;
        m_input.rates.SupplyKindCoeff[0] = 1.2;
        m_input.rates.SupplyKindCoeff[1] = 1.25;
        m_input.rates.TimeKindCoeff[1] = 1.1;
        m_input.rates.HoursRateUnitPerHour[1] = 1;
        m_input.rates.HoursRateInBasis[1] = 40;
        m_input.rates.HoursRateUnitName[1] = QStringLiteral("h");
        m_input.hasSubTasks = [](int position) { return position <= 1; };
        m_input.taskPathText = [](int position) { return QStringLiteral("path%1").arg(position); };
        m_input.prompts = &m_prompts;
        m_state.ExchangeText = code(kFoundations);
        m_state.DialogMode = QStringLiteral("RECALCUL");
    }

    void addLine(const char *task, int number, double quantity, double price, int supplyKind, double unitTime = 0,
                 int timeKind = 0)
    {
        m_database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Quantity, PricePerUnit, SupplyKind, "
                                          "TimePerUnit, TimeKind, FreeField) VALUES (?, ?, ?, ?, ?, ?, ?, '')"),
                           {code(task), number, quantity, price, supplyKind, unitTime, timeKind});
    }
    void addLineZero(const char *task, double totalCost, const QString &unit = {})
    {
        m_database.execute(
            QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, TotalCost, Unit) VALUES (?, 0, ?, ?)"),
            {code(task), totalCost, unit});
    }
    // A field of a line as an exact text.
    QString lineField(const char *task, int number, const char *field)
    {
        db::Recordset r = m_database.openRecordset(QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND "
                                                                  "LineNumber = ?").arg(QLatin1String(field)),
                                                   {code(task), number}, db::RecordsetType::Snapshot);
        if (r.eof())
            return QStringLiteral("<no line>");
        return r.value(0).isNull() ? QStringLiteral("<null>")
               : r.value(0).isNumber() ? NumberTextNoTrailingZeros(r.value(0).toDouble())
                                       : r.value(0).toString();
    }
    QString taskField(const char *task, const char *field)
    {
        db::Recordset r = m_database.openRecordset(
            QStringLiteral("SELECT %1 FROM WordProc WHERE WPRIndex = ?").arg(QLatin1String(field)), {code(task)},
            db::RecordsetType::Snapshot);
        return r.value(0).isNull() ? QStringLiteral("<null>")
               : r.value(0).isNumber() ? NumberTextNoTrailingZeros(r.value(0).toDouble())
                                       : r.value(0).toString();
    }
    void allTasks()
    {
        m_state.DialogSubMode = QStringLiteral("CALCALLTASKS");
    }
    // The rows `sql` reads, each as its fields' texts joined by '|'.
    QStringList rowTexts(const QString &sql)
    {
        QStringList rows;
        m_database.readRows(sql, {}, [&rows](const db::RowValues &row) {
            QStringList fields;
            for (int k = 0; k < row.count(); ++k)
                fields << (row.value(k).isNull() ? QStringLiteral("<null>") : row.value(k).toString());
            rows << fields.join(QLatin1Char('|'));
        });
        return rows;
    }

    QTemporaryDir m_dir;
    QString m_path;
    db::Workspace m_workspace;
    db::Database m_database;
    RecalcRunInput m_input;
    RecalcState m_state;
    ScriptedPrompts m_prompts;
};

TEST_F(RecalcRunTest, APassComputesTheLinesAndWritesTheTaskTotals)
{
    addLineZero(kFoundations, 0, QStringLiteral("RECALC!"));
    addLine(kFoundations, 1, 3, 1.005, 1);       // 3.03 sold 3.78
    addLine(kFoundations, 2, 2, 0, 0, 1.5, 1);   // 3 h, 120 sold 132
    addLine(kFoundations, 3, 0, 0, 0);           // empty: skipped
    addLine(kFoundations, 10000, 5, 5, 0);       // not part of the pass
    const RecalcRunResult result = runRecalculation(m_input, m_state);
    EXPECT_TRUE(result.anyLineComputed);
    EXPECT_TRUE(m_prompts.calls().isEmpty()) << m_prompts.messageTexts().join('|').toStdString();

    const struct { int line; const char *field, *value; } expected[] = {
        {1, "TotalSupply", "3.03"}, {1, "LineSellingPrice", "3.78"}, {1, "FreeDouble1", "1.26"},
        {2, "TotalTime", "3"}, {2, "TotalAmountForTime", "120"}, {2, "TimeUnit", "h"}, {2, "LineSellingPrice", "132"},
        {3, "TotalCost", "0"}, {10000, "TotalSupply", "0"},
        {0, "Unit", ""}, {0, "TotalSupply", "3.03"}, {0, "TotalTime", "3"}, {0, "TotalAmountForTime", "120"},
        {0, "TotalCost", "123.03"}, {0, "LineSellingPrice", "135.78"}, {0, "SupplyKind", "0"},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(std::to_string(e.line) + " " + e.field);
        EXPECT_EQ(lineField(kFoundations, e.line, e.field), QString::fromLatin1(e.value));
    }
    EXPECT_EQ(NumberTextNoTrailingZeros(m_state.MinuteTotalCost), QStringLiteral("123.03"));
    EXPECT_EQ(m_state.MinuteTotalHours, 3);
    EXPECT_EQ(m_state.CalculMayGoOn, -1);
    EXPECT_EQ(taskField(kFoundations, "WPRPVFromMinute"), QStringLiteral("0"));
    // A one-task run leaves the record's stale flag to the caller.
    EXPECT_EQ(taskField(kFoundations, "WPRPRDataFromMinute"), QStringLiteral("0"));
}

// A run that computes every line writes none that stores what it computes,
// unless one of the fields whose Null the write repairs is Null: its kinds
// and mark, its selling coefficients, its totals. Each such field, made Null
// alone where it holds 0 (or the blank mark), which its Null reads as, on a
// line a first run left as it computes (a line of supply, one of time, an
// empty one), is written by the next run, and the lines read as before.
TEST_F(RecalcRunTest, AFieldLeftNullOnALineThatComputesToWhatItStoresIsWrittenByTheNextRun)
{
    m_input.rules.CalcReallyEverything = true;
    addLineZero(kFoundations, 0, QStringLiteral("RECALC!"));
    addLine(kFoundations, 1, 3, 1.005, 1);
    addLine(kFoundations, 2, 2, 0, 0, 1.5, 1);
    addLine(kFoundations, 3, 0, 0, 0);
    runRecalculation(m_input, m_state);
    const QStringList nullable = {QStringLiteral("LocalDouble"),  QStringLiteral("SupplyKind"),
                                  QStringLiteral("TimeKind"),     QStringLiteral("KSPForSupply"),
                                  QStringLiteral("KSPForTime"),   QStringLiteral("TotalSupply"),
                                  QStringLiteral("TotalTime"),    QStringLiteral("TotalAmountForTime"),
                                  QStringLiteral("TotalCost"),    QStringLiteral("LineSellingPrice"),
                                  QStringLiteral("FreeDouble1"),  QStringLiteral("FreeField")};
    // The mark last: a Null one comes back as the blank mark, not as the
    // empty text it was written as first.
    const QString read = QStringLiteral("SELECT %1, TimeUnit, Quantity, PricePerUnit, TimePerUnit FROM Minute "
                                        "WHERE TaskIndex = '%2' AND LineNumber >= 1 ORDER BY LineNumber")
                             .arg(nullable.mid(0, nullable.size() - 1).join(QStringLiteral(", ")), code(kFoundations));
    const auto lines = [&] { return rowTexts(read).join(QLatin1Char('\n')).toStdString(); };
    const std::string computed = lines();
    ASSERT_EQ(computed.find("<null>"), std::string::npos) << computed;
    runRecalculation(m_input, m_state);
    ASSERT_EQ(lines(), computed) << "a line that stores what it computes is left as it is";

    const QStringList rows = rowTexts(read);
    int cases = 0;
    for (int field = 0; field < nullable.size(); ++field) {
        for (int line = 1; line <= 3; ++line) {
            const bool mark = field == nullable.size() - 1;
            if (!mark && rows[line - 1].split(QLatin1Char('|'))[field] != QStringLiteral("0"))
                continue;
            SCOPED_TRACE(nullable[field].toStdString() + " of line " + std::to_string(line));
            ++cases;
            m_database.execute(QStringLiteral("UPDATE Minute SET %1 = NULL WHERE TaskIndex = ? AND LineNumber = ?")
                                   .arg(nullable[field]),
                               {code(kFoundations), line});
            runRecalculation(m_input, m_state);
            EXPECT_EQ(lineField(kFoundations, line, nullable[field].toLatin1().constData()),
                      mark ? QString(10, QLatin1Char(' ')) : QStringLiteral("0"));
            EXPECT_EQ(lines(), computed);
        }
    }
    EXPECT_GE(cases, 20);
}

TEST_F(RecalcRunTest, AForcedLineIsCarriedToLineZeroAndTheRecord)
{
    addLine(kFoundations, 1, 2, 10, 0);
    m_database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 12.345 WHERE LineNumber = 1"));
    runRecalculation(m_input, m_state);
    EXPECT_EQ(lineField(kFoundations, 1, "LineSellingPrice"), QStringLiteral("24.7"));
    EXPECT_EQ(lineField(kFoundations, 0, "SupplyKind"), QStringLiteral("-1"));
    EXPECT_EQ(taskField(kFoundations, "WPRPVFromMinute"), QStringLiteral("24.7"));
    EXPECT_EQ(taskField(kFoundations, "WPRTotalPVFromMinute"), QStringLiteral("-1"));
    EXPECT_EQ(m_state.SharedFlagForcedMinute, -1);
}

// The per-kind totals of the record follow the selling-price mode (modes 1
// and 2 write them, mode 0 leaves them), and a task that follows another
// while links are on is not passed at all.
TEST_F(RecalcRunTest, PerKindTotalsFollowThePriceModeAndAFollowingTaskIsNotPassedWhileLinksAreOn)
{
    const struct
    {
        int pvMode;
        qint32 envirWord; // 0x800: links off
        bool follows;     // Foundations follows Walls
        const char *supplyKind1, *hoursKind1, *lineZeroCost, *lineOneSupply;
        double sharedCost;
    } cases[] = {
        {0, 0, false, "99", "99", "123.03", "3.03", 123.03},
        {1, 0, false, "3.03", "120", "123.03", "3.03", 123.03},
        {2, 0, false, "3.03", "120", "123.03", "3.03", 123.03},
        {1, 0, true, "99", "99", "<no line>", "0", 0},
        {2, 0x800, true, "3.03", "120", "123.03", "3.03", 123.03},
        {0, 0x800, true, "99", "99", "123.03", "3.03", 123.03},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.pvMode) + " word " + std::to_string(c.envirWord)
                     + (c.follows ? " follows" : ""));
        m_database.execute(QStringLiteral("DELETE * FROM Minute"));
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRSupplyK01 = 99, WPRHoursK01 = 99, "
                                          "WPRBordText01 = NULL, WPRBordText02 = ''"));
        if (c.follows)
            m_database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = ?, WPRBordText02 = 'LINKED' "
                                              "WHERE WPRIndex = ?"),
                               {code(kWalls), code(kFoundations)});
        addLine(kFoundations, 1, 3, 1.005, 1);
        addLine(kFoundations, 2, 2, 0, 0, 1.5, 1);
        m_input.rules.PVMode = c.pvMode;
        m_input.EnvirWord = c.envirWord;
        m_state.MinuteTotalCost = 0; // as MinuteRecalcTask starts a run
        runRecalculation(m_input, m_state);
        EXPECT_EQ(taskField(kFoundations, "WPRSupplyK01"), QString::fromLatin1(c.supplyKind1));
        EXPECT_EQ(taskField(kFoundations, "WPRHoursK01"), QString::fromLatin1(c.hoursKind1));
        EXPECT_EQ(lineField(kFoundations, 0, "TotalCost"), QString::fromLatin1(c.lineZeroCost));
        EXPECT_EQ(lineField(kFoundations, 1, "TotalSupply"), QString::fromLatin1(c.lineOneSupply));
        EXPECT_DOUBLE_EQ(m_state.MinuteTotalCost, c.sharedCost);
    }
}

// In an all-task run a following task keeps its own lines as they are and its
// record takes the cost of the task passed before it (the one it follows,
// when it comes right after it).
TEST_F(RecalcRunTest, AFollowingTaskOfAnAllTaskRunTakesTheCostOfTheTaskPassedBeforeIt)
{
    addLineZero(kFoundations, 0, QStringLiteral("RECALC!"));
    addLine(kFoundations, 1, 2, 10, 0);
    addLineZero(kWalls, 0, QStringLiteral("RECALC!"));
    addLine(kWalls, 1, 5, 10, 0);
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = ?, WPRBordText02 = 'LINKED' WHERE "
                                      "WPRIndex = ?"),
                       {code(kFoundations), code(kWalls)});
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1"));
    allTasks();
    runRecalculation(m_input, m_state);
    EXPECT_EQ(lineField(kWalls, 1, "TotalSupply"), QStringLiteral("0")) << "its lines are not computed";
    EXPECT_EQ(lineField(kWalls, 0, "Unit"), QStringLiteral("RECALC!"));
    EXPECT_EQ(taskField(kWalls, "WPRPRDataFromMinute"), QStringLiteral("20"));
    EXPECT_EQ(taskField(kWalls, "WPRDataIsWrong"), QStringLiteral("0"));

    // Links off: the task is passed with its own lines.
    m_input.EnvirWord = 0x800;
    runRecalculation(m_input, m_state);
    EXPECT_EQ(lineField(kWalls, 1, "TotalSupply"), QStringLiteral("50"));
    EXPECT_EQ(taskField(kWalls, "WPRPRDataFromMinute"), QStringLiteral("50"));
}

// A run in the update mode hands every task without sub-tasks, in the order
// of the quotation sheet, to the update of its lines and computes nothing;
// the log holds what the tasks logged, each followed by an empty line, or
// message 1168 when none did, and a cancelled run leaves no log.
TEST_F(RecalcRunTest, AnUpdateRunHandsEveryLeafToTheUpdateAndKeepsItsLog)
{
    loadLanguageFileForTests();
    const QString logPath = m_dir.path() + QStringLiteral("/UDTERROR.TMP");
    const struct
    {
        const char *name;
        const char *logging;   // the task that logs an entry, or none
        const char *cancelAt;  // the task during whose update the user cancels, or none
        QStringList handed;
        QString log;           // "-": no log file
    } cases[] = {
        {"nothing to report", nullptr, nullptr, {"path2", "path3", "path4"}, QStringLiteral("\r\n") + msg(1168) + QStringLiteral("\r\n")},
        {"one task logs", kWalls, nullptr, {"path2", "path3", "path4"},
         QStringLiteral("Ouvrage path3\r\n2528 0001 absent\r\n\r\n")},
        {"cancelled", kWalls, kWalls, {"path2", "path3"}, QStringLiteral("-")},
    };
    addLineZero(kFoundations, 0, QStringLiteral("RECALC!"));
    addLine(kFoundations, 1, 2, 10, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile former(logPath); // a former run's log
            ASSERT_TRUE(former.open(QIODevice::WriteOnly));
            former.write("old");
        }
        QStringList handed;
        m_state.DialogMode = QStringLiteral("UPDATE");
        allTasks();
        m_state.CalculMayGoOn = -1;
        m_input.updateLogPath = logPath;
        m_input.updateTask = [&](const QString &taskCode, const QString &path, const std::function<bool()> &cancelled) {
            handed << path;
            if (c.cancelAt && taskCode == code(c.cancelAt))
                m_state.GlobalCancel = -1;
            EXPECT_EQ(cancelled(), c.cancelAt && taskCode == code(c.cancelAt));
            if (c.logging && taskCode == code(c.logging))
                return QStringList{QStringLiteral("Ouvrage ") + path, QStringLiteral("2528 0001 absent")};
            return QStringList();
        };
        const RecalcRunResult result = runRecalculation(m_input, m_state);
        EXPECT_EQ(handed, c.handed);
        EXPECT_FALSE(result.anyLineComputed);
        EXPECT_EQ(lineField(kFoundations, 1, "TotalSupply"), QStringLiteral("0")) << "no line is computed";
        EXPECT_EQ(lineField(kFoundations, 0, "Unit"), QStringLiteral("RECALC!"));
        EXPECT_EQ(taskField(kFoundations, "WPRDataIsWrong"), QStringLiteral("0"));
        QFile log(logPath);
        if (c.log == QLatin1String("-")) {
            EXPECT_FALSE(log.exists());
            EXPECT_EQ(m_state.CalculMayGoOn, 0);
        } else {
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(log.readAll()), c.log);
        }
        m_state.GlobalCancel = 0;
    }
}

TEST_F(RecalcRunTest, AnAllTaskRunRecomputesOnlyStaleLeavesInModeZero)
{
    // Foundations: stored cost agrees with line 0, but its line totals are
    // wrong: left alone. Walls: marked "RECALC!". Painting: stale record.
    addLineZero(kFoundations, 0);
    addLine(kFoundations, 1, 1, 10, 0);
    addLineZero(kWalls, 0, QStringLiteral("RECALC!"));
    addLine(kWalls, 1, 1, 10, 0);
    addLineZero(kPainting, 0);
    addLine(kPainting, 1, 2, 10, 0);
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1 WHERE WPRIndex = ?"), {code(kPainting)});
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRUnit = NULL WHERE WPRIndex = ?"), {code(kChapter)});
    allTasks();
    runRecalculation(m_input, m_state);

    EXPECT_EQ(lineField(kFoundations, 1, "TotalSupply"), QStringLiteral("0")) << "not recomputed";
    EXPECT_EQ(lineField(kWalls, 1, "TotalSupply"), QStringLiteral("10"));
    EXPECT_EQ(lineField(kWalls, 0, "Unit"), QString());
    EXPECT_EQ(taskField(kWalls, "WPRPRDataFromMinute"), QStringLiteral("10"));
    EXPECT_EQ(taskField(kPainting, "WPRPRDataFromMinute"), QStringLiteral("20"));
    EXPECT_EQ(taskField(kPainting, "WPRDataIsWrong"), QStringLiteral("0"));
    EXPECT_EQ(taskField(kChapter, "WPRUnit"), QString()) << "a parent's Null unit is repaired";
    EXPECT_EQ(lineField(kChapter, 0, "Unit"), QStringLiteral("<no line>")) << "a parent is never passed";

    // With every line asked for, Foundations is recomputed too.
    m_input.rules.CalcReallyEverything = true;
    runRecalculation(m_input, m_state);
    EXPECT_EQ(lineField(kFoundations, 1, "TotalSupply"), QStringLiteral("10"));
}

// A run over every task tells the records as its walk left them: what it
// read of each, with every write it made (a parent's unit and a leaf's
// quantity repaired, the totals, the selling prices of a forced line or of
// groups) or handed over to be made later. The next walk reads just that,
// and tells a record written since apart.
TEST_F(RecalcRunTest, TheRecordsARunOverEveryTaskLeavesAreThoseTheNextWalkReads)
{
    addLineZero(kFoundations, 0, QStringLiteral("RECALC!"));
    addLine(kFoundations, 1, 3, 1.005, 1);
    addLineZero(kWalls, 0);
    addLine(kWalls, 1, 2, 10, 0);
    m_database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 12.345 WHERE TaskIndex = ? AND LineNumber = 1"),
                       {code(kWalls)});
    // Painting has no line yet: the run gives it its first lines.
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = NULL, WPRDataIsWrong = -1 WHERE WPRIndex = ?"),
                       {code(kPainting)});
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRUnit = NULL WHERE WPRIndex = ?"), {code(kChapter)});
    allTasks();
    // The writes handed over wait here; the walk reads the records past them.
    std::map<QString, TaskRecordFields> held;
    const struct
    {
        const char *run;
        bool everything;
        qint32 EnvirWord;
        bool holds;
    } runs[] = {
        {"quick test", false, 0, false},
        {"every line, with groups", true, 0x2000, false},
        {"every line, the record writes held", true, 0, true},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(r.run);
        m_input.rules.CalcReallyEverything = r.everything;
        m_input.EnvirWord = r.EnvirWord;
        if (r.holds) {
            m_input.holdRecordWrite = [&held](const QString &task, const TaskRecordFields &fields) {
                TaskRecordFields &kept = held[task];
                kept.insert(kept.end(), fields.begin(), fields.end());
                return true;
            };
            m_input.heldRecordFields = [&held](const QString &task) -> const TaskRecordFields * {
                const auto found = held.find(task);
                return found == held.end() ? nullptr : &found->second;
            };
        }
        const RecalcRunResult result = runRecalculation(m_input, m_state);
        ASSERT_EQ(result.recordsLeft.size(), 5u);
        EXPECT_TRUE(sameRecords(result.recordsLeft, walkedRecords(m_input)));
        EXPECT_FALSE(result.recordsLeft[1].unitIsNull);
        EXPECT_FALSE(result.recordsLeft[4].quantityIsNull);
        if (r.holds) {
            EXPECT_FALSE(held.empty()) << "the run handed its record writes over";
        }
        // Without reading the file, what waits laid over the records kept
        // gives them too; a field waiting with another value tells them
        // apart, and a record whose writes waited and wait no more cannot be
        // told from memory.
        ASSERT_EQ(result.recordsWaited.size(), result.recordsLeft.size());
        EXPECT_TRUE(recordsStillAsLeft(m_input, result.recordsLeft, result.recordsWaited));
        if (r.holds) {
            const std::map<QString, TaskRecordFields> asHeld = held;
            TaskRecordFields &first = held.begin()->second;
            first.emplace_back(QStringLiteral("WPRPRDataFromMinute"), 123.5);
            EXPECT_FALSE(sameRecords(result.recordsLeft, walkedRecords(m_input)));
            EXPECT_FALSE(recordsStillAsLeft(m_input, result.recordsLeft, result.recordsWaited));
            first.pop_back();
            EXPECT_TRUE(recordsStillAsLeft(m_input, result.recordsLeft, result.recordsWaited));
            held.erase(held.begin());
            EXPECT_FALSE(recordsStillAsLeft(m_input, result.recordsLeft, result.recordsWaited));
            held = asHeld;
        }
        // A record written since is told apart.
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = NULL WHERE WPRIndex = ?"),
                           {code(kFoundations)});
        EXPECT_FALSE(sameRecords(result.recordsLeft, walkedRecords(m_input)));
    }
}

// A walk over every task given the fields of each record (kept elsewhere)
// reads only the tasks' order from the file and takes the fields given: the
// tasks the file's records give, in their order, up to the estimate's total
// line. A record whose fields are not known, and it reads the records after
// all; so it does when it is told that none are known.
TEST_F(RecalcRunTest, AWalkTakesTheFieldsOfTheRecordsItIsGivenAndReadsThemWhenOneIsNotKnown)
{
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRUnit = NULL, WPRQuantity = NULL, WPRDataIsWrong = -1, "
                                      "WPRPRDataFromMinute = NULL, WPRPVFromMinute = 2.5, WPRTotalPVFromMinute = -1, "
                                      "WPRBordText01 = '' WHERE WPRIndex = ?"),
                       {code(kWalls)});
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = ?, WPRBordText02 = 'LINKED' WHERE WPRIndex = ?"),
                       {code(kFoundations), code(kPainting)});
    for (const auto &[task, position] : {std::pair{"FF00000000000000", 5}, std::pair{"0103000000000000", 6}})
        m_database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen) VALUES (?, ?)"),
                           {QString::fromLatin1(task), position});
    allTasks();
    const WalkedRecords fromTheFile = walkedRecords(m_input);
    ASSERT_EQ(fromTheFile.size(), 5u);
    ASSERT_TRUE(fromTheFile[4].followsAnother);
    std::map<qint64, StoredTaskFields> stored;
    std::map<QString, qint64> rowOf;
    m_database.readRows(QStringLiteral("SELECT rowid, WPRIndex, WPRUnit, WPRQuantity, WPRDataIsWrong, WPRPRDataFromMinute, "
                                       "WPRPVFromMinute, WPRTotalPVFromMinute, WPRBordText01, WPRBordText02 FROM WordProc"),
                        {}, [&](const db::RowValues &row) {
                            const qint64 rowNumber = row.value(0).toLongLong();
                            rowOf[row.value(1).toString()] = rowNumber;
                            stored[rowNumber] = StoredTaskFields{row.value(1).toString(), row.value(2).isNull(), row.value(3).isNull(),
                                                                 row.value(4),          row.value(5),
                                                                 row.value(6),          row.value(7),
                                                                 row.value(8),          row.value(9)};
                        });
    bool known = true;
    int asked = 0;
    m_input.storedTaskFieldsKnown = [&known] { return known; };
    m_input.storedTaskFields = [&](qint64 rowNumber, int, StoredTaskFields &fields) {
        ++asked;
        const auto found = stored.find(rowNumber);
        if (found == stored.end())
            return false;
        fields = found->second;
        return true;
    };
    EXPECT_TRUE(sameRecords(walkedRecords(m_input), fromTheFile));
    EXPECT_EQ(asked, 6) << "the records up to the total line, which ends the walk";

    // What is given is taken, even where the file holds otherwise.
    const StoredTaskFields walls = stored[rowOf[code(kWalls)]];
    stored[rowOf[code(kWalls)]].dataIsWrong = 0;
    const WalkedRecords given = walkedRecords(m_input);
    ASSERT_EQ(given.size(), 5u);
    EXPECT_EQ(given[3].code, code(kWalls));
    EXPECT_EQ(given[3].fields[0].toDouble(), 0);
    EXPECT_FALSE(sameRecords(given, fromTheFile));

    stored.erase(rowOf[code(kPainting)]);
    EXPECT_TRUE(sameRecords(walkedRecords(m_input), fromTheFile)) << "the painting is not known";
    stored[rowOf[code(kWalls)]] = walls;
    known = false;
    asked = 0;
    EXPECT_TRUE(sameRecords(walkedRecords(m_input), fromTheFile));
    EXPECT_EQ(asked, 0);
}

// What the window installs on the estimate's database for the held line
// writes (the roll-up's memory), reduced to them.
class HeldLinesOnly : public db::DeferredWrites
{
public:
    HeldLineWrites lines;
    void flush(db::Database &database) override { lines.write(database); }
    bool mustFlushBefore(const QString &sql) override { return lines.mustFlushBefore(sql); }
    bool mustFlushBeforeStep(db::TransactionStep step, int level) override
    {
        return lines.mustFlushBeforeStep(step, level);
    }
};

// A run over every task that holds its line writes for later leaves the file
// as the same run writing them at once: totals alone, totals with the
// selling coefficients, kinds and marks, line 0 by its row and by its task,
// a task given its first lines. Until they are written the file holds the
// lines as they were; any read of the lines writes them first, and so does
// the close; a rollback of the level they were held in drops them.
TEST_F(RecalcRunTest, LineWritesHeldForLaterLeaveTheFileAsWritesMadeAtOnce)
{
    const auto prepare = [this] {
        m_database.execute(QStringLiteral("DELETE * FROM Minute"));
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1, WPRPRDataFromMinute = 0"));
        addLineZero(kFoundations, 0, QStringLiteral("RECALC!"));
        addLine(kFoundations, 1, 3, 1.005, 1);
        addLine(kFoundations, 2, 2, 0, 0, 1.5, 1);
        m_database.execute(QStringLiteral("UPDATE Minute SET KSPForSupply = 1, KSPForTime = 1, LocalDouble = 0 "
                                          "WHERE TaskIndex = ? AND LineNumber = 2"),
                           {code(kFoundations)});
        addLineZero(kWalls, 7);
        addLine(kWalls, 1, 2, 10, 0);
        m_database.execute(QStringLiteral("UPDATE Minute SET LocalDouble = NULL WHERE TaskIndex = ?"), {code(kWalls)});
        // Painting has lines but no line 0.
        addLine(kPainting, 1, 4, 2.5, 1);
    };
    const auto lines = [this] {
        return rowTexts(QStringLiteral(
                            "SELECT TaskIndex, LineNumber, Unit, TotalSupply, TotalTime, TotalAmountForTime, TotalCost, "
                            "TimeUnit, KSPForSupply, KSPForTime, LineSellingPrice, FreeDouble1, FreeField, LocalDouble, "
                            "SupplyKind, TimeKind, FreeDouble2 FROM Minute ORDER BY TaskIndex, LineNumber"))
            .join(QLatin1Char('\n'))
            .toStdString();
    };
    m_input.workspace = &m_workspace;
    m_input.rules.CalcReallyEverything = true;
    allTasks();
    prepare();
    const std::string before = lines();
    runRecalculation(m_input, m_state);
    const std::string atOnce = lines();
    ASSERT_NE(atOnce, before);

    auto held = std::make_shared<HeldLinesOnly>();
    m_database.installDeferredWrites(held);
    m_input.heldLines = &held->lines;
    prepare();
    runRecalculation(m_input, m_state);
    EXPECT_GE(held->lines.size(), 5u) << "every line and line 0 read are held";
    std::string inTheFile;
    held->lines.runPastHeld([&] { inTheFile = lines(); });
    // Painting's line 0, added by the run, is written at once by its task.
    const std::string added = "0102000000000000|0||10|0|0|10|<null>|1|1|12.52|0|<null>|0|0|0|0\n";
    ASSERT_NE(inTheFile.find(added), std::string::npos) << inTheFile;
    inTheFile.erase(inTheFile.find(added), added.size());
    EXPECT_EQ(inTheFile, before) << "the file holds the lines read as they were until they are written";
    EXPECT_EQ(lines(), atOnce) << "a read of the lines writes them first";
    EXPECT_TRUE(held->lines.empty());

    prepare();
    {
        db::TransactionGuard undoPoint(m_workspace);
        runRecalculation(m_input, m_state);
        EXPECT_FALSE(held->lines.empty());
    }
    EXPECT_TRUE(held->lines.empty()) << "the level they were held in was rolled back";
    EXPECT_EQ(lines(), before);

    runRecalculation(m_input, m_state);
    EXPECT_FALSE(held->lines.empty());
    m_database.close();
    m_database = m_workspace.openDatabase(m_path);
    EXPECT_EQ(lines(), atOnce) << "the close writes them";
}

// The held lines are kept in the order they were first held and found by
// their rows: a line held again after another takes the new fields with its
// own, a write leaves nothing held (the next lines held in its room are found
// alone), and a rollback drops the lines of its level and their tasks.
TEST_F(RecalcRunTest, HeldLinesAreFoundByTheirRowsAcrossAHoldAgainAWriteAndARollback)
{
    addLine(kFoundations, 1, 1, 10, 0);
    addLine(kFoundations, 2, 1, 10, 0);
    addLine(kWalls, 1, 1, 10, 0);
    const auto rowOf = [this](const char *task, int number) {
        qint64 row = 0;
        m_database.readRows(QStringLiteral("SELECT rowid FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                            {code(task), number}, [&row](const db::RowValues &values) { row = values.value(0).toLongLong(); });
        return row;
    };
    const qint64 first = rowOf(kFoundations, 1), second = rowOf(kFoundations, 2), walls = rowOf(kWalls, 1);
    auto held = std::make_shared<HeldLinesOnly>();
    m_database.installDeferredWrites(held);
    HeldLineWrites &lines = held->lines;
    using F = HeldLineWrites::Field;
    lines.hold(m_database, code(kFoundations), first, {{F::TotalSupply, 5.0}});
    lines.hold(m_database, code(kFoundations), second, {{F::TotalSupply, 6.0}});
    lines.hold(m_database, code(kFoundations), first, {{F::TotalCost, 7.0}});
    EXPECT_EQ(lines.size(), 2u);
    ASSERT_NE(lines.line(first), nullptr);
    EXPECT_TRUE(lines.line(first)->holds(F::TotalSupply));
    EXPECT_EQ(lines.line(first)->values[F::TotalCost].toDouble(), 7.0);
    ASSERT_NE(lines.line(second), nullptr);
    EXPECT_EQ(lines.line(second)->values[F::TotalSupply].toDouble(), 6.0);
    EXPECT_EQ(lines.line(walls), nullptr);
    EXPECT_TRUE(lines.holdsTask(code(kFoundations)));
    EXPECT_FALSE(lines.holdsTask(code(kWalls)));

    m_database.flushDeferredWrites();
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(lines.holdsTask(code(kFoundations)));
    EXPECT_EQ(lineField(kFoundations, 1, "TotalSupply"), QStringLiteral("5"));
    EXPECT_EQ(lineField(kFoundations, 1, "TotalCost"), QStringLiteral("7"));
    EXPECT_EQ(lineField(kFoundations, 2, "TotalSupply"), QStringLiteral("6"));

    lines.hold(m_database, code(kWalls), walls, {{F::TotalSupply, 8.0}});
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.line(first), nullptr);
    ASSERT_NE(lines.line(walls), nullptr);
    EXPECT_EQ(lines.line(walls)->values[F::TotalSupply].toDouble(), 8.0);
    m_database.flushDeferredWrites();

    {
        db::TransactionGuard undoPoint(m_workspace);
        lines.hold(m_database, code(kWalls), walls, {{F::TotalSupply, 9.0}});
        lines.hold(m_database, code(kFoundations), second, {{F::TotalSupply, 9.0}});
        EXPECT_TRUE(lines.holdsTask(code(kWalls)));
    }
    EXPECT_TRUE(lines.empty()) << "the level they were held in was rolled back";
    EXPECT_EQ(lines.line(walls), nullptr);
    EXPECT_FALSE(lines.holdsTask(code(kWalls)));
    EXPECT_FALSE(lines.holdsTask(code(kFoundations)));
    EXPECT_EQ(lineField(kWalls, 1, "TotalSupply"), QStringLiteral("8"));
    EXPECT_EQ(lineField(kFoundations, 2, "TotalSupply"), QStringLiteral("6"));
}

// The held lines are found by their rows, and their tasks told, whatever
// the order they were held in: rows rising as a run holds them, one held a
// few places back (a line 0 after its lines), one held far back (and after
// it the others through the hash), tasks out of their order or coming back;
// a line held again is not held twice.
TEST_F(RecalcRunTest, HeldLinesAreFoundByRowAndTaskWhateverTheOrderTheyWereHeldIn)
{
    using F = HeldLineWrites::Field;
    // Twenty tasks of a line each, then a task and a row before them all.
    static const char *const kCodes[] = {"1000", "1001", "1002", "1003", "1004", "1005", "1006",
                                         "1007", "1008", "1009", "1010", "1011", "1012", "1013",
                                         "1014", "1015", "1016", "1017", "1018", "1019"};
    std::vector<std::pair<const char *, qint64>> farBack;
    for (size_t k = 0; k < std::size(kCodes); ++k)
        farBack.emplace_back(kCodes[k], qint64(20 + k));
    farBack.emplace_back("0100", 1);
    farBack.emplace_back("1005", 25);
    const struct {
        const char *name;
        std::vector<std::pair<const char *, qint64>> holds; // task, row
    } cases[] = {
        {"rising", {{"0100", 10}, {"0100", 12}, {"0200", 20}, {"0300", 31}}},
        {"one row below the last", {{"0100", 10}, {"0200", 20}, {"0100", 11}, {"0300", 30}}},
        {"the first row held last", {{"0200", 20}, {"0300", 30}, {"0100", 5}}},
        {"a task before the last", {{"0300", 10}, {"0100", 20}, {"0200", 30}}},
        {"a task coming back", {{"0100", 10}, {"0200", 20}, {"0100", 30}, {"0300", 40}}},
        {"rows held again", {{"0100", 10}, {"0200", 20}, {"0100", 10}, {"0200", 20}, {"0300", 15}, {"0300", 15}}},
        {"each line 0 after its lines", {{"0100", 11}, {"0100", 12}, {"0100", 13}, {"0100", 10}, {"0200", 21}, {"0200", 20}}},
        {"a row and a task far before the last", farBack},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto held = std::make_shared<HeldLinesOnly>();
        m_database.installDeferredWrites(held);
        HeldLineWrites &lines = held->lines;
        std::map<qint64, int> heldRows; // row -> how many times held
        std::set<QString> heldTasks;
        for (const auto &[task, row] : c.holds) {
            lines.hold(m_database, QString::fromLatin1(task), row, {{F::TotalSupply, double(row * 10 + heldRows[row]++)}});
            heldTasks.insert(QString::fromLatin1(task));
        }
        EXPECT_EQ(lines.size(), heldRows.size());
        for (qint64 row = 0; row <= 45; ++row) {
            const HeldLineWrites::Line *line = lines.line(row);
            if (!heldRows.count(row)) {
                EXPECT_EQ(line, nullptr) << row;
                continue;
            }
            ASSERT_NE(line, nullptr) << row;
            EXPECT_EQ(line->values[F::TotalSupply].toDouble(), double(row * 10 + heldRows[row] - 1)) << row;
        }
        for (const char *task : {"0000", "0100", "0150", "0200", "0300", "0400", "1000", "1010", "1019", "1020"})
            EXPECT_EQ(lines.holdsTask(QString::fromLatin1(task)), heldTasks.count(QString::fromLatin1(task)) > 0) << task;
        // Written (to no line of this file), they leave nothing held, and
        // the next lines held are found again.
        m_database.flushDeferredWrites();
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(lines.line(c.holds.front().second), nullptr);
        EXPECT_FALSE(lines.holdsTask(QString::fromLatin1(c.holds.front().first)));
        lines.hold(m_database, QStringLiteral("0900"), 3, {{F::TotalSupply, 1.0}});
        EXPECT_NE(lines.line(3), nullptr);
        EXPECT_TRUE(lines.holdsTask(QStringLiteral("0900")));
        m_database.flushDeferredWrites();
    }
}

// A held line's values are the values held, each of its kind: numbers,
// integers and Nulls kept in place, texts in slots, a field held as a text
// again keeping its slot, texts past the slots in room of their own; the
// write stores each as held.
TEST_F(RecalcRunTest, HeldLineValuesAreThoseHeldWhateverTheirKindAndHowOftenAFieldIsHeld)
{
    using F = HeldLineWrites::Field;
    HeldLineWrites::Values values;
    EXPECT_TRUE(values[F::TotalCost].isNull());
    values.set(F::SupplyKind, db::Value(qint64(7)));
    values.set(F::TotalCost, 2.5);
    values.set(F::FreeField, QStringLiteral("ab"));
    values.set(F::TimeUnit, QStringLiteral("h"));
    values.set(F::Unit, QStringLiteral("m2"));
    values.set(F::FreeDouble2, QByteArray("raw"));
    values.set(F::FreeField, 3.0);
    values.set(F::FreeField, QStringLiteral("cd"));
    values.set(F::TimeUnit, db::Value());
    EXPECT_EQ(values[F::SupplyKind].kind(), db::Value::Kind::Integer);
    EXPECT_EQ(values[F::SupplyKind].toLongLong(), 7);
    EXPECT_EQ(values[F::TotalCost].kind(), db::Value::Kind::Double);
    EXPECT_EQ(values[F::TotalCost].toDouble(), 2.5);
    EXPECT_EQ(values[F::FreeField], db::Value(QStringLiteral("cd")));
    EXPECT_TRUE(values[F::TimeUnit].isNull());
    EXPECT_EQ(values[F::Unit], db::Value(QStringLiteral("m2")));
    EXPECT_EQ(values[F::FreeDouble2], db::Value(QByteArray("raw")));
    values.set(F::TimeUnit, QStringLiteral("j"));
    EXPECT_EQ(values[F::TimeUnit], db::Value(QStringLiteral("j")));
    EXPECT_EQ(values[F::Unit], db::Value(QStringLiteral("m2")));
    EXPECT_EQ(values[F::FreeDouble2], db::Value(QByteArray("raw")));

    addLine(kFoundations, 1, 1, 10, 0);
    qint64 row = 0;
    m_database.readRows(QStringLiteral("SELECT rowid FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"),
                        {code(kFoundations)}, [&row](const db::RowValues &read) { row = read.value(0).toLongLong(); });
    auto held = std::make_shared<HeldLinesOnly>();
    m_database.installDeferredWrites(held);
    held->lines.hold(m_database, code(kFoundations), row,
                     {{F::SupplyKind, qint64(3)}, {F::TotalCost, 4.5}, {F::TimeUnit, QStringLiteral("h")},
                      {F::FreeField, QStringLiteral("x")}, {F::Unit, QStringLiteral("u")}});
    held->lines.hold(m_database, code(kFoundations), row, {{F::TimeUnit, db::Value()}});
    m_database.flushDeferredWrites();
    m_database.readRows(QStringLiteral("SELECT SupplyKind, TotalCost, TimeUnit, FreeField, Unit FROM Minute WHERE rowid = ?"),
                        {row}, [](const db::RowValues &read) {
                            EXPECT_EQ(read.value(0), db::Value(qint64(3)));
                            EXPECT_EQ(read.value(1), db::Value(4.5));
                            EXPECT_TRUE(read.value(2).isNull());
                            EXPECT_EQ(read.value(3), db::Value(QStringLiteral("x")));
                            EXPECT_EQ(read.value(4), db::Value(QStringLiteral("u")));
                        });
}

// Eighty more tasks, and a line of no task, whose rows are of every shape a
// run over every task reads: lines 0, 1 and 2; line 0 alone; lines past the
// ordinary ones; a code spelt in another case than its task's. The 4th task
// is walked last, out of the order its rows are read in.
class RecalcManyTasksTest : public RecalcRunTest
{
protected:
    static QString leafCode(int n) { return QStringLiteral("01") + QString::number(n + 10) + QString(12, QLatin1Char('0')); }
    void addTasks()
    {
        for (int n = 0; n < 80; ++n)
            m_database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                              "WPRQuantity, WPRDataIsWrong, WPRPRDataFromMinute) VALUES (?, ?, 'T', 'u', 1, -1, 0)"),
                               {n == 7 ? QStringLiteral("01AB000000000000") : leafCode(n), n == 3 ? 200 : 5 + n});
    }
    // Every task's lines as the run finds them, its records stale.
    void prepare()
    {
        m_database.execute(QStringLiteral("DELETE * FROM Minute"));
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1, WPRPRDataFromMinute = 0"));
        const auto line = [this](const QString &task, int number, double quantity, double price, int kind) {
            m_database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Quantity, PricePerUnit, "
                                              "SupplyKind, TimePerUnit, TimeKind, FreeField, Unit) "
                                              "VALUES (?, ?, ?, ?, ?, 0.5, 1, '', ?)"),
                               {task, number, quantity, price, kind, number == 0 ? QStringLiteral("RECALC!") : QString()});
        };
        for (int n = 0; n < 80; ++n) {
            const QString task = n == 7 ? QStringLiteral("01ab000000000000") : leafCode(n);
            if (n != 60)
                line(task, 0, 0, 0, 0); // the 60th task is given its line 0 by the run
            if (n % 4 != 1)
                line(task, 1, n + 1, 2.5, 1);
            if (n % 4 == 2)
                line(task, 2, 3, n * 0.25, 0);
            if (n % 4 == 3)
                line(task, 10000, 9, 9, 0);
        }
        m_database.execute(QStringLiteral("INSERT INTO Minute (LineNumber, Quantity, PricePerUnit) VALUES (1, 5, 5)"));
        for (const char *task : {kFoundations, kWalls, kPainting})
            addLineZero(task, 0, QStringLiteral("RECALC!"));
        addLine(kFoundations, 1, 3, 1.005, 1);
        addLine(kPainting, 1, 4, 2.5, 1);
    }
    // The lines and the records' totals.
    std::string file()
    {
        const QStringList rows = rowTexts(QStringLiteral("SELECT * FROM Minute ORDER BY TaskIndex, LineNumber, rowid"))
                                 + rowTexts(QStringLiteral("SELECT WPRIndex, WPRDataIsWrong, WPRPRDataFromMinute, "
                                                           "WPRPVFromMinute, WPRTotalPVFromMinute FROM WordProc "
                                                           "ORDER BY WPRIndex"));
        return rows.join(QLatin1Char('\n')).toStdString();
    }
    // The run's line writes held for later.
    void holdLines()
    {
        m_held = std::make_shared<HeldLinesOnly>();
        m_database.installDeferredWrites(m_held);
        m_input.heldLines = &m_held->lines;
    }
    std::shared_ptr<HeldLinesOnly> m_held;
};

// A run over many tasks whose line writes wait reads every task's rows in one
// statement: it leaves the file, the records and the totals a run reading
// each task's rows leaves, whatever the rows (lines 0, 1 and 2; line 0 alone;
// lines past the ordinary ones; a code spelt in another case; lines of no
// task), also after a write of the line table in the middle of the walk (a
// task given its line 0), after which each task's rows are read again.
TEST_F(RecalcManyTasksTest, ARunReadingEveryTasksRowsAtOnceLeavesWhatReadingThemTaskByTaskLeaves)
{
    addTasks();
    m_input.workspace = &m_workspace;
    allTasks();
    prepare();
    runRecalculation(m_input, m_state);
    const std::string taskByTask = file();
    const double cost = m_state.MinuteTotalCost;

    holdLines();
    prepare();
    runRecalculation(m_input, m_state);
    EXPECT_GE(m_held->lines.size(), 100u);
    EXPECT_EQ(file(), taskByTask);
    EXPECT_EQ(m_state.MinuteTotalCost, cost);
    EXPECT_TRUE(m_prompts.calls().isEmpty()) << m_prompts.messageTexts().join('|').toStdString();
}

// The rows of every task read ahead of a run (on the window's idle moment
// after the opening) are what the run takes while the file's lines are as
// they were read; a line written since, through the run's connection or
// another, has the run read them again. Either way the run leaves what it
// leaves reading them itself.
TEST_F(RecalcManyTasksTest, RowsReadAheadOfARunServeItOnlyWhileTheLinesAreAsRead)
{
    addTasks();
    m_input.workspace = &m_workspace;
    allTasks();
    holdLines();
    m_input.expectedTasks = 85; // as the tree counts them
    const QString changed = QStringLiteral("UPDATE Minute SET Quantity = 7 WHERE TaskIndex = ? AND LineNumber = 1");
    const struct
    {
        const char *name;
        std::function<void()> change;
        quint64 reads; // of the rows, the read ahead with the run's own
    } cases[] = {
        {"nothing written", [] {}, 1},
        {"a line written through the run's connection", [&] { m_database.execute(changed, {leafCode(10)}); }, 2},
        {"a line written through another connection",
         [&] {
             db::Workspace other;
             other.openDatabase(m_path).execute(changed, {leafCode(20)});
         },
         2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_input.rowsAheadRoom = nullptr;
        prepare();
        c.change();
        runRecalculation(m_input, m_state);
        const std::string readByTheRun = file();

        const std::shared_ptr<RowsReadAhead> room = makeRowsReadAheadRoom();
        m_input.rowsAheadRoom = room;
        prepare();
        ASSERT_TRUE(readEveryTaskRowsAhead(m_input, m_state));
        c.change();
        runRecalculation(m_input, m_state);
        EXPECT_EQ(room->reads, c.reads);
        EXPECT_EQ(file(), readByTheRun);
        EXPECT_TRUE(m_prompts.calls().isEmpty()) << m_prompts.messageTexts().join('|').toStdString();
    }
}

// A run that reads every task's rows at once shows them to a reader along,
// in the columns it asks for and in its order (a column the run reads named
// in another case, columns the run does not read): every row a task's pass
// reads, line 0 included, not the lines past the ordinary ones nor those of
// no task; then tells it the line table's row write count.
TEST_F(RecalcRunTest, AReaderAlongIsShownTheRowsOfEveryTaskInItsOwnColumns)
{
    class Recorder final : public LinesReadAlong
    {
    public:
        QStringList columns() override
        {
            return {QStringLiteral("Supplier"), QStringLiteral("lineNumber"), QStringLiteral("TaskIndex"),
                    QStringLiteral("Familly")};
        }
        void begin() override
        {
            rows.clear();
            ended.reset();
        }
        void row(const db::RowValues &row) override
        {
            QStringList values;
            for (int k = 0; k < row.count(); ++k)
                values << row.value(k).toString();
            rows << values.join(QLatin1Char('|'));
        }
        void end(quint64 lineRowWrites) override { ended = lineRowWrites; }
        QStringList rows;
        std::optional<quint64> ended;
    };
    // Leaves of rows only: none is given its line 0 by the run.
    for (const char *task : {kFoundations, kWalls, kPainting})
        m_database.execute(QStringLiteral("DELETE * FROM WordProc WHERE WPRIndex = ?"), {code(task)});
    const auto leafCode = [](int n) { return QStringLiteral("01") + QString::number(n + 10) + QString(12, QLatin1Char('0')); };
    QStringList expected;
    for (int n = 0; n < 70; ++n) {
        const QString task = leafCode(n);
        m_database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                          "WPRQuantity, WPRDataIsWrong, WPRPRDataFromMinute) VALUES (?, ?, 'T', 'u', 1, -1, 0)"),
                           {task, 5 + n});
        const QString insert = QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Quantity, PricePerUnit, SupplyKind, "
                                              "FreeField, Supplier, Familly) VALUES (?, ?, 1, 2, 1, '', ?, 'F')");
        for (const int line : {0, 1, 10000})
            m_database.execute(insert, {task, line, QStringLiteral("S%1").arg(n)});
        for (const int line : {0, 1})
            expected << QStringLiteral("S%1|%2|%3|F").arg(n).arg(line).arg(task);
    }
    m_database.execute(QStringLiteral("INSERT INTO Minute (LineNumber, Quantity, Supplier) VALUES (1, 5, 'None')"));
    auto held = std::make_shared<HeldLinesOnly>();
    m_database.installDeferredWrites(held);
    m_input.workspace = &m_workspace;
    m_input.heldLines = &held->lines;
    auto recorder = std::make_shared<Recorder>();
    m_input.linesReadAlong = recorder;
    allTasks();
    runRecalculation(m_input, m_state);
    EXPECT_FALSE(held->lines.empty());
    EXPECT_EQ(recorder->rows, expected);
    ASSERT_TRUE(recorder->ended.has_value());
    EXPECT_EQ(*recorder->ended, m_database.tableRowWriteCount(QStringLiteral("Minute")))
        << "the run's writes of the lines wait";
}

TEST_F(RecalcRunTest, TheLastTaskWithoutLinesGetsItsFirstLinesWithItsBoundLabel)
{
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRLabel = ?, WPRThirdLines = ? WHERE WPRIndex = ?"),
                       {QStringLiteral("Peinture \"mate\""), QStringLiteral("Deux couches d'acrylique sur enduit"),
                        code(kPainting)});
    addLineZero(kWalls, 0);
    addLine(kWalls, 1, 1, 10, 0);
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRPRDataFromMinute = 7 WHERE WPRIndex = ?"),
                       {code(kFoundations)});
    allTasks();
    runRecalculation(m_input, m_state);
    EXPECT_EQ(lineField(kPainting, 0, "Description"),
              QStringLiteral("Peinture 'mate' - Deux couches d'acrylique sur"));
    EXPECT_EQ(lineField(kPainting, 1, "Description"), QString());
    // A task before another one's lines gets none, and no cost.
    EXPECT_EQ(lineField(kFoundations, 0, "Unit"), QStringLiteral("<no line>"));
    EXPECT_EQ(taskField(kFoundations, "WPRPRDataFromMinute"), QStringLiteral("0"));
}

TEST_F(RecalcRunTest, AGapInTheNumberingIsAskedAboutInAnAllTaskRun)
{
    addLineZero(kFoundations, 0, QStringLiteral("RECALC!"));
    addLine(kFoundations, 1, 1, 1, 0);
    addLine(kFoundations, 2, 1, 2, 0);
    addLine(kFoundations, 4, 1, 4, 0);
    allTasks();
    m_prompts.queueAnswer(MessageAnswer::Yes);
    runRecalculation(m_input, m_state);
    ASSERT_EQ(m_prompts.messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts.messageTexts().first().contains(QStringLiteral(" 0003 "))) << m_prompts.messageTexts().first().toStdString();
    EXPECT_EQ(lineField(kFoundations, 0, "TotalSupply"), QStringLiteral("7"));
    EXPECT_EQ(m_state.CalculMayGoOn, 0) << "an accepted gap stops a global calculation";
}

// Sets GlobalCancel at the n-th progress point, as the panel's button does.
class CancellingProgress : public RecalcProgress
{
public:
    CancellingProgress(RecalcState &state, int cancelAt) : m_state(state), m_cancelAt(cancelAt) {}
    void setTaskText(const QString &) override {}
    void setCounterText(const QString &) override {}
    void processEvents() override
    {
        if (++m_points == m_cancelAt)
            m_state.GlobalCancel = -1;
    }

private:
    RecalcState &m_state;
    int m_cancelAt;
    int m_points = 0;
};

TEST_F(RecalcRunTest, ACancelledRunLeavesEveryTaskEitherDoneOrMarked)
{
    for (const char *task : {kFoundations, kWalls, kPainting}) {
        addLineZero(task, 0, QStringLiteral("RECALC!"));
        for (int line = 1; line <= 3; ++line)
            addLine(task, line, 1, 10, 0);
    }
    allTasks();
    // The run's first point, then three lines of Foundations, then the first line of Walls.
    CancellingProgress progress(m_state, 5);
    m_input.progress = &progress;
    runRecalculation(m_input, m_state);

    EXPECT_EQ(lineField(kFoundations, 0, "Unit"), QString());
    EXPECT_EQ(taskField(kFoundations, "WPRDataIsWrong"), QStringLiteral("0"));
    EXPECT_EQ(taskField(kFoundations, "WPRPRDataFromMinute"), QStringLiteral("30"));
    EXPECT_EQ(lineField(kWalls, 0, "Unit"), QStringLiteral("RECALC!"));
    EXPECT_EQ(taskField(kWalls, "WPRDataIsWrong"), QStringLiteral("-1"));
    EXPECT_EQ(taskField(kWalls, "WPRPRDataFromMinute"), QStringLiteral("0"));
    EXPECT_EQ(lineField(kPainting, 1, "TotalSupply"), QStringLiteral("0")) << "the walk ended";
    EXPECT_EQ(m_state.CalculMayGoOn, 0);
    EXPECT_EQ(m_state.MinuteTotalCost, 0);

    // The next run takes up what the cancel left.
    m_input.progress = nullptr;
    runRecalculation(m_input, m_state);
    EXPECT_EQ(lineField(kWalls, 0, "Unit"), QString());
    EXPECT_EQ(taskField(kWalls, "WPRPRDataFromMinute"), QStringLiteral("30"));
    EXPECT_EQ(taskField(kPainting, "WPRPRDataFromMinute"), QStringLiteral("30"));
}

// The rows a run reads ahead go into room lent from one run to the next: a
// run after one cancelled midway, the lines written in between (tasks given
// more lines, tasks left with line 0 alone, other prices), leaves what a run
// reading each task's rows leaves.
TEST_F(RecalcRunTest, RowsReadAheadIntoRoomKeptFromACancelledRunAreThoseOfTheFileNow)
{
    const auto leafCode = [](int n) { return QStringLiteral("01") + QString::number(n + 10) + QString(12, QLatin1Char('0')); };
    for (int n = 0; n < 80; ++n)
        m_database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                          "WPRQuantity, WPRDataIsWrong, WPRPRDataFromMinute) VALUES (?, ?, 'T', 'u', 1, -1, 0)"),
                           {leafCode(n), 5 + n});
    const auto prepare = [&](bool later) {
        m_database.execute(QStringLiteral("DELETE * FROM Minute"));
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1, WPRPRDataFromMinute = 0"));
        for (int n = 0; n < 80; ++n) {
            const int lines = later ? n % 3 : 2;
            for (int number = 0; number <= lines; ++number)
                m_database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Quantity, PricePerUnit, "
                                                  "SupplyKind, TimePerUnit, TimeKind, FreeField, Unit) "
                                                  "VALUES (?, ?, ?, ?, ?, 0.5, 1, '', ?)"),
                                   {leafCode(n), number, number == 0 ? 0 : n + number, later ? 1.5 + number : 2.5,
                                    number % 2, number == 0 ? QStringLiteral("RECALC!") : QString()});
        }
    };
    const auto file = [this] {
        const QStringList rows = rowTexts(QStringLiteral("SELECT * FROM Minute ORDER BY TaskIndex, LineNumber, rowid"))
                                 + rowTexts(QStringLiteral("SELECT WPRIndex, WPRDataIsWrong, WPRPRDataFromMinute, "
                                                           "WPRPVFromMinute, WPRTotalPVFromMinute FROM WordProc "
                                                           "ORDER BY WPRIndex"));
        return rows.join(QLatin1Char('\n')).toStdString();
    };
    m_input.workspace = &m_workspace;
    allTasks();
    prepare(true);
    runRecalculation(m_input, m_state);
    const std::string taskByTask = file();
    const double cost = m_state.MinuteTotalCost;

    auto held = std::make_shared<HeldLinesOnly>();
    m_database.installDeferredWrites(held);
    m_input.heldLines = &held->lines;
    m_input.rowsAheadRoom = makeRowsReadAheadRoom();
    prepare(false);
    CancellingProgress progress(m_state, 60);
    m_input.progress = &progress;
    runRecalculation(m_input, m_state);
    ASSERT_EQ(m_state.GlobalCancel, -1);
    m_input.progress = nullptr;
    prepare(true);
    runRecalculation(m_input, m_state);
    EXPECT_EQ(file(), taskByTask);
    EXPECT_EQ(m_state.MinuteTotalCost, cost);
    EXPECT_TRUE(m_prompts.calls().isEmpty()) << m_prompts.messageTexts().join('|').toStdString();
}

TEST_F(RecalcRunTest, ACancelClickedAsThePanelFirstShowsStopsTheRun)
{
    for (const char *task : {kFoundations, kWalls}) {
        addLineZero(task, 0, QStringLiteral("RECALC!"));
        addLine(task, 1, 1, 10, 0);
    }
    allTasks();
    m_state.CalculMayGoOn = -1;
    CancellingProgress progress(m_state, 1);
    m_input.progress = &progress;
    const RecalcRunResult result = runRecalculation(m_input, m_state);
    EXPECT_FALSE(result.anyLineComputed);
    EXPECT_EQ(m_state.GlobalCancel, -1);
    EXPECT_EQ(m_state.CalculMayGoOn, 0);
    EXPECT_EQ(lineField(kFoundations, 1, "TotalSupply"), QStringLiteral("0")) << "no task was passed";
    EXPECT_EQ(lineField(kFoundations, 0, "Unit"), QStringLiteral("RECALC!"));
}

// A write of a task's totals that the estimate refuses (a full disk, a file
// gone read-only) stops the run: no totals are handed on as if computed, the
// task stays stale, and the caller learns that the prices are not to be trusted.
TEST_F(RecalcRunTest, ARefusedWriteOfTheTaskTotalsStopsTheRun)
{
    struct Case
    {
        const char *refused; // the trigger that refuses the write
        bool allTasks;
        const char *recordStale; // WPRDataIsWrong of the task afterwards
    };
    const Case cases[] = {
        {"BEFORE UPDATE ON WordProc", false, "0"},
        {"BEFORE UPDATE ON WordProc", true, "0"},
        {"BEFORE UPDATE ON Minute WHEN NEW.LineNumber = 0", false, "-1"},
        {"BEFORE UPDATE ON Minute WHEN NEW.LineNumber = 0", true, "-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.refused) + (c.allTasks ? " all tasks" : " one task"));
        m_database.execute(QStringLiteral("DELETE * FROM Minute"));
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0, WPRPRDataFromMinute = 0"));
        for (const char *task : {kFoundations, kWalls}) {
            addLineZero(task, 0, QStringLiteral("RECALC!"));
            addLine(task, 1, 2, 10, 0);
        }
        m_state.DialogSubMode = c.allTasks ? QStringLiteral("CALCALLTASKS") : QString();
        // What an earlier complete run left.
        m_state.CalculMayGoOn = -1;
        m_state.MinuteTotalCost = 99;
        m_prompts.clear();
        m_database.execute(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                               .arg(QLatin1String(c.refused)));
        const RecalcRunResult result = runRecalculation(m_input, m_state);
        m_database.execute(QStringLiteral("DROP TRIGGER refuse"));

        EXPECT_TRUE(result.failed);
        EXPECT_EQ(m_prompts.messageTexts().size(), 1) << m_prompts.messageTexts().join('|').toStdString();
        EXPECT_EQ(m_state.GlobalCancel, -1);
        EXPECT_EQ(m_state.CalculMayGoOn, 0);
        EXPECT_EQ(m_state.MinuteTotalCost, 0);
        EXPECT_EQ(taskField(kFoundations, "WPRDataIsWrong"), QString::fromLatin1(c.recordStale));
        if (c.allTasks) {
            EXPECT_EQ(lineField(kWalls, 1, "TotalSupply"), QStringLiteral("0")) << "the run stopped";
        }
    }
}

TEST_F(RecalcRunTest, ATaskCodeOfTheWrongLengthEndsTheRun)
{
    m_state.ExchangeText = QStringLiteral("0101");
    const RecalcRunResult result = runRecalculation(m_input, m_state);
    EXPECT_TRUE(result.badTaskCode);
    ASSERT_EQ(m_prompts.messageTexts().size(), 1);
    EXPECT_EQ(m_prompts.messageTexts().first(), QStringLiteral("The passed task shoud be 16 char length !"));
}

TEST_F(RecalcRunTest, AOneTaskRunReportsAMissingFirstLineAndCancels)
{
    addLine(kFoundations, 2, 1, 1, 0);
    runRecalculation(m_input, m_state);
    ASSERT_EQ(m_prompts.messageTexts().size(), 1);
    EXPECT_EQ(m_state.GlobalCancel, -1);
    EXPECT_EQ(lineField(kFoundations, 0, "Unit"), QStringLiteral("RECALC!"));
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// A sheet returning its four values: a price of 12.5, a discount of 10 %,
// a time of 0.5 and the quantity EPAISSEUR × 10 × 2.
QByteArray feedingSheet()
{
    sheet::Workbook book;
    writeReturnCells(book, true, true);
    book.setNumber(1, 2, 1, 12.5);
    book.setNumber(1, 2, 2, 0.1);
    book.setNumber(1, 2, 3, 0.5);
    book.defineName(QStringLiteral("EPAISSEUR"), QStringLiteral("1"));
    book.setFormula(1, 2, 4, QStringLiteral("EPAISSEUR*10*2"));
    return book.toBytes();
}

// Line 0's mark of the task's calculation sheets (FreeDouble2): a task
// marked for them (0) whose pass met no sheet is up to date (-1), written with
// line 0's totals or alone; any other mark stays.
TEST_F(RecalcRunTest, AnAllTaskRunMarksTheSheetsOfATaskMarkedForThemUpToDate)
{
    const struct
    {
        const char *task;
        const char *markBefore; // SQL value
        const char *markAfter;
    } cases[] = {{kFoundations, "0", "-1"}, {kWalls, "NULL", "<null>"}, {kPainting, "5", "5"}};
    for (const auto &c : cases) {
        addLineZero(c.task, 0, QStringLiteral("RECALC!"));
        addLine(c.task, 1, 1, 10, 0);
        m_database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = %1 WHERE TaskIndex = ? AND LineNumber = 0")
                               .arg(QLatin1String(c.markBefore)),
                           {code(c.task)});
    }
    allTasks();
    m_input.rules.CalcReallyEverything = true;
    runRecalculation(m_input, m_state);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.task);
        EXPECT_EQ(lineField(c.task, 0, "TotalCost"), QStringLiteral("10")) << "line 0's totals written";
        EXPECT_EQ(lineField(c.task, 0, "FreeDouble2"), QString::fromLatin1(c.markAfter));
    }

    // Marked again, its totals already stored: the mark alone is written.
    m_database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 0 WHERE TaskIndex = ? AND LineNumber = 0"),
                       {code(kFoundations)});
    runRecalculation(m_input, m_state);
    EXPECT_EQ(lineField(kFoundations, 0, "FreeDouble2"), QStringLiteral("-1"));
    EXPECT_EQ(lineField(kFoundations, 0, "TotalCost"), QStringLiteral("10"));
}

class LineSheetRunTest : public RecalcRunTest
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests(); // the labels of the return cells
        RecalcRunTest::SetUp();
    }
    void addSheetLine(int number, const db::Value &field)
    {
        m_database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Quantity, PricePerUnit, SupplyKind, "
                                          "FreeField, DataTextString) VALUES (?, ?, 1, 1, 0, ?, ?)"),
                           {code(kFoundations), number, QStringLiteral("        V "), field});
    }
    db::Value storedField(int number)
    {
        db::Value value;
        m_database.readRows(QStringLiteral("SELECT DataTextString FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                            {code(kFoundations), number}, [&value](const db::RowValues &row) { value = row.value(0); });
        return value;
    }
};

} // namespace

TEST_F(LineSheetRunTest, ASheetFeedsItsLineWithTheEstimatesVariablesUntilItIsUpToDate)
{
    const std::optional<StoredAttachments> stored = storeLineAttachments({feedingSheet(), {}}, QString(), true);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->freeField.at(kAttachmentMark), QLatin1Char('V'));
    addLineZero(kFoundations, 0, QStringLiteral("RECALC!"));
    addSheetLine(1, stored->field);
    m_input.variables = {{QStringLiteral("EPAISSEUR"), QStringLiteral("0,2")}};
    runRecalculation(m_input, m_state);
    EXPECT_TRUE(m_prompts.calls().isEmpty()) << m_prompts.messageTexts().join('|').toStdString();
    const struct { const char *field, *value; } expected[] = {
        {"Quantity", "4"}, {"PricePerUnit", "12.5"}, {"PriceOff", "10"}, {"TimePerUnit", "0.5"},
        {"FreeField", "        V1"}, {"TotalSupply", "45"}};
    for (const auto &e : expected)
        EXPECT_EQ(lineField(kFoundations, 1, e.field), QString::fromLatin1(e.value)) << e.field;
    EXPECT_EQ(lineField(kFoundations, 0, "FreeDouble2"), QStringLiteral("-1")) << "the task's sheets are up to date";
    EXPECT_EQ(storedField(1).toByteArray(), stored->field.toByteArray()) << "the stored sheet is kept byte for byte";
    const std::optional<LineAttachments> back = readLineAttachments(storedField(1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sheet, feedingSheet());

    // A new thickness: nothing until the sheets are marked for a new calculation.
    m_input.variables = {{QStringLiteral("EPAISSEUR"), QStringLiteral("0,25")}};
    runRecalculation(m_input, m_state);
    EXPECT_EQ(lineField(kFoundations, 1, "Quantity"), QStringLiteral("4"));
    MarkWorkbooksToBeCalculated(m_database, code(kFoundations));
    runRecalculation(m_input, m_state);
    EXPECT_EQ(lineField(kFoundations, 1, "Quantity"), QStringLiteral("5"));
}

// In an all-task run of mode 0, a task up to date is passed again only when
// line 0 marks its sheets for a new calculation.
TEST_F(LineSheetRunTest, AnAllTaskRunRecomputesTheSheetsOfAnUpToDateTaskOnlyWhenLineZeroMarksThem)
{
    const std::optional<StoredAttachments> stored = storeLineAttachments({feedingSheet(), {}}, QString(), true);
    ASSERT_TRUE(stored);
    addLineZero(kFoundations, 0, QStringLiteral("RECALC!"));
    addSheetLine(1, stored->field);
    m_input.variables = {{QStringLiteral("EPAISSEUR"), QStringLiteral("0,2")}};
    allTasks();
    runRecalculation(m_input, m_state);
    ASSERT_EQ(lineField(kFoundations, 1, "Quantity"), QStringLiteral("4"));
    ASSERT_EQ(taskField(kFoundations, "WPRDataIsWrong"), QStringLiteral("0"));

    m_input.variables = {{QStringLiteral("EPAISSEUR"), QStringLiteral("0,25")}};
    runRecalculation(m_input, m_state);
    EXPECT_EQ(lineField(kFoundations, 1, "Quantity"), QStringLiteral("4")) << "up to date, sheets not marked";
    MarkWorkbooksToBeCalculated(m_database, code(kFoundations));
    runRecalculation(m_input, m_state);
    EXPECT_EQ(lineField(kFoundations, 1, "Quantity"), QStringLiteral("5"));
    EXPECT_EQ(lineField(kFoundations, 0, "FreeDouble2"), QStringLiteral("-1"));
}

TEST_F(LineSheetRunTest, AnUnreadableSheetLeavesItsLineAndItsBytesWithOneWarning)
{
    const QByteArray damaged("PK\x03\x04 this is no longer a readable zip archive");
    addLineZero(kFoundations, 0, QStringLiteral("RECALC!"));
    addSheetLine(1, damaged);
    addSheetLine(2, damaged);
    runRecalculation(m_input, m_state);
    EXPECT_EQ(m_prompts.calls().size(), 1) << m_prompts.messageTexts().join('|').toStdString();
    for (int line : {1, 2}) {
        EXPECT_EQ(lineField(kFoundations, line, "Quantity"), QStringLiteral("1"));
        EXPECT_EQ(lineField(kFoundations, line, "FreeField"), QStringLiteral("        V "));
        EXPECT_EQ(storedField(line).toByteArray(), damaged);
        EXPECT_EQ(lineField(kFoundations, line, "TotalSupply"), QStringLiteral("1")) << "computed without its sheet";
    }
    EXPECT_NE(lineField(kFoundations, 0, "FreeDouble2"), QStringLiteral("-1"));
}

} // namespace kz
