// Special columns: a user column coded as a cost of chosen kinds or as a
// field of the minute line receives, on each task row, the sum over the
// task's lines.

#include "reports/engine/bill_sheet.h"
#include "reports/engine/hand_off.h"
#include "reports/engine/special_columns.h"

#include "common/estimatefile/estimate_database.h"
#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// The fixture pairs an estimate database with in-memory workbooks: `profile` holds the column
// codes, `source` the task rows to fill, and `handOffBook` the tree rows that tell how a task is
// priced. The test case varies the pricing flag and WithAllDetailLines over this same data.
class SpecialColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        BuildFieldCatalogue();
        path = folder.filePath(QStringLiteral("Villa.DEV"));
        CreateEstimateDatabase(path, false, false, false);
        database = db::Workspace::defaultWorkspace().openDatabase(path);
        // Clearing the table first means the expected sums rest on the rows inserted below and on
        // nothing the new estimate may already hold.
        database.execute(QStringLiteral("DELETE FROM Minute"));
        // Task 1.1: supplies of kinds 1, 3 and 2; a line of labour of kind 4.
        const struct
        {
            int line;
            int supplyKind, timeKind;
            double totalSupply, coefficient, totalCost, time;
        } lines[] = {{1, 1, 0, 100, 1.2, 150, 0}, {2, 3, 0, 40, 1, 60, 0}, {3, 2, 4, 7, 1, 9, 2.5}};
        // The line number is bound twice, for LineNumber and for IndexForWholeMinute, so that nine
        // values answer the nine placeholders.
        for (const auto &l : lines)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                                            "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, "
                                            "FreeField, IndexForWholeMinute, SupplyKind, TimeKind, TotalSupply, "
                                            "KSPForSupply, TotalCost, TotalTime) "
                                            "VALUES (?, ?, 'x', 'u', '', '', '', '', '', '', '', ?, ?, ?, ?, ?, ?, ?)"),
                             {QStringLiteral("0101000000000000"), l.line, l.line, l.supplyKind, l.timeKind,
                              l.totalSupply, l.coefficient, l.totalCost, l.time});
        // Task 1.2 has no line 1: it receives nothing.
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                                        "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, FreeField, "
                                        "IndexForWholeMinute, SupplyKind, TotalSupply) "
                                        "VALUES ('0102000000000000', 2, 'y', 'u', '', '', '', '', '', '', '', 2, 1, 500)"));
        profile.insertSheets(2, 1);
        // A kind list is "ID:" followed by two digits per kind: "ID:0103" names kinds 1 and 3, so
        // column 10 expects 100 + 40 = 140. "ID:0x" breaks that form, and "Remarque" is no special
        // code at all.
        const QStringList codes[] = {{"FO-PR", "ID:0103"}, {"FIELD 17", ""}, {"FO-PV", "ID:01"},
                                     {"MO-HR", "ID:04"},   {"FO-PR", "ID:0x"}, {"Remarque", ""}};
        for (int i = 0; i < 6; ++i) {
            profile.setText(1, 2, 10 + i, codes[i][0]);
            profile.setText(1, 3, 10 + i, codes[i][1]);
        }
        // Both rows get a quantity of 2 in column 4, the divisor expected for a task priced by
        // total. Their tree row equals their own row, so row 4 of `source` is paired with row 4 of
        // `handOffBook`.
        for (const int row : {4, 5}) {
            source.setText(1, row, kRowKindColumn, row == 4 ? QStringLiteral("0101000000000000")
                                                             : QStringLiteral("0102000000000000"));
            source.setNumber(1, row, 4, 2);
            source.setNumber(1, row, kTreeRowColumn, row);
        }
        // Writing a sum of 0 into this row would replace the text, which is how an untouched row
        // is told from one filled with nothing.
        source.setText(1, 5, 10, QStringLiteral("gardé"));
    }
    // The connection is closed here, before the members are destroyed and QTemporaryDir removes
    // the folder that holds the file.
    void TearDown() override { database.close(); }

    QTemporaryDir folder;
    QString path;
    db::Database database;
    sheet::Workbook profile, source, handOffBook;
    ReportHandOff handOff;
    ReportSettings settings;
};

TEST_F(SpecialColumnsTest, EachTaskRowReceivesTheSumsOfItsLinesOfTheListedKinds)
{
    for (const bool byTotal : {false, true}) {
        SCOPED_TRACE(byTotal ? "priced by total" : "priced by unit");
        ScopedScriptedPrompts prompts;
        // A value of -1 in column 14 of the tree row marks the task as priced by total. The second
        // pass leaves it in the workbook, which is why the check after the loop still divides by
        // 2.
        handOffBook.setNumber(1, 4, 14, byTotal ? -1 : 0);
        const SpecialColumns special = ReadSpecialColumns(profile);
        ASSERT_TRUE(special.SpecialColumnsDefined);
        // The malformed kind list is said once and the column is no special one.
        ASSERT_EQ(prompts->messageTexts().size(), 1);
        EXPECT_EQ(prompts->messageTexts().first(), msg(2543) + QStringLiteral(" N.\r\r") + msg(5709));
        EXPECT_EQ(special.column(14).sum, SpecialColumn::Sum::None);
        ComputeSpecialColumns(special, source, handOffBook, handOff, settings, database);
        const double per = byTotal ? 2 : 1;
        EXPECT_DOUBLE_EQ(source.number(1, 4, 10), 140 / per);
        // The field column takes no list of kinds, so the three lines count: 150 + 60 + 9 = 219.
        EXPECT_DOUBLE_EQ(source.number(1, 4, 11), 219 / per);
        // Kind 1 alone is listed, and its supply of 100 is multiplied by the coefficient 1.2.
        EXPECT_DOUBLE_EQ(source.number(1, 4, 12), 120 / per);
        EXPECT_DOUBLE_EQ(source.number(1, 4, 13), 2.5 / per);
        EXPECT_EQ(source.cellType(1, 4, 15), sheet::CellType::Empty);
        // No line 1: the row is left as it was.
        EXPECT_EQ(source.text(1, 5, 10), QStringLiteral("gardé"));
    }
    // With all detail lines the field column is not computed: 0.
    settings.WithAllDetailLines = true;
    // The codes are read again here, so the message about the malformed list comes a second time
    // and needs a prompt to receive it.
    ScopedScriptedPrompts prompts;
    ComputeSpecialColumns(ReadSpecialColumns(profile), source, handOffBook, handOff, settings, database);
    EXPECT_EQ(source.number(1, 4, 11), 0);
    EXPECT_DOUBLE_EQ(source.number(1, 4, 10), 140 / 2.0);
}

TEST(SpecialColumns, CurrencyColumnsAddTheHoursOfTheCurrenciesListed)
{
    ReportHandOff handOff;
    // Hours of kind 5 are paid in currency 3, so the 30 is matched through this table while the 80
    // is matched by the supply's own currency, 2. The list {3} therefore gives 30, and {2, 3}
    // gives 80 + 30 = 110.
    handOff.HoursRateCurrency[5] = 3;
    SpecialColumn column;
    column.sum = SpecialColumn::Sum::MnPR;
    column.kinds = {3};
    SpecialLine line;
    line.values[6] = 2;   // currency of the supply
    line.values[13] = 5;  // hours kind, paid in currency 3
    line.values[10] = 80; // TotalSupply
    line.values[16] = 30; // TotalAmountForTime
    EXPECT_EQ(SpecialLineSum(column, line, handOff), 30);
    column.kinds = {2, 3};
    EXPECT_EQ(SpecialLineSum(column, line, handOff), 110);
}

} // namespace
} // namespace kz::report
