#pragma once
// What the font, face and alignment tools of a sheet window show for one cell:
// the font name and size of the cell (its own, else the workbook's default
// font), whether it is bold, italic or underlined, and which of the four
// horizontal alignment tools is pressed. Every window with such tools reads
// them here and writes them to its own bar.

#include "platform/sheet/workbook.h"

#include <QString>

namespace kz::sheet {

struct FormatToolState
{
    QString fontName;                // 31 blanks when no cell is shown
    QString sizeText;                // " 10", " 10.5"
    bool bold = false, italic = false, underline = false;
    bool alignLeft = false, center = false, alignRight = false, centerAcross = false;
};

// The size text of a size in twentieths of a point: a leading blank, the
// points with "." whatever the regional settings: " 10", " 8.5".
QString formatSizeText(int twentieths);

// The state of the tools for the cell (row, column) of the workbook's current
// sheet; a null workbook (or one without sheets) gives the blank state of a
// window that shows no format.
FormatToolState formatToolState(const Workbook *book, int row, int column);

} // namespace kz::sheet
