// Structural editing: inserting, deleting and moving rows, columns and cells.
//
// Every such edit is one Shift: along one axis (rows move or columns move),
// from position `at`, by `count` (positive inserts, negative deletes), within
// a band of the other axis (the whole sheet for whole rows or columns); or a
// move of `count` whole rows from `from` to just before row `at`, the rows
// between closing up (the cells, their looks and the row settings follow
// their rows; references follow as an insertion at `at`, a cut of the rows
// pasted into it and the deletion of their former place would move them). The
// cells move first; then every formula of every sheet and every defined name
// is re-encoded: each reference is made absolute from the formula's old
// position, moved by the shift, and encoded again from the formula's new
// position. A formula whose references keep the same encoding keeps its shared
// compiled form, so a filled column costs nothing to move.

#include "workbook_impl.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace kz::sheet {
namespace {

struct Shift
{
    int sheetId = 0;
    bool rows = true;        // rows move (down or up); otherwise columns move
    int at = 1;
    int count = 0;           // > 0 inserted, < 0 deleted
    int bandFirst = 1, bandLast = kMaxColumns;
    // A move: rows `from` to from + count - 1 go before row `at` (count > 0).
    bool move = false;
    int from = 0;

    int limit() const { return rows ? kMaxRows : kMaxColumns; }
    int deletedLast() const { return at - count - 1; }
    // A move's rows that change place: from the first of the block and
    // `at` to the last of the block and the row before `at`.
    int movedFirst() const { return std::min(from, at); }
    int movedLast() const { return std::max(from + count - 1, at - 1); }
    // The first position an edit changes.
    int firstChanged() const { return move ? movedFirst() : at; }
};

// The shifts of one edit, at most one per sheet: rows inserted or deleted on
// several sheets at once re-encode each formula once.
struct Shifts
{
    std::vector<Shift> list;

    const Shift *of(int sheetId) const
    {
        for (const Shift &shift : list)
            if (shift.sheetId == sheetId)
                return &shift;
        return nullptr;
    }
};

// Where a move takes row `p` (rows outside the moved ones stay).
int movedRow(int p, const Shift &s)
{
    const int last = s.from + s.count - 1;
    if (s.at > last) {
        if (p >= s.from && p <= last)
            return p + s.at - s.count - s.from;
        if (p > last && p < s.at)
            return p - s.count;
    } else {
        if (p >= s.from && p <= last)
            return p - (s.from - s.at);
        if (p >= s.at && p < s.from)
            return p + s.count;
    }
    return p;
}

// A span of rows through a move: an insertion of `count` rows at `at`, the
// moved rows' cut pasted into them (a span wholly inside them follows), and
// the deletion of their former place.
std::optional<std::pair<int, int>> movedSpanOfMove(int first, int last, const Shift &s)
{
    if (last < s.movedFirst() || first > s.movedLast())
        return std::make_pair(first, last);
    const int n = s.count;
    int f = first >= s.at ? first + n : first;
    int l = last >= s.at ? last + n : last;
    const int a = s.from >= s.at ? s.from + n : s.from, b = a + n - 1;
    if (f >= a && l <= b) {
        f += s.at - a;
        l += s.at - a;
    }
    const int newFirst = f < a ? f : (f > b ? f - n : a);
    const int newLast = l < a ? l : (l > b ? l - n : a - 1);
    if (newFirst > newLast)
        return std::nullopt;
    return std::make_pair(newFirst, newLast);
}

// The new position along the shifted axis, nothing when deleted or pushed
// off the end of the sheet. Inline: asked for every formula, cell and
// listener after the edit.
[[gnu::always_inline]] inline std::optional<int> movedPosition(int p, const Shift &s)
{
    if (p < s.firstChanged())
        return p;
    if (s.move)
        return movedRow(p, s);
    if (s.count > 0) {
        if (p < s.at)
            return p;
        return p + s.count <= s.limit() ? std::optional<int>(p + s.count) : std::nullopt;
    }
    if (p < s.at)
        return p;
    if (p <= s.deletedLast())
        return std::nullopt;
    return p + s.count;
}

// The moves of one edit of whole rows (one a sheet), as the cells a formula
// listens to follow them: a cell in the rows that may move takes its new
// row, one in deleted rows goes (the last taking its place).
void followRowMoves(ListenedCells &cells, std::span<const Workbook::Impl::RowMove> moves)
{
    for (std::size_t i = 0; i < cells.size();) {
        CellKey &key = cells[i];
        const auto move = std::find_if(moves.begin(), moves.end(),
                                       [&key](const Workbook::Impl::RowMove &m) { return m.sheetId == key.sheetId; });
        if (move == moves.end() || key.row < move->first || key.row > move->last) {
            ++i;
            continue;
        }
        Shift shift{move->sheetId, true, move->at, move->count, 1, kMaxColumns, move->move, move->from};
        if (const int row = movedPosition(key.row, shift).value_or(0)) {
            key.row = row;
            ++i;
        } else {
            key = cells.back();
            cells.pop_back();
        }
    }
}

// The moves logged before the log is brought along for every formula and
// starts again: a formula listening to nothing the edits touched replays
// at most this many when its links are next read.
constexpr std::size_t kMostRowMoves = 1024;

// A span [first, last] along the shifted axis; nothing when wholly deleted.
std::optional<std::pair<int, int>> movedSpan(int first, int last, const Shift &s)
{
    if (s.move)
        return movedSpanOfMove(first, last, s);
    if (s.count > 0) {
        const int newFirst = first >= s.at ? first + s.count : first;
        const int newLast = std::min(last >= s.at ? last + s.count : last, s.limit());
        if (newFirst > s.limit())
            return std::nullopt;
        return std::make_pair(newFirst, newLast);
    }
    const int a = s.at, b = s.deletedLast(), n = -s.count;
    const int newFirst = first < a ? first : (first > b ? first - n : a);
    const int newLast = last < a ? last : (last > b ? last - n : a - 1);
    if (newFirst > newLast)
        return std::nullopt;
    return std::make_pair(newFirst, newLast);
}

struct Rewrite
{
    std::optional<Formula> formula;   // set when the tokens changed
    bool changedInPlace = false;      // the tokens changed in the formula itself
    bool extentChanged = false;       // a reference now covers other cells, or none
    bool targetsMoved = false;        // a reference now designates other rows or columns
};

class Reencoder
{
public:
    Reencoder(const Shifts &shifts, int ownerSheetId, int oldRow, int oldColumn, int newRow, int newColumn)
        : m_shifts(shifts), m_ownerSheet(ownerSheetId), m_oldRow(oldRow), m_oldColumn(oldColumn),
          m_newRow(newRow), m_newColumn(newColumn)
    {
    }

    // Most formulas of a shift keep their tokens: they are copied only on the
    // first token that changes, or changed where they are when `inPlace` is
    // the formula itself, held by its cell alone.
    Rewrite run(const Formula &formula, Formula *inPlace = nullptr)
    {
        Rewrite result;
        // A formula that stays where it is keeps every reference to another sheet.
        const bool ownerStays = m_oldRow == m_newRow && m_oldColumn == m_newColumn;
        for (std::size_t i = 0; i < formula.tokens.size(); ++i) {
            const Token &original = formula.tokens[i];
            if ((original.kind != TokenKind::Reference && original.kind != TokenKind::Area)
                || (original.flags & kDeletedRef))
                continue;
            const Shift *shift = m_shifts.of(original.sheet >= 0 ? original.sheet : m_ownerSheet);
            if (ownerStays && !shift)
                continue;
            // Nor those to cells before the first the edit changes.
            if (ownerStays && before(original, *shift))
                continue;
            Token t = original;
            reencode(t, shift, result);
            if (t == original)
                continue;
            if (inPlace) {
                inPlace->tokens[i] = t;
                result.changedInPlace = true;
                continue;
            }
            if (!result.formula)
                result.formula = formula;
            result.formula->tokens[i] = t;
        }
        return result;
    }

private:
    // Whether a reference of a formula that stays where it is lies wholly
    // before the first row (or column) the edit changes: it keeps its cells,
    // its extent and its encoding.
    bool before(const Token &t, const Shift &shift) const
    {
        if (t.flags & (shift.rows ? kWholeColumns : kWholeRows))
            return false;
        const auto along = [this, &shift](const RefCorner &corner) {
            return shift.rows ? absoluteRow(corner, m_oldRow) : absoluteColumn(corner, m_oldColumn);
        };
        const int last = t.kind == TokenKind::Area ? std::max(along(t.first), along(t.last)) : along(t.first);
        return last < shift.firstChanged();
    }

    // Corner coordinates as (along the shifted axis, across it). `shift` is
    // that of the sheet the reference names, if it has one.
    void reencode(Token &t, const Shift *shift, Rewrite &result)
    {
        bool &extentChanged = result.extentChanged;
        const bool isArea = t.kind == TokenKind::Area;
        int r1 = absoluteRow(t.first, m_oldRow), c1 = absoluteColumn(t.first, m_oldColumn);
        int r2 = isArea ? absoluteRow(t.last, m_oldRow) : r1;
        int c2 = isArea ? absoluteColumn(t.last, m_oldColumn) : c1;
        if (shift) {
            const Shift &sh = *shift;
            const bool wholeAlong = sh.rows ? (t.flags & kWholeColumns) : (t.flags & kWholeRows);
            int &along1 = sh.rows ? r1 : c1, &along2 = sh.rows ? r2 : c2;
            const int across1 = sh.rows ? c1 : r1, across2 = sh.rows ? c2 : r2;
            const bool followsCells = across1 >= sh.bandFirst && across2 <= sh.bandLast;
            // Cells moved within (or out of) a reference that does not move with
            // them: its value may change.
            if ((wholeAlong || !followsCells) && across1 <= sh.bandLast && across2 >= sh.bandFirst
                && along2 >= sh.firstChanged() && (!sh.move || along1 <= sh.movedLast()))
                extentChanged = true;
            // A range taking in part of a move covers other cells after it.
            if (sh.move && isArea && along2 >= sh.movedFirst() && along1 <= sh.movedLast()
                && !(along1 >= sh.from && along2 < sh.from + sh.count))
                extentChanged = true;
            if (followsCells && !wholeAlong) {
                const auto span = movedSpan(along1, along2, sh);
                if (!span) {
                    t.flags |= kDeletedRef;
                    extentChanged = true;
                    result.targetsMoved = true;
                    return;
                }
                if (span->second - span->first != along2 - along1)
                    extentChanged = true;
                if (span->first != along1 || span->second != along2)
                    result.targetsMoved = true;
                along1 = span->first;
                along2 = span->second;
            }
        }
        encode(t.first, r1, c1);
        if (isArea)
            encode(t.last, r2, c2);
    }

    void encode(RefCorner &corner, int row, int column) const
    {
        corner.row = corner.rowAbsolute ? row : row - m_newRow;
        corner.column = corner.columnAbsolute ? column : column - m_newColumn;
    }

    const Shifts &m_shifts;
    int m_ownerSheet, m_oldRow, m_oldColumn, m_newRow, m_newColumn;
};

// An entry of a sheet's settings (a map by row or column, or a set of them)
// listed with its new key.
template <typename Container, typename = void>
struct MovedEntry
{
    using type = int;
};
template <typename Container>
struct MovedEntry<Container, std::void_t<typename Container::mapped_type>>
{
    using type = std::pair<int, typename Container::mapped_type>;
};

// What an edit of whole rows notes of each formula (by index), for the
// re-encoding to visit only the formulas noted.
enum FormulaMark : char {
    kListensToMovedRows = 1,  // listened to a row that moves (the graph)
    kCellMoves = 2,           // its cell moves
};

// Applies a shift to cells, formulas, names and sheet settings.
struct ShiftApplier
{
    Workbook::Impl &d;
    SheetData &sheet;
    Shift shift;
    // When whole rows move on every sheet of the edit: the formulas whose
    // cells move are marked kCellMoves as their cells are.
    std::vector<char> *marks = nullptr;

    void markMoved(const CellSlot &slot) const
    {
        if (marks && slot.formula >= 0)
            (*marks)[std::size_t(slot.formula)] |= kCellMoves;
    }

    bool inBand(int across) const { return across >= shift.bandFirst && across <= shift.bandLast; }

    // Whether an insertion would push a used cell off the sheet.
    bool wouldLoseData() const
    {
        if (shift.count < 0 || shift.move)
            return false;
        const int firstLost = shift.limit() - shift.count + 1;
        for (int c = 1; c <= kMaxColumns; ++c) {
            const Column &column = sheet.columns[c];
            if (column.cells.empty())
                continue;
            if (shift.rows) {
                if (inBand(c) && column.cells.back().row >= firstLost)
                    return true;
            } else if (c >= firstLost) {
                for (const CellSlot &slot : column.cells)
                    if (inBand(slot.row))
                        return true;
            }
        }
        return false;
    }

    void clearDeleted()
    {
        if (shift.count > 0 || shift.move)
            return;
        for (int c = 1; c <= kMaxColumns; ++c) {
            Column &column = sheet.columns[c];
            if (shift.rows) {
                // Only the deleted rows of the column are visited.
                if (!inBand(c))
                    continue;
                const std::size_t end = column.lowerBound(shift.deletedLast() + 1);
                for (std::size_t i = column.lowerBound(shift.at); i < end; ++i)
                    releaseFormulaOf(column.cells[i]);
                continue;
            }
            if (c < shift.at || c > shift.deletedLast())
                continue;
            for (CellSlot &slot : column.cells)
                if (inBand(slot.row))
                    releaseFormulaOf(slot);
        }
    }

    void releaseFormulaOf(CellSlot &slot)
    {
        if (slot.formula >= 0) {
            d.releaseFormula(slot.formula);
            slot.formula = -1;
        }
    }

    // Rows move in place: the cells below the shift keep their order.
    void moveRowsOfColumns()
    {
        if (shift.move) {
            moveBlockOfColumns();
            return;
        }
        for (int c = shift.bandFirst; c <= shift.bandLast; ++c) {
            Column &column = sheet.columns[c];
            std::vector<CellSlot> &cells = column.cells;
            std::size_t from = column.lowerBound(shift.at);
            if (shift.count < 0) {
                const std::size_t end = column.lowerBound(shift.deletedLast() + 1);
                if (end > from) {
                    closeUpColumn(column, from, end);
                    continue;
                }
            }
            // Through plain pointers: a mark written is a char, which the
            // compiler would otherwise take for a write to the vectors too.
            CellSlot *const moving = cells.data();
            const std::size_t size = cells.size();
            if (char *const marked = marks ? marks->data() : nullptr) {
                for (std::size_t i = from; i < size; ++i) {
                    moving[i].row += shift.count;
                    if (moving[i].formula >= 0)
                        marked[moving[i].formula] |= kCellMoves;
                }
            } else {
                for (std::size_t i = from; i < size; ++i)
                    moving[i].row += shift.count;
            }
            column.hint = 0;
            moveRunsOfColumn(column);
        }
    }

    // [begin, middle) and [middle, end) change places, the smaller one
    // waiting aside while the other slides over.
    static void turnBlocksRound(std::vector<CellSlot>::iterator begin, std::vector<CellSlot>::iterator middle,
                                std::vector<CellSlot>::iterator end)
    {
        if (begin == middle || middle == end)
            return;
        if (middle - begin <= end - middle) {
            std::vector<CellSlot> aside(std::make_move_iterator(begin), std::make_move_iterator(middle));
            const auto rest = std::move(middle, end, begin);
            std::move(aside.begin(), aside.end(), rest);
        } else {
            std::vector<CellSlot> aside(std::make_move_iterator(middle), std::make_move_iterator(end));
            std::move_backward(begin, middle, end);
            std::move(aside.begin(), aside.end(), begin);
        }
    }

    // Rows deleted where the column has cells (indexes `from` to `end`):
    // each cell after them moves up into place and takes its new row in one
    // pass over the rest of the column, instead of the column being closed
    // up first and its rows renumbered in a second pass (on a long sheet,
    // the cells below the edit are more than the caches hold).
    [[gnu::noinline]] void closeUpColumn(Column &column, std::size_t from, std::size_t end)
    {
        std::vector<CellSlot> &cells = column.cells;
        CellSlot *const data = cells.data();
        const std::size_t size = cells.size();
        char *const marked = marks ? marks->data() : nullptr;
        std::size_t write = from;
        for (std::size_t read = end; read < size; ++read, ++write) {
            CellSlot &to = data[write];
            CellSlot &moved = data[read];
            to.row = moved.row + shift.count;
            to.formula = moved.formula;
            to.format = moved.format;
            to.value = std::move(moved.value);
            if (marked && to.formula >= 0)
                marked[to.formula] |= kCellMoves;
        }
        cells.resize(write);
        column.hint = 0;
        moveRunsOfColumn(column);
    }

    // A move: the cells of the rows that change place take their new rows,
    // then keep the column in order; so do the runs, cut where the moved
    // rows begin and end.
    void moveBlockOfColumns()
    {
        const int first = shift.movedFirst(), last = shift.movedLast();
        // The rows moved and the rows they pass over are two blocks that
        // change places, each keeping its order: the cells in order again
        // are the two blocks turned round, without a sort.
        const int movedEnd = shift.from + shift.count;
        const bool twoBlocks = shift.at < shift.from || shift.at > movedEnd - 1;
        const int secondBlock = shift.at < shift.from ? shift.from : movedEnd;
        for (int c = 1; c <= kMaxColumns; ++c) {
            Column &column = sheet.columns[c];
            std::vector<CellSlot> &cells = column.cells;
            const auto begin = cells.begin() + std::ptrdiff_t(column.lowerBound(first));
            const auto end = cells.begin() + std::ptrdiff_t(column.lowerBound(last + 1));
            const auto middle = twoBlocks ? cells.begin() + std::ptrdiff_t(column.lowerBound(secondBlock)) : end;
            for (auto it = begin; it != end; ++it) {
                it->row = movedRow(it->row, shift);
                markMoved(*it);
            }
            if (twoBlocks)
                turnBlocksRound(begin, middle, end);
            else
                std::sort(begin, end, [](const CellSlot &x, const CellSlot &y) { return x.row < y.row; });
            column.hint = 0;
            if (column.formatRuns.empty())
                continue;
            const int cuts[] = {first, shift.from, shift.from + shift.count, shift.at, last + 1};
            std::vector<FormatRun> pieces;
            for (const FormatRun &run : column.formatRuns) {
                int start = run.firstRow;
                for (int cut : cuts)
                    if (cut > start && cut <= run.lastRow) {
                        pieces.push_back({start, cut - 1, run.format});
                        start = cut;
                    }
                pieces.push_back({start, run.lastRow, run.format});
            }
            for (FormatRun &piece : pieces) {
                const int moved = movedRow(piece.firstRow, shift);
                piece.lastRow += moved - piece.firstRow;
                piece.firstRow = moved;
            }
            std::sort(pieces.begin(), pieces.end(),
                      [](const FormatRun &x, const FormatRun &y) { return x.firstRow < y.firstRow; });
            column.formatRuns.clear();
            for (const FormatRun &piece : pieces)
                appendRun(column.formatRuns, piece);
        }
    }

    // Runs follow their rows; rows inserted inside a run take nothing from it,
    // as they take no cell. The runs are moved where they are: those ending
    // before the edit stay, the few it cuts are worked out apart, and those
    // after it only change their rows, in one pass (a report inserts rows at
    // every page break of a sheet holding a run on nearly every row).
    void moveRunsOfColumn(Column &column) const
    {
        std::vector<FormatRun> &runs = column.formatRuns;
        const auto firstMoved = std::lower_bound(runs.begin(), runs.end(), shift.at,
                                                 [](const FormatRun &run, int row) { return run.lastRow < row; });
        if (firstMoved == runs.end())
            return;
        std::size_t write = std::size_t(firstMoved - runs.begin()), read = write;
        // The runs the edit cuts, and what is left of them in order: the
        // run rows are inserted into, before and after them; of the runs
        // rows are deleted from, the one starting before and the one ending
        // after those rows.
        const int movedFrom = shift.count > 0 ? shift.at : shift.deletedLast() + 1;
        FormatRun pieces[2];
        std::size_t pieceCount = 0;
        for (; read < runs.size() && runs[read].firstRow < movedFrom; ++read) {
            const FormatRun &run = runs[read];
            int first = run.firstRow;
            if (shift.count > 0) {
                pieces[pieceCount++] = {run.firstRow, shift.at - 1, run.format};
                first = shift.at;
            }
            if (const auto span = movedSpan(first, run.lastRow, shift))
                pieces[pieceCount++] = {span->first, span->second, run.format};
        }
        // An insertion cutting a run in two needs one more place.
        if (pieceCount > read - write) {
            runs.insert(runs.begin() + std::ptrdiff_t(read), pieceCount - (read - write), FormatRun());
            read = write + pieceCount;
        }
        const auto put = [&](const FormatRun &run) {
            if (write > 0 && runs[write - 1].lastRow + 1 == run.firstRow && runs[write - 1].format == run.format)
                runs[write - 1].lastRow = run.lastRow;
            else
                runs[write++] = run;
        };
        for (std::size_t k = 0; k < pieceCount; ++k)
            put(pieces[k]);
        const std::size_t end = runs.size();
        if (read < end) {
            // The first run after the edit may join the last one before it
            // (rows deleted between two runs of one format).
            FormatRun next = runs[read++];
            if (shift.count > 0 && next.firstRow + shift.count > shift.limit()) {
                runs.resize(write);
                return;
            }
            next.firstRow += shift.count;
            next.lastRow = std::min(next.lastRow + shift.count, shift.limit());
            put(next);
        }
        const int count = shift.count;
        if (count < 0 || (read < end && runs[end - 1].lastRow + count <= shift.limit())) {
            // Nothing pushed off the sheet: every run moves by the count.
            for (; read < end; ++read, ++write) {
                runs[write].firstRow = runs[read].firstRow + count;
                runs[write].lastRow = runs[read].lastRow + count;
                runs[write].format = runs[read].format;
            }
        } else {
            for (; read < end && runs[read].firstRow + count <= shift.limit(); ++read, ++write)
                runs[write] = {runs[read].firstRow + count, std::min(runs[read].lastRow + count, shift.limit()),
                               runs[read].format};
        }
        runs.resize(write);
    }

    void moveColumnsOfRows()
    {
        std::vector<Column> moved(kMaxColumns + 1);
        for (int c = 1; c <= kMaxColumns; ++c)
            for (CellSlot &slot : sheet.columns[c].cells) {
                if (!inBand(slot.row)) {
                    moved[c].cells.push_back(std::move(slot));
                } else if (const auto column = movedPosition(c, shift)) {
                    moved[*column].cells.push_back(std::move(slot));
                }
            }
        // The rows of a run inside the band move with its column; the others stay.
        std::vector<std::vector<FormatRun>> runs(kMaxColumns + 1);
        for (int c = 1; c <= kMaxColumns; ++c)
            for (const FormatRun &run : sheet.columns[c].formatRuns) {
                if (run.firstRow < shift.bandFirst)
                    runs[c].push_back({run.firstRow, std::min(run.lastRow, qint32(shift.bandFirst - 1)), run.format});
                const int first = std::max(run.firstRow, qint32(shift.bandFirst));
                const int last = std::min(run.lastRow, qint32(shift.bandLast));
                if (first <= last)
                    if (const auto column = movedPosition(c, shift); column && *column <= kMaxColumns)
                        runs[*column].push_back({first, last, run.format});
                if (run.lastRow > shift.bandLast)
                    runs[c].push_back({std::max(run.firstRow, qint32(shift.bandLast + 1)), run.lastRow, run.format});
            }
        for (int c = 1; c <= kMaxColumns; ++c) {
            moved[c].sortByRow();
            std::sort(runs[c].begin(), runs[c].end(),
                      [](const FormatRun &a, const FormatRun &b) { return a.firstRow < b.firstRow; });
            for (const FormatRun &run : runs[c])
                appendRun(moved[c].formatRuns, run);
        }
        sheet.columns = std::move(moved);
    }

    // Keys (of a map or a set) before the shift stay; the others are deleted
    // or move. The entries that change are listed with their new keys, then
    // laid over the container's: a node whose key is there already only
    // takes its new value, so that a long sheet whose rows all carry the same
    // setting (a height given to every row) costs no node taken out or put
    // back, only the walk over what moves.
    template <typename Container>
    void shiftKeys(Container &keyed)
    {
        constexpr bool isMap = requires { typename Container::mapped_type; };
        using Moved = typename MovedEntry<Container>::type;
        const auto inRange = [this](int key) { return !shift.move || key <= shift.movedLast(); };
        const auto keyOf = [](const auto &entry) {
            if constexpr (isMap)
                return entry.first;
            else
                return int(entry);
        };
        std::vector<Moved> moved;
        const auto from = keyed.lower_bound(shift.firstChanged());
        for (auto it = from; it != keyed.end() && inRange(keyOf(*it)); ++it)
            if (const auto p = movedPosition(keyOf(*it), shift)) {
                if constexpr (isMap)
                    moved.emplace_back(*p, it->second);
                else
                    moved.push_back(*p);
            }
        if (shift.move)
            std::sort(moved.begin(), moved.end(), [&](const Moved &a, const Moved &b) { return keyOf(a) < keyOf(b); });
        auto it = from;
        for (const Moved &entry : moved) {
            while (it != keyed.end() && inRange(keyOf(*it)) && keyOf(*it) < keyOf(entry))
                it = keyed.erase(it);
            if (it != keyed.end() && inRange(keyOf(*it)) && keyOf(*it) == keyOf(entry)) {
                if constexpr (isMap)
                    it->second = entry.second;
                ++it;
            } else {
                keyed.insert(it, entry);
            }
        }
        while (it != keyed.end() && inRange(keyOf(*it)))
            it = keyed.erase(it);
    }
    void shiftSheetSettings()
    {
        const bool wholeLines = shift.bandFirst == 1 && shift.bandLast == (shift.rows ? kMaxColumns : kMaxRows);
        if (!wholeLines)
            return;
        if (shift.rows) {
            // Every row of a built sheet has its height: they move where
            // they are, in their sorted array.
            sheet.rowHeights.remap(shift.firstChanged(), shift.move ? shift.movedLast() : std::numeric_limits<int>::max(),
                                   [this](int row) { return movedPosition(row, shift); }, shift.move);
            shiftKeys(sheet.rowHeadings);
            shiftKeys(sheet.rowFormats);
            shiftKeys(sheet.hiddenRows);
            shiftKeys(sheet.autoHeightRows);
        } else {
            shiftKeys(sheet.columnWidths);
            shiftKeys(sheet.columnHeadings);
            shiftKeys(sheet.columnFormats);
            shiftKeys(sheet.hiddenColumns);
        }
        sheet.merged = shiftedAreas(sheet.merged);
        shiftPageSetup(sheet.pageSetup);
        for (DrawnObject &o : sheet.objects) {
            double &a = shift.rows ? o.row1 : o.column1, &b = shift.rows ? o.row2 : o.column2;
            a = movedFraction(a);
            b = movedFraction(b);
        }
    }

    // Areas (merged cells, print areas) follow their lines; an area whose lines
    // are all deleted goes.
    std::vector<Area> shiftedAreas(const std::vector<Area> &areas) const
    {
        std::vector<Area> shifted;
        for (Area a : areas) {
            const auto span = shift.rows ? movedSpan(a.firstRow, a.lastRow, shift)
                                         : movedSpan(a.firstColumn, a.lastColumn, shift);
            if (!span)
                continue;
            (shift.rows ? a.firstRow : a.firstColumn) = span->first;
            (shift.rows ? a.lastRow : a.lastColumn) = span->second;
            shifted.push_back(a);
        }
        return shifted;
    }

    // A fractional position (3.5: the middle of row or column 3) moves with its
    // row or column; inside deleted lines it goes to where they were.
    double movedFraction(double position) const
    {
        const int line = int(position);
        if (const auto moved = movedPosition(line, shift))
            return position + (*moved - line);
        return shift.at;
    }

    void shiftPageSetup(PageSetup &page) const
    {
        page.printAreas = shiftedAreas(page.printAreas);
        int &titleFirst = shift.rows ? page.titleFirstRow : page.titleFirstColumn;
        int &titleLast = shift.rows ? page.titleLastRow : page.titleLastColumn;
        if (titleFirst > 0) {
            const auto span = movedSpan(titleFirst, titleLast, shift);
            titleFirst = span ? span->first : 0;
            titleLast = span ? span->second : 0;
        }
        std::vector<int> &breaks = shift.rows ? page.rowBreaks : page.columnBreaks;
        std::vector<int> moved;
        for (int b : breaks)
            if (const auto p = movedPosition(b, shift))
                moved.push_back(*p);
        std::sort(moved.begin(), moved.end());
        breaks = std::move(moved);
    }

    // The rows the graph's listeners of this sheet may move from.
    int graphFirst() const { return shift.firstChanged(); }
    int graphLast() const { return shift.move ? shift.movedLast() : kMaxRows; }
    // A row's new place, 0 when deleted.
    [[gnu::always_inline]] int mapRow(int row) const { return movedPosition(row, shift).value_or(0); }

    // The graph's listeners to this sheet's rows (the cells each formula was
    // registered under follow in FormulaShifter, for every sheet at once);
    // the formulas that listened to the rows that move go to `listening`.
    void shiftGraphRows(std::vector<int> &listening)
    {
        const DependencyGraph::PlainRowShift plain{shift.at, shift.count};
        d.graph.shiftRows(
            shift.sheetId, graphFirst(), graphLast(), [this](int row) { return mapRow(row); },
            [this](int &firstRow, int &lastRow) {
                const auto span = movedSpan(firstRow, lastRow, shift);
                if (!span)
                    return false;
                firstRow = span->first;
                lastRow = span->second;
                return true;
            },
            &listening, shift.move ? nullptr : &plain);
    }

    // The cells, their looks and the sheet's settings.
    void moveCells()
    {
        clearDeleted();
        if (shift.rows)
            moveRowsOfColumns();
        else
            moveColumnsOfRows();
        shiftSheetSettings();
    }
};

// Re-encodes the formulas and names of every sheet for the shifts of one
// edit, each formula once, and brings the dependency graph along.
struct FormulaShifter
{
    Workbook::Impl &d;
    const Shifts &shifts;
    std::vector<ShiftApplier> &sheets;
    // FormulaMark by formula, the cells that moved marked: when whole rows
    // move on every sheet of the edit.
    std::vector<char> *marks = nullptr;

    static bool inBand(const Shift &shift, int across) { return across >= shift.bandFirst && across <= shift.bandLast; }

    // Whether every reference of `formula` names a sheet no shift moves:
    // moving its cell then only moves its relative references by the
    // cell's own move, wherever the cell stands.
    bool readsOtherSheetsOnly(const Formula &formula) const
    {
        return std::all_of(formula.tokens.begin(), formula.tokens.end(), [this](const Token &t) {
            return (t.kind != TokenKind::Reference && t.kind != TokenKind::Area) || (t.flags & kDeletedRef)
                || (t.sheet >= 0 && !shifts.of(t.sheet));
        });
    }

    // Whether `formula`, on sheet `sheetId`, reads a row of another sheet
    // the edit moves: its references then change with the edit wherever its
    // cell stands, as those of the columns of a bill row reading a tree row.
    bool readsAnotherShiftedSheet(const Formula &formula, int sheetId) const
    {
        return std::any_of(formula.tokens.begin(), formula.tokens.end(), [this, sheetId](const Token &t) {
            return (t.kind == TokenKind::Reference || t.kind == TokenKind::Area) && !(t.flags & kDeletedRef)
                && t.sheet >= 0 && t.sheet != sheetId && shifts.of(t.sheet);
        });
    }

    // A formula shared by cells that all move the same way and read other
    // sheets only is re-encoded once: the cells after the first take the
    // same new form. The old form is held so that its address, the key,
    // cannot name another formula during the walk.
    struct MovedForm
    {
        std::shared_ptr<const Formula> from, to;
    };
    struct MoveKey
    {
        const Formula *formula;
        int rows, columns;
        bool operator==(const MoveKey &) const = default;
    };
    struct MoveKeyHash
    {
        std::size_t operator()(const MoveKey &k) const
        {
            return std::hash<const void *>()(k.formula) ^ (std::size_t(k.rows) * 0x9E3779B97F4A7C15ull)
                   ^ (std::size_t(k.columns) << 20);
        }
    };

    // Whole rows inserted or deleted (no move) on every sheet of the edit: a
    // reference's row then moves by its sheet's count or not at all, after
    // which side of the edit it lies.
    bool wholeRowsOnly() const
    {
        return std::all_of(shifts.list.begin(), shifts.list.end(), [](const Shift &shift) {
            return shift.rows && !shift.move && shift.bandFirst == 1 && shift.bandLast == kMaxColumns;
        });
    }

    // Cells sharing a compiled form whose rows move alike and whose
    // references lie on the same sides of the edit take the same new form:
    // each relative row moves by its target's move less its cell's, each
    // absolute row by its target's move, every extent alike. The key names
    // the form, the cell's sheet (references without a sheet are to it), the
    // cell's move and, bit by bit, the side of every reference corner on a
    // shifted sheet.
    struct SideKey
    {
        const Formula *formula;
        int sheetId, rows;
        std::uint64_t sides;
        bool operator==(const SideKey &) const = default;
    };
    struct SideForm
    {
        std::shared_ptr<const Formula> from, to; // `to` empty: the form stays
        bool extentChanged = false, targetsMoved = false;
        // The cells of a form held by a few holders, waiting for the others
        // (the first of them in FormulaShifter::waitingCells, -1: none), and
        // how many wait. When every holder of the form is a cell of the same
        // key (the columns of one row reading the same row of another
        // sheet), the form is rewritten where it is, for all of them,
        // instead of copied.
        int waiting = -1;
        int waitingCount = 0;
    };
    // The forms by key, in one open table: an edit asks it for tens of
    // thousands of cells, most of them finding a form made for a cell
    // before, and makes thousands of entries, none of which it takes out.
    // On a long sheet the table grows to tens of thousands of slots, each
    // growth written into new memory: a slot holds only the low half of its
    // key's hash, which places it, and the place of its key and form in a
    // list beside it, kept in blocks that never move (the key is read there
    // only when the halves are equal). The forms are visited in the order of
    // the slots.
    class SideForms
    {
    public:
        SideForms() : m_slots(kFirstCapacity) {}

        // Calls visit(form) for every form of the table, in the order of
        // the slots, each entry asked of the memory eight slots ahead.
        template <typename Visit>
        void forEach(Visit &&visit)
        {
            const std::size_t size = m_slots.size();
            for (std::size_t i = 0; i < size; ++i) {
                if (i + 8 < size && m_slots[i + 8].entry != kEmpty)
                    __builtin_prefetch(&entry(m_slots[i + 8].entry));
                if (m_slots[i].entry != kEmpty)
                    visit(entry(m_slots[i].entry).form);
            }
        }
        // The form of `key`, or nullptr.
        SideForm *find(const SideKey &key)
        {
            const std::uint32_t hash = hashOf(key);
            for (std::size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
                const Slot &slot = m_slots[i];
                if (slot.entry == kEmpty)
                    return nullptr;
                if (slot.hash == hash) {
                    Entry &found = entry(slot.entry);
                    if (found.key == key)
                        return &found.form;
                }
            }
        }
        // A key find() did not find; returns its form, as find() would.
        SideForm *add(const SideKey &key, SideForm &&form)
        {
            if ((std::size_t(m_count) + 1) * 2 > m_slots.size())
                grow();
            if (m_count % kBlock == 0)
                m_blocks.emplace_back().reserve(kBlock);
            m_blocks.back().push_back(Entry{key, std::move(form)});
            place(hashOf(key), m_count++);
            return &m_blocks.back().back().form;
        }

    private:
        static constexpr std::size_t kFirstCapacity = 1024; // a power of two
        static constexpr std::uint32_t kBlock = 1024;       // entries a block
        static constexpr std::uint32_t kEmpty = ~std::uint32_t(0);
        struct Slot
        {
            std::uint32_t hash = 0;       // the low half of the key's hash
            std::uint32_t entry = kEmpty; // in the blocks
        };
        struct Entry
        {
            SideKey key;
            SideForm form;
        };
        static std::uint32_t hashOf(const SideKey &k)
        {
            std::uint64_t h = std::uint64_t(reinterpret_cast<std::uintptr_t>(k.formula)) ^ (k.sides * 0x9E3779B97F4A7C15ull)
                              ^ (std::uint64_t(std::uint32_t(k.sheetId)) << 32) ^ std::uint32_t(k.rows);
            h ^= h >> 29;
            h *= 0xBF58476D1CE4E5B9ull;
            h ^= h >> 32;
            return std::uint32_t(h);
        }
        Entry &entry(std::uint32_t i) { return m_blocks[i / kBlock][i % kBlock]; }
        void place(std::uint32_t hash, std::uint32_t entry)
        {
            std::size_t i = hash & (m_slots.size() - 1);
            while (m_slots[i].entry != kEmpty)
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = Slot{hash, entry};
        }
        void grow()
        {
            std::vector<Slot> old(m_slots.size() * 2);
            old.swap(m_slots);
            for (const Slot &slot : old)
                if (slot.entry != kEmpty)
                    place(slot.hash, slot.entry);
        }
        std::vector<Slot> m_slots;
        std::vector<std::vector<Entry>> m_blocks;
        std::uint32_t m_count = 0;
    };

    // The key of a cell about to move by `rows`; nothing where the key would
    // not tell the rewrite (a whole-line reference, a corner in the deleted
    // rows or pushed off the sheet, more corners than the key holds).
    std::optional<SideKey> sideKeyOf(const FormulaCell &cell, int rows) const
    {
        std::uint64_t sides = 0;
        int bit = 0;
        for (const Token &t : cell.formula->tokens) {
            if ((t.kind != TokenKind::Reference && t.kind != TokenKind::Area) || (t.flags & kDeletedRef))
                continue;
            const Shift *shift = shifts.of(t.sheet >= 0 ? t.sheet : cell.sheetId);
            if (!shift)
                continue;
            if ((t.flags & (kWholeColumns | kWholeRows)) || bit + 2 > 64)
                return std::nullopt;
            const int first = absoluteRow(t.first, cell.row);
            const int last = t.kind == TokenKind::Area ? absoluteRow(t.last, cell.row) : first;
            if (first < 1 || first > last)
                return std::nullopt;
            for (const int row : {first, last}) {
                if (row >= shift->at) {
                    if (shift->count > 0 ? row + shift->count > shift->limit() : row <= shift->deletedLast())
                        return std::nullopt;
                    sides |= std::uint64_t(1) << bit;
                }
                ++bit;
            }
        }
        return SideKey{cell.formula.get(), cell.sheetId, rows, sides};
    }

    // The rows a cell of `form` on sheet `sheetId` may stand on for every
    // relative corner of its references on a shifted sheet to lie after the
    // edit (past the deleted rows, not pushed off the sheet): there
    // sideKeyOf gives the same key for any such cell, whose sides are
    // `sides` (an absolute corner is on the same side for every cell).
    // Empty when no row does so for every cell alike (a whole line, an
    // absolute corner in the deleted rows or pushed off, an area with one
    // absolute corner, a corner the key cannot hold, no corner).
    struct AfterEdit
    {
        int firstRow = 1, lastRow = 0, corners = 0;
        std::uint64_t sides = 0;
    };
    AfterEdit afterEditRows(const Formula &form, int sheetId) const
    {
        AfterEdit after{1, kMaxRows, 0, 0};
        const AfterEdit none;
        for (const Token &t : form.tokens) {
            if ((t.kind != TokenKind::Reference && t.kind != TokenKind::Area) || (t.flags & kDeletedRef))
                continue;
            const Shift *shift = shifts.of(t.sheet >= 0 ? t.sheet : sheetId);
            if (!shift)
                continue;
            if ((t.flags & (kWholeColumns | kWholeRows)) || after.corners + 2 > 64)
                return none;
            const bool isArea = t.kind == TokenKind::Area;
            const RefCorner &last = isArea ? t.last : t.first;
            if (t.first.rowAbsolute != last.rowAbsolute || t.first.row > last.row
                || (t.first.rowAbsolute && t.first.row < 1))
                return none;
            // The first row after the edit, and the last one not pushed off.
            const int firstAfter = shift->count > 0 ? shift->at : shift->deletedLast() + 1;
            const int lastKept = shift->count > 0 ? shift->limit() - shift->count : kMaxRows;
            for (const RefCorner *corner : {&t.first, &last}) {
                if (!corner->rowAbsolute) {
                    after.firstRow = std::max(after.firstRow, firstAfter - corner->row);
                    after.lastRow = std::min(after.lastRow, lastKept - corner->row);
                    after.sides |= std::uint64_t(1) << after.corners;
                } else if (corner->row >= shift->at) {
                    if (corner->row < firstAfter || corner->row > lastKept)
                        return none;
                    after.sides |= std::uint64_t(1) << after.corners;
                }
                ++after.corners;
            }
        }
        return after.corners > 0 && after.firstRow <= after.lastRow ? after : none;
    }

    // What the cells of one form moving alike were last given, when all of
    // them after the edit take it: a cell of that form, sheet and move
    // standing in those rows takes it at once. By the form's address; the
    // side forms hold the form, so that the address names no other.
    struct FormAfterEdit
    {
        const Formula *formula = nullptr;
        int sheetId = 0, rows = 0;
        AfterEdit after;
        std::shared_ptr<const Formula> to;
        bool extentChanged = false, targetsMoved = false;
    };
    static std::size_t memoSlotOf(const Formula *formula)
    {
        const auto address = std::uintptr_t(formula);
        return std::size_t((address >> 4) ^ (address >> 14)) & (kFormMemoSize - 1);
    }
    static constexpr std::size_t kFormMemoSize = 1024; // a power of two

    // The first formula from `f` on that is marked (marks.size() if none),
    // the marks read eight at a time: most formulas of a long sheet stand
    // above the edit and read nothing it moves.
    static std::size_t nextMarked(const std::vector<char> &marks, std::size_t f)
    {
        const std::size_t n = marks.size();
        for (; f + 8 <= n; f += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, marks.data() + f, 8);
            if (eight)
                break;
        }
        while (f < n && !marks[f])
            ++f;
        return f;
    }

    // The formulas a walk visits, in order (`next` gives the one to visit
    // from a place on), with the forms of those it will visit next asked of
    // the memory ahead of it: a form held by one row's cells, or by one
    // cell, is read once in the edit, out of the caches on a long sheet,
    // and the walk would otherwise wait for each in turn. The places of the
    // next kFar formulas wait in a ring: the form of each (with its count
    // of holders beside it) is asked for as it comes into the ring, its
    // tokens kNear formulas ahead, when it is not that of the formula asked
    // about before. Only in a workbook of many formulas holding many forms
    // (`forms`, those the pool holds): in a small one the forms stay in the
    // caches, and where a few forms fill whole columns the walk reads them
    // again and again. The walk asks for the first formula itself, then
    // for each next one of take() when on(), else of `next` as before.
    template <typename Next>
    class FormsAhead
    {
    public:
        FormsAhead(const std::vector<FormulaCell> &formulas, std::size_t forms, const Next &next)
            : m_formulas(formulas), m_next(next),
              m_on(formulas.size() >= kFromFormulas && forms * kFormulasAFormAtMost >= formulas.size())
        {
            if (!m_on)
                return;
            m_scan = next(0);
            askForm(m_scan);
            askTokens(m_scan);
            advance();
            for (std::size_t &place : m_ring) {
                place = m_scan;
                askForm(place);
                advance();
            }
            for (std::size_t k = 0; k < kNear; ++k)
                askTokens(m_ring[k]);
        }
        bool on() const { return m_on; }
        // The formula after the one visited; the count of formulas when none is left.
        std::size_t take()
        {
            const std::size_t at = m_ring[m_head];
            m_ring[m_head] = m_scan;
            askForm(m_scan);
            advance();
            m_head = (m_head + 1) % kFar;
            askTokens(m_ring[(m_head + kNear - 1) % kFar]);
            return at;
        }

    private:
        static constexpr std::size_t kFar = 16, kNear = 8; // kFar a power of two
        static constexpr std::size_t kFromFormulas = 32768, kFormulasAFormAtMost = 16;
        void advance()
        {
            if (m_scan < m_formulas.size())
                m_scan = m_next(m_scan + 1);
        }
        void askForm(std::size_t place)
        {
            if (place >= m_formulas.size())
                return;
            const Formula *form = m_formulas[place].formula.get();
            if (form && form != m_lastForm) {
                // The holders' count stands just before the form, in the same allocation.
                __builtin_prefetch(form);
                m_lastForm = form;
            }
        }
        void askTokens(std::size_t place)
        {
            if (place >= m_formulas.size())
                return;
            const Formula *form = m_formulas[place].formula.get();
            if (form && form != m_lastTokens) {
                __builtin_prefetch(form->tokens.data());
                m_lastTokens = form;
            }
        }
        const std::vector<FormulaCell> &m_formulas;
        const Next &m_next;
        const bool m_on;
        std::size_t m_scan = 0; // the place after the ring's last
        std::array<std::size_t, kFar> m_ring{};
        std::size_t m_head = 0;
        const Formula *m_lastForm = nullptr, *m_lastTokens = nullptr;
    };

    // Re-encodes every formula; returns those whose value may change, and in
    // `moved` (when asked) those whose references now designate other cells.
    // With `marks` (FormulaMark by formula), only the formulas marked are
    // visited: one whose cell stays and that reads no row the edit moves
    // keeps the encoding of its references, and is not even read.
    std::vector<int> reencodeFormulas(std::vector<int> *moved, const std::vector<char> *marks)
    {
        // The lists of the formulas visited take room for every formula at
        // once: on a long sheet, growing step by step, they would be copied
        // a dozen times into memory no cache holds (room not written to
        // costs no memory).
        std::vector<int> changed;
        changed.reserve(d.formulas.size());
        waitingCells.reserve(d.formulas.size());
        std::unordered_map<MoveKey, MovedForm, MoveKeyHash> movedForms;
        SideForms sideForms;
        // The key whose cells were last left waiting, and the row of its cell.
        SideForm *lastWaiting = nullptr;
        SideKey lastWaitingKey{nullptr, 0, 0, 0};
        int lastWaitingRow = 0;
        std::vector<FormAfterEdit> formMemo(kFormMemoSize);
        const bool bySides = wholeRowsOnly();
        const auto next = [marks](std::size_t f) { return marks ? nextMarked(*marks, f) : f; };
        FormsAhead visits(d.formulas, d.formulaPool.size(), next);
        const bool ahead = visits.on();
        for (std::size_t at = next(0); at < d.formulas.size(); at = ahead ? visits.take() : next(at + 1)) {
            const int f = int(at);
            FormulaCell &cell = d.formulas[at];
            if (cell.sheetId < 0)
                continue;
            int newRow = cell.row, newColumn = cell.column;
            const Shift *own = shifts.of(cell.sheetId);
            if (own && inBand(*own, own->rows ? cell.column : cell.row)) {
                const int along = own->rows ? cell.row : cell.column;
                (own->rows ? newRow : newColumn) = movedPosition(along, *own).value_or(along);
            }
            const bool ownerMoved = newRow != cell.row || newColumn != cell.column;
            if (!ownerMoved && marks && !((*marks)[at] & kListensToMovedRows))
                continue;
            // A form held by this cell alone is rewritten in place below.
            std::optional<SideKey> side;
            if (bySides) {
                // A filled column after the edit: its cells take what the
                // first of them took (asked before the form's count of
                // holders, which is read from another place in memory).
                const FormAfterEdit &memo = formMemo[memoSlotOf(cell.formula.get())];
                if (memo.formula == cell.formula.get() && memo.sheetId == cell.sheetId
                    && memo.rows == newRow - cell.row && cell.row >= memo.after.firstRow
                    && cell.row <= memo.after.lastRow) {
                    cell.row = newRow;
                    cell.column = newColumn;
                    if (memo.to)
                        cell.formula = memo.to;
                    if (memo.targetsMoved && moved)
                        moved->push_back(f);
                    if (memo.extentChanged || (ownerMoved && cell.formula->usesPosition))
                        changed.push_back(f);
                    continue;
                }
                // The next column of a row whose cells wait for each other
                // has their key: the same form, on the same row, moving alike.
                if (lastWaiting && lastWaiting->waiting >= 0 && cell.formula.get() == lastWaitingKey.formula
                    && cell.sheetId == lastWaitingKey.sheetId && cell.row == lastWaitingRow
                    && newRow - cell.row == lastWaitingKey.rows) {
                    joinWaiting(*lastWaiting, f, newRow, newColumn, moved, changed);
                    continue;
                }
                if (cell.formula.use_count() > 1)
                    side = sideKeyOf(cell, newRow - cell.row);
            }
            // Nothing moves for a cell that stays and reads only rows before the edits.
            if (side && !ownerMoved && side->sides == 0)
                continue;
            if (side) {
                if (SideForm *known = sideForms.find(*side)) {
                    if (known->waiting >= 0) {
                        joinWaiting(*known, f, newRow, newColumn, moved, changed);
                        continue;
                    }
                    // Found a second time: remembered for the cells of its
                    // form after the edit, when this one is one of them.
                    const AfterEdit after = afterEditRows(*cell.formula, cell.sheetId);
                    if (after.corners > 0 && cell.row >= after.firstRow && cell.row <= after.lastRow
                        && side->sides == after.sides)
                        formMemo[memoSlotOf(cell.formula.get())] =
                            FormAfterEdit{cell.formula.get(), cell.sheetId, side->rows, after,
                                          known->to,          known->extentChanged, known->targetsMoved};
                    cell.row = newRow;
                    cell.column = newColumn;
                    if (known->to)
                        cell.formula = known->to;
                    if (known->targetsMoved && moved)
                        moved->push_back(f);
                    if (known->extentChanged || (ownerMoved && cell.formula->usesPosition))
                        changed.push_back(f);
                    continue;
                }
                if (cell.formula.use_count() <= kMostWaiting && readsAnotherShiftedSheet(*cell.formula, cell.sheetId)) {
                    // Its other holders may be cells of the same key.
                    SideForm form;
                    form.waiting = addWaiting(f, newRow, newColumn, -1);
                    form.waitingCount = 1;
                    lastWaiting = sideForms.add(*side, std::move(form));
                    lastWaitingKey = *side;
                    lastWaitingRow = cell.row;
                    continue;
                }
                Rewrite rewrite = Reencoder(shifts, cell.sheetId, cell.row, cell.column, newRow, newColumn)
                                      .run(*cell.formula);
                SideForm form{cell.formula, nullptr, rewrite.extentChanged, rewrite.targetsMoved};
                cell.row = newRow;
                cell.column = newColumn;
                // The cells sharing the key share the new form (sideForms): the
                // pool is not searched for it.
                if (rewrite.formula)
                    cell.formula = form.to = std::make_shared<Formula>(std::move(*rewrite.formula));
                if (rewrite.targetsMoved && moved)
                    moved->push_back(f);
                if (rewrite.extentChanged || (ownerMoved && cell.formula->usesPosition))
                    changed.push_back(f);
                lastWaiting = nullptr; // the next cell finds its key in the table
                sideForms.add(*side, std::move(form));
                continue;
            }
            const MoveKey key{cell.formula.get(), newRow - cell.row, newColumn - cell.column};
            if (ownerMoved) {
                if (const auto known = movedForms.find(key); known != movedForms.end()) {
                    cell.row = newRow;
                    cell.column = newColumn;
                    cell.formula = known->second.to;
                    if (cell.formula->usesPosition)
                        changed.push_back(f);
                    continue;
                }
            }
            // A compiled form no other cell, pool or workbook holds is
            // rewritten where it is, without a copy.
            Formula *alone = cell.formula.use_count() == 1 ? const_cast<Formula *>(cell.formula.get()) : nullptr;
            Rewrite rewrite = Reencoder(shifts, cell.sheetId, cell.row, cell.column, newRow, newColumn)
                                  .run(*cell.formula, alone);
            const bool memorable = ownerMoved && cell.formula.use_count() > 2 && readsOtherSheetsOnly(*cell.formula);
            std::shared_ptr<const Formula> from = memorable ? cell.formula : nullptr;
            cell.row = newRow;
            cell.column = newColumn;
            // A compiled form this cell had alone (and the pool) gives one it
            // will have alone too: the pool is not searched for it (a
            // reference to another sheet's moved row is unique to its cell).
            if (rewrite.formula)
                cell.formula = cell.formula.use_count() <= (from ? 3 : 2)
                                   ? std::make_shared<Formula>(std::move(*rewrite.formula))
                                   : d.intern(std::move(*rewrite.formula));
            if (from)
                movedForms.emplace(key, MovedForm{std::move(from), cell.formula});
            if (rewrite.targetsMoved && moved)
                moved->push_back(f);
            if (rewrite.extentChanged || (ownerMoved && cell.formula->usesPosition))
                changed.push_back(f);
        }
        // The cells whose other holders did not all come with their key
        // take one copy, as the cells of a key sharing a form do. On a long
        // sheet their forms lie in the table's blocks by hash, and their
        // cells were visited long before: the forms are listed first, in the
        // order of the table, then rewritten in that order, the first cell
        // of each, its record and its form asked of the memory a few forms
        // ahead (each step reading what the one before asked for).
        std::vector<SideForm *> left;
        sideForms.forEach([&](SideForm &form) {
            if (form.waiting >= 0)
                left.push_back(&form);
        });
        const auto firstWaiting = [&](std::size_t k) -> const WaitingCell & {
            return waitingCells[std::size_t(left[k]->waiting)];
        };
        const auto formOf = [&](std::size_t k) { return d.formulas[std::size_t(firstWaiting(k).formula)].formula.get(); };
        for (std::size_t k = 0; k < left.size(); ++k) {
            if (k + 8 < left.size())
                __builtin_prefetch(&firstWaiting(k + 8));
            if (k + 6 < left.size())
                __builtin_prefetch(&d.formulas[std::size_t(firstWaiting(k + 6).formula)]);
            if (k + 4 < left.size())
                __builtin_prefetch(formOf(k + 4));
            if (k + 2 < left.size())
                __builtin_prefetch(formOf(k + 2)->tokens.data());
            rewriteWaiting(*left[k], moved, changed);
        }
        return changed;
    }

    // A cell waiting with the others of its key for the form's remaining
    // holders: where it goes, and the next cell of the key (-1: none).
    struct WaitingCell
    {
        int formula, row, column, next;
    };
    std::vector<WaitingCell> waitingCells;
    // The most holders a form may have for its cells to wait for each other:
    // the columns of one row reading the same row of another sheet, not a
    // filled column, whose cells take what the first of them took.
    static constexpr long kMostWaiting = 16;

    int addWaiting(int f, int row, int column, int next)
    {
        waitingCells.push_back({f, row, column, next});
        return int(waitingCells.size()) - 1;
    }

    // Cell `f`, moving to (newRow, newColumn), has the key of the cells
    // `form` waits with: the same form, sheet, move and sides. Once every
    // holder of the form is one of them, the form is rewritten for all.
    void joinWaiting(SideForm &form, int f, int newRow, int newColumn, std::vector<int> *moved,
                     std::vector<int> &changed)
    {
        form.waiting = addWaiting(f, newRow, newColumn, form.waiting);
        ++form.waitingCount;
        if (d.formulas[std::size_t(f)].formula.use_count() == form.waitingCount)
            rewriteWaiting(form, moved, changed);
    }

    // The cells waiting in `form` take their new places and their form with
    // the references moved: the form itself, rewritten where it is, when
    // they are its only holders; otherwise one copy for them all (the form
    // itself when the references keep their encoding).
    void rewriteWaiting(SideForm &form, std::vector<int> *moved, std::vector<int> &changed)
    {
        const WaitingCell &first = waitingCells[std::size_t(form.waiting)];
        const FormulaCell &cell = d.formulas[std::size_t(first.formula)];
        const bool ownerMoved = first.row != cell.row || first.column != cell.column;
        Reencoder reencoder(shifts, cell.sheetId, cell.row, cell.column, first.row, first.column);
        Rewrite rewrite;
        const bool alone = cell.formula.use_count() == form.waitingCount && !shiftedCacheNames(cell.formula.get());
        form.from = cell.formula;
        if (alone) {
            // Made modifiable by the pool or by a shift, as every form of a cell is.
            Formula *const inPlace = const_cast<Formula *>(cell.formula.get());
            rewrite = reencoder.run(*inPlace, inPlace);
        } else {
            rewrite = reencoder.run(*cell.formula);
            if (rewrite.formula)
                form.to = std::make_shared<Formula>(std::move(*rewrite.formula));
        }
        form.extentChanged = rewrite.extentChanged;
        form.targetsMoved = rewrite.targetsMoved;
        for (int w = form.waiting; w >= 0; w = waitingCells[std::size_t(w)].next) {
            const WaitingCell &waiting = waitingCells[std::size_t(w)];
            FormulaCell &each = d.formulas[std::size_t(waiting.formula)];
            each.row = waiting.row;
            each.column = waiting.column;
            if (form.to)
                each.formula = form.to;
            if (form.targetsMoved && moved)
                moved->push_back(waiting.formula);
            if (form.extentChanged || (ownerMoved && each.formula->usesPosition))
                changed.push_back(waiting.formula);
        }
        form.waiting = -1;
        form.waitingCount = 0;
    }

    // Whether the workbook's memory of shifted forms (Impl::shifted) names
    // `form` as one it made another from: changed where it is, the form
    // would then be taken for what it was. (The forms it made are held by
    // the pool, so a form two cells alone hold is none of them.) Those
    // forms are listed again only when an entry was made since the last
    // list: a stale address in the list only keeps a form from changing
    // where it is.
    //
    // An edit moving the rows of a long sheet asks this for every row whose
    // columns share a form, and the forms asked about are nearly never
    // listed: each answer from the list alone would be a bucket and a node
    // read from a table of tens of thousands of forms, out of the caches.
    // Once the edit has asked enough for it to pay, it marks the forms
    // listed in a small table of bits (two per form, in one word), and a
    // form whose bits are not both set is not listed, without the list
    // being read.
    bool shiftedCacheNames(const Formula *form)
    {
        if (d.shiftedFormulas.empty())
            return false;
        if (d.shiftedFromFormsListedAt != d.shiftedEntriesMade) {
            d.shiftedFromFormsListedAt = d.shiftedEntriesMade;
            d.shiftedFromForms.clear();
            for (const auto &[key, entry] : d.shiftedFormulas)
                if (!entry.from.expired())
                    d.shiftedFromForms.insert(key.from);
        }
        if (listedFormBits.empty() || listedFormBitsAt != d.shiftedFromFormsListedAt) {
            listedFormBits.clear();
            // Marking costs a read of each listed form, in the order the
            // list keeps them: made once enough asks come to about as much.
            if (++listAsks < kAsksBeforeBits || listAsks * kAsksPerListedForm < d.shiftedFromForms.size())
                return d.shiftedFromForms.count(form) > 0;
            markListedForms();
        }
        const auto [word, bits] = listedFormBitsOf(form);
        if ((listedFormBits[word] & bits) != bits)
            return false;
        return d.shiftedFromForms.count(form) > 0;
    }

    // The list of forms shiftedCacheNames reads, as bits: a form of the
    // list has both its bits set, in the word its address gives.
    std::vector<std::uint64_t> listedFormBits;
    quint64 listedFormBitsAt = 0;   // the list the bits were made from (shiftedFromFormsListedAt)
    int listedFormWordShift = 64;   // 64 less the bits of a word's index
    std::size_t listAsks = 0;       // asks answered from the list alone
    static constexpr std::size_t kAsksBeforeBits = 64, kAsksPerListedForm = 32;

    std::pair<std::size_t, std::uint64_t> listedFormBitsOf(const Formula *form) const
    {
        const std::uint64_t h = std::uint64_t(reinterpret_cast<std::uintptr_t>(form)) * 0x9E3779B97F4A7C15ull;
        return {std::size_t(h >> listedFormWordShift),
                (std::uint64_t(1) << ((h >> 20) & 63)) | (std::uint64_t(1) << ((h >> 26) & 63))};
    }

    void markListedForms()
    {
        // Eight to sixteen bits a form, in a power of two of words (two at
        // least: a shift by 64 would be undefined): a form not listed finds
        // both its bits set one time in twenty at most.
        int wordBits = 1;
        while ((std::size_t(64) << wordBits) < d.shiftedFromForms.size() * 8)
            ++wordBits;
        listedFormWordShift = 64 - wordBits;
        listedFormBits.assign(std::size_t(1) << wordBits, 0);
        for (const Formula *listed : d.shiftedFromForms) {
            const auto [word, bits] = listedFormBitsOf(listed);
            listedFormBits[word] |= bits;
        }
        listedFormBitsAt = d.shiftedFromFormsListedAt;
    }

    // Returns whether a name's definition changed.
    bool reencodeNames()
    {
        // A name's references without a sheet belong to the calling cell's
        // sheet, which no single shift describes: only those with a sheet move.
        constexpr int kNoSheet = -2;
        bool anyName = false;
        for (DefinedName &name : d.names) {
            if (!name.definition)
                continue;
            Rewrite rewrite = Reencoder(shifts, kNoSheet, 1, 1, 1, 1).run(*name.definition);
            if (rewrite.formula) {
                name.definition = std::make_shared<const Formula>(std::move(*rewrite.formula));
                anyName = true;
            }
        }
        return anyName;
    }

    // The graph follows the moved references: formula by formula when few
    // moved, rebuilt whole when many did (or a name moved).
    void updateGraph(const std::vector<int> &moved, bool namesChanged)
    {
        if (namesChanged || moved.size() * 4 > d.formulas.size()) {
            d.rebuildGraph();
            return;
        }
        for (int f : moved) {
            d.unregisterFormula(f);
            d.registerFormula(f);
        }
    }

    // The cells the formulas were registered under follow their rows: the
    // edit is logged for each formula's links to follow when next read
    // (Workbook::Impl::bringLinksAlong); those of the few formulas that
    // follow at once, when marked kListensToMovedRows, follow now.
    void shiftListenedCells(const std::vector<char> &marks)
    {
        if (d.rowMoves.size() >= kMostRowMoves)
            d.bringAllLinksAlong();
        // The first edit logged: every formula's links follow those before.
        if (d.rowEditsLogged == 0)
            d.linksFollowed.assign(d.formulas.size(), 0);
        for (const ShiftApplier &sheet : sheets) {
            const Shift &s = sheet.shift;
            d.rowMoves.push_back(
                {d.rowEditsLogged, s.sheetId, sheet.graphFirst(), sheet.graphLast(), s.at, s.count, s.move, s.from});
        }
        const std::span<const Workbook::Impl::RowMove> moves(d.rowMoves.end() - std::ptrdiff_t(sheets.size()),
                                                             d.rowMoves.end());
        ++d.rowEditsLogged;
        for (const int f : d.linksFollowingAtOnce)
            if (marks[std::size_t(f)] & kListensToMovedRows)
                followRowMoves(d.formulaLinks[std::size_t(f)].listenedCells, moves);
    }

    // Whole rows moving, and no name whose definition a formula reads
    // through: the graph's listeners follow their rows as the references
    // do, without registering any formula again.
    bool graphFollowsRows() const
    {
        return std::all_of(shifts.list.begin(), shifts.list.end(),
                           [](const Shift &shift) {
                               return shift.rows && shift.bandFirst == 1 && shift.bandLast == kMaxColumns;
                           })
            && std::none_of(d.names.begin(), d.names.end(), [](const DefinedName &n) { return !n.users.empty(); });
    }

    void apply()
    {
        // The names first: when the graph follows the rows, the formulas
        // whose references moved need not be listed.
        const bool namesChanged = reencodeNames();
        const bool followRows = !namesChanged && graphFollowsRows();
        std::vector<int> moved;
        if (!followRows) {
            const std::vector<int> changed = reencodeFormulas(&moved, nullptr);
            updateGraph(moved, namesChanged);
            markChanged(changed);
            return;
        }
        // The graph first: what listened to the rows that move are the only
        // formulas of cells that stay whose references can change; with
        // those whose cells moved, they are the only ones visited.
        std::vector<int> listeners;
        listeners.reserve(d.formulas.size()); // as many as formulas, seldom passed
        for (ShiftApplier &sheet : sheets)
            sheet.shiftGraphRows(listeners);
        for (const int f : listeners)
            (*marks)[std::size_t(f)] |= kListensToMovedRows;
        shiftListenedCells(*marks);
        markChanged(reencodeFormulas(nullptr, marks));
    }

    void markChanged(const std::vector<int> &changed)
    {
        for (int f : changed) {
            d.formulas[f].state = FormulaState::Clean;
            d.markDirty(f);
        }
        d.checkInvariants();
    }
};

// One edit: a shift on each of one or more sheets (by number, each once).
SheetError applyShifts(Workbook::Impl &d, std::vector<std::pair<int, Shift>> edits)
{
    Shifts shifts;
    std::vector<SheetData *> data;
    for (auto &[sheet, shift] : edits) {
        SheetData *s = d.sheetAt(sheet);
        if (!s || shift.count == 0 || shift.at < 1 || shift.at > shift.limit()
            || (shift.count < 0 && shift.deletedLast() > shift.limit()) || shift.bandFirst > shift.bandLast
            || std::find(data.begin(), data.end(), s) != data.end())
            return SheetError::BadArgument;
        data.push_back(s);
        shift.sheetId = s->id;
        shifts.list.push_back(shift);
    }
    for (SheetData *s : data)
        if (s->isProtected)
            return SheetError::SheetProtected;
    // Whole rows moving on every sheet: the formulas to re-encode are marked
    // as the cells move (and as the graph's listeners do).
    const bool wholeRows = std::all_of(shifts.list.begin(), shifts.list.end(), [](const Shift &shift) {
        return shift.rows && shift.bandFirst == 1 && shift.bandLast == kMaxColumns;
    });
    std::vector<char> marks;
    if (wholeRows)
        marks.assign(d.formulas.size(), 0);
    std::vector<char> *const marked = wholeRows ? &marks : nullptr;
    std::vector<ShiftApplier> appliers;
    appliers.reserve(data.size());
    for (size_t k = 0; k < data.size(); ++k)
        appliers.push_back(ShiftApplier{d, *data[k], shifts.list[k], marked});
    for (const ShiftApplier &applier : appliers)
        if (applier.wouldLoseData())
            return SheetError::WouldLoseData;
    for (ShiftApplier &applier : appliers)
        applier.moveCells();
    FormulaShifter{d, shifts, appliers, marked}.apply();
    for (SheetData *s : data)
        d.valuesChanged(s->id);   // its constants moved
    return SheetError::None;
}

SheetError applyShift(Workbook::Impl &d, int sheet, Shift shift)
{
    return applyShifts(d, {{sheet, shift}});
}

Shift wholeRows(int row, int count)
{
    return {0, true, row, count, 1, kMaxColumns};
}

Shift wholeColumns(int column, int count)
{
    return {0, false, column, count, 1, kMaxRows};
}

Shift cellShift(const Area &area, ShiftKind kind, int sign)
{
    switch (kind) {
    case ShiftKind::Rows: return wholeRows(area.firstRow, sign * area.rowCount());
    case ShiftKind::Columns: return wholeColumns(area.firstColumn, sign * area.columnCount());
    case ShiftKind::CellsDown:
        return {0, true, area.firstRow, sign * area.rowCount(), area.firstColumn, area.lastColumn};
    case ShiftKind::CellsRight:
        return {0, false, area.firstColumn, sign * area.columnCount(), area.firstRow, area.lastRow};
    }
    return {};
}

} // namespace

void Workbook::Impl::bringLinksAlong(int f)
{
    if (rowEditsLogged == 0)
        return;
    quint32 &followed = linksFollowed[std::size_t(f)];
    if (followed == rowEditsLogged)
        return;
    const quint32 first = followed;
    followed = rowEditsLogged;
    ListenedCells &cells = formulaLinks[std::size_t(f)].listenedCells;
    if (cells.empty() || (!linksFollowingAtOnce.empty() && linksFollowingAtOnce.count(f)))
        return;
    auto edit = std::lower_bound(rowMoves.begin(), rowMoves.end(), first,
                                 [](const RowMove &m, quint32 number) { return m.edit < number; });
    while (edit != rowMoves.end()) {
        auto next = edit;
        while (next != rowMoves.end() && next->edit == edit->edit)
            ++next;
        followRowMoves(cells, std::span<const RowMove>(edit, next));
        edit = next;
    }
}

void Workbook::Impl::bringAllLinksAlong()
{
    for (std::size_t f = 0; f < linksFollowed.size(); ++f)
        bringLinksAlong(int(f));
    rowMoves.clear();
    rowEditsLogged = 0;
    linksFollowed.clear();
}

SheetError Workbook::insertRows(int sheet, int row, int count)
{
    return count < 1 ? SheetError::BadArgument : applyShift(*d, sheet, wholeRows(row, count));
}

SheetError Workbook::deleteRows(int sheet, int row, int count)
{
    return count < 1 ? SheetError::BadArgument : applyShift(*d, sheet, wholeRows(row, -count));
}

SheetError Workbook::editRows(const std::vector<RowEdit> &edits)
{
    std::vector<std::pair<int, Shift>> shifts;
    for (const RowEdit &edit : edits) {
        if (edit.count == 0)
            return SheetError::BadArgument;
        shifts.emplace_back(edit.sheet, wholeRows(edit.row, edit.count));
    }
    return shifts.empty() ? SheetError::BadArgument : applyShifts(*d, std::move(shifts));
}

SheetError Workbook::moveRows(int sheet, int first, int count, int before)
{
    if (count < 1 || first < 1 || first + count - 1 > kMaxRows || before < 1 || before > kMaxRows
        || (before > first && before < first + count))
        return SheetError::BadArgument;
    if (before == first || before == first + count)
        return d->sheetAt(sheet) ? SheetError::None : SheetError::BadArgument;
    Shift shift = wholeRows(before, count);
    shift.move = true;
    shift.from = first;
    return applyShift(*d, sheet, shift);
}

SheetError Workbook::insertColumns(int sheet, int column, int count)
{
    return count < 1 ? SheetError::BadArgument : applyShift(*d, sheet, wholeColumns(column, count));
}

SheetError Workbook::deleteColumns(int sheet, int column, int count)
{
    return count < 1 ? SheetError::BadArgument : applyShift(*d, sheet, wholeColumns(column, -count));
}

SheetError Workbook::insertCells(int sheet, const Area &area, ShiftKind shift)
{
    if (area.firstRow > area.lastRow || area.firstColumn > area.lastColumn || area.firstColumn < 1
        || area.lastColumn > kMaxColumns || area.firstRow < 1 || area.lastRow > kMaxRows)
        return SheetError::BadArgument;
    return applyShift(*d, sheet, cellShift(area, shift, 1));
}

SheetError Workbook::deleteCells(int sheet, const Area &area, ShiftKind shift)
{
    if (area.firstRow > area.lastRow || area.firstColumn > area.lastColumn || area.firstColumn < 1
        || area.lastColumn > kMaxColumns || area.firstRow < 1 || area.lastRow > kMaxRows)
        return SheetError::BadArgument;
    return applyShift(*d, sheet, cellShift(area, shift, -1));
}

} // namespace kz::sheet
