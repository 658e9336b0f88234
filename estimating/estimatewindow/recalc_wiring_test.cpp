// The recalculation and the minute as the estimate window runs them: the
// calculation tool of the command bar, the markers each entry point sets and
// clears, and the minute's undo.

#include "poste.h"

#include "estimate_window_test_support.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/minute/kind_record_writers.h"
#include "estimating/minute/line_edit.h"
#include "estimating/minute/line_recompute.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_state.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/recalc_tool_commands.h"
#include "estimating/recalc/recalcul_panel.h"
#include "estimating/taskcommands/tree_commands.h"
#include "common/number_text.h"
#include "platform/sheet/workbook.h"

#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Sixteen characters make a full task code; OpenQuotation refuses a shorter one such as "0101".
const QString kFoundations = QStringLiteral("0101010000000000");

// Opens a real estimate window on a small file whose Foundations task has a known cost, and lets
// the tests compare three places that must agree: the database records, the minute's state in
// memory and the tree sheet.
class RecalcWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = m_bed.makeEstimate(QStringLiteral("Recalc.DEV"), kSmallTree);
        {
            // Foundations: 2 x 30 of supplies and 2 h at 40 an hour: 140.
            db::Workspace workspace;
            // The workspace and the database belong to the inner block, so they are released
            // before the window opens the same file.
            db::Database database = workspace.openDatabase(path);
            // The value and its copy in the basis currency are both 40, and a unit is one hour, so
            // no conversion enters the expected costs.
            database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesUnit = 'h', UnitPerHour = 1, "
                                            "HoursRatesValue = 40, HoursRatesInBasisDouble = 40 "
                                            "WHERE LineNumberHoursRates = 1"));
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Unit, FreeField) "
                                            "VALUES (?, 0, 'RECALC!', '')"),
                             {kFoundations});
            // Supplies only: 2 x 30 = 60.
            addLine(database, 1, 2, 30, 0, 0);
            addLine(database, 2, 1, 0, 2, 1);
        }
        m_window = m_bed.openWindow(path);
        ASSERT_FALSE(m_window->loadingFailed());
    }
    void TearDown() override
    {
        // The slot is freed while the window still exists. m_window is a QPointer, so the delete
        // that follows does nothing if the window was never opened or is already destroyed.
        FreeEstimateWindowSlot(0);
        delete m_window;
    }

    static void addLine(db::Database &database, int number, double quantity, double price, double unitTime,
                        int timeKind)
    {
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Quantity, PricePerUnit, "
                                        "TimePerUnit, TimeKind, FreeField) VALUES (?, ?, ?, ?, ?, ?, '')"),
                         {kFoundations, number, quantity, price, unitTime, timeKind});
    }
    EstimateContext &estimate() { return m_window->estimate(); }
    QString value(const QString &sql, const db::Params &params = {})
    {
        db::Recordset r = estimate().WPRObject().openRecordset(sql, params, db::RecordsetType::Snapshot);
        if (r.eof())
            return QStringLiteral("<none>");
        return r.value(0).isNumber() ? NumberTextNoTrailingZeros(r.value(0).toDouble()) : r.value(0).toString();
    }
    QString lineZero(const char *field)
    {
        return value(QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber = 0")
                         .arg(QLatin1String(field)),
                     {kFoundations});
    }
    QString foundations(const char *field)
    {
        return value(QStringLiteral("SELECT %1 FROM WordProc WHERE WPRIndex = ?").arg(QLatin1String(field)),
                     {kFoundations});
    }
    // Flags are stored as -1 for true, hence the comparison with 0 rather than with 1.
    int staleTasks() { return value(QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRDataIsWrong <> 0")).toInt(); }
    QString runningCost() { return NumberTextNoTrailingZeros(minuteState(estimate()).PRtotal); }

    EstimateWindowTestBed m_bed;
    QPointer<Poste> m_window;
};

TEST_F(RecalcWindowTest, TheSellingPriceToolRecalculatesEveryTaskAndRollsUp)
{
    registerRecalcToolCommands(&activeEstimateContext);
    const CommandRegistry::Action *tool = commandRegistry().find(QStringLiteral("ID_SommePR"));
    ASSERT_TRUE(tool);
    sheet::Workbook &book = estimate().quotation();
    // Rows count from kFirstTaskRow, the total line: the chapter is one row below it and
    // Foundations two.
    const int foundationsRow = 2 + kFirstTaskRow, chapterRow = 1 + kFirstTaskRow;

    (*tool)();

    // The "RECALC!" mark has been cleared; a null QString compares equal to an empty text.
    EXPECT_EQ(lineZero("Unit"), QString());
    EXPECT_EQ(lineZero("TotalCost"), QStringLiteral("140"));
    EXPECT_EQ(foundations("WPRPRDataFromMinute"), QStringLiteral("140"));
    EXPECT_EQ(staleTasks(), 0);
    // What the user sees: the tree sheet rolled up from the new minute cost.
    EXPECT_EQ(book.number(kTreeSheet, foundationsRow, TreeColumn::UnitPrice), 140);
    // The unit price of 140 times the task's quantity of 2.
    EXPECT_EQ(book.number(kTreeSheet, foundationsRow, TreeColumn::TotalPrice), 280) << "2 m3";
    EXPECT_EQ(book.number(kTreeSheet, chapterRow, TreeColumn::TotalPrice), 280) << "Murs has no minute any more";
    // The marker of the running calculation must be back at 0, or later work would still appear to
    // belong to this run.
    EXPECT_EQ(recalcState(estimate()).FromCalculPR, 0);
    EXPECT_TRUE(m_bed.prompts().messageTexts().isEmpty()) << m_bed.prompts().messageTexts().join('|').toStdString();
}

TEST_F(RecalcWindowTest, TheRemovalOfForcedMinutePricesMarksEveryTask)
{
    // The loading rebuilt the window, which marked every task: the user calculates first.
    EstimateWindowTestBed::calculate(estimate());
    sheet::Workbook &book = estimate().quotation();
    const int foundationsRow = 2 + kFirstTaskRow, paintRow = 4 + kFirstTaskRow, chapterRow = 1 + kFirstTaskRow;
    // Makes the paint task one priced by its total, so that the two kinds of leaf can be told
    // apart below: Foundations loses its unit price, paint its total.
    book.setNumber(kTreeSheet, paintRow, TreeColumn::ByTotal, -1);
    recalcState(estimate()).SharedFlagForcedMinute = -1;
    // The command asks for confirmation while it runs, so the answer has to be waiting before the
    // click.
    m_bed.prompts().queueAnswer(MessageAnswer::Yes);
    MnuSubEditItem_Click(estimate(), 1);
    EXPECT_EQ(recalcState(estimate()).SharedFlagForcedMinute, 0);
    // The leaves' price cells show "#N/A": the total of a task priced by its
    // total, else the unit price; parents follow through their formulas.
    EXPECT_EQ(book.formula(kTreeSheet, foundationsRow, TreeColumn::UnitPrice).toUpper(), QStringLiteral("NA()"));
    EXPECT_EQ(book.formula(kTreeSheet, paintRow, TreeColumn::TotalPrice).toUpper(), QStringLiteral("NA()"));
    EXPECT_NE(book.formula(kTreeSheet, paintRow, TreeColumn::UnitPrice).toUpper(), QStringLiteral("NA()"));
    EXPECT_NE(book.formula(kTreeSheet, chapterRow, TreeColumn::UnitPrice).toUpper(), QStringLiteral("NA()"));
    // The "#N/A" of the leaves reaches the total line only through the parents' formulas, which
    // must be evaluated before its text is read.
    book.recalc();
    EXPECT_EQ(book.text(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice), QStringLiteral("#N/A"));
    // Once the total line shows "#N/A" the sheet is left as it is.
    book.setNumber(kTreeSheet, foundationsRow, TreeColumn::UnitPrice, 7);
    // The second run meets a total line already at "#N/A". The 7 typed into Foundations is a
    // witness: it would be replaced by NA() if the cells were written again.
    m_bed.prompts().queueAnswer(MessageAnswer::Yes);
    MnuSubEditItem_Click(estimate(), 1);
    EXPECT_EQ(book.number(kTreeSheet, foundationsRow, TreeColumn::UnitPrice), 7);
    EXPECT_EQ(lineZero("Unit"), QStringLiteral("RECALC!"));
    // Each task of the tree is marked, including those without a minute, so the count equals the
    // size of the tree.
    EXPECT_EQ(staleTasks(), int(kSmallTree.size()));
    EXPECT_EQ(estimate().window().GlobalPVIsWrong, -1);
    EXPECT_EQ(estimate().quotation().number(kTreeSheet, 1, 13), -1) << "the mirror cell M1";
    EXPECT_EQ(estimate().window().RedispatchPV, -1);
}

// Closing the minute of a task of a link group shows its new unit price on
// every task of the group and writes it into their records.
TEST_F(RecalcWindowTest, ClosingAMinuteOfALinkGroupSharesItsPrice)
{
    const QString walls = QStringLiteral("0101020000000000");
    db::Database &database = estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = ?, WPRBordText02 = 'LINKED', "
                                    "WPRBordValue01 = 3 WHERE WPRIndex IN (?, ?)"),
                     {kFoundations, kFoundations, walls});
    sheet::Workbook &book = estimate().quotation();
    const int foundationsRow = 2 + kFirstTaskRow, wallsRow = 3 + kFirstTaskRow, paintRow = 4 + kFirstTaskRow;
    // Only the walls row gets its group number in the sheet. Foundations has it in its record
    // alone, so finding 3 in its cell after the closing proves that the row was read again.
    book.setNumber(kTreeSheet, wallsRow, TreeColumn::LinkGroup, 3);

    ASSERT_TRUE(OpenQuotation(estimate(), kFoundations, false));
    MinuteRecalcTask(estimate(), false, false);
    CloseTheTask(estimate(), true, false);

    EXPECT_EQ(book.number(kTreeSheet, foundationsRow, TreeColumn::LinkGroup), 3) << "the row is redrawn from its record";
    EXPECT_EQ(book.number(kTreeSheet, foundationsRow, TreeColumn::UnitPrice), 140);
    EXPECT_EQ(book.number(kTreeSheet, wallsRow, TreeColumn::UnitPrice), 140);
    // Paint is outside the group and must not take the shared price.
    EXPECT_NE(book.number(kTreeSheet, paintRow, TreeColumn::UnitPrice), 140);
    EXPECT_EQ(value(QStringLiteral("SELECT WPRPricePerUnit FROM WordProc WHERE WPRIndex = ?"), {walls}),
              QStringLiteral("140"));
    // The summary still describes the task just closed, although it is no longer the open one.
    const MinuteSummary summary = GetSummDataForWPR(estimate());
    EXPECT_EQ(summary.DataStringTask, kFoundations);
    EXPECT_EQ(NumberTextNoTrailingZeros(summary.PRTotalForWpr), QStringLiteral("140"));
    EXPECT_FALSE(summary.DataAreNotValid);
}

TEST_F(RecalcWindowTest, OpeningRecalculatingAndClosingAMinuteKeepItsMarks)
{
    // Opening a minute marked "RECALC!" keeps its totals flagged, without recalculating.
    ASSERT_TRUE(OpenQuotation(estimate(), kFoundations, false));
    EXPECT_EQ(minuteState(estimate()).MinuteInErrorCalc, -1);
    EXPECT_EQ(lineZero("Familly"), QStringLiteral("-"));
    EXPECT_EQ(lineZero("Unit"), QStringLiteral("RECALC!"));

    MinuteRecalcTask(estimate(), false, false);
    EXPECT_EQ(minuteState(estimate()).MinuteInErrorCalc, 0);
    EXPECT_EQ(runningCost(), QStringLiteral("140"));
    EXPECT_EQ(lineZero("Unit"), QString());
    EXPECT_EQ(estimate().window().GlobalPVIsWrong, -1) << "a computed line puts selling prices out of date";

    CloseTheTask(estimate(), true, false);
    EXPECT_EQ(lineZero("Familly"), QStringLiteral("+"));
    EXPECT_EQ(foundations("WPRPRDataFromMinute"), QStringLiteral("140"));
    EXPECT_EQ(foundations("WPRDataIsWrong"), QStringLiteral("0"));
    EXPECT_TRUE(estimate().document().TaskCurrentlyOpen.isEmpty());

    // A minute left open by an ended program is recalculated when opened.
    estimate().WPRObject().execute(
        QStringLiteral("UPDATE Minute SET Familly = '-', TotalCost = 0 WHERE TaskIndex = ? AND LineNumber = 0"),
        {kFoundations});
    ASSERT_TRUE(OpenQuotation(estimate(), kFoundations, false));
    EXPECT_EQ(minuteState(estimate()).MinuteInErrorCalc, 0);
    EXPECT_EQ(lineZero("TotalCost"), QStringLiteral("140"));

    // Untrusted totals are marked when the minute closes.
    minuteState(estimate()).MinuteInErrorCalc = -1;
    // With false as first argument the totals and marks are written but the task stays open, which
    // is why TaskCurrentlyOpen still holds its code at the end.
    CloseTheTask(estimate(), false, true);
    EXPECT_EQ(lineZero("Unit"), QStringLiteral("RECALC!"));
    EXPECT_EQ(foundations("WPRDataIsWrong"), QStringLiteral("-1"));
    EXPECT_EQ(estimate().document().TaskCurrentlyOpen, kFoundations);
}

// A refused code must leave no task half open: one message, an empty TaskCurrentlyOpen, and the
// following opening succeeds.
TEST_F(RecalcWindowTest, ACodeOfTheWrongLengthFailsTheOpeningOnly)
{
    EXPECT_FALSE(OpenQuotation(estimate(), QStringLiteral("0101"), false));
    ASSERT_EQ(m_bed.prompts().messageTexts().size(), 1);
    EXPECT_TRUE(estimate().document().TaskCurrentlyOpen.isEmpty());
    EXPECT_TRUE(OpenQuotation(estimate(), kFoundations, false)) << "the next opening works";
}

// Starts from a calculated minute of 140 that is still open in view M, together with a separate
// copy buffer, so that undo can be checked on what it restores and on what it must leave alone.
class MinuteUndoTest : public RecalcWindowTest
{
protected:
    void SetUp() override
    {
        RecalcWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Undo points open a transaction only in the minute view; in another view
        // CommitAndBeginTrans merely commits.
        estimate().window().TheWhereAmI = View::M;
        ASSERT_TRUE(OpenQuotation(estimate(), kFoundations, false));
        MinuteRecalcTask(estimate(), true, false);
        // Writes the totals back without closing the task, so the record already says 140 before
        // the first undo point.
        CloseTheTask(estimate(), false, false);
        ASSERT_EQ(runningCost(), QStringLiteral("140"));
        m_buffer = DataPath + QStringLiteral("GLBUFFER.TMP");
        CreateBufferDatabase(m_buffer);
    }
    // A copy into the buffer database, as the copy command makes one.
    void copyIntoBuffer()
    {
        // The buffer has its own workspace, so these inserts stay outside the estimate's
        // transaction.
        db::Workspace workspace;
        workspace.openDatabase(m_buffer).execute(
            QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) VALUES ('Z-COPY-BUFFER-ZZ', ?, 'copie')"),
            {copiesInBuffer() + 1});
    }
    int copiesInBuffer()
    {
        db::Workspace workspace;
        db::Recordset r = workspace.openDatabase(m_buffer).openRecordset(
            QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = 'Z-COPY-BUFFER-ZZ'"));
        return r.value(0).toInt();
    }
    // A command of the minute: its undo point, its change, the recalculation
    // of the open task and the totals written back.
    void command(const QString &sql)
    {
        CommitAndBeginTrans(estimate(), false, QStringLiteral("commande"));
        estimate().WPRObject().execute(sql, {kFoundations});
        copyIntoBuffer();
        MinuteRecalcTask(estimate(), true, false);
        CloseTheTask(estimate(), false, false);
    }

    QString m_buffer;
};

TEST_F(MinuteUndoTest, UndoAfterALineChangeRestoresLinesRecordAndTotals)
{
    // 2 x 80 of supplies plus the 80 of hours: 240.
    command(QStringLiteral("UPDATE Minute SET PricePerUnit = 80 WHERE TaskIndex = ? AND LineNumber = 1"));
    ASSERT_EQ(runningCost(), QStringLiteral("240"));
    ASSERT_EQ(foundations("WPRPRDataFromMinute"), QStringLiteral("240"));
    EXPECT_TRUE(minuteState(estimate()).undoToolEnabled);
    // The caption joins the text of message 143, shown here as its number in angle brackets, to
    // the label given to the undo point.
    EXPECT_EQ(minuteState(estimate()).undoToolCaption, QStringLiteral("<143> commande"));

    RollBackTheTrans(estimate());
    EXPECT_EQ(value(QStringLiteral("SELECT PricePerUnit FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"),
                    {kFoundations}),
              QStringLiteral("30"));
    EXPECT_EQ(lineZero("TotalCost"), QStringLiteral("140"));
    EXPECT_EQ(foundations("WPRPRDataFromMinute"), QStringLiteral("140"));
    // Rolling back the database does not touch memory by itself, so the running total is checked
    // apart from the stored one.
    EXPECT_EQ(runningCost(), QStringLiteral("140"));
    EXPECT_EQ(minuteState(estimate()).MinuteInErrorCalc, 0);
    EXPECT_FALSE(minuteState(estimate()).undoToolEnabled);
    EXPECT_EQ(copiesInBuffer(), 1) << "the copy buffer is never rolled back";
    // The undo leaves no transaction open; the next command starts its own.
    EXPECT_EQ(estimate().MyWorkspace().transactionLevel(), 0);

    // One level only: a second undo changes nothing.
    RollBackTheTrans(estimate());
    EXPECT_EQ(runningCost(), QStringLiteral("140"));
}

TEST_F(MinuteUndoTest, UndoAfterALineInsertionRemovesTheLine)
{
    // A third line of 1 x 15 on top of 140 gives 155.
    command(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Quantity, PricePerUnit, FreeField) "
                           "VALUES (?, 3, 1, 15, '')"));
    ASSERT_EQ(runningCost(), QStringLiteral("155"));
    RollBackTheTrans(estimate());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ?"), {kFoundations}),
              QStringLiteral("3"));
    EXPECT_EQ(lineZero("TotalCost"), QStringLiteral("140"));
    EXPECT_EQ(foundations("WPRPRDataFromMinute"), QStringLiteral("140"));
    EXPECT_EQ(runningCost(), QStringLiteral("140"));
    EXPECT_EQ(copiesInBuffer(), 1);
}

// Costs go from 140 to 2 x 80 + 80 = 240, then to 3 x 80 + 80 = 320. The second undo point commits
// the first command, so the undo returns to 240 and not to 140.
TEST_F(MinuteUndoTest, TwoCommandsInARowUndoOnlyTheSecond)
{
    command(QStringLiteral("UPDATE Minute SET PricePerUnit = 80 WHERE TaskIndex = ? AND LineNumber = 1"));
    command(QStringLiteral("UPDATE Minute SET Quantity = 3 WHERE TaskIndex = ? AND LineNumber = 1"));
    ASSERT_EQ(runningCost(), QStringLiteral("320"));
    RollBackTheTrans(estimate());
    EXPECT_EQ(runningCost(), QStringLiteral("240"));
    EXPECT_EQ(copiesInBuffer(), 2);

    // Outside the minute view an undo point only commits.
    estimate().window().TheWhereAmI = View::A;
    CommitAndBeginTrans(estimate(), false, QStringLiteral("commande"));
    EXPECT_EQ(minuteState(estimate()).MinuteTransOpen, 0);
    EXPECT_EQ(estimate().MyWorkspace().transactionLevel(), 0);
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// A rate lives both in its record and in the copy the calculation reads, so a writer that updated
// only one of them would price lines with a stale rate.
TEST_F(RecalcWindowTest, TheRateWritersKeepRecordsAndCopiesEqual)
{
    EstimateContext &e = estimate();
    e.window().MasterMoney = QStringLiteral("eur");
    QString usd = QStringLiteral(" usd ");
    // The name is trimmed in the caller's variable, while the record receives it in capitals.
    ASSERT_TRUE(UpdateCurrencyRecord(e, 2, usd, 1.5));
    EXPECT_EQ(usd, QStringLiteral("usd"));
    EXPECT_EQ(value(QStringLiteral("SELECT MoneyDescription FROM CurrencyTable WHERE LineNumberDouble = 2")),
              QStringLiteral("USD"));
    // The inverse of the rate is stored beside it: 1 / 1.5, kept to thirteen decimals.
    EXPECT_EQ(value(QStringLiteral("SELECT KBasisVersusMoney FROM CurrencyTable WHERE LineNumberDouble = 2")),
              QStringLiteral("0.6666666666667"));

    // The rate per hour in the basis currency is the rate divided by the hours in a unit, times
    // the currency's rate: 240 / 8 x 1.5 = 45. Zero hours give 0 instead of a division by zero,
    // and an empty currency means the basis one. The code in brackets before a description is not
    // stored.
    const struct { const char *name, *description, *currency; double rate, perUnit; bool done; const char *inBasis, *stored; } cases[] = {
        {"a day of 8 hours in dollars", "[03] Electricien", "USD", 240, 8, true, "45", "Electricien"},
        {"no hours in a unit", "Macon", "usd", 240, 0, true, "0", "Macon"},
        {"the basis currency", "Peintre", "", 30, 1, true, "30", "Peintre"},
        {"a code of two letters", "Plombier", "US", 30, 1, false, "", ""},
        {"an unknown code", "Plombier", "GBP", 30, 1, false, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        double inBasis = -1;
        EXPECT_EQ(UpdateHoursRateRecord(e, 3, QString::fromUtf8(c.description), QString::fromLatin1(c.currency),
                                        c.rate, c.perUnit, QStringLiteral("j"), inBasis),
                  c.done);
        // For a refused currency only the false result is checked here, and the message count
        // after the loop.
        if (!c.done)
            continue;
        EXPECT_EQ(NumberTextNoTrailingZeros(inBasis), QLatin1String(c.inBasis));
        EXPECT_EQ(value(QStringLiteral("SELECT HoursRatesInBasisDouble FROM HoursRates WHERE LineNumberHoursRates = 3")),
                  QLatin1String(c.inBasis));
        EXPECT_EQ(value(QStringLiteral("SELECT HoursRatesDescription FROM HoursRates WHERE LineNumberHoursRates = 3")),
                  QLatin1String(c.stored));
        // The copy in memory is indexed by the line number of the rate, 3 in these cases.
        EXPECT_EQ(NumberTextNoTrailingZeros(estimateRates(e).HoursRateInBasis[3]),
                  QLatin1String(c.inBasis));
    }
    EXPECT_EQ(m_bed.prompts().messageTexts().size(), 2) << "the two refusals";
    // Changing a rate can alter the cost of lines in many tasks, so the writers ask for a full
    // recalculation.
    EXPECT_EQ(e.document().CalcReallyEverything, -1);

    QString none = QStringLiteral("chf");
    // A rate of 0 has no inverse; 0 is stored in its place and the call still succeeds.
    EXPECT_TRUE(UpdateCurrencyRecord(e, 4, none, 0));
    EXPECT_EQ(value(QStringLiteral("SELECT KBasisVersusMoney FROM CurrencyTable WHERE LineNumberDouble = 4")),
              QStringLiteral("0"));
    // A kind number beyond the table is refused, so it never becomes an index into SupplyKindName.
    EXPECT_FALSE(UpdateSupplyKindRecord(e, 120, QStringLiteral("Hors table")));
    ASSERT_TRUE(UpdateSupplyKindRecord(e, 5, QStringLiteral(" Quincaillerie ")));
    EXPECT_EQ(estimateRates(e).SupplyKindName[5], QStringLiteral("Quincaillerie"));
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// The commit of a typed value into line 1 of Foundations, as the minute
// grid's cell commit runs it: snapshot, field write, recomputation.
class LineEditTest : public RecalcWindowTest
{
protected:
    void SetUp() override
    {
        RecalcWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Currency 3 is worth half the basis, which the currency case below relies on.
        estimate().WPRObject().execute(
            QStringLiteral("UPDATE CurrencyTable SET KMoneyVersusBasis = 0.5 WHERE LineNumberDouble = 3"));
        ASSERT_TRUE(OpenQuotation(estimate(), kFoundations, false));
        MinuteRecalcTask(estimate(), true, false);
        ASSERT_EQ(runningCost(), QStringLiteral("140"));
        MinuteState &state = minuteState(estimate());
        // EditTaskCode and EditLineNumber choose the record that the reading and writing of a
        // field act on, so they must be set before anything is typed.
        state.EditTaskCode = kFoundations;
        state.EditLineNumber = 1;
    }
    // The order matters: the line's values are read before the write so that a refused entry can
    // be put back, and the field number is set before the recomputation, which works on the cells
    // read again from the changed record.
    void type(int field, const QString &typed)
    {
        ReadMinuteLineValues(estimate());
        QString text = typed;
        WriteMinuteFieldFromText(estimate(), field, text);
        minuteState(estimate()).EditFieldNumber = field;
        const std::optional<MinuteRowCells> row = minuteRowFromRecord(estimate());
        ASSERT_TRUE(row);
        RecomputeMinuteLine(estimate(), true, *row);
    }
    QString lineOne(const char *field)
    {
        return value(QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber = 1").arg(QLatin1String(field)),
                     {kFoundations});
    }
};

TEST_F(LineEditTest, TypedValuesRecomputeTheLineAndMoveTheRunningTotals)
{
    // These are the field numbers WriteMinuteFieldFromText takes.
    enum { Quantity = 4, Price = 5, Currency = 6, Discount = 8, PriceCoefficient = 9, TimeCoefficient = 14, Supplier = 18 };
    // Costs are the supplies plus the 80 of the hours line: 4 x 10 at half the basis gives 20, so
    // 100; "2,5" x 30 gives 75, so 155; 99 % off 60 leaves 0.6, so 80.6. The refused entries
    // return to 60 and 140.
    const struct { const char *name; std::vector<std::pair<int, const char *>> typed; const char *supply, *cost, *message; } cases[] = {
        // 2 x 10, coefficient 0 taken as 1, 10 % off: 18 (the hours line keeps its 80).
        {"discount and a zero coefficient", {{Price, "10"}, {PriceCoefficient, "0"}, {Discount, "10"}}, "18", "98", ""},
        {"a currency at half the basis", {{Quantity, "4"}, {Price, "10"}, {Currency, "3"}}, "20", "100", ""},
        {"a comma as decimal mark", {{Quantity, "2,5"}}, "75", "155", ""},
        {"99 % is accepted", {{Discount, "99"}}, "0.6", "80.6", ""},
        {"99.5 % is refused", {{Discount, "99.5"}}, "60", "140", "<3963>"},
        {"a coefficient of 6 is refused", {{PriceCoefficient, "6"}}, "60", "140", "<4342>"},
        {"a supplier only dates the line", {{Supplier, "Point P"}}, "60", "140", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        estimate().WPRObject().execute(QStringLiteral("UPDATE Minute SET Quantity = 2, PricePerUnit = 30, PriceOff = 0, "
                                                      "CoeffOnPrice = 1, LocalDouble = 0, Unit = '' WHERE TaskIndex = ? "
                                                      "AND LineNumber = 1"),
                                       {kFoundations});
        MinuteRecalcTask(estimate(), true, false);
        m_bed.prompts().clear();
        // Fields are committed one at a time, each with its own recomputation, so the expected
        // values are those after the last one.
        for (const auto &[field, text] : c.typed)
            type(field, QString::fromLatin1(text));
        EXPECT_EQ(lineOne("TotalSupply"), QLatin1String(c.supply));
        EXPECT_EQ(runningCost(), QLatin1String(c.cost));
        // A refusal restores the line but still marks the minute for recalculation, since the
        // running total went through a rejected value.
        const bool refused = *c.message != 0;
        EXPECT_EQ(m_bed.prompts().messageTexts().join('|'), QLatin1String(c.message));
        EXPECT_EQ(minuteState(estimate()).LineWasRestored, refused ? -1 : 0);
        EXPECT_EQ(lineZero("Unit"), refused ? QStringLiteral("RECALC!") : QString());
    }
    EXPECT_EQ(lineOne("Supplier"), QStringLiteral("Point P"));
    EXPECT_NE(lineOne("AlterDate"), QStringLiteral("0"));
}

TEST_F(LineEditTest, WritesOfTypedTextsAndNumbers)
{
    QString description = QStringLiteral("Béton \"dosé\" à 350");
    WriteMinuteFieldFromText(estimate(), 2, description);
    // Double quotes become single ones in the caller's text as well as in the record, so what is
    // shown afterwards equals what is stored.
    EXPECT_EQ(description, QStringLiteral("Béton 'dosé' à 350"));
    EXPECT_EQ(lineOne("Description"), description);
    QString notANumber = QStringLiteral("abc");
    WriteMinuteFieldFromText(estimate(), 4, notANumber);
    EXPECT_EQ(lineOne("Quantity"), QStringLiteral("2")) << "a value the field refuses leaves it";

    QString empty;
    // An empty entry counts as a number and is replaced by "0" in place; "12a" is refused with a
    // message that quotes it.
    EXPECT_TRUE(CheckNumericEntry(empty));
    EXPECT_EQ(empty, QStringLiteral("0"));
    QString letters = QStringLiteral("12a");
    EXPECT_FALSE(CheckNumericEntry(letters));
    EXPECT_EQ(m_bed.prompts().messageTexts().last(), QStringLiteral("12a ") + msg(4866));

    minuteState(estimate()).EditLineNumber = 77;
    QString gone = QStringLiteral("1");
    WriteMinuteFieldFromText(estimate(), 4, gone);
    EXPECT_TRUE(m_bed.prompts().messageTexts().last().contains(QStringLiteral("000000")));

    // With the number first, its leading digits count even without a " - ", so "120" gives 120,
    // whereas codeOfCopiedMinuteCell wants the separator. With the name first the number must
    // stand in brackets. Without a number the kind is 0.
    const struct { const char *text; bool nameFirst; int kind; } kinds[] = {
        {"07 - Maçon", false, 7}, {"", false, 0}, {"120", false, 120}, {"USD [03]", true, 3}, {"USD", true, 0}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(kindNumberOfText(QString::fromUtf8(k.text), k.nameFirst), k.kind);
    }
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// The button only raises GlobalCancel, which a run has to look at for itself. It is then disabled
// and its caption changed, so the user sees that the request was taken and cannot repeat it.
TEST_F(RecalcWindowTest, ThePanelButtonCancelsTheRun)
{
    Recalcul panel(estimate());
    EXPECT_EQ(panel.CommandCalc1()->text(), msg(149));
    panel.CommandCalc1()->click();
    EXPECT_EQ(recalcState(estimate()).GlobalCancel, -1);
    EXPECT_FALSE(panel.CommandCalc1()->isEnabled());
    EXPECT_EQ(panel.CommandCalc1()->text(), msg(1028));
}

} // namespace
} // namespace kz
