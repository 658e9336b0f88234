// Recalculation: the dependency graph's upkeep, dirty marking and the
// computation of dirty formulas.
//
// A change marks the formulas listening to the changed cell dirty, and theirs
// in turn, at once. Computing happens later: when automatic recalculation is
// on, a read computes the cell read (and its dirty precedents), and a save, a
// copy or recalc() computes everything pending; otherwise at recalc(). The dirty list is
// sorted by sheet, column and row (a filled column then computes top-down with
// its precedents mostly ready), and a formula whose precedent is still dirty
// computes that precedent first, recursively up to a depth limit, past which
// the precedent is deferred to an explicit stack so that long chains never
// exhaust the call stack.
//
// A formula that reads a formula being computed closes a circle: it takes that
// cell's last value, and both are remembered as cells of a circle; with
// iterative calculation on, the circle is then computed again until no value
// moves by more than the maximum change, or the maximum number of iterations.

#include "workbook_impl.h"

#include "cell_address.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace kz::sheet {
namespace {

constexpr int kMaxRecursion = 128;
constexpr int kMaxNameDepth = 16;

// Whether the formula calls SUBTOTAL or AGGREGATE anywhere: a grand SUBTOTAL
// leaves such a cell out, as it is itself the subtotal of a block.
bool callsSubtotal(const Formula &formula)
{
    static const FunctionDef *const subtotal = findFunction(QStringLiteral("SUBTOTAL"));
    static const FunctionDef *const aggregate = findFunction(QStringLiteral("AGGREGATE"));
    return std::any_of(formula.tokens.begin(), formula.tokens.end(), [](const Token &t) {
        return t.kind == TokenKind::Function && (t.function == subtotal || t.function == aggregate);
    });
}

// Formulas are kept in the order they were made, row after row, and computed
// column after column: on a long sheet the record of each, its formula and
// that formula's tokens are out of the caches when its turn comes. Asked for
// a few entries ahead, in that order (each read finds the one asked for
// before it), they arrive while the formulas before them compute. Only a
// hint to the processor: nothing read, computed or kept changes.
void prefetchAhead(const std::vector<FormulaCell> &formulas, const std::vector<std::pair<quint64, int>> &list,
                   std::size_t i)
{
    constexpr std::size_t kRecordAhead = 12, kFormulaAhead = 8, kTokensAhead = 4;
    const std::size_t size = list.size();
    if (i + kRecordAhead < size)
        __builtin_prefetch(&formulas[std::size_t(list[i + kRecordAhead].second)]);   // one line each
    if (i + kFormulaAhead < size)
        if (const Formula *formula = formulas[std::size_t(list[i + kFormulaAhead].second)].formula.get())
            __builtin_prefetch(formula);
    if (i + kTokensAhead < size)
        if (const Formula *formula = formulas[std::size_t(list[i + kTokensAhead].second)].formula.get())
            __builtin_prefetch(formula->tokens.data());
}

} // namespace

// Sorts the dirty list as std::sort would, cheaply for what a build leaves
// there: formulas of a few columns, written row after row across them, with a
// total or a heading written after the rows below it now and then. The
// entries are gathered column by column (sheet and column are the high bits
// of the key), keeping their order; in a column's share the entries that come
// in order of rows stay where they are, the few others are sorted apart and
// merged in. The order of the pairs is total, so the result is std::sort's.
void sortDirtyList(std::vector<std::pair<quint64, int>> &list)
{
    using Entry = std::pair<quint64, int>;
    if (std::is_sorted(list.begin(), list.end()))
        return;
    constexpr std::size_t kMostColumns = 64;
    std::array<quint64, kMostColumns> highs;
    std::array<std::size_t, kMostColumns> counts{};
    std::size_t columns = 0;
    // The columns met, by a hash of their high bits (open addressing; a
    // table four times as large as the columns it may hold).
    constexpr std::size_t kSlots = 4 * kMostColumns;
    std::array<std::uint8_t, kSlots> table;
    table.fill(0xFF);
    std::vector<std::uint8_t> columnOf(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const quint64 high = list[i].first >> 20;
        std::size_t slot = std::size_t((high * 0x9E3779B97F4A7C15ull) >> 56) % kSlots;
        while (table[slot] != 0xFF && highs[table[slot]] != high)
            slot = (slot + 1) % kSlots;
        if (table[slot] == 0xFF) {
            if (columns == kMostColumns) {
                std::sort(list.begin(), list.end());
                return;
            }
            highs[columns] = high;
            table[slot] = std::uint8_t(columns++);
        }
        columnOf[i] = table[slot];
        ++counts[table[slot]];
    }
    // Where each column's share starts, the columns in order of their keys.
    std::array<std::size_t, kMostColumns> order;
    for (std::size_t k = 0; k < columns; ++k)
        order[k] = k;
    std::sort(order.begin(), order.begin() + std::ptrdiff_t(columns),
              [&](std::size_t a, std::size_t b) { return highs[a] < highs[b]; });
    std::array<std::size_t, kMostColumns> start;
    std::size_t at = 0;
    for (std::size_t k = 0; k < columns; ++k) {
        start[order[k]] = at;
        at += counts[order[k]];
    }
    std::vector<Entry> gathered(list.size());
    std::array<std::size_t, kMostColumns> next = start;
    for (std::size_t i = 0; i < list.size(); ++i)
        gathered[next[columnOf[i]]++] = list[i];
    std::vector<Entry> apart;
    for (std::size_t k = 0; k < columns; ++k) {
        const auto first = gathered.begin() + std::ptrdiff_t(start[k]);
        const auto end = first + std::ptrdiff_t(counts[k]);
        const auto out = list.begin() + std::ptrdiff_t(start[k]);
        // The entries in order stay, packed; those below the last kept go apart.
        auto kept = first;
        apart.clear();
        for (auto it = first; it != end; ++it) {
            if (kept == first || !(*it < *(kept - 1)))
                *kept++ = *it;
            else
                apart.push_back(*it);
        }
        if (apart.empty()) {
            std::copy(first, end, out);
        } else {
            std::sort(apart.begin(), apart.end());
            std::merge(first, kept, apart.begin(), apart.end(), out);
        }
    }
}

// Shared by every workbook, so that two sheets never hold the same version
// and an index kept for one is never taken for another.
quint64 nextSheetVersion()
{
    static std::atomic<quint64> counter = 0;
    return ++counter;
}

// Formula slots and the graph
// ---------------------------

int Workbook::Impl::allocateFormula(int sheetId, int row, int column, std::shared_ptr<const Formula> formula)
{
    const int f = placeFormula(sheetId, row, column, std::move(formula), Value(), FormulaState::Dirty);
    dirty.push_back(f);
    return f;
}

int Workbook::Impl::allocateReadFormula(int sheetId, int row, int column, std::shared_ptr<const Formula> formula,
                                        Value value)
{
    return placeFormula(sheetId, row, column, std::move(formula), std::move(value), FormulaState::Clean);
}

int Workbook::Impl::placeFormula(int sheetId, int row, int column, std::shared_ptr<const Formula> formula, Value value,
                                 FormulaState state)
{
    int f;
    if (!freeFormulas.empty()) {
        f = freeFormulas.back();
        freeFormulas.pop_back();
    } else {
        f = int(formulas.size());
        formulas.emplace_back();
        formulaLinks.emplace_back();
        if (rowEditsLogged)
            linksFollowed.push_back(rowEditsLogged);
    }
    FormulaCell &cell = formulas[f];
    cell.sheetId = sheetId;
    cell.row = row;
    cell.column = column;
    cell.formula = std::move(formula);
    cell.value = std::move(value);
    cell.state = state;
    cell.inCycle = false;
    cell.listed = false;
    if (cell.formula->isVolatile)
        volatileFormulas.insert(f);
    if (callsSubtotal(*cell.formula))
        subtotalFormulas.insert(f);
    registerFormula(f);
    return f;
}

void Workbook::Impl::releaseFormula(int f)
{
    unregisterFormula(f);
    volatileFormulas.erase(f);
    subtotalFormulas.erase(f);
    FormulaCell &cell = formulas[f];
    cell.sheetId = -1;
    cell.formula.reset();
    cell.value = Value();
    cell.state = FormulaState::Clean;
    freeFormulas.push_back(f);
}

void Workbook::Impl::registerFormula(int f)
{
    // It registers with no links: those it lists follow every edit logged so far.
    if (rowEditsLogged)
        linksFollowed[std::size_t(f)] = rowEditsLogged;
    FormulaCell &cell = formulas[f];
    registerTokens(f, *cell.formula, cell.sheetId, cell.row, cell.column, 0);
}

// Registers what the tokens read: single cells, rectangles, and through names
// what their definitions read (a name's definition is seen from A1 of the
// calling cell's sheet).
void Workbook::Impl::registerTokens(int f, const Formula &formula, int sheetId, int row, int column, int depth)
{
    for (const Token &t : formula.tokens) {
        if (t.kind == TokenKind::Name) {
            if (t.index < 0 || t.index >= int(names.size()))
                continue;
            DefinedName &name = names[t.index];
            name.users.insert(f);
            formulas[f].listed = true;
            if (name.definition && depth < kMaxNameDepth)
                registerTokens(f, *name.definition, sheetId, 1, 1, depth + 1);
            continue;
        }
        if ((t.kind != TokenKind::Reference && t.kind != TokenKind::Area) || (t.flags & kDeletedRef))
            continue;
        const int target = t.sheet >= 0 ? t.sheet : sheetId;
        const int r1 = absoluteRow(t.first, row), c1 = absoluteColumn(t.first, column);
        FormulaLinks &links = formulaLinks[f];
        formulas[f].listed = true;
        if (t.kind == TokenKind::Reference) {
            if (!graph.addCell(target, r1, c1, f))
                linksFollowingAtOnce.insert(f);
            links.listenedCells.push_back({target, r1, c1});
        } else {
            const Area area{r1, c1, absoluteRow(t.last, row), absoluteColumn(t.last, column)};
            links.listenedRanges.push_back(graph.addRange(target, area, f));
        }
    }
}

void Workbook::Impl::unregisterFormula(int f)
{
    FormulaCell &cell = formulas[f];
    // Nothing listed, nothing to take back: a calculation replaces the
    // NA() of thousands of stale amounts, whose links need not be read.
    if (!cell.listed)
        return;
    cell.listed = false;
    if (rowEditsLogged && linksFollowed[std::size_t(f)] != rowEditsLogged)
        bringLinksAlong(f);
    FormulaLinks &links = formulaLinks[f];
    for (const CellKey &k : links.listenedCells)
        graph.removeCell(k.sheetId, k.row, k.column, f);
    for (int id : links.listenedRanges)
        graph.removeRange(id);
    links.listenedCells.clear();
    links.listenedRanges.clear();
    if (!linksFollowingAtOnce.empty())
        linksFollowingAtOnce.erase(f);
    if (cell.formula)
        for (const Token &t : cell.formula->tokens)
            if (t.kind == TokenKind::Name && t.index >= 0 && t.index < int(names.size()))
                names[t.index].users.erase(f);
}

void Workbook::Impl::rebuildGraph()
{
    graph.clear();
    for (DefinedName &name : names)
        name.users.clear();
    // Every formula's links are made again from its place.
    rowMoves.clear();
    rowEditsLogged = 0;
    linksFollowed.clear();
    linksFollowingAtOnce.clear();
    for (int f = 0; f < int(formulas.size()); ++f) {
        formulaLinks[f].listenedCells.clear();
        formulaLinks[f].listenedRanges.clear();
        formulas[f].listed = false;
        if (formulas[f].sheetId >= 0)
            registerFormula(f);
    }
}

// Dirty marking
// -------------

void Workbook::Impl::markDirty(int f)
{
    FormulaCell &cell = formulas[f];
    if (cell.state != FormulaState::Clean || cell.sheetId < 0)
        return;
    cell.state = FormulaState::Dirty;
    valuesChanged(cell.sheetId);
    dirty.push_back(f);
    work.push_back(f);
    while (!work.empty()) {
        const int g = work.back();
        work.pop_back();
        const FormulaCell &from = formulas[g];
        scratch.clear();
        graph.listeners(from.sheetId, from.row, from.column, scratch);
        for (int h : scratch) {
            FormulaCell &dependent = formulas[h];
            if (dependent.state == FormulaState::Clean && dependent.sheetId >= 0) {
                dependent.state = FormulaState::Dirty;
                valuesChanged(dependent.sheetId);
                dirty.push_back(h);
                work.push_back(h);
            }
        }
    }
}

void Workbook::Impl::cellChanged(int sheetId, int row, int column)
{
    valuesChanged(sheetId);
    // A roll-up writes some 25,000 cells in a row: no list is allocated per cell.
    std::vector<int> &listeners = changedCellListeners;
    listeners.clear();
    graph.listeners(sheetId, row, column, listeners);
    for (int f : listeners)
        markDirty(f);
    // Every recalculation recomputes the volatile formulas, and an edit is one.
    for (int f : volatileFormulas)
        markDirty(f);
}

void Workbook::Impl::valuesChanged(int sheetId)
{
    const int index = sheetIndexOfId(sheetId);
    if (index >= 0 && sheets[std::size_t(index)]->versionSeen) {
        sheets[index]->version = nextSheetVersion();
        sheets[index]->versionSeen = false;
    }
}

// Hiding or showing rows changes no value but what SUBTOTAL 101 to 111 sum.
void Workbook::Impl::rowVisibilityChanged()
{
    const std::vector<int> subtotals(subtotalFormulas.begin(), subtotalFormulas.end());
    for (int f : subtotals)
        markDirty(f);
}

// Computing
// ---------

// What the user stopped stays as it is until the next recalculation.
void Workbook::Impl::settle()
{
    if (interrupted)
        return;
    if (computesOnRead() && !dirty.empty() && !calculating)
        computeDirty();
}

// A file should hold every value, so a save computes what an earlier stop
// left; it asks the watch as any calculation does, and when the user stops
// it as well the file holds the last values.
void Workbook::Impl::settleForWriting()
{
    if (computesOnRead() && !dirty.empty() && !calculating) {
        interrupted = false;
        computeDirty();
    }
}

bool Workbook::Impl::stopRequested(int work)
{
    if (interrupted)
        return true;
    if (!watch.goOn)
        return false;
    watchCountdown -= work;
    if (watchCountdown > 0)
        return false;
    watchCountdown = kWatchInterval;
    watchAsked = true;
    watching = true;
    const bool goOn = watch.goOn();
    watching = false;
    interrupted = !goOn;
    return interrupted;
}

void Workbook::Impl::calculationEnded()
{
    if (!watchAsked)
        return;
    watchAsked = false;
    if (watch.ended)
        watch.ended();
}

// Reading one cell computes that cell and what it reads, no more: the other
// dirty formulas wait for their own reads, a save, a copy or recalc().
void Workbook::Impl::bringUpToDate(const CellSlot &slot)
{
    if (!computesOnRead() || calculating || interrupted || slot.formula < 0
        || formulas[slot.formula].state != FormulaState::Dirty)
        return;
    calculating = true;
    computeFromStack(slot.formula);
    calculating = false;
    if (!cycleCells.empty() || interrupted) {
        computeDirty();   // a circle: iterate it and settle what depends on it
        return;
    }
    calculationEnded();
    // Formulas computed on demand stay listed; drop them before the list outgrows the workbook.
    if (dirty.size() > 2 * formulas.size() + 4096)
        std::erase_if(dirty, [this](int f) { return formulas[f].state != FormulaState::Dirty; });
}

void Workbook::Impl::computeDirty()
{
    calculating = true;
    for (int f : volatileFormulas)
        markDirty(f);
    for (int round = 0; round < 2 && !dirty.empty() && !interrupted; ++round) {
        while (!dirty.empty() && !interrupted) {
            std::vector<std::pair<quint64, int>> list;
            list.reserve(dirty.size());
            for (int f : dirty) {
                const FormulaCell &x = formulas[f];
                list.emplace_back(quint64(quint32(x.sheetId)) << 32 | quint64(x.column) << 20 | quint64(x.row), f);
            }
            dirty.clear();
            sortDirtyList(list);
            for (std::size_t i = 0; i < list.size(); ++i) {
                prefetchAhead(formulas, list, i);
                const int f = list[i].second;
                if (formulas[f].sheetId < 0 || formulas[f].state != FormulaState::Dirty)
                    continue;
                // Stopped: what is left stays listed for the next calculation.
                if (!interrupted)
                    computeFromStack(f);
                if (interrupted && formulas[f].state == FormulaState::Dirty)
                    dirty.push_back(f);
            }
        }
        if (iteration && !cycleCells.empty() && !interrupted) {
            iterateCycles();
            // Settled: the next round computes what depends on the circle
            // from its values, without iterating the circle again.
            if (!interrupted) {
                for (int f : cycleCells)
                    formulas[f].inCycle = false;
                cycleCells.clear();
                cycleStartValues.clear();
            }
        }
    }
    if (interrupted) {
        // The cells of a circle hold unsettled values: computed again next time.
        for (int f : cycleCells) {
            if (formulas[f].sheetId < 0)
                continue;
            formulas[f].state = FormulaState::Clean;
            markDirty(f);
        }
    }
    for (int f : cycleCells)
        formulas[f].inCycle = false;
    cycleCells.clear();
    cycleStartValues.clear();
    calculating = false;
    // Everything computed: nothing waits for a later recalculation.
    if (!interrupted)
        recalcLater = false;
    calculationEnded();
}

void Workbook::Impl::computeFromStack(int f)
{
    // The stack kept between calls (a calculation runs one per formula);
    // one of its own should a call ever come inside another.
    std::vector<int> own;
    std::vector<int> &stack = fromStack.empty() ? fromStack : own;
    struct Emptied
    {
        std::vector<int> &stack;
        ~Emptied() { stack.clear(); }
    } emptied{stack};
    stack.push_back(f);
    formulas[f].onStack = true;
    while (!stack.empty()) {
        // Between two formulas: a stopped calculation leaves the rest dirty.
        if (frames.empty() && stopRequested()) {
            for (int g : stack)
                formulas[g].onStack = false;
            return;
        }
        const int g = stack.back();
        if (formulas[g].state != FormulaState::Dirty) {
            formulas[g].onStack = false;
            stack.pop_back();
            continue;
        }
        deferred = -1;
        try {
            computeFormula(g);
        } catch (const DeferredEvaluation &) {
            if (formulas[deferred].onStack) {
                // A circle longer than the depth limit: compute with what is there.
                noRecursion = true;
                computeFormula(g);
                noRecursion = false;
            } else {
                formulas[deferred].onStack = true;
                stack.push_back(deferred);
            }
        }
    }
}

void Workbook::Impl::computeFormula(int f)
{
    if (int(frames.size()) >= kMaxRecursion) {
        deferred = f;
        throw DeferredEvaluation();
    }
    FormulaCell &cell = formulas[f];
    const int sheet = sheetIndexOfId(cell.sheetId);
    cell.state = FormulaState::Computing;
    frames.push_back({sheet, cell.row, cell.column, f});
    Value result;
    try {
        const std::shared_ptr<const Formula> formula = cell.formula; // kept alive while it runs
        if (const std::optional<Value> referenced = singleReferenceValue(*formula, sheet, cell.row, cell.column)) {
            result = *referenced;
        } else {
            const Argument r = evaluateFormula(*formula, *this, sheet, cell.row, cell.column);
            result = r.isRange() ? scalar(r) : r.value();
        }
    } catch (...) {
        frames.pop_back();
        formulas[f].state = FormulaState::Dirty;
        throw;
    }
    frames.pop_back();
    FormulaCell &done = formulas[f];
    if (result.isEmpty())
        result = Value(0.0);   // a formula reading a blank cell shows 0
    if (!(done.value == result))
        valuesChanged(done.sheetId);
    done.value = std::move(result);
    done.state = FormulaState::Clean;
}

// A formula made of one reference to one cell ("=Arborescence!F12", most of
// a bill) is that cell's value, as the evaluator would give it, without
// running the evaluator; nothing for any other formula.
std::optional<Value> Workbook::Impl::singleReferenceValue(const Formula &formula, int sheet, int row, int column) const
{
    const std::optional<ReferencedCell> target = singleReferenceCell(formula, sheet, row, column);
    if (!target)
        return std::nullopt;
    if (target->sheet < 0)
        return Value(ErrorCode::Ref);
    return cellValue(target->sheet, target->row, target->column);
}

std::optional<Workbook::Impl::ReferencedCell> Workbook::Impl::singleReferenceCell(const Formula &formula, int sheet,
                                                                                   int row, int column) const
{
    if (formula.tokens.size() != 1 || formula.tokens[0].kind != TokenKind::Reference)
        return std::nullopt;
    const Token &t = formula.tokens[0];
    if (t.flags & kDeletedRef)
        return ReferencedCell{};
    const int target = t.sheet >= 0 ? sheetIndexOfId(t.sheet) : sheet;
    const int targetRow = absoluteRow(t.first, row), targetColumn = absoluteColumn(t.first, column);
    if (target < 0 || targetRow < 1 || targetRow > kMaxRows || targetColumn < 1 || targetColumn > kMaxColumns)
        return ReferencedCell{};
    return ReferencedCell{target, targetRow, targetColumn};
}

const Value &Workbook::Impl::formulaValue(int f)
{
    FormulaCell &cell = formulas[f];
    // Read while the watch runs (a paint, say): the last value, nothing computed.
    if (watching)
        return cell.value;
    if (cell.state == FormulaState::Dirty && calculating && !noRecursion) {
        computeFormula(f);
    } else if (cell.state == FormulaState::Computing
               || (cell.state == FormulaState::Dirty && noRecursion)) {
        markCircle(f);
    }
    return formulas[f].value;
}

void Workbook::Impl::markCircle(int f)
{
    const auto mark = [this](int g) {
        if (formulas[g].inCycle)
            return;
        formulas[g].inCycle = true;
        cycleCells.push_back(g);
        // Being computed, it still holds the value it had before.
        if (!noRecursion && formulas[g].state == FormulaState::Computing)
            cycleStartValues.emplace_back(g, formulas[g].value);
    };
    // Every formula computed from f's computation down to the reader is in
    // the circle; where f's computation is not among the frames (it was
    // deferred), f and its reader at least.
    const auto from = std::find_if(frames.rbegin(), frames.rend(), [f](const Frame &x) { return x.formula == f; });
    if (formulas[f].state == FormulaState::Computing && from != frames.rend()) {
        for (auto it = from.base() - 1; it != frames.end(); ++it)
            mark(it->formula);
        return;
    }
    mark(f);
    if (!frames.empty())
        mark(frames.back().formula);
}

// Runs the cells of circles again until they settle, then lets what depends on
// them follow. As Excel, the iterations start from the values the cells held
// before and run in the order the formulas were made, the computation that
// closed the circle having only found it: A1 = 1 + A2 and A2 = 1 + A1 give 19
// and 20 after 10 iterations.
void Workbook::Impl::iterateCycles()
{
    std::vector<int> circle = cycleCells;
    std::sort(circle.begin(), circle.end());
    circle.erase(std::unique(circle.begin(), circle.end()), circle.end());
    for (auto &[f, value] : cycleStartValues)
        if (formulas[f].sheetId >= 0 && formulas[f].inCycle)
            formulas[f].value = std::move(value);
    cycleStartValues.clear();
    for (int i = 0; i < maxIterations; ++i) {
        if (stopRequested(int(circle.size())))
            return;   // computeDirty marks the circle for the next calculation
        double largest = 0;
        for (int f : circle) {
            if (formulas[f].sheetId < 0)
                continue;
            const Value before = formulas[f].value;
            formulas[f].state = FormulaState::Dirty;
            noRecursion = true;
            computeFormula(f);
            noRecursion = false;
            const Value &after = formulas[f].value;
            if (before.isNumber() && after.isNumber())
                largest = std::max(largest, std::abs(after.number() - before.number()));
            else if (!(before == after))
                largest = HUGE_VAL;
        }
        if (largest <= maxChange)
            break;
    }
    // Dependents outside the circle were computed from unsettled values.
    for (int f : circle) {
        scratch.clear();
        graph.listeners(formulas[f].sheetId, formulas[f].row, formulas[f].column, scratch);
        const std::vector<int> dependents = scratch;
        for (int g : dependents)
            if (!formulas[g].inCycle)
                markDirty(g);
    }
}

// Evaluation host
// ---------------

int Workbook::Impl::sheetIndexOfId(int sheetId) const
{
    return sheetId >= 0 && sheetId < int(sheetIndexById.size()) ? sheetIndexById[sheetId] : -1;
}

const Value &Workbook::Impl::slotValue(const CellSlot &slot)
{
    return slot.formula >= 0 ? formulaValue(slot.formula) : slot.value;
}

Value Workbook::Impl::cellValue(int sheet, int row, int column) const
{
    if (sheet < 0 || sheet >= int(sheets.size()) || column < 1 || column > kMaxColumns)
        return Value();
    const CellSlot *slot = sheets[sheet]->columns[column].find(row);
    return slot ? self()->slotValue(*slot) : Value();
}

void Workbook::Impl::forEachCell(const RangeRef &range,
                                 const std::function<void(int row, int column, const Value &)> &visit) const
{
    if (range.sheet < 0 || range.sheet >= int(sheets.size()))
        return;
    SheetData &sheet = *sheets[range.sheet];
    const int firstColumn = std::max(range.firstColumn, 1), lastColumn = std::min(range.lastColumn, kMaxColumns);
    if (firstColumn == lastColumn) {
        const Column &column = sheet.columns[firstColumn];
        for (std::size_t i = column.lowerBound(range.firstRow);
             i < column.cells.size() && column.cells[i].row <= range.lastRow; ++i) {
            const CellSlot &slot = column.cells[i];
            const Value &v = self()->slotValue(slot);
            if (!v.isEmpty())
                visit(slot.row, firstColumn, v);
        }
        return;
    }
    // Several columns: gather, then visit row by row.
    struct Hit
    {
        int row, column;
        const CellSlot *slot;
    };
    std::vector<Hit> hits;
    for (int c = firstColumn; c <= lastColumn; ++c) {
        const Column &column = sheet.columns[c];
        for (std::size_t i = column.lowerBound(range.firstRow);
             i < column.cells.size() && column.cells[i].row <= range.lastRow; ++i)
            hits.push_back({column.cells[i].row, c, &column.cells[i]});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
        return std::tie(a.row, a.column) < std::tie(b.row, b.column);
    });
    for (const Hit &h : hits) {
        const Value &v = self()->slotValue(*h.slot);
        if (!v.isEmpty())
            visit(h.row, h.column, v);
    }
}

int Workbook::Impl::callerSheet() const
{
    return frames.empty() ? 0 : frames.back().sheet;
}

int Workbook::Impl::callerRow() const
{
    return frames.empty() ? 1 : frames.back().row;
}

int Workbook::Impl::callerColumn() const
{
    return frames.empty() ? 1 : frames.back().column;
}

// A rectangle used where one value is wanted: its single cell, or the cell in
// the caller's row (one column) or column (one row).
Value Workbook::Impl::scalar(const Argument &argument) const
{
    if (!argument.isRange())
        return argument.value();
    const RangeRef &r = argument.range();
    if (r.rowCount() == 1 && r.columnCount() == 1)
        return cellValue(r.sheet, r.firstRow, r.firstColumn);
    if (r.columnCount() == 1 && callerRow() >= r.firstRow && callerRow() <= r.lastRow)
        return cellValue(r.sheet, callerRow(), r.firstColumn);
    if (r.rowCount() == 1 && callerColumn() >= r.firstColumn && callerColumn() <= r.lastColumn)
        return cellValue(r.sheet, r.firstRow, callerColumn());
    return Value(ErrorCode::Value);
}

bool Workbook::Impl::holdsSubtotal(int sheet, int row, int column) const
{
    if (sheet < 0 || sheet >= int(sheets.size()) || column < 1 || column > kMaxColumns)
        return false;
    const CellSlot *slot = sheets[sheet]->columns[column].find(row);
    return slot && slot->formula >= 0 && callsSubtotal(*formulas[slot->formula].formula);
}

bool Workbook::Impl::isRowHidden(int sheet, int row) const
{
    return sheet >= 0 && sheet < int(sheets.size()) && sheets[sheet]->hiddenRows.count(row);
}

quint64 Workbook::Impl::sheetVersion(int sheet) const
{
    if (sheet < 0 || sheet >= int(sheets.size()))
        return 0;
    sheets[sheet]->versionSeen = true;
    return sheets[sheet]->version;
}

namespace {

// The sheet names of the workbook for a reference typed as text, and the
// names already defined ("Zone" given to INDIRECT stands for its cells); no
// slot is made for a name that is not.
class ReferenceNames : public FormulaNames
{
public:
    explicit ReferenceNames(const Workbook::Impl &workbook) : m_workbook(workbook) {}
    int sheetIdByName(const QString &name) const override { return m_workbook.sheetIdByName(name); }
    QString sheetNameById(int id) const override { return m_workbook.sheetNameById(id); }
    int nameId(const QString &name) override { return m_workbook.findName(name); }
    QString nameText(int) const override { return QString(); }

private:
    const Workbook::Impl &m_workbook;
};

// "R2C3", "R[1]C[-1]", "R2C3:R4C5" as A1 text seen from (row, column); the
// text unchanged when it is not R1C1.
QString a1FromR1C1(const QString &text, int row, int column)
{
    static const QRegularExpression corner(QStringLiteral("R(\\[-?\\d+\\]|\\d+)?C(\\[-?\\d+\\]|\\d+)?"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto position = [](const QString &part, int own) {
        if (part.isEmpty())
            return own;
        if (part.startsWith(u'['))
            return own + part.mid(1, part.size() - 2).toInt();
        return part.toInt();
    };
    QString a1;
    qsizetype at = 0;
    for (auto it = corner.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        if (match.capturedStart() != at)
            return QString();
        const int r = position(match.captured(1), row), c = position(match.captured(2), column);
        if (r < 1 || r > kMaxRows || c < 1 || c > kMaxColumns)
            return QString();
        a1 += u'$' + columnName(c) + u'$' + QString::number(r);
        at = match.capturedEnd();
        if (at < text.size() && text.at(at) == u':') {
            a1 += u':';
            ++at;
        }
    }
    return at == text.size() ? a1 : QString();
}

} // namespace

std::optional<RangeRef> Workbook::Impl::referenceFromText(const QString &text, bool a1) const
{
    // The sheet prefix stays as it is; only the cells may be in R1C1.
    QString reference = text;
    if (!a1) {
        const qsizetype bang = text.lastIndexOf(u'!');
        const QString cells = a1FromR1C1(text.mid(bang + 1), callerRow(), callerColumn());
        if (cells.isEmpty())
            return std::nullopt;
        reference = text.left(bang + 1) + cells;
    }
    ReferenceNames known(*this);
    const std::optional<Formula> formula = parseFormula(reference, FormulaSyntax::Own, callerRow(), callerColumn(), known);
    if (!formula || formula->tokens.size() != 1)
        return std::nullopt;
    const Token *t = &formula->tokens.front();
    int row = callerRow(), column = callerColumn();
    if (t->kind == TokenKind::Name) {
        // A name stands for the cells of its definition, seen as nameResult()
        // sees it; a name defined by a calculation (OFFSET(...)) is none.
        if (t->index < 0 || t->index >= int(names.size()) || !names[t->index].definition
            || names[t->index].definition->tokens.size() != 1)
            return std::nullopt;
        t = &names[t->index].definition->tokens.front();
        row = 1;
        column = 1;
    }
    if ((t->kind != TokenKind::Reference && t->kind != TokenKind::Area) || (t->flags & kDeletedRef))
        return std::nullopt;
    const int sheet = t->sheet >= 0 ? sheetIndexOfId(t->sheet) : callerSheet();
    if (sheet < 0)
        return std::nullopt;
    const RefCorner &last = t->kind == TokenKind::Area ? t->last : t->first;
    return RangeRef{sheet, absoluteRow(t->first, row), absoluteColumn(t->first, column), absoluteRow(last, row),
                    absoluteColumn(last, column)};
}

Argument Workbook::Impl::nameResult(int id)
{
    if (id < 0 || id >= int(names.size()) || !names[id].definition)
        return Argument(Value(ErrorCode::Name));
    if (nameDepth >= kMaxNameDepth)
        return Argument(Value(ErrorCode::Ref));
    ++nameDepth;
    const std::shared_ptr<const Formula> definition = names[id].definition;
    Argument result(Value{});
    try {
        result = evaluateFormula(*definition, *this, callerSheet(), 1, 1);
    } catch (...) {
        --nameDepth;
        throw;
    }
    --nameDepth;
    return result;
}

} // namespace kz::sheet
