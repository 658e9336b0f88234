// Sorting the rows of a range, and finding and replacing text in the entries
// of a range (a formula's entry is its text with "=").

#include "workbook_impl.h"

#include "functions_support.h"

#include <algorithm>

namespace kz::sheet {
namespace {

constexpr int kMaxSortKeys = 5;

// The order of a sort: numbers, texts (any case), FALSE, TRUE, errors; blank
// cells always last, whichever the direction.
int kindRank(const Value &v)
{
    if (v.isNumber())
        return 0;
    if (v.isText())
        return 1;
    if (v.isBoolean())
        return 2;
    return 3;
}

int compareForSort(const Value &a, const Value &b)
{
    const int ra = kindRank(a), rb = kindRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (a.isNumber())
        return a.number() < b.number() ? -1 : (a.number() > b.number() ? 1 : 0);
    if (a.isText())
        return compareTexts(a.text(), b.text());
    if (a.isBoolean())
        return int(a.boolean()) - int(b.boolean());
    return int(a.error()) - int(b.error());
}

struct SortRow
{
    int originalRow;
    std::vector<Value> keys;
};

QString entryText(Workbook::Impl &d, const CellSlot &slot, int column)
{
    if (slot.formula >= 0)
        return u'=' + formulaText(*d.formulas[slot.formula].formula, FormulaSyntax::Own, slot.row, column, d);
    if (slot.value.isText())
        return slot.value.text();
    if (slot.value.isNumber())
        return QString::number(slot.value.number(), 'g', 15);
    return QString();
}

} // namespace

namespace {

// The formats of a column's empty cells move with their rows.
void sortRuns(Workbook::Impl &d, SheetData &sheet, int column, const Area &used, const std::vector<int> &newRowOf)
{
    const std::vector<FormatRun> within = d.runsWithin(sheet, column, used.firstRow, used.lastRow);
    if (within.empty())
        return;
    constexpr qint64 kNoRun = -1;
    std::vector<qint64> formatOfRow(std::size_t(used.rowCount()), kNoRun);
    for (const FormatRun &run : within)
        for (int r = run.firstRow; r <= run.lastRow; ++r)
            formatOfRow[std::size_t(newRowOf[r - used.firstRow] - used.firstRow)] = run.format;
    std::vector<FormatRun> sorted;
    for (int i = 0; i < int(formatOfRow.size()); ++i)
        if (formatOfRow[i] != kNoRun)
            appendRun(sorted, {used.firstRow + i, used.firstRow + i, quint32(formatOfRow[i])});
    d.replaceRuns(sheet, column, used.firstRow, used.lastRow, sorted);
}

} // namespace

SheetError Workbook::sortRows(int sheet, const Area &area, const std::vector<SortKey> &keys)
{
    SheetData *s = d->sheetAt(sheet);
    if (!s || keys.empty() || int(keys.size()) > kMaxSortKeys || area.firstRow < 1 || area.firstColumn < 1
        || area.lastColumn > kMaxColumns || area.firstRow > area.lastRow || area.firstColumn > area.lastColumn)
        return SheetError::BadArgument;
    for (const SortKey &k : keys)
        if (k.column < area.firstColumn || k.column > area.lastColumn)
            return SheetError::BadArgument;
    if (d->lockedByProtection(*s, area))
        return SheetError::SheetProtected;
    d->settle();
    const int lastUsed = std::min(area.lastRow, lastRow(sheet));
    if (lastUsed <= area.firstRow)
        return SheetError::None;
    const Area used{area.firstRow, area.firstColumn, lastUsed, area.lastColumn};

    std::vector<SortRow> rows;
    for (int r = used.firstRow; r <= used.lastRow; ++r) {
        SortRow row{r, {}};
        for (const SortKey &k : keys) {
            const CellSlot *slot = s->columns[k.column].find(r);
            row.keys.push_back(slot ? d->slotValue(*slot) : Value());
        }
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [&keys](const SortRow &a, const SortRow &b) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const Value &x = a.keys[i], &y = b.keys[i];
            if (x.isEmpty() || y.isEmpty()) {
                if (x.isEmpty() != y.isEmpty())
                    return y.isEmpty();
                continue;
            }
            const int c = compareForSort(x, y);
            if (c != 0)
                return keys[i].ascending ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<int> newRowOf(used.rowCount());
    for (int i = 0; i < int(rows.size()); ++i)
        newRowOf[rows[i].originalRow - used.firstRow] = used.firstRow + i;

    for (int c = used.firstColumn; c <= used.lastColumn; ++c) {
        std::vector<CellSlot> &cells = s->columns[c].cells;
        for (CellSlot &slot : cells)
            if (slot.row >= used.firstRow && slot.row <= used.lastRow) {
                slot.row = newRowOf[slot.row - used.firstRow];
                if (slot.formula >= 0)
                    d->formulas[slot.formula].row = slot.row;
            }
        s->columns[c].sortByRow();
        sortRuns(*d, *s, c, used, newRowOf);
    }
    d->rebuildGraph();
    for (int c = used.firstColumn; c <= used.lastColumn; ++c)
        for (const CellSlot &slot : s->columns[c].cells)
            if (slot.row >= used.firstRow && slot.row <= used.lastRow) {
                if (slot.formula >= 0) {
                    d->formulas[slot.formula].state = FormulaState::Clean;
                    d->markDirty(slot.formula);
                }
            }
    for (int c = used.firstColumn; c <= used.lastColumn; ++c)
        for (int r = used.firstRow; r <= used.lastRow; ++r)
            d->cellChanged(s->id, r, c);
    d->checkInvariants();
    return SheetError::None;
}

std::optional<CellPosition> Workbook::findText(int sheet, const Area &area, const QString &text,
                                               CellPosition from, bool matchCase) const
{
    SheetData *s = d->sheetAt(sheet);
    if (!s || text.isEmpty())
        return std::nullopt;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    std::optional<CellPosition> best;
    for (int c = std::max(1, area.firstColumn); c <= std::min(area.lastColumn, kMaxColumns); ++c) {
        const Column &column = s->columns[c];
        for (std::size_t i = column.lowerBound(area.firstRow);
             i < column.cells.size() && column.cells[i].row <= area.lastRow; ++i) {
            const CellSlot &slot = column.cells[i];
            const CellPosition here{slot.row, c};
            if (std::tie(here.row, here.column) < std::tie(from.row, from.column))
                continue;
            if (best && std::tie(best->row, best->column) < std::tie(here.row, here.column))
                break;
            if (entryText(*d, slot, c).contains(text, cs))
                best = here;
        }
    }
    return best;
}

int Workbook::replaceText(int sheet, const Area &area, const QString &text, const QString &replacement,
                          bool matchCase)
{
    SheetData *s = d->sheetAt(sheet);
    if (!s || text.isEmpty())
        return 0;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    struct Change
    {
        int row, column;
        QString entry;
    };
    std::vector<Change> changes;
    for (int c = std::max(1, area.firstColumn); c <= std::min(area.lastColumn, kMaxColumns); ++c) {
        const Column &column = s->columns[c];
        for (std::size_t i = column.lowerBound(area.firstRow);
             i < column.cells.size() && column.cells[i].row <= area.lastRow; ++i) {
            const CellSlot &slot = column.cells[i];
            if (slot.formula < 0 && !slot.value.isText())
                continue;
            QString entry = entryText(*d, slot, c);
            if (!entry.contains(text, cs))
                continue;
            entry.replace(text, replacement, cs);
            changes.push_back({slot.row, c, entry});
        }
    }
    // A replaced entry is read again as typed: "=..." becomes a formula when it
    // is one, anything else stays a text.
    for (const Change &change : changes) {
        if (!change.entry.startsWith(u'=')
            || setFormula(sheet, change.row, change.column, change.entry.mid(1)) != SheetError::None)
            setText(sheet, change.row, change.column, change.entry);
    }
    return int(changes.size());
}

} // namespace kz::sheet
