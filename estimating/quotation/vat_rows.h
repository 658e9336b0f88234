#pragma once
// The VAT rows and free rows under the bill's grand total. Which rows exist is
// the estimate's ten-character option text `TVAEuroString`: position 1 not
// "0" shows the two VAT rows (the VAT amount and the total including VAT),
// position 3 not "0" shows the number of free rows of positions 9 and 10
// ("01" to "99"). The build reserves `FreeBottomLines` rows for them, so a
// change of that count asks for a rebuild.

namespace kz {

class EstimateContext;

// Recomputes FreeBottomLines; `ShouldReindex` is set when it changed.
void CheckTVAAndEuro(EstimateContext &estimate, bool &ShouldReindex);
// Writes the grand total caption, the VAT rows and unlocks the free rows;
// with `JustForData` only MaxiTotalLine is set and no cell is touched.
void ImplanteTVAAndEuro(EstimateContext &estimate, bool JustForData);

} // namespace kz
