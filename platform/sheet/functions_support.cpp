// Coercions, aggregate walks, comparisons, wildcards and criteria shared by the
// worksheet functions. Numbers are turned into text with 15 significant digits,
// the precision a spreadsheet keeps, so that 0.1+0.2 reads "0.3".

#include "functions_support.h"

#include "functions_date.h"
#include "number_format.h"
#include "platform/text/collation.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace kz::sheet {

namespace {

// The 15 significant digits of |number| ("267500000000000") and the power of
// ten of the first one (0 for 2.675).
struct SignificantDigits
{
    // Fifteen digits and a closing zero byte. There is no decimal point in the array: it is
    // implied after the first digit, so the value is d.dddd... times ten to the power of
    // `exponent`.
    char digits[16] = {};
    int exponent = 0;
};

// Takes the digits from the scientific text of the absolute value, so the sign is left to the
// caller. `number` must be finite, since the fixed positions read below do not exist in the text
// of an infinity or a NaN; both callers return early for those and for zero.
SignificantDigits significantDigits(double number)
{
    char buffer[32];
    // A precision of 14 means 14 digits after the point, 15 in all, correctly rounded. This is
    // where 2.67499999999999982... becomes 2.67500000000000.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(number),
                                      std::chars_format::scientific, 14);
    // "d.dddddddddddddde+XX"
    SignificantDigits out;
    out.digits[0] = buffer[0];
    std::copy(buffer + 2, buffer + 16, out.digits + 1);
    // The integer form of std::from_chars accepts a "-" but not a "+", so a plus sign is stepped
    // over while a minus sign is left in to be parsed.
    std::from_chars(buffer + (buffer[17] == '+' ? 18 : 17), result.ptr, out.exponent);
    return out;
}

// Skips a run of digits; returns how many.
int skipDigits(const QString &text, qsizetype &position)
{
    const qsizetype start = position;
    // QChar::isDigit also accepts the digits of other scripts. The limit of 128 keeps to "0" to
    // "9", which the callers can narrow to one byte for std::from_chars.
    while (position < text.size() && text.at(position).isDigit() && text.at(position).unicode() < 128)
        ++position;
    return int(position - start);
}

// The plain decimal number of `text` ("-1,234.5e3" with "." and ","), marks of
// thousands (any character of `grouping`) only between groups of three digits;
// nothing when the text is anything else.
std::optional<double> plainNumberFromText(const QString &text, QChar decimal, QStringView grouping)
{
    // The number is rebuilt in the one form std::from_chars reads whatever the locale: ASCII
    // digits, "." as decimal mark, no marks of thousands. "-1 234,5" in French becomes "-1234.5".
    QByteArray ascii;
    qsizetype position = 0;
    if (position < text.size() && (text.at(position) == u'+' || text.at(position) == u'-'))
        ascii.append(char(text.at(position++).unicode()));
    const qsizetype integerStart = position;
    int digits = skipDigits(text, position);
    // A mark of thousands needs a digit before it and exactly three after it. With "," as the
    // mark, "1,234,567" passes, while "1,23" and ",123" are refused as a whole rather than read up
    // to the mark.
    while (position < text.size() && grouping.contains(text.at(position)) && digits > 0) {
        qsizetype groupEnd = position + 1;
        if (skipDigits(text, groupEnd) != 3)
            return std::nullopt;
        position = groupEnd;
    }
    for (qsizetype i = integerStart; i < position; ++i)
        if (!grouping.contains(text.at(i)))
            ascii.append(char(text.at(i).unicode()));
    int fractionDigits = 0;
    if (position < text.size() && text.at(position) == decimal) {
        ++position;
        const qsizetype fractionStart = position;
        fractionDigits = skipDigits(text, position);
        ascii.append('.').append(text.mid(fractionStart, fractionDigits).toLatin1());
    }
    // At least one digit is needed on either side of the decimal mark: "5." and ".5" are numbers,
    // but "", "-" and "." are not.
    if (digits + fractionDigits == 0)
        return std::nullopt;
    // An "e" must be followed by digits, after an optional sign: "1e5" and "1e+5" are read, "1e"
    // is refused.
    if (position < text.size() && (text.at(position) == u'e' || text.at(position) == u'E')) {
        qsizetype exponentEnd = position + 1;
        if (exponentEnd < text.size() && (text.at(exponentEnd) == u'+' || text.at(exponentEnd) == u'-'))
            ++exponentEnd;
        if (skipDigits(text, exponentEnd) == 0)
            return std::nullopt;
        ascii.append('e').append(text.mid(position + 1, exponentEnd - position - 1).toLatin1());
        position = exponentEnd;
    }
    // Whatever is left over makes the text something other than a number. This lets the callers
    // try another set of marks or another kind of value.
    if (position != text.size())
        return std::nullopt;
    double value = 0;
    const char *begin = ascii.constData();
    // std::from_chars takes no leading plus sign, though it accepts one in the exponent.
    if (*begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, ascii.constData() + ascii.size(), value);
    // A well-formed number beyond the range of a double, such as "1e999", ends here and gives
    // nothing, not an infinity.
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A number written with the user's marks ("1 234,5" in French), or with the
// marks of the engine's own syntax ("1,234.5").
std::optional<double> localNumberFromText(const QString &text)
{
    // The user's marks do not change while the program runs.
    static const NumberSeparators marks = localSeparators();
    // When the user's mark of thousands is one of the three spaces, all three are accepted,
    // because a typed plain space and the no-break spaces of formatted text look alike.
    static const QString grouping = [] {
        const QString spaces = QStringLiteral(" \u00A0\u202F");
        return spaces.contains(marks.thousands) ? spaces : QString(marks.thousands);
    }();
    // The user's marks come first and decide ambiguous texts: where the decimal mark is a comma,
    // "1,234" is 1.234. "1,234.5" fails that reading at the "." and is then read as 1234.5 with
    // the engine's marks.
    if (const auto number = plainNumberFromText(text, marks.decimal, grouping))
        return number;
    if (marks.decimal != u'.')
        return plainNumberFromText(text, u'.', u",");
    return std::nullopt;
}

// `text` without a currency sign at either end: the euro, the user's own or
// the dollar of the engine's own syntax, which then tells its marks ("$1,000").
QString withoutCurrencySign(const QString &text, bool *dollar)
{
    static const QString local = QLocale::system().currencySymbol();
    // One sign is removed at most, and a text made of the sign alone is left as it is. The user's
    // own sign is tried before the dollar.
    for (const QString &sign : {QStringLiteral("\u20AC"), local, QStringLiteral("$")}) {
        // `local` can be empty, and every text starts with an empty string, so an empty sign has
        // to be skipped.
        if (sign.isEmpty() || text.size() <= sign.size() || !(text.startsWith(sign) || text.endsWith(sign)))
            continue;
        *dollar = sign == u"$" && local != u"$";
        return text.startsWith(sign) ? text.mid(sign.size()).trimmed() : text.chopped(sign.size()).trimmed();
    }
    return text;
}

// Folds one UTF-16 unit to one unit, so a folded text keeps its length and a position in it is
// also a position in the original. WildcardPattern::search relies on this.
QChar foldChar(QChar c) { return QChar(QChar::toCaseFolded(c.unicode())); }

// The ranks give the order of kinds in compareValues: blank, number, text, boolean, error.
// sameKind compares the same ranks, so each kind needs a rank of its own.
int kindRank(const Value &value)
{
    if (value.isNumber())
        return 1;
    if (value.isText())
        return 2;
    if (value.isBoolean())
        return 3;
    if (value.isError())
        return 4;
    return 0;
}

// Needs no operator but "<", and yields exactly -1, 0 or 1.
template <typename T>
int threeWay(const T &a, const T &b) { return a < b ? -1 : (b < a ? 1 : 0); }

} // namespace

// Coercions ------------------------------------------------------------------

// A number as users type it: "12", "1 234,5", "(12)" for -12, "1 000 €",
// "€12", "12 %"; as the engine's own syntax writes it, "$1,234.5"; dates and
// times as dateTimeFromText reads them.
std::optional<double> numberFromText(const QString &text)
{
    // The decorations come off from the outside in: parentheses, then a percent sign or a currency
    // sign, never both. What they mean for the value is gathered in `scale`, so "(50%)" gives 50 *
    // -0.01 = -0.5.
    QString trimmed = text.trimmed();
    double scale = 1;
    if (trimmed.size() > 2 && trimmed.startsWith(u'(') && trimmed.endsWith(u')')) {
        trimmed = trimmed.mid(1, trimmed.size() - 2).trimmed();
        scale = -1;
    }
    bool dollar = false;
    if (trimmed.endsWith(u'%')) {
        trimmed.chop(1);
        trimmed = trimmed.trimmed();
        scale *= 0.01;
    } else {
        trimmed = withoutCurrencySign(trimmed, &dollar);
    }
    // Parentheses already stand for the minus sign, so "(-12)" is refused. The test for an empty
    // text catches "%" or "( )", where nothing remains once the signs are gone.
    if (trimmed.isEmpty() || (scale < 0 && trimmed.startsWith(u'-')))
        return std::nullopt;
    // The dollar of the engine's syntax brings its own marks: "$1,234" is 1234 even where the
    // comma is the user's decimal mark. If that reading fails, the user's marks are still tried.
    if (dollar)
        if (const auto number = plainNumberFromText(trimmed, u'.', u","))
            return *number * scale;
    if (const auto number = localNumberFromText(trimmed))
        return *number * scale;
    // A date or time is looked for only when no decoration was taken off: parentheses and "%"
    // change `scale`, a currency sign shortens the text. Something like a date in parentheses is
    // therefore no number.
    if (scale == 1 && trimmed.size() == text.trimmed().size())
        return dateTimeFromText(trimmed);
    return std::nullopt;
}

// Writes the number with 15 significant digits and reads it back as the nearest double:
// 0.30000000000000004 becomes "3.00000000000000e-01", then 0.3.
double roundToSignificant(double number)
{
    if (number == 0 || !std::isfinite(number))
        return number;
    // A whole number of fifteen digits or fewer is written exactly in fifteen
    // significant digits: it is its own rounding (a comparison with 0 or a
    // flag mostly compares such numbers).
    if (std::fabs(number) < 1e15 && number == std::trunc(number))
        return number;
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific, 14).ptr;
    // Starts as the input because std::from_chars leaves it untouched when the rounded decimal is
    // out of range. The largest double, 1.7976931348623157e308, rounds up to 1.79769313486232e308,
    // which no double holds, and so is returned as it was.
    double rounded = number;
    std::from_chars(buffer, end, rounded);
    return rounded;
}

// Zero, infinities and NaN all give "0" before any digits are taken, so the rest can count on a
// finite number with a non-zero first digit.
QString generalNumberText(double number)
{
    if (number == 0 || !std::isfinite(number))
        return QStringLiteral("0");
    const SignificantDigits s = significantDigits(number);
    // Trailing zeros are dropped here and those of a whole number put back below: 1200 is reduced
    // to "12" with exponent 3, then gets 3 + 1 - 2 = 2 zeros.
    int length = 15;
    while (length > 1 && s.digits[length - 1] == '0')
        --length;
    const QString digits = QString::fromLatin1(s.digits, length);
    QString text = number < 0 ? QStringLiteral("-") : QString();
    // The exponent form starts at 1E+15, where a whole number needs more than 15 digits, and below
    // 1E-09: 0.000000001 is written out, 0.00000000015 becomes "1.5E-10".
    if (s.exponent >= 15 || s.exponent < -9) {
        text += digits.left(1);
        if (length > 1)
            text += u'.' + digits.mid(1);
        text += QStringLiteral("E%1%2").arg(QChar(s.exponent < 0 ? u'-' : u'+'))
                    .arg(std::abs(s.exponent), 2, 10, QLatin1Char('0'));
    } else if (s.exponent < 0) {
        // The first digit stands at decimal place -exponent, hence one zero fewer between the
        // point and the digits: 0.05 has exponent -2 and gets one zero.
        text += QStringLiteral("0.") + QString(-s.exponent - 1, u'0') + digits;
    } else if (length <= s.exponent + 1) {
        text += digits + QString(s.exponent + 1 - length, u'0');
    } else {
        // The point falls inside the digits: 123.45 has the digits "12345" and exponent 2, so it
        // is cut after three of them.
        text += digits.left(s.exponent + 1) + u'.' + digits.mid(s.exponent + 1);
    }
    return text;
}

// Rounding at the 15th significant digit or further: the decimal text has no
// more digits to look at, the binary value is rounded instead.
double roundBeyondSignificant(double number, int places, Rounding mode)
{
    // Called by roundDecimal when the cut lies at or past the 15th digit. An overflow of the
    // scaling, or a scaled value with no room left for a fraction, means there is nothing to
    // round.
    const double scale = std::pow(10.0, places);
    const double scaled = number * scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0) // 2^53: already whole
        return number;
    // Rounding the magnitude and restoring the sign afterwards makes -x round to the opposite of x
    // in every mode, with std::ceil meaning away from zero and std::floor toward it.
    const double magnitude = std::fabs(scaled);
    const double rounded = mode == Rounding::HalfAwayFromZero ? std::round(magnitude)
                         : mode == Rounding::AwayFromZero ? std::ceil(magnitude)
                                                          : std::floor(magnitude);
    return std::copysign(rounded, number) / scale;
}

// Works on the decimal digits rather than on the double. For 2.675 to 2 places the digits are 2675
// and zeros, `kept` is 0 + 1 + 2 = 3, the mantissa 267; the next digit, 5, raises it to 268, and
// 268 / 100 gives 2.68.
double roundDecimal(double number, int places, Rounding mode)
{
    // The limits on `places`, here and below, also keep the powers of ten finite and non-zero.
    if (number == 0 || !std::isfinite(number) || places > 300)
        return number;
    if (places < -300)
        return 0;
    const SignificantDigits s = significantDigits(number);
    // May be zero or negative when the cut lies left of the first digit: 0.04 to 0 places has
    // exponent -2 and `kept` -1.
    const int kept = s.exponent + 1 + places; // digits left of the cut
    if (kept >= 15)
        return roundBeyondSignificant(number, places, mode);
    // At most 14 digits are gathered, so the mantissa fits the integer and converts to a double
    // exactly, even after being raised by one. It stays 0 when `kept` is not positive.
    qint64 mantissa = 0;
    for (int i = 0; i < kept; ++i)
        mantissa = mantissa * 10 + (s.digits[i] - '0');
    bool droppedNonZero = false;
    // A negative `kept` drops every digit. Rounding 0.001 away from zero to 0 places thus finds
    // the 1 and gives 1.
    for (int i = std::max(kept, 0); i < 15; ++i)
        droppedNonZero = droppedNonZero || s.digits[i] != '0';
    // With `kept` at 0 the first digit itself decides: 0.5 gives 1, 0.4 gives 0. Below 0 the
    // number is under a tenth of the last kept place and cannot reach half of it; the test also
    // keeps the index from going negative.
    const bool up = mode == Rounding::AwayFromZero ? droppedNonZero
                  : mode == Rounding::HalfAwayFromZero ? kept >= 0 && s.digits[kept] >= '5'
                                                       : false;
    if (up)
        ++mantissa;
    // Dividing by an exact power of ten gives the double nearest the decimal.
    const double magnitude = places >= 0 ? double(mantissa) / std::pow(10.0, places)
                                         : double(mantissa) * std::pow(10.0, -places);
    // Avoids a negative zero when a small negative number rounds away, as -0.4 does to 0 places.
    if (magnitude == 0)
        return 0;
    return number < 0 ? -magnitude : magnitude;
}

Coerced<double> toNumber(const Value &value)
{
    // An infinity or a NaN becomes #NUM! here, so a coercion that succeeds on a number value gives
    // a finite one.
    if (value.isNumber())
        return std::isfinite(value.number()) ? Coerced<double>(value.number()) : Coerced<double>(ErrorCode::Num);
    if (value.isEmpty())
        return 0.0;
    if (value.isBoolean())
        return value.boolean() ? 1.0 : 0.0;
    if (value.isError())
        return value.error();
    if (const auto number = numberFromText(value.text()))
        return *number;
    return ErrorCode::Value;
}

Coerced<QString> toText(const Value &value)
{
    if (value.isText())
        return value.text();
    if (value.isNumber()) {
        // Joined into a text, a number shows the user's decimal mark ("TVA
        // (19,6 %)" in French), as the cell would; the formula keeps its ".".
        static const QChar decimal = localSeparators().decimal;
        QString text = generalNumberText(value.number());
        // The general text holds at most one "." and no marks of thousands, so the replacement
        // touches the decimal mark alone.
        if (decimal != u'.')
            text.replace(u'.', decimal);
        return text;
    }
    if (value.isBoolean())
        return value.boolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (value.isError())
        return value.error();
    return QString();
}

Coerced<bool> toBoolean(const Value &value)
{
    if (value.isBoolean())
        return value.boolean();
    if (value.isNumber())
        return value.number() != 0;
    if (value.isEmpty())
        return false;
    if (value.isError())
        return value.error();
    // A text must be one of the logical words: the text "1" gives #VALUE!, although the number 1
    // is TRUE.
    if (const auto word = logicalWord(value.text()))
        return *word;
    return ErrorCode::Value;
}

// The whole text is compared, without trimming: " TRUE" with a leading space names nothing.
std::optional<bool> logicalWord(const QString &text)
{
    // The English words of the files, and the French ones the users type.
    for (const char *word : {"TRUE", "VRAI"})
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    for (const char *word : {"FALSE", "FAUX"})
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}

// Scalar arguments -------------------------------------------------------------

Value scalarArgument(const FunctionContext &context, std::span<const Argument> arguments, std::size_t index)
{
    if (index >= arguments.size())
        return Value();
    return context.scalar(arguments[index]);
}

Coerced<double> numberArgument(const FunctionContext &context, std::span<const Argument> arguments,
                               std::size_t index, double fallback)
{
    if (index >= arguments.size())
        return fallback;
    return toNumber(context.scalar(arguments[index]));
}

Coerced<QString> textArgument(const FunctionContext &context, std::span<const Argument> arguments,
                              std::size_t index)
{
    return toText(scalarArgument(context, arguments, index));
}

Coerced<bool> booleanArgument(const FunctionContext &context, std::span<const Argument> arguments,
                              std::size_t index, bool fallback)
{
    if (index >= arguments.size())
        return fallback;
    return toBoolean(context.scalar(arguments[index]));
}

Coerced<double> integerArgument(const FunctionContext &context, std::span<const Argument> arguments,
                                std::size_t index, double fallback)
{
    // `fallback` goes through the same rounding and truncation as a given argument.
    const Coerced<double> number = numberArgument(context, arguments, index, fallback);
    if (!number.ok())
        return number;
    // Rounding to 15 digits first keeps binary noise from costing a unit: (0.1+0.7)*10 is
    // 7.999999999999999 as a double and gives 8, not 7. The result stays a double, so its range
    // has to be checked before it is narrowed to an int.
    return std::trunc(roundToSignificant(*number));
}

std::pair<int, int> shapeOf(const Argument &argument)
{
    if (argument.isRange())
        return {argument.range().rowCount(), argument.range().columnCount()};
    if (argument.isArray())
        return {argument.array().rows, argument.array().columns};
    return {1, 1};
}

Value elementOf(const FunctionContext &context, const Argument &argument, int row, int column)
{
    const auto [rows, columns] = shapeOf(argument);
    // A dimension of one is repeated: in a column of 3 rows, the element at (2, 5) is read at (2,
    // 0). The offsets must not be negative, since only the upper bounds are tested below.
    const int r = rows == 1 ? 0 : row, c = columns == 1 ? 0 : column;
    if (r >= rows || c >= columns)
        return ErrorCode::NA;
    if (argument.isRange())
        return context.cellValue(argument.range().sheet, argument.range().firstRow + r, argument.range().firstColumn + c);
    if (argument.isArray())
        return argument.array().at(r, c);
    return argument.value();
}

ErrorCode rangeError(const Argument &argument, ErrorCode otherwise)
{
    return argument.value().isError() ? argument.value().error() : otherwise;
}

Value numberResult(double number)
{
    if (!std::isfinite(number))
        return ErrorCode::Num;
    return number == 0 ? 0.0 : number; // never a negative zero
}

// Aggregates -------------------------------------------------------------------

Coerced<std::vector<double>> collectNumbers(const FunctionContext &context, std::span<const Argument> arguments,
                                            AggregateKind kind)
{
    std::vector<double> numbers;
    // An error replaces the whole list: the numbers gathered before it are discarded.
    if (const auto error = forEachNumber(context, arguments, kind, [&](double n) { numbers.push_back(n); }))
        return *error;
    return numbers;
}

// Comparisons -----------------------------------------------------------------

QString foldCase(const QString &text)
{
    QString folded = text;
    for (QChar &c : folded)
        c = foldChar(c);
    return folded;
}

int compareTexts(const QString &a, const QString &b)
{
    return kz::text::compareText(a, b);
}

// Numbers are compared here as the doubles they are, without the rounding that Criterion applies:
// 0.1+0.2 comes after 0.3. Two blanks are equal.
int compareValues(const Value &a, const Value &b)
{
    const int rankA = kindRank(a), rankB = kindRank(b);
    if (rankA != rankB)
        return threeWay(rankA, rankB);
    if (a.isNumber())
        return threeWay(a.number(), b.number());
    if (a.isText())
        return compareTexts(a.text(), b.text());
    if (a.isBoolean())
        return threeWay(a.boolean(), b.boolean());
    if (a.isError())
        return threeWay(int(a.error()), int(b.error()));
    return 0;
}

bool sameKind(const Value &a, const Value &b) { return kindRank(a) == kindRank(b); }

// Wildcards -------------------------------------------------------------------

WildcardPattern::WildcardPattern(const QString &pattern)
{
    // A "~" escapes only "*", "?" and another "~". Before any other character, or at the end of
    // the pattern, it is an ordinary character: "a~b" matches the text "a~b".
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'~' && i + 1 < pattern.size()) {
            const QChar next = pattern.at(i + 1);
            if (next == u'*' || next == u'?' || next == u'~') {
                // An escaped character becomes a literal and leaves m_hasWildcards alone, so "~*"
                // counts as a pattern without wildcards.
                m_tokens.push_back({next, Token::Literal});
                ++i;
                continue;
            }
        }
        if (c == u'*' || c == u'?') {
            m_tokens.push_back({c, c == u'*' ? Token::AnyRun : Token::AnyOne});
            m_hasWildcards = true;
        } else {
            // Literals are stored folded, which is why matchFrom must be given a text that is
            // already folded.
            m_tokens.push_back({foldChar(c), Token::Literal});
        }
    }
}

// The classic matcher with one back-tracking point at the last "*". With
// `end` set, the pattern may stop before the end of the text (SEARCH).
bool WildcardPattern::matchFrom(const QString &text, qsizetype textPosition, std::size_t tokenIndex,
                                qsizetype *end) const
{
    // For "a*bc" on "abbc": "a" matches and the star is noted at position 1. "b" matches, then "c"
    // fails on the second "b", so the star takes one character more and matching restarts at
    // position 2, where "bc" fits.
    qsizetype t = textPosition;
    std::size_t p = tokenIndex;
    std::optional<std::size_t> starToken;
    qsizetype starText = 0;
    while (true) {
        // Tested before the end of the text, so a search succeeds as soon as the tokens run out,
        // and `end` receives the position just after the match. Without `end`, characters left
        // over in the text still count as a mismatch.
        if (end && p == m_tokens.size()) {
            *end = t;
            return true;
        }
        if (t == text.size())
            break;
        if (p < m_tokens.size() && m_tokens[p].kind == Token::AnyRun) {
            starToken = p++;
            starText = t;
        } else if (p < m_tokens.size()
                   && (m_tokens[p].kind == Token::AnyOne || m_tokens[p].character == text.at(t))) {
            ++p;
            ++t;
        } else if (starToken) {
            // Only the last star needs retrying: the tokens before it already match, and a longer
            // run for an earlier star gains nothing. `starText` grows at each retry, so the loop
            // ends.
            p = *starToken + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up, and a star may stand for no character at all: "a*" matches "a". Any
    // other remaining token means no match.
    while (p < m_tokens.size() && m_tokens[p].kind == Token::AnyRun)
        ++p;
    if (p == m_tokens.size() && end)
        *end = t;
    return p == m_tokens.size();
}

bool WildcardPattern::matches(const QString &text) const
{
    return matchFrom(foldCase(text), 0, 0, nullptr);
}

qsizetype WildcardPattern::search(const QString &text, qsizetype from) const
{
    // Folded once for all the starting positions. The index returned counts from 0 and is valid in
    // the original text as well.
    const QString folded = foldCase(text);
    qsizetype end = 0;
    // The end of the text is itself a starting position, so that a pattern able to match nothing,
    // such as "*", is found even in an empty text. `from` must not be negative; past the end it
    // gives -1.
    for (qsizetype start = from; start <= folded.size(); ++start)
        if (matchFrom(folded, start, 0, &end))
            return start;
    return -1;
}

// Criteria --------------------------------------------------------------------

Criterion::Criterion(const Value &criterion)
{
    // A criterion that is not a text has no prefix to read, so the operator remains Equal.
    if (!criterion.isText()) {
        // A blank criterion cell stands for 0, as in a spreadsheet.
        m_operand = criterion.isEmpty() ? Value(0.0) : criterion;
        // matches() reads the operator, the operand and the pattern, so it may be asked about a
        // blank cell only once these are set. A blank criterion, turned into 0, does not match
        // blank cells.
        m_matchesEmpty = matches(Value());
        return;
    }
    // Longest prefixes first, so that "<=" is not read as "<".
    static constexpr struct
    {
        std::u16string_view text;
        Operator op;
    } kPrefixes[] = {
        {u"<=", Operator::LessOrEqual}, {u">=", Operator::GreaterOrEqual}, {u"<>", Operator::NotEqual},
        {u"<", Operator::Less},         {u">", Operator::Greater},         {u"=", Operator::Equal},
    };
    const QString &text = criterion.text();
    QString rest = text;
    bool hasPrefix = false;
    for (const auto &prefix : kPrefixes) {
        if (text.startsWith(QStringView(prefix.text))) {
            m_operator = prefix.op;
            rest = text.mid(qsizetype(prefix.text.size()));
            hasPrefix = true;
            break;
        }
    }
    // The remainder is tried as a number, an error, a logical word and lastly a text. ">=10" thus
    // compares with the number 10 and "=12%" with 0.12, not with their spelling.
    if (rest.isEmpty() && hasPrefix) {
        m_operand = Value(); // "=" blank cells only, "<>" every non-blank cell
    } else if (const auto number = numberFromText(rest)) {
        m_operand = *number;
    } else if (const auto error = errorFromText(rest)) {
        m_operand = *error;
    } else if (const auto word = logicalWord(rest)) {
        m_operand = Value::boolean(*word);
    } else {
        m_operand = rest;
        // Wildcards have a meaning for "=" and "<>" only. In ">a*" the star is an ordinary
        // character, compared through compareTexts.
        if (m_operator == Operator::Equal || m_operator == Operator::NotEqual)
            m_pattern.emplace(rest);
    }
    m_matchesEmpty = matches(Value());
}

// `comparison` is the cell against the operand, in that order: "<" holds when the cell is the
// smaller. Swapping the two in a caller would reverse the four ordering operators.
bool Criterion::compareResult(int comparison) const
{
    switch (m_operator) {
    case Operator::Equal: return comparison == 0;
    case Operator::NotEqual: return comparison != 0;
    case Operator::Less: return comparison < 0;
    case Operator::LessOrEqual: return comparison <= 0;
    case Operator::Greater: return comparison > 0;
    case Operator::GreaterOrEqual: return comparison >= 0;
    }
    return false;
}

// Numbers compare as the "=" operator compares them, to 15 significant
// digits: 0.1+0.2 meets the criterion 0.3.
bool Criterion::matchesNumber(double number) const
{
    // Both sides are rounded, because the operand can be a computed number too.
    return compareResult(threeWay(roundToSignificant(number), roundToSignificant(m_operand.number())));
}

bool Criterion::matchesText(const QString &text) const
{
    // The constructor sets a pattern for every text operand under "=" or "<>", even one without
    // wildcards. These two therefore compare folded characters, and the collation order below
    // serves the ordering operators.
    if (m_pattern)
        return m_pattern->matches(text) == (m_operator == Operator::Equal);
    return compareResult(compareTexts(text, m_operand.text()));
}

bool Criterion::matches(const Value &value) const
{
    const bool equality = m_operator == Operator::Equal || m_operator == Operator::NotEqual;
    // The operand is blank only for a prefix standing alone. "=" then takes blank cells and "<>"
    // all others, a cell holding an empty text included; a lone "<" or ">=" matches nothing.
    if (m_operand.isEmpty()) {
        if (!equality)
            return false;
        return value.isEmpty() == (m_operator == Operator::Equal);
    }
    if (m_operand.isNumber()) {
        if (value.isNumber())
            return matchesNumber(value.number());
        // A number typed as text in a cell counts as that number for "=" and "<>".
        if (value.isText() && equality)
            if (const auto number = numberFromText(value.text()))
                return matchesNumber(*number);
        // A value that is no number differs from every number, so it meets "<>5" but neither "=5"
        // nor "<5". A text "10" likewise does not meet ">5", being converted for equality only.
        return m_operator == Operator::NotEqual;
    }
    if (m_operand.isText()) {
        if (value.isText())
            return matchesText(value.text());
        if (value.isEmpty() && m_operand.text().isEmpty() && m_operator == Operator::Equal)
            return true; // "" counts the blank cells with the empty texts
        return m_operator == Operator::NotEqual;
    }
    // What remains is a boolean or an error as operand. Values of another kind are unequal to it
    // and have no order relative to it, so they meet "<>" alone.
    if (sameKind(value, m_operand))
        return compareResult(compareValues(value, m_operand));
    return m_operator == Operator::NotEqual;
}

} // namespace kz::sheet
