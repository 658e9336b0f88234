#include "minute_opening.h"

#include "minute_row_kinds.h"
#include "minute_state.h"
#include "minute_transactions.h"

#include "common/error_text.h"
#include "common/user_prompts.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/recalc_state.h"

#include <stdexcept>

namespace kz {

namespace {

const QString kRecalcMark = QStringLiteral("RECALC!");

// The empty line N of a task, every text field empty.
void insertEmptyLine(db::Database &database, const QString &TaskCode, int N)
{
    database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, "
                                    "Reference, Familly, UserDefinedField, DatabaseSource, FreeField, "
                                    "IndexForWholeMinute) VALUES (?, ?, '', '', '', '', '', '', '', '', '', 0)"),
                     {TaskCode, N});
}

bool lineExists(db::Database &database, const QString &TaskCode, int N)
{
    db::Recordset line = database.openRecordset(
        QStringLiteral("SELECT LineNumber FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {TaskCode, N},
        db::RecordsetType::Snapshot);
    return !line.eof();
}

// The last line at or before (task, 1) belongs to the task: it has a line.
bool taskHasLines(db::Database &database, const QString &TaskCode)
{
    db::Recordset line = database.openRecordset(
        QStringLiteral("SELECT TaskIndex FROM Minute WHERE TaskIndex = ? AND LineNumber <= 1 LIMIT 1"), {TaskCode},
        db::RecordsetType::Snapshot);
    return !line.eof();
}

// One silent pass of the engine over the minute of `TaskCode`, its totals
// handed back in RecalcState; true when the pass was complete.
bool recalculateOneTask(EstimateContext &estimate, const QString &TaskCode)
{
    RecalcState &recalc = recalcState(estimate);
    recalc.ExchangeText = TaskCode;
    recalc.DialogSubMode.clear();
    recalc.MinuteTotalSupply = recalc.MinuteTotalHours = recalc.MinuteTotalLabour = recalc.MinuteTotalCost = 0;
    try {
        const QuietWindowsDisabledGuard disabled;
        recalc.DialogMode = QStringLiteral("RECALCUL");
        RecalculateTaskMinutes(estimate, nullptr);
    } catch (const db::Error &) {
        recalc.CalculMayGoOn = 0;
    }
    recalc.DialogMode.clear();
    return recalc.CalculMayGoOn == -1;
}

} // namespace

MinuteState &minuteState(EstimateContext &estimate)
{
    return estimate.subsystemState<MinuteState>();
}

MinuteNeighbours &minuteNeighbours(EstimateContext &estimate)
{
    MinuteState &state = minuteState(estimate);
    Q_ASSERT_X(state.neighbours, "minuteNeighbours", "the estimate window installed no minute neighbours");
    if (!state.neighbours)
        throw std::logic_error("the estimate window installed no minute neighbours");
    return *state.neighbours;
}

void installMinuteNeighbours(EstimateContext &estimate, std::shared_ptr<MinuteNeighbours> neighbours)
{
    minuteState(estimate).neighbours = std::move(neighbours);
}

void EnsureTaskMinuteLines(EstimateContext &estimate, const QString &TaskCode)
{
    db::Database &database = estimate.WPRObject();
    if (taskHasLines(database, TaskCode))
        return;
    if (!lineExists(database, TaskCode, 0))
        insertEmptyLine(database, TaskCode, 0);
    insertEmptyLine(database, TaskCode, 1);
}

bool OpenQuotation(EstimateContext &estimate, const QString &TaskCode, bool ItsWrong)
{
    MinuteState &state = minuteState(estimate);
    if (state.OpeningMinute == -1)
        return false;
    if (TaskCode.size() != 16) {
        // Task codes come from the task table: another length is a fault of
        // the caller, which fails this opening only.
        showMessage(QStringLiteral("We said 16 bytes length indexes !!!!!"), MessageIcon::Critical);
        return false;
    }
    state.OpeningMinute = -1;
    state.PxTotalFo = state.NbHrsTotal = state.PxTotalMo = state.PRtotal = 0;
    estimate.document().TaskCurrentlyOpen = TaskCode;
    try {
        db::Recordset last = estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT MAX(WPRPosOnScreen) FROM WordProc"), {}, db::RecordsetType::Snapshot);
        if (!last.eof() && !last.value(0).isNull())
            state.MasterLastTask = last.value(0).toInt();
    } catch (const db::Error &) {
        // The last position keeps the value it had.
    }
    RecalcState &recalc = recalcState(estimate);
    recalc.OpenTaskCode = TaskCode;
    recalc.QuotedTaskCode = QLatin1Char('"') + TaskCode + QLatin1Char('"');
    CommitAndBeginTrans(estimate, true, QString());

    bool recalculate = false;
    try {
        db::Database &database = estimate.WPRObject();
        EnsureTaskMinuteLines(estimate, TaskCode);
        state.MinuteInErrorCalc = 0;
        db::Recordset header = database.openRecordset(
            QStringLiteral("SELECT Unit, Familly, TotalSupply, TotalTime, TotalAmountForTime FROM Minute "
                           "WHERE TaskIndex = ? AND LineNumber = 0"),
            {TaskCode}, db::RecordsetType::Snapshot);
        if (!header.eof()) {
            if (ItsWrong || header.value(0).toString().compare(kRecalcMark, Qt::CaseInsensitive) == 0) {
                state.MinuteInErrorCalc = -1;
            } else if (header.value(1).toString() == QLatin1String("-")) {
                state.MinuteInErrorCalc = -1;
                recalculate = true;
            }
            state.PxTotalFo = header.value(2).toDouble();
            state.NbHrsTotal = header.value(3).toDouble();
            state.PxTotalMo = header.value(4).toDouble();
            state.PRtotal = state.PxTotalFo + state.PxTotalMo;
            database.execute(QStringLiteral("UPDATE Minute SET Familly = '-' WHERE TaskIndex = ? AND LineNumber = 0"),
                             {TaskCode});
        }
    } catch (const db::Error &error) {
        showMessage(engineErrorText(error.number()), MessageIcon::Critical);
        state.MinuteInErrorCalc = -1;
    }
    if (recalculate)
        MinuteRecalcTask(estimate, false, false);
    state.OpeningMinute = 0;
    return true;
}

MinuteSummary GetSummDataForWPR(EstimateContext &estimate)
{
    const MinuteState &state = minuteState(estimate);
    return {state.PxTotalFo + state.PxTotalMo, state.MinuteInErrorCalc == -1, recalcState(estimate).OpenTaskCode};
}

void CloseTheTask(EstimateContext &estimate, bool GiveBackControl, bool FromSaving)
{
    QString &open = estimate.document().TaskCurrentlyOpen;
    if (open.isEmpty())
        return;
    const MinuteSummary summary = GetSummDataForWPR(estimate);
    const QString &code = summary.DataStringTask;
    if (GiveBackControl)
        open.clear();
    MinuteState &state = minuteState(estimate);
    bool stale = summary.DataAreNotValid;
    minuteNeighbours(estimate).writeTaskTotals(code, summary.PRTotalForWpr, stale);
    // The flag written (a link follower takes its master's) is the minute's.
    state.MinuteInErrorCalc = stale ? -1 : 0;
    try {
        QString unitClause;
        if (stale) {
            unitClause = QStringLiteral("Unit = 'RECALC!', ");
            if (!FromSaving)
                SetGlobalPVIsWrong(estimate, true);
        }
        estimate.WPRObject().execute(
            QStringLiteral("UPDATE Minute SET ") + unitClause
                + QStringLiteral("Familly = '+', TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, "
                                 "TotalCost = ? WHERE TaskIndex = ? AND LineNumber = 0"),
            {state.PxTotalFo, state.NbHrsTotal, state.PxTotalMo, state.PxTotalFo + state.PxTotalMo, code});
    } catch (const db::Error &) {
        // A header line that cannot be written leaves the totals unwritten.
    }
}

void MinuteRecalcTask(EstimateContext &estimate, bool FromRequest, bool SpeedUpModeForTyping)
{
    Q_UNUSED(SpeedUpModeForTyping);
    MinuteState &minute = minuteState(estimate);
    if (minute.SuppressMinuteRecalc == -1)
        return;
    if (!FromRequest && estimate.document().options.number(QStringLiteral("Min_DoNotCalcAuto")) != 0) {
        minute.MinuteInErrorCalc = -1;
        return;
    }
    RecalcState &recalc = recalcState(estimate);
    if (!recalculateOneTask(estimate, recalc.OpenTaskCode)) {
        minute.MinuteInErrorCalc = -1;
    } else {
        minute.PxTotalFo = recalc.MinuteTotalSupply;
        minute.NbHrsTotal = recalc.MinuteTotalHours;
        minute.PxTotalMo = recalc.MinuteTotalLabour;
        minute.PRtotal = recalc.MinuteTotalCost;
        minute.MinuteInErrorCalc = 0;
    }
    try {
        DefineIfRowsShouldBeShown(estimate, true);
    } catch (const db::Error &) {
        // The lines keep the roles they had; the grid folds them as stored.
    }
}

void RecalculateTaskAndWriteTotals(EstimateContext &estimate, const QString &TaskCode)
{
    const bool complete = recalculateOneTask(estimate, TaskCode);
    bool stale = !complete;
    minuteNeighbours(estimate).writeTaskTotals(TaskCode, complete ? recalcState(estimate).MinuteTotalCost : 0, stale);
}

} // namespace kz
