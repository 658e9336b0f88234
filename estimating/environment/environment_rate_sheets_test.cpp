// The rate, kind and currency sheets of the environment: what a committed
// cell is checked against, what reaches the records, and what the sheet
// shows afterwards.

#include "environment_rate_sheets.h"

#include "common/number_text.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minute/kind_record_writers.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_state.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/sheet/workbook.h"

#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Drives the entry points of the environment sheets as the grid would, on an estimate made afresh
// for each test, and compares the outcome in the places that must agree: the database rows (read
// by SQL), the workbook's cells and the window's copies. Messages to the user are counted through
// the test bed's prompts, which also supply the queued answers to questions. Most tests run a
// table of cases in order on the one estimate, so a case often starts from what the previous one
// left; moving or removing a row can change the values expected further down.
class EnvironmentRateSheetsTest : public ::testing::Test
{
protected:
    // Seeds the records by SQL, then opens the window on them and writes the sheets. The ASSERT
    // matters: a fatal failure here keeps the test body from running, while TearDown still runs.
    void SetUp() override
    {
        const QString path = m_bed.makeEstimate(QStringLiteral("Environment.DEV"), kSmallTree);
        {
            // Rate 1: 240 a day of 8 hours; rate 2: 30 an hour; currency 2 USD at 1.5.
            db::Workspace workspace;
            // Workspace and database belong to this inner block, so both are gone before the
            // window opens the same file.
            db::Database database = workspace.openDatabase(path);
            // Raw SQL bypasses the record writers, so the derived column has to be given by hand
            // and agree with the rest: 240 a day over 8 hours, in currency 1, is 30 an hour in the
            // basis currency.
            database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = 'Chef', HoursRatesValue = 240, "
                                            "HoursRatesUnit = '<3654>', HoursRatesMoney = 1, UnitPerHour = 8, "
                                            "HoursRatesInBasisDouble = 30 WHERE LineNumberHoursRates = 1"));
            // Here one unit holds one hour, so the rate and the rate in basis are the same 30.
            // Many later cases work on this record, on row 6 of the hours sheet.
            database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = 'Macon', HoursRatesValue = 30, "
                                            "HoursRatesUnit = '<3079>', HoursRatesMoney = 1, UnitPerHour = 1, "
                                            "HoursRatesInBasisDouble = 30 WHERE LineNumberHoursRates = 2"));
            // The two rates are inverses: 1 / 1.5, written to thirteen decimals. The first test
            // looks for these same digits in column G.
            database.execute(QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = 'USD', KMoneyVersusBasis = 1.5, "
                                            "KBasisVersusMoney = 0.6666666666667 WHERE LineNumberDouble = 2"));
        }
        m_window = m_bed.openWindow(path);
        ASSERT_FALSE(m_window->loadingFailed());
        // Set before the sheets are written: the tests expect EUR on row 4 of the currency sheet
        // and in the captions that name the basis.
        estimate().window().MasterMoney = QStringLiteral("EUR");
        // Fills the three sheets once for all tests; those that change a lock or the workbook's
        // layout call it again to see the effect.
        ShowEnvironmentRateSheets(estimate());
    }
    // Runs even when SetUp stopped half-way. The slot is freed while the window still exists, then
    // the window is deleted; a null pointer, when no window was opened, makes that delete do
    // nothing.
    void TearDown() override
    {
        FreeEstimateWindowSlot(0);
        delete m_window;
    }

    // Goes through the window without a check, so it may be called only once SetUp has opened it
    // and before TearDown deletes it.
    EstimateContext &estimate() { return m_window->estimate(); }
    sheet::Workbook &environment() { return estimate().workbook(1); }
    // Gives the first column of the query's first row as text. A numeric column loses its trailing
    // zeros (1.0 reads "1"), but values joined by || in the SQL arrive as text and keep theirs,
    // which is why some cases expect "7.0" and others "7".
    QString value(const QString &sql)
    {
        db::Recordset r = estimate().WPRObject().openRecordset(sql, {}, db::RecordsetType::Snapshot);
        // A marker instead of an empty text, so that a row that is not there cannot pass for a
        // field that is blank.
        if (r.eof())
            return QStringLiteral("<none>");
        return r.value(0).isNumber() ? NumberTextNoTrailingZeros(r.value(0).toDouble()) : r.value(0).toString();
    }
    // Formats a number as value() does, so a cell and its database field can be held against the
    // same expected text; any other cell gives its text.
    QString cell(int sheetNumber, int row, int column)
    {
        const sheet::Workbook &book = environment();
        return book.cellType(sheetNumber, row, column) == sheet::CellType::Number
                   ? NumberTextNoTrailingZeros(book.number(sheetNumber, row, column))
                   : book.text(sheetNumber, row, column);
    }

    EstimateWindowTestBed m_bed;
    // Becomes null by itself if the window is destroyed before TearDown, whose delete then has
    // nothing to do.
    QPointer<Poste> m_window;
};

// Checks each record against the row its number gives: rate 1 is on row 5, rate 2 on row 6, and
// USD, currency 2, on row 6 of its own sheet, since row 4 there is taken by the basis currency.
TEST_F(EnvironmentRateSheetsTest, TheSheetsShowTheRecordsOnTheirRows)
{
    sheet::Workbook &book = environment();
    EXPECT_EQ(book.sheetCount(), 37);
    EXPECT_EQ(book.sheetName(3), QStringLiteral("<5304>")) << "the locked name of the hours sheet";
    EXPECT_EQ(book.sheetName(20), QStringLiteral("<2815>"));
    const struct { int sheet, row, column; const char *shown; } cells[] = {
        {3, 5, 1, "1"},  {3, 5, 2, "Chef"}, {3, 5, 6, "<3654>"}, {3, 5, 20, "240"}, {3, 5, 21, "EUR"},
        {3, 5, 22, "8"}, {3, 5, 23, "30"},  {3, 6, 2, "Macon"},  {8, 4, 2, "EUR"},  {8, 6, 2, "USD"},
        {8, 6, 6, "1.5"}, {8, 6, 7, "0.6666666666667"},
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(testing::Message() << c.sheet << ":" << c.row << "," << c.column);
        EXPECT_EQ(cell(c.sheet, c.row, c.column), QString::fromUtf8(c.shown));
    }
    // Only the typed columns are open to the user.
    EXPECT_TRUE(book.isSheetProtected(3));
    // The lock flag takes effect through the sheet's protection checked just above: with the sheet
    // unprotected, a locked cell could still be edited. T is typed and stays open, W is computed
    // and stays locked.
    EXPECT_FALSE(book.format(3, 6, 20).locked);
    EXPECT_TRUE(book.format(3, 6, 23).locked);
}

// The cases build on each other: the rate "abc" is refused with 45.5 still stored from the case
// before it, the day refused at 30 hours keeps the 10 just accepted, and currency 3 goes from no
// code to CHF and then to GBP.
TEST_F(EnvironmentRateSheetsTest, ACommittedCellIsCheckedThenWrittenIntoItsRecord)
{
    // Lengths at the limits: 41 is one more than a description may have, 50 is the longest kind
    // name accepted, and one more character makes the refused 51.
    const QString fortyOne(41, QLatin1Char('x')), fifty(50, QLatin1Char('k'));
    const struct {
        const char *name;
        int sheet, row, column;
        QString typed;
        // Also settles the number of messages expected: a refusal tells the user exactly once, an
        // accepted edit says nothing.
        bool accepted;
        const char *kept; // the cell's text after the commit ("" when refused)
        // Read after refusals too, to prove that the record was left alone. For accepted edits the
        // query often looks at a field derived from the typed one: a day of 10 hours turns 240
        // into 24 an hour, a currency rate of 2 gives the inverse 0.5, and an inverse of 4 gives
        // the rate 0.25.
        const char *sql, *stored;
    } cases[] = {
        {"a description of 41 characters", 3, 6, 2, fortyOne, false, "",
         "SELECT HoursRatesDescription FROM HoursRates WHERE LineNumberHoursRates = 2", "Macon"},
        {"a description typed as a formula", 3, 6, 2, QStringLiteral("=A1"), false, "",
         "SELECT HoursRatesDescription FROM HoursRates WHERE LineNumberHoursRates = 2", "Macon"},
        {"a description with its list remark", 3, 6, 2, QStringLiteral("[02] Ma\u00e7on"), true, "Ma\u00e7on",
         "SELECT HoursRatesDescription FROM HoursRates WHERE LineNumberHoursRates = 2", "Ma\u00e7on"},
        {"a rate per hour with a decimal comma", 3, 6, 20, QStringLiteral("45,5"), true, "45,5",
         "SELECT HoursRatesInBasisDouble FROM HoursRates WHERE LineNumberHoursRates = 2", "45.5"},
        {"a rate that is no number", 3, 6, 20, QStringLiteral("abc"), false, "",
         "SELECT HoursRatesValue FROM HoursRates WHERE LineNumberHoursRates = 2", "45.5"},
        {"a day of 10 hours", 3, 5, 22, QStringLiteral("10"), true, "10",
         "SELECT HoursRatesInBasisDouble FROM HoursRates WHERE LineNumberHoursRates = 1", "24"},
        {"a day of 30 hours", 3, 5, 22, QStringLiteral("30"), false, "",
         "SELECT UnitPerHour FROM HoursRates WHERE LineNumberHoursRates = 1", "10"},
        {"an hour of 2 hours", 3, 6, 22, QStringLiteral("2"), false, "",
         "SELECT UnitPerHour FROM HoursRates WHERE LineNumberHoursRates = 2", "1"},
        {"a kind name of 50 characters", 4, 7, 2, fifty, true, "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
         "SELECT SupplyKindDescription FROM SupplyKind WHERE LineNumberSupplyKind = 3",
         "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
        {"a kind name of 51 characters", 4, 7, 2, fifty + QLatin1Char('k'), false, "",
         "SELECT SupplyKindDescription FROM SupplyKind WHERE LineNumberSupplyKind = 3",
         "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
        {"a kind name typed as a formula", 4, 7, 2, QStringLiteral("=B5"), false, "",
         "SELECT SupplyKindDescription FROM SupplyKind WHERE LineNumberSupplyKind = 3",
         "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
        {"a currency code of two letters", 8, 7, 2, QStringLiteral("ch"), false, "",
         "SELECT MoneyDescription FROM CurrencyTable WHERE LineNumberDouble = 3", ""},
        {"a currency code already taken", 8, 7, 2, QStringLiteral("usd"), false, "",
         "SELECT MoneyDescription FROM CurrencyTable WHERE LineNumberDouble = 3", ""},
        {"a new currency code in lower case", 8, 7, 2, QStringLiteral("chf"), true, "CHF",
         "SELECT MoneyDescription FROM CurrencyTable WHERE LineNumberDouble = 3", "CHF"},
        {"the basis currency's code", 8, 5, 2, QStringLiteral("GBP"), false, "",
         "SELECT MoneyDescription FROM CurrencyTable WHERE LineNumberDouble = 1", "EUR"},
        {"a rate to the basis", 8, 7, 6, QStringLiteral("2"), true, "2",
         "SELECT KBasisVersusMoney FROM CurrencyTable WHERE LineNumberDouble = 3", "0.5"},
        {"an inverse rate", 8, 7, 7, QStringLiteral("4"), true, "4",
         "SELECT KMoneyVersusBasis FROM CurrencyTable WHERE LineNumberDouble = 3", "0.25"},
        {"a rate on the basis currency's row", 8, 5, 6, QStringLiteral("3"), true, "1",
         "SELECT KMoneyVersusBasis FROM CurrencyTable WHERE LineNumberDouble = 1", "1"},
        {"a changed code starts without a rate", 8, 7, 2, QStringLiteral("GBP"), true, "GBP",
         "SELECT KMoneyVersusBasis FROM CurrencyTable WHERE LineNumberDouble = 3", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The prompts keep their messages from one case to the next, so each case compares with
        // the count taken just before its edit.
        const int messages = int(m_bed.prompts().messageTexts().size());
        // A copy, because the function rewrites its argument: "[02] Maçon" comes back without the
        // list remark, "chf" as "CHF", and 3 on the basis currency's row as 1.
        QString text = c.typed;
        EXPECT_EQ(EnvironmentCellEndEdit(estimate(), c.sheet, c.row, c.column, text), c.accepted);
        EXPECT_EQ(int(m_bed.prompts().messageTexts().size()), messages + (c.accepted ? 0 : 1));
        if (c.accepted) {
            EXPECT_EQ(text, QString::fromUtf8(c.kept));
            // The test does the grid's part here: the function hands back the text to keep, and
            // entering it in the cell is left to the caller. A refused edit enters nothing.
            environment().setEntry(c.sheet, c.row, c.column, text);
        }
        EXPECT_EQ(value(QString::fromLatin1(c.sql)), QString::fromUtf8(c.stored));
    }
    // The sheets and the window's copies follow what was written.
    EXPECT_EQ(cell(3, 6, 23), QStringLiteral("45.5"));
    // W was never typed: it follows the hours committed in V, 240 / 10 = 24.
    EXPECT_EQ(cell(3, 5, 23), QStringLiteral("24"));
    // Committing the code GBP also reset the rate beside it, which stood at 0.25 after the inverse
    // of 4.
    EXPECT_EQ(cell(8, 7, 6), QStringLiteral("0"));
    // The window's copies are indexed by the record's number, not by its row: index 2 is row 6
    // here, and index 3 below is row 7 of the currency sheet.
    EXPECT_EQ(estimateRates(estimate()).HoursRateName[2], QString::fromUtf8("Ma\u00e7on"));
    EXPECT_EQ(estimateRates(estimate()).CurrencyCode[3], QStringLiteral("GBP"));
    // Every task waits for its recalculation.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRDataIsWrong = 0")), QStringLiteral("0"));
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// With kinds shown as column groups, a new name changes a group's caption:
// the grid's columns are built again; a name that only changes case does not.
TEST_F(EnvironmentRateSheetsTest, ARenamedKindRebuildsTheKindGroupsOfTheMinute)
{
    MinuteGridState &grid = minuteGridState(estimate());
    // Puts the minute in the state where kinds are shown as column groups. These flags are
    // numbers: -1 is set, 0 is cleared.
    grid.ThereAreRowInColsShown = -1;
    // The order counts: "BETON" leaves the grid alone because the name before it is "Beton", and
    // "Acier" then differs by more than its case.
    const struct { const char *typed; bool rebuilt; } cases[] = {{"Beton", true}, {"BETON", false}, {"Acier", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Set again before each case, so that a 0 found afterwards can only come from this edit's
        // request to build the columns again.
        grid.ODBCIsBinded = -1;
        // Cleared each time because the minute's totals must be marked as waiting in all three
        // cases, including the change of case that rebuilds nothing.
        minuteState(estimate()).MinuteInErrorCalc = 0;
        QString text = QString::fromLatin1(c.typed);
        ASSERT_TRUE(EnvironmentCellEndEdit(estimate(), 4, 7, 2, text));
        EXPECT_EQ(grid.ODBCIsBinded, c.rebuilt ? 0 : -1);
        EXPECT_EQ(minuteState(estimate()).MinuteInErrorCalc, -1) << "the open minute's totals wait";
    }
    EXPECT_EQ(estimate().window().NeedEnvirRefresh, -1);
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// The unit and the currency of a rate are chosen from lists: a chosen unit
// brings its hours, a chosen currency its rate, and the rate in basis follows.
TEST_F(EnvironmentRateSheetsTest, AChosenUnitOrCurrencyRewritesTheRateRecord)
{
    // The lists are compared entry by entry, so the order in which the units are offered is
    // checked as well. A missing list would compare as different, not as empty.
    EXPECT_EQ(EnvironmentChooserEntries(estimate(), 3, 6, 6),
              QStringList({"<5918>", "<4671>", "<3079>", "<3654>", "<5947>", "<4759>"}));
    const std::optional<QStringList> currencies = EnvironmentChooserEntries(estimate(), 3, 6, 21);
    // Must hold before the list is dereferenced below.
    ASSERT_TRUE(currencies);
    EXPECT_EQ(currencies->mid(0, 2), QStringList({"EUR", "USD"}));
    // Of the 99 possible currencies most have no code here; those are left out of the list and do
    // not show as blank entries.
    EXPECT_FALSE(currencies->contains(QString()));
    // Cells without a list on the hours sheet: the typed description and rate, row 4 just above
    // the first rate, and row 104 just below the last one (99 + 4 = 103).
    for (const auto &[row, column] : {std::pair{6, 2}, {6, 20}, {4, 6}, {104, 21}})
        EXPECT_FALSE(EnvironmentChooserEntries(estimate(), 3, row, column)) << row << "," << column;
    EXPECT_FALSE(EnvironmentChooserEntries(estimate(), 4, 6, 6));

    // 280 divides evenly by the hours of both units chosen below: 280 / 7 = 40 and 280 / 35 = 8.
    QString rate = QStringLiteral("280");
    ASSERT_TRUE(EnvironmentCellEndEdit(estimate(), 3, 6, 20, rate));
    environment().setNumber(3, 6, 20, 280);
    // Unit, hours, currency number and rate in basis in one text, so each case checks the whole
    // record, including the fields a choice must leave alone.
    const QString record = QStringLiteral("SELECT HoursRatesUnit || ' ' || UnitPerHour || ' ' || HoursRatesMoney || ' ' "
                                          "|| HoursRatesInBasisDouble FROM HoursRates WHERE LineNumberHoursRates = 2");
    // Each choice starts from the previous one. The day gives 280 / 7 = 40; USD at 1.5 raises that
    // to 60; the week then gives 280 / 35 x 1.5 = 12, with the currency kept. The cases with
    // `written` false repeat the current entry, whatever its case, or name a currency the estimate
    // lacks.
    const struct { const char *name; int column; const char *chosen; bool written; const char *stored, *hours, *inBasis; } cases[] = {
        {"the day for 280 in the basis currency", 6, "<3654>", true, "<3654> 7.0 1 40.0", "7", "40"},
        {"the day again", 6, "<3654>", false, "<3654> 7.0 1 40.0", "7", "40"},
        {"a currency keeps the unit and its hours", 21, "USD", true, "<3654> 7.0 2 60.0", "7", "60"},
        {"the same currency in lower case", 21, "usd", false, "<3654> 7.0 2 60.0", "7", "60"},
        {"a currency the estimate does not have", 21, "XYZ", false, "<3654> 7.0 2 60.0", "7", "60"},
        {"the week", 6, "<5947>", true, "<5947> 35.0 2 12.0", "35", "12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // For a choice that changes nothing, this count must be the same afterwards: the tasks are
        // not marked for a recalculation they do not need.
        const int marked = value(QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRDataIsWrong <> 0")).toInt();
        if (c.written)
            estimate().WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0"));
        // The chooser writes the cell itself, unlike a typed edit, so the test enters nothing and
        // compares with this text when the choice is not taken.
        const QString before = cell(3, 6, c.column);
        EXPECT_EQ(EnvironmentChooserCommit(estimate(), 3, 6, c.column, QString::fromLatin1(c.chosen)), c.written);
        EXPECT_EQ(value(record), QString::fromLatin1(c.stored));
        EXPECT_EQ(cell(3, 6, c.column), c.written ? QString::fromLatin1(c.chosen) : before);
        EXPECT_EQ(cell(3, 6, 22), QString::fromLatin1(c.hours));
        EXPECT_EQ(cell(3, 6, 23), QString::fromLatin1(c.inBasis));
        if (c.written)
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRDataIsWrong = 0")), QStringLiteral("0"));
        else
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRDataIsWrong <> 0")).toInt(), marked);
    }
}

// Delete gives a cell of the three sheets its neutral value and its record
// follows; the basis currency's row keeps its code and rate.
TEST_F(EnvironmentRateSheetsTest, DeleteGivesTheCellItsNeutralValueThroughItsRecord)
{
    const struct {
        const char *name;
        int sheet, row, column;
        // True means the grid must not clear the cell itself, even where nothing changes, as on
        // the chosen unit or the basis currency's row. It is false just for the cell of sheet 1.
        bool handled;
        int messages;
        // The neutral value is not always empty or zero: the hours of a day go back to 7. A
        // currency's rate of 0 makes its inverse 0 too, as 0 has no inverse.
        const char *shown, *sql, *stored;
    } cases[] = {
        {"a rate", 3, 6, 20, true, 0, "0", "SELECT HoursRatesValue || ' ' || HoursRatesInBasisDouble FROM HoursRates "
                                        "WHERE LineNumberHoursRates = 2", "0.0 0.0"},
        {"the hours of a day", 3, 5, 22, true, 0, "7", "SELECT UnitPerHour FROM HoursRates WHERE LineNumberHoursRates = 1", "7"},
        {"a rate's description", 3, 5, 2, true, 0, "", "SELECT HoursRatesDescription FROM HoursRates "
                                                 "WHERE LineNumberHoursRates = 1", ""},
        {"a rate's unit, which is chosen", 3, 5, 6, true, 0, "<3654>", "SELECT HoursRatesUnit FROM HoursRates "
                                                                   "WHERE LineNumberHoursRates = 1", "<3654>"},
        {"a kind's name", 4, 7, 2, true, 0, "", "SELECT SupplyKindDescription FROM SupplyKind "
                                          "WHERE LineNumberSupplyKind = 3", ""},
        {"a currency's rate", 8, 6, 6, true, 0, "0", "SELECT MoneyDescription || ' ' || KMoneyVersusBasis || ' ' || "
                                                "KBasisVersusMoney FROM CurrencyTable WHERE LineNumberDouble = 2",
         "USD 0.0 0.0"},
        {"a currency's code", 8, 6, 2, true, 0, "", "SELECT MoneyDescription FROM CurrencyTable WHERE LineNumberDouble = 2", ""},
        {"the basis currency's code", 8, 5, 2, true, 1, "EUR", "SELECT MoneyDescription FROM CurrencyTable "
                                                          "WHERE LineNumberDouble = 1", "EUR"},
        {"the basis currency's rate", 8, 5, 6, true, 1, "1", "SELECT KMoneyVersusBasis FROM CurrencyTable "
                                                        "WHERE LineNumberDouble = 1", "1"},
        {"a free cell of the build-up sheet", 1, 40, 2, false, 0, "", "SELECT 1", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int messages = int(m_bed.prompts().messageTexts().size());
        EXPECT_EQ(EnvironmentCellDeleted(estimate(), c.sheet, c.row, c.column), c.handled);
        EXPECT_EQ(int(m_bed.prompts().messageTexts().size()), messages + c.messages);
        // Nothing is entered by the test before this: Delete has to change the cell and the record
        // together.
        EXPECT_EQ(cell(c.sheet, c.row, c.column), QString::fromLatin1(c.shown));
        EXPECT_EQ(value(QString::fromLatin1(c.sql)), QString::fromLatin1(c.stored));
    }
    const QStringList messages = m_bed.prompts().messageTexts();
    // The two refusals on the basis currency's row, each with its own message: the code first,
    // then the rate. The last case adds no message, so they are still at the end.
    EXPECT_EQ(messages.mid(messages.size() - 2), QStringList({"<3495>", "<3466>"}));
    // Rate 1 kept its 240 and its currency while its hours went from 8 to 7, so W must now show
    // 240 / 7. The same formatter is used on both sides because the quotient does not end.
    EXPECT_EQ(cell(3, 5, 23), NumberTextNoTrailingZeros(240.0 / 7));
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// A locked sheet of the environment offers no list and refuses Delete,
// saying so; in selling-price mode 1 its coefficient columns stay open.
TEST_F(EnvironmentRateSheetsTest, ALockedSheetOffersNoListAndRefusesDelete)
{
    EstimateOptions &options = estimate().document().options;
    options.numbers.insert(QStringLiteral("EnvironIsLocked"), -1);
    // One character for each sheet, counted from sheet 1: the third and fourth are set, which
    // holds the hours and supply-kind sheets.
    options.texts.insert(QStringLiteral("LockEnvironString"), QStringLiteral("  XX"));
    EXPECT_FALSE(EnvironmentChooserEntries(estimate(), 3, 6, 6));
    const int messages = int(m_bed.prompts().messageTexts().size());
    // Refused, yet reported as handled: a false here would let the grid clear the locked cell on
    // its own.
    EXPECT_TRUE(EnvironmentCellDeleted(estimate(), 4, 7, 2));
    // Stops the test if no message came, so that the next line does not read the last entry of a
    // list that may be empty.
    ASSERT_EQ(int(m_bed.prompts().messageTexts().size()), messages + 1);
    EXPECT_EQ(m_bed.prompts().messageTexts().last(), QStringLiteral("<3679>"));
    EXPECT_EQ(value(QStringLiteral("SELECT SupplyKindDescription FROM SupplyKind WHERE LineNumberSupplyKind = 3")),
              cell(4, 7, 2));
    // In this mode the lock leaves the coefficient columns open unless their own switch is set,
    // and the string above is too short to set it. Column 10 is the hours sheet's effective
    // coefficient.
    estimate().window().PVMode = 1;
    EXPECT_TRUE(EnvironmentCellDeleted(estimate(), 3, 6, 10));
    EXPECT_EQ(int(m_bed.prompts().messageTexts().size()), messages + 1) << "a coefficient column stays open";
    // The switches keep their X: with the lock itself off they hold nothing, and the list is
    // offered again.
    options.numbers.insert(QStringLiteral("EnvironIsLocked"), 0);
    EXPECT_TRUE(EnvironmentChooserEntries(estimate(), 3, 6, 6));
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// Another basis currency, once the user agrees, converts every currency's
// rate and every hourly rate's rate in basis; one without a rate, one the
// estimate does not have, or the present one change nothing.
TEST_F(EnvironmentRateSheetsTest, AChosenBasisCurrencyConvertsEveryRate)
{
    ASSERT_TRUE(EnvironmentChooserEntries(estimate(), 8, 4, 2));
    EXPECT_EQ(EnvironmentChooserEntries(estimate(), 8, 4, 2)->mid(0, 2), QStringList({"EUR", "USD"}));
    // Row 5 is currency 1's own code, which is typed; the basis currency is chosen on row 4.
    EXPECT_FALSE(EnvironmentChooserEntries(estimate(), 8, 5, 2));
    QString code = QStringLiteral("CHF");
    // Gives currency 3 a code but a rate of 0, for the case of a currency that exists and still
    // cannot become the basis, since the conversion divides by its rate.
    ASSERT_TRUE(UpdateCurrencyRecord(estimate(), 3, code, 0));
    const QString rates = QStringLiteral("SELECT group_concat(KMoneyVersusBasis, ' ') FROM CurrencyTable "
                                         "WHERE LineNumberDouble <= 3");
    // `answer`: the user's answer to the question, when he is asked.
    const struct { const char *name; const char *chosen; std::optional<MessageAnswer> answer; bool converted; int messages; const char *stored; } cases[] = {
        {"the present basis", "eur", std::nullopt, false, 0, "1.0 1.5 0.0"},
        {"a currency without a rate", "CHF", std::nullopt, false, 1, "1.0 1.5 0.0"},
        {"a currency the estimate lacks", "GBP", std::nullopt, false, 1, "1.0 1.5 0.0"},
        {"the dollar, not agreed", "USD", MessageAnswer::No, false, 1, "1.0 1.5 0.0"},
        {"the dollar, agreed", "USD", MessageAnswer::Yes, true, 1, "0.666666666666667 1.0 0.0"},
    };
    // The cases that change nothing come first, because the agreed one moves the basis to USD and
    // with it the rates the others expect.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int messages = int(m_bed.prompts().messageTexts().size());
        // An answer is queued only where the question is expected. The question itself counts as
        // one message, whether the user agrees or not.
        if (c.answer)
            m_bed.prompts().queueAnswer(*c.answer);
        EXPECT_EQ(EnvironmentChooserCommit(estimate(), 8, 4, 2, QString::fromLatin1(c.chosen)), c.converted);
        EXPECT_EQ(int(m_bed.prompts().messageTexts().size()), messages + c.messages);
        // Converting to USD divides each rate by 1.5: 1 becomes 0.666666666666667, 1.5 becomes 1,
        // and the 0 of CHF stays 0, so a currency without a rate still has none.
        EXPECT_EQ(value(rates), QString::fromLatin1(c.stored));
    }
    EXPECT_EQ(m_bed.prompts().messageTexts().last(), QStringLiteral("<2660> EUR <2347> USD ?"));
    EXPECT_EQ(cell(8, 4, 2), QStringLiteral("USD"));
    EXPECT_EQ(estimate().window().MasterMoney, QStringLiteral("USD"));
    // The basis is kept in the document's options as well as in the window; a change has to reach
    // both.
    EXPECT_EQ(estimate().document().options.text(QStringLiteral("MasterMoneyIn")), QStringLiteral("USD"));
    EXPECT_EQ(cell(8, 6, 6), QStringLiteral("1"));
    // Rate 2, 30 an hour in euros, is 20 dollars an hour.
    EXPECT_EQ(value(QStringLiteral("SELECT HoursRatesInBasisDouble FROM HoursRates WHERE LineNumberHoursRates = 2")),
              QStringLiteral("20"));
    EXPECT_EQ(cell(3, 6, 23), QStringLiteral("20"));
    // The selling prices are out of date after the change of basis, and this flag says so.
    EXPECT_EQ(estimate().window().GlobalPVIsWrong, -1);
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// A discount typed on the supply-kind or supplier table becomes, once the
// user agrees, the price coefficient of every line of that kind or supplier
// (a negative discount raises it); a discount out of bounds is refused, a
// declined one changes nothing. Every task's totals are then stale.
TEST_F(EnvironmentRateSheetsTest, ATypedDiscountBecomesThePriceCoefficientOfItsLines)
{
    db::Database &database = estimate().WPRObject();
    // Leaves just the two lines inserted below, so each case can state both coefficients.
    database.execute(QStringLiteral("DELETE FROM Minute"));
    // The parameters are, in order, the line number, the supplier, the index in the whole minute
    // and the supply kind. The coefficient starts at 1, which is no discount.
    const QString insert = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, SupplyKind, CoeffOnPrice) "
        "VALUES ('0102000000000000', ?, '', 'u', '', ?, '', '', '', '', '', ?, 1, ?, 1)");
    database.execute(insert, {1, QStringLiteral("Dupont \"& Fils\""), 1, 3});
    database.execute(insert, {2, QStringLiteral("Zinc"), 2, 4});
    // Clears the marks of all tasks, so that those found at the end come from the discounts.
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0"));
    // On the supplier sheet the row's name is in column A, and the discount typed in column 6 of
    // row 4 must find the lines of this supplier.
    environment().setText(5, 4, 1, QStringLiteral("Dupont \"& Fils\""));
    const struct
    {
        int sheet, row;
        const char *typed;
        std::optional<MessageAnswer> answer;
        // False for a discount refused by the checks and for one the user declines; either way the
        // coefficients must be those of the case before.
        bool taken;
        const char *coefficients; // lines 1 and 2 afterwards
    } cases[] = {
        {4, 7, "12,5", MessageAnswer::No, false, "1 1"},
        {4, 7, "12,5", MessageAnswer::Yes, true, "0.875 1"},
        {4, 8, "-20", MessageAnswer::Yes, true, "0.875 1.2"},
        {4, 8, "95", std::nullopt, false, "0.875 1.2"},
        {4, 8, "dix", std::nullopt, false, "0.875 1.2"},
        {5, 4, "10", MessageAnswer::Yes, true, "0.9 1.2"}, // the supplier, quotes and all, bound as typed
    };
    // A discount of d percent gives 1 - d / 100: 12.5 gives 0.875 and -20 gives 1.2. It replaces
    // the coefficient instead of multiplying it, so the supplier's 10 turns 0.875 into 0.9, not
    // 0.7875.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << " typed " << c.typed);
        if (c.answer)
            m_bed.prompts().queueAnswer(*c.answer);
        QString text = QString::fromLatin1(c.typed);
        EXPECT_EQ(EnvironmentCellEndEdit(estimate(), c.sheet, c.row, 6, text), c.taken);
        EXPECT_EQ(value(QStringLiteral("SELECT CoeffOnPrice FROM Minute WHERE LineNumber = 1")) + QLatin1Char(' ')
                      + value(QStringLiteral("SELECT CoeffOnPrice FROM Minute WHERE LineNumber = 2")),
                  QString::fromLatin1(c.coefficients));
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRDataIsWrong = 0")), QStringLiteral("0"))
        << "every task's totals are stale";
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// The captions naming the basis currency read it from the currency sheet,
// so they follow another basis.
TEST_F(EnvironmentRateSheetsTest, TheCurrencyCaptionsFollowTheBasisCurrency)
{
    // The captions sit on three sheets and carry the code before, after or between their own
    // words; the words must stay while the code changes.
    const struct { int sheet, row, column; const char *before, *after; } captions[] = {
        {8, 3, 6, "<4762> EUR", "<4762> USD"}, {8, 3, 7, "EUR <2360>", "USD <2360>"},
        {8, 3, 4, "<4798> EUR", "<4798> USD"}, {3, 3, 23, "<3724> EUR", "<3724> USD"},
        {5, 2, 1, "<6349> EUR", "<6349> USD"}, {3, 2, 1, "<6349> EUR <5900>", "<6349> USD <5900>"},
    };
    for (const auto &c : captions)
        EXPECT_EQ(cell(c.sheet, c.row, c.column), QString::fromUtf8(c.before)) << c.sheet << ":" << c.row;
    m_bed.prompts().queueAnswer(MessageAnswer::Yes);
    ASSERT_TRUE(EnvironmentChooserCommit(estimate(), 8, 4, 2, QStringLiteral("USD")));
    // The captions are worked out from the currency sheet's cells, so the workbook is recalculated
    // before they are read again.
    environment().recalc();
    for (const auto &c : captions)
        EXPECT_EQ(cell(c.sheet, c.row, c.column), QString::fromUtf8(c.after)) << c.sheet << ":" << c.row;
}

// A workbook whose tables lack the selling amounts gets them, empty, and
// the environment and the selling prices are out of date; a current one is
// left as it is.
TEST_F(EnvironmentRateSheetsTest, AnOlderWorkbookGetsTheTablesSellingColumns)
{
    sheet::Workbook &book = environment();
    // Both flags are cleared by hand, so that one found set afterwards was raised by the call that
    // follows.
    estimate().window().NeedEnvirRefresh = 0;
    estimate().window().GlobalPVIsWrong = 0;
    ShowEnvironmentRateSheets(estimate());
    EXPECT_EQ(estimate().window().NeedEnvirRefresh, 0) << "the template's tables are current";
    EXPECT_EQ(estimate().window().GlobalPVIsWrong, 0);
    // The older layout: B only, and some amounts in the columns that follow.
    for (int s : {5, 6}) {
        // The selling columns start at column 7 on sheet 5 and at column 103 on sheet 6, three
        // side by side, with their headings on row 3.
        const int first = s == 5 ? 7 : 103;
        // Removing the three headings is what makes the tables look like the older layout.
        book.clearRange(s, sheet::Area{3, first, 3, first + 2}, sheet::ClearKind::All);
        // An amount in the middle column that the upgrade has to empty, so that it is not read as
        // a selling amount.
        book.setNumber(s, 10, first + 1, 99);
    }
    // Column B lies outside the added columns and must come through the upgrade unchanged.
    book.setText(5, 10, 2, QStringLiteral("keep"));
    ShowEnvironmentRateSheets(estimate());
    for (int s : {5, 6}) {
        const int first = s == 5 ? 7 : 103;
        SCOPED_TRACE(s);
        EXPECT_EQ(cell(s, 3, first), QStringLiteral("<7184>"));
        EXPECT_EQ(cell(s, 3, first + 1), QStringLiteral("<7182>"));
        EXPECT_EQ(cell(s, 3, first + 2), QStringLiteral("<7183>"));
        EXPECT_EQ(book.cellType(s, 10, first + 1), sheet::CellType::Empty);
    }
    EXPECT_EQ(cell(5, 10, 2), QStringLiteral("keep"));
    EXPECT_EQ(estimate().window().NeedEnvirRefresh, -1);
    EXPECT_EQ(estimate().window().GlobalPVIsWrong, -1);
    // Cleared once more for a second call: the headings are now in place, so the tables count as
    // current and the flag must stay down.
    estimate().window().NeedEnvirRefresh = 0;
    ShowEnvironmentRateSheets(estimate());
    EXPECT_EQ(estimate().window().NeedEnvirRefresh, 0) << "upgraded once";
}

// The environment's lock locks the whole of a sheet whose switch is set; in
// modes 1 and 2 its coefficients stay open unless their own switch is set.
TEST_F(EnvironmentRateSheetsTest, TheLockStringLocksTheSheetsItNames)
{
    EstimateOptions &options = estimate().document().options;
    options.numbers.insert(QStringLiteral("EnvironIsLocked"), -1);
    // Position n - 1 is the switch of sheet n; positions further on belong to the coefficients,
    // such as 48 for those of the kinds.
    QString switches(50, QLatin1Char(' '));
    switches[3] = QLatin1Char('X'); // sheet 4
    options.texts.insert(QStringLiteral("LockEnvironString"), switches);
    // Set before the sheets are written, because the mode decides whether the coefficient cells
    // are left open on a locked sheet.
    estimate().window().PVMode = 1;
    ShowEnvironmentRateSheets(estimate());
    sheet::Workbook &book = environment();
    EXPECT_TRUE(book.format(4, 10, 2).locked) << "a kind's name";
    EXPECT_FALSE(book.format(4, 10, 7).locked) << "a coefficient of mode 1";
    EXPECT_FALSE(book.format(3, 10, 20).locked) << "the hours sheet's switch is blank";
    switches[48] = QLatin1Char('X'); // the kinds' coefficients too
    // The options hold their own copy of the string, so the changed one has to be put in again.
    options.texts.insert(QStringLiteral("LockEnvironString"), switches);
    // Cell locks are applied when the sheets are written: a change of switch shows in the formats
    // only after this call.
    ShowEnvironmentRateSheets(estimate());
    EXPECT_TRUE(book.format(4, 10, 7).locked);
    // The switches remain set; turning off the lock as a whole is enough to open the cells at the
    // next writing.
    options.numbers.insert(QStringLiteral("EnvironIsLocked"), 0);
    ShowEnvironmentRateSheets(estimate());
    EXPECT_FALSE(book.format(4, 10, 2).locked) << "unlocked, the names are typed again";
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// The start of an edit is refused, with the reason, where the environment's
// lock holds the cell (a coefficient of modes 1 and 2 stays open unless its
// own switch is set), or where the cell is locked on its protected sheet;
// the lock is heard even when it has not locked the sheet's cells yet.
TEST_F(EnvironmentRateSheetsTest, AnEditStartsOnlyOnACellNeitherTheLockNorTheSheetHolds)
{
    EstimateOptions &options = estimate().document().options;
    sheet::Workbook &book = environment();
    const struct
    {
        const char *name;
        bool locked;           // the environment's lock is on
        const char *switches;  // its switches, from sheet 1
        int mode, sheet, row, column;
        // Set directly on the cell and its sheet, apart from the environment's lock, to tell the
        // two reasons for a refusal from each other: the held kinds' sheet is refused although its
        // cell is open and the sheet unprotected.
        bool cellLocked, sheetProtected;
        const char *told;      // nullptr: the edit starts
    } cases[] = {
        {"no lock, an open cell", false, "  X", 0, 3, 6, 2, false, true, nullptr},
        {"the hours sheet held", true, "  X", 0, 3, 6, 2, false, true, "<3680>"},
        {"the kinds' sheet held", true, "   X", 0, 4, 7, 2, false, false, "<3679>"},
        {"a coefficient of mode 1 stays open", true, "  X", 1, 3, 6, 10, false, true, nullptr},
        {"unless its switch is set too", true,
         "  X                                            X", 1, 3, 6, 10, false, true, "<3680>"},
        {"another sheet held", true, "   X", 0, 3, 6, 2, false, true, nullptr},
        {"a locked cell of a protected sheet", false, "", 0, 1, 4, 4, true, true, "<4335>"},
        {"a locked cell of a sheet left open", false, "", 0, 1, 4, 4, true, false, nullptr},
    };
    // Each case sets the lock, the switches, the mode, the cell's flag and the protection anew, so
    // unlike most tables here these cases do not depend on their order. The sheets are not written
    // again in between, so the lock has to be read from the options.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        options.numbers.insert(QStringLiteral("EnvironIsLocked"), c.locked ? -1 : 0);
        options.texts.insert(QStringLiteral("LockEnvironString"), QString::fromLatin1(c.switches));
        estimate().window().PVMode = c.mode;
        book.changeFormat(c.sheet, {c.row, c.column, c.row, c.column},
                          [&c](sheet::CellFormat &f) { f.locked = c.cellLocked; });
        book.setSheetProtected(c.sheet, c.sheetProtected);
        const qsizetype before = m_bed.prompts().messageTexts().size();
        // A refusal and its message go together: the edit is refused exactly when a text is
        // expected.
        EXPECT_EQ(EnvironmentEditRefused(estimate(), c.sheet, c.row, c.column), c.told != nullptr);
        // Keeps just the messages of this call; comparing the whole list below also rules out a
        // second message for the same refusal.
        const QStringList told = m_bed.prompts().messageTexts().mid(before);
        EXPECT_EQ(told, c.told ? QStringList{QString::fromLatin1(c.told)} : QStringList());
    }
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// The engine's rates are the kind tables' rows: read once, then again after
// any write to one of the tables (a rollback included); a copy changed in
// the window's slot alone is put back from the tables.
TEST_F(EnvironmentRateSheetsTest, TheEngineRatesFollowTheKindTablesThroughWritesAndRollbacks)
{
    db::Database &database = estimate().WPRObject();
    // A reference to the window's copies, not a snapshot: the cases below read it after each
    // refresh, and one of them changes it on purpose.
    EstimateRates &slot = estimateRates(estimate());
    // Asks for the rates anew at each call, so using it is also what brings the copies up to date
    // with the tables.
    const auto rateOf = [this](int n) { return kindRatesOf(estimate()).HoursRateInBasis[size_t(n)]; };
    EXPECT_EQ(rateOf(2), 30);
    EXPECT_EQ(kindRatesOf(estimate()).CurrencyRate[2], 1.5);

    struct Case
    {
        const char *what;
        std::function<void()> change;
        // What must hold after the change. The values carry on from case to case: 41 stays from
        // the first write, and the currency's 2 from the third case.
        double rate2, currency2;
        const char *name2;
    };
    const Case cases[] = {
        {"a rate written", [&] {
             // Written by plain SQL, past the record writers, so the change has to be noticed from
             // the tables themselves.
             database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesInBasisDouble = 41, "
                                             "HoursRatesDescription = 'Couvreur' WHERE LineNumberHoursRates = 2"));
         }, 41, 1.5, "Couvreur"},
        {"nothing written", [] {}, 41, 1.5, "Couvreur"},
        {"a currency written", [&] {
             database.execute(QStringLiteral("UPDATE CurrencyTable SET KMoneyVersusBasis = 2 WHERE LineNumberDouble = 2"));
         }, 41, 2, "Couvreur"},
        {"a write rolled back", [&] {
             estimate().MyWorkspace().beginTrans();
             database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesInBasisDouble = 99 "
                                             "WHERE LineNumberHoursRates = 2"));
             // Reading inside the transaction takes the uncommitted 99 into the copies. The
             // rollback must then cause another reading, or 99 would remain where 41 is expected.
             EXPECT_EQ(rateOf(2), 99);
             estimate().MyWorkspace().rollback();
         }, 41, 2, "Couvreur"},
        {"the slot's copy changed alone", [&] {
             // No table is written here, so a refresh that looked for writes alone would leave
             // these three values in place; they must be put back from the tables.
             slot.HoursRateInBasis[2] = 7;
             slot.HoursRateName[2] = QStringLiteral("X");
             slot.CurrencyRate[2] = 9;
         }, 41, 2, "Couvreur"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // This call comes before the checks on the slot, as it is what refreshes the slot; the
        // result is kept by value so both can be compared.
        const KindRates rates = kindRatesOf(estimate());
        EXPECT_EQ(rates.HoursRateInBasis[2], c.rate2);
        EXPECT_EQ(rates.CurrencyRate[2], c.currency2);
        EXPECT_EQ(slot.HoursRateInBasis[2], c.rate2);
        EXPECT_EQ(slot.HoursRateName[2], QString::fromLatin1(c.name2));
        EXPECT_EQ(slot.CurrencyRate[2], c.currency2);
        EXPECT_EQ(rates.HoursRateInBasis[1], 30) << "the other rows stay";
    }
}

} // namespace
} // namespace kz
