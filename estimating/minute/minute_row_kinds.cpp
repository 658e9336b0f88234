#include "minute_row_kinds.h"

#include "minute_grid.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/recalc/recalc_state.h"

#include <algorithm>
#include <vector>

namespace kz {

namespace {

constexpr int kLastLineNumber = 10000; // lines 1 to 9999 take part

// What the walk reads of a line.
struct KindLine
{
    QString task;
    int number = 0;
    QString Description, Unit, Supplier, Familly, Reference;
    double Quantity = 0;
    int SupplyKind = 0, TimeKind = 0;
    bool withoutValues = false;
    int role = 0;
    bool deleted = false;
};

// The group being walked: its head's texts and quantity, the kinds its lines used.
struct Group
{
    QString Description, Unit, Supplier, Familly, Reference;
    double Quantity = 0;
    std::vector<int> supplyKinds, hoursKinds;

    void take(const KindLine &line)
    {
        Description = line.Description;
        Unit = line.Unit;
        Supplier = line.Supplier;
        Familly = line.Familly;
        Reference = line.Reference;
        Quantity = line.Quantity;
    }
    bool sameArticle(const KindLine &line) const
    {
        auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
        return same(Description, line.Description) && same(Unit, line.Unit) && same(Supplier, line.Supplier)
               && same(Familly, line.Familly) && same(Reference, line.Reference) && Quantity == line.Quantity;
    }
};

bool contains(const std::vector<int> &kinds, int kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

bool shown(const std::array<int, 10> &kinds, int kind)
{
    return kind > 0 && std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

bool neutral(double coefficient)
{
    return coefficient == 1 || coefficient == 0;
}

std::vector<KindLine> readLines(db::Database &database, const QString *task)
{
    const QString fields = QStringLiteral(
        "SELECT TaskIndex, LineNumber, Description, Unit, Supplier, Familly, Reference, Quantity, SupplyKind, "
        "TimeKind, PricePerUnit, LocalDouble, PriceOff, CoeffOnPrice, TimePerUnit, CoeffOnTime FROM Minute "
        "WHERE LineNumber > 0 AND LineNumber < ?");
    db::Recordset rows =
        task ? database.openRecordset(fields + QStringLiteral(" AND TaskIndex = ? ORDER BY TaskIndex, LineNumber"),
                                      {kLastLineNumber, *task}, db::RecordsetType::Snapshot)
             : database.openRecordset(fields + QStringLiteral(" ORDER BY TaskIndex, LineNumber"), {kLastLineNumber},
                                      db::RecordsetType::Snapshot);
    auto number = [&rows](int ordinal) { return rows.value(ordinal).isNull() ? 0.0 : rows.value(ordinal).toDouble(); };
    std::vector<KindLine> lines;
    for (; !rows.eof(); rows.moveNext()) {
        KindLine line;
        line.task = rows.value(0).toString();
        line.number = rows.value(1).toInt();
        line.Description = rows.value(2).toString();
        line.Unit = rows.value(3).toString();
        line.Supplier = rows.value(4).toString();
        line.Familly = rows.value(5).toString();
        line.Reference = rows.value(6).toString();
        line.Quantity = number(7);
        line.SupplyKind = int(number(8));
        line.TimeKind = int(number(9));
        line.withoutValues = number(10) == 0 && number(11) == 0 && number(12) == 0 && neutral(number(13))
                             && number(14) == 0 && neutral(number(15));
        lines.push_back(line);
    }
    return lines;
}

// The walk: each line's role, members without values of the open task deleted.
void decideRoles(std::vector<KindLine> &lines, const MinuteGridState &grid, bool OnlyThisMinute)
{
    Group group;
    KindLine *previous = nullptr;
    for (KindLine &line : lines) {
        if (previous && previous->task != line.task) {
            group = Group();
            previous = nullptr;
        }
        bool candidate;
        std::vector<int> supplyUsed, hoursUsed;
        if (line.SupplyKind != 0) {
            candidate = shown(grid.SupplyKindsShown, line.SupplyKind);
            if (candidate && line.TimeKind != 0) {
                candidate = shown(grid.HoursKindsShown, line.TimeKind);
                hoursUsed.push_back(line.TimeKind);
            }
            supplyUsed.push_back(line.SupplyKind);
        } else {
            candidate = line.TimeKind != 0 && shown(grid.HoursKindsShown, line.TimeKind);
            if (candidate)
                hoursUsed.push_back(line.TimeKind);
        }
        const bool kindUsedBefore = std::any_of(supplyUsed.begin(), supplyUsed.end(),
                                                [&](int k) { return contains(group.supplyKinds, k); })
                                    || std::any_of(hoursUsed.begin(), hoursUsed.end(),
                                                   [&](int k) { return contains(group.hoursKinds, k); });
        if (candidate && kindUsedBefore) {
            candidate = false;
            group.supplyKinds.clear();
            group.hoursKinds.clear();
        } else {
            group.supplyKinds.insert(group.supplyKinds.end(), supplyUsed.begin(), supplyUsed.end());
            group.hoursKinds.insert(group.hoursKinds.end(), hoursUsed.begin(), hoursUsed.end());
        }
        candidate = candidate && previous && group.sameArticle(line);
        if (candidate) {
            if (OnlyThisMinute && line.number > 1 && line.withoutValues) {
                line.deleted = true;
                continue; // the group goes on with the line before it
            }
            line.role = 2;
            if (previous->role == 0)
                previous->role = 1;
        } else {
            group.supplyKinds.assign(line.SupplyKind >= 1 ? 1 : 0, line.SupplyKind);
            group.hoursKinds.assign(line.TimeKind >= 1 ? 1 : 0, line.TimeKind);
        }
        group.take(line);
        previous = &line;
    }
}

void writeRoles(db::Database &database, const std::vector<KindLine> &lines, const QString *task)
{
    if (task)
        database.execute(QStringLiteral("UPDATE Minute SET EncodingFreeNumField = 0 WHERE TaskIndex = ?"), {*task});
    else
        database.execute(QStringLiteral("UPDATE Minute SET EncodingFreeNumField = 0"));
    bool anyDeleted = false;
    for (const KindLine &line : lines) {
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
    std::vector<KindLine> lines = readLines(database, only);
    decideRoles(lines, grid, OnlyThisMinute);
    writeRoles(database, lines, only);
}

} // namespace kz
