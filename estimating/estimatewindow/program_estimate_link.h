#pragma once
// The estimate link of the main program: what the price-database windows ask
// of the open estimate, answered from the active estimate window. Installed
// with the window hooks where the program is composed.

#include "common/pricedb/windows/estimate_link.h"

namespace kz {

class EstimateContext;

// The options of `estimate` that steer a transfer from a price database.
EstimateTransferOptions transferOptionsOf(const EstimateContext &estimate);

class ProgramEstimateLink final : public EstimateLink
{
public:
    EstimateView view() const override;
    bool minuteShown() const override;
    DiscountContext discountContext() const override;
    TransferPricing transferPricing() const override;
    std::optional<EstimateTransferOptions> transferOptions() const override;
    void activateEstimateWindow() override;
    void setProgramWindowsEnabled(bool enabled, bool operation) override;
    int addViewListener(std::function<void()> listener) override;
    void removeViewListener(int number) override;
};

// The one link of the program.
ProgramEstimateLink &programEstimateLink();

} // namespace kz
