#pragma once
// What every family of worksheet functions shares: the coercions a spreadsheet
// applies to arguments (a number typed as text is a number, TRUE is 1), the
// walk over the numbers of an aggregate's arguments, text comparison without
// regard to case, wildcard patterns and the criteria of COUNTIF and SUMIF.

#include "function_api.h"

#include <optional>

namespace kz::sheet {

// A value of type T, or the spreadsheet error that replaces it.
template <typename T>
class Coerced
{
public:
    Coerced(T value) : m_value(std::move(value)) {}
    Coerced(ErrorCode error) : m_error(error) {}

    bool ok() const { return !m_error; }
    const T &operator*() const { return m_value; }
    const T *operator->() const { return &m_value; }
    ErrorCode error() const { return *m_error; }

private:
    T m_value{};
    std::optional<ErrorCode> m_error;
};

// Coercions of a scalar, as a spreadsheet applies them to a direct argument
// ---------------------------------------------------------------------------

// Empty gives 0, a boolean 1 or 0, a text its number ("12", " 1.5e3 ", "50%",
// "1 234,5" with the user's marks, "1234.5", a date or time text) or #VALUE!,
// an error itself.
Coerced<double> toNumber(const Value &value);
// Empty gives "", a number its general text with the user's decimal mark
// ("0,1" in French, "1E+20"), a boolean "TRUE" or "FALSE", an error itself.
Coerced<QString> toText(const Value &value);
// Empty gives FALSE, a number whether it is non-zero, a text "TRUE"/"VRAI" or
// "FALSE"/"FAUX" (any case) or #VALUE!, an error itself.
Coerced<bool> toBoolean(const Value &value);
// The logical value a text names: "TRUE" or "VRAI", "FALSE" or "FAUX" (any
// case); nothing for any other text.
std::optional<bool> logicalWord(const QString &text);

// The number a text stands for, as VALUE() reads it ("1 234,5", "(12)" for
// -12, "1 000 €", "12 %", a date or a time); nothing when none.
std::optional<double> numberFromText(const QString &text);
// A number as a cell in the "General" format shows it: up to 15 significant
// digits, "." as decimal mark, an exponent for very large or small numbers.
QString generalNumberText(double number);
// `number` rounded to 15 significant digits, as a spreadsheet stores the
// decimal value behind a floating-point result (0.1+0.2 gives 0.3).
double roundToSignificant(double number);

// How ROUND, ROUNDUP and ROUNDDOWN treat the digits they drop.
enum class Rounding { HalfAwayFromZero, AwayFromZero, TowardZero };
// `number` rounded to `places` decimals (tens, hundreds for negative places).
// The decimal value a spreadsheet shows is rounded, not the binary one behind
// it: 2.675 to 2 places gives 2.68 though the double is 2.67499999...
double roundDecimal(double number, int places, Rounding mode);

// Scalar arguments of a function
// ------------------------------

// The scalar value of argument `index` (implicit intersection for a range),
// Empty when the call has fewer arguments. `fallback` is used only for an
// argument left out at the end; one omitted between commas (ROUND(x,)) is
// Empty and coerces to 0, FALSE or "" as in a spreadsheet.
Value scalarArgument(const FunctionContext &context, std::span<const Argument> arguments,
                     std::size_t index);
Coerced<double> numberArgument(const FunctionContext &context, std::span<const Argument> arguments,
                               std::size_t index, double fallback = 0);
Coerced<QString> textArgument(const FunctionContext &context, std::span<const Argument> arguments,
                              std::size_t index);
Coerced<bool> booleanArgument(const FunctionContext &context, std::span<const Argument> arguments,
                              std::size_t index, bool fallback = false);
// A numeric argument truncated toward zero, as counts and positions are
// (LEFT(x,2.9) takes 2 characters).
Coerced<double> integerArgument(const FunctionContext &context, std::span<const Argument> arguments,
                                std::size_t index, double fallback = 0);

// The rows and columns of an argument: a range's, an array's, one for a value.
std::pair<int, int> shapeOf(const Argument &argument);
// The element of an argument at offsets (row, column) from its top left, an
// argument of one row (column) standing for every row (column) and a value for
// every element; #N/A past the end of a longer one.
Value elementOf(const FunctionContext &context, const Argument &argument, int row, int column);

// The error of a function given a value where it needs a range: the value's
// own error when it is one (a reference to deleted cells reads #REF!), else
// `otherwise`.
ErrorCode rangeError(const Argument &argument, ErrorCode otherwise = ErrorCode::Value);

// A finite number as a result, #NUM! for an infinity or a NaN.
Value numberResult(double number);

// The numbers of an aggregate's arguments
// ---------------------------------------

// How an aggregate treats the texts and booleans it meets.
enum class AggregateKind {
    // SUM, AVERAGE, MIN: cells of ranges give their numbers only; direct
    // arguments are coerced (TRUE is 1, "3" is 3, "x" is #VALUE!).
    Numbers,
    // COUNT: as Numbers, but what does not coerce is skipped, never an error.
    CountNumbers,
    // AVERAGEA, MAXA, MINA: as Numbers, but the texts of ranges count as 0 and
    // their booleans as 1 and 0.
    AllValues,
};

// Calls `visit(double)` for every number the arguments give, in order;
// returns the first error met (the aggregate's result), nothing when there is
// none. A template, so that summing a long column costs one indirect call per
// cell (the context's), not two.
// Calls `visit(value)` for every non-blank cell of a range argument, or every
// element of an array argument, row by row; false for a plain value, which is
// not visited.
template <typename Visit>
bool forEachValueIn(const FunctionContext &context, const Argument &argument, Visit &&visit)
{
    if (argument.isRange()) {
        context.forEachCell(argument.range(), [&visit](int, int, const Value &value) { visit(value); });
        return true;
    }
    if (argument.isArray()) {
        for (const Value &value : argument.array().values)
            if (!value.isEmpty())
                visit(value);
        return true;
    }
    return false;
}

template <typename Visit>
std::optional<ErrorCode> forEachNumber(const FunctionContext &context, std::span<const Argument> arguments,
                                       AggregateKind kind, Visit &&visit)
{
    const bool errorsCount = kind != AggregateKind::CountNumbers;
    const bool allValues = kind == AggregateKind::AllValues;
    for (const Argument &argument : arguments) {
        // Cells of ranges and elements of arrays alike.
        std::optional<ErrorCode> firstError;
        const bool many = forEachValueIn(context, argument, [&](const Value &value) {
            if (value.isNumber())
                visit(value.number());
            else if (value.isError() && !firstError)
                firstError = value.error();
            else if (allValues && value.isBoolean())
                visit(value.boolean() ? 1.0 : 0.0);
            else if (allValues && value.isText())
                visit(0.0);
        });
        if (many) {
            if (firstError && errorsCount)
                return firstError;
            continue;
        }
        const Coerced<double> number = toNumber(argument.value());
        if (number.ok())
            visit(*number);
        else if (errorsCount)
            return number.error();
    }
    return std::nullopt;
}
// The numbers of the arguments collected (for MEDIAN, LARGE, STDEV).
Coerced<std::vector<double>> collectNumbers(const FunctionContext &context,
                                            std::span<const Argument> arguments,
                                            AggregateKind kind = AggregateKind::Numbers);

// Comparison of values
// --------------------

// The text with every character in its folded case, the form in which texts
// are compared without regard to case ("Éte" and "éTE" give the same).
QString foldCase(const QString &text);
// Texts compared as the whole suite compares them (platform/text/collation.h):
// without regard to case, accents only between otherwise equal texts, so that
// "Béton" sorts between "Bas" and "Bois". <0, 0, >0.
int compareTexts(const QString &a, const QString &b);
// The order of a spreadsheet's sorts and lookups: numbers, then texts (any
// case), then FALSE, TRUE; Empty before all. <0, 0, >0.
int compareValues(const Value &a, const Value &b);
// Whether two values are of the same kind (number, text, boolean, ...).
bool sameKind(const Value &a, const Value &b);

// A pattern with the wildcards of a spreadsheet: "*" any run of characters,
// "?" one character, "~" makes the next character literal. Matching ignores
// case and covers the whole text.
class WildcardPattern
{
public:
    explicit WildcardPattern(const QString &pattern);
    bool hasWildcards() const { return m_hasWildcards; }
    bool matches(const QString &text) const;
    // The first position at or after `from` where the pattern matches a part of
    // `text` (SEARCH), -1 when none.
    qsizetype search(const QString &text, qsizetype from) const;

private:
    // The pattern's characters, folded to upper case, with the wildcard
    // characters replaced by marks (literal "~*" stays a plain '*').
    struct Token
    {
        QChar character;
        enum Kind { Literal, AnyOne, AnyRun } kind;
    };
    bool matchFrom(const QString &text, qsizetype textPosition, std::size_t tokenIndex,
                   qsizetype *end) const;
    std::vector<Token> m_tokens;
    bool m_hasWildcards = false;
};

// A criterion of COUNTIF, SUMIF and their kind: "10", ">=10", "<>x", "a*",
// "?b", "=" (blank cells), "" (blank cells and empty texts), a number or a
// boolean.
class Criterion
{
public:
    explicit Criterion(const Value &criterion);
    bool matches(const Value &value) const;
    // Whether a blank cell matches: the caller then has to look at the blank
    // cells, which FunctionContext::forEachCell does not visit.
    bool matchesEmpty() const { return m_matchesEmpty; }

private:
    enum class Operator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
    bool matchesNumber(double number) const;
    bool matchesText(const QString &text) const;
    bool compareResult(int comparison) const;

    Operator m_operator = Operator::Equal;
    Value m_operand;                  // a number, a text, a boolean or an error
    std::optional<WildcardPattern> m_pattern;
    bool m_matchesEmpty = false;
};

} // namespace kz::sheet
