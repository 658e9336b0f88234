#pragma once
// The number-format engine: turns a cell value and a format code into the text a
// cell shows ("General", "0.00", "#,##0.00", "# ##0.00;# ##0.00;0",
// "0.00;-0.00;\"x\"", "@", "0000", "dd/mm/yy hh:mm:ss", "0%", ...).
//
// Format codes are written with "." as decimal mark and "," as thousands mark,
// as spreadsheets store them; the text shown uses the separators given here (the
// user's locale: a blank or a non-breaking space and a comma in French).

#include "sheet_value.h"

#include <QString>

namespace kz::sheet {

struct NumberSeparators
{
    QChar decimal = QLatin1Char('.');
    QChar thousands = QLatin1Char(',');
    QChar date = QLatin1Char('/');
    QChar time = QLatin1Char(':');
};

// The separators of the user's locale; where the locale has no thousands
// separator (C, POSIX) those of French: a blank and a comma.
NumberSeparators localSeparators();

// A compiled format code. Parsing once and formatting many values is the fast path.
class NumberFormat
{
public:
    NumberFormat();                       // "General"
    explicit NumberFormat(const QString &code);
    ~NumberFormat();
    NumberFormat(const NumberFormat &);
    NumberFormat &operator=(const NumberFormat &);

    const QString &code() const;
    bool isValid() const;                 // false when the code could not be parsed
    bool isDateOrTime() const;            // the code shows a date or a time
    bool isText() const;                  // "@"
    bool isGeneral() const;               // "General" (or empty): numbers as they come
    bool isPercent() const;               // a number shown in percent ("0%", "0.00 %")

    // The text shown for `value` (texts go through the fourth section or "@",
    // booleans show "TRUE"/"FALSE" as the caller passes them, errors their text).
    QString format(const Value &value, const NumberSeparators &separators) const;

    // The colour the code asks for `value` ("[Red]" in "0.00;[Red]-0.00"), as an
    // index in the 56-entry palette (Black 1, White 2, Red 3, Green 4, Blue 5,
    // Yellow 6, Magenta 7, Cyan 8, [ColorN] N); 0 when the code names none.
    int colourIndex(const Value &value) const;

private:
    struct Impl;
    Impl *d;
};

// One-off formatting (parses the code each time).
QString formatValue(const Value &value, const QString &code, const NumberSeparators &separators);

} // namespace kz::sheet
