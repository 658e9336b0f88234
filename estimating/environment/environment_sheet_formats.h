#pragma once
// The layout of the environment's fixed sheets that depends on the estimate:
// the columns the selling-price mode and the estimate's switches show or
// hide, their widths, the grey option-total columns (ThirdEnvirWord 0x800)
// and their caption, the selling columns of the tables (0x200), and the
// caption formulas of the currency sheet. Applied each time view E shows
// the workbook, after the rate sheets are written; the cells and their
// roles are the template's (environment_template.h).

namespace kz {

namespace sheet {
class Workbook;
}

struct EnvironmentSwitches
{
    int mode = 0;             // the selling-price mode, 0 to 2
    bool optionTotals = false; // ThirdEnvirWord 0x800, without the bill's coefficients
    bool sellingColumns = false; // ThirdEnvirWord 0x200
};

// Shows, hides and sizes the columns of sheets 3 to 9 for `switches`.
void FormatEnvironmentColumns(sheet::Workbook &book, const EnvironmentSwitches &switches);

// The caption of a sheet's option columns in row 2, first to last: bold,
// centred across, outlined, grey, reading "Options"; the cells of the block
// after it, up to `blockEnd`, are left at the general alignment.
void CaptionOptionColumns(sheet::Workbook &book, int sheet, int first, int last, int blockEnd);
// Without option totals the caption cell loses its lines.
void UncaptionOptionColumns(sheet::Workbook &book, int sheet, int first);

} // namespace kz
