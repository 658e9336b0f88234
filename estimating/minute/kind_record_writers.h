#pragma once
// The writers of the estimate's hourly rates, currencies and supply kinds:
// each updates one record of its table (HoursRates, CurrencyTable,
// SupplyKind; rows 1 to 99), then the window's copies in the registry slot,
// so that records and copies stay equal. A refused or failed write returns
// false after its message and leaves the copies unchanged.
//
// A rate per hour in the basis currency is always the rate per unit divided
// by the hours in one unit, times the currency's rate to the basis; a
// currency's inverse rate is 0 for a rate of 0; currency codes compare
// without regard to case and are stored in upper case, three characters wide.

#include <QString>

namespace kz {

class EstimateContext;

// Hours rate `rateNumber`: its description (everything up to a closing "]"
// dropped, at most three times), currency code (blank: the estimate's basis
// currency; other than 3 characters: refused), rate per unit, hours in one
// unit and unit name. `rateInBasis` receives the rate per hour in the basis
// currency.
bool UpdateHoursRateRecord(EstimateContext &estimate, int rateNumber, const QString &description,
                           const QString &currencyCode, double rateValue, double unitPerHour,
                           const QString &unitName, double &rateInBasis);
// Currency `currencyNumber`: its code (`description`, trimmed in place) and
// its rate to the basis currency.
bool UpdateCurrencyRecord(EstimateContext &estimate, int currencyNumber, QString &description, double rateToBasis);
// Supply kind `kindNumber`: its name.
bool UpdateSupplyKindRecord(EstimateContext &estimate, int kindNumber, const QString &description);

// A description without its leading list remarks ("[03] Electricien" reads
// "Electricien"): everything up to a closing "]" dropped, at most three times.
QString DescriptionWithoutRemarks(QString description);

// The hours-rate (`hours`) or supply-kind names of the slot as they are,
// kept for the lists that compare old and new names.
void SnapshotKindNames(EstimateContext &estimate, bool hours);

} // namespace kz
