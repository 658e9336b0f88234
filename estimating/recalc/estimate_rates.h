#pragma once
// The kinds, currencies and hourly rates of an open estimate as the
// recalculation uses them: read from the estimate's tables when the minute
// view loads them, changed by the rate writers, the kind coefficients read
// with the estimate's options. Kept as the estimate's own state
// (estimateRates()); every array is indexed by the kind, currency or rate
// number (0 to 99).

#include "estimating/estimate/estimate_context.h"

#include <QString>
#include <array>

namespace kz {

// The hours in one unit of an hourly rate as its record stores them
// (`UnitPerHour`): a rate that never had them set (0) counts in hours. Every
// reader of the records goes through it, so the minute and the calculations
// count the same hours.
inline double hoursInOneUnit(double stored)
{
    return stored != 0 ? stored : 1;
}

struct EstimateRates
{
    std::array<double, 100> SupplyKindCoeff{};
    std::array<double, 100> TimeKindCoeff{};
    // The environment's general margin rate in percent (selling-price mode 0),
    // read from the environment workbook with its global coefficient.
    double CoeffMajor = 0;
    std::array<double, 100> CurrencyRate{};
    std::array<QString, 100> CurrencyCode;      // fixed texts of 3 characters
    std::array<QString, 100> SupplyKindName;
    std::array<double, 100> HoursRateInBasis{};
    std::array<double, 100> HoursRateUnitPerHour{};
    std::array<double, 100> HoursRateValue{};
    std::array<qint16, 100> HoursRateCurrency{};
    std::array<QString, 100> HoursRateName;
    std::array<QString, 100> HoursRateUnitName;

    // No coefficient set for a kind is the neutral coefficient 1 (selling at cost).
    EstimateRates()
    {
        CurrencyCode.fill(QStringLiteral("   "));
        SupplyKindCoeff.fill(1);
        TimeKindCoeff.fill(1);
    }
};

inline EstimateRates &estimateRates(EstimateContext &estimate)
{
    return estimate.subsystemState<EstimateRates>();
}

} // namespace kz
