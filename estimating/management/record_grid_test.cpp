/*
 * Checks RecordGrid against the definitions from sampleDefinitions, first in memory and then
 * through an estimate's database. A grid is built from column definitions, stored values and two
 * parallel lists of names and texts fed by the estimate; typing into a row recalculates its book,
 * and recordedValues gives what goes to the register. The second test writes definitions and typed
 * values into an estimate and reads them back, so writers and readers must agree on slots and on
 * empty texts.
 */
#include "common/register/record_grid.h"

#include "common/register/record_grid_test_support.h"

#include "common/message_table.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"

#include "platform/db/database.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

class RecordGridTest : public ::testing::Test
{
protected:
    EstimateWindowTestBed bed;
};

TEST_F(RecordGridTest, VariablesAreTypedComputedOrFedAndOnlyTheirValuesGoToTheRegister)
{
    const ColumnDefinitions definitions = sampleDefinitions();
    VariableValues values;
    values.numbers[1] = 3;
    values.texts[51] = QStringLiteral("Tuile");
    RecordGrid grid;
    // Names and values pair up by position. The blanks and lower case of the first name must not
    // matter: it still feeds variable 5, whose recorded value below is 5.5.
    grid.build(definitions, values, {QStringLiteral(" tauxtva "), QStringLiteral("Chantier")},
               {QStringLiteral("5,5"), QStringLiteral("\"Lyon 3e\"")});
    ASSERT_TRUE(grid.hasRecordedRows());

    // Per variable: its row, typed, computed, hidden, value list.
    const struct
    {
        int number, row;
        bool typed, computed, hidden;
        QStringList valueList;
    } expected[] = {
        {1, 3, true, false, false, {}},
        {2, 4, false, true, false, {}},
        {51, 5, true, false, false, {QStringLiteral("Tuile"), QStringLiteral("Ardoise"), QStringLiteral("Zinc")}},
        {5, 6, false, false, true, {}},
        {53, 7, false, false, true, {}},
        {54, 8, true, false, true, {}},
        {55, 9, false, true, false, {}},
        {56, 12, false, false, true, {}},
    };
    const QList<RecordGrid::Row> rows = grid.rows();
    // An assertion that stops the test, because the loop indexes rows by the size of the table.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].number);
        EXPECT_EQ(rows[i].number, expected[i].number);
        EXPECT_EQ(rows[i].row, expected[i].row);
        EXPECT_EQ(rows[i].typed, expected[i].typed);
        EXPECT_EQ(rows[i].computed, expected[i].computed);
        EXPECT_EQ(rows[i].hidden, expected[i].hidden);
        EXPECT_EQ(rows[i].valueList, expected[i].valueList);
    }
    // Variable 3 has no place: no row. The computed one doubles the first.
    EXPECT_EQ(grid.book().number(1, 4, 4), 6);
    // type takes the row, not the variable number: row 3 holds variable 1, and 12,5 typed there
    // makes the computed row 4 show 25.
    EXPECT_TRUE(grid.type(3, QStringLiteral("12,5")));
    EXPECT_EQ(grid.book().number(1, 4, 4), 25);
    EXPECT_TRUE(grid.type(3, QStringLiteral("12.5")));
    // A refused text leaves the cell alone; variable 1 is still recorded as 12.5 further down.
    EXPECT_FALSE(grid.type(3, QStringLiteral("douze")));
    EXPECT_FALSE(grid.type(4, QStringLiteral("1"))) << "a computed variable cannot be typed";
    EXPECT_FALSE(grid.type(6, QStringLiteral("1"))) << "nor one the estimate feeds";
    EXPECT_TRUE(grid.type(5, QStringLiteral("Zinc prépatiné")));
    EXPECT_EQ(grid.book().text(1, 5, 4), QStringLiteral("Zinc prépa")) << "a text of 10 keeps its first 10 characters";

    // The standard values reach the formulas that read them.
    StandardValues standard;
    // Slot 5 is read by the formula of variable 55, which sits in row 9.
    standard.bySlot[5] = QStringLiteral("Réfection toiture école");
    grid.fillStandard(standard);
    EXPECT_EQ(grid.book().text(1, 9, 4), QStringLiteral("Réfection toiture école"));

    // Recorded: typed variables and those the estimate feeds, with the fed values read as the estimate wrote them.
    QMap<int, db::Value> recorded;
    for (const reg::ExtendedValue &value : grid.recordedValues())
        recorded[value.number] = value.value;
    // QMap gives its keys sorted, so the order of recordedValues does not matter here. The
    // computed variables 2 and 55 are left out, and 54 is in although nothing was typed into it.
    EXPECT_EQ(recorded.keys(), (QList<int>{1, 5, 51, 54, 56}));
    EXPECT_EQ(recorded[1].toDouble(), 12.5);
    EXPECT_EQ(recorded[5].toDouble(), 5.5);
    EXPECT_EQ(recorded[51].toString(), QStringLiteral("Zinc prépa"));
    EXPECT_EQ(recorded[56].toString(), QStringLiteral("Lyon 3e")) << "a quoted value is a text, without its quotes";
}

TEST_F(RecordGridTest, TheEstimateKeepsTheDefinitionsAndTheTypedValues)
{
    const QString path = bed.makeEstimate(QStringLiteral("Grille.DEV"), kSmallTree);
    db::Workspace workspace;
    db::Database estimate = workspace.openDatabase(path);
    // Both readers return no value before the first write, which tells an estimate that keeps
    // nothing from one that keeps empty texts or zeros.
    EXPECT_FALSE(readColumnDefinitions(estimate, QStringLiteral("LocalColNames")).has_value());
    EXPECT_FALSE(readLocalValues(estimate).has_value());
    ColumnDefinitions definitions = sampleDefinitions();
    definitions[16].varFutureText.clear();
    writeLocalColumnDefinitions(workspace, estimate, definitions);
    const std::optional<ColumnDefinitions> read = readColumnDefinitions(estimate, QStringLiteral("LocalColNames"));
    ASSERT_TRUE(read.has_value());
    // Slots count from 1, so element 0 is not compared.
    for (int slot = 1; slot <= 105; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ((*read)[size_t(slot)].headName, definitions[size_t(slot)].headName);
        EXPECT_EQ((*read)[size_t(slot)].colPosition, definitions[size_t(slot)].colPosition);
    }
    EXPECT_EQ((*read)[16].varFutureText, QStringLiteral("YY")) << "an empty VarFuture comes back as YY";
    EXPECT_EQ((*read)[68].varFutureText, QStringLiteral("YN"));

    RecordGrid grid;
    grid.build(definitions, {}, {QStringLiteral("TauxTVA")}, {QStringLiteral("20")});
    grid.type(3, QStringLiteral("7"));
    grid.type(5, QStringLiteral("Ardoise"));
    grid.storeLocalValues(workspace, estimate, definitions);
    const std::optional<VariableValues> values = readLocalValues(estimate);
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(values->numbers[1], 7);
    EXPECT_EQ(values->texts[51], QStringLiteral("Ardoise"));
    EXPECT_EQ(values->numbers[5], 0) << "a fed variable is not the estimate's to keep";
}

} // namespace
} // namespace kz
