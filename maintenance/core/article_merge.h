#pragma once
// The merge of an import with the previous article database: every previous
// article either carries the fields the user chose to keep into the imported
// article that matches it (the texts the user said must be equal), or, when
// none matches and the user keeps vanished articles, is added to the import.
//
// The import is searched as the database's index on the first must-match
// field orders it: the first article at or after the previous one's key,
// then at most 100 articles backwards and 100 forwards, a scan stopping from
// its fourth article on at an article whose leading key text differs. The
// articles added take part in the later searches.

#include "maintenance/core/conversion_definition.h"
#include "maintenance/core/price_list_article.h"

#include <array>
#include <functional>
#include <vector>

namespace kz::maint {

// The options in the order of MergeOption.
using MergeFlags = std::array<bool, kMergeOptions>;

// The key field whose equality option `mustMatch` (DescriptionsMustMatch to
// UserFieldsMustMatch) asks, and the keep option of the same field.
KeyField fieldOfMustMatch(int mustMatch);
inline int keepOfMustMatch(int mustMatch) { return mustMatch - 5; }

// Whether a conversion into an existing database merges (anything is kept
// from the previous articles) rather than replaces it.
bool mergesIntoPrevious(const MergeFlags &flags);
// Whether the previous database is purged of its duplicates first: it merges
// and not every field must match.
bool purgesBeforeMerge(const MergeFlags &flags);

struct MergeCounts
{
    int updated = 0; // imported articles that took previous values
    int added = 0;   // previous articles added
    bool cancelled = false;
};

struct MergeProgress
{
    // Called every 91 previous articles with (done, total); may run the
    // window's events.
    std::function<void(int, int)> reached;
    // Tested before each previous article.
    std::function<bool()> cancelRequested;
};

// Merges `previous` into `imported` (changed in place; added articles are
// appended with `currency`). Previous articles whose `skip` entry is true
// (a purge's marks; empty: none) take no part.
MergeCounts mergePreviousArticles(std::vector<PriceListArticle> &imported,
                                  const std::vector<PriceListArticle> &previous, const MergeFlags &flags,
                                  const QString &currency, const std::vector<bool> &skip = {},
                                  const MergeProgress &progress = {});

} // namespace kz::maint
