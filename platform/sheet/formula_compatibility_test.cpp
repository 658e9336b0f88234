// Formulas whose results users check against their usual spreadsheet program:
// one table per subject, each formula with the value that program gives, in
// the engine's own syntax and, where the syntax matters, in French.

#include "sheet_test_support.h"
#include "number_format.h"
#include "workbook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz::sheet;
using kz::sheet::testing::shown;

namespace {

struct Case
{
    const char *own;
    const char *local;      // the same formula typed in French; nullptr when written alike
    const char *expected;   // as shown(): numbers to 15 digits, texts quoted; {d} the decimal mark
};

// The sheet the tables read:
//   A1:A3 10, 20, 30        B1:B3 1, 2, 3
//   D1:F5 1..5, 10..50, 100..500
//   G1:G3 "Bas", "Béton", "Bois"
//   H1 =0.1+0.2, H2 0.3
//   K1:M1 1, 2, 3           K2:M2 3, 6, 9
//   K4:L5 {1, "a"; 2, "b"}
//   N1:N3 1E30
//   P1:P3 2011-05-02, 2011-05-03, 2011-05-04
//   R1:R8 1, 2, =SUBTOTAL(9,R1:R2), 4, 5, =SUBTOTAL(9,R4:R5), =AGGREGATE(9,0,R1:R2)*2, 7
//         with row 8 hidden
//   S1:S3 1, =1/0, 3
//   T1:T2 9, 9   U1:U3 "abc", "xbc", "ab"   V1:V2 5, 7
// and on the sheet "Bill 2": A1:A2 7, 8.
void fillSheet(Workbook &book)
{
    const char *const blocks[] = {"1", "2", "=SUBTOTAL(9,R1:R2)", "4", "5", "=SUBTOTAL(9,R4:R5)",
                                  "=AGGREGATE(9,0,R1:R2)*2", "7"};
    for (int r = 1; r <= 8; ++r)
        book.setEntry(1, r, 18, QString::fromUtf8(blocks[r - 1]));
    book.setRowsHidden(1, 8, 8, true);
    book.setNumber(1, 1, 19, 1);
    book.setFormula(1, 2, 19, QStringLiteral("1/0"));
    book.setNumber(1, 3, 19, 3);
    book.setNumber(1, 1, 20, 9);
    book.setNumber(1, 2, 20, 9);
    book.setText(1, 1, 21, QStringLiteral("abc"));
    book.setText(1, 2, 21, QStringLiteral("xbc"));
    book.setText(1, 3, 21, QStringLiteral("ab"));
    book.setNumber(1, 1, 22, 5);
    book.setNumber(1, 2, 22, 7);
    for (int r = 1; r <= 3; ++r) {
        book.setNumber(1, r, 1, 10 * r);
        book.setNumber(1, r, 2, r);
    }
    for (int r = 1; r <= 5; ++r) {
        book.setNumber(1, r, 4, r);
        book.setNumber(1, r, 5, 10 * r);
        book.setNumber(1, r, 6, 100 * r);
    }
    book.setText(1, 1, 7, QStringLiteral("Bas"));
    book.setText(1, 2, 7, QStringLiteral("Béton"));
    book.setText(1, 3, 7, QStringLiteral("Bois"));
    book.setFormula(1, 1, 8, QStringLiteral("0.1+0.2"));
    book.setNumber(1, 2, 8, 0.3);
    for (int c = 0; c < 3; ++c) {
        book.setNumber(1, 1, 11 + c, c + 1);
        book.setNumber(1, 2, 11 + c, 3 * (c + 1));
    }
    book.setNumber(1, 4, 11, 1);
    book.setText(1, 4, 12, QStringLiteral("a"));
    book.setNumber(1, 5, 11, 2);
    book.setText(1, 5, 12, QStringLiteral("b"));
    for (int r = 1; r <= 3; ++r)
        book.setNumber(1, r, 14, 1e30);
    for (int r = 1; r <= 3; ++r)
        book.setNumber(1, r, 16, 40664 + r); // 2011-05-02 ...
    book.insertSheets(2, 1);
    book.setSheetName(2, QStringLiteral("Bill 2"));
    book.setNumber(2, 1, 1, 7);
    book.setNumber(2, 2, 1, 8);
}

// Each formula in cell Z100, typed in the own syntax then in French: the value
// expected, and the French text read back in the own syntax. Every formula's
// French text, typed as the user types it, is the same formula again.
void expectTable(std::initializer_list<Case> cases)
{
    Workbook book;
    fillSheet(book);
    const int row = 100, column = 26;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.own);
        const QString expected = QString::fromUtf8(c.expected).replace(QStringLiteral("{d}"), localSeparators().decimal);
        ASSERT_EQ(book.setFormula(1, row, column, QString::fromUtf8(c.own)), SheetError::None);
        EXPECT_EQ(shown(book.value(1, row, column)), expected);
        EXPECT_EQ(book.formula(1, row, column), QString::fromUtf8(c.own));
        const QString shownInFrench = book.formula(1, row, column, FormulaSyntax::Local);
        ASSERT_EQ(book.setEntry(1, row + 1, column, u'=' + shownInFrench), SheetError::None) << shownInFrench.toStdString();
        EXPECT_EQ(book.formula(1, row + 1, column), QString::fromUtf8(c.own)) << shownInFrench.toStdString();
        if (!c.local)
            continue;
        SCOPED_TRACE(c.local);
        ASSERT_EQ(book.setFormulaLocal(1, row, column, QString::fromUtf8(c.local)), SheetError::None);
        EXPECT_EQ(book.formula(1, row, column), QString::fromUtf8(c.own));
        EXPECT_EQ(book.formula(1, row, column, FormulaSyntax::Local), QString::fromUtf8(c.local));
        EXPECT_EQ(shown(book.value(1, row, column)), expected);
    }
}

} // namespace

TEST(Compatibility, ArraysInsideFunctionsThatTakeThem)
{
    expectTable({
        {"SUMPRODUCT((A1:A3>15)*B1:B3)", "SOMMEPROD((A1:A3>15)*B1:B3)", "5"},
        {"SUMPRODUCT(--(A1:A3>15))", "SOMMEPROD(--(A1:A3>15))", "2"},
        {"SUMPRODUCT(A1:A3*B1:B3)", nullptr, "140"},
        {"SUMPRODUCT(A1:A3,B1:B3)", "SOMMEPROD(A1:A3;B1:B3)", "140"},
        {"SUMPRODUCT(LEN(G1:G3))", "SOMMEPROD(NBCAR(G1:G3))", "12"},
        {"SUMPRODUCT((G1:G3=\"bois\")*A1:A3)", nullptr, "30"},
        {"SUMPRODUCT(IF(A1:A3>15,1,0))", "SOMMEPROD(SI(A1:A3>15;1;0))", "2"},
        {"SUMPRODUCT({1;2;3},{4;5;6})", "SOMMEPROD({1;2;3};{4;5;6})", "32"},
        {"SUM({1,2,3}*2)", "SOMME({1.2.3}*2)", "12"},
        {"SUM({1.5,2;3,4})", "SOMME({1,5.2;3.4})", "10.5"},
        {"COUNTA({1,\"a\",TRUE})", "NBVAL({1.\"a\".VRAI})", "3"},
        {"MATCH(1,(A1:A3>15)*1,0)", "EQUIV(1;(A1:A3>15)*1;0)", "2"},
        {"INDEX(A1:A3*2,3)", "INDEX(A1:A3*2;3)", "60"},
        {"INDEX({1,2;3,4},2,1)", "INDEX({1.2;3.4};2;1)", "3"},
        {"SUMPRODUCT(ROW(A1:A3)*B1:B3)", nullptr, "14"},
        // What cannot be evaluated is an error, never a number.
        {"SUMPRODUCT((A1:A2>15)*B1:B3)", nullptr, "#N/A"},
        {"SUMPRODUCT(A1:A3,B1:B2)", nullptr, "#VALUE!"},
        {"{1,2,3}", nullptr, "1"},
    });
}

TEST(Compatibility, FunctionsReturningReferences)
{
    expectTable({
        {"SUM(INDEX(D1:F5,0,1))", "SOMME(INDEX(D1:F5;0;1))", "15"},
        {"SUM(INDEX(D1:F5,2,0))", "SOMME(INDEX(D1:F5;2;0))", "222"},
        {"SUM(CHOOSE(2,A1:A2,A3:A4))", "SOMME(CHOISIR(2;A1:A2;A3:A4))", "30"},
        {"SUM(OFFSET(D1,1,1,2,2))", "SOMME(DECALER(D1;1;1;2;2))", "550"},
        {"OFFSET(D1,4,2)", "DECALER(D1;4;2)", "500"},
        {"SUM(OFFSET(D1:D2,1,0))", nullptr, "5"},
        {"OFFSET(D1,-1,0)", nullptr, "#REF!"},
        {"SUM(INDIRECT(\"D1:D5\"))", "SOMME(INDIRECT(\"D1:D5\"))", "15"},
        {"INDIRECT(\"R2C4\",FALSE)", "INDIRECT(\"R2C4\";FAUX)", "2"},
        {"SUM(INDIRECT(\"'Bill 2'!A1:A2\"))", nullptr, "15"},
        {"INDIRECT(\"nowhere\")", nullptr, "#REF!"},
        {"ROWS(INDEX(D1:F5,0,2))", nullptr, "5"},
        {"COUNTIF(INDEX(D1:F5,0,2),\">20\")", nullptr, "3"},
        {"VLOOKUP(3,OFFSET(D1,0,0,5,2),2,FALSE)", nullptr, "30"},
    });
}

// A value read through OFFSET or INDIRECT follows its cells: both formulas
// are recalculated on every change.
TEST(Compatibility, OffsetAndIndirectFollowTheirCells)
{
    Workbook book;
    fillSheet(book);
    book.setFormula(1, 10, 1, QStringLiteral("SUM(OFFSET(D1,0,0,2,1))"));
    book.setFormula(1, 11, 1, QStringLiteral("INDIRECT(\"E\"&B3)"));
    EXPECT_EQ(book.number(1, 10, 1), 3);
    EXPECT_EQ(book.number(1, 11, 1), 30);
    book.setNumber(1, 2, 4, 7);
    book.setNumber(1, 3, 5, 99);
    EXPECT_EQ(book.number(1, 10, 1), 8);
    EXPECT_EQ(book.number(1, 11, 1), 99);
}

TEST(Compatibility, WholeNumbersAndRemaindersAgree)
{
    expectTable({
        {"MOD(4.35*100,5)", "MOD(4,35*100;5)", "0"},
        {"MOD(1234567890123456,10)", nullptr, "6"},
        {"INT(4.35*100)", "ENT(4,35*100)", "435"},
        {"TRUNC(4.35*100)", "TRONQUE(4,35*100)", "435"},
        {"ROUNDDOWN(4.35*100,0)", "ARRONDI.INF(4,35*100;0)", "435"},
        {"FLOOR(4.35*100,5)", "PLANCHER(4,35*100;5)", "435"},
        {"QUOTIENT(4.35*100,5)", nullptr, "87"},
        {"QUOTIENT(1234567890123456,10)", nullptr, "123456789012345"},
        {"INT(123456789012345.6)", nullptr, "123456789012345"},
        {"MOD(-1,3)", nullptr, "2"},
        {"MOD(1,-3)", nullptr, "-2"},
        {"MOD(5.5,2)", nullptr, "1.5"},
        {"MOD(6,3)", nullptr, "0"},
        {"INT(-0.5)", nullptr, "-1"},
        {"QUOTIENT(-7,2)", nullptr, "-3"},
    });
}

TEST(Compatibility, OneCollation)
{
    expectTable({
        {"\"Béton\"<\"Bois\"", nullptr, "TRUE"},
        {"\"Bas\"<\"Béton\"", nullptr, "TRUE"},
        {"\"béton\"=\"BÉTON\"", nullptr, "TRUE"},
        {"\"Béton\"=\"Beton\"", nullptr, "FALSE"},
        {"\"Beton\"<\"Béton\"", nullptr, "TRUE"},
        {"MATCH(\"Bf\",G1:G3,1)", "EQUIV(\"Bf\";G1:G3;1)", "2"},
        {"MATCH(\"bois\",G1:G3,0)", nullptr, "3"},
        {"COUNTIF(G1:G3,\"<Bois\")", "NB.SI(G1:G3;\"<Bois\")", "2"},
        {"COUNTIF(G1:G3,\">béton\")", nullptr, "1"},
        {"SUMIF(G1:G3,\"<=BETON\",A1:A3)", nullptr, "10"},
    });
    Workbook book;
    book.setText(1, 1, 1, QStringLiteral("Bois"));
    book.setText(1, 2, 1, QStringLiteral("bas"));
    book.setText(1, 3, 1, QStringLiteral("Béton"));
    ASSERT_EQ(book.sortRows(1, Area{1, 1, 3, 1}, {SortKey{1, true}}), SheetError::None);
    EXPECT_EQ(book.value(1, 1, 1), Value(QStringLiteral("bas")));
    EXPECT_EQ(book.value(1, 2, 1), Value(QStringLiteral("Béton")));
    EXPECT_EQ(book.value(1, 3, 1), Value(QStringLiteral("Bois")));
}

TEST(Compatibility, CriteriaCompareNumbersAsTheEqualSign)
{
    expectTable({
        {"H1=H2", nullptr, "TRUE"},
        {"COUNTIF(H1:H2,0.3)", "NB.SI(H1:H2;0,3)", "2"},
        {"COUNTIF(H1:H2,\"=0.3\")", nullptr, "2"},
        {"COUNTIF(H1:H2,\">=0.3\")", nullptr, "2"},
        {"COUNTIF(H1:H2,\"<>0.3\")", nullptr, "0"},
        {"SUMIF(H1:H2,0.3,B1:B2)", nullptr, "3"},
        {"MATCH(0.3,H1:H2,0)", nullptr, "1"},
    });
}

TEST(Compatibility, TimePartsAndTypedValues)
{
    expectTable({
        {"SECOND(TIME(10,59,59)+0.6/86400)", "SECONDE(TEMPS(10;59;59)+0,6/86400)", "0"},
        {"MINUTE(TIME(10,59,59)+0.6/86400)", nullptr, "0"},
        {"HOUR(TIME(10,59,59)+0.6/86400)", "HEURE(TEMPS(10;59;59)+0,6/86400)", "11"},
        {"SECOND(TIME(10,59,58)+0.4/86400)", nullptr, "58"},
        {"DATEVALUE(\"15-mars-2024\")", "DATEVAL(\"15-mars-2024\")", "45366"},
        {"DATEVALUE(\"15 mars 2024\")", nullptr, "45366"},
        {"DATEVALUE(\"1er janv. 2024\")", nullptr, "45292"},
        {"DATEVALUE(\"15-février-24\")", nullptr, "45337"},
        {"DATEVALUE(\"15-jui-2024\")", nullptr, "#VALUE!"},
        {"VALUE(\"15-mars-2024\")", "CNUM(\"15-mars-2024\")", "45366"},
        {"VALUE(\"(12)\")", "CNUM(\"(12)\")", "-12"},
        {"VALUE(\"€12\")", nullptr, "12"},
        {"VALUE(\"12 %\")", nullptr, "0.12"},
        {"VALUE(\"(-12)\")", nullptr, "#VALUE!"},
    });
    // Thousands typed with a blank, where the user's locale writes them so.
    if (QStringLiteral(" \u00A0\u202F").contains(localSeparators().thousands))
        expectTable({
            {"VALUE(\"1 000 €\")", "CNUM(\"1 000 €\")", "1000"},
            {"\"1 000 €\"+1", nullptr, "1001"},
            {"VALUE(\"(1 234,5)\")", nullptr, "-1234.5"},
        });
}

TEST(Compatibility, Lookup)
{
    expectTable({
        {"LOOKUP(1,1)", "RECHERCHE(1;1)", "1"},
        {"LOOKUP(2,1)", nullptr, "1"},
        {"LOOKUP(0,1)", nullptr, "#N/A"},
        {"LOOKUP(4,K1:M1*2,K2:M2/3)", "RECHERCHE(4;K1:M1*2;K2:M2/3)", "2"},
        {"LOOKUP(5,K1:M1*2,K2:M2)", nullptr, "6"},
        {"LOOKUP(2,K4:L5)", nullptr, "\"b\""},
        {"LOOKUP(2,{1,2,3},{\"x\",\"y\",\"z\"})", "RECHERCHE(2;{1.2.3};{\"x\".\"y\".\"z\"})", "\"y\""},
        {"LOOKUP(2.5,K1:M1,K2:M2)", nullptr, "6"},
        // The errors of the searched line are passed over: the last row that holds.
        {"LOOKUP(2,1/(A1:A3>15),G1:G3)", "RECHERCHE(2;1/(A1:A3>15);G1:G3)", "\"Bois\""},
        {"LOOKUP(2,1/(A1:A3<25),G1:G3)", nullptr, "\"Béton\""},
        {"MATCH(2,1/(S1:S3>0))", nullptr, "3"},
        {"LOOKUP(2,1/(A1:A3>99),G1:G3)", nullptr, "#N/A"},
    });
}

TEST(Compatibility, DeviationsOfEqualLargeValues)
{
    expectTable({
        {"STDEV(N1:N3)", "ECARTYPE(N1:N3)", "0"},
        {"STDEVP(N1:N3)", "ECARTYPEP(N1:N3)", "0"},
        {"VAR(N1:N3)", nullptr, "0"},
        {"STDEV(1,2,3,4)", nullptr, "1.29099444873581"},
    });
}

TEST(Compatibility, WeekdaysTimesCountsAndDateCriteria)
{
    expectTable({
        {"WEEKDAY(DATE(2024,3,15),11)", "JOURSEM(DATE(2024;3;15);11)", "5"},
        {"WEEKDAY(DATE(2024,3,15),12)", nullptr, "4"},
        {"WEEKDAY(DATE(2024,3,15),13)", nullptr, "3"},
        {"WEEKDAY(DATE(2024,3,15),16)", nullptr, "7"},
        {"WEEKDAY(DATE(2024,3,17),17)", nullptr, "1"},
        {"WEEKDAY(DATE(2024,3,15),18)", nullptr, "#NUM!"},
        {"TIMEVALUE(\"4PM\")*24", "TEMPSVAL(\"4PM\")*24", "16"},
        {"TIMEVALUE(\"12PM\")", nullptr, "0.5"},
        {"TIMEVALUE(\"12 AM\")", nullptr, "0"},
        {"TIMEVALUE(\"13PM\")", nullptr, "#VALUE!"},
        {"COUNTA(5,,10)", "NBVAL(5;;10)", "3"},
        {"COUNTA(A1:A5)", nullptr, "3"},
        {"COUNTIF(P1:P3,\"<03/05/2011\")", "NB.SI(P1:P3;\"<03/05/2011\")", "1"},
        {"COUNTIFS(P1:P3,\">=03/05/2011\",B1:B3,\">1\")", nullptr, "2"},
        {"COUNTIF(P1:P3,\"03/05/2011\")", nullptr, "1"},
    });
}

TEST(Compatibility, NumbersJoinedIntoTextShowTheDecimalMark)
{
    expectTable({
        {"\"TVA (\"&19.6&\" %)\"", "\"TVA (\"&19,6&\" %)\"", "\"TVA (19{d}6 %)\""},
        {"CONCATENATE(\"TVA (\",19.6,\" %)\")", "CONCATENER(\"TVA (\";19,6;\" %)\")", "\"TVA (19{d}6 %)\""},
        {"LEN(0.5)", "NBCAR(0,5)", "3"},
        {"VALUE(\"x\"&1.5)", nullptr, "#VALUE!"},
        {"VALUE(\"\"&1.5)", nullptr, "1.5"},
        {"COUNTIF(H1:H2,\"=\"&0.3)", nullptr, "2"},
    });
}

// Array constants and the element-wise arguments come back from the file as
// they were written, and compute again after a change.
TEST(Compatibility, ArraysReadBackFromTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("arrays.VTS"));
    {
        Workbook book;
        fillSheet(book);
        book.setFormula(1, 10, 1, QStringLiteral("SUMPRODUCT((A1:A3>15)*B1:B3)"));
        book.setFormula(1, 11, 1, QStringLiteral("SUM({1.5,2;\"x\",TRUE}*2)+LOOKUP(4,K1:M1*2,K2:M2/3)"));
        ASSERT_EQ(book.write(path), SheetError::None);
    }
    Workbook book;
    ASSERT_EQ(book.read(path), SheetError::None);
    EXPECT_EQ(book.formula(1, 11, 1), QStringLiteral("SUM({1.5,2;\"x\",TRUE}*2)+LOOKUP(4,K1:M1*2,K2:M2/3)"));
    EXPECT_EQ(book.formula(1, 11, 1, FormulaSyntax::Local),
              QStringLiteral("SOMME({1,5.2;\"x\".VRAI}*2)+RECHERCHE(4;K1:M1*2;K2:M2/3)"));
    book.setNumber(1, 1, 2, 100);   // B1: A1 is 10, not counted
    book.setNumber(1, 3, 2, 4);     // B3
    book.setNumber(1, 2, 13, 12);   // M2
    book.recalc();
    EXPECT_EQ(book.number(1, 10, 1), 6);
    EXPECT_EQ(book.value(1, 11, 1), Value(ErrorCode::Value));
    book.setFormula(1, 11, 1, QStringLiteral("SUM({1.5,2;3,4}*2)+LOOKUP(4,K1:M1*2,K2:M2/3)"));
    EXPECT_EQ(book.number(1, 11, 1), 21 + 2);
}

TEST(Compatibility, SubtotalsLeaveOutNestedSubtotals)
{
    expectTable({
        {"SUBTOTAL(9,R1:R8)", "SOUS.TOTAL(9;R1:R8)", "19"},
        {"SUM(R1:R8)", nullptr, "37"},
        {"SUBTOTAL(109,R1:R8)", nullptr, "12"},
        {"SUBTOTAL(3,R1:R8)", nullptr, "5"},
        {"SUBTOTAL(9,R1:R8,S1)", nullptr, "20"},
        {"AGGREGATE(9,0,R1:R8)", "AGREGAT(9;0;R1:R8)", "19"},
        {"AGGREGATE(9,1,R1:R8)", nullptr, "12"},
        {"AGGREGATE(9,4,R1:R8)", nullptr, "37"},
        {"AGGREGATE(9,5,R1:R8)", nullptr, "30"},
        {"AGGREGATE(4,0,R1:R8)", nullptr, "7"},
        {"AGGREGATE(9,4,S1:S3)", nullptr, "#DIV/0!"},
        {"AGGREGATE(9,6,S1:S3)", nullptr, "4"},
        {"AGGREGATE(3,6,S1:S3)", nullptr, "2"},
        {"AGGREGATE(12,4,D1:D5)", nullptr, "3"},
        {"AGGREGATE(13,4,{1,2,2,3})", nullptr, "2"},
        {"AGGREGATE(14,4,E1:E5,2)", nullptr, "40"},
        {"AGGREGATE(15,6,S1:S3,2)", nullptr, "3"},
        {"AGGREGATE(16,4,D1:D5,0.3)", nullptr, "2.2"},
        {"AGGREGATE(17,4,D1:D5,1)", nullptr, "2"},
        {"AGGREGATE(18,4,D1:D5,0.25)", nullptr, "1.5"},
        {"AGGREGATE(19,4,D1:D5,3)", nullptr, "4.5"},
        {"AGGREGATE(19,4,D1:D5,4)", nullptr, "#NUM!"},
        {"AGGREGATE(14,4,E1:E5)", nullptr, "#VALUE!"},
        {"AGGREGATE(20,4,E1:E5)", nullptr, "#VALUE!"},
        {"SUM(AGGREGATE(14,4,E1:E5,{1,2}))", nullptr, "90"},
    });
}

TEST(Compatibility, FunctionsOfOneValueGivenRangesOrArrays)
{
    expectTable({
        {"SUMPRODUCT(T1:T2=9,LEFT(U1:U2,LEN(U3))=U3,V1:V2)", "SOMMEPROD(T1:T2=9;GAUCHE(U1:U2;NBCAR(U3))=U3;V1:V2)", "5"},
        {"SUMPRODUCT((T1:T2=9)*(LEFT(U1:U2,LEN(U3))=U3)*V1:V2)", nullptr, "5"},
        {"SUMPRODUCT(MID(U1:U2,2,1)=\"b\")", nullptr, "2"},
        {"SUMPRODUCT(1/COUNTIF(G1:G3,G1:G3))", "SOMMEPROD(1/NB.SI(G1:G3;G1:G3))", "3"},
        {"SUMPRODUCT(ISNUMBER(MATCH(A1:A3,E1:E5,0))*1)", nullptr, "3"},
        {"SUM(LEN({\"ab\",\"c\"}))", "SOMME(NBCAR({\"ab\".\"c\"}))", "3"},
        {"SUM(ABS({-1,2,-3}))", nullptr, "6"},
        {"SUM(IF({1,0,1},{1,2,3},0))", "SOMME(SI({1.0.1};{1.2.3};0))", "4"},
        {"MAX(INT({1.5,2.5}))", nullptr, "2"},
        {"LEN({\"abc\",\"d\"})", nullptr, "3"},
        {"LEN(G1:G3)", nullptr, "#VALUE!"},
    });
}

TEST(Compatibility, ArraysWhereLookupsAndCountsTakeThem)
{
    expectTable({
        {"HLOOKUP(2,{1,2,3;4,5,6},2,FALSE)", "RECHERCHEH(2;{1.2.3;4.5.6};2;FAUX)", "5"},
        {"VLOOKUP(3,{1,\"a\";3,\"c\"},2,FALSE)", "RECHERCHEV(3;{1.\"a\";3.\"c\"};2;FAUX)", "\"c\""},
        {"VLOOKUP(2.5,{1,\"a\";3,\"c\"},2)", nullptr, "\"a\""},
        {"VLOOKUP(\"C*\",{\"a\",1;\"cc\",2},2,FALSE)", nullptr, "2"},
        {"VLOOKUP(1,{1,\"a\"},3,FALSE)", nullptr, "#REF!"},
        {"VLOOKUP(9,{1,\"a\"},2,FALSE)", nullptr, "#N/A"},
        {"AVERAGE(SMALL(D1:D5,{5,2,3}))", "MOYENNE(PETITE.VALEUR(D1:D5;{5.2.3}))", "3.33333333333333"},
        {"SUM(LARGE(E1:E5,{1,2}))", "SOMME(GRANDE.VALEUR(E1:E5;{1.2}))", "90"},
        {"SUM(COUNTIF(G1:G3,{\"bas\",\"bois\"}))", "SOMME(NB.SI(G1:G3;{\"bas\".\"bois\"}))", "2"},
        {"COUNTIF({1,2,3,2},2)", "NB.SI({1.2.3.2};2)", "2"},
        {"COUNTIF({1,2,3,2},\">1\")", nullptr, "3"},
        {"SUM(SUMIF(G1:G3,{\"bas\",\"bois\"},A1:A3))", nullptr, "40"},
        {"SUM(VLOOKUP({2,4},D1:E5,2,FALSE))", nullptr, "60"},
    });
}

TEST(Compatibility, HolidaysWrittenAsDates)
{
    expectTable({
        {"NETWORKDAYS(DATE(2014,11,1),DATE(2014,11,30),{\"2014-11-11\";\"2014-11-28\"})",
         "NB.JOURS.OUVRES(DATE(2014;11;1);DATE(2014;11;30);{\"2014-11-11\";\"2014-11-28\"})", "18"},
        {"WORKDAY(DATE(2014,11,10),3,{\"2014-11-11\";\"2014-11-28\"})",
         "SERIE.JOUR.OUVRE(DATE(2014;11;10);3;{\"2014-11-11\";\"2014-11-28\"})", "41957"},
        {"NETWORKDAYS(DATE(2014,11,1),DATE(2014,11,30),{\"11/11/2014\",41971})", nullptr, "18"},
        {"NETWORKDAYS(DATE(2014,11,1),DATE(2014,11,30),\"2014-11-11\")", nullptr, "19"},
        {"NETWORKDAYS(DATE(2014,11,1),DATE(2014,11,30),{\"férié\"})", nullptr, "#VALUE!"},
    });
}

TEST(Compatibility, DatesWrittenAsTextInCriteria)
{
    // The tests run in the C locale, where the users' French order holds: day first.
    expectTable({
        {"COUNTIFS(P1:P3,\"<3/5/2011\")", "NB.SI.ENS(P1:P3;\"<3/5/2011\")", "1"},
        {"COUNTIF(P1:P3,\"<2011-05-03\")", nullptr, "1"},
        {"COUNTIF(P1:P3,\">=2011-05-03\")", nullptr, "2"},
        {"SUMIF(P1:P3,\"<=3.5.11\",B1:B3)", nullptr, "3"},
        {"COUNTIF(P1:P3,\"2011-05-03\")", nullptr, "1"},
    });
}

TEST(Compatibility, ValueReadsTheMarksOfEitherSyntax)
{
    expectTable({
        {"VALUE(\"$1,000\")", "CNUM(\"$1,000\")", "1000"},
        {"VALUE(\"$1,234.5\")", nullptr, "1234.5"},
        {"VALUE(\"1,234.5 €\")", nullptr, "1234.5"},
        {"VALUE(\"($1,000)\")", nullptr, "-1000"},
        {"VALUE(\"1,23.5\")", nullptr, "#VALUE!"},
        {"VALUE(\"$\")", nullptr, "#VALUE!"},
    });
}

// A formula typed in French that reads only in the engine's syntax is taken
// only when its French text is that same formula; otherwise it is refused as
// a French syntax error, and the cell keeps what it held.
TEST(Compatibility, FrenchEntriesNeverChangeOnDisplay)
{
    Workbook book;
    fillSheet(book);
    const struct
    {
        const char *typed;
        const char *stored;   // in the engine's syntax; nullptr when refused
    } cases[] = {
        {"=ARRONDI(A1,2)", nullptr},
        {"=ARRONDI(Rate*2,141,141)", nullptr},
        {"=SOMME(A1,5)", nullptr},
        {"=SI(A1>1,2,3)", nullptr},
        {"=ARRONDI(A1;2)", "ROUND(A1,2)"},
        {"=SUM(A1,2)", "SUM(A1,2)"},
        {"=1.5*2", "1.5*2"},
        {"=CUSTOM(A1,2)", "CUSTOM(A1,2)"},
        {"=SUM({1,2;3,4})", "SUM({1.2;3.4})"},
        {"=SUM(A1:A3,B1)", "SUM(A1:A3,B1)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        for (const bool formerFormula : {false, true}) {
            if (formerFormula)
                book.setFormula(1, 50, 1, QStringLiteral("A1+1"));
            else
                book.setNumber(1, 50, 1, 7);
            const SheetError error = book.setEntry(1, 50, 1, QString::fromUtf8(c.typed));
            if (!c.stored) {
                EXPECT_EQ(error, SheetError::BadFormula);
                EXPECT_EQ(book.hasFormula(1, 50, 1), formerFormula);
                EXPECT_EQ(book.number(1, 50, 1), formerFormula ? 11 : 7);
                continue;
            }
            ASSERT_EQ(error, SheetError::None);
            EXPECT_EQ(book.formula(1, 50, 1), QString::fromUtf8(c.stored));
            const QString french = book.formula(1, 50, 1, FormulaSyntax::Local);
            ASSERT_EQ(book.setEntry(1, 51, 1, u'=' + french), SheetError::None);
            EXPECT_EQ(book.formula(1, 51, 1), QString::fromUtf8(c.stored));
        }
    }
}
