#pragma once
// The preview of a column layout (the formula editor's preview mode): the
// grid as the layout will show it, with its titles, widths, colours and kind
// groups, from which the layout is saved into a layout file or replaced by
// one. A layout opened from a file goes back to the set-up window on OK.

#include "common/estimatefile/column_layout_file.h"

#include <QString>
#include <optional>

class QWidget;

namespace kz {

class EstimateContext;

// Shows the preview of `layout`; true when a layout file was opened and
// confirmed, `layout` then holding it.
bool ShowColumnLayoutPreview(EstimateContext &estimate, ColumnLayoutFile &layout, bool nomenclature,
                             QWidget *parent);

// The formula editor of free numeric column `number` (1 to 60): its formula
// (`formula`, with its "@" or "#" marker) typed in its own cell of the
// layout's grid, under the grid's column letters. The new formula with its
// marker, empty when the cell was emptied; nothing when cancelled.
std::optional<QString> EditColumnFormula(EstimateContext &estimate, const ColumnLayoutFile &layout, int number,
                                         const QString &formula, QWidget *parent);

// The save and open of the preview, without its window: the user chooses
// the file through the prompts. Save: false when cancelled or failed (the
// failure told). Open: false when cancelled or refused (told), `layout`
// unchanged then.
bool SaveColumnLayoutAs(EstimateContext &estimate, const ColumnLayoutFile &layout);
bool OpenColumnLayout(EstimateContext &estimate, ColumnLayoutFile &layout, bool nomenclature);

} // namespace kz
