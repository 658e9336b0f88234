// Formats kept per cell: changing some attributes keeps the others, the text
// shown follows the number format, clearing contents keeps formats, and row
// and column settings follow structural edits.

#include "cell_address.h"
#include "sheet_test_support.h"
#include "workbook.h"

#include <gtest/gtest.h>
#include <functional>

using namespace kz::sheet;

TEST(Formats, ChangesKeepOtherAttributes)
{
    Workbook book;
    book.setNumber(1, 2, 2, 1);
    ASSERT_EQ(book.changeFormat(1, {1, 1, 3, 3}, [](CellFormat &f) { f.bold = true; }), SheetError::None);
    book.changeFormat(1, {2, 2, 2, 2}, [](CellFormat &f) {
        f.numberFormat = QStringLiteral("0.00");
        f.horizontal = HorizontalAlignment::Right;
    });
    const CellFormat centre = book.format(1, 2, 2);
    EXPECT_TRUE(centre.bold);
    EXPECT_EQ(centre.numberFormat, QStringLiteral("0.00"));
    EXPECT_EQ(centre.horizontal, HorizontalAlignment::Right);
    EXPECT_TRUE(book.format(1, 3, 3).bold);
    EXPECT_EQ(book.format(1, 3, 3).numberFormat, QStringLiteral("General"));
    EXPECT_FALSE(book.format(1, 4, 4).bold);
    // Formatted empty cells do not count as used for values, but are kept.
    EXPECT_EQ(book.cellType(1, 3, 3), CellType::Empty);

    book.clearRange(1, {2, 2, 2, 2}, ClearKind::Contents);
    EXPECT_TRUE(book.format(1, 2, 2).bold);
    book.clearRange(1, {1, 1, 3, 3}, ClearKind::Formats);
    EXPECT_EQ(book.format(1, 2, 2), CellFormat());
    EXPECT_EQ(book.lastRow(1), 0);
}

TEST(Formats, TextShownFollowsTheNumberFormat)
{
    const struct
    {
        double value;
        const char *code;
        const char *shown;
    } cases[] = {
        {1234.5, "#,##0.00", "1 234,50"},
        {0.25, "0%", "25%"},
        {7, "0000", "0007"},
        {-2, "0.00;-0.00;\"x\"", "-2,00"},
        {0, "0.00;-0.00;\"x\"", "x"},
        {1.5, "General", "1,5"},
    };
    Workbook book;
    book.setSeparators({u',', u' ', u'/', u':'});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        book.setNumber(1, 1, 1, c.value);
        book.changeFormat(1, {1, 1, 1, 1}, [&](CellFormat &f) { f.numberFormat = QString::fromUtf8(c.code); });
        EXPECT_EQ(book.text(1, 1, 1), QString::fromUtf8(c.shown));
    }
    book.setFormula(1, 2, 1, QStringLiteral("NA()"));
    EXPECT_EQ(book.text(1, 2, 1), QStringLiteral("#N/A"));
}

TEST(Formats, RowsAndColumnsFollowStructuralEdits)
{
    Workbook book;
    book.setRowHeight(1, 5, 5, 500);
    book.setRowsHidden(1, 6, 6, true);
    book.setColumnWidth(1, 3, 3, 30);
    book.mergeCells(1, {5, 1, 6, 2});
    book.changeFormat(1, {5, 1, 5, 1}, [](CellFormat &f) { f.italic = true; });
    book.insertRows(1, 2, 3);
    book.insertColumns(1, 1, 1);
    EXPECT_EQ(book.rowHeight(1, 8), 500);
    EXPECT_TRUE(book.isRowHidden(1, 9));
    EXPECT_FALSE(book.isRowHidden(1, 6));
    EXPECT_EQ(book.columnWidth(1, 4), 30);
    EXPECT_EQ(book.mergedAreas(1), (std::vector<Area>{{8, 2, 9, 3}}));
    EXPECT_TRUE(book.format(1, 8, 2).italic);
    PageSetup page;
    page.printAreas = {{1, 1, 20, 5}};
    page.titleFirstRow = 3, page.titleLastRow = 4;
    page.rowBreaks = {10};
    book.setPageSetup(1, page);
    DrawnObject line;
    line.row1 = 10.5, line.row2 = 12;
    book.addObject(1, line);
    book.insertRows(1, 4, 2);
    EXPECT_EQ(book.pageSetup(1).printAreas, (std::vector<Area>{{1, 1, 22, 5}}));
    EXPECT_EQ(book.pageSetup(1).titleLastRow, 6);
    EXPECT_EQ(book.pageSetup(1).rowBreaks, (std::vector<int>{12}));
    EXPECT_EQ(book.objects(1)[0].row1, 12.5);
    book.deleteRows(1, 1, 13);
    EXPECT_EQ(book.pageSetup(1).printAreas, (std::vector<Area>{{1, 1, 9, 5}}));
    EXPECT_EQ(book.pageSetup(1).titleFirstRow, 0);
    EXPECT_TRUE(book.pageSetup(1).rowBreaks.empty());
    EXPECT_EQ(book.objects(1)[0].row1, 1);
    EXPECT_EQ(book.objects(1)[0].row2, 1);
    // A new merge over an old one replaces it.
    book.mergeCells(1, {9, 3, 10, 4});
    EXPECT_EQ(book.mergedAreas(1), (std::vector<Area>{{9, 3, 10, 4}}));
}

TEST(Formats, PaletteAndDefaults)
{
    Workbook book;
    EXPECT_EQ(book.paletteColor(1), 0xff000000u);
    EXPECT_EQ(book.paletteColor(3), 0xffff0000u);
    EXPECT_EQ(book.paletteColor(57), 0u);
    book.setPaletteColor(56, 0xff101010);
    EXPECT_EQ(book.paletteColor(56), 0xff101010u);
    book.clear();
    EXPECT_EQ(book.paletteColor(56), 0xff333333u);
    EXPECT_EQ(book.sheetCount(), 1);
}

TEST(Formats, ProtectionRefusesTheUsersChangesToLockedCells)
{
    Workbook book;
    book.setNumber(1, 1, 1, 1);
    book.changeFormat(1, {2, 1, 2, 3}, [](CellFormat &f) { f.locked = false; });
    book.changeFormat(1, {1, 5, kMaxRows, 5}, [](CellFormat &f) { f.locked = false; });
    book.setSheetProtected(1, true);
    const struct
    {
        const char *story;
        std::function<SheetError(Workbook &)> edit;
        SheetError expected;
    } cases[] = {
        {"typing into a locked cell", [](Workbook &b) { return b.setEntry(1, 1, 1, QStringLiteral("2")); },
         SheetError::SheetProtected},
        {"typing into an unlocked cell", [](Workbook &b) { return b.setEntry(1, 2, 2, QStringLiteral("2")); },
         SheetError::None},
        {"pasting over locked cells", [](Workbook &b) { b.copy(1, {2, 2, 2, 2}); return b.paste(1, {1, 1, 1, 1}); },
         SheetError::SheetProtected},
        {"pasting over unlocked cells",
         [](Workbook &b) { b.copy(1, {1, 1, 1, 1}); return b.paste(1, {2, 1, 2, 3}); }, SheetError::None},
        {"typing into an unlocked column", [](Workbook &b) { return b.setEntry(1, 900, 5, QStringLiteral("1")); },
         SheetError::None},
        {"pasting into an unlocked column",
         [](Workbook &b) { b.copy(1, {1, 1, 1, 1}); return b.paste(1, {70, 5, 80, 5}); }, SheetError::None},
        {"inserting rows", [](Workbook &b) { return b.insertRows(1, 5, 1); }, SheetError::SheetProtected},
        {"the program's own write", [](Workbook &b) { return b.setNumber(1, 1, 1, 5); }, SheetError::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        EXPECT_EQ(c.edit(book), c.expected);
    }
    book.setSheetProtected(1, false);
    EXPECT_EQ(book.setEntry(1, 1, 1, QStringLiteral("3")), SheetError::None);
}

TEST(Formats, WholeRowsAndColumnsHoldOneFormat)
{
    Workbook book;
    book.setNumber(1, 10, 3, 1);
    book.changeFormat(1, {10, 3, 10, 3}, [](CellFormat &f) { f.italic = true; });
    ASSERT_EQ(book.changeFormat(1, {1, 3, kMaxRows, 4}, [](CellFormat &f) { f.bold = true; }), SheetError::None);
    ASSERT_EQ(book.changeFormat(1, {7, 1, 7, kMaxColumns}, [](CellFormat &f) { f.underline = true; }),
              SheetError::None);
    // Nothing was created for the empty cells of the lines.
    EXPECT_EQ(book.lastRow(1), 10);
    EXPECT_TRUE(book.format(1, 60000, 4).bold);
    EXPECT_FALSE(book.format(1, 60000, 5).bold);
    EXPECT_TRUE(book.format(1, 7, 200).underline);
    // A cell with a format of its own keeps it and gains the line's change.
    EXPECT_TRUE(book.format(1, 10, 3).italic);
    EXPECT_TRUE(book.format(1, 10, 3).bold);
    // A new cell starts with its line's format.
    book.setNumber(1, 500, 4, 2);
    EXPECT_TRUE(book.format(1, 500, 4).bold);
    book.insertColumns(1, 1, 1);
    book.insertRows(1, 1, 1);
    EXPECT_TRUE(book.format(1, 60000, 5).bold);
    EXPECT_FALSE(book.format(1, 60000, 3).bold);
    EXPECT_TRUE(book.format(1, 8, 100).underline);
    EXPECT_TRUE(book.format(1, 11, 4).italic);
    book.clearRange(1, {1, 4, kMaxRows, 5}, ClearKind::Formats);
    EXPECT_FALSE(book.format(1, 60000, 5).bold);
    EXPECT_FALSE(book.format(1, 11, 4).italic);
    EXPECT_EQ(book.number(1, 11, 4), 1);
}
