/*
 * Tallies the rows in one pass: an amount goes to the won, lost or waiting part, while the
 * currencies, trimmed and in capitals, are compared with the first row's until one differs.
 */
#include "statistics.h"

namespace kz::mgt {

ResultStatistics resultStatistics(const std::vector<ResultRow> &rows)
{
    ResultStatistics stats;
    bool referenceSet = false;
    QString reference;
    for (const ResultRow &row : rows) {
        // Every quotation takes part in the currency test, counted or not.
        if (!stats.mixedCurrencies) {
            const QString currency = row.currency ? row.currency->trimmed().toUpper() : QString();
            // A first row without a currency leaves an empty reference: alone it is not mixed, but
            // a later "EUR" makes it so.
            if (!referenceSet) {
                reference = currency;
                referenceSet = true;
            } else if (!row.currency || currency != reference) {
                stats.mixedCurrencies = true;
            }
        }
        if (!row.amount)
            continue;
        const int result = row.result.value_or(0);
        if (result == 1) {
            ++stats.won;
            stats.wonAmount += *row.amount;
        } else if (result == 2) {
            ++stats.lost;
            stats.lostAmount += *row.amount;
        } else {
            ++stats.waiting;
            stats.waitingAmount += *row.amount;
        }
    }
    return stats;
}

} // namespace kz::mgt
