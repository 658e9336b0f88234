#pragma once
// Which field or kind group each column of the minute grid shows, worked out
// from a column layout alone: the grid's binding lays its columns out this
// way, and the column formulas are resolved through the same plan when a
// line is computed without its grid (the recalculation, the formulas over all
// lines).
//
// Grid columns 1 to 3 hold the line's key (IndexForWholeMinute, TaskIndex,
// LineNumber); from column 4 come the shown fields in position order, and the
// kind groups where their slots place them.

#include "minute_column_descriptor.h"

#include <array>
#include <vector>

namespace kz {

// Codes of a kind group's columns: 1000 + supply kind, 1100 + hours kind.
inline constexpr int kPlanSupplyKindCode = 1000;
inline constexpr int kPlanHoursKindCode = 1100;
inline constexpr int kFirstPlannedColumn = 4;
inline constexpr int kLastPlannedColumn = 255;
// Free numeric fields 36..95.
inline constexpr int kFirstUserField = 36;
inline constexpr int kLastUserField = 95;

// The name of field `field` (0..95) in table `Minute`.
QString MinuteFieldName(int field);

// One placed element, in grid order: a field, or a kind group (slot).
struct PlacedElement
{
    int field = -1; // a field ordinal, or -1
    int slot = -1;  // a slot index 0..9, or -1
};

// The layout as the grid binds it: fields 0..31 (but 1 and 3) always have a
// column, hidden after the shown ones when the layout does not show them;
// positions then renumbered 1, 2, 3... without gaps.
void NormaliseLayoutForGrid(MinuteColumnLayout &layout);

// The order of the grid's fields and kind groups from a normalised layout;
// gives the slots their new locations (a free slot gets 0).
std::vector<PlacedElement> PlaceLayoutElements(ColumnLayouts &layouts);

struct ColumnPlan
{
    // Grid column (0..256) -> field ordinal, 1000 + supply kind, 1100 + hours
    // kind, -1 nothing.
    std::array<qint16, 257> code;
    // Field ordinal -> grid column, -1 none.
    std::array<qint16, 96> fieldColumn;
    int lastColumn = 3;
    bool addedColumns = false;   // a free numeric field has a column
    bool handlesFormulas = false; // one of them carries a formula
    bool kindColumns = false;    // a kind group is shown

    ColumnPlan()
    {
        code.fill(-1);
        fieldColumn.fill(-1);
    }
};

// The plan of `layouts` as the grid would bind it (worked on a copy: the
// layouts are left as they are).
ColumnPlan PlanMinuteColumns(const ColumnLayouts &layouts);

} // namespace kz
