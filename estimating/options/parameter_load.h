#pragma once
// The parameter load: chosen groups of parameters of another estimate (the
// source, a ".DEV" or a ".DVZ") copied into the estimate of a window.
//
// The source is never written: it is copied into a private file of the cache
// folder (a ".DVZ" is unzipped there), the copy is upgraded when it comes from
// an older release, and read. The options come by label through the table of
// the estimate's options; the hourly rates, currencies and supply kinds are
// written through the window's own database in one transaction, which a
// failure gives back whole; the stored quotation and environment workbooks
// are read into scratch workbooks and taken only when they read.

#include "common/estimatefile/source_copy.h"
#include "estimating/estimate/estimate_context.h"

#include <QString>
#include <array>

namespace kz {

// The boxes of the dialog, numbered as it numbers them.
namespace LoadGroup {
inline constexpr int Variables = 0, HoursRates = 1, Currencies = 2, SupplyKinds = 3, ColumnLayouts = 4,
                     EnvironmentSwitches = 5, Presentation = 6, PriceRounding = 7, Nomenclature = 8, VatRate = 9,
                     SpecialColumns = 10, QuantityRounding = 11, EnvironmentWorkbook = 12, DiscountContext = 13,
                     DefaultKinds = 14, Count = 15;
}
using LoadGroups = std::array<bool, LoadGroup::Count>;

// Why a chosen file is not taken: 0 when it may be, else the message that
// says so (the active window's own estimate, or one open in another window).
int refusalOfSource(const QString &chosen, int activeSlot);

struct LoadOutcome
{
    bool loaded = false;        // the copies ran (the dialog closes)
    bool rebuildNeeded = false; // the window must be rebuilt
    bool vatRowsChanged = false;
};

// Copies `groups` of the prepared source `source` into `estimate`, then
// recalculates it and asks the window for the rebuild the copies call for.
LoadOutcome LoadDataEffective(EstimateContext &estimate, const SourceCopy &source, const LoadGroups &groups);

} // namespace kz
