#pragma once
// What the price-database windows ask of the open estimate. The browsers, the
// chooser and their dialogs live below every program: they never reach an
// estimate window themselves. The program that shows estimates (KZ6)
// installs its link where its main window is composed; a program without
// estimates (the toolbox helper) installs none, and then no estimate is open:
// the insertion tools stay withdrawn, discounts are looked up without an
// estimate's context and a transfer writes the transfer buffer only.
//
// The transfer of lines into the minute keeps its own hook (MinuteTransfer,
// transfer_buffer.h).

#include "common/pricedb/article_pricing.h"

#include <QString>
#include <functional>
#include <optional>

namespace kz {

// What the active estimate window shows, as the browsers tell it apart.
enum class EstimateView { None, Minute, Nomenclature, Other };

// The options of the active estimate that steer a transfer.
struct EstimateTransferOptions
{
    bool closeArticleBrowser = false; // the article browser closes after a transfer
    bool closeGroupBrowser = false;   // the group browser closes after an insertion
    bool blankLineBetweenGroups = false;
    bool subGroupHeadings = true;     // a group's sub-group headings go with it
    bool headRecords = true;          // and its heading records
    qint32 newDataOptions = 0;
    // The estimate works with its own database: folder 1 to 10 and file name.
    bool ownDatabase = false;
    int ownDatabaseFolder = 0;
    QString ownDatabaseName;
};

class EstimateLink
{
public:
    virtual ~EstimateLink() = default;

    // The view of the active estimate window; a window still opening is
    // waited for as a command does.
    virtual EstimateView view() const = 0;
    // Whether the active estimate window shows its minute now (no wait).
    virtual bool minuteShown() const = 0;
    // The active estimate's discount context (an empty one without estimate).
    virtual DiscountContext discountContext() const = 0;
    // The pricing of a transfer into the active estimate.
    virtual TransferPricing transferPricing() const = 0;
    // The options of the active estimate; nothing when none is open.
    virtual std::optional<EstimateTransferOptions> transferOptions() const = 0;
    // Brings the active estimate window to the front.
    virtual void activateEstimateWindow() = 0;
    // Disables the program's other windows (and its command bar) while a
    // dialog or an operation (`operation`: a long one) runs; the enabling
    // call gives them back.
    virtual void setProgramWindowsEnabled(bool enabled, bool operation) = 0;
    // Tells `listener` whenever the active estimate window shows another
    // view; the number removes it.
    virtual int addViewListener(std::function<void()> listener) = 0;
    virtual void removeViewListener(int number) = 0;
};

// The link the program installed; nullptr when it installs none.
void installEstimateLink(EstimateLink *link);
EstimateLink *estimateLink();

// The answers of the installed link, or those of a program without estimates.
EstimateView activeEstimateView();
bool activeEstimateShowsMinute();
DiscountContext activeDiscountContext();
TransferPricing activeTransferPricing();
std::optional<EstimateTransferOptions> activeTransferOptions();
void activateEstimateWindow();
int addEstimateViewListener(std::function<void()> listener);
void removeEstimateViewListener(int number);

// The program's other windows disabled for the guard's life (with
// `operation`, as a long operation).
class ProgramWindowsDisabled
{
public:
    explicit ProgramWindowsDisabled(bool operation = false);
    ~ProgramWindowsDisabled();
    ProgramWindowsDisabled(const ProgramWindowsDisabled &) = delete;
    ProgramWindowsDisabled &operator=(const ProgramWindowsDisabled &) = delete;

private:
    bool m_operation;
};

} // namespace kz
