/*
 * Sums the minute lines of one task, or of the leaves under a chapter, per supply kind, hours kind
 * and added field. buildRecap loads the task table, runs RecallInternalQuantities over it, then
 * finds the asked task and sees whether it has sub-tasks. A leaf has its lines read by sumLines
 * and added with factor 1; a chapter walks its branch and adds each leaf of non-zero weight
 * through the same two steps. The walk needs the tasks in code order, since a branch is taken as a
 * run of neighbours sharing a prefix.
 */
#include "recap.h"

#include "common/number_text.h"
#include "estimating/quotation/coefficient_chain.h"
#include "estimating/quotation/rollup_settings.h"
#include "estimating/quotation/task_prices_table.h"
#include "platform/db/database.h"

#include <cmath>

namespace kz {

namespace {

// Same bit as kOptionQuantities but tested on EnvirWord, so the two constants are not
// interchangeable.
constexpr int kBillCoefficientMode = 0x800;
constexpr int kOptionQuantities = 0x800; // of ThirdEnvirWord
const QString kLinked = QStringLiteral("LINKED");

double sumOf(const auto &values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return sum;
}

// The end of the last pair of `code` that is not "00": the branch of the
// task is every code that begins with its first `end` characters.
int branchEnd(const QString &code)
{
    // For 0101020000000000 the pairs from 14 down to 6 are "00" and the one at 4 is "02", so the
    // result is 6. The code must have its 16 characters: a pair past the end is empty, differs
    // from "00" and gives 16 at once.
    for (int start = 14; start >= 0; start -= 2) {
        if (code.mid(start, 2) != QLatin1String("00"))
            return start + 2;
    }
    return 2;
}

// Amounts before any weighting; addInto applies the factor when they join the recap.
struct TaskLines
{
    std::array<double, 100> supply{}, forced{}, hours{}, labour{};
    std::array<double, kRecapAddedFields> added{};
    std::array<bool, kRecapAddedFields> addedMarked{};
};

QString addedFieldName(int ordinal)
{
    // Ordinal 36 gives FreeUSERNumField01 and ordinal 95 gives FreeUSERNumField60.
    return QStringLiteral("FreeUSERNumField%1").arg(ordinal - 35, 2, 10, QLatin1Char('0'));
}

int kindOf(const db::Value &value)
{
    // The result indexes arrays of 100, so it must stay in 0 to 99: 1.6 gives 2, while -1 and 100
    // give 0.
    const long kind = std::lround(value.toDouble());
    return kind >= 0 && kind <= 99 ? int(kind) : 0;
}

// The lines of task `code` (from `first`, up to `last` when above 0) summed
// per kind. A first line that does not exist means nothing is summed.
TaskLines sumLines(db::Database &database, const QString &code, int first, int last, const RecapRequest &request,
                   const EstimateRates &rates)
{
    TaskLines sums;
    // Values are read back by position: these columns are 0 to 10 and the added fields start at
    // 11, so a new column here shifts every index below.
    QString query = QStringLiteral("SELECT LineNumber, Quantity, PricePerUnit, LocalDouble, SupplyKind, PriceOff, "
                                   "FreeDouble2, CoeffOnPrice, TimePerUnit, TimeKind, CoeffOnTime");
    for (int field : request.addedFields)
        query += QStringLiteral(", ") + addedFieldName(field);
    query += QStringLiteral(" FROM Minute WHERE TaskIndex = ? AND LineNumber >= ?");
    db::Params params{code, first};
    if (last > 0) {
        query += QStringLiteral(" AND LineNumber <= ?");
        params.push_back(last);
    }
    query += QStringLiteral(" ORDER BY LineNumber");
    db::Recordset lines = database.openRecordset(query, params, db::RecordsetType::Snapshot);
    if (lines.eof() || lines.value(0).toInt() != first)
        return sums;
    for (; !lines.eof(); lines.moveNext()) {
        const double quantity = lines.value(1).toDouble();
        double priceFactor = lines.value(7).toDouble();
        // A stored coefficient of 0 counts as 1; otherwise the line would lose its whole price.
        if (priceFactor == 0)
            priceFactor = 1;
        double supply = quantity * lines.value(2).toDouble() * priceFactor;
        const int currency = kindOf(lines.value(3));
        if (currency >= 1)
            supply *= rates.CurrencyRate[size_t(currency)];
        // Rounded before the discount, not after: 2 at 50 gives 100, and 10 percent off leaves 90.
        supply = RoundValue(supply, 2);
        supply -= supply * lines.value(5).toDouble() / 100;

        double timeFactor = lines.value(10).toDouble();
        if (timeFactor == 0)
            timeFactor = 1;
        const size_t timeKind = size_t(kindOf(lines.value(9)));
        const double hours = RoundValue(quantity * lines.value(8).toDouble() * rates.HoursRateUnitPerHour[timeKind]
                                            * timeFactor, 4);
        // Works from the hours already rounded to 4 decimals: 10 hours at 45 give 450.
        const double labour = RoundValue(hours * rates.HoursRateInBasis[timeKind], 4);
        sums.hours[timeKind] += hours;
        sums.labour[timeKind] += labour;

        const size_t supplyKind = size_t(kindOf(lines.value(4)));
        sums.supply[supplyKind] += supply;
        const db::Value forced = lines.value(6);
        // Null and -1 both mean no forced price. A forced amount is quantity times price, without
        // the coefficient, currency rate or discount applied to the supply.
        if (!forced.isNull() && forced.toDouble() != -1)
            sums.forced[supplyKind] += quantity * forced.toDouble();

        for (size_t n = 0; n < request.addedFields.size(); ++n) {
            // A field outside 36 to 95 is skipped, but n still counts it because its column is in
            // the query.
            const int i = request.addedFields[n] - 36;
            if (i < 0 || i >= kRecapAddedFields)
                continue;
            // The last line read decides whether the field is shown as unusable.
            sums.addedMarked[size_t(i)] = false;
            const db::Value value = lines.value(int(11 + n));
            if (value.isNull())
                continue;
            if (value.toDouble() == kNoAddedValue)
                sums.addedMarked[size_t(i)] = true;
            else
                sums.added[size_t(i)] += value.toDouble();
        }
    }
    return sums;
}

// The task whose lines a task reads: the one it follows when linked outside
// the bill-coefficient mode, else itself.
QString linesOf(const TaskPrices &task, bool billMode)
{
    // Follows one link only; a leader that names itself reads its own lines.
    if (!billMode && !task.bordText01.isEmpty() && task.bordText01 != task.code && task.bordText02 == kLinked)
        return task.bordText01;
    return task.code;
}

double weightOf(const TaskPrices &task, bool billMode, bool optionWeight)
{
    if (optionWeight)
        return task.bordValues[4].value_or(0);
    if (billMode)
        return task.internalQuantity;
    return task.bordValues[1].value_or(0);
}

void addInto(RecapSums &recap, const TaskLines &lines, double factor)
{
    for (size_t k = 0; k < 100; ++k) {
        recap.supply[k] += lines.supply[k] * factor;
        recap.forced[k] += lines.forced[k] * factor;
        recap.hours[k] += lines.hours[k] * factor;
        recap.labour[k] += lines.labour[k] * factor;
    }
    for (size_t i = 0; i < size_t(kRecapAddedFields); ++i) {
        recap.added[i] += lines.added[i] * factor;
        // Replaced rather than merged, so the last leaf added decides the mark.
        recap.addedMarked[i] = lines.addedMarked[i];
    }
}

} // namespace

double RecapSums::supplyTotal() const { return sumOf(supply); }
double RecapSums::forcedTotal() const { return sumOf(forced); }
double RecapSums::labourTotal() const { return sumOf(labour); }
double RecapSums::hoursTotal() const { return sumOf(hours); }

RecapSums buildRecap(db::Database &database, const RecapRequest &request, const EstimateRates &rates,
                     const std::function<void(const QString &)> &onTask)
{
    RecapSums recap;
    const bool billMode = request.EnvirWord & kBillCoefficientMode;
    const bool optionMode = (request.ThirdEnvirWord & kOptionQuantities) && !billMode;
    TaskPricesTable table = readTaskPrices(database, false);
    std::vector<TaskPrices> &tasks = table.tasks;
    RollupRunState state;
    state.NoMessageAtAll = true;
    // Must come before weightOf, which works from the table as this call leaves it.
    RecallInternalQuantities(tasks, optionMode, billMode, state);

    size_t at = 0;
    while (at < tasks.size() && tasks[at].code != request.task)
        ++at;
    // An unknown code gives a recap of zeros with an empty label.
    if (at == tasks.size())
        return recap;
    const TaskPrices &task = tasks[at];
    const int end = branchEnd(task.code);
    const QString prefix = task.code.left(end);
    auto inBranch = [&](size_t i) { return i < tasks.size() && tasks[i].code.left(end) == prefix; };
    // Looks at the next task alone, which is enough in code order: a sub-task directly follows its
    // parent.
    auto hasSubTasks = [&](size_t i) {
        const int own = branchEnd(tasks[i].code);
        return i + 1 < tasks.size() && tasks[i + 1].code.left(own) == tasks[i].code.left(own);
    };
    recap.position = task.position;
    recap.label = task.label.trimmed();
    recap.hasSubTasks = hasSubTasks(at);
    recap.byTotal = task.byTotal;
    recap.quantityText = task.quantity ? DotToDecimalSeparator(QString::number(*task.quantity)) : QString();

    if (!recap.hasSubTasks) {
        if (onTask)
            onTask(recap.label);
        const int first = request.lineRange && request.firstLine > 0 ? request.firstLine : 1;
        const int last = request.lineRange ? request.lastLine : 0;
        // A leaf is shown per unit, so its own quantity plays no part, even when it is 0.
        addInto(recap, sumLines(database, linesOf(task, billMode), first, last, request, rates), 1);
        return recap;
    }

    // Decided by the asked chapter and then used for its leaves too, so both sides of the division
    // are the same measure.
    const bool optionWeight = optionMode && task.optionMode == 1;
    double chapterWeight = weightOf(task, billMode, optionWeight);
    if (chapterWeight == 0)
        chapterWeight = 1;
    for (size_t i = at; inBranch(i); ++i) {
        if (tasks[i].code.startsWith(QLatin1String("FF")))
            break;
        if (onTask)
            onTask(tasks[i].label.trimmed());
        // A chapter's amounts come from its leaves, which the walk reaches later.
        if (hasSubTasks(i))
            continue;
        const double weight = weightOf(tasks[i], billMode, optionWeight);
        if (weight == 0)
            continue;
        // A leaf of weight 18 under a chapter of weight 3 counts 6 times. The line range of the
        // request does not apply here.
        addInto(recap, sumLines(database, linesOf(tasks[i], billMode), 1, 0, request, rates), weight / chapterWeight);
    }
    return recap;
}

std::vector<RecapTask> directSubTasks(db::Database &database, const QString &code)
{
    std::vector<RecapTask> found;
    const int head = branchEnd(code);
    const QString prefix = code.left(head);
    // The task itself also passes this condition, being longer than its prefix; the "00" test
    // below drops it.
    db::Recordset tasks = database.openRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel FROM WordProc WHERE WPRIndex > ? ORDER BY WPRIndex"),
        {prefix}, db::RecordsetType::Snapshot);
    for (; !tasks.eof(); tasks.moveNext()) {
        const QString candidate = tasks.value(0).toString();
        if (!candidate.startsWith(prefix) || candidate.startsWith(QLatin1String("FF")))
            break;
        // The padding lets the pair after the last one be tested: with head 14, positions 16 and
        // 17 read "00". With head 16 the first test fails, so the deepest level has no sub-tasks.
        const QString padded = candidate + QStringLiteral("0000");
        if (padded.mid(head, 2) != QLatin1String("00") && padded.mid(head + 2, 2) == QLatin1String("00"))
            found.push_back({candidate, tasks.value(1).toInt(), tasks.value(2).toString().trimmed()});
    }
    return found;
}

} // namespace kz
