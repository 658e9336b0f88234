/*
 * Copies a hand-off text style onto a cell format, leaving the format's own font name or size
 * where the style gives none.
 */
#include "text_styles.h"

#include "bill_sheet.h"
#include "hand_off.h"

namespace kz::report {

void takeTextStyle(sheet::CellFormat &format, const HandOffTextStyle &style, bool keepColour)
{
    if (!style.pName.isEmpty())
        format.fontName = style.pName;
    // A size of 11 is stored as 220.
    if (style.pSize > 0)
        format.fontSize = style.pSize * 20;
    format.bold = style.pBold;
    format.italic = style.pItalic;
    format.underline = style.pUnderline;
    format.strikeOut = style.pStrikeout;
    if (!keepColour)
        format.fontColor = paletteEntryColour(style.pcrColor);
}

} // namespace kz::report
