// The coercions, the general text of numbers, wildcards and criteria shared by
// the worksheet functions.

#include "functions_support.h"

#include "number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace kz::sheet;

// Checks the helpers shared by the worksheet functions by feeding them literal inputs and
// comparing the results exactly, mostly from a local table of cases walked by a loop. The tests
// share no state and may run in any order. Most loops attach the row's text or index to a failure,
// so a broken row can be found without a debugger. Inputs that depend on the user's marks are
// built from localSeparators() at run time, so their expected values hold under any locale.
TEST(FunctionSupport, GeneralNumberText)
{
    // Fifteen significant digits are kept: 0.1 + 0.2 is stored slightly above 0.3 and still shows
    // as "0.3". The rows also fix where the exponent form begins: 123456789012345 has fifteen
    // digits and is written out, 1e15 has sixteen and is not.
    const struct
    {
        double number;
        const char *text;
    } cases[] = {
        {0, "0"},
        {1.5, "1.5"},
        {-42, "-42"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1.5e20, "1.5E+20"},
        {0.000001, "0.000001"},
        {1.25e-10, "1.25E-10"},
        {100, "100"},
        {242315.535, "242315.535"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(generalNumberText(c.number), QString::fromLatin1(c.text)) << c.text;
}

// A number rounded to fifteen significant digits is the number its text in
// fifteen digits reads back as, whole numbers (read without a text) included.
TEST(FunctionSupport, RoundingToFifteenSignificantDigits)
{
    // Edges of the rounding: both zeros, values on either side of 1e15, where whole numbers
    // outgrow fifteen digits, and magnitudes close to both ends of the double range.
    const double cases[] = {0, -0.0, 1, -1, 7, -42, 250, 1e6, 123456789012345.0, -999999999999999.0,
                            999999999999999.5, 1e15, 1e15 + 2, 1234567890123456.0, 9007199254740993.0, 1e300,
                            0.5, -0.25, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 100.00000000000001, 4.35 * 100, 1.25e-10,
                            5e-324, 1.5e308, 1e15 - 0.5, 3 * 1.1, 0.3 - 0.1};
    for (const double number : cases) {
        char text[64];
        // One digit before the point and fourteen after it make fifteen significant ones: 0.1 +
        // 0.2 prints as 3.00000000000000e-01, which reads back as 0.3.
        std::snprintf(text, sizeof text, "%.14e", number);
        const double expected = std::strtod(text, nullptr);
        const double rounded = roundToSignificant(number);
        EXPECT_EQ(rounded, expected) << text;
        // 0.0 and -0.0 compare equal, so the check above would miss a zero that lost its sign.
        EXPECT_EQ(std::signbit(rounded), std::signbit(number)) << text;
    }
    EXPECT_NE(roundToSignificant(0.1 + 0.2), 0.1 + 0.2); // the rounding does round
    EXPECT_EQ(roundToSignificant(0.1 + 0.2), 0.3);
}

TEST(FunctionSupport, NumbersReadFromText)
{
    // An empty optional means that the text is no number. A percent sign divides by 100, and
    // digits may be missing on one side of the point but not altogether, nor after an exponent
    // letter.
    const struct
    {
        const char *text;
        std::optional<double> number;
    } cases[] = {
        {"12", 12},      {" -1.5 ", -1.5}, {"+3", 3},       {"1e3", 1000},   {"1.5E-2", 0.015},
        {"50%", 0.5},    {".5", 0.5},      {"5.", 5},       {"", {}},        {"%", {}},
        {"1e", {}},      {"abc", {}},      {"12abc", {}},   {"--1", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Two empty optionals are equal, so rejected texts need no assertion of their own.
        EXPECT_EQ(numberFromText(QString::fromUtf8(c.text)), c.number);
    }
}

// Texts written with the user's marks are numbers too, as they are when typed
// into a cell: "1 234,5" in French.
TEST(FunctionSupport, NumbersReadFromTextWithTheLocalMarks)
{
    const NumberSeparators marks = localSeparators();
    const auto local = [&marks](const char *text) {
        QString result = QString::fromUtf8(text);
        // T and D stand for the thousands and decimal marks, so a row cannot use these capitals
        // for anything else. With French marks "0D25" becomes "0,25".
        for (QChar &c : result)
            c = c == u'T' ? marks.thousands : (c == u'D' ? marks.decimal : c);
        return result;
    };
    // Thousands marks must cut off groups of three digits, hence "12T34" is refused, and a second
    // decimal mark is refused too.
    const struct
    {
        const char *text;
        std::optional<double> number;
    } cases[] = {
        {"1T234T567D5", 1234567.5}, {"0D25", 0.25}, {"-1D5%", -0.015}, {"1T234", 1234},
        {"12T34", {}},              {"1D2D3", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberFromText(local(c.text)), c.number);
    }
    // The point stays a decimal mark whatever the user's own marks are.
    EXPECT_EQ(numberFromText(QStringLiteral("1234.5")), 1234.5);
}

TEST(FunctionSupport, Coercions)
{
    // A blank counts as 0 or as an empty text, and an error comes through unchanged: Ref stays
    // Ref, while a text that cannot be converted gives Value.
    EXPECT_EQ(*toNumber(Value()), 0);
    EXPECT_EQ(*toNumber(Value::boolean(true)), 1);
    EXPECT_EQ(toNumber(Value(QStringLiteral("x"))).error(), ErrorCode::Value);
    EXPECT_EQ(toNumber(Value(ErrorCode::Ref)).error(), ErrorCode::Ref);
    EXPECT_EQ(*toText(Value::boolean(false)), QStringLiteral("FALSE"));
    EXPECT_EQ(*toText(Value()), QString());
    EXPECT_EQ(*toBoolean(Value(QStringLiteral("true"))), true);
    EXPECT_EQ(*toBoolean(Value(2.5)), true);
    EXPECT_EQ(toBoolean(Value(QStringLiteral("oui"))).error(), ErrorCode::Value);
}

TEST(FunctionSupport, WildcardPatterns)
{
    // A pattern has to cover the whole text, so "abc" does not match "abcd". A "~" makes the next
    // character literal. Case is ignored but accents are not: "é*" matches "École", "e*" does not
    // match "école".
    const struct
    {
        const char *pattern, *text;
        bool matches;
    } cases[] = {
        {"a*", "ABC", true},     {"a*", "bac", false},   {"*c", "abc", true},    {"a?c", "abc", true},
        {"a?c", "ac", false},    {"*", "", true},        {"?", "", false},       {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false}, {"~*", "*", true},    {"~*", "a", false},     {"~?", "?", true},
        {"a~~", "a~", true},     {"é*", "École", true},  {"e*", "école", false},  {"abc", "abcd", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        EXPECT_EQ(WildcardPattern(QString::fromUtf8(c.pattern)).matches(QString::fromUtf8(c.text)), c.matches);
    }
    // The result is a zero-based index: at 1 the text has "bcb", which does not fit, and at 3 it
    // has "bed", which does.
    EXPECT_EQ(WildcardPattern(QStringLiteral("b?d")).search(QStringLiteral("abcbed"), 0), 3);
    EXPECT_EQ(WildcardPattern(QStringLiteral("z")).search(QStringLiteral("abc"), 0), -1);
}

TEST(FunctionSupport, Criteria)
{
    const Value blank;
    const Value ten(10), tenText(QStringLiteral("10")), word(QStringLiteral("Pose")), yes = Value::boolean(true);
    const Value emptyText{QString()};
    // Ordering operators compare within one kind, so ">=10" refuses the text "10" although a plain
    // "10" accepts it. Blank and empty text differ: "" accepts both, "=" only the blank, "<>" only
    // the empty text.
    const struct
    {
        Value criterion;
        Value value;
        bool matches;
    } cases[] = {
        {QStringLiteral(">=10"), ten, true},   {QStringLiteral(">10"), ten, false},
        {QStringLiteral(">=10"), tenText, false}, {QStringLiteral("10"), tenText, true},
        {QStringLiteral("=10"), ten, true},    {QStringLiteral("<>10"), ten, false},
        {QStringLiteral("<>10"), blank, true}, {Value(10), ten, true},
        {QStringLiteral("pose"), word, true},  {QStringLiteral("p*"), word, true},
        {QStringLiteral("<>p*"), word, false}, {QStringLiteral("<q"), word, true},
        {QStringLiteral("<q"), ten, false},    {QStringLiteral(""), blank, true},
        {QStringLiteral(""), emptyText, true}, {QStringLiteral("="), emptyText, false},
        {QStringLiteral("="), blank, true},    {QStringLiteral("<>"), emptyText, true},
        {QStringLiteral("<>"), blank, false},  {QStringLiteral("TRUE"), yes, true},
        {QStringLiteral("true"), Value(1), false}, {blank, Value(0), true},
        {QStringLiteral("#DIV/0!"), Value(ErrorCode::Div0), true},
        {QStringLiteral(">=01/01/2024"), Value(45292), true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Criterion criterion(cases[i].criterion);
        EXPECT_EQ(criterion.matches(cases[i].value), cases[i].matches);
        // matchesEmpty() has to give the same answer as matches() on a blank value, whatever the
        // criterion.
        EXPECT_EQ(criterion.matchesEmpty(), criterion.matches(blank));
    }
}

// The order of sorted lookups: without regard to case, accented letters beside
// their base letter, numbers before texts before booleans.
TEST(FunctionSupport, OrderOfValues)
{
    // Each value must sort strictly before the next. An accent only breaks a tie, so "Beton" comes
    // before "béton" and both before "Bois"; the text "1" sorts after the numbers.
    const std::vector<Value> ascending = {
        Value(-1), Value(2), Value(QStringLiteral("")), Value(QStringLiteral("1")), Value(QStringLiteral("a")),
        Value(QStringLiteral("Bas")), Value(QStringLiteral("Beton")), Value(QStringLiteral("béton")),
        Value(QStringLiteral("Bois")), Value(QStringLiteral("bois2")), Value(QStringLiteral("Élan")),
        Value(QStringLiteral("zinc")), Value::boolean(false), Value::boolean(true),
    };
    // All 196 ordered pairs are compared, which checks both directions and each value against
    // itself. The result must be exactly -1, 0 or 1, not just of the right sign.
    for (std::size_t i = 0; i < ascending.size(); ++i)
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            SCOPED_TRACE(std::to_string(i) + " " + std::to_string(j));
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ(compareValues(ascending[i], ascending[j]), expected);
        }
    EXPECT_EQ(compareTexts(QStringLiteral("POSE"), QStringLiteral("pose")), 0);
    EXPECT_EQ(compareTexts(QStringLiteral("BÉTON"), QStringLiteral("béton")), 0);
    EXPECT_TRUE(sameKind(Value(1), Value(2.5)));
    EXPECT_FALSE(sameKind(Value(1), Value(QStringLiteral("1"))));
}
