// Workbook: sheets, cells and calculation settings. Formats, defined names,
// drawn objects, recalculation, structural editing, the clipboard, sort and
// the file live in files of their own over the same Impl (workbook_impl.h).

#include "workbook_impl.h"

#include "cell_address.h"
#include "functions_support.h"
#include "typed_entry.h"

#include <cstring>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace kz::sheet {
namespace {

// The 56 colours of the default palette.
constexpr QRgb kDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};


template <typename T>
void combine(std::size_t &seed, const T &v)
{
    seed ^= std::hash<T>()(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void combineText(std::size_t &seed, const QString &text)
{
    combine(seed, std::size_t(qHash(text)));
}

quint64 nextSerial()
{
    static quint64 counter = 0;
    return ++counter;
}

} // namespace

// Column
// ------

std::size_t Column::lowerBound(int row) const
{
    // Cells are mostly written and read in order, at the foot of the column:
    // the cell found last, the next one or the last one is usually the answer.
    const std::size_t size = cells.size();
    if (size == 0 || cells.back().row < row)
        return size;
    const auto answers = [&](std::size_t i) { return cells[i].row >= row && (i == 0 || cells[i - 1].row < row); };
    for (std::size_t i = hint; i < size && i <= hint + 1; ++i)
        if (answers(i))
            return hint = i;
    if (answers(size - 1))
        return hint = size - 1;
    // Searched on the side of the hint where the answer lies: ahead of it by
    // steps doubling from it (reads of another sheet's rows skip a few
    // rows at a time), behind it among the cells before it.
    std::size_t low = 0, high = std::min(hint, size);
    if (hint < size && cells[hint].row < row) {
        low = hint + 1;
        std::size_t probe = low, step = 1;
        while (probe < size && cells[probe].row < row) {
            low = probe + 1;
            probe += step;
            step *= 2;
        }
        high = std::min(probe, size);
    }
    hint = std::lower_bound(cells.begin() + std::ptrdiff_t(low), cells.begin() + std::ptrdiff_t(high), row,
                            [](const CellSlot &s, int r) { return s.row < r; })
        - cells.begin();
    return hint;
}

CellSlot &Column::obtain(int row)
{
    const std::size_t i = lowerBound(row);
    if (i < cells.size() && cells[i].row == row)
        return cells[i];
    return insertAt(i, row);
}

CellSlot &Column::insertAt(std::size_t i, int row)
{
    // Mostly at the foot of the column: made in place there.
    if (i == cells.size()) {
        // A column a build fills grows to what it expects in one step: each
        // doubling would copy the column, out of the caches for a long one.
        constexpr std::size_t kFewCells = 64;
        if (cells.size() == cells.capacity() && cells.size() >= kFewCells && expectedCells > cells.size())
            cells.reserve(std::max(expectedCells, 2 * cells.size()));
        CellSlot &slot = cells.emplace_back();
        slot.row = row;
        return slot;
    }
    CellSlot slot;
    slot.row = row;
    return *cells.insert(cells.begin() + std::ptrdiff_t(i), std::move(slot));
}

// Sorts through a permutation: moving the cells once each is cheaper than
// swapping them about.
void Column::sortByRow()
{
    std::vector<std::uint32_t> order(cells.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return cells[a].row < cells[b].row; });
    std::vector<CellSlot> sorted;
    sorted.reserve(cells.size());
    for (std::uint32_t i : order)
        sorted.push_back(std::move(cells[i]));
    cells = std::move(sorted);
    hint = 0;
}

void Column::erase(int row)
{
    const std::size_t i = lowerBound(row);
    if (i < cells.size() && cells[i].row == row)
        cells.erase(cells.begin() + i);
}

// Hashes for interning
// --------------------

std::size_t hashFormula(const Formula &formula)
{
    std::size_t seed = formula.tokens.size();
    for (const Token &t : formula.tokens) {
        combine(seed, int(t.kind) | (t.flags << 8) | (t.argumentCount << 16));
        combine(seed, t.sheet);
        combine(seed, t.index);
        combine(seed, t.first.row);
        combine(seed, t.first.column);
        combine(seed, t.last.row);
        combine(seed, t.last.column);
        combine(seed, t.number);
        combine(seed, reinterpret_cast<std::uintptr_t>(t.function));
    }
    for (const QString &text : formula.texts)
        combineText(seed, text);
    for (const auto &array : formula.arrays)
        combine(seed, array->values.size());
    return seed;
}

std::size_t hashFormat(const CellFormat &f)
{
    std::size_t seed = 0;
    combineText(seed, f.numberFormat);
    combineText(seed, f.fontName);
    combine(seed, int(f.horizontal) | int(f.vertical) << 4 | f.orientation << 8 | f.wrapText << 12
                      | f.bold << 13 | f.italic << 14 | f.underline << 15 | f.strikeOut << 16
                      | f.locked << 17 | f.hidden << 18 | f.pattern << 20);
    combine(seed, f.fontSize);
    combine(seed, f.fontColor);
    combine(seed, f.patternForeground);
    combine(seed, f.patternBackground);
    for (const Border &b : {f.left, f.right, f.top, f.bottom}) {
        combine(seed, b.style);
        combine(seed, b.color);
    }
    return seed;
}

// Impl: sheets and cells
// ----------------------

// The live workbooks by serial: a cut pasted into another workbook empties
// its source only while that source still exists.
std::unordered_map<quint64, Workbook::Impl *> &liveWorkbooks()
{
    static std::unordered_map<quint64, Workbook::Impl *> live;
    return live;
}

Workbook::Impl::Impl() : serial(nextSerial())
{
    separators = localSeparators();
    reset();
    liveWorkbooks()[serial] = this;
}

Workbook::Impl::~Impl()
{
    liveWorkbooks().erase(serial);
}

Workbook::Impl *Workbook::Impl::bySerial(quint64 serial)
{
    auto it = liveWorkbooks().find(serial);
    return it == liveWorkbooks().end() ? nullptr : it->second;
}

void Workbook::Impl::reset()
{
    sheets.clear();
    sheetIndexById.clear();
    formulas.clear();
    formulaLinks.clear();
    rowMoves.clear();
    rowEditsLogged = 0;
    linksFollowed.clear();
    linksFollowingAtOnce.clear();
    freeFormulas.clear();
    formulaPool.clear();
    shiftedFormulas.clear();
    shiftedFromForms.clear();
    shiftedFromFormsListedAt = ~quint64(0);
    forgetParsedFormulas();
    graph.clear();
    dirty.clear();
    volatileFormulas.clear();
    subtotalFormulas.clear();
    names.clear();
    nameIds.clear();
    listedNamesValid = false;
    formatRecords.assign(1, CellFormat());
    formatsGeneration = nextSheetVersion();
    formatIndex.clear();
    formatIndex.emplace(hashFormat(formatRecords[0]), 0);
    compiledFormats.clear();
    for (int i = 0; i < 56; ++i)
        palette[i + 1] = 0xff000000 | kDefaultPalette[i];
    defaultFont = FontSpec();
    autoRecalc = true;
    recalcLater = false;
    iteration = false;
    maxIterations = 100;
    maxChange = 0.001;
    currentSheet = 1;
    addSheet(defaultSheetName());
}

void Workbook::Impl::checkInvariants() const
{
#ifndef NDEBUG
    int formulaCells = 0;
    for (const auto &sheet : sheets) {
        Q_ASSERT(sheetIndexById[sheet->id] >= 0 && sheets[sheetIndexById[sheet->id]].get() == sheet.get());
        for (int c = 1; c <= kMaxColumns; ++c) {
            const std::vector<CellSlot> &cells = sheet->columns[c].cells;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const CellSlot &slot = cells[i];
                Q_ASSERT(slot.row >= 1 && slot.row <= kMaxRows);
                Q_ASSERT(i == 0 || cells[i - 1].row < slot.row);
                Q_ASSERT(slot.format < formatRecords.size());
                if (slot.formula >= 0) {
                    const FormulaCell &cell = formulas[slot.formula];
                    Q_ASSERT(cell.sheetId == sheet->id && cell.row == slot.row && cell.column == c);
                    ++formulaCells;
                }
            }
            const std::vector<FormatRun> &runs = sheet->columns[c].formatRuns;
            for (std::size_t i = 0; i < runs.size(); ++i) {
                Q_ASSERT(runs[i].firstRow >= 1 && runs[i].firstRow <= runs[i].lastRow && runs[i].lastRow <= kMaxRows);
                Q_ASSERT(runs[i].format < formatRecords.size());
                Q_ASSERT(i == 0 || runs[i - 1].lastRow + 1 < runs[i].firstRow
                         || (runs[i - 1].lastRow + 1 == runs[i].firstRow && runs[i - 1].format != runs[i].format));
            }
        }
    }
    Q_ASSERT(formulaCells + int(freeFormulas.size()) == int(formulas.size()));
    for (const FormulaCell &cell : formulas)
        Q_ASSERT(cell.sheetId < 0 || cell.state != FormulaState::Computing || calculating);
#endif
}

QString Workbook::Impl::defaultSheetName() const
{
    for (int n = int(sheets.size()) + 1;; ++n) {
        const QString candidate = QStringLiteral("Sheet%1").arg(n);
        if (sheetIdByName(candidate) < 0)
            return candidate;
    }
}

int Workbook::Impl::addSheet(const QString &sheetName)
{
    forgetParsedFormulas();
    auto sheet = std::make_unique<SheetData>();
    sheet->id = int(sheetIndexById.size());
    sheet->name = sheetName;
    sheetIndexById.push_back(int(sheets.size()));
    sheets.push_back(std::move(sheet));
    return sheets.back()->id;
}

void Workbook::Impl::clearContent(SheetData &sheet, int row, int column)
{
    CellSlot *slot = sheet.columns[column].find(row);
    if (!slot)
        return;
    if (slot->formula >= 0) {
        releaseFormula(slot->formula);
        slot->formula = -1;
    }
    slot->value = Value();
}

void Workbook::Impl::dropIfEmpty(SheetData &sheet, int row, int column)
{
    const CellSlot *slot = sheet.columns[column].find(row);
    if (slot && slot->formula < 0 && slot->value.isEmpty() && slot->format == inheritedFormat(sheet, row, column))
        sheet.columns[column].erase(row);
}

CellSlot &Workbook::Impl::obtainSlot(SheetData &sheet, int row, int column)
{
    Column &cells = sheet.columns[column];
    const std::size_t i = cells.lowerBound(row);
    if (i < cells.cells.size() && cells.cells[i].row == row)
        return cells.cells[i];
    const quint32 format = inheritedFormat(sheet, row, column);
    CellSlot &slot = cells.insertAt(i, row);
    slot.format = format;
    return slot;
}

quint32 Workbook::Impl::formatAt(const SheetData &sheet, int row, int column) const
{
    const CellSlot *slot = sheet.columns[column].find(row);
    return slot ? slot->format : inheritedFormat(sheet, row, column);
}

void Workbook::Impl::setConstant(SheetData &sheet, int row, int column, const Value &value)
{
    Column &cells = sheet.columns[column];
    const std::size_t i = cells.lowerBound(row);
    CellSlot *existing = i < cells.cells.size() && cells.cells[i].row == row ? &cells.cells[i] : nullptr;
    if (!existing && value.isEmpty())
        return;
    if (!existing) {
        const quint32 format = inheritedFormat(sheet, row, column);
        existing = &cells.insertAt(i, row);
        existing->format = format;
    }
    CellSlot &slot = *existing;
    if (slot.formula >= 0) {
        releaseFormula(slot.formula);
        slot.formula = -1;
    }
    slot.value = value;
    // Only a cell left empty may go.
    if (value.isEmpty())
        dropIfEmpty(sheet, row, column);
    cellChanged(sheet.id, row, column);
}

std::shared_ptr<const Formula> Workbook::Impl::intern(Formula &&formula)
{
    const std::size_t hash = hashFormula(formula);
    auto [first, last] = formulaPool.equal_range(hash);
    for (auto it = first; it != last; ++it)
        if (*it->second == formula)
            return it->second;
    if (formulaPool.size() >= poolPruneSize) {
        std::erase_if(formulaPool, [](const auto &entry) { return entry.second.use_count() == 1; });
        poolPruneSize = std::max<std::size_t>(1024, formulaPool.size() * 2);
    }
    // Made modifiable: a shift rewrites a form left to one cell in place.
    std::shared_ptr<const Formula> shared = std::make_shared<Formula>(std::move(formula));
    formulaPool.emplace(hash, shared);
    return shared;
}

std::shared_ptr<const Formula> Workbook::Impl::shifted(const std::shared_ptr<const Formula> &from, int rows,
                                                       std::size_t relativeRows)
{
    const ShiftKey key{from.get(), rows, relativeRows};
    const auto known = shiftedFormulas.find(key);
    // The same control block: the very formula, not another one made since at its address.
    if (known != shiftedFormulas.end() && !known->second.from.owner_before(from)
        && !from.owner_before(known->second.from))
        if (std::shared_ptr<const Formula> to = known->second.to.lock())
            return to;
    std::optional<Formula> made = shiftedFormula(*from, rows, relativeRows);
    if (!made)
        return nullptr;
    std::shared_ptr<const Formula> to = intern(std::move(*made));
    if (shiftedFormulas.size() >= shiftedPruneSize) {
        std::erase_if(shiftedFormulas,
                      [](const auto &entry) { return entry.second.from.expired() || entry.second.to.expired(); });
        shiftedPruneSize = std::max<std::size_t>(4096, shiftedFormulas.size() * 2);
        // Room for every entry up to the next pruning, made while the walk
        // above left the entries in the caches: grown on the way instead,
        // the table would walk them again each time, long after, out of
        // the caches for a large build.
        shiftedFormulas.reserve(shiftedPruneSize);
    }
    shiftedFormulas.insert_or_assign(key, ShiftedFormula{from, to});
    ++shiftedEntriesMade;
    return to;
}

void Workbook::Impl::setCompiledFormula(SheetData &sheet, int row, int column,
                                        std::shared_ptr<const Formula> formula)
{
    CellSlot &slot = obtainSlot(sheet, row, column);
    if (slot.formula >= 0)
        releaseFormula(slot.formula);
    slot.value = Value();
    slot.formula = allocateFormula(sheet.id, row, column, std::move(formula));
    const int f = slot.formula;
    cellChanged(sheet.id, row, column);
    if (!autoRecalc && !calculating) {
        // Manual calculation still shows a new formula's result at once.
        calculating = true;
        computeFromStack(f);
        calculating = false;
    }
}

SheetError Workbook::Impl::setFormulaText(SheetData &sheet, int row, int column, const QString &text,
                                          FormulaSyntax syntax, ParseFailure *failure)
{
    std::vector<int> offsets;
    QString shape = formulaShape(text, syntax, row, column, offsets);
    auto known = shape.isEmpty() ? lastParsed.end() : lastParsed.find(shape);
    if (known != lastParsed.end() && known->offsets.size() == offsets.size()) {
        ParsedFormula &last = *known;
        const int rows = offsets.empty() ? 0 : offsets.front() - last.offsets.front();
        bool uniform = true;
        for (std::size_t k = 0; k < offsets.size() && uniform; ++k)
            uniform = offsets[k] - last.offsets[k] == rows;
        if (uniform && rows == 0) {
            setCompiledFormula(sheet, row, column, last.formula);
            return SheetError::None;
        }
        if (uniform) {
            if (std::shared_ptr<const Formula> moved = shifted(last.formula, rows, offsets.size())) {
                last.formula = std::move(moved);
                last.offsets = std::move(offsets);
                setCompiledFormula(sheet, row, column, last.formula);
                return SheetError::None;
            }
        }
    }
    std::optional<Formula> parsed = parseFormula(text, syntax, row, column, *this, failure);
    if (!parsed)
        return SheetError::BadFormula;
    std::shared_ptr<const Formula> compiled = intern(std::move(*parsed));
    if (!shape.isEmpty()) {
        if (known == lastParsed.end() && size_t(lastParsed.size()) >= kParsedShapes)
            lastParsed.clear();
        lastParsed.insert(shape, ParsedFormula{std::move(offsets), compiled});
    }
    setCompiledFormula(sheet, row, column, std::move(compiled));
    return SheetError::None;
}

QString Workbook::Impl::displayText(const CellSlot &slot)
{
    const Value &v = slotValue(slot);
    if (v.isEmpty())
        return QString();
    if (v.isError())
        return errorText(v.error());
    return numberFormat(slot.format).format(v, separators);
}

namespace {

// A quick key of a format for the cache of recent formats: its plain fields
// and where its texts are held (texts shared with an interned record sit
// where the record's do). Equal keys prove nothing: the format is compared.
std::size_t recentFormatSlot(const CellFormat &f, std::size_t count)
{
    std::size_t key = std::size_t(f.fontSize) * 31 + f.fontColor;
    key = key * 31 + (int(f.horizontal) | int(f.vertical) << 4 | f.orientation << 8 | f.wrapText << 12 | f.bold << 13
                      | f.italic << 14 | f.underline << 15 | f.strikeOut << 16 | f.locked << 17 | f.hidden << 18
                      | f.pattern << 20);
    key = key * 31 + f.patternForeground + f.patternBackground * 7 + f.left.style + f.right.style * 3
          + f.top.style * 5 + f.bottom.style * 9 + f.bottom.color;
    key ^= reinterpret_cast<std::uintptr_t>(f.fontName.constData()) >> 4;
    key ^= reinterpret_cast<std::uintptr_t>(f.numberFormat.constData()) >> 3;
    key ^= key >> 17;
    key *= 0x9E3779B97F4A7C15ull;
    return (key >> 40) % count;
}

} // namespace

quint32 Workbook::Impl::internFormat(const CellFormat &format)
{
    // Walks styling row after row ask for the same few formats again and
    // again: a comparison with the one cached under its quick key is cheaper
    // than the hash of its texts.
    const std::size_t slot = recentFormatSlot(format, recentFormats.size());
    const quint32 cached = recentFormats[slot];
    if (cached < formatRecords.size() && formatRecords[cached] == format)
        return cached;
    const quint32 id = indexedFormat(format);
    recentFormats[slot] = id;
    return id;
}

quint32 Workbook::Impl::indexedFormat(const CellFormat &format)
{
    const std::size_t hash = hashFormat(format);
    auto [first, last] = formatIndex.equal_range(hash);
    for (auto it = first; it != last; ++it)
        if (formatRecords[it->second] == format)
            return it->second;
    formatRecords.push_back(format);
    const quint32 id = quint32(formatRecords.size() - 1);
    formatIndex.emplace(hash, id);
    return id;
}

const NumberFormat &Workbook::Impl::numberFormat(quint32 format) const
{
    if (compiledFormats.size() < formatRecords.size())
        compiledFormats.resize(formatRecords.size());
    auto &compiled = compiledFormats[format];
    if (!compiled)
        compiled = std::make_unique<NumberFormat>(formatRecords[format].numberFormat);
    return *compiled;
}

// FormulaNames
// ------------

int Workbook::Impl::sheetIdByName(const QString &sheetName) const
{
    for (const auto &sheet : sheets)
        if (sheet->name.compare(sheetName, Qt::CaseInsensitive) == 0)
            return sheet->id;
    return -1;
}

QString Workbook::Impl::sheetNameById(int id) const
{
    const int index = sheetIndexOfId(id);
    return index >= 0 ? sheets[index]->name : QString();
}

int Workbook::Impl::findName(const QString &text) const
{
    return nameIds.value(text.toUpper(), -1);
}

int Workbook::Impl::nameId(const QString &text)
{
    const int found = findName(text);
    if (found >= 0)
        return found;
    names.push_back({text, nullptr, {}});
    nameIds.insert(text.toUpper(), int(names.size() - 1));
    return int(names.size() - 1);
}

QString Workbook::Impl::nameText(int id) const
{
    return id >= 0 && id < int(names.size()) ? names[id].name : QStringLiteral("#NAME?");
}

void Workbook::Impl::nameChanged(int id)
{
    listedNamesValid = false;
    forgetParsedFormulas();
    const std::vector<int> users(names[id].users.begin(), names[id].users.end());
    for (int f : users) {
        unregisterFormula(f);
        registerFormula(f);
        formulas[f].state = FormulaState::Clean;
        markDirty(f);
    }
}

// Workbook: identity and sheets
// -----------------------------

Workbook::Workbook() : d(std::make_unique<Impl>()) {}
Workbook::~Workbook() = default;

QString Workbook::name() const { return d->name; }
void Workbook::setName(const QString &name) { d->name = name; }

int Workbook::sheetCount() const { return int(d->sheets.size()); }

QString Workbook::sheetName(int sheet) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s ? s->name : QString();
}

SheetError Workbook::setSheetName(int sheet, const QString &name)
{
    SheetData *s = d->sheetAt(sheet);
    const int other = d->sheetIdByName(name);
    if (!s || name.trimmed().isEmpty() || name.size() > 31 || (other >= 0 && other != s->id)
        || name.contains(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]"))))
        return SheetError::BadArgument;
    s->name = name;
    d->forgetParsedFormulas();
    return SheetError::None;
}

int Workbook::sheetIndex(const QString &name) const
{
    return d->sheetIndexOfId(d->sheetIdByName(name)) + 1;
}

SheetError Workbook::insertSheets(int before, int count)
{
    if (before < 1 || before > sheetCount() + 1 || count < 1)
        return SheetError::BadArgument;
    for (int i = 0; i < count; ++i) {
        d->addSheet(d->defaultSheetName());
        std::rotate(d->sheets.begin() + before - 1 + i, d->sheets.end() - 1, d->sheets.end());
    }
    for (int i = 0; i < int(d->sheets.size()); ++i)
        d->sheetIndexById[d->sheets[i]->id] = i;
    return SheetError::None;
}

SheetError Workbook::deleteSheets(int first, int count)
{
    if (first < 1 || count < 1 || first + count - 1 > sheetCount() || count >= sheetCount())
        return SheetError::BadArgument;
    for (int i = first - 1; i < first - 1 + count; ++i) {
        SheetData &sheet = *d->sheets[i];
        for (Column &column : sheet.columns)
            for (CellSlot &slot : column.cells)
                if (slot.formula >= 0)
                    d->releaseFormula(slot.formula);
        d->sheetIndexById[sheet.id] = -1;
    }
    d->sheets.erase(d->sheets.begin() + first - 1, d->sheets.begin() + first - 1 + count);
    d->forgetParsedFormulas();
    for (int i = 0; i < int(d->sheets.size()); ++i)
        d->sheetIndexById[d->sheets[i]->id] = i;
    d->currentSheet = std::min(d->currentSheet, sheetCount());
    d->recalcEverything();
    return SheetError::None;
}

int Workbook::currentSheet() const { return d->currentSheet; }

void Workbook::setCurrentSheet(int sheet)
{
    if (d->sheetAt(sheet))
        d->currentSheet = sheet;
}

void Workbook::clear()
{
    const QString name = d->name;
    d->reset();
    d->name = name;
}

// Cells
// -----

Value Workbook::value(int sheet, int row, int column) const
{
    const CellSlot *slot = d->slotAt(sheet, row, column);
    if (!slot)
        return Value();
    d->bringUpToDate(*slot);
    return d->slotValue(*slot);
}

double Workbook::number(int sheet, int row, int column) const
{
    const Value v = value(sheet, row, column);
    if (v.isNumber())
        return v.number();
    return v.isBoolean() ? double(v.boolean()) : 0.0;
}

QString Workbook::text(int sheet, int row, int column) const
{
    const CellSlot *slot = d->slotAt(sheet, row, column);
    if (!slot)
        return QString();
    d->bringUpToDate(*slot);
    return d->displayText(*slot);
}

CellType Workbook::cellType(int sheet, int row, int column) const
{
    const Value v = value(sheet, row, column);
    if (v.isNumber())
        return CellType::Number;
    if (v.isText())
        return CellType::Text;
    if (v.isBoolean())
        return CellType::Boolean;
    if (v.isError())
        return CellType::Error;
    return CellType::Empty;
}

bool Workbook::isBlank(int sheet, int row, int column) const
{
    const CellSlot *slot = d->slotAt(sheet, row, column);
    if (!slot)
        return true;
    d->bringUpToDate(*slot);
    const Value &v = d->slotValue(*slot);
    return v.isText() ? v.text().isEmpty() : v.isEmpty();
}

bool Workbook::hasFormula(int sheet, int row, int column) const
{
    const CellSlot *slot = d->slotAt(sheet, row, column);
    return slot && slot->formula >= 0;
}

QString Workbook::formula(int sheet, int row, int column, FormulaSyntax syntax) const
{
    const CellSlot *slot = d->slotAt(sheet, row, column);
    if (!slot || slot->formula < 0)
        return QString();
    return formulaText(*d->formulas[slot->formula].formula, syntax, row, column, *d);
}

SheetError Workbook::setValue(int sheet, int row, int column, const Value &value)
{
    // NaN and infinities never enter the engine: no format nor function has
    // a meaning for them.
    if (!d->validCell(sheet, row, column) || (value.isNumber() && !std::isfinite(value.number())))
        return SheetError::BadArgument;
    d->setConstant(*d->sheetAt(sheet), row, column, value);
    return SheetError::None;
}

SheetError Workbook::setNumber(int sheet, int row, int column, double number)
{
    return setValue(sheet, row, column, Value(number));
}

bool Workbook::setNumberIfChanged(int sheet, int row, int column, double number)
{
    if (!d->validCell(sheet, row, column) || !std::isfinite(number))
        return false;
    SheetData &data = *d->sheetAt(sheet);
    CellSlot *slot = data.columns[column].find(row);
    if (slot && slot->formula < 0) {
        if (slot->value.isNumber() && slot->value.number() == number)
            return false;
        // A constant changes in its own cell, found once.
        slot->value = Value(number);
        d->cellChanged(data.id, row, column);
        return true;
    }
    d->setConstant(data, row, column, Value(number));
    return true;
}

SheetError Workbook::setNumbers(int sheet, int column, const std::vector<std::pair<int, double>> &cells)
{
    int previous = 0;
    for (const auto &[row, number] : cells) {
        if (!d->validCell(sheet, row, column) || !std::isfinite(number) || row <= previous)
            return SheetError::BadArgument;
        previous = row;
    }
    if (cells.empty())
        return SheetError::None;
    SheetData &data = *d->sheetAt(sheet);
    Column &target = data.columns[std::size_t(column)];
    // A formula written over leaves the graph as its cell is written, and
    // the cells after it must not find it listening: then cell by cell.
    std::size_t i = target.lowerBound(cells.front().first);
    for (const auto &[row, number] : cells) {
        while (i < target.cells.size() && target.cells[i].row < row)
            ++i;
        if (i < target.cells.size() && target.cells[i].row == row && target.cells[i].formula >= 0) {
            for (const auto &[r, n] : cells)
                d->setConstant(data, r, column, Value(n));
            return SheetError::None;
        }
    }
    // The values first, then the formulas reading them marked in the order
    // the writes one by one mark them: marking reads no value and writing
    // none changes who listens.
    std::vector<int> rows;
    rows.reserve(cells.size());
    i = target.lowerBound(cells.front().first);
    for (const auto &[row, number] : cells) {
        while (i < target.cells.size() && target.cells[i].row < row)
            ++i;
        if (i == target.cells.size() || target.cells[i].row != row) {
            const quint32 format = d->inheritedFormat(data, row, column);
            target.insertAt(i, row).format = format;
        }
        target.cells[i].value = Value(number);
        rows.push_back(row);
    }
    std::vector<int> &listeners = d->changedCellListeners;
    std::vector<std::size_t> ends;
    d->graph.listenersOfRows(data.id, column, rows, listeners, ends);
    std::size_t from = 0;
    for (const std::size_t end : ends) {
        d->valuesChanged(data.id);
        for (std::size_t k = from; k < end; ++k)
            d->markDirty(listeners[k]);
        from = end;
        for (int f : d->volatileFormulas)
            d->markDirty(f);
    }
    return SheetError::None;
}

SheetError Workbook::setText(int sheet, int row, int column, const QString &text)
{
    return setValue(sheet, row, column, text.isEmpty() ? Value() : Value(text));
}

namespace {

QString formulaBody(const QString &formula)
{
    QString text = formula.trimmed();
    if (text.startsWith(u'='))
        text.remove(0, 1);
    return text;
}

} // namespace

SheetError Workbook::setFormula(int sheet, int row, int column, const QString &formula, FormulaSyntax syntax)
{
    if (!d->validCell(sheet, row, column))
        return SheetError::BadArgument;
    return d->setFormulaText(*d->sheetAt(sheet), row, column, formulaBody(formula), syntax);
}

QString RowFormula::text(int row) const
{
    const QString number = QString::number(row);
    QString text;
    for (const char *c = m_pattern; *c; ++c) {
        if (c[0] == '{' && c[1] == 'r' && c[2] == '}') {
            text += number;
            c += 2;
        } else {
            text += QLatin1Char(*c);
        }
    }
    return text;
}

// The formula `formula` names for `namedRow`, written at (row, column), made
// from the one it kept when it can be moved there; nullptr otherwise.
std::shared_ptr<const Formula> Workbook::keptRowFormula(RowFormula &formula, int sheet, int row, int column,
                                                        int namedRow)
{
    if (!formula.m_formula || formula.m_serial != d->serial || formula.m_generation != d->shapesGeneration
        || formula.m_sheet != sheet || formula.m_column != column)
        return nullptr;
    const int rows = namedRow - row - formula.m_offset;
    if (rows == 0)
        return formula.m_formula;
    std::shared_ptr<const Formula> moved = d->shifted(formula.m_formula, rows, formula.m_relativeRows);
    if (moved) {
        formula.m_formula = moved;
        formula.m_offset += rows;
    }
    return moved;
}

SheetError Workbook::setFormula(int sheet, int row, int column, RowFormula &formula, int namedRow)
{
    if (!d->validCell(sheet, row, column))
        return SheetError::BadArgument;
    SheetData &data = *d->sheetAt(sheet);
    if (std::shared_ptr<const Formula> kept =
            keptRowFormula(formula, sheet, row, column, namedRow)) {
        d->setCompiledFormula(data, row, column, std::move(kept));
        return SheetError::None;
    }
    // Read from its text; kept for the next rows when every relative row of
    // it is the one named.
    formula.m_formula.reset();
    const QString text = formula.text(namedRow);
    const SheetError error = d->setFormulaText(data, row, column, text, FormulaSyntax::Own);
    if (error != SheetError::None)
        return error;
    keepRowFormula(formula, sheet, row, column, namedRow, text);
    return SheetError::None;
}

bool Workbook::holdsFormula(int sheet, int row, int column, RowFormula &formula, int namedRow)
{
    const CellSlot *slot = d->slotAt(sheet, row, column);
    if (!slot || slot->formula < 0)
        return false;
    const std::shared_ptr<const Formula> &held = d->formulas[slot->formula].formula;
    if (const std::shared_ptr<const Formula> kept =
            keptRowFormula(formula, sheet, row, column, namedRow))
        return kept == held || *kept == *held;
    // Compared by its text, and kept for the next rows when the cell holds it.
    const QString text = formula.text(namedRow);
    if (formulaText(*held, FormulaSyntax::Own, row, column, *d) != text)
        return false;
    keepRowFormula(formula, sheet, row, column, namedRow, text);
    return true;
}

void Workbook::keepRowFormula(RowFormula &formula, int sheet, int row, int column, int namedRow, const QString &text)
{
    SheetData &data = *d->sheetAt(sheet);
    std::vector<int> offsets;
    // An absolute "{r}" or one in a quoted text would not move with the rest.
    if (std::strstr(formula.m_pattern, "${r}") || std::strchr(formula.m_pattern, '"')
        || std::strchr(formula.m_pattern, '\'')
        || formulaShape(text, FormulaSyntax::Own, row, column, offsets).isEmpty())
        return;
    std::size_t named = 0;
    for (const char *c = formula.m_pattern; (c = std::strstr(c, "{r}")) != nullptr; c += 3)
        ++named;
    if (offsets.size() != named
        || std::any_of(offsets.begin(), offsets.end(), [&](int offset) { return offset != namedRow - row; }))
        return;
    const CellSlot *slot = data.columns[column].find(row);
    if (!slot || slot->formula < 0)
        return;
    formula.m_formula = d->formulas[slot->formula].formula;
    formula.m_serial = d->serial;
    formula.m_generation = d->shapesGeneration;
    formula.m_sheet = sheet;
    formula.m_column = column;
    formula.m_offset = namedRow - row;
    formula.m_relativeRows = named;
}

QString Workbook::formulaMovedTo(const QString &formula, int fromRow, int fromColumn, int toRow, int toColumn,
                                FormulaSyntax syntax) const
{
    const std::optional<Formula> parsed = parseFormula(formulaBody(formula), syntax, fromRow, fromColumn, *d);
    if (!parsed)
        return QString();
    return formulaText(*parsed, syntax, toRow, toColumn, *d);
}

SheetError Workbook::setFormulaLocal(int sheet, int row, int column, const QString &formula)
{
    if (!d->validCell(sheet, row, column))
        return SheetError::BadArgument;
    ParseFailure failure = ParseFailure::Syntax;
    const SheetError local = d->setFormulaText(*d->sheetAt(sheet), row, column, formulaBody(formula),
                                               FormulaSyntax::Local, &failure);
    // Only a text the French reading could not read at all may be in the
    // engine's own syntax: a known function given the wrong count of arguments
    // is the user's error, never an unknown function of the other syntax.
    if (local != SheetError::BadFormula || failure == ParseFailure::ArgumentCount)
        return local;
    // Nor is a formula taken whose French text would read as another one:
    // "ARRONDI(A1,2)", an unknown function ARRONDI of two arguments in the
    // engine's syntax, shows in French as a rounding the cell would not
    // compute. Such a text is refused as the French reading refused it.
    std::optional<Formula> own = parseFormula(formulaBody(formula), FormulaSyntax::Own, row, column, *d);
    if (!own)
        return SheetError::BadFormula;
    const QString localText = formulaText(*own, FormulaSyntax::Local, row, column, *d);
    const std::optional<Formula> again = parseFormula(localText, FormulaSyntax::Local, row, column, *d);
    if (!again || !(*again == *own))
        return SheetError::BadFormula;
    d->setCompiledFormula(*d->sheetAt(sheet), row, column, d->intern(std::move(*own)));
    return SheetError::None;
}

SheetError Workbook::setEntry(int sheet, int row, int column, const QString &entry)
{
    if (!d->validCell(sheet, row, column))
        return SheetError::BadArgument;
    const SheetData &target = *d->sheetAt(sheet);
    if (target.isProtected && d->formatRecords[d->formatAt(target, row, column)].locked)
        return SheetError::SheetProtected;
    // What the cell shows changes a few readings: "20" in a percent cell is
    // 20 %, "3/4" in a cell of numbers three quarters (typed_entry.h).
    const NumberFormat &cellFormat = d->numberFormat(d->formatAt(target, row, column));
    const TypedEntry typed = readTypedEntry(entry, cellFormat);
    // A cell formatted as text ("@") keeps what is typed as typed: a code
    // "0123", a reference "15.01" stay texts. A formula stays a formula.
    if ((typed.kind == TypedEntry::Kind::Number || typed.kind == TypedEntry::Kind::Boolean)
        && cellFormat.isText())
        return setText(sheet, row, column, entry);
    switch (typed.kind) {
    case TypedEntry::Kind::Empty:
        return setValue(sheet, row, column, Value());
    case TypedEntry::Kind::Formula:
        return setFormulaLocal(sheet, row, column, typed.text);
    case TypedEntry::Kind::Boolean:
        return setValue(sheet, row, column, Value::boolean(typed.boolean));
    case TypedEntry::Kind::Text:
        return setText(sheet, row, column, typed.text);
    case TypedEntry::Kind::Number:
        break;
    }
    // A cell the user formatted keeps its format; a general one shows the
    // percent, the date or the euro as typed.
    if (!typed.numberFormat.isEmpty()
        && d->formatRecords[d->formatAt(target, row, column)].numberFormat == u"General")
        changeFormat(sheet, Area{row, column, row, column},
                     [&](CellFormat &format) { format.numberFormat = typed.numberFormat; });
    return setNumber(sheet, row, column, typed.number);
}

int Workbook::lastRow(int sheet) const
{
    const SheetData *s = d->sheetAt(sheet);
    int last = 0;
    if (s)
        for (const Column &column : s->columns)
            if (!column.cells.empty())
                last = std::max(last, column.cells.back().row);
    return last;
}

int Workbook::lastColumn(int sheet) const
{
    const SheetData *s = d->sheetAt(sheet);
    if (s)
        for (int c = kMaxColumns; c >= 1; --c)
            if (!s->columns[c].cells.empty())
                return c;
    return 0;
}

SheetError Workbook::clearRange(int sheet, const Area &area, ClearKind kind)
{
    SheetData *s = d->sheetAt(sheet);
    if (!s || area.firstRow < 1 || area.firstColumn < 1 || area.lastColumn > kMaxColumns)
        return SheetError::BadArgument;
    d->clearArea(*s, area, kind);
    return SheetError::None;
}

void Workbook::Impl::clearArea(SheetData &sheet, const Area &area, ClearKind kind)
{
    const int firstColumn = std::max(1, area.firstColumn), lastColumn = std::min(area.lastColumn, kMaxColumns);
    if (kind != ClearKind::Contents) {
        // Whole rows or columns lose their own formats; the runs of the area
        // turn to the default, as the cells' own formats do below.
        if (area.firstColumn <= 1 && area.lastColumn >= kMaxColumns)
            sheet.rowFormats.erase(sheet.rowFormats.lower_bound(area.firstRow),
                                   sheet.rowFormats.upper_bound(area.lastRow));
        if (area.firstRow <= 1 && area.lastRow >= kMaxRows)
            sheet.columnFormats.erase(sheet.columnFormats.lower_bound(area.firstColumn),
                                      sheet.columnFormats.upper_bound(area.lastColumn));
        for (int c = firstColumn; c <= lastColumn; ++c) {
            std::vector<FormatRun> runs = runsWithin(sheet, c, area.firstRow, area.lastRow);
            if (runs.empty())
                continue;
            for (FormatRun &run : runs)
                run.format = 0;
            replaceRuns(sheet, c, area.firstRow, area.lastRow, runs);
        }
    }
    for (int c = firstColumn; c <= lastColumn; ++c) {
        Column &column = sheet.columns[c];
        std::vector<int> rows;
        for (std::size_t i = column.lowerBound(area.firstRow);
             i < column.cells.size() && column.cells[i].row <= area.lastRow; ++i)
            rows.push_back(column.cells[i].row);
        // From the last row up: a cell dropped then moves only the cells
        // below the area, so clearing a column to its end stays linear.
        for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
            if (kind != ClearKind::Formats) {
                clearContent(sheet, *r, c);
                cellChanged(sheet.id, *r, c);
            }
            if (kind != ClearKind::Contents)
                column.find(*r)->format = 0;
            dropIfEmpty(sheet, *r, c);
        }
    }
}

// Calculation
// -----------

bool Workbook::autoRecalc() const { return d->autoRecalc; }

void Workbook::setAutoRecalc(bool on)
{
    // What was changed while automatic calculation was on is computed before
    // it stops; what was left for later still waits when it starts.
    if (!on || !d->recalcLater)
        d->settle();
    d->autoRecalc = on;
}

void Workbook::leaveRecalcForLater()
{
    if (!d->dirty.empty())
        d->recalcLater = true;
}

bool Workbook::recalcLeftForLater() const { return d->recalcLater; }

void Workbook::recalc()
{
    if (!d->calculating) {
        d->interrupted = false;
        d->computeDirty();
    }
}

void Workbook::reserveFormulas(std::size_t count)
{
    // The free slots are taken first.
    const std::size_t free = d->freeFormulas.size();
    const std::size_t needed = d->formulas.size() + (count > free ? count - free : 0);
    d->formulas.reserve(needed);
    d->formulaLinks.reserve(needed);
}

void Workbook::reserveRows(int sheet, int rows)
{
    if (SheetData *s = d->sheetAt(sheet))
        for (Column &column : s->columns)
            column.expectedCells = column.cells.size() + std::size_t(std::max(0, rows));
}

void Workbook::setCalculationWatch(CalculationWatch watch)
{
    d->watch = std::move(watch);
    d->watchCountdown = Impl::kWatchInterval;
}

bool Workbook::calculationInterrupted() const { return d->interrupted; }

bool Workbook::calculationPending() const
{
    return std::any_of(d->dirty.begin(), d->dirty.end(),
                       [this](int f) { return d->formulas[f].state == FormulaState::Dirty; });
}

void Workbook::recalcAll()
{
    d->recalcEverything();
    recalc();
}

// Listed in the order of computation (sheet, column, row), which spares sorting.
void Workbook::Impl::recalcEverything()
{
    std::vector<const SheetData *> byId;
    for (const auto &sheet : sheets)
        byId.push_back(sheet.get());
    std::sort(byId.begin(), byId.end(), [](const SheetData *a, const SheetData *b) { return a->id < b->id; });
    for (const auto &sheet : sheets)
        sheet->version = nextSheetVersion();
    for (const SheetData *sheet : byId)
        for (const Column &column : sheet->columns)
            for (const CellSlot &slot : column.cells)
                if (slot.formula >= 0 && formulas[slot.formula].state == FormulaState::Clean) {
                    formulas[slot.formula].state = FormulaState::Dirty;
                    dirty.push_back(slot.formula);
                }
}

// Bounded to what a user can set, as a file's limits are (workbook_impl.h).
void Workbook::setIteration(bool on, int maxIterations, double maxChange)
{
    d->iteration = on;
    d->setIterationLimits(maxIterations, maxChange);
}

bool Workbook::iteration() const { return d->iteration; }
int Workbook::maxIterations() const { return d->maxIterations; }
double Workbook::maxChange() const { return d->maxChange; }

} // namespace kz::sheet
