#pragma once
// One column of the minute or nomenclature grid: which Minute field it shows,
// where, how wide, with which alignment, number format, colour, formula and pick
// list, and whether the user may type into it. A layout is an array of 96
// descriptors indexed by the field's place in the field catalogue. The main
// program's grids and the report generator's detail lines share them, and
// the layout files that carry them from one to the other.

#include <QString>
#include <array>

namespace kz {

struct MinuteColumnDescriptor
{
    QString ShownFieldName;       // the column's title
    qint16 PositionOfField = 0;   // order among the shown columns from 1; 0 = not shown
    qint16 HAlign = 0;            // 1 general, 2 left, 3 centre, 4 right
    QString NumberFormat;         // in the spreadsheet's format syntax
    qint16 Width = 0;             // twips; 0 = hidden
    qint32 BackColor = 0;         // RGB fill of the line cells
    QString ColumnFormula;        // at most 80 characters; empty = none
    qint16 ListBox = 0;           // -1: the cells are filled from a pick list
    qint16 SummarySheet = 0;      // 20 to 37: environment sheet of the pick list
    qint16 SummaryDataOne = 0;    // field code summed into column C of that sheet
    qint16 SummaryDataTwo = 0;    // field code summed into column D
    qint16 AllowEntry = 0;        // 0 computed, 1 typed, 2 locked by the user
};

inline constexpr int kMinuteColumnCount = 96;
inline constexpr int kStoredMinuteColumnCount = 196; // 0..95 minute view, 100..195 nomenclature

using MinuteColumnLayout = std::array<MinuteColumnDescriptor, kMinuteColumnCount>;
using StoredMinuteColumnLayouts = std::array<MinuteColumnDescriptor, kStoredMinuteColumnCount>;

// One of the ten kind-column slots of the minute view.
struct SummarySlot
{
    qint16 kind = 0;
    qint16 location = 0;
    qint16 carried = 0;
    struct SubColumn
    {
        qint32 colour = 0;
        qint16 width = 0;
        QString numberFormat;
    };
    std::array<SubColumn, 4> subColumns{};
};

} // namespace kz
