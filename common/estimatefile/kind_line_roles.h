#pragma once
// The roles of kind lines (EncodingFreeNumField: 0 ordinary, 1 head "C",
// 2 member "H") when chosen supply and hours kinds are shown as column
// groups: consecutive lines describing one article priced in several of the
// shown kinds fold into the first one's row. A member has the head's
// description, unit, supplier, family and reference (case-blind) and its
// quantity, and a kind that no line of the group used before it; a line
// using a kind the group already used starts a new group.
// The rule works on lines read into memory, so that a program which only
// reads an estimate (the report generator) folds the lines exactly as the
// main program's minute does, without writing them back.

#include "platform/db/database.h"

#include <QString>

#include <array>
#include <vector>

namespace kz {

// What the rule reads of a line, and what it decides.
struct KindRoleLine
{
    QString task;
    int number = 0;
    QString Description, Unit, Supplier, Familly, Reference;
    double Quantity = 0;
    int SupplyKind = 0, TimeKind = 0;
    // No price, currency, discount or time, and neutral coefficients.
    bool withoutValues = false;
    // Decided: 0 ordinary, 1 head, 2 member.
    int role = 0;
    // Decided, only when members without values are dropped.
    bool deleted = false;
};

// The kinds shown as column groups (0 marks an unused entry).
using ShownKinds = std::array<int, 10>;

// Lines 1 to 9999 of `task` (every task's when null), in task and line order.
std::vector<KindRoleLine> readKindRoleLines(db::Database &database, const QString *task);

// Decides the role of each line of `lines` (in task and line order). With
// `dropEmptyMembers`, a member numbered above 1 without any value is marked
// deleted instead and the group goes on with the line before it.
void decideKindRoles(std::vector<KindRoleLine> &lines, const ShownKinds &supplyKindsShown,
                     const ShownKinds &hoursKindsShown, bool dropEmptyMembers);

// The print-group mark of a line (character 3 of FreeField): 'F' opens a
// group, 'G' continues it. A 'G' with no group open is an ordinary line:
// `strayGroupMembers` gives, for marks in line order (one task), the
// indexes of those lines, whose mark is to be read as a blank.
std::vector<size_t> strayGroupMembers(const std::vector<QChar> &marks);

// A kind, currency or list entry shown as text: "07 - Name", or with
// `nameFirst` "Name [07]"; `digits` 2 for kinds and currencies, 3 for
// entries of list sheets.
QString kindText(int number, const QString &name, bool nameFirst, int digits = 2);

} // namespace kz
