// The engine against another spreadsheet program, formula by formula: every
// worksheet function of the engine's table, with ordinary arguments and the
// cases users meet (blanks, numbers written as text, booleans, errors,
// negative and zero arguments, halves, large numbers, dates, criteria with
// operators and wildcards, exact and approximate lookups, operators). The
// workbook is written to .xlsx, LibreOffice recomputes it in one run and
// writes its results, which are compared cell by cell with the engine's. The
// formulas as LibreOffice saves them, in .xlsx and in .ods, compute the same
// in the engine. Skipped where LibreOffice is not installed.
//
// Where LibreOffice departs from what users of Excel-compatible programs
// expect, the case says what the engine gives instead, and why.

#include "cell_address.h"
#include "comparison_fixture.h"
#include "function_api.h"
#include "libreoffice_test_support.h"
#include "sheet_test_support.h"
#include "workbook.h"

#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace kz::sheet;
using namespace kz::sheet::testing;

namespace {

struct Case
{
    const char *formula;
    // nullptr: the engine gives what LibreOffice gives. Else the value the
    // engine gives instead (as shown()), where LibreOffice departs from the
    // usual behaviour.
    const char *instead = nullptr;
    // LibreOffice's files change the formula: it writes constants to 15
    // digits, and the union of references in .xlsx with its own "~", which
    // no program reading the Excel files takes.
    bool changedBySaving = false;
};

// Where a case says what the engine gives instead, LibreOffice departs from
// the Excel files' behaviour, which the engine keeps:
// - it has no logical cells: TRUE in a cell is the number 1, which SUM, COUNT,
//   AVERAGE, the criteria and the comparisons take as a number and joins
//   give as "1"; Excel leaves the logical values of ranges out, ranks TRUE
//   above every number and text, and joins it as "TRUE";
// - it refuses a number written as text given straight to SUM, PRODUCT,
//   AVERAGE, MAX or ROUND, and takes "TRUE" for no condition;
// - it gives values where Excel gives errors (0^0 is 1, POWER(-8,1/3) -2,
//   ATAN2(0,0) 0, MROUND of opposite signs, RANK of a missing value, a text
//   "5" finding the number 5, TYPE(TRUE) 1, LEN(TRUE) 1), errors of another
//   kind (#VALUE! for #NUM!, "Err:502" for #REF! and #DIV/0!), or an error
//   where Excel finds the empty text at 1;
// - it reads two-digit years from 1930 (DATE(24,1,1) is 2024, 1924 in Excel),
//   takes years past 9999 and negative serials, and counts the serials of
//   early 1900 without Excel's 29 February 1900 (serial 1 is 31 December 1899);
// - it rounds a difference close to zero to 0 (0.1+0.2-0.3), writes
//   exponents with three digits, and refuses FIXED with more than 15 decimals
//   (Excel takes 127, zeros past the 15 significant digits);
// and the engine's own choices: VALUE and ROUND read a number written with
// either decimal mark; HOUR, MINUTE and SECOND round to the nearest second.
const Case kCases[] = {
    // Operators, their precedence, percent, powers and unary minus.
    {"1+2*3"},
    {"(1+2)*3"},
    {"-2^2"},
    {"2^3^2"},
    {"-2^0.5"},
    {"2^-1"},
    {"0^0", "#NUM!"},
    {"50%"},
    {"50%*2"},
    {"-50%"},
    {"2*-3"},
    {"--3"},
    {"10-2-3"},
    {"12/4/3"},
    {"1/0"},
    {"0/0"},
    {"1+2=3"},
    {"1+2&\"x\""},
    {"2&3+1"},
    {"1<2=TRUE"},
    // Numbers and text, concatenation, comparisons.
    {"\"3\"+2"},
    {"\"3\"*\"4\""},
    {"\" 12 \"+1"},
    {"\"1e3\"+0"},
    {"\"50%\"+0"},
    {"\"abc\"*1"},
    {"\"\"+1"},
    {"1&2"},
    {"1.5&\"\""},
    {"1/3&\"\""},
    {"1E+20&\"\"", "\"1E+20\""},
    {"(0.1+0.2)&\"\""},
    {"-0.5&\"\""},
    {"\"a\"&TRUE", "\"aTRUE\""},
    {"\"x\"&Data!D1"},
    {"\"x\"&Data!A3"},
    {"TRUE+TRUE"},
    {"-TRUE"},
    {"\"a\"=\"A\""},
    {"\"a\"<\"B\""},
    {"\"abc\"<\"abd\""},
    {"\"\"<\"a\""},
    {"1<\"a\""},
    {"\"1\"=1"},
    {"TRUE>1", "TRUE"},
    {"\"z\"<TRUE", "TRUE"},
    {"TRUE=1", "FALSE"},
    {"Data!A3=0"},
    {"Data!A3=\"\""},
    {"Data!A3=FALSE"},
    {"Data!A3<\"a\""},
    {"Data!A3+1"},
    {"Data!A3"},
    {"Data!A4*2"},
    {"Data!A4+Data!A5"},
    // Precision: 15 digits, large numbers, overflow.
    {"0.1+0.2=0.3"},
    {"0.1+0.2"},
    {"0.1+0.2-0.3", "5.55111512312578e-17"},
    {"1/3*3"},
    {"123456789012345*10"},
    {"1E+15+1"},
    {"99999999999999.9+0.1"},
    {"2^1023*2"},
    {"1E+308*10"},
    // Errors propagate; the branch not taken does not.
    {"Data!G1+1"},
    {"Data!G2&\"x\""},
    {"-Data!G1"},
    {"IF(TRUE,1,Data!G1)"},
    {"IF(Data!G1,1,2)"},
    {"MAX(Data!G1,Data!G2)"},
    {"MAX(Data!G2,Data!G1)"},
    {"SUM(Data!G1:G3)"},
    {"COUNT(Data!G1:G3)"},
    {"COUNTA(Data!G1:G3)"},
    // Sums, products, counts and the values ranges leave out.
    {"SUM(Data!A1:A8)", "27.5"},
    {"SUM(Data!A:A)", "27.5"},
    {"SUM(Data!C:C)"},
    {"SUM(1,\"2\",TRUE)", "4"},
    {"SUM(\"abc\")"},
    {"SUM(Data!B1:B8)"},
    {"SUM(Data!A3)"},
    {"SUM(Data!A1,Data!C1:C3,4)"},
    {"PRODUCT(Data!A1:A8)"},
    {"PRODUCT(Data!C1:C5)"},
    {"PRODUCT(Data!B1:B8)"},
    {"PRODUCT(2,\"3\")", "6"},
    {"SUMSQ(3,4)"},
    {"SUMSQ(Data!A1:A8)", "531.25"},
    {"SUMPRODUCT(Data!C1:C3,Data!C4:C6)"},
    {"SUMPRODUCT((Data!C1:C8>4)*Data!C1:C8)"},
    {"SUMPRODUCT(Data!A1:A8,Data!C1:C8)"},
    {"SUMPRODUCT(Data!C1:C3,Data!C1:C4)"},
    {"SUMPRODUCT(--(Data!B1:B8=\"apple\"))"},
    {"COUNT(Data!A1:A8)", "5"},
    {"COUNT(1,\"2\",TRUE,\"x\")"},
    {"COUNTA(Data!A1:A8)"},
    {"COUNTA(Data!B1:B8)"},
    {"COUNTA(1,\"\",FALSE)"},
    {"COUNTBLANK(Data!A1:A10)"},
    {"COUNTBLANK(Data!B1:B8)"},
    // Statistics.
    {"AVERAGE(Data!A1:A8)", "5.5"},
    {"AVERAGE(Data!B1:B8)"},
    {"AVERAGE(1,\"2\",TRUE)", "1.33333333333333"},
    {"AVERAGEA(Data!A1:A8)"},
    {"AVERAGEA(Data!B1:B8)"},
    {"MAX(Data!A1:A8)"},
    {"MAX(Data!B1:B8)"},
    {"MAX(-1,\"-3\")", "-1"},
    {"MAXA(Data!A1:A8)"},
    {"MAXA(Data!H1:H4)"},
    {"MIN(Data!A1:A8)"},
    {"MIN(Data!A3)"},
    {"MINA(Data!A1:A8)"},
    {"MINA(Data!A4:A5)"},
    {"MEDIAN(Data!I1:I8)"},
    {"MEDIAN(Data!A1:A8)", "2.5"},
    {"MEDIAN(Data!B1:B8)", "#NUM!"},
    {"MODE(Data!I1:I8)"},
    {"MODE(1,2,3)", "#N/A"},
    {"MODE(2,2,3,3)"},
    {"STDEV(Data!I1:I8)"},
    {"STDEV(Data!A1:A8)", "9.74679434480896"},
    {"STDEV(1)"},
    {"STDEVP(Data!I1:I8)"},
    {"VAR(Data!I1:I8)"},
    {"VAR(1E+15+1,1E+15+2,1E+15+3)"},
    {"VARP(Data!I1:I8)"},
    {"VARP(5)"},
    {"LARGE(Data!I1:I8,2)"},
    {"LARGE(Data!I1:I8,0)", "#NUM!"},
    {"LARGE(Data!A1:A8,1)"},
    {"SMALL(Data!I1:I8,1)"},
    {"SMALL(Data!I1:I8,9)", "#NUM!"},
    {"SMALL(Data!I1:I8,2.7)"},
    {"PERCENTILE(Data!I1:I8,0.3)"},
    {"PERCENTILE(Data!I1:I8,0)"},
    {"PERCENTILE(Data!I1:I8,1.1)"},
    {"QUARTILE(Data!I1:I8,1)"},
    {"QUARTILE(Data!I1:I8,3)"},
    {"QUARTILE(Data!I1:I8,5)"},
    {"RANK(5,Data!I1:I8)"},
    {"RANK(4,Data!I1:I8,1)"},
    {"RANK(6,Data!I1:I8)", "#N/A"},
    // Criteria: operators, wildcards, blanks, numbers written as text.
    {"COUNTIF(Data!B1:B8,\"apple\")"},
    {"COUNTIF(Data!B1:B8,\"APPLE\")"},
    {"COUNTIF(Data!B1:B8,\"a*\")"},
    {"COUNTIF(Data!B1:B8,\"*e\")"},
    {"COUNTIF(Data!B1:B8,\"?????\")"},
    {"COUNTIF(Data!B1:B8,\"b~*\")"},
    {"COUNTIF(Data!B1:B8,\"x~?y\")"},
    {"COUNTIF(Data!B1:B8,\"<>apple\")"},
    {"COUNTIF(Data!B1:B8,\"<c\")"},
    {"COUNTIF(Data!B1:B8,\"*\")"},
    {"COUNTIF(Data!A1:A8,\">5\")"},
    {"COUNTIF(Data!A1:A8,\">=-5\")", "5"},
    {"COUNTIF(Data!A1:A8,\"<>10\")"},
    {"COUNTIF(Data!A1:A8,\"\")"},
    {"COUNTIF(Data!A1:A8,\"=\")"},
    {"COUNTIF(Data!A1:A8,\"<>\")"},
    {"COUNTIF(Data!A1:A8,30)"},
    {"COUNTIF(Data!A1:A8,\"30\")"},
    {"COUNTIF(Data!A1:A8,TRUE)"},
    {"COUNTIF(Data!A1:A8,\"TRUE\")", "1"},
    {"COUNTIF(Data!A1:A8,10)"},
    {"COUNTIF(Data!A1:A8,\"1E1\")"},
    {"COUNTIF(Data!B1:B8,10)"},
    {"COUNTIF(Data!D1:D4,\">\"&DATE(2024,1,31))"},
    {"COUNTIF(Data!C1:C8,\"<=\"&Data!C3)"},
    {"COUNTIF(Data!G1:G3,\"#N/A\")"},
    {"SUMIF(Data!B1:B8,\"a*\",Data!C1:C8)"},
    {"SUMIF(Data!A1:A8,\">0\")", "32.5"},
    {"SUMIF(Data!A1:A8,\"<>\",Data!C1:C8)"},
    {"SUMIF(Data!B1:B8,\"*an*\",Data!C1)"},
    {"SUMIF(Data!C1:C8,\">3\",Data!A1:A8)", "-2.5"},
    {"AVERAGEIF(Data!A1:A8,\">0\")", "10.8333333333333"},
    {"AVERAGEIF(Data!A1:A8,\">100\")"},
    {"AVERAGEIF(Data!B1:B8,\"?a*\",Data!C1:C8)"},
    {"SUMIFS(Data!C1:C8,Data!B1:B8,\"*a*\",Data!C1:C8,\">1\")"},
    {"SUMIFS(Data!C1:C8,Data!A1:A8,\">=0\",Data!A1:A8,\"<15\")", "16"},
    {"COUNTIFS(Data!C1:C8,\">2\",Data!C1:C8,\"<=6\")"},
    {"COUNTIFS(Data!A1:A8,\"\",Data!B1:B8,\"banana\")"},
    {"AVERAGEIFS(Data!C1:C8,Data!I1:I8,4)"},
    {"AVERAGEIFS(Data!C1:C8,Data!I1:I8,\">9\")"},
    // Lookups, exact and approximate, and references.
    {"VLOOKUP(5,Data!E1:F5,2,FALSE)"},
    {"VLOOKUP(6,Data!E1:F5,2)"},
    {"VLOOKUP(6,Data!E1:F5,2,TRUE)"},
    {"VLOOKUP(100,Data!E1:F5,2)"},
    {"VLOOKUP(0,Data!E1:F5,2)"},
    {"VLOOKUP(6,Data!E1:F5,2,FALSE)"},
    {"VLOOKUP(5,Data!E1:F5,3,FALSE)", "#REF!"},
    {"VLOOKUP(5,Data!E1:F5,0,FALSE)"},
    {"VLOOKUP(\"THREE\",Data!F1:F5,1,FALSE)"},
    {"VLOOKUP(\"t*\",Data!F1:F5,1,FALSE)"},
    {"VLOOKUP(\"5\",Data!E1:F5,2,FALSE)", "#N/A"},
    {"VLOOKUP(\"d\",Data!H1:H4,1)"},
    {"HLOOKUP(3,Data!K1:N2,2,FALSE)"},
    {"HLOOKUP(2.5,Data!K1:N2,2)"},
    {"HLOOKUP(3,Data!K1:N2,3,FALSE)", "#REF!"},
    {"MATCH(7,Data!E1:E5,0)"},
    {"MATCH(8,Data!E1:E5)"},
    {"MATCH(8,Data!E1:E5,1)"},
    {"MATCH(0,Data!E1:E5,1)"},
    {"MATCH(4,{9,7,5,3,1},-1)"},
    {"MATCH(\"f*\",Data!F1:F5,0)"},
    {"MATCH(\"SEVEN\",Data!F1:F5,0)"},
    {"MATCH(TRUE,Data!A1:A8,0)"},
    {"LOOKUP(6,Data!E1:E5,Data!F1:F5)"},
    {"LOOKUP(\"d\",Data!H1:H4)"},
    {"LOOKUP(0,Data!E1:E5,Data!F1:F5)"},
    {"LOOKUP(3,Data!K1:N2)"},
    {"INDEX(Data!E1:F5,2,2)"},
    {"INDEX(Data!E1:F5,6,1)", "#REF!"},
    {"INDEX(Data!E1:E5,3)"},
    {"INDEX(Data!K1:N1,3)"},
    {"SUM(INDEX(Data!E1:F5,0,1))"},
    {"INDEX({1,2;3,4},2,1)"},
    {"CHOOSE(2,\"a\",\"b\",\"c\")"},
    {"CHOOSE(4,\"a\",\"b\")"},
    {"CHOOSE(1.9,\"a\",\"b\")"},
    {"CHOOSE(0,\"a\")"},
    {"SUM(CHOOSE(2,Data!C1:C2,Data!C3:C4))"},
    {"SUM(OFFSET(Data!C1,1,0,3,1))"},
    {"OFFSET(Data!C1,2,0)"},
    {"OFFSET(Data!A1,-1,0)", "#REF!"},
    {"INDIRECT(\"Data!C3\")"},
    {"INDIRECT(\"Data!R3C3\",FALSE)"},
    {"SUM(INDIRECT(\"Data!C1:C\"&4))"},
    {"INDIRECT(\"nowhere\")"},
    {"ROW()"},
    {"ROW(Data!C5)"},
    {"COLUMN()"},
    {"COLUMN(Data!C5)"},
    {"ROWS(Data!A1:C8)"},
    {"COLUMNS(Data!A1:C8)"},
    {"ROWS({1,2;3,4;5,6})"},
    {"ADDRESS(2,3)"},
    {"ADDRESS(2,3,2)"},
    {"ADDRESS(2,3,3)"},
    {"ADDRESS(2,3,4)"},
    {"ADDRESS(2,3,1,FALSE)"},
    {"ADDRESS(2,3,4,FALSE)"},
    {"ADDRESS(2,3,1,TRUE,\"Data\")"},
    {"ADDRESS(1,1,1,TRUE,\"My Sheet\")"},
    {"ADDRESS(0,1)"},
    // Logic, nested IFs.
    {"IF(1,\"y\",\"n\")"},
    {"IF(0,\"y\")"},
    {"IF(-0.5,\"y\",\"n\")"},
    {"IF(\"abc\",1,2)"},
    {"IF(\"TRUE\",1,2)", "1"},
    {"IF(Data!A3,\"y\",\"n\")"},
    {"IF(Data!C5>4,IF(Data!C5>6,\"big\",\"mid\"),\"small\")"},
    {"IF(Data!C7>4,IF(Data!C7>6,\"big\",\"mid\"),\"small\")"},
    {"IF(Data!C2>4,IF(Data!C2>6,\"big\",\"mid\"),\"small\")"},
    {"IF(FALSE,1)"},
    {"AND(TRUE,1)"},
    {"AND(TRUE,0)"},
    {"AND(TRUE,\"x\")"},
    {"AND(Data!B1:B8)"},
    {"AND(Data!A1:A8)"},
    {"AND(Data!A1:A2)"},
    {"OR(0,0)"},
    {"OR(Data!A1:A8)"},
    {"OR(Data!A3)"},
    {"NOT(0)"},
    {"NOT(\"a\")"},
    {"NOT(Data!A3)"},
    {"IFERROR(1/0,\"err\")"},
    {"IFERROR(Data!G2,\"na\")"},
    {"IFERROR(5,\"x\")"},
    {"IFERROR(Data!A3,\"x\")"},
    {"TRUE()"},
    {"FALSE()"},
    // What a value is.
    {"ISBLANK(Data!A3)"},
    {"ISBLANK(\"\")"},
    {"ISBLANK(Data!A8)"},
    {"ISNUMBER(Data!A4)"},
    {"ISNUMBER(Data!A5)", "FALSE"},
    {"ISTEXT(Data!A4)"},
    {"ISTEXT(Data!A3)"},
    {"ISNONTEXT(Data!A3)"},
    {"ISNONTEXT(\"\")"},
    {"ISLOGICAL(Data!A5)"},
    {"ISLOGICAL(1)"},
    {"ISERR(Data!G2)"},
    {"ISERR(Data!G1)"},
    {"ISERROR(Data!G2)"},
    {"ISNA(Data!G2)"},
    {"ISNA(Data!G1)"},
    {"ISEVEN(2.5)"},
    {"ISEVEN(-3)"},
    {"ISEVEN(0)"},
    {"ISEVEN(\"a\")"},
    {"ISODD(3)"},
    {"ISODD(-2.9)"},
    {"ISREF(Data!A1)"},
    {"ISREF(1)"},
    {"ERROR.TYPE(Data!G1)"},
    {"ERROR.TYPE(Data!G2)"},
    {"ERROR.TYPE(1)"},
    {"TYPE(1)"},
    {"TYPE(\"a\")"},
    {"TYPE(TRUE)", "4"},
    {"TYPE(Data!G1)"},
    {"TYPE({1,2})"},
    {"TYPE(Data!A3)"},
    {"N(\"a\")"},
    {"N(TRUE)"},
    {"N(Data!D1)"},
    {"N(Data!A4)"},
    {"T(1)"},
    {"T(\"a\")"},
    {"T(Data!A4)"},
    {"NA()"},
    // Rounding, halves and signs.
    {"ROUND(2.5,0)"},
    {"ROUND(-2.5,0)"},
    {"ROUND(1.005,2)"},
    {"ROUND(2.675,2)"},
    {"ROUND(0.285,2)"},
    {"ROUND(1234.5678,-2)"},
    {"ROUND(-1234.5678,-2)"},
    {"ROUND(5E-16+0.5,0)"},
    {"ROUND(\"2.5\",0)", "3"},
    {"ROUND(2.5,0.9)"},
    {"ROUNDUP(-1.1,0)"},
    {"ROUNDUP(1.001,2)"},
    {"ROUNDUP(0.1*3,1)"},
    {"ROUNDUP(1234.1,-2)"},
    {"ROUNDDOWN(-1.9,0)"},
    {"ROUNDDOWN(2.999,2)"},
    {"ROUNDDOWN(1.1-1,1)"},
    {"TRUNC(-1.5)"},
    {"TRUNC(1234.567,-2)"},
    {"TRUNC(1.999,1)"},
    {"INT(-1.5)"},
    {"INT(1.5)"},
    {"INT(-0.0000001)"},
    {"MROUND(10,3)"},
    {"MROUND(-10,-3)"},
    {"MROUND(10,-3)", "#NUM!"},
    {"MROUND(7.5,5)"},
    {"MROUND(1.3,0.2)"},
    {"MROUND(5,0)"},
    {"CEILING(2.5,1)"},
    {"CEILING(-2.5,-1)"},
    {"CEILING(-2.5,1)"},
    {"CEILING(2.5,-1)"},
    {"CEILING(0.1*3,0.1)"},
    {"CEILING(4,0)"},
    {"FLOOR(2.5,1)"},
    {"FLOOR(-2.5,-1)"},
    {"FLOOR(-2.5,1)"},
    {"FLOOR(2.5,-1)"},
    {"FLOOR(0.3,0.1)"},
    {"FLOOR(4,0)", "#DIV/0!"},
    {"EVEN(1.5)"},
    {"EVEN(-1.5)"},
    {"EVEN(0)"},
    {"ODD(0)"},
    {"ODD(-2)"},
    {"ODD(2.1)"},
    {"FIXED(1234.567,1)"},
    {"FIXED(1234.567)"},
    {"FIXED(-0.5,0)"},
    {"FIXED(1234.5,-2,TRUE)"},
    {"FIXED(1234567.891,2,FALSE)"},
    {"FIXED(123456789012345678,0)"},
    {"FIXED(0.1,20)", "\"0,10000000000000000000\""},
    {"FIXED(-1234.5678,18,TRUE)", "\"-1234,567800000000000000\""},
    // Other mathematics.
    {"ABS(-2.5)"},
    {"ABS(\"-2\")"},
    {"SIGN(-3)"},
    {"SIGN(0)"},
    {"SQRT(16)"},
    {"SQRT(-1)"},
    {"EXP(1)"},
    {"EXP(710)"},
    {"LN(0)"},
    {"LN(-1)"},
    {"LN(EXP(2))"},
    {"LOG(100)"},
    {"LOG(8,2)"},
    {"LOG(10,1)", "#DIV/0!"},
    {"LOG(-10)"},
    {"LOG10(0.001)"},
    {"LOG10(0)"},
    {"POWER(2,-1)"},
    {"POWER(0,0)", "#NUM!"},
    {"POWER(0,-1)", "#DIV/0!"},
    {"POWER(-8,1/3)", "#NUM!"},
    {"POWER(-8,3)"},
    {"PI()"},
    {"SIN(PI()/2)"},
    {"SIN(PI())"},
    {"COS(0)"},
    {"TAN(PI()/4)"},
    {"ASIN(2)"},
    {"ASIN(1)"},
    {"ACOS(-1)"},
    {"ATAN(1)"},
    {"ATAN2(1,1)"},
    {"ATAN2(-1,0)"},
    {"ATAN2(0,0)", "#DIV/0!"},
    {"DEGREES(PI())"},
    {"RADIANS(180)"},
    {"FACT(5)"},
    {"FACT(0)"},
    {"FACT(3.9)"},
    {"FACT(-1)"},
    {"FACT(170)"},
    {"FACT(171)", "#NUM!"},
    {"GCD(12,18)"},
    {"GCD(0,0)"},
    {"GCD(12.7,18)"},
    {"GCD(-1,2)"},
    {"GCD(Data!I1:I8)"},
    {"LCM(4,6)"},
    {"LCM(0,5)"},
    {"LCM(4.9,6)"},
    {"LCM(-4,6)"},
    {"MOD(7,3)"},
    {"MOD(-7,3)"},
    {"MOD(7,-3)"},
    {"MOD(-7,-3)"},
    {"MOD(7.5,2)"},
    {"MOD(5,0)"},
    {"MOD(0,5)"},
    {"MOD(1.1,0.1)"},
    {"QUOTIENT(7,2)"},
    {"QUOTIENT(-7,2)"},
    {"QUOTIENT(7,0)", "#DIV/0!"},
    {"QUOTIENT(7.9,2.1)"},
    {"RAND()<1"},
    {"RAND()>=0"},
    {"RANDBETWEEN(3,3)"},
    {"RANDBETWEEN(-2,-2)"},
    {"RANDBETWEEN(5,1)"},
    // Text.
    {"LEFT(\"abc\",2)"},
    {"LEFT(\"abc\")"},
    {"LEFT(\"abc\",0)"},
    {"LEFT(\"abc\",-1)"},
    {"LEFT(1234,2)"},
    {"LEFT(Data!A5,2)", "\"TR\""},
    {"RIGHT(\"abc\",5)"},
    {"RIGHT(\"abc\")"},
    {"RIGHT(12.5,2)"},
    {"MID(\"abcdef\",2,3)"},
    {"MID(\"abc\",5,1)"},
    {"MID(\"abc\",0,1)"},
    {"MID(\"abc\",2,-1)"},
    {"LEN(\"\")"},
    {"LEN(12.5)"},
    {"LEN(Data!A3)"},
    {"LEN(1/3)"},
    {"LEN(TRUE)", "4"},
    {"LOWER(\"ÉTÉ Abc\")"},
    {"UPPER(\"été abc\")"},
    {"PROPER(\"hello WORLD o'neil 2nd x-ray\")"},
    {"TRIM(\"  a   b  \")"},
    {"CLEAN(CHAR(9)&\"a\"&CHAR(10))"},
    {"CHAR(65)"},
    {"CHAR(0)", "#VALUE!"},
    {"CHAR(256)"},
    {"CODE(\"A\")"},
    {"CODE(\"abc\")"},
    {"CODE(\"\")", "#VALUE!"},
    {"CONCATENATE(\"a\",1,TRUE)", "\"a1TRUE\""},
    {"CONCATENATE(Data!A3,\"x\",1.5)"},
    {"CONCATENATE(\"a\",Data!G1)"},
    {"EXACT(\"a\",\"A\")"},
    {"EXACT(\"1\",1)"},
    {"FIND(\"b\",\"abcb\",3)"},
    {"FIND(\"B\",\"abc\")"},
    {"FIND(\"\",\"abc\")", "1"},
    {"FIND(\"a\",\"abc\",4)"},
    {"FIND(\"a\",\"abc\",0)"},
    {"SEARCH(\"B\",\"abc\")"},
    {"SEARCH(\"?c\",\"abc\")"},
    {"SEARCH(\"b*\",\"abcb\",3)"},
    {"SEARCH(\"~*\",\"a*b\")"},
    {"SEARCH(\"x\",\"abc\")"},
    {"REPLACE(\"abcdef\",2,3,\"X\")"},
    {"REPLACE(\"abc\",5,1,\"X\")"},
    {"REPLACE(\"abc\",0,1,\"X\")"},
    {"REPT(\"ab\",3)"},
    {"REPT(\"a\",0)"},
    {"REPT(\"a\",-1)"},
    {"REPT(\"a\",2.9)"},
    {"SUBSTITUTE(\"aaa\",\"a\",\"b\",2)"},
    {"SUBSTITUTE(\"aaa\",\"a\",\"b\")"},
    {"SUBSTITUTE(\"abc\",\"\",\"x\")"},
    {"SUBSTITUTE(\"aaa\",\"a\",\"b\",0)"},
    {"SUBSTITUTE(1.5,\".\",\",\")"},
    {"TEXT(1234.567,\"#,##0.00\")"},
    {"TEXT(0.25,\"0%\")"},
    {"TEXT(45306,\"yyyy-mm-dd\")"},
    {"TEXT(-1.5,\"0.0\")"},
    {"TEXT(0.5,\"h:mm\")"},
    {"TEXT(12345.678,\"0.00E+00\")"},
    {"TEXT(2.5,\"0\")"},
    {"TEXT(-2.5,\"0\")"},
    {"TEXT(\"abc\",\"0.00\")"},
    {"TEXT(1.5,\"0.00;(0.00);zero\")"},
    {"TEXT(0,\"0.00;(0.00);\"\"zero\"\"\")"},
    {"TEXT(1234.5,\"\")"},
    {"TEXT(1234.5,\"Standard\")"},
    {"TEXT(1/3,\"standard\")", "\"0,333333333\""},
    {"TEXT(DATE(2024,1,15),\"\")&\"x\""},
    {"VALUE(\"12%\")"},
    {"VALUE(\"abc\")"},
    {"VALUE(\"1e3\")"},
    {"VALUE(\" 12 \")"},
    {"VALUE(\"-1.5\")", "-1.5"},
    {"VALUE(\"\")"},
    {"VALUE(\"12:00\")"},
    {"VALUE(TRUE)", "#VALUE!"},
    // Dates and times.
    {"DATE(2024,2,29)"},
    {"DATE(2023,2,29)"},
    {"DATE(2024,13,1)"},
    {"DATE(2024,0,1)"},
    {"DATE(2024,1,0)"},
    {"DATE(2024,-1,15)"},
    {"DATE(24,1,1)", "8767"},
    {"DATE(1900,3,1)"},
    {"DATE(2024.9,1.9,1.9)"},
    {"DATE(10000,1,1)", "#NUM!"},
    {"DATE(-1,1,1)"},
    {"DAY(45351)"},
    {"MONTH(45351)"},
    {"YEAR(45351)"},
    {"DAY(\"2024-03-05\")"},
    {"YEAR(Data!D4)"},
    {"DAY(-1)", "#NUM!"},
    {"WEEKDAY(45306)"},
    {"WEEKDAY(45306,2)"},
    {"WEEKDAY(45306,3)"},
    {"WEEKDAY(45312,1)"},
    {"WEEKDAY(45312,2)"},
    {"WEEKDAY(45306,4)"},
    {"WEEKDAY(-1)", "#NUM!"},
    {"HOUR(0.75)"},
    {"HOUR(Data!D4)"},
    {"HOUR(\"14:30\")"},
    {"HOUR(1.9999999)", "0"},
    {"MINUTE(0.7534)"},
    {"MINUTE(\"14:30:59\")"},
    {"SECOND(0.7534)"},
    {"SECOND(TIME(1,2,3))"},
    {"SECOND(\"0:00:59.6\")", "0"},
    {"TIME(12,30,0)"},
    {"TIME(25,0,0)"},
    {"TIME(0,-1,0)"},
    {"TIME(0,90,0)"},
    {"TIME(1,-30,0)"},
    {"DATEVALUE(\"2024-01-15\")"},
    {"DATEVALUE(\"2024-02-30\")"},
    {"DATEVALUE(\"abc\")"},
    {"TIMEVALUE(\"18:00\")"},
    {"TIMEVALUE(\"6:30 PM\")"},
    {"TIMEVALUE(\"25:00\")"},
    {"DATEDIF(DATE(2024,1,31),DATE(2024,3,1),\"m\")"},
    {"DATEDIF(DATE(2024,1,31),DATE(2024,3,1),\"d\")"},
    {"DATEDIF(DATE(2020,2,29),DATE(2024,2,28),\"y\")"},
    {"DATEDIF(DATE(2020,2,29),DATE(2024,2,29),\"y\")"},
    {"DATEDIF(DATE(2023,5,20),DATE(2024,2,10),\"ym\")"},
    {"DATEDIF(DATE(2023,5,20),DATE(2024,2,10),\"md\")"},
    {"DATEDIF(DATE(2023,5,20),DATE(2024,2,10),\"yd\")"},
    {"DATEDIF(DATE(2024,3,1),DATE(2024,1,1),\"d\")"},
    {"DATEDIF(DATE(2024,1,1),DATE(2024,3,1),\"x\")"},
    {"DAYS360(DATE(2024,1,31),DATE(2024,3,31))"},
    {"DAYS360(DATE(2024,1,31),DATE(2024,3,31),TRUE)"},
    {"DAYS360(DATE(2024,2,29),DATE(2024,3,31))"},
    {"DAYS360(DATE(2024,3,31),DATE(2024,1,31))"},
    {"EDATE(DATE(2024,1,31),1)"},
    {"EDATE(DATE(2024,3,31),-1)"},
    {"EDATE(DATE(2024,1,15),1.9)"},
    {"EOMONTH(DATE(2024,1,15),1)"},
    {"EOMONTH(DATE(2024,1,15),-1)"},
    {"EOMONTH(DATE(2024,1,15),0)"},
    {"NETWORKDAYS(DATE(2024,1,1),DATE(2024,1,31))"},
    {"NETWORKDAYS(DATE(2024,1,31),DATE(2024,1,1))"},
    {"NETWORKDAYS(DATE(2024,1,1),DATE(2024,1,31),Data!D1:D2)"},
    {"NETWORKDAYS(DATE(2024,1,6),DATE(2024,1,7))"},
    {"WORKDAY(DATE(2024,1,5),1)"},
    {"WORKDAY(DATE(2024,1,8),-1)"},
    {"WORKDAY(DATE(2024,1,12),1,Data!D1)"},
    {"WORKDAY(DATE(2024,1,6),0)"},
    {"YEAR(TODAY())>2000"},
    {"INT(NOW())>40000"},
    // More of what users type: references with percents and powers, texts
    // compared with numbers, French dates and decimal commas in texts,
    // General's shortest text of a number, wildcards in lookups.
    {"Data!C2%"},
    {"20%*Data!A1"},
    {"(1+5%)^2"},
    {"-Data!C2^2"},
    {"0-Data!C2^2"},
    {"-2^-2"},
    {"(-2)^2"},
    {"3*(1+2)^2"},
    {"\"a\"&\"b\"=\"ab\""},
    {"1=1=TRUE"},
    {"\"10\"<9"},
    {"\"10\">9"},
    {"Data!A4>100"},
    {"Data!A4=30"},
    {"0.1*3=0.3"},
    {"1/3+1/3+1/3=1"},
    {"1-1E-16"},
    {"123456789012345678-123456789012345000", nullptr, true},
    {"9.99999999999999E+307*10"},
    {"Data!D4&\"\""},
    {"0.000001&\"\""},
    {"0.0000001&\"\""},
    {"123456789012&\"\""},
    {"1234567890123456&\"\"", "\"1,23456789012346E+15\""},
    {"-1E-10&\"\"", "\"-1E-10\""},
    {"2/3&\"\""},
    {"\"3,5\"+1"},
    {"VALUE(\"3,5\")"},
    {"VALUE(\"1 234,5\")"},
    {"\"15/01/2024\"+0"},
    {"DATEVALUE(\"29/02/2024\")"},
    {"DAY(\"15/01/2024\")"},
    {"COUNTIF(Data!D1:D4,\">=15/01/2024\")"},
    {"TEXT(DATE(2024,1,15),\"dd/mm/yyyy\")"},
    {"TEXT(45306.75,\"dd/mm/yyyy hh:mm\")"},
    {"TEXT(1.5,\"[h]:mm\")"},
    {"TEXT(0.5,\"0.0%\")"},
    {"TEXT(1234,\"0000000\")"},
    {"TEXT(-0.001,\"0.00\")", "\"-0,00\""},
    {"TEXT(3.14159,\"# ?/?\")"},
    {"TEXT(1234.5,\"# ##0,00\")"},
    {"LEFT(\"été\",1)"},
    {"LEN(\"été\")"},
    {"TRIM(CHAR(160)&\"a\")", "\"\u00a0a\""},
    {"SUBSTITUTE(\"a.b.c\",\".\",\"\")"},
    {"MID(\"abc\",2,100)"},
    {"FIND(\"c\",\"abc\",-1)"},
    {"SEARCH(\"\",\"abc\")", "1"},
    {"DATE(2024,2,29)+365"},
    {"EDATE(DATE(2024,2,29),12)"},
    {"EOMONTH(DATE(2024,2,29),12)"},
    {"DATEDIF(DATE(2024,1,15),DATE(2024,1,15),\"d\")"},
    {"DAYS360(DATE(2024,2,28),DATE(2024,2,29))"},
    {"NETWORKDAYS(DATE(2024,1,15),DATE(2024,1,15),Data!D1)"},
    {"WEEKDAY(DATE(2024,1,15),11)"},
    {"WEEKDAY(DATE(2024,1,15),16)"},
    {"TIME(23,59,60)"},
    {"MINUTE(TIME(10,59,59.6))"},
    {"VLOOKUP(\"b*\",Data!B1:C8,2,FALSE)"},
    {"VLOOKUP(\"b~*\",Data!B1:C8,2,FALSE)"},
    {"MATCH(\"?pple\",Data!B1:B8,0)"},
    {"INDEX(Data!B1:C8,MATCH(\"cherry\",Data!B1:B8,0),2)"},
    {"VLOOKUP(2.5,Data!A1:C8,3,FALSE)"},
    {"HLOOKUP(\"c\",Data!K2:N2,1,FALSE)"},
    {"LOOKUP(2,1/(Data!C1:C8>6),Data!B1:B8)"},
    {"MATCH(9,Data!E1:E5,1)"},
    {"IFERROR(VLOOKUP(99,Data!E1:F5,2,FALSE),\"absent\")"},
    {"CHOOSE(MATCH(3,Data!E1:E5,0),\"a\",\"b\",\"c\")"},
    {"IF(AND(Data!C2>1,OR(Data!C3>5,Data!C4=4)),\"ok\",\"no\")"},
    {"COUNTIF(Data!C1:C8,\">=\"&4.5)"},
    {"COUNTIF(Data!B1:B8,\"<>*a*\")"},
    {"SUMIF(Data!B1:B8,\"*\",Data!C1:C8)"},
    {"COUNTIF(Data!B1:B8,\"?*\")"},
    {"COUNTIF(Data!I1:I8,\"4\")"},
    {"COUNTIF(Data!I1:I8,\"=4\")"},
    {"COUNTIF(Data!I1:I8,\"<>4\")"},
    {"SUMIFS(Data!I1:I8,Data!C1:C8,\">2\",Data!C1:C8,\"<7\")"},
    {"SUMPRODUCT((Data!I1:I8=4)*(Data!C1:C8>2))"},
    {"ROUND(0.1*3,15)"},
    {"ROUND(-0.5,0)"},
    {"ROUND(0.5,0)"},
    {"ROUND(1.5,0)"},
    {"ROUND(1E+15+0.5,0)"},
    {"ROUNDUP(2.0000000000001,0)", "3"},
    {"INT(2.9999999999999996)"},
    {"MOD(10,3.3)"},
    {"MOD(-0.5,1)"},
    {"ABS(-0)"},
    // Names, intersections and unions of references.
    {"Rate*100"},
    {"SUM(Zone)"},
    {"Doubled+1"},
    {"SUM(Data!C1:C3 Data!C2:C5)"},
    {"SUM((Data!C1,Data!C3))", nullptr, true},
    {"Data!C1:C3 Data!E1:E5", "#NULL!"},
    {"COUNT(Data!C1:C8,Data!E1:E5)"},
    // Ranges in operations outside the functions that take arrays.
    {"SUM(Data!C1:C3*Data!C1:C3)"},
    {"SUM(Data!C1:C3*2)"},
    {"MAX(Data!C1:C3-Data!I1:I3)"},
    {"Data!C1:C3*2"},
    {"SUM({1,2,3}*{4,5,6})"},
    {"SUMPRODUCT(Data!C1:C3*{1;2;3})"},
    {"AND(Data!C1:C3>0)"},
    // The first days of 1900, where Excel's serials count a 29 February.
    {"DATE(1900,1,1)", "1"},
    {"DATE(1900,2,28)", "59"},
    {"DATE(1900,3,1)-DATE(1900,2,28)", "2"},
    {"DAY(60)", "29"},
    {"MONTH(60)"},
    {"DAY(59)", "28"},
    {"WEEKDAY(1)"},
    {"WEEKDAY(61)"},
    {"TEXT(1,\"dd/mm/yyyy\")", "\"01/01/1900\""},
    {"YEAR(0)", "1900"},
    {"DAY(0)", "0"},
    // Subtotals and aggregates, the hidden row 8 of Data.
    {"SUBTOTAL(9,Data!C1:C8)"},
    {"SUBTOTAL(109,Data!C1:C8)"},
    {"SUBTOTAL(1,Data!A1:A8)", "5.5"},
    {"SUBTOTAL(2,Data!A1:A8)", "5"},
    {"SUBTOTAL(3,Data!A1:A8)"},
    {"SUBTOTAL(4,Data!C1:C8)"},
    {"SUBTOTAL(104,Data!C1:C8)"},
    {"SUBTOTAL(5,Data!C1:C8)"},
    {"SUBTOTAL(6,Data!C1:C3)"},
    {"SUBTOTAL(7,Data!I1:I8)"},
    {"SUBTOTAL(8,Data!I1:I8)"},
    {"SUBTOTAL(10,Data!I1:I8)"},
    {"SUBTOTAL(11,Data!I1:I8)"},
    {"SUBTOTAL(12,Data!C1:C8)"},
    {"SUBTOTAL(9,Data!G1:G3)"},
    {"AGGREGATE(9,6,Data!G1:G3)"},
    {"AGGREGATE(9,5,Data!C1:C8)"},
    {"AGGREGATE(4,7,Data!C1:C8)"},
    {"AGGREGATE(14,6,Data!G1:G3,1)"},
    {"AGGREGATE(15,4,Data!I1:I8,2)"},
    {"AGGREGATE(16,4,Data!I1:I8,0.5)"},
    {"AGGREGATE(12,4,Data!I1:I8)"},
};

// Number formats: a value shown through a format code, as the cell shows it.
struct FormatCase
{
    double value;
    const char *code;
    const char *instead = nullptr;   // as Case::instead: the text the engine shows instead
};

const FormatCase kFormatCases[] = {
    {1234.567, "0.00"},
    {1234.567, "#,##0.00"},
    {-1234.5, "#,##0"},
    {0.5, "0"},
    {1.5, "0"},
    {2.5, "0"},
    {-2.5, "0"},
    {0.125, "0%"},
    {0.12345, "0.0%"},
    {12345.678, "0.00E+00"},
    {0.00012, "0.0E+0"},
    {3.14159, "# ?/?"},
    {0.3333, "# ?\?/?\?"},
    {42, "0000"},
    {3, "#.##", "3,"},   // the mark stays, as Excel shows it
    {1.5, "0.0#"},
    {1234567890, "#,##0,,"},
    {-5, "0.00;(0.00)"},
    {-5, "0.00;[Red]-0.00"},
    {0, "0;-0;\"zero\""},
    {1234.5, "#,##0.00 \"EUR\""},
    {12, "@"},
    {45306, "dd/mm/yyyy"},
    {45306, "d/m/yy"},
    {45306, "yyyy-mm-dd"},
    {45352.5, "yyyy-mm-dd hh:mm:ss"},
    {0.75, "hh:mm"},
    {0.7534, "h:mm:ss", "18:04:54"},   // to the nearest second, as Excel shows it
    {1.5, "[h]:mm"},
    {0.00123, "mm:ss"},
    {0.75, "hh:mm AM/PM"},
    {0.999999, "hh:mm:ss", "00:00:00"},
    {1.0 / 3, "0.000"},
    {-0.0001, "0.00", "-0,00"},   // the sign is the value's, as Excel shows it
    {1e15, "#,##0"},
    {0.1 + 0.2, "0.00000000000000000"},
    {45306, "d mmmm yyyy"},
    {45306, "ddd dd/mm"},
    {45306, "dddd"},
    {45306, "mmm-yy"},
    // General keeps to the 11 characters of a cell of the usual width, as Excel
    // shows it there; LibreOffice shows 15 digits where the column is wide.
    {1.0 / 3, "General", "0,333333333"},
    {1e20, "General", "1E+20"},
    {123456789012, "General", "1,23457E+11"},
    {0.00001, "General"},
    {-0.5, "General"},
    {1234.5, "[$€-40C] #,##0.00"},
    {1234.5, "#,##0.00 [$€-40C]"},
    // The formats a general cell takes from what is typed into it.
    {1234, "#,##0"},
    {-1234567.25, "#,##0.00"},
    {0.354340277777778, "hh:mm:ss"},
    {1.04184027777778, "[h]:mm:ss"},
    {2.5, "[h]:mm"},
    {45306.3541666667, "dd/mm/yyyy hh:mm"},
    {1234.5, "#,##0.00 \"€\";-#,##0.00 \"€\""},
    {-1234.5, "#,##0.00 \"€\";-#,##0.00 \"€\""},
    // Codes, telephone and company numbers: texts among the digits.
    {12, "000-000"},
    {123456, "00 00 00"},
    {612345678, "00 00 00 00 00"},
    {73282932000074, "000 000 000 00000"},
    // Durations counted in minutes or seconds, fixed denominators, exponents in steps of 3.
    {0.05, "[mm]:ss"},
    {0.0123, "[ss]"},
    {0.14, "# ?/100"},
    {123456, "##0.0E+0"},
};

// A result as LibreOffice writes it to delimited text with its "quote every
// text" and "not as shown" options: numbers unquoted to 15 digits, texts and
// errors quoted, an empty result an empty field.
struct Result
{
    enum Kind { Empty, Number, Text, Error } kind = Empty;
    double number = 0;
    QString text;
    QString raw;   // an unquoted field as written
};

std::vector<Result> readResults(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString all = QString::fromUtf8(file.readAll());
    static const QRegularExpression error(QStringLiteral("^(#[A-Z0-9/]+[!?]|#N/A|Err:\\d+)$"));
    std::vector<Result> results;
    for (qsizetype i = 0; i < all.size();) {
        Result r;
        if (all[i] == u'"') {
            for (++i; i < all.size(); ++i) {
                if (all[i] == u'"') {
                    if (i + 1 < all.size() && all[i + 1] == u'"') {
                        r.text += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                r.text += all[i];
            }
            r.kind = error.match(r.text).hasMatch() ? Result::Error : Result::Text;
        } else {
            const qsizetype end = all.indexOf(u'\n', i);
            const QString field = all.mid(i, (end < 0 ? all.size() : end) - i);
            i += field.size();
            bool isNumber = false;
            r.number = QString(field).replace(u',', u'.').trimmed().toDouble(&isNumber);
            r.raw = field;
            if (isNumber)
                r.kind = Result::Number;
            else if (!field.trimmed().isEmpty())
                r = {Result::Text, 0, field, field};
        }
        if (i < all.size() && all[i] == u'\r')
            ++i;
        if (i < all.size() && all[i] == u'\n')
            ++i;
        results.push_back(r);
    }
    return results;
}

// The thousands mark of French numbers is a blank, a no-break space or a
// narrow one depending on the system.
QString withPlainBlanks(QString text)
{
    return text.replace(QChar(0xa0), u' ').replace(QChar(0x202f), u' ');
}

// The engine's value and LibreOffice's, alike: numbers to 13 digits (the text
// holds 15), a boolean as 1 or 0 (the cells have no boolean format), an empty
// result as an empty text, the blanks of
// thousands alike. LibreOffice's "Err:502" (an argument out of the
// function's domain) is the #NUM! or #VALUE! of the Excel files.
bool alike(const Value &ours, const Result &theirs)
{
    switch (theirs.kind) {
    case Result::Number:
        if (ours.isBoolean())
            return theirs.number == (ours.boolean() ? 1 : 0);
        return ours.isNumber()
               && std::abs(ours.number() - theirs.number)
                      <= 1e-13 * std::max(std::abs(ours.number()), std::abs(theirs.number));
    case Result::Text:
        return ours.isText() && withPlainBlanks(ours.text()) == withPlainBlanks(theirs.text);
    case Result::Error:
        if (theirs.text == QLatin1String("Err:502"))
            return ours == Value(ErrorCode::Num) || ours == Value(ErrorCode::Value);
        if (theirs.text == QLatin1String("Err:504"))   // a wrong argument list
            return ours == Value(ErrorCode::Value);
        return ours.isError() && errorText(ours.error()) == theirs.text;
    case Result::Empty:
        return ours.isText() && ours.text().isEmpty();
    }
    return false;
}

QString shownResult(const Result &r)
{
    switch (r.kind) {
    case Result::Number:
        return QString::number(r.number, 'g', 15);
    case Result::Text:
        return u'"' + r.text + u'"';
    case Result::Error:
        return r.text;
    case Result::Empty:
        return QStringLiteral("<empty>");
    }
    return {};
}

// The names of the functions a formula calls.
QSet<QString> calledFunctions(const QString &formula)
{
    static const QRegularExpression call(QStringLiteral("(?<![A-Z0-9.!_])([A-Z][A-Z0-9.]*)\\("));
    QSet<QString> names;
    for (auto it = call.globalMatch(formula); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

constexpr int kCalc = 2;     // the sheet of the formulas, one per row of column A
constexpr int kFormats = 3;  // the sheet of the number formats
constexpr int kTexts = 4;    // the sheet of texts with blanks, tabs and line breaks

} // namespace

TEST(LibreOfficeComparison, EveryFunctionOfTheTableIsCompared)
{
    QSet<QString> called;
    for (const Case &c : kCases)
        called.unite(calledFunctions(QString::fromUtf8(c.formula)));
    for (const FunctionDef &def : allFunctions())
        EXPECT_TRUE(called.contains(QString::fromLatin1(def.name))) << def.name << " is in no case";
}

TEST(LibreOfficeComparison, ComputesEveryFormulaAlike)
{
    if (libreOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir folder;
    Workbook ours;
    ours.setSheetName(1, QStringLiteral("Data"));
    fillData(ours);
    ours.insertSheets(2, 1);
    ours.setSheetName(kCalc, QStringLiteral("Calc"));
    const int count = int(std::size(kCases));
    for (int row = 1; row <= count; ++row)
        ASSERT_EQ(ours.setFormula(kCalc, row, 1, QString::fromUtf8(kCases[row - 1].formula)), SheetError::None)
            << kCases[row - 1].formula;
    // A number format of 16 digits, so that LibreOffice's text holds every
    // number in full and gives results no format of their own (dates,
    // percents, booleans shown as words).
    CellFormat full;
    full.numberFormat = QStringLiteral("0.000000000000000E+00");
    ours.setFormat(kCalc, {1, 1, count, 1}, full);
    // The sheet of the formats: each value in column A with its code. The names
    // of months and days are the application locale's: French, as on the
    // users' desktops and in LibreOffice here.
    const QLocale formerLocale;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const auto restoreLocale = qScopeGuard([&formerLocale] { QLocale::setDefault(formerLocale); });
    ours.insertSheets(kFormats, 1);
    ours.setSheetName(kFormats, QStringLiteral("Formats"));
    const int formatCount = int(std::size(kFormatCases));
    for (int row = 1; row <= formatCount; ++row) {
        ours.setNumber(kFormats, row, 1, kFormatCases[row - 1].value);
        CellFormat format;
        format.numberFormat = QString::fromUtf8(kFormatCases[row - 1].code);
        ours.setFormat(kFormats, {row, 1, row, 1}, format);
    }
    ours.setColumnWidth(kFormats, 1, 1, 40);
    // On a sheet of their own, texts whose blanks, tabs and line breaks the files keep.
    const QString texts[] = {QStringLiteral("a  b"), QStringLiteral("  Fourniture  "), QStringLiteral("tab\ttab"),
                             QStringLiteral("x\ny"), QStringLiteral("x \n\n  y"), QStringLiteral(" ")};
    ours.insertSheets(kTexts, 1);
    ours.setSheetName(kTexts, QStringLiteral("Texts"));
    for (int row = 1; row <= int(std::size(texts)); ++row)
        ours.setText(kTexts, row, 1, texts[row - 1]);
    const QString written = folder.filePath(QStringLiteral("cases.xlsx"));
    ASSERT_EQ(ours.write(written, FileType::ExcelWorkbook), SheetError::None);

    // LibreOffice recomputes the workbook and writes its results as delimited
    // text (the sheet of the formulas), then saves it as .xlsx and as .ods
    // (read back below): one run for each. It works in the French locale of
    // the suite's users, whose decimal comma numbers joined into texts show.
    for (const char *target : {"csv:Text - txt - csv (StarCalc):59,34,76,1,,1036,true,true,true,false,false,-1",
                               "xlsx", "ods"})
        ASSERT_EQ(convertWithLibreOffice(folder.path(), written, QLatin1String(target), QStringLiteral("fr-FR")), "");
    const std::vector<Result> results = readResults(folder.filePath(QStringLiteral("out/cases-Calc.csv")));
    ASSERT_EQ(int(results.size()), count);

    int differences = 0;
    for (int row = 1; row <= count; ++row) {
        const Case &c = kCases[row - 1];
        const Value value = ours.value(kCalc, row, 1);
        const Result &theirs = results[std::size_t(row - 1)];
        if (c.instead) {
            EXPECT_EQ(shown(value), QString::fromUtf8(c.instead)) << c.formula;
            continue;
        }
        if (!alike(value, theirs)) {
            ++differences;
            ADD_FAILURE() << "=" << c.formula << ": the engine gives " << shown(value).toStdString()
                          << ", LibreOffice " << shownResult(theirs).toStdString();
        }
    }
    EXPECT_EQ(differences, 0);

    // The formats show the same texts (LibreOffice's as its cells show them).
    const std::vector<Result> shownTexts = readResults(folder.filePath(QStringLiteral("out/cases-Formats.csv")));
    ASSERT_EQ(int(shownTexts.size()), formatCount);
    for (int row = 1; row <= formatCount; ++row) {
        const FormatCase &c = kFormatCases[row - 1];
        const QString text = ours.text(kFormats, row, 1);
        const Result &theirs = shownTexts[std::size_t(row - 1)];
        const QString theirText = theirs.kind == Result::Number ? theirs.raw : theirs.text;
        if (c.instead)
            EXPECT_EQ(text, QString::fromUtf8(c.instead)) << c.value << " " << c.code;
        else
            EXPECT_EQ(withPlainBlanks(text), withPlainBlanks(theirText)) << c.value << " " << c.code;
    }

    // The formats LibreOffice saved in .ods show the same texts, read back,
    // and the texts beside them come back whole from both its files.
    for (const char *saved : {"out/cases.ods", "out/cases.xlsx"}) {
        SCOPED_TRACE(saved);
        Workbook reread;
        ASSERT_EQ(reread.read(folder.filePath(QLatin1String(saved))), SheetError::None);
        for (int row = 1; row <= formatCount && QByteArray(saved).endsWith(".ods"); ++row)
            EXPECT_EQ(reread.text(kFormats, row, 1), ours.text(kFormats, row, 1))
                << kFormatCases[row - 1].value << " " << kFormatCases[row - 1].code << " read back as "
                << reread.format(kFormats, row, 1).numberFormat.toStdString();
        for (int row = 1; row <= int(std::size(texts)); ++row)
            EXPECT_EQ(shown(reread.value(kTexts, row, 1)), shown(Value(texts[row - 1])));
    }

    // The formulas as LibreOffice saved them compute the same in the engine
    // (RAND() and its kin give the same on every run here), as do those the
    // engine saved itself, in .xlsx and in its own format.
    ASSERT_EQ(ours.write(folder.filePath(QStringLiteral("cases.vts")), FileType::Workbook), SheetError::None);
    for (const char *saved : {"out/cases.xlsx", "out/cases.ods", "cases.xlsx", "cases.vts"}) {
        SCOPED_TRACE(saved);
        const QString path = folder.filePath(QLatin1String(saved));
        Workbook reread;
        ASSERT_EQ(reread.read(path), SheetError::None);
        for (int row = 1; row <= count; ++row) {
            const Case &c = kCases[row - 1];
            if (c.changedBySaving && QByteArray(saved).startsWith("out/"))
                continue;
            const Value want = ours.value(kCalc, row, 1);
            const Value got = reread.value(kCalc, row, 1);
            EXPECT_TRUE(reread.hasFormula(kCalc, row, 1)) << "=" << c.formula << " read back as a value";
            const bool same = want.isNumber() && got.isNumber()
                                  ? std::abs(want.number() - got.number())
                                        <= 1e-13 * std::max(std::abs(want.number()), std::abs(got.number()))
                                  : want == got;
            EXPECT_TRUE(same) << "=" << c.formula << " read back as ="
                              << reread.formula(kCalc, row, 1).toStdString() << " gives "
                              << shown(got).toStdString() << ", written " << shown(want).toStdString();
        }
    }
}
