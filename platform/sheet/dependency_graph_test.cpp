// The dependency graph against a plain list of who listens where: after any
// mix of cells and rectangles listened to, listeners dropped and rows moved,
// every cell asked about names exactly the formulas the list names.

#include "dependency_graph.h"

#include "cell_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace kz::sheet {
namespace {

struct Listened
{
    int sheetId;
    Area area;
    int formula;
    int rangeId = -1; // -1: a single cell
};

std::vector<int> expectedListeners(const std::vector<Listened> &model, int sheetId, int row, int column)
{
    std::vector<int> formulas;
    for (const Listened &l : model)
        if (l.sheetId == sheetId && l.area.contains(row, column))
            formulas.push_back(l.formula);
    std::sort(formulas.begin(), formulas.end());
    return formulas;
}

std::vector<int> graphListeners(const DependencyGraph &graph, int sheetId, int row, int column)
{
    std::vector<int> formulas;
    graph.listeners(sheetId, row, column, formulas);
    std::sort(formulas.begin(), formulas.end());
    return formulas;
}

// Rows written downwards below every listener, rows written among them,
// listeners dropped (a bucket emptied and filled again), rows inserted and
// deleted: a cell always finds its listeners, and only those.
TEST(DependencyGraph, ListenersFoundWhereverRowsAreWrittenDroppedOrMoved)
{
    std::mt19937 random(20261215);
    // The sheets of each round: the first ids of a workbook, ids on both
    // sides of those the graph keeps by index, the id a file gives a
    // reference to a deleted sheet.
    const std::vector<int> sheetsOfRound[] = {{0, 1}, {0, 1}, {63, 64}, {2, std::numeric_limits<int>::max()}};
    for (int round = 0; round < 4; ++round) {
        const std::vector<int> &sheets = sheetsOfRound[round];
        DependencyGraph graph;
        std::vector<Listened> model;
        int nextFormula = 0;
        const auto pick = [&random](int first, int last) {
            return std::uniform_int_distribution<int>(first, last)(random);
        };
        for (int step = 0; step < 3000; ++step) {
            const int action = pick(0, 99);
            const int sheetId = sheets[std::size_t(pick(0, int(sheets.size()) - 1))];
            if (action < 45) {
                // Mostly rows going down, as a build writes them.
                const int row = step % 3 == 0 ? pick(1, 300) : std::min(kMaxRows, 1 + step / 4 + pick(0, 3));
                const int column = pick(1, 6);
                graph.addCell(sheetId, row, column, nextFormula);
                model.push_back({sheetId, {row, column, row, column}, nextFormula++});
            } else if (action < 60) {
                const int first = pick(1, 900), column = pick(1, 6);
                const Area area{first, column, first + pick(0, 5000), column + (pick(0, 9) == 0 ? 9 : pick(0, 2))};
                const int id = graph.addRange(sheetId, area, nextFormula);
                Area clamped = area;
                clamped.lastRow = std::min(clamped.lastRow, kMaxRows);
                model.push_back({sheetId, clamped, nextFormula++, id});
            } else if (action < 85 && !model.empty()) {
                const std::size_t k = std::size_t(pick(0, int(model.size()) - 1));
                const Listened gone = model[k];
                if (gone.rangeId >= 0)
                    graph.removeRange(gone.rangeId);
                else
                    graph.removeCell(gone.sheetId, gone.area.firstRow, gone.area.firstColumn, gone.formula);
                model.erase(model.begin() + std::ptrdiff_t(k));
            } else if (action < 90) {
                // Rows `at` onwards move down by `by` (an insertion), or rows
                // `at` to at+by-1 go and those below move up (a deletion).
                const int at = pick(1, 600), by = pick(1, 70);
                const bool insert = pick(0, 1) == 0;
                const auto mapRow = [&](int row) {
                    if (insert)
                        return row >= at ? (row + by <= kMaxRows ? row + by : 0) : row;
                    if (row < at)
                        return row;
                    return row < at + by ? 0 : row - by;
                };
                const auto mapSpan = [&](int &first, int &last) {
                    if (insert) {
                        if (first >= at)
                            first += by;
                        if (last >= at)
                            last = std::min(kMaxRows, last + by);
                        return true;
                    }
                    const int newFirst = first < at ? first : std::max(at, first - by);
                    const int newLast = last < at ? last : std::max(at - 1, last - by);
                    first = newFirst;
                    last = newLast;
                    return true;
                };
                // Half the time told as a plain insertion or deletion.
                const DependencyGraph::PlainRowShift plain{at, insert ? by : -by};
                graph.shiftRows(sheetId, 1, kMaxRows, mapRow, mapSpan, nullptr, pick(0, 1) ? &plain : nullptr);
                std::vector<Listened> moved;
                for (Listened l : model) {
                    if (l.sheetId != sheetId) {
                        moved.push_back(l);
                        continue;
                    }
                    if (l.rangeId < 0) {
                        const int row = mapRow(l.area.firstRow);
                        if (row == 0)
                            continue;
                        l.area.firstRow = l.area.lastRow = row;
                    } else {
                        const bool everyRow = l.area.firstRow == 1 && l.area.lastRow == kMaxRows;
                        int first = l.area.firstRow, last = l.area.lastRow;
                        if (!everyRow && mapSpan(first, last) && first >= 1 && last <= kMaxRows && first <= last) {
                            l.area.firstRow = first;
                            l.area.lastRow = last;
                        }
                    }
                    moved.push_back(l);
                }
                model = std::move(moved);
            }
            // Cells asked about: around the rows written lately, and anywhere.
            for (int probe = 0; probe < 6; ++probe) {
                const int asked = sheets[std::size_t(pick(0, int(sheets.size()) - 1))];
                const int row = probe % 2 == 0 ? std::max(1, std::min(kMaxRows, 1 + step / 4 + pick(-2, 3)))
                                               : pick(1, 7000);
                const int column = pick(1, 12);
                ASSERT_EQ(graphListeners(graph, asked, row, column), expectedListeners(model, asked, row, column))
                    << "round " << round << ", step " << step << ", sheet " << asked << ", row " << row
                    << ", column " << column;
            }
            // The rows of a column asked about in one go: each row's
            // listeners as that row asked alone finds them, in that order.
            if (step % 25 == 0) {
                const int asked = sheets[std::size_t(pick(0, int(sheets.size()) - 1))];
                const int column = pick(0, 7);
                std::vector<int> rows;
                for (int row = pick(1, 3); row <= kMaxRows + 2; row += step % 2 == 0 ? pick(1, 3) : pick(1, 400))
                    rows.push_back(row);
                std::vector<int> found = {-5};
                std::vector<std::size_t> ends = {99};
                graph.listenersOfRows(asked, column, rows, found, ends);
                ASSERT_EQ(ends.size(), rows.size());
                std::size_t from = 0;
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    std::vector<int> alone;
                    graph.listeners(asked, rows[i], column, alone);
                    ASSERT_LE(from, ends[i]);
                    ASSERT_EQ(std::vector<int>(found.begin() + std::ptrdiff_t(from), found.begin() + std::ptrdiff_t(ends[i])),
                              alone)
                        << "round " << round << ", step " << step << ", sheet " << asked << ", row " << rows[i]
                        << ", column " << column;
                    from = ends[i];
                }
                ASSERT_EQ(from, found.size());
            }
        }
    }
}

// A plain insertion or deletion of rows moves a cell's listeners as the
// same edit told row by row does: rows pushed off the end of the sheet, the
// rows deleted and the first and last rows after them.
TEST(DependencyGraph, APlainRowShiftMovesListenersAsItsRowByRowMapDoes)
{
    const int rows[] = {1, 4, 5, 7, 8, 9, 63, 64, 65, 200, kMaxRows - 5, kMaxRows - 4, kMaxRows};
    const DependencyGraph::PlainRowShift shifts[] = {{5, 3}, {5, -3}, {1, 1}, {1, -4}, {kMaxRows - 4, 2},
                                                     {kMaxRows, -1}, {64, 60}, {8, -57}};
    for (const DependencyGraph::PlainRowShift &shift : shifts) {
        const auto mapRow = [shift](int row) {
            if (row < shift.at)
                return row;
            if (shift.count < 0)
                return row < shift.at - shift.count ? 0 : row + shift.count;
            return row + shift.count <= kMaxRows ? row + shift.count : 0;
        };
        const auto mapSpan = [](int &, int &) { return false; };
        DependencyGraph byMap, byShift;
        for (int k = 0; k < int(std::size(rows)); ++k)
            for (DependencyGraph *graph : {&byMap, &byShift})
                graph->addCell(1, rows[k], 2, k);
        std::vector<int> listenedByMap, listenedByShift;
        byMap.shiftRows(1, 1, kMaxRows, mapRow, mapSpan, &listenedByMap);
        byShift.shiftRows(1, 1, kMaxRows, mapRow, mapSpan, &listenedByShift, &shift);
        std::sort(listenedByMap.begin(), listenedByMap.end());
        std::sort(listenedByShift.begin(), listenedByShift.end());
        EXPECT_EQ(listenedByShift, listenedByMap) << shift.at << " " << shift.count;
        for (int k = 0; k < int(std::size(rows)); ++k) {
            const int row = mapRow(rows[k]);
            if (row == 0)
                continue;
            EXPECT_EQ(graphListeners(byShift, 1, row, 2), graphListeners(byMap, 1, row, 2))
                << shift.at << " " << shift.count << " row " << rows[k];
            EXPECT_EQ(graphListeners(byShift, 1, row, 2), std::vector<int>{k})
                << shift.at << " " << shift.count << " row " << rows[k];
        }
    }
}

// The formulas listening to one cell come in the order the graph lists them
// (a listener dropped gives its place to the last of its block of rows),
// however often the block was asked about since it last changed: first
// asks, asks repeated many times, asks between listeners added, dropped
// and rows moved, of blocks listed downwards or in any order. That order is
// the order the formulas become dirty in.
TEST(DependencyGraph, ACellsListenersComeInTheirListedOrderHoweverOftenAsked)
{
    std::mt19937 random(20261218);
    const auto pick = [&random](int first, int last) { return std::uniform_int_distribution<int>(first, last)(random); };
    constexpr int kSheet = 1, kRows = 200, kColumns = 3;
    DependencyGraph graph;
    // [column][block of 64 rows]: the entries as listed, the row and the formula.
    std::vector<std::vector<std::vector<std::pair<int, int>>>> listed(
        kColumns + 1, std::vector<std::vector<std::pair<int, int>>>(kRows / 64 + 1));
    const auto expected = [&](int row, int column) {
        std::vector<int> formulas;
        for (const auto &[r, f] : listed[std::size_t(column)][std::size_t(row >> 6)])
            if (r == row)
                formulas.push_back(f);
        return formulas;
    };
    const auto ask = [&](int row, int column) {
        std::vector<int> formulas = {-1};
        graph.listeners(kSheet, row, column, formulas);
        formulas.erase(formulas.begin());
        return formulas;
    };
    int nextFormula = 0;
    for (int step = 0; step < 5000; ++step) {
        const int column = pick(1, kColumns);
        // First rows listed downwards, as a build lists them (the last one
        // listed sometimes dropped), then anywhere. Few rows, so that a row
        // has several listeners and a block many.
        const bool downwards = step < 1500;
        const int row = downwards ? 1 + step * kRows / 1500 : pick(1, kRows);
        auto &block = listed[std::size_t(column)][std::size_t(row >> 6)];
        if (pick(0, 2) > 0 || block.empty()) {
            graph.addCell(kSheet, row, column, nextFormula);
            block.emplace_back(row, nextFormula++);
        } else {
            const std::size_t k = downwards ? block.size() - 1 : std::size_t(pick(0, int(block.size()) - 1));
            graph.removeCell(kSheet, block[k].first, column, block[k].second);
            block[k] = block.back();
            block.pop_back();
        }
        // One cell asked once, another asked again and again.
        const int once = pick(1, kRows), onceColumn = pick(1, kColumns);
        ASSERT_EQ(ask(once, onceColumn), expected(once, onceColumn)) << "step " << step << ", row " << once;
        const int often = pick(1, kRows), oftenColumn = pick(1, kColumns), times = pick(1, 6);
        for (int t = 0; t < times; ++t)
            ASSERT_EQ(ask(often, oftenColumn), expected(often, oftenColumn))
                << "step " << step << ", row " << often << ", ask " << t;
        if (step % 50 == 0) {
            for (int r = 1; r <= kRows; ++r)
                ASSERT_EQ(ask(r, column), expected(r, column)) << "step " << step << ", row " << r;
        }
    }
    // Rows moved after the blocks were asked about: each row's listeners,
    // asked again and again, come as the rows of the column asked in one go
    // (a sort of the listed entries of their own) give them.
    for (int shift = 0; shift < 40; ++shift) {
        const DependencyGraph::PlainRowShift plain{pick(1, kRows), pick(0, 1) ? pick(1, 70) : -pick(1, 20)};
        const auto mapSpan = [](int &, int &) { return false; };
        graph.shiftRows(kSheet, 1, kMaxRows, {}, mapSpan, nullptr, &plain);
        if (shift % 2 == 0)
            graph.addCell(kSheet, pick(1, kRows), pick(1, kColumns), nextFormula++);
        for (int column = 1; column <= kColumns; ++column) {
            std::vector<int> rows;
            for (int r = 1; r <= kRows + 80; ++r)
                rows.push_back(r);
            std::vector<int> found;
            std::vector<std::size_t> ends;
            graph.listenersOfRows(kSheet, column, rows, found, ends);
            for (int t = 0; t < 4; ++t) {
                std::size_t from = 0;
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    ASSERT_EQ(ask(rows[i], column), std::vector<int>(found.begin() + std::ptrdiff_t(from),
                                                                     found.begin() + std::ptrdiff_t(ends[i])))
                        << "shift " << shift << ", row " << rows[i] << ", ask " << t;
                    from = ends[i];
                }
            }
        }
    }
}

} // namespace
} // namespace kz::sheet
