/*
 * Checks the preparation and dressing of client sheets by building small bills in memory and
 * reading cells, formats and limits back. Each bill is made of texts that name their own row and
 * column, so a cell read after the preparation tells where it came from. The tests follow the
 * order of the open command, preparing before dressing, and then cover hidden columns, sheets near
 * the column limit, repeated dressing and minute sheets.
 */
#include "sheet_preparation.h"

#include "conversion_sheet.h"

#include "common/message_table.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz::conversion {
namespace {

// Loads the language file for every test, because the sheet's kind and headings are texts taken
// from msg().
class SheetPreparationTest : public ::testing::Test
{
protected:
    void SetUp() override { loadLanguageFileForTests(); }

    // A client's bill: `columns` columns of `rows` rows from A1.
    void clientBill(int columns, int rows = 4)
    {
        // Emptying the workbook lets one test build several bills in turn; otherwise the fixed
        // area of the previous case would still be there.
        book.clear();
        for (int row = 1; row <= rows; ++row)
            for (int column = 1; column <= columns; ++column)
                book.setText(1, row, column, QStringLiteral("%1-%2").arg(row).arg(column));
    }

    QStringList headings(int first, int last)
    {
        QStringList texts;
        for (int column = first; column <= last; ++column)
            texts << book.text(1, 2, column);
        return texts;
    }

    sheet::Workbook book;
};

// The bills have six, three and seven columns: exactly the standard ones, too few for a specific
// column, and one more than the standard ones.
TEST_F(SheetPreparationTest, AForeignSheetGetsTheFixedAreaAndTheStandardHeadings)
{
    struct Case
    {
        const char *name;
        int columns;
        QStringList headingsItoO;
    };
    const QString specific = msg(text::FirstSpecific);
    const Case cases[] = {
        {"six columns", 6,
         {msg(text::Reference), msg(text::Description), msg(text::Unit), msg(text::Quantity),
          msg(text::UnitSellingPrice), msg(text::TotalSellingPrice), specific}},
        {"three columns", 3, {msg(text::Reference), msg(text::Description), msg(text::Unit), {}, {}, {}, {}}},
        {"seven columns", 7,
         {msg(text::Reference), msg(text::Description), msg(text::Unit), msg(text::Quantity),
          msg(text::UnitSellingPrice), msg(text::TotalSellingPrice), {}}},
    };
    for (const Case &c : cases) {
        clientBill(c.columns);
        // Guards the starting point: H2 names no kind yet. After the preparation it holds the
        // ordinary kind, which is why the same call gives another answer below.
        ASSERT_EQ(sheetKind(book, 1), SheetKind::Foreign) << c.name;
        ASSERT_TRUE(prepareForeignSheet(book, 1)) << c.name;
        ASSERT_TRUE(dressConversionSheet(book, 1)) << c.name;
        EXPECT_EQ(book.text(1, 1, 1), msg(text::Identity)) << c.name;
        EXPECT_EQ(headings(1, 8), (QStringList{"1", "2", "3", "4", "5", "6", "7", msg(text::OrdinaryKind)}))
            << c.name;
        EXPECT_EQ(headings(9, 15), c.headingsItoO) << c.name;
        // The seventh client column lands in column 15 and gets no heading, so the specific
        // heading moves on to column 16.
        if (c.columns == 7) {
            EXPECT_EQ(book.text(1, 2, 16), specific) << c.name;
        }
        if (c.columns == 6) {
            EXPECT_TRUE(book.format(1, 2, 15).wrapText) << "the first specific heading is laid out as the others";
            EXPECT_EQ(book.format(1, 2, 15).horizontal, sheet::HorizontalAlignment::Center);
        }
        // The client's data from I3.
        EXPECT_EQ(book.text(1, 3, 9), QStringLiteral("1-1")) << c.name;
        // The last client cell, row 4 of the last column, moves down by two rows and right by
        // eight columns.
        EXPECT_EQ(book.text(1, 6, 8 + c.columns), QStringLiteral("4-%1").arg(c.columns)) << c.name;
        EXPECT_EQ(sheetKind(book, 1), SheetKind::Ordinary) << c.name;
        // Dressed: the fixed area locked, the data and markers open.
        EXPECT_TRUE(book.isSheetProtected(1));
        EXPECT_TRUE(book.format(1, 1, 3).locked) << c.name;
        EXPECT_TRUE(book.format(1, 2, 9).locked == false) << c.name << ": headings take the heading list";
        EXPECT_TRUE(book.format(1, 5, kKeyColumn).locked) << c.name;
        EXPECT_FALSE(book.format(1, 5, 2).locked) << c.name;
        EXPECT_FALSE(book.format(1, 5, 9).locked) << c.name;
        EXPECT_EQ(book.format(1, 5, kKeyColumn).patternForeground, kRowKeyYellow) << c.name;
        EXPECT_EQ(book.format(1, 5, 2).patternForeground, kHeaderBeige) << c.name;
        EXPECT_EQ(book.maxColumn(1), kSheetColumns);
        EXPECT_EQ(book.maxRow(1), kSheetRows);
    }
}

// Covers the two ends of the column range: columns that must reappear, and bills that almost fill
// the sheet or leave too little room.
TEST_F(SheetPreparationTest, HiddenColumnsAreShownAndWideDataKeepsItsLastColumn)
{
    clientBill(4);
    // Client columns 2 and 3 become columns 10 and 11 once the eight columns are in front of them.
    book.setColumnsHidden(1, 2, 3, true);
    ASSERT_TRUE(prepareForeignSheet(book, 1));
    EXPECT_FALSE(book.isColumnHidden(1, 10));
    EXPECT_FALSE(book.isColumnHidden(1, 11));

    // Data up to column 247 (239 of the client's): it ends at the sheet's edge.
    clientBill(239, 2);
    ASSERT_TRUE(prepareForeignSheet(book, 1));
    EXPECT_EQ(book.text(1, 3, 247), QStringLiteral("1-239"));
    EXPECT_EQ(book.text(1, 2, 248), msg(text::FirstSpecific));
    EXPECT_TRUE(dressConversionSheet(book, 1));

    // A sheet full to its last column cannot take the fixed area.
    clientBill(250, 1);
    // 250 client columns and eight more do not fit, so the preparation gives up at its first
    // insertion.
    EXPECT_FALSE(prepareForeignSheet(book, 1));
    EXPECT_EQ(book.text(1, 1, 1), QStringLiteral("1-1")) << "nothing moved";
}

// Dressing must not shift data or widen the sheet. The last column stays 15: eight fixed columns,
// six of data and the specific heading.
TEST_F(SheetPreparationTest, APreparedSheetIsOnlyDressedAgain)
{
    clientBill(6);
    ASSERT_TRUE(prepareForeignSheet(book, 1));
    ASSERT_TRUE(dressConversionSheet(book, 1));
    const QString saved = book.text(1, 3, 9);
    EXPECT_EQ(sheetKind(book, 1), SheetKind::Ordinary) << "the open command leaves it as it is";
    ASSERT_TRUE(dressConversionSheet(book, 1));
    EXPECT_EQ(book.text(1, 3, 9), saved);
    EXPECT_EQ(book.lastColumn(1), 15);
}

TEST_F(SheetPreparationTest, AMinuteSheetKeepsItsKeyColumnOpenForDetailMarks)
{
    clientBill(6);
    ASSERT_TRUE(prepareForeignSheet(book, 1));
    // The kind is changed between the two steps because dressing reads it from the sheet to choose
    // the colour and the locks of the key column.
    setSheetKind(book, 1, true, true);
    ASSERT_TRUE(dressConversionSheet(book, 1));
    // Only the rows from 3 down are open in the key column of a minute sheet; its heading in row 2
    // stays locked.
    EXPECT_FALSE(book.format(1, 5, kKeyColumn).locked);
    EXPECT_TRUE(book.format(1, 2, kKeyColumn).locked);
    EXPECT_EQ(book.format(1, 5, kKeyColumn).patternForeground, kMinuteYellow);
}

} // namespace
} // namespace kz::conversion
