#pragma once
// The column layouts of an open estimate, over the descriptors every program
// shares (common/estimatefile/minute_column_descriptor.h).

#include "common/estimatefile/minute_column_descriptor.h"
#include "estimating/estimate/estimate_context.h"

#include <QString>
#include <array>

namespace kz {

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
