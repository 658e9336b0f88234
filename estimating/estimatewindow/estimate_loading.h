#pragma once
// Loading an estimate into its window: the working copy is opened in the
// window's workspace, its task table checked and repaired, the tree built,
// the quotation workbook stored in the estimate restored (or the window
// rebuilt from the task table), and the VAT rows laid out. A tree or a
// template that cannot be read fails the opening of this estimate with its
// message; other estimates stay open.

#include <QString>

namespace kz {

class EstimateContext;

struct EstimateLoadError
{
    QString message;
};

// The window's variables taken from the estimate's options (colours, VAT,
// rounding, display words).
void applyOptionsToWindow(EstimateContext &estimate);

// Loads the estimate of the context's slot (its registry path). Questions go
// through the user prompts; throws EstimateLoadError when the opening fails.
void EmulateFormLoading(EstimateContext &estimate);

// Restores the quotation workbook stored in the estimate; true when the
// window must be rebuilt from the task table instead.
bool LoadStoredQuotationWorkbook(EstimateContext &estimate);

// Whether the estimate has nothing priced yet: no minute line with a
// quantity, a price or a time, and no forced task price. Its prices can then
// be computed at opening without changing anything the user did.
bool NothingPricedYet(EstimateContext &estimate);
// Restores the environment workbook stored in the estimate (its sheet shown
// and the margin rate it holds); a new estimate has none.
void LoadStoredEnvironmentWorkbook(EstimateContext &estimate);
// Stores the environment and quotation workbooks into the estimate; an error
// text, empty on success.
QString storeQuotationWorkbook(EstimateContext &estimate);
// Stores the quotation workbook alone into the estimate; an error text,
// empty on success.
QString storeQuotationWorkbookAlone(EstimateContext &estimate);

} // namespace kz
