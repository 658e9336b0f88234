#pragma once
// The tool sets of the views: what the main command bar shows, enables and
// checks for the view of the active estimate window. The bar carries every
// menu and tool of every view at once (three File menus, the minute tools, the
// nomenclature combos...); after anything that changes what the tools can do
// (a switch of view or of active window, the last window closing, a command
// that changes the estimate's state) ApplyViewToolSet brings it in line.
//
// A tool set is not a complete list: each view names only the tools it sets,
// and every property it leaves alone keeps what the previous view, a command
// or the user left. The sets are tables (view_tool_sets_tables_*.cpp), one per
// view letter, applied by one routine; the few rules a table cannot say (the
// discount context label, the price-mode tools, the freeze and row-height
// tools, the nomenclature's key combos) are small functions beside it.
//
// The user's restriction list always wins: a tool that carries the restriction
// mark (kRestrictedToolTag) is never shown by a tool set.

#include "estimating/estimate/view.h"
#include "platform/bar/command_bar.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace kz {

// Everything a tool set reads of the active estimate window, the settings and
// the grids, gathered once before the set runs. The defaults are those of no
// estimate window: every flag off, environment sheet 1, unlocked.
struct ToolSetInputs
{
    bool MyFileIsReadOnly = false;
    bool ThisEstimateIsASituation = false; // a work-progress statement
    int PVMode = 0;                        // price mode 0..2
    bool CoeffsAreAutoSet = false;         // selling coefficients set automatically
    qint32 EnvirWord = 0;                  // bit 0x800: bill coefficients allowed
    bool DisplayFullBord = false;
    bool ThereAreRowInColsShown = false;
    bool ModeChangeIsLocked = false;
    bool SetRowManual = false;             // bill row heights set by hand
    QString StringDiscountContext;         // blank: no discount context
    double ContextDate = 0;                // date serial; 0 = today

    // The minute's display state.
    bool HideNonQtyRows = false;
    bool ShowMinGrid = false;
    bool TheRowsAreShownGrouped = false;
    bool OnlyOneMinute = false; // the open task's minute shown alone

    // The nomenclature's display state; the key rule and the grouping rule
    // write the three numbers back corrected.
    bool NomShowGrid = false;
    bool NomHideNVRows = false;
    bool NomRowMode = false;
    int NomGroupTheRows = 0; // 0, 1 or 2
    int TheKeyOne = 0;       // index into KeyOneNames, 0..66
    int TheKeyTwo = 0;       // index into KeyTwoNames, 0..67
    QStringList KeyOneNames, KeyTwoNames;

    // Settings of the shared settings file.
    bool RecordToManagementOn = false;
    int RecordToManagementMode = 0; // 0 recording on request; above 2 reads as 0

    // The grids.
    bool quotationShowsGridLines = false;
    int quotationFrozenRows = 0;
    int minuteFrozenColumns = 0;
    int environmentSheet = 1; // the sheet shown in the environment workbook, from 1
    bool EnvironIsLocked = false;
    QString SharedLockEnvironString; // one character per sheet; non-blank: locked
};

// What the command bar cannot read itself: the owners of the inputs and the
// window on screen. Installed where the window is composed
// (estimatewindow/window_hooks.cpp); a missing hook is a wiring fault (an
// assertion in debug builds; the neutral defaults in a release build).
struct ToolSetHooks
{
    // Completes the inputs read from the active estimate with what their
    // owners hold: the quotation grid (grid lines, frozen rows), the minute
    // grid (frozen columns, its display switches), the quotation's settings
    // (manual row heights) and the shared settings (management recording).
    std::function<void(ToolSetInputs &)> completeInputs;
    // Gives the active estimate window the image of the main window's icon
    // list named by `key` ("ARB", "TREE", "ENV", "BOR", "MIN", "NOM").
    std::function<void(const QString &key)> setWindowIcon;
};
ToolSetHooks &toolSetHooks();

// The inputs of the active estimate window (the defaults with none open),
// completed by the hook.
ToolSetInputs readToolSetInputs();

// The tool set of the active window's view (WhereAmI), with the bar's redraw
// held and CommandBarReady at 0 meanwhile. Redraw comes back on afterwards
// unless `keepRedrawOff` or a long operation (OperationInProgress) holds it.
void ApplyViewToolSet(bar::CommandBar &bar, bool keepRedrawOff);

// The same for a given view letter and inputs; a letter other than X, A, T,
// B, M, N and E runs no set. The nomenclature's corrected numbers are written
// back into `inputs`.
void SelectToolSetByView(bar::CommandBar &bar, View view, ToolSetInputs &inputs,
                         bool keepRedrawOff);

// Enables the forty format and sheet tools (disables them when `lockCheck` is
// on and the shown environment sheet is locked), the cell-protection tool on
// environment sheets 1, 2 and 20 to 37, and the nine option tools. Shows or
// hides nothing; restores the redraw setting it found.
void SetFormatToolsEnabled(bar::CommandBar &bar, bool lockCheck, const ToolSetInputs &inputs);
// The same on the active estimate window (the grids' selection handler).
void SetFormatToolsEnabled(bar::CommandBar &bar, bool lockCheck);

// Whether the environment sheet shown is locked: the estimate's environment
// lock is on and the sheet's character of the lock string is not a blank.
bool IsThatSheetLocked(const ToolSetInputs &inputs);

// The menu-bar label of the discount context: hidden without a context, else
// the context in proper case and the context's date (today for 0).
void UpdateContextLabel(bar::CommandBar &bar, const ToolSetInputs &inputs);
// The three sum tools and the price-mode combo ID_Mode as the price mode and
// the automatic coefficients give them.
void UpdatePriceModeTools(bar::CommandBar &bar, const ToolSetInputs &inputs);

} // namespace kz
