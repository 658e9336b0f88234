#pragma once
// The tables behind the view tool sets (view_tool_sets.h): for each view
// letter, the tools it sets and the state each ends in. Private to the tool
// sets and their tests.
//
// A row names one or more tools (ids separated by blanks, as the bar defines
// them; the bar finds them without regard to case) and, for each of visible,
// enabled and checked, either Keep (the set leaves it as it was), No, Yes or a
// condition read from the window's state. A caption of 0 leaves the caption.

#include <QtGlobal>
#include <span>

namespace kz::toolsets {

enum class Cell : quint8 {
    Keep,
    No,
    Yes,
    IfSituation,            // ThisEstimateIsASituation
    UnlessSituation,
    UnlessReadOnly,         // MyFileIsReadOnly
    UnlessLocked,           // the environment sheet shown is locked
    IfSheetWithCells,       // the environment workbook shows sheet 1, 2 or 20 to 37
    IfBillCoefficients,     // bit 0x800 of EnvirWord
    IfAutoCoefficientsMode, // PVMode 2 with CoeffsAreAutoSet
    IfRecordOnRequest,      // RecordToManagementOn with RecordToManagementMode 0
    UnlessRowsInColsShown,  // ThereAreRowInColsShown
    UnlessModeLocked,       // ModeChangeIsLocked
    IfFullBord,             // DisplayFullBord
    IfRowManual,            // SetRowManual
    UnlessRowManual,
    IfHideNonQtyRows,
    IfRowsGrouped,          // TheRowsAreShownGrouped
    IfOnlyOneMinute,        // OnlyOneMinute: the open task's minute alone
    UnlessOnlyOneMinute,
    IfNomHideNVRows,
    IfNomRowMode,
    UnlessNomRowMode,
    IfQuotationFrozen,      // the quotation grid has frozen rows
    UnlessQuotationFrozen,
    IfMinuteFrozen,         // the minute grid has frozen columns
    UnlessMinuteFrozen,
    IfHighlighterChecked,   // ID_MarquageauStabilo checked (band "Marqueurs")
    IfWordChecked,          // ID_SpecMsWord checked (band "WordControl")
};

struct ToolRule
{
    const char *ids; // UTF-8, separated by blanks
    Cell visible;
    Cell enabled;
    Cell checked;
    int caption;     // message number set in every place of the tool; 0 none
};

std::span<const ToolRule> toolSetNoEstimate();
std::span<const ToolRule> toolSetTaskManager();
std::span<const ToolRule> toolSetReorganise();
std::span<const ToolRule> toolSetEnvironment();
std::span<const ToolRule> toolSetBill();
std::span<const ToolRule> toolSetMinutes();
std::span<const ToolRule> toolSetNomenclature();

} // namespace kz::toolsets
