#pragma once
// MinuteEmulateFormLoading: when an estimate window loads its estimate, the
// names of the 99 supply kinds, the codes and rates of the 99 currencies and
// the 99 hours rates with their units are read from the estimate's small
// tables into the window's EstimateRates, from which the minute's cells and
// in-cell lists take their kind texts. Doubled currency codes are cleared,
// the old franc code becomes "FRF", the estimate's currency gets a free slot
// when no row holds it, and a rate description carrying a list prefix
// ("[03] Name") loses it, a rate unit written in the language the estimate
// was saved in ("TheString_7005") takes the current language's word; each
// such repair is written back. A `Minute` table of an older version gets its
// three price fields, after message 1338.

namespace kz {

class EstimateContext;

void MinuteEmulateFormLoading(EstimateContext &estimate);

} // namespace kz
