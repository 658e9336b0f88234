/*
 * Brings the values of a previous price list into a fresh import, working on articles in memory. A
 * sorted set over the import plays the part of a database index: each previous article not skipped
 * is looked up there, the entries around the landing place are scanned, and the match is changed
 * in place or the previous article may be appended. The set holds copies of the key texts with row
 * numbers, so a text may change only after its entry is taken out, and the entry goes back in
 * afterwards.
 */
#include "article_merge.h"

#include "platform/db/text_compare.h"

#include <set>

namespace kz::maint {

KeyField fieldOfMustMatch(int mustMatch)
{
    // Indexed by the distance from DescriptionsMustMatch, so the five options must stay adjacent
    // and in this order.
    static constexpr KeyField fields[] = {KeyField::Description, KeyField::Reference, KeyField::Family,
                                          KeyField::Supplier, KeyField::UserField};
    return fields[mustMatch - DescriptionsMustMatch];
}

bool mergesIntoPrevious(const MergeFlags &flags)
{
    for (int option = KeepVanishedArticles; option <= KeepDiscounts; ++option)
        if (flags[option])
            return true;
    // Keeping a text that must match anyway changes nothing, as both articles hold the same one,
    // so such an option alone does not make a merge.
    for (int mustMatch = DescriptionsMustMatch; mustMatch <= UserFieldsMustMatch; ++mustMatch)
        if (flags[keepOfMustMatch(mustMatch)] && !flags[mustMatch])
            return true;
    return false;
}

bool purgesBeforeMerge(const MergeFlags &flags)
{
    if (!mergesIntoPrevious(flags))
        return false;
    for (int mustMatch = DescriptionsMustMatch; mustMatch <= UserFieldsMustMatch; ++mustMatch)
        if (!flags[mustMatch])
            return true;
    return false;
}

namespace {

// An imported article as the search index holds it: its key texts in the
// index's order, then its place in the import (the database's own tie order).
struct IndexEntry
{
    std::array<QString, kKeyFieldCount> key;
    qsizetype row = -1;
};

struct IndexOrder
{
    bool operator()(const IndexEntry &a, const IndexEntry &b) const
    {
        for (int i = 0; i < kKeyFieldCount; ++i) {
            const int order = db::compareText(a.key[i], b.key[i]);
            if (order != 0)
                return order < 0;
        }
        // The row settles equal keys, without which the set would drop the second of two articles
        // with the same texts. A probe keeps row -1 and so sorts before them, and lower_bound
        // lands on the first.
        return a.row < b.row;
    }
};

class MergeIndex
{
public:
    MergeIndex(std::vector<PriceListArticle> &articles, KeyField leading)
        : m_articles(articles), m_order(indexKeyOrder(leading))
    {
        for (qsizetype row = 0; row < qsizetype(articles.size()); ++row)
            m_entries.insert(entry(row));
    }
    IndexEntry entry(qsizetype row) const
    {
        IndexEntry made;
        for (int i = 0; i < kKeyFieldCount; ++i)
            made.key[i] = keyText(m_articles[row], m_order[i]);
        made.row = row;
        return made;
    }
    std::set<IndexEntry, IndexOrder> &entries() { return m_entries; }

private:
    std::vector<PriceListArticle> &m_articles;
    std::array<KeyField, kKeyFieldCount> m_order;
    std::set<IndexEntry, IndexOrder> m_entries;
};

} // namespace

MergeCounts mergePreviousArticles(std::vector<PriceListArticle> &imported,
                                  const std::vector<PriceListArticle> &previous, const MergeFlags &flags,
                                  const QString &currency, const std::vector<bool> &skip,
                                  const MergeProgress &progress)
{
    MergeCounts counts;
    std::vector<KeyField> mustMatch;
    for (int option = DescriptionsMustMatch; option <= UserFieldsMustMatch; ++option)
        if (flags[option])
            mustMatch.push_back(fieldOfMustMatch(option));
    // The search index is the one led by the first must-match field.
    const bool leadingTest = !mustMatch.empty();
    // With no must-match option any candidate matches, so the entry the search lands on is taken
    // at once.
    const KeyField leading = leadingTest ? mustMatch.front() : KeyField::UserField;
    MergeIndex index(imported, leading);
    auto &entries = index.entries();

    auto matches = [&](const PriceListArticle &candidate, const PriceListArticle &p) {
        // Plain string equality decides here, while db::compareText only orders the index.
        for (KeyField field : mustMatch)
            if (keyText(candidate, field) != keyText(p, field))
                return false;
        return true;
    };
    auto mergeInto = [&](qsizetype row, const PriceListArticle &p) {
        PriceListArticle &n = imported[row];
        if (flags[KeepSupplyKind])
            n.supplyKind = p.supplyKind;
        if (flags[KeepLabourKind])
            n.kindOfWork = p.kindOfWork;
        if (flags[KeepWorkTime])
            n.workTime = p.workTime;
        if (flags[KeepDiscounts])
            n.priceOff = p.priceOff;
        bool keyChanged = false;
        for (int option = DescriptionsMustMatch; option <= UserFieldsMustMatch; ++option) {
            if (!flags[keepOfMustMatch(option)] || flags[option])
                continue;
            QString &text = keyText(n, fieldOfMustMatch(option));
            const QString &kept = keyText(p, fieldOfMustMatch(option));
            if (text != kept) {
                // The entry is rebuilt from the article's present texts, so it must be erased
                // before the first of them changes; later changes of the same article find it
                // already out.
                if (!keyChanged)
                    entries.erase(index.entry(row));
                keyChanged = true;
                text = kept;
            }
        }
        if (keyChanged)
            entries.insert(index.entry(row));
        // Counts matches, so an imported article met by two previous ones counts twice, even when
        // no value differed.
        ++counts.updated;
    };

    const int total = int(previous.size());
    for (int k = 0; k < total; ++k) {
        if (progress.cancelRequested && progress.cancelRequested()) {
            counts.cancelled = true;
            break;
        }
        // Skipped articles count as progress too: 200 previous articles report at 91 and 182, then
        // at 200 after the loop.
        if (k > 0 && k % 91 == 0 && progress.reached)
            progress.reached(k, total);
        if (!skip.empty() && skip[k])
            continue;
        const PriceListArticle &p = previous[k];
        qsizetype found = -1;
        if (!entries.empty()) {
            IndexEntry probe;
            for (int i = 0; i < kKeyFieldCount; ++i)
                probe.key[i] = keyText(p, indexKeyOrder(leading)[i]);
            auto start = entries.lower_bound(probe);
            // A key beyond the last entry starts from that last entry; the emptiness test above
            // makes sure there is one.
            if (start == entries.end())
                start = std::prev(entries.end());
            if (matches(imported[start->row], p)) {
                found = start->row;
            } else {
                const QString &leadingText = keyText(p, leading);
                auto stops = [&](int scanned, qsizetype row) {
                    return scanned >= 100
                        || (leadingTest && scanned >= 4 && keyText(imported[row], leading) != leadingText);
                };
                // At most 100 articles backwards, then forwards.
                auto scan = [&](auto first, auto last) -> qsizetype {
                    int scanned = 0;
                    for (auto it = first; it != last; ++it) {
                        ++scanned;
                        if (matches(imported[it->row], p))
                            return it->row;
                        if (stops(scanned, it->row))
                            break;
                    }
                    return -1;
                };
                // The reverse iterator begins at the entry before start, so the start entry,
                // already tested, is not scanned again. A match backwards wins over one forwards.
                found = scan(std::make_reverse_iterator(start), entries.rend());
                if (found < 0)
                    found = scan(std::next(start), entries.end());
            }
        }
        if (found >= 0) {
            mergeInto(found, p);
        } else if (flags[KeepVanishedArticles]) {
            PriceListArticle added = p;
            added.currency = currency;
            imported.push_back(std::move(added));
            // The row must be in the vector before its entry is built. A later previous article
            // with the same texts can then match it and count as updated instead of being added
            // again.
            entries.insert(index.entry(qsizetype(imported.size()) - 1));
            ++counts.added;
        }
    }
    if (progress.reached && !counts.cancelled)
        progress.reached(total, total);
    return counts;
}

} // namespace kz::maint
