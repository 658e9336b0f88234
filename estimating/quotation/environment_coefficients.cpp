#include "environment_coefficients.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/sheet/workbook.h"

#include <array>

namespace kz {

namespace {

constexpr int kEnvironmentWorkbook = 1;
constexpr int kBuildUpSheet = 2, kHoursSheet = 3, kSupplySheet = 4;
constexpr int kSellingTotalRow = 7, kGlobalCoefficientRow = 10, kSummaryColumn = 3;
constexpr int kFirstKindRow = 4; // kind 0
constexpr float kStaleMark = -888.888f;

struct EnvironmentActivation
{
    std::array<float, 100> supply{}, time{};
    double total = 0;
};

double cellNumber(const sheet::Workbook &book, int sheetNumber, int row, int column)
{
    if (sheetNumber > book.sheetCount())
        return 0;
    return book.number(sheetNumber, row, column);
}

double sellingTotal(EstimateContext &estimate)
{
    return cellNumber(estimate.workbook(kEnvironmentWorkbook), kBuildUpSheet, kSellingTotalRow, kSummaryColumn);
}

} // namespace

void SetActivatedTimePV(EstimateContext &estimate)
{
    EnvironmentActivation &snapshot = estimate.subsystemState<EnvironmentActivation>();
    if (estimate.window().GlobalPVIsWrong != 0) {
        snapshot.supply.fill(kStaleMark);
        snapshot.time.fill(kStaleMark);
        snapshot.total = double(kStaleMark);
        return;
    }
    const EstimateRates &rates = estimateRates(estimate);
    for (size_t kind = 0; kind < snapshot.supply.size(); ++kind) {
        snapshot.supply[kind] = float(rates.SupplyKindCoeff[kind]);
        snapshot.time[kind] = float(rates.TimeKindCoeff[kind]);
    }
    snapshot.total = sellingTotal(estimate);
}

void WriteCoeffsOnLeavingEnvironment(EstimateContext &estimate)
{
    const sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    EstimateRates &rates = estimateRates(estimate);
    const int mode = estimate.window().PVMode;
    if (mode == 0) {
        double coefficient = cellNumber(environment, kBuildUpSheet, kGlobalCoefficientRow, kSummaryColumn);
        if (coefficient == 0)
            coefficient = 1;
        rates.SupplyKindCoeff.fill(coefficient);
        rates.TimeKindCoeff.fill(coefficient);
        return;
    }
    const int hoursColumn = mode == 1 ? 10 : 9, supplyColumn = mode == 1 ? 8 : 7;
    for (int kind = 0; kind < 100; ++kind) {
        rates.TimeKindCoeff[size_t(kind)] = cellNumber(environment, kHoursSheet, kFirstKindRow + kind, hoursColumn);
        rates.SupplyKindCoeff[size_t(kind)] = cellNumber(environment, kSupplySheet, kFirstKindRow + kind, supplyColumn);
    }
}

void CheckSellingValuesAfterEnvironment(EstimateContext &estimate)
{
    if (estimate.window().GlobalPVIsWrong != 0)
        return;
    const EnvironmentActivation &snapshot = estimate.subsystemState<EnvironmentActivation>();
    const EstimateRates &rates = estimateRates(estimate);
    bool changed = sellingTotal(estimate) != snapshot.total;
    for (size_t kind = 0; !changed && kind < snapshot.supply.size(); ++kind)
        changed = float(rates.SupplyKindCoeff[kind]) != snapshot.supply[kind]
                  || float(rates.TimeKindCoeff[kind]) != snapshot.time[kind];
    if (changed)
        SetGlobalPVIsWrong(estimate, true);
}

} // namespace kz
