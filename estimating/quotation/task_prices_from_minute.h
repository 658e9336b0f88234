#pragma once
// A closed minute's total cost written into its task record: the cost from
// the minute, the unit and total cost by the task's pricing kind and the
// stale flag. A link follower takes its master's cost instead of its own, and
// a link group's members share the new unit price, so that every task of the
// group shows the same price before the next roll-up.

#include "rollup_settings.h"

#include "platform/db/database.h"

#include <functional>

namespace kz {

// What the window redraws after the write.
struct MinuteTotalsWritten
{
    bool written = false;
    int position = -1;          // WPRPosOnScreen of the task (tree-sheet row = position + 3)
    int linkGroup = 0;          // > 0: every row of this group shows pricePerUnit in column 5
    double pricePerUnit = 0;
    QList<RollupMessage> warnings;
};

// `TaskToWriteIn` is the task's code (any case); `PrTotalPassed` the minute's
// total cost; `DataIsWrong` goes in as the minute's stale flag and comes out
// as the flag written. While a global calculation runs
// (`MasterDoNotCalcTree`), a stale task also marks the estimate's root stale.
// Nothing is written for a code that is not 16 characters or not found. An
// update the database refuses is tried once more after `beforeRetry` (the
// window lets pending events run), then given up.
MinuteTotalsWritten WriteValidDataInWPR(db::Database &database, const QString &TaskToWriteIn, double PrTotalPassed,
                                        bool &DataIsWrong, int EnvirWord, bool MasterDoNotCalcTree,
                                        const std::function<void()> &beforeRetry = {});

} // namespace kz
