/*
 * Checks the search that FindNextInSheet makes in a sheet: its scan order, wrap-round, column
 * limit, case, whole-cell, number and formula matching. SetUp fills sheet 1 with texts, numbers, a
 * formula and a hidden row, and find() searches that sheet from a given cell. The table in the
 * test pairs a start cell and a search with the position expected, so its results depend on where
 * SetUp puts the cells.
 */
#include "find_in_sheet_dialog.h"

#include "common/separators.h"
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

using namespace kz;

namespace {

class FindInSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        book.setText(1, 2, 2, QStringLiteral("Carrelage sol"));
        book.setText(1, 5, 12, QStringLiteral("carrelage mural"));
        book.setText(1, 8, 3, QStringLiteral("Carrelage"));
        book.setNumber(1, 9, 4, 12.345);
        book.setNumber(1, 10, 4, 12.35);
        book.setFormula(1, 11, 5, QStringLiteral("\"Faï\"&\"ence\""));
        book.setText(1, 12, 2, QStringLiteral("Faïence cachée"));
        book.setRowsHidden(1, 12, 12, true);
        // The separator is a global, so it is kept here and put back in TearDown, which runs even
        // after a failed check.
        keptSeparator = DecimalSeparator;
        DecimalSeparator = QStringLiteral(",");
    }
    void TearDown() override { DecimalSeparator = keptSeparator; }

    std::optional<sheet::CellPosition> find(int row, int column, SheetSearch search)
    {
        return FindNextInSheet(book, 1, row, column, search);
    }

    sheet::Workbook book;
    QString keptSeparator;
};

TEST_F(FindInSheet, ScansFromTheActiveCellRoundTheSheet)
{
    SheetSearch byColumns;
    byColumns.text = QStringLiteral("carrelage");
    SheetSearch byRows = byColumns;
    // From (2, 2) the scan by columns meets (8, 3) first, as column 3 comes before 12; by rows it
    // meets (5, 12), as row 5 comes before 8.
    byRows.byColumns = false;
    SheetSearch priced = byColumns;
    // Column 12 lies beyond 9, so the search from (8, 3) skips (5, 12) and wraps to (2, 2).
    priced.lastColumn = 9;
    SheetSearch entire = byColumns;
    entire.entireCell = true;
    SheetSearch cased = byColumns;
    cased.matchCase = true;
    SheetSearch number;
    number.text = QStringLiteral("12,34");
    number.numbers = true;
    SheetSearch formula;
    // The formula holds "Faï" and "ence" apart, so only its computed text can match. The hidden
    // (12, 2) would be met first if hidden rows counted.
    formula.text = QStringLiteral("Faïence");
    const struct
    {
        const char *name;
        int row, column;
        SheetSearch search;
        std::optional<sheet::CellPosition> found;
    } cases[] = {
        {"down the column, then the next ones", 1, 1, byColumns, sheet::CellPosition{2, 2}},
        {"after the start", 2, 2, byColumns, sheet::CellPosition{8, 3}},
        {"by columns reaches column 12", 8, 3, byColumns, sheet::CellPosition{5, 12}},
        {"wraps round to the first", 5, 12, byColumns, sheet::CellPosition{2, 2}},
        {"the priced columns only", 8, 3, priced, sheet::CellPosition{2, 2}},
        {"by rows", 2, 2, byRows, sheet::CellPosition{5, 12}},
        {"the whole cell", 1, 1, entire, sheet::CellPosition{8, 3}},
        {"the case", 1, 1, cased, sheet::CellPosition{5, 12}},
        {"a number to two decimals with the local separator", 1, 1, number, sheet::CellPosition{9, 4}},
        {"a formula's text, never a hidden row", 1, 1, formula, sheet::CellPosition{11, 5}},
        {"the only match is the start", 11, 5, formula, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find(c.row, c.column, c.search), c.found);
    }
    EXPECT_FALSE(FindNextInSheet(sheet::Workbook(), 1, 1, 1, byColumns)) << "an empty sheet";
}

} // namespace
