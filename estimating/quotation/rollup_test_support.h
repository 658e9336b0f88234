/*
 * Builds the tasks a roll-up case starts from and turns the results back into text or bytes that
 * can be compared. A chain of calls on Task fills one TaskPrices, estimate sorts and numbers a set
 * of them, and settingsWith gives the settings of a run. Afterwards fieldText reads one field by
 * name, bitsOf takes a whole task byte for byte, and recallListing sets what a recall reports
 * beside what it altered. Calls in a chain act at once, so their order can change the result.
 */
#pragma once
// Small estimates for the roll-up tests: tasks written as short codes
// ("0102" for "0102000000000000") with the fields a case needs, and amounts
// read back as exact texts.

#include "common/number_text.h"
#include "rollup.h"

#include <QByteArray>

#include <algorithm>

namespace kz::rolluptest {

inline QString fullCode(const char *shortCode)
{
    QString code = QString::fromLatin1(shortCode);
    return code.leftJustified(16, QLatin1Char('0'));
}

// One task, its minute cost per unit (or total when priced by total).
class Task
{
public:
    explicit Task(const char *code, double quantity = 1)
    {
        m_task.code = fullCode(code);
        m_task.label = QString::fromLatin1(code);
        m_task.quantity = quantity;
    }
    // Reads the pricing mode and quantity as they stand, so byTotal and noQuantity must come
    // earlier in the chain. With quantity 4, cost(10) gives a unit price of 10 and a total of 40;
    // after byTotal it gives 2.5 and 10. Without a quantity the total is 0 by unit, while by total
    // the unit price equals the cost.
    Task &cost(double minuteCost)
    {
        m_task.prDataFromMinute = minuteCost;
        m_task.pricePerUnit = m_task.byTotal ? minuteCost / m_task.quantity.value_or(1) : minuteCost;
        m_task.totalPrice = m_task.byTotal ? minuteCost : minuteCost * m_task.quantity.value_or(0);
        return *this;
    }
    // Replaces only the unit price and leaves the total alone; it has to follow cost, which would
    // overwrite it.
    Task &oldUnitCost(double unitCost) { m_task.pricePerUnit = unitCost; return *this; }
    Task &byTotal() { m_task.byTotal = true; return *this; }
    Task &noQuantity() { m_task.quantity.reset(); return *this; }
    Task &sellingFromMinute(std::optional<double> price) { m_task.pvFromMinute = price; return *this; }
    Task &forcedCoeff(float rate) { m_task.forcedMode = true; m_task.forcedCoeff = rate; return *this; }
    // On a task priced by total this price alone does not count as forced, because countsAsForced
    // then looks at the forced total.
    Task &forcedUnitPrice(double price) { m_task.forcedMode = true; m_task.forcedPricePerUnit = price; return *this; }
    // Forced mode with no forced value, the state settleForced turns back to not forced.
    Task &forcedModeOnly() { m_task.forcedMode = true; return *this; }
    Task &option(int mode) { m_task.optionMode = mode; return *this; }
    // The master's code is padded like the task's own because isLinkMaster compares the two:
    // linked("0102", 3) makes task "0102" the master, and task "0103" a member linked to it.
    Task &linked(const char *masterCode, double group)
    {
        m_task.bordText02 = kLinkedMark;
        m_task.bordText01 = fullCode(masterCode);
        m_task.bordValues[0] = group;
        return *this;
    }
    // Replaces all five values, the first of which holds the group set by linked, so linked goes
    // last when a case needs both.
    Task &billCoefficients(std::array<std::optional<double>, 5> values) { m_task.bordValues = values; return *this; }
    Task &internalQuantity(double quantity) { m_task.internalQuantity = quantity; return *this; }
    operator TaskPrices() const { return m_task; }

private:
    TaskPrices m_task;
};

// The tasks in code order, positions numbered from 0.
inline std::vector<TaskPrices> estimate(std::vector<TaskPrices> tasks)
{
    // Padded codes have equal length, so text order puts a parent before its sub-tasks. Tasks with
    // the same code may end in either order, as std::sort is not stable.
    std::sort(tasks.begin(), tasks.end(), [](const TaskPrices &a, const TaskPrices &b) { return a.code < b.code; });
    for (int i = 0; i < int(tasks.size()); ++i)
        tasks[i].position = i;
    return tasks;
}

inline QString amount(double value) { return NumberTextNoTrailingZeros(value); }
inline QString amount(std::optional<double> value) { return value ? amount(*value) : QStringLiteral("Null"); }
inline QString amount(std::optional<float> value) { return value ? amount(double(*value)) : QStringLiteral("Null"); }
inline QString amount(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

// A field of a task by its name in the test tables.
inline QString fieldText(const TaskPrices &task, const QString &field)
{
    const struct { const char *name; QString (*text)(const TaskPrices &); } fields[] = {
        {"quantity", [](const TaskPrices &t) { return amount(t.quantity); }},
        {"internalQuantity", [](const TaskPrices &t) { return amount(t.internalQuantity); }},
        {"optionMode", [](const TaskPrices &t) { return QString::number(t.optionMode); }},
        {"isAMinute", [](const TaskPrices &t) { return amount(t.isAMinute); }},
        {"forcedMode", [](const TaskPrices &t) { return amount(t.forcedMode); }},
        {"dataIsWrong", [](const TaskPrices &t) { return amount(t.dataIsWrong); }},
        {"pricePerUnit", [](const TaskPrices &t) { return amount(t.pricePerUnit); }},
        {"totalPrice", [](const TaskPrices &t) { return amount(t.totalPrice); }},
        {"forcedPricePerUnit", [](const TaskPrices &t) { return amount(t.forcedPricePerUnit); }},
        {"forcedTotalPrice", [](const TaskPrices &t) { return amount(t.forcedTotalPrice); }},
        {"coeff", [](const TaskPrices &t) { return amount(double(t.coeff)); }},
        {"forcedCoeff", [](const TaskPrices &t) { return amount(t.forcedCoeff); }},
        {"sellingPricePerUnit", [](const TaskPrices &t) { return amount(t.sellingPricePerUnit); }},
        {"sellingTotalPrice", [](const TaskPrices &t) { return amount(t.sellingTotalPrice); }},
        {"forcedSellingPricePerUnit", [](const TaskPrices &t) { return amount(t.forcedSellingPricePerUnit); }},
        {"forcedSellingTotalPrice", [](const TaskPrices &t) { return amount(t.forcedSellingTotalPrice); }},
        {"pvAfterCoeffs", [](const TaskPrices &t) { return amount(t.pvAfterCoeffs); }},
        {"bordText01", [](const TaskPrices &t) { return t.bordText01; }},
        {"bordText02", [](const TaskPrices &t) { return t.bordText02; }},
        {"linkGroup", [](const TaskPrices &t) { return amount(t.bordValues[0]); }},
    };
    for (const auto &entry : fields) {
        if (field == QLatin1String(entry.name))
            return entry.text(task);
    }
    return QStringLiteral("no field ") + field;
}

// Every field of a task to the bit (a NaN as the NaN it is, -0 apart from 0,
// an optional set to 0 apart from one not set), texts by their characters.
inline QByteArray bitsOf(const TaskPrices &task)
{
    // Fields are added one by one because the raw structure could bring in padding bytes and the
    // addresses inside its texts. A field added to TaskPrices must be added here by hand as well.
    QByteArray bits;
    const auto add = [&bits](const auto &value) {
        bits.append(reinterpret_cast<const char *>(&value), sizeof(value));
    };
    const auto addOptional = [&](const auto &value) {
        // The presence flag comes first because an unset value and a 0 both append a zero.
        add(value.has_value());
        add(value.value_or(0));
    };
    const auto addText = [&](const QString &text) {
        // Null and empty texts are kept apart because isLinkedTask tests for null; the length
        // keeps neighbouring texts from running together, as "ab" and "c" would with "a" and "bc".
        add(text.isNull());
        add(text.size());
        bits.append(text.toUtf8());
    };
    addText(task.code);
    add(task.position);
    addText(task.label);
    addText(task.thirdLines);
    addOptional(task.quantity);
    add(task.internalQuantity);
    add(task.optionMode);
    for (bool flag : {task.byTotal, task.isAMinute, task.forcedMode, task.dataIsWrong, task.totalPVFromMinute})
        add(flag);
    for (double value : {task.prDataFromMinute, task.pricePerUnit, task.totalPrice, task.sellingPricePerUnit,
                         task.sellingTotalPrice, task.forcedSellingPricePerUnit, task.forcedSellingTotalPrice,
                         task.pvAfterCoeffs})
        add(value);
    addOptional(task.forcedPricePerUnit);
    addOptional(task.forcedTotalPrice);
    add(task.coeff);
    addOptional(task.forcedCoeff);
    addOptional(task.pvFromMinute);
    addText(task.bordText01);
    addText(task.bordText02);
    for (const std::optional<double> &value : task.bordValues)
        addOptional(value);
    return bits;
}

inline RollupSettings settingsWith(int arrondiWord, double coeffMajor = 0, int pvMode = 0)
{
    RollupSettings settings;
    settings.ArrondiWord = arrondiWord;
    settings.CoeffMajor = coeffMajor;
    settings.PVMode = pvMode;
    return settings;
}

// A recall of the internal quantities over `rollup`: the tasks it listed as
// changed, and those that differ from what they were before it (by
// TaskPrices' own comparison, a NaN differing from itself).
struct RecallListing
{
    // The second list holds indexes into the task list, in ascending order; an index found there
    // but not in the first is a change the recall did not report.
    std::vector<int> listed, differing;
};

inline RecallListing recallListing(PriceRollup &rollup, const RollupSettings &settings, RollupRunState &state)
{
    // A copy taken first, because the recall changes the tasks inside the rollup.
    const std::vector<TaskPrices> found = rollup.tasks();
    RecallListing seen;
    seen.listed = rollup.recallInternalQuantities(settings, state, false).changedTasks;
    for (int i = 0; i < rollup.taskCount(); ++i)
        if (!(found[size_t(i)] == rollup.tasks()[size_t(i)]))
            seen.differing.push_back(i);
    return seen;
}

} // namespace kz::rolluptest
