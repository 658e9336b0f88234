// Inserting and deleting rows, columns and cells: formulas of every sheet and
// names follow, deleted targets become #REF!.

#include "cell_address.h"
#include "sheet_test_support.h"
#include "workbook.h"
#include "workbook_impl.h"

#include <QTemporaryDir>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>
#include <gtest/gtest.h>

using namespace kz::sheet;


namespace {

enum class Edit { InsertRows, DeleteRows, InsertColumns, DeleteColumns, InsertCellsDown, DeleteCellsUp,
                  InsertCellsRight };

// Sheet1: A1:A10 = 1..10, B5 = A5+A6, C1 = SUM(A:A).
// Sheet2: A1 = SUM(Sheet1!A2:A9), A2 = Sheet1!A5*2, A3 = Sheet1!$A$10.
// Name Cell = Sheet1!$A$5.
void build(Workbook &book)
{
    book.insertSheets(2, 1);
    for (int r = 1; r <= 10; ++r)
        book.setNumber(1, r, 1, r);
    book.setFormula(1, 5, 2, QStringLiteral("A5+A6"));
    book.setFormula(1, 1, 3, QStringLiteral("SUM(A:A)"));
    book.setFormula(2, 1, 1, QStringLiteral("SUM(Sheet1!A2:A9)"));
    book.setFormula(2, 2, 1, QStringLiteral("Sheet1!A5*2"));
    book.setFormula(2, 3, 1, QStringLiteral("Sheet1!$A$10"));
    book.defineName(QStringLiteral("Cell"), QStringLiteral("Sheet1!$A$5"));
    book.setFormula(2, 4, 1, QStringLiteral("Cell+1"));
}

SheetError apply(Workbook &book, Edit edit, int at, int count)
{
    switch (edit) {
    case Edit::InsertRows: return book.insertRows(1, at, count);
    case Edit::DeleteRows: return book.deleteRows(1, at, count);
    case Edit::InsertColumns: return book.insertColumns(1, at, count);
    case Edit::DeleteColumns: return book.deleteColumns(1, at, count);
    case Edit::InsertCellsDown: return book.insertCells(1, {at, 1, at + count - 1, 1}, ShiftKind::CellsDown);
    case Edit::DeleteCellsUp: return book.deleteCells(1, {at, 1, at + count - 1, 1}, ShiftKind::CellsDown);
    case Edit::InsertCellsRight:
        return book.insertCells(1, {at, 1, at, count}, ShiftKind::CellsRight);
    }
    return SheetError::BadArgument;
}

// A copy of the first `rows` rows and `columns` columns of both sheets of
// `from`: values as they are, every formula typed again; one reading a
// deleted cell, which cannot be typed, as the error it gives.
void typeAgain(const Workbook &from, Workbook &to, int rows, int columns)
{
    to.insertSheets(2, 1);
    if (const QString cell = from.nameDefinition(QStringLiteral("Cell")); !cell.isEmpty())
        to.defineName(QStringLiteral("Cell"), cell);
    for (int sheet = 1; sheet <= 2; ++sheet)
        for (int r = 1; r <= rows; ++r)
            for (int col = 1; col <= columns; ++col)
                if (from.formula(sheet, r, col).isEmpty())
                    to.setValue(sheet, r, col, from.value(sheet, r, col));
    for (int sheet = 1; sheet <= 2; ++sheet)
        for (int r = 1; r <= rows; ++r)
            for (int col = 1; col <= columns; ++col)
                if (QString formula = from.formula(sheet, r, col); !formula.isEmpty()) {
                    if (formula.contains(QStringLiteral("#REF!")))
                        formula = QStringLiteral("#REF!");
                    ASSERT_EQ(to.setFormula(sheet, r, col, formula), SheetError::None) << qPrintable(formula);
                }
}

// After step `step`, every cell of both sheets holds the formula of the copy
// typed again (unless that one is the error) and shows its text.
void expectAsTypedAgain(const Workbook &book, const Workbook &typed, int rows, int columns, std::size_t step)
{
    for (int sheet = 1; sheet <= 2; ++sheet)
        for (int r = 1; r <= rows; ++r)
            for (int col = 1; col <= columns; ++col) {
                SCOPED_TRACE(::testing::Message() << "step " << step << " sheet " << sheet << " row " << r
                                                  << " column " << col);
                if (typed.formula(sheet, r, col) != QStringLiteral("#REF!")) {
                    ASSERT_EQ(book.formula(sheet, r, col), typed.formula(sheet, r, col));
                }
                ASSERT_EQ(book.text(sheet, r, col), typed.text(sheet, r, col));
            }
}

} // namespace

TEST(StructuralEdit, FormulasAndNamesFollow)
{
    const struct
    {
        const char *story;
        Edit edit;
        int at, count;
        const char *sum, *times2, *absolute, *name, *local;  // Sheet2 A1..A3, the name, the moved B5
        int localRow, localColumn;
        double sumValue, columnSum;     // Sheet2!A1, Sheet1!C1
    } cases[] = {
        {"insert 2 rows at 3", Edit::InsertRows, 3, 2, "SUM(Sheet1!A2:A11)", "Sheet1!A7*2", "Sheet1!$A$12",
         "Sheet1!$A$7", "A7+A8", 7, 2, 44, 55},
        {"insert rows below", Edit::InsertRows, 11, 5, "SUM(Sheet1!A2:A9)", "Sheet1!A5*2", "Sheet1!$A$10",
         "Sheet1!$A$5", "A5+A6", 5, 2, 44, 55},
        {"insert at the first row", Edit::InsertRows, 2, 1, "SUM(Sheet1!A3:A10)", "Sheet1!A6*2",
         "Sheet1!$A$11", "Sheet1!$A$6", "A6+A7", 6, 2, 44, 55},
        {"delete rows inside", Edit::DeleteRows, 3, 2, "SUM(Sheet1!A2:A7)", "Sheet1!A3*2", "Sheet1!$A$8",
         "Sheet1!$A$3", "A3+A4", 3, 2, 37, 48},
        {"delete the referenced row", Edit::DeleteRows, 5, 1, "SUM(Sheet1!A2:A8)", "Sheet1!#REF!*2",
         "Sheet1!$A$9", "Sheet1!#REF!", "", 0, 0, 39, 50},
        {"delete a whole range", Edit::DeleteRows, 1, 10, "SUM(Sheet1!#REF!)", "Sheet1!#REF!*2",
         "Sheet1!#REF!", "Sheet1!#REF!", "", 0, 0, -1, -1},
        {"insert a column before A", Edit::InsertColumns, 1, 1, "SUM(Sheet1!B2:B9)", "Sheet1!B5*2",
         "Sheet1!$B$10", "Sheet1!$B$5", "B5+B6", 5, 3, 44, -1},
        {"delete column B", Edit::DeleteColumns, 2, 1, "SUM(Sheet1!A2:A9)", "Sheet1!A5*2", "Sheet1!$A$10",
         "Sheet1!$A$5", "", 0, 0, 44, -1},
        {"insert cells down in column A", Edit::InsertCellsDown, 1, 1, "SUM(Sheet1!A3:A10)", "Sheet1!A6*2",
         "Sheet1!$A$11", "Sheet1!$A$6", "A6+A7", 5, 2, 44, 55},
        {"delete cells up in column A", Edit::DeleteCellsUp, 1, 1, "SUM(Sheet1!A1:A8)", "Sheet1!A4*2",
         "Sheet1!$A$9", "Sheet1!$A$4", "A4+A5", 5, 2, 44, 54},
        {"insert cells right in row 5", Edit::InsertCellsRight, 5, 2, "SUM(Sheet1!A2:A9)", "Sheet1!C5*2",
         "Sheet1!$A$10", "Sheet1!$C$5", "C5+A6", 5, 4, 39, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        Workbook book;
        build(book);
        ASSERT_EQ(apply(book, c.edit, c.at, c.count), SheetError::None);
        EXPECT_EQ(book.formula(2, 1, 1), QString::fromUtf8(c.sum));
        EXPECT_EQ(book.formula(2, 2, 1), QString::fromUtf8(c.times2));
        EXPECT_EQ(book.formula(2, 3, 1), QString::fromUtf8(c.absolute));
        EXPECT_EQ(book.nameDefinition(QStringLiteral("Cell")), QString::fromUtf8(c.name));
        if (c.localRow) {
            EXPECT_EQ(book.formula(1, c.localRow, c.localColumn), QString::fromUtf8(c.local));
        }
        if (c.sumValue >= 0) {
            EXPECT_EQ(book.number(2, 1, 1), c.sumValue);
        } else {
            EXPECT_EQ(book.value(2, 1, 1), Value(ErrorCode::Ref));
        }
        if (c.columnSum >= 0) {
            EXPECT_EQ(book.number(1, 1, 3), c.columnSum);
        }
        const bool cellDeleted = QString::fromUtf8(c.name).contains(u'#');
        EXPECT_EQ(book.value(2, 4, 1).isError(), cellDeleted);
    }
}

TEST(StructuralEdit, SumOfAColumnKeepsItsTotal)
{
    Workbook book;
    for (int r = 2; r <= 101; ++r)
        book.setNumber(1, r, 5, 1);
    book.setFormula(1, 1, 10, QStringLiteral("SUM(E2:E101)"));
    book.setFormula(1, 1, 11, QStringLiteral("SUM(E:E)"));
    ASSERT_EQ(book.insertRows(1, 50, 10), SheetError::None);
    EXPECT_EQ(book.formula(1, 1, 10), QStringLiteral("SUM(E2:E111)"));
    EXPECT_EQ(book.formula(1, 1, 11), QStringLiteral("SUM(E:E)"));
    book.setNumber(1, 55, 5, 7);
    EXPECT_EQ(book.number(1, 1, 10), 107);
    EXPECT_EQ(book.number(1, 1, 11), 107);
    ASSERT_EQ(book.deleteRows(1, 2, 20), SheetError::None);
    EXPECT_EQ(book.number(1, 1, 10), 107 - 20);
    EXPECT_EQ(book.number(1, 1, 11), 107 - 20);
}

TEST(StructuralEdit, RefusesToPushCellsOffTheSheet)
{
    Workbook book;
    book.setNumber(1, kMaxRows, 1, 1);
    book.setNumber(1, 1, kMaxColumns, 1);
    EXPECT_EQ(book.insertRows(1, 1, 1), SheetError::WouldLoseData);
    EXPECT_EQ(book.insertColumns(1, 1, 1), SheetError::WouldLoseData);
    EXPECT_EQ(book.number(1, kMaxRows, 1), 1);
    EXPECT_EQ(book.insertRows(1, 2, 0), SheetError::BadArgument);
}

TEST(StructuralEdit, RowAndColumnSettingsPushedOffTheSheetAreDropped)
{
    Workbook book;
    book.setRowHeight(1, kMaxRows - 1, kMaxRows, 300);
    book.setColumnWidth(1, kMaxColumns, kMaxColumns, 20);
    ASSERT_EQ(book.insertRows(1, 1, 1), SheetError::None);
    ASSERT_EQ(book.insertColumns(1, 1, 1), SheetError::None);
    EXPECT_EQ(book.rowHeight(1, kMaxRows), 300) << "the row above moved into the last one";
    // The file written afterwards reads back: nothing lies beyond the sheet.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pushed.vts"));
    ASSERT_EQ(book.write(path), SheetError::None);
    Workbook read;
    EXPECT_EQ(read.read(path), SheetError::None);
}

TEST(StructuralEdit, PositionFormulasFollowTheirCell)
{
    Workbook book;
    book.setFormula(1, 5, 2, QStringLiteral("ROW()*100+COLUMN()"));
    book.setFormula(1, 6, 2, QStringLiteral("B5+0"));
    EXPECT_EQ(book.number(1, 6, 2), 502);
    book.insertRows(1, 2, 3);
    book.insertColumns(1, 1, 1);
    EXPECT_EQ(book.number(1, 8, 3), 803);
    EXPECT_EQ(book.number(1, 9, 3), 803);
    book.deleteRows(1, 1, 1);
    EXPECT_EQ(book.number(1, 8, 3), 703);
}

TEST(StructuralEdit, MovedRowsTakeTheirCellsLooksAndReferences)
{
    const struct
    {
        const char *story;
        int first, count, before;
        const char *sum, *times2, *absolute, *name, *local; // Sheet2 A1..A3, the name, old B5 where it went
        int fifthRow, sixthRow;                             // where rows 5 and 6 went
        double sumValue;                                    // Sheet2!A1
        std::vector<double> columnA;                        // Sheet1 A1:A10 after the move
    } cases[] = {
        {"rows 5 and 6 below row 8", 5, 2, 9, "SUM(Sheet1!A2:A9)", "Sheet1!A7*2", "Sheet1!$A$10", "Sheet1!$A$7",
         "A7+A8", 7, 8, 44, {1, 2, 3, 4, 7, 8, 5, 6, 9, 10}},
        {"rows 5 and 6 above row 2: the sum moves down", 5, 2, 2, "SUM(Sheet1!A4:A9)", "Sheet1!A2*2",
         "Sheet1!$A$10", "Sheet1!$A$2", "A2+A3", 2, 3, 33, {1, 5, 6, 2, 3, 4, 7, 8, 9, 10}},
        {"rows 8 and 9 above row 2", 8, 2, 2, "SUM(Sheet1!A4:A9)", "Sheet1!A7*2", "Sheet1!$A$10", "Sheet1!$A$7",
         "A7+A8", 7, 8, 27, {1, 8, 9, 2, 3, 4, 5, 6, 7, 10}},
        {"rows 1 to 3 below row 11", 1, 3, 12, "SUM(Sheet1!A1:A6)", "Sheet1!A2*2", "Sheet1!$A$7", "Sheet1!$A$2",
         "A2+A3", 2, 3, 39, {4, 5, 6, 7, 8, 9, 10, 0, 1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        Workbook book;
        build(book);
        book.changeFormat(1, {5, 3, 5, 3}, [](CellFormat &f) { f.bold = true; });
        book.changeFormat(1, {5, 4, 6, 4}, [](CellFormat &f) { f.italic = true; }); // a run over two rows
        book.setRowHeight(1, 6, 6, 600);
        ASSERT_EQ(book.moveRows(1, c.first, c.count, c.before), SheetError::None);
        EXPECT_EQ(book.formula(2, 1, 1), QString::fromUtf8(c.sum));
        EXPECT_EQ(book.formula(2, 2, 1), QString::fromUtf8(c.times2));
        EXPECT_EQ(book.formula(2, 3, 1), QString::fromUtf8(c.absolute));
        EXPECT_EQ(book.nameDefinition(QStringLiteral("Cell")), QString::fromUtf8(c.name));
        EXPECT_EQ(book.formula(1, c.fifthRow, 2), QString::fromUtf8(c.local));
        EXPECT_EQ(book.number(1, c.fifthRow, 2), 11);
        EXPECT_EQ(book.number(2, 1, 1), c.sumValue);
        EXPECT_EQ(book.number(2, 2, 1), 10);
        EXPECT_EQ(book.number(2, 4, 1), 6);
        const int firstRow = c.first == 1 ? c.before - c.count : 1; // where the whole-column sum went
        EXPECT_EQ(book.formula(1, firstRow, 3), QStringLiteral("SUM(A:A)"));
        EXPECT_EQ(book.number(1, firstRow, 3), 55) << "a whole column keeps its cells";
        for (int r = 1; r <= 10; ++r)
            EXPECT_EQ(book.number(1, r, 1), c.columnA[size_t(r - 1)]) << "row " << r;
        for (int r = 1; r <= 12; ++r) {
            EXPECT_EQ(book.format(1, r, 3).bold, r == c.fifthRow) << "row " << r;
            EXPECT_EQ(book.format(1, r, 4).italic, r == c.fifthRow || r == c.sixthRow) << "row " << r;
            EXPECT_EQ(book.rowHeight(1, r) == 600, r == c.sixthRow) << "row " << r;
        }
    }
}

// Columns with cells on some rows only (in the rows moved, in the rows they
// pass over, in both or in neither) end with every value on the row the
// move took it to, whichever way the rows go.
TEST(StructuralEdit, AMoveKeepsTheCellsOfColumnsWithGapsInOrder)
{
    const struct
    {
        int first, count, before;
    } moves[] = {{5, 2, 9}, {5, 2, 2}, {8, 3, 1}, {1, 3, 12}, {2, 1, 20}, {15, 4, 3}, {3, 10, 16}};
    constexpr int kRows = 20, kColumns = 6;
    // Column c holds a cell on row r when r is a multiple of c (column 1 every row).
    const auto held = [](int row, int column) { return row % column == 0; };
    for (const auto &m : moves) {
        SCOPED_TRACE(::testing::Message() << "rows " << m.first << " to " << m.first + m.count - 1 << " before "
                                        << m.before);
        Workbook book;
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c)
                if (held(r, c))
                    book.setNumber(1, r, c, r * 100 + c);
        ASSERT_EQ(book.moveRows(1, m.first, m.count, m.before), SheetError::None);
        // The rows in their new order, moved by hand.
        std::vector<int> order;
        for (int r = 1; r <= kRows; ++r)
            order.push_back(r);
        std::vector<int> block(order.begin() + (m.first - 1), order.begin() + (m.first - 1 + m.count));
        order.erase(order.begin() + (m.first - 1), order.begin() + (m.first - 1 + m.count));
        const int at = m.before > m.first ? m.before - 1 - m.count : m.before - 1;
        order.insert(order.begin() + at, block.begin(), block.end());
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c) {
                const int was = order[size_t(r - 1)];
                if (held(was, c))
                    EXPECT_EQ(book.number(1, r, c), was * 100 + c) << "row " << r << ", column " << c;
                else
                    EXPECT_TRUE(book.text(1, r, c).isEmpty()) << "row " << r << ", column " << c;
            }
        // A cell written after the move finds its column in order.
        book.setNumber(1, kRows + 1, 2, 1);
        EXPECT_EQ(book.number(1, kRows + 1, 2), 1);
    }
}

TEST(StructuralEdit, AMoveIntoItselfIsRefusedAndOneInPlaceChangesNothing)
{
    Workbook book;
    build(book);
    EXPECT_EQ(book.moveRows(1, 3, 4, 5), SheetError::BadArgument);
    EXPECT_EQ(book.moveRows(1, 3, 4, 3), SheetError::None);
    EXPECT_EQ(book.moveRows(1, 3, 4, 7), SheetError::None);
    EXPECT_EQ(book.formula(2, 2, 1), QStringLiteral("Sheet1!A5*2"));
    book.setSheetProtected(1, true);
    EXPECT_EQ(book.moveRows(1, 3, 1, 9), SheetError::SheetProtected);
}

// After rows are inserted, deleted and moved, a change to any cell reaches
// every formula that reads it, as in a workbook read afresh from its file.
TEST(StructuralEdit, FormulasKeepListeningToTheCellsTheyReadAfterRowsMove)
{
    Workbook book;
    book.insertSheets(2, 1);
    for (int r = 1; r <= 40; ++r) {
        book.setNumber(1, r, 1, r);
        book.setFormula(1, r, 2, QStringLiteral("A%1*2").arg(r));
        book.setFormula(2, r, 1, QStringLiteral("Sheet1!B%1+1").arg(r));
        book.setFormula(2, r, 3, QStringLiteral("ROW()+Sheet1!A%1").arg(r));
    }
    book.setFormula(2, 1, 2, QStringLiteral("SUM(Sheet1!A5:A30)"));
    book.setFormula(2, 2, 2, QStringLiteral("Sheet1!$A$7+SUM(A1:A3)"));
    book.setFormula(2, 3, 2, QStringLiteral("SUM(Sheet1!A:A)"));
    book.setFormula(1, 45, 1, QStringLiteral("SUM(A1:A40)"));
    const auto check = [&book](const char *step) {
        SCOPED_TRACE(step);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("moved.vts"));
        ASSERT_EQ(book.write(path), SheetError::None);
        Workbook fresh;
        ASSERT_EQ(fresh.read(path), SheetError::None);
        for (int r = 1; r <= 50; ++r)
            if (!book.hasFormula(1, r, 1) && !book.text(1, r, 1).isEmpty()) {
                book.setNumber(1, r, 1, r * 10 + 3);
                fresh.setNumber(1, r, 1, r * 10 + 3);
            }
        for (int sheet : {1, 2})
            for (int r = 1; r <= 50; ++r)
                for (int c = 1; c <= 3; ++c)
                    EXPECT_EQ(book.text(sheet, r, c), fresh.text(sheet, r, c)) << sheet << "," << r << "," << c;
    };
    ASSERT_EQ(book.insertRows(1, 10, 3), SheetError::None);
    check("three rows inserted");
    ASSERT_EQ(book.deleteRows(1, 4, 3), SheetError::None);
    check("three rows deleted");
    ASSERT_EQ(book.moveRows(1, 12, 4, 3), SheetError::None);
    check("four rows moved up");
    ASSERT_EQ(book.moveRows(1, 2, 5, 30), SheetError::None);
    check("five rows moved down");
    ASSERT_EQ(book.insertRows(2, 2, 2), SheetError::None);
    check("rows inserted in the other sheet");
    ASSERT_EQ(book.deleteRows(1, 20, 1), SheetError::None);
    check("a referenced row deleted");
}

// Cells written down a column share one compiled formula; when they move
// together and read only other sheets, each must still read its own cells,
// also when shared forms move by different amounts in one edit.
TEST(StructuralEdit, CellsSharingAFormulaOnAnotherSheetKeepReadingTheirOwnCells)
{
    const struct
    {
        const char *story;
        std::function<SheetError(Workbook &)> edit;
        std::vector<int> rowOf; // where Sheet2's rows 1 to 12 went (0: deleted)
    } cases[] = {
        {"three rows inserted at 5", [](Workbook &b) { return b.insertRows(2, 5, 3); },
         {1, 2, 3, 4, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"rows 4 to 6 deleted", [](Workbook &b) { return b.deleteRows(2, 4, 3); },
         {1, 2, 3, 0, 0, 0, 4, 5, 6, 7, 8, 9}},
        {"rows 3 and 4 moved below row 10", [](Workbook &b) { return b.moveRows(2, 3, 2, 11); },
         {1, 2, 9, 10, 3, 4, 5, 6, 7, 8, 11, 12}},
        {"rows 9 to 11 moved above row 2", [](Workbook &b) { return b.moveRows(2, 9, 3, 2); },
         {1, 5, 6, 7, 8, 9, 10, 11, 2, 3, 4, 12}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        Workbook book;
        book.insertSheets(2, 1);
        for (int r = 1; r <= 12; ++r) {
            book.setNumber(1, r, 1, r * 10);
            book.setFormula(2, r, 1, QStringLiteral("Sheet1!A%1").arg(r));
            book.setFormula(2, r, 2, QStringLiteral("Sheet1!$A$1+Sheet1!A%1").arg(r));
            book.setFormula(2, r, 3, QStringLiteral("ROW()+Sheet1!A%1").arg(r));
        }
        ASSERT_EQ(c.edit(book), SheetError::None);
        for (int r = 1; r <= 12; ++r) {
            const int row = c.rowOf[size_t(r - 1)];
            if (row == 0)
                continue;
            SCOPED_TRACE(r);
            EXPECT_EQ(book.formula(2, row, 1), QStringLiteral("Sheet1!A%1").arg(r));
            EXPECT_EQ(book.formula(2, row, 2), QStringLiteral("Sheet1!$A$1+Sheet1!A%1").arg(r));
            EXPECT_EQ(book.number(2, row, 1), r * 10);
            EXPECT_EQ(book.number(2, row, 2), 10 + r * 10);
            EXPECT_EQ(book.number(2, row, 3), row + r * 10) << "ROW() follows its cell";
        }
        // Each moved cell still listens to the cell it reads.
        for (int r = 1; r <= 12; ++r)
            book.setNumber(1, r, 1, r * 100);
        for (int r = 1; r <= 12; ++r)
            if (const int row = c.rowOf[size_t(r - 1)]) {
                EXPECT_EQ(book.number(2, row, 1), r * 100) << "row " << r;
            }
    }
}

// Rows inserted or deleted on two sheets as one edit end as the two edits one
// after the other: formulas reading their own sheet, the other one, both (a
// column of them sharing one compiled form), ranges across the edits, cells
// deleted, ROW() and a name; and each cell still listens to what it reads.
TEST(StructuralEdit, RowsEditedOnTwoSheetsAtOnceEndAsTheEditsOneAfterTheOther)
{
    const struct
    {
        const char *story;
        int at1, count1, at2, count2;
    } cases[] = {
        {"rows inserted on both", 6, 1, 9, 3},
        {"rows deleted on both", 6, -2, 4, -3},
        {"inserted on one, deleted on the other", 3, 2, 10, -4},
        {"deleted on one, inserted on the other", 12, -5, 1, 2},
    };
    const auto build = [](Workbook &book) {
        book.insertSheets(2, 1);
        for (int r = 1; r <= 20; ++r) {
            book.setNumber(1, r, 1, r);
            book.setNumber(2, r, 1, 100 * r);
            book.setFormula(1, r, 2, QStringLiteral("Sheet2!A%1+A%1").arg(r));
            book.setFormula(2, r, 2, QStringLiteral("Sheet1!B%1*2+A%2").arg(r).arg(21 - r));
            book.setFormula(2, r, 3, QStringLiteral("ROW()+Sheet1!$A$1+Sheet1!A%1").arg(r));
        }
        book.setFormula(1, 1, 3, QStringLiteral("SUM(Sheet2!A2:A15)+SUM(A3:A8)"));
        book.setFormula(2, 1, 4, QStringLiteral("SUM(Sheet1!B:B)+Sheet1!A7"));
        book.defineName(QStringLiteral("Cell"), QStringLiteral("Sheet2!$A$10"));
        book.setFormula(1, 2, 3, QStringLiteral("Cell+Sheet2!A10"));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        Workbook once, twice;
        build(once);
        build(twice);
        ASSERT_EQ(once.editRows({{1, c.at1, c.count1}, {2, c.at2, c.count2}}), SheetError::None);
        for (const auto &[sheet, at, count] : {std::tuple{1, c.at1, c.count1}, std::tuple{2, c.at2, c.count2}})
            ASSERT_EQ(count > 0 ? twice.insertRows(sheet, at, count) : twice.deleteRows(sheet, at, -count),
                      SheetError::None);
        const auto compare = [&] {
            for (int sheet = 1; sheet <= 2; ++sheet)
                for (int r = 1; r <= 25; ++r)
                    for (int col = 1; col <= 4; ++col) {
                        SCOPED_TRACE(::testing::Message() << "sheet " << sheet << " row " << r << " column " << col);
                        EXPECT_EQ(once.formula(sheet, r, col), twice.formula(sheet, r, col));
                        EXPECT_EQ(once.text(sheet, r, col), twice.text(sheet, r, col));
                    }
        };
        compare();
        // What the cells read changes: both workbooks follow alike.
        for (Workbook *book : {&once, &twice})
            for (int r = 1; r <= 25; ++r) {
                book->setNumber(1, r, 1, 3 * r);
                book->setNumber(2, r, 1, 7 * r);
            }
        compare();
    }
}

TEST(StructuralEdit, RowsEditedOnTwoSheetsAtOnceAreRefusedWhole)
{
    Workbook book;
    book.insertSheets(2, 1);
    book.setNumber(1, 5, 1, 1);
    book.setFormula(2, 5, 1, QStringLiteral("Sheet1!A5"));
    book.setSheetProtected(2, true);
    EXPECT_EQ(book.editRows({{1, 2, 1}, {2, 2, 1}}), SheetError::SheetProtected);
    EXPECT_EQ(book.editRows({{1, 2, 1}, {1, 4, 1}}), SheetError::BadArgument) << "a sheet twice";
    book.setSheetProtected(2, false);
    book.setNumber(2, kMaxRows, 2, 1);
    EXPECT_EQ(book.editRows({{1, 2, 1}, {2, 2, 1}}), SheetError::WouldLoseData);
    EXPECT_EQ(book.number(1, 5, 1), 1);
    EXPECT_EQ(book.formula(2, 5, 1), QStringLiteral("Sheet1!A5"));
    EXPECT_EQ(book.editRows({{1, 2, 1}, {2, 2, 1}}), SheetError::WouldLoseData);
    book.setValue(2, kMaxRows, 2, Value());
    EXPECT_EQ(book.editRows({{1, 2, 1}, {2, 2, 1}}), SheetError::None);
    EXPECT_EQ(book.formula(2, 6, 1), QStringLiteral("Sheet1!A6"));
    EXPECT_EQ(book.number(2, 6, 1), 1);
}

// Columns of cells sharing one compiled form each, read across rows edited
// on both sheets: every cell's references end on the rows their targets went
// to, whichever side of either edit the cell and its targets were on, and
// the values are those of the targets. The expected texts are written from
// where each row went, not by the engine.
TEST(StructuralEdit, SharedFormsReadingAcrossEditedRowsTakeTheirOwnTargetsRows)
{
    struct Side
    {
        int at, count;
        // Where row `r` went (0: deleted).
        int operator()(int r) const
        {
            if (r < at)
                return r;
            if (count < 0 && r < at - count)
                return 0;
            return r + count;
        }
    };
    const struct
    {
        const char *story;
        Side one, two;
    } cases[] = {
        {"rows inserted on both", {6, 3}, {10, 2}},
        {"rows deleted on both", {8, -3}, {4, -2}},
        {"inserted on the read sheet, deleted on the reading one", {5, 4}, {12, -3}},
        {"deleted on the read sheet, inserted on the reading one", {15, -2}, {1, 5}},
        {"rows inserted on the read sheet only", {11, 1}, {0, 0}},
        {"rows inserted on both above the absolute row read", {2, 2}, {1, 3}},
        {"rows deleted on both above the absolute row read", {1, -1}, {2, -1}},
    };
    constexpr int kRows = 24;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        Workbook book;
        book.insertSheets(2, 1);
        for (int r = 1; r <= kRows + 6; ++r)
            book.setNumber(1, r, 1, 10 * r);
        for (int r = 1; r <= kRows; ++r) {
            book.setFormula(2, r, 1, QStringLiteral("Sheet1!A%1").arg(r + 2));
            book.setFormula(2, r, 2, QStringLiteral("SUM(Sheet1!A%1:A%2)+Sheet1!$A$3").arg(r).arg(r + 3));
            book.setFormula(2, r, 3, QStringLiteral("B%1+A%2").arg(r).arg(r + 1));
            book.setFormula(1, r, 2, QStringLiteral("Sheet2!C%1").arg(r));
        }
        const Side two = c.two.count ? c.two : Side{1, 0};
        if (c.two.count)
            ASSERT_EQ(book.editRows({{1, c.one.at, c.one.count}, {2, c.two.at, c.two.count}}), SheetError::None);
        else
            ASSERT_EQ(book.insertRows(1, c.one.at, c.one.count), SheetError::None);
        const auto sumOf = [&](int first, int last) {
            double sum = 0;
            for (int x = first; x <= last; ++x)
                sum += c.one(x) ? 10 * x : 0;
            return sum + 30;
        };
        for (int r = 1; r <= kRows; ++r) {
            SCOPED_TRACE(::testing::Message() << "row " << r);
            if (const int row = two(r)) {
                if (const int target = c.one(r + 2)) {
                    EXPECT_EQ(book.formula(2, row, 1), QStringLiteral("Sheet1!A%1").arg(target));
                    EXPECT_EQ(book.number(2, row, 1), 10 * (r + 2));
                }
                if (c.one(r) && c.one(r + 3) && c.one(3)) {
                    EXPECT_EQ(book.formula(2, row, 2), QStringLiteral("SUM(Sheet1!A%1:A%2)+Sheet1!$A$%3")
                                                           .arg(c.one(r))
                                                           .arg(c.one(r + 3))
                                                           .arg(c.one(3)));
                    EXPECT_EQ(book.number(2, row, 2), sumOf(r, r + 3));
                }
                if (two(r + 1)) {
                    EXPECT_EQ(book.formula(2, row, 3), QStringLiteral("B%1+A%2").arg(row).arg(two(r + 1)));
                }
            }
            if (const int row = c.one(r); row && two(r)) {
                EXPECT_EQ(book.formula(1, row, 2), QStringLiteral("Sheet2!C%1").arg(two(r)));
            }
        }
        // Each cell still listens to the cell it reads.
        for (int r = 1; r <= kRows + 6; ++r)
            if (const int row = c.one(r))
                book.setNumber(1, row, 1, 100 * r);
        for (int r = 1; r <= kRows; ++r)
            if (const int row = two(r); row && c.one(r + 2)) {
                EXPECT_EQ(book.number(2, row, 1), 100 * (r + 2)) << "row " << r;
            }
    }
}

// Row heights and hidden rows set on scattered rows, on a run of rows and on
// the sheet's last rows follow their rows through insertions and deletions:
// each row has what the row that went there had, the inserted rows nothing,
// and what was deleted or pushed off the sheet is gone.
TEST(StructuralEdit, RowSettingsFollowTheirRowsThroughInsertionsAndDeletions)
{
    const struct
    {
        const char *story;
        int at, count;
    } cases[] = {
        {"rows inserted among the set ones", 5, 3},
        {"a row inserted before every set one", 1, 1},
        {"rows inserted into the run", 25, 6},
        {"rows inserted after the scattered ones", 60, 4},
        {"rows inserted pushing the last ones off the sheet", kMaxRows - 3, 2},
        {"rows deleted among the set ones", 6, -4},
        {"rows deleted from the first", 1, -2},
        {"a row deleted between two set ones", 12, -1},
        {"rows deleted across the end of the run", 30, -10},
        {"the sheet's last rows deleted", kMaxRows - 1, -2},
    };
    std::map<int, double> heights;
    std::set<int> hidden;
    for (int r = 2; r <= 50; r += 3)
        heights[r] = 200 + r;
    for (int r = 20; r <= 35; ++r)
        heights[r] = 250;
    for (int r = kMaxRows - 2; r <= kMaxRows; ++r)
        heights[r] = 300 + kMaxRows - r;
    for (int r : {7, 10, 11, 23, 24, 40, kMaxRows - 1, kMaxRows})
        hidden.insert(r);
    const double usual = Workbook().rowHeight(1, 100);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        Workbook book;
        for (const auto &[row, height] : heights)
            book.setRowHeight(1, row, row, height);
        for (int row : hidden)
            book.setRowsHidden(1, row, row, true);
        ASSERT_EQ(c.count > 0 ? book.insertRows(1, c.at, c.count) : book.deleteRows(1, c.at, -c.count),
                  SheetError::None);
        // The row that went to row `n`, 0 for none.
        const auto from = [&c](int n) {
            if (n < c.at)
                return n;
            if (c.count > 0)
                return n < c.at + c.count ? 0 : n - c.count;
            return n - c.count <= kMaxRows ? n - c.count : 0;
        };
        std::vector<int> rows;
        for (int n = 1; n <= 80; ++n)
            rows.push_back(n);
        for (int n = kMaxRows - 12; n <= kMaxRows; ++n)
            rows.push_back(n);
        for (int n : rows) {
            SCOPED_TRACE(::testing::Message() << "row " << n);
            const int old = from(n);
            const auto height = heights.find(old);
            EXPECT_EQ(book.rowHeight(1, n), old && height != heights.end() ? height->second : usual);
            EXPECT_EQ(book.isRowHidden(1, n), old && hidden.count(old) > 0);
        }
    }
}

// Rows inserted, deleted and moved on two sheets that read each other, one
// edit after another: after each, every formula has the text and the value
// it has when the same edit is made to a copy whose formulas were all just
// typed in. What the edits before made of the formulas (forms rewritten in
// place, shared by the cells of one side of an edit) leaves no trace: cells
// reading their own rows, fixed rows, ranges across the edit, the other
// sheet's rows, their position, a name, rows deleted or pushed off the sheet.
// Each sequence runs with a name read by a formula and without one (the
// listeners of the moved rows then follow them without registering anything
// again, and a cell that stays is rewritten only if it reads a moved row).
TEST(StructuralEdit, FormulasAfterManyRowEditsAreThoseOfTheSameEditOnFormulasJustTyped)
{
    constexpr int kRows = 30, kColumns = 10;
    const auto build = [](Workbook &book, bool withName) {
        book.insertSheets(2, 1);
        for (int r = 1; r <= kRows; ++r) {
            book.setNumber(1, r, 1, r);
            book.setNumber(2, r, 1, 1000 + 10 * r);
            book.setFormula(1, r, 2, QStringLiteral("A%1+A%2").arg(r).arg(r + 1));
            book.setFormula(1, r, 3, QStringLiteral("$A$1+A%1").arg(r));
            if (r >= 3)
                book.setFormula(1, r, 4, QStringLiteral("SUM(A%1:A%2)").arg(r - 2).arg(r));
            book.setFormula(1, r, 5, QStringLiteral("Sheet2!A%1").arg(r + 3));
            book.setFormula(1, r, 6, QStringLiteral("Sheet2!$A$5*A%1").arg(r));
            book.setFormula(1, r, 7, QStringLiteral("SUM($A$2:$A$20)"));
            book.setFormula(1, r, 8, QStringLiteral("ROW()+A%1").arg(r));
            // A filled column reading rows near the end of the sheet.
            book.setFormula(1, r, 10, QStringLiteral("A%1*2").arg(r + 65500));
            book.setFormula(2, r, 2, QStringLiteral("Sheet1!B%1*2").arg(r));
            book.setFormula(2, r, 3, QStringLiteral("SUM(Sheet1!A%1:A%2)+A%3").arg(r).arg(r + 4).arg(r));
            book.setFormula(2, r, 4, QStringLiteral("Sheet1!$A$3+Sheet1!A%1").arg(r + 1));
            book.setFormula(2, r, 5, QStringLiteral("Sheet1!E%1").arg(r % 3 + 1));
        }
        book.setFormula(1, 1, 9, QStringLiteral("A65530+1"));
        book.setFormula(2, 1, 9, QStringLiteral("SUM(Sheet1!A:A)"));
        if (!withName)
            return;
        book.defineName(QStringLiteral("Cell"), QStringLiteral("Sheet2!$A$10"));
        book.setFormula(1, 2, 9, QStringLiteral("Cell+A3"));
    };
    using Step = std::function<SheetError(Workbook &)>;
    const auto rows = [](int sheet, int at, int count) -> Step {
        return [=](Workbook &book) {
            return count > 0 ? book.insertRows(sheet, at, count) : book.deleteRows(sheet, at, -count);
        };
    };
    const auto both = [](int at1, int count1, int at2, int count2) -> Step {
        return [=](Workbook &book) { return book.editRows({{1, at1, count1}, {2, at2, count2}}); };
    };
    const auto move = [](int sheet, int first, int count, int before) -> Step {
        return [=](Workbook &book) { return book.moveRows(sheet, first, count, before); };
    };
    const struct
    {
        const char *story;
        std::vector<Step> steps;
    } cases[] = {
        {"rows inserted at the first row, then deleted there", {rows(1, 1, 2), rows(1, 1, 3), both(1, 1, 1, 2)}},
        {"the last rows deleted, then rows past them inserted",
         {rows(1, kRows - 2, -3), rows(2, kRows - 1, -2), both(kRows - 3, 4, kRows, 1)}},
        {"rows deleted on both sheets, by different counts, again and again",
         {both(10, -1, 14, -3), both(8, -1, 12, -3), both(20, -2, 5, -1), both(4, -1, 6, -3)}},
        {"a task's rows: deleted, pasted back elsewhere",
         {both(12, -1, 16, -4), both(6, 1, 9, 4), both(25, 1, 2, 3), both(6, -1, 9, -4)}},
        {"rows read by ranges and by fixed rows deleted", {rows(1, 2, -2), rows(1, 18, -4), rows(2, 4, -3)}},
        {"rows moved to the last row between insertions",
         {rows(1, 7, 2), move(1, 5, 3, kRows + 3), rows(1, 4, -1), move(2, 1, 2, kRows + 1), both(3, 1, 3, 2)}},
        {"rows inserted near the end push a read row off the sheet", {rows(1, 12, 10), rows(1, 3, -1)}},
    };
    for (const bool withName : {true, false})
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        SCOPED_TRACE(withName ? "with a name" : "without a name");
        Workbook book;
        build(book, withName);
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            Workbook typed;
            ASSERT_NO_FATAL_FAILURE(typeAgain(book, typed, kRows + 12, kColumns));
            ASSERT_EQ(c.steps[k](book), SheetError::None);
            ASSERT_EQ(c.steps[k](typed), SheetError::None);
            ASSERT_NO_FATAL_FAILURE(expectAsTypedAgain(book, typed, kRows + 12, kColumns, k));
            // Each formula still listens to the cells it reads.
            for (Workbook *edited : {&book, &typed})
                edited->setNumber(1, 2 + int(k), 1, 50 + int(k));
            for (int r = 1; r <= kRows + 12; ++r)
                for (int col = 1; col <= kColumns; ++col)
                    ASSERT_EQ(book.text(2, r, col), typed.text(2, r, col)) << "step " << k << " row " << r;
        }
    }
}

// One edit on two sheets giving two thousand cells each a form of its own (a
// row of the other sheet read at its own distance): every cell reads the row
// its target moved to, or the error where it was deleted; cells above the
// edit reading rows below it among them.
TEST(StructuralEdit, AnEditGivingThousandsOfCellsFormsOfTheirOwnKeepsEachTarget)
{
    constexpr int kCells = 2000, kRead = 1500;
    Workbook book;
    book.insertSheets(2, 1);
    const auto targetOf = [](int r) { return (r * 7) % kRead + 1; };
    for (int r = 1; r <= kRead; ++r)
        book.setNumber(1, r, 1, r);
    for (int r = 1; r <= kCells; ++r)
        book.setFormula(2, r, 1, QStringLiteral("Sheet1!A%1").arg(targetOf(r)));
    ASSERT_EQ(book.editRows({{1, 700, -3}, {2, 900, -5}}), SheetError::None);
    for (int r = 1; r <= kCells; ++r) {
        if (r >= 900 && r < 905)
            continue;
        const int row = r < 900 ? r : r - 5;
        const int target = targetOf(r);
        SCOPED_TRACE(::testing::Message() << "row " << r << " reading " << target);
        if (target >= 700 && target < 703) {
            EXPECT_EQ(book.text(2, row, 1), QStringLiteral("#REF!"));
            continue;
        }
        const int moved = target < 700 ? target : target - 3;
        EXPECT_EQ(book.formula(2, row, 1), QStringLiteral("Sheet1!A%1").arg(moved));
        EXPECT_EQ(book.number(2, row, 1), target);
    }
    // They listen to their new rows.
    book.setNumber(1, 1000, 1, -1);
    for (int r = 1; r <= kCells; ++r) {
        if (targetOf(r) == 1003) {
            EXPECT_EQ(book.number(2, r < 900 ? r : r - 5, 1), -1) << r;
        }
    }
}

// The formulas an edit of whole rows visits are those whose cell moves and
// those reading a row that moves, wherever they were written among the
// others: first, last, or after any number of formulas the edit passes by.
TEST(StructuralEdit, AFormulaAmongOthersTheEditPassesByFollowsWhereverItWasWritten)
{
    for (int before = 0; before <= 17; ++before)
        for (const bool readerFirst : {true, false}) {
            SCOPED_TRACE(::testing::Message() << before << " formulas written first, the reader "
                                              << (readerFirst ? "first" : "last"));
            Workbook book;
            for (int r = 1; r <= 40; ++r)
                book.setNumber(1, r, 1, r);
            // Above the edit, reading rows above it: passed by.
            const auto writePassedBy = [&] {
                for (int r = 1; r <= before; ++r)
                    book.setFormula(1, r, 2, QStringLiteral("A%1*2").arg(r));
            };
            if (readerFirst)
                book.setFormula(1, 2, 4, QStringLiteral("A35"));
            writePassedBy();
            if (!readerFirst)
                book.setFormula(1, 2, 4, QStringLiteral("A35"));
            book.setFormula(1, 30, 3, QStringLiteral("A29+1"));
            ASSERT_EQ(book.deleteRows(1, 20, 2), SheetError::None);
            EXPECT_EQ(book.formula(1, 28, 3), QStringLiteral("A27+1"));
            EXPECT_EQ(book.number(1, 28, 3), 30);
            EXPECT_EQ(book.formula(1, 2, 4), QStringLiteral("A33"));
            EXPECT_EQ(book.number(1, 2, 4), 35);
            for (int r = 1; r <= before; ++r)
                EXPECT_EQ(book.formula(1, r, 2), QStringLiteral("A%1*2").arg(r)) << r;
            // Both listen to their new rows.
            book.setNumber(1, 27, 1, 100);
            book.setNumber(1, 33, 1, 200);
            EXPECT_EQ(book.number(1, 28, 3), 101);
            EXPECT_EQ(book.number(1, 2, 4), 200);
        }
}

// Cells sharing a form two by two (two columns of a row reading the same row
// of the other sheet; two rows at the same distance from their targets, on
// both sides of the edits), through edits of both sheets by different
// counts: each cell ends as if typed again after the edit, and listens to
// the cells it reads.
TEST(StructuralEdit, CellsSharingAFormTwoByTwoEndAsTypedAgain)
{
    constexpr int kRows = 24;
    const auto build = [](Workbook &book) {
        book.insertSheets(2, 1);
        for (int r = 1; r <= kRows + 6; ++r) {
            book.setNumber(1, r, 1, r);
            book.setNumber(2, r, 2, 100 + r);
            book.setNumber(2, r, 3, 200 + r);
        }
        for (int r = 1; r <= kRows; ++r) {
            book.setFormula(1, r, 2, QStringLiteral("Sheet2!B%1").arg(r + 2));
            book.setFormula(1, r, 3, QStringLiteral("Sheet2!C%1").arg(r + 2));
            book.setFormula(2, r, 5, QStringLiteral("Sheet1!A%1+1").arg(r + 1));
            book.setFormula(2, r, 6, QStringLiteral("Sheet1!B%1+1").arg(r + 1));
        }
        book.setFormula(1, 4, 4, QStringLiteral("Sheet2!B9"));
        book.setFormula(1, 20, 4, QStringLiteral("Sheet2!B25"));
    };
    const auto typedCopy = [](const Workbook &from, Workbook &to) {
        to.insertSheets(2, 1);
        for (int pass = 0; pass < 2; ++pass)
            for (int sheet = 1; sheet <= 2; ++sheet)
                for (int r = 1; r <= kRows + 12; ++r)
                    for (int col = 1; col <= 6; ++col) {
                        const QString formula = from.formula(sheet, r, col);
                        if (pass == 0 && formula.isEmpty())
                            to.setValue(sheet, r, col, from.value(sheet, r, col));
                        else if (pass == 1 && !formula.isEmpty())
                            to.setFormula(sheet, r, col,
                                          formula.contains(QStringLiteral("#REF!")) ? QStringLiteral("#REF!") : formula);
                    }
    };
    const std::vector<std::vector<Workbook::RowEdit>> edits = {
        {{1, 8, -1}, {2, 10, -3}}, {{1, 6, 1}, {2, 7, 3}}, {{1, 12, -2}, {2, 5, -1}},
        {{1, 1, 2}, {2, 1, 1}},    {{1, 10, -1}, {2, 15, -4}}, {{1, 3, 3}, {2, 3, 2}},
    };
    Workbook book;
    build(book);
    for (std::size_t k = 0; k < edits.size(); ++k) {
        Workbook typed;
        typedCopy(book, typed);
        ASSERT_EQ(book.editRows(edits[k]), SheetError::None);
        ASSERT_EQ(typed.editRows(edits[k]), SheetError::None);
        for (int sheet = 1; sheet <= 2; ++sheet)
            for (int r = 1; r <= kRows + 12; ++r)
                for (int col = 1; col <= 6; ++col) {
                    SCOPED_TRACE(::testing::Message() << "edit " << k << " sheet " << sheet << " row " << r
                                                      << " column " << col);
                    if (typed.formula(sheet, r, col) != QStringLiteral("#REF!")) {
                        ASSERT_EQ(book.formula(sheet, r, col), typed.formula(sheet, r, col));
                    }
                    ASSERT_EQ(book.text(sheet, r, col), typed.text(sheet, r, col));
                }
        for (Workbook *edited : {&book, &typed}) {
            edited->setNumber(2, 9 + int(k), 2, -1 - int(k));
            edited->setNumber(1, 5 + int(k), 1, 70 + int(k));
        }
        for (int sheet = 1; sheet <= 2; ++sheet)
            for (int r = 1; r <= kRows + 12; ++r)
                for (int col = 1; col <= 6; ++col)
                    ASSERT_EQ(book.text(sheet, r, col), typed.text(sheet, r, col))
                        << "edit " << k << " sheet " << sheet << " row " << r << " column " << col;
    }
}

// Two or three cells of a row share a form that a row formula was moved
// from: a row edit gives them their new form without changing the one the
// workbook remembers having moved, so that a row formula taking their new
// form later moves that one.
// With rows of other forms before it (written first, so visited first), the
// edit asks about many forms before this one, enough to mark the forms a row
// formula was moved from in bits instead of reading their list each time.
TEST(StructuralEdit, AFormCellsOfARowShareThatARowFormulaWasMovedFromStaysWhatItWas)
{
    const auto column = [](int c) { return QString(QChar(u'A' + c - 1)); };
    for (const auto &[holders, rowsBefore] : {std::pair{2, 0}, {3, 0}, {2, 300}, {3, 1000}}) {
        SCOPED_TRACE(::testing::Message() << holders << " holders, " << rowsBefore << " rows before");
        Workbook book;
        book.insertSheets(2, 1);
        for (int r = 1; r <= 40; ++r)
            book.setNumber(2, r, 2, 100 + r);
        // Each of these rows has a form of its own, held by its two cells.
        for (int r = 50; r < 50 + rowsBefore; ++r)
            for (int c = 2; c <= 3; ++c)
                book.setFormula(1, r, c, QStringLiteral("Sheet2!%1$%2").arg(column(c)).arg(r + 2));
        for (int c = 2; c <= holders + 1; ++c)
            book.setFormula(1, 5, c, QStringLiteral("Sheet2!%1%2").arg(column(c)).arg(7));
        ASSERT_EQ(book.editRows({{1, 1, -1}, {2, 1, -2}}), SheetError::None);
        ASSERT_EQ(book.formula(1, 4, 2), QStringLiteral("Sheet2!B5"));
        {
            RowFormula kept("Sheet2!B{r}");
            ASSERT_TRUE(book.holdsFormula(1, 4, 2, kept, 5));
            ASSERT_EQ(book.setFormula(1, 10, 2, kept, 15), SheetError::None);
            EXPECT_EQ(book.formula(1, 10, 2), QStringLiteral("Sheet2!B15"));
        }
        ASSERT_EQ(book.editRows({{1, 1, -1}, {2, 1, -2}}), SheetError::None);
        for (int c = 2; c <= holders + 1; ++c)
            EXPECT_EQ(book.formula(1, 3, c), QStringLiteral("Sheet2!%1%2").arg(column(c)).arg(3));
        RowFormula again("Sheet2!B{r}");
        ASSERT_TRUE(book.holdsFormula(1, 3, 2, again, 3));
        ASSERT_EQ(book.setFormula(1, 20, 2, again, 24), SheetError::None);
        EXPECT_EQ(book.formula(1, 20, 2), QStringLiteral("Sheet2!B24"));
        EXPECT_EQ(book.number(1, 20, 2), 128);
        for (int r = 50; r < 50 + rowsBefore; r += 97)
            for (int c = 2; c <= 3; ++c)
                EXPECT_EQ(book.formula(1, r - 2, c), QStringLiteral("Sheet2!%1$%2").arg(column(c)).arg(r - 2));
    }
}

namespace {

// Two sheets of numbers, `rows` + 6 rows by `width` columns, and beside them
// `rows` rows of formulas, each reading the cell of its column in the other
// sheet a few rows further down (the first sheet three, the second one,
// doubled): each row of a sheet is one form. With `rowFixed` the rows read
// are written with a dollar.
void fillSheetsReadingEachOther(Workbook &book, int rows, int width, bool rowFixed)
{
    const auto letter = [](int column) { return QString(QChar(u'A' + column - 1)); };
    const QString dollar = rowFixed ? QStringLiteral("$") : QString();
    book.insertSheets(2, 1);
    for (int r = 1; r <= rows + 6; ++r)
        for (int c = 1; c <= width; ++c) {
            book.setNumber(1, r, c, r * 100 + c);
            book.setNumber(2, r, c, -r * 100 - c);
        }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= width; ++c) {
            book.setFormula(1, r, width + c, QStringLiteral("Sheet2!%1%2%3").arg(letter(c), dollar).arg(r + 3));
            book.setFormula(2, r, width + c, QStringLiteral("Sheet1!%1%2%3*2").arg(letter(c), dollar).arg(r + 1));
        }
}

} // namespace

// Cells sharing a form by whole rows (several columns of a row reading the
// same row of the other sheet, as wide as the table says; a form of a row
// read again by a cell far below), through edits of both sheets by different
// counts: each cell ends as if typed again after each edit, and listens to
// the cells it reads.
TEST(StructuralEdit, CellsSharingAFormByRowsEndAsTypedAgain)
{
    constexpr int kRows = 20;
    const auto letter = [](int column) { return QString(QChar(u'A' + column - 1)); };
    for (const int width : {3, 5, 9, 17}) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        const int lastColumn = 2 * width + 2;
        Workbook book;
        fillSheetsReadingEachOther(book, kRows, width, false);
        // One cell of the first sheet's form of row 4, and another reading
        // a row the edits delete.
        book.setFormula(1, kRows + 2, 2 * width + 1, QStringLiteral("Sheet2!%1%2").arg(letter(width + 1)).arg(kRows + 5));
        book.setFormula(1, 2, lastColumn, QStringLiteral("Sheet2!A9"));
        const std::vector<std::vector<Workbook::RowEdit>> edits = {
            {{1, 8, -1}, {2, 10, -3}}, {{1, 6, 1}, {2, 7, 3}}, {{1, 12, -2}, {2, 5, -1}},
            {{1, 1, 2}, {2, 1, 1}},    {{1, 10, -1}, {2, 15, -4}}, {{1, 3, 3}, {2, 3, 2}},
        };
        for (std::size_t k = 0; k < edits.size(); ++k) {
            Workbook typed;
            ASSERT_NO_FATAL_FAILURE(typeAgain(book, typed, kRows + 12, lastColumn));
            ASSERT_EQ(book.editRows(edits[k]), SheetError::None);
            ASSERT_EQ(typed.editRows(edits[k]), SheetError::None);
            for (Workbook *edited : {&book, &typed}) {
                edited->setNumber(2, 9 + int(k), 2, -1 - int(k));
                edited->setNumber(1, 5 + int(k), 1, 70 + int(k));
            }
            ASSERT_NO_FATAL_FAILURE(expectAsTypedAgain(book, typed, kRows + 12, lastColumn, k));
        }
    }
}

// Rows enough for the edit's table of forms to grow several times while the
// columns of each row wait for each other (each row's form, its row fixed,
// read by the columns of one row of the other sheet), through edits of both sheets by
// different counts: each cell ends as if typed again. The longer sheets hold
// formulas enough for the edit to ask for the forms ahead of its walk, up to
// the last formula (an edit at the first row, one near the last).
TEST(StructuralEdit, ThousandsOfRowsSharingAFormEachEndAsTypedAgain)
{
    constexpr int kWidth = 3, kLastColumn = 2 * kWidth;
    for (const int rows : {1500, 5700}) {
        SCOPED_TRACE(::testing::Message() << rows << " rows");
        Workbook book;
        fillSheetsReadingEachOther(book, rows, kWidth, true);
        const std::vector<std::vector<Workbook::RowEdit>> edits = {
            {{1, 40, -1}, {2, 700, -2}}, {{1, 900, 2}, {2, 30, 1}}, {{1, 5, -3}, {2, 5, 3}},
            {{1, 1, -1}, {2, rows - 2, 1}}};
        for (std::size_t k = 0; k < edits.size(); ++k) {
            Workbook typed;
            ASSERT_NO_FATAL_FAILURE(typeAgain(book, typed, rows + 12, kLastColumn));
            ASSERT_EQ(book.editRows(edits[k]), SheetError::None);
            ASSERT_EQ(typed.editRows(edits[k]), SheetError::None);
            ASSERT_NO_FATAL_FAILURE(expectAsTypedAgain(book, typed, rows + 12, kLastColumn, k));
        }
    }
}

namespace {

// The state of the workbook made last.
Workbook::Impl &newestState()
{
    Workbook::Impl *newest = nullptr;
    for (const auto &[serial, state] : liveWorkbooks())
        if (!newest || serial > newest->serial)
            newest = state;
    return *newest;
}

// Every formula listening to each cell of the first rows and columns of
// both sheets, by cell, each list sorted; of the formulas listening to a
// rectangle in `edited` or in `remade`, none (a rectangle whose rows were
// all deleted stays listed where it was, as does one a move took apart).
std::map<std::tuple<int, int, int>, std::vector<int>> listenersOf(const Workbook::Impl &d, const Workbook::Impl &edited,
                                                                const Workbook::Impl &remade, int rows, int columns)
{
    std::map<std::tuple<int, int, int>, std::vector<int>> all;
    for (const auto &sheet : d.sheets)
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c) {
                std::vector<int> formulas;
                d.graph.listeners(sheet->id, r, c, formulas);
                std::erase_if(formulas, [&](int f) {
                    return !edited.formulaLinks[f].listenedRanges.empty() || !remade.formulaLinks[f].listenedRanges.empty();
                });
                std::sort(formulas.begin(), formulas.end());
                if (!formulas.empty())
                    all[{sheet->id, r, c}] = std::move(formulas);
            }
    return all;
}

} // namespace

// The cells each formula listens to follow the rows moved by edits of whole
// rows only when the formula is taken out of the graph (or the log of edits
// grows long).
// Two workbooks take the same steps: rows inserted, deleted and moved on one
// sheet or both, formulas typed over, cells cleared, and in one of them the
// graph is made anew from every formula after each step. Both then list the
// very same listeners for every cell (a formula taken out under a row its
// links did not follow would leave its listeners behind), and show the same
// values once every number is changed.
TEST(StructuralEdit, ListenersFollowingRowEditsLateAreThoseOfAGraphMadeAnew)
{
    constexpr int kRows = 40, kColumns = 6;
    const auto build = [](Workbook &book) {
        book.insertSheets(2, 1);
        for (int r = 1; r <= kRows; ++r) {
            book.setNumber(1, r, 1, r);
            book.setNumber(2, r, 1, 100 + r);
            book.setFormula(1, r, 2, QStringLiteral("A%1+A%2").arg(r).arg(r % kRows + 1));
            book.setFormula(1, r, 3, QStringLiteral("Sheet2!A%1*2+$A$3").arg(r));
            book.setFormula(2, r, 2, QStringLiteral("Sheet1!A%1+Sheet1!B%1").arg(r));
            book.setFormula(2, r, 3, QStringLiteral("SUM(Sheet1!A%1:A%2)+A%3").arg(r).arg(r + 2).arg(r));
        }
    };
    using Step = std::function<void(Workbook &)>;
    const auto rows = [](int sheet, int at, int count) -> Step {
        return [=](Workbook &book) {
            ASSERT_EQ(count > 0 ? book.insertRows(sheet, at, count) : book.deleteRows(sheet, at, -count),
                      SheetError::None);
        };
    };
    const auto both = [](int at1, int count1, int at2, int count2) -> Step {
        return [=](Workbook &book) { ASSERT_EQ(book.editRows({{1, at1, count1}, {2, at2, count2}}), SheetError::None); };
    };
    const auto move = [](int sheet, int first, int count, int before) -> Step {
        return [=](Workbook &book) { ASSERT_EQ(book.moveRows(sheet, first, count, before), SheetError::None); };
    };
    // Formulas typed over rows `first` to `last` of a column: each taken out
    // of the graph under the cells its links followed.
    const auto retype = [](int sheet, int column, int first, int last) -> Step {
        return [=](Workbook &book) {
            for (int r = first; r <= last; ++r)
                ASSERT_EQ(book.setFormula(sheet, r, column, QStringLiteral("A%1*3+B%2").arg(r).arg(r + 1)),
                          SheetError::None);
        };
    };
    const auto clear = [](int sheet, int row) -> Step {
        return [=](Workbook &book) { book.clearRange(sheet, {row, 1, row, kColumns}, ClearKind::All); };
    };
    // Rows inserted and deleted again and again on both sheets: the moves
    // logged outgrow the log, which every formula's links then follow.
    std::vector<Step> many;
    for (int k = 0; k < 700; ++k) {
        many.push_back(both(5 + k % 20, 1, 7 + k % 15, 2));
        many.push_back(both(6 + k % 20, -1, 8 + k % 15, -2));
        if (k % 90 == 0)
            many.push_back(retype(1 + k % 2, 2, 10 + k % 25, 12 + k % 25));
    }
    const struct
    {
        const char *story;
        std::vector<Step> steps;
    } cases[] = {
        {"a delete at the first row, then formulas below it typed over",
         {rows(1, 1, -1), retype(1, 2, 1, kRows), rows(2, 1, -2), retype(2, 2, 1, kRows)}},
        {"deletes and inserts on both sheets, then the formulas reading the moved rows typed over",
         {both(10, -1, 14, -3), both(5, 2, 20, 1), rows(2, 30, -4), retype(2, 2, 1, kRows), retype(2, 3, 1, kRows),
          retype(1, 3, 1, kRows)}},
        {"rows read by formulas deleted, then those formulas cleared and written again",
         {rows(1, 12, -2), both(3, -1, 25, -2), clear(2, 12), clear(2, 11), clear(1, 20), retype(2, 2, 1, 30),
          rows(1, 1, 2), clear(1, 5)}},
        {"rows moved to the last row and back, a formula typed over between",
         {move(1, 5, 3, kRows + 1), retype(2, 2, 3, 9), move(1, kRows - 2, 3, 2), rows(1, 8, -1), move(2, 1, 2, 30),
          retype(1, 2, 1, kRows), retype(2, 3, 1, kRows)}},
        {"an edit of a sheet holding no formula read", {rows(2, 3, 2), retype(1, 3, 1, 10), rows(2, 3, -2)}},
        {"hundreds of edits of both sheets, formulas typed over now and then", many},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        Workbook remade;
        build(remade);
        Workbook::Impl &remadeState = newestState();
        Workbook book;
        build(book);
        Workbook::Impl &state = newestState();
        ASSERT_NE(&state, &remadeState);
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << "step " << k);
            ASSERT_NO_FATAL_FAILURE(c.steps[k](book));
            ASSERT_NO_FATAL_FAILURE(c.steps[k](remade));
            remadeState.rebuildGraph();
            ASSERT_EQ(listenersOf(state, state, remadeState, kRows + 4, kColumns),
                      listenersOf(remadeState, state, remadeState, kRows + 4, kColumns));
        }
        // Every formula's links, brought along, are those it is registered under anew.
        state.bringAllLinksAlong();
        ASSERT_EQ(state.formulas.size(), remadeState.formulas.size());
        for (std::size_t f = 0; f < state.formulas.size(); ++f) {
            const auto keys = [](const ListenedCells &cells) {
                std::vector<std::tuple<int, int, int>> all;
                for (const CellKey &key : cells)
                    all.emplace_back(key.sheetId, key.row, key.column);
                std::sort(all.begin(), all.end());
                return all;
            };
            ASSERT_EQ(keys(state.formulaLinks[f].listenedCells), keys(remadeState.formulaLinks[f].listenedCells))
                << "formula " << f;
        }
        for (int r = 1; r <= kRows + 4; ++r)
            for (int sheet : {1, 2})
                if (!book.hasFormula(sheet, r, 1) && !book.text(sheet, r, 1).isEmpty()) {
                    book.setNumber(sheet, r, 1, r * 7 + sheet);
                    remade.setNumber(sheet, r, 1, r * 7 + sheet);
                }
        for (int sheet : {1, 2})
            for (int r = 1; r <= kRows + 4; ++r)
                for (int col = 1; col <= kColumns; ++col)
                    ASSERT_EQ(book.text(sheet, r, col), remade.text(sheet, r, col)) << sheet << "," << r << "," << col;
    }
}
