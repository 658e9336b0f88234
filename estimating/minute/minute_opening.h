#pragma once
// Opening and closing a task's minute. An estimate window has at most one open
// minute, the task named by TaskCurrentlyOpen. Opening loads the task's stored
// totals into the running totals, makes sure the task has its line 0 and a
// line 1 and marks line 0 open; closing writes the running totals back into
// line 0 and the task record and marks line 0 closed.
//
// The marks of line 0: Familly "-" while the minute is open, "+" once it was
// closed (a minute found open was left so by a program that ended: it is
// recalculated when opened again); Unit "RECALC!" written at closing when the
// running totals were not to be trusted.

#include <QString>

namespace kz {

class EstimateContext;

// Opens the minute of `TaskCode` (16 characters); `ItsWrong`: the task's
// stored totals are known to be stale. False, after its message, for a code
// of another length.
bool OpenQuotation(EstimateContext &estimate, const QString &TaskCode, bool ItsWrong);
// Closes the open minute. `GiveBackControl` leaves the window without an
// open minute; otherwise the minute stays open with its totals written.
// `FromSaving`: no selling-price invalidation.
void CloseTheTask(EstimateContext &estimate, bool GiveBackControl, bool FromSaving);

// What closing the open minute hands to its task record: the minute's total
// cost (supplies and labour), its stale flag and the open task's code.
struct MinuteSummary
{
    double PRTotalForWpr = 0;
    bool DataAreNotValid = false;
    QString DataStringTask;
};
MinuteSummary GetSummDataForWPR(EstimateContext &estimate);
// Line 0 and line 1 of a task that has no line yet.
void EnsureTaskMinuteLines(EstimateContext &estimate, const QString &TaskCode);

// The recalculation of the open task (its running totals come from the
// engine). `FromRequest`: asked by the user, even with automatic minute
// calculation off; `SpeedUpModeForTyping`: while lines are typed in.
void MinuteRecalcTask(EstimateContext &estimate, bool FromRequest, bool SpeedUpModeForTyping);
// The minute of `TaskCode` (open or not) recalculated and its totals written
// into its task record, as closing its minute after a recalculation would.
void RecalculateTaskAndWriteTotals(EstimateContext &estimate, const QString &TaskCode);

} // namespace kz
