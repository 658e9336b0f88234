// Date serials. Day 1 is 1900-01-01 and day 60 the fictitious 1900-02-29 that
// spreadsheets keep, so the real calendar is counted from 1899-12-31 before
// 1900-03-01 and from 1899-12-30 from that day on. Everything else is the
// proleptic Gregorian calendar of QDate.

#include "date_serial.h"

#include <cmath>

namespace kz::sheet {

namespace {

constexpr qint64 kFictitiousLeapDay = 60;     // 1900-02-29
constexpr qint64 kLastSerial = 2958465;       // 9999-12-31
constexpr qint64 kMillisecondsPerDay = 86400000;

// Julian day numbers of the two epochs: day 0 for January and February 1900,
// and day 0 once the fictitious leap day has been counted.
constexpr qint64 kEpochBeforeMarch = 2415020; // 1899-12-31
constexpr qint64 kEpochFromMarch = 2415019;   // 1899-12-30
constexpr qint64 kMarchFirst1900 = 2415080;

qint64 serialOfJulianDay(qint64 julianDay)
{
    return julianDay - (julianDay < kMarchFirst1900 ? kEpochBeforeMarch : kEpochFromMarch);
}

qint64 serialOfRealDate(const QDate &date) { return serialOfJulianDay(date.toJulianDay()); }

// The Julian day of the first of a month, the year counted as integers run
// (year 0 before year 1). QDate knows no year 0 and numbers the years before
// it from -1; as 400 Gregorian years are always 146097 days, such a month is
// taken that many cycles later and moved back.
qint64 julianDayOfFirst(qint64 year, int month)
{
    constexpr qint64 kYearsPerCycle = 400, kDaysPerCycle = 146097;
    const qint64 cycles = year > 0 ? 0 : -year / kYearsPerCycle + 1;
    return QDate(int(year + cycles * kYearsPerCycle), month, 1).toJulianDay() - cycles * kDaysPerCycle;
}

// Floor division and modulo, so that month 0 and negative months roll back.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Whether the serial lies in the calendar; checked on the double, before any
// conversion to an integer, which would be undefined for a huge serial.
bool isCalendarSerial(double serial)
{
    return std::isfinite(serial) && serial >= 0 && serial < double(kLastSerial + 1);
}

} // namespace

std::optional<double> serialFromDate(int year, int month, int day)
{
    const qint64 monthIndex = qint64(year) * 12 + (qint64(month) - 1);
    const qint64 rolledYear = floorDiv(monthIndex, 12);
    const int rolledMonth = int(monthIndex - rolledYear * 12) + 1;
    // Days may bring a month outside 1900-9999 back inside (1899-12-32 is
    // 1900-01-01); beyond a few thousand years nothing can come back.
    if (rolledYear < -100000 || rolledYear > 100000)
        return std::nullopt;
    // The first of the month is always a real date; the days are added in
    // serial space so that day 29 of February 1900 lands on the fictitious day.
    const qint64 serial = serialOfJulianDay(julianDayOfFirst(rolledYear, rolledMonth)) + (qint64(day) - 1);
    // Day 0 of January 1900 is serial 0, which spreadsheets accept and show as 1900-01-00.
    if (serial < 0 || serial > kLastSerial)
        return std::nullopt;
    return double(serial);
}

double serialFromDate(const QDate &date)
{
    return date.isValid() ? double(serialOfRealDate(date)) : 0.0;
}

double serialFromDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / double(kMillisecondsPerDay);
    return serialFromDate(dateTime.date()) + fraction;
}

std::optional<DateParts> dateFromSerial(double serial)
{
    if (!isCalendarSerial(serial))
        return std::nullopt;
    qint64 days = qint64(std::floor(serial));
    qint64 milliseconds = std::llround((serial - double(days)) * double(kMillisecondsPerDay));
    if (milliseconds >= kMillisecondsPerDay) {
        ++days;
        milliseconds -= kMillisecondsPerDay;
    }
    if (days > kLastSerial)
        return std::nullopt;

    DateParts parts;
    if (days == 0) {
        parts.day = 0;
    } else if (days == kFictitiousLeapDay) {
        parts.month = 2;
        parts.day = 29;
    } else {
        const qint64 epoch = days < kFictitiousLeapDay ? kEpochBeforeMarch : kEpochFromMarch;
        const QDate date = QDate::fromJulianDay(epoch + days);
        parts.year = date.year();
        parts.month = date.month();
        parts.day = date.day();
    }
    parts.hour = int(milliseconds / 3600000);
    parts.minute = int(milliseconds / 60000 % 60);
    parts.second = int(milliseconds / 1000 % 60);
    parts.millisecond = int(milliseconds % 1000);
    return parts;
}

int weekdayOfSerial(double serial)
{
    // Serial 1 is a Sunday in this count (the fictitious leap day shifts the
    // real calendar's Monday of 1900-01-01), which keeps WEEKDAY() compatible.
    if (!isCalendarSerial(serial))
        return 0;
    const qint64 days = qint64(std::floor(serial));
    return int((days + 6) % 7) + 1;
}

} // namespace kz::sheet
