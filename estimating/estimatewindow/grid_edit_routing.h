#pragma once
// The end of an edit in the estimate window's grids: the typed text goes to
// the commit of the grid it was typed into, and the command-bar tools that
// the start of the edit disabled come back. The quotation workbook (grid 0,
// tree sheet and bill) commits through CommitQuotationCell; the environment
// workbook (grid 1) and the minute grid (grid 2) have commits of their own,
// which their subsystems route.
//
// The routing changes no tool itself: it says which tools come back, and the
// window applies that to the main command bar (applyEditTools).

#include "estimating/estimate/view.h"

#include <QString>
#include <QStringList>

namespace kz {

class EstimateContext;

// True while a cell of any estimate window is being edited.
inline qint16 CellEditInProgress = 0;

// The grids of an estimate window.
enum class EstimateGrid { Quotation = 0, Environment = 1, Minute = 2 };

// Tools of the main command bar to enable after an edit, the one tool of the
// current view to disable after them, and whether the view tabs come back.
struct EndEditTools
{
    QStringList enabled;
    QString disabled;
    bool viewTabsEnabled = false;
};

// The tool of the view shown (view letter), which stays disabled.
QString toolOfView(View view);

// The tools an edit of `grid` holds disabled while it lasts; the view tabs go
// with them.
QStringList toolsHeldByEdit(EstimateGrid grid);
// Disables the tools of an edit of `grid` that started, remembering the state
// of "ID_Effacer" for the end of the edit.
void disableToolsForEdit(EstimateContext &estimate, EstimateGrid grid);
// The tools an abandoned edit of `grid` brings back (F1Book1_CancelEdit).
EndEditTools cancelledEditTools(EstimateContext &estimate, EstimateGrid grid);
// The tools the end of an edit of the minute grid brings back (its commit
// itself is the minute's).
EndEditTools minuteEndEditTools(EstimateContext &estimate);
// The tools an entry taken by the environment workbook brings back.
EndEditTools environmentEndEditTools(EstimateContext &estimate);
// A move of the quotation grid's cursor out of an edit: the clipboard tools,
// the clear tool on the tree sheet and the new-task tools come back.
void showToolsOfCell(EstimateContext &estimate);
// Applies an end or a cancellation to the main command bar in one batch.
void applyEditTools(const EndEditTools &tools);

// The end-of-edit notification of the quotation workbook (F1Book1_EndEdit
// with index 0): commits `text` on the row where the edit started (or the
// current row), forgets the edit, marks the estimate modified and says which
// tools come back. `cancel` -1 when the commit refused the entry.
EndEditTools F1Book1_EndEdit(EstimateContext &estimate, QString &text, qint16 &cancel);

} // namespace kz
