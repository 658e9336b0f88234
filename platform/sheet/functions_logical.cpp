// Logical and information worksheet functions. The evaluator hands over every
// argument already evaluated, so IF only chooses which value to return; an
// error in the branch not taken does not reach the result.

#include "functions_logical.h"

#include "functions_support.h"

#include <cmath>

namespace kz::sheet {

namespace {

// AND and OR: booleans and numbers of ranges count, their texts and blanks
// do not; direct arguments are coerced. With no logical value at all, #VALUE!.
Value combineLogical(FunctionContext &context, std::span<const Argument> arguments, bool isAnd)
{
    bool result = isAnd, any = false;
    std::optional<ErrorCode> error;
    const auto take = [&](bool b) {
        result = isAnd ? (result && b) : (result || b);
        any = true;
    };
    for (const Argument &argument : arguments) {
        const bool many = forEachValueIn(context, argument, [&](const Value &value) {
            if (value.isBoolean())
                take(value.boolean());
            else if (value.isNumber())
                take(value.number() != 0);
            else if (value.isError() && !error)
                error = value.error();
        });
        if (many) {
            if (error)
                return *error;
            continue;
        }
        const Coerced<bool> b = toBoolean(argument.value());
        if (!b.ok())
            return b.error();
        take(*b);
    }
    return any ? Value::boolean(result) : Value(ErrorCode::Value);
}

// What a formula returns for a value it passes through: a blank cell reads 0.
Value passedThrough(const Value &value) { return value.isEmpty() ? Value(0.0) : value; }

template <typename Predicate>
Value isKind(FunctionContext &context, std::span<const Argument> arguments, Predicate predicate)
{
    return Value::boolean(predicate(scalarArgument(context, arguments, 0)));
}

Value parity(FunctionContext &context, std::span<const Argument> arguments, bool even)
{
    const Coerced<double> number = integerArgument(context, arguments, 0);
    if (!number.ok())
        return number.error();
    return Value::boolean((std::fmod(std::fabs(*number), 2) == 0) == even);
}

} // namespace

Value fnAnd(FunctionContext &c, std::span<const Argument> a) { return combineLogical(c, a, true); }
Value fnFalse(FunctionContext &, std::span<const Argument>) { return Value::boolean(false); }

Value fnIf(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<bool> condition = toBoolean(scalarArgument(c, a, 0));
    if (!condition.ok())
        return condition.error();
    const std::size_t chosen = *condition ? 1 : 2;
    if (chosen >= a.size())
        return Value::boolean(false); // IF(FALSE, x) without its third argument
    return passedThrough(c.scalar(a[chosen]));
}

Value fnIfError(FunctionContext &c, std::span<const Argument> a)
{
    const Value value = scalarArgument(c, a, 0);
    return passedThrough(value.isError() ? scalarArgument(c, a, 1) : value);
}

Value fnNot(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<bool> b = toBoolean(scalarArgument(c, a, 0));
    return b.ok() ? Value::boolean(!*b) : Value(b.error());
}

Value fnOr(FunctionContext &c, std::span<const Argument> a) { return combineLogical(c, a, false); }
Value fnTrue(FunctionContext &, std::span<const Argument>) { return Value::boolean(true); }

// Information -------------------------------------------------------------------

Value fnErrorType(FunctionContext &c, std::span<const Argument> a)
{
    const Value value = scalarArgument(c, a, 0);
    return value.isError() ? Value(double(value.error())) : Value(ErrorCode::NA);
}

Value fnIsBlank(FunctionContext &c, std::span<const Argument> a)
{
    // Only a reference to a blank cell is blank; an omitted argument is not.
    return Value::boolean(a[0].isRange() && c.scalar(a[0]).isEmpty());
}

Value fnIsErr(FunctionContext &c, std::span<const Argument> a)
{
    return isKind(c, a, [](const Value &v) { return v.isError() && v.error() != ErrorCode::NA; });
}

Value fnIsError(FunctionContext &c, std::span<const Argument> a)
{
    return isKind(c, a, [](const Value &v) { return v.isError(); });
}

Value fnIsEven(FunctionContext &c, std::span<const Argument> a) { return parity(c, a, true); }

Value fnIsLogical(FunctionContext &c, std::span<const Argument> a)
{
    return isKind(c, a, [](const Value &v) { return v.isBoolean(); });
}

Value fnIsNa(FunctionContext &c, std::span<const Argument> a)
{
    return isKind(c, a, [](const Value &v) { return v.isError() && v.error() == ErrorCode::NA; });
}

Value fnIsNonText(FunctionContext &c, std::span<const Argument> a)
{
    return isKind(c, a, [](const Value &v) { return !v.isText(); });
}

Value fnIsNumber(FunctionContext &c, std::span<const Argument> a)
{
    return isKind(c, a, [](const Value &v) { return v.isNumber(); });
}

Value fnIsOdd(FunctionContext &c, std::span<const Argument> a) { return parity(c, a, false); }

Value fnIsRef(FunctionContext &, std::span<const Argument> a) { return Value::boolean(a[0].isRange()); }

Value fnIsText(FunctionContext &c, std::span<const Argument> a)
{
    return isKind(c, a, [](const Value &v) { return v.isText(); });
}

Value fnN(FunctionContext &c, std::span<const Argument> a)
{
    const Value value = scalarArgument(c, a, 0);
    if (value.isNumber() || value.isError())
        return value;
    if (value.isBoolean())
        return value.boolean() ? 1.0 : 0.0;
    return 0.0;
}

Value fnNa(FunctionContext &, std::span<const Argument>) { return ErrorCode::NA; }

Value fnT(FunctionContext &c, std::span<const Argument> a)
{
    const Value value = scalarArgument(c, a, 0);
    return (value.isText() || value.isError()) ? value : Value(QString());
}

// TYPE: 1 number (and blank), 2 text, 4 boolean, 16 error, 64 a range of
// several cells (an array).
Value fnType(FunctionContext &c, std::span<const Argument> a)
{
    if (a[0].isArray() || (a[0].isRange() && (a[0].range().rowCount() > 1 || a[0].range().columnCount() > 1)))
        return 64.0;
    const Value value = c.scalar(a[0]);
    if (value.isText())
        return 2.0;
    if (value.isBoolean())
        return 4.0;
    if (value.isError())
        return 16.0;
    return 1.0;
}

} // namespace kz::sheet
