#pragma once
// What the open command makes of every workbook it reads. A foreign
// spreadsheet (H2 names no kind of conversion sheet) is prepared: eight
// columns and two rows go in front of its data, the fixed area is built,
// coloured and labelled, and its first six data columns get the standard
// headings. Every conversion sheet, prepared now or before, is then dressed:
// the colour of the key column by its kind, the fixed area locked, the rest
// open to typing, the sheet protected.

#include "platform/sheet/workbook.h"

namespace kz::conversion {

// Prepares the foreign sheet `sheet`. False when the structure could not be
// changed (the caller asks whether to go on).
bool prepareForeignSheet(sheet::Workbook &book, int sheet);

// Dresses the conversion sheet `sheet` and protects it. False when one of
// its steps failed (the sheet is left as far as it got).
bool dressConversionSheet(sheet::Workbook &book, int sheet);

// The borders of an area, each a line style or -1 to leave it: `outline`
// round the area, `left`, `right`, `top`, `bottom` on every cell of it.
struct BorderSet
{
    int outline, left, right, top, bottom;
};
void applyBorders(sheet::Workbook &book, int sheet, const sheet::Area &area, const BorderSet &set);

} // namespace kz::conversion
