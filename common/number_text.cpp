#include "number_text.h"

#include "separators.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

namespace kz {

namespace {

// The most decimals RoundValue keeps: beyond 7 the nudge below would change
// the figure itself.
constexpr int kMaxRoundDecimals = 7;
// Moves exact halves, and values stored just below a half, away from zero.
constexpr double kRoundingNudge = 0.00000001;
// Decimals of a number written into a file, and the digits a double holds.
constexpr int kTextDecimals = 13;
constexpr int kSignificantDigits = 15;

bool isSkippedBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}

// The text without the blanks that number reading skips anywhere.
QString withoutBlanks(const QString &text)
{
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (!isSkippedBlank(c))
            compact.append(c);
    }
    return compact;
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads the decimal number at the start of `text` (blanks already removed):
// [sign] digits [. digits] [E|D [sign] digits]. Returns 0 when there is none.
double leadingDecimalNumber(QStringView text)
{
    std::string number; // a short number stays within the string itself
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        number += text[i++].toLatin1();
    bool anyDigit = false;
    while (i < n && isDigit(text[i])) {
        number += text[i++].toLatin1();
        anyDigit = true;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        number += '.';
        ++i;
        while (i < n && isDigit(text[i])) {
            number += text[i++].toLatin1();
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return 0.0;
    const auto isExponentMark = [](QChar c) {
        return c == QLatin1Char('E') || c == QLatin1Char('e') || c == QLatin1Char('D') || c == QLatin1Char('d');
    };
    if (i < n && isExponentMark(text[i])) {
        qsizetype j = i + 1;
        std::string exponent("e");
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            exponent += text[j++].toLatin1();
        bool exponentDigit = false;
        while (j < n && isDigit(text[j])) {
            exponent += text[j++].toLatin1();
            exponentDigit = true;
        }
        if (exponentDigit)
            number += exponent;
    }
    const double value = std::strtod(number.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

// Reads "&H1F" or "&O17" (blanks already removed); false when the text has no
// such prefix.
bool readRadixNumber(QStringView text, double &value)
{
    if (text.size() < 2 || text[0] != QLatin1Char('&'))
        return false;
    const QChar kind = text[1].toUpper();
    const int base = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
    if (base == 0)
        return false;
    value = 0.0;
    for (qsizetype i = 2; i < text.size(); ++i) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(text[i].toUpper());
        if (digit < 0 || digit >= base)
            break;
        value = value * base + digit;
    }
    return true;
}

void separatorsToDots(QString &text)
{
    if (DecimalSeparator != QLatin1String("."))
        text.replace(DecimalSeparator, QStringLiteral("."));
}

QString replaceFirst(const QString &text, const QString &from, const QString &to)
{
    const qsizetype at = from.isEmpty() ? -1 : text.indexOf(from);
    if (at < 0)
        return text;
    QString result = text;
    return result.replace(at, from.size(), to);
}

// A text left as it is: its characters as number reading takes them (the
// separator read as the point, the blanks skipped) written into `buffer`
// instead of into a copy of the text. Nothing when the separator is not one
// character or the text does not fit.
constexpr qsizetype kCompactChars = 64;
std::optional<QStringView> compactInto(const QString &text, std::array<QChar, kCompactChars> &buffer)
{
    if (DecimalSeparator.size() != 1 || text.size() > kCompactChars)
        return std::nullopt;
    const QChar separator = DecimalSeparator.at(0);
    qsizetype size = 0;
    for (const QChar c : text) {
        if (c == separator)
            buffer[size_t(size++)] = QLatin1Char('.');
        else if (!isSkippedBlank(c))
            buffer[size_t(size++)] = c;
    }
    return QStringView(buffer.data(), size);
}

double nudgedAwayFromZero(double value)
{
    return value >= 0 ? value + kRoundingNudge : value - kRoundingNudge;
}

} // namespace

double TextToDouble(QString &text)
{
    separatorsToDots(text);
    return leadingDecimalNumber(withoutBlanks(text));
}

double TextToDouble(const QString &text)
{
    std::array<QChar, kCompactChars> buffer;
    if (const std::optional<QStringView> compact = compactInto(text, buffer))
        return leadingDecimalNumber(*compact);
    QString copy = text;
    return TextToDouble(copy);
}

double ValueOfLocalNumber(QString &text)
{
    separatorsToDots(text);
    const QString compact = withoutBlanks(text);
    double value = 0.0;
    if (readRadixNumber(compact, value))
        return value;
    return leadingDecimalNumber(compact);
}

double ValueOfLocalNumber(const QString &text)
{
    std::array<QChar, kCompactChars> buffer;
    if (const std::optional<QStringView> compact = compactInto(text, buffer)) {
        double value = 0.0;
        return readRadixNumber(*compact, value) ? value : leadingDecimalNumber(*compact);
    }
    QString copy = text;
    return ValueOfLocalNumber(copy);
}

QString DecimalSeparatorToDot(const QString &text)
{
    return replaceFirst(text, DecimalSeparator, QStringLiteral("."));
}

QString DotToDecimalSeparator(const QString &text)
{
    return replaceFirst(text, QStringLiteral("."), DecimalSeparator);
}

QString NumberTextNoTrailingZeros(double value)
{
    // Thirteen decimals, but never more than the fifteen significant digits a
    // double holds: 123456.79 must not come out as 123456.7899999999.
    const double magnitude = std::fabs(value);
    const int integerDigits =
        magnitude < 1 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    const int decimals = qBound(0, kSignificantDigits - integerDigits, kTextDecimals);
    QString text = QString::number(value, 'f', decimals);
    while (decimals > 0 && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative value must not come out as "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

double roundHalfEven(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction != 0.5)
        return fraction < 0.5 ? below : below + 1.0;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

namespace {

// 10 to the power `exponent`: the exact powers RoundValue scales by most
// often without calling pow() (the recalculation rounds every line's figures).
double powerOfTen(int exponent)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    return exponent >= 0 && exponent < int(std::size(kPowers)) ? kPowers[exponent] : std::pow(10.0, exponent);
}

} // namespace

double RoundValue(double value, int &decimals)
{
    if (decimals > kMaxRoundDecimals)
        decimals = kMaxRoundDecimals;
    if (decimals >= 0) {
        const double scale = powerOfTen(decimals);
        return roundHalfEven(nudgedAwayFromZero(value) * scale) / scale;
    }
    const double scale = powerOfTen(-decimals);
    return roundHalfEven(nudgedAwayFromZero(value / scale)) * scale;
}

double RoundValue(double value, const int &decimals)
{
    int copy = decimals;
    return RoundValue(value, copy);
}

} // namespace kz
