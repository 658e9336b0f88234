// Statistical worksheet functions. The conditional aggregates visit only the
// non-blank cells of one of their ranges (FunctionContext::forEachCell) and read
// the matching cells of the others, so a criterion over a whole column costs
// what the column holds. Blank cells matter only to a criterion that blank cells
// meet ("", "=", "<>x"): COUNTIF then counts them as the range's size less the
// non-blank cells that fail.

#include "functions_statistics.h"

#include "functions_support.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

namespace kz::sheet {

namespace {

// Criteria ranges of one shape with their criteria; positions are offsets from
// each range's top-left cell.
class Conditions
{
public:
    void add(const RangeRef &range, const Value &criterion)
    {
        m_ranges.push_back(range);
        m_criteria.emplace_back(criterion);
    }
    const RangeRef &shape() const { return m_ranges.front(); }
    bool sameShapes() const
    {
        return std::all_of(m_ranges.begin(), m_ranges.end(), [this](const RangeRef &r) {
            return r.rowCount() == shape().rowCount() && r.columnCount() == shape().columnCount();
        });
    }
    bool allMatchAt(const FunctionContext &context, int rowOffset, int columnOffset) const
    {
        for (std::size_t i = 0; i < m_ranges.size(); ++i) {
            const RangeRef &r = m_ranges[i];
            if (!m_criteria[i].matches(context.cellValue(r.sheet, r.firstRow + rowOffset, r.firstColumn + columnOffset)))
                return false;
        }
        return true;
    }
    // A range whose criterion no blank cell meets: its non-blank cells hold
    // every match.
    const RangeRef *selectiveRange() const
    {
        for (std::size_t i = 0; i < m_ranges.size(); ++i)
            if (!m_criteria[i].matchesEmpty())
                return &m_ranges[i];
        return nullptr;
    }
    // Calls `visit` with the offsets of the non-blank cells of `range` where
    // every criterion matches.
    void forEachMatchIn(const FunctionContext &context, const RangeRef &range,
                        const std::function<void(int, int)> &visit) const
    {
        context.forEachCell(range, [&](int row, int column, const Value &) {
            const int rowOffset = row - range.firstRow, columnOffset = column - range.firstColumn;
            if (allMatchAt(context, rowOffset, columnOffset))
                visit(rowOffset, columnOffset);
        });
    }
    // The number of positions where every criterion matches.
    double count(const FunctionContext &context) const
    {
        if (const RangeRef *range = selectiveRange()) {
            double matches = 0;
            forEachMatchIn(context, *range, [&](int, int) { ++matches; });
            return matches;
        }
        // Every blank position matches: count the non-blank ones that fail.
        const int columns = shape().columnCount();
        std::unordered_set<qint64> failing, seen;
        for (const RangeRef &range : m_ranges)
            context.forEachCell(range, [&](int row, int column, const Value &) {
                const qint64 key = qint64(row - range.firstRow) * columns + (column - range.firstColumn);
                if (seen.insert(key).second
                    && !allMatchAt(context, row - range.firstRow, column - range.firstColumn))
                    failing.insert(key);
            });
        return double(shape().rowCount()) * columns - double(failing.size());
    }

private:
    std::vector<RangeRef> m_ranges;
    std::vector<Criterion> m_criteria;
};

RangeRef resized(const RangeRef &range, const RangeRef &shape)
{
    return RangeRef{range.sheet, range.firstRow, range.firstColumn, range.firstRow + shape.rowCount() - 1,
                    range.firstColumn + shape.columnCount() - 1};
}

struct SumAndCount
{
    double sum = 0;
    double count = 0;
    std::optional<ErrorCode> error;
};

// The numbers of `values` (a range of the conditions' shape) where every
// criterion matches; the first error there is the result.
SumAndCount sumWhere(const FunctionContext &context, const Conditions &conditions, const RangeRef &values)
{
    SumAndCount result;
    const RangeRef *selective = conditions.selectiveRange();
    conditions.forEachMatchIn(context, selective ? *selective : values, [&](int rowOffset, int columnOffset) {
        const Value value = context.cellValue(values.sheet, values.firstRow + rowOffset, values.firstColumn + columnOffset);
        if (value.isNumber()) {
            result.sum += value.number();
            ++result.count;
        } else if (value.isError() && !result.error) {
            result.error = value.error();
        }
    });
    return result;
}

// SUMIF and AVERAGEIF: (range, criterion, values range resized to the first).
Coerced<SumAndCount> singleCriterion(FunctionContext &context, std::span<const Argument> arguments)
{
    if (!arguments[0].isRange())
        return rangeError(arguments[0]);
    if (arguments.size() > 2 && !arguments[2].isRange())
        return rangeError(arguments[2]);
    Conditions conditions;
    conditions.add(arguments[0].range(), context.scalar(arguments[1]));
    const RangeRef values = arguments.size() > 2 ? resized(arguments[2].range(), arguments[0].range())
                                                 : arguments[0].range();
    const SumAndCount result = sumWhere(context, conditions, values);
    if (result.error)
        return *result.error;
    return result;
}

// The pairs (range, criterion) from argument `first` on, for COUNTIFS,
// SUMIFS and AVERAGEIFS; every range of one shape.
Coerced<Conditions> criteriaPairs(FunctionContext &context, std::span<const Argument> arguments, std::size_t first)
{
    if ((arguments.size() - first) % 2 != 0 || arguments.size() <= first)
        return ErrorCode::Value;
    Conditions conditions;
    for (std::size_t i = first; i < arguments.size(); i += 2) {
        if (!arguments[i].isRange())
            return rangeError(arguments[i]);
        conditions.add(arguments[i].range(), context.scalar(arguments[i + 1]));
    }
    if (!conditions.sameShapes())
        return ErrorCode::Value;
    return conditions;
}

// SUMIFS and AVERAGEIFS: (values range, range, criterion, range, criterion ...).
Coerced<SumAndCount> severalCriteria(FunctionContext &context, std::span<const Argument> arguments)
{
    if (!arguments[0].isRange())
        return rangeError(arguments[0]);
    const Coerced<Conditions> conditions = criteriaPairs(context, arguments, 1);
    if (!conditions.ok())
        return conditions.error();
    const RangeRef &values = arguments[0].range();
    if (values.rowCount() != conditions->shape().rowCount() || values.columnCount() != conditions->shape().columnCount())
        return ErrorCode::Value;
    const SumAndCount result = sumWhere(context, *conditions, values);
    if (result.error)
        return *result.error;
    return result;
}

Value average(const Coerced<SumAndCount> &result)
{
    if (!result.ok())
        return result.error();
    return result->count == 0 ? Value(ErrorCode::Div0) : numberResult(result->sum / result->count);
}

Value extreme(FunctionContext &context, std::span<const Argument> arguments, bool maximum,
              AggregateKind kind = AggregateKind::Numbers)
{
    std::optional<double> best;
    const auto error = forEachNumber(context, arguments, kind, [&](double n) {
        if (!best || (maximum ? n > *best : n < *best))
            best = n;
    });
    if (error)
        return *error;
    return best.value_or(0);
}

// The variance of `numbers`, of the sample (n - 1) or of the population.
Coerced<double> varianceOf(const std::vector<double> &numbers, bool sample)
{
    const std::size_t count = numbers.size();
    if (count < (sample ? 2u : 1u))
        return ErrorCode::Div0;
    // Two passes: the mean, then the squares of the deviations from it, never
    // a difference of sums of squares (three cells of 1E30 deviate by 0, not
    // by 1.7E14). The sum of the deviations corrects the mean's own rounding.
    double mean = 0;
    for (double n : numbers)
        mean += n;
    mean /= double(count);
    double squares = 0, deviations = 0;
    for (double n : numbers) {
        squares += (n - mean) * (n - mean);
        deviations += n - mean;
    }
    squares -= deviations * deviations / double(count);
    return std::max(squares, 0.0) / double(sample ? count - 1 : count);
}

Coerced<double> variance(FunctionContext &context, std::span<const Argument> arguments, bool sample)
{
    const Coerced<std::vector<double>> numbers = collectNumbers(context, arguments);
    if (!numbers.ok())
        return numbers.error();
    return varianceOf(*numbers, sample);
}

Value varianceResult(FunctionContext &context, std::span<const Argument> arguments, bool sample, bool root)
{
    const Coerced<double> v = variance(context, arguments, sample);
    if (!v.ok())
        return v.error();
    return numberResult(root ? std::sqrt(*v) : *v);
}

// SUBTOTAL's summaries of the numbers it gathered, by function code 1 to 11
// (COUNT and COUNTA, codes 2 and 3, count cells and are handled apart).
Value subtotalAverage(const std::vector<double> &numbers)
{
    double sum = 0;
    for (double n : numbers)
        sum += n;
    return numbers.empty() ? Value(ErrorCode::Div0) : numberResult(sum / double(numbers.size()));
}

Value subtotalMax(const std::vector<double> &numbers)
{
    return numbers.empty() ? 0.0 : *std::max_element(numbers.begin(), numbers.end());
}

Value subtotalMin(const std::vector<double> &numbers)
{
    return numbers.empty() ? 0.0 : *std::min_element(numbers.begin(), numbers.end());
}

Value subtotalProduct(const std::vector<double> &numbers)
{
    double product = 1;
    for (double n : numbers)
        product *= n;
    return numbers.empty() ? 0.0 : numberResult(product);
}

Value subtotalSum(const std::vector<double> &numbers)
{
    double sum = 0;
    for (double n : numbers)
        sum += n;
    return numberResult(sum);
}

template <bool Sample, bool Root>
Value subtotalSpread(const std::vector<double> &numbers)
{
    const Coerced<double> v = varianceOf(numbers, Sample);
    if (!v.ok())
        return v.error();
    return numberResult(Root ? std::sqrt(*v) : *v);
}

using Summary = Value (*)(const std::vector<double> &);
constexpr Summary kSubtotalSummaries[11] = {
    subtotalAverage, nullptr, nullptr, subtotalMax, subtotalMin, subtotalProduct,
    subtotalSpread<true, true>, subtotalSpread<false, true>, subtotalSum,
    subtotalSpread<true, false>, subtotalSpread<false, false>,
};

// The `fraction` (0 to 1) of sorted numbers, interpolated between the two
// nearest of them.
Value percentileOfSorted(const std::vector<double> &numbers, double fraction)
{
    if (numbers.empty() || fraction < 0 || fraction > 1)
        return ErrorCode::Num;
    const double rank = fraction * double(numbers.size() - 1);
    const std::size_t below = std::size_t(std::floor(rank));
    const std::size_t above = std::min(below + 1, numbers.size() - 1);
    return numbers[below] + (rank - double(below)) * (numbers[above] - numbers[below]);
}

// The same, leaving out the ends: `fraction` strictly between 1/(n+1) and
// n/(n+1) (PERCENTILE.EXC, QUARTILE.EXC).
Value exclusivePercentileOfSorted(const std::vector<double> &numbers, double fraction)
{
    const double rank = fraction * double(numbers.size() + 1);
    if (numbers.empty() || rank < 1 || rank > double(numbers.size()))
        return ErrorCode::Num;
    const std::size_t below = std::size_t(std::floor(rank)) - 1;
    const std::size_t above = std::min(below + 1, numbers.size() - 1);
    return numbers[below] + (rank - std::floor(rank)) * (numbers[above] - numbers[below]);
}

// The k-th fraction (0 to 1) of the numbers of argument 0.
Value percentileOf(FunctionContext &context, std::span<const Argument> arguments, double fraction)
{
    Coerced<std::vector<double>> collected = collectNumbers(context, arguments.first(1));
    if (!collected.ok())
        return collected.error();
    std::vector<double> numbers = *collected;
    std::sort(numbers.begin(), numbers.end());
    return percentileOfSorted(numbers, fraction);
}

// The k-th number from the top or the bottom, k rounded up.
Value kthOf(std::vector<double> numbers, double k, bool fromTop)
{
    const double position = std::ceil(k);
    if (position < 1 || position > double(numbers.size()))
        return ErrorCode::Num;
    const auto nth = numbers.begin() + std::ptrdiff_t(position - 1);
    if (fromTop)
        std::nth_element(numbers.begin(), nth, numbers.end(), std::greater<double>());
    else
        std::nth_element(numbers.begin(), nth, numbers.end());
    return *nth;
}

// LARGE and SMALL: the k-th number from the top or the bottom.
Value kth(FunctionContext &context, std::span<const Argument> arguments, bool fromTop)
{
    Coerced<std::vector<double>> numbers = collectNumbers(context, arguments.first(1));
    if (!numbers.ok())
        return numbers.error();
    const Coerced<double> k = numberArgument(context, arguments, 1);
    if (!k.ok())
        return k.error();
    return kthOf(std::move(*numbers), *k, fromTop);
}

Value medianOf(std::vector<double> numbers)
{
    if (numbers.empty())
        return ErrorCode::Num;
    std::sort(numbers.begin(), numbers.end());
    const std::size_t half = numbers.size() / 2;
    return numbers.size() % 2 ? numbers[half] : (numbers[half - 1] + numbers[half]) / 2;
}

// The number met most often, the first met among equals; #N/A when no number
// comes twice.
Value modeOf(const std::vector<double> &numbers)
{
    std::map<double, std::pair<int, std::size_t>> seen; // number: count, first position
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        auto &entry = seen.try_emplace(numbers[i], 0, i).first->second;
        ++entry.first;
    }
    std::optional<std::pair<int, std::size_t>> best;
    double mode = 0;
    for (const auto &[number, entry] : seen)
        if (entry.first > 1 && (!best || entry.first > best->first
                                || (entry.first == best->first && entry.second < best->second))) {
            best = entry;
            mode = number;
        }
    return best ? Value(mode) : Value(ErrorCode::NA);
}

// What SUBTOTAL and AGGREGATE gather from their ranges: the numbers, the count
// of the values (for COUNTA) and the first error met.
struct Gathered
{
    std::vector<double> numbers;
    double filled = 0;
    std::optional<ErrorCode> error;
};

// What they leave out: cells that are themselves a SUBTOTAL or an AGGREGATE
// (the subtotals of blocks, under a grand total over them), hidden rows,
// errors.
struct LeftOut
{
    bool subtotals = true;
    bool hiddenRows = false;
    bool errors = false;
};

// Gathers the values of `arguments` (ranges, and arrays when `arraysToo`);
// the error of an argument that is neither.
std::optional<ErrorCode> gatherForSubtotal(FunctionContext &context, std::span<const Argument> arguments,
                                           LeftOut leftOut, bool arraysToo, Gathered &gathered)
{
    auto take = [&](const Value &value) {
        if (value.isError()) {
            if (leftOut.errors)
                return;
            if (!gathered.error)
                gathered.error = value.error();
        } else if (value.isNumber()) {
            gathered.numbers.push_back(value.number());
        }
        ++gathered.filled;
    };
    for (const Argument &argument : arguments) {
        if (argument.isArray() && arraysToo) {
            for (const Value &value : argument.array().values)
                if (!value.isEmpty())
                    take(value);
            continue;
        }
        if (!argument.isRange())
            return rangeError(argument);
        const int sheet = argument.range().sheet;
        context.forEachCell(argument.range(), [&](int row, int column, const Value &value) {
            if ((leftOut.subtotals && context.holdsSubtotal(sheet, row, column))
                || (leftOut.hiddenRows && context.isRowHidden(sheet, row)))
                return;
            take(value);
        });
    }
    return std::nullopt;
}

Value averageOf(FunctionContext &context, std::span<const Argument> arguments, AggregateKind kind)
{
    SumAndCount total;
    if (const auto error = forEachNumber(context, arguments, kind, [&](double n) { total.sum += n; ++total.count; }))
        return *error;
    return average(total);
}

} // namespace

Value fnAverage(FunctionContext &c, std::span<const Argument> a) { return averageOf(c, a, AggregateKind::Numbers); }
Value fnAverageA(FunctionContext &c, std::span<const Argument> a) { return averageOf(c, a, AggregateKind::AllValues); }

Value fnAverageIf(FunctionContext &c, std::span<const Argument> a) { return average(singleCriterion(c, a)); }
Value fnAverageIfs(FunctionContext &c, std::span<const Argument> a) { return average(severalCriteria(c, a)); }

Value fnCount(FunctionContext &c, std::span<const Argument> a)
{
    double count = 0;
    forEachNumber(c, a, AggregateKind::CountNumbers, [&count](double) { ++count; });
    return count;
}

Value fnCountA(FunctionContext &c, std::span<const Argument> a)
{
    double count = 0;
    for (const Argument &argument : a) {
        if (!forEachValueIn(c, argument, [&count](const Value &) { ++count; }))
            ++count; // a value, also one left out: COUNTA(5,,10) is 3
    }
    return count;
}

// Blank cells and cells holding an empty text.
Value fnCountBlank(FunctionContext &c, std::span<const Argument> a)
{
    if (!a[0].isRange())
        return rangeError(a[0]);
    const RangeRef &range = a[0].range();
    double filled = 0;
    c.forEachCell(range, [&filled](int, int, const Value &value) {
        if (!(value.isText() && value.text().isEmpty()))
            ++filled;
    });
    return double(range.rowCount()) * range.columnCount() - filled;
}

// COUNTIF(range, criterion); the range may be an array (COUNTIF({1,2,2}, 2)).
Value fnCountIf(FunctionContext &c, std::span<const Argument> a)
{
    if (a[0].isArray()) {
        const Criterion criterion(c.scalar(a[1]));
        return double(std::count_if(a[0].array().values.begin(), a[0].array().values.end(),
                                    [&criterion](const Value &value) { return criterion.matches(value); }));
    }
    if (!a[0].isRange())
        return rangeError(a[0]);
    Conditions conditions;
    conditions.add(a[0].range(), c.scalar(a[1]));
    return conditions.count(c);
}

Value fnCountIfs(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<Conditions> conditions = criteriaPairs(c, a, 0);
    return conditions.ok() ? Value(conditions->count(c)) : Value(conditions.error());
}

Value fnLarge(FunctionContext &c, std::span<const Argument> a) { return kth(c, a, true); }
Value fnMax(FunctionContext &c, std::span<const Argument> a) { return extreme(c, a, true); }
Value fnMaxA(FunctionContext &c, std::span<const Argument> a) { return extreme(c, a, true, AggregateKind::AllValues); }

Value fnMedian(FunctionContext &c, std::span<const Argument> a)
{
    Coerced<std::vector<double>> collected = collectNumbers(c, a);
    if (!collected.ok())
        return collected.error();
    return medianOf(std::move(*collected));
}

Value fnMin(FunctionContext &c, std::span<const Argument> a) { return extreme(c, a, false); }
Value fnMinA(FunctionContext &c, std::span<const Argument> a) { return extreme(c, a, false, AggregateKind::AllValues); }

// MODE: the number met most often, the first met among equals; #N/A when no
// number comes twice.
Value fnMode(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<std::vector<double>> numbers = collectNumbers(c, a);
    if (!numbers.ok())
        return numbers.error();
    return modeOf(*numbers);
}

Value fnPercentile(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<double> fraction = numberArgument(c, a, 1);
    if (!fraction.ok())
        return fraction.error();
    return percentileOf(c, a, *fraction);
}

// QUARTILE(numbers, 0 to 4): the minimum, the quartiles, the maximum.
Value fnQuartile(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<double> quarter = integerArgument(c, a, 1);
    if (!quarter.ok())
        return quarter.error();
    if (*quarter < 0 || *quarter > 4)
        return ErrorCode::Num;
    return percentileOf(c, a, *quarter / 4);
}

// RANK(number, range, ascending): 1 for the largest number (the smallest when
// ascending); equal numbers share the best rank; #N/A when the number is not
// in the range.
Value fnRank(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<double> number = numberArgument(c, a, 0);
    if (!number.ok())
        return number.error();
    const Coerced<bool> ascending = booleanArgument(c, a, 2);
    if (!ascending.ok())
        return ascending.error();
    if (!a[1].isRange())
        return rangeError(a[1]);
    double before = 0;
    bool present = false;
    const auto error = forEachNumber(c, a.subspan(1, 1), AggregateKind::Numbers, [&](double n) {
        present = present || n == *number;
        if (*ascending ? n < *number : n > *number)
            ++before;
    });
    if (error)
        return *error;
    return present ? Value(before + 1) : Value(ErrorCode::NA);
}

Value fnSmall(FunctionContext &c, std::span<const Argument> a) { return kth(c, a, false); }
Value fnStdev(FunctionContext &c, std::span<const Argument> a) { return varianceResult(c, a, true, true); }
Value fnStdevP(FunctionContext &c, std::span<const Argument> a) { return varianceResult(c, a, false, true); }

// SUBTOTAL(code, range, ...): code 1 AVERAGE, 2 COUNT, 3 COUNTA, 4 MAX, 5 MIN,
// 6 PRODUCT, 7 STDEV, 8 STDEVP, 9 SUM, 10 VAR, 11 VARP over the ranges, leaving
// out the cells of other SUBTOTALs and AGGREGATEs; codes 101 to 111 also leave
// out hidden rows. (Codes 1 to 11 would leave out the rows a filter hides;
// the sheets filter none, a hidden row is one the user or the program hid.)
Value fnSubtotal(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<double> code = integerArgument(c, a, 0);
    if (!code.ok())
        return code.error();
    const bool skipHidden = *code > 100;
    const double number = skipHidden ? *code - 100 : *code;
    if (number < 1 || number > 11)
        return ErrorCode::Value;
    const int kind = int(number);
    Gathered gathered;
    if (const auto error = gatherForSubtotal(c, a.subspan(1), LeftOut{true, skipHidden, false}, false, gathered))
        return *error;
    if (kind == 2)
        return double(gathered.numbers.size());
    if (kind == 3)
        return gathered.filled;
    if (gathered.error)
        return *gathered.error;
    return kSubtotalSummaries[kind - 1](gathered.numbers);
}

// AGGREGATE(function, options, range, ...) for functions 1 to 13 (SUBTOTAL's
// 1 to 11, 12 MEDIAN, 13 MODE), AGGREGATE(function, options, array, k) for
// 14 LARGE, 15 SMALL, 16 PERCENTILE, 17 QUARTILE, 18 PERCENTILE.EXC and
// 19 QUARTILE.EXC. Options: 0 to 3 leave out other SUBTOTALs and AGGREGATEs,
// 4 to 7 nothing of that; 1, 3, 5, 7 hidden rows; 2, 3, 6, 7 errors.
Value fnAggregate(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<double> function = integerArgument(c, a, 0);
    if (!function.ok())
        return function.error();
    const Coerced<double> options = integerArgument(c, a, 1);
    if (!options.ok())
        return options.error();
    if (*function < 1 || *function > 19 || *options < 0 || *options > 7)
        return ErrorCode::Value;
    const int kind = int(*function), option = int(*options);
    const LeftOut leftOut{option < 4, (option & 1) != 0, (option & 2) != 0};
    const bool withK = kind >= 14;
    if (withK && a.size() != 4)
        return ErrorCode::Value;
    Gathered gathered;
    if (const auto error = gatherForSubtotal(c, a.subspan(2, withK ? 1 : a.size() - 2), leftOut, true, gathered))
        return *error;
    if (kind == 2)
        return double(gathered.numbers.size());
    if (kind == 3)
        return gathered.filled;
    if (gathered.error)
        return *gathered.error;
    if (kind <= 11)
        return kSubtotalSummaries[kind - 1](gathered.numbers);
    if (kind == 12)
        return medianOf(std::move(gathered.numbers));
    if (kind == 13)
        return modeOf(gathered.numbers);
    const Coerced<double> k = numberArgument(c, a, 3);
    if (!k.ok())
        return k.error();
    if (kind <= 15)
        return kthOf(std::move(gathered.numbers), *k, kind == 14);
    std::vector<double> &sorted = gathered.numbers;
    std::sort(sorted.begin(), sorted.end());
    if (kind == 16)
        return percentileOfSorted(sorted, *k);
    if (kind == 18)
        return exclusivePercentileOfSorted(sorted, *k);
    const double quarter = std::trunc(*k);
    if (kind == 17)
        return quarter < 0 || quarter > 4 ? Value(ErrorCode::Num) : percentileOfSorted(sorted, quarter / 4);
    return quarter < 1 || quarter > 3 ? Value(ErrorCode::Num) : exclusivePercentileOfSorted(sorted, quarter / 4);
}

Value fnSumIf(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<SumAndCount> result = singleCriterion(c, a);
    return result.ok() ? numberResult(result->sum) : Value(result.error());
}

Value fnSumIfs(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<SumAndCount> result = severalCriteria(c, a);
    return result.ok() ? numberResult(result->sum) : Value(result.error());
}

Value fnVar(FunctionContext &c, std::span<const Argument> a) { return varianceResult(c, a, true, false); }
Value fnVarP(FunctionContext &c, std::span<const Argument> a) { return varianceResult(c, a, false, false); }

} // namespace kz::sheet
