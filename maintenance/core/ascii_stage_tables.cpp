#include "ascii_stage_tables.h"

#include "common/message_table.h"

namespace kz::maint {

StageTableOpening openStageTable(const StageRequest &request, StageObserver &)
{
    StageTableOpening opening;
    opening.message = msg(8874).arg(sourceKindName(request.sourceKind));
    return opening;
}

} // namespace kz::maint
