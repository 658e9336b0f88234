/*
 * Turns the text of a cell entry into a value, its kind and a number format, without touching any
 * cell. The public functions lead to one reader that tries its readings in a fixed order:
 * apostrophe, formula, number, full date or time, day and month, named month, boolean, and text
 * when nothing else fits. A helper that does not recognise its input returns nothing, and the next
 * is tried. The cell's own format is reduced to four classes, which settle whether "3/4" is a
 * fraction or a day and whether a bare number counts percent.
 */
#include "typed_entry.h"

#include "date_serial.h"
#include "functions_date.h"
#include "number_format.h"

#include <QDate>
#include <QRegularExpression>

namespace kz::sheet {

namespace {

const QString kPercentFormat = QStringLiteral("0%");
const QString kDecimalPercentFormat = QStringLiteral("0.00%");
const QString kDateFormat = QStringLiteral("dd/mm/yyyy");
const QString kEuroFormat = QStringLiteral("#,##0.00 \"€\";-#,##0.00 \"€\"");
const QString kGroupedFormat = QStringLiteral("#,##0");
const QString kGroupedDecimalFormat = QStringLiteral("#,##0.00");
const QString kTimeFormat = QStringLiteral("hh:mm");
const QString kTimeWithSecondsFormat = QStringLiteral("hh:mm:ss");
const QString kDateTimeFormat = QStringLiteral("dd/mm/yyyy hh:mm");

// A number without grouping ("-5", "1,5", ".5", "1e3") or with its thousands
// apart by a blank, a non-breaking blank or a narrow one ("1 234 567,5").
std::optional<double> plainNumber(const QString &text, bool *hasDecimals, bool *isGrouped = nullptr)
{
    // Comma and point are both decimal marks, so "1,234" is 1.234 and not a thousand. "5," is
    // accepted, a lone separator is not.
    static const QRegularExpression plain(
        QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    // Groups after the first need exactly three digits: "1 234 567" passes, "12 34" and "1 2345"
    // do not.
    static const QRegularExpression grouped(
        QStringLiteral("^[+-]?\\d{1,3}(?:[ \\x{00A0}\\x{202F}]\\d{3})+([.,]\\d*)?$"));
    const auto match = plain.match(text);
    const auto groupedMatch = match.hasMatch() ? match : grouped.match(text);
    if (!groupedMatch.hasMatch())
        return std::nullopt;
    if (isGrouped)
        *isGrouped = !match.hasMatch();
    QString digits = text;
    digits.remove(u' ').remove(QChar(0x00A0)).remove(QChar(0x202F)).replace(u',', u'.');
    bool ok = false;
    const double number = digits.toDouble(&ok);
    // A well-formed number can still exceed the range of a double, such as "1e999"; it then ends
    // up as text.
    if (!ok)
        return std::nullopt;
    if (hasDecimals) {
        // A digit must follow the point: "12,0" has decimals, "12," has none. This picks between
        // "0%" and "0.00%".
        const qsizetype point = digits.indexOf(u'.');
        *hasDecimals = point >= 0 && point + 1 < digits.size() && digits.at(point + 1).isDigit();
    }
    return number;
}

// The text before a trailing sign (blanks between them allowed), or nothing.
std::optional<QString> withoutSuffix(const QString &text, QChar sign)
{
    if (!text.endsWith(sign))
        return std::nullopt;
    QString rest = text.chopped(1);
    while (!rest.isEmpty() && (rest.back().isSpace() || rest.back() == QChar(0x202F)))
        rest.chop(1);
    return rest;
}

// What the cell typed into shows, for the readings that depend on it.
enum class CellShows { General, DateOrTime, Percent, OtherNumber };

CellShows cellShows(const NumberFormat &format)
{
    if (format.isGeneral() || !format.isValid())
        return CellShows::General;
    if (format.isDateOrTime())
        return CellShows::DateOrTime;
    return format.isPercent() ? CellShows::Percent : CellShows::OtherNumber;
}

const QString kBlanks = QStringLiteral("[ \\x{00A0}\\x{202F}]");

// "1 3/4", "0 1/2", "-2 1/8" anywhere; "3/4" alone only where the cell shows
// numbers (elsewhere it is a day and a month). The whole part's fraction is
// proper ("1 5/4" is no fraction); a General cell then shows a fraction with
// as many digits as the denominator typed.
std::optional<TypedEntry> fraction(const QString &text, CellShows cell)
{
    // Four digits at most for numerator and denominator keep toInt from overflowing.
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)(?:(\\d{1,9})") + kBlanks
                                            + QStringLiteral("+)?(\\d{1,4})/(\\d{1,4})$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const bool mixed = match.hasCaptured(2) && !match.capturedView(2).isEmpty();
    // Refusing a bare "3/4" here lets readEntry go on to dayAndMonth, which accepts exactly the
    // two classes refused here. The two conditions must stay complementary.
    if (!mixed && cell != CellShows::Percent && cell != CellShows::OtherNumber)
        return std::nullopt;
    const int numerator = match.captured(3).toInt(), denominator = match.captured(4).toInt();
    // The numerator is compared for mixed fractions alone, so "5/4" in a number cell is 1.25.
    if (denominator == 0 || (mixed && numerator >= denominator))
        return std::nullopt;
    TypedEntry typed;
    typed.kind = TypedEntry::Kind::Number;
    typed.plainNumber = true;
    typed.number = (mixed ? match.captured(2).toDouble() : 0) + double(numerator) / denominator;
    // The sign covers whole and fraction together: "-2 1/8" is 2 + 0.125, then negated to -2.125.
    // Signing the whole part alone would give -1.875.
    if (match.capturedView(1) == u"-")
        typed.number = -typed.number;
    const QString digits(match.capturedView(4).size(), u'?');
    typed.numberFormat = QStringLiteral("# ") + digits + u'/' + digits;
    return typed;
}

// A number, a percent, an amount in euros or a fraction, without brackets.
std::optional<TypedEntry> unsignedNumber(const QString &text, CellShows cell)
{
    TypedEntry typed;
    typed.kind = TypedEntry::Kind::Number;
    bool decimals = false, grouped = false;
    // A leading sign is accepted here despite the function's name. Plain numbers and fractions run
    // on to the percent-cell division at the end; percents and euro amounts return before it, so
    // "20" and "20 %" typed into a percent cell both give 0.2.
    if (const auto number = plainNumber(text, &decimals, &grouped)) {
        typed.number = *number;
        typed.plainNumber = true;
        if (grouped)
            typed.numberFormat = decimals ? kGroupedDecimalFormat : kGroupedFormat;
    } else if (const auto parts = fraction(text, cell)) {
        typed = *parts;
    } else if (const auto body = withoutSuffix(text, u'%')) {
        const auto number = plainNumber(*body, &decimals);
        if (!number)
            return std::nullopt;
        typed.number = *number / 100;
        typed.numberFormat = decimals ? kDecimalPercentFormat : kPercentFormat;
        return typed;
    } else if (const auto body = withoutSuffix(text, QChar(0x20AC))) {
        const auto number = plainNumber(*body, nullptr);
        if (!number)
            return std::nullopt;
        typed.number = *number;
        typed.numberFormat = kEuroFormat;
        return typed;
    } else {
        return std::nullopt;
    }
    // A number typed into a percent cell counts percent (typed_entry.h).
    if (cell == CellShows::Percent)
        typed.number /= 100;
    return typed;
}

// A number as unsignedNumber reads it, or one in accountants' brackets: a
// negative number ("(12)", "(1 234,50)", "(12 %)"). A sign inside the
// brackets, or anything but a number, leaves a text ("(-12)", "(note)").
std::optional<TypedEntry> number(const QString &text, CellShows cell)
{
    // The length test leaves at least one character between the brackets; "()" goes to
    // unsignedNumber, which refuses it.
    if (text.size() < 3 || !text.startsWith(u'(') || !text.endsWith(u')'))
        return unsignedNumber(text, cell);
    const QString inner = text.mid(1, text.size() - 2).trimmed();
    // The value is negated below, so "(-12)" would otherwise come out as 12.
    if (inner.isEmpty() || inner.startsWith(u'+') || inner.startsWith(u'-'))
        return std::nullopt;
    auto typed = unsignedNumber(inner, cell);
    if (typed)
        typed->number = -typed->number;
    return typed;
}

// Two-digit years split at 30: 29 is 2029, 30 is 1930 and 99 is 1999.
int fullYear(int year) { return year < 30 ? 2000 + year : (year < 100 ? 1900 + year : year); }

std::optional<double> calendarDate(int year, int month, int day)
{
    // QDate refuses days that do not exist, so callers can pass captured digits unchecked: 31
    // February and month 13 both end here.
    if (year < 1900 || !QDate(year, month, day).isValid())
        return std::nullopt;
    return serialFromDate(year, month, day);
}

// A day and a month alone ("3/4", "15-01"): that day of the current year,
// where the cell may show a date.
std::optional<TypedEntry> dayAndMonth(const QString &text, CellShows cell)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})([/-])(\\d{1,2})$"));
    if (cell != CellShows::General && cell != CellShows::DateOrTime)
        return std::nullopt;
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The first number is the day, the second the month. "29/02" is therefore a date in a leap
    // year and a text in other years.
    const auto serial =
        calendarDate(QDate::currentDate().year(), match.captured(3).toInt(), match.captured(1).toInt());
    if (!serial)
        return std::nullopt;
    TypedEntry typed;
    typed.kind = TypedEntry::Kind::Number;
    typed.number = *serial;
    typed.numberFormat = kDateFormat;
    return typed;
}

// A date naming its month in French: "15 janvier 2024", "15 janv. 2024",
// "1er déc. 24", "15-mars-2024", "3 avril" (this year), "janvier 2024" (its
// first day). The cell shows the month as it was written, in full or short.
std::optional<TypedEntry> dateWithMonthName(const QString &text)
{
    static const QRegularExpression dayFirst(
        QStringLiteral("^(\\d{1,2})(?:er)?[ \\x{00A0}/.-]+(\\p{L}+\\.?)(?:[ \\x{00A0}/.-]+(\\d{4}|\\d{2}))?$"),
        QRegularExpression::CaseInsensitiveOption);
    // The year needs four digits here, so "janvier 24" stays a text.
    static const QRegularExpression monthFirst(QStringLiteral("^(\\p{L}+\\.?)[ \\x{00A0}/.-]+(\\d{4})$"));
    int day = 1, year = 0;
    QStringView name;
    const auto dayMatch = dayFirst.match(text);
    const auto monthMatch = dayMatch.hasMatch() ? QRegularExpressionMatch() : monthFirst.match(text);
    if (dayMatch.hasMatch()) {
        day = dayMatch.captured(1).toInt();
        name = dayMatch.capturedView(2);
        year = dayMatch.capturedView(3).isEmpty() ? QDate::currentDate().year()
                                                  : fullYear(dayMatch.captured(3).toInt());
    } else if (monthMatch.hasMatch()) {
        name = monthMatch.capturedView(1);
        year = monthMatch.captured(2).toInt();
    } else {
        return std::nullopt;
    }
    bool fullName = false;
    const int month = monthOfFrenchName(name, &fullName);
    // The patterns accept any word, so this lookup is what turns away "7 jours" and "lot 2024".
    if (month == 0)
        return std::nullopt;
    const auto serial = calendarDate(year, month, day);
    if (!serial)
        return std::nullopt;
    TypedEntry typed;
    typed.kind = TypedEntry::Kind::Number;
    typed.number = *serial;
    const QString monthCode = fullName ? QStringLiteral("mmmm") : QStringLiteral("mmm");
    // The format repeats the parts that were typed: "janvier 2024" gives "mmmm yyyy", "3 avril"
    // gives "d mmmm" and "15 janv. 2024" gives "d mmm yyyy".
    if (monthMatch.hasMatch())
        typed.numberFormat = monthCode + QStringLiteral(" yyyy");
    else
        typed.numberFormat = QStringLiteral("d ") + monthCode
                             + (dayMatch.capturedView(3).isEmpty() ? QString() : QStringLiteral(" yyyy"));
    return typed;
}

TypedEntry readEntry(const QString &entry, CellShows cell)
{
    TypedEntry typed;
    if (entry.isEmpty())
        return typed;
    // Tested before trimming, so an apostrophe after leading blanks is an ordinary character. One
    // is dropped: "''abc" gives "'abc".
    if (entry.startsWith(u'\'')) {
        typed.kind = TypedEntry::Kind::Text;
        typed.text = entry.mid(1);
        return typed;
    }
    const QString trimmed = entry.trimmed();
    if (trimmed.startsWith(u'=') && trimmed.size() > 1) {
        typed.kind = TypedEntry::Kind::Formula;
        typed.text = trimmed.mid(1);
        return typed;
    }
    if (auto read = number(trimmed, cell))
        return *read;
    // Dates with "/", "-" or "." between day, month and year ("15/01/2024",
    // "15-01-24", "15.1.2024") or written year first ("2024-01-15"); times of
    // the day or durations ("8:30", "8:30:15", "25:00"); a date and a time.
    static const QRegularExpression date(
        QStringLiteral("^(?:\\d{1,2}([/.-])\\d{1,2}\\1(?:\\d{2}|\\d{4})|\\d{4}([/.-])\\d{1,2}\\2\\d{1,2})$"));
    static const QRegularExpression time(QStringLiteral("^(\\d{1,4}):\\d{1,2}(:\\d{1,2}(?:[.,]\\d+)?)?$"));
    // The first plain space divides date from time. Without one, the whole text is tried as
    // either; with one, both halves must match, so "15/01/2024 midi" stays a text.
    const qsizetype blank = trimmed.indexOf(u' ');
    const auto dateMatch = date.match(blank < 0 ? trimmed : trimmed.left(blank));
    const auto timeMatch = time.match(blank < 0 ? trimmed : trimmed.mid(blank + 1).trimmed());
    const bool isDate = dateMatch.hasMatch() && (blank < 0 || timeMatch.hasMatch());
    const bool isTime = blank < 0 && timeMatch.hasMatch();
    if (isDate || isTime) {
        // The patterns check shape, not values: "31/02/2024" and "8:60" match but get no serial,
        // and fall through to text.
        if (const auto serial = dateTimeFromText(trimmed)) {
            typed.kind = TypedEntry::Kind::Number;
            typed.number = *serial;
            // A serial counts days, so "25:00" is 25/24, about 1.04, and takes "[h]:mm", which
            // counts hours past 24; "hh:mm" would show 01:00.
            if (isDate)
                typed.numberFormat = blank < 0 ? kDateFormat : kDateTimeFormat;
            else if (*serial >= 1)
                typed.numberFormat = timeMatch.capturedView(2).isEmpty() ? QStringLiteral("[h]:mm")
                                                                          : QStringLiteral("[h]:mm:ss");
            else
                typed.numberFormat = timeMatch.capturedView(2).isEmpty() ? kTimeFormat : kTimeWithSecondsFormat;
            return typed;
        }
    }
    if (auto read = dayAndMonth(trimmed, cell))
        return *read;
    if (auto read = dateWithMonthName(trimmed))
        return *read;
    const QString upper = trimmed.toUpper();
    if (upper == u"TRUE" || upper == u"VRAI" || upper == u"FALSE" || upper == u"FAUX") {
        typed.kind = TypedEntry::Kind::Boolean;
        typed.boolean = upper == u"TRUE" || upper == u"VRAI";
        return typed;
    }
    typed.kind = TypedEntry::Kind::Text;
    // The entry keeps its outer blanks; the trimmed copy served the other readings.
    typed.text = entry;
    return typed;
}

} // namespace

TypedEntry readTypedEntry(const QString &entry)
{
    return readEntry(entry, CellShows::General);
}

std::optional<double> plainTypedNumber(const QString &entry)
{
    const TypedEntry typed = readTypedEntry(entry);
    // "(12)" and "1 234,5" pass. "12%" is also of kind Number but lacks the plainNumber mark, and
    // "3/4" is a date here.
    if (typed.kind == TypedEntry::Kind::Number && typed.plainNumber)
        return typed.number;
    return std::nullopt;
}

QString textKeptAsTyped(const QString &text)
{
    const TypedEntry typed = readTypedEntry(text);
    // Percents, amounts, dates and times are of kind Number too, so they also get the apostrophe.
    // Reading the result back drops it and returns the text unchanged.
    if (typed.kind == TypedEntry::Kind::Number || typed.kind == TypedEntry::Kind::Boolean)
        return QLatin1Char('\'') + text;
    return text;
}

TypedEntry readTypedEntry(const QString &entry, const NumberFormat &cellFormat)
{
    return readEntry(entry, cellShows(cellFormat));
}

} // namespace kz::sheet
