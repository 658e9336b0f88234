#include "task_minute_removal.h"

#include "estimating/estimate/estimate_context.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

namespace kz {

void DeleteMinuteRecords(EstimateContext &estimate, const QString &IndexPassedIn)
{
    try {
        estimate.WPRObject().execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {IndexPassedIn});
    } catch (const db::Error &) {
        // Lines left behind belong to no task any more: the window's rebuild removes them.
    }
}

} // namespace kz
