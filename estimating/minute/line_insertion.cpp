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

// Above this many statements, a move goes through the offset instead.
constexpr int kMostStepsOfAMove = 8;

// Lines `from` to `last` of `task` move by `shift` (either way) so that no
// two lines ever share a number. The lines go in runs of at most |shift|
// lines, first the run the move leaves free numbers for (the top one going
// up, the bottom one going down): each run lands on numbers no line holds,
// and every line is written once. A move of many runs (a few lines moved
// far) goes up by the offset and then down to its numbers, every line
// written twice in two statements.
void shiftLines(db::Database &database, const QString &task, int from, int last, int shift)
{
    const int lines = last - from + 1;
    if (shift == 0 || lines <= 0)
        return;
    const int run = std::abs(shift);
    if ((lines + run - 1) / run > kMostStepsOfAMove) {
        database.execute(QStringLiteral("UPDATE Minute SET LineNumber = LineNumber + ? WHERE TaskIndex = ? "
                                        "AND LineNumber >= ? AND LineNumber <= ?"),
                         {kRenumberOffset, task, from, last});
        database.execute(QStringLiteral("UPDATE Minute SET LineNumber = LineNumber - ? WHERE TaskIndex = ? "
                                        "AND LineNumber >= ?"),
                         {kRenumberOffset - shift, task, kRenumberOffset});
        return;
    }
    const QString move = QStringLiteral("UPDATE Minute SET LineNumber = LineNumber + ? WHERE TaskIndex = ? "
                                        "AND LineNumber >= ? AND LineNumber <= ?");
    if (shift > 0) {
        for (int top = last; top >= from; top -= run)
            database.execute(move, {shift, task, std::max(from, top - run + 1), top});
    } else {
        for (int bottom = from; bottom <= last; bottom += run)
            database.execute(move, {shift, task, bottom, std::min(last, bottom + run - 1)});
    }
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
        shiftLines(estimate.WPRObject(), task, line, last, n);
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
        shiftLines(database, task, end, last, -removed.count);
    if (lastLineOf(estimate, task) == 0)
        AddBlankLine(estimate, task, 1);
    GetLastLineNumber(estimate);
    return removed;
}

} // namespace kz
