// Rendering of date serials with date and time sections.
//
// The time is rounded to the finest unit the section shows (the second, or the
// fraction of second of "ss.00") before it is cut into hours and minutes, so
// 10:29:59.6 shows "10:30" with "h:mm" as in spreadsheets, and a time that
// rounds up to midnight moves to the next day. Day and month names come from
// the application's locale (QLocale()), French on the users' desktops.

#include "date_serial.h"
#include "number_format_code.h"

#include <QLocale>
#include <cmath>

namespace kz::sheet::numfmt {

namespace {

constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kLastSerial = 2958465;   // 9999-12-31

struct Moment
{
    DateParts date;
    qint64 days = 0;          // whole days of the serial, for elapsed times
    qint64 secondsOfDay = 0;
    qint64 subSecond = 0;     // in units of 10^-subSecondDigits seconds
    int weekday = 1;          // 1 = Sunday
};

qint64 powerOfTen(int exponent)
{
    qint64 result = 1;
    while (exponent-- > 0)
        result *= 10;
    return result;
}

std::optional<Moment> momentOf(double serial, int subSecondDigits)
{
    // Refused before the conversion to whole days, undefined for a huge serial.
    if (!std::isfinite(serial) || serial < 0 || serial >= double(kLastSerial + 1))
        return std::nullopt;
    const qint64 unitsPerSecond = powerOfTen(subSecondDigits);
    const qint64 unitsPerDay = kSecondsPerDay * unitsPerSecond;
    Moment moment;
    moment.days = qint64(std::floor(serial));
    qint64 units = std::llround((serial - double(moment.days)) * double(unitsPerDay));
    if (units >= unitsPerDay) {
        ++moment.days;
        units -= unitsPerDay;
    }
    if (moment.days > kLastSerial)
        return std::nullopt;
    const std::optional<DateParts> date = dateFromSerial(double(moment.days));
    if (!date)
        return std::nullopt;
    moment.date = *date;
    moment.secondsOfDay = units / unitsPerSecond;
    moment.subSecond = units % unitsPerSecond;
    moment.weekday = weekdayOfSerial(double(moment.days));
    return moment;
}

QString padded(qint64 number, int width)
{
    QString text = QString::number(number);
    if (text.size() < width)
        text.prepend(QString(width - text.size(), QLatin1Char('0')));
    return text;
}

// QLocale counts days from Monday = 1 to Sunday = 7.
int localeDay(int weekday)
{
    return weekday == 1 ? 7 : weekday - 1;
}

int twelveHour(int hour)
{
    const int h = hour % 12;
    return h == 0 ? 12 : h;
}

QString datePartText(const Token &token, const Section &section, const Moment &moment, const QLocale &locale)
{
    const int hour = int(moment.secondsOfDay / 3600);
    const int shownHour = section.twelveHour ? twelveHour(hour) : hour;
    const int minute = int(moment.secondsOfDay / 60 % 60);
    const int second = int(moment.secondsOfDay % 60);
    const qint64 elapsedHours = moment.days * 24 + hour;
    switch (token.datePart) {
    case DatePart::Year2: return padded(moment.date.year % 100, 2);
    case DatePart::Year4: return padded(moment.date.year, 4);
    case DatePart::Month: return QString::number(moment.date.month);
    case DatePart::Month2: return padded(moment.date.month, 2);
    case DatePart::MonthShortName: return locale.monthName(moment.date.month, QLocale::ShortFormat);
    case DatePart::MonthName: return locale.monthName(moment.date.month, QLocale::LongFormat);
    case DatePart::MonthLetter: return locale.monthName(moment.date.month, QLocale::LongFormat).left(1);
    case DatePart::Day: return QString::number(moment.date.day);
    case DatePart::Day2: return padded(moment.date.day, 2);
    case DatePart::DayShortName: return locale.dayName(localeDay(moment.weekday), QLocale::ShortFormat);
    case DatePart::DayName: return locale.dayName(localeDay(moment.weekday), QLocale::LongFormat);
    case DatePart::Hour: return QString::number(shownHour);
    case DatePart::Hour2: return padded(shownHour, 2);
    case DatePart::Minute: return QString::number(minute);
    case DatePart::Minute2: return padded(minute, 2);
    case DatePart::Second: return QString::number(second);
    case DatePart::Second2: return padded(second, 2);
    case DatePart::ElapsedHours: return padded(elapsedHours, token.width);
    case DatePart::ElapsedMinutes: return padded(elapsedHours * 60 + minute, token.width);
    case DatePart::ElapsedSeconds: return padded((elapsedHours * 60 + minute) * 60 + second, token.width);
    }
    return QString();
}

// ".00" shows the leading digits of the fraction of second the moment was rounded to.
QString subSecondText(const Token &token, const Section &section, const Moment &moment)
{
    const QString digits = padded(moment.subSecond, section.subSecondDigits);
    return digits.left(token.width).leftJustified(token.width, QLatin1Char('0'));
}

} // namespace

std::optional<QString> renderDateTime(const Section &section, double serial, const NumberSeparators &separators)
{
    const std::optional<Moment> moment = momentOf(serial, section.subSecondDigits);
    if (!moment)
        return std::nullopt;
    const QLocale locale;
    QString out;
    out.reserve(32);
    for (const Token &token : section.tokens) {
        switch (token.kind) {
        case TokenKind::DatePart:
            out += datePartText(token, section, *moment, locale);
            break;
        case TokenKind::SubSecond:
            out += separators.decimal + subSecondText(token, section, *moment);
            break;
        case TokenKind::AmPm:
            out += moment->secondsOfDay < 12 * 3600 ? token.text : token.alternative;
            break;
        case TokenKind::DateSeparator:
            out += separators.date;
            break;
        case TokenKind::TimeSeparator:
            out += separators.time;
            break;
        default:
            out += token.text;
        }
    }
    return out;
}

} // namespace kz::sheet::numfmt
