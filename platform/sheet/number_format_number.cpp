// Rendering of numbers with number, scientific, fraction and General sections.
//
// Values are displayed as spreadsheets display them: from the value rounded to
// 15 significant digits, then rounded half away from zero on its decimal digits
// (1.005 shows "1.01" with "0.00" although the double is 1.00499999...). So the
// work is done on a decimal string of those 15 digits, never on the double,
// which also makes the "%" and "," scalings exact shifts of the decimal point.

#include "number_format_code.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kz::sheet::numfmt {

namespace {

// The significant digits of a non-negative number and where its decimal point
// falls: digits "12345" with point 2 is 12.345; point -1 with "5" is 0.05.
struct Decimal
{
    std::string digits;   // no leading or trailing zeros; empty for zero
    int point = 0;

    static Decimal fromDouble(double magnitude);
    bool isZero() const { return digits.empty(); }
    void roundTo(int decimals);
    QString integerPart() const;               // "" when below 1
    QString fractionPart(int decimals) const;  // exactly `decimals` digits
    QString plainText(QChar decimalSeparator) const;  // all its digits, "0" for zero, "0,05"
};

// The 15 significant digits as "d.dddddddddddddde+XX", whatever the C locale says.
std::string fifteenDigits(double magnitude)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14);
    return std::string(buffer, result.ptr);
}

Decimal Decimal::fromDouble(double magnitude)
{
    Decimal decimal;
    if (!(magnitude > 0) || !std::isfinite(magnitude))
        return decimal;
    const std::string text = fifteenDigits(magnitude);
    const size_t exponentMark = text.find('e');
    decimal.digits = text.substr(0, 1) + text.substr(2, exponentMark - 2);
    int exponent = 0;
    const char *exponentText = text.data() + exponentMark + 1;
    if (*exponentText == '+')
        ++exponentText;
    std::from_chars(exponentText, text.data() + text.size(), exponent);
    decimal.point = exponent + 1;
    while (!decimal.digits.empty() && decimal.digits.back() == '0')
        decimal.digits.pop_back();
    return decimal;
}

void Decimal::roundTo(int decimals)
{
    const int keep = point + decimals;
    if (keep >= int(digits.size()))
        return;
    if (keep < 0) {
        digits.clear();
        point = 0;
        return;
    }
    const bool up = digits[size_t(keep)] >= '5';
    digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits[size_t(i)] == '9')
            digits[size_t(i--)] = '0';
        if (i >= 0) {
            ++digits[size_t(i)];
        } else {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        point = 0;
}

QString Decimal::integerPart() const
{
    if (point <= 0 || digits.empty())
        return QString();
    QString text = QString::fromLatin1(digits.data(), qsizetype(std::min<size_t>(size_t(point), digits.size())));
    if (point > int(digits.size()))
        text += QString(point - int(digits.size()), QLatin1Char('0'));
    return text;
}

QString Decimal::fractionPart(int decimals) const
{
    QString text(decimals, QLatin1Char('0'));
    for (int i = 0; i < decimals; ++i) {
        const int index = point + i;
        if (index >= 0 && index < int(digits.size()))
            text[i] = QLatin1Char(digits[size_t(index)]);
    }
    return text;
}

QString Decimal::plainText(QChar decimalSeparator) const
{
    QString text;
    text.reserve(int(digits.size()) + std::abs(point) + 2);
    const int size = int(digits.size());
    if (point <= 0)
        text += QLatin1Char('0');
    for (int i = 0; i < point; ++i)
        text += i < size ? QLatin1Char(digits[size_t(i)]) : QLatin1Char('0');
    if (size > point) {
        text += decimalSeparator;
        for (int i = point; i < size; ++i)
            text += i < 0 ? QLatin1Char('0') : QLatin1Char(digits[size_t(i)]);
    }
    return text;
}

double roundedTo15Digits(double magnitude)
{
    const std::string text = fifteenDigits(magnitude);
    double value = magnitude;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// ----- the digits each group shows -------------------------------------------

struct Digits
{
    QString integer, fraction, exponent, numerator, denominator;
    bool negativeExponent = false;
    bool hideFraction = false;   // a whole number with a fraction code: blanks instead of "0/1"
};

// What a placeholder shows where there is no digit: "0" a zero, "?" a blank, "#" nothing.
QChar padding(char placeholder)
{
    return placeholder == '0' ? QLatin1Char('0') : placeholder == '?' ? QLatin1Char(' ') : QChar();
}

// Integer, exponent and numerator digits fill their placeholders from the
// right; the leftmost placeholder takes every digit the others leave over.
void appendRightAligned(QString &out, const Token &token, const QString &digits, int placeholders,
                        bool grouping, QChar thousands)
{
    const int length = int(digits.size());
    const int highest = token.position == placeholders - 1 ? std::max(length - 1, token.position) : token.position;
    for (int position = highest; position >= token.position; --position) {
        const QChar c = position < length ? digits.at(length - 1 - position) : padding(token.placeholder);
        if (c.isNull())
            continue;
        out += c;
        if (grouping && position > 0 && position % 3 == 0)
            out += c == QLatin1Char(' ') ? QLatin1Char(' ') : thousands;
    }
}

// Decimals fill their placeholders from the left; trailing zeros follow the placeholder.
void appendFractionDigit(QString &out, const Token &token, const QString &digits)
{
    bool trailingZero = true;
    for (qsizetype i = token.position; i < digits.size() && trailingZero; ++i)
        trailingZero = digits.at(i) == QLatin1Char('0');
    const QChar c = trailingZero ? padding(token.placeholder) : digits.at(token.position);
    if (!c.isNull())
        out += c;
}

// A denominator's digits go left; "?" pads to the right so the slashes align.
void appendDenominatorDigit(QString &out, const Token &token, const QString &digits, int placeholders)
{
    if (token.position < digits.size()) {
        out += token.position == placeholders - 1 ? digits.mid(token.position) : QString(digits.at(token.position));
        return;
    }
    if (token.placeholder == '?')
        out += QLatin1Char(' ');
}

void appendDigit(QString &out, const Section &section, const Token &token, const Digits &digits,
                 const NumberSeparators &separators)
{
    switch (token.group) {
    case DigitGroup::Integer:
        appendRightAligned(out, token, digits.integer, section.integerDigits, section.grouping, separators.thousands);
        break;
    case DigitGroup::Fraction:
        appendFractionDigit(out, token, digits.fraction);
        break;
    case DigitGroup::Exponent:
        appendRightAligned(out, token, digits.exponent, section.exponentDigits, false, QChar());
        break;
    case DigitGroup::Numerator:
        if (digits.hideFraction)
            out += token.placeholder == '?' ? QStringLiteral(" ") : QString();
        else
            appendRightAligned(out, token, digits.numerator, section.numeratorDigits, false, QChar());
        break;
    case DigitGroup::Denominator:
        if (digits.hideFraction)
            out += token.placeholder == '?' ? QStringLiteral(" ") : QString();
        else
            appendDenominatorDigit(out, token, digits.denominator, section.denominatorDigits);
        break;
    }
}

QString renderTokens(const Section &section, const Digits &digits, double magnitude, const NumberSeparators &separators)
{
    QString out;
    out.reserve(32);
    for (const Token &token : section.tokens) {
        switch (token.kind) {
        case TokenKind::Digit:
            appendDigit(out, section, token, digits, separators);
            break;
        case TokenKind::DecimalPoint:
            // ".00" has no integer placeholder: the integer digits go before the point.
            if (section.integerDigits == 0)
                out += digits.integer;
            out += separators.decimal;
            break;
        case TokenKind::ExponentMark:
            out += token.text;
            if (digits.negativeExponent)
                out += QLatin1Char('-');
            else if (token.width)
                out += QLatin1Char('+');
            break;
        case TokenKind::Slash:
            out += digits.hideFraction ? QLatin1Char(' ') : QLatin1Char('/');
            break;
        case TokenKind::FixedDenominator:
            out += digits.hideFraction ? QString(token.text.size(), QLatin1Char(' ')) : token.text;
            break;
        case TokenKind::General:
            out += renderGeneral(magnitude, separators);
            break;
        default:
            out += token.text;
        }
    }
    return out;
}

// ----- the kinds of number sections -------------------------------------------

Digits fixedDigits(const Section &section, double magnitude)
{
    Decimal decimal = Decimal::fromDouble(magnitude);
    decimal.point += section.decimalShift;
    decimal.roundTo(section.fractionDigits);
    Digits digits;
    digits.integer = decimal.integerPart();
    digits.fraction = decimal.fractionPart(section.fractionDigits);
    return digits;
}

int floorDivision(int a, int b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

Digits scientificDigits(const Section &section, double magnitude)
{
    Decimal decimal = Decimal::fromDouble(magnitude);
    decimal.point += section.decimalShift;
    Digits digits;
    int exponent = 0;
    Decimal mantissa = decimal;
    if (!decimal.isZero()) {
        const int integerDigits = std::max(section.integerDigits, 1);
        int leading = decimal.point - 1;   // the exponent of the first significant digit
        // Rounding may carry into one more digit ("9.99" to "10.0"): choose again once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            exponent = section.engineering ? floorDivision(leading, integerDigits) * integerDigits
                                           : leading - (integerDigits - 1);
            mantissa = decimal;
            mantissa.point -= exponent;
            mantissa.roundTo(section.fractionDigits);
            const int roundedLeading = mantissa.point - 1 + exponent;
            if (roundedLeading == leading)
                break;
            leading = roundedLeading;
        }
    }
    digits.integer = mantissa.integerPart();
    digits.fraction = mantissa.fractionPart(section.fractionDigits);
    digits.exponent = QString::number(std::abs(exponent));
    digits.negativeExponent = exponent < 0;
    return digits;
}

struct Ratio
{
    double numerator = 0, denominator = 1;
};

// The closest fraction with a denominator up to `largest`, the smallest denominator on ties.
Ratio closestRatio(double value, int largest)
{
    Ratio best{std::round(value), 1};
    double bestError = std::abs(value - best.numerator);
    for (int denominator = 2; denominator <= largest && bestError > 0; ++denominator) {
        const double numerator = std::round(value * denominator);
        const double error = std::abs(value - numerator / denominator);
        if (error < bestError - 1e-12) {
            best = Ratio{numerator, double(denominator)};
            bestError = error;
        }
    }
    return best;
}

QString wholeNumberText(double whole)
{
    return whole < 1 ? QString() : Decimal::fromDouble(whole).integerPart();
}

Digits fractionDigits(const Section &section, double magnitude)
{
    const double value = roundedTo15Digits(magnitude);
    const bool hasInteger = section.integerDigits > 0;
    double whole = hasInteger ? std::floor(value) : 0;
    const double rest = value - whole;
    Ratio ratio;
    if (section.fixedDenominator > 0) {
        ratio = Ratio{std::round(rest * section.fixedDenominator), double(section.fixedDenominator)};
    } else {
        const int largest = int(std::pow(10.0, std::min(section.denominatorDigits, 5))) - 1;
        ratio = closestRatio(rest, std::max(largest, 1));
    }
    if (hasInteger && ratio.numerator >= ratio.denominator) {
        whole += std::floor(ratio.numerator / ratio.denominator);
        ratio.numerator = std::fmod(ratio.numerator, ratio.denominator);
    }
    Digits digits;
    digits.hideFraction = hasInteger && ratio.numerator == 0;
    digits.integer = digits.hideFraction && whole == 0 ? QStringLiteral("0") : wholeNumberText(whole);
    digits.numerator = QString::number(ratio.numerator, 'f', 0);
    digits.denominator = QString::number(ratio.denominator, 'f', 0);
    return digits;
}

// "General" keeps 11 characters at most: the fixed form with the decimals that
// fit, the scientific form (6 significant digits) for magnitudes of 1E+11 and
// more, or below 1E-05 where the fixed form would keep too few digits.
constexpr int kGeneralWidth = 11;

int exponentWidth(int exponent)
{
    return std::max(2, int(QString::number(std::abs(exponent)).size()));
}

QString generalScientific(const Decimal &decimal, const NumberSeparators &separators)
{
    const int leading = decimal.point - 1;
    int exponent = leading;
    Decimal mantissa;
    // Rounding may carry ("9.999999E+10" to "1E+11"), and a longer exponent
    // leaves one digit less: round again once when the width changed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int width = exponentWidth(exponent);
        mantissa = decimal;
        mantissa.point = 1;
        mantissa.roundTo(kGeneralWidth - 4 - width);   // after "d.", "E+" and the exponent
        exponent = leading + mantissa.point - 1;
        mantissa.point = 1;
        if (exponentWidth(exponent) == width)
            break;
    }
    QString text = mantissa.plainText(separators.decimal);
    text += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    return text + QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
}

} // namespace

QString renderGeneral(double magnitude, const NumberSeparators &separators)
{
    const Decimal decimal = Decimal::fromDouble(magnitude);
    if (decimal.isZero())
        return QStringLiteral("0");
    if (decimal.point > kGeneralWidth || magnitude < 1e-5)
        return generalScientific(decimal, separators);
    const int integerWidth = std::max(decimal.point, 1);
    Decimal fixed = decimal;
    fixed.roundTo(std::max(0, kGeneralWidth - integerWidth - 1));
    if (fixed.point > kGeneralWidth)
        return generalScientific(decimal, separators);
    return fixed.plainText(separators.decimal);
}

QString renderNumber(const Section &section, double magnitude, const NumberSeparators &separators)
{
    switch (section.kind) {
    case SectionKind::Scientific:
        return renderTokens(section, scientificDigits(section, magnitude), magnitude, separators);
    case SectionKind::Fraction:
        return renderTokens(section, fractionDigits(section, magnitude), magnitude, separators);
    case SectionKind::General:
        return section.tokens.size() == 1 ? renderGeneral(magnitude, separators)
                                          : renderTokens(section, Digits{}, magnitude, separators);
    default:
        return renderTokens(section, fixedDigits(section, magnitude), magnitude, separators);
    }
}

} // namespace kz::sheet::numfmt
