#pragma once
// How the rest of the program reaches the recalculation: the open task
// through MinuteRecalcTask (minute/), every task through RecalculateAllTasks
// and its progress panel, and otherwise only through the recalculation
// markers, which these functions set and the engine clears.
//
// The markers (their one description):
// - "RECALC!" in Unit of a task's line 0: the task's minute must be
//   recalculated. Set by MarkAllTasksForRecalc, by a cancelled task pass and
//   by whatever changes a task's lines without recalculating it; cleared only
//   by a complete task pass.
// - WPRDataIsWrong of a task record: its totals are stale. Set by
//   MarkAllTasksForRecalc and by an all-task run for a task whose pass failed
//   or was cancelled; cleared by an all-task run after a complete pass.
// - SupplyKind -1 on line 0: a line of the task has a forced selling price
//   (written by every pass); SharedFlagForcedMinute of the window: a task of
//   the estimate has one (written by the runs).
// - GlobalPVIsWrong of the window, mirrored in cell M1 of the tree sheet: the
//   estimate's selling prices are out of date. Set after every run that
//   computed a line; cleared by the price roll-up.

#include "recalculation_run.h"

namespace kz {

class EstimateContext;

// The engine on the active estimate: the mode texts are those of
// RecalcState. `progress` is the panel's (nullptr for a silent run).
void RecalculateTaskMinutes(EstimateContext &estimate, RecalcProgress *progress);
// Reads ahead, for the next calculation over every task, the rows of every
// task as its run reads them (the window's first idle moment after the
// opening): the run takes them instead of reading them while the file's
// lines stay as they were. A read that fails leaves nothing read.
void readTaskRowsAheadOfCalculation(EstimateContext &estimate);

// Every task through the progress panel, then the price roll-up (unless a
// global calculation's step failed before). With the windows disabled.
void RecalculateAllTasks(EstimateContext &estimate, bool OnlyInternalQuantities);
// The progress panel `Recalcul` over every task in `DialogMode` ("RECALCUL":
// recalculate, "DISP-PV": spread the selling prices into the lines,
// "UPDATE": hand every task without sub-tasks to RecalcState::updateTask and
// keep its log "UDTERROR.TMP" in the TEMP folder), shown modally, with the
// windows disabled meanwhile when `disableWindows`.
void RunAllTasksPanel(EstimateContext &estimate, const QString &DialogMode, bool disableWindows);

// The selling-price calculation: every task recalculated, then the roll-up
// (the tool "ID_SommePR" of the quotation views), then the environment fed
// with the costs. A failed or cancelled run leaves CalculMayGoOn 0 and the
// prices as the roll-up last left them.
void CalculPr(EstimateContext &estimate);

// The global calculation of the selling prices (the tools "ID_SommePV" and
// "ID_SommePRPV"): every task recalculated, the environment workbook fed,
// its coefficients written into the window, the prices rolled up, and the
// environment's totals checked against the roll-up, up to three passes.
// GlobalPVIsWrong is 0 afterwards only when the last pass ran to its roll-up
// and no check found a gap.
void CalculGlobal(EstimateContext &estimate);
// The calculation of what the current view shows (Shift+F9): view M the
// open task's minute, views A and B every task and the roll-up, view E the
// environment fed with the estimate's totals; views T and N show no price.
// The windows are enabled again however it ends.
void CalculPartiel(EstimateContext &estimate);
// Mode 2 only: a coefficient cell of the hours or supply-kind sheet of the
// environment is a formula that refers to another sheet.
bool CoeffsAreAutoSet(EstimateContext &estimate);
// The coefficient cells of the hours and supply-kind sheets that are
// formulas take their current value instead (FreezeCalculatedCoefficients,
// once the user agreed); how many were formulas.
int FreezeCoefficientFormulas(EstimateContext &estimate);

// Every task must be recalculated and its totals are stale; the selling
// prices are out of date.
void MarkAllTasksForRecalc(EstimateContext &estimate);
// The mark MarkAllTasksForRecalc writes in the unit of every minute line 0
// that does not hold it yet (compared as the database compares texts).
QString lineZeroRecalcMark();

// Marks the line calculation sheets of the task `TaskToSelect` (a 16-character
// code, in any case) for recomputation, or of every task for any other text.
void MarkWorkbooksToBeCalculated(db::Database &database, const QString &TaskToSelect);

// The window's selling prices out of date (true) or up to date, mirrored in
// cell M1 of the tree sheet. Out of date also asks for the redistribution of
// selling prices into the lines and for the environment's refresh.
void SetGlobalPVIsWrong(EstimateContext &estimate, bool ItsWrong);
// The same for the window only, when a roll-up follows at once: it writes
// the flag it finds into M1 itself, so that every selling cell of the tree
// is not computed twice (#N/A, then its price again). ShowGlobalPVFlag
// then mirrors the window's flag in M1 in case no roll-up ran.
void SetGlobalPVIsWrongBeforeRollup(EstimateContext &estimate);
void ShowGlobalPVFlag(EstimateContext &estimate);

// What a run of the engine reads of the estimate: its rules and rates (the
// slot's kinds, currencies and rates read again from their tables).
LineRules lineRulesOf(EstimateContext &estimate);
KindRates kindRatesOf(EstimateContext &estimate);

} // namespace kz
