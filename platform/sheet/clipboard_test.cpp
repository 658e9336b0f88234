// Copy, cut and paste: relative references move with the copy, absolute ones
// stay, other workbooks' sheets become external references.

#include "sheet_test_support.h"
#include "workbook.h"

#include <gtest/gtest.h>

using namespace kz::sheet;

// The formula starts in B2, so each case shifts by the paste position less 2 rows and 2 columns.
// D5 is 3 down and 2 right: A1 becomes C4, A$1 becomes C$1 and $A1 becomes $A4. B1 is one row up,
// which pushes A1 off the sheet.
TEST(Clipboard, RelativeAndAbsoluteReferences)
{
    const struct
    {
        const char *formula;      // in B2
        int row, column;          // pasted at
        const char *expected;
    } cases[] = {
        {"A1+$A$1+A$1+$A1", 5, 4, "C4+$A$1+C$1+$A4"},
        {"SUM(A1:A3)*2", 2, 3, "SUM(B1:B3)*2"},
        {"SUM($A:$A)+SUM(A:A)", 1, 5, "SUM($A:$A)+SUM(D:D)"},
        {"A1", 1, 2, "#REF!"},
        {"Sheet2!A1+1", 10, 2, "Sheet2!A9+1"},
        {"Taux*2", 3, 3, "Taux*2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        Workbook book;
        // Adds the sheet that the case with Sheet2!A1 refers to.
        book.insertSheets(2, 1);
        ASSERT_EQ(book.setFormula(1, 2, 2, QString::fromUtf8(c.formula)), SheetError::None);
        ASSERT_EQ(book.copy(1, {2, 2, 2, 2}), SheetError::None);
        ASSERT_EQ(book.paste(1, {c.row, c.column, c.row, c.column}), SheetError::None);
        EXPECT_EQ(book.formula(1, c.row, c.column), QString::fromUtf8(c.expected));
        // The copy's source is untouched.
        EXPECT_EQ(book.formula(1, 2, 2), QString::fromUtf8(c.formula));
    }
}

// Pastes B1, a bold formula, over C2, a plain number, so each of the three flags shows whether
// that part came across.
TEST(Clipboard, PasteKinds)
{
    const struct
    {
        PasteKind kind;
        bool formula, bold, value;
    } cases[] = {
        {PasteKind::All, true, true, true},
        {PasteKind::Formulas, true, false, true},
        {PasteKind::Values, false, false, true},
        {PasteKind::Formats, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        Workbook book;
        book.setNumber(1, 1, 1, 4);
        book.setNumber(1, 2, 2, 5);      // read by the formula pasted in C2
        book.setFormula(1, 1, 2, QStringLiteral("A1*10"));
        book.changeFormat(1, {1, 2, 1, 2}, [](CellFormat &f) { f.bold = true; });
        book.setNumber(1, 2, 3, 99);      // overwritten by all but formats
        book.copy(1, {1, 2, 1, 2});
        book.paste(1, {2, 3, 2, 3}, c.kind);
        EXPECT_EQ(book.hasFormula(1, 2, 3), c.formula);
        EXPECT_EQ(book.format(1, 2, 3).bold, c.bold);
        // The pasted formula reads B2 and gives 5*10 = 50. Values carries the result from the
        // source, 4*10 = 40. Formats leaves the 99 in place.
        EXPECT_EQ(book.number(1, 2, 3), c.formula ? 50 : (c.value ? 40 : 99));
    }
}

// A target of four rows is a whole multiple of the single copied cell, so the cell is pasted four
// times, each time with its own shift.
TEST(Clipboard, OneCellFillsARange)
{
    Workbook book;
    for (int r = 1; r <= 5; ++r)
        book.setNumber(1, r, 1, r);
    book.setFormula(1, 1, 2, QStringLiteral("A1*2"));
    book.copy(1, {1, 2, 1, 2});
    book.paste(1, {2, 2, 5, 2});
    EXPECT_EQ(book.formula(1, 5, 2), QStringLiteral("A5*2"));
    EXPECT_EQ(book.number(1, 5, 2), 10);
}

// A1:B2 moves to E10, 9 rows down and 4 columns right. The three formulas cover a reader that
// moves with its cell, one that moves away from it, and one that stays behind.
TEST(Clipboard, CutMovesCellsAndTheirReaders)
{
    Workbook book;
    book.setNumber(1, 1, 1, 3);
    book.setFormula(1, 1, 2, QStringLiteral("A1*2"));
    book.setFormula(1, 1, 3, QStringLiteral("B1+1"));
    book.setNumber(1, 1, 4, 100);
    book.setFormula(1, 2, 2, QStringLiteral("D1"));
    ASSERT_EQ(book.cut(1, {1, 1, 2, 2}), SheetError::None);
    ASSERT_EQ(book.paste(1, {10, 5, 10, 5}), SheetError::None);
    EXPECT_EQ(book.formula(1, 10, 6), QStringLiteral("E10*2"));   // moved with its precedent
    EXPECT_EQ(book.formula(1, 11, 6), QStringLiteral("D1"));      // still reads the cell it read
    EXPECT_EQ(book.formula(1, 1, 3), QStringLiteral("F10+1"));    // follows the moved cell
    // E10 holds 3, so F10 is 6 and C1 is 7: the value proves that the recalculation follows the
    // new references.
    EXPECT_EQ(book.number(1, 1, 3), 7);
    EXPECT_EQ(book.cellType(1, 1, 1), CellType::Empty);
    // A cut pastes once.
    EXPECT_EQ(book.paste(1, {20, 1, 20, 1}), SheetError::BadArgument);
}

TEST(Clipboard, BetweenWorkbooks)
{
    Workbook source;
    source.setName(QStringLiteral("Environment"));
    source.insertSheets(2, 1);
    source.setSheetName(2, QStringLiteral("Totaux"));
    source.setNumber(2, 1, 1, 8);
    source.setNumber(1, 1, 1, 2);
    // One reference to the formula's own sheet, which stays local, and one to another sheet, which
    // has to become external.
    source.setFormula(1, 2, 1, QStringLiteral("A1+Totaux!A1"));
    Workbook target;
    ASSERT_EQ(target.copyRange(source, 1, {1, 1, 2, 1}, 1, 5, 3), SheetError::None);
    EXPECT_EQ(target.number(1, 5, 3), 2);
    // The formula goes from A2 to C6, so both references shift by 4 rows and 2 columns, the
    // external one included.
    EXPECT_EQ(target.formula(1, 6, 3), QStringLiteral("C5+'[Environment]Totaux'!C5"));
    // An external reference is not read from the other workbook, even though that one is still
    // open here.
    EXPECT_EQ(target.value(1, 6, 3), Value(ErrorCode::Ref));
    // The caller rewrites the external reference into a local one.
    target.setSheetName(1, QStringLiteral("Totaux"));
    EXPECT_EQ(target.replaceText(1, {1, 1, 10, 10}, QStringLiteral("'[Environment]Totaux'!"),
                                 QStringLiteral("Totaux!")), 1);
    EXPECT_EQ(target.formula(1, 6, 3), QStringLiteral("C5+Totaux!C5"));
    // The renamed sheet is the one holding the formula, so both terms read the same C5, which is
    // 2. The 8 in the source plays no part.
    EXPECT_EQ(target.number(1, 6, 3), 2 + 2);
}

TEST(Clipboard, ReferencesToAnotherWorkbookTakeTheSheetOfTheSameNameHere)
{
    Workbook source;
    source.setName(QStringLiteral("Ancien"));
    source.insertSheets(2, 2);
    source.setSheetName(2, QStringLiteral("Totaux"));
    source.setSheetName(3, QStringLiteral("Prix de vente"));
    // The quoted text looks like an external reference but is a string, so it must come through
    // unchanged.
    source.setFormula(1, 1, 1, QStringLiteral("Totaux!A1+SUM('Prix de vente'!A1:B2)+LEN(\"'[X]Totaux'!A1\")"));
    source.setFormula(1, 2, 1, QStringLiteral("Totaux!$A$1*2"));
    Workbook target;
    target.insertSheets(2, 1);
    target.setSheetName(2, QStringLiteral("Totaux"));
    target.setNumber(2, 1, 1, 4);
    ASSERT_EQ(source.copy(1, {1, 1, 2, 1}), SheetError::None);
    // A single selected cell grows to the two rows of the copied block.
    EXPECT_EQ(Workbook::pasteTarget({5, 3, 5, 3}), (Area{5, 3, 6, 3}));
    EXPECT_EQ(Workbook::pasteTarget({5, 3, 8, 3}), (Area{5, 3, 8, 3})) << "twice the block";
    ASSERT_EQ(target.paste(1, {5, 3, 5, 3}), SheetError::None);
    // Two formulas change, although the first also keeps a reference that has no matching sheet
    // here.
    EXPECT_EQ(target.dropWorkbookReferences(1, {1, 1, 100, 10}), 2);
    // The sheet this workbook has is read here; the other stays outside, as does a text.
    EXPECT_EQ(target.formula(1, 5, 3),
              QStringLiteral("Totaux!C5+SUM('[Ancien]Prix de vente'!C5:D6)+LEN(\"'[X]Totaux'!A1\")"));
    EXPECT_EQ(target.formula(1, 6, 3), QStringLiteral("Totaux!$A$1*2"));
    // The reference now reads this workbook's own Totaux, where A1 is 4.
    EXPECT_EQ(target.number(1, 6, 3), 8);
    // A second run finds only the reference to Prix de vente, a sheet this workbook lacks, so
    // nothing changes.
    EXPECT_EQ(target.dropWorkbookReferences(1, {1, 1, 100, 10}), 0);
}

TEST(Clipboard, CutIntoAnotherWorkbookEmptiesTheSource)
{
    Workbook target;
    {
        Workbook source;
        source.setNumber(1, 1, 1, 5);
        source.setFormula(1, 1, 2, QStringLiteral("A1+1"));
        ASSERT_EQ(source.cut(1, {1, 1, 1, 1}), SheetError::None);
        ASSERT_EQ(target.paste(1, {3, 3, 3, 3}), SheetError::None);
        EXPECT_EQ(target.number(1, 3, 3), 5);
        EXPECT_EQ(source.cellType(1, 1, 1), CellType::Empty);
        // Readers left in the source are not redirected to the other workbook: B1 still reads A1,
        // now empty, and gives 0+1.
        EXPECT_EQ(source.number(1, 1, 2), 1);
        // This cut is still pending when the source is destroyed at the end of the block, so the
        // paste must live on the clipboard's own data.
        ASSERT_EQ(source.cut(1, {1, 2, 1, 2}), SheetError::None);
    }
    // The source is gone: the paste still arrives.
    ASSERT_EQ(target.paste(1, {4, 4, 4, 4}), SheetError::None);
    // The reference has no sheet, so it stays local and keeps pointing one column to the left of
    // its formula.
    EXPECT_EQ(target.formula(1, 4, 4), QStringLiteral("C4+1"));
}
