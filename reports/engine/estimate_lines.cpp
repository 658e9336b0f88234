/*
 * Loads the estimate's task records and minute lines into memory in one call to read(), then
 * answers lookups from those copies without touching the database again. Tasks and lines are
 * stored in vectors, and two hashes map a trimmed, upper-cased code to an index in them, so a
 * lookup ignores case and outer blanks. Since read() rebuilds the vectors, references and pointers
 * handed out earlier must not be used after a new call.
 */
#include "estimate_lines.h"

namespace kz::report {

namespace {

const std::vector<MinuteLine> kNoLines;

} // namespace

QChar MinuteLine::mark(int position) const
{
    // Positions count from 1, so position 1 is character 0 of the text. Zero, a negative position
    // or one past the end gives a blank, which lets callers test a mark without checking the
    // length first.
    const QString text = at(field::FreeField).toString();
    return position >= 1 && position <= text.size() ? text.at(position - 1) : QLatin1Char(' ');
}

void EstimateLines::read(db::Database &database)
{
    m_tasks.clear();
    m_taskByCode.clear();
    m_lines.clear();
    m_linesByTask.clear();
    m_lineCount = 0;

    QString columns = QStringLiteral("WPRIndex, WPRPosOnScreen, WPRUnit, WPRQuantity, WPRByTotal, WPRIsAMinute, "
                                     "WPRInternalQuantity");
    for (int n = 1; n <= 5; ++n)
        columns += QStringLiteral(", WPRBordText0%1, WPRBordValue0%1").arg(n);
    db::Recordset tasks = database.openRecordset(
        QStringLiteral("SELECT %1 FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex").arg(columns), {},
        db::RecordsetType::Snapshot);
    for (; !tasks.eof(); tasks.moveNext()) {
        LineTask task;
        task.code = tasks.value(0).toString();
        task.position = tasks.value(1).toInt();
        task.unit = tasks.value(2).toString();
        task.quantity = tasks.value(3).toDouble();
        task.byTotal = tasks.value(4).toBool();
        task.isAMinute = tasks.value(5).toBool();
        task.internalQuantity = tasks.value(6);
        // The five text and value pairs follow the seven fixed columns of the SELECT: n = 0 reads
        // columns 7 and 8, n = 4 reads 15 and 16. A column added before them shifts these offsets.
        for (int n = 0; n < 5; ++n) {
            task.bordText[size_t(n)] = tasks.value(7 + 2 * n).toString();
            task.bordValue[size_t(n)] = tasks.value(8 + 2 * n);
        }
        // The index is taken before the push_back, so it is the place the record is about to get.
        // If two codes differ only in case or outer blanks, the later one in screen order wins the
        // lookup, while both stay in m_tasks.
        m_taskByCode.insert(task.code.trimmed().toUpper(), int(m_tasks.size()));
        m_tasks.push_back(std::move(task));
    }

    // Read once, row after row, without a snapshot of the whole table.
    QByteArray current;
    // Points into m_lines, whose growth can move its elements; that is harmless because the
    // pointer is set again right after each emplace_back on m_lines.
    std::vector<MinuteLine> *bucket = nullptr;
    database.readRows(QStringLiteral("SELECT * FROM Minute ORDER BY TaskIndex, LineNumber"), {},
                      [&](const db::RowValues &row) {
                          const int count = std::min(row.count(), kLineFieldCount);
                          const QByteArray task = row.utf8(field::TaskIndex);
                          // Rows arrive sorted by task, so comparing raw bytes with the previous
                          // row saves a key conversion and a hash lookup for each line of the same
                          // task.
                          if (!bucket || task != current) {
                              // The engine's bytes last until the next row: a copy is kept.
                              current = QByteArray(task.constData(), task.size());
                              const QString key = QString::fromUtf8(task).trimmed().toUpper();
                              auto found = m_linesByTask.constFind(key);
                              if (found == m_linesByTask.constEnd()) {
                                  found = m_linesByTask.insert(key, int(m_lines.size()));
                                  m_lines.emplace_back();
                              }
                              bucket = &m_lines[size_t(*found)];
                          }
                          MinuteLine &line = bucket->emplace_back();
                          // Fields past the row's own column count keep their default value, and
                          // columns past kLineFieldCount are dropped.
                          for (int i = 0; i < count; ++i)
                              line.fields[size_t(i)] = row.value(i);
                          ++m_lineCount;
                      });
}

const std::vector<MinuteLine> &EstimateLines::lines(const QString &task) const
{
    const auto found = m_linesByTask.constFind(task.trimmed().toUpper());
    return found == m_linesByTask.constEnd() ? kNoLines : m_lines[size_t(*found)];
}

std::vector<MinuteLine> &EstimateLines::lines(const QString &task)
{
    // A miss returns this shared vector, emptied on each call so that lines a caller added to it
    // after an earlier miss don't show up again.
    static std::vector<MinuteLine> none;
    none.clear();
    const auto found = m_linesByTask.constFind(task.trimmed().toUpper());
    return found == m_linesByTask.constEnd() ? none : m_lines[size_t(*found)];
}

const LineTask *EstimateLines::task(const QString &code) const
{
    const auto found = m_taskByCode.constFind(code.trimmed().toUpper());
    return found == m_taskByCode.constEnd() ? nullptr : &m_tasks[size_t(*found)];
}

} // namespace kz::report
