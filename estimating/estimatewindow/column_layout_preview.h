#pragma once
// The preview of a column layout (the formula editor's preview mode): the
// grid as the layout will show it, with its titles, widths, colours and kind
// groups, from which the layout is saved into a layout file or replaced by
// one. A layout opened from a file goes back to the set-up window on OK.

#include "estimating/minutecolumns/column_layout_file.h"

class QWidget;

namespace kz {

class EstimateContext;

// Shows the preview of `layout`; true when a layout file was opened and
// confirmed, `layout` then holding it.
bool ShowColumnLayoutPreview(EstimateContext &estimate, ColumnLayoutFile &layout, bool nomenclature,
                             QWidget *parent);

// The save and open of the preview, without its window: the user chooses
// the file through the prompts. Save: false when cancelled or failed (the
// failure told). Open: false when cancelled or refused (told), `layout`
// unchanged then.
bool SaveColumnLayoutAs(EstimateContext &estimate, const ColumnLayoutFile &layout);
bool OpenColumnLayout(EstimateContext &estimate, ColumnLayoutFile &layout, bool nomenclature);

} // namespace kz
