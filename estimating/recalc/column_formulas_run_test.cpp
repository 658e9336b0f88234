// The user columns' formulas give the same results in the grid, in the
// recalculation of the lines and in the run over all lines.

#include "column_formulas_run.h"
#include "recalculation_run.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "estimating/minutecolumns/column_plan.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "platform/sheet/workbook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace kz {
namespace {

// The root task and its one child. All the minute lines of the fixture belong to the child.
const char *const kRoot = "0100000000000000";
const char *const kWalls = "0101000000000000";

QString code(const char *text)
{
    return QString::fromLatin1(text);
}

// Kind 1 gives a name ending in 01. The formula text and the names defined in the grid's workbook
// both come from here, so they cannot drift apart.
QString rateName(int kind)
{
    return QStringLiteral("VALUE") + msg(4713) + QStringLiteral("%1").arg(kind, 2, 10, QLatin1Char('0'));
}

// The layout: Description D, Quantity E, PricePerUnit F, then user columns 1 to
// 8 in G to N. Column 1 (G) is the weight typed by the user, column 4 (J) is
// empty; the others carry the formulas of the table.
struct Case
{
    const char *what;
    int field;           // the user column's field
    QString formula;     // as stored, marker included
};

std::vector<Case> cases()
{
    // Field 41 stands before field 42 but needs its result, so evaluating in plain field order
    // would give a wrong value. Field 43 divides by F2-F2, which is 0 for whatever price a line
    // has.
    return {
        {"quantity x weight, summed on the total row", 37, QStringLiteral("@E2*G2")},
        {"an hourly rate by its name", 38, QStringLiteral("#") + rateName(1) + QStringLiteral("*E2")},
        {"a reference to an empty user column", 40, QStringLiteral("E2+J2")},
        {"a formula referring to a later column", 41, QStringLiteral("M2*2")},
        {"the later column itself", 42, QStringLiteral("G2+1")},
        {"a division by zero", 43, QStringLiteral("E2/(F2-F2)")},
    };
}

ColumnLayouts fixtureLayouts()
{
    ColumnLayouts layouts;
    layouts.MinuteColumns[2].PositionOfField = 1;
    layouts.MinuteColumns[4].PositionOfField = 2;
    layouts.MinuteColumns[5].PositionOfField = 3;
    for (int field = 36; field <= 43; ++field) {
        // A position is three less than the sheet column, so field 36 at position 4 lands in
        // column 7, which is G, and field 43 at position 11 in column 14, which is N. The letters
        // in the formulas depend on this.
        layouts.MinuteColumns[size_t(field)].PositionOfField = qint16(field - 32);
        layouts.MinuteColumns[size_t(field)].Width = 900;
    }
    for (const Case &c : cases())
        layouts.MinuteColumns[size_t(c.field)].ColumnFormula = c.formula;
    return layouts;
}

struct Line
{
    int number;
    double quantity, price, weight;
};
const Line kLines[] = {{1, 3, 10, 2.5}, {2, 0.5, 0, 4}, {3, 12, 7.25, 0}};

std::array<double, 100> rates()
{
    // The index is the kind of hour, and the kinds not set here stay at 0. The formulas use kind 1
    // alone.
    std::array<double, 100> r{};
    r[1] = 40;
    r[2] = 35.5;
    return r;
}

class ColumnFormulasRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_dir.path() + QStringLiteral("/Formulas.DEV");
        CreateEstimateDatabase(m_path, true, false, false);
        m_database = m_workspace.openDatabase(m_path);
        m_database.execute(QStringLiteral("DELETE * FROM WordProc"));
        m_database.execute(QStringLiteral("DELETE * FROM Minute"));
        for (const auto &[task, position] : {std::pair{kRoot, 0}, std::pair{kWalls, 1}})
            m_database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                              "WPRQuantity, WPRDataIsWrong, WPRPRDataFromMinute) "
                                              "VALUES (?, ?, 'T', 'u', 1, 0, 0)"),
                               {code(task), position});
        for (const Line &line : kLines)
            m_database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity, "
                                              "PricePerUnit, SupplyKind, FreeField, FreeUSERNumField01, "
                                              "FreeUSERNumField07) VALUES (?, ?, 'Bloc', ?, ?, 0, '', ?, 7)"),
                               {code(kWalls), line.number, line.quantity, line.price, line.weight});
    }

    double stored(int line, int field)
    {
        db::Recordset r = m_database.openRecordset(
            QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?").arg(MinuteFieldName(field)),
            {code(kWalls), line}, db::RecordsetType::Snapshot);
        // A missing row and an empty value both come back as NaN, which equals nothing, so an
        // equality check on a result that was never written fails instead of passing as 0.
        return r.eof() || r.value(0).isNull() ? std::nan("") : r.value(0).toDouble();
    }

    // What the grid computes: the line's cells on row 2 of a sheet, the
    // formulas written beside them, the rates as names.
    std::map<int, QString> gridResults(const Line &line)
    {
        sheet::Workbook book;
        // The names are defined before the formulas that mention them are entered.
        for (int kind = 1; kind <= 2; ++kind)
            book.defineName(rateName(kind), QString::number(rates()[size_t(kind)]));
        book.setText(1, 2, 4, QStringLiteral("Bloc"));
        book.setNumber(1, 2, 5, line.quantity);
        book.setNumber(1, 2, 6, line.price);
        book.setNumber(1, 2, 7, line.weight);
        const ColumnLayouts layouts = fixtureLayouts();
        const ColumnPlan plan = PlanMinuteColumns(layouts);
        for (const Case &c : cases()) {
            QString text = c.formula;
            // The leading marker belongs to the stored form of a formula; the sheet is given the
            // bare expression.
            if (text.startsWith(QLatin1Char('@')) || text.startsWith(QLatin1Char('#')))
                text.remove(0, 1);
            book.setFormula(1, 2, plan.fieldColumn[size_t(c.field)], text);
        }
        // One recalculation after all the formulas are in place lets L2 pick up M2, which is
        // entered after it.
        book.recalc();
        std::map<int, QString> shown;
        for (const Case &c : cases()) {
            const sheet::Value value = book.value(1, 2, plan.fieldColumn[size_t(c.field)]);
            shown[c.field] = value.isError() ? QStringLiteral("#") : QString::number(value.number(), 'g', 12);
        }
        return shown;
    }

    // Members are destroyed in reverse order, so the database and the workspace go before the
    // temporary directory is removed.
    QTemporaryDir m_dir;
    QString m_path;
    db::Workspace m_workspace;
    db::Database m_database;
};

// The value a field holds as the grid shows it: an error's text, or the number.
QString asShown(double value)
{
    // A failed formula is stored as a special number, so it is turned into the same sign the grid
    // side uses. Twelve significant digits keep tiny rounding differences between the two
    // calculations from counting.
    return isFormulaErrorValue(value) ? QStringLiteral("#") : QString::number(value, 'g', 12);
}
QString asShown(const QString &gridText)
{
    return gridText.startsWith(QLatin1Char('#')) ? QStringLiteral("#") : gridText;
}

TEST_F(ColumnFormulasRun, ThePlanResolvesTheFixtureColumnsAsTheGridLaysThemOut)
{
    // Positions 1 and 2 become columns 4 and 5, and field 42 at position 10 becomes column 13.
    const ColumnPlan plan = PlanMinuteColumns(fixtureLayouts());
    EXPECT_EQ(plan.fieldColumn[2], 4);
    EXPECT_EQ(plan.fieldColumn[4], 5);
    EXPECT_EQ(plan.fieldColumn[36], 7);
    EXPECT_EQ(plan.fieldColumn[42], 13);
    EXPECT_TRUE(plan.addedColumns);
    EXPECT_TRUE(plan.handlesFormulas);
}

// The same formulas go three ways: the run over all lines, the recalculation, and a real sheet
// that acts as the reference. The first run's results are copied out before the recalculation,
// because both write to the same columns.
TEST_F(ColumnFormulasRun, GridRecalculationAndTheRunOverAllLinesAgreeFormulaByFormula)
{
    const ColumnLayouts layouts = fixtureLayouts();
    ColumnFormulas formulas(layouts, rates());
    ASSERT_FALSE(formulas.empty());

    // The run over all lines.
    db::TransactionGuard writes(m_workspace);
    // applyColumnFormulas opens no transaction itself, so the test holds one as its callers must.
    EXPECT_GT(applyColumnFormulas(m_database, formulas), 0);
    writes.commit();
    std::map<int, std::map<int, double>> overAllLines;
    for (const Line &line : kLines)
        for (const Case &c : cases())
            overAllLines[line.number][c.field] = stored(line.number, c.field);

    // The recalculation, from the values as they were.
    m_database.execute(QStringLiteral("UPDATE Minute SET FreeUSERNumField02 = NULL, FreeUSERNumField03 = NULL, "
                                      "FreeUSERNumField05 = NULL, FreeUSERNumField06 = NULL, FreeUSERNumField07 = 7, "
                                      "FreeUSERNumField08 = NULL"));
    RecalcRunInput input;
    input.database = m_database;
    input.rates.CurrencyRate[0] = 1;
    input.rules.CalcReallyEverything = true;
    input.hasSubTasks = [](int position) { return position == 0; };
    input.taskPathText = [](int) { return QStringLiteral("Murs"); };
    ScriptedPrompts prompts;
    input.prompts = &prompts;
    // The recalculation gets its own formulas object, built from the same layout and rates, so
    // nothing left in the first one can carry over.
    input.columnFormulas = std::make_shared<ColumnFormulas>(layouts, rates());
    RecalcState state;
    state.DialogMode = QStringLiteral("RECALCUL");
    state.DialogSubMode = QStringLiteral("CALCALLTASKS");
    runRecalculation(input, state);

    for (const Line &line : kLines) {
        const std::map<int, QString> grid = gridResults(line);
        for (const Case &c : cases()) {
            SCOPED_TRACE(std::string(c.what) + ", line " + std::to_string(line.number));
            // The first check is on the values copied from the run over all lines, the second on
            // what the recalculation has left in the database.
            EXPECT_EQ(asShown(overAllLines[line.number][c.field]), asShown(grid.at(c.field)));
            EXPECT_EQ(asShown(stored(line.number, c.field)), asShown(grid.at(c.field)));
        }
    }
    // Hand-worked values of line 1: 3 x 2.5, 40 x 3, 3 + empty, 2 x (2.5 + 1).
    EXPECT_DOUBLE_EQ(stored(1, 37), 7.5);
    EXPECT_DOUBLE_EQ(stored(1, 38), 120);
    EXPECT_TRUE(std::isnan(stored(1, 39)) || stored(1, 39) == 0) << "the empty column is left as it is";
    EXPECT_DOUBLE_EQ(stored(1, 40), 3);
    // Field 42 is 2.5 + 1 = 3.5 and field 41 doubles it to 7, which shows that the later column
    // was worked out first.
    EXPECT_DOUBLE_EQ(stored(1, 41), 7);
    EXPECT_DOUBLE_EQ(stored(1, 42), 3.5);
    // 3 / (10 - 10) has no value, so the error's special number is stored in its place.
    EXPECT_DOUBLE_EQ(stored(1, 43), kFormulaErrorValue);
}

TEST_F(ColumnFormulasRun, ALineHoldingItsResultsIsNotWrittenAgain)
{
    ColumnFormulas formulas(fixtureLayouts(), rates());
    applyColumnFormulas(m_database, formulas);
    // The second run finds each result equal to the stored number, the division error included,
    // and writes nothing.
    EXPECT_EQ(applyColumnFormulas(m_database, formulas), 0);
    m_database.execute(QStringLiteral("UPDATE Minute SET FreeUSERNumField01 = 10 WHERE LineNumber = 2"));
    // Line 2's weight changed: its product and the column that follows it.
    EXPECT_EQ(applyColumnFormulas(m_database, formulas), 3);
    EXPECT_DOUBLE_EQ(stored(2, 37), 5);
}

TEST_F(ColumnFormulasRun, ColumnsWithoutFormulasOrHiddenByAPickListRunNothing)
{
    ColumnLayouts layouts = fixtureLayouts();
    // The formula texts stay in the layout here. The list box alone, and further down the position
    // 0 alone, is enough to leave nothing to run.
    for (int field = 36; field <= 43; ++field)
        layouts.MinuteColumns[size_t(field)].ListBox = -1;
    EXPECT_TRUE(ColumnFormulas(layouts, rates()).empty());
    layouts = fixtureLayouts();
    for (int field = 36; field <= 43; ++field)
        layouts.MinuteColumns[size_t(field)].PositionOfField = 0;
    EXPECT_TRUE(ColumnFormulas(layouts, rates()).empty());
}

// A user column picked from a list sheet of the environment holds the
// number of an entry (0 to 499): a value outside is written back held to the
// list, and the formulas see the entry as the grid shows it.
TEST_F(ColumnFormulasRun, AListBoundValueIsHeldToItsListAndShownAsItsEntry)
{
    ColumnLayouts layouts = fixtureLayouts();
    // Position 12 is column 15, so the formula of the next field can refer to this one as O2.
    MinuteColumnDescriptor &picked = layouts.MinuteColumns[44]; // column O
    picked.PositionOfField = 12;
    picked.ListBox = -1;
    picked.SummarySheet = 20;
    MinuteColumnDescriptor &reading = layouts.MinuteColumns[45]; // column P
    reading.PositionOfField = 13;
    // The comparison is with the shown text, number and name together, and not with the stored 7.
    reading.ColumnFormula = QStringLiteral("@IF(O2=\"007 - Parpaing\",1,0)");
    ColumnFormulas formulas(layouts, rates());
    std::vector<QString> entries(500);
    entries[2] = QStringLiteral("Brique");
    // The trailing blank is deliberate: the shown text expected below has none.
    entries[7] = QStringLiteral("Parpaing ");
    entries[499] = QStringLiteral("Dernier");
    // The entries are handed over directly, so the test needs no environment workbook.
    formulas.setListEntries(44, entries);

    const struct
    {
        const char *what;
        db::Value stored;
        const char *shown;
        std::optional<double> heldTo;
    } cases[] = {
        {"above the list", db::Value(612.0), "499 - Dernier", 499.0},
        {"below it", db::Value(-3.0), "0", 0.0},
        {"an entry", db::Value(7.0), "007 - Parpaing", std::nullopt},
        {"a fraction", db::Value(2.4), "002 - Brique", std::nullopt},
        {"nothing", db::Value(), "0", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const sheet::Value shown = formulas.shownValue(44, c.stored);
        // The shown value may be a number or a text, so both are brought to text before comparing.
        EXPECT_EQ(shown.isNumber() ? QString::number(shown.number()) : shown.text(), QString::fromUtf8(c.shown));
        // A value comes back only when the stored one has to be replaced. 2.4 is shown as entry 2
        // yet stays as stored, and an empty value is not filled in.
        EXPECT_EQ(formulas.heldValue(44, c.stored), c.heldTo);
    }

    // Over the lines: 612 and -3 written back, the entry seen by the formula.
    for (const auto &[line, value] : {std::pair{1, 612.0}, std::pair{2, -3.0}, std::pair{3, 7.0}})
        m_database.execute(QStringLiteral("UPDATE Minute SET FreeUSERNumField09 = ? WHERE LineNumber = ?"),
                           {value, line});
    applyColumnFormulas(m_database, formulas);
    EXPECT_DOUBLE_EQ(stored(1, 44), 499);
    EXPECT_DOUBLE_EQ(stored(2, 44), 0);
    EXPECT_DOUBLE_EQ(stored(3, 44), 7);
    EXPECT_DOUBLE_EQ(stored(1, 45), 0);
    EXPECT_DOUBLE_EQ(stored(3, 45), 1);
}

} // namespace
} // namespace kz
