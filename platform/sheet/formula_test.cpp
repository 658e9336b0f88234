// Formulas of a workbook: operators and precedence, references, the French
// syntax, the text a formula reads back as, and errors.

#include "sheet_test_support.h"
#include "number_format.h"
#include "workbook.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kz::sheet;
using kz::sheet::testing::shown;


namespace {

// A1=2, A2=3, A3="abc", A4=TRUE, A5 empty, B1="5", B2=-4, C1:C3 = 1, 2, 3.
void fillSample(Workbook &book)
{
    book.setNumber(1, 1, 1, 2);
    book.setNumber(1, 2, 1, 3);
    book.setText(1, 3, 1, QStringLiteral("abc"));
    book.setValue(1, 4, 1, Value::boolean(true));
    book.setText(1, 1, 2, QStringLiteral("5"));
    book.setNumber(1, 2, 2, -4);
    for (int r = 1; r <= 3; ++r)
        book.setNumber(1, r, 3, r);
}

} // namespace

TEST(Formula, OperatorsAndPrecedence)
{
    const struct
    {
        const char *formula;
        const char *expected;
    } cases[] = {
        {"1+2*3", "7"},
        {"(1+2)*3", "9"},
        {"-2^2", "4"},
        {"2^3^2", "64"},
        {"-A1^2", "4"},
        {"2*-3", "-6"},
        {"50%", "0.5"},
        {"10+20%", "10.2"},
        {"A1+A2*B2", "-10"},
        {"B1+1", "6"},
        {"A3+1", "#VALUE!"},
        {"A4+1", "2"},
        {"A5+1", "1"},
        {"1/0", "#DIV/0!"},
        {"0^0", "#NUM!"},
        {"(-8)^0.5", "#NUM!"},
        {"1&2", "\"12\""},
        {"\"a\"\"b\"&A3", "\"a\"babc\""},
        {"A1&\"\"", "\"2\""},
        {"1+2&3", "\"33\""},
        {"1=1", "TRUE"},
        {"\"ABC\"=A3", "TRUE"},
        {"\"b\">\"A\"", "TRUE"},
        {"1<\"a\"", "TRUE"},
        {"\"z\"<TRUE", "TRUE"},
        {"A5=0", "TRUE"},
        {"A5=\"\"", "TRUE"},
        {"0.1+0.2=0.3", "TRUE"},
        {"1<>1", "FALSE"},
        {"3>=3", "TRUE"},
        {"2<=1", "FALSE"},
        {"1+2=3", "TRUE"},
        {"#N/A+1", "#N/A"},
        {"1/0+#N/A", "#DIV/0!"},
        {"SUM(C1:C3)", "6"},
        {"SUM(C:C)", "6"},
        {"SUM(1:2)", "4"},
        {"SUM($C$1:C2,10)", "13"},
        {"SUM((C1,C3),1)", "5"},
        {"COUNT((A1:A2,C1:C3))", "5"},
        {"SUM(A1:C3 C2:D9)", "5"},
        {"A1:A2 A2:C2", "3"},
        {"SUM(A1 C1)", "#NULL!"},
        {"-A1:B1 A1", "-2"},
        {"SUM(A1:C3 (C2:C3))", "5"},
        {"SUM(C3:C1)", "6"},
        {"ROUND(2.345,2)", "2.35"},
        {"C2:C3", "#VALUE!"},
        {"C1:D1", "#VALUE!"},
        {"C1:E1", "0"},
        {"NOSUCHFUNCTION(1)", "#NAME?"},
        {"UndefinedName+1", "#NAME?"},
        {"TRUE", "TRUE"},
        {"1E3", "1000"},
        {"  1 +  2 ", "3"},
    };
    Workbook book;
    fillSample(book);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        ASSERT_EQ(book.setFormula(1, 10, 5, QString::fromUtf8(c.formula)), SheetError::None);
        EXPECT_EQ(shown(book.value(1, 10, 5)), QString::fromUtf8(c.expected));
    }
}

TEST(Formula, RefusedTextsLeaveTheCell)
{
    // VRAI and FAUX are never names: shown in French they would read back as booleans.
    const char *refused[] = {"1+", "(1", "SUM(1", "\"abc", "A1:", "Nowhere!A1", "1 2", "ROUND(1)", "", "VRAI", "1+faux"};
    Workbook book;
    book.setNumber(1, 1, 1, 7);
    for (const char *text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(book.setFormula(1, 1, 1, QString::fromUtf8(text)), SheetError::BadFormula);
        EXPECT_EQ(book.number(1, 1, 1), 7);
        EXPECT_FALSE(book.hasFormula(1, 1, 1));
    }
}

TEST(Formula, TextReadBack)
{
    const struct
    {
        const char *written;
        const char *readBack;
    } cases[] = {
        {"=A1+$B$2*C$3-$D4", "A1+$B$2*C$3-$D4"},
        {"sum(a1:b2)", "SUM(A1:B2)"},
        {"SUM(G:G)+SUM($1:$3)", "SUM(G:G)+SUM($1:$3)"},
        {"(1+2)*-3%", "(1+2)*-3%"},
        {"\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
        {"Bill!A1+'Sheet 2'!B2:C3", "Bill!A1+'Sheet 2'!B2:C3"},
        {"'Bill'!A1", "Bill!A1"},
        {"IF(A1,,2)", "IF(A1,,2)"},
        {"SUM((A1:A3,C1),(B2))+SUM(1,(2))", "SUM((A1:A3,C1),(B2))+SUM(1,(2))"},
        {"SUM(A:A 2:2)+B1  C1 * 2", "SUM(A:A 2:2)+B1 C1*2"},
        {"0.5*1E+20+1e-5", "0.5*1E+20+1E-05"},
        {"#REF!+1", "#REF!+1"},
        {"'[Book1]Sheet 2'!A1", "'[Book1]Sheet 2'!A1"},
    };
    Workbook book;
    book.insertSheets(2, 2);
    book.setSheetName(2, QStringLiteral("Bill"));
    book.setSheetName(3, QStringLiteral("Sheet 2"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_EQ(book.setFormula(1, 5, 5, QString::fromUtf8(c.written)), SheetError::None);
        EXPECT_EQ(book.formula(1, 5, 5), QString::fromUtf8(c.readBack));
    }
}

TEST(Formula, FrenchSyntax)
{
    const struct
    {
        const char *local;
        const char *own;
        const char *expected;
    } cases[] = {
        {"SOMME(C1:C3;1,5)", "SUM(C1:C3,1.5)", "7.5"},
        {"ARRONDI(2,345;2)", "ROUND(2.345,2)", "2.35"},
        // A number joined into a text shows the user's decimal mark ({d}).
        {"ARRONDI.SUP(2,341;2)&\"€\"", "ROUNDUP(2.341,2)&\"€\"", "\"2{d}35€\""},
        {"VRAI", "TRUE", "TRUE"},
        {"#VALEUR!", "#VALUE!", "#VALUE!"},
        {"SUM(C1:C3)", "SUM(C1:C3)", "6"},
        {"SOMME((C1;C3);0,5)", "SUM((C1,C3),0.5)", "4.5"},
    };
    Workbook book;
    fillSample(book);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.local);
        ASSERT_EQ(book.setFormulaLocal(1, 6, 6, QString::fromUtf8(c.local)), SheetError::None);
        EXPECT_EQ(book.formula(1, 6, 6), QString::fromUtf8(c.own));
        EXPECT_EQ(book.formula(1, 6, 6, FormulaSyntax::Local).isEmpty(), false);
        EXPECT_EQ(shown(book.value(1, 6, 6)),
                  QString::fromUtf8(c.expected).replace(QStringLiteral("{d}"), localSeparators().decimal));
    }
    // The own syntax, refused in the localised reading, is the fallback.
    ASSERT_EQ(book.setFormulaLocal(1, 6, 6, QStringLiteral("ROUND(2.345,1)")), SheetError::None);
    EXPECT_EQ(book.number(1, 6, 6), 2.3);
    book.setFormula(1, 6, 6, QStringLiteral("ROUND(C1/3,2)+0.5"));
    EXPECT_EQ(book.formula(1, 6, 6, FormulaSyntax::Local), QStringLiteral("ARRONDI(C1/3;2)+0,5"));
}

// A French formula that names a known function with the wrong count of
// arguments is the user's error: it is never kept as an unknown function of
// the engine's own syntax.
TEST(Formula, FrenchArgumentCountIsNotFallenBackOn)
{
    const char *const refused[] = {"SI(1)", "SOMME()", "ARRONDI(1;2;3)", "1+SI(VRAI)"};
    Workbook book;
    book.setNumber(1, 6, 6, 7);
    for (const char *text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(book.setFormulaLocal(1, 6, 6, QString::fromUtf8(text)), SheetError::BadFormula);
        EXPECT_FALSE(book.hasFormula(1, 6, 6));
        EXPECT_EQ(book.number(1, 6, 6), 7);
    }
    // A syntax the French reading cannot read still falls back.
    EXPECT_EQ(book.setFormulaLocal(1, 6, 6, QStringLiteral("IF(1,2.5)")), SheetError::None);
    EXPECT_EQ(book.number(1, 6, 6), 2.5);
}

TEST(Formula, UserEntries)
{
    const struct
    {
        const char *entry;
        const char *expected;
        bool isFormula;
    } cases[] = {
        {"12.5", "12.5", false},   {"12,5", "12.5", false}, {"-3", "-3", false},
        {"1e3", "1000", false},    {"abc", "\"abc\"", false}, {"12 kg", "\"12 kg\"", false},
        {"=1,5*2", "3", true},     {"=SOMME(1;2)", "3", true}, {"vrai", "TRUE", false},
    };
    Workbook book;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_EQ(book.setEntry(1, 1, 1, QString::fromUtf8(c.entry)), SheetError::None);
        EXPECT_EQ(shown(book.value(1, 1, 1)), QString::fromUtf8(c.expected));
        EXPECT_EQ(book.hasFormula(1, 1, 1), c.isFormula);
    }
}

// A formula written for one cell, as it reads in another: only relative
// references move; another sheet's name, function names with digits, defined
// names and texts stay as written.
TEST(Formula, MovedToAnotherRow)
{
    Workbook book;
    book.insertSheets(2, 1);
    book.setSheetName(2, QStringLiteral("Sheet2"));
    book.defineName(QStringLiteral("RATE22"), QStringLiteral("12.5"));
    const struct
    {
        const char *written, *onRow12;
    } cases[] = {
        {"E2*F2", "E12*F12"},
        {"=E2*F2", "E12*F12"},
        {"$E$2+E$2+$E2", "$E$2+E$2+$E12"},
        {"Sheet2!A2+A22", "Sheet2!A12+A32"},
        {"ATAN2(E2,1)", "ATAN2(E12,1)"},
        {"RATE22*E2", "RATE22*E12"},
        {"\"A2\"&E2", "\"A2\"&E12"},
        {"SUM(E2:E3)", "SUM(E12:E13)"},
        {"E2*(", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(book.formulaMovedTo(QString::fromLatin1(c.written), 2, 9, 12, 9), QString::fromLatin1(c.onRow12));
    }
    EXPECT_EQ(book.nameCount(), 1);
}

// Arguments in parentheses nested deep read in a moment: an argument that
// is no union ("(A1,B1)") is not tried as one again, so forty levels of
// "SUM((" read and compute instead of taking days.
TEST(Formula, DeeplyNestedArgumentsRead)
{
    Workbook book;
    book.setNumber(1, 1, 1, 2);
    QString text = QStringLiteral("A1");
    for (int level = 0; level < 40; ++level)
        text = QStringLiteral("SUM((%1))").arg(text);
    ASSERT_EQ(book.setFormula(1, 1, 2, text), SheetError::None);
    EXPECT_EQ(book.number(1, 1, 2), 2);
    // A union is still a union.
    ASSERT_EQ(book.setFormula(1, 1, 3, QStringLiteral("SUM((A1,A1),(A1:A2,A1))")), SheetError::None);
    EXPECT_EQ(book.number(1, 1, 3), 8);
}

namespace {

// A formula text's shape with its row offsets: what two texts of one column
// share exactly when they compile to the same formula.
QString rowFreeFormulaKey(QStringView text, FormulaSyntax syntax, int ownerRow, int ownerColumn)
{
    std::vector<int> offsets;
    QString key = formulaShape(text, syntax, ownerRow, ownerColumn, offsets);
    if (key.isEmpty())
        return key;
    for (const int offset : offsets)
        key += QLatin1Char('#') + QString::number(offset);
    return key;
}

} // namespace

// Texts written one row apart share their shape and offsets exactly when they
// compile to the same formula; whole rows and unreadable quotes have no shape.
TEST(Formula, RowFreeKeysFollowTheReferencesOnly)
{
    const struct
    {
        const char *upper;     // written in row 5
        const char *lower;     // written in row 6
        bool same;
    } cases[] = {
        {"A5*B5", "A6*B6", true},
        {"Sheet1!C5+$D$1", "Sheet1!C6+$D$1", true},
        {"'My sheet'!C5", "'My sheet'!C6", true},
        {"SUM(A1:A4)", "SUM(A2:A5)", true},
        {"IF($M$1=0,AM5,NA())", "IF($M$1=0,AM6,NA())", true},
        {"\"A5\"&A5", "\"A6\"&A6", false},      // the text constant differs
        {"$A$5", "$A$6", false},                // absolute rows stay rows
        {"A$5", "A$5", true},
        {"LOG10(A5)", "LOG10(A6)", true},       // a function name is no reference
        {"K5+3", "K6+3", true},
        {"K5+3", "K6+4", false},
        {"TVA1*A5", "TVA1*A6", true},           // a name past IV is no reference
        {"1E5+A5", "1E5+A6", true},
    };
    for (const auto &c : cases) {
        const QString upper = rowFreeFormulaKey(QString::fromUtf8(c.upper), FormulaSyntax::Own, 5, 3);
        const QString lower = rowFreeFormulaKey(QString::fromUtf8(c.lower), FormulaSyntax::Own, 6, 3);
        EXPECT_FALSE(upper.isEmpty()) << c.upper;
        EXPECT_EQ(upper == lower, c.same) << c.upper << " / " << c.lower;
    }
    // The same text in another column or syntax, whole rows, an open quote.
    EXPECT_NE(rowFreeFormulaKey(u"A5", FormulaSyntax::Own, 5, 3), rowFreeFormulaKey(u"A5", FormulaSyntax::Own, 5, 4));
    EXPECT_NE(rowFreeFormulaKey(u"A5", FormulaSyntax::Own, 5, 3), rowFreeFormulaKey(u"A5", FormulaSyntax::Local, 5, 3));
    for (const char16_t *text : {u"SUM(2:5)", u"SUM($2:5)", u"\"open", u"'open!A1"})
        EXPECT_TRUE(rowFreeFormulaKey(text, FormulaSyntax::Own, 5, 3).isEmpty());
}

// A column of formulas written row by row (sharing their compiled form) reads
// and computes as each would alone, also after a sheet is renamed and a name
// defined between two writes.
TEST(Formula, AColumnWrittenRowByRowComputesAsEachAlone)
{
    Workbook book;
    for (int r = 1; r <= 6; ++r)
        book.setNumber(1, r, 1, r * 10);
    for (int r = 2; r <= 6; ++r)
        ASSERT_EQ(book.setFormula(1, r, 2, QStringLiteral("A%1+A%2+RATE").arg(r).arg(r - 1)), SheetError::None);
    ASSERT_EQ(book.defineName(QStringLiteral("RATE"), QStringLiteral("1")), SheetError::None);
    for (int r = 2; r <= 6; ++r) {
        EXPECT_EQ(book.formula(1, r, 2), QStringLiteral("A%1+A%2+RATE").arg(r).arg(r - 1));
        EXPECT_EQ(book.number(1, r, 2), r * 10 + (r - 1) * 10 + 1);
    }
    book.insertSheets(2, 1);
    ASSERT_EQ(book.setSheetName(2, QStringLiteral("Other")), SheetError::None);
    book.setNumber(2, 3, 1, 7);
    ASSERT_EQ(book.setFormula(1, 3, 3, QStringLiteral("Other!A3")), SheetError::None);
    ASSERT_EQ(book.setSheetName(1, QStringLiteral("First")), SheetError::None);
    ASSERT_EQ(book.setSheetName(2, QStringLiteral("Sheet1")), SheetError::None);
    book.setNumber(2, 4, 1, 8);
    // "Other" is gone: the text no longer reads.
    EXPECT_EQ(book.setFormula(1, 4, 3, QStringLiteral("Other!A4")), SheetError::BadFormula);
    ASSERT_EQ(book.setFormula(1, 4, 3, QStringLiteral("Sheet1!A4")), SheetError::None);
    EXPECT_EQ(book.number(1, 4, 3), 8);
    EXPECT_EQ(book.number(1, 3, 3), 7);
}

namespace {

// What the row-by-row cases read: numbers in columns A and B of the first
// sheet and in column C of a sheet "Other", rows 1 to `rows`.
void fillWithOtherSheet(Workbook &book, int rows)
{
    if (book.sheetCount() < 2) {
        book.insertSheets(2, 1);
        book.setSheetName(2, QStringLiteral("Other"));
    }
    for (int r = 1; r <= rows; ++r) {
        book.setNumber(1, r, 1, r);
        book.setNumber(1, r, 2, 100 + r);
        book.setNumber(2, r, 3, 1000 + r);
    }
}

} // namespace

// A formula written row after row whose references advance at another pace
// than its own row (a bill row showing its tree row) reads and computes as the
// same text written alone into a fresh workbook, and so does a text whose
// references do not move together, or that a shift cannot move.
TEST(Formula, FormulasOfOneShapeWrittenRowByRowReadAndComputeAsEachAlone)
{
    // {r}: the row written; {t}: twice that row; {u}: that row plus one.
    const char *const texts[] = {
        "Other!C{t}",          // another sheet, two rows on per row
        "Other!C{t}+3",
        "A{t}*B{t}",           // two references moving together
        "SUM(A{r}:A{t})",      // an area whose corners move apart
        "SUM(A{t}:B{t})",      // an area moving whole
        "A$2+A{t}",            // one fixed row, one moving
        "SUM(A$2:A{t})",       // an area with a fixed and a moving corner
        "SUM($A{u}:$A{t})",
        "A{t}+SUM(A:A)",       // whole columns stay
        "SUM(2:2)+A{t}",       // whole rows: no shape
        "\"A{t}\"&A{t}",       // a reference inside a text constant is no reference
        "ROW()+A{u}",
    };
    const auto fill = [](Workbook &book) { fillWithOtherSheet(book, 80); };
    for (const char *pattern : texts) {
        Workbook book;
        fill(book);
        const auto textAt = [pattern](int r) {
            return QString::fromUtf8(pattern)
                .replace(QStringLiteral("{r}"), QString::number(r))
                .replace(QStringLiteral("{t}"), QString::number(2 * r))
                .replace(QStringLiteral("{u}"), QString::number(r + 1));
        };
        for (int r = 3; r <= 30; ++r)
            ASSERT_EQ(book.setFormula(1, r, 5, textAt(r)), SheetError::None) << textAt(r).toStdString();
        for (int r = 3; r <= 30; ++r) {
            Workbook alone;
            fill(alone);
            ASSERT_EQ(alone.setFormula(1, r, 5, textAt(r)), SheetError::None);
            EXPECT_EQ(book.formula(1, r, 5), alone.formula(1, r, 5)) << textAt(r).toStdString();
            EXPECT_EQ(book.formula(1, r, 5), textAt(r)) << textAt(r).toStdString();
            EXPECT_EQ(book.text(1, r, 5), alone.text(1, r, 5)) << textAt(r).toStdString();
        }
    }
}

TEST(Formula, RowFormulasWrittenRowByRowReadAndComputeAsTheirTextsAlone)
{
    // The row named is twice the row written, or one row on; the last ones
    // break the rule of a RowFormula (a fixed row, a row in a text, a
    // reference of its own) and must still be written as their texts say.
    const char *const patterns[] = {
        "Other!C{r}", "Other!C{r}+3", "A{r}*B{r}", "SUM(A{r}:B{r})", "IF($M$1=0,A{r},NA())",
        "ROW()", "SUM(A$2:A{r})", "A{r}+SUM(A:A)", "$A${r}+B5", "\"A{r}\"&A{r}", "A5+B{r}",
    };
    const auto fill = [](Workbook &book) {
        if (book.sheetCount() < 2) {
            book.insertSheets(2, 1);
            book.setSheetName(2, QStringLiteral("Other"));
        }
        for (int r = 1; r <= 80; ++r) {
            book.setNumber(1, r, 1, r);
            book.setNumber(1, r, 2, 100 + r);
            book.setNumber(2, r, 3, 1000 + r);
        }
    };
    for (const char *pattern : patterns) {
        for (int pace : {1, 2}) {
            Workbook book;
            fill(book);
            RowFormula formula(pattern);
            // Written into two workbooks in turn, and into another column once.
            Workbook other;
            fill(other);
            for (int r = 3; r <= 30; ++r) {
                ASSERT_EQ(book.setFormula(1, r, 5, formula, pace * r + (pace == 1)), SheetError::None) << pattern;
                if (r % 7 == 0) {
                    ASSERT_EQ(other.setFormula(1, r, 5, formula, r), SheetError::None);
                    ASSERT_EQ(book.setFormula(1, r, 6, formula, r), SheetError::None);
                }
            }
            for (int r = 3; r <= 30; ++r) {
                const QString text = formula.text(pace * r + (pace == 1));
                Workbook alone;
                fill(alone);
                ASSERT_EQ(alone.setFormula(1, r, 5, text), SheetError::None);
                EXPECT_EQ(book.formula(1, r, 5), alone.formula(1, r, 5)) << text.toStdString();
                EXPECT_EQ(book.text(1, r, 5), alone.text(1, r, 5)) << text.toStdString();
                if (r % 7 == 0) {
                    EXPECT_EQ(other.formula(1, r, 5), formula.text(r));
                    EXPECT_EQ(book.formula(1, r, 6), formula.text(r));
                }
            }
        }
    }
}

TEST(Formula, RowFormulasWhoseOffsetsComeBackGiveTheFormulasOfTheirTexts)
{
    // The row named moves back and forth about the row written, so that the
    // same shifts of the same formulas come again; between two passes the
    // cells are emptied, their formulas go and others are made.
    const std::vector<std::function<int(int)>> namings = {
        [](int r) { return r + (r % 3) * 5; },
        [](int r) { return r % 2 ? r + 40 : r; },
        [](int r) { return 90 - r; },
        [](int r) { return r % 4 == 0 ? 2 : r + 1; },
    };
    const auto fill = [](Workbook &book) { fillWithOtherSheet(book, 100); };
    const char *const patterns[] = {"Other!C{r}", "A{r}*B{r}+Other!C{r}", "SUM(A{r}:B{r})"};
    for (const char *pattern : patterns) {
        Workbook book;
        fill(book);
        RowFormula formula(pattern);
        for (int pass = 0; pass < 3; ++pass) {
            for (std::size_t n = 0; n < namings.size(); ++n) {
                for (int r = 3; r <= 60; ++r)
                    ASSERT_EQ(book.setFormula(1, r, 5, formula, namings[n](r)), SheetError::None) << pattern;
                for (int r = 3; r <= 60; ++r) {
                    const QString text = formula.text(namings[n](r));
                    Workbook alone;
                    fill(alone);
                    ASSERT_EQ(alone.setFormula(1, r, 5, text), SheetError::None);
                    ASSERT_EQ(book.formula(1, r, 5), text) << pattern << " pass " << pass << " naming " << n;
                    ASSERT_EQ(book.text(1, r, 5), alone.text(1, r, 5)) << text.toStdString();
                }
                if (pass == 1)
                    for (int r = 3; r <= 60; ++r)
                        book.setNumber(1, r, 5, r);
            }
        }
    }
}

TEST(Formula, ACellHoldsARowFormulaExactlyWhenItHoldsItsText)
{
    // Cells holding the formula named for their row, for another row,
    // another formula, a number or nothing, then rows inserted above some of
    // them: asked in turn, in both directions, with a fresh RowFormula and
    // with one that kept a formula from an earlier cell or column.
    const char *const patterns[] = {"IF(OR(F{r}=0,AN{r}=0),1,IF($M$1=0,AN{r}/F{r},NA()))", "F{r}", "Other!C{r}+3",
                                    "SUM(A$2:A{r})", "ROW()"};
    for (const char *pattern : patterns) {
        Workbook book;
        fillWithOtherSheet(book, 60);
        RowFormula writer(pattern);
        for (int r = 3; r <= 40; ++r) {
            switch (r % 5) {
            case 0: ASSERT_EQ(book.setFormula(1, r, 7, writer, r), SheetError::None); break;
            case 1: ASSERT_EQ(book.setFormula(1, r, 7, writer.text(r + 1)), SheetError::None); break;
            case 2: ASSERT_EQ(book.setFormula(1, r, 7, writer.text(r)), SheetError::None); break;
            case 3: book.setNumber(1, r, 7, r); break;
            default: ASSERT_EQ(book.setFormula(1, r, 7, QStringLiteral("A%1*2").arg(r)), SheetError::None); break;
            }
            ASSERT_EQ(book.setFormula(1, r, 8, writer, r), SheetError::None);
        }
        ASSERT_EQ(book.insertRows(1, 20, 3), SheetError::None);
        for (int direction : {1, -1}) {
            RowFormula asked(pattern);
            for (int k = 3; k <= 43; ++k) {
                const int r = direction > 0 ? k : 46 - k;
                for (int column : {7, 8}) {
                    const bool held = book.hasFormula(1, r, column) && book.formula(1, r, column) == asked.text(r);
                    EXPECT_EQ(book.holdsFormula(1, r, column, asked, r), held)
                        << pattern << " row " << r << " column " << column;
                }
            }
        }
    }
}
