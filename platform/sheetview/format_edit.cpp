#include "format_edit.h"

namespace kz::sheet {

namespace {

using PageCopy = void (*)(const CellFormat &, CellFormat &);

struct PageAttributes
{
    FormatPage page;
    PageCopy copy;
};

// The attributes each page of the format dialog owns.
constexpr PageAttributes kPages[] = {
    {FormatPage::Number, [](const CellFormat &f, CellFormat &t) { t.numberFormat = f.numberFormat; }},
    {FormatPage::Alignment,
     [](const CellFormat &f, CellFormat &t) {
         t.horizontal = f.horizontal;
         t.vertical = f.vertical;
         t.wrapText = f.wrapText;
         t.orientation = f.orientation;
     }},
    {FormatPage::Font,
     [](const CellFormat &f, CellFormat &t) {
         t.fontName = f.fontName;
         t.fontSize = f.fontSize;
         t.bold = f.bold;
         t.italic = f.italic;
         t.underline = f.underline;
         t.strikeOut = f.strikeOut;
         t.fontColor = f.fontColor;
     }},
    {FormatPage::Border,
     [](const CellFormat &f, CellFormat &t) {
         t.left = f.left;
         t.right = f.right;
         t.top = f.top;
         t.bottom = f.bottom;
     }},
    {FormatPage::Pattern,
     [](const CellFormat &f, CellFormat &t) {
         t.pattern = f.pattern;
         t.patternForeground = f.patternForeground;
         t.patternBackground = f.patternBackground;
     }},
    {FormatPage::Protection,
     [](const CellFormat &f, CellFormat &t) {
         t.locked = f.locked;
         t.hidden = f.hidden;
     }},
};

SheetError changeEdge(Workbook &workbook, int sheet, const Area &edge, Border CellFormat::*side, const Border &border)
{
    if (edge.firstRow > edge.lastRow || edge.firstColumn > edge.lastColumn)
        return SheetError::None;
    return workbook.changeFormat(sheet, edge, [&](CellFormat &f) { f.*side = border; });
}

} // namespace

CellFormat selectionFormat(const Workbook &workbook, int sheet, int activeRow, int activeColumn)
{
    return workbook.format(sheet, activeRow, activeColumn);
}

void copyFormatPage(FormatPage page, const CellFormat &from, CellFormat &to)
{
    for (const PageAttributes &attributes : kPages)
        if (attributes.page == page)
            attributes.copy(from, to);
}

SheetError applyFormatPages(Workbook &workbook, int sheet, const std::vector<Area> &areas,
                            const CellFormat &chosen, const std::vector<FormatPage> &pages)
{
    if (pages.empty())
        return SheetError::None;
    for (const Area &area : areas) {
        const SheetError error = workbook.changeFormat(sheet, area, [&](CellFormat &format) {
            for (FormatPage page : pages)
                copyFormatPage(page, chosen, format);
        });
        if (error != SheetError::None)
            return error;
    }
    return SheetError::None;
}

SheetError applyRangeBorders(Workbook &workbook, int sheet, const Area &area, const RangeBorders &borders)
{
    // A line inside the range is written on both cells that share it, so the
    // cell on either side shows it whatever is changed later.
    struct Edge
    {
        const std::optional<Border> &border;
        Area cells;
        Border CellFormat::*side;
    };
    const Area &a = area;
    const Edge edges[] = {
        {borders.left, {a.firstRow, a.firstColumn, a.lastRow, a.firstColumn}, &CellFormat::left},
        {borders.right, {a.firstRow, a.lastColumn, a.lastRow, a.lastColumn}, &CellFormat::right},
        {borders.top, {a.firstRow, a.firstColumn, a.firstRow, a.lastColumn}, &CellFormat::top},
        {borders.bottom, {a.lastRow, a.firstColumn, a.lastRow, a.lastColumn}, &CellFormat::bottom},
        {borders.horizontal, {a.firstRow, a.firstColumn, a.lastRow - 1, a.lastColumn}, &CellFormat::bottom},
        {borders.horizontal, {a.firstRow + 1, a.firstColumn, a.lastRow, a.lastColumn}, &CellFormat::top},
        {borders.vertical, {a.firstRow, a.firstColumn, a.lastRow, a.lastColumn - 1}, &CellFormat::right},
        {borders.vertical, {a.firstRow, a.firstColumn + 1, a.lastRow, a.lastColumn}, &CellFormat::left},
    };
    for (const Edge &edge : edges) {
        if (!edge.border)
            continue;
        const SheetError error = changeEdge(workbook, sheet, edge.cells, edge.side, *edge.border);
        if (error != SheetError::None)
            return error;
    }
    return SheetError::None;
}

std::optional<double> commonRowHeight(const Workbook &workbook, int sheet, int firstRow, int lastRow)
{
    const double height = workbook.rowHeight(sheet, firstRow);
    for (int row = firstRow + 1; row <= lastRow; ++row)
        if (workbook.rowHeight(sheet, row) != height)
            return std::nullopt;
    return height / 20;
}

std::optional<double> commonColumnWidth(const Workbook &workbook, int sheet, int firstColumn, int lastColumn)
{
    const double width = workbook.columnWidth(sheet, firstColumn);
    for (int column = firstColumn + 1; column <= lastColumn; ++column)
        if (workbook.columnWidth(sheet, column) != width)
            return std::nullopt;
    return width;
}

const std::vector<NumberFormatPreset> &numberFormatPresets()
{
    static const std::vector<NumberFormatPreset> presets = {
        {"Standard", "General"},
        {"Nombre", "0"},
        {"Nombre", "0.00"},
        {"Nombre", "#,##0"},
        {"Nombre", "#,##0.00"},
        {"Monétaire", "#,##0.00 \"€\";-#,##0.00 \"€\""},
        {"Monétaire", "#,##0.00 \"€\";[Red]-#,##0.00 \"€\""},
        {"Pourcentage", "0%"},
        {"Pourcentage", "0.00%"},
        {"Scientifique", "0.00E+00"},
        {"Date", "dd/mm/yy"},
        {"Date", "dd/mm/yyyy"},
        {"Date", "d mmm yyyy"},
        {"Heure", "hh:mm"},
        {"Heure", "hh:mm:ss"},
        {"Date et heure", "dd/mm/yy hh:mm"},
        {"Texte", "@"},
    };
    return presets;
}

} // namespace kz::sheet
