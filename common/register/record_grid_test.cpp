#include "record_grid.h"

#include "record_grid_test_support.h"

#include "common/message_table.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

constexpr int kCalcs = 2, kPrevious = 3;

// The latest statement sits in row 2 of Previous at the columns the record
// has in Calcs, so a formula computes the change since then; without a
// statement the row holds zeros.
TEST(RecordGridPrevious, TheLatestStatementSitsAtTheRecordsColumnsAndZerosWithoutOne)
{
    ColumnDefinitions definitions = sampleDefinitions();
    // The change of the surface (column B) since the statement, in column M.
    ColumnDefinition &change = definitions[size_t(4 + 14)];
    change.fieldName = QStringLiteral("V4");
    change.headName = QStringLiteral("Écart");
    change.colPosition = 13;
    change.varSeries = QStringLiteral("=B2-Previous!B2");
    definitions[10].colPosition = 14; // the state
    definitions[9].colPosition = 15;  // the result
    definitions[1].colPosition = 16;  // the internal number
    VariableValues values;
    values.numbers[1] = 150;
    RecordGrid grid;
    grid.build(definitions, values, {}, {});

    grid.fillPrevious(nullptr);
    for (int column : {1, 2, 10, 13, 14, 120})
        EXPECT_EQ(grid.book().number(kPrevious, 2, column), 0) << column;
    EXPECT_EQ(grid.book().number(kCalcs, 2, 13), 150);

    std::vector<db::Value> statement(108);
    statement[6] = QStringLiteral("Ancien titre");
    statement[7] = 3.0;  // version B
    statement[8] = 46000.5;
    statement[13] = 1.0; // won
    statement[17] = 120.0;
    statement[67] = QStringLiteral("Zinc");
    grid.fillPrevious(&statement);
    const struct
    {
        int column;
        QString text;
    } expected[] = {
        {2, QStringLiteral("120")},         // variable 1
        {4, QStringLiteral("Zinc")},        // variable 51
        {10, QStringLiteral("Ancien titre")},
        {14, QStringLiteral("B")},
        {15, msg(2969)},
        {11, QString()},                    // variable 56, a text the statement does not hold
        {30, QStringLiteral("0")},
    };
    for (const auto &e : expected)
        EXPECT_EQ(grid.book().text(kPrevious, 2, e.column), e.text) << e.column;
    EXPECT_EQ(grid.book().number(kPrevious, 2, 16), 46000.5);
    EXPECT_EQ(grid.book().number(kCalcs, 2, 13), 30);

    // Another statement replaces the whole row.
    std::vector<db::Value> older(108);
    grid.fillPrevious(&older);
    EXPECT_EQ(grid.book().text(kPrevious, 2, 10), QString());
    EXPECT_EQ(grid.book().number(kCalcs, 2, 13), 150);
}

} // namespace
} // namespace kz
