#include "run_choices.h"

namespace kz {

static_assert(kTaskCheckOptionsAtStart == 91);
static_assert(kReplaceFieldsMaskAtStart == 3903);

int FindOptions = kFindOptionsAtStart;
int LineCheckOptions = kLineCheckOptionsAtStart;
int TaskCheckOptions = kTaskCheckOptionsAtStart;
int ReplaceFieldsMask = kReplaceFieldsMaskAtStart;

} // namespace kz
