// Formats kept per cell (interned records), the palette and default font, and
// the sheet's row, column, heading, merge and protection settings.

#include "workbook_impl.h"

#include <algorithm>
#include <optional>

namespace kz::sheet {
namespace {

constexpr double kDefaultColumnWidth = 8.43;
constexpr double kDefaultRowHeight = 255; // twentieths of a point

} // namespace

// Formats
// -------

FormatChanges::FormatChanges(Workbook::Impl &d, FormatChange &kept) : m_d(d), m_change(kept.m_change), m_kept(&kept)
{
    if (kept.m_serial != d.serial || kept.m_generation != d.formatsGeneration) {
        kept.m_made.clear();
        kept.m_serial = d.serial;
        kept.m_generation = d.formatsGeneration;
    }
}

quint32 FormatChanges::changed(quint32 old)
{
    if (m_firstCount == m_first.size())
        if (auto it = m_more.find(old); it != m_more.end())
            return it->second;
    // A record the kept change made earlier is still interned: interning
    // the format again would only find it.
    const auto made = m_kept ? m_kept->m_made.find(old) : decltype(m_kept->m_made)::iterator();
    quint32 changed;
    if (m_kept && made != m_kept->m_made.end()) {
        changed = made->second;
    } else {
        CellFormat f = m_d.formatRecords[old];
        m_change(f);
        changed = m_d.internFormat(f);
        if (m_kept)
            m_kept->m_made.emplace(old, changed);
    }
    if (m_firstCount < m_first.size())
        m_first[m_firstCount++] = {old, changed};
    else
        m_more[old] = changed;
    return changed;
}

CellFormat Workbook::format(int sheet, int row, int column) const
{
    const SheetData *s = d->sheetAt(sheet);
    if (!d->validCell(sheet, row, column))
        return d->formatRecords[0];
    return d->formatRecords[d->formatAt(*s, row, column)];
}

SheetError Workbook::setFormat(int sheet, const Area &area, const CellFormat &format)
{
    return changeFormat(sheet, area, [&format](CellFormat &f) { f = format; });
}

namespace {

bool formattable(const SheetData *s, const Area &area)
{
    return s && area.firstRow >= 1 && area.firstColumn >= 1 && area.lastRow <= kMaxRows
        && area.lastColumn <= kMaxColumns && area.firstRow <= area.lastRow && area.firstColumn <= area.lastColumn;
}

} // namespace

SheetError Workbook::changeFormat(int sheet, const Area &area, const std::function<void(CellFormat &)> &change)
{
    if (!formattable(d->sheetAt(sheet), area))
        return SheetError::BadArgument;
    FormatChanges changes(*d, change);
    d->changeFormat(*d->sheetAt(sheet), area, changes);
    return SheetError::None;
}

SheetError Workbook::changeFormat(int sheet, const Area &area, FormatChange &change)
{
    if (!formattable(d->sheetAt(sheet), area))
        return SheetError::BadArgument;
    FormatChanges changes(*d, change);
    d->changeFormat(*d->sheetAt(sheet), area, changes);
    return SheetError::None;
}

namespace {

// The range formats of the columns a series of areas reaches, held apart
// while the series is styled: each column's runs are brought into its own
// vector only as far as the areas need them, so that a change styles the
// runs at the foot of what is there and moves nothing after it; the runs not
// reached follow at the end, once. The runs changeFormat reads and rewrites
// for an area (the run before its first row to the first run past its last)
// are all brought in before it runs, so it does what it would do on all of
// them. Nothing else reads the runs meanwhile: a change of formats works on
// the format it is given alone.
class RunsHeldApart
{
public:
    explicit RunsHeldApart(SheetData &sheet) : m_sheet(sheet) {}
    RunsHeldApart(const RunsHeldApart &) = delete;
    RunsHeldApart &operator=(const RunsHeldApart &) = delete;
    ~RunsHeldApart()
    {
        for (int c : m_columns) {
            Held &held = m_held[std::size_t(c)];
            std::vector<FormatRun> &runs = m_sheet.columns[c].formatRuns;
            runs.insert(runs.end(), held.rest.begin() + std::ptrdiff_t(held.next), held.rest.end());
        }
    }

    // Brings in the runs of `column` up to the first that starts below `lastRow`.
    void bringTo(int column, int lastRow)
    {
        Held &held = m_held[std::size_t(column)];
        std::vector<FormatRun> &runs = m_sheet.columns[column].formatRuns;
        if (!held.apart) {
            held.apart = true;
            held.rest.swap(runs);
            runs.reserve(held.rest.size() + 16);
            m_columns.push_back(column);
        }
        while (held.next < held.rest.size() && (runs.empty() || runs.back().firstRow <= lastRow))
            runs.push_back(held.rest[held.next++]);
    }

private:
    struct Held
    {
        bool apart = false;
        std::size_t next = 0;          // the first run of `rest` not brought in
        std::vector<FormatRun> rest;
    };
    SheetData &m_sheet;
    std::vector<Held> m_held = std::vector<Held>(kMaxColumns + 1);
    std::vector<int> m_columns;        // those held apart
};

} // namespace

SheetError Workbook::changeFormats(int sheet, const std::vector<AreaChange> &changes)
{
    SheetData *s = d->sheetAt(sheet);
    SheetError result = SheetError::None;
    std::optional<RunsHeldApart> held;
    for (const AreaChange &one : changes) {
        if (!formattable(s, one.area)) {
            result = SheetError::BadArgument;
            continue;
        }
        if (!held)
            held.emplace(*s);
        for (int c = one.area.firstColumn; c <= one.area.lastColumn; ++c)
            held->bringTo(c, one.area.lastRow);
        FormatChanges changed(*d, *one.change);
        d->changeFormat(*s, one.area, changed);
    }
    return result;
}

void Workbook::Impl::changeFormat(SheetData &sheet, const Area &area, FormatChanges &changedFormat)
{
    SheetData *s = &sheet;
    Impl *d = this;
    const bool wholeColumns = area.firstRow == 1 && area.lastRow == kMaxRows;
    const bool wholeRows = !wholeColumns && area.firstColumn == 1 && area.lastColumn == kMaxColumns;
    if (!wholeColumns && !wholeRows && area.firstRow == area.lastRow && !Impl::rowByRowAsRanges) {
        // One row, as a build styles its cells: in each column the run
        // holding the row (or the gap where it lies) is cut around it, the
        // row takes its new format, and touching runs of one format join, as
        // replaceRuns would leave them.
        const int r = area.firstRow;
        for (int c = area.firstColumn; c <= area.lastColumn; ++c)
            d->changeRowRun(*s, c, r, changedFormat);
    } else if (!wholeColumns && !wholeRows) {
        // No line takes a format: each column's runs are worked out and
        // replaced in turn.
        std::vector<FormatRun> &columnRuns = d->mappingRuns;
        for (int c = area.firstColumn; c <= area.lastColumn; ++c) {
            d->mappedRuns(*s, c, area.firstRow, area.lastRow, changedFormat, columnRuns);
            d->replaceRuns(*s, c, area.firstRow, area.lastRow, columnRuns);
        }
    } else {
        // What the cells without a record of their own will show, from what
        // they show now: worked out before whole lines take their new formats.
        std::vector<std::pair<int, std::vector<FormatRun>>> runs;
        for (int c = area.firstColumn; c <= area.lastColumn; ++c) {
            // A column without runs or a format of its own takes the new row formats as they are.
            if (wholeRows && !s->columnFormats.count(c) && d->runsWithin(*s, c, area.firstRow, area.lastRow).empty())
                continue;
            runs.emplace_back(c, std::vector<FormatRun>());
            d->mappedRuns(*s, c, area.firstRow, area.lastRow, changedFormat, runs.back().second);
        }
        if (wholeColumns) {
            for (int c = area.firstColumn; c <= area.lastColumn; ++c)
                s->columnFormats[c] = changedFormat(d->lineFormat(*s, 0, c));
        } else {
            for (int r = area.firstRow; r <= area.lastRow; ++r) {
                auto it = s->rowFormats.find(r);
                s->rowFormats[r] = changedFormat(it == s->rowFormats.end() ? 0 : it->second);
            }
        }
        for (const auto &[c, columnRuns] : runs)
            d->replaceRuns(*s, c, area.firstRow, area.lastRow, columnRuns);
    }
    // The cells with a record keep their own format, changed; those without
    // content go when they are left with the format they would inherit.
    std::vector<int> emptyRows;
    for (int c = area.firstColumn; c <= area.lastColumn; ++c) {
        Column &column = s->columns[c];
        emptyRows.clear();
        for (std::size_t i = column.lowerBound(area.firstRow);
             i < column.cells.size() && column.cells[i].row <= area.lastRow; ++i) {
            CellSlot &cell = column.cells[i];
            cell.format = changedFormat(cell.format);
            if (cell.formula < 0 && cell.value.isEmpty())
                emptyRows.push_back(cell.row);
        }
        for (int r : emptyRows)
            d->dropIfEmpty(*s, r, c);
    }
}

QRgb Workbook::paletteColor(int index) const
{
    return index >= 1 && index <= 56 ? d->palette[index] : 0;
}

void Workbook::setPaletteColor(int index, QRgb color)
{
    if (index >= 1 && index <= 56)
        d->palette[index] = color;
}

NumberSeparators Workbook::separators() const { return d->separators; }
void Workbook::setSeparators(const NumberSeparators &separators) { d->separators = separators; }

FontSpec Workbook::defaultFont() const { return d->defaultFont; }
void Workbook::setDefaultFont(const FontSpec &font) { d->defaultFont = font; }

double Workbook::columnWidth(int sheet, int column) const
{
    const SheetData *s = d->sheetAt(sheet);
    if (!s)
        return 0;
    auto it = s->columnWidths.find(column);
    return it == s->columnWidths.end() ? kDefaultColumnWidth : it->second;
}

void Workbook::setColumnWidth(int sheet, int firstColumn, int lastColumn, double width)
{
    if (SheetData *s = d->sheetAt(sheet))
        for (int c = std::max(1, firstColumn); c <= std::min(lastColumn, kMaxColumns); ++c)
            s->columnWidths[c] = width;
}

double Workbook::rowHeight(int sheet, int row) const
{
    const SheetData *s = d->sheetAt(sheet);
    if (!s)
        return 0;
    auto it = s->rowHeights.find(row);
    return it == s->rowHeights.end() ? kDefaultRowHeight : it->second;
}

void Workbook::setRowHeight(int sheet, int firstRow, int lastRow, double height)
{
    SheetData *s = d->sheetAt(sheet);
    if (!s)
        return;
    // In one pass: a new sheet's rows are set 65,000 at a time.
    s->rowHeights.assign(std::max(1, firstRow), std::min(lastRow, kMaxRows), height);
    if (!s->autoHeightRows.empty())
        s->autoHeightRows.erase(s->autoHeightRows.lower_bound(firstRow), s->autoHeightRows.upper_bound(lastRow));
}

bool Workbook::isRowAutoHeight(int sheet, int row) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s && s->autoHeightRows.count(row);
}

bool Workbook::hasAutoHeightRows(int sheet) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s && !s->autoHeightRows.empty();
}

void Workbook::setRowsAutoHeight(int sheet, int firstRow, int lastRow, bool automatic)
{
    SheetData *s = d->sheetAt(sheet);
    if (!s)
        return;
    firstRow = std::max(1, firstRow);
    lastRow = std::min(lastRow, kMaxRows);
    if (!automatic) {
        s->autoHeightRows.erase(s->autoHeightRows.lower_bound(firstRow), s->autoHeightRows.upper_bound(lastRow));
        return;
    }
    auto hint = s->autoHeightRows.lower_bound(firstRow);
    for (int r = firstRow; r <= lastRow; ++r)
        hint = std::next(s->autoHeightRows.insert(hint, r));
}

void Workbook::setFittedRowHeight(int sheet, int row, double height)
{
    if (SheetData *s = d->sheetAt(sheet); s && row >= 1 && row <= kMaxRows)
        s->rowHeights[row] = height;
}

bool Workbook::isRowHidden(int sheet, int row) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s && s->hiddenRows.count(row);
}

void Workbook::setRowsHidden(int sheet, int firstRow, int lastRow, bool hidden)
{
    SheetData *s = d->sheetAt(sheet);
    if (!s)
        return;
    const std::size_t before = s->hiddenRows.size();
    for (int r = std::max(1, firstRow); r <= std::min(lastRow, kMaxRows); ++r)
        hidden ? void(s->hiddenRows.insert(r)) : void(s->hiddenRows.erase(r));
    if (s->hiddenRows.size() != before)
        d->rowVisibilityChanged();
}

bool Workbook::isColumnHidden(int sheet, int column) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s && s->hiddenColumns.count(column);
}

void Workbook::setColumnsHidden(int sheet, int firstColumn, int lastColumn, bool hidden)
{
    if (SheetData *s = d->sheetAt(sheet))
        for (int c = std::max(1, firstColumn); c <= std::min(lastColumn, kMaxColumns); ++c)
            hidden ? void(s->hiddenColumns.insert(c)) : void(s->hiddenColumns.erase(c));
}

bool Workbook::isSheetProtected(int sheet) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s && s->isProtected;
}

void Workbook::setSheetProtected(int sheet, bool isProtected)
{
    if (SheetData *s = d->sheetAt(sheet))
        s->isProtected = isProtected;
}

int Workbook::frozenRows(int sheet) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s ? s->frozenRows : 0;
}

int Workbook::frozenColumns(int sheet) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s ? s->frozenColumns : 0;
}

void Workbook::setFrozenPanes(int sheet, int rows, int columns)
{
    if (SheetData *s = d->sheetAt(sheet)) {
        s->frozenRows = std::clamp(rows, 0, kMaxRows - 1);
        s->frozenColumns = std::clamp(columns, 0, kMaxColumns - 1);
    }
}

int Workbook::maxRow(int sheet) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s ? s->maxRow : 0;
}

int Workbook::maxColumn(int sheet) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s ? s->maxColumn : 0;
}

void Workbook::setMaxRow(int sheet, int row)
{
    if (SheetData *s = d->sheetAt(sheet))
        s->maxRow = std::clamp(row, 1, kMaxRows);
}

void Workbook::setMaxColumn(int sheet, int column)
{
    if (SheetData *s = d->sheetAt(sheet))
        s->maxColumn = std::clamp(column, 1, kMaxColumns);
}

namespace {

QString heading(const std::map<int, QString> &headings, int index)
{
    auto it = headings.find(index);
    return it == headings.end() ? QString() : it->second;
}

void setHeading(std::map<int, QString> &headings, int index, const QString &text)
{
    if (text.isEmpty())
        headings.erase(index);
    else
        headings[index] = text;
}

} // namespace

QString Workbook::rowHeading(int sheet, int row) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s ? heading(s->rowHeadings, row) : QString();
}

void Workbook::setRowHeading(int sheet, int row, const QString &text)
{
    if (SheetData *s = d->sheetAt(sheet); s && row >= 1 && row <= kMaxRows)
        setHeading(s->rowHeadings, row, text);
}

QString Workbook::columnHeading(int sheet, int column) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s ? heading(s->columnHeadings, column) : QString();
}

void Workbook::setColumnHeading(int sheet, int column, const QString &text)
{
    if (SheetData *s = d->sheetAt(sheet); s && column >= 1 && column <= kMaxColumns)
        setHeading(s->columnHeadings, column, text);
}

bool Workbook::Impl::lockedByProtection(const SheetData &sheet, const Area &area) const
{
    if (!sheet.isProtected)
        return false;
    const int firstColumn = std::max(1, area.firstColumn), lastColumn = std::min(area.lastColumn, kMaxColumns);
    const int firstRow = std::max(1, area.firstRow), lastRow = std::min(area.lastRow, kMaxRows);
    const qint64 cells = qint64(lastRow - firstRow + 1) * (lastColumn - firstColumn + 1);
    if (cells <= (1 << 20)) {
        for (int c = firstColumn; c <= lastColumn; ++c)
            for (int r = firstRow; r <= lastRow; ++r)
                if (formatRecords[formatAt(sheet, r, c)].locked)
                    return true;
        return false;
    }
    // A huge area: its cells with records, its runs, then what the rows left
    // between the runs inherit from their columns (rows formatted whole are
    // not looked at one by one).
    for (int c = firstColumn; c <= lastColumn; ++c) {
        const Column &column = sheet.columns[c];
        for (std::size_t i = column.lowerBound(firstRow); i < column.cells.size() && column.cells[i].row <= lastRow; ++i)
            if (formatRecords[column.cells[i].format].locked)
                return true;
        int covered = firstRow - 1;     // the rows up to here lie in runs
        bool gap = false;
        for (const FormatRun &run : runsWithin(sheet, c, firstRow, lastRow)) {
            if (formatRecords[run.format].locked)
                return true;
            gap = gap || run.firstRow > covered + 1;
            covered = run.lastRow;
        }
        gap = gap || covered < lastRow;
        if (gap && formatRecords[lineFormat(sheet, 0, c)].locked)
            return true;
    }
    return false;
}

SheetError Workbook::mergeCells(int sheet, const Area &area)
{
    SheetData *s = d->sheetAt(sheet);
    if (!s || area.firstRow > area.lastRow || area.firstColumn > area.lastColumn)
        return SheetError::BadArgument;
    unmergeCells(sheet, area);
    s->merged.push_back(area);
    return SheetError::None;
}

void Workbook::unmergeCells(int sheet, const Area &area)
{
    if (SheetData *s = d->sheetAt(sheet))
        std::erase_if(s->merged, [&](const Area &m) {
            return m.firstRow <= area.lastRow && area.firstRow <= m.lastRow
                && m.firstColumn <= area.lastColumn && area.firstColumn <= m.lastColumn;
        });
}

std::vector<Area> Workbook::mergedAreas(int sheet) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s ? s->merged : std::vector<Area>();
}

} // namespace kz::sheet
