#pragma once
// The rows of the quotation grid for one full fill: the quotations in the
// order of the result set, and, when the first sort key is a grouped one,
// a subtotal row after each group (a second, inner level under a grouped
// second key), then a total row. The sums of the outer rows take in the
// subtotal rows inside them, so each carries a divisor: with one level the
// total is divided by 2, with two levels each outer subtotal by 2 and the
// total by 3. An ungrouped fill ends with a total row over every quotation;
// a grouped fill of one quotation has no subtotal and no total.

#include <QString>
#include <vector>

namespace kz::mgt {

enum class PlanRowKind { Quotation, InnerSubtotal, OuterSubtotal, Total };

struct PlanRow
{
    PlanRowKind kind = PlanRowKind::Quotation;
    int sheetRow = 0;    // row of the grid (data from row 2)
    int record = -1;     // Quotation: index in the result set
    QString groupValue;  // subtotals: the value of the group just ended
    int firstRow = 0;    // subtotals and total: the rows summed
    int lastRow = 0;
    QString divisor;     // "", "/2" or "/3", after each sum
};

// The group texts of one quotation (the cells of its group columns).
struct GroupKeys
{
    QString outer, inner;
};

// `levels`: 0 no grouping, 1 or 2.
std::vector<PlanRow> fillPlan(const std::vector<GroupKeys> &records, int levels);

// The group column of a sort entry of the catalogue: the client's number and
// company group by the client's number (2); currency, result and the three
// lookups by themselves; anything else does not group (0).
int groupEntryOf(int sortEntry);

// The colours of the grid's palette from entry 5 on, in the order of the
// entries 5, 6, ... (as given to entries 54, 53, ...): the column colours
// (Windows RGB; 0 reads as white) that are not black, white, silver or the
// header colour, each once, at most 50.
std::vector<int> paletteColumnColours(const std::vector<int> &columnColours, int headerColour);

// The revision letters of a stored state of 2 to 9998 ("A" for 2, "Z" for 27, "AA" for 28).
QString revisionLetters(int storedState);

} // namespace kz::mgt
