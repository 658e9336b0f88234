#pragma once
// The arithmetic of one minute line, as the recalculation computes it: from
// the line's quantity, unit price, currency, discount, price coefficient,
// unit time, hours kind and time coefficient, its supply total, hours, labour
// amount, cost, unit and total selling prices and selling coefficients, added
// to the sums of its task. Knows neither the database nor the screen: the
// task pass reads the line, hands it here and writes back what changed.
//
// Every rounding is RoundValue (halves away from zero on the decimal value).
// The roundings marked "as displayed" below happen only when the estimate
// computes prices as displayed (PrecisionAsDisplayed).

#include <QString>
#include <array>
#include <bitset>
#include <functional>
#include <optional>

namespace kz {

// The estimate's rates and selling coefficients, indexed by currency or kind
// 0..99. Hours kind 0 has no hours and no rate: its entries are ignored.
struct KindRates
{
    std::array<double, 100> CurrencyRate{};         // rate of a currency against the basis
    std::array<double, 100> HoursRateUnitPerHour{}; // hours in one unit of the kind's time unit
    std::array<double, 100> HoursRateInBasis{};     // hourly rate in the basis currency
    std::array<QString, 100> HoursRateUnitName;
    std::array<double, 100> SupplyKindCoeff{};      // selling coefficient per supply kind
    std::array<double, 100> TimeKindCoeff{};        // selling coefficient per hours kind
};

// The entries of KindRates that computed lines were computed with: a
// currency's rate, a supply kind's coefficient, an hours kind's coefficient
// and (kinds 1 to 99) its unit, hours per unit and rate in basis.
struct KindRatesUsed
{
    std::bitset<100> currencies, supplyKinds, timeKinds;
    // Whether `a` and `b` hold the same in every entry used.
    bool sameIn(const KindRates &a, const KindRates &b) const;
};

// The estimate's settings a line computation follows.
struct LineRules
{
    bool PrecisionAsDisplayed = false;
    int sellingDecimals = 2;            // D, from SharedRoundedMinute
    int quantityDecimals = 3;           // from RoundedQtyInMinute
    int PVMode = 0;                     // selling-price mode 0..2; 1 and 2 keep sums per kind
    bool groupPricing = false;          // EnvirWord 0x2000: groups of lines priced as a whole
    bool CalcReallyEverything = false;  // compute and write every line
    int TheDefaultCurrency = 0, TheDefaultMaterialKind = 0, TheDefaultWorkForceKind = 0;
    bool ThereAreRowInColsShown = false; // kinds shown as grid columns: no defaults applied
    bool operator==(const LineRules &) const = default;
};

// Selling decimals from SharedRoundedMinute: 0 gives 2, 1 gives 1, 2 gives 0,
// 3 gives -1 (tens), 4 gives -2 (hundreds), any other value 2.
int sellingDecimals(int SharedRoundedMinute);
// Quantity decimals from RoundedQtyInMinute: 0 gives 3, 1 gives 2, 2 gives 1,
// 3 gives 0, 4 gives 4, 5 gives 5, any other value 6.
int GetNbDecRoundedQtyInMinutes(int RoundedQtyInMinute);

// The fields of a `Minute` line the computation reads and writes.
struct MinuteLine
{
    int LineNumber = 0;
    double Quantity = 0, PricePerUnit = 0;
    int LocalDouble = 0, SupplyKind = 0;        // currency, supply kind 0..99
    double PriceOff = 0, CoeffOnPrice = 1;      // discount in percent; 0 counts as 1
    double TotalSupply = 0, TimePerUnit = 0;
    std::optional<QString> TimeUnit;            // nullopt: Null in the record
    int TimeKind = 0;
    double CoeffOnTime = 1;
    double TotalTime = 0, TotalAmountForTime = 0, TotalCost = 0;
    double KSPForSupply = 0, KSPForTime = 0;
    double LineSellingPrice = 0, FreeDouble1 = 0;
    std::optional<double> FreeDouble2;          // forced unit selling price; -1 forced to zero
    QString FreeField = blankFreeField();

    // Ten blanks, shared by the lines made: a line's own text is made when it is written.
    static const QString &blankFreeField()
    {
        static const QString blank(10, QLatin1Char(' '));
        return blank;
    }
};

// The sums of one task while its lines are computed; a new task starts from
// a default-constructed one.
struct TaskSums
{
    double SumSupply = 0, SumHours = 0, SumLabour = 0, SumSelling = 0;
    std::array<double, 100> SupplyTotalByKind{}, LabourTotalByKind{}; // modes 1 and 2
    bool forcedLine = false;       // a line of the task has a forced selling price
    // Group pricing: the open group, its accumulated selling total and quantity.
    bool groupOpen = false;
    double groupAccumulator = 0, groupQuantity = 0;
    QChar previousGroupMark = QLatin1Char(' '); // FreeField character 3 of the line before
};

// What a computation did to the line.
enum class LineOutcome {
    Skipped,        // no content: nothing computed (kind corrections may be due)
    Computed,       // computed, the stored totals were right
    Changed,        // computed, the line must be written
};

// The answer to the question on a discount of 99 % or more.
enum class DiscountAnswer { Yes, No, Cancel };

class LineComputation
{
public:
    // `askDiscount` is asked about a discount of 99 % or more until it answers Cancel.
    LineComputation(const LineRules &rules, const KindRates &rates,
                    std::function<DiscountAnswer(const MinuteLine &)> askDiscount);

    // Computes `line` in place and adds it to `sums`. `kindsCorrected` tells
    // whether a kind, currency or time unit was corrected in the line (to be
    // written back even when the outcome is not Changed).
    LineOutcome compute(MinuteLine &line, TaskSums &sums, bool &kindsCorrected);
    // After the task's last line: the open group's selling total goes to the task.
    void closeGroup(TaskSums &sums) const;
    // A line of the run was computed (the selling prices are then out of date).
    bool anyLineComputed() const { return m_anyLineComputed; }
    // The rates the lines computed so far were computed with.
    const KindRatesUsed &ratesUsed() const { return m_ratesUsed; }

private:
    double asDisplayed(double value, int decimals) const;
    void openOrCloseGroup(const MinuteLine &line, double quantity, TaskSums &sums) const;

    LineRules m_rules;
    const KindRates &m_rates;
    std::function<DiscountAnswer(const MinuteLine &)> m_askDiscount;
    bool m_discountQuestionsOff = false;
    bool m_anyLineComputed = false;
    KindRatesUsed m_ratesUsed;
};

} // namespace kz
