#pragma once
// Private to the engine: the sizes given to the rows of a sheet, by row, in
// one sorted array. A build gives every row of a sheet its height (65,000
// entries at a time, at every opening): kept in a node map, each entry was an
// allocation when given and a release when the workbook went.
//
// Reads and walks as a std::map<int, double> does (find, lower_bound, ordered
// iteration over pairs of line and size). Entries are added in order in the
// common cases (a file read, a range of rows set from its first to its last),
// which cost an append; a line that has an entry takes its new size in place;
// any other addition goes to its place.

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace kz::sheet {

class LineSizes
{
public:
    using key_type = int;
    using mapped_type = double;
    using value_type = std::pair<int, double>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

    iterator lower_bound(int line)
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), line,
                                [](const value_type &entry, int key) { return entry.first < key; });
    }
    const_iterator lower_bound(int line) const
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), line,
                                [](const value_type &entry, int key) { return entry.first < key; });
    }
    iterator find(int line)
    {
        const iterator it = lower_bound(line);
        return it != end() && it->first == line ? it : end();
    }
    const_iterator find(int line) const
    {
        const const_iterator it = lower_bound(line);
        return it != end() && it->first == line ? it : end();
    }
    std::size_t count(int line) const { return find(line) != end() ? 1 : 0; }

    double &operator[](int line)
    {
        if (m_entries.empty() || m_entries.back().first < line) {
            m_entries.emplace_back(line, 0.0);
            return m_entries.back().second;
        }
        const iterator it = lower_bound(line);
        if (it != end() && it->first == line)
            return it->second;
        return m_entries.insert(it, value_type(line, 0.0))->second;
    }

    // As std::map::emplace_hint: an entry already there keeps its size.
    iterator emplace_hint(const_iterator hint, int line, double size)
    {
        if (hint == end() && (m_entries.empty() || m_entries.back().first < line)) {
            m_entries.emplace_back(line, size);
            return m_entries.end() - 1;
        }
        const iterator it = lower_bound(line);
        if (it != end() && it->first == line)
            return it;
        return m_entries.insert(it, value_type(line, size));
    }

    // Lines first to last all take `size`; the other entries stay. Lines
    // that have an entry already (a row of a sheet whose rows all have one)
    // take it in place; lines after the last entry are appended.
    void assign(int first, int last, double size)
    {
        if (first > last)
            return;
        const std::size_t count = std::size_t(last) - std::size_t(first) + 1;
        const iterator from = lower_bound(first);
        if (std::size_t(end() - from) >= count && from->first == first && (from + std::ptrdiff_t(count - 1))->first == last) {
            for (iterator it = from; it != from + std::ptrdiff_t(count); ++it)
                it->second = size;
            return;
        }
        const iterator to = std::lower_bound(from, end(), last + 1,
                                             [](const value_type &entry, int key) { return entry.first < key; });
        const std::ptrdiff_t at = from - begin();
        m_entries.erase(from, to);
        m_entries.insert(m_entries.begin() + at, count, value_type(first, size));
        for (std::size_t k = 0; k < count; ++k)
            m_entries[std::size_t(at) + k].first = first + int(k);
    }

    // Rows inserted, deleted or moved: the entries of lines `first` to
    // `last` take the line `moved` gives (an optional<int>; nothing drops
    // the entry), in place, the entries outside the span staying as they
    // are. `moved` must keep the span's entries inside it and, unless
    // `reorder`, in their order (an insertion or a deletion does; a move
    // reorders them).
    template <typename Moved>
    void remap(int first, int last, Moved moved, bool reorder)
    {
        const iterator from = lower_bound(first);
        const iterator to = last == std::numeric_limits<int>::max()
                                ? end()
                                : std::lower_bound(from, end(), last + 1,
                                                   [](const value_type &entry, int key) { return entry.first < key; });
        iterator out = from;
        for (iterator it = from; it != to; ++it)
            if (const auto line = moved(it->first)) {
                *out = value_type(*line, it->second);
                ++out;
            }
        if (reorder)
            std::sort(from, out, [](const value_type &a, const value_type &b) { return a.first < b.first; });
        m_entries.erase(out, to);
    }

    bool operator==(const LineSizes &) const = default;

private:
    std::vector<value_type> m_entries; // sorted by line, one entry a line
};

} // namespace kz::sheet
