#pragma once
// The bill's three text styles: the simple task rows (NT), the sub-total rows
// (ST) and the grand-total block (MT). Each lives in the quotation settings
// and, so that it travels with the stored workbook, in a sample cell on row 1
// of the bill (Q1, R1, S1: the style's font and alignment, its size as text,
// marked by pattern 5 in red on white). The styles are read from the samples
// when the estimate opens and after an edit, and applied to every row of
// their kind after each rebuild of the bill.

#include "quotation_settings.h"

#include "platform/sheet/cell_format.h"

namespace kz {

namespace sheet {
class Workbook;
}

enum class BillStyle { SimpleTasks = 0, SubTotals = 1, GrandTotal = 2 };

inline constexpr int kStyleSampleRow = 1;
inline constexpr int kRowManualCell = 20;   // T1: the bill keeps its row heights (-1) or re-fits them (0)

// The sample cell of a style (Q1, R1, S1).
int styleSampleColumn(BillStyle style);
// Whether the sample cell in `column` of row 1 carries the marker.
bool isStyleSample(const sheet::Workbook &book, int column);

// The font of a style, as a cell format takes it, and back.
void applyStyleFont(sheet::CellFormat &format, const TextStyle &style);
void applyStyleAlignment(sheet::CellFormat &format, const TextStyle &style);
TextStyle styleOfFormat(const sheet::CellFormat &format, const sheet::Workbook &book, const TextStyle &alignmentFrom,
                        bool withAlignment);

// Whether bill row `row` is a sub-total row: its description starts with
// the sub-total word.
bool isSubTotalRow(const sheet::Workbook &book, int row);

// ReadSheetTextStyles: the three styles from their samples (the defaults
// where a sample is missing), and SetRowManual from T1.
void ReadSheetTextStyles(EstimateContext &estimate);
// X_AssignFontsAndAlignment: the samples written from the styles and the
// styles applied to every sub-total row, the grand-total block and every
// simple task row (the descriptions of the task rows keep their own look).
void X_AssignFontsAndAlignment(EstimateContext &estimate);
// The same styles on bill rows `firstRow` to `lastRow` only (rows written in
// place of a rebuild), the samples untouched.
void AssignRowFonts(EstimateContext &estimate, int firstRow, int lastRow);
// X_GetAndAssignFontsAndAlignement: the styles read from the samples, then
// applied.
void X_GetAndAssignFontsAndAlignement(EstimateContext &estimate);

} // namespace kz
