#pragma once
// The statistics frame under the quotation grid: how many of the filtered
// quotations were won, lost or are still waiting, for what amounts, and each
// part's share of the whole. Amounts are added only when every counted
// quotation is in one currency (no conversion is made).

#include <QString>
#include <optional>
#include <vector>

namespace kz::mgt {

// What the statistics read of one quotation of the result set.
struct ResultRow
{
    std::optional<int> result;      // 1 won, 2 lost, anything else waiting
    std::optional<double> amount;   // a quotation without an amount is not counted
    std::optional<QString> currency;
};

struct ResultStatistics
{
    int won = 0, lost = 0, waiting = 0;
    double wonAmount = 0, lostAmount = 0, waitingAmount = 0;
    bool mixedCurrencies = false; // the amounts are then not shown

    int count() const { return won + lost + waiting; }
    double amount() const { return wonAmount + lostAmount + waitingAmount; }
    // A part's share of the whole (0 when the whole is 0), as a fraction.
    static double share(double part, double whole) { return whole == 0 ? 0 : part / whole; }
};

ResultStatistics resultStatistics(const std::vector<ResultRow> &rows);

} // namespace kz::mgt
