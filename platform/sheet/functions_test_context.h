/*
 * Runs worksheet functions on literal arguments and in-memory cells, and compares what they return
 * with expected values. A test fills a FakeSheets, then hands it to expectCases, which passes each
 * FunctionCase through callFunction and judges the result with sameResult. The functions reach the
 * cells only through the FunctionContext overrides. Each write to a cell gives its sheet a new
 * version, drawn from one counter common to all FakeSheets objects, so a version number is not
 * reused for other contents.
 */
#pragma once
// A few sheets of cells in a map, standing for the workbook in the tests of
// the function library, and a table-of-cases runner: the functions are tested
// without the formula parser and evaluator.

#include "cell_address.h"
#include "function_api.h"
#include "sheet_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace kz::sheet::testing {

// "B3" as row 3, column 2.
inline std::pair<int, int> cellOf(const char *a1)
{
    int column = 0, row = 0;
    // Letters count in base 26 with A as 1 and Z as 26, so "AA" is 1 * 26 + 1 = 27. Only capitals
    // are read: the address must be written as "B3", not "b3".
    for (; *a1 >= 'A' && *a1 <= 'Z'; ++a1)
        column = column * 26 + (*a1 - 'A' + 1);
    for (; *a1 >= '0' && *a1 <= '9'; ++a1)
        row = row * 10 + (*a1 - '0');
    return {row, column};
}

// "A1:B3" or "C7" on `sheet`.
inline RangeRef rangeOf(const char *a1, int sheet = 0)
{
    const std::string text(a1);
    const auto colon = text.find(':');
    // Without a colon, substr takes the whole text. The temporary string lives until the end of
    // the full expression, so the pointer stays valid during the call.
    const auto first = cellOf(text.substr(0, colon).c_str());
    const auto last = colon == std::string::npos ? first : cellOf(text.substr(colon + 1).c_str());
    // The corners are kept as written, so the top left one must come first: forEachCell relies on
    // the first key not lying past the last.
    return RangeRef{sheet, first.first, first.second, last.first, last.second};
}

// Cells are keyed by sheet, row and column, and a key that is absent reads as an empty value.
// Subtotal marks and hidden rows apply to sheet 0 alone.
class FakeSheets : public FunctionContext
{
public:
    void set(const char *a1, const Value &value, int sheet = 0)
    {
        const auto [row, column] = cellOf(a1);
        setCell(row, column, value, sheet);
    }
    void setCell(int row, int column, const Value &value, int sheet = 0)
    {
        // Storing an empty value clears a cell as far as the functions can tell, since forEachCell
        // passes over it.
        m_cells[{sheet, row, column}] = value;
        m_versions[sheet] = nextVersion();
    }
    // Fills a column downward from `a1`.
    void setColumn(const char *a1, std::initializer_list<Value> values, int sheet = 0)
    {
        auto [row, column] = cellOf(a1);
        for (const Value &value : values)
            m_cells[{sheet, row++, column}] = value;
        // The loop writes to the map directly, so one new version covers the whole column.
        m_versions[sheet] = nextVersion();
    }
    // The caller's position decides which cell scalar() picks from a range of several cells.
    void setCaller(int row, int column) { m_callerRow = row; m_callerColumn = column; }
    // Marks a cell as holding a SUBTOTAL formula, a row as hidden.
    void markSubtotal(const char *a1) { m_subtotals.insert(cellOf(a1)); }
    void hideRow(int row) { m_hiddenRows.insert(row); }
    // Whether the sheets tell their version (the lookups then keep indexes).
    void setVersionsKnown(bool known) { m_versionsKnown = known; }
    // How many cells forEachCell has visited so far.
    long visitedCells() const { return m_visited; }

    Value cellValue(int sheet, int row, int column) const override
    {
        const auto found = m_cells.find({sheet, row, column});
        return found == m_cells.end() ? Value() : found->second;
    }
    void forEachCell(const RangeRef &range,
                     const std::function<void(int, int, const Value &)> &visit) const override
    {
        // Keys are ordered by row before column, so cells come row by row, and the slice between
        // the corners also holds cells outside the columns: for B2:C3 it includes D2 and A3. The
        // column test below drops them.
        const auto end = m_cells.upper_bound({range.sheet, range.lastRow, range.lastColumn});
        for (auto it = m_cells.lower_bound({range.sheet, range.firstRow, range.firstColumn}); it != end; ++it) {
            const auto [sheet, row, column] = it->first;
            if (column >= range.firstColumn && column <= range.lastColumn && !it->second.isEmpty()) {
                ++m_visited;
                visit(row, column, it->second);
            }
        }
    }
    int callerSheet() const override { return 0; }
    int callerRow() const override { return m_callerRow; }
    int callerColumn() const override { return m_callerColumn; }
    Value scalar(const Argument &argument) const override
    {
        if (!argument.isRange())
            return argument.value();
        const RangeRef &r = argument.range();
        if (r.rowCount() == 1 && r.columnCount() == 1)
            return cellValue(r.sheet, r.firstRow, r.firstColumn);
        // A single column gives the cell on the caller's row: called from row 5, A1:A10 gives A5.
        // A single row works the same way with the caller's column.
        if (r.columnCount() == 1 && m_callerRow >= r.firstRow && m_callerRow <= r.lastRow)
            return cellValue(r.sheet, m_callerRow, r.firstColumn);
        if (r.rowCount() == 1 && m_callerColumn >= r.firstColumn && m_callerColumn <= r.lastColumn)
            return cellValue(r.sheet, r.firstRow, m_callerColumn);
        // A block of several rows and columns, or a line that the caller's row or column does not
        // cross, has no single value.
        return ErrorCode::Value;
    }

    // "B3" or "A1:C4" on the first sheet, in A1 notation only.
    std::optional<RangeRef> referenceFromText(const QString &text, bool a1) const override
    {
        const qsizetype colon = text.indexOf(u':');
        const auto first = parseCellAddress(QStringView(text).left(colon < 0 ? text.size() : colon));
        const auto last = colon < 0 ? first : parseCellAddress(QStringView(text).mid(colon + 1));
        // Both ends must parse before they are dereferenced below; without a colon they are the
        // same cell.
        if (!a1 || !first || !last)
            return std::nullopt;
        return RangeRef{0, first->row, first->column, last->row, last->column};
    }

    bool holdsSubtotal(int sheet, int row, int column) const override
    {
        return sheet == 0 && m_subtotals.count({row, column});
    }
    bool isRowHidden(int sheet, int row) const override { return sheet == 0 && m_hiddenRows.count(row); }
    quint64 sheetVersion(int sheet) const override
    {
        // 0 stands for an unknown version. The counter starts at 1, so a real version cannot be
        // mistaken for it.
        if (!m_versionsKnown)
            return 0;
        const auto found = m_versions.find(sheet);
        // A sheet never written to reports the number drawn when this object was built, which
        // tells it apart from an untouched sheet of another object.
        return found == m_versions.end() ? m_createdVersion : found->second;
    }

private:
    std::map<std::tuple<int, int, int>, Value> m_cells;
    std::set<std::pair<int, int>> m_subtotals;
    std::set<int> m_hiddenRows;
    static quint64 nextVersion()
    {
        static quint64 counter = 0;
        return ++counter;
    }
    std::map<int, quint64> m_versions;
    quint64 m_createdVersion = nextVersion();
    bool m_versionsKnown = true;
    mutable long m_visited = 0;
    // Far from small test tables, so a range of several cells that stops before row and column 100
    // gives #VALUE! in scalar() until setCaller is used.
    int m_callerRow = 100, m_callerColumn = 100;
};

// Arguments and expected values of the tables of cases.
inline Argument n(double number) { return Argument(Value(number)); }
inline Argument s(const char *text) { return Argument(Value(QString::fromUtf8(text))); }
inline Argument b(bool boolean) { return Argument(Value::boolean(boolean)); }
inline Argument e(ErrorCode error) { return Argument(Value(error)); }
inline Argument r(const char *a1, int sheet = 0) { return Argument(rangeOf(a1, sheet)); }
// An empty value keeps its place in the list: later arguments keep their index and it counts
// towards the minimum checked in callFunction. Leaving an argument off the end shortens the list
// instead.
inline Argument omitted() { return Argument(Value()); }
inline Value text(const char *text) { return Value(QString::fromUtf8(text)); }
inline Value boolean(bool b) { return Value::boolean(b); }

inline std::string describe(const Value &value)
{
    // Seventeen digits tell any two doubles apart, so a failure message does not show the same
    // text for two different numbers.
    if (value.isNumber())
        return QString::number(value.number(), 'g', 17).toStdString();
    // The quotes separate the text "1" from the number 1.
    if (value.isText())
        return '"' + value.text().toStdString() + '"';
    if (value.isBoolean())
        return value.boolean() ? "TRUE" : "FALSE";
    if (value.isError())
        return errorText(value.error()).toStdString();
    return "(empty)";
}

struct FunctionCase
{
    const char *function;
    std::vector<Argument> arguments;
    Value expected;
};

// Numbers agree to 1e-12 relative (the digits a spreadsheet shows); the rest
// exactly.
inline bool sameResult(const Value &actual, const Value &expected)
{
    // The tolerance does not shrink below 1e-12: an expected 1000 allows a difference of 1e-9, an
    // expected 0 still allows 1e-12.
    if (actual.isNumber() && expected.isNumber())
        return std::fabs(actual.number() - expected.number())
            <= 1e-12 * std::max(1.0, std::fabs(expected.number()));
    return actual == expected;
}

inline Value callFunction(FunctionContext &context, const char *name, const std::vector<Argument> &arguments)
{
    const FunctionDef *def = findFunction(QString::fromLatin1(name));
    // An unknown name is recorded as a failure and an empty value returned, so the remaining cases
    // still run.
    if (!def) {
        ADD_FAILURE() << "no function " << name;
        return Value();
    }
    EXPECT_GE(int(arguments.size()), def->minArguments) << name;
    // A negative maximum means that the number of arguments has no upper limit.
    if (def->maxArguments >= 0) {
        EXPECT_LE(int(arguments.size()), def->maxArguments) << name;
    }
    if (def->referenceImpl) {
        // As a formula shows a reference or an array: its value, 0 for a blank cell.
        const Argument result = def->referenceImpl(context, arguments);
        // A range of several cells is reduced by the context, so the outcome depends on the
        // caller's position.
        const Value value = result.isRange() ? context.scalar(result) : result.value();
        return value.isEmpty() ? Value(0.0) : value;
    }
    return def->impl(context, arguments);
}

inline void expectCases(FunctionContext &context, std::span<const FunctionCase> cases)
{
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FunctionCase &c = cases[i];
        const Value actual = callFunction(context, c.function, c.arguments);
        // A mismatch does not stop the loop, so one run reports every failing row by its index.
        EXPECT_TRUE(sameResult(actual, c.expected))
            << "case " << i << ": " << c.function << " gave " << describe(actual) << ", expected "
            << describe(c.expected);
    }
}

} // namespace kz::sheet::testing
