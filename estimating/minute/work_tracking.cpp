#include "work_tracking.h"

#include "line_clipboard.h"
#include "line_edit.h"
#include "minute_grid.h"

#include "common/message_table.h"
#include "platform/db/database.h"

#include <algorithm>

#include <vector>

namespace kz {

namespace {

constexpr int kLastLine = 9999;

// The prefix of a task's branch: its code without the trailing "00" pairs.
QString branchPrefix(QString code)
{
    code = code.trimmed();
    // Whole pairs are cut, so "0102000000000000" gives "0102" and "0110000000000000" keeps its
    // "0110". A code of zeros alone gives an empty prefix, which every code starts with: that task
    // is a parent as soon as another one is listed.
    while (code.endsWith(QLatin1String("00")))
        code.chop(2);
    return code;
}

// The tasks of the tree without a child (the total row and the copy buffer left out).
QStringList leafTasks(db::Database &database)
{
    QStringList codes;
    db::Recordset rows = database.openRecordset(QStringLiteral("SELECT WPRIndex FROM WordProc"), {},
                                                db::RecordsetType::Snapshot);
    for (; !rows.eof(); rows.moveNext()) {
        const QString code = rows.value(0).toString();
        if (code.size() == 16 && !code.startsWith(QLatin1String("FF")) && code != kCopyBufferKey)
            codes << code;
    }
    QStringList leaves;
    for (const QString &code : codes) {
        const QString prefix = branchPrefix(code);
        const bool parent = std::any_of(codes.cbegin(), codes.cend(), [&](const QString &other) {
            return other != code && other.startsWith(prefix);
        });
        if (!parent)
            leaves << code;
    }
    return leaves;
}

// Removes the lines whose tracking value is empty or 0 and renumbers the
// others from 1 in each task (the copy buffer's rows untouched); true when
// a line went.
bool removeLinesWithoutQuantity(db::Database &database, const QString &tracking)
{
    struct Line
    {
        QString task;
        int number;
        bool keep;
    };
    // All lines are read before the first write, so the deletions and renumbering below work from
    // this list and not from a table that is changing.
    std::vector<Line> lines;
    database.readRows(QStringLiteral("SELECT TaskIndex, LineNumber, %1 FROM Minute WHERE LineNumber >= 1 AND "
                                     "LineNumber <= ? AND TaskIndex <> ? ORDER BY TaskIndex, LineNumber")
                          .arg(tracking),
                      {kLastLine, kCopyBufferKey}, [&lines](const db::RowValues &row) {
                          // The conversion has already run, so this column holds the former
                          // Quantity; a null counts as 0.
                          const db::Value tracked = row.value(2);
                          lines.push_back({row.value(0).toString(), row.value(1).toInt(),
                                           !tracked.isNull() && tracked.toDouble() != 0});
                      });
    bool removed = false;
    for (const Line &line : lines) {
        if (!line.keep) {
            database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                             {line.task, line.number});
            removed = true;
        }
    }
    // New numbers are never above the old ones and the walk climbs: no
    // number is taken twice.
    QString task;
    int next = 0;
    for (const Line &line : lines) {
        if (line.task != task)
            task = line.task, next = 0;
        if (!line.keep)
            continue;
        if (++next != line.number)
            database.execute(QStringLiteral("UPDATE Minute SET LineNumber = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                             {next, line.task, line.number});
    }
    return removed;
}

// A leaf task without a line 1 gets a blank one, so that its minute opens.
void giveLeavesALine(db::Database &database)
{
    for (const QString &code : leafTasks(database)) {
        const bool hasLine = !database
                                  .openRecordset(QStringLiteral("SELECT LineNumber FROM Minute WHERE TaskIndex = ? "
                                                                "AND LineNumber = 1"),
                                                 {code}, db::RecordsetType::Snapshot)
                                  .eof();
        // This also reaches leaves that had no line before the conversion, not just those emptied
        // by it.
        if (!hasLine)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                                            "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, "
                                            "FreeField, IndexForWholeMinute) VALUES (?, 1, '', '', '', '', '', '', "
                                            "'', '', '', 0)"),
                             {code});
    }
}

} // namespace

// Returns the first added field that has a position and bears the title of message 7461, ignoring
// case and outer spaces. 0 means there is none, as when the message is empty, and is not a field
// to convert.
int TrackingField(const MinuteColumnLayout &layout)
{
    const QString title = msg(7461).trimmed();
    for (int field = MinuteField::FirstAddedField; field <= MinuteField::LastAddedField; ++field) {
        const MinuteColumnDescriptor &column = layout[size_t(field)];
        if (column.PositionOfField > 0 && !title.isEmpty()
            && column.ShownFieldName.trimmed().compare(title, Qt::CaseInsensitive) == 0)
            return field;
    }
    return 0;
}

bool ConvertWorkTracking(db::Workspace &workspace, db::Database &database, int trackingField,
                         const TrackingConversion &conversion)
{
    const QString tracking = minuteFieldName(trackingField);
    db::TransactionGuard guard(workspace);
    if (conversion.toTracking)
        database.execute(QStringLiteral("UPDATE Minute SET %1 = Quantity, Quantity = 0 WHERE LineNumber >= 1 AND "
                                        "LineNumber <= ?")
                             .arg(tracking),
                         {kLastLine});
    else
        database.execute(QStringLiteral("UPDATE Minute SET Quantity = %1, %1 = 0 WHERE LineNumber >= 1 AND "
                                        "LineNumber <= ?")
                             .arg(tracking),
                         {kLastLine});
    bool removed = false;
    // Here the tracking column holds what Quantity held, so a line with quantity 0 goes whatever
    // it tracked before. The way back deletes nothing.
    if (conversion.toTracking && !conversion.keepLinesWithoutQuantity) {
        removed = removeLinesWithoutQuantity(database, tracking);
        giveLeavesALine(database);
    }
    guard.commit();
    // Tells only of deleted lines: blank lines added to leaves do not make it true.
    return removed;
}

} // namespace kz
