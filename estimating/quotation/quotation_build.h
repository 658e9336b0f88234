#pragma once
// Building the quotation workbook of an estimate window from its task table:
// the template is loaded, the tree sheet gets one row per task in screen
// order and the bill one block per task (first row, the description rows of
// its row memo, a spacing row), a subtotal row after the last sub-task of
// every task below the first level, the grand total row, the reserved VAT and
// free rows and the section of option tasks. Also the routines that finish a
// build and serve other commands afterwards.

#include <QString>
#include <memory>

namespace kz {

class EstimateContext;

// The quotation template could not be read from the program folder; the
// message to show (the opening or rebuild of this estimate fails with it).
struct QuotationTemplateError
{
    QString message;
};

// Rebuilds both sheets; the caller fits the bill's rows to their text and
// computes the formulas left pending (the window's rebuild does, once the
// styles are applied). Throws QuotationTemplateError when the template cannot
// be loaded. `recordsMarkedStaleAfter`: the caller marks every task record's
// totals to recalculate once the build is over, in the same transaction; the
// records the build corrects take the mark in the same write.
void X_ScanDataFillSpreadSheet(EstimateContext &estimate, bool recordsMarkedStaleAfter = false);

// The sum formulas of the parent rows of the tree sheet and the
// selling-price display formulas, from LastLine up to FirstLine; the latter
// left out when the rows were just written with them (`sellingWritten`).
void WriteTreeSumFormulas(EstimateContext &estimate, int FirstLine, int LastLine, bool sellingWritten = false);

// Writes the description rows of the task on which the WordProc recordset
// stands from bill row `billRow` on, and advances it past them.
void WriteBillRowsFromMemo(EstimateContext &estimate, int &billRow);

// Writes the rows of a branch of tasks into rows made for it in both sheets
// (its tree rows after `treeRowBefore`, its bill block from `billRow` on),
// as the build writes them: one task at a time, the one on which the
// window's WordProc recordset stands, then the subtotals the branch owes.
class BranchRowsWriter
{
public:
    BranchRowsWriter(EstimateContext &estimate, int treeRowBefore, int billRow, int rootLevel);
    ~BranchRowsWriter();
    BranchRowsWriter(const BranchRowsWriter &) = delete;
    BranchRowsWriter &operator=(const BranchRowsWriter &) = delete;
    void writeTask(bool parent, int level);
    void finish();
    // The next bill row to be written.
    int billRow() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Palette entries 56, 55 and 54 of the quotation workbook take the window's
// header, forced-cell and unforced-cell colours.
void setQuotationPalette(EstimateContext &estimate);

// Number formats and alignment of the quantity and price columns of both sheets.
void FormatTheColsRounded(EstimateContext &estimate);
// The same formats on rows `firstRow` to `lastRow` of one sheet (rows added
// without a rebuild take the formats of the rows around them).
void formatQuantityAndPriceColumns(EstimateContext &estimate, int sheetNumber, int firstRow, int lastRow);
bool GetAutoAdjustQuantities(const EstimateContext &estimate);

// The bill's rows fitted to the text of their column 2 (rows whose heights
// the user does not set by hand).
void fitBillRowsToText(EstimateContext &estimate, int firstRow, int lastRow);
// The height of the bill's spacing rows between Row1 and Row2 (line spacing).
void HideBlankRows(EstimateContext &estimate, int Row1, int Row2);

} // namespace kz
