#include "format_tool_state.h"

namespace kz::sheet {

namespace {

constexpr int kNoFontBlanks = 31;

} // namespace

QString formatSizeText(int twentieths)
{
    const double points = twentieths / 20.0;
    QString text = QString::number(points, 'f', 2);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return points < 0 ? text : QLatin1Char(' ') + text;
}

FormatToolState formatToolState(const Workbook *book, int row, int column)
{
    FormatToolState state;
    if (!book || book->sheetCount() < 1) {
        state.fontName = QString(kNoFontBlanks, QLatin1Char(' '));
        state.sizeText = formatSizeText(0);
        return state;
    }
    const CellFormat f = book->format(book->currentSheet(), row, column);
    const FontSpec fallback = book->defaultFont();
    state.fontName = f.fontName.isEmpty() ? fallback.name : f.fontName;
    state.sizeText = formatSizeText(f.fontSize ? f.fontSize : fallback.size);
    state.bold = f.bold;
    state.italic = f.italic;
    state.underline = f.underline;
    state.alignLeft = f.horizontal == HorizontalAlignment::Left;
    state.center = f.horizontal == HorizontalAlignment::Center;
    state.alignRight = f.horizontal == HorizontalAlignment::Right;
    state.centerAcross = f.horizontal == HorizontalAlignment::CenterAcrossSelection;
    return state;
}

} // namespace kz::sheet
