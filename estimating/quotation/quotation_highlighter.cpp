#include "quotation_highlighter.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"

#include <algorithm>
#include <iterator>

namespace kz {

namespace {

// The pen's colours by mode 1 to 6: lavender, cyan, yellow, red, green, magenta.
constexpr quint32 kPenColours[] = {15634355, 0xFFFF00, 0x0FFFFF, 255, 0x0FFF0F, 0xFF00FF};
constexpr int kMarkedColumns = 4;
constexpr quint8 kPenHatching = 2;

constexpr int kLabelColumn = 2;

} // namespace

quint32 highlighterColourOf(int mode)
{
    return mode >= 1 && mode <= int(std::size(kPenColours)) ? kPenColours[mode - 1] : 0;
}

void applyQuotationHighlighter(EstimateContext &estimate, int firstRow, int lastRow, int mode)
{
    sheet::Workbook &book = estimate.quotation();
    const int sheetShown = book.currentSheet();
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    firstRow = std::max(firstRow, 1);
    lastRow = std::min(lastRow, book.maxRow(sheetShown));
    if (firstRow > lastRow)
        return;
    const quint32 colour = highlighterColourOf(mode);
    book.changeFormat(sheetShown, {firstRow, 1, lastRow, kMarkedColumns}, [colour](sheet::CellFormat &format) {
        if (colour == 0) {
            format.pattern = 0;
            format.patternForeground = format.patternBackground = 0xffffffff;
        } else {
            format.pattern = kPenHatching;
            format.patternForeground = rgbOfStoredColour(colour);
            format.patternBackground = 0xffffffff;
        }
    });
}

bool treeSheetCarriesHighlighterMarks(const sheet::Workbook &book)
{
    if (book.sheetCount() < kTreeSheet)
        return false;
    const int last = book.lastRow(kTreeSheet);
    for (int row = kFirstTaskRow; row <= last; ++row) {
        const sheet::CellFormat format = book.format(kTreeSheet, row, kLabelColumn);
        if (format.pattern != kPenHatching)
            continue;
        for (quint32 colour : kPenColours)
            if (format.patternForeground == rgbOfStoredColour(colour))
                return true;
    }
    return false;
}

} // namespace kz
