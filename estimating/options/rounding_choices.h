#pragma once
// The rounding tabs of the options: how the buttons of the two rounding
// methods (in the bill, in the minutes) map to stored values and decimals,
// which displayed decimals each combination offers, the samples that show the
// effect, and when a coarser quantity rounding asks before it is taken. Pure
// data and rules, shared by the dialog and its tests.

#include <QString>
#include <QStringList>

namespace kz {

// The bill's quantity buttons QteBord(0) to QteBord(6).
inline constexpr int kBillQuantityButtons = 7;
int billQuantityDecimals(int button);               // 2, 1, 0, 3, 4, 5, 6
int billQuantityStored(int button);                 // RoundedQtyInBordereau: 0, 1, 2, 4, 5, 6, 7
int billQuantityButtonOf(int RoundedQtyInBordereau); // -1: none (3, "not rounded", among them)

// The minute's quantity buttons QteMin(0) to QteMin(6); the stored value is the index.
inline constexpr int kMinuteQuantityButtons = 7;
int minuteQuantityDecimals(int button); // 3, 2, 1, 0, 4, 5, 6

// Price decimals of the bill's Rounded(1) to Rounded(9) (3 - n) and of the
// minute's RoundedMinute(0) to RoundedMinute(4) (2, 1, 0, -1, -2).
int billPriceDecimals(int ArrondiWord);
int minutePriceDecimals(int SharedRoundedMinute);

// The displayed decimals the lists offer ("0" to "6" for quantities, "0" to
// "2" for prices). `enabled` is false where prices offer "2" alone.
QStringList offeredQuantityDecimals(int quantityDecimals);
QStringList offeredPriceDecimals(bool minuteMethod, int quantityButton, int priceButton, bool *enabled = nullptr);

// The bill's buttons that mirror minute quantity button `button` (minute method).
int billButtonMirroringMinute(int minuteButton);

// Whether a click on a quantity button asks before a coarser rounding, given
// the value the window holds now.
bool billQuantityClickAsks(int button, int RoundedQtyInBordereau);
bool minuteQuantityClickAsks(int button, int RoundedQtyInMinute);

// The samples: the price 1234567.89 rounded to `priceDecimals` and shown with
// `shownPrice` ("0" to "2"); the quantity of `quantityDecimals` shown with
// `shownQuantity` ("0" to "6"), or plain when quantities are not rounded.
QString priceSample(int priceDecimals, const QString &shownPrice);
QString quantitySample(int quantityDecimals, const QString &shownQuantity, bool notRounded);

// NbDecQty and NbDecPrice store the decimals shown + 1; a text that is no
// decimal the list offers ("6" and beyond) stores 7.
int storedShownDecimals(const QString &shown);

} // namespace kz
