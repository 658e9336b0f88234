#pragma once
// Numbers as texts. Users type and read numbers with the local DecimalSeparator;
// files, formulas and SQL hold them with "."; these helpers are the only bridge
// between the two forms. RoundValue is the one rounding rule of the suite for
// prices, quantities and coefficients: every module rounds through it so that
// the same figure always gives the same rounded amount.

#include <QString>

namespace kz {

// Reading numbers

// Turns every DecimalSeparator of `text` into "." (the caller's text is
// changed, as callers go on using the "." form) and reads the number at its
// start: blanks, tabs and line feeds are skipped anywhere, then an optional
// sign, digits, one "." and an optional exponent ("E" or "D"). Reading stops
// at the first character that cannot continue the number; no number gives 0.
double TextToDouble(QString &text);
double TextToDouble(const QString &text);

// The same, and a text starting with "&H" or "&O" reads as a hexadecimal or
// octal whole number.
double ValueOfLocalNumber(QString &text);
double ValueOfLocalNumber(const QString &text);

// Writing numbers

// Copy of `text` with its first DecimalSeparator turned into ".".
QString DecimalSeparatorToDot(const QString &text);
// Copy of `text` with its first "." turned into DecimalSeparator.
QString DotToDecimalSeparator(const QString &text);
// `value` with 13 decimals and "." as decimal point, trailing zeros and a
// final "." removed: 12.5 gives "12.5", 12 gives "12", 1e-14 gives "0".
QString NumberTextNoTrailingZeros(double value);

// Rounding

// Rounds to `decimals` places (negative: to tens, hundreds...), halves away
// from zero. The value is first moved 0.00000001 away from zero, so that
// amounts stored just below a half (1.005) round up as the user expects, then
// rounded with halves to even. More than 7 decimals are taken as 7; the
// overload taking a variable writes the 7 back into it.
double RoundValue(double value, int &decimals);
double RoundValue(double value, const int &decimals);

// Rounds to a whole number with exact halves going to the even neighbour (2.5
// gives 2, 3.5 gives 4): the rounding of the system's own number conversions,
// used where a figure is rounded to a whole number outside prices.
double roundHalfEven(double value);

} // namespace kz
