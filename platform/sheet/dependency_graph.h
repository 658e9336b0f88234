#pragma once
// Who listens to which cells: the dependency graph of the recalculation. A
// formula listens to each single cell it reads and to each rectangle it reads
// as a whole; a rectangle is one listener however many cells it covers, so
// SUM(E2:E50001) or SUM(G:G) costs one entry, not one per cell.
//
// Listeners are found through buckets: single cells by column and block of 64
// rows, rectangles by column and block of 4096 rows (rectangles wider than 8
// columns are kept in one list per sheet and tested one by one).

#include "page_setup.h"

#include <functional>
#include <memory>
#include <vector>

namespace kz::sheet {

class DependencyGraph
{
public:
    DependencyGraph();
    ~DependencyGraph();

    // Returns whether the cell is one the graph holds (inside the sheet).
    bool addCell(int sheetId, int row, int column, int formula);
    void removeCell(int sheetId, int row, int column, int formula);
    // Returns the listener's id, for removeRange.
    int addRange(int sheetId, const Area &area, int formula);
    void removeRange(int id);
    // Appends to `formulas` every formula listening to the cell (a formula may
    // come more than once).
    void listeners(int sheetId, int row, int column, std::vector<int> &formulas) const;
    // The listeners of the cells of `rows` (rising) of `column`, as
    // listeners() gives them cell after cell: those of rows[i] are
    // formulas[ends[i - 1]] to formulas[ends[i] - 1] (from formulas[0] for
    // the first). The column's buckets are each walked once, not once a cell.
    void listenersOfRows(int sheetId, int column, const std::vector<int> &rows, std::vector<int> &formulas,
                         std::vector<std::size_t> &ends) const;
    // Whole rows of a sheet moved (inserted, deleted or moved): every listener
    // of that sheet from `firstRow` to `lastRow` follows, a single cell to
    // mapRow(row) (dropped when it gives 0: the row is gone), a rectangle to
    // the rows mapSpan gives (left where it was when it gives false, or when
    // it spans every row of the sheet). Costs what listens there, instead of
    // registering every formula again. `listening`, when given, takes every
    // formula that listened there (a single cell in those rows, a rectangle
    // reaching into them, whole columns included; a formula may come more
    // than once): the only ones whose references the move can change without
    // their own cell moving.
    // With `plain`, the rows are inserted or deleted, and a single cell's
    // row is worked out from it without calling mapRow (which must give
    // the same).
    struct PlainRowShift
    {
        int at = 1;
        int count = 0;  // > 0: rows inserted at `at`; < 0: rows `at` to at - count - 1 deleted
    };
    void shiftRows(int sheetId, int firstRow, int lastRow, const std::function<int(int)> &mapRow,
                   const std::function<bool(int &first, int &last)> &mapSpan,
                   std::vector<int> *listening = nullptr, const PlainRowShift *plain = nullptr);
    void clear();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kz::sheet
