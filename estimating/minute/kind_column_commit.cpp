// A value typed into a kind group while kinds are shown as columns: the unit
// price, currency, discount or coefficient of a supply kind, the time or the
// coefficient of an hours kind. The line takes the value itself when it has
// no data of that family yet or already is of that kind; otherwise the value
// goes to the line's sub-line of that kind, found again, a sub-line without
// data of the family reused, or a new sub-line made right under the line
// (which then becomes a head line). The line's kinds and values are read
// from its record, the truth behind the row's cells.

#include "cell_commit_p.h"
#include "line_edit.h"
#include "line_insertion.h"
#include "minute_opening.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/view.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"

#include <optional>

namespace kz {

namespace {

constexpr double kHighest = 9999999999999.0;
constexpr int kDiscountMessage = 9960;

enum class Family { Supply, Hours };

// One sub-column of a kind group.
struct SubColumn
{
    Family family;
    int index;
    int field;          // written; 0: the time unit, never typed
    double low, high;
    int message;
    int decimals;
    double neutral;
    bool coefficient;
};
constexpr SubColumn kSubColumns[] = {
    {Family::Supply, 0, MinuteField::PricePerUnit, 0, kHighest, 5485, 2, 0, false},
    {Family::Supply, 1, MinuteField::LocalDouble, 0, 99, 4763, 0, 0, false},
    {Family::Supply, 2, MinuteField::PriceOff, 0, 99, kDiscountMessage, 3, 0, false},
    {Family::Supply, 3, MinuteField::CoeffOnPrice, 0.1, 5, 1605, 4, 1, true},
    {Family::Hours, 0, MinuteField::TimePerUnit, 0, kHighest, 6278, 4, 0, false},
    {Family::Hours, 1, 0, 0, 0, 0, 0, 0, false},
    {Family::Hours, 2, MinuteField::CoeffOnTime, 0.1, 5, 1605, 4, 1, true},
};

// Fields a sub-line shares with its head line.
constexpr int kSharedFields[] = {MinuteField::Description, MinuteField::Unit,     MinuteField::Quantity,
                                 MinuteField::Supplier,    MinuteField::Reference, MinuteField::Familly,
                                 MinuteField::UserDefinedField};

// What the commit reads of one line.
struct KindLine
{
    bool found = false;
    int supplyKind = 0, hoursKind = 0;
    bool supplyData = false, hoursData = false;
    std::array<db::Value, std::size(kSharedFields)> shared;
};

bool neutralCoefficient(double value)
{
    return value == 0 || value == 1;
}

KindLine kindLine(CellCommit &c, int line)
{
    db::Recordset record = lineRecord(c, line);
    KindLine kind;
    if (record.eof())
        return kind;
    auto number = [&record](int field) { return record.value(minuteFieldName(field)).toDouble(); };
    kind.found = true;
    kind.supplyKind = int(number(MinuteField::SupplyKind));
    kind.hoursKind = int(number(MinuteField::TimeKind));
    kind.supplyData = number(MinuteField::PricePerUnit) != 0 || number(MinuteField::PriceOff) != 0
                      || !neutralCoefficient(number(MinuteField::CoeffOnPrice)) || number(MinuteField::LocalDouble) != 0;
    kind.hoursData = number(MinuteField::TimePerUnit) != 0 || !neutralCoefficient(number(MinuteField::CoeffOnTime));
    for (size_t k = 0; k < std::size(kSharedFields); ++k)
        kind.shared[k] = record.value(minuteFieldName(kSharedFields[k]));
    return kind;
}

int kindOf(const KindLine &line, Family family)
{
    return family == Family::Supply ? line.supplyKind : line.hoursKind;
}

bool dataOf(const KindLine &line, Family family)
{
    return family == Family::Supply ? line.supplyData : line.hoursData;
}

int kindField(Family family)
{
    return family == Family::Supply ? MinuteField::SupplyKind : MinuteField::TimeKind;
}

// A refused entry gives back the cell's formula, or its entry.
void restore(CellCommit &c)
{
    c.text = c.cursor.EditOldFormula.isEmpty() ? c.cursor.EditOldEntry : QLatin1Char('=') + c.cursor.EditOldFormula;
}

// The fields of the head line that differ in line `line` are copied into it;
// true when its quantity was among them.
bool copySharedFields(CellCommit &c, const KindLine &head, const KindLine &line, int lineNumber)
{
    bool quantityCopied = false;
    for (size_t k = 0; k < std::size(kSharedFields); ++k) {
        if (line.shared[k] == head.shared[k])
            continue;
        c.estimate.WPRObject().execute(QStringLiteral("UPDATE Minute SET %1 = ? WHERE TaskIndex = ? AND LineNumber = ?")
                                           .arg(minuteFieldName(kSharedFields[k])),
                                       {head.shared[k], c.state.EditTaskCode, lineNumber});
        quantityCopied = quantityCopied || kSharedFields[k] == MinuteField::Quantity;
    }
    return quantityCopied;
}

// The value `v` (its text) and the kind `kind` go into the line in focus, which is computed.
void writeKindValue(CellCommit &c, const SubColumn &sub, int kind, const QString &v)
{
    writeLineField(c, sub.field, v);
    writeLineField(c, kindField(sub.family), QString::number(kind));
    snapshotLine(c);
    computeLine(c, sub.field);
}

QString currencyDisplay(CellCommit &c, int currency)
{
    return kindText(currency, estimateRates(c.estimate).CurrencyCode[size_t(std::clamp(currency, 0, 99))].trimmed(),
                    kindTextsNameFirst(c.estimate));
}

// A blank line numbered right after the head line; false when the task has no free number.
bool openSubLine(CellCommit &c, int head)
{
    if (c.state.EditTaskCode != c.estimate.document().TaskCurrentlyOpen || head >= kLastOrdinaryLine)
        return false;
    if (kindLine(c, head + 1).found)
        return InsertLinesFromHere(c.estimate, head + 1, 1) == 1;
    AddBlankLine(c.estimate, c.state.EditTaskCode, head + 1);
    GetLastLineNumber(c.estimate);
    return true;
}

// The new sub-line carries the value of its one sub-column, the neutral values elsewhere.
void fillNewSubLine(CellCommit &c, const SubColumn &sub, int kind, double v, const KindLine &head, int line)
{
    const bool supply = sub.family == Family::Supply;
    auto valueOf = [&](int field, double otherwise) { return sub.field == field ? v : otherwise; };
    c.estimate.WPRObject().execute(
        QStringLiteral("UPDATE Minute SET PricePerUnit = ?, SupplyKind = ?, LocalDouble = ?, PriceOff = ?, "
                       "CoeffOnPrice = ?, TimePerUnit = ?, TimeUnit = '', TimeKind = ?, CoeffOnTime = ?, "
                       "EncodingFreeNumField = 2 WHERE TaskIndex = ? AND LineNumber = ?"),
        {valueOf(MinuteField::PricePerUnit, 0), supply ? kind : 0, valueOf(MinuteField::LocalDouble, 0),
         valueOf(MinuteField::PriceOff, 0), valueOf(MinuteField::CoeffOnPrice, 1), valueOf(MinuteField::TimePerUnit, 0),
         supply ? 0 : kind, valueOf(MinuteField::CoeffOnTime, 1), c.state.EditTaskCode, line});
    copySharedFields(c, head, kindLine(c, line), line);
    c.estimate.WPRObject().execute(
        QStringLiteral("UPDATE Minute SET EncodingFreeNumField = 1 WHERE TaskIndex = ? AND LineNumber = ?"),
        {c.state.EditTaskCode, c.line()});
}

} // namespace

void commitKindColumn(CellCommit &c)
{
    if (c.inViewN()) {
        showMessage(msg(3297), MessageIcon::Exclamation);
        restore(c);
        return;
    }
    const Family family = c.field < kHoursKindColumnCode ? Family::Supply : Family::Hours;
    const int kind = family == Family::Supply ? c.field - kSupplyKindColumnCode : c.field - kHoursKindColumnCode;
    const int first = family == Family::Supply ? c.grid.SupplyKindColumn[size_t(std::clamp(kind, 0, 99))]
                                               : c.grid.HoursKindColumn[size_t(std::clamp(kind, 0, 99))];
    const int index = c.cursor.EditColumn - first;
    const SubColumn *sub = nullptr;
    for (const SubColumn &candidate : kSubColumns) {
        if (candidate.family == family && candidate.index == index)
            sub = &candidate;
    }
    if (!sub)
        return;
    if (sub->field == 0) {
        restore(c);
        return;
    }

    // The entry, checked by its sub-column.
    if (ParseTypedNumber(c.estimate, c.text) == 0) {
        restore(c);
        return;
    }
    double v = valueOfLocalText(c.text);
    if (sub->coefficient && v == 0)
        v = 1;
    if (v > sub->high || v < sub->low) {
        showMessage(msg(sub->message), MessageIcon::Exclamation);
        restore(c);
        return;
    }
    v = RoundValue(v, sub->decimals);
    const QString vText = sub->coefficient && v == 1 ? QStringLiteral("1") : localNumberText(v);
    c.outcome.reloadGrid = true;

    // The line itself takes the value.
    const KindLine head = kindLine(c, c.line());
    const int headKind = kindOf(head, family);
    if (headKind == 0 || !dataOf(head, family) || headKind == kind) {
        writeLineField(c, sub->field, vText);
        writeLineField(c, kindField(family), QString::number(kind));
        const int column = GetTheColFromField(c.grid, sub->field);
        c.text = column > 0 ? QLatin1Char('=') + sheet::columnName(column) + QString::number(c.row()) : vText;
        computeLine(c, sub->field);
        return;
    }

    // Its sub-line of that kind, else one without data of the family.
    bool structural = false;
    int ofKind = 0, withoutData = 0;
    const int subLines = subLineCount(c, kLastOrdinaryLine);
    for (int k = 1; k <= subLines; ++k) {
        const KindLine line = kindLine(c, c.line() + k);
        structural = copySharedFields(c, head, line, c.line() + k) || structural;
        if (ofKind == 0 && kindOf(line, family) == kind)
            ofKind = k;
        if (withoutData == 0 && !dataOf(line, family))
            withoutData = k;
    }
    const int target = ofKind ? ofKind : withoutData;
    if (target > 0) {
        {
            const LineFocus focus(c, c.line() + target, c.row() + target);
            writeKindValue(c, *sub, kind, vText);
        }
        c.text = sub->field == MinuteField::LocalDouble && v >= 1 && v <= 99 ? currencyDisplay(c, int(v)) : vText;
        if (structural)
            MinuteRecalcTask(c.estimate, false, false);
        return;
    }

    // A new sub-line, unless the value is the neutral one of its sub-column.
    if (v == sub->neutral) {
        restore(c);
        return;
    }
    if (!openSubLine(c, c.line())) {
        showMessage(msg(3295), MessageIcon::Exclamation);
        restore(c);
        return;
    }
    fillNewSubLine(c, *sub, kind, v, head, c.line() + 1);
    {
        const LineFocus focus(c, c.line() + 1, c.row() + 1);
        snapshotLine(c);
        computeLine(c, sub->field);
    }
    c.text = vText;
}

} // namespace kz
