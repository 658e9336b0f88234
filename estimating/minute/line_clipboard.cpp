/*
 * Moves blocks of minute lines between the open task and a separate buffer database. Copying
 * brings the rows over under the task's own code, then re-keys and renumbers them from 1 and adds
 * a header line. Pasting goes the other way: the rows enter the estimate under the buffer's key
 * and are then given the open task's code and their final numbers in one statement. Both
 * directions therefore first delete rows already stored under the code used in between, as these
 * would be re-keyed along with the new ones.
 */
#include "line_clipboard.h"

#include "minute_state.h"

#include "common/folders.h"
#include "estimating/estimate/estimate_context.h"

namespace kz {

namespace {

// Exclusive upper bound: a row numbered 10000 or more does not count as a buffer line.
constexpr int kLastBufferLine = 10000;

QString openTask(EstimateContext &estimate)
{
    return estimate.document().TaskCurrentlyOpen;
}

int highestLine(db::Database &database, const QString &key)
{
    db::Recordset last = database.openRecordset(
        QStringLiteral("SELECT MAX(LineNumber) FROM Minute WHERE TaskIndex = ? AND LineNumber >= 1 AND LineNumber < ?"),
        {key, kLastBufferLine}, db::RecordsetType::Snapshot);
    // MAX over no rows still yields one row, holding Null, so the Null test is what gives 0 for an
    // empty key.
    return last.eof() || last.value(0).isNull() ? 0 : last.value(0).toInt();
}

// The header line 0 of `key`: the count of lines and the sums of their totals.
void writeHeader(db::Database &buffer, const QString &key, bool totalsStale)
{
    db::Recordset sums = buffer.openRecordset(
        QStringLiteral("SELECT COUNT(*), SUM(TotalSupply), SUM(TotalTime), SUM(TotalAmountForTime) FROM Minute "
                       "WHERE TaskIndex = ? AND LineNumber >= 1"),
        {key}, db::RecordsetType::Snapshot);
    const int count = sums.value(0).toInt();
    const double supplies = sums.value(1).toDouble(), hours = sums.value(2).toDouble(),
                 labour = sums.value(3).toDouble();
    // The cost is supplies plus labour; hours are stored but not added. Supplies of 120, 3 hours
    // and labour of 150 give a TotalCost of 270.
    buffer.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, "
                                  "Reference, Familly, UserDefinedField, DatabaseSource, FreeField, "
                                  "IndexForWholeMinute, PricePerUnit, TotalSupply, TotalTime, TotalAmountForTime, "
                                  "TotalCost) VALUES (?, 0, '', ?, '', '', '', '', '', '', '', 0, ?, ?, ?, ?, ?)"),
                   {key, totalsStale ? QStringLiteral("RECALC!") : QString(), count, supplies, hours, labour,
                    supplies + labour});
}

} // namespace

QString bufferDatabasePath()
{
    return DataPath + QStringLiteral("GLBUFFER.TMP");
}

int CopyLinesToBuffer(EstimateContext &estimate, const QString &key, int first, int last, bool clearBlockMarks)
{
    // The block may be given from either end: 9 to 4 is copied as 4 to 9.
    if (first > last)
        std::swap(first, last);
    const QString task = openTask(estimate);
    const QString source = estimate.WPRObject().path();
    db::Workspace workspace;
    db::Database buffer = workspace.openDatabase(bufferDatabasePath());
    // One transaction of the buffer's own workspace: a failure leaves the
    // key's former content.
    db::TransactionGuard guard(workspace);
    buffer.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {key});
    // The copied rows arrive under the task's own code, so leftovers under that code must go
    // first, or the re-keying below would sweep them in.
    buffer.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {task});
    const int copied = buffer.copyRowsFrom(QStringLiteral("Minute"), source, QStringLiteral("Minute"),
                                           QStringLiteral("TaskIndex = ? AND LineNumber >= ? AND LineNumber <= ?"),
                                           {task, first, last});
    // The key holds no row any more: the copies take it and their numbers
    // from 1 in one statement.
    buffer.execute(QStringLiteral("UPDATE Minute SET TaskIndex = ?, LineNumber = LineNumber - ? WHERE TaskIndex = ?"),
                   {key, first - 1, task});
    if (clearBlockMarks)
        buffer.execute(QStringLiteral("UPDATE Minute SET FreeField = ? WHERE TaskIndex = ?"),
                       {QString(10, QLatin1Char(' ')), key});
    writeHeader(buffer, key, minuteState(estimate).MinuteInErrorCalc == -1);
    guard.commit();
    return copied;
}

int BufferLineCount(const QString &key)
{
    db::Workspace workspace;
    db::Database buffer = workspace.openDatabase(bufferDatabasePath(), {false, true, {}});
    return highestLine(buffer, key);
}

void PasteLinesFromBuffer(EstimateContext &estimate, const QString &key, int line, int count)
{
    if (count <= 0)
        return;
    db::Database &database = estimate.WPRObject();
    // Rows an earlier failure left under the key would take the task's code too.
    database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {key});
    database.copyRowsFrom(QStringLiteral("Minute"), bufferDatabasePath(), QStringLiteral("Minute"),
                          QStringLiteral("TaskIndex = ? AND LineNumber >= 1 AND LineNumber <= ?"), {key, count});
    try {
        // For `line` 5 and `count` 3, rows 1 to 3 become 5 to 7.
        database.execute(
            QStringLiteral("UPDATE Minute SET TaskIndex = ?, LineNumber = LineNumber + ? WHERE TaskIndex = ?"),
            {openTask(estimate), line - 1, key});
    } catch (const db::Error &) {
        // Clears the rows still under the buffer's key, then passes the original error on to the
        // caller.
        database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {key});
        throw;
    }
}

} // namespace kz
