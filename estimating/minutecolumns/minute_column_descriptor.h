#pragma once
// One column of the minute or nomenclature grid: which Minute field it shows,
// where, how wide, with which alignment, number format, colour, formula and pick
// list, and whether the user may type into it. A layout is an array of 96
// descriptors indexed by the field's place in the field catalogue.

#include "estimating/estimate/estimate_context.h"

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

// The column layouts of an open estimate: the minute grid's columns as shown,
// the stored layouts (minute 0-99, nomenclature 100-199), the summary slots
// and the grid fonts (0 the current set, 1 the minute layout, 2 the
// nomenclature layout). Read with the estimate's options, written back on
// saving; kept as the estimate's own state (columnLayouts()).
struct ColumnLayouts
{
    std::array<qint32, 3> GridFontColour{};
    std::array<QString, 3> GridFontName;
    std::array<qint16, 3> GridFontSize{};
    MinuteColumnLayout MinuteColumns;
    StoredMinuteColumnLayouts StoredMinuteColumns;
    std::array<SummarySlot, 10> SummarySlots;
};

inline ColumnLayouts &columnLayouts(EstimateContext &estimate)
{
    return estimate.subsystemState<ColumnLayouts>();
}

} // namespace kz
