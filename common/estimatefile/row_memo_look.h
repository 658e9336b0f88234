#pragma once
// The look of one row of a task's text as its row memo keeps it, taken from
// the cell of a sheet that shows the text: the main program reads it from its
// bill sheet, the conversion program from the description column of a
// conversion sheet. A template over the sheet's cell format and font, so the
// estimate file stays free of the sheet library.

#include "row_memo.h"

#include <QString>

namespace kz {

// `format` holds the cell's alignments, wrap, orientation, font (an empty
// name or a zero size: the workbook's default font `defaultFont`), styles
// and its colour as 0xAARRGGBB.
template<typename Format, typename Font>
BillRowLook rowLookOfCell(const QString &text, const Format &format, const Font &defaultFont)
{
    BillRowLook look;
    look.text = text;
    look.horizontalAlignment = int(format.horizontal);
    look.wordWrap = format.wrapText ? -1 : 0;
    look.verticalAlignment = int(format.vertical);
    look.orientation = format.orientation;
    look.fontName = format.fontName.isEmpty() ? defaultFont.name : format.fontName;
    look.fontSize = format.fontSize ? format.fontSize : defaultFont.size;
    look.bold = format.bold ? -1 : 0;
    look.italic = format.italic ? -1 : 0;
    look.underline = format.underline ? -1 : 0;
    look.strikeOut = format.strikeOut ? -1 : 0;
    // The memo keeps the colour as red + 256 green + 65536 blue.
    const auto colour = static_cast<unsigned int>(format.fontColor);
    look.colour = int(((colour >> 16) & 0xffu) | (((colour >> 8) & 0xffu) << 8) | ((colour & 0xffu) << 16));
    return look;
}

} // namespace kz
