#pragma once
// The statistics of the minute (the calculation menu in view M): the
// selected lines of the open task, or all its lines, are handed to the
// estimate's statistics window with their selling-price total.
//
// The total counts print groups once: a group (a head line marked "F" in
// character 3 of its FreeField, or a line marked "G" when no group is open,
// with the "G" lines that follow it) is worth its rounded unit price times
// its quantity, the unit price being the group's summed selling prices over
// the head's quantity (rounded to the minute's quantity decimals; 0 counts
// as 1). Every other line adds its own selling price.

#include <QString>
#include <vector>

namespace kz {

class EstimateContext;
class MinuteEditGrid;

// What the minute hands to the statistics window: the line range (both 0:
// the whole minute) and its selling-price total (0 when the grid shows no
// selling prices).
struct RecapRange
{
    QString task;
    int RecapFirstLine = 0, RecapLastLine = 0;
    double RecapSellingTotal = 0;
};

// One line as the walk reads it.
struct SellingLine
{
    QString FreeField;          // null: ten blanks
    double Quantity = 0;
    double LineSellingPrice = 0;
};

// The selling-price total of `lines` (in line order) with groups counted
// once; `quantityDecimals` round a head's quantity, `sellingDecimals` the
// group's unit price.
double sellingTotalOfLines(const std::vector<SellingLine> &lines, int quantityDecimals, int sellingDecimals);

// The calculation menu's statistics: the range, its total, the hand-off.
void showMinuteStatistics(EstimateContext &estimate, MinuteEditGrid &grid);

} // namespace kz
