// The logical and information functions, as tables of cases.

#include "functions_test_context.h"

using namespace kz::sheet;
using namespace kz::sheet::testing;

namespace {

// A1 = 1, A2 = 0, A3 = "x", A4 = TRUE, A5 = #N/A, A6 = #DIV/0!, A7 blank, A8 = "".
FakeSheets logicalSheet()
{
    FakeSheets sheet;
    sheet.setColumn("A1", {Value(1), Value(0), text("x"), boolean(true), Value(ErrorCode::NA),
                           Value(ErrorCode::Div0), Value(), text("")});
    sheet.setColumn("B1", {boolean(true), boolean(true), text("y")});
    sheet.set("C1", text("only text"));
    return sheet;
}

} // namespace

TEST(FunctionLogical, Cases)
{
    FakeSheets sheet = logicalSheet();
    const FunctionCase cases[] = {
        {"IF", {b(true), n(1), n(2)}, 1},
        {"IF", {b(false), n(1), n(2)}, 2},
        {"IF", {n(0), n(1)}, boolean(false)},
        {"IF", {s("TRUE"), s("yes"), s("no")}, text("yes")},
        {"IF", {s("maybe"), n(1), n(2)}, ErrorCode::Value},
        {"IF", {e(ErrorCode::NA), n(1), n(2)}, ErrorCode::NA},
        // The branch not taken does not matter, even an error.
        {"IF", {b(true), n(1), e(ErrorCode::Div0)}, 1},
        {"IF", {b(true), omitted(), n(2)}, 0},
        {"IF", {r("A1"), r("A7"), n(2)}, 0},
        {"IFERROR", {r("A5"), s("none")}, text("none")},
        {"IFERROR", {r("A1"), s("none")}, 1},
        {"AND", {b(true), n(1)}, boolean(true)},
        {"AND", {b(true), n(0)}, boolean(false)},
        {"AND", {r("B1:B3")}, boolean(true)},
        {"AND", {r("A1:A4")}, boolean(false)},
        {"AND", {r("C1")}, ErrorCode::Value},
        {"AND", {r("A1:A6")}, ErrorCode::NA},
        {"AND", {s("x")}, ErrorCode::Value},
        {"OR", {b(false), n(0)}, boolean(false)},
        {"OR", {r("A2"), r("B1")}, boolean(true)},
        {"OR", {omitted(), b(false)}, boolean(false)},
        {"NOT", {b(true)}, boolean(false)},
        {"NOT", {n(0)}, boolean(true)},
        {"NOT", {s("x")}, ErrorCode::Value},
        {"TRUE", {}, boolean(true)},
        {"FALSE", {}, boolean(false)},
    };
    expectCases(sheet, cases);
}

TEST(FunctionInformation, Cases)
{
    FakeSheets sheet = logicalSheet();
    const FunctionCase cases[] = {
        {"ISBLANK", {r("A7")}, boolean(true)},
        {"ISBLANK", {r("A8")}, boolean(false)},
        {"ISBLANK", {omitted()}, boolean(false)},
        {"ISERROR", {r("A5")}, boolean(true)},
        {"ISERROR", {r("A1")}, boolean(false)},
        {"ISERR", {r("A5")}, boolean(false)},
        {"ISERR", {r("A6")}, boolean(true)},
        {"ISNA", {r("A5")}, boolean(true)},
        {"ISNA", {r("A6")}, boolean(false)},
        {"ISNUMBER", {r("A1")}, boolean(true)},
        {"ISNUMBER", {s("1")}, boolean(false)},
        {"ISTEXT", {r("A3")}, boolean(true)},
        {"ISTEXT", {r("A7")}, boolean(false)},
        {"ISNONTEXT", {r("A7")}, boolean(true)},
        {"ISNONTEXT", {r("A3")}, boolean(false)},
        {"ISLOGICAL", {r("A4")}, boolean(true)},
        {"ISLOGICAL", {n(1)}, boolean(false)},
        {"ISREF", {r("A1:B2")}, boolean(true)},
        {"ISREF", {n(1)}, boolean(false)},
        {"ISEVEN", {n(-2.5)}, boolean(true)},
        {"ISEVEN", {n(3)}, boolean(false)},
        {"ISODD", {n(3)}, boolean(true)},
        {"ISODD", {r("A7")}, boolean(false)},
        {"ISODD", {s("x")}, ErrorCode::Value},
        {"ERROR.TYPE", {r("A5")}, 7},
        {"ERROR.TYPE", {r("A6")}, 2},
        {"ERROR.TYPE", {n(1)}, ErrorCode::NA},
        {"TYPE", {n(1)}, 1},
        {"TYPE", {r("A7")}, 1},
        {"TYPE", {r("A3")}, 2},
        {"TYPE", {r("A4")}, 4},
        {"TYPE", {r("A5")}, 16},
        {"TYPE", {r("A1:A3")}, 64},
        {"TYPE", {Argument(std::make_shared<const ValueArray>(ValueArray{1, 2, {Value(1), Value(2)}}))}, 64},
        {"N", {r("A4")}, 1},
        {"N", {r("A3")}, 0},
        {"N", {n(7)}, 7},
        {"N", {r("A6")}, ErrorCode::Div0},
        {"T", {r("A3")}, text("x")},
        {"T", {n(7)}, text("")},
        {"NA", {}, ErrorCode::NA},
    };
    expectCases(sheet, cases);
}
