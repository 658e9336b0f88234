#pragma once
// The format tools of the command bar follow the active cell of the workbook
// the view shows (the bill in view B, the environment workbook in view E):
// font name and size, bold, italic and underline, horizontal alignment. In
// the other views the tools show nothing. The state itself is the shared
// one of the sheet windows (platform/sheetview/format_tool_state.h).

#include <QString>

namespace kz {

class EstimateContext;

// The three refreshers of the window: each reads the active cell (row,
// column) of the view's workbook and sets its tools of the main command bar
// ("ID_Font" and "ID_Size"; "ID_Bold", "ID_Italic" and "ID_Underline"; the
// four alignment tools), with CommandBarReady at 0 meanwhile. While the
// environment is busy (view E) they change nothing and leave CommandBarReady
// at 0 for the busy operation to give back.
void UpdateCBOFontAndSize(EstimateContext &estimate, int row, int column);
void UpdateFace(EstimateContext &estimate, int row, int column);
void ShowAlignmentState(EstimateContext &estimate, int row, int column);
// The three together, as a selection change in the bill or the environment runs them.
void RefreshFormatTools(EstimateContext &estimate, int row, int column);

} // namespace kz
