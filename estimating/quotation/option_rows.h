#pragma once
// The bill rows of a task that becomes an option, or a normal task again,
// moved where they now belong: below the bill's totals, after the nearest
// option above it in the tree (first in the options section when there is
// none), or back after the nearest normal task above it at its level or
// higher. The tree's rows stay; those of the task's branch are written again
// from its records (quantity, option column, alternate quantities).

#include <QString>

namespace kz {

class EstimateContext;

// The task at tree row `treeRow` (code `code`), whose records already say
// whether it is an option (`madeOption`), gets its bill rows moved and its
// branch's tree rows and nodes rewritten. False, with nothing changed, when
// the sheets do not hold the rows where the tree says (the caller rebuilds
// the window instead).
bool moveOptionRows(EstimateContext &estimate, int treeRow, const QString &code, bool madeOption);

} // namespace kz
