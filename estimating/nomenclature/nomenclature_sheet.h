#pragma once
// The nomenclature grid as a sheet: emptied and prepared before the lines are
// written, finished afterwards (extent, locks, frame), given a heading row
// per key group in totals mode, its rows hidden by grouping mode, and kept
// between two visits of view N in two layout files of the TEMP folder
// ("KZNOMT" NN ".TMP" the grid as a workbook, "KZNOMZ" NN ".TMP" its column
// headings, NN the window's slot), so that coming back shows it at once.

#include "nomenclature_state.h"

#include <QRgb>
#include <QString>

namespace kz {

class EstimateContext;
namespace sheet {
class Workbook;
}

// Before the query: protection off, the rows of the last rebuild emptied.
void PrepareNomenclatureSheet(sheet::Workbook &book);
// Once the records are counted: the hairlines between the rows, when shown.
void DrawNomenclatureGridLines(sheet::Workbook &book, const NomenclatureSettings &settings, int recordCount);
// Once the rows are written: headings, totals and spacing make more rows than
// the hairlines drawn first covered (twice the lines); the rows below them,
// to `lastUsedRow`, get the hairline too wherever a cell has no bottom
// border of its own.
void ExtendNomenclatureGridLines(sheet::Workbook &book, const NomenclatureSettings &settings, int recordCount,
                                 int lastUsedRow);
// After the lines: the extent, the locks of formula columns, the frame.
void FinishNomenclatureSheet(EstimateContext &estimate, const NomenclatureSettings &settings, int lastUsedRow);
// Totals mode, grouping 0 or 1: a heading row before each key group, made
// from the group's sub-total text. With `rowsLeftFree` the rows were left
// free by the lines' writer (NomenclatureRowInputs::headingRows) and are
// filled; otherwise they are inserted.
void AddNomenclatureHeadings(sheet::Workbook &book, int descriptionColumn, const QString &subTotalText,
                             QRgb buttonFace, bool rowsLeftFree = false);
// The sub-total marks cleared, the rows hidden by grouping mode, protection on.
void ApplyNomenclatureVisibility(sheet::Workbook &book, int NomGroupTheRows);

// The layout files of the window's slot.
QString nomenclatureWorkbookFile(int slot);
QString nomenclatureHeadingsFile(int slot);
// Writes both files from the grid (each written beside and renamed into
// place); false when one could not be written.
bool SaveNomenclatureLayout(EstimateContext &estimate);
// Reads the grid back from the files; false when the workbook file is
// missing or unreadable (a rebuild is then due).
bool ReloadNomenclatureLayout(EstimateContext &estimate);
// Removes the window's layout files (the window closes).
void RemoveNomenclatureLayout(int slot);

} // namespace kz
