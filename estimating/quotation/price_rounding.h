#pragma once
// Rounding of the quotation: the decimal counts that the estimate's options
// give for selling prices and quantities, the shaping of a task's quantity
// before it is priced, and (in price_rounding.cpp, for the roll-up) the two
// finishing steps that decide the selling prices the user sees: the
// compensation of forced prices over the unforced tasks and the rounding of
// the leaves' selling prices summed again up the tree.
//
// Prices round through RoundValue (halves away from zero); quantities round
// halves to even and are compared at four decimals, so that a quantity typed
// with more decimals than the sheet shows is brought to what it shows.

#include <optional>

namespace kz {

// Decimals of selling prices from ArrondiWord: 1 gives 2, 2 gives 1 ... 9
// gives -6 (millions); below 1 counts as 1, 10 and above give 0.
int sellingPriceDecimals(int ArrondiWord);
// ArrondiWord as the roll-up stores it back: values below 1 become 1.
int normalizedArrondiWord(int ArrondiWord);
// True when the rounding pass runs without a forced price: ArrondiWord 1 to 9.
bool sellingPricesAreRounded(int ArrondiWord);

// Decimals of quantities in the quotation sheet from RoundedQtyInBordereau.
int GetNbDecRoundedQtyInBordereau(int RoundedQtyInBordereau);

// `value` rounded to `decimals` places, halves to even.
double roundHalfEvenTo(double value, int decimals);
// The quantity a task must hold, when it differs from the stored one: Null
// becomes 1; a quantity whose value rounded to `decimals` (halves to even)
// differs from it at four decimals becomes that rounded value at four
// decimals. Nothing when the quantity stays.
std::optional<double> shapedQuantity(std::optional<double> quantity, int decimals);

} // namespace kz
