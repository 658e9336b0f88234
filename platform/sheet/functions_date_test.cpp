// The date and time functions, as tables of cases. Serials: 45292 is
// 2024-01-01 (a Monday), 60 the fictitious 1900-02-29.

#include "functions_test_context.h"

#include "date_serial.h"
#include "functions_date.h"

#include <cmath>

using namespace kz::sheet;
using namespace kz::sheet::testing;

TEST(FunctionDate, Cases)
{
    FakeSheets sheet;
    sheet.set("A1", 45292.75); // 2024-01-01 18:00
    sheet.setColumn("B1", {Value(45299), Value(45298)}); // Monday 2024-01-08, Sunday 2024-01-07
    const FunctionCase cases[] = {
        {"DATE", {n(2024), n(1), n(1)}, 45292},
        {"DATE", {n(2024), n(13), n(1)}, 45658},
        {"DATE", {n(2024), n(3), n(0)}, 45351},
        {"DATE", {n(124), n(1), n(1)}, 45292},
        {"DATE", {n(1900), n(2), n(29)}, 60},
        {"DATE", {n(-1), n(1), n(1)}, ErrorCode::Num},
        {"DATE", {n(10000), n(1), n(1)}, ErrorCode::Num},
        {"DATE", {s("x"), n(1), n(1)}, ErrorCode::Value},
        {"TIME", {n(18), n(0), n(0)}, 0.75},
        {"TIME", {n(25), n(0), n(0)}, 1.0 / 24},
        {"TIME", {n(0), n(-1), n(0)}, ErrorCode::Num},
        {"DATEVALUE", {s("01/01/2024")}, 45292},
        {"DATEVALUE", {s("2024-01-01")}, 45292},
        {"DATEVALUE", {s("1/1/24 12:00")}, 45292},
        {"DATEVALUE", {s("31/02/2024")}, ErrorCode::Value},
        {"DATEVALUE", {n(45292)}, ErrorCode::Value},
        {"TIMEVALUE", {s("18:00")}, 0.75},
        {"TIMEVALUE", {s("6:00 PM")}, 0.75},
        {"TIMEVALUE", {s("12:00 AM")}, 0},
        {"TIMEVALUE", {s("01/01/2024 06:00:00")}, 0.25},
        {"TIMEVALUE", {s("6h")}, ErrorCode::Value},
        {"YEAR", {r("A1")}, 2024},
        {"MONTH", {r("A1")}, 1},
        {"DAY", {r("A1")}, 1},
        {"HOUR", {r("A1")}, 18},
        {"MINUTE", {n(0.5 + 1.0 / 1440 * 7)}, 7},
        {"SECOND", {n(1.0 / 86400 * 42)}, 42},
        {"YEAR", {s("2024-06-30")}, 2024},
        {"DAY", {n(60)}, 29},
        {"DAY", {n(0)}, 0},
        {"YEAR", {n(-1)}, ErrorCode::Num},
        {"MONTH", {s("x")}, ErrorCode::Value},
        {"WEEKDAY", {r("A1")}, 2},
        {"WEEKDAY", {r("A1"), n(2)}, 1},
        {"WEEKDAY", {r("A1"), n(3)}, 0},
        {"WEEKDAY", {n(45298), n(2)}, 7},
        {"WEEKDAY", {r("A1"), n(4)}, ErrorCode::Num},
        {"WEEKDAY", {n(2958465.5)}, 6},                                           // Friday 9999-12-31
        {"WEEKDAY", {n(2958466)}, ErrorCode::Num},
        {"WEEKDAY", {n(1e300)}, ErrorCode::Num},
        {"WEEKDAY", {n(-1)}, ErrorCode::Num},
        {"DAYS360", {n(45292), n(45657)}, 360},                                   // 2024-01-01 .. 2024-12-31
        {"DAYS360", {s("2024-01-31"), s("2024-03-31")}, 60},
        {"DAYS360", {s("2024-01-30"), s("2024-03-31")}, 60},
        {"DAYS360", {s("2024-01-29"), s("2024-03-31")}, 62},
        {"DAYS360", {s("2024-01-29"), s("2024-03-31"), b(true)}, 61},
        {"DAYS360", {s("2024-02-29"), s("2024-03-31")}, 30},
        {"EDATE", {s("2024-01-31"), n(1)}, 45351},                                  // 2024-02-29
        {"EDATE", {s("2024-03-15"), n(-3)}, 45275},                                 // 2023-12-15
        {"EOMONTH", {s("2024-01-15"), n(1)}, 45351},
        {"EOMONTH", {s("2024-01-15"), n(0)}, 45322},
        {"DATEDIF", {s("2020-03-15"), s("2024-01-10"), s("Y")}, 3},
        {"DATEDIF", {s("2020-03-15"), s("2024-01-10"), s("M")}, 45},
        {"DATEDIF", {s("2020-03-15"), s("2024-01-10"), s("YM")}, 9},
        {"DATEDIF", {s("2024-01-01"), s("2024-03-01"), s("D")}, 60},
        {"DATEDIF", {s("2024-01-20"), s("2024-03-10"), s("MD")}, 19},
        {"DATEDIF", {s("2024-03-01"), s("2024-01-01"), s("D")}, ErrorCode::Num},
        {"DATEDIF", {s("2024-01-01"), s("2024-03-01"), s("W")}, ErrorCode::Num},
        // Working days; B1:B2 holds two holidays, one on a Sunday.
        {"NETWORKDAYS", {s("2024-01-01"), s("2024-01-31")}, 23},
        {"NETWORKDAYS", {s("2024-01-01"), s("2024-01-31"), r("B1:B2")}, 22},
        {"NETWORKDAYS", {s("2024-01-31"), s("2024-01-01")}, -23},
        {"NETWORKDAYS", {s("2024-01-06"), s("2024-01-07")}, 0},
        {"NETWORKDAYS", {s("x"), s("2024-01-07")}, ErrorCode::Value},
        {"WORKDAY", {s("2024-01-05"), n(1)}, 45299},                               // Friday to Monday 8th
        {"WORKDAY", {s("2024-01-05"), n(1), r("B1:B2")}, 45300},                   // the 8th is a holiday
        {"WORKDAY", {s("2024-01-08"), n(-1)}, 45296},
        {"WORKDAY", {s("2024-01-05"), n(0)}, 45296},
        {"NETWORKDAYS", {n(1e300), n(1e300)}, ErrorCode::Num},
        {"WORKDAY", {n(2958465), n(1)}, ErrorCode::Num},
        {"WEEKDAY", {n(1e300)}, ErrorCode::Num},
        {"EDATE", {n(45292), n(1e300)}, ErrorCode::Num},
    };
    expectCases(sheet, cases);
}

TEST(FunctionDate, TodayAndNowFollowTheClock)
{
    FakeSheets sheet;
    const Value today = callFunction(sheet, "TODAY", {});
    const Value now = callFunction(sheet, "NOW", {});
    ASSERT_TRUE(today.isNumber());
    ASSERT_TRUE(now.isNumber());
    EXPECT_EQ(today.number(), serialFromDate(QDate::currentDate()));
    EXPECT_LE(std::floor(now.number()) - today.number(), 1);
    EXPECT_TRUE(findFunction(QStringLiteral("NOW"))->isVolatile);
    EXPECT_TRUE(findFunction(QStringLiteral("TODAY"))->isVolatile);
}

// Dates typed as text, which every function taking a number accepts.
TEST(FunctionDate, DatesAndTimesReadFromText)
{
    const struct
    {
        const char *text;
        std::optional<double> serial;
    } cases[] = {
        {"31/12/2024", 45657},  {"31.12.2024", 45657}, {"2024/12/31", 45657}, {"31-12-24", 45657},
        {"14:30", 14.5 / 24},   {"2:30 pm", 14.5 / 24}, {"25:00", 25.0 / 24},  {"31/12/2024 12:00", 45657.5},
        {"13/13/2024", {}},     {"12:60", {}},         {"13:00 PM", {}},      {"abc", {}},
        {"2024", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto serial = dateTimeFromText(QString::fromUtf8(c.text));
        ASSERT_EQ(serial.has_value(), c.serial.has_value());
        if (serial) {
            EXPECT_NEAR(*serial, *c.serial, 1e-9);
        }
    }
}

// A date of numbers only reads in the order of the user's locale; the ISO
// form reads alike everywhere.
TEST(FunctionDate, DatesReadInTheUsersOrder)
{
    EXPECT_EQ(dateOrderOf(QLocale(QStringLiteral("fr_FR"))), DateOrder::DayMonthYear);
    EXPECT_EQ(dateOrderOf(QLocale(QStringLiteral("en_US"))), DateOrder::MonthDayYear);
    EXPECT_EQ(dateOrderOf(QLocale(QStringLiteral("sv_SE"))), DateOrder::YearMonthDay);
    EXPECT_EQ(dateOrderOf(QLocale::c()), DateOrder::DayMonthYear);
    const struct
    {
        DateOrder order;
        const char *text;
        std::optional<double> serial;
    } cases[] = {
        {DateOrder::DayMonthYear, "5/3/2011", 40607},   {DateOrder::MonthDayYear, "5/3/2011", 40666},
        {DateOrder::MonthDayYear, "12/31/24", 45657},   {DateOrder::MonthDayYear, "31/12/2024", {}},
        {DateOrder::MonthDayYear, "2011-05-03", 40666}, {DateOrder::YearMonthDay, "11-05-03", 40666},
        {DateOrder::YearMonthDay, "2011/5/3 12:00", 40666.5}, {DateOrder::YearMonthDay, "3/5/2011", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto serial = dateTimeFromText(QString::fromUtf8(c.text), c.order);
        ASSERT_EQ(serial.has_value(), c.serial.has_value());
        if (serial) {
            EXPECT_NEAR(*serial, *c.serial, 1e-9);
        }
    }
}
