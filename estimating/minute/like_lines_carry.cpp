/*
 * Finds the detail lines of the whole estimate that match one source line and copies chosen fields
 * of that line into them. The dialog's boxes are turned into lists of field ordinals, the source
 * is read once, and every detail line is then compared and, if alike, updated. The tasks touched
 * are collected on the way, marked, and recalculated after the last line. Comparison, writing,
 * marking and recalculation lie within one transaction, so lines and totals are committed
 * together. The box tables at the top depend on each other's order.
 */
#include "like_lines_carry.h"

#include "line_edit.h"
#include "minute_cursor.h"
#include "minute_grid.h"
#include "minute_opening.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/recalc/recalc_state.h"
#include "platform/db/database.h"

#include <QStringList>

namespace kz {

namespace {

// Indexed by box, in the same order as `alike` in LikeLinesChoice and as the carry box table
// below.
constexpr int kIdentifyingFields[kLikeLineIdentifyingFieldCount] = {
    MinuteField::Description, MinuteField::Reference, MinuteField::Supplier, MinuteField::Familly,
    MinuteField::UserDefinedField};
// The carry box that each identifying box ticks.
constexpr int kCarryBoxOfIdentifying[kLikeLineIdentifyingFieldCount] = {0, 11, 12, 13, 14};
// Indexed by carry box. Positions 0 and 11 to 14 are referred to by number in
// kCarryBoxOfIdentifying, so moving an entry here means changing that table as well: identifying
// box 1, for example, leads to box 11, and both name Reference.
constexpr int kCarriedFields[kCarryUserColumns] = {
    MinuteField::Description,  MinuteField::Unit,         MinuteField::Quantity,    MinuteField::PricePerUnit,
    MinuteField::LocalDouble,  MinuteField::SupplyKind,   MinuteField::PriceOff,    MinuteField::CoeffOnPrice,
    MinuteField::TimePerUnit,  MinuteField::TimeKind,     MinuteField::CoeffOnTime, MinuteField::Reference,
    MinuteField::Supplier,     MinuteField::Familly,      MinuteField::UserDefinedField,
    MinuteField::FreeDouble2};

const QString kRecalcMark = QStringLiteral("RECALC!");

// The fields written into every like line: the ticked boxes, then the user
// columns of the grid when their box is ticked.
QList<int> carriedFields(EstimateContext &estimate, const LikeLinesChoice &choice)
{
    QList<int> fields;
    for (int box = 0; box < kCarryUserColumns; ++box) {
        if (choice.carried[size_t(box)])
            fields << kCarriedFields[box];
    }
    if (choice.carried[kCarryUserColumns]) {
        const MinuteGridState &grid = minuteGridState(estimate);
        // Only columns bound to the added fields count as user columns; others in the grid are
        // passed over. The `contains` test keeps a field from appearing twice in the SET list when
        // two columns show it.
        for (int column = 4; column <= grid.LastBoundColumn; ++column) {
            const int field = GetTheStoredColInt(grid, column);
            if (field >= MinuteField::FirstAddedField && field <= MinuteField::LastAddedField && !fields.contains(field))
                fields << field;
        }
    }
    return fields;
}

// By default " Pump " and "PUMP" give the same text; with `exactCase` only the outer blanks are
// ignored. Null is not treated here, so the caller must rule it out first.
QString comparable(const db::Value &value, bool exactCase)
{
    const QString text = value.toString().trimmed();
    return exactCase ? text : text.toUpper();
}

// The comma-separated names of `fields`.
QString fieldList(const QList<int> &fields)
{
    QStringList names;
    for (int field : fields)
        names << minuteFieldName(field);
    return names.join(QStringLiteral(", "));
}

// "RECALC!" in line 0 of `task`; false when the task has no line 0.
bool markTaskForRecalc(db::Database &database, const QString &task)
{
    return database.execute(QStringLiteral("UPDATE Minute SET Unit = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                            {kRecalcMark, task})
           > 0;
}

} // namespace

int likeLineIdentifyingField(int box)
{
    return kIdentifyingFields[box];
}

int likeLineCarriedField(int box)
{
    // Valid for boxes 0 to 15; the user column box has no entry because it stands for a varying
    // set of fields.
    return kCarriedFields[box];
}

int carryBoxOfIdentifyingBox(int box)
{
    return kCarryBoxOfIdentifying[box];
}

int carryToLikeLines(EstimateContext &estimate, const MinuteLineKey &source, const LikeLinesChoice &choice,
                     const LikeLinesProgress &progress)
{
    db::Database database = estimate.WPRObject();
    const QList<int> fields = carriedFields(estimate, choice);
    QList<int> identifying;
    for (int box = 0; box < kLikeLineIdentifyingFieldCount; ++box) {
        if (choice.alike[size_t(box)])
            identifying << kIdentifyingFields[box];
    }
    // Without an identifying field the comparison loop would have nothing to refuse a line on, and
    // the field list in the line query would end in a stray comma.
    Q_ASSERT(!identifying.isEmpty());

    // The source's values: the identifying ones as compared, the carried
    // ones as written (texts trimmed).
    QList<int> read = identifying + fields;
    // Columns come back in the order of `read`: with two identifying fields, values 0 and 1 are
    // compared and the carried ones start at 2. A field that is both identifying and carried is
    // simply selected twice, which keeps these positions valid.
    db::Recordset sourceLine = database.openRecordset(
        QStringLiteral("SELECT ") + fieldList(read)
            + QStringLiteral(" FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
        {source.task, source.line}, db::RecordsetType::Snapshot);
    // The source line no longer exists; the transaction has not begun, so there is nothing to
    // undo.
    if (sourceLine.eof())
        return 0;
    QList<db::Value> wanted;
    for (int n = 0; n < identifying.size(); ++n)
        wanted << sourceLine.value(n);
    db::Params written;
    for (int n = 0; n < fields.size(); ++n) {
        const db::Value value = sourceLine.value(identifying.size() + n);
        // Null is carried over as Null, not turned into an empty text.
        written << (isMinuteTextField(fields[n]) && !value.isNull() ? db::Value(value.toString().trimmed()) : value);
    }
    sourceLine.close();

    QString assignments;
    // Builds for instance "Unit = ?, Quantity = ?". The order must match that of `written`, as the
    // parameters are bound by position.
    for (int field : fields)
        assignments += (assignments.isEmpty() ? QString() : QStringLiteral(", ")) + minuteFieldName(field)
                       + QStringLiteral(" = ?");

    // Leaving this function by an exception before the commit at the end drops all the writes made
    // from here on.
    db::TransactionGuard guard(estimate.MyWorkspace());
    db::Recordset lines = database.openRecordset(
        QStringLiteral("SELECT TaskIndex, LineNumber, ") + fieldList(identifying)
            + QStringLiteral(" FROM Minute WHERE LineNumber > 0 ORDER BY TaskIndex, LineNumber"),
        {}, db::RecordsetType::Snapshot);
    const int total = lines.recordCount();
    int seen = 0, count = 0;
    QStringList touchedTasks;
    for (; !lines.eof(); lines.moveNext()) {
        if (++seen % 7 == 0 && progress)
            progress(seen, total);
        bool alike = true;
        for (int n = 0; alike && n < identifying.size(); ++n) {
            const db::Value value = lines.value(2 + n);
            // Two Nulls do not match either. The offset of 2 above skips the task and line number,
            // the first two columns selected.
            alike = !value.isNull() && !wanted[n].isNull()
                    && comparable(value, choice.exactCase) == comparable(wanted[n], choice.exactCase);
        }
        if (!alike)
            continue;
        const QString task = lines.value(0).toString();
        // With no field to carry, the UPDATE would have an empty SET list, so it is left out; the
        // line still counts and its task is still recalculated.
        if (!fields.isEmpty())
            database.execute(QStringLiteral("UPDATE Minute SET ") + assignments
                                 + QStringLiteral(" WHERE TaskIndex = ? AND LineNumber = ?"),
                             written + db::Params{task, lines.value(1)});
        ++count;
        if (!touchedTasks.contains(task))
            touchedTasks << task;
    }
    lines.close();

    // Every task whose lines changed is marked, then recalculated with its
    // totals written back. A task without line 0 is a fault of the file:
    // every task is then marked and every task record stale.
    bool lineZeroMissing = false;
    for (const QString &task : touchedTasks) {
        if (!markTaskForRecalc(database, task) && !lineZeroMissing) {
            lineZeroMissing = true;
            database.execute(QStringLiteral("UPDATE Minute SET Unit = ? WHERE LineNumber = 0"), {kRecalcMark});
        }
    }
    for (const QString &task : touchedTasks)
        RecalculateTaskAndWriteTotals(estimate, task);
    RecalcState &recalc = recalcState(estimate);
    // If the flag is already -1, the task records are not marked stale a second time.
    if (lineZeroMissing && recalc.PRWasWrittenWrong != -1) {
        recalcNeighbours(estimate).markAllTaskRecordsStale();
        recalc.PRWasWrittenWrong = -1;
    }
    guard.commit();
    if (progress)
        progress(total, total);
    return count;
}

} // namespace kz
