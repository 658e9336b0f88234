// Mathematical and trigonometric worksheet functions. Results that only differ
// from a round decimal by floating-point noise (CEILING(0.3,0.1)) are brought
// back to 15 significant digits, as a spreadsheet shows and compares them.
//
// INT, MOD, QUOTIENT, FLOOR and CEILING cut a number (or a quotient) to a whole
// number. They never round the quotient to 15 digits first, which would move
// MOD(1234567890123456,10) to -4; a value within kSnapUnits units in the last
// place of a whole number is taken as that whole number (4.35*100 is
// 434.99999999999994, INT gives 435 as TRUNC does), and a remainder within as
// many units of the dividend is 0 (MOD(4.35*100,5) gives 0).

#include "functions_math.h"

#include "functions_support.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace kz::sheet {

namespace {

constexpr double kSnapUnits = 2;

// Units in the last place of `x`.
double unitInLastPlace(double x)
{
    const double magnitude = std::fabs(x);
    return std::nextafter(magnitude, HUGE_VAL) - magnitude;
}

// The whole number `x` is a floating-point rounding away from, else `x`.
double snapToWhole(double x)
{
    const double whole = std::nearbyint(x);
    return std::fabs(x - whole) <= kSnapUnits * unitInLastPlace(x) ? whole : x;
}

double wholeBelow(double x) { return std::floor(snapToWhole(x)); }
double wholeAbove(double x) { return std::ceil(snapToWhole(x)); }
double wholeTowardZero(double x) { return std::trunc(snapToWhole(x)); }

// A function of one number: the argument coerced, its error passed on.
template <typename F>
Value unary(FunctionContext &context, std::span<const Argument> arguments, F compute)
{
    const Coerced<double> x = numberArgument(context, arguments, 0);
    if (!x.ok())
        return x.error();
    return compute(*x);
}

// A function of two numbers, the second one `fallback` when left out.
template <typename F>
Value binary(FunctionContext &context, std::span<const Argument> arguments, double fallback, F compute)
{
    const Coerced<double> x = numberArgument(context, arguments, 0);
    if (!x.ok())
        return x.error();
    const Coerced<double> y = numberArgument(context, arguments, 1, fallback);
    if (!y.ok())
        return y.error();
    return compute(*x, *y);
}

Value roundWith(FunctionContext &context, std::span<const Argument> arguments, Rounding mode)
{
    return binary(context, arguments, 0, [mode](double x, double places) -> Value {
        return numberResult(roundDecimal(x, int(std::clamp(std::trunc(places), -400.0, 400.0)), mode));
    });
}

// The number away from zero to the next multiple of `step` from `offset`
// (EVEN: step 2 from 0; ODD: step 2 from 1).
double awayToStep(double x, double offset)
{
    const double magnitude = std::ceil(roundToSignificant((std::fabs(x) - offset) / 2)) * 2 + offset;
    const double result = std::max(magnitude, offset == 0 ? 0.0 : 1.0);
    return x < 0 ? -result : result;
}

// GCD and LCM: every argument a non-negative whole number.
Value foldWholeNumbers(FunctionContext &context, std::span<const Argument> arguments,
                       double (*combine)(double, double))
{
    const Coerced<std::vector<double>> numbers = collectNumbers(context, arguments);
    if (!numbers.ok())
        return numbers.error();
    std::optional<double> result;
    for (double n : *numbers) {
        n = std::trunc(n);
        if (!(n >= 0 && n < 9007199254740992.0))
            return ErrorCode::Num;
        result = result ? combine(*result, n) : n;
    }
    return numberResult(result.value_or(0));
}

double gcdOf(double a, double b) { return double(std::gcd(qint64(a), qint64(b))); }
double lcmOf(double a, double b) { return (a == 0 || b == 0) ? 0 : a / gcdOf(a, b) * b; }

// SUMPRODUCT's arguments: ranges and arrays of one size, or scalars standing for one cell.
bool sameShape(std::span<const Argument> arguments)
{
    const auto shape = shapeOf(arguments.front());
    return std::all_of(arguments.begin(), arguments.end(), [&](const Argument &a) { return shapeOf(a) == shape; });
}

// The first error in any of the arguments, which SUMPRODUCT returns.
std::optional<ErrorCode> firstError(const FunctionContext &context, std::span<const Argument> arguments)
{
    std::optional<ErrorCode> error;
    for (const Argument &argument : arguments) {
        const bool many = forEachValueIn(context, argument, [&](const Value &value) {
            if (value.isError() && !error)
                error = value.error();
        });
        if (!many && argument.value().isError())
            return argument.value().error();
        if (error)
            return error;
    }
    return std::nullopt;
}

// A factor of SUMPRODUCT: numbers count, booleans as 1 and 0
// (SUMPRODUCT(A1:A9=9, B1:B9) sums B where A is 9), texts are 0.
double productFactor(const Value &value)
{
    if (value.isBoolean())
        return value.boolean() ? 1 : 0;
    return value.isNumber() ? value.number() : 0;
}

} // namespace

Value fnAbs(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return std::fabs(x); });
}

Value fnAcos(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return std::fabs(x) > 1 ? Value(ErrorCode::Num) : std::acos(x); });
}

Value fnAsin(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return std::fabs(x) > 1 ? Value(ErrorCode::Num) : std::asin(x); });
}

Value fnAtan(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return std::atan(x); });
}

// ATAN2(x, y): the spreadsheet puts x first.
Value fnAtan2(FunctionContext &c, std::span<const Argument> a)
{
    return binary(c, a, 0, [](double x, double y) -> Value {
        return (x == 0 && y == 0) ? Value(ErrorCode::Div0) : Value(std::atan2(y, x));
    });
}

// CEILING(x, step): up to a multiple of step; a negative x with a positive step
// goes toward zero, with a negative step away from zero.
Value fnCeiling(FunctionContext &c, std::span<const Argument> a)
{
    return binary(c, a, 1, [](double x, double step) -> Value {
        if (step == 0 || x == 0)
            return 0.0;
        if (x > 0 && step < 0)
            return ErrorCode::Num;
        return numberResult(roundToSignificant(wholeAbove(x / step) * step));
    });
}

Value fnCos(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return std::cos(x); });
}

Value fnDegrees(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return x * 180 / std::numbers::pi; });
}

Value fnEven(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return numberResult(awayToStep(x, 0)); });
}

Value fnExp(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return numberResult(std::exp(x)); });
}

Value fnFact(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value {
        x = std::trunc(x);
        if (x < 0 || x > 170)
            return ErrorCode::Num;
        double product = 1;
        for (int i = 2; i <= int(x); ++i)
            product *= i;
        return product;
    });
}

// FLOOR(x, step): down to a multiple of step, the mirror of CEILING.
Value fnFloor(FunctionContext &c, std::span<const Argument> a)
{
    return binary(c, a, 1, [](double x, double step) -> Value {
        if (x == 0)
            return 0.0;
        if (step == 0)
            return ErrorCode::Div0;
        if (x > 0 && step < 0)
            return ErrorCode::Num;
        return numberResult(roundToSignificant(wholeBelow(x / step) * step));
    });
}

Value fnGcd(FunctionContext &c, std::span<const Argument> a) { return foldWholeNumbers(c, a, gcdOf); }

Value fnInt(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return numberResult(wholeBelow(x)); });
}

Value fnLcm(FunctionContext &c, std::span<const Argument> a) { return foldWholeNumbers(c, a, lcmOf); }

Value fnLn(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return x <= 0 ? Value(ErrorCode::Num) : Value(std::log(x)); });
}

Value fnLog(FunctionContext &c, std::span<const Argument> a)
{
    return binary(c, a, 10, [](double x, double base) -> Value {
        if (x <= 0 || base <= 0)
            return ErrorCode::Num;
        if (base == 1)
            return ErrorCode::Div0;
        return roundToSignificant(std::log(x) / std::log(base));
    });
}

Value fnLog10(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return x <= 0 ? Value(ErrorCode::Num) : Value(std::log10(x)); });
}

// MOD takes the sign of the divisor: MOD(-1, 3) is 2.
Value fnMod(FunctionContext &c, std::span<const Argument> a)
{
    return binary(c, a, 0, [](double n, double d) -> Value {
        if (d == 0)
            return ErrorCode::Div0;
        // The product of the divisor and a whole quotient is exact within one
        // rounding, which fma leaves out: the remainder is exact.
        double remainder = std::fma(-d, wholeBelow(n / d), n);
        if (std::fabs(remainder) <= kSnapUnits * unitInLastPlace(n)
            || std::fabs(d - remainder) <= kSnapUnits * unitInLastPlace(n))
            remainder = 0;
        else if (remainder != 0 && (remainder < 0) != (d < 0))
            remainder += d;
        return numberResult(remainder);
    });
}

Value fnMround(FunctionContext &c, std::span<const Argument> a)
{
    return binary(c, a, 0, [](double x, double multiple) -> Value {
        if (multiple == 0 || x == 0)
            return 0.0;
        if ((x > 0) != (multiple > 0))
            return ErrorCode::Num;
        return numberResult(roundToSignificant(roundDecimal(x / multiple, 0, Rounding::HalfAwayFromZero) * multiple));
    });
}

Value fnOdd(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return numberResult(awayToStep(x, 1)); });
}

Value fnPi(FunctionContext &, std::span<const Argument>) { return std::numbers::pi; }

Value fnPower(FunctionContext &c, std::span<const Argument> a)
{
    return binary(c, a, 0, [](double base, double exponent) -> Value {
        if (base == 0 && exponent == 0)
            return ErrorCode::Num;
        if (base == 0 && exponent < 0)
            return ErrorCode::Div0;
        return numberResult(std::pow(base, exponent));
    });
}

Value fnProduct(FunctionContext &c, std::span<const Argument> a)
{
    double product = 1;
    bool any = false;
    if (const auto error = forEachNumber(c, a, AggregateKind::Numbers, [&](double n) { product *= n; any = true; }))
        return *error;
    return numberResult(any ? product : 0);
}

Value fnQuotient(FunctionContext &c, std::span<const Argument> a)
{
    return binary(c, a, 0, [](double n, double d) -> Value {
        return d == 0 ? Value(ErrorCode::Div0) : numberResult(wholeTowardZero(n / d));
    });
}

Value fnRadians(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return x * std::numbers::pi / 180; });
}

Value fnRand(FunctionContext &, std::span<const Argument>)
{
    return QRandomGenerator::global()->generateDouble();
}

Value fnRandBetween(FunctionContext &c, std::span<const Argument> a)
{
    return binary(c, a, 0, [](double low, double high) -> Value {
        low = std::ceil(low);
        high = std::floor(high);
        if (low > high)
            return ErrorCode::Num;
        return low + std::floor(QRandomGenerator::global()->generateDouble() * (high - low + 1));
    });
}

Value fnRound(FunctionContext &c, std::span<const Argument> a) { return roundWith(c, a, Rounding::HalfAwayFromZero); }
Value fnRoundDown(FunctionContext &c, std::span<const Argument> a) { return roundWith(c, a, Rounding::TowardZero); }
Value fnRoundUp(FunctionContext &c, std::span<const Argument> a) { return roundWith(c, a, Rounding::AwayFromZero); }

Value fnSign(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); });
}

Value fnSin(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return std::sin(x); });
}

Value fnSqrt(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return x < 0 ? Value(ErrorCode::Num) : Value(std::sqrt(x)); });
}

Value fnSum(FunctionContext &c, std::span<const Argument> a)
{
    double sum = 0;
    if (const auto error = forEachNumber(c, a, AggregateKind::Numbers, [&sum](double n) { sum += n; }))
        return *error;
    return numberResult(sum);
}

// SUMPRODUCT walks the cells of its first range that hold something (a blank
// cell makes the product 0) and reads the same cell of every other range.
Value fnSumProduct(FunctionContext &c, std::span<const Argument> a)
{
    if (!sameShape(a))
        return ErrorCode::Value;
    if (const auto error = firstError(c, a))
        return *error;
    const Argument &first = a.front();
    if (!first.isRange() && !first.isArray()) {
        double product = 1;
        for (const Argument &argument : a) {
            const Coerced<double> n = toNumber(argument.value());
            if (!n.ok())
                return n.error();
            product *= *n;
        }
        return numberResult(product);
    }
    if (first.isArray() || std::any_of(a.begin(), a.end(), [](const Argument &x) { return x.isArray(); })) {
        // Computed arrays ((A1:A3>15)*B1:B3): every element.
        const auto [rows, columns] = shapeOf(first);
        double sum = 0;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                double product = 1;
                for (const Argument &argument : a)
                    product *= productFactor(elementOf(c, argument, row, column));
                sum += product;
            }
        return numberResult(sum);
    }
    double sum = 0;
    c.forEachCell(first.range(), [&](int row, int column, const Value &value) {
        double product = productFactor(value);
        const int rowOffset = row - first.range().firstRow;
        const int columnOffset = column - first.range().firstColumn;
        for (std::size_t i = 1; i < a.size() && product != 0; ++i) {
            if (!a[i].isRange()) { // beside a one-cell range
                product *= productFactor(a[i].value());
                continue;
            }
            const RangeRef &range = a[i].range();
            product *= productFactor(c.cellValue(range.sheet, range.firstRow + rowOffset,
                                                 range.firstColumn + columnOffset));
        }
        sum += product;
    });
    return numberResult(sum);
}

Value fnSumSq(FunctionContext &c, std::span<const Argument> a)
{
    double sum = 0;
    if (const auto error = forEachNumber(c, a, AggregateKind::Numbers, [&sum](double n) { sum += n * n; }))
        return *error;
    return numberResult(sum);
}

Value fnTan(FunctionContext &c, std::span<const Argument> a)
{
    return unary(c, a, [](double x) -> Value { return std::tan(x); });
}

Value fnTrunc(FunctionContext &c, std::span<const Argument> a) { return roundWith(c, a, Rounding::TowardZero); }

} // namespace kz::sheet
