#pragma once
// The minute grid shows one layout at a time (MinuteColumns, with the current
// grid font set); the estimate keeps two (StoredMinuteColumns: the minute
// view's and the nomenclature view's, each with its font set). Every move of
// a layout between the shown and the stored ones goes through
// CopyColumnLayout: opening an estimate, switching views, the parameter load.

#include "minute_column_descriptor.h"

namespace kz {

enum class LayoutCopy {
    MinuteToCurrent, // the stored minute layout is shown
    NomToCurrent,    // the stored nomenclature layout is shown
    CurrentToMinute, // the shown layout is stored as the minute's
    CurrentToNom,    // the shown layout is stored as the nomenclature's
};

// Copies one layout with its font set. The nomenclature shown keeps, for a
// field the minute layout shows, the caption and the pick list of the
// minute's column. A column with a pick list never carries a formula.
void CopyColumnLayout(ColumnLayouts &layouts, LayoutCopy mode);

} // namespace kz
