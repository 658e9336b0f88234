#pragma once
// Private to the engine: the state behind Workbook, shared by the files that
// implement its parts (cells, recalculation, structural editing, clipboard,
// sort and find, the file).
//
// Invariants:
// - Each column of a sheet holds its cells sorted by row; a cell exists only
//   while it has a value, a formula or a format other than the one it inherits.
// - A cell without a record of its own shows (and a new record starts with)
//   its inherited format: the format run of its column covering its row, else
//   its row's format, else its column's, else 0, the default. Formatting a
//   range of empty cells therefore changes runs and creates no cell.
// - A column's format runs are sorted by row and disjoint; two touching runs
//   have different formats.
// - A formula cell's value lives in its FormulaCell; its CellSlot value is unused.
// - A dirty formula's dependents are dirty too (marking propagates at once), so
//   computing the dirty list in any order, with precedents computed on demand,
//   gives every formula its value from up-to-date precedents.
// - Formulas refer to sheets by id, never by position: inserting, moving or
//   deleting sheets rewrites no formula.
// - A sheet's version (FunctionContext::sheetVersion) takes a new number from
//   the process-wide counter whenever one of its values may change: an entry,
//   a cleared, moved or sorted cell, a formula turning dirty (its value is
//   about to change) and a formula computed to a different value. A version
//   seen twice therefore means the very same values.

#include "cell_address.h"
#include "dependency_graph.h"
#include "evaluator.h"
#include "line_sizes.h"
#include "number_format.h"
#include "workbook.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <unordered_set>

namespace kz::sheet {

struct CellSlot
{
    qint32 row = 0;
    qint32 formula = -1;     // index in Impl::formulas, -1 for a constant
    quint32 format = 0;      // index in Impl::formatRecords, 0 the default
    Value value;
};

// Rows firstRow to lastRow of one column formatted as a range.
struct FormatRun
{
    qint32 firstRow = 0, lastRow = 0;
    quint32 format = 0;      // index in Impl::formatRecords
    bool operator==(const FormatRun &) const = default;
};

struct Column
{
    std::vector<CellSlot> cells;   // sorted by row
    std::vector<FormatRun> formatRuns;
    // Where the last search ended: formulas of a filled column read their
    // neighbours row after row, so the next search usually ends one further.
    mutable std::size_t hint = 0;
    mutable std::size_t runHint = 0; // the same for the format runs
    // The cells a build expects the column to come to (Workbook::reserveRows):
    // past a few dozen cells, the column grows to them at once.
    std::size_t expectedCells = 0;

    std::size_t lowerBound(int row) const;
    CellSlot *find(int row);
    const CellSlot *find(int row) const;
    CellSlot &obtain(int row);
    // A new cell for `row` at index i, where lowerBound(row) found no cell of that row.
    CellSlot &insertAt(std::size_t i, int row);
    void erase(int row);
    void sortByRow();        // after rows were renumbered
    // The first run that ends at or after `row`.
    std::vector<FormatRun>::const_iterator firstRunFrom(int row) const;
    const FormatRun *runAt(int row) const;
};

// Appends `run` after the last of `runs` (which it follows), joining them when
// they touch and share their format.
void appendRun(std::vector<FormatRun> &runs, const FormatRun &run);

// A new number from the counter shared by every sheet of every workbook.
quint64 nextSheetVersion();

// The live workbooks by serial (Workbook::Impl::bySerial).
std::unordered_map<quint64, Workbook::Impl *> &liveWorkbooks();

struct SheetData
{
    int id = 0;
    quint64 version = nextSheetVersion();
    // Whether the version was read (sheetVersion) since it was taken: one
    // nobody read yet need not change with the values, as nothing was kept
    // under it. A build writes a hundred thousand cells without a read.
    mutable bool versionSeen = false;
    QString name;
    std::vector<Column> columns = std::vector<Column>(kMaxColumns + 1); // by column; 0 unused
    std::map<int, double> columnWidths;
    LineSizes rowHeights;
    std::set<int> hiddenRows, hiddenColumns;
    std::set<int> autoHeightRows;       // rows fitted to their contents when shown
    bool isProtected = false;
    int maxRow = kMaxRows;
    int maxColumn = kMaxColumns;
    int frozenRows = 0, frozenColumns = 0;
    std::map<int, QString> rowHeadings, columnHeadings;
    // Formats of whole rows and columns: what a cell without a record of its
    // own or a run shows and starts with (a row's before its column's).
    // Formatting a whole column so costs one entry, not 65,536 cells.
    std::map<int, quint32> rowFormats, columnFormats;
    std::vector<Area> merged;
    PageSetup pageSetup;
    std::vector<DrawnObject> objects;
    int nextObjectId = 1;
};

enum class FormulaState : quint8 { Clean, Dirty, Computing };

struct CellKey
{
    int sheetId, row, column;
};

// One cache line each, the small fields first: marking a formula dirty reads
// and writes only these, a large workbook's formulas visited out of the order
// they are kept in cost one line brought in each instead of two, and a walk
// over the formulas of a long sheet (a row inserted or deleted moves half of
// them) reads fewer lines.
struct alignas(64) FormulaCell
{
    int sheetId = -1;        // -1: a free slot
    int row = 0, column = 0;
    FormulaState state = FormulaState::Clean;
    bool inCycle = false;
    bool onStack = false;
    // Whether its registration listed anything (a cell or rectangle in its
    // links, itself among a name's users): one that listed nothing (NA(), a
    // constant) leaves the graph without its links being read.
    bool listed = false;
    std::shared_ptr<const Formula> formula;
    Value value;
};
static_assert(sizeof(FormulaCell) == 64, "a formula cell is one cache line");

// The cells a formula listens to. Most formulas name one or two cells: those
// are kept in place, not in an allocation of their own (a build writes some
// 100,000 formulas, and the workbook that goes releases as many lists). The
// count sits beside them and the list of more is one pointer, so that with
// the ranges a formula's links take one cache line: a row insert or delete
// walks the links of every formula reading a row that moves.
class ListenedCells
{
public:
    ListenedCells() = default;
    ListenedCells(const ListenedCells &other) { *this = other; }
    // A list moved from is left empty, as a vector would be (its size would
    // otherwise name keys behind a pointer it no longer holds).
    ListenedCells(ListenedCells &&other) noexcept { *this = std::move(other); }
    ListenedCells &operator=(ListenedCells &&other) noexcept
    {
        if (this == &other)
            return *this;
        m_inPlace = other.m_inPlace;
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_more = std::move(other.m_more);
        return *this;
    }
    ListenedCells &operator=(const ListenedCells &other)
    {
        if (this == &other)
            return *this;
        m_inPlace = other.m_inPlace;
        m_size = 0;
        if (other.m_size > kInPlace) {
            reserveMore(other.m_size);
            std::copy(other.m_more.get(), other.m_more.get() + other.m_size, m_more.get());
        }
        m_size = other.m_size;
        return *this;
    }

    CellKey *begin() { return data(); }
    CellKey *end() { return data() + m_size; }
    const CellKey *begin() const { return data(); }
    const CellKey *end() const { return data() + m_size; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    CellKey &operator[](std::size_t i) { return data()[i]; }
    CellKey &back() { return data()[m_size - 1]; }
    void push_back(const CellKey &key)
    {
        if (m_size < kInPlace) {
            m_inPlace[m_size++] = key;
            return;
        }
        reserveMore(m_size + 1);
        if (m_size == kInPlace)
            std::copy(m_inPlace.begin(), m_inPlace.end(), m_more.get());
        m_more[m_size++] = key;
    }
    void pop_back()
    {
        --m_size;
        if (m_size == kInPlace)
            std::copy(m_more.get(), m_more.get() + kInPlace, m_inPlace.begin());
    }
    void clear() { m_size = 0; }

private:
    static constexpr std::uint32_t kInPlace = 2;
    CellKey *data() { return m_size > kInPlace ? m_more.get() : m_inPlace.data(); }
    const CellKey *data() const { return m_size > kInPlace ? m_more.get() : m_inPlace.data(); }
    // Room in m_more for `count` keys, those there kept.
    void reserveMore(std::uint32_t count)
    {
        if (count <= m_capacity)
            return;
        const std::uint32_t capacity = std::max<std::uint32_t>(count, 2 * m_capacity);
        std::unique_ptr<CellKey[]> more(new CellKey[capacity]);
        if (m_size > kInPlace)
            std::copy(m_more.get(), m_more.get() + m_size, more.get());
        m_more = std::move(more);
        m_capacity = capacity;
    }
    std::array<CellKey, kInPlace> m_inPlace{};
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;        // of m_more
    std::unique_ptr<CellKey[]> m_more;   // all of them, once there are more than kInPlace
};

// What a formula cell was registered under in the dependency graph: kept apart
// from FormulaCell so that the cells read during a recalculation stay small.
struct FormulaLinks
{
    ListenedCells listenedCells;
    std::vector<int> listenedRanges;
};
static_assert(sizeof(FormulaLinks) <= 64, "a formula's links fit a cache line");

struct DefinedName
{
    QString name;
    std::shared_ptr<const Formula> definition;   // nullptr: used in a formula but not defined
    std::unordered_set<int> users;               // formula cells that use the name
};

// Thrown when evaluation reaches the depth limit: the driver computes the
// deferred precedent first, from its own explicit stack, and starts again.
struct DeferredEvaluation
{
};

class FormatChanges;

struct Workbook::Impl final : FormulaNames, EvaluationHost
{
    Impl();
    ~Impl();
    static Impl *bySerial(quint64 serial);   // a live workbook, nullptr when gone

    const quint64 serial;                // tells workbooks apart, even at a reused address
    QString name;
    std::vector<std::unique_ptr<SheetData>> sheets;
    std::vector<int> sheetIndexById;     // 0-based index, -1 for a deleted sheet
    int currentSheet = 1;

    std::vector<FormulaCell> formulas;
    std::vector<FormulaLinks> formulaLinks;    // parallel to formulas
    std::vector<int> freeFormulas;
    std::unordered_multimap<std::size_t, std::shared_ptr<const Formula>> formulaPool;
    std::size_t poolPruneSize = 1024;
    // The formulas last compiled, by the shape of their text (formula.h) and
    // the row offsets they were compiled with: a column of formulas written
    // one cell at a time is parsed once, and so is a column of references to
    // rows of another sheet that advance at another pace. Forgotten whenever
    // a sheet or a defined name is added, renamed or removed, since what a
    // text means then changes.
    struct ParsedFormula
    {
        std::vector<int> offsets;
        std::shared_ptr<const Formula> formula;
    };
    QHash<QString, ParsedFormula> lastParsed;
    // The formulas shifted lately (shifted()), by the formula shifted, the
    // rows and the count of relative rows: a build writes a column of
    // references to another sheet's rows at every row, and the next build
    // the same ones again. Held weakly, so that what the cells hold decides
    // what lives; an entry is good while the formula it was made from is the
    // very one asked about.
    struct ShiftKey
    {
        const Formula *from;
        int rows;
        std::size_t relativeRows;
        bool operator==(const ShiftKey &) const = default;
    };
    struct ShiftKeyHash
    {
        std::size_t operator()(const ShiftKey &k) const
        {
            return std::hash<const void *>()(k.from) ^ (std::size_t(quint32(k.rows)) * 0x9E3779B97F4A7C15ull)
                ^ (k.relativeRows << 48);
        }
    };
    struct ShiftedFormula
    {
        std::weak_ptr<const Formula> from, to;
    };
    std::unordered_map<ShiftKey, ShiftedFormula, ShiftKeyHash> shiftedFormulas;
    std::size_t shiftedPruneSize = 4096;
    // Counts the entries made in shiftedFormulas: a row edit that rewrites
    // a form where it is first asks whether an entry names it as the form
    // it was made from (structural_edit.cpp), from a list of those forms it
    // makes again only when this count changed since.
    quint64 shiftedEntriesMade = 0;
    std::unordered_set<const Formula *> shiftedFromForms;
    quint64 shiftedFromFormsListedAt = ~quint64(0);
    // shiftedFormula(*from, rows, relativeRows) interned; nullptr where it gives nothing.
    std::shared_ptr<const Formula> shifted(const std::shared_ptr<const Formula> &from, int rows,
                                           std::size_t relativeRows);
    static constexpr std::size_t kParsedShapes = 4096;
    // Changes with every forgetting: a RowFormula read under another one reads its text again.
    quint64 shapesGeneration = nextSheetVersion();
    void forgetParsedFormulas()
    {
        lastParsed.clear();
        shapesGeneration = nextSheetVersion();
    }
    DependencyGraph graph;
    // Whole rows moved while the graph followed them (structural_edit.cpp):
    // the cells each formula listens to (formulaLinks) follow those rows
    // only when they are next read (bringLinksAlong), instead
    // of at the edit itself, where on a long sheet the links of every
    // formula below the edit would be rewritten; only unregisterFormula
    // reads them. An edit's moves come together, one a sheet.
    struct RowMove
    {
        quint32 edit = 0;        // the edit's number among those logged
        int sheetId = 0;
        int first = 0, last = 0; // the rows that may move
        int at = 0, count = 0;   // rows inserted (count > 0) or deleted at `at`
        bool move = false;       // or rows `from` to from + count - 1 moved before `at`
        int from = 0;
    };
    std::vector<RowMove> rowMoves;
    quint32 rowEditsLogged = 0;
    // By formula, while edits are logged: the edits logged before this one
    // its links follow already (empty while none is: a workbook whose rows
    // never move, as one read for a calculation, keeps no list).
    std::vector<quint32> linksFollowed;
    // Formulas listening to a cell outside the sheet, which the graph does
    // not hold, so that the graph's listeners do not tell whether they
    // listen to a moved row: their links follow each edit at once, as the
    // graph marks them.
    std::unordered_set<int> linksFollowingAtOnce;
    // The links of formula `f` follow every edit logged since they last did.
    void bringLinksAlong(int f);
    // Every formula's do, and the log starts again.
    void bringAllLinksAlong();
    std::vector<int> dirty;
    std::unordered_set<int> volatileFormulas;
    std::unordered_set<int> subtotalFormulas;  // computed again when rows are hidden or shown
    bool autoRecalc = true;
    // What is pending waits for the owner's later recalc(): reads compute
    // as with automatic recalculation (leaveRecalcForLater).
    bool recalcLater = false;
    bool computesOnRead() const { return autoRecalc || recalcLater; }
    bool iteration = false;
    int maxIterations = 100;
    double maxChange = 0.001;
    // Sets the iteration limits within what a user can set: 1 to
    // kMostIterations iterations, a maximum change no smaller than
    // kLeastMaxChange (a smaller one, or NaN, would only make every
    // recalculation run all its iterations), whether setIteration or a
    // file gives them.
    static constexpr int kMostIterations = 32767;
    static constexpr double kLeastMaxChange = 1e-12;
    void setIterationLimits(qint64 iterations, double change)
    {
        maxIterations = int(std::clamp<qint64>(iterations, 1, kMostIterations));
        maxChange = std::max(kLeastMaxChange, change);
    }

    std::vector<DefinedName> names;
    QHash<QString, int> nameIds;                 // by upper-case name
    // The defined names as the workbook lists them (case-blind order), kept
    // until a name is defined, deleted or renamed.
    mutable std::vector<int> listedNames;
    mutable bool listedNamesValid = false;

    std::vector<CellFormat> formatRecords;
    // Changes whenever the records are emptied or replaced: a FormatChange
    // made under another one works its formats out again.
    quint64 formatsGeneration = nextSheetVersion();
    std::unordered_multimap<std::size_t, quint32> formatIndex;
    std::array<quint32, 64> recentFormats{}; // formats interned lately, by a quick key (internFormat)
    mutable std::vector<std::unique_ptr<NumberFormat>> compiledFormats;
    std::array<QRgb, 57> palette{};
    FontSpec defaultFont;
    NumberSeparators separators;

    // Evaluation state.
    struct Frame
    {
        int sheet, row, column, formula;
    };
    std::vector<Frame> frames;
    bool calculating = false;
    bool noRecursion = false;
    // The calculation watch (Workbook::setCalculationWatch): asked every
    // kWatchInterval formulas computed; `watching` while it runs, when reads
    // compute nothing; `interrupted` once it stopped a calculation.
    static constexpr int kWatchInterval = 4096;
    Workbook::CalculationWatch watch;
    int watchCountdown = kWatchInterval;
    bool watchAsked = false;
    bool watching = false;
    bool interrupted = false;
    // Counts `work` formulas computed; true when the watch stopped the calculation.
    bool stopRequested(int work = 1);
    // Tells the watch a calculation that asked it is over.
    void calculationEnded();
    int deferred = -1;
    int nameDepth = 0;
    std::vector<int> cycleCells;
    // The values the cells of a circle held before the computation that
    // closed it: iteration starts again from them.
    std::vector<std::pair<int, Value>> cycleStartValues;
    std::vector<int> scratch;
    std::vector<int> changedCellListeners; // cellChanged's, apart from markDirty's scratch
    std::vector<int> fromStack;            // computeFromStack's, kept between calls
    std::vector<int> work;

    // Sheets (index from 1 as in the interface)
    SheetData *sheetAt(int sheet) const;
    int addSheet(const QString &name);   // the new sheet's id; appends
    QString defaultSheetName() const;
    void reset();
    // Checks the invariants above (debug builds only; a no-op otherwise).
    void checkInvariants() const;
    void recalcEverything();            // marks every formula dirty

    // Cells
    bool validCell(int sheet, int row, int column) const;
    CellSlot *slotAt(int sheet, int row, int column) const;
    // Replaces the cell's content (value or formula), keeping its format.
    void clearContent(SheetData &sheet, int row, int column);
    void setConstant(SheetData &sheet, int row, int column, const Value &value);
    void setCompiledFormula(SheetData &sheet, int row, int column, std::shared_ptr<const Formula> formula);
    SheetError setFormulaText(SheetData &sheet, int row, int column, const QString &text, FormulaSyntax syntax,
                              ParseFailure *failure = nullptr);
    void dropIfEmpty(SheetData &sheet, int row, int column);
    // The format a cell without a record of its own has.
    quint32 inheritedFormat(const SheetData &sheet, int row, int column) const;
    // The format its row or column gives a cell: what a cell outside every run inherits.
    quint32 lineFormat(const SheetData &sheet, int row, int column) const;
    // The cell's record, created with its inherited format when missing.
    CellSlot &obtainSlot(SheetData &sheet, int row, int column);
    quint32 formatAt(const SheetData &sheet, int row, int column) const;
    void clearArea(SheetData &sheet, const Area &area, ClearKind kind);
    // Whether a user's change to `area` is refused by the sheet's protection.
    bool lockedByProtection(const SheetData &sheet, const Area &area) const;
    const Value &slotValue(const CellSlot &slot);
    QString displayText(const CellSlot &slot);
    std::shared_ptr<const Formula> intern(Formula &&formula);

    // Formats
    quint32 internFormat(const CellFormat &format);
    quint32 indexedFormat(const CellFormat &format); // internFormat through the index alone
    // Range formats (format_runs.cpp). The runs rows firstRow to lastRow of
    // `column` would have if each took change(the format it inherits now).
    // `mapped` is cleared first.
    void mappedRuns(const SheetData &sheet, int column, int firstRow, int lastRow, FormatChanges &change,
                    std::vector<FormatRun> &mapped) const;
    // Replaces the runs of rows firstRow to lastRow of `column` by `runs`
    // (sorted, inside those rows, gaps allowed), leaving out the rows where a
    // run would give what the row or column gives anyway.
    void replaceRuns(SheetData &sheet, int column, int firstRow, int lastRow, const std::vector<FormatRun> &runs);
    // Gives row `row` of `column` the format change(the format it inherits)
    // in the runs, as mappedRuns and replaceRuns do for rows `row` to `row`;
    // returns the format it inherited.
    quint32 changeRowRun(SheetData &sheet, int column, int row, FormatChanges &change);
    // Workbook::changeFormat on an area checked.
    void changeFormat(SheetData &sheet, const Area &area, FormatChanges &change);
    // Tests only: a change of one row goes the way of a range of rows, to
    // compare the two.
    static inline bool rowByRowAsRanges = false;
    // The runs replaceRuns puts together, kept between calls: a build styles
    // cells one at a time, some half a million of them.
    std::vector<FormatRun> replacingRuns;
    std::vector<FormatRun> mappingRuns; // the same for the runs changeFormat works out
    // Runs of `column` clipped to rows firstRow to lastRow.
    std::vector<FormatRun> runsWithin(const SheetData &sheet, int column, int firstRow, int lastRow) const;
    const NumberFormat &numberFormat(quint32 format) const;

    // Recalculation
    // A new formula cell, dirty.
    int allocateFormula(int sheetId, int row, int column, std::shared_ptr<const Formula> formula);
    // A formula cell read from a file with its value: clean.
    int allocateReadFormula(int sheetId, int row, int column, std::shared_ptr<const Formula> formula, Value value);
    int placeFormula(int sheetId, int row, int column, std::shared_ptr<const Formula> formula, Value value,
                     FormulaState state);
    void releaseFormula(int formula);
    void registerFormula(int formula);
    void unregisterFormula(int formula);
    void registerTokens(int formula, const Formula &tokens, int sheetId, int row, int column, int depth);
    void rebuildGraph();
    void markDirty(int formula);
    void cellChanged(int sheetId, int row, int column);
    void valuesChanged(int sheetId);    // gives the sheet a new version
    void rowVisibilityChanged();        // SUBTOTAL 101 to 111 leave out hidden rows
    // Automatic recalculation of everything pending, unless the watch
    // stopped the last calculation.
    void settle();
    // Before a file is written: everything pending, a stop of an earlier
    // calculation notwithstanding; the watch may stop this one too.
    void settleForWriting();
    void bringUpToDate(const CellSlot &slot);   // automatic recalculation of one cell read
    void computeDirty();
    void computeFromStack(int formula);
    void computeFormula(int formula);
    void iterateCycles();
    // Formula `f`, being computed or waiting, was read by the formula being
    // computed: the cells of the circle join cycleCells.
    void markCircle(int f);
    const Value &formulaValue(int formula);

    // Names
    int findName(const QString &name) const;   // -1 when unknown
    void nameChanged(int nameId);

    // FormulaNames
    int sheetIdByName(const QString &name) const override;
    QString sheetNameById(int id) const override;
    int nameId(const QString &name) override;
    QString nameText(int id) const override;

    // EvaluationHost
    int sheetIndexOfId(int sheetId) const override;
    Argument nameResult(int nameId) override;
    Value cellValue(int sheet, int row, int column) const override;
    // The cell that a formula made of one reference names, from the owning
    // cell's sheet index and place: its sheet index, row and column, the
    // sheet -1 where the reference leads nowhere (#REF!); nothing for
    // another formula.
    struct ReferencedCell
    {
        int sheet = -1, row = 0, column = 0;
    };
    std::optional<ReferencedCell> singleReferenceCell(const Formula &formula, int sheet, int row, int column) const;
    // The value of a formula that is one reference to one cell; nothing for another formula.
    std::optional<Value> singleReferenceValue(const Formula &formula, int sheet, int row, int column) const;
    void forEachCell(const RangeRef &range,
                     const std::function<void(int row, int column, const Value &)> &visit) const override;
    int callerSheet() const override;
    int callerRow() const override;
    int callerColumn() const override;
    Value scalar(const Argument &argument) const override;
    bool holdsSubtotal(int sheet, int row, int column) const override;
    bool isRowHidden(int sheet, int row) const override;
    quint64 sheetVersion(int sheet) const override;
    std::optional<RangeRef> referenceFromText(const QString &text, bool a1) const override;

    Impl *self() const { return const_cast<Impl *>(this); }
};

// What one change of formats (Workbook::changeFormat) makes of each format it
// meets: old record -> new record, each worked out and interned once. An area
// holds a few formats, seldom more. Called for every run and cell the change
// meets, half a million times a build: the records met are looked up in place.
class FormatChanges
{
public:
    FormatChanges(Workbook::Impl &d, const std::function<void(CellFormat &)> &change) : m_d(d), m_change(change) {}
    // Kept in `kept` for its next areas as well.
    FormatChanges(Workbook::Impl &d, FormatChange &kept);
    quint32 operator()(quint32 old)
    {
        for (std::size_t k = 0; k < m_firstCount; ++k)
            if (m_first[k].first == old)
                return m_first[k].second;
        return changed(old);
    }

private:
    quint32 changed(quint32 old);   // the records not met yet, and those past the first few

    Workbook::Impl &m_d;
    const std::function<void(CellFormat &)> &m_change;
    FormatChange *m_kept = nullptr;
    std::array<std::pair<quint32, quint32>, 8> m_first{};
    std::size_t m_firstCount = 0;
    std::unordered_map<quint32, quint32> m_more;
};

// Inline: every cell written or read goes through them, a million times a build.
inline CellSlot *Column::find(int row)
{
    const std::size_t i = lowerBound(row);
    return i < cells.size() && cells[i].row == row ? &cells[i] : nullptr;
}

inline const CellSlot *Column::find(int row) const
{
    return const_cast<Column *>(this)->find(row);
}

inline SheetData *Workbook::Impl::sheetAt(int sheet) const
{
    return sheet >= 1 && sheet <= int(sheets.size()) ? sheets[std::size_t(sheet - 1)].get() : nullptr;
}

inline bool Workbook::Impl::validCell(int sheet, int row, int column) const
{
    return sheetAt(sheet) && row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns;
}

inline CellSlot *Workbook::Impl::slotAt(int sheet, int row, int column) const
{
    if (!validCell(sheet, row, column))
        return nullptr;
    return sheetAt(sheet)->columns[std::size_t(column)].find(row);
}

std::size_t hashFormula(const Formula &formula);
std::size_t hashFormat(const CellFormat &format);

// Sorts the keys of the dirty list (sheet id, column, row) and their formulas
// into std::sort's order, cheaply when they come column after column in order
// of rows (recalculation.cpp).
void sortDirtyList(std::vector<std::pair<quint64, int>> &list);

} // namespace kz::sheet
