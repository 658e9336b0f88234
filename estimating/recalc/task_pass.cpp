// The task pass: one task's lines walked in line-number order, each computed,
// then the task's totals written into its line 0 and its record.

#include "recalc_run_p.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

namespace kz {

namespace {

// Line 0 rows.
const QString kLineZeroWrite = QStringLiteral(
    "UPDATE Minute SET Unit = ?, TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, TotalCost = ?, "
    "LineSellingPrice = ?, SupplyKind = ? WHERE TaskIndex = ? AND LineNumber = 0");
const QString kLineZeroWriteByRow = QStringLiteral(
    "UPDATE Minute SET Unit = ?, TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, TotalCost = ?, "
    "LineSellingPrice = ?, SupplyKind = ? WHERE rowid = ?");
const QString kLineZeroMark = QStringLiteral("UPDATE Minute SET Unit = ? WHERE TaskIndex = ? AND LineNumber = 0");

const QString kLineWrite = QStringLiteral(
    "UPDATE Minute SET TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, TotalCost = ?, TimeUnit = ?, "
    "KSPForSupply = ?, KSPForTime = ?, LineSellingPrice = ?, FreeDouble1 = ?, FreeField = ?, LocalDouble = ?, "
    "SupplyKind = ?, TimeKind = ? WHERE TaskIndex = ? AND LineNumber = ?");

const QString kKindsWrite = QStringLiteral(
    "UPDATE Minute SET TimeUnit = ?, LocalDouble = ?, SupplyKind = ?, TimeKind = ? "
    "WHERE TaskIndex = ? AND LineNumber = ?");

QString fourDigits(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// A task that follows another (links on) takes its values from it.
bool readFollowsAnotherTask(RecalcRun &run, const QString &taskCode)
{
    db::Recordset task = run.input.database.openRecordset(
        QStringLiteral("SELECT WPRBordText01, WPRBordText02 FROM WordProc WHERE WPRIndex = ?"), {taskCode},
        db::RecordsetType::Snapshot);
    return !task.eof() && followsAnotherTask(task.value(0), task.value(1), taskCode);
}

struct Pass
{
    RecalcRun &run;
    QString taskCode;
    QString path;
    TaskSums sums;
    bool cancelled = false;
    bool failed = false;
    qint64 lineZeroRow = 0; // 0: the task has no line 0 (as far as its lines were read)
};

// The first gap in the numbering: asked in an all-task run (Yes goes on),
// reported in a one-task run; false when the pass must stop.
bool goOnOverGap(Pass &pass, int expected)
{
    RecalcRun &run = pass.run;
    if (run.allTasks) {
        const QString text = msg(6599) + QLatin1Char(' ') + fourDigits(expected) + QLatin1Char(' ') + msg(2255)
                             + QLatin1Char(' ') + pass.path + QStringLiteral(".\n") + msg(2159)
                             + QStringLiteral("\n\n") + msg(6061);
        if (run.withinGlobalCalculation())
            run.state.CalculMayGoOn = 0;
        const MessageAnswer answer =
            run.prompts().message({text, QString(), MessageIcon::Critical, MessageButtons::YesNo, 2});
        if (answer == MessageAnswer::Yes) {
            run.gapAccepted = true;
            return true;
        }
    } else {
        run.prompts().message({msg(6599) + QLatin1Char(' ') + fourDigits(expected) + QStringLiteral(".\n") + msg(2159),
                               QString(), MessageIcon::Critical, MessageButtons::Ok, 1});
    }
    run.state.GlobalCancel = -1;
    return false;
}

void reportFailure(Pass &pass, int lineNumber, const db::Error &error)
{
    RecalcRun &run = pass.run;
    const QString text = msg(6503) + QLatin1Char(' ') + fourDigits(lineNumber) + QLatin1Char(' ') + msg(2255)
                         + QLatin1Char(' ') + pass.path + QStringLiteral(".\n") + msg(6688) + QStringLiteral("\n\n")
                         + msg(2537) + QLatin1Char(' ')
                         + QStringLiteral("%1").arg(error.number(), 6, 10, QLatin1Char('0')) + QLatin1Char('\n')
                         + error.description();
    run.prompts().message({text, QString(), MessageIcon::Critical, MessageButtons::Ok, 1});
    if (run.withinGlobalCalculation())
        run.state.CalculMayGoOn = 0;
    run.state.GlobalCancel = -1;
}

// Step 7: the lines 1 to N in key order, N the last ordinary line.
void walkLines(Pass &pass)
{
    RecalcRun &run = pass.run;
    db::Database &database = run.input.database;
    int lineInProgress = 0;
    try {
        const TaskLines &task = run.reader.linesOf(pass.taskCode);
        pass.lineZeroRow = task.hasLineZero ? task.lineZeroRow : 0;
        const int lastLine = task.lines.empty() ? 0 : task.lines.back().LineNumber;
        const QString prefix = fourDigits(lastLine) + QLatin1Char('/');
        if (!run.silent())
            run.input.progress->setCounterText(prefix + fourDigits(0));
        if (lastLine == 0)
            return;
        lineInProgress = 1;
        if (task.lines.front().LineNumber != 1)
            throw db::Error(db::engine::kNoCurrentRecord, QStringLiteral("No current record"));
        const int interval = std::min(lastLine / 21, 23);
        bool gapSeen = false;
        for (size_t i = 0; i < task.lines.size(); ++i) {
            MinuteLine line = task.lines[i];
            lineInProgress = line.LineNumber;
            if (line.LineNumber != int(i) + 1 && !gapSeen) {
                gapSeen = true;
                if (!goOnOverGap(pass, int(i) + 1)) {
                    pass.cancelled = true;
                    return;
                }
            }
            bool kindsCorrected = false;
            const LineOutcome outcome = run.lines.compute(line, pass.sums, kindsCorrected);
            if (outcome == LineOutcome::Changed)
                writeMinuteLine(database, task.rows[i], line);
            else if (kindsCorrected)
                writeMinuteLineKinds(database, task.rows[i], line);
            if (run.state.GlobalCancel == -1) {
                pass.cancelled = true;
                return;
            }
            const int done = int(i) + 1;
            if (!run.silent() && (interval == 0 || done % interval == 0)) {
                run.input.progress->setCounterText(prefix + fourDigits(done));
                run.input.progress->processEvents();
                if (run.state.GlobalCancel == -1) {
                    pass.cancelled = true;
                    return;
                }
            }
        }
    } catch (const db::Error &error) {
        reportFailure(pass, lineInProgress, error);
        pass.failed = true;
    }
}

// Step 9: the task record.
void writeTaskRecord(Pass &pass)
{
    RecalcRun &run = pass.run;
    const TaskSums &s = pass.sums;
    const bool groups = run.input.EnvirWord & 0x2000;
    double pvFromMinute = 0;
    bool totalFromMinute = false;
    if (s.forcedLine || groups) {
        pvFromMinute = s.SumSelling == 0 ? -98765.4321 : s.SumSelling;
        totalFromMinute = s.forcedLine;
    }
    QString sql = QStringLiteral("UPDATE WordProc SET WPRPVFromMinute = ?, WPRTotalPVFromMinute = ?");
    db::Params params{pvFromMinute, totalFromMinute ? -1 : 0};
    if (run.input.rules.PVMode == 1 || run.input.rules.PVMode == 2) {
        for (int kind = 0; kind < 100; ++kind) {
            const QString nn = QStringLiteral("%1").arg(kind, 2, 10, QLatin1Char('0'));
            sql += QStringLiteral(", WPRHoursK") + nn + QStringLiteral(" = ?, WPRSupplyK") + nn + QStringLiteral(" = ?");
            params << s.LabourTotalByKind[size_t(kind)] << s.SupplyTotalByKind[size_t(kind)];
        }
    }
    params << pass.taskCode;
    run.input.database.execute(sql + QStringLiteral(" WHERE WPRIndex = ?"), params);
}

// Step 10: line 0, and the shared results.
void writeLineZero(Pass &pass)
{
    RecalcRun &run = pass.run;
    db::Database &database = run.input.database;
    RecalcState &state = run.state;
    // Line 0 is added when the task has none.
    const db::Params key{pass.taskCode, 0};
    auto ensureLineZero = [&] {
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber) VALUES (?, ?)"), key);
    };
    if (state.GlobalCancel == -1) {
        if (database.execute(kLineZeroMark, {kRecalcMark, pass.taskCode}) == 0) {
            ensureLineZero();
            database.execute(kLineZeroMark, {kRecalcMark, pass.taskCode});
        }
        state.MinuteTotalSupply = state.MinuteTotalHours = state.MinuteTotalLabour = state.MinuteTotalCost = 0;
        state.CalculMayGoOn = 0;
        return;
    }
    const TaskSums &s = pass.sums;
    const db::Params values{QString(), s.SumSupply, s.SumHours, s.SumLabour, s.SumSupply + s.SumLabour,
                            s.SumSelling, s.forcedLine ? -1 : 0};
    if (pass.lineZeroRow != 0 && database.execute(kLineZeroWriteByRow, values + db::Params{pass.lineZeroRow}) > 0) {
        // written by its row key
    } else if (const db::Params totals = values + db::Params{pass.taskCode};
               database.execute(kLineZeroWrite, totals) == 0) {
        ensureLineZero();
        database.execute(kLineZeroWrite, totals);
    }
    state.MinuteTotalSupply = s.SumSupply;
    state.MinuteTotalHours = s.SumHours;
    state.MinuteTotalLabour = s.SumLabour;
    state.MinuteTotalCost = s.SumSupply + s.SumLabour;
    state.CalculMayGoOn = -1;
    if (s.forcedLine)
        run.forcedPricesMet = true;
}

} // namespace

bool followsAnotherTask(const db::Value &followed, const db::Value &linkMark, const QString &taskCode)
{
    return linkMark.toString() == QLatin1String("LINKED") && !followed.isNull() && followed.toString() != taskCode;
}

QString shortPathText(const QString &path)
{
    return path.size() > 45 ? QStringLiteral("...") + path.right(42) : path;
}

PassEnd passTask(RecalcRun &run, const QString &taskCode, int position, std::optional<bool> followsAnother)
{
    if (taskCode.size() != 16) {
        run.prompts().message({QStringLiteral("The passed task shoud be 16 char length !"),
                               QStringLiteral("RORADER Debugging"), MessageIcon::Exclamation, MessageButtons::Ok, 1});
        return PassEnd::BadCode;
    }
    Pass pass{run, taskCode, shortPathText(run.input.taskPathText ? run.input.taskPathText(position) : QString()),
              TaskSums{}, false, false, 0};
    if (!run.silent()) {
        const int caption = run.mode == RunMode::DispatchSellingPrices ? 2281
                            : run.input.rules.PVMode != 0             ? 5650
                                                                      : 5652;
        run.input.progress->setTaskText(msg(caption) + QLatin1Char(' ') + pass.path);
    }
    if (run.input.EnvirWord & 0x800)
        followsAnother = false;
    if (followsAnother ? *followsAnother : readFollowsAnotherTask(run, taskCode))
        return PassEnd::Linked;

    walkLines(pass);
    if (run.input.rules.groupPricing)
        run.lines.closeGroup(pass.sums);
    try {
        if (!pass.failed)
            writeTaskRecord(pass);
        writeLineZero(pass);
    } catch (const db::Error &error) {
        reportFailure(pass, 0, error);
        return PassEnd::Cancelled;
    }
    return run.state.GlobalCancel == -1 ? PassEnd::Cancelled : PassEnd::Complete;
}

} // namespace kz
