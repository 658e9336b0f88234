#pragma once
// The upgrades an estimate of an older release receives when its window
// opens: the two tables of its management record when it lacks them, the
// task fields added by later releases, and the removal of a surplus task field
// that one release wrote by mistake. New estimates never need them.

#include "platform/db/database.h"

namespace kz {

struct UpgradeOutcome
{
    bool failed = false;  // a task field could not be added (told to the user)
    bool changed = false; // the window must count as modified
};

UpgradeOutcome upgradeEstimateWhileLoading(db::Database &database);

} // namespace kz
