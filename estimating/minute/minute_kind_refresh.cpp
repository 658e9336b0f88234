#include "minute_kind_refresh.h"

#include "line_redisplay.h"
#include "minute_grid.h"
#include "minute_opening.h"
#include "minute_state.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/recalc/estimate_rates.h"

namespace kz {

namespace {

bool namesChanged(const std::array<QString, 100> &names, const std::array<QString, 100> &snapshot)
{
    for (size_t k = 1; k <= 99; ++k)
        if (names[k].compare(snapshot[k], Qt::CaseInsensitive) != 0)
            return true;
    return false;
}

// In view M the rows show their lines again, or the grid is bound afresh
// when its columns must be rebuilt.
void followInView(EstimateContext &estimate)
{
    const bool rebind = minuteGridState(estimate).ODBCIsBinded == 0;
    if (!rebind)
        ShowMinuteLinesInRows(estimate);
    Q_ASSERT_X(estimate.hooks().refreshMinute, "followInView", "the estimate window installed no minute refresh");
    if (estimate.hooks().refreshMinute)
        estimate.hooks().refreshMinute(rebind);
}

void followKindChange(EstimateContext &estimate, const std::array<QString, 100> &names)
{
    estimate.window().NeedEnvirRefresh = -1;
    MinuteState &minute = minuteState(estimate);
    minute.MinuteInErrorCalc = -1;
    MinuteGridState &grid = minuteGridState(estimate);
    // The groups' captions carry the names: the columns are built again.
    if (grid.ThereAreRowInColsShown != 0 && namesChanged(names, minute.KindNamesSnapshot))
        grid.ODBCIsBinded = 0;
    if (estimate.view() != View::M)
        return;
    if (minute.MinuteInErrorCalc == -1)
        MinuteRecalcTask(estimate, false, false);
    followInView(estimate);
}

} // namespace

void CheckForBindColsInCur(EstimateContext &estimate)
{
    // The codes show in the currency cells of the lines shown.
    if (estimate.view() == View::M)
        followInView(estimate);
}

void CheckForBindCols(EstimateContext &estimate)
{
    followKindChange(estimate, estimateRates(estimate).SupplyKindName);
}

void CheckForBindColsInHours(EstimateContext &estimate)
{
    // Column formulas reach the rates through the grid's names.
    AssignDefinedNamesInTheBookMinutes(estimate, estimate.workbook(kMinuteWorkbook));
    followKindChange(estimate, estimateRates(estimate).HoursRateName);
}

} // namespace kz
