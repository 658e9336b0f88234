#pragma once
// The formatting, naming, protection, find and go-to commands of the sheets
// of an estimate window: the quotation workbook (the tree sheet in view A,
// the bill in view B) and the environment workbook (view E). They run the
// grid's own dialogs between the lifting and the restoring of the sheet's
// protection. On the bill they keep to what the user may format: the free
// area under the totals, the special columns and the descriptions of the
// task rows, whose fonts and alignments are recorded into the tasks so that
// a rebuild of the bill gives them back. On the environment they keep off
// the ranges the program lays out.

#include "platform/sheet/cell_format.h"
#include "platform/sheet/page_setup.h"

#include <QString>

namespace kz {

class EstimateContext;
class Poste;

// Rules of the bill's formatting commands (the active column, the selection
// and the free area): A the free area or the special columns; B the same,
// also straddling the free area's border; C the same as A, also the
// description column alone.
enum class BillFormatRule { A, B, C };
// Whether the rule lets the command run on `selection` with the active
// column `activeColumn`; message 1418 when not.
bool billFormatAllowed(EstimateContext &estimate, BillFormatRule rule, const sheet::Area &selection,
                       int activeColumn, bool tell = true);

// What AssignFonts changes of each description cell.
enum class FontPart { Bold, Italic, Underline, Name, Size, Whole };

// Writes `font` (the part `part` of it) into every unlocked description cell
// of bill rows `firstRow` to `lastRow`, re-fits the rows unless the bill
// keeps manual heights and records each task row met into its task.
void AssignFonts(EstimateContext &estimate, int firstRow, int lastRow, const sheet::CellFormat &font, FontPart part);
// AssignFonts on the rows of the bill's selection `selection` (a selection of
// whole columns: rows 3 to the last), as the font tools of the bar do on the
// bill's own columns; nothing unless the selection lies in the description
// column alone.
void AssignFontsToSelection(EstimateContext &estimate, const sheet::Area &selection, const sheet::CellFormat &font,
                            FontPart part);
// The same with the alignment of `alignment` (horizontal, vertical,
// orientation; word wrap as given).
void ApplyAlignmentToTaskRows(EstimateContext &estimate, int firstRow, int lastRow,
                              const sheet::CellFormat &alignment);

// Whether the environment selection touches a range the program lays out
// (-1) or is free (0), sheet by sheet.
int IsEnvironSelectionLocked(int sheet, const sheet::Area &selection, int pvMode);

// The shared fonts of the estimate given to the description of every task
// (only the font: texts, alignments and colours stay), after asking.
void UpdateFonts(Poste &window);

// The shared sheet tool `tool` (common/sheettools) run on the environment
// sheet of `window`: refused with message 3162 on a range the program lays
// out; a change marks the environment to be saved with the estimate.
void RunEnvironmentSheetTool(Poste &window, const QString &tool);

void registerSheetFormatCommands();

} // namespace kz
