/*
 * Checks insertion and deletion of whole lines on a small prepared sheet that the fixture builds
 * afresh for every test. The source cell at row r, column c holds the text "r-c" and ends up at
 * row r + 2, column c + 8, so a text read back tells where its cell came from. Within a test the
 * calls share one book, so later expectations build on earlier changes.
 */
#include "whole_lines.h"

#include "conversion_sheet.h"
#include "sheet_preparation.h"

#include "common/message_table.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz::conversion {
namespace {

constexpr int kAllRows = kSheetRows;
constexpr int kAllColumns = kSheetColumns;

// An Area takes first row, first column, last row, last column. Reaching from column 1 to the last
// column is what makes a selection count as whole rows; columns() does the same with the rows.
sheet::Area rows(int first, int last) { return {first, 1, last, kAllColumns}; }
sheet::Area columns(int first, int last) { return {1, first, kAllRows, last}; }

class WholeLinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        // A prepared bill: data in I to N from row 3, ten rows.
        for (int row = 1; row <= 10; ++row)
            for (int column = 1; column <= 6; ++column)
                book.setText(1, row, column, QStringLiteral("%1-%2").arg(row).arg(column));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-prepared sheet.
        ASSERT_TRUE(prepareForeignSheet(book, 1));
        ASSERT_TRUE(dressConversionSheet(book, 1));
    }

    sheet::Workbook book;
};

TEST_F(WholeLinesTest, TheFixedAreaAndOddSelectionsAreRefused)
{
    struct Case
    {
        const char *name;
        sheet::Area area;
        int refusal;
    };
    const Case cases[] = {
        {"whole sheet", {1, 1, kAllRows, kAllColumns}, refusal::WholeSheet},
        {"columns 5 to 10", columns(5, 10), refusal::FixedArea},
        {"column H", columns(8, 8), refusal::FixedArea},
        {"rows 2 to 4", rows(2, 4), refusal::FixedArea},
        {"row 1", rows(1, 1), refusal::FixedArea},
        {"a few cells", {3, 9, 5, 10}, refusal::NotWholeLines},
        {"columns 9 to 12", columns(9, 12), 0},
        {"rows 3 to 4", rows(3, 4), 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(wholeLinesRefusal(c.area), c.refusal) << c.name;
        // Accepted cases really change the shared book, so only the return codes are compared.
        // Deleting columns 9 to 12 first also empties the last four columns, which the insertion
        // of four then needs.
        EXPECT_EQ(deleteWholeLines(book, 1, c.area) == 0, c.refusal == 0) << c.name;
        EXPECT_EQ(insertWholeLines(book, 1, c.area) == 0, c.refusal == 0) << c.name;
        EXPECT_TRUE(book.isSheetProtected(1)) << c.name;
    }
}

TEST_F(WholeLinesTest, DeletingRowsAndColumnsTakesTheirData)
{
    ASSERT_EQ(deleteWholeLines(book, 1, rows(3, 4)), 0);
    // Source row 3 stood in row 5 and moves up by the two deleted rows.
    EXPECT_EQ(book.text(1, 3, 9), QStringLiteral("3-1"));
    ASSERT_EQ(deleteWholeLines(book, 1, columns(9, 12)), 0);
    // Source column 5 stood in column 13 and moves left by four, its heading with it.
    EXPECT_EQ(book.text(1, 3, 9), QStringLiteral("3-5"));
    EXPECT_EQ(book.text(1, 2, 9), msg(text::UnitSellingPrice));
}

TEST_F(WholeLinesTest, InsertedLinesAreEmptyAndOpenButKeepTheHeadingRows)
{
    ASSERT_EQ(insertWholeLines(book, 1, columns(12, 14)), 0);
    EXPECT_EQ(book.text(1, 3, 15), QStringLiteral("1-4")) << "the quantities moved right";
    EXPECT_EQ(book.text(1, 3, 12), QString());
    EXPECT_FALSE(book.format(1, 3, 12).locked);
    // Row 200 lies far below the data: new columns are unlocked down to the end of the sheet.
    EXPECT_FALSE(book.format(1, 200, 13).locked);
    EXPECT_EQ(book.format(1, 2, 12).patternForeground, kHeaderBeige) << "the heading row looks the same";
    EXPECT_FALSE(book.format(1, 2, 12).locked) << "a heading cell takes the heading list";
    EXPECT_TRUE(book.format(1, 1, 12).locked);

    ASSERT_EQ(insertWholeLines(book, 1, rows(5, 6)), 0);
    EXPECT_EQ(book.text(1, 7, 9), QStringLiteral("3-1"));
    EXPECT_EQ(book.text(1, 5, 9), QString());
    EXPECT_FALSE(book.format(1, 5, 9).locked);
    EXPECT_FALSE(book.format(1, 6, 100).locked);
    EXPECT_EQ(book.format(1, 5, 2).patternForeground, kHeaderBeige) << "the marker columns look the same";
    EXPECT_FALSE(book.format(1, 5, 2).locked);
    // The fixed columns copy their formats from row 7, the former row 5, so the key cell stays
    // locked while the data cells beside it are open.
    EXPECT_EQ(book.format(1, 5, kKeyColumn).patternForeground, kRowKeyYellow);
    EXPECT_TRUE(book.format(1, 5, kKeyColumn).locked);
}

TEST_F(WholeLinesTest, ColumnsWouldBePushedOffTheSheetOnlyWhenEmpty)
{
    const Unprotected lifted(book, 1);
    book.setText(1, 40, 255, QStringLiteral("keep me"));
    // The guard lives until the test ends, so protection is set again by hand before the calls.
    book.setSheetProtected(1, true);
    // Three new columns need 254 to 256 empty (256 - 3 + 1 = 254), and 255 is filled. A single one
    // needs only 256.
    EXPECT_EQ(insertWholeLines(book, 1, columns(12, 14)), refusal::ColumnsWouldBeLost);
    EXPECT_EQ(book.text(1, 40, 255), QStringLiteral("keep me"));
    EXPECT_EQ(book.text(1, 3, 12), QStringLiteral("1-4")) << "nothing moved";
    EXPECT_EQ(insertWholeLines(book, 1, columns(12, 12)), 0) << "column 256 is empty";
    EXPECT_EQ(book.text(1, 40, 256), QStringLiteral("keep me"));
}

} // namespace
} // namespace kz::conversion
