#pragma once
// The optional columns of the tree sheet to the right of its nine: the
// share column (41, the owner of a shared task) and the five simulation
// columns (42 to 46, the alternate quantities 1 to 5). The estimate's
// options "ShareColsAreShown" and "SimColsAreShown" (-1 shown) say which
// the user sees; the layout gives them the look of the quantity column,
// their headings and the column limit the user can reach.

namespace kz {

class EstimateContext;

// Lays out the optional columns on the tree sheet as the two options say;
// without either, the user reaches columns 1 to 9 only and a cursor beyond
// them comes back to column 9.
void LayoutExtraSheetColumns(EstimateContext &estimate);

// Both sheets of the quotation end at their last used row (the bill never
// above its own last row, cell K1): a workbook read back or rebuilt leaves
// the user no empty rows to scroll into below them. The tree sheet's working
// columns from 10 on stay hidden, but for the optional columns, which keep
// what their layout gave them. The current sheet is kept.
void TrimQuotationSheets(EstimateContext &estimate);

} // namespace kz
