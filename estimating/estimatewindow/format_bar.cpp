#include "format_bar.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

void (*g_applier)(const FormatToolState &) = nullptr;
constexpr int kNoFontBlanks = 31;

// Runs one refresher: CommandBarReady is 0 while the tools change; a busy
// environment leaves it at 0 for the busy operation to restore.
void refresh(EstimateContext &estimate, int row, int column)
{
    CommandBarReady = 0;
    bool busy = false;
    const FormatToolState state = formatToolState(estimate, row, column, &busy);
    if (busy)
        return;
    if (g_applier)
        g_applier(state);
    CommandBarReady = -1;
}

} // namespace

QString formatSizeText(int twentieths)
{
    const double points = twentieths / 20.0;
    QString text = QString::number(points, 'f', 2);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return points < 0 ? text : QLatin1Char(' ') + text;
}

FormatToolState formatToolState(EstimateContext &estimate, int row, int column, bool *busy)
{
    FormatToolState state;
    state.font = QString(kNoFontBlanks, QLatin1Char(' '));
    state.size = formatSizeText(0);
    const View view = estimate.view();
    sheet::Workbook *book = nullptr;
    if (view == View::B) {
        book = &estimate.workbook(0);
    } else if (view == View::E) {
        if (estimate.window().EnvironBusy == -1) {
            if (busy)
                *busy = true;
            return state;
        }
        book = &estimate.workbook(1);
    }
    if (!book || book->sheetCount() < 1)
        return state;
    const sheet::CellFormat f = book->format(book->currentSheet(), row, column);
    const sheet::FontSpec defaultFont = book->defaultFont();
    state.font = f.fontName.isEmpty() ? defaultFont.name : f.fontName;
    state.size = formatSizeText(f.fontSize ? f.fontSize : defaultFont.size);
    state.bold = f.bold;
    state.italic = f.italic;
    state.underline = f.underline;
    state.alignLeft = f.horizontal == sheet::HorizontalAlignment::Left;
    state.center = f.horizontal == sheet::HorizontalAlignment::Center;
    state.alignRight = f.horizontal == sheet::HorizontalAlignment::Right;
    state.mergeAndCenter = f.horizontal == sheet::HorizontalAlignment::CenterAcrossSelection;
    return state;
}

void setFormatToolApplier(void (*applier)(const FormatToolState &state))
{
    g_applier = applier;
}

void UpdateCBOFontAndSize(EstimateContext &estimate, int row, int column)
{
    refresh(estimate, row, column);
}

void UpdateFace(EstimateContext &estimate, int row, int column)
{
    refresh(estimate, row, column);
}

void UpdateAlignmentTools(EstimateContext &estimate, int row, int column)
{
    refresh(estimate, row, column);
}

} // namespace kz
