#pragma once
// Keys kept in the order they were added, each found again by its index.
//
// A calculation's run adds them in the order it walks the file (rows, task
// codes), which is mostly theirs: while each key added sorts after the one
// before, a key is found by a search of the list, the key after the one
// found last tried first, and nothing else is kept. The first key added out
// of order and the keys are indexed in a hash from then on, until cleared.
// A hash of tens of thousands of keys, filled one by one, grows into memory
// no cache holds, and each key added or found there is a miss.

#include <QHash>
#include <QString>

#include <algorithm>
#include <vector>

namespace kz {

template <typename Key>
class RisingKeys
{
public:
    bool empty() const { return m_keys.empty(); }
    size_t size() const { return m_keys.size(); }
    const Key &operator[](size_t index) const { return m_keys[index]; }

    // The index of `key`, -1 when it was not added.
    qsizetype indexOf(const Key &key) const
    {
        if (m_keys.empty())
            return -1;
        if (m_keys.back() == key)
            return qsizetype(m_keys.size()) - 1;
        if (!m_rising)
            return m_indexOf.value(key, -1);
        if (order(key, m_keys.back()) > 0)
            return -1;
        if (m_lastFound + 1 < m_keys.size() && m_keys[m_lastFound + 1] == key)
            return qsizetype(++m_lastFound);
        const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key,
                                         [](const Key &a, const Key &b) { return order(a, b) < 0; });
        if (at == m_keys.end() || !(*at == key))
            return -1;
        m_lastFound = size_t(at - m_keys.begin());
        return qsizetype(m_lastFound);
    }

    // Adds `key`, which indexOf() does not find; returns its index.
    qsizetype add(const Key &key)
    {
        if (m_rising && !m_keys.empty() && order(key, m_keys.back()) <= 0) {
            m_rising = false;
            m_indexOf.reserve(qsizetype(std::max(m_keys.capacity(), m_keys.size() * 2)));
            for (size_t at = 0; at < m_keys.size(); ++at)
                m_indexOf.insert(m_keys[at], qsizetype(at));
        }
        const qsizetype index = qsizetype(m_keys.size());
        if (!m_rising)
            m_indexOf.insert(key, index);
        m_keys.push_back(key);
        return index;
    }

    // Room for `count` keys, made at once (the hash takes its own when made).
    void reserve(size_t count) { m_keys.reserve(count); }

    // Nothing added; the room of the list is kept.
    void clear()
    {
        m_keys.clear();
        m_indexOf.clear();
        m_rising = true;
        m_lastFound = 0;
    }

private:
    static int order(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }
    static int order(const QString &a, const QString &b) { return a.compare(b); }

    std::vector<Key> m_keys;
    bool m_rising = true;
    QHash<Key, qsizetype> m_indexOf; // once a key came out of order
    mutable size_t m_lastFound = 0;  // the index indexOf() found last
};

} // namespace kz
