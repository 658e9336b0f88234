/*
 * Holds one unowned pointer to the link and forwards each free function to it. A null pointer
 * means no estimates: queries then return neutral values, pricing is worked out from an empty
 * context, and commands do nothing.
 */
#include "estimate_link.h"

namespace kz {

namespace {
EstimateLink *g_link = nullptr;
}

void installEstimateLink(EstimateLink *link)
{
    g_link = link;
}

EstimateLink *estimateLink()
{
    return g_link;
}

EstimateView activeEstimateView()
{
    return g_link ? g_link->view() : EstimateView::None;
}

bool activeEstimateShowsMinute()
{
    return g_link && g_link->minuteShown();
}

DiscountContext activeDiscountContext()
{
    return g_link ? g_link->discountContext() : DiscountContext{};
}

TransferPricing activeTransferPricing()
{
    return g_link ? g_link->transferPricing() : installedTransferPricing(DiscountContext{});
}

std::optional<EstimateTransferOptions> activeTransferOptions()
{
    return g_link ? g_link->transferOptions() : std::nullopt;
}

void activateEstimateWindow()
{
    if (g_link)
        g_link->activateEstimateWindow();
}

int addEstimateViewListener(std::function<void()> listener)
{
    // Without a link the listener is dropped and the number is 0, which removeEstimateViewListener
    // then ignores.
    return g_link ? g_link->addViewListener(std::move(listener)) : 0;
}

void removeEstimateViewListener(int number)
{
    if (g_link)
        g_link->removeViewListener(number);
}

ProgramWindowsDisabled::ProgramWindowsDisabled(bool operation) : m_operation(operation)
{
    if (g_link)
        g_link->setProgramWindowsEnabled(false, m_operation);
}

ProgramWindowsDisabled::~ProgramWindowsDisabled()
{
    // The link is looked up again here, so it must stay installed through the guard's life for the
    // windows to be enabled again.
    if (g_link)
        g_link->setProgramWindowsEnabled(true, m_operation);
}

} // namespace kz
