#pragma once
// The finishing steps of the report's source sheet after its rows changed:
// the totals of the tree levels in the cost and selling totals (and the
// summed user columns), the sum formulas of the report's totals when all
// lines stand in one block, the VAT recomputed from the rate in its caption;
// the height of blank rows after the bill's line spacing; the spacing added
// to detail rows.

#include <QString>

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

struct ReportSettings;
struct DetailSettings;

// Recomputes the level totals of column `column` of sheet 1: a row whose
// level (column 254) is shallower than the row before it receives the sum of
// the deeper level, times its quantity below level 1. `closingGetsZero`
// writes 0 instead of the sum (the accumulators still run). `previousLevel`
// carries from one column to the next when the caller wants.
void LevelTotals(sheet::Workbook &book, int column, bool closingGetsZero, int &previousLevel);

// CalcColSpecTimer_Timer: the column totals, run once the detail blocks are
// written. `titleRowCount` is the height of the report's title block.
void CalcColumnTotals(sheet::Workbook &book, const sheet::Workbook &profile, const ReportSettings &settings,
                      const DetailSettings &detail, bool userColumnsPresent);

// Gives the blank rows from `firstRow` to `lastRow` the height of the bill's
// line spacing (down to hidden); -1 as first row starts at row 1. The
// caller's rows are brought within 4 and 65535.
void HideBlankRows(sheet::Workbook &book, const ReportSettings &settings, DetailSettings &detail,
                   const QString &freeAreaMarker, int &firstRow, int &lastRow);

// Adds the detail lines' spacing to the visible rows from `firstRow` to
// `lastRow` higher than 20.
void EhanceRowHeight(sheet::Workbook &book, const ReportSettings &settings, DetailSettings &detail, int &firstRow,
                     int &lastRow);

} // namespace kz::report
