#pragma once
// Date and time worksheet functions, on the serials of date_serial.h: DATE,
// TIME, TODAY, NOW, YEAR ... WEEKDAY, DAYS360, EDATE, EOMONTH, DATEDIF and the
// working days of NETWORKDAYS and WORKDAY.

#include "function_api.h"

#include <QLocale>

#include <optional>

namespace kz::sheet {

// The order of the day, the month and the year in a date written with
// numbers only: the order of the user's short date format ("31/12/2024" in
// French, "12/31/2024" in American English); day first where the locale
// gives none (the C locale), as the users of the suite write dates.
enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };
DateOrder dateOrderOf(const QLocale &locale);

// The month a French month name or its abbreviation names ("mars", "janv.",
// "Février", "fevr", "déc."), accents or not, in any case; 0 when none (or
// when the letters begin two names: "jui"). `fullName` tells whether the
// whole name was written.
int monthOfFrenchName(QStringView word, bool *fullName = nullptr);
DateOrder localDateOrder();

// The serial of a date or time typed as text, as DATEVALUE, TIMEVALUE, the
// coercion of texts and the criteria read them: "31/12/2024" (in the user's
// date order), "31/12/24", "31.12.2024", "2024-12-31" (the ISO form, in any
// locale), "15 mars 2024", "14:30", "2:30:15 PM", "31/12/2024 14:30". Nothing
// for anything else or an impossible date.
std::optional<double> dateTimeFromText(const QString &text);
std::optional<double> dateTimeFromText(const QString &text, DateOrder order);

Value fnDate(FunctionContext &context, std::span<const Argument> arguments);
Value fnDateDif(FunctionContext &context, std::span<const Argument> arguments);
Value fnDateValue(FunctionContext &context, std::span<const Argument> arguments);
Value fnDay(FunctionContext &context, std::span<const Argument> arguments);
Value fnDays360(FunctionContext &context, std::span<const Argument> arguments);
Value fnEdate(FunctionContext &context, std::span<const Argument> arguments);
Value fnEomonth(FunctionContext &context, std::span<const Argument> arguments);
Value fnHour(FunctionContext &context, std::span<const Argument> arguments);
Value fnMinute(FunctionContext &context, std::span<const Argument> arguments);
Value fnMonth(FunctionContext &context, std::span<const Argument> arguments);
Value fnNetworkDays(FunctionContext &context, std::span<const Argument> arguments);
Value fnNow(FunctionContext &context, std::span<const Argument> arguments);
Value fnSecond(FunctionContext &context, std::span<const Argument> arguments);
Value fnTime(FunctionContext &context, std::span<const Argument> arguments);
Value fnTimeValue(FunctionContext &context, std::span<const Argument> arguments);
Value fnToday(FunctionContext &context, std::span<const Argument> arguments);
Value fnWeekday(FunctionContext &context, std::span<const Argument> arguments);
Value fnWorkday(FunctionContext &context, std::span<const Argument> arguments);
Value fnYear(FunctionContext &context, std::span<const Argument> arguments);

} // namespace kz::sheet
