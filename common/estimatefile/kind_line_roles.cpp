/*
 * Reads the lines of an estimate and folds neighbours that describe one article in different kinds
 * into a head and its members. Lines must arrive in task and line order, as readKindRoleLines
 * delivers them, because decideKindRoles makes a single pass and compares a line only with the
 * group before it. It writes its decisions into the lines in memory and leaves the database alone.
 * Separate helpers find group marks without an open group and format kinds as text.
 */
#include "kind_line_roles.h"

#include <algorithm>

namespace kz {

namespace {

constexpr int kLastLineNumber = 10000; // lines 1 to 9999 take part

// The group being walked: its head's texts and quantity, the kinds its lines used.
struct Group
{
    QString Description, Unit, Supplier, Familly, Reference;
    double Quantity = 0;
    std::vector<int> supplyKinds, hoursKinds;

    // Called for members as well as heads: a member's texts differ from the head's in case at
    // most, so later comparisons come out the same.
    void take(const KindRoleLine &line)
    {
        Description = line.Description;
        Unit = line.Unit;
        Supplier = line.Supplier;
        Familly = line.Familly;
        Reference = line.Reference;
        Quantity = line.Quantity;
    }
    bool sameArticle(const KindRoleLine &line) const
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

bool shown(const ShownKinds &kinds, int kind)
{
    // Unused entries of the list are 0, so a line without a kind would match them if zero were not
    // ruled out.
    return kind > 0 && std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

bool neutral(double coefficient)
{
    // An empty database field is read as 0 and so counts as neutral, like 1.
    return coefficient == 1 || coefficient == 0;
}

} // namespace

std::vector<KindRoleLine> readKindRoleLines(db::Database &database, const QString *task)
{
    // The values are fetched by position below, from 0 for TaskIndex to 15 for CoeffOnTime, so the
    // field order and the ordinals must change together.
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
    std::vector<KindRoleLine> lines;
    for (; !rows.eof(); rows.moveNext()) {
        KindRoleLine line;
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

void decideKindRoles(std::vector<KindRoleLine> &lines, const ShownKinds &supplyKindsShown,
                     const ShownKinds &hoursKindsShown, bool dropEmptyMembers)
{
    Group group;
    // Points into the vector, which must not grow or shrink during the pass.
    KindRoleLine *previous = nullptr;
    for (KindRoleLine &line : lines) {
        line.role = 0;
        line.deleted = false;
        // A group does not span tasks, so the first line of a task has nothing to join.
        if (previous && previous->task != line.task) {
            group = Group();
            previous = nullptr;
        }
        bool candidate;
        std::vector<int> supplyUsed, hoursUsed;
        // A line with a supply kind needs that kind shown and, if it has a time kind too, that one
        // as well; without a supply kind the time kind alone decides.
        if (line.SupplyKind != 0) {
            candidate = shown(supplyKindsShown, line.SupplyKind);
            if (candidate && line.TimeKind != 0) {
                candidate = shown(hoursKindsShown, line.TimeKind);
                hoursUsed.push_back(line.TimeKind);
            }
            supplyUsed.push_back(line.SupplyKind);
        } else {
            candidate = line.TimeKind != 0 && shown(hoursKindsShown, line.TimeKind);
            if (candidate)
                hoursUsed.push_back(line.TimeKind);
        }
        const bool kindUsedBefore = std::any_of(supplyUsed.begin(), supplyUsed.end(),
                                                [&](int k) { return contains(group.supplyKinds, k); })
                                    || std::any_of(hoursUsed.begin(), hoursUsed.end(),
                                                   [&](int k) { return contains(group.hoursKinds, k); });
        // With supply kinds 3, 5, 3 for one article, the third line finds 3 already used, so it
        // stops being a candidate and opens a new group below.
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
            // The line is skipped before any role changes, so a head whose members are all dropped
            // stays at role 0. The dropped line's kinds remain recorded as used.
            if (dropEmptyMembers && line.number > 1 && line.withoutValues) {
                line.deleted = true;
                continue; // the group goes on with the line before it
            }
            line.role = 2;
            // A head gets its role only when its first member arrives; a previous line that is
            // already a member keeps 2.
            if (previous->role == 0)
                previous->role = 1;
        } else {
            // The first argument is a count, 1 or 0, so the new group starts with this line's own
            // kinds and nothing else.
            group.supplyKinds.assign(line.SupplyKind >= 1 ? 1 : 0, line.SupplyKind);
            group.hoursKinds.assign(line.TimeKind >= 1 ? 1 : 0, line.TimeKind);
        }
        group.take(line);
        previous = &line;
    }
}

std::vector<size_t> strayGroupMembers(const std::vector<QChar> &marks)
{
    std::vector<size_t> stray;
    bool open = false;
    for (size_t i = 0; i < marks.size(); ++i) {
        if (marks[i] == QLatin1Char('F')) {
            open = true;
        } else if (marks[i] == QLatin1Char('G')) {
            if (!open)
                stray.push_back(i);
        } else {
            // Any other mark closes the group, so a later G is stray until the next F.
            open = false;
        }
    }
    return stray;
}

QString kindText(int number, const QString &name, bool nameFirst, int digits)
{
    // The digits are a minimum width: with two of them 7 gives "07" and 123 stays "123".
    const QString code = QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'));
    return nameFirst ? name + QStringLiteral(" [") + code + QLatin1Char(']') : code + QStringLiteral(" - ") + name;
}

} // namespace kz
