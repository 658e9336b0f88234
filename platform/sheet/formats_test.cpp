// Formats kept per cell: changing some attributes keeps the others, the text
// shown follows the number format, clearing contents keeps formats, and row
// and column settings follow structural edits.

#include "cell_address.h"
#include "sheet_test_support.h"
#include "workbook.h"
#include "workbook_impl.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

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

// A cell without a record of its own shows its range's format, else its
// row's, else its column's, else the default; each change applies to what
// every cell of its area showed, in the order the changes were made.
TEST(Formats, EffectiveFormatIsTheCellsThenTheRangesThenTheRowsThenTheColumns)
{
    Workbook book;
    book.setNumber(1, 5, 3, 1);                                                        // C5 has a record
    book.changeFormat(1, {7, 1, 7, kMaxColumns}, [](CellFormat &f) { f.italic = true; });   // row 7
    book.changeFormat(1, {1, 3, kMaxRows, 3}, [](CellFormat &f) { f.bold = true; });        // column C
    book.changeFormat(1, {9, 1, 9, kMaxColumns}, [](CellFormat &f) { f.underline = true; }); // row 9
    book.changeFormat(1, {20, 2, 30, 4}, [](CellFormat &f) { f.strikeOut = true; });        // B20:D30
    book.changeFormat(1, {25, 1, 25, kMaxColumns}, [](CellFormat &f) { f.wrapText = true; }); // row 25
    const struct
    {
        const char *cell;
        int row, column;
        bool bold, italic, underline, strikeOut, wrap;
    } cases[] = {
        {"C5, its own record under column C", 5, 3, true, false, false, false, false},
        {"C6, column C alone", 6, 3, true, false, false, false, false},
        {"D6, nothing", 6, 4, false, false, false, false, false},
        {"C7, row 7 then column C", 7, 3, true, true, false, false, false},
        {"D7, row 7", 7, 4, false, true, false, false, false},
        {"C9, column C then row 9", 9, 3, true, false, true, false, false},
        {"IV9, row 9", 9, kMaxColumns, false, false, true, false, false},
        {"C21, column C then the range", 21, 3, true, false, false, true, false},
        {"B21, the range", 21, 2, false, false, false, true, false},
        {"E21, outside the range", 21, 5, false, false, false, false, false},
        {"B25, the range then row 25", 25, 2, false, false, false, true, true},
        {"C25, column C, the range, row 25", 25, 3, true, false, false, true, true},
        {"F25, row 25", 25, 6, false, false, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        const CellFormat f = book.format(1, c.row, c.column);
        EXPECT_EQ(f.bold, c.bold);
        EXPECT_EQ(f.italic, c.italic);
        EXPECT_EQ(f.underline, c.underline);
        EXPECT_EQ(f.strikeOut, c.strikeOut);
        EXPECT_EQ(f.wrapText, c.wrap);
    }
    EXPECT_EQ(book.lastRow(1), 5) << "formatting created no cell";
    EXPECT_EQ(book.lastColumn(1), 3);
    // A new cell starts with what it showed; clearing its value keeps it.
    book.setNumber(1, 25, 3, 2);
    EXPECT_TRUE(book.format(1, 25, 3).strikeOut && book.format(1, 25, 3).bold);
    book.clearRange(1, {25, 3, 25, 3}, ClearKind::Contents);
    EXPECT_TRUE(book.format(1, 25, 3).strikeOut && book.format(1, 25, 3).wrapText);
    EXPECT_EQ(book.lastRow(1), 5);
    // Clearing formats gives the range's cells the default.
    book.clearRange(1, {20, 2, 30, 4}, ClearKind::Formats);
    EXPECT_FALSE(book.format(1, 21, 2).strikeOut);
    EXPECT_EQ(book.format(1, 22, 4), CellFormat());
}

// The quotation's bill unlocks 230 columns of every row: that is 230 runs,
// not millions of cells, and protection reads the runs.
TEST(Formats, UnlockingAnEmptyRangeCreatesNoCells)
{
    Workbook book;
    book.setText(1, 100, 2, QStringLiteral("libellé"));
    ASSERT_EQ(book.changeFormat(1, {1, 27, 11227, kMaxColumns}, [](CellFormat &f) { f.locked = false; }),
              SheetError::None);
    book.setSheetProtected(1, true);
    EXPECT_EQ(book.lastRow(1), 100);
    EXPECT_EQ(book.lastColumn(1), 2);
    EXPECT_FALSE(book.format(1, 5000, 100).locked);
    EXPECT_TRUE(book.format(1, 11228, 100).locked);
    EXPECT_TRUE(book.format(1, 5000, 26).locked);
    EXPECT_EQ(book.setEntry(1, 5000, 100, QStringLiteral("12")), SheetError::None);
    EXPECT_FALSE(book.format(1, 5000, 100).locked);
    EXPECT_EQ(book.setEntry(1, 11228, 100, QStringLiteral("12")), SheetError::SheetProtected);
    EXPECT_EQ(book.setEntry(1, 5000, 26, QStringLiteral("12")), SheetError::SheetProtected);
    // A cut of millions of cells reads the runs, not the cells: one locked row refuses it.
    EXPECT_EQ(book.cut(1, {1, 27, 11227, kMaxColumns}), SheetError::None);
    EXPECT_EQ(book.cut(1, {1, 27, 11228, kMaxColumns}), SheetError::SheetProtected);
}

// Cells with content keep their records through changes that give them
// back the format they inherit; the blank cells of the range get none.
TEST(Formats, CellsWithContentStayWhateverFormatTheyAreGivenBack)
{
    Workbook book;
    book.setText(1, 5, 2, QStringLiteral("a"));
    book.setNumber(1, 6, 2, 12);
    book.setFormula(1, 7, 2, QStringLiteral("B6*2"));
    ASSERT_EQ(book.changeFormat(1, {5, 2, 9, 2}, [](CellFormat &f) { f.bold = true; }), SheetError::None);
    EXPECT_EQ(book.lastRow(1), 7);
    ASSERT_EQ(book.changeFormat(1, {5, 2, 9, 2}, [](CellFormat &f) { f.bold = false; }), SheetError::None);
    EXPECT_EQ(book.lastRow(1), 7);
    EXPECT_EQ(book.text(1, 5, 2), QStringLiteral("a"));
    EXPECT_EQ(book.number(1, 6, 2), 12);
    EXPECT_EQ(book.number(1, 7, 2), 24);
    for (int row = 5; row <= 9; ++row)
        EXPECT_FALSE(book.format(1, row, 2).bold) << row;
    book.setText(1, 5, 2, QString());
    EXPECT_EQ(book.text(1, 5, 2), QString());
    EXPECT_EQ(book.lastRow(1), 7);
}

TEST(Formats, RangeFormatsFollowStructuralEditsSortsAndCopies)
{
    Workbook book;
    for (int r = 1; r <= 6; ++r)
        book.setNumber(1, r, 1, 7 - r);                  // A1:A6 = 6..1, to sort
    book.changeFormat(1, {2, 2, 3, 3}, [](CellFormat &f) { f.bold = true; });   // B2:C3, empty
    book.insertRows(1, 3, 2);                           // inside the range: B2:C2 and B5:C5
    EXPECT_TRUE(book.format(1, 2, 2).bold);
    EXPECT_FALSE(book.format(1, 3, 2).bold) << "an inserted row takes no format";
    EXPECT_FALSE(book.format(1, 4, 3).bold);
    EXPECT_TRUE(book.format(1, 5, 3).bold);
    book.deleteRows(1, 3, 2);                           // back to B2:C3
    EXPECT_TRUE(book.format(1, 3, 2).bold);
    EXPECT_FALSE(book.format(1, 4, 2).bold);
    book.insertColumns(1, 1, 1);                        // C2:D3
    EXPECT_FALSE(book.format(1, 2, 2).bold);
    EXPECT_TRUE(book.format(1, 3, 4).bold);
    book.deleteCells(1, {1, 3, 2, 3}, ShiftKind::CellsRight);   // row 2 of C shifts left from D
    EXPECT_TRUE(book.format(1, 2, 3).bold);
    EXPECT_FALSE(book.format(1, 2, 4).bold);
    EXPECT_TRUE(book.format(1, 3, 4).bold) << "rows outside the band stay";
    // Sorting on column B (the numbers, now 6..1) moves the formats of the empty cells with their rows.
    ASSERT_EQ(book.sortRows(1, {1, 2, 6, 4}, {{2, true}}), SheetError::None);
    EXPECT_EQ(book.number(1, 1, 2), 1);
    EXPECT_TRUE(book.format(1, 5, 3).bold) << "row 2 (5) went to row 5";
    EXPECT_TRUE(book.format(1, 4, 4).bold) << "row 3 (4) went to row 4";
    EXPECT_FALSE(book.format(1, 2, 3).bold);
    // A copy carries the formats of its empty cells.
    book.copy(1, {4, 3, 5, 4});
    ASSERT_EQ(book.paste(1, {20, 10, 20, 10}), SheetError::None);
    EXPECT_TRUE(book.format(1, 21, 10).bold);
    EXPECT_TRUE(book.format(1, 20, 11).bold);
    EXPECT_FALSE(book.format(1, 21, 11).bold);
    EXPECT_EQ(book.lastColumn(1), 2) << "pasting formats of empty cells created none";
}

// Formats given to ranges of rows in any order, and to single cells among
// them, read back in any order as the last one given to each cell.
TEST(Formats, RangesFormattedAndReadInAnyOrderShowTheLastFormatGiven)
{
    Workbook book;
    constexpr int kRows = 400;
    std::vector<int> expected(kRows + 1, 0);
    std::vector<bool> bold(kRows + 1, false);
    quint64 x = 20260101;
    const auto draw = [&x](int bound) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        return int((x >> 33) % quint64(bound));
    };
    for (int step = 0; step < 600; ++step) {
        const int first = 1 + draw(kRows);
        const int last = std::min(kRows, first + (step % 3 == 0 ? draw(60) : draw(4)));
        const int size = 160 + 20 * draw(5);
        book.changeFormat(1, {first, 2, last, 2}, [size](CellFormat &f) { f.fontSize = size; });
        for (int r = first; r <= last; ++r)
            expected[size_t(r)] = size;
        if (step % 7 == 0) {
            const int row = 1 + draw(kRows);
            book.setText(1, row, 2, QStringLiteral("cell"));
            book.changeFormat(1, {row, 2, row, 2}, [](CellFormat &f) { f.bold = !f.bold; });
            bold[size_t(row)] = !bold[size_t(row)];
        }
    }
    std::vector<int> order(kRows);
    std::iota(order.begin(), order.end(), 1);
    const std::vector<int> forward = order;
    std::reverse(order.begin(), order.end());
    const std::vector<int> backward = order;
    std::vector<int> shuffled = forward;
    for (std::size_t i = shuffled.size() - 1; i > 0; --i)
        std::swap(shuffled[i], shuffled[size_t(draw(int(i + 1)))]);
    for (const std::vector<int> *rows : {&forward, &backward, static_cast<const std::vector<int> *>(&shuffled)})
        for (int row : *rows) {
            const CellFormat f = book.format(1, row, 2);
            ASSERT_EQ(f.fontSize, expected[size_t(row)]) << row;
            ASSERT_EQ(f.bold, bold[size_t(row)]) << row;
        }
}

// A change of one row's cells gives the runs a change of a range of rows
// would give them: the two workbooks, given the same random changes (rows
// alone, ranges, whole rows and columns, contents, cleared formats), save
// the same bytes and show the same format in every cell.
TEST(Formats, OneRowChangedAsARangeWouldChangeIt)
{
    const auto apply = [](Workbook &book, bool asRanges) {
        Workbook::Impl::rowByRowAsRanges = asRanges;
        quint64 x = 20261215;
        const auto draw = [&x](int bound) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            return int((x >> 33) % quint64(bound));
        };
        const std::function<void(CellFormat &)> changes[] = {
            [](CellFormat &f) { f.bold = !f.bold; },
            [](CellFormat &f) { f.locked = false; },
            [](CellFormat &f) { f.fontName = QStringLiteral("Arial"); f.fontSize = 160; },
            [](CellFormat &f) { f.fontSize = 200; },
            [](CellFormat &f) { f.pattern = 1; f.patternForeground = 0xffffff00; },
            [](CellFormat &f) { f = CellFormat(); },
        };
        for (int step = 0; step < 4000; ++step) {
            const auto &change = changes[draw(6)];
            const int row = 1 + draw(120), column = 1 + draw(6);
            const int kind = draw(100);
            if (kind < 60) {
                book.changeFormat(1, {row, column, row, column + draw(3)}, change);
            } else if (kind < 75) {
                book.changeFormat(1, {row, column, std::min(kMaxRows, row + 1 + draw(20)), column + draw(2)}, change);
            } else if (kind < 78) {
                book.changeFormat(1, {row, 1, row, kMaxColumns}, change);
            } else if (kind < 80) {
                book.changeFormat(1, {1, column, kMaxRows, column}, change);
            } else if (kind < 92) {
                book.setText(1, row, column, draw(3) == 0 ? QString() : QStringLiteral("t"));
            } else {
                book.clearRange(1, {row, column, row + draw(4), column + draw(2)}, ClearKind::Formats);
            }
        }
        Workbook::Impl::rowByRowAsRanges = false;
    };
    Workbook rowByRow, asRanges;
    apply(rowByRow, false);
    apply(asRanges, true);
    EXPECT_TRUE(rowByRow.toBytes() == asRanges.toBytes());
    for (int row = 1; row <= 130; ++row)
        for (int column = 1; column <= 9; ++column)
            ASSERT_TRUE(rowByRow.format(1, row, column) == asRanges.format(1, row, column)) << row << ", " << column;
}

// Five changes of a cell's format, each of another kind: a flag turned over,
// one set, the font, the pattern, everything back to the default.
const std::function<void(CellFormat &)> kFiveChanges[] = {
    [](CellFormat &f) { f.bold = !f.bold; },
    [](CellFormat &f) { f.locked = false; },
    [](CellFormat &f) { f.fontName = QStringLiteral("Arial"); f.fontSize = 160; },
    [](CellFormat &f) { f.pattern = 1; f.patternForeground = 0xffffff00; },
    [](CellFormat &f) { f = CellFormat(); },
};

// A change kept from area to area (FormatChange) leaves what the same change
// given each time leaves: the same formats and the same records in the same
// order, byte for byte, also when it serves another workbook in between and
// when its workbook is emptied or read again.
TEST(Formats, AChangeKeptFromAreaToAreaChangesAsTheSameChangeGivenEachTime)
{
    const auto &changes = kFiveChanges;
    std::vector<FormatChange> kept;
    for (const auto &change : changes)
        kept.emplace_back(change);
    Workbook given, keeping, other;
    quint64 x = 20261216;
    const auto draw = [&x](int bound) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        return int((x >> 33) % quint64(bound));
    };
    for (int step = 0; step < 3000; ++step) {
        const int which = draw(5);
        const int row = 1 + draw(80), column = 1 + draw(6);
        const int kind = draw(100);
        Area area{row, column, row, column + draw(3)};
        if (kind >= 70 && kind < 85)
            area.lastRow = row + 1 + draw(10);
        else if (kind >= 85 && kind < 88)
            area = {row, 1, row, kMaxColumns};
        else if (kind >= 88 && kind < 90)
            area = {1, column, kMaxRows, column};
        if (kind >= 90 && kind < 96) {
            const QString text = draw(3) == 0 ? QString() : QStringLiteral("t");
            given.setText(1, row, column, text);
            keeping.setText(1, row, column, text);
            continue;
        }
        if (kind >= 96) {
            // The same changes on another workbook, then (now and then) the
            // workbooks emptied or read again: the records kept no longer hold.
            other.changeFormat(1, area, kept[size_t(which)]);
            if (draw(4) == 0) {
                given.fromBytes(given.toBytes());
                keeping.fromBytes(keeping.toBytes());
            } else if (draw(8) == 0) {
                given.clear();
                keeping.clear();
            }
            continue;
        }
        ASSERT_EQ(given.changeFormat(1, area, changes[which]), SheetError::None);
        ASSERT_EQ(keeping.changeFormat(1, area, kept[size_t(which)]), SheetError::None);
    }
    EXPECT_TRUE(given.toBytes() == keeping.toBytes());
    for (int row = 1; row <= 95; ++row)
        for (int column = 1; column <= 9; ++column)
            ASSERT_TRUE(given.format(1, row, column) == keeping.format(1, row, column)) << row << ", " << column;
    // A bad area is refused as the other form refuses it.
    EXPECT_EQ(keeping.changeFormat(1, {0, 1, 1, 1}, kept[0]), SheetError::BadArgument);
    EXPECT_EQ(keeping.changeFormat(9, {1, 1, 1, 1}, kept[0]), SheetError::BadArgument);
}

// Areas given as one series (changeFormats) leave what the same areas given
// one call at a time leave: the same formats, the same records in the same
// order, byte for byte, whatever order the areas come in (from the top down,
// as a restyle gives them, from the foot up, at random), single rows or
// ranges, whole rows and columns among them, bad areas left out, over
// columns already cut into runs with cells of their own.
TEST(Formats, AreasGivenAsASeriesChangeAsTheyDoOneByOne)
{
    enum class Order { TopDown, BottomUp, Random, RowByRowAsRanges };
    const auto &changes = kFiveChanges;
    for (const Order order : {Order::TopDown, Order::BottomUp, Order::Random, Order::RowByRowAsRanges}) {
        SCOPED_TRACE(int(order));
        Workbook::Impl::rowByRowAsRanges = order == Order::RowByRowAsRanges;
        quint64 x = 20261217 + quint64(order);
        const auto draw = [&x](int bound) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            return int((x >> 33) % quint64(bound));
        };
        // Both workbooks alike: columns cut into runs, rows and a column
        // formatted whole, cells with contents and formats of their own.
        Workbook oneByOne, series;
        for (Workbook *book : {&oneByOne, &series}) {
            quint64 y = 77;
            const auto pick = [&y](int bound) {
                y = y * 6364136223846793005ull + 1442695040888963407ull;
                return int((y >> 33) % quint64(bound));
            };
            for (int step = 0; step < 500; ++step) {
                const int row = 1 + pick(150), column = 1 + pick(6);
                book->changeFormat(1, {row, column, row + pick(3), column + pick(2)}, changes[pick(5)]);
                if (step % 5 == 0)
                    book->setText(1, 1 + pick(150), 1 + pick(6), QStringLiteral("t"));
            }
            book->changeFormat(1, {40, 1, 41, kMaxColumns}, changes[2]);
            book->changeFormat(1, {1, 4, kMaxRows, 4}, changes[3]);
        }
        ASSERT_TRUE(oneByOne.toBytes() == series.toBytes());
        std::vector<FormatChange> kept;
        for (const auto &change : changes)
            kept.emplace_back(change);
        std::vector<Workbook::AreaChange> areas;
        for (int k = 0; k < 300; ++k) {
            const int row = order == Order::Random ? 1 + draw(160) : 1 + k / 2;
            const int column = 1 + draw(6);
            const int kind = draw(100);
            Area area{row, column, row, column + draw(3)};
            if (kind >= 70 && kind < 85)
                area.lastRow = row + draw(4);
            else if (kind == 85)
                area = {row, 1, row, kMaxColumns};
            else if (kind == 86)
                area = {1, column, kMaxRows, column};
            else if (kind == 87)
                area = {row, 0, row, column};
            areas.push_back({area, &kept[size_t(draw(5))]});
        }
        if (order == Order::BottomUp)
            std::reverse(areas.begin(), areas.end());
        SheetError expected = SheetError::None;
        for (const Workbook::AreaChange &one : areas)
            if (oneByOne.changeFormat(1, one.area, *one.change) != SheetError::None)
                expected = SheetError::BadArgument;
        EXPECT_EQ(series.changeFormats(1, areas), expected);
        Workbook::Impl::rowByRowAsRanges = false;
        EXPECT_TRUE(oneByOne.toBytes() == series.toBytes());
        for (int row = 1; row <= 170; ++row)
            for (int column = 1; column <= 10; ++column)
                ASSERT_TRUE(oneByOne.format(1, row, column) == series.format(1, row, column)) << row << ", " << column;
    }
    Workbook book;
    FormatChange bold([](CellFormat &f) { f.bold = true; });
    EXPECT_EQ(book.changeFormats(9, {{Area{1, 1, 1, 1}, &bold}}), SheetError::BadArgument);
    EXPECT_EQ(book.changeFormats(1, {}), SheetError::None);
}

// Range formats of one column through a series of row insertions and
// deletions: inside a run, at its first row, between runs, over several runs,
// joining two runs of one format, and pushing runs off the foot of the sheet.
// Every row shows the format its row had, before and after the file.
TEST(Formats, RangeFormatsFollowTheirRowsThroughInsertionsAndDeletions)
{
    // A style: 1 bold, 2 italic, 3 both.
    struct Step
    {
        char kind; // 's' styled, 'i' rows inserted, 'd' rows deleted
        int first, last, style;
    };
    const Step steps[] = {
        {'s', 2, 4, 1},     {'s', 5, 5, 2},    {'s', 7, 9, 1},       {'s', 10, 30, 3},
        {'s', 40, 40, 1},   {'s', 42, 42, 1},  {'s', kMaxRows - 3, kMaxRows, 2},
        {'i', 3, 4, 0},     // inside a run
        {'i', 7, 7, 0},     // at the first row of one
        {'i', 6, 6, 0},     // between two
        {'d', 41, 41, 0},   // between two runs of one format, which join
        {'d', 4, 12, 0},    // a run wholly, the ends of two others
        {'i', kMaxRows - 5, kMaxRows - 3, 0}, // the last run partly off the sheet
        {'i', 12, 13, 0},   {'d', 1, 2, 0},   {'i', kMaxRows - 1, kMaxRows - 1, 0}, // and wholly
        {'s', 44, 50, 2},   {'d', 20, 45, 0}, {'i', 1, 1, 0},
    };
    Workbook book;
    std::vector<int> expected(kMaxRows + 1, 0);
    const auto styleOf = [](const CellFormat &f) { return (f.bold ? 1 : 0) + (f.italic ? 2 : 0); };
    const auto check = [&](const Workbook &b, const char *when) {
        SCOPED_TRACE(when);
        for (int r = 1; r <= kMaxRows; ++r)
            if (styleOf(b.format(1, r, 2)) != expected[r]) {
                ADD_FAILURE() << "row " << r << ": " << styleOf(b.format(1, r, 2)) << " instead of " << expected[r];
                return;
            }
    };
    for (const Step &s : steps) {
        const int count = s.last - s.first + 1;
        switch (s.kind) {
        case 's':
            book.changeFormat(1, {s.first, 2, s.last, 2}, [&](CellFormat &f) {
                f.bold = s.style & 1;
                f.italic = s.style & 2;
            });
            std::fill(expected.begin() + s.first, expected.begin() + s.last + 1, s.style);
            break;
        case 'i':
            ASSERT_EQ(book.insertRows(1, s.first, count), SheetError::None);
            expected.insert(expected.begin() + s.first, std::size_t(count), 0);
            expected.resize(kMaxRows + 1);
            break;
        case 'd':
            ASSERT_EQ(book.deleteRows(1, s.first, count), SheetError::None);
            expected.erase(expected.begin() + s.first, expected.begin() + s.last + 1);
            expected.resize(kMaxRows + 1, 0);
            break;
        }
        check(book, s.kind == 's' ? "styled" : s.kind == 'i' ? "inserted" : "deleted");
    }
    Workbook read;
    ASSERT_EQ(read.fromBytes(book.toBytes()), SheetError::None);
    check(read, "read back");
}

// Heights given to ranges of rows in any order, over rows that have one or
// not, one fitted row at a time, then rows inserted and deleted: every row
// shows the last height given, before and after the file.
TEST(Formats, RowHeightsGivenInAnyOrderShowTheLastOneGiven)
{
    struct Step
    {
        char kind; // 'r' range, 'f' fitted row, 'i' rows inserted, 'd' rows deleted
        int first, last;
        double height;
    };
    const Step steps[] = {
        {'r', 3, kMaxRows, 240},      {'r', 10, 12, 500},  {'f', 7, 7, 333},      {'r', 1, 2, 100},
        {'r', 11, 20, 260},           {'f', 2, 2, 90},     {'r', kMaxRows - 2, kMaxRows + 5, 700},
        {'r', 0, 4, 150},             {'f', 40000, 40000, 410}, {'r', 30, 29, 999}, {'i', 5, 6, 0},
        {'d', 12, 14, 0},             {'r', 8, 9, 0},
    };
    Workbook book;
    std::map<int, double> expected;
    const auto check = [&](const Workbook &b, const char *when) {
        SCOPED_TRACE(when);
        for (int r = 1; r <= kMaxRows; ++r) {
            const auto it = expected.find(r);
            const double want = it == expected.end() ? Workbook().rowHeight(1, r) : it->second;
            if (b.rowHeight(1, r) != want) {
                ADD_FAILURE() << "row " << r << ": " << b.rowHeight(1, r) << " instead of " << want;
                return;
            }
        }
    };
    for (const Step &s : steps) {
        switch (s.kind) {
        case 'r':
            book.setRowHeight(1, s.first, s.last, s.height);
            for (int r = std::max(1, s.first); r <= std::min(s.last, kMaxRows); ++r)
                expected[r] = s.height;
            break;
        case 'f':
            book.setFittedRowHeight(1, s.first, s.height);
            expected[s.first] = s.height;
            break;
        case 'i': {
            book.insertRows(1, s.first, s.last - s.first + 1);
            std::map<int, double> moved;
            for (const auto &[r, h] : expected)
                if (r < s.first)
                    moved[r] = h;
                else if (r + (s.last - s.first + 1) <= kMaxRows)
                    moved[r + (s.last - s.first + 1)] = h;
            expected = moved;
            break;
        }
        case 'd': {
            book.deleteRows(1, s.first, s.last - s.first + 1);
            std::map<int, double> moved;
            for (const auto &[r, h] : expected)
                if (r < s.first)
                    moved[r] = h;
                else if (r > s.last)
                    moved[r - (s.last - s.first + 1)] = h;
            expected = moved;
            break;
        }
        }
        check(book, "as given");
    }
    Workbook read;
    ASSERT_EQ(read.fromBytes(book.toBytes()), SheetError::None);
    check(read, "read back");
}
