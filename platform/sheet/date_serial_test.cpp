#include "date_serial.h"

#include <gtest/gtest.h>
#include <limits>

namespace kz::sheet {
namespace {

TEST(DateSerial, SerialFromDateRollsOverAsDateDoes)
{
    const struct { int year, month, day; double serial; } cases[] = {
        {1900, 1, 1, 1},
        {1900, 1, 0, 0},           // shown as 1900-01-00
        {1900, 2, 28, 59},
        {1900, 2, 29, 60},         // the fictitious leap day
        {1900, 3, 0, 60},          // day 0 of March is that leap day
        {1900, 2, 30, 61},
        {1900, 3, 1, 61},
        {1900, 12, 31, 366},
        {2024, 1, 1, 45292},
        {2024, 2, 29, 45351},
        {2024, 13, 1, 45658},      // month 13 is January of the next year
        {2024, 0, 1, 45261},       // month 0 is December of the year before
        {2024, -11, 1, 44927},     // 2023-01-01
        {2024, 3, 0, 45351},       // day 0 is the last day of the month before
        {2024, 1, 366, 45657},     // 2024-12-31
        {2024, 1, -1, 45290},      // 2023-12-30
        {2025, 2, 29, 45717},      // 2025-03-01
        {9999, 12, 31, 2958465},
        {1899, 12, 32, 1},         // days bring the month before 1900 back
        {1900, 1, 61, 61},         // counting through the fictitious leap day
        {1900, 3, -1, 59},
        {10000, 1, -1, 2958464},   // 9999-12-30
        {9999, 13, -1, 2958464},
        {1900, 1, 2958465, 2958465},
        // From far before the calendar, through year 0 (a leap year, as every
        // 400th) and the years before it: 1900-01-01 each time.
        {1, 1, 693596, 1},
        {0, 1, 693962, 1},
        {-400, 1, 693962 + 146097, 1},
        {-1, 12, 693962 + 31, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << '-' << c.month << '-' << c.day);
        const std::optional<double> serial = serialFromDate(c.year, c.month, c.day);
        ASSERT_TRUE(serial.has_value());
        EXPECT_EQ(*serial, c.serial);
    }
}

TEST(DateSerial, SerialFromDateRefusesDatesOutsideTheCalendar)
{
    const struct { int year, month, day; } cases[] = {
        {1899, 12, 30}, {1900, 0, 1}, {1900, 1, -1}, {10000, 1, 1}, {9999, 12, 32}, {0, 1, 1}, {-5, 1, 1},
        {2024, 2147483647, 1}, {2024, -2147483647 - 1, 1}, {1900, 1, 2958467}, {-2147483647 - 1, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << '-' << c.month << '-' << c.day);
        EXPECT_FALSE(serialFromDate(c.year, c.month, c.day).has_value());
    }
}

TEST(DateSerial, DateFromSerialGivesCalendarPartsAndTime)
{
    const struct { double serial; DateParts parts; } cases[] = {
        {0, {1900, 1, 0, 0, 0, 0, 0}},
        {1, {1900, 1, 1, 0, 0, 0, 0}},
        {59, {1900, 2, 28, 0, 0, 0, 0}},
        {60, {1900, 2, 29, 0, 0, 0, 0}},
        {61, {1900, 3, 1, 0, 0, 0, 0}},
        {45292.5, {2024, 1, 1, 12, 0, 0, 0}},
        {45292.75, {2024, 1, 1, 18, 0, 0, 0}},
        {45292 + (13 * 3600 + 45 * 60 + 30.25) / 86400.0, {2024, 1, 1, 13, 45, 30, 250}},
        {45292.9999999999, {2024, 1, 2, 0, 0, 0, 0}}, // rounds to the millisecond, into the next day
        {2958465.5, {9999, 12, 31, 12, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serial);
        const std::optional<DateParts> parts = dateFromSerial(c.serial);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->year, c.parts.year);
        EXPECT_EQ(parts->month, c.parts.month);
        EXPECT_EQ(parts->day, c.parts.day);
        EXPECT_EQ(parts->hour, c.parts.hour);
        EXPECT_EQ(parts->minute, c.parts.minute);
        EXPECT_EQ(parts->second, c.parts.second);
        EXPECT_EQ(parts->millisecond, c.parts.millisecond);
    }
}

// Serials a cell may hold but the calendar does not: each function taking a
// serial refuses them before converting anything to an integer (1e19 and
// 1e300 would not fit one).
constexpr double kOutsideTheCalendar[] = {
    -1.0, -0.5, -1e-9, 2958466.0, 2958466.5, 1e12, 9.3e18, 1e19, 1e300, -1e300,
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max(),
    std::numeric_limits<double>::lowest(),
};

TEST(DateSerial, DateFromSerialRefusesSerialsOutsideTheCalendar)
{
    for (const double serial : kOutsideTheCalendar) {
        SCOPED_TRACE(serial);
        EXPECT_FALSE(dateFromSerial(serial).has_value());
    }
}

TEST(DateSerial, WeekdayOfASerialOutsideTheCalendarIsZero)
{
    for (const double serial : kOutsideTheCalendar) {
        SCOPED_TRACE(serial);
        EXPECT_EQ(weekdayOfSerial(serial), 0);
    }
}

TEST(DateSerial, EveryDayRoundTripsThroughQDate)
{
    // Every real date from 1900 to a few years past today, both directions.
    for (QDate date(1900, 1, 1); date.year() < 2100; date = date.addDays(1)) {
        const double serial = serialFromDate(date);
        const std::optional<DateParts> parts = dateFromSerial(serial);
        ASSERT_TRUE(parts.has_value()) << date.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(QDate(parts->year, parts->month, parts->day), date) << serial;
        ASSERT_EQ(serialFromDate(date.year(), date.month(), date.day()), serial);
    }
}

TEST(DateSerial, SerialFromDateTimeAddsTheTimeOfDay)
{
    EXPECT_EQ(serialFromDateTime(QDateTime(QDate(2024, 1, 1), QTime(18, 0))), 45292.75);
    EXPECT_EQ(serialFromDate(QDate(1900, 3, 1)), 61);
    EXPECT_EQ(serialFromDate(QDate(1900, 2, 28)), 59);
}

TEST(DateSerial, WeekdayCountsFromSundayAsOne)
{
    const struct { double serial; int weekday; } cases[] = {
        {0, 7},        // Saturday 1900-01-00
        {1, 1},        // Sunday 1900-01-01 in this count
        {60, 4},       // the fictitious Wednesday 1900-02-29
        {61, 5},       // Thursday 1900-03-01, right again from here on
        {45292, 2},    // Monday 2024-01-01
        {45292.9, 2},  // the time of day does not change the day
        {45298, 1},    // Sunday 2024-01-07
        {45297, 7},    // Saturday 2024-01-06
        {2958465, 6},  // Friday 9999-12-31, the last day
        {2958465.99, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(weekdayOfSerial(c.serial), c.weekday);
    }
}

} // namespace
} // namespace kz::sheet
