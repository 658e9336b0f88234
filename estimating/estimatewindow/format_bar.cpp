#include "format_bar.h"

#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/format_tool_state.h"

#include <optional>

namespace kz {

namespace {

// The tool state of the active cell of the view's workbook: the blank state
// in the views without one; nothing while the environment is busy.
std::optional<sheet::FormatToolState> activeCellState(EstimateContext &estimate, int row, int column)
{
    const View view = estimate.view();
    sheet::Workbook *book = nullptr;
    if (view == View::B) {
        book = &estimate.workbook(0);
    } else if (view == View::E) {
        if (estimate.window().EnvironBusy == -1)
            return std::nullopt;
        book = &estimate.workbook(1);
    }
    return sheet::formatToolState(book, row, column);
}

// One refresher: CommandBarReady is 0 while the tools change, then -1; a busy
// environment leaves it at 0 for the busy operation to restore.
template <typename SetTools>
void refresh(EstimateContext &estimate, int row, int column, SetTools setTools)
{
    CommandBarReady = 0;
    const std::optional<sheet::FormatToolState> state = activeCellState(estimate, row, column);
    if (!state)
        return;
    {
        MainBarChanges tools;
        setTools(tools, *state);
    }
    CommandBarReady = -1;
}

void setFontAndSize(MainBarChanges &tools, const sheet::FormatToolState &state)
{
    tools.setText("ID_Font", state.fontName);
    tools.setText("ID_Size", state.sizeText);
}

void setFace(MainBarChanges &tools, const sheet::FormatToolState &state)
{
    tools.setPressed("ID_Bold", state.bold);
    tools.setPressed("ID_Italic", state.italic);
    tools.setPressed("ID_Underline", state.underline);
}

void setAlignment(MainBarChanges &tools, const sheet::FormatToolState &state)
{
    tools.setPressed("ID_AlignLeft", state.alignLeft);
    tools.setPressed("ID_Center", state.center);
    tools.setPressed("ID_AlignRight", state.alignRight);
    tools.setPressed("ID_Fusionneretcentrer", state.centerAcross);
}

} // namespace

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
