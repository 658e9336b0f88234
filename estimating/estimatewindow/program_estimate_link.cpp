/*
 * Answers the price-database windows from whichever estimate window is active at the moment of the
 * call. The link keeps no state of its own, so two calls can give different answers once the user
 * has changed windows. With no active estimate, the transfer options come back as nullopt and
 * activation does nothing, while the discount and pricing queries pass the null pointer on to
 * their helpers. Disabling and enabling the program's windows must come in pairs with the same
 * operation argument, because the shared operation flag is raised by one call and dropped by the
 * other.
 */
#include "program_estimate_link.h"

#include "estimating/articles/line_update.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"

#include <QWidget>

namespace kz {

EstimateTransferOptions transferOptionsOf(const EstimateContext &estimate)
{
    const EstimateWindowState &window = estimate.window();
    const EstimateOptions &options = estimate.document().options;
    EstimateTransferOptions transfer;
    // The flags are single bits of packed option words. With EnvirWord = 0x28, bits 0x8 and 0x20
    // are set: the article browser closes and the own database is used.
    transfer.closeArticleBrowser = window.EnvirWord & 0x8;
    transfer.closeGroupBrowser = window.EnvirWord & 0x100;
    transfer.blankLineBetweenGroups = window.FourthEnvirWord & 0x1;
    transfer.subGroupHeadings = window.SecondEnvirWord & 0x4000;
    // Stored the other way round: bit 0x40 set turns head records off.
    transfer.headRecords = !(window.EnvirWord & 0x40);
    transfer.newDataOptions = qint32(options.number(QStringLiteral("NewData_Options")));
    transfer.ownDatabase = window.EnvirWord & 0x20;
    // Without an own database the folder and name keep their defaults.
    if (transfer.ownDatabase) {
        transfer.ownDatabaseFolder = int(options.number(QStringLiteral("Path_One_Database")));
        transfer.ownDatabaseName = options.text(QStringLiteral("Name_One_Database"));
    }
    return transfer;
}

EstimateView ProgramEstimateLink::view() const
{
    switch (WhereAmI()) {
    case View::None:
        return EstimateView::None;
    case View::M:
        return EstimateView::Minute;
    case View::N:
        return EstimateView::Nomenclature;
    default:
        return EstimateView::Other;
    }
}

bool ProgramEstimateLink::minuteShown() const
{
    // The view as the active window has it now (a window still opening has
    // none yet: no minute).
    const RegisteredEstimateWindow *window = activeEstimateWindow();
    return window && window->TheWhereAmI() == View::M;
}

DiscountContext ProgramEstimateLink::discountContext() const
{
    return discountContextOf(activeEstimateContext());
}

TransferPricing ProgramEstimateLink::transferPricing() const
{
    return transferPricingFor(activeEstimateContext());
}

std::optional<EstimateTransferOptions> ProgramEstimateLink::transferOptions() const
{
    if (const EstimateContext *estimate = activeEstimateContext())
        return transferOptionsOf(*estimate);
    return std::nullopt;
}

void ProgramEstimateLink::activateEstimateWindow()
{
    if (RegisteredEstimateWindow *window = activeEstimateWindow())
        if (auto *widget = dynamic_cast<QWidget *>(window))
            widget->activateWindow();
}

void ProgramEstimateLink::setProgramWindowsEnabled(bool enabled, bool operation)
{
    // The protocol of a long operation (interface_state.h).
    if (enabled) {
        // The flag drops before the windows are enabled and, in the other branch, rises only after
        // they are disabled.
        if (operation)
            OperationInProgress = 0;
        SetWindowsEnabled(-1);
    } else {
        SetWindowsEnabled(0);
        if (operation)
            OperationInProgress = -1;
    }
}

int ProgramEstimateLink::addViewListener(std::function<void()> listener)
{
    return addActiveViewListener(std::move(listener));
}

void ProgramEstimateLink::removeViewListener(int number)
{
    removeActiveViewListener(number);
}

ProgramEstimateLink &programEstimateLink()
{
    static ProgramEstimateLink link;
    return link;
}

} // namespace kz
