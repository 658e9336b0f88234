#pragma once
// The duplicate purge before a merge: every previous article that is not
// alone under the merge's must-match fields goes, all of its group with it.
// The first must-match field marks each run of equal texts in its index's
// order; each further one keeps a mark only where the marked article next to
// it (in that field's index order) has the same text. Texts are compared
// exactly, trimmed.
//
// The marks are kept here, apart from the user's database: the run leaves
// the marked articles out of the merge, so that a cancelled or failed run
// gives back the previous database untouched.

#include "maintenance/core/article_merge.h"

#include <vector>

namespace kz::maint {

struct PurgeProgress
{
    // Called at the start of each pass with its must-match option, then every
    // 93 articles with (done, total, marked); may run the window's events.
    std::function<void(int)> passStarted;
    std::function<void(int, int, int)> reached;
    std::function<bool()> cancelRequested;
};

struct PurgeMarks
{
    std::vector<bool> marked; // one per article, in their order
    int count = 0;
    bool cancelled = false;
};

PurgeMarks markDuplicateArticles(const std::vector<PriceListArticle> &articles, const MergeFlags &flags,
                                 const PurgeProgress &progress = {});

} // namespace kz::maint
