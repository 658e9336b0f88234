// Range formats: each column keeps the formats given to ranges of its cells as
// runs of rows, so formatting or unlocking 230 columns of 11,000 empty rows
// costs 230 runs, not 2.5 million cells. A cell's effective format is its own
// record's, else its column's run covering it, else its row's format, else
// its column's, else the default.
//
// Runs are what the cells would inherit: a run equal to what its rows get from
// their row or column is never kept, and touching runs of one format are one.

#include "workbook_impl.h"

#include <algorithm>

namespace kz::sheet {

void appendRun(std::vector<FormatRun> &runs, const FormatRun &run)
{
    if (!runs.empty() && runs.back().lastRow + 1 == run.firstRow && runs.back().format == run.format)
        runs.back().lastRow = run.lastRow;
    else
        runs.push_back(run);
}

namespace {

// Calls visit(first, last, format) for the stretches of rows `first` to `last`
// of `column` that take one format from their lines: a formatted row alone,
// the rows between formatted rows together.
template <typename Visit>
void forEachLineStretch(const SheetData &sheet, int column, int first, int last, Visit visit)
{
    const auto columnFormat = sheet.columnFormats.find(column);
    const quint32 byColumn = columnFormat == sheet.columnFormats.end() ? 0 : columnFormat->second;
    int row = first;
    for (auto it = sheet.rowFormats.lower_bound(first); it != sheet.rowFormats.end() && it->first <= last; ++it) {
        if (row < it->first)
            visit(row, it->first - 1, byColumn);
        visit(it->first, it->first, it->second);
        row = it->first + 1;
    }
    if (row <= last)
        visit(row, last, byColumn);
}

} // namespace

std::vector<FormatRun>::const_iterator Column::firstRunFrom(int row) const
{
    // Rows are styled and read in order, mostly at the foot of the runs: the
    // last run, the run found last or one beside it is usually the answer.
    const std::size_t count = formatRuns.size();
    if (count == 0 || formatRuns.back().lastRow < row) {
        runHint = count;
        return formatRuns.end();
    }
    const auto answers = [&](std::size_t i) {
        return formatRuns[i].lastRow >= row && (i == 0 || formatRuns[i - 1].lastRow < row);
    };
    if (answers(count - 1)) {
        runHint = count - 1;
        return formatRuns.begin() + std::ptrdiff_t(count - 1);
    }
    for (std::size_t i = runHint > 0 ? runHint - 1 : 0; i < count && i <= runHint + 1; ++i)
        if (answers(i)) {
            runHint = i;
            return formatRuns.begin() + std::ptrdiff_t(i);
        }
    const auto found = std::lower_bound(formatRuns.begin(), formatRuns.end(), row,
                                        [](const FormatRun &run, int r) { return run.lastRow < r; });
    runHint = std::size_t(found - formatRuns.begin());
    return found;
}

const FormatRun *Column::runAt(int row) const
{
    if (formatRuns.empty())
        return nullptr;
    const auto it = firstRunFrom(row);
    return it != formatRuns.end() && it->firstRow <= row ? &*it : nullptr;
}

quint32 Workbook::Impl::lineFormat(const SheetData &sheet, int row, int column) const
{
    if (!sheet.rowFormats.empty())
        if (auto it = sheet.rowFormats.find(row); it != sheet.rowFormats.end())
            return it->second;
    if (!sheet.columnFormats.empty())
        if (auto it = sheet.columnFormats.find(column); it != sheet.columnFormats.end())
            return it->second;
    return 0;
}

quint32 Workbook::Impl::inheritedFormat(const SheetData &sheet, int row, int column) const
{
    if (column >= 1 && column <= kMaxColumns)
        if (const FormatRun *run = sheet.columns[column].runAt(row))
            return run->format;
    return lineFormat(sheet, row, column);
}

void Workbook::Impl::mappedRuns(const SheetData &sheet, int column, int firstRow, int lastRow, FormatChanges &change,
                                std::vector<FormatRun> &mapped) const
{
    const std::vector<FormatRun> &runs = sheet.columns[column].formatRuns;
    mapped.clear();
    auto map = [&](int first, int last, quint32 format) { appendRun(mapped, {first, last, change(format)}); };
    auto run = sheet.columns[column].firstRunFrom(firstRow);
    int row = firstRow;
    while (row <= lastRow) {
        if (run != runs.end() && run->firstRow <= row) {
            const int last = std::min(run->lastRow, lastRow);
            map(row, last, run->format);
            row = last + 1;
            ++run;
            continue;
        }
        const int gapEnd = run != runs.end() && run->firstRow <= lastRow ? run->firstRow - 1 : lastRow;
        forEachLineStretch(sheet, column, row, gapEnd, map);
        row = gapEnd + 1;
    }
}

std::vector<FormatRun> Workbook::Impl::runsWithin(const SheetData &sheet, int column, int firstRow,
                                                  int lastRow) const
{
    std::vector<FormatRun> within;
    const Column &cells = sheet.columns[column];
    for (auto run = cells.firstRunFrom(firstRow); run != cells.formatRuns.end() && run->firstRow <= lastRow; ++run)
        within.push_back({std::max(run->firstRow, qint32(firstRow)), std::min(run->lastRow, qint32(lastRow)),
                          run->format});
    return within;
}

quint32 Workbook::Impl::changeRowRun(SheetData &sheet, int column, int row, FormatChanges &change)
{
    std::vector<FormatRun> &existing = sheet.columns[column].formatRuns;
    const std::size_t at = std::size_t(sheet.columns[column].firstRunFrom(row) - existing.cbegin());
    const bool covered = at < existing.size() && existing[at].firstRow <= row;
    const quint32 byLines = lineFormat(sheet, row, column);
    const quint32 old = covered ? existing[at].format : byLines;
    const quint32 format = change(old);
    if (covered ? format == old && format != byLines : format == byLines)
        return old; // the runs stay as they are
    if (at == existing.size()) {
        // Below every run, as a build styles its rows: the row joins the
        // last run or follows it.
        appendRun(existing, {row, row, format});
        return old;
    }
    // What replaceRuns puts together for rows `row` to `row`: the run before,
    // the run holding the row cut around it, the row unless its lines give
    // it its format, the run after.
    std::vector<FormatRun> &middle = replacingRuns;
    middle.clear();
    const std::size_t from = at > 0 ? at - 1 : at;
    if (at > 0)
        middle.push_back(existing[at - 1]);
    std::size_t end = at;
    if (covered) {
        const FormatRun holding = existing[at];
        if (holding.firstRow < row)
            appendRun(middle, {holding.firstRow, row - 1, holding.format});
        if (format != byLines)
            appendRun(middle, {row, row, format});
        if (holding.lastRow > row)
            appendRun(middle, {row + 1, holding.lastRow, holding.format});
        ++end;
    } else {
        appendRun(middle, {row, row, format});
    }
    if (end < existing.size())
        appendRun(middle, existing[end++]);
    // A handful of runs: written one by one, the ones after moved once.
    const std::size_t replaced = end - from, given = middle.size();
    if (given > replaced)
        existing.insert(existing.begin() + std::ptrdiff_t(end), given - replaced, FormatRun());
    else if (given < replaced)
        existing.erase(existing.begin() + std::ptrdiff_t(from + given), existing.begin() + std::ptrdiff_t(end));
    for (std::size_t k = 0; k < given; ++k)
        existing[from + k] = middle[k];
    return old;
}

void Workbook::Impl::replaceRuns(SheetData &sheet, int column, int firstRow, int lastRow,
                                 const std::vector<FormatRun> &runs)
{
    std::vector<FormatRun> &existing = sheet.columns[column].formatRuns;
    const auto begin = sheet.columns[column].firstRunFrom(firstRow) - existing.cbegin() + existing.begin();
    auto end = begin;
    while (end != existing.end() && end->firstRow <= lastRow)
        ++end;
    std::vector<FormatRun> &middle = replacingRuns;
    middle.clear();
    if (begin != existing.begin())
        middle.push_back(*(begin - 1));     // so that a touching run of the same format joins it
    if (begin != end && begin->firstRow < firstRow)
        appendRun(middle, {begin->firstRow, firstRow - 1, begin->format});
    for (const FormatRun &run : runs)
        forEachLineStretch(sheet, column, run.firstRow, run.lastRow, [&](int first, int last, quint32 byLines) {
            if (run.format != byLines)
                appendRun(middle, {first, last, run.format});
        });
    if (begin != end && (end - 1)->lastRow > lastRow)
        appendRun(middle, {lastRow + 1, (end - 1)->lastRow, (end - 1)->format});
    if (end != existing.end())
        appendRun(middle, *end++);
    const auto from = begin != existing.begin() ? begin - 1 : begin;
    // The runs replaced are overwritten where they are, and the runs after
    // them moved once, by the difference only: a row styled in the middle of
    // a long column usually gives as many runs as it had.
    const std::ptrdiff_t at = from - existing.begin();
    const std::ptrdiff_t replaced = end - from;
    const std::ptrdiff_t given = std::ptrdiff_t(middle.size());
    if (given > replaced)
        existing.insert(existing.begin() + at + replaced, middle.begin() + replaced, middle.end());
    else if (given < replaced)
        existing.erase(existing.begin() + at + given, existing.begin() + at + replaced);
    std::copy(middle.begin(), middle.begin() + std::min(given, replaced), existing.begin() + at);
}

} // namespace kz::sheet
