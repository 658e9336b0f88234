/*
 * Computes a new minute line's totals before the line is stored, with the same LineComputation
 * rules and rates a task's calculation uses. forTask first checks that the task's walk would reach
 * the insertion point, then gathers rules and rates once; compute can then be called line after
 * line. Where the outcome is uncertain, they give nothing or false instead of a guess.
 */
#include "new_line_totals.h"

#include "recalc_entry_points.h"
#include "recalc_run_p.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

namespace kz {

namespace {

constexpr int kGroupMark = 2; // FreeField character 3: a group's head or member

} // namespace

NewLineTotals::NewLineTotals(std::unique_ptr<Rules> rules) : m_rules(std::move(rules))
{
    // The callback captures the heap-held Rules, not this: the object is moved out of forTask, and
    // the Rules keep their address.
    Rules *held = m_rules.get();
    m_lines = std::make_unique<LineComputation>(held->rules, held->rates, [held](const MinuteLine &) {
        // No lets the computation finish without a prompt; the flag then makes compute discard
        // that result.
        held->asked = true;
        return DiscountAnswer::No;
    });
}

std::optional<NewLineTotals> NewLineTotals::forTask(EstimateContext &estimate, const QString &task, int at)
{
    auto rules = std::make_unique<Rules>();
    rules->rules = lineRulesOf(estimate);
    if (at < 1)
        return std::nullopt;
    db::Database &database = estimate.WPRObject();
    try {
        // The pass of a task that follows another does not walk its lines.
        if (!(estimate.window().EnvirWord & 0x800)) {
            db::Recordset record = database.openRecordset(
                QStringLiteral("SELECT WPRBordText01, WPRBordText02 FROM WordProc WHERE WPRIndex = ?"), {task},
                db::RecordsetType::Snapshot);
            if (record.eof() || followsAnotherTask(record.value(0), record.value(1), task))
                return std::nullopt;
        }
        // Lines 1 to at - 1 without a gap: the walk reaches the new lines
        // without stopping at one (a task's pass stops at its first gap).
        if (at > 1) {
            db::Recordset before = database.openRecordset(
                QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ? AND LineNumber >= 1 AND LineNumber < ?"),
                {task, at}, db::RecordsetType::Snapshot);
            if (before.eof() || before.value(0).toInt() != at - 1)
                return std::nullopt;
        }
        rules->rates = kindRatesOf(estimate);
    } catch (const db::Error &) {
        return std::nullopt;
    }
    return NewLineTotals(std::move(rules));
}

bool NewLineTotals::compute(MinuteLine &line)
{
    // A FreeField shorter than three characters counts as belonging to no group.
    const QChar group = kGroupMark < line.FreeField.size() ? line.FreeField.at(kGroupMark) : QLatin1Char(' ');
    if ((group != QLatin1Char(' ') && !group.isNull()) || markSheetFeeds(line.FreeField))
        return false;
    // Work goes on in a copy, so a false return leaves the caller's line untouched.
    MinuteLine computed = line;
    TaskSums sums;
    bool kindsCorrected = false;
    m_rules->asked = false;
    if (m_lines->compute(computed, sums, kindsCorrected) != LineOutcome::Changed || m_rules->asked)
        return false;
    line = computed;
    return true;
}

} // namespace kz
