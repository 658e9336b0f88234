#pragma once
// What a text typed into a cell (or pasted, or imported from a delimited file)
// stands for, read as a French spreadsheet reads it: "=..." a formula, "12%"
// and "12,5 %" a percent, "1 234,5" and "1 234,50 €" a number (blanks,
// non-breaking blanks between groups of three digits, a decimal comma or
// point; a grouped number is shown grouped), "15/01/2024", "15-1-24",
// "15.01.2024", "2024-01-15" a date, "8:30", "8:30:15" a time, "15/01/2024
// 8:30" both, "VRAI"/"FAUX" (or "TRUE"/"FALSE") a
// boolean, "'123" the text "123" (the apostrophe only says "a text"), anything
// else the text as typed.

#include <QString>

namespace kz::sheet {

struct TypedEntry
{
    enum class Kind { Empty, Formula, Number, Boolean, Text };
    Kind kind = Kind::Empty;
    double number = 0;
    bool boolean = false;
    QString text;          // the formula without "=", or the text
    // The number format a cell still in "General" takes with the value
    // ("0%", a date, a time, the euro, grouping); empty when the plain number
    // says it all.
    QString numberFormat;
};

TypedEntry readTypedEntry(const QString &entry);

} // namespace kz::sheet
