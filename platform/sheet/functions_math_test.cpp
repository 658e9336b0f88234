// The mathematical functions, as tables of cases run on a fake workbook.

#include "functions_test_context.h"

#include <numbers>

using namespace kz::sheet;
using namespace kz::sheet::testing;

namespace {

// A1:A4 = 1, 2, "3" (text), TRUE; B1 = #DIV/0!; C1:C3 = 2, 3, 4; D1:D3 = 5, "x", 7.
FakeSheets mathSheet()
{
    FakeSheets sheet;
    sheet.setColumn("A1", {Value(1), Value(2), text("3"), boolean(true)});
    sheet.set("B1", ErrorCode::Div0);
    sheet.setColumn("C1", {Value(2), Value(3), Value(4)});
    sheet.setColumn("D1", {Value(5), text("x"), Value(7)});
    return sheet;
}

} // namespace

// The figures users check by hand: the decimal value is rounded, half away from
// zero, and the result is the double nearest the rounded decimal.
TEST(FunctionRound, RoundsTheDecimalValueAsSpreadsheetsShowIt)
{
    const struct
    {
        double value;
        int places;
        double rounded, up, down;
    } cases[] = {
        {201929.6125 * 1.2, 2, 242315.54, 242315.54, 242315.53},
        {100.0 / 3, 2, 33.33, 33.34, 33.33},
        {2.675, 2, 2.68, 2.68, 2.67},
        {1.005, 2, 1.01, 1.01, 1.0},
        {-2.5, 0, -3, -3, -2},
        {0.1 + 0.2, 1, 0.3, 0.3, 0.3},
        {1234.5678, -2, 1200, 1300, 1200},
        {5, -1, 10, 10, 0},
        {0.001, 1, 0, 0.1, 0},
        {-0.001, 2, 0, -0.01, 0},
        {1e-20, 2, 0, 0.01, 0},
        {123456789.123456, 10, 123456789.123456, 123456789.123456, 123456789.123456},
        {123456789012345.6, 0, 123456789012346, 123456789012346, 123456789012345},
        {-98765432109876.5, 0, -98765432109877, -98765432109877, -98765432109876},
        {1e300, 2, 1e300, 1e300, 1e300},
    };
    FakeSheets sheet;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(callFunction(sheet, "ROUND", {n(c.value), n(c.places)}), Value(c.rounded));
        EXPECT_EQ(callFunction(sheet, "ROUNDUP", {n(c.value), n(c.places)}), Value(c.up));
        EXPECT_EQ(callFunction(sheet, "ROUNDDOWN", {n(c.value), n(c.places)}), Value(c.down));
    }
}

TEST(FunctionMath, Aggregates)
{
    FakeSheets sheet = mathSheet();
    const FunctionCase cases[] = {
        // Ranges give their numbers only; direct arguments are coerced.
        {"SUM", {r("A1:A4")}, 3},
        {"SUM", {r("A1:A4"), s("3"), b(true)}, 7},
        {"SUM", {n(1), omitted()}, 1},
        {"SUM", {r("A1:A4"), s("x")}, ErrorCode::Value},
        {"SUM", {r("A1:B1")}, ErrorCode::Div0},
        {"SUM", {r("E1:E65536")}, 0},
        {"SUM", {s(" 1234.5 "), s("50%")}, 1235},
        {"PRODUCT", {r("C1:C3")}, 24},
        {"PRODUCT", {r("E1:E3")}, 0},
        {"PRODUCT", {r("C1:C3"), n(0.5)}, 12},
        {"SUMSQ", {r("C1:C3")}, 29},
        {"SUMPRODUCT", {r("C1:C3"), r("D1:D3")}, 38},
        {"SUMPRODUCT", {r("C1:C3")}, 9},
        {"SUMPRODUCT", {r("C1:C3"), r("D1:D2")}, ErrorCode::Value},
        {"SUMPRODUCT", {r("C1:C3"), r("B1:B3")}, ErrorCode::Div0},
        {"SUMPRODUCT", {n(3), n(4)}, 12},
        {"SUMPRODUCT", {r("C2"), n(4)}, 12},
    };
    expectCases(sheet, cases);
}

TEST(FunctionMath, RoundingAndIntegers)
{
    FakeSheets sheet = mathSheet();
    const FunctionCase cases[] = {
        {"ROUND", {s("2.675"), n(2)}, 2.68},
        {"ROUND", {n(2.5), omitted()}, 3},
        {"ROUND", {e(ErrorCode::NA), n(2)}, ErrorCode::NA},
        {"ROUND", {s("abc"), n(2)}, ErrorCode::Value},
        {"ROUND", {r("C1"), r("C1")}, 2},
        {"TRUNC", {n(-8.9)}, -8},
        {"TRUNC", {n(3.14159), n(2)}, 3.14},
        {"INT", {n(-8.9)}, -9},
        {"INT", {n(8.9)}, 8},
        {"MOD", {n(10), n(3)}, 1},
        {"MOD", {n(-1), n(3)}, 2},
        {"MOD", {n(1), n(-3)}, -2},
        {"MOD", {n(3.3), n(1.1)}, 0},
        {"MOD", {n(1), n(0)}, ErrorCode::Div0},
        {"QUOTIENT", {n(-7), n(2)}, -3},
        {"QUOTIENT", {n(7), n(0)}, ErrorCode::Div0},
        {"CEILING", {n(2.5), n(1)}, 3},
        {"CEILING", {n(0.3), n(0.1)}, 0.3},
        {"CEILING", {n(-2.5), n(2)}, -2},
        {"CEILING", {n(-2.5), n(-2)}, -4},
        {"CEILING", {n(2.5), n(-2)}, ErrorCode::Num},
        {"CEILING", {n(2.5), n(0)}, 0},
        {"FLOOR", {n(2.5), n(1)}, 2},
        {"FLOOR", {n(-2.5), n(2)}, -4},
        {"FLOOR", {n(-2.5), n(-2)}, -2},
        {"FLOOR", {n(2.5), n(-2)}, ErrorCode::Num},
        {"FLOOR", {n(2.5), n(0)}, ErrorCode::Div0},
        {"MROUND", {n(10), n(3)}, 9},
        {"MROUND", {n(-10), n(-3)}, -9},
        {"MROUND", {n(5), n(-2)}, ErrorCode::Num},
        {"EVEN", {n(1.5)}, 2},
        {"EVEN", {n(3)}, 4},
        {"EVEN", {n(-1)}, -2},
        {"EVEN", {n(0)}, 0},
        {"ODD", {n(1.5)}, 3},
        {"ODD", {n(2)}, 3},
        {"ODD", {n(-1)}, -1},
        {"ODD", {n(0)}, 1},
        {"SIGN", {n(-4)}, -1},
        {"SIGN", {n(0)}, 0},
        {"ABS", {n(-4)}, 4},
        {"ABS", {s("-4")}, 4},
        {"FACT", {n(5)}, 120},
        {"FACT", {n(5.9)}, 120},
        {"FACT", {n(0)}, 1},
        {"FACT", {n(-1)}, ErrorCode::Num},
        {"FACT", {n(171)}, ErrorCode::Num},
        {"GCD", {n(24), n(36)}, 12},
        {"GCD", {n(24), n(-36)}, ErrorCode::Num},
        {"ROUND", {n(2.5), n(1e300)}, 2.5},
        {"LCM", {n(4), n(6), n(10)}, 60},
    };
    expectCases(sheet, cases);
}

TEST(FunctionMath, PowersLogarithmsAndAngles)
{
    FakeSheets sheet;
    const double pi = std::numbers::pi;
    const FunctionCase cases[] = {
        {"PI", {}, pi},
        {"SQRT", {n(16)}, 4},
        {"SQRT", {n(-1)}, ErrorCode::Num},
        {"POWER", {n(2), n(10)}, 1024},
        {"POWER", {n(4), n(0.5)}, 2},
        {"POWER", {n(0), n(0)}, ErrorCode::Num},
        {"POWER", {n(0), n(-1)}, ErrorCode::Div0},
        {"POWER", {n(-8), n(1.0 / 3)}, ErrorCode::Num},
        {"EXP", {n(1)}, std::numbers::e},
        {"EXP", {n(1000)}, ErrorCode::Num},
        {"LN", {n(std::numbers::e)}, 1},
        {"LN", {n(0)}, ErrorCode::Num},
        {"LOG", {n(1000)}, 3},
        {"LOG", {n(8), n(2)}, 3},
        {"LOG", {n(8), n(1)}, ErrorCode::Div0},
        {"LOG", {n(-8), n(2)}, ErrorCode::Num},
        {"LOG10", {n(0.01)}, -2},
        {"LOG10", {n(0)}, ErrorCode::Num},
        {"SIN", {n(pi / 2)}, 1},
        {"COS", {n(0)}, 1},
        {"TAN", {n(pi / 4)}, 1},
        {"ASIN", {n(1)}, pi / 2},
        {"ASIN", {n(2)}, ErrorCode::Num},
        {"ACOS", {n(-1)}, pi},
        {"ACOS", {n(-1.5)}, ErrorCode::Num},
        {"ATAN", {n(1)}, pi / 4},
        {"ATAN2", {n(-1), n(0)}, pi},
        {"ATAN2", {n(0), n(1)}, pi / 2},
        {"ATAN2", {n(0), n(0)}, ErrorCode::Div0},
        {"DEGREES", {n(pi)}, 180},
        {"RADIANS", {n(90)}, pi / 2},
    };
    expectCases(sheet, cases);
}

TEST(FunctionMath, RandomNumbersStayInTheirRange)
{
    FakeSheets sheet;
    for (int i = 0; i < 200; ++i) {
        const Value rand = callFunction(sheet, "RAND", {});
        ASSERT_TRUE(rand.isNumber());
        EXPECT_GE(rand.number(), 0);
        EXPECT_LT(rand.number(), 1);
        const Value between = callFunction(sheet, "RANDBETWEEN", {n(-2), n(2)});
        ASSERT_TRUE(between.isNumber());
        EXPECT_EQ(between.number(), std::trunc(between.number()));
        EXPECT_GE(between.number(), -2);
        EXPECT_LE(between.number(), 2);
    }
    EXPECT_EQ(callFunction(sheet, "RANDBETWEEN", {n(3), n(2)}), Value(ErrorCode::Num));
    EXPECT_TRUE(findFunction(QStringLiteral("RAND"))->isVolatile);
}
