#pragma once
// What the format dialogs do to the workbook, apart from their widgets: read
// the format a selection shows, apply the attributes of the pages the user
// changed (number, alignment, font, border, pattern, protection) to every
// cell of the selection, keeping the rest of each cell's format, and draw
// borders around and inside a range.

#include "platform/sheet/workbook.h"

#include <optional>

namespace kz::sheet {

enum class FormatPage { Number, Alignment, Font, Border, Pattern, Protection };

// The format shown for a selection: that of its active cell.
CellFormat selectionFormat(const Workbook &workbook, int sheet, int activeRow, int activeColumn);

// Copies the attributes of `page` from `from` into `to`.
void copyFormatPage(FormatPage page, const CellFormat &from, CellFormat &to);

// Applies the attributes of `pages` of `chosen` to every cell of `areas`.
SheetError applyFormatPages(Workbook &workbook, int sheet, const std::vector<Area> &areas,
                            const CellFormat &chosen, const std::vector<FormatPage> &pages);

// Borders of a range: its four edges and the lines between its rows and
// between its columns. A side left empty is not touched.
struct RangeBorders
{
    std::optional<Border> left, right, top, bottom, horizontal, vertical;
};
SheetError applyRangeBorders(Workbook &workbook, int sheet, const Area &area, const RangeBorders &borders);

// Row heights in points and column widths in characters shared by a whole
// range; none when they differ.
std::optional<double> commonRowHeight(const Workbook &workbook, int sheet, int firstRow, int lastRow);
std::optional<double> commonColumnWidth(const Workbook &workbook, int sheet, int firstColumn, int lastColumn);

// Preset number formats offered by the number page, by kind.
struct NumberFormatPreset
{
    const char *kind;           // "Nombre", "Monétaire", "Pourcentage", "Date", ...
    const char *code;
};
const std::vector<NumberFormatPreset> &numberFormatPresets();

} // namespace kz::sheet
