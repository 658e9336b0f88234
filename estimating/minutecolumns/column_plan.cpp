/*
 * Turns a column layout into a map from grid column to field or kind group, and from field to
 * column. PlanMinuteColumns normalises the positions on its own copy, has PlaceLayoutElements
 * merge fields and kind groups into one sequence, then hands out column numbers from 4 upwards.
 * Normalising must come first, since the placement looks fields up by position and keeps one field
 * for each.
 */
#include "column_plan.h"

#include <algorithm>
#include <map>

namespace kz {

namespace {

constexpr int kLineNumberField = 1, kUnitField = 3, kTaskIndexField = 0, kWholeIndexField = 29;
constexpr int kSlotPlacedAtStart = 2;  // slot location: before the first field
constexpr int kSlotPlacedAtEnd = 97;   // 97 + slot: after the last field

// Fields 0..31 but 1 and 3 always get a column: those the layout does not
// show come after the shown ones with width 0. Fields 0 and 29 are columns 2
// and 1, never bound.
void forceAlwaysPresentColumns(MinuteColumnLayout &layout)
{
    // Hidden fields are numbered on from here: with a highest position of 12 the first gets 13,
    // the next 14. Gaps left by fields 0 and 29 are closed by compactPositions.
    int highest = 0;
    for (const MinuteColumnDescriptor &column : layout)
        highest = std::max<int>(highest, column.PositionOfField);
    for (int field = 0; field <= 31; ++field) {
        if (field == kLineNumberField || field == kUnitField)
            continue;
        MinuteColumnDescriptor &column = layout[size_t(field)];
        if (field == kTaskIndexField || field == kWholeIndexField) {
            column.PositionOfField = 0;
            column.Width = 0;
        } else if (column.PositionOfField == 0) {
            column.PositionOfField = qint16(++highest);
            column.Width = 0;
        }
    }
}

// Positions renumbered 1, 2, 3... in two passes: the field of highest ordinal
// at each value first, then all by value (the highest ordinal first on a
// shared value).
void compactPositions(MinuteColumnLayout &layout)
{
    // The loop ascends, so the last write leaves the highest ordinal. With fields 5 and 8 both at
    // 4 and field 2 at 7, this pass moves field 8 to 1 and field 2 to 2, while field 5 keeps 4.
    // The sort then puts field 5 third, behind field 2.
    std::map<int, int> highestAt; // position -> highest ordinal holding it
    for (int field = 0; field < kMinuteColumnCount; ++field) {
        if (layout[size_t(field)].PositionOfField > 0)
            highestAt[layout[size_t(field)].PositionOfField] = field;
    }
    int next = 0;
    for (const auto &[position, field] : highestAt)
        layout[size_t(field)].PositionOfField = qint16(++next);
    std::vector<int> shown;
    for (int field = 0; field < kMinuteColumnCount; ++field) {
        if (layout[size_t(field)].PositionOfField > 0)
            shown.push_back(field);
    }
    std::stable_sort(shown.begin(), shown.end(), [&layout](int a, int b) {
        const int pa = layout[size_t(a)].PositionOfField, pb = layout[size_t(b)].PositionOfField;
        return pa != pb ? pa < pb : a > b;
    });
    next = 0;
    for (int field : shown)
        layout[size_t(field)].PositionOfField = qint16(++next);
}

} // namespace

QString MinuteFieldName(int field)
{
    // The index is the field ordinal, so the order of the entries must not change.
    static const char *const kNames[36] = {
        "TaskIndex", "LineNumber", "Description", "Unit", "Quantity", "PricePerUnit", "LocalDouble", "SupplyKind",
        "PriceOff", "CoeffOnPrice", "TotalSupply", "TimePerUnit", "TimeUnit", "TimeKind", "CoeffOnTime",
        "TotalTime", "TotalAmountForTime", "TotalCost", "Supplier", "Reference", "Familly", "UserDefinedField",
        "ArticleDate", "AlterDate", "DatabaseSource", "FreeField", "KSPForSupply", "KSPForTime",
        "LineSellingPrice", "IndexForWholeMinute", "FreeDouble1", "FreeDouble2", "EncodingFreeTextField",
        "EncodingFreeNumField", "FreeUSERTextField", "DataTextString"};
    if (field >= 0 && field < 36)
        return QLatin1String(kNames[field]);
    // Fields 36..95 are numbered 01..60, so 36 gives FreeUSERNumField01. Ordinals outside 0..95
    // get a null string.
    if (field >= kFirstUserField && field <= kLastUserField)
        return QStringLiteral("FreeUSERNumField%1").arg(field - 35, 2, 10, QLatin1Char('0'));
    return {};
}

void NormaliseLayoutForGrid(MinuteColumnLayout &layout)
{
    forceAlwaysPresentColumns(layout);
    compactPositions(layout);
}

std::vector<PlacedElement> PlaceLayoutElements(ColumnLayouts &layouts)
{
    std::vector<PlacedElement> order;
    std::array<bool, 10> placed{};
    // Marks the slot as placed in either case, so it enters the order at most once; a slot of kind
    // 0 adds no element.
    auto placeSlot = [&](int slot, int location) {
        SummarySlot &entry = layouts.SummarySlots[size_t(slot)];
        placed[size_t(slot)] = true;
        if (entry.kind == 0) {
            entry.location = 0;
            return;
        }
        entry.location = qint16(location);
        order.push_back({-1, slot});
    };
    // Only the first slot with location 2 goes in front. Another one matches nothing in the field
    // loop, where locations start at 3, and ends up after the last field.
    for (int slot = 0; slot < 10; ++slot) {
        if (layouts.SummarySlots[size_t(slot)].location == kSlotPlacedAtStart) {
            // Written back as 0: the next binding places it at the end.
            placeSlot(slot, 0);
            break;
        }
    }
    const MinuteColumnLayout &layout = layouts.MinuteColumns;
    std::vector<int> byPosition(kMinuteColumnCount + 1, -1);
    for (int field = 0; field < kMinuteColumnCount; ++field) {
        const int position = layout[size_t(field)].PositionOfField;
        if (position > 0 && position <= kMinuteColumnCount)
            byPosition[size_t(position)] = field;
    }
    for (int position = 1; position <= kMinuteColumnCount; ++position) {
        if (byPosition[size_t(position)] < 0)
            continue;
        order.push_back({byPosition[size_t(position)], -1});
        for (int slot = 0; slot < 10; ++slot) {
            // A location is the position of the preceding field plus 2: a slot with location 5
            // follows the field at position 3. Slots sharing a location keep their slot order.
            if (!placed[size_t(slot)] && layouts.SummarySlots[size_t(slot)].location == position + 2)
                placeSlot(slot, position + 2);
        }
    }
    // Takes the slots whose location matched no shown field. Without fields 0 and 29 at most 94
    // positions are in use, so position + 2 stays below 97 and these slots come last again next
    // time.
    for (int slot = 0; slot < 10; ++slot) {
        if (!placed[size_t(slot)])
            placeSlot(slot, kSlotPlacedAtEnd + slot);
    }
    return order;
}

ColumnPlan PlanMinuteColumns(const ColumnLayouts &source)
{
    ColumnLayouts layouts = source;
    NormaliseLayoutForGrid(layouts.MinuteColumns);
    ColumnPlan plan;
    // fieldColumn is not set for the key columns: it stays -1 for fields 0 and 29, which
    // normalising leaves without a position.
    plan.code[1] = qint16(kWholeIndexField);
    plan.code[2] = qint16(kTaskIndexField);
    plan.code[3] = qint16(kLineNumberField);
    int next = kFirstPlannedColumn;
    for (const PlacedElement &element : PlaceLayoutElements(layouts)) {
        if (next > kLastPlannedColumn)
            break;
        if (element.field >= 0) {
            const int field = element.field;
            plan.code[size_t(next)] = qint16(field);
            plan.fieldColumn[size_t(field)] = qint16(next);
            if (field >= kFirstUserField) {
                plan.addedColumns = true;
                // A formula of blanks counts as none.
                if (!layouts.MinuteColumns[size_t(field)].ColumnFormula.trimmed().isEmpty())
                    plan.handlesFormulas = true;
            }
            plan.lastColumn = next++;
            continue;
        }
        const int kind = layouts.SummarySlots[size_t(element.slot)].kind;
        const bool hours = kind > 100;
        // Kind 107 gives code 1107 on three columns, kind 7 gives 1007 on four; the columns of one
        // group share their code.
        const int code = hours ? kPlanHoursKindCode + kind - 100 : kPlanSupplyKindCode + kind;
        for (int sub = 0; sub < (hours ? 3 : 4) && next <= kLastPlannedColumn; ++sub) {
            plan.code[size_t(next)] = qint16(code);
            plan.lastColumn = next++;
        }
        plan.kindColumns = true;
    }
    return plan;
}

} // namespace kz
