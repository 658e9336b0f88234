/*
 * Turns the lines of one task into per-kind totals, from which each special column picks the kinds
 * it lists. The constructor marks which codes some column uses, and add() and reset() skip the
 * sums of the others. For each task the order is reset(), add() for every line, then value() per
 * column; without the reset the previous task's amounts would stay in the totals.
 */
#include "special_column_sums.h"

namespace kz {

namespace {

bool isKind(int n)
{
    return n >= 0 && n <= 99;
}

} // namespace

bool parseSpecialKinds(const QString &text, std::vector<int> &kinds)
{
    // On false, `kinds` may still hold the pairs read before the bad one.
    kinds.clear();
    if (!text.startsWith(QLatin1String("ID:"), Qt::CaseInsensitive))
        return false;
    const QString list = text.mid(3).trimmed();
    // Two characters per kind; an odd last one is read alone, so "ID:030" gives 3 and 0. An empty
    // list is accepted and gives no kinds.
    for (qsizetype at = 0; at < list.size(); at += 2) {
        bool ok = false;
        const int kind = list.mid(at, 2).toInt(&ok);
        if (!ok || !isKind(kind))
            return false;
        kinds.push_back(kind);
    }
    return true;
}

SpecialColumnSums::SpecialColumnSums(std::vector<SpecialColumn> columns,
                                     const std::array<qint16, 100> &hoursRateCurrency,
                                     const std::array<double, 100> &currencyRate)
    : m_columns(std::move(columns)), m_hoursRateCurrency(hoursRateCurrency), m_currencyRate(currencyRate)
{
    for (const SpecialColumn &column : m_columns)
        m_present[size_t(column.code)] = true;
}

void SpecialColumnSums::reset()
{
    for (int code = 0; code < kSpecialCodeCount; ++code) {
        if (m_present[size_t(code)])
            m_sums[size_t(code)].fill(0);
    }
    m_currencyCostLabour.fill(0);
    m_currencySellingLabour.fill(0);
}

void SpecialColumnSums::add(const MinuteLine &line)
{
    const int supply = line.SupplyKind, time = line.TimeKind, currency = line.LocalDouble;
    const double forced = line.Quantity * line.FreeDouble2.value_or(0);
    auto addAt = [this](SpecialCode code, int kind, double value) {
        // The kind is tested here too, because the currency calls below come without a test of
        // their own.
        if (m_present[size_t(code)] && isKind(kind))
            m_sums[size_t(code)][size_t(kind)] += value;
    };
    if (isKind(supply)) {
        addAt(SpecialCode::SupplyCost, supply, line.TotalSupply);
        addAt(SpecialCode::SupplySelling, supply, line.KSPForSupply * line.TotalSupply);
        if (forced > 0)
            addAt(SpecialCode::SupplyForced, supply, forced);
        double priceTimesQuantity = line.Quantity * line.PricePerUnit;
        // Currency 0, or one outside 0 to 99, leaves the price unconverted. Quantity 2 at price 10
        // with a rate of 1.5 gives 30.
        if (currency != 0 && isKind(currency))
            priceTimesQuantity *= m_currencyRate[size_t(currency)];
        if (priceTimesQuantity > 0)
            addAt(SpecialCode::SupplyPriceTimesQuantity, supply, priceTimesQuantity);
        addAt(SpecialCode::SupplyQuantity, supply, line.Quantity);
    }
    if (isKind(time)) {
        addAt(SpecialCode::LabourCost, time, line.TotalAmountForTime);
        addAt(SpecialCode::LabourSelling, time, line.KSPForTime * line.TotalAmountForTime);
        if (forced > 0)
            addAt(SpecialCode::LabourForced, time, forced);
        addAt(SpecialCode::LabourQuantity, time, line.Quantity);
        addAt(SpecialCode::LabourHours, time, line.TotalTime);
    }
    // The currencies: supplies under the line's currency, labour under its
    // hours kind's currency.
    addAt(SpecialCode::CurrencyCost, currency, line.TotalSupply);
    addAt(SpecialCode::CurrencySelling, currency, line.KSPForSupply * line.TotalSupply);
    // Hours kind 0, or one out of range, puts the labour under currency 0.
    const int labourCurrency = time >= 1 && time <= 99 ? m_hoursRateCurrency[size_t(time)] : 0;
    if (isKind(labourCurrency)) {
        if (m_present[size_t(SpecialCode::CurrencyCost)])
            m_currencyCostLabour[size_t(labourCurrency)] += line.TotalAmountForTime;
        if (m_present[size_t(SpecialCode::CurrencySelling)])
            m_currencySellingLabour[size_t(labourCurrency)] += line.KSPForTime * line.TotalAmountForTime;
    }
}

double SpecialColumnSums::value(const SpecialColumn &column, bool pricedByTotal, double taskQuantity) const
{
    const Sums &sums = m_sums[size_t(column.code)];
    double total = 0;
    // Kinds index the arrays unchecked, so they must be 0 to 99, as parseSpecialKinds() ensures. A
    // kind listed twice counts twice.
    for (int kind : column.kinds) {
        total += sums[size_t(kind)];
        if (column.code == SpecialCode::CurrencyCost)
            total += m_currencyCostLabour[size_t(kind)];
        else if (column.code == SpecialCode::CurrencySelling)
            total += m_currencySellingLabour[size_t(kind)];
    }
    // Sums of 10 and 20 with a quantity of 5 give 6.
    if (pricedByTotal && taskQuantity != 0)
        total /= taskQuantity;
    return total;
}

} // namespace kz
