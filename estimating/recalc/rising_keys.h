#pragma once
// Keys numbered in the order they were added, each found again by its number.
//
// A calculation's run adds them in the order it walks the file (rows, task
// codes), which is mostly theirs: while each key added sorts after the ones
// before, or a few places before the last (a task's line 0, held after its
// other lines, stands just before them), the keys are kept sorted in a list
// and found by a search there, the key after the one found last tried
// first. A key added farther out of order and they are indexed in a hash
// from then on, until cleared. A hash of tens of thousands of keys, filled
// one by one, grows into memory no cache holds, and each key added or found
// there is a miss.

#include <QHash>
#include <QString>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace kz {

template <typename Key>
class RisingKeys
{
public:
    bool empty() const { return m_count == 0; }

    // The number of `key`, -1 when it was not added.
    qsizetype indexOf(const Key &key) const
    {
        if (m_count == 0)
            return -1;
        if (!m_sorted)
            return m_indexOf.value(key, -1);
        if (m_lastFound + 1 < m_keys.size() && m_keys[m_lastFound + 1].first == key)
            return m_keys[++m_lastFound].second;
        if (m_keys.back().first == key) {
            m_lastFound = m_keys.size() - 1;
            return m_keys.back().second;
        }
        if (order(key, m_keys.back().first) > 0)
            return -1;
        const auto at = lowerBound(m_keys.begin(), key);
        if (at == m_keys.end() || !(at->first == key))
            return -1;
        m_lastFound = size_t(at - m_keys.begin());
        return at->second;
    }

    // Adds `key`, which indexOf() does not find; returns its number.
    qsizetype add(const Key &key)
    {
        const qsizetype number = qsizetype(m_count++);
        if (m_sorted) {
            if (m_keys.empty() || order(key, m_keys.back().first) > 0) {
                m_keys.emplace_back(key, number);
                return number;
            }
            const auto nearFrom = m_keys.end() - std::ptrdiff_t(std::min(m_keys.size(), kNear));
            const auto at = lowerBound(nearFrom, key);
            if (at != nearFrom || nearFrom == m_keys.begin() || order(key, std::prev(nearFrom)->first) > 0) {
                m_keys.emplace(at, key, number);
                return number;
            }
            // Too far back: the keys go into the hash.
            m_sorted = false;
            m_indexOf.reserve(qsizetype(std::max(m_keys.capacity(), m_keys.size() * 2)));
            for (const auto &[kept, keptNumber] : m_keys)
                m_indexOf.insert(kept, keptNumber);
            m_keys.clear();
        }
        m_indexOf.insert(key, number);
        return number;
    }

    // Room for `count` keys, made at once (the hash takes its own when made).
    void reserve(size_t count) { m_keys.reserve(count); }

    // Nothing added; the room of the list is kept.
    void clear()
    {
        m_keys.clear();
        m_indexOf.clear();
        m_sorted = true;
        m_count = 0;
        m_lastFound = 0;
    }

private:
    using Entry = std::pair<Key, qsizetype>;
    // How far before the last a key may be put in its place.
    static constexpr size_t kNear = 16;

    static int order(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }
    static int order(const QString &a, const QString &b) { return a.compare(b); }
    typename std::vector<Entry>::const_iterator lowerBound(typename std::vector<Entry>::const_iterator from,
                                                           const Key &key) const
    {
        return std::lower_bound(from, m_keys.cend(), key,
                                [](const Entry &entry, const Key &wanted) { return order(entry.first, wanted) < 0; });
    }

    std::vector<Entry> m_keys; // sorted by key, while m_sorted
    bool m_sorted = true;
    QHash<Key, qsizetype> m_indexOf; // once a key came too far out of order
    size_t m_count = 0;
    mutable size_t m_lastFound = 0; // the place in m_keys indexOf() found last
};

} // namespace kz
