#pragma once
// The sums of the bill's special columns (AA to IV) while an all-task run
// walks the minutes: each column sums one quantity of a task's lines over a
// list of supply kinds, hours kinds or currencies. The engine adds every line
// of a task's pass and hands the sums to the window, which writes them in the
// task's bill row (special_columns_run.h).

#include "minute_line.h"

#include <QString>
#include <array>
#include <vector>

namespace kz {

// The twelve kinds of sums, in the order of kSpecialColumnKinds.
enum class SpecialCode : int {
    SupplyCost, SupplySelling, LabourCost, LabourSelling, CurrencyCost, CurrencySelling,
    LabourHours, SupplyForced, SupplyQuantity, LabourQuantity, LabourForced, SupplyPriceTimesQuantity,
};

// The codes and the messages whose texts head the columns (row 1 of the bill).
struct SpecialColumnKind
{
    const char *code;   // "FO-PR" ...
    int message;
};
inline constexpr SpecialColumnKind kSpecialColumnKinds[] = {
    {"FO-PR", 2915}, {"FO-PV", 2916}, {"MO-PR", 4722}, {"MO-PV", 4723}, {"MN-PR", 4711}, {"MN-PV", 4712},
    {"MO-HR", 4720}, {"FO-PF", 2913}, {"FO-QT", 2917}, {"MO-QT", 4724}, {"MO-PF", 4721}, {"FO-PP", 2914},
};
inline constexpr int kSpecialCodeCount = int(std::size(kSpecialColumnKinds));

// One special column of the bill: its sheet column, its code and the kinds
// (or currencies) of its "ID:" list.
struct SpecialColumn
{
    int column = 0;
    SpecialCode code = SpecialCode::SupplyCost;
    std::vector<int> kinds;
};

// The kinds of an "ID:" list ("ID:0304" gives 3 and 4); false when the text
// is no such list (a pair that is no number, a kind above 99).
bool parseSpecialKinds(const QString &text, std::vector<int> &kinds);

class SpecialColumnSums
{
public:
    // `hoursRateCurrency`: the currency of each hours kind (MN-PR, MN-PV);
    // `currencyRate`: the rate of each currency against the basis (FO-PP).
    SpecialColumnSums(std::vector<SpecialColumn> columns, const std::array<qint16, 100> &hoursRateCurrency,
                      const std::array<double, 100> &currencyRate);

    const std::vector<SpecialColumn> &columns() const { return m_columns; }
    // A new task's pass: every sum back to 0.
    void reset();
    // A line of the pass, as computed.
    void add(const MinuteLine &line);
    // The value of a column for the task passed: the sum over its kinds,
    // divided by the task's quantity when the task is priced by its total
    // (a quantity of 0 divides nothing).
    double value(const SpecialColumn &column, bool pricedByTotal, double taskQuantity) const;

private:
    // Per code, one array indexed by kind; the currency codes keep a second
    // one for labour.
    using Sums = std::array<double, 100>;
    std::vector<SpecialColumn> m_columns;
    std::array<bool, kSpecialCodeCount> m_present{};
    std::array<Sums, kSpecialCodeCount> m_sums{};
    Sums m_currencyCostLabour{}, m_currencySellingLabour{};
    std::array<qint16, 100> m_hoursRateCurrency{};
    std::array<double, 100> m_currencyRate{};
};

} // namespace kz
