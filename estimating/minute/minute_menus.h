#pragma once
// The minute's calculation menu (view M) and the searches that move the
// cursor: the sum of the minute (the open task recalculated), the cost
// prices (every task, then the roll-up), the selling prices (the global
// calculation), the statistics of the lines (minute_statistics.h), the
// search for anomalies, which asks for the checks and moves to the next line
// failing one of them, the carrying of the cursor's line to its like lines
// over the estimate, and the automatic modifications preset on the open
// task. F3
// and F9 in the minute grid search again with the same text or checks.
//
// Like the Edit menu, every item runs with the windows disabled and reaches
// the grid on screen through MinuteEditGrid.

#include "platform/sheet/page_setup.h"

#include <optional>

namespace kz {

class EstimateContext;
class MinuteEditGrid;
namespace sheet {
class Workbook;
}

namespace MinuteCalcItem {
enum : int {
    Sum = 3, CostPrices = 4, SellingPrices = 5, Calculator = 7, Statistics = 9, AutomaticModifications = 11,
    Anomalies = 12, CarryOverEstimate = 13,
};
}

// A tool of the command bar in view M and the calculation item it runs.
struct MinuteCalcTool
{
    const char *tool;
    int item;
    int undoMessage = 0; // the undo point's caption; 0: the pending changes are only committed
};
inline constexpr MinuteCalcTool kMinuteCalcTools[] = {
    {"ID_Somme", MinuteCalcItem::Sum, 0},
    {"ID_SommePR", MinuteCalcItem::CostPrices, 0},
    {"ID_SommePRPV", MinuteCalcItem::SellingPrices, 0},
    {"ID_SommePV", MinuteCalcItem::SellingPrices, 0},
    {"ID_Calculatrice", MinuteCalcItem::Calculator, 0},
    {"ID_Modificationsautomatiques", MinuteCalcItem::AutomaticModifications, 4737},
    {"ID_Statistiques", MinuteCalcItem::Statistics, 0},
    {"ID_Rechercherdesanomalies", MinuteCalcItem::Anomalies, 0},
    {"ID_Reportersurtoutledevis", MinuteCalcItem::CarryOverEstimate, 5830},
};

void MMnuCalcItem_Click(EstimateContext &estimate, MinuteEditGrid &grid, int item);

// The minute's file menu: its saving items are the estimate's own file
// commands; printing is the minute's (minute_print.h).
namespace MinuteFileItem {
enum : int { Print = 8 };
}
void MMnuFileItem_Click(EstimateContext &estimate, MinuteEditGrid &grid, int item);

/* Selection */
// SelectAllMinute: the block of line rows that holds grid row `row`, as
// whole rows; nothing when the row shows no line.
std::optional<sheet::Area> SelectAllMinute(const sheet::Workbook &book, int row);

/* Searches from the cursor's line */
// FindNextInMinute with the window's text and options: the cursor goes to
// the line found, or the end of the search is told.
void findTextFromCursor(EstimateContext &estimate, MinuteEditGrid &grid);
// FindNextCheckedLine with the chosen checks: the cursor goes to the line
// found and the failed check is told, or the end of the search is told.
void findCheckedLineFromCursor(EstimateContext &estimate, MinuteEditGrid &grid);

} // namespace kz
