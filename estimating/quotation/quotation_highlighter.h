#pragma once
// The marker pen of the quotation sheet (views A and B). A highlighter tool
// arms the pen (HighlighterColour 1 to 6 a colour, 7 the eraser); the user
// then selects rows with the mouse, and when the button is released the rows
// of the selection are marked in columns 1 to 4 with hatching 2 of the pen's
// colour on white, or lose their hatching under the eraser. The marks are
// cell formats of the sheet, so they are saved with the quotation workbook.

#include "platform/sheet/workbook.h"

#include <functional>

namespace kz {

class EstimateContext;

// The pen's colour (0x00BBGGRR) for `mode` 1 to 6; 0 for the eraser (7) and 0.
quint32 highlighterColourOf(int mode);

// Marks the rows `firstRow` to `lastRow` (either order) of the quotation
// sheet shown, columns 1 to 4, with the pen `mode`; rows outside the sheet
// are left alone. The caller holds the view's repaint.
void applyQuotationHighlighter(EstimateContext &estimate, int firstRow, int lastRow, int mode);

// Whether the quotation sheets carry marks of the pen (set by the loading's
// probe and by the pen), kept per window as estimate.subsystemState<>().
// The marks live only in the stored workbook: a removal of tasks stores it
// in the estimate at once, through `storeWorkbook`, which the window installs
// where it is composed.
struct QuotationHighlights
{
    bool present = false;
    std::function<void()> storeWorkbook;
};

// Whether the tree sheet carries a mark of the pen: the first task row whose
// label cell (column 2) is hatched in one of the pen's colours tells.
bool treeSheetCarriesHighlighterMarks(const sheet::Workbook &book);

} // namespace kz
