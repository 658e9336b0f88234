/*
 * Casts a slot's registered window across to EstimateDocument, giving nullptr for a slot out of
 * range.
 */
#include "estimate_document.h"

#include "estimating/estimate/window_registry.h"

namespace kz {

EstimateDocument *estimateDocument(int slot)
{
    if (slot < 0 || slot > EstimateWindows.upperBound())
        return nullptr;
    return dynamic_cast<EstimateDocument *>(EstimateWindows[slot].SlotWindow);
}

} // namespace kz
