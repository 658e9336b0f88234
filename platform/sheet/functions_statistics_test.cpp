// The statistical functions and the conditional aggregates, as tables of cases.

#include "functions_test_context.h"

#include <cmath>

using namespace kz::sheet;
using namespace kz::sheet::testing;

namespace {

// A1:A8 = 10, 20, "30" (text), TRUE, blank, 5, "", 15
// B1:B8 = "pose", "Pose", "fourniture", "pose", "pot", blank, "p?se", "x"
// C1:C8 = 1 .. 8;  D1 = #N/A
FakeSheets statisticsSheet()
{
    FakeSheets sheet;
    sheet.setColumn("A1", {Value(10), Value(20), text("30"), boolean(true), Value(), Value(5), text(""), Value(15)});
    sheet.setColumn("B1", {text("pose"), text("Pose"), text("fourniture"), text("pose"), text("pot"), Value(),
                           text("p?se"), text("x")});
    sheet.setColumn("C1", {Value(1), Value(2), Value(3), Value(4), Value(5), Value(6), Value(7), Value(8)});
    sheet.set("D1", ErrorCode::NA);
    return sheet;
}

} // namespace

TEST(FunctionStatistics, Aggregates)
{
    FakeSheets sheet = statisticsSheet();
    const FunctionCase cases[] = {
        {"COUNT", {r("A1:A8")}, 4},
        {"COUNT", {r("A1:A8"), s("3"), s("x"), b(true), e(ErrorCode::NA)}, 6},
        {"COUNT", {r("A1:D1")}, 2},
        {"COUNTA", {r("A1:A8")}, 7},
        {"COUNTA", {n(1), s("")}, 2},
        {"COUNTBLANK", {r("A1:A8")}, 2},
        {"COUNTBLANK", {r("E1:E65536")}, 65536},
        {"AVERAGE", {r("A1:A8")}, 12.5},
        {"AVERAGE", {n(1), omitted()}, 0.5},
        {"AVERAGE", {r("E1:E10")}, ErrorCode::Div0},
        {"AVERAGE", {r("C1:D1")}, ErrorCode::NA},
        {"MAX", {r("A1:A8")}, 20},
        {"MAX", {r("A1:A8"), s("30")}, 30},
        {"MAX", {r("E1:E10")}, 0},
        {"MIN", {r("A1:A8")}, 5},
        {"MIN", {r("A1:A8"), n(-1)}, -1},
        {"MIN", {r("A1:A8"), s("x")}, ErrorCode::Value},
        {"MEDIAN", {r("C1:C8")}, 4.5},
        // The A forms count the texts of ranges as 0 and their booleans as 1.
        {"AVERAGEA", {r("A1:A8")}, 51.0 / 7},
        {"MAXA", {r("B1:B3")}, 0},
        {"MINA", {r("A1:A8")}, 0},
        {"MINA", {r("A1:A2"), r("A4")}, 1},
        {"MAXA", {r("A1:A8"), s("x")}, ErrorCode::Value},
        {"AVERAGEA", {r("C1:D1")}, ErrorCode::NA},
        {"MEDIAN", {n(3), n(1), n(2)}, 2},
        {"MEDIAN", {r("E1:E3")}, ErrorCode::Num},
        {"VAR", {r("C1:C8")}, 6},
        {"VARP", {r("C1:C8")}, 5.25},
        {"STDEV", {r("C1:C8")}, std::sqrt(6.0)},
        {"STDEVP", {r("C1:C8")}, std::sqrt(5.25)},
        {"STDEV", {n(1)}, ErrorCode::Div0},
        {"LARGE", {r("C1:C8"), n(2)}, 7},
        {"LARGE", {r("A1:A8"), n(1)}, 20},
        {"LARGE", {r("C1:C8"), n(9)}, ErrorCode::Num},
        {"SMALL", {r("C1:C8"), n(3)}, 3},
        {"SMALL", {r("C1:C8"), n(0)}, ErrorCode::Num},
        {"RANK", {n(20), r("A1:A8")}, 1},
        {"RANK", {n(5), r("A1:A8")}, 4},
        {"RANK", {n(5), r("A1:A8"), n(1)}, 1},
        {"RANK", {n(7), r("A1:A8")}, ErrorCode::NA},
        {"PERCENTILE", {r("C1:C8"), n(0.5)}, 4.5},
        {"PERCENTILE", {r("C1:C8"), n(0.3)}, 3.1},
        {"PERCENTILE", {r("C1:C8"), n(1)}, 8},
        {"PERCENTILE", {r("C1:C8"), n(1.5)}, ErrorCode::Num},
        {"PERCENTILE", {r("E1:E8"), n(0.5)}, ErrorCode::Num},
        {"QUARTILE", {r("C1:C8"), n(1)}, 2.75},
        {"QUARTILE", {r("C1:C8"), n(0)}, 1},
        {"QUARTILE", {r("C1:C8"), n(5)}, ErrorCode::Num},
        {"MODE", {n(3), n(1), n(3), n(1), n(2)}, 3},
        {"MODE", {n(1), n(2), n(2), n(1)}, 1},
        {"MODE", {r("C1:C8")}, ErrorCode::NA},
    };
    expectCases(sheet, cases);
}

TEST(FunctionStatistics, ConditionalAggregates)
{
    FakeSheets sheet = statisticsSheet();
    sheet.set("F1", text(">=10"));
    const FunctionCase cases[] = {
        // Comparisons with numbers: a number typed as text counts for "=".
        {"COUNTIF", {r("A1:A8"), s(">=10")}, 3},
        {"COUNTIF", {r("A1:A8"), r("F1")}, 3},
        {"COUNTIF", {r("A1:A8"), n(30)}, 1},
        {"COUNTIF", {r("A1:A8"), s("<15")}, 2},
        {"COUNTIF", {r("A1:A8"), s("<>10")}, 7},
        // Texts: without regard to case, wildcards, "~" for a literal "?".
        {"COUNTIF", {r("B1:B8"), s("pose")}, 3},
        {"COUNTIF", {r("B1:B8"), s("po*")}, 4},
        {"COUNTIF", {r("B1:B8"), s("p?se")}, 4},
        {"COUNTIF", {r("B1:B8"), s("p~?se")}, 1},
        {"COUNTIF", {r("B1:B8"), s("<>pose")}, 5},
        {"COUNTIF", {r("B1:B8"), s(">p")}, 6},
        // Blank cells: "" counts them with the empty texts, "=" only them,
        // "<>" everything else.
        {"COUNTIF", {r("A1:A8"), s("")}, 2},
        {"COUNTIF", {r("A1:A8"), s("=")}, 1},
        {"COUNTIF", {r("A1:A8"), s("<>")}, 7},
        {"COUNTIF", {r("A1:A65536"), s("")}, 65530},
        {"COUNTIF", {r("A1:A8"), b(true)}, 1},
        {"COUNTIF", {r("C1:D1"), s("#N/A")}, 1},
        {"COUNTIF", {n(1), s("1")}, ErrorCode::Value},
        {"SUMIF", {r("B1:B8"), s("pose"), r("C1:C8")}, 7},
        {"SUMIF", {r("B1:B8"), s("pose"), r("C1")}, 7},
        {"SUMIF", {r("C1:C8"), s(">4")}, 26},
        {"SUMIF", {r("B1:B8"), s("<>pose"), r("C1:C8")}, 29},
        {"SUMIF", {r("B1:B8"), s(""), r("C1:C8")}, 6},
        {"SUMIF", {r("B1:B8"), s("pose"), r("D1:D8")}, ErrorCode::NA},
        {"SUMIF", {r("B1:B8"), s("x"), r("D1:D8")}, 0},
        {"AVERAGEIF", {r("B1:B8"), s("pose"), r("C1:C8")}, 7.0 / 3},
        {"AVERAGEIF", {r("C1:C8"), s(">6")}, 7.5},
        {"AVERAGEIF", {r("B1:B8"), s("none"), r("C1:C8")}, ErrorCode::Div0},
        {"COUNTIFS", {r("B1:B8"), s("pose"), r("C1:C8"), s(">1")}, 2},
        {"COUNTIFS", {r("B1:B8"), s("<>pose"), r("A1:A8"), s("")}, 2},
        {"COUNTIFS", {r("B1:B8"), s("pose"), r("C1:C7"), s(">1")}, ErrorCode::Value},
        {"SUMIFS", {r("C1:C8"), r("B1:B8"), s("po*"), r("C1:C8"), s("<5")}, 7},
        {"SUMIFS", {r("C1:C8"), r("B1:B8"), s("po*"), r("C1:C8")}, ErrorCode::Value},
        {"AVERAGEIFS", {r("C1:C8"), r("B1:B8"), s("po*"), r("C1:C8"), s("<5")}, 7.0 / 3},
        // A reference to deleted cells arrives as #REF!, which the result keeps.
        {"COUNTIF", {e(ErrorCode::Ref), n(1)}, ErrorCode::Ref},
        {"SUMIF", {r("C1:C8"), n(1), e(ErrorCode::Ref)}, ErrorCode::Ref},
        {"SUMIFS", {e(ErrorCode::Ref), r("B1:B8"), s("x")}, ErrorCode::Ref},
        {"COUNTIFS", {r("B1:B8"), s("x"), e(ErrorCode::Ref), s("y")}, ErrorCode::Ref},
        {"COUNTBLANK", {e(ErrorCode::Ref)}, ErrorCode::Ref},
        {"RANK", {n(1), e(ErrorCode::Ref)}, ErrorCode::Ref},
        {"SUBTOTAL", {n(9), e(ErrorCode::Ref)}, ErrorCode::Ref},
    };
    expectCases(sheet, cases);
}

// SUBTOTAL leaves out the cells of other SUBTOTALs, so that a grand total over
// blocks with their subtotals counts each amount once; codes above 100 also
// leave out hidden rows.
TEST(FunctionStatistics, SubtotalLeavesOutOtherSubtotals)
{
    FakeSheets sheet;
    sheet.setColumn("A1", {Value(10), Value(20), Value(30), Value(60), Value(5), text("x"), Value(5)});
    sheet.markSubtotal("A4");
    sheet.markSubtotal("A7");
    sheet.hideRow(2);
    const FunctionCase cases[] = {
        {"SUBTOTAL", {n(9), r("A1:A7")}, 65},
        {"SUBTOTAL", {n(109), r("A1:A7")}, 45},
        {"SUBTOTAL", {n(1), r("A1:A7")}, 16.25},
        {"SUBTOTAL", {n(2), r("A1:A7")}, 4},
        {"SUBTOTAL", {n(3), r("A1:A7")}, 5},
        {"SUBTOTAL", {n(4), r("A1:A7")}, 30},
        {"SUBTOTAL", {n(105), r("A1:A7")}, 5},
        {"SUBTOTAL", {n(6), r("A1:A3")}, 6000},
        {"SUBTOTAL", {n(10), r("A1:A3")}, 100},
        {"SUBTOTAL", {n(8), r("A1:A3")}, std::sqrt(200.0 / 3)},
        {"SUBTOTAL", {n(9), r("B1:B9")}, 0},
        {"SUBTOTAL", {n(12), r("A1:A7")}, ErrorCode::Value},
        {"SUBTOTAL", {n(9), n(4)}, ErrorCode::Value},
    };
    expectCases(sheet, cases);
}
