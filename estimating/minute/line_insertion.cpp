#include "line_insertion.h"

#include "minute_cursor.h"
#include "minute_state.h"

#include "estimating/estimate/estimate_context.h"

namespace kz {

namespace {

constexpr int kRenumberOffset = 20000;

QString openTask(EstimateContext &estimate)
{
    return estimate.document().TaskCurrentlyOpen;
}

int lastLineOf(EstimateContext &estimate, const QString &task)
{
    db::Recordset last = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT MAX(LineNumber) FROM Minute WHERE TaskIndex = ? AND LineNumber <= ?"),
        {task, kLastOrdinaryLine}, db::RecordsetType::Snapshot);
    return last.eof() || last.value(0).isNull() ? 0 : last.value(0).toInt();
}

// Lines `from` and above of `task` move by `shift` (either way), through the
// offset, so that no two lines ever share a number.
void shiftLines(db::Database &database, const QString &task, int from, int shift)
{
    database.execute(QStringLiteral("UPDATE Minute SET LineNumber = LineNumber + ? WHERE TaskIndex = ? "
                                    "AND LineNumber >= ? AND LineNumber <= ?"),
                     {kRenumberOffset, task, from, kLastOrdinaryLine});
    database.execute(QStringLiteral("UPDATE Minute SET LineNumber = LineNumber - ? WHERE TaskIndex = ? "
                                    "AND LineNumber >= ?"),
                     {kRenumberOffset - shift, task, kRenumberOffset});
}

} // namespace

int SeekLastLine(EstimateContext &estimate)
{
    return lastLineOf(estimate, openTask(estimate));
}

int InsertLinesJustRecall(EstimateContext &estimate, int line, int NbLines)
{
    const QString task = openTask(estimate);
    const int last = lastLineOf(estimate, task);
    const int n = std::max(0, std::min(NbLines, kLastOrdinaryLine - last));
    if (n > 0 && line >= 1)
        shiftLines(estimate.WPRObject(), task, line, n);
    GetLastLineNumber(estimate);
    return line >= 1 ? n : 0;
}

int InsertLinesFromHere(EstimateContext &estimate, int line, int NbLines)
{
    const int n = InsertLinesJustRecall(estimate, line, NbLines);
    const QString task = openTask(estimate);
    for (int k = line; k < line + n; ++k)
        AddBlankLine(estimate, task, k);
    GetLastLineNumber(estimate);
    return n;
}

void AddBlankLine(EstimateContext &estimate, const QString &task, int line)
{
    estimate.WPRObject().execute(
        QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, "
                       "Familly, UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute) "
                       "VALUES (?, ?, '', '', '', '', '', '', '', '', '', 0)"),
        {task, line});
}

RemovedLines RemoveLines(EstimateContext &estimate, int line, int count)
{
    RemovedLines removed;
    const QString task = openTask(estimate);
    const int last = lastLineOf(estimate, task);
    if (line < 1 || line > last || count <= 0)
        return removed;
    removed.count = std::min(count, last - line + 1);
    const int end = line + removed.count; // first line kept above the removed ones
    db::Database &database = estimate.WPRObject();
    db::Recordset sums = database.openRecordset(
        QStringLiteral("SELECT SUM(TotalSupply), SUM(TotalTime), SUM(TotalAmountForTime) FROM Minute "
                       "WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber < ?"),
        {task, line, end}, db::RecordsetType::Snapshot);
    if (!sums.eof()) {
        removed.supplies = sums.value(0).toDouble();
        removed.hours = sums.value(1).toDouble();
        removed.labour = sums.value(2).toDouble();
    }
    MinuteState &state = minuteState(estimate);
    state.PxTotalFo -= removed.supplies;
    state.NbHrsTotal -= removed.hours;
    state.PxTotalMo -= removed.labour;
    state.PRtotal -= removed.supplies + removed.labour;
    database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber < ?"),
                     {task, line, end});
    if (end <= last)
        shiftLines(database, task, end, -removed.count);
    if (lastLineOf(estimate, task) == 0)
        AddBlankLine(estimate, task, 1);
    GetLastLineNumber(estimate);
    return removed;
}

} // namespace kz
