#pragma once
// What a text typed into a cell (or pasted, or imported from a delimited file)
// stands for, read as a French spreadsheet reads it: "=..." a formula, "12%"
// and "12,5 %" a percent, "1 234,5" and "1 234,50 €" a number (blanks,
// non-breaking blanks between groups of three digits, a decimal comma or
// point; a grouped number is shown grouped), "15/01/2024", "15-1-24",
// "15.01.2024", "2024-01-15" a date, "8:30", "8:30:15" a time, "15/01/2024
// 8:30" both, "VRAI"/"FAUX" (or "TRUE"/"FALSE") a
// boolean, "'123" the text "123" (the apostrophe only says "a text"), anything
// else the text as typed. Accountants' brackets make a negative number
// ("(12)", "(1 234,50)"); a mixed fraction is a number ("1 3/4", "0 1/2");
// dates may name their month in French ("15 janvier 2024", "15 janv. 2024",
// "1er déc. 24", "janvier 2024" the first of the month); a day and a month
// alone ("3/4", "15-01", "3 avril") are a date of the current year.
//
// What the cell typed into shows changes a few readings, as in the common
// spreadsheet programs:
// - a number typed into a percent cell counts percent: "20" is 20 % (0,2) as
//   "20 %" is. A number below 1 follows the same rule, "0,5" is 0,5 %, as
//   where the program completes the entry with the percent sign; a program
//   that takes a number below 1 as the fraction itself (50 %) jumps at 1,
//   turning a discount typed 0,99 into 99 % and one typed 1 into 1 %.
// - "3/4" is three quarters in a cell showing numbers ("0.00", "# ?/?", a
//   percent, an amount), where it cannot be a date; in a General cell or a
//   date cell it is the 3rd of April of the current year.

#include <QString>
#include <optional>

namespace kz::sheet {

class NumberFormat;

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
    // A number written as such: digits (grouped or not), in brackets, a
    // fraction; not a percent, an amount in euros, a date or a time. The
    // grids' number columns (quantities, prices, rates) take these.
    bool plainNumber = false;
};

// The entry as typed into a General cell.
TypedEntry readTypedEntry(const QString &entry);
// The entry as typed into a cell of number format `cellFormat`.
TypedEntry readTypedEntry(const QString &entry, const NumberFormat &cellFormat);

// The number of an entry written as a plain number (see plainNumber), typed
// into a General cell; nothing for any other entry.
std::optional<double> plainTypedNumber(const QString &entry);
// A text handed back to a grid as it is held: one the grid would read as a
// number or a date ("(12)", "3/4", "janvier 2024") gets the apostrophe that
// keeps it a text.
QString textKeptAsTyped(const QString &text);

} // namespace kz::sheet
