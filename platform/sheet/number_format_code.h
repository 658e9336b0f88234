#pragma once
// The compiled form of a number-format code, private to the number-format
// engine: number_format_parse.cpp builds it, number_format_number.cpp and
// number_format_date.cpp render values with it, number_format.cpp chooses the
// section for a value.
//
// A code is up to four sections separated by ";" (positive, negative, zero,
// text). Each section is a list of tokens; digit placeholders carry the group
// they fill (integer, decimals, exponent, numerator, denominator) and their
// position within it, counted from the decimal point outwards, so rendering is
// one pass over the tokens.

#include "number_format.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace kz::sheet::numfmt {

enum class TokenKind {
    Literal,          // text shown as it is
    Digit,            // a digit placeholder 0, # or ?
    DecimalPoint,
    ExponentMark,     // "E+" or "E-"
    Slash,            // between numerator and denominator
    FixedDenominator, // "# ?/8": the denominator written in the code
    TextPlaceholder,  // "@"
    General,          // "General" inside a section
    DatePart,
    DateSeparator,    // "/" in a date section: the locale's date separator
    TimeSeparator,    // ":" in a date section: the locale's time separator
    SubSecond,        // ".0", ".00", ".000" after seconds
    AmPm,
};

enum class DigitGroup { Integer, Fraction, Exponent, Numerator, Denominator };

enum class DatePart {
    Year2, Year4, Month, Month2, MonthShortName, MonthName, MonthLetter,
    Day, Day2, DayShortName, DayName,
    Hour, Hour2, Minute, Minute2, Second, Second2,
    ElapsedHours, ElapsedMinutes, ElapsedSeconds,
};

struct Token
{
    TokenKind kind = TokenKind::Literal;
    QString text;                 // literal text; for AmPm the "AM" text, for FixedDenominator the digits
    QString alternative;          // for AmPm the "PM" text
    char placeholder = '0';       // '0', '#' or '?' for a Digit
    DigitGroup group = DigitGroup::Integer;
    int position = 0;             // index within the group, from the decimal point outwards
    DatePart datePart = DatePart::Day;
    int width = 0;                // digits of a SubSecond or of an elapsed count; "+" shown for an ExponentMark
};

enum class SectionKind { Number, Scientific, Fraction, DateTime, General, Text };

enum class Comparison { Less, LessOrEqual, Greater, GreaterOrEqual, Equal, NotEqual };

struct Condition
{
    Comparison comparison = Comparison::Greater;
    double operand = 0;

    bool accepts(double value) const;
};

struct Section
{
    SectionKind kind = SectionKind::Number;
    QList<Token> tokens;
    std::optional<Condition> condition;   // written in the code: [>=1000]
    int colour = 0;                       // [Red], [Color10]: index in the 56-entry palette, 0 for none
    bool grouping = false;                // thousands separators in the integer part
    int decimalShift = 0;                 // +2 per "%", -3 per scaling ","
    int integerDigits = 0;                // placeholders per group
    int fractionDigits = 0;
    int exponentDigits = 0;
    int numeratorDigits = 0;
    int denominatorDigits = 0;
    int fixedDenominator = 0;             // "# ?/8": 8
    bool engineering = false;             // "##0.0E+0": exponents in steps of the integer placeholders
    bool twelveHour = false;              // an AM/PM marker is present
    int subSecondDigits = 0;              // digits of the finest fraction of second shown
    bool hasTextPlaceholder = false;
};

struct CompiledCode
{
    bool valid = false;
    QList<Section> sections;
};

// Parses a format code; an empty code and "General" compile to one General section.
CompiledCode compileFormatCode(const QString &code);

// Rendering of the magnitude of a number with a Number, Scientific, Fraction or
// General section: the caller adds the minus sign when the section needs one.
QString renderNumber(const Section &section, double magnitude, const NumberSeparators &separators);
// "General" for a number's magnitude: up to 11 characters, scientific beyond.
QString renderGeneral(double magnitude, const NumberSeparators &separators);

// Rendering of a date serial with a DateTime section; nothing when the serial
// is outside the calendar (negative, past 9999-12-31).
std::optional<QString> renderDateTime(const Section &section, double serial, const NumberSeparators &separators);

// The separators of `locale`; French ones where it has no thousands separator (C).
NumberSeparators separatorsOfLocale(const QLocale &locale);

} // namespace kz::sheet::numfmt
