#include "format_bar.h"

#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "platform/sheet/workbook.h"

#include <optional>

namespace kz {

namespace {

constexpr int kNoFontBlanks = 31;

// The format of the active cell of the view's workbook; an empty format in
// the views without one; nothing while the environment is busy.
struct ActiveCellFormat
{
    bool busy = false;
    std::optional<sheet::CellFormat> format; // empty: the view shows no format
    sheet::FontSpec defaultFont;
};

ActiveCellFormat activeCellFormat(EstimateContext &estimate, int row, int column)
{
    ActiveCellFormat cell;
    const View view = estimate.view();
    sheet::Workbook *book = nullptr;
    if (view == View::B) {
        book = &estimate.workbook(0);
    } else if (view == View::E) {
        if (estimate.window().EnvironBusy == -1) {
            cell.busy = true;
            return cell;
        }
        book = &estimate.workbook(1);
    }
    if (!book || book->sheetCount() < 1)
        return cell;
    cell.format = book->format(book->currentSheet(), row, column);
    cell.defaultFont = book->defaultFont();
    return cell;
}

// One refresher: CommandBarReady is 0 while the tools change, then -1; a busy
// environment leaves it at 0 for the busy operation to restore.
template <typename SetTools>
void refresh(EstimateContext &estimate, int row, int column, SetTools setTools)
{
    CommandBarReady = 0;
    const ActiveCellFormat cell = activeCellFormat(estimate, row, column);
    if (cell.busy)
        return;
    {
        MainBarChanges tools;
        setTools(tools, cell);
    }
    CommandBarReady = -1;
}

void setFontAndSize(MainBarChanges &tools, const ActiveCellFormat &cell)
{
    if (!cell.format) {
        tools.setText("ID_Font", QString(kNoFontBlanks, QLatin1Char(' ')));
        tools.setText("ID_Size", formatSizeText(0));
        return;
    }
    const sheet::CellFormat &f = *cell.format;
    tools.setText("ID_Font", f.fontName.isEmpty() ? cell.defaultFont.name : f.fontName);
    tools.setText("ID_Size", formatSizeText(f.fontSize ? f.fontSize : cell.defaultFont.size));
}

void setFace(MainBarChanges &tools, const ActiveCellFormat &cell)
{
    const sheet::CellFormat f = cell.format.value_or(sheet::CellFormat());
    const bool shown = cell.format.has_value();
    tools.setPressed("ID_Bold", shown && f.bold);
    tools.setPressed("ID_Italic", shown && f.italic);
    tools.setPressed("ID_Underline", shown && f.underline);
}

void setAlignment(MainBarChanges &tools, const ActiveCellFormat &cell)
{
    using sheet::HorizontalAlignment;
    const bool shown = cell.format.has_value();
    const HorizontalAlignment h = shown ? cell.format->horizontal : HorizontalAlignment::General;
    tools.setPressed("ID_AlignLeft", shown && h == HorizontalAlignment::Left);
    tools.setPressed("ID_Center", shown && h == HorizontalAlignment::Center);
    tools.setPressed("ID_AlignRight", shown && h == HorizontalAlignment::Right);
    tools.setPressed("ID_Fusionneretcentrer", shown && h == HorizontalAlignment::CenterAcrossSelection);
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

void UpdateCBOFontAndSize(EstimateContext &estimate, int row, int column)
{
    refresh(estimate, row, column, setFontAndSize);
}

void UpdateFace(EstimateContext &estimate, int row, int column)
{
    refresh(estimate, row, column, setFace);
}

void ShowAlignmentState(EstimateContext &estimate, int row, int column)
{
    refresh(estimate, row, column, setAlignment);
}

void RefreshFormatTools(EstimateContext &estimate, int row, int column)
{
    UpdateCBOFontAndSize(estimate, row, column);
    UpdateFace(estimate, row, column);
    ShowAlignmentState(estimate, row, column);
}

} // namespace kz
