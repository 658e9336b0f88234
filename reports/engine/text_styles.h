#pragma once
// The bill's text styles as the detail rows take them: font name and size
// (when given), bold, italic, underline and strikeout, and the style's colour.

#include "platform/sheet/workbook.h"

namespace kz::report {

struct HandOffTextStyle;

// Gives `format` the font of `style`; its colour too unless `keepColour`.
void takeTextStyle(sheet::CellFormat &format, const HandOffTextStyle &style, bool keepColour = false);

// The cells from (firstRow, firstColumn) to (lastRow, lastColumn).
inline sheet::Area cells(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    return sheet::Area{firstRow, firstColumn, lastRow, lastColumn};
}

} // namespace kz::report
