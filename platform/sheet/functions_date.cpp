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

// The serial of a calendar date given as text fields, or of the 29 February
// 1900 the serials count (day 60); nothing when the date does not exist
// (31/02) or comes before the serials (31/12/1899 stays a text).
std::optional<double> realDateSerial(int year, int month, int day)
{
    const bool countedLeapDay = year == 1900 && month == 2 && day == 29;
    if (year < 1900 || (!QDate(year, month, day).isValid() && !countedLeapDay))
        return std::nullopt;
    return serialFromDate(year, month, day);
}

// "15-mars-2024", "15 mars 2024", "1er janv. 24", "15-mars" (this year).
std::optional<double> dateWithMonthName(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,2})(?:er)?[ /.-]+(\\p{L}+\\.?)(?:[ /.-]+(\\d{2}|\\d{4}))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int month = monthOfFrenchName(match.capturedView(2));
    if (month == 0)
        return std::nullopt;
    const int year = match.capturedView(3).isEmpty() ? QDate::currentDate().year()
                                                     : fullYear(match.captured(3).toInt());
    return realDateSerial(year, month, match.captured(1).toInt());
}

std::optional<double> dateFromText(const QString &text, DateOrder order)
{
    if (const auto date = dateWithMonthName(text))
        return date;
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})$"));
    static const QRegularExpression yearLast(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})$"));
    static const QRegularExpression shortYearFirst(QStringLiteral("^(\\d{2})[/.-](\\d{1,2})[/.-](\\d{1,2})$"));
    if (const auto match = yearFirst.match(text); match.hasMatch())
        return realDateSerial(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (order == DateOrder::YearMonthDay) {
        if (const auto match = shortYearFirst.match(text); match.hasMatch())
            return realDateSerial(fullYear(match.captured(1).toInt()), match.captured(2).toInt(),
                                  match.captured(3).toInt());
        return std::nullopt;
    }
    if (const auto match = yearLast.match(text); match.hasMatch()) {
        const int first = match.captured(1).toInt(), second = match.captured(2).toInt();
        const int year = fullYear(match.captured(3).toInt());
        return order == DateOrder::MonthDayYear ? realDateSerial(year, first, second)
                                                : realDateSerial(year, second, first);
    }
    return std::nullopt;
}

// The time of "14:30", "14:30:15.5", "2:30 PM", "4PM" as a fraction of a day
// (above 1 for "25:00", as a spreadsheet reads a duration).
std::optional<double> timeFromText(const QString &text)
{
    static const QRegularExpression time(
        QStringLiteral("^(\\d{1,4}):(\\d{1,2})(?::(\\d{1,2}(?:[.,]\\d+)?))?\\s*(AM|PM)?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hourOfHalfDay(QStringLiteral("^(\\d{1,2})\\s*(AM|PM)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    auto match = time.match(text);
    const bool hourOnly = !match.hasMatch();
    if (hourOnly)
        match = hourOfHalfDay.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int hours = match.captured(1).toInt();
    const int minutes = hourOnly ? 0 : match.captured(2).toInt();
    const double seconds = hourOnly || match.captured(3).isEmpty() ? 0 : match.captured(3).replace(u',', u'.').toDouble();
    const QString half = match.captured(hourOnly ? 2 : 4).toUpper();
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

// HOUR, MINUTE and SECOND read the time rounded to the nearest second, as
// the time formats show it: 10:59:59.6 is 11:00:00.
template <typename F>
Value fromTimeParts(FunctionContext &context, std::span<const Argument> arguments, F part)
{
    const Coerced<double> serial = numberArgument(context, arguments, 0);
    if (!serial.ok())
        return serial.error();
    const auto exact = dateFromSerial(*serial);
    if (!exact)
        return ErrorCode::Num;
    if (exact->millisecond < 500)
        return double(part(*exact));
    const double day = std::floor(*serial);
    const double seconds = double(exact->hour * 3600 + exact->minute * 60 + exact->second + 1);
    const auto rounded = dateFromSerial(day + seconds / kSecondsPerDay);
    return rounded ? Value(double(part(*rounded))) : Value(ErrorCode::Num);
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

// The whole serials of the holidays argument: a range, an array or one value,
// of date serials or of dates written as text ({"2014-11-11";"2014-11-28"}),
// read as DATEVALUE reads them. A text that is no date is #VALUE!.
Coerced<std::set<double>> holidays(const FunctionContext &context, std::span<const Argument> arguments,
                                   std::size_t index)
{
    std::set<double> days;
    if (index >= arguments.size())
        return days;
    std::optional<ErrorCode> error;
    auto take = [&](const Value &value) {
        if (error)
            return;
        if (value.isText()) {
            if (const auto serial = dateTimeFromText(value.text()))
                days.insert(std::floor(*serial));
            else
                error = ErrorCode::Value;
        } else if (value.isNumber()) {
            days.insert(std::floor(value.number()));
        } else if (value.isError()) {
            error = value.error();
        } else if (value.isBoolean()) {
            error = ErrorCode::Value;
        }
    };
    const Argument &argument = arguments[index];
    if (!forEachValueIn(context, argument, take))
        take(argument.value());
    if (error)
        return *error;
    return days;
}

bool isWorkingDay(double serial, const std::set<double> &offDays)
{
    return !isWeekend(serial) && !offDays.count(serial);
}

} // namespace

int monthOfFrenchName(QStringView word, bool *fullName)
{
    static constexpr const char16_t *kMonths[] = {u"janvier", u"fevrier", u"mars", u"avril", u"mai", u"juin",
                                                  u"juillet", u"aout", u"septembre", u"octobre", u"novembre",
                                                  u"decembre"};
    QString key = word.toString().normalized(QString::NormalizationForm_D).toLower();
    key.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    if (key.endsWith(u'.'))
        key.chop(1);
    int found = 0;
    for (int month = 1; month <= 12; ++month) {
        const QStringView name(kMonths[month - 1]);
        if (key == name) {
            if (fullName)
                *fullName = true;
            return month;
        }
        if (key.size() >= 3 && name.startsWith(key)) {
            if (found)
                return 0; // "jui": June or July
            found = month;
        }
    }
    if (fullName)
        *fullName = false;
    return found;
}

DateOrder dateOrderOf(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return DateOrder::DayMonthYear;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(u'd'), month = format.indexOf(u'M'), year = format.indexOf(u'y');
    if (day < 0 || month < 0 || year < 0)
        return DateOrder::DayMonthYear;
    if (year < month && year < day)
        return DateOrder::YearMonthDay;
    return month < day ? DateOrder::MonthDayYear : DateOrder::DayMonthYear;
}

DateOrder localDateOrder()
{
    // The user's locale does not change while the program runs.
    static const DateOrder order = dateOrderOf(QLocale::system());
    return order;
}

std::optional<double> dateTimeFromText(const QString &text)
{
    return dateTimeFromText(text, localDateOrder());
}

std::optional<double> dateTimeFromText(const QString &text, DateOrder order)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !trimmed.at(0).isDigit())
        return std::nullopt;
    if (const auto time = timeFromText(trimmed))
        return time;
    if (const auto date = dateFromText(trimmed, order))
        return date;
    // A date and a time: "31/12/2024 2:30 PM", "15 mars 2024 14:30", "2024-12-31T14:30".
    for (qsizetype blank = 0; blank < trimmed.size(); ++blank) {
        if (trimmed.at(blank) != u' ' && trimmed.at(blank) != u'T')
            continue;
        const auto date = dateFromText(trimmed.left(blank), order);
        const auto time = date ? timeFromText(trimmed.mid(blank + 1).trimmed()) : std::nullopt;
        if (date && time)
            return *date + *time;
    }
    return std::nullopt;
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
    if (u == QLatin1String("D"))   // in serials: the 29 February 1900 they count is a day
        return std::floor(*numberArgument(c, a, 1)) - std::floor(*numberArgument(c, a, 0));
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
    return fromTimeParts(c, a, [](const DateParts &p) { return p.hour; });
}

Value fnMinute(FunctionContext &c, std::span<const Argument> a)
{
    return fromTimeParts(c, a, [](const DateParts &p) { return p.minute; });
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
    return fromTimeParts(c, a, [](const DateParts &p) { return p.second; });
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
// to Sunday 7, kind 3 Monday 0 to Sunday 6; kinds 11 to 17 count from 1 on
// Monday (11), Tuesday (12) ... Sunday (17).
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
    if (*kind >= 11 && *kind <= 17)
        return double((mondayFirst - 1 - (int(*kind) - 11) + 7) % 7 + 1);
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
