#include "dependency_graph.h"

#include "cell_address.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

namespace kz::sheet {
namespace {

constexpr int kCellBlockBits = 6;      // 64 rows
constexpr int kRangeBlockBits = 8;     // 256 rows
constexpr int kWideColumns = 8;

struct CellEntry
{
    int row;
    int formula;
};

struct RangeEntry
{
    int sheetId = -1;                  // -1: removed
    Area area;
    int formula = -1;
};

// The listeners of one block of one column, with the rows they may cover:
// a sheet is mostly written downwards, below every listener so far, and such
// a write looks at none of them. The span only widens while the bucket holds
// entries (a removed one leaves it as it was), so it always covers them.
template <typename Entry>
struct Bucket
{
    std::vector<Entry> entries;
    int firstRow = kMaxRows + 1, lastRow = 0;

    bool mayCover(int row) const { return row >= firstRow && row <= lastRow; }
    void add(const Entry &entry, int first, int last)
    {
        if (entries.empty()) {
            firstRow = first;
            lastRow = last;
        } else {
            firstRow = std::min(firstRow, first);
            lastRow = std::max(lastRow, last);
        }
        entries.push_back(entry);
    }
    template <typename Match>
    void removeFirst(Match match)
    {
        auto found = std::find_if(entries.begin(), entries.end(), match);
        if (found != entries.end()) {
            *found = entries.back();
            entries.pop_back();
        }
    }
};

constexpr int kBlockRows = 1 << kCellBlockBits;
using RowStarts = std::array<int, kBlockRows + 1>;

// A block's single cells ordered by row, those of one row in the order the
// entries list them (a counting sort on the row within the block): first
// the starts, from `base` on (starts[r] to starts[r + 1] - 1 are the places
// of row r's formulas); returns how many the block holds.
std::size_t countByRow(const std::vector<CellEntry> &entries, int block, RowStarts &starts, int base)
{
    starts.fill(0);
    std::size_t count = 0;
    for (const CellEntry &e : entries)
        if (e.row >> kCellBlockBits == block) {
            ++starts[std::size_t((e.row & (kBlockRows - 1)) + 1)];
            ++count;
        }
    starts[0] = base;
    for (int k = 1; k <= kBlockRows; ++k)
        starts[std::size_t(k)] += starts[std::size_t(k - 1)];
    return count;
}
// ... then each formula at its place in `out`, `next` being a copy of the starts.
void placeByRow(const std::vector<CellEntry> &entries, int block, RowStarts next, int *out)
{
    for (const CellEntry &e : entries)
        if (e.row >> kCellBlockBits == block)
            out[next[std::size_t(e.row & (kBlockRows - 1))]++] = e.formula;
}

// The single-cell listeners of one block of one column. A calculation asks
// for the listeners of each cell it writes, row after row, so each bucket is
// asked some 64 times or more in a row while nobody listens anew: after a few
// asks the bucket finds a row's listeners without reading every entry, until
// its entries change. Entries listed row after row (as a build lists them)
// are searched for their row; others are indexed by row, those of one row
// in the order the bucket lists them, which is the order they are given in.
struct CellBucket : Bucket<CellEntry>
{
    // The index, in one block of memory: index[r] to index[r + 1] - 1 are
    // the places (from kBlockRows + 1 on) of the formulas of the block's row r.
    mutable std::unique_ptr<int[]> index;
    // Asks answered by a scan since the entries last changed; at the one
    // after kScansBeforeIndex the bucket looks at its order (and indexes
    // itself if the rows are not in order), so a bucket asked once between
    // changes does neither. Never 0 once the order was looked at.
    static constexpr int kScansBeforeIndex = 2;
    static constexpr std::size_t kSmallBucket = 8;
    mutable int scans = 0;
    mutable bool byRow = false;  // the entries' rows rise (the order was looked at)

    void add(const CellEntry &entry, int first, int last)
    {
        entriesChanged();
        Bucket<CellEntry>::add(entry, first, last);
    }
    template <typename Match>
    void removeFirst(Match match)
    {
        entriesChanged();
        Bucket<CellEntry>::removeFirst(match);
    }
    void entriesChanged()
    {
        // Most entries are listed where nobody has asked yet: nothing to drop.
        if (scans != 0) {
            index.reset();
            byRow = false;
            scans = 0;
        }
    }

    // Appends the formulas listening to `row` (in this bucket's block), in
    // the order the entries list them.
    void listenersOf(int row, std::vector<int> &formulas) const
    {
        if (scans <= kScansBeforeIndex && (entries.size() <= kSmallBucket || scans < kScansBeforeIndex)) {
            if (scans < kScansBeforeIndex)
                ++scans;
            for (const CellEntry &e : entries)
                if (e.row == row)
                    formulas.push_back(e.formula);
            return;
        }
        if (scans == kScansBeforeIndex) {
            scans = kScansBeforeIndex + 1;
            byRow = std::is_sorted(entries.begin(), entries.end(),
                                   [](const CellEntry &a, const CellEntry &b) { return a.row < b.row; });
            if (!byRow)
                makeIndex(row >> kCellBlockBits);
        }
        if (byRow) {
            auto e = std::lower_bound(entries.begin(), entries.end(), row,
                                      [](const CellEntry &entry, int r) { return entry.row < r; });
            for (; e != entries.end() && e->row == row; ++e)
                formulas.push_back(e->formula);
            return;
        }
        const int offset = row & (kBlockRows - 1);
        formulas.insert(formulas.end(), index.get() + index[std::size_t(offset)],
                        index.get() + index[std::size_t(offset + 1)]);
    }

private:
    // The starts first, then the formulas: stable, so the formulas of one
    // row keep the entries' order.
    void makeIndex(int block) const
    {
        RowStarts starts;
        const std::size_t count = countByRow(entries, block, starts, kBlockRows + 1);
        index = std::make_unique_for_overwrite<int[]>(kBlockRows + 1 + count);
        std::copy(starts.begin(), starts.end(), index.get());
        placeByRow(entries, block, starts, index.get());
    }
};

struct SheetListeners
{
    // [column][row block] -> single-cell listeners
    std::vector<std::vector<CellBucket>> cells;
    // [column][row block] -> range listener ids
    std::vector<std::vector<Bucket<int>>> ranges;
    std::vector<int> wideRanges;

    SheetListeners() : cells(kMaxColumns + 1), ranges(kMaxColumns + 1) {}
};

template <typename B>
B &bucket(std::vector<B> &blocks, int block, int blockCount)
{
    if (blocks.empty())
        blocks.resize(blockCount);
    return blocks[block];
}

} // namespace

struct DependencyGraph::Impl
{
    // The sheets of the first ids (a workbook numbers its sheets from 0 on)
    // by id, found at once: a build writes into two sheets by turns, one
    // reading the other. Other ids (a reference to a deleted sheet read from
    // a file names the largest id) by a map.
    static constexpr int kIndexedSheets = 64;
    std::array<std::unique_ptr<SheetListeners>, kIndexedSheets> indexedSheets;
    std::unordered_map<int, SheetListeners> otherSheets;
    std::vector<RangeEntry> ranges;
    std::vector<int> freeRanges;

    SheetListeners &sheet(int sheetId)
    {
        if (sheetId < 0 || sheetId >= kIndexedSheets)
            return otherSheets[sheetId];
        std::unique_ptr<SheetListeners> &listeners = indexedSheets[std::size_t(sheetId)];
        if (!listeners)
            listeners = std::make_unique<SheetListeners>();
        return *listeners;
    }
    SheetListeners *findSheet(int sheetId)
    {
        if (sheetId >= 0 && sheetId < kIndexedSheets)
            return indexedSheets[std::size_t(sheetId)].get();
        const auto found = otherSheets.find(sheetId);
        return found == otherSheets.end() ? nullptr : &found->second;
    }

    static bool validCell(int row, int column)
    {
        return row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns;
    }

    // The ranges of sheet `s` that cover a valid cell, added to `formulas`
    // in the order their buckets list them, the wide ones after.
    void rangeListeners(const SheetListeners &s, int row, int column, std::vector<int> &formulas) const
    {
        const auto test = [&](int id) {
            const RangeEntry &r = ranges[std::size_t(id)];
            if (r.area.contains(row, column))
                formulas.push_back(r.formula);
        };
        if (!s.ranges[column].empty()) {
            const Bucket<int> &found = s.ranges[column][std::size_t(row >> kRangeBlockBits)];
            if (found.mayCover(row))
                for (int id : found.entries)
                    test(id);
        }
        for (int id : s.wideRanges)
            test(id);
    }

    Bucket<int> *rangeBucket(SheetListeners &s, int column, int block)
    {
        return &bucket(s.ranges[column], block, (kMaxRows >> kRangeBlockBits) + 1);
    }

    // Lists range `id` in the buckets its area covers, or takes it out of them.
    void listRange(SheetListeners &s, int id)
    {
        const Area &a = ranges[id].area;
        if (a.columnCount() > kWideColumns) {
            s.wideRanges.push_back(id);
            return;
        }
        for (int c = a.firstColumn; c <= a.lastColumn; ++c)
            for (int b = a.firstRow >> kRangeBlockBits; b <= a.lastRow >> kRangeBlockBits; ++b)
                rangeBucket(s, c, b)->add(id, a.firstRow, a.lastRow);
    }
    void unlistRange(SheetListeners &s, int id)
    {
        const Area &a = ranges[id].area;
        if (a.columnCount() > kWideColumns) {
            auto found = std::find(s.wideRanges.begin(), s.wideRanges.end(), id);
            if (found != s.wideRanges.end()) {
                *found = s.wideRanges.back();
                s.wideRanges.pop_back();
            }
            return;
        }
        for (int c = a.firstColumn; c <= a.lastColumn; ++c)
            for (int b = a.firstRow >> kRangeBlockBits; b <= a.lastRow >> kRangeBlockBits; ++b)
                rangeBucket(s, c, b)->removeFirst([id](int listed) { return listed == id; });
    }
};

DependencyGraph::DependencyGraph() : d(std::make_unique<Impl>()) {}
DependencyGraph::~DependencyGraph() = default;

bool DependencyGraph::addCell(int sheetId, int row, int column, int formula)
{
    if (!Impl::validCell(row, column))
        return false;
    SheetListeners &s = d->sheet(sheetId);
    bucket(s.cells[column], row >> kCellBlockBits, (kMaxRows >> kCellBlockBits) + 1).add({row, formula}, row, row);
    return true;
}

void DependencyGraph::removeCell(int sheetId, int row, int column, int formula)
{
    if (!Impl::validCell(row, column))
        return;
    SheetListeners *s = d->findSheet(sheetId);
    if (!s || s->cells[column].empty())
        return;
    s->cells[column][row >> kCellBlockBits].removeFirst(
        [&](const CellEntry &e) { return e.row == row && e.formula == formula; });
}

int DependencyGraph::addRange(int sheetId, const Area &area, int formula)
{
    Area a = area;
    a.firstRow = std::clamp(a.firstRow, 1, kMaxRows);
    a.lastRow = std::clamp(a.lastRow, 1, kMaxRows);
    a.firstColumn = std::clamp(a.firstColumn, 1, kMaxColumns);
    a.lastColumn = std::clamp(a.lastColumn, 1, kMaxColumns);
    int id;
    if (!d->freeRanges.empty()) {
        id = d->freeRanges.back();
        d->freeRanges.pop_back();
    } else {
        id = int(d->ranges.size());
        d->ranges.emplace_back();
    }
    d->ranges[id] = {sheetId, a, formula};
    d->listRange(d->sheet(sheetId), id);
    return id;
}

void DependencyGraph::removeRange(int id)
{
    RangeEntry &entry = d->ranges[id];
    if (entry.sheetId < 0)
        return;
    d->unlistRange(d->sheet(entry.sheetId), id);
    entry.sheetId = -1;
    d->freeRanges.push_back(id);
}

void DependencyGraph::listeners(int sheetId, int row, int column, std::vector<int> &formulas) const
{
    if (!Impl::validCell(row, column))
        return;
    const SheetListeners *found = d->findSheet(sheetId);
    if (!found)
        return;
    const SheetListeners &s = *found;
    if (!s.cells[column].empty()) {
        const CellBucket &cells = s.cells[column][row >> kCellBlockBits];
        if (cells.mayCover(row))
            cells.listenersOf(row, formulas);
    }
    d->rangeListeners(s, row, column, formulas);
}

void DependencyGraph::listenersOfRows(int sheetId, int column, const std::vector<int> &rows,
                                      std::vector<int> &formulas, std::vector<std::size_t> &ends) const
{
    formulas.clear();
    ends.clear();
    const SheetListeners *found = d->findSheet(sheetId);
    if (!found || column < 1 || column > kMaxColumns) {
        ends.assign(rows.size(), 0);
        return;
    }
    const SheetListeners &s = *found;
    const auto &blocks = s.cells[column];
    // A block's single cells ordered by row (countByRow, placeByRow).
    RowStarts starts;
    std::vector<int> ordered;
    int sortedBlock = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        if (Impl::validCell(row, column)) {
            if (!blocks.empty()) {
                const int block = row >> kCellBlockBits;
                const CellBucket &cells = blocks[std::size_t(block)];
                if (cells.mayCover(row)) {
                    if (block != sortedBlock) {
                        sortedBlock = block;
                        ordered.resize(countByRow(cells.entries, block, starts, 0));
                        placeByRow(cells.entries, block, starts, ordered.data());
                    }
                    const int offset = row & (kBlockRows - 1);
                    formulas.insert(formulas.end(), ordered.begin() + starts[std::size_t(offset)],
                                    ordered.begin() + starts[std::size_t(offset + 1)]);
                }
            }
            d->rangeListeners(s, row, column, formulas);
        }
        ends.push_back(formulas.size());
    }
}

void DependencyGraph::shiftRows(int sheetId, int firstRow, int lastRow, const std::function<int(int)> &mapRow,
                                const std::function<bool(int &, int &)> &mapSpan, std::vector<int> *listening,
                                const PlainRowShift *plain)
{
    // A row's new place (0: gone), asked for every listener below the edit.
    const auto newRow = [&mapRow, plain](int row) {
        if (!plain)
            return mapRow(row);
        if (row < plain->at)
            return row;
        if (plain->count < 0)
            return row < plain->at - plain->count ? 0 : row + plain->count;
        return row + plain->count <= kMaxRows ? row + plain->count : 0;
    };
    SheetListeners *found = d->findSheet(sheetId);
    if (!found)
        return;
    SheetListeners &s = *found;
    // A listener whose new row stays in its block changes its row where it
    // is (most of them: a few rows inserted or deleted move a block's rows
    // within it); the others leave their block for their new one.
    std::vector<CellEntry> moving;
    for (int c = 1; c <= kMaxColumns; ++c) {
        auto &blocks = s.cells[c];
        if (blocks.empty())
            continue;
        moving.clear();
        const int lastBlock = std::min(lastRow >> kCellBlockBits, int(blocks.size()) - 1);
        for (int b = firstRow >> kCellBlockBits; b <= lastBlock; ++b) {
            CellBucket &bucket = blocks[b];
            auto &entries = bucket.entries;
            bucket.entriesChanged();
            for (std::size_t i = 0; i < entries.size();) {
                CellEntry &e = entries[i];
                if (e.row < firstRow || e.row > lastRow) {
                    ++i;
                    continue;
                }
                if (listening)
                    listening->push_back(e.formula);
                const int row = newRow(e.row);
                if (Impl::validCell(row, c) && row >> kCellBlockBits == b) {
                    e.row = row;
                    bucket.firstRow = std::min(bucket.firstRow, row);
                    bucket.lastRow = std::max(bucket.lastRow, row);
                    ++i;
                    continue;
                }
                if (Impl::validCell(row, c))
                    moving.push_back({row, e.formula});
                e = entries.back();
                entries.pop_back();
            }
        }
        for (const CellEntry &e : moving)
            blocks[e.row >> kCellBlockBits].add(e, e.row, e.row);
    }
    for (int id = 0; id < int(d->ranges.size()); ++id) {
        RangeEntry &entry = d->ranges[id];
        if (entry.sheetId != sheetId || entry.area.lastRow < firstRow || entry.area.firstRow > lastRow)
            continue;
        if (listening)
            listening->push_back(entry.formula);
        if (entry.area.firstRow == 1 && entry.area.lastRow == kMaxRows)
            continue;
        int first = entry.area.firstRow, last = entry.area.lastRow;
        if (!mapSpan(first, last) || first < 1 || last > kMaxRows || first > last)
            continue;
        if (first == entry.area.firstRow && last == entry.area.lastRow)
            continue;
        d->unlistRange(s, id);
        entry.area.firstRow = first;
        entry.area.lastRow = last;
        d->listRange(s, id);
    }
}

void DependencyGraph::clear()
{
    for (std::unique_ptr<SheetListeners> &listeners : d->indexedSheets)
        listeners.reset();
    d->otherSheets.clear();
    d->ranges.clear();
    d->freeRanges.clear();
}

} // namespace kz::sheet
