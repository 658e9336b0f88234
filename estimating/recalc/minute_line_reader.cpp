/*
 * Serves the lines of one task at a time from a map that a single query fills for many tasks, and
 * writes results back by row key. linesOf answers from the map while the code lies in the range
 * the last batch covers, and otherwise reads a new batch starting at that code. A batch that hits
 * its row limit may cut its last task short, so that task is dropped, and a task too long for any
 * batch is read by itself. Once lines have been inserted for a task, forget must be called before
 * linesOf can see them.
 */
#include "minute_line_reader.h"

#include "platform/db/text_compare.h"

namespace kz {

namespace {

// Smaller than the 10000 lines, 0 to 9999, a task may have, which is why linesOf also needs a way
// to read one task alone.
constexpr int kBatchLines = 4000;
constexpr int kLastOrdinaryLine = 9999;

// The columns are read by position below, so a new one belongs at the end. The order by task
// ensures that the row limit can cut only the last task, and linesOf replaces the text "TaskIndex
// >= ?", which must stay as written.
const QString kBatchQuery = QStringLiteral(
    "SELECT rowid, TaskIndex, LineNumber, Quantity, PricePerUnit, LocalDouble, SupplyKind, PriceOff, CoeffOnPrice, "
    "TotalSupply, TimePerUnit, TimeUnit, TimeKind, CoeffOnTime, TotalTime, TotalAmountForTime, TotalCost, "
    "KSPForSupply, KSPForTime, LineSellingPrice, FreeDouble1, FreeDouble2, FreeField, Unit FROM Minute "
    "WHERE TaskIndex >= ? AND LineNumber <= ? ORDER BY TaskIndex, LineNumber LIMIT ?");

double number(const db::Value &value)
{
    return value.isNull() ? 0 : value.toDouble();
}

// Null numbers become 0, which the computation takes as 1 for both coefficients. Null is kept for
// TimeUnit, since the computation reports it as a correction, and for FreeDouble2.
MinuteLine lineOf(const db::Recordset &rows)
{
    MinuteLine line;
    line.LineNumber = rows.value(2).toInt();
    line.Quantity = number(rows.value(3));
    line.PricePerUnit = number(rows.value(4));
    line.LocalDouble = rows.value(5).toInt();
    line.SupplyKind = rows.value(6).toInt();
    line.PriceOff = number(rows.value(7));
    line.CoeffOnPrice = number(rows.value(8));
    line.TotalSupply = number(rows.value(9));
    line.TimePerUnit = number(rows.value(10));
    if (!rows.value(11).isNull())
        line.TimeUnit = rows.value(11).toString();
    line.TimeKind = rows.value(12).toInt();
    line.CoeffOnTime = number(rows.value(13));
    line.TotalTime = number(rows.value(14));
    line.TotalAmountForTime = number(rows.value(15));
    line.TotalCost = number(rows.value(16));
    line.KSPForSupply = number(rows.value(17));
    line.KSPForTime = number(rows.value(18));
    line.LineSellingPrice = number(rows.value(19));
    line.FreeDouble1 = number(rows.value(20));
    if (!rows.value(21).isNull())
        line.FreeDouble2 = rows.value(21).toDouble();
    line.FreeField = rows.value(22).isNull() ? QString(10, QLatin1Char(' ')) : rows.value(22).toString();
    return line;
}

} // namespace

void MinuteLineReader::readBatch(const QString &fromTask)
{
    // This destroys every TaskLines handed out before: a reference from linesOf must not be kept
    // across a later call.
    m_tasks.clear();
    db::Recordset rows = m_database.openRecordset(kBatchQuery, {fromTask, kLastOrdinaryLine, kBatchLines},
                                                  db::RecordsetType::Snapshot);
    int count = 0;
    QString lastCode;
    for (; !rows.eof(); rows.moveNext(), ++count) {
        const QString code = rows.value(1).toString();
        TaskLines &task = m_tasks[code];
        lastCode = code;
        const qint64 row = rows.value(0).toLongLong();
        if (rows.value(2).toInt() == 0) {
            task.hasLineZero = true;
            task.lineZeroRow = row;
            task.lineZeroCost = number(rows.value(16));
            task.lineZeroSupplyKind = rows.value(6).toInt();
            task.lineZeroUnit = rows.value(23).toString();
        } else {
            // Both vectors grow together: rows[i] is the key of lines[i].
            task.lines.push_back(lineOf(rows));
            task.rows.push_back(row);
        }
    }
    m_batchFirst = fromTask;
    m_batchReachedEnd = count < kBatchLines;
    // The last task of a full batch may have more lines: it is read again.
    if (!m_batchReachedEnd) {
        // With 1500 rows of task A and the first 2500 of task B, B is dropped and becomes the
        // excluded upper bound. A is served from the map, and asking for B starts a new batch
        // there. If a single task filled the batch, the map is left empty.
        m_tasks.erase(lastCode);
        m_batchLast = lastCode;
    } else {
        m_batchLast.clear();
    }
}

const TaskLines &MinuteLineReader::linesOf(const QString &taskCode, bool *anyLineFromHere)
{
    // Codes compare as the index orders them.
    const bool covered = !m_batchFirst.isEmpty() && db::compareText(taskCode, m_batchFirst) >= 0
                         && (m_batchReachedEnd || db::compareText(taskCode, m_batchLast) < 0);
    // A covered code that is missing from the map is known to have no lines and costs no query.
    if (!covered)
        readBatch(taskCode);
    if (!m_batchReachedEnd && m_tasks.empty()) {
        // One task with more lines than a batch: read it alone, whole.
        TaskLines &task = m_tasks[taskCode];
        db::Recordset rows = m_database.openRecordset(
            QString(kBatchQuery).replace(QStringLiteral("TaskIndex >= ?"), QStringLiteral("TaskIndex = ?")),
            {taskCode, kLastOrdinaryLine, kLastOrdinaryLine + 1}, db::RecordsetType::Snapshot);
        for (; !rows.eof(); rows.moveNext()) {
            if (rows.value(2).toInt() == 0) {
                task.hasLineZero = true;
                task.lineZeroRow = rows.value(0).toLongLong();
                task.lineZeroCost = number(rows.value(16));
                task.lineZeroSupplyKind = rows.value(6).toInt();
                task.lineZeroUnit = rows.value(23).toString();
            } else {
                task.lines.push_back(lineOf(rows));
                task.rows.push_back(rows.value(0).toLongLong());
            }
        }
        m_batchLast = taskCode; // nothing beyond it is known
        m_batchReachedEnd = false;
    }
    if (anyLineFromHere) {
        // A full batch always holds a line at or after the task; an ended one
        // holds one when it is not empty from this task on.
        *anyLineFromHere = !m_batchReachedEnd || !m_tasks.empty();
        // The batch may have begun at an earlier task, so a map that is not empty proves nothing
        // here. If it holds A and C, asking from B gives true and from D false. The map has no
        // order, hence the scan.
        if (m_batchReachedEnd && db::compareText(taskCode, m_batchFirst) > 0) {
            *anyLineFromHere = false;
            for (const auto &[code, lines] : m_tasks)
                if (db::compareText(code, taskCode) >= 0) {
                    *anyLineFromHere = true;
                    break;
                }
        }
    }
    // Looked up with find because [] would add an empty entry, and anyLineFromHere would then
    // count a task without lines.
    const auto found = m_tasks.find(taskCode);
    return found == m_tasks.end() ? m_none : found->second;
}

void MinuteLineReader::forget(const QString &taskCode)
{
    m_tasks.erase(taskCode);
    // Erasing alone would make the task look covered and empty. Without a first code nothing
    // counts as covered, so the next linesOf reads again.
    m_batchFirst.clear();
}

// Writes the results and the fields the computation may correct; quantity, prices, discount and
// coefficients entered on the line stay untouched. The values must follow the order of the
// placeholders, with the row key last.
void writeMinuteLine(db::Database &database, qint64 row, const MinuteLine &line)
{
    database.execute(QStringLiteral("UPDATE Minute SET TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, "
                                    "TotalCost = ?, TimeUnit = ?, KSPForSupply = ?, KSPForTime = ?, "
                                    "LineSellingPrice = ?, FreeDouble1 = ?, FreeField = ?, LocalDouble = ?, "
                                    "SupplyKind = ?, TimeKind = ? WHERE rowid = ?"),
                     {line.TotalSupply, line.TotalTime, line.TotalAmountForTime, line.TotalCost,
                      line.TimeUnit.value_or(QString()), line.KSPForSupply, line.KSPForTime, line.LineSellingPrice,
                      line.FreeDouble1, line.FreeField, line.LocalDouble, line.SupplyKind, line.TimeKind, row});
}

// For a line whose kinds were corrected but whose totals were skipped or already right: the stored
// totals are left as they are.
void writeMinuteLineKinds(db::Database &database, qint64 row, const MinuteLine &line)
{
    database.execute(
        QStringLiteral("UPDATE Minute SET TimeUnit = ?, LocalDouble = ?, SupplyKind = ?, TimeKind = ? WHERE rowid = ?"),
        {line.TimeUnit.value_or(QString()), line.LocalDouble, line.SupplyKind, line.TimeKind, row});
}

} // namespace kz
