#pragma once
// Date serial numbers as spreadsheets count them: day 1 is 1900-01-01, the
// fictitious 1900-02-29 is day 60 (kept for compatibility with the workbooks and
// formulas users bring), day 61 is 1900-03-01; the fraction is the time of day.
//
// The calendar runs from serial 0 to the end of 9999-12-31 (serial 2958465 and
// its fraction). A serial outside it (negative, 2958466 or more, infinite, not
// a number) is refused by every function taking one, never converted: cells
// may hold any double, 1e300 included.

#include <QDate>
#include <QDateTime>
#include <optional>

namespace kz::sheet {

// The serial of a date (whole number); nothing for dates before 1900-01-01 or
// after 9999-12-31. Months and days outside their range roll over as DATE() does
// (month 13 of 2024 is January 2025, day 0 is the last day of the month before).
std::optional<double> serialFromDate(int year, int month, int day);
double serialFromDate(const QDate &date);
double serialFromDateTime(const QDateTime &dateTime);

struct DateParts
{
    int year = 1900, month = 1, day = 0;
    int hour = 0, minute = 0, second = 0;
    int millisecond = 0;
};

// The calendar parts of a serial (its whole part is the date, the fraction the
// time, rounded to the millisecond); nothing for negative serials or serials past
// 9999-12-31. Serial 0 gives 1900-01-00 as spreadsheets show it.
std::optional<DateParts> dateFromSerial(double serial);

// Day of the week of a serial: 1 = Sunday ... 7 = Saturday; 0 for a serial
// outside the calendar.
int weekdayOfSerial(double serial);

} // namespace kz::sheet
