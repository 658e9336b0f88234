/*
 * Walks the minute lines of an estimate to find the next one that passes a test: a chosen field
 * that holds a text, or a consistency check that fails. FindNextInMinute and FindNextCheckedLine
 * each choose the tasks, the start task alone or the leaf tasks of the tree, and hand walk a
 * LineTest. walk loads one task at a time through readLines and returns at the first hit. The test
 * fills in the field or the message, walk the task and line number, and the two callers set the
 * message when a full round gave nothing.
 */
#include "line_find.h"

#include "minute_grid.h"

#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/task_codes.h"

#include <functional>
#include <optional>

namespace kz {

namespace {

// One line as the walks read it.
struct WalkLine
{
    int line = 0;
    LineTexts texts;
    int role = 0; // EncodingFreeNumField
    std::optional<double> timeKind, timePerUnit, supplyKind, pricePerUnit, currency, quantity;
};

// Keeps Null apart from 0, on which isZero and notZero rely: a number left Null counts neither as
// zero nor as filled in.
std::optional<double> number(const db::Value &value)
{
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}

QList<WalkLine> readLines(EstimateContext &estimate, const QString &task)
{
    QList<WalkLine> lines;
    // The columns are read back by position, so their order must stay in step with value(0) to
    // value(13) below, and the six texts with the member order of LineTexts.
    db::Recordset rows = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT LineNumber, Description, Unit, Supplier, Reference, Familly, UserDefinedField, "
                       "EncodingFreeNumField, TimeKind, TimePerUnit, SupplyKind, PricePerUnit, LocalDouble, Quantity "
                       "FROM Minute WHERE TaskIndex = ? AND LineNumber >= 1 AND LineNumber < 10000 "
                       "ORDER BY LineNumber"),
        {task}, db::RecordsetType::Snapshot);
    for (; !rows.eof(); rows.moveNext()) {
        WalkLine line;
        line.line = rows.value(0).toInt();
        line.texts = {rows.value(1).toString(), rows.value(2).toString(), rows.value(3).toString(),
                      rows.value(4).toString(), rows.value(5).toString(), rows.value(6).toString()};
        line.role = rows.value(7).toInt();
        line.timeKind = number(rows.value(8));
        line.timePerUnit = number(rows.value(9));
        line.supplyKind = number(rows.value(10));
        line.pricePerUnit = number(rows.value(11));
        line.currency = number(rows.value(12));
        line.quantity = number(rows.value(13));
        lines << line;
    }
    return lines;
}

// The leaf tasks of the tree in screen order.
QStringList leafTasks(EstimateContext &estimate)
{
    QStringList byCode;
    QList<QPair<int, QString>> byPosition;
    db::Recordset tasks = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen FROM WordProc WHERE WPRPosOnScreen < ? ORDER BY WPRIndex"),
        {kFirstBufferedPosition}, db::RecordsetType::Snapshot);
    for (; !tasks.eof(); tasks.moveNext()) {
        const QString code = tasks.value(0).toString();
        if (isTreeTaskCode(code)) {
            byCode << code;
            byPosition << qMakePair(tasks.value(1).toInt(), code);
        }
    }
    // Pairs compare by position first and by code second, so tasks sharing a screen position still
    // come out in a fixed order.
    std::sort(byPosition.begin(), byPosition.end());
    QStringList leaves;
    for (const auto &[position, code] : byPosition) {
        const qsizetype at = byCode.indexOf(code);
        // In code order the descendants of a task follow it directly, so the next code alone
        // decides: a task is a leaf when that code is not its descendant, or when no code follows.
        if (at + 1 >= byCode.size() || !isDescendantCode(byCode[at + 1], code))
            leaves << code;
    }
    return leaves;
}

using LineTest = std::function<bool(const WalkLine &, FoundLine &)>;

// The walk: the start task's lines after the start line, the other tasks of
// `tasks` from the start task on (wrapping), the start task's lines before
// the start line.
FoundLine walk(EstimateContext &estimate, QStringList tasks, const QString &startTask, int startLine,
               const LineTest &test)
{
    const bool skipSubLines = minuteGridState(estimate).ThereAreRowInColsShown != 0;
    // A start task that is not among the leaves is put in front, so that its own lines are still
    // searched before and after the others.
    qsizetype start = tasks.indexOf(startTask);
    if (start < 0) {
        tasks.prepend(startTask);
        start = 0;
    }
    const qsizetype count = tasks.size();
    // One pass more than there are tasks, because the start task is read twice. With tasks A, B, C
    // and start B the passes read B, C, A, B; with a single task, passes 0 and 1 both read it,
    // first the lines after startLine, then those before it.
    for (qsizetype pass = 0; pass <= count; ++pass) {
        const QString task = tasks[(start + pass) % count];
        const QList<WalkLine> lines = readLines(estimate, task);
        // The start task is exempt, on the first pass and the last. The empty result has kind
        // Stopped, so the callers give it no message.
        if (pass > 0 && pass < count && (lines.isEmpty() || lines.first().line != 1))
            return {}; // a leaf task without line 1 ends the walk quietly
        for (const WalkLine &line : lines) {
            if (pass == 0 && line.line <= startLine)
                continue;
            // The lines come in ascending order, so none after this one can lie before the start
            // line.
            if (pass == count && line.line >= startLine)
                break;
            if (skipSubLines && line.role == 2)
                continue;
            // A fresh result for each line: whatever the test wrote for a refused line is dropped.
            FoundLine found;
            if (test(line, found)) {
                found.kind = FoundLine::Found;
                found.task = task;
                found.line = line.line;
                return found;
            }
        }
    }
    FoundLine nothing;
    nothing.kind = FoundLine::NothingFound;
    return nothing;
}

// Words are bounded by spaces only. The padding lets a word match at either end of the field: "
// Vis M6 " holds " vis " without regard to case, while " Visserie " does not, nor would " Vis, M6
// " because of the comma.
bool containsText(const QString &field, const QString &text, bool matchCase, bool wholeWord)
{
    const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (!field.contains(text, sensitivity))
        return false;
    return !wholeWord || (QLatin1Char(' ') + field + QLatin1Char(' '))
                             .contains(QLatin1Char(' ') + text + QLatin1Char(' '), sensitivity);
}

bool isZero(const std::optional<double> &value)
{
    return value && *value == 0;
}
bool notZero(const std::optional<double> &value)
{
    return value && *value != 0;
}

// The checks in the order they are tested: bit, message, the test of a failing line.
struct LineCheck
{
    int bit;
    int message;
    bool (*fails)(const WalkLine &);
};
// Both text checks ask for this, so a missing description or reference is reported only on a line
// that carries a price or a time.
bool priced(const WalkLine &l) { return notZero(l.pricePerUnit) || notZero(l.timePerUnit); }
// The order decides the message when a line fails several chosen checks. With quantity 0, price 5,
// time 0 and the kinds and currency at 1, bits 8 and 256 both fail and 4808 is reported. A Null
// quantity on the same line would pass bit 8.
const LineCheck kChecks[] = {
    {1, 6281, [](const WalkLine &l) { return isZero(l.timeKind) && notZero(l.timePerUnit); }},
    {2, 4810, [](const WalkLine &l) { return isZero(l.supplyKind) && notZero(l.pricePerUnit); }},
    {4, 4807, [](const WalkLine &l) { return isZero(l.currency) && notZero(l.pricePerUnit); }},
    {8, 4808, [](const WalkLine &l) { return isZero(l.quantity) && notZero(l.pricePerUnit); }},
    {16, 6280, [](const WalkLine &l) { return isZero(l.quantity) && notZero(l.timePerUnit); }},
    {32, 4484, [](const WalkLine &l) { return l.texts.description.trimmed().isEmpty() && priced(l); }},
    {64, 4485, [](const WalkLine &l) { return l.texts.reference.trimmed().isEmpty() && priced(l); }},
    {128, 6279, [](const WalkLine &l) { return isZero(l.pricePerUnit) && notZero(l.timePerUnit); }},
    {256, 4809, [](const WalkLine &l) { return isZero(l.timePerUnit) && notZero(l.pricePerUnit); }},
    {512, 4457, [](const WalkLine &l) { return isZero(l.pricePerUnit) && !l.texts.description.trimmed().isEmpty(); }},
    {1024, 4458, [](const WalkLine &l) { return isZero(l.timePerUnit) && !l.texts.description.trimmed().isEmpty(); }},
};

} // namespace

LineFindState &lineFindState(EstimateContext &estimate)
{
    return estimate.subsystemState<LineFindState>();
}

int matchingField(const LineTexts &line, const QString &text, int options)
{
    // The order here is the order of preference, and it differs from that of LineTexts: Reference
    // is tried before Supplier.
    const struct { int bit; int field; const QString &value; } fields[] = {
        {FindOption::Description, MinuteField::Description, line.description},
        {FindOption::Unit, MinuteField::Unit, line.unit},
        {FindOption::Reference, MinuteField::Reference, line.reference},
        {FindOption::Familly, MinuteField::Familly, line.familly},
        {FindOption::Supplier, MinuteField::Supplier, line.supplier},
        {FindOption::UserDefinedField, MinuteField::UserDefinedField, line.userField},
    };
    for (const auto &f : fields) {
        if ((options & f.bit)
            && containsText(f.value, text, options & FindOption::MatchCase, options & FindOption::WholeWord))
            return f.field;
    }
    return 0;
}

FoundLine FindNextInMinute(EstimateContext &estimate, const QString &startTask, int startLine)
{
    const int options = FindOptions;
    const QString text = lineFindState(estimate).SharedTextToFind;
    // An empty text must stop here: QString::contains finds it in every string, so the first
    // searched field of any line would match.
    if (!(options & 63) || text.isEmpty())
        return {};
    const bool allTasks = options & FindOption::AllTasks;
    FoundLine found = walk(estimate, allTasks ? leafTasks(estimate) : QStringList{startTask}, startTask, startLine,
                           [&](const WalkLine &line, FoundLine &hit) {
                               hit.field = matchingField(line.texts, text, options);
                               return hit.field != 0;
                           });
    if (found.kind == FoundLine::NothingFound)
        found.message = allTasks ? 2598 : 2594;
    return found;
}

FoundLine FindNextCheckedLine(EstimateContext &estimate, const QString &startTask, int startLine)
{
    const int options = LineCheckOptions;
    // The option works the other way round from the text search: here all leaf tasks are walked
    // unless the bit narrows the walk to the start task.
    const bool allTasks = !(options & kCheckOpenTaskOnly);
    FoundLine found = walk(estimate, allTasks ? leafTasks(estimate) : QStringList{startTask}, startTask, startLine,
                           [options](const WalkLine &line, FoundLine &hit) {
                               for (const LineCheck &check : kChecks) {
                                   if ((options & check.bit) && check.fails(line)) {
                                       hit.message = check.message;
                                       return true;
                                   }
                               }
                               return false;
                           });
    if (found.kind == FoundLine::NothingFound)
        found.message = allTasks ? 1164 : 1163;
    return found;
}

} // namespace kz
