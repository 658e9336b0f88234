/*
 * Works out which lines of a minute are heads or members of kind groups and stores the result in
 * the Minute table. The lines are read into a vector, decideKindRoles settles roles and deletions
 * in that vector, and only then does writeRoles change the table. One pointer to a task code
 * carries the scope through reading and writing, null meaning every task.
 */
#include "minute_row_kinds.h"

#include "minute_grid.h"

#include "common/estimatefile/kind_line_roles.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/recalc/recalc_state.h"

#include <vector>

namespace kz {

namespace {

void writeRoles(db::Database &database, const std::vector<KindRoleLine> &lines, const QString *task)
{
    // Clearing first wipes the roles left by an earlier run, so the loop below need only write the
    // nonzero ones.
    if (task)
        database.execute(QStringLiteral("UPDATE Minute SET EncodingFreeNumField = 0 WHERE TaskIndex = ?"), {*task});
    else
        database.execute(QStringLiteral("UPDATE Minute SET EncodingFreeNumField = 0"));
    bool anyDeleted = false;
    for (const KindRoleLine &line : lines) {
        if (line.deleted) {
            database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                             {line.task, line.number});
            anyDeleted = true;
        } else if (line.role != 0) {
            database.execute(
                QStringLiteral("UPDATE Minute SET EncodingFreeNumField = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                {line.role, line.task, line.number});
        }
    }
    if (!anyDeleted || !task)
        return;
    // The open task's lines numbered again from 0, in order.
    db::Recordset numbers = database.openRecordset(
        QStringLiteral("SELECT LineNumber FROM Minute WHERE TaskIndex = ? ORDER BY LineNumber"), {*task},
        db::RecordsetType::Snapshot);
    std::vector<int> present;
    for (; !numbers.eof(); numbers.moveNext())
        present.push_back(numbers.value(0).toInt());
    // Going upwards keeps each target number free: with distinct numbers from 0 up, present[n] is
    // at least n and the lines before it already hold 0 to n - 1. With 0 to 5 and 7 present, only
    // 7 is rewritten, to 6.
    for (size_t n = 0; n < present.size(); ++n) {
        if (present[n] != int(n))
            database.execute(QStringLiteral("UPDATE Minute SET LineNumber = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                             {int(n), *task, present[n]});
    }
}

} // namespace

void DefineIfRowsShouldBeShown(EstimateContext &estimate, bool OnlyThisMinute)
{
    const MinuteGridState &grid = minuteGridState(estimate);
    if (grid.ThereAreRowInColsShown == 0)
        return;
    const WindowsDisabledGuard disabled;
    const QString task = recalcState(estimate).OpenTaskCode;
    const QString *only = OnlyThisMinute ? &task : nullptr;
    db::Database &database = estimate.WPRObject();
    std::vector<KindRoleLine> lines = readKindRoleLines(database, only);
    decideKindRoles(lines, grid.SupplyKindsShown, grid.HoursKindsShown, OnlyThisMinute);
    writeRoles(database, lines, only);
}

} // namespace kz
