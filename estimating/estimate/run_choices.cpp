/*
 * Gives the three shared option masks their storage and first values.
 */
#include "run_choices.h"

namespace kz {

// 1 + 2 + 8 + 16 + 64 = 91.
static_assert(kTaskCheckOptionsAtStart == 91);

int FindOptions = kFindOptionsAtStart;
int LineCheckOptions = kLineCheckOptionsAtStart;
int TaskCheckOptions = kTaskCheckOptionsAtStart;

} // namespace kz
