#pragma once
// The commands of the nomenclature view: the command bar's nomenclature
// tools (keys, grouping, branch, line mode, lines without value, refresh),
// the paste of a copied value into one cell or down a column, the copy of a
// line into the line buffer or a glossary entry, the record behind a row and
// the hand-over to the order export. Every value written into a line goes
// through the minute's own commit (checks, line totals, the minute's
// transaction); the tasks touched are then recalculated and the prices rolled
// up, so that the minute and the quotation follow.

#include <QString>

namespace kz {

class EstimateContext;
namespace sheet {
class SheetView;
}

// Registers the nomenclature's tools with the command dispatcher.
void registerNomenclatureCommands();

// After a value was committed into a line of the nomenclature: its task is
// recalculated with its totals, the prices rolled up, the view due for a
// rebuild.
void AfterNomenclatureCommit(EstimateContext &estimate, const QString &task);

// Whether a copied value may be pasted down several rows of the column of
// `field`: the article's texts only, never the line's zipped documents.
bool nomenclaturePasteDownAllowed(int field);

// Pastes `CopiedCellText` into the selection of `view`.
void PasteInNOM(EstimateContext &estimate, sheet::SheetView &view, const QString &copiedText);

// Copies the line of the active row into the glossary buffer database
// under the 16-character task code `bufferTask` (the line buffer's key or a
// glossary entry's), in one transaction; false (told) when the copy failed
// or the row is no line.
bool CopyRowFromNoms(EstimateContext &estimate, sheet::SheetView &view, const QString &bufferTask);

// The `Minute` record behind the row `offset` rows below the active row:
// its description and reference (and its FreeField when asked); false
// (told) when there is none.
bool SetTheNomRecordset(EstimateContext &estimate, sheet::SheetView &view, QString &description, QString &reference,
                        int offset, QString *freeField = nullptr);

// The order export of the grouped nomenclature (the ungrouped one is first
// regrouped when the user agrees).
void ExportToNomOrder(EstimateContext &estimate);

} // namespace kz
