#pragma once
// The report's own columns right of the bill (10 to 50), as the layout sheet
// of the profile describes them (sheet 1, rows 2 to 5: caption or code,
// formula, sample cell, total word): formula columns filled down the report,
// every column given its sample's format, ordinary columns rounded to the
// decimals of their format, and the columns marked for totals rolled up the
// task tree.

#include "bill_sheet.h"

#include <QString>

#include <functional>

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

// The decimals a number format keeps, read from how it ends: "#0" none,
// ".0" to ".000000" one to six; 2 in every other case.
int DecimalsOfFormat(const QString &format);

// What one user column of the layout is.
struct UserColumn
{
    bool formula = false;   // its caption is the formula caption
    bool used = false;      // it carries a caption other than the free-column one
    bool visible = false;   // shown in the layout
    bool rolledUp = false;  // its total word asks for totals up the tree
};
UserColumn userColumnOf(const sheet::Workbook &profile, int column);

// Rounds column `column` (0: none) of the report's rows 3 to `lastRow` to the
// decimals of its sample cell unless it is a formula column, turns branch
// title rows ("NODE") into former rows ("WAS") and, with `markEnds`, the
// branch total rows above the free area (or captioned as sub-totals within
// it) and the "LAST ROW" row too.
void RoundColumnAndMarkRows(sheet::Workbook &source, const sheet::Workbook &profile, const ReportSettings &settings,
                            bool ownCodes, const QString &freeAreaMarker, int lastRow, bool markEnds, int column);

// The user columns of a build (its step 13): formula columns filled, column
// formats, rounding, which columns the report has (`state.UserColumnsPresent`,
// `LastUserColumn`, `LastColumn`). `specialColumns` computes the cost-code
// columns once the formats are laid. Returns true when the row marking with
// ends was done by the last formula column. A column that cannot be laid
// out is reported once and skipped.
bool LayUserColumns(sheet::Workbook &source, const sheet::Workbook &profile, const ReportSettings &settings,
                    bool ownCodes, const QString &freeAreaMarker, BillSheetState &state,
                    const std::function<void()> &specialColumns);

// The columns whose total word asks for it summed up the task tree: a
// branch's row takes the sum of its children (times its quantity below the
// first level). The task levels (column 254) are cleared afterwards.
void RollUpUserColumns(sheet::Workbook &source, const sheet::Workbook &profile, const BillSheetState &state);

} // namespace kz::report
