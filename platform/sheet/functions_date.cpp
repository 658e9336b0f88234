// Date and time worksheet functions. A serial's whole part is the day (see
// date_serial.h), its fraction the time of day; functions that take a date
// also take a date typed as text, as spreadsheets coerce it.

#include "functions_date.h"

#include "date_serial.h"
#include "functions_support.h"

#include <QRegularExpression>

#include <cmath>
#include <set>

namespace kz::sheet {

namespace {

constexpr double kSecondsPerDay = 86400;

int fullYear(int year) { return year < 30 ? 2000 + year : (year < 100 ? 1900 + year : year); }

// The serial of a real calendar date given as text fields; nothing when the
// date does not exist (31/02).
std::optional<double> realDateSerial(int year, int month, int day)
{
    if (!QDate(year, month, day).isValid())
        return std::nullopt;
    return serialFromDate(year, month, day);
}

std::optional<double> dateFromText(const QString &text)
{
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})$"));
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})$"));
    if (const auto match = yearFirst.match(text); match.hasMatch())
        return realDateSerial(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (const auto match = dayFirst.match(text); match.hasMatch())
        return realDateSerial(fullYear(match.captured(3).toInt()), match.captured(2).toInt(),
                              match.captured(1).toInt());
    return std::nullopt;
}

// The time of "14:30", "14:30:15.5", "2:30 PM" as a fraction of a day (above 1
// for "25:00", as a spreadsheet reads a duration).
std::optional<double> timeFromText(const QString &text)
{
    static const QRegularExpression time(
        QStringLiteral("^(\\d{1,4}):(\\d{1,2})(?::(\\d{1,2}(?:\\.\\d+)?))?\\s*(AM|PM)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = time.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    const double seconds = match.captured(3).isEmpty() ? 0 : match.captured(3).toDouble();
    const QString half = match.captured(4).toUpper();
    if (minutes > 59 || seconds >= 60 || (!half.isEmpty() && (hours < 1 || hours > 12)))
        return std::nullopt;
    if (!half.isEmpty())
        hours = hours % 12 + (half == QLatin1String("PM") ? 12 : 0);
    return (hours * 3600 + minutes * 60 + seconds) / kSecondsPerDay;
}

// The calendar parts of a date argument (a serial or a date text).
Coerced<DateParts> dateArgument(const FunctionContext &context, std::span<const Argument> arguments,
                                std::size_t index)
{
    const Coerced<double> serial = numberArgument(context, arguments, index);
    if (!serial.ok())
        return serial.error();
    const auto parts = dateFromSerial(*serial);
    if (!parts)
        return ErrorCode::Num;
    return *parts;
}

template <typename F>
Value fromDateParts(FunctionContext &context, std::span<const Argument> arguments, F part)
{
    const Coerced<DateParts> parts = dateArgument(context, arguments, 0);
    if (!parts.ok())
        return parts.error();
    return double(part(*parts));
}

int daysInMonth(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

// The serial `months` months after the date of argument 0, for EDATE (the same
// day, held to the end of a shorter month) and EOMONTH (the month's last day).
Value shiftMonths(FunctionContext &context, std::span<const Argument> arguments, bool toMonthEnd)
{
    const Coerced<DateParts> start = dateArgument(context, arguments, 0);
    if (!start.ok())
        return start.error();
    const Coerced<double> months = integerArgument(context, arguments, 1);
    if (!months.ok())
        return months.error();
    if (std::fabs(*months) > 120000)
        return ErrorCode::Num;
    const qint64 monthIndex = qint64(start->year) * 12 + (start->month - 1) + qint64(*months);
    if (monthIndex < 1900 * 12 || monthIndex >= 10000 * 12)
        return ErrorCode::Num;
    const int year = int(monthIndex / 12), month = int(monthIndex % 12) + 1;
    const int lastDay = daysInMonth(year, month);
    const int day = toMonthEnd ? lastDay : std::min(std::max(start->day, 1), lastDay);
    const auto serial = serialFromDate(year, month, day);
    return serial ? Value(*serial) : Value(ErrorCode::Num);
}

bool isLastDayOfFebruary(const DateParts &date)
{
    return date.month == 2 && date.day == daysInMonth(date.year, 2);
}

// Working days: Monday to Friday, less the holidays listed.
constexpr double kLastSerial = 2958465; // 9999-12-31

bool isWeekend(double serial)
{
    const int weekday = weekdayOfSerial(serial);
    return weekday == 1 || weekday == 7;
}

// The whole serials of the holidays argument (a range or one value).
Coerced<std::set<double>> holidays(const FunctionContext &context, std::span<const Argument> arguments,
                                   std::size_t index)
{
    std::set<double> days;
    if (index >= arguments.size())
        return days;
    const Coerced<std::vector<double>> serials = collectNumbers(context, arguments.subspan(index, 1));
    if (!serials.ok())
        return serials.error();
    for (double serial : *serials)
        days.insert(std::floor(serial));
    return days;
}

bool isWorkingDay(double serial, const std::set<double> &offDays)
{
    return !isWeekend(serial) && !offDays.count(serial);
}

} // namespace

std::optional<double> dateTimeFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !trimmed.at(0).isDigit())
        return std::nullopt;
    if (const auto time = timeFromText(trimmed))
        return time;
    const qsizetype blank = trimmed.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    if (blank < 0)
        return dateFromText(trimmed);
    const auto date = dateFromText(trimmed.left(blank));
    const auto time = timeFromText(trimmed.mid(blank + 1).trimmed());
    if (!date || !time)
        return std::nullopt;
    return *date + *time;
}

Value fnDate(FunctionContext &c, std::span<const Argument> a)
{
    Coerced<double> parts[3] = {integerArgument(c, a, 0), integerArgument(c, a, 1), integerArgument(c, a, 2)};
    for (const auto &part : parts)
        if (!part.ok())
            return part.error();
    double year = *parts[0];
    if (year < 0 || year >= 10000)
        return ErrorCode::Num;
    if (year < 1900)
        year += 1900;
    if (std::fabs(*parts[1]) > 1e6 || std::fabs(*parts[2]) > 1e8)
        return ErrorCode::Num;
    const auto serial = serialFromDate(int(year), int(*parts[1]), int(*parts[2]));
    return serial ? Value(*serial) : Value(ErrorCode::Num);
}

// DATEDIF(start, end, unit): whole years "Y", months "M", days "D", and the
// remainders "YM" (months beyond the years), "MD" (days beyond the months),
// "YD" (days beyond the years).
Value fnDateDif(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<DateParts> start = dateArgument(c, a, 0), end = dateArgument(c, a, 1);
    const Coerced<QString> unit = textArgument(c, a, 2);
    if (!start.ok())
        return start.error();
    if (!end.ok())
        return end.error();
    if (!unit.ok())
        return unit.error();
    const QDate from(start->year, start->month, std::max(start->day, 1));
    const QDate to(end->year, end->month, std::max(end->day, 1));
    if (from > to)
        return ErrorCode::Num;
    int months = (to.year() - from.year()) * 12 + to.month() - from.month();
    if (to.day() < from.day())
        --months;
    const QString u = unit->toUpper();
    if (u == QLatin1String("Y"))
        return double(months / 12);
    if (u == QLatin1String("M"))
        return double(months);
    if (u == QLatin1String("D"))
        return double(from.daysTo(to));
    if (u == QLatin1String("YM"))
        return double(months % 12);
    if (u == QLatin1String("MD"))
        return double(from.addMonths(months).daysTo(to));
    if (u == QLatin1String("YD"))
        return double(from.addYears(months / 12).daysTo(to));
    return ErrorCode::Num;
}

Value fnDateValue(FunctionContext &c, std::span<const Argument> a)
{
    const Value text = scalarArgument(c, a, 0);
    if (text.isError())
        return text;
    if (!text.isText())
        return ErrorCode::Value;
    const auto serial = dateTimeFromText(text.text());
    return serial ? Value(std::floor(*serial)) : Value(ErrorCode::Value);
}

Value fnDay(FunctionContext &c, std::span<const Argument> a)
{
    return fromDateParts(c, a, [](const DateParts &p) { return p.day; });
}

// DAYS360(start, end, european): months of 30 days. The American method moves
// a start on the 31st or on the last day of February to the 30th, and an end
// on the 31st to the 30th when the start is then the 30th.
Value fnDays360(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<DateParts> start = dateArgument(c, a, 0), end = dateArgument(c, a, 1);
    const Coerced<bool> european = booleanArgument(c, a, 2);
    if (!start.ok())
        return start.error();
    if (!end.ok())
        return end.error();
    if (!european.ok())
        return european.error();
    int startDay = start->day, endDay = end->day;
    if (*european) {
        startDay = std::min(startDay, 30);
        endDay = std::min(endDay, 30);
    } else {
        if (startDay == 31 || isLastDayOfFebruary(*start))
            startDay = 30;
        if (endDay == 31 && startDay == 30)
            endDay = 30;
    }
    return double((end->year - start->year) * 360 + (end->month - start->month) * 30 + endDay - startDay);
}

Value fnEdate(FunctionContext &c, std::span<const Argument> a) { return shiftMonths(c, a, false); }
Value fnEomonth(FunctionContext &c, std::span<const Argument> a) { return shiftMonths(c, a, true); }

Value fnHour(FunctionContext &c, std::span<const Argument> a)
{
    return fromDateParts(c, a, [](const DateParts &p) { return p.hour; });
}

Value fnMinute(FunctionContext &c, std::span<const Argument> a)
{
    return fromDateParts(c, a, [](const DateParts &p) { return p.minute; });
}

Value fnMonth(FunctionContext &c, std::span<const Argument> a)
{
    return fromDateParts(c, a, [](const DateParts &p) { return p.month; });
}

// NETWORKDAYS(start, end, holidays): the working days from start to end, both
// counted; negative when the end comes first.
Value fnNetworkDays(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<double> start = numberArgument(c, a, 0), end = numberArgument(c, a, 1);
    if (!start.ok())
        return start.error();
    if (!end.ok())
        return end.error();
    const Coerced<std::set<double>> offDays = holidays(c, a, 2);
    if (!offDays.ok())
        return offDays.error();
    const double first = std::floor(std::min(*start, *end)), last = std::floor(std::max(*start, *end));
    if (first < 0 || last > kLastSerial)
        return ErrorCode::Num;
    double count = 0;
    for (double day = first; day <= last; ++day)
        count += isWorkingDay(day, *offDays) ? 1 : 0;
    return *end < *start ? -count : count;
}

Value fnNow(FunctionContext &, std::span<const Argument>)
{
    return serialFromDateTime(QDateTime::currentDateTime());
}

Value fnSecond(FunctionContext &c, std::span<const Argument> a)
{
    return fromDateParts(c, a, [](const DateParts &p) { return p.second; });
}

Value fnTime(FunctionContext &c, std::span<const Argument> a)
{
    Coerced<double> parts[3] = {integerArgument(c, a, 0), integerArgument(c, a, 1), integerArgument(c, a, 2)};
    for (const auto &part : parts)
        if (!part.ok())
            return part.error();
    const double seconds = *parts[0] * 3600 + *parts[1] * 60 + *parts[2];
    if (seconds < 0 || *parts[0] > 32767)
        return ErrorCode::Num;
    return std::fmod(seconds, kSecondsPerDay) / kSecondsPerDay;
}

Value fnTimeValue(FunctionContext &c, std::span<const Argument> a)
{
    const Value text = scalarArgument(c, a, 0);
    if (text.isError())
        return text;
    if (!text.isText())
        return ErrorCode::Value;
    const auto serial = dateTimeFromText(text.text());
    return serial ? Value(*serial - std::floor(*serial)) : Value(ErrorCode::Value);
}

Value fnToday(FunctionContext &, std::span<const Argument>)
{
    return serialFromDate(QDate::currentDate());
}

// WEEKDAY(date, kind): kind 1 counts Sunday 1 to Saturday 7, kind 2 Monday 1
// to Sunday 7, kind 3 Monday 0 to Sunday 6.
Value fnWeekday(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<double> serial = numberArgument(c, a, 0);
    const Coerced<double> kind = integerArgument(c, a, 1, 1);
    if (!serial.ok())
        return serial.error();
    if (!kind.ok())
        return kind.error();
    const int sundayFirst = weekdayOfSerial(*serial);
    if (sundayFirst == 0)
        return ErrorCode::Num;   // a serial outside the calendar
    const int mondayFirst = (sundayFirst + 5) % 7 + 1;
    if (*kind == 1)
        return double(sundayFirst);
    if (*kind == 2)
        return double(mondayFirst);
    if (*kind == 3)
        return double(mondayFirst - 1);
    return ErrorCode::Num;
}

// WORKDAY(start, days, holidays): the working day `days` working days after
// (before, when negative) the start.
Value fnWorkday(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<double> start = numberArgument(c, a, 0);
    const Coerced<double> days = integerArgument(c, a, 1);
    if (!start.ok())
        return start.error();
    if (!days.ok())
        return days.error();
    const Coerced<std::set<double>> offDays = holidays(c, a, 2);
    if (!offDays.ok())
        return offDays.error();
    if (*start < 0 || *start > kLastSerial || std::fabs(*days) > kLastSerial)
        return ErrorCode::Num;
    const double step = *days < 0 ? -1 : 1;
    double day = std::floor(*start);
    for (double left = std::fabs(*days); left > 0;) {
        day += step;
        if (day < 1 || day > kLastSerial)
            return ErrorCode::Num;
        if (isWorkingDay(day, *offDays))
            --left;
    }
    return day;
}

Value fnYear(FunctionContext &c, std::span<const Argument> a)
{
    return fromDateParts(c, a, [](const DateParts &p) { return p.year; });
}

} // namespace kz::sheet
