// Text worksheet functions. CHAR and CODE use the Windows-1252 character set,
// the one of the workbooks users bring. TEXT and FIXED show numbers with the
// user's decimal and thousands marks, as the cell they feed will; a number
// turned into text anywhere else (LEN(1.5), CONCATENATE) uses ".".

#include "functions_text.h"

#include "functions_support.h"
#include "number_format.h"

#include <QList>

#include <cmath>
#include <vector>

namespace kz::sheet {

namespace {

constexpr qsizetype kMaximumTextLength = 32767;

// Windows-1252 codes 128 to 159 (0 where the code is unused).
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Arguments read in order: the first error met is the function's result.
struct TextArguments
{
    FunctionContext &context;
    std::span<const Argument> arguments;
    std::optional<ErrorCode> error;

    QString text(std::size_t index)
    {
        const Coerced<QString> t = textArgument(context, arguments, index);
        if (!t.ok() && !error)
            error = t.error();
        return t.ok() ? *t : QString();
    }
    // A whole number (a count or a position), `fallback` when left out.
    qint64 integer(std::size_t index, double fallback)
    {
        const Coerced<double> number = integerArgument(context, arguments, index, fallback);
        if (!number.ok() && !error)
            error = number.error();
        if (!number.ok())
            return 0;
        return qint64(std::clamp(*number, -1e9, 1e9));
    }
    bool fails(bool invalid)
    {
        if (invalid && !error)
            error = ErrorCode::Value;
        return error.has_value();
    }
};

Value textResult(QString text)
{
    if (text.size() > kMaximumTextLength)
        return ErrorCode::Value;
    return Value(std::move(text));
}

// LEFT and RIGHT.
Value textEnd(FunctionContext &context, std::span<const Argument> arguments, bool fromLeft)
{
    TextArguments args{context, arguments, {}};
    const QString text = args.text(0);
    const qint64 count = args.integer(1, 1);
    if (args.fails(count < 0))
        return *args.error;
    return fromLeft ? text.left(count) : text.right(count);
}

// FIND and SEARCH: the position of `sought` from `start` (1 = the first
// character), #VALUE! when it is not there.
Value findText(FunctionContext &context, std::span<const Argument> arguments, bool caseAndWildcards)
{
    TextArguments args{context, arguments, {}};
    const QString sought = args.text(0);
    const QString within = args.text(1);
    const qint64 start = args.integer(2, 1);
    if (args.fails(start < 1 || start > within.size() + 1))
        return *args.error;
    if (sought.isEmpty())
        return double(start);
    const qsizetype found = caseAndWildcards ? WildcardPattern(sought).search(within, start - 1)
                                             : within.indexOf(sought, start - 1, Qt::CaseSensitive);
    return found < 0 ? Value(ErrorCode::Value) : Value(double(found + 1));
}

template <typename F>
Value mapText(FunctionContext &context, std::span<const Argument> arguments, F transform)
{
    const Coerced<QString> text = textArgument(context, arguments, 0);
    return text.ok() ? Value(transform(*text)) : Value(text.error());
}

QString properCase(const QString &text)
{
    QString result = text;
    bool afterLetter = false;
    for (QChar &c : result) {
        c = afterLetter ? c.toLower() : c.toUpper();
        afterLetter = c.isLetter();
    }
    return result;
}

// Only the blank (code 32) is trimmed, as in a spreadsheet: a non-breaking
// space stays.
QString trimBlanks(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (c == u' ' && (result.isEmpty() || result.back() == u' '))
            continue;
        result.append(c);
    }
    if (result.endsWith(u' '))
        result.chop(1);
    return result;
}

QString withoutControlCharacters(const QString &text)
{
    QString result = text;
    result.removeIf([](QChar c) { return c.unicode() < 32; });
    return result;
}

// The letters of `text` each in the other case, one letter for one ("ß"
// stays "ß" in capitals, as spreadsheets keep it): the text keeps its length.
QString withEachLetter(const QString &text, bool upper)
{
    QList<uint> letters = text.toUcs4();
    for (uint &letter : letters)
        letter = upper ? QChar::toUpper(letter) : QChar::toLower(letter);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(letters.constData()), letters.size());
}

// The digits of `magnitude` (not negative) in the fixed form with `places`
// decimals, of which a number holds 15 significant ones: the places past
// them are zeros, as every number shown is ("0,10000000000000000000", not
// the digits of the binary value).
QString significantDigits(double magnitude, int places)
{
    if (magnitude == 0 || !std::isfinite(magnitude))
        return QString::number(0.0, 'f', places);
    const QString scientific = QString::number(magnitude, 'e', 14);   // "d.dddddddddddddde+XX"
    const qsizetype mark = scientific.indexOf(u'e');
    const int exponent = scientific.mid(mark + 1).toInt();
    QString digits = scientific.left(mark).remove(u'.');
    QString integerPart, fraction;
    if (exponent >= 0) {
        if (digits.size() < exponent + 1)
            digits += QString(exponent + 1 - digits.size(), u'0');
        integerPart = digits.left(exponent + 1);
        fraction = digits.mid(exponent + 1);
    } else {
        integerPart = QStringLiteral("0");
        fraction = QString(-exponent - 1, u'0') + digits;
    }
    fraction = fraction.left(places).leftJustified(places, u'0');
    return places > 0 ? integerPart + u'.' + fraction : integerPart;
}

// The digits of |number| rounded to `decimals`, with the user's marks, and
// thousands grouped unless `grouped` is false.
QString fixedText(double number, int decimals, bool grouped)
{
    const NumberSeparators separators = localSeparators();
    const double rounded = roundDecimal(number, decimals, Rounding::HalfAwayFromZero);
    const QString digits = significantDigits(std::fabs(rounded), std::max(decimals, 0));
    const qsizetype point = digits.indexOf(u'.');
    QString integerPart = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : separators.decimal + digits.mid(point + 1);
    if (grouped)
        for (qsizetype i = integerPart.size() - 3; i > 0; i -= 3)
            integerPart.insert(i, separators.thousands);
    return (rounded < 0 ? QStringLiteral("-") : QString()) + integerPart + fraction;
}

// Calls `visit` with the position of every character of a format code that
// is part of the code's syntax: not in a quoted text, after a backslash or
// in brackets ("[Red]", "[>=1000]").
template <typename Visit>
void forEachSyntaxCharacter(const QString &code, Visit visit)
{
    bool quoted = false, bracketed = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != u'"';
        } else if (bracketed) {
            bracketed = c != u']';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracketed = true;
        } else if (c == u'\\') {
            ++i;
        } else {
            visit(i);
        }
    }
}

// Where the user's decimal mark is a comma, a code typed into TEXT without
// any "." is taken as written with the user's marks, as French users write
// them: "# ##0,00" is "# ##0.00".
QString withCommaDecimal(const QString &code)
{
    static const bool commaIsDecimal = localSeparators().decimal == u',';
    if (!commaIsDecimal)
        return code;
    bool hasPoint = false;
    forEachSyntaxCharacter(code, [&](qsizetype i) { hasPoint = hasPoint || code.at(i) == u'.'; });
    if (hasPoint)
        return code;
    QString canonical = code;
    forEachSyntaxCharacter(code, [&](qsizetype i) {
        if (code.at(i) == u',')
            canonical[i] = u'.';
    });
    return canonical;
}

// A code written with the French letters of dates, as French users write
// them into TEXT ("jj/mm/aaaa", "jjjj j mmmm", "mmm aa"): "j" is the day,
// "a" the year. A code holds them when it has a "j", or "aa", outside quoted
// texts; "AM/PM" and "A/P" stay what they are.
QString withEnglishDateLetters(const QString &code)
{
    const auto isHalfDay = [&code](qsizetype i) {
        return code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0
               || code.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0;
    };
    bool french = false;
    forEachSyntaxCharacter(code, [&](qsizetype i) {
        const QChar c = code.at(i).toLower();
        french = french || c == u'j'
                 || (c == u'a' && i + 1 < code.size() && code.at(i + 1).toLower() == u'a' && !isHalfDay(i));
    });
    if (!french)
        return code;
    QString english = code;
    qsizetype halfDayEnd = -1;
    forEachSyntaxCharacter(code, [&](qsizetype i) {
        const QChar c = code.at(i).toLower();
        if (i < halfDayEnd)
            return;
        if (c == u'a' && isHalfDay(i))
            halfDayEnd = i + (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0 ? 5 : 3);
        else if (c == u'j')
            english[i] = u'd';
        else if (c == u'a')
            english[i] = u'y';
    });
    return english;
}

// "Standard", the French name of General, as French users write it into
// TEXT ("Standard", "Standard;-Standard"), outside quoted texts.
QString withGeneralName(const QString &code)
{
    static const QString kStandard = QStringLiteral("standard");
    std::vector<qsizetype> syntax;
    forEachSyntaxCharacter(code, [&syntax](qsizetype i) { syntax.push_back(i); });
    QString result = code;
    for (qsizetype k = qsizetype(syntax.size()) - kStandard.size(); k >= 0; --k) {
        const qsizetype at = syntax.at(std::size_t(k));
        if (syntax.at(std::size_t(k + kStandard.size() - 1)) != at + kStandard.size() - 1
            || code.mid(at, kStandard.size()).compare(kStandard, Qt::CaseInsensitive) != 0)
            continue;
        result.replace(at, kStandard.size(), QStringLiteral("General"));
    }
    return result;
}

// A format code as the format engine reads it: "." decimal mark, English
// date letters, General by its name.
QString canonicalFormatCode(const QString &code)
{
    return withCommaDecimal(withEnglishDateLetters(withGeneralName(code)));
}

} // namespace

Value fnChar(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<double> code = integerArgument(c, a, 0);
    if (!code.ok())
        return code.error();
    if (*code < 1 || *code > 255)
        return ErrorCode::Value;
    const int n = int(*code);
    const char16_t unicode = (n >= 128 && n < 160) ? kWindows1252High[n - 128] : char16_t(n);
    return QString(QChar(unicode ? unicode : char16_t(n)));
}

Value fnClean(FunctionContext &c, std::span<const Argument> a) { return mapText(c, a, withoutControlCharacters); }

Value fnCode(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<QString> text = textArgument(c, a, 0);
    if (!text.ok())
        return text.error();
    if (text->isEmpty())
        return ErrorCode::Value;
    const char16_t first = text->at(0).unicode();
    if (first < 128 || (first >= 160 && first < 256))
        return double(first);
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == first)
            return double(128 + i);
    return double('?');
}

Value fnConcatenate(FunctionContext &c, std::span<const Argument> a)
{
    TextArguments args{c, a, {}};
    QString result;
    for (std::size_t i = 0; i < a.size(); ++i)
        result += args.text(i);
    if (args.error)
        return *args.error;
    return textResult(std::move(result));
}

Value fnExact(FunctionContext &c, std::span<const Argument> a)
{
    TextArguments args{c, a, {}};
    const QString first = args.text(0), second = args.text(1);
    if (args.error)
        return *args.error;
    return Value::boolean(first == second);
}

Value fnFind(FunctionContext &c, std::span<const Argument> a) { return findText(c, a, false); }

// FIXED(number, decimals = 2, no thousands marks = FALSE).
Value fnFixed(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<double> number = numberArgument(c, a, 0);
    if (!number.ok())
        return number.error();
    const Coerced<double> decimals = integerArgument(c, a, 1, 2);
    if (!decimals.ok())
        return decimals.error();
    const Coerced<bool> noGrouping = booleanArgument(c, a, 2);
    if (!noGrouping.ok())
        return noGrouping.error();
    if (*decimals > 127)
        return ErrorCode::Value;
    return fixedText(*number, int(std::max(*decimals, -300.0)), !*noGrouping);
}

Value fnLeft(FunctionContext &c, std::span<const Argument> a) { return textEnd(c, a, true); }

Value fnLen(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<QString> text = textArgument(c, a, 0);
    return text.ok() ? Value(double(text->size())) : Value(text.error());
}

Value fnLower(FunctionContext &c, std::span<const Argument> a)
{
    return mapText(c, a, [](const QString &t) { return withEachLetter(t, false); });
}

Value fnMid(FunctionContext &c, std::span<const Argument> a)
{
    TextArguments args{c, a, {}};
    const QString text = args.text(0);
    const qint64 start = args.integer(1, 1);
    const qint64 count = args.integer(2, 0);
    if (args.fails(start < 1 || count < 0))
        return *args.error;
    return text.mid(std::min<qint64>(start - 1, text.size()), count);
}

Value fnProper(FunctionContext &c, std::span<const Argument> a) { return mapText(c, a, properCase); }

// REPLACE(text, start, count, new): `count` characters from `start` replaced.
Value fnReplace(FunctionContext &c, std::span<const Argument> a)
{
    TextArguments args{c, a, {}};
    const QString text = args.text(0);
    const qint64 start = args.integer(1, 1);
    const qint64 count = args.integer(2, 0);
    const QString replacement = args.text(3);
    if (args.fails(start < 1 || count < 0))
        return *args.error;
    const qsizetype from = std::min<qint64>(start - 1, text.size());
    return textResult(text.left(from) + replacement + text.mid(std::min<qint64>(from + count, text.size())));
}

Value fnRept(FunctionContext &c, std::span<const Argument> a)
{
    TextArguments args{c, a, {}};
    const QString text = args.text(0);
    const qint64 times = args.integer(1, 0);
    if (args.fails(times < 0 || text.size() * times > kMaximumTextLength))
        return *args.error;
    return text.repeated(times);
}

Value fnRight(FunctionContext &c, std::span<const Argument> a) { return textEnd(c, a, false); }

Value fnSearch(FunctionContext &c, std::span<const Argument> a) { return findText(c, a, true); }

// SUBSTITUTE(text, old, new, occurrence): every occurrence of `old` (exact
// case), or only the given one.
Value fnSubstitute(FunctionContext &c, std::span<const Argument> a)
{
    TextArguments args{c, a, {}};
    const QString text = args.text(0), old = args.text(1), replacement = args.text(2);
    const bool onlyOne = a.size() > 3;
    const qint64 occurrence = onlyOne ? args.integer(3, 1) : 0;
    if (args.fails(onlyOne && occurrence < 1))
        return *args.error;
    if (old.isEmpty())
        return text;
    if (!onlyOne)
        return textResult(QString(text).replace(old, replacement, Qt::CaseSensitive));
    qsizetype position = -old.size();
    for (qint64 i = 0; i < occurrence; ++i) {
        position = text.indexOf(old, position + old.size(), Qt::CaseSensitive);
        if (position < 0)
            return text;
    }
    return textResult(text.left(position) + replacement + text.mid(position + old.size()));
}

// TEXT(value, format code): the code is written with "." and "," as in the
// formats of cells, or with the user's marks (see canonicalFormatCode); a
// number typed as text is formatted as the number.
Value fnText(FunctionContext &c, std::span<const Argument> a)
{
    Value value = scalarArgument(c, a, 0);
    const Coerced<QString> code = textArgument(c, a, 1);
    if (value.isError())
        return value;
    if (!code.ok())
        return code.error();
    if (value.isText())
        if (const auto number = numberFromText(value.text()))
            value = *number;
    if (value.isEmpty())
        value = 0.0;
    // No code shows nothing (General is no default here).
    if (code->isEmpty())
        return QString();
    return formatValue(value, canonicalFormatCode(*code), localSeparators());
}

Value fnTrim(FunctionContext &c, std::span<const Argument> a) { return mapText(c, a, trimBlanks); }

Value fnUpper(FunctionContext &c, std::span<const Argument> a)
{
    return mapText(c, a, [](const QString &t) { return withEachLetter(t, true); });
}

Value fnValue(FunctionContext &c, std::span<const Argument> a)
{
    const Value value = scalarArgument(c, a, 0);
    if (value.isNumber() || value.isError())
        return value;
    if (value.isEmpty())
        return 0.0;
    if (value.isText())
        if (const auto number = numberFromText(value.text()))
            return *number;
    return ErrorCode::Value;
}

} // namespace kz::sheet
