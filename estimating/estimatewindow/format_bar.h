#pragma once
// The format tools of the command bar follow the active cell of the workbook
// the view shows (the bill in view B, the environment workbook in view E):
// font name and size, bold, italic and underline, horizontal alignment. In
// the other views the tools show nothing.

#include <QString>

namespace kz {

class EstimateContext;

struct FormatToolState
{
    QString font;                   // "ID_Font"
    QString size;                   // "ID_Size": the size in points with a blank in front
    bool bold = false, italic = false, underline = false;
    bool alignLeft = false, center = false, alignRight = false, mergeAndCenter = false;
};

// The state of the format tools for the active cell (row, column) of the
// view's workbook; `busy` when the environment is busy (the tools keep their state).
FormatToolState formatToolState(EstimateContext &estimate, int row, int column, bool *busy = nullptr);

// The size text of a size in twentieths of a point: " 10", " 8.5".
QString formatSizeText(int twentieths);

// Applies a state to the command bar's tools (installed by the main window's
// command bar; nothing until then).
void setFormatToolApplier(void (*applier)(const FormatToolState &state));
// The three refreshers of the window: each reads the active cell and sets
// its tools, with CommandBarReady at 0 meanwhile.
void UpdateCBOFontAndSize(EstimateContext &estimate, int row, int column);
void UpdateFace(EstimateContext &estimate, int row, int column);
void UpdateAlignmentTools(EstimateContext &estimate, int row, int column);

} // namespace kz
