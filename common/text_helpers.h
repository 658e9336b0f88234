#pragma once
// Small text conversions shared by every program: quotes made safe for SQL and
// formulas, spreadsheet column letters, the depth of a task code, old DOS
// accented letters, and a random multiple of 13.

#include <QString>
#include <QVariant>
#include <utility>

namespace kz {

// Quotes

// Copy of `text` with every double quote turned into an apostrophe, so that a
// text typed by the user cannot end a quoted SQL value or formula string.
QString QuotesToApostrophes(const QString &text);

// The text without the blanks at its ends (only blanks: a tab or a line feed
// is part of the text, as in file names).
QString TrimBlanks(const QString &text);

// Proper case: the first letter of every word upper case, the others lower
// case; words are separated by blanks, tabs and line breaks.
QString ProperCase(const QString &text);
// Each word capitalised: the first letter of every run of letters, digits
// and apostrophes upper case, the others lower case ("[murs]" gives "[Murs]",
// "d'angle" gives "D'angle"); the bookmarks' texts are shown so.
QString CapitaliseWords(const QString &text);
// The same done on the caller's value itself; the text is also returned. A
// null value (an empty database field) stays null and gives an empty text.
QString QuotesToApostrophesVar(QVariant &value);

// Spreadsheet columns

// Letters of column `column` (1 "A", 26 "Z", 27 "AA", 256 "IV"). Numbers
// outside 1 to 256 give what the letter arithmetic gives (0 "@", 257 "IW").
QString ColumnLetters(int column);
// The column 1 to 256 whose letters are `text` (blanks trimmed, any case); 0
// when none is.
int ColumnNumber(const QString &text);

// Task codes

// Number of used levels (0 to 8) of a 16-character task code: the pairs before
// the first "00". A code of any other length is reported to the user and gives 0.
int TaskIndexDepth(const QString &taskCode);

// Old texts

// Copy of `text` with the accented letters of DOS code page 850 (texts of old
// files read byte for byte) turned into the same letters of Windows-1252.
QString OemToAnsiText(const QString &text);

// Files of one byte a character (the transfer buffer, the rights file) hold
// Windows-1252. The five bytes the code page leaves undefined read as U+0081
// and the like and go back as the same bytes; a character the code page
// cannot hold is written "?".
QByteArray AnsiBytes(const QString &text);
QString AnsiText(const QByteArray &bytes);
// True when every character of `text` goes into Windows-1252 as itself.
bool FitsAnsiCodePage(const QString &text);
// Upper case within Windows-1252: a letter whose capital the code page does
// not hold ("µ", "ƒ") stays as it is, and "ß" stays one letter, so that a
// name upper-cased and written back is still the same name ("ÿ" gives "Ÿ").
QString AnsiUpperCase(const QString &text);

// A random whole number from 1 to 2147483646 that is a multiple of 13.
qint32 RandomMultipleOf13();

// Exchanges two values of any type.
template <typename T>
void SwapValues(T &first, T &second)
{
    std::swap(first, second);
}

} // namespace kz
