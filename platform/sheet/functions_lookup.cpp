// Lookup functions. The searched cells form a line: one column or one row of a
// range. An exact search visits only the line's non-blank cells, and keeps an
// index of them while their sheet does not change; a search in a
// sorted line is a binary search reading a few cells, so a table of many
// lookups into a long column costs n log n, not n squared, also when the range
// is drawn down the whole column past the end of the table.

#include "functions_lookup.h"

#include "cell_address.h"
#include "functions_support.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kz::sheet {

namespace {

// A column (vertical) or a row of cells, its cells counted from 0.
struct CellLine
{
    int sheet = 0;
    bool vertical = true;
    int fixed = 1;         // the column of a vertical line, the row of a horizontal one
    int first = 1, last = 1;

    int size() const { return last - first + 1; }
    Value at(const FunctionContext &context, int index) const
    {
        return vertical ? context.cellValue(sheet, first + index, fixed) : context.cellValue(sheet, fixed, first + index);
    }
    RangeRef range() const
    {
        return vertical ? RangeRef{sheet, first, fixed, last, fixed} : RangeRef{sheet, fixed, first, fixed, last};
    }
    int indexOf(int row, int column) const { return (vertical ? row : column) - first; }
};

// A column or a row of an array (or a single value), with the interface of
// CellLine for the searches.
struct ArrayLine
{
    std::vector<Value> values;

    int size() const { return int(values.size()); }
    Value at(const FunctionContext &, int index) const { return values[std::size_t(index)]; }
};

CellLine columnOf(const RangeRef &range, int column)
{
    return CellLine{range.sheet, true, column, range.firstRow, range.lastRow};
}

CellLine rowOf(const RangeRef &range, int row)
{
    return CellLine{range.sheet, false, row, range.firstColumn, range.lastColumn};
}

// Whether `cell` equals `sought` for an exact search: texts without regard to
// case and with wildcards, numbers to 15 significant digits.
class ExactMatcher
{
public:
    explicit ExactMatcher(const Value &sought) : m_sought(sought)
    {
        if (sought.isText())
            m_pattern.emplace(sought.text());
        else if (sought.isNumber())
            m_number = roundToSignificant(sought.number());
    }
    bool matches(const Value &cell) const
    {
        if (m_pattern)
            return cell.isText() && m_pattern->matches(cell.text());
        if (m_sought.isNumber())
            return cell.isNumber() && roundToSignificant(cell.number()) == m_number;
        return cell == m_sought;
    }

private:
    Value m_sought;
    std::optional<WildcardPattern> m_pattern;
    double m_number = 0;
};

std::optional<int> scanForExact(const FunctionContext &context, const CellLine &line, const Value &sought)
{
    const ExactMatcher matcher(sought);
    std::optional<int> found;
    context.forEachCell(line.range(), [&](int row, int column, const Value &value) {
        if (!found && matcher.matches(value))
            found = line.indexOf(row, column);
    });
    return found;
}

// The first position of every value of a line, for exact searches without
// wildcards: texts by their folded case, numbers to 15 significant digits.
class LineIndex
{
public:
    LineIndex(const FunctionContext &context, const CellLine &line)
    {
        context.forEachCell(line.range(), [&](int row, int column, const Value &value) {
            const int position = line.indexOf(row, column);
            if (value.isText()) {
                const QString key = foldCase(value.text());
                if (!m_texts.contains(key))
                    m_texts.insert(key, position);
            } else if (value.isNumber())
                m_numbers.try_emplace(roundToSignificant(value.number()), position);
            else if (value.isBoolean())
                m_booleans[value.boolean()] = std::min(m_booleans[value.boolean()], position);
        });
    }
    std::optional<int> find(const Value &sought) const
    {
        if (sought.isText()) {
            const auto it = m_texts.constFind(foldCase(sought.text()));
            return it == m_texts.constEnd() ? std::nullopt : std::optional<int>(*it);
        }
        if (sought.isNumber()) {
            const auto it = m_numbers.find(roundToSignificant(sought.number()));
            return it == m_numbers.end() ? std::nullopt : std::optional<int>(it->second);
        }
        if (sought.isBoolean() && m_booleans[sought.boolean()] != kNone)
            return m_booleans[sought.boolean()];
        return std::nullopt;
    }

private:
    static constexpr int kNone = std::numeric_limits<int>::max();
    QHash<QString, int> m_texts;
    std::unordered_map<double, int> m_numbers;
    int m_booleans[2] = {kNone, kNone};
};

// The indexes of the lines searched last, each valid for one version of its
// sheet (FunctionContext::sheetVersion). A handful is enough: a calculation
// sheet looks up a few tables, over and over.
class LineIndexCache
{
public:
    std::shared_ptr<const LineIndex> find(quint64 version, const RangeRef &range)
    {
        const std::lock_guard lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->version == version && it->range == range) {
                std::rotate(m_entries.begin(), it, it + 1); // most recent first
                return m_entries.front().index;
            }
        }
        return nullptr;
    }
    void store(quint64 version, const RangeRef &range, std::shared_ptr<const LineIndex> index)
    {
        const std::lock_guard lock(m_mutex);
        m_entries.insert(m_entries.begin(), Entry{version, range, std::move(index)});
        if (m_entries.size() > kCapacity)
            m_entries.pop_back();
    }

private:
    static constexpr std::size_t kCapacity = 8;
    struct Entry
    {
        quint64 version;
        RangeRef range;
        std::shared_ptr<const LineIndex> index;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

LineIndexCache &lineIndexCache()
{
    static LineIndexCache cache;
    return cache;
}

bool hasWildcardCharacters(const QString &text)
{
    return text.contains(u'*') || text.contains(u'?') || text.contains(u'~');
}

// The first position of `sought` in the line: through the line's index while
// its sheet is unchanged, by reading the line otherwise (or for a pattern).
std::optional<int> exactPosition(const FunctionContext &context, const CellLine &line, const Value &sought)
{
    const quint64 version = context.sheetVersion(line.sheet);
    if (version == 0 || (sought.isText() && hasWildcardCharacters(sought.text())))
        return scanForExact(context, line, sought);
    if (const auto index = lineIndexCache().find(version, line.range()))
        return index->find(sought);
    auto index = std::make_shared<const LineIndex>(context, line);
    const std::optional<int> found = index->find(sought);
    // Reading the line may have computed formulas of the sheet: keep the index
    // only if it saw the version it is stored under.
    if (context.sheetVersion(line.sheet) == version)
        lineIndexCache().store(version, line.range(), std::move(index));
    return found;
}

// How far a binary search looks back from a blank cell for the last cell of
// the table before taking the blank for the end of the table.
constexpr int kBlankProbes = 16;

// The last position whose cell is on the sought side: at or below `sought` in
// an ascending line, at or above it in a descending one. A blank cell met in
// the middle is passed over by looking at the cells before it (a gap in the
// table); after more than kBlankProbes blanks it is the end of the table, so a
// range drawn down the whole column is searched in log n reads, not n. An
// error is passed over by looking at the cells after it.
template <typename Line>
std::optional<int> sortedPosition(const FunctionContext &context, const Line &line, const Value &sought,
                                  bool descending)
{
    int low = 0, high = line.size() - 1;
    std::optional<int> found;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        int probe = middle;
        Value cell = line.at(context, probe);
        while (cell.isEmpty() && probe > low && middle - probe < kBlankProbes)
            cell = line.at(context, --probe);
        if (cell.isEmpty()) {
            high = probe - 1; // a blank run: the table ends before it
            continue;
        }
        if (cell.isError()) {
            // Errors are passed over, as LOOKUP(2,1/(A1:A9>0),B1:B9) counts on
            // to find the last row that holds: the nearest value after them.
            while (cell.isError() && probe < high)
                cell = line.at(context, ++probe);
            if (cell.isError() || cell.isEmpty()) {
                high = middle - 1;
                continue;
            }
        }
        const int comparison = compareValues(cell, sought);
        if (descending ? comparison >= 0 : comparison <= 0) {
            found = probe;
            low = std::max(middle, probe) + 1;
        } else {
            high = std::min(middle, probe) - 1;
        }
    }
    // Only a cell of the sought kind answers: 5 is never found among texts.
    if (found && !sameKind(line.at(context, *found), sought))
        return std::nullopt;
    return found;
}

// What a formula returns for a cell it passes through: a blank cell reads 0.
Value passedThrough(const Value &value) { return value.isEmpty() ? Value(0.0) : value; }

// VLOOKUP and HLOOKUP: search the first column (row) of the table, return the
// cell `index` columns (rows) across. The table may be an array
// (VLOOKUP(3, {1,"a";3,"c"}, 2, FALSE)).
Value tableLookup(FunctionContext &context, std::span<const Argument> arguments, bool vertical)
{
    const Value sought = scalarArgument(context, arguments, 0);
    if (sought.isError())
        return sought;
    const Argument &table = arguments[1];
    if (!table.isRange() && !table.isArray())
        return rangeError(table, ErrorCode::NA);
    const auto [rows, columns] = shapeOf(table);
    const Coerced<double> index = integerArgument(context, arguments, 2);
    if (!index.ok())
        return index.error();
    const Coerced<bool> sorted = booleanArgument(context, arguments, 3, true);
    if (!sorted.ok())
        return sorted.error();
    if (*index < 1)
        return ErrorCode::Value;
    if (*index > (vertical ? columns : rows))
        return ErrorCode::Ref;
    if (sought.isEmpty())
        return ErrorCode::NA;
    std::optional<int> found;
    if (table.isRange()) {
        const RangeRef &range = table.range();
        const CellLine line = vertical ? columnOf(range, range.firstColumn) : rowOf(range, range.firstRow);
        found = *sorted ? sortedPosition(context, line, sought, false) : exactPosition(context, line, sought);
    } else {
        ArrayLine line;
        for (int i = 0, size = vertical ? rows : columns; i < size; ++i)
            line.values.push_back(vertical ? table.array().at(i, 0) : table.array().at(0, i));
        if (*sorted) {
            found = sortedPosition(context, line, sought, false);
        } else {
            const ExactMatcher matcher(sought);
            for (int i = 0; i < line.size() && !found; ++i)
                if (matcher.matches(line.values[std::size_t(i)]))
                    found = i;
        }
    }
    if (!found)
        return ErrorCode::NA;
    const int offset = int(*index) - 1;
    return passedThrough(vertical ? elementOf(context, table, *found, offset) : elementOf(context, table, offset, *found));
}

// The line of a one-row or one-column range; nothing for a wider block.
std::optional<CellLine> lineOf(const RangeRef &range)
{
    if (range.columnCount() == 1)
        return columnOf(range, range.firstColumn);
    if (range.rowCount() == 1)
        return rowOf(range, range.firstRow);
    return std::nullopt;
}

// LOOKUP's searched vector or table and its result vector: a range, an array
// or one value standing for a one-cell vector.
class SearchedLine
{
public:
    explicit SearchedLine(const Argument &argument) : m_argument(argument)
    {
        std::tie(m_rows, m_columns) = shapeOf(argument);
        // A table at least as tall as it is wide is searched by its first
        // column; a vector is read along its longer side.
        m_vertical = m_rows >= m_columns;
    }
    int size() const { return m_vertical ? m_rows : m_columns; }
    // The searched line's element at `index`.
    Value valueAt(const FunctionContext &context, int index) const
    {
        return element(context, m_vertical ? index : 0, m_vertical ? 0 : index);
    }
    // The table's element across from `index`: in its last column (row).
    Value resultAt(const FunctionContext &context, int index) const
    {
        return element(context, m_vertical ? index : m_rows - 1, m_vertical ? m_columns - 1 : index);
    }
    std::optional<int> sortedPosition(const FunctionContext &context, const Value &sought, bool descending = false) const
    {
        if (m_argument.isRange()) {
            const RangeRef &range = m_argument.range();
            return kz::sheet::sortedPosition(context, m_vertical ? columnOf(range, range.firstColumn)
                                                                 : rowOf(range, range.firstRow), sought, descending);
        }
        ArrayLine line;
        for (int i = 0; i < size(); ++i)
            line.values.push_back(valueAt(context, i));
        return kz::sheet::sortedPosition(context, line, sought, descending);
    }
    // The first element equal to `sought`, read one by one (an array's).
    std::optional<int> scannedPosition(const FunctionContext &context, const Value &sought) const
    {
        const ExactMatcher matcher(sought);
        for (int i = 0; i < size(); ++i)
            if (matcher.matches(valueAt(context, i)))
                return i;
        return std::nullopt;
    }

private:
    Value element(const FunctionContext &context, int row, int column) const
    {
        return elementOf(context, m_argument, row, column);
    }

    const Argument &m_argument;
    bool m_vertical = true;
    int m_rows = 1, m_columns = 1;
};

QString columnLetters(int column)
{
    QString letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.prepend(QChar(u'A' + (column - 1) % 26));
    return letters;
}

// A sheet name as a reference writes it: quoted when it holds anything but
// letters, digits and "_", a quote doubled.
QString sheetPrefix(const QString &sheet)
{
    if (sheet.isEmpty())
        return QString();
    const bool plain = std::all_of(sheet.begin(), sheet.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
    if (plain && !sheet.at(0).isDigit())
        return sheet + u'!';
    return u'\'' + QString(sheet).replace(QStringLiteral("'"), QStringLiteral("''")) + QStringLiteral("'!");
}

} // namespace

// ADDRESS(row, column, kind, A1 style, sheet): the text of a cell reference;
// kind 1 "$A$1", 2 "A$1", 3 "$A1", 4 "A1" (in R1C1 style "R1C1", "R1C[1]",
// "R[1]C1", "R[1]C[1]").
Value fnAddress(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<double> row = integerArgument(c, a, 0), column = integerArgument(c, a, 1);
    const Coerced<double> kind = integerArgument(c, a, 2, 1);
    const Coerced<bool> a1Style = booleanArgument(c, a, 3, true);
    const Coerced<QString> sheet = textArgument(c, a, 4);
    for (const auto *number : {&row, &column, &kind})
        if (!number->ok())
            return number->error();
    if (!a1Style.ok())
        return a1Style.error();
    if (!sheet.ok())
        return sheet.error();
    if (*row < 1 || *row > 65536 || *column < 1 || *column > 256 || *kind < 1 || *kind > 4)
        return ErrorCode::Value;
    const bool absoluteRow = *kind == 1 || *kind == 2, absoluteColumn = *kind == 1 || *kind == 3;
    const int r = int(*row), col = int(*column);
    QString reference;
    if (*a1Style)
        reference = (absoluteColumn ? QStringLiteral("$") : QString()) + columnLetters(col)
                  + (absoluteRow ? QStringLiteral("$") : QString()) + QString::number(r);
    else
        reference = (absoluteRow ? QStringLiteral("R%1").arg(r) : QStringLiteral("R[%1]").arg(r))
                  + (absoluteColumn ? QStringLiteral("C%1").arg(col) : QStringLiteral("C[%1]").arg(col));
    return sheetPrefix(*sheet) + reference;
}

// CHOOSE(index, a, b, ...): the chosen argument itself, a reference when it is
// one (SUM(CHOOSE(2, A1:A2, A3:A4))).
Argument fnChoose(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<double> index = integerArgument(c, a, 0);
    if (!index.ok())
        return Argument(Value(index.error()));
    if (*index < 1 || *index >= double(a.size()))
        return Argument(Value(ErrorCode::Value));
    return a[std::size_t(*index)];
}

// ROW and COLUMN: of a range of several rows (columns), the array of them,
// of which a formula in a cell shows the first; ROW() the caller's own.
Argument positionsOf(const FunctionContext &context, std::span<const Argument> arguments, bool rows)
{
    if (arguments.empty())
        return Argument(Value(double(rows ? context.callerRow() : context.callerColumn())));
    const Argument &argument = arguments[0];
    if (!argument.isRange())
        return Argument(Value(rangeError(argument)));
    const RangeRef &range = argument.range();
    const int first = rows ? range.firstRow : range.firstColumn;
    const int count = rows ? range.rowCount() : range.columnCount();
    if (count == 1)
        return Argument(Value(double(first)));
    auto array = std::make_shared<ValueArray>();
    array->rows = rows ? count : 1;
    array->columns = rows ? 1 : count;
    for (int i = 0; i < count; ++i)
        array->values.push_back(double(first + i));
    return Argument(std::shared_ptr<const ValueArray>(std::move(array)));
}

Argument fnColumn(FunctionContext &c, std::span<const Argument> a) { return positionsOf(c, a, false); }

Value fnColumns(FunctionContext &, std::span<const Argument> a)
{
    if (a[0].isArray())
        return double(a[0].array().columns);
    if (!a[0].isRange())
        return a[0].value().isError() ? a[0].value() : Value(1.0);
    return double(a[0].range().columnCount());
}

Value fnHlookup(FunctionContext &c, std::span<const Argument> a) { return tableLookup(c, a, false); }

// INDEX(range, row, column): a reference to the cell at that row and column
// of the range; in a one-row range a single index counts columns. 0 stands for
// the whole column (row): SUM(INDEX(D1:F5, 0, 1)) sums D1:D5, and a formula
// showing it takes the cell in its own row (column), as with any range given
// where one value is expected. Of an array, the element, row or column.
Argument fnIndex(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<double> rowIndex = integerArgument(c, a, 1);
    const Coerced<double> columnIndex = integerArgument(c, a, 2);
    if (!rowIndex.ok())
        return Argument(Value(rowIndex.error()));
    if (!columnIndex.ok())
        return Argument(Value(columnIndex.error()));
    double row = *rowIndex, column = *columnIndex;
    if (!a[0].isRange() && !a[0].isArray())
        return Argument((row <= 1 && column <= 1 && row >= 0 && column >= 0) ? a[0].value() : Value(ErrorCode::Ref));
    const auto [rows, columns] = shapeOf(a[0]);
    if (a.size() == 2 && rows == 1) {
        column = row;
        row = 1;
    }
    if (row == 0 && rows == 1)
        row = 1;
    if (column == 0 && columns == 1)
        column = 1;
    if (row < 0 || column < 0 || row > rows || column > columns)
        return Argument(Value(ErrorCode::Ref));
    // The rows and columns taken: the whole of them for an index of 0.
    const int firstRow = row == 0 ? 0 : int(row) - 1, lastRow = row == 0 ? rows - 1 : int(row) - 1;
    const int firstColumn = column == 0 ? 0 : int(column) - 1, lastColumn = column == 0 ? columns - 1 : int(column) - 1;
    if (a[0].isRange()) {
        const RangeRef &range = a[0].range();
        return Argument(RangeRef{range.sheet, range.firstRow + firstRow, range.firstColumn + firstColumn,
                                 range.firstRow + lastRow, range.firstColumn + lastColumn});
    }
    const ValueArray &array = a[0].array();
    if (firstRow == lastRow && firstColumn == lastColumn)
        return Argument(array.at(firstRow, firstColumn));
    auto part = std::make_shared<ValueArray>();
    part->rows = lastRow - firstRow + 1;
    part->columns = lastColumn - firstColumn + 1;
    for (int r = firstRow; r <= lastRow; ++r)
        for (int col = firstColumn; col <= lastColumn; ++col)
            part->values.push_back(array.at(r, col));
    return Argument(std::shared_ptr<const ValueArray>(std::move(part)));
}

// INDIRECT(text, a1): the reference the text names; volatile, as what it
// reads is known only once it runs.
Argument fnIndirect(FunctionContext &c, std::span<const Argument> a)
{
    const Coerced<QString> text = textArgument(c, a, 0);
    if (!text.ok())
        return Argument(Value(text.error()));
    const Coerced<bool> a1 = booleanArgument(c, a, 1, true);
    if (!a1.ok())
        return Argument(Value(a1.error()));
    const std::optional<RangeRef> range = c.referenceFromText(text->trimmed(), *a1);
    return range ? Argument(*range) : Argument(Value(ErrorCode::Ref));
}

// OFFSET(reference, rows, columns, height, width): the rectangle moved by rows
// and columns from the reference's top left, of the reference's size unless
// height and width are given; #REF! off the sheet. Volatile, as INDIRECT.
Argument fnOffset(FunctionContext &c, std::span<const Argument> a)
{
    if (!a[0].isRange())
        return Argument(Value(rangeError(a[0])));
    const RangeRef &base = a[0].range();
    const Coerced<double> rows = integerArgument(c, a, 1), columns = integerArgument(c, a, 2);
    const bool sized = a.size() > 3 && !(scalarArgument(c, a, 3).isEmpty());
    const bool widened = a.size() > 4 && !(scalarArgument(c, a, 4).isEmpty());
    const Coerced<double> height = integerArgument(c, a, 3, base.rowCount());
    const Coerced<double> width = integerArgument(c, a, 4, base.columnCount());
    for (const auto *number : {&rows, &columns, &height, &width})
        if (!number->ok())
            return Argument(Value(number->error()));
    const double h = sized ? *height : base.rowCount(), w = widened ? *width : base.columnCount();
    const double firstRow = base.firstRow + *rows, firstColumn = base.firstColumn + *columns;
    if (h < 1 || w < 1 || firstRow < 1 || firstColumn < 1 || firstRow + h - 1 > kMaxRows
        || firstColumn + w - 1 > kMaxColumns)
        return Argument(Value(ErrorCode::Ref));
    return Argument(RangeRef{base.sheet, int(firstRow), int(firstColumn), int(firstRow + h - 1), int(firstColumn + w - 1)});
}

// LOOKUP(value, sorted line, result line), or LOOKUP(value, table): the table's
// first column is searched and its last column returned when it is at least
// as tall as it is wide, its first row and last row otherwise. The vectors may
// be ranges, arrays (LOOKUP(4, K43:M43*2, K45:M45/3)) or single values.
Value fnLookup(FunctionContext &c, std::span<const Argument> a)
{
    const Value sought = scalarArgument(c, a, 0);
    if (sought.isError())
        return sought;
    for (std::size_t i = 1; i < a.size(); ++i)
        if (!a[i].isRange() && !a[i].isArray() && a[i].value().isError())
            return a[i].value();
    const SearchedLine searched(a[1]);
    const std::optional<int> found = searched.sortedPosition(c, sought);
    if (!found)
        return ErrorCode::NA;
    if (a.size() < 3)
        return passedThrough(searched.resultAt(c, *found));
    const SearchedLine result(a[2]);
    if (*found >= result.size())
        return ErrorCode::NA;
    return passedThrough(result.valueAt(c, *found));
}

// MATCH(value, line, kind): kind 1 the last value at or below in an ascending
// line, 0 the first equal value (wildcards in texts), -1 the last value at or
// above in a descending line. The position counts from 1. The line may be an
// array.
Value fnMatch(FunctionContext &c, std::span<const Argument> a)
{
    const Value sought = scalarArgument(c, a, 0);
    if (sought.isError())
        return sought;
    const Coerced<double> kind = integerArgument(c, a, 2, 1);
    if (!kind.ok())
        return kind.error();
    if (a[1].isArray()) {
        const SearchedLine line(a[1]);
        if ((a[1].array().rows != 1 && a[1].array().columns != 1) || sought.isEmpty())
            return ErrorCode::NA;
        const std::optional<int> found = *kind == 0 ? line.scannedPosition(c, sought)
                                                    : line.sortedPosition(c, sought, *kind < 0);
        return found ? Value(double(*found + 1)) : Value(ErrorCode::NA);
    }
    if (!a[1].isRange())
        return rangeError(a[1], ErrorCode::NA);
    if (sought.isEmpty())
        return ErrorCode::NA;
    const std::optional<CellLine> line = lineOf(a[1].range());
    if (!line)
        return ErrorCode::NA;
    const std::optional<int> found = *kind == 0 ? exactPosition(c, *line, sought)
                                                : sortedPosition(c, *line, sought, *kind < 0);
    return found ? Value(double(*found + 1)) : Value(ErrorCode::NA);
}

Argument fnRow(FunctionContext &c, std::span<const Argument> a) { return positionsOf(c, a, true); }

Value fnRows(FunctionContext &, std::span<const Argument> a)
{
    if (a[0].isArray())
        return double(a[0].array().rows);
    if (!a[0].isRange())
        return a[0].value().isError() ? a[0].value() : Value(1.0);
    return double(a[0].range().rowCount());
}

Value fnVlookup(FunctionContext &c, std::span<const Argument> a) { return tableLookup(c, a, true); }

} // namespace kz::sheet
