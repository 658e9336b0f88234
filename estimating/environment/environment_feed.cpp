#include "environment_feed.h"

#include "environment_display_modes.h"
#include "environment_layout.h"
#include "environment_list_sheets.h"
#include "environment_rate_sheets.h"
#include "environment_sheet_formats.h"
#include "environment_variables.h"
#include "refresh_env_panel.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/quotation/coefficient_chain.h"
#include "estimating/quotation/rollup_memory.h"
#include "estimating/quotation/task_prices_table.h"
#include "estimating/quotation/tree_cell_commit.h"
#include "estimating/recalc/column_formulas_run.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/recalc_state.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/text/collation.h"
#include "platform/tree/tree_model.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>
#include <cmath>

namespace kz {

namespace {

using sheet::Area;

constexpr int kEnvironmentWorkbook = 1;
constexpr int kTotalsSheet = 2, kHoursSheet = 3, kSupplySheet = 4, kCurrencySheet = 8, kUserColumnsSheet = 9;
// The user numeric columns of the minute (ordinals 36 to 95) and the value a
// column formula leaves in a line when it fails.
constexpr int kFirstUserColumn = 36, kUserColumns = 60;
constexpr double kFormulaErrorMark = -0.000123456789;
constexpr int kFirstKindRow = 4; // kind or currency 0
constexpr int kKindCount = 100;
constexpr double kNoGapRollUpTotal = 100000; // the gap reported when the roll-up's total is 0

// The cells of the totals sheet the feed and the check read or write.
// (the totals sheet's selling and cost totals: environment_layout.h)
constexpr int kModeRow = 9, kModeNumberColumn = 7, kModeTextColumn = 8;
constexpr int kCurrencyNoteRow = 8, kCurrencyNoteColumn = 3;
// Above the environment's totals, the quotation's selling total and what
// parts it from the environment's (label in A, amount in C): the rounding of
// the unit selling prices, and the forced prices.
constexpr int kQuotationTotalRow = 3, kRoundingRow = 4, kForcedPricesRow = 5;
constexpr int kLabelColumn = 1, kAmountColumn = 3;
constexpr int kMsgQuotationTotal = 9982, kMsgRounding = 9983, kMsgForcedPrices = 9984,
              kMsgRoundingAndCompensation = 9975;
// The words of the modes in H9, by mode.
constexpr int kModeMessages[] = {2433, 2430, 1613};
// The names the environment reads of the quotation's total line (tree sheet
// row 3): the message that names each and its column.
struct BordereauName
{
    int message, column;
};
constexpr BordereauName kBordereauNames[] = {
    {1273, TreeColumn::TotalSelling}, {1272, TreeColumn::TotalPrice}, {1693, TreeColumn::ChildSum}};

// One line's amounts (the task's internal quantity not yet applied).
struct LineAmounts
{
    double cost = 0;              // S: TotalSupply
    double beforeCoefficient = 0; // B
    double listPrice = 0;         // G
    double hours = 0;             // H
    double labour = 0;            // L: TotalAmountForTime
};


double roundTo2(double value) { return std::round(value * 100 + (value < 0 ? -1e-6 : 1e-6)) / 100; }

double numberOf(const db::Value &value) { return value.isNull() ? 0 : value.toDouble(); }

// The fields of a line the walk reads, in the order of kLineQuery; the
// fields of the list sheets and user columns follow.
enum LineField {
    LineNumber, Quantity, PricePerUnit, LocalDouble, SupplyKind, PriceOff, CoeffOnPrice, TotalSupply, TimePerUnit,
    TimeKind, CoeffOnTime, TotalTime, TotalAmountForTime, Supplier, Familly, UserDefinedField, RowKey, FirstAddedField
};
const QString kLineQuery = QStringLiteral(
    "SELECT LineNumber, Quantity, PricePerUnit, LocalDouble, SupplyKind, PriceOff, CoeffOnPrice, TotalSupply, "
    "TimePerUnit, TimeKind, CoeffOnTime, TotalTime, TotalAmountForTime, Supplier, Familly, UserDefinedField, rowid "
    "FROM Minute WHERE TaskIndex = ? AND LineNumber >= 1 AND LineNumber <= 9999 ORDER BY LineNumber"); // the ordinary lines
constexpr int kFirstLine = 1, kLastLine = 9999;

// A plain FNV-1a over the few bytes of a name: the walk looks one up per
// line and table, and the seeded hash of QHash costs more than the rest of
// the line's sums.
struct BytesHash
{
    size_t operator()(const QByteArray &bytes) const noexcept
    {
        quint64 hash = 14695981039346656037ULL;
        for (const char c : bytes)
            hash = (hash ^ quint8(c)) * 1099511628211ULL;
        return size_t(hash);
    }
};

// One row of a table by supplier, family or user field: its sums.
struct TableRow
{
    QString key;
    double list = 0, before = 0, cost = 0, labour = 0;
    std::array<double, kKindCount> hours{};
    // The same sums over the option tasks, times their option quantity.
    double optionList = 0, optionBefore = 0, optionCost = 0, optionLabour = 0;
    // The selling-price pass's sums: supplies and labour at their kind's
    // coefficient.
    double sellingSupply = 0, sellingLabour = 0, optionSellingSupply = 0, optionSellingLabour = 0;
};

// A table: 250 rows in the order their values are first met, and the row of
// the lines without a value (which also takes the lines of values met once
// the table is full).
struct FeedTable
{
    static constexpr int kRows = 250;
    std::vector<TableRow> rows;
    TableRow empty;
    QHash<QString, int> index;
    bool full = false;
    // The hour kinds of which a line of the table brought hours (family and
    // user-field tables).
    std::array<bool, kKindCount> kindsInUse{};

    // The row of each text of the line memory (by its number), decoded,
    // trimmed (and put in capitals with `upper`) once: -2 not met yet, -1
    // the row of the lines without a value.
    std::vector<int> rowOfText;
    TableRow &rowOfKept(int text, const QByteArray &bytes, bool upper)
    {
        if (size_t(text) >= rowOfText.size())
            rowOfText.resize(size_t(text) + 1, -2);
        if (const int known = rowOfText[size_t(text)]; known != -2)
            return known < 0 ? empty : rows[size_t(known)];
        const QString decoded = QString::fromUtf8(bytes);
        const QString key = upper ? decoded.trimmed().toUpper() : decoded.trimmed();
        TableRow &row = rowOf(key);
        // Once full, a new value is not remembered: it goes on to the lines without one.
        if (&row != &empty || key.isEmpty())
            rowOfText[size_t(text)] = &row == &empty ? -1 : int(&row - rows.data());
        return row;
    }

    TableRow &rowOf(const QString &key)
    {
        if (key.isEmpty())
            return empty;
        const auto found = index.constFind(key);
        if (found != index.constEnd())
            return rows[size_t(*found)];
        if (int(rows.size()) >= kRows) {
            full = true;
            return empty;
        }
        index.insert(key, int(rows.size()));
        rows.push_back(TableRow{key});
        return rows.back();
    }
};

// The totals of one run.
struct FeedTotals
{
    std::array<double, kKindCount> supplyCost{}, supplyBefore{}, supplyList{};
    std::array<double, kKindCount> hours{}, labour{};
    std::array<double, kKindCount> currency{};
    // Option totals (ThirdEnvirWord 0x800 without the bill's coefficients):
    // the option tasks' amounts again, times their option quantity.
    bool options = false;
    int tables = 0; // EnvirWord's bits of the tables written: 0x1 suppliers, 0x2 families, 0x4 user fields
    std::array<double, kKindCount> optionSupplyCost{}, optionSupplyBefore{};
    std::array<double, kKindCount> optionHours{}, optionLabour{}, optionCurrency{};
    std::array<double, kUserColumns> optionUserColumns{};
    FeedTable suppliers, families, userFields;
    int linesWithFullDiscount = 0; // lines of a 100 % discount: counted, but for their list price
    bool userColumnsCounted = false; // the minute has user numeric columns
    std::array<double, kUserColumns> userColumns{};
    std::array<bool, kUserColumns> userColumnFailed{};
};

// The fixed numbers of a line, each read once from the row (a missing value
// reads 0).
struct LineFields
{
    double quantity = 0, pricePerUnit = 0, currency = 0, supplyKind = 0, priceOff = 0,
           coeffOnPrice = 0, totalSupply = 0, timePerUnit = 0, timeKind = 0, coeffOnTime = 0, totalTime = 0,
           totalAmountForTime = 0;
};

// `quantity`: the line's Quantity, read already.
void readNumbers(const db::RowValues &line, double quantity, LineFields &fields)
{
    fields.quantity = quantity;
    fields.pricePerUnit = line.number(PricePerUnit);
    fields.currency = line.number(LocalDouble);
    fields.supplyKind = line.number(SupplyKind);
    fields.priceOff = line.number(PriceOff);
    fields.coeffOnPrice = line.number(CoeffOnPrice);
    fields.totalSupply = line.number(TotalSupply);
    fields.timePerUnit = line.number(TimePerUnit);
    fields.timeKind = line.number(TimeKind);
    fields.coeffOnTime = line.number(CoeffOnTime);
    fields.totalTime = line.number(TotalTime);
    fields.totalAmountForTime = line.number(TotalAmountForTime);
}

// A line of a quantity as the feed keeps it: its numbers, its supplier,
// family and user field as numbers of the memory's texts.
struct KeptLine
{
    LineFields fields;
    int supplier = 0, family = 0, userField = 0;
    qint64 row = 0;
};

// The number of `fields` that column `column` of the line query fills, or nullptr.
double *numberOfColumn(LineFields &fields, int column)
{
    switch (column) {
    case Quantity: return &fields.quantity;
    case PricePerUnit: return &fields.pricePerUnit;
    case LocalDouble: return &fields.currency;
    case SupplyKind: return &fields.supplyKind;
    case PriceOff: return &fields.priceOff;
    case CoeffOnPrice: return &fields.coeffOnPrice;
    case TotalSupply: return &fields.totalSupply;
    case TimePerUnit: return &fields.timePerUnit;
    case TimeKind: return &fields.timeKind;
    case CoeffOnTime: return &fields.coeffOnTime;
    case TotalTime: return &fields.totalTime;
    case TotalAmountForTime: return &fields.totalAmountForTime;
    default: return nullptr;
    }
}

// A minute as the feed read it last. A minute whose first line is not line
// 1 counts nothing; of the others only the lines of a quantity are kept,
// with the values of the added fields (a missing one as NaN): `lineCount`
// lines from `firstLine` on in the memory's lines (FeedLineMemory::linesOf).
struct KeptMinute
{
    QString code;
    bool read = false; // false: read it again at its next use
    bool counted = true;
    size_t firstLine = 0, lineCount = 0;
};

// A row of the line table as it reads once the line writes a calculation
// holds are made (held_line_writes.h): the held fields of its line, the
// file's values of the others.
class RowPastHeldLines final : public db::RowValues
{
public:
    RowPastHeldLines(const db::RowValues &row, const HeldLineWrites::Line *line, const std::vector<int> &fieldOfColumn)
        : m_row(row), m_line(line), m_fieldOfColumn(fieldOfColumn)
    {
    }
    int count() const override { return m_row.count(); }
    db::Value value(int column) const override
    {
        const int field = heldField(column);
        return field < 0 ? m_row.value(column) : m_line->values[size_t(field)];
    }
    QByteArray utf8(int column) const override
    {
        const int field = heldField(column);
        return field < 0 ? m_row.utf8(column) : m_line->values[size_t(field)].toString().toUtf8();
    }
    double number(int column) const override
    {
        const int field = heldField(column);
        if (field < 0)
            return m_row.number(column);
        const db::Value &held = m_line->values[size_t(field)];
        return held.isNull() ? 0 : held.toDouble();
    }

private:
    int heldField(int column) const
    {
        if (!m_line || column < 0 || size_t(column) >= m_fieldOfColumn.size())
            return -1;
        const int field = m_fieldOfColumn[size_t(column)];
        return field >= 0 && m_line->holds(field) ? field : -1;
    }
    const db::RowValues &m_row;
    const HeldLineWrites::Line *m_line;
    const std::vector<int> &m_fieldOfColumn;
};

// The minute each row of the line table was read with: the pairs in the
// order they are read, sorted by row at the first look-up after a read. Of
// a row read more than once, the last read tells.
class MinuteOfRow
{
public:
    void reserve(size_t rows) { m_pairs.reserve(rows); }
    void add(qint64 row, int minute) { m_pairs.push_back({row, minute}); }
    void clear()
    {
        m_pairs.clear();
        m_sorted = 0;
    }
    // The minute `row` was last read with, -1 for a row not read.
    int find(qint64 row)
    {
        settle();
        const auto at = std::lower_bound(m_pairs.begin(), m_pairs.end(), row,
                                         [](const Pair &pair, qint64 wanted) { return pair.row < wanted; });
        return at != m_pairs.end() && at->row == row ? at->minute : -1;
    }

private:
    struct Pair
    {
        qint64 row;
        int minute;
    };
    void settle()
    {
        if (m_sorted == m_pairs.size())
            return;
        const auto byRow = [](const Pair &a, const Pair &b) { return a.row < b.row; };
        const auto added = m_pairs.begin() + std::ptrdiff_t(m_sorted);
        // Both stable: the pairs of a row stay in the order they were read.
        std::stable_sort(added, m_pairs.end(), byRow);
        std::inplace_merge(m_pairs.begin(), added, m_pairs.end(), byRow);
        auto kept = m_pairs.begin();
        for (auto pair = m_pairs.begin(); pair != m_pairs.end(); ++pair)
            if (pair + 1 == m_pairs.end() || (pair + 1)->row != pair->row)
                *kept++ = *pair;
        m_pairs.erase(kept, m_pairs.end());
        m_sorted = m_pairs.size();
    }
    std::vector<Pair> m_pairs;
    size_t m_sorted = 0; // the pairs sorted by row, one a row, before those read since
};

// The minutes' lines the feed read, kept between two feeds of the estimate:
// a feed reads again only the minutes whose lines were written since, which
// the database layer lists (a global calculation over an estimate whose
// lines have not changed then reads none). Lines added or removed, a
// rollback, another set of fields read or too many rows written: everything
// is read again. The rows written are taken as the feed's (the minute grid
// follows them too).
class FeedLineMemory
{
public:
    // A feed starts: what changed since the last one (`changes`) is dropped.
    // The lines that `held` keeps to write later are read as they will be
    // written.
    void follow(db::Database &database, const db::RowChanges &changes, const QString &query, int addedCount,
                HeldLineWrites *held)
    {
        m_held = held && !held->empty() ? held : nullptr;
        if (changes.unknown || query != m_query || addedCount != m_addedCount) {
            clear();
            m_query = query;
            m_addedCount = addedCount;
            m_fieldOfColumn = heldFieldsOf(query);
            return;
        }
        // The minutes of the lines written since, but not yet in the file.
        if (m_held) {
            if (m_held->size() > kMostRowsLookedAt) {
                clear();
                return;
            }
            for (const auto &line : m_held->lines())
                if (const int known = m_minuteOfRow.find(line.first); known >= 0)
                    forget(known);
        }
        std::vector<qint64> rows = changes.updatedRows;
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        // Past a few thousand rows, one read of every line is quicker than one look at each row.
        if (rows.size() > kMostRowsLookedAt) {
            clear();
            return;
        }
        for (const qint64 row : rows) {
            // The minute the line was read with, and the one that holds it now.
            if (const int known = m_minuteOfRow.find(row); known >= 0)
                forget(known);
            database.readRows(QStringLiteral("SELECT TaskIndex, LineNumber FROM Minute WHERE rowid = ?"), {row},
                              [this](const db::RowValues &line) {
                                  const double number = line.number(1);
                                  if (number < kFirstLine || number > kLastLine)
                                      return;
                                  const auto minute = m_minuteIndex.constFind(line.value(0).toString());
                                  if (minute != m_minuteIndex.constEnd())
                                      forget(*minute);
                              });
        }
        packLines();
    }

    // The minute of `code`, read when the memory does not hold it.
    const KeptMinute &minute(db::Database &database, const QString &code) { return minuteAt(database, indexOf(code)); }

    // The number under which the memory keeps the minute of `code`; the
    // one under `guess` is looked at first (a walk of the tasks in the order
    // the minutes were read finds each next to the one before).
    int indexOf(const QString &code, int guess)
    {
        if (guess >= 0 && size_t(guess) < m_minutes.size() && m_minutes[size_t(guess)].code == code)
            return guess;
        return indexOf(code);
    }
    int indexOf(const QString &code)
    {
        auto found = m_minuteIndex.constFind(code);
        if (found == m_minuteIndex.constEnd()) {
            found = m_minuteIndex.insert(code, int(m_minutes.size()));
            m_minutes.emplace_back().code = code;
        }
        return *found;
    }

    // The minute kept under `index`, read again when written since.
    const KeptMinute &minuteAt(db::Database &database, int index)
    {
        KeptMinute &minute = m_minutes[size_t(index)];
        const QString &code = minute.code;
        if (minute.read)
            return minute;
        bool first = true;
        try {
            readPastHeld(database, m_query, {code}, [&](const db::RowValues &line) { takeLine(index, line, first); });
        } catch (...) {
            // Half a minute is not kept.
            clear();
            throw;
        }
        minute.read = true;
        return minute;
    }

    bool isRead(int index) const { return m_minutes[size_t(index)].read; }

    // The kept lines of `minute`, and the values of their added fields
    // (`addedCount` a line).
    std::span<const KeptLine> linesOf(const KeptMinute &minute) const
    {
        return {m_lines.data() + minute.firstLine, minute.lineCount};
    }
    const double *addedOf(const KeptMinute &minute) const
    {
        return m_added.data() + minute.firstLine * size_t(m_addedCount);
    }

    // Every minute's lines in one query rather than one query a minute (a
    // feed that finds many minutes to read: the first of an estimate, or one
    // after lines were added or removed). The lines of codes the collation
    // takes for the same come together, each group in the order the query
    // of one minute gives; a group is kept under the code of its first line.
    // A minute read already keeps what it holds, and one whose task spells
    // its code otherwise than its lines stays to be read by itself.
    void readEveryMinute(db::Database &database)
    {
        QString query = m_query;
        const QString oneMinute = QStringLiteral(" FROM Minute WHERE TaskIndex = ? AND ");
        const QString byLine = QStringLiteral(" ORDER BY LineNumber");
        if (query.count(oneMinute) != 1 || !query.endsWith(byLine))
            return;
        query.replace(oneMinute, QStringLiteral(", TaskIndex FROM Minute WHERE "));
        query.chop(byLine.size());
        query += QStringLiteral(" ORDER BY TaskIndex, LineNumber");
        EveryMinuteRead read;
        try {
            readPastHeld(database, query, {}, [&](const db::RowValues &line) { takeLineOfEvery(read, line); });
        } catch (...) {
            clear();
            throw;
        }
        for (const int filled : read.filled)
            m_minutes[size_t(filled)].read = true;
    }

    // The columns of the read of every minute: those of the query of one,
    // and the task's code.
    QStringList columnsOfEveryMinute() const
    {
        QStringList columns = selectedColumns(m_query);
        if (!columns.isEmpty())
            columns << QStringLiteral("TaskIndex");
        return columns;
    }

    // The memory made afresh of the rows of every minute that another
    // reader reads (in the columns columnsOfEveryMinute gives, in its
    // order), as the file holds them, without the line writes held: first
    // start(), then each row, then finish(). `tasks`: about how many tasks
    // the estimate has, for the room kept.
    void startAlong(const QString &query, int addedCount, size_t tasks = 0)
    {
        clear();
        m_query = query;
        m_addedCount = addedCount;
        m_fieldOfColumn = heldFieldsOf(query);
        m_held = nullptr;
        m_along = EveryMinuteRead();
        m_minuteIndex.reserve(qsizetype(tasks));
        m_minutes.reserve(tasks);
        m_lines.reserve(tasks);
        m_added.reserve(tasks * size_t(addedCount));
        m_minuteOfRow.reserve(tasks);
        m_along.filled.reserve(tasks);
    }
    void takeAlong(const db::RowValues &line)
    {
        const double number = line.number(LineNumber);
        if (number >= kFirstLine && number <= kLastLine)
            takeLineOfEvery(m_along, line, number);
    }
    void finishAlong()
    {
        for (const int filled : m_along.filled)
            m_minutes[size_t(filled)].read = true;
        m_along = EveryMinuteRead();
    }
    const QString &query() const { return m_query; }
    int addedCount() const { return m_addedCount; }

    // Takes the memory `along` made (startAlong) instead of its own, the
    // lines `held` keeps to write laid over its lines.
    void adopt(FeedLineMemory &&along, HeldLineWrites *held)
    {
        *this = std::move(along);
        m_held = held && !held->empty() ? held : nullptr;
        if (!m_held)
            return;
        for (const KeptMinute &minute : m_minutes) {
            for (size_t k = minute.firstLine; k < minute.firstLine + minute.lineCount; ++k) {
                KeptLine &kept = m_lines[k];
                const HeldLineWrites::Line *line = m_held->line(kept.row);
                if (!line)
                    continue;
                for (size_t column = 0; column < m_fieldOfColumn.size(); ++column) {
                    const int field = m_fieldOfColumn[column];
                    if (field < 0 || !line->holds(field))
                        continue;
                    const db::Value &value = line->values[size_t(field)];
                    if (double *number = numberOfColumn(kept.fields, int(column)))
                        *number = value.isNull() ? 0 : value.toDouble();
                    else if (const int added = int(column) - FirstAddedField; added >= 0 && added < m_addedCount)
                        m_added[k * size_t(m_addedCount) + size_t(added)] =
                            value.isNull() ? std::numeric_limits<double>::quiet_NaN() : value.toDouble();
                }
            }
        }
    }

    const QByteArray &text(int number) const { return m_texts[size_t(number)]; }

    // The tasks the last main pass counted, with their quantities and the
    // number of the minute each reads, and the global calculation it ran in
    // (0: none). Within one calculation the tasks and their quantities do not
    // change: the selling-price pass that ends it counts the same tasks
    // without reading them again.
    struct CountedTask
    {
        double quantity, optionQuantity;
        int minute;
    };
    std::vector<CountedTask> countedTasks;
    quint64 countedInCalculation = 0;

    void clear()
    {
        countedTasks.clear();
        countedInCalculation = 0;
        m_minuteIndex.clear();
        m_minutes.clear();
        m_lines.clear();
        m_added.clear();
        m_linesLeft = 0;
        m_minuteOfRow.clear();
        m_texts.clear();
        m_textNumbers.clear();
    }

private:
    static constexpr size_t kMostRowsLookedAt = 4000;

    // A read of every minute under way: the group of lines of the codes the
    // collation takes for the same, the minute it fills (-1: none yet),
    // whether it takes them, and the minutes filled.
    struct EveryMinuteRead
    {
        std::vector<int> filled;
        QByteArray groupCode;
        int index = -1;
        bool take = false, first = true;
    };
    // A row of the read of every minute (`lineNumber`: its LineNumber when
    // read already).
    void takeLineOfEvery(EveryMinuteRead &read, const db::RowValues &line,
                         std::optional<double> lineNumber = std::nullopt)
    {
        const QByteArray code = line.utf8(FirstAddedField + m_addedCount);
        if (read.index < 0
            || text::compareUtf8Text(code.constData(), int(code.size()), read.groupCode.constData(),
                                     int(read.groupCode.size())) != 0) {
            // The engine's bytes last until the next row: copied into the group's own.
            read.groupCode.resize(code.size());
            std::copy_n(code.constData(), code.size(), read.groupCode.data());
            read.index = indexOf(QString::fromUtf8(read.groupCode));
            read.take = !m_minutes[size_t(read.index)].read;
            if (read.take)
                read.filled.push_back(read.index);
            read.first = true;
        }
        if (read.take)
            takeLine(read.index, line, read.first, lineNumber);
    }

    // The held field each column of `query` reads, -1 for the others.
    static std::vector<int> heldFieldsOf(const QString &query)
    {
        const qsizetype from = query.indexOf(QLatin1String("SELECT ")) + 7;
        const qsizetype to = query.indexOf(QLatin1String(" FROM Minute"));
        std::vector<int> fields;
        if (from < 7 || to < from)
            return fields;
        for (const QString &column : query.mid(from, to - from).split(QLatin1Char(',')))
            fields.push_back(HeldLineWrites::fieldOf(column.trimmed()));
        return fields;
    }

    // Reads the lines of `sql` as they are once the held line writes are
    // made, without making them first.
    void readPastHeld(db::Database &database, const QString &sql, const db::Params &params,
                      const std::function<void(const db::RowValues &)> &take)
    {
        if (!m_held || m_held->empty())
            return void(database.readRows(sql, params, take));
        m_held->runPastHeld([&] {
            database.readRows(sql, params, [&](const db::RowValues &line) {
                take(RowPastHeldLines(line, m_held->line(qint64(line.number(RowKey))), m_fieldOfColumn));
            });
        });
    }

    // A line of the minute kept under `index`, as its query gives them
    // (`first` until the first is taken; `lineNumber`: its LineNumber when
    // read already).
    void takeLine(int index, const db::RowValues &line, bool &first, std::optional<double> lineNumber = std::nullopt)
    {
        KeptMinute &minute = m_minutes[size_t(index)];
        const qint64 row = qint64(line.number(RowKey));
        m_minuteOfRow.add(row, index);
        if (first) {
            first = false;
            minute.counted = (lineNumber ? *lineNumber : line.number(LineNumber)) == kFirstLine;
        }
        if (!minute.counted)
            return;
        const double quantity = line.number(Quantity);
        if (quantity == 0)
            return;
        KeptLine &kept = newLineOf(minute);
        readNumbers(line, quantity, kept.fields);
        kept.row = row;
        kept.supplier = textNumber(line.utf8(Supplier));
        kept.family = textNumber(line.utf8(Familly));
        kept.userField = textNumber(line.utf8(UserDefinedField));
        for (int k = 0; k < m_addedCount; ++k) {
            const db::Value value = line.value(FirstAddedField + k);
            m_added.push_back(value.isNull() ? std::numeric_limits<double>::quiet_NaN() : value.toDouble());
        }
    }
    // A line added at the end of `minute`'s, its added fields to follow. A
    // minute's lines stay together: those of a minute taken again after
    // another's are moved to the end first.
    KeptLine &newLineOf(KeptMinute &minute)
    {
        if (minute.lineCount == 0) {
            minute.firstLine = m_lines.size();
        } else if (minute.firstLine + minute.lineCount != m_lines.size()) {
            const size_t from = minute.firstLine, added = size_t(m_addedCount);
            minute.firstLine = m_lines.size();
            m_linesLeft += minute.lineCount;
            for (size_t k = from; k < from + minute.lineCount; ++k) {
                m_lines.push_back(m_lines[k]);
                for (size_t a = 0; a < added; ++a)
                    m_added.push_back(m_added[k * added + a]);
            }
        }
        ++minute.lineCount;
        return m_lines.emplace_back();
    }
    void forget(int index)
    {
        KeptMinute &minute = m_minutes[size_t(index)];
        minute.read = false;
        minute.counted = true;
        m_linesLeft += minute.lineCount;
        minute.lineCount = 0;
    }
    // Once the lines no minute holds any more outnumber the others, the
    // kept ones are moved together.
    void packLines()
    {
        if (m_linesLeft < 1024 || m_linesLeft < m_lines.size() / 2)
            return;
        std::vector<KeptLine> lines;
        std::vector<double> added;
        lines.reserve(m_lines.size() - m_linesLeft);
        added.reserve(lines.capacity() * size_t(m_addedCount));
        for (KeptMinute &minute : m_minutes) {
            const size_t from = minute.firstLine;
            minute.firstLine = lines.size();
            lines.insert(lines.end(), m_lines.begin() + std::ptrdiff_t(from),
                         m_lines.begin() + std::ptrdiff_t(from + minute.lineCount));
            added.insert(added.end(), m_added.begin() + std::ptrdiff_t(from * size_t(m_addedCount)),
                         m_added.begin() + std::ptrdiff_t((from + minute.lineCount) * size_t(m_addedCount)));
        }
        m_lines = std::move(lines);
        m_added = std::move(added);
        m_linesLeft = 0;
    }

    int textNumber(const QByteArray &bytes)
    {
        const auto known = m_textNumbers.find(bytes);
        if (known != m_textNumbers.end())
            return known->second;
        const int number = int(m_texts.size());
        m_texts.emplace_back(bytes.constData(), bytes.size());
        m_textNumbers.emplace(m_texts.back(), number);
        return number;
    }

    QString m_query;
    int m_addedCount = 0;
    HeldLineWrites *m_held = nullptr;  // the line writes that wait, during a feed
    std::vector<int> m_fieldOfColumn; // per column of m_query, its held field or -1
    QHash<QString, int> m_minuteIndex;
    std::vector<KeptMinute> m_minutes;
    std::vector<KeptLine> m_lines; // the kept lines of every minute, each minute's together
    std::vector<double> m_added;   // their added fields' values, m_addedCount a line
    size_t m_linesLeft = 0;        // lines of m_lines that no minute holds any more
    MinuteOfRow m_minuteOfRow;
    std::vector<QByteArray> m_texts;
    std::unordered_map<QByteArray, int, BytesHash> m_textNumbers;
    EveryMinuteRead m_along; // the read of another reader under way (startAlong)
};

// The kind or currency number a field holds, -1 outside 0 to 99.
int kindOf(double value)
{
    const int kind = int(value);
    return kind >= 0 && kind < kKindCount ? kind : -1;
}

LineAmounts amountsOf(const LineFields &line)
{
    LineAmounts amounts;
    amounts.cost = line.totalSupply;
    const double coefficient = line.coeffOnPrice;
    amounts.beforeCoefficient = coefficient == 0 ? amounts.cost : roundTo2(amounts.cost / coefficient);
    const double discount = line.priceOff;
    // A discount of 100 % leaves no list price to find back: the line adds none.
    amounts.listPrice = discount == 100 ? 0 : amounts.beforeCoefficient / (1 - discount / 100);
    amounts.hours = line.timeKind == 0 ? line.quantity * line.timePerUnit : line.totalTime;
    amounts.labour = line.totalAmountForTime;
    return amounts;
}

// `optionQuantity` is 0 for a line outside the option tasks.
void addToTable(TableRow &row, const LineAmounts &amounts, double quantity, double optionQuantity, int timeKind)
{
    row.list += quantity * amounts.listPrice;
    row.before += quantity * amounts.beforeCoefficient;
    row.cost += quantity * amounts.cost;
    row.labour += quantity * amounts.labour;
    if (timeKind >= 0)
        row.hours[size_t(timeKind)] += quantity * amounts.hours;
    if (optionQuantity != 0) {
        row.optionList += optionQuantity * amounts.listPrice;
        row.optionBefore += optionQuantity * amounts.beforeCoefficient;
        row.optionCost += optionQuantity * amounts.cost;
        row.optionLabour += optionQuantity * amounts.labour;
    }
}

// The selling-price pass: a line's supplies and labour at the coefficients
// of its kinds, the ones the roll-up sold them at, into the row of each table.
// Every kind counts, 0 included (the roll-up sells a line without a supply
// kind at the coefficient of kind 0; a line without an hour kind has no
// labour), so that the rows of a table add up to the estimate's selling total.
void addSellingLine(const KeptLine &kept, const FeedLineMemory &memory, double quantity, double optionQuantity,
                    const EstimateRates &rates, FeedTotals &totals)
{
    const LineFields &line = kept.fields;
    const int supplyKind = kindOf(line.supplyKind), timeKind = kindOf(line.timeKind);
    const double supply = supplyKind >= 0 ? line.totalSupply * rates.SupplyKindCoeff[size_t(supplyKind)] : 0;
    const double labour = timeKind >= 0 ? line.totalAmountForTime * rates.TimeKindCoeff[size_t(timeKind)] : 0;
    auto add = [&](TableRow &row) {
        row.sellingSupply += quantity * supply;
        row.sellingLabour += quantity * labour;
        row.optionSellingSupply += optionQuantity * supply;
        row.optionSellingLabour += optionQuantity * labour;
    };
    if (totals.tables & 0x1)
        add(totals.suppliers.rowOfKept(kept.supplier, memory.text(kept.supplier), true));
    if (totals.tables & 0x2)
        add(totals.families.rowOfKept(kept.family, memory.text(kept.family), false));
    if (totals.tables & 0x4)
        add(totals.userFields.rowOfKept(kept.userField, memory.text(kept.userField), false));
}

void addLine(const KeptLine &kept, const FeedLineMemory &memory, double quantity, double optionQuantity,
             const EstimateRates &rates, FeedTotals &totals)
{
    const LineFields &line = kept.fields;
    // A line discounted by 100 % has no list price to give; its labour,
    // hours and supplies count like any other line's.
    if (line.priceOff == 100)
        ++totals.linesWithFullDiscount;
    const LineAmounts amounts = amountsOf(line);
    const int supplyKind = kindOf(line.supplyKind), timeKind = kindOf(line.timeKind);
    if (totals.tables & 0x1)
        addToTable(totals.suppliers.rowOfKept(kept.supplier, memory.text(kept.supplier), true), amounts, quantity,
                   optionQuantity, timeKind);
    const std::pair<FeedTable *, int> kindTables[] = {{&totals.families, kept.family},
                                                      {&totals.userFields, kept.userField}};
    for (int k = 0; k < 2; ++k) {
        if (!(totals.tables & (0x2 << k)))
            continue;
        FeedTable &table = *kindTables[k].first;
        addToTable(table.rowOfKept(kindTables[k].second, memory.text(kindTables[k].second), false), amounts, quantity,
                   optionQuantity, timeKind);
        if (timeKind >= 0 && amounts.hours != 0)
            table.kindsInUse[size_t(timeKind)] = true;
    }
    if (supplyKind >= 0) {
        totals.supplyCost[size_t(supplyKind)] += quantity * amounts.cost;
        totals.supplyBefore[size_t(supplyKind)] += quantity * amounts.beforeCoefficient;
        totals.supplyList[size_t(supplyKind)] += quantity * amounts.listPrice;
        totals.optionSupplyCost[size_t(supplyKind)] += optionQuantity * amounts.cost;
        totals.optionSupplyBefore[size_t(supplyKind)] += optionQuantity * amounts.beforeCoefficient;
    }
    const double lineQuantity = line.quantity;
    const double unitPrice = line.pricePerUnit;
    const int currency = kindOf(line.currency);
    if (unitPrice != 0 && currency >= 0) {
        double inCurrency = unitPrice;
        if (const double discount = line.priceOff; discount != 0)
            inCurrency *= 1 - discount / 100;
        if (const double coefficient = line.coeffOnPrice; coefficient != 0)
            inCurrency *= coefficient;
        totals.currency[size_t(currency)] += quantity * inCurrency * lineQuantity;
        totals.optionCurrency[size_t(currency)] += optionQuantity * inCurrency * lineQuantity;
    }
    if (timeKind >= 0) {
        totals.hours[size_t(timeKind)] += quantity * amounts.hours;
        totals.labour[size_t(timeKind)] += quantity * amounts.labour;
        totals.optionHours[size_t(timeKind)] += optionQuantity * amounts.hours;
        totals.optionLabour[size_t(timeKind)] += optionQuantity * amounts.labour;
        const double timePerUnit = line.timePerUnit;
        const int rateCurrency = rates.HoursRateCurrency[size_t(timeKind)];
        if (timePerUnit != 0 && rateCurrency >= 0 && rateCurrency < kKindCount) {
            double inCurrency = rates.HoursRateValue[size_t(timeKind)] * timePerUnit;
            if (const double coefficient = line.coeffOnTime; coefficient != 0)
                inCurrency *= coefficient;
            totals.currency[size_t(rateCurrency)] += quantity * inCurrency * lineQuantity;
            totals.optionCurrency[size_t(rateCurrency)] += optionQuantity * inCurrency * lineQuantity;
        }
    }
}

// The list sheets' sums: the fields of a line each binding reads, after the
// fixed ones of the query.
QString userColumnField(int n)
{
    return QStringLiteral("FreeUSERNumField%1").arg(n, 2, 10, QLatin1Char('0'));
}

struct ListSums
{
    std::vector<ListBinding> bindings;
    std::vector<int> userColumns; // the shown user columns summed into sheet 9 (1 to 60)
    std::vector<int> userColumnFields; // their fields among `fields`
    QStringList fields; // the fields read after the fixed ones
    // A field's place among `fields`, -1 for none.
    int fieldIndex(const QString &field) const { return field.isEmpty() ? -1 : int(fields.indexOf(field)); }
};

// A value of a kept line's added fields (`added`), NaN when missing; none
// for a field index below 0.
double addedValue(const double *added, int index)
{
    return index < 0 ? std::numeric_limits<double>::quiet_NaN() : added[index];
}

double numberOfAdded(double value) { return std::isnan(value) ? 0 : value; }

// The fields the feed reads of the lines besides the fixed ones: those of
// the list sheets' bindings, and with `userColumnsCounted` the fields of the
// shown user columns.
ListSums listSumsOf(EstimateContext &estimate, bool userColumnsCounted)
{
    ListSums sums;
    sums.bindings = listBindings(estimate);
    for (const ListBinding &binding : sums.bindings)
        for (const QString &field : {binding.field, binding.fieldOne, binding.fieldTwo})
            if (!field.isEmpty() && !sums.fields.contains(field))
                sums.fields << field;
    // The selling-price pass reads the same fields, so that it finds the
    // lines the main pass kept.
    if (userColumnsCounted) {
        const MinuteColumnLayout &columns = columnLayouts(estimate).MinuteColumns;
        for (int n = 1; n <= kUserColumns; ++n) {
            const int position = columns[size_t(kFirstUserColumn + n - 1)].PositionOfField;
            if (position < 1 || position > 256)
                continue;
            sums.userColumns.push_back(n);
            const QString field = userColumnField(n);
            if (!sums.fields.contains(field))
                sums.fields << field;
            sums.userColumnFields.push_back(sums.fieldIndex(field));
        }
    }
    return sums;
}

// The query of a minute's lines with the fields of `sums` after the fixed ones.
QString lineQueryOf(const ListSums &sums)
{
    QString query = kLineQuery;
    if (!sums.fields.isEmpty())
        query.replace(QStringLiteral(" FROM Minute"), QStringLiteral(", ") + sums.fields.join(QStringLiteral(", "))
                                                           + QStringLiteral(" FROM Minute"));
    return query;
}

// The rows of every minute that a calculation's run reads before its walk,
// read along with its own (recalc_state.h): made into the feed's line
// memory as the file holds them, and handed to the feed that follows while
// the file's lines are still those (the line table's row write count has not
// moved); the lines the run holds to write are laid over them then.
class FeedLinesAlong final : public LinesReadAlong
{
public:
    explicit FeedLinesAlong(EstimateContext &estimate) : m_estimate(estimate) {}

    QStringList columns() override
    {
        const bool userColumnsCounted = minuteGridState(m_estimate).ThereAreAddedColsInODBC == -1;
        const ListSums sums = listSumsOf(m_estimate, userColumnsCounted);
        m_query = lineQueryOf(sums);
        m_addedCount = int(sums.fields.size());
        FeedLineMemory columnsOf;
        columnsOf.startAlong(m_query, m_addedCount);
        return columnsOf.columnsOfEveryMinute();
    }
    void begin() override
    {
        m_read.reset();
        m_lines = std::make_unique<FeedLineMemory>();
        // Room for about a minute a task.
        m_lines->startAlong(m_query, m_addedCount, size_t(std::max(0, m_estimate.Catalog().count())));
    }
    void row(const db::RowValues &row) override
    {
        if (m_lines)
            m_lines->takeAlong(row);
    }
    void end(quint64 lineRowWrites) override
    {
        if (!m_lines)
            return;
        m_lines->finishAlong();
        m_read = lineRowWrites;
        m_othersVersion = m_estimate.WPRObject().othersWriteVersion();
    }
    bool holds(quint64 lineRowWrites) override
    {
        return m_lines && m_read == lineRowWrites && m_lines->query() == m_query
               && m_lines->addedCount() == m_addedCount;
    }

    // The feed of `query` starts: `memory` takes the lines read along
    // instead of its own when they still hold (nothing written since, here
    // or by another connection). They are handed once.
    void handTo(FeedLineMemory &memory, db::Database &database, const QString &query, int addedCount,
                HeldLineWrites *held)
    {
        std::unique_ptr<FeedLineMemory> lines = std::move(m_lines);
        const std::optional<quint64> read = std::exchange(m_read, std::nullopt);
        if (!lines || !read || lines->query() != query || lines->addedCount() != addedCount
            || database.tableRowWriteCount(QStringLiteral("Minute")) != *read
            || database.othersWriteVersion() != m_othersVersion)
            return;
        memory.adopt(std::move(*lines), held);
    }

private:
    EstimateContext &m_estimate;
    QString m_query;
    int m_addedCount = 0;
    std::unique_ptr<FeedLineMemory> m_lines;
    std::optional<quint64> m_read; // the row write count when the read ended
    quint64 m_othersVersion = 0;   // and what the other connections had written by then
};

struct FeedLinesAlongSlot
{
    std::shared_ptr<FeedLinesAlong> along;
};

FeedLinesAlongSlot &feedLinesAlong(EstimateContext &estimate)
{
    return estimate.subsystemState<FeedLinesAlongSlot>();
}

// Clears the bound list sheets' sums before the walk; the selling-price
// pass clears only the columns that sum the lines' selling prices.
void clearListSheets(sheet::Workbook &book, const ListSums &sums, bool perKind, bool sellingPass)
{
    for (const ListBinding &binding : sums.bindings) {
        if (binding.sheet > book.sheetCount())
            continue;
        if (sellingPass) {
            if (binding.sellingOne)
                book.clearRange(binding.sheet, Area{4, 3, 503, 3}, sheet::ClearKind::Contents);
            if (binding.sellingTwo)
                book.clearRange(binding.sheet, Area{4, 4, 503, 4}, sheet::ClearKind::Contents);
            continue;
        }
        book.clearRange(binding.sheet, Area{4, 3, 503, perKind ? 204 : 4}, sheet::ClearKind::Contents);
        book.setFormula(binding.sheet, 504, 3, QStringLiteral("SUM(C4:C503)"));
        book.setFormula(binding.sheet, 504, 4, QStringLiteral("SUM(D4:D503)"));
    }
}

void addToCell(sheet::Workbook &book, int s, int row, int column, double amount)
{
    if (amount != 0)
        book.setNumber(s, row, column, book.number(s, row, column) + amount);
}

// One line into the list sheets bound to it. The main pass marks the rows
// that sum selling prices "#N/A" until the selling-price pass, which adds
// only those.
void addToListSheets(sheet::Workbook &book, const ListSums &sums, const double *added, const LineFields &fields,
                     double quantity, bool perKind, bool sellingPass)
{
    for (const ListBinding &binding : sums.bindings) {
        if (binding.sheet > book.sheetCount())
            continue;
        const double entry = numberOfAdded(addedValue(added, sums.fieldIndex(binding.field)));
        const int row = 4 + (entry < 0 ? 0 : entry > 499 ? 499 : int(std::lround(entry)));
        const std::pair<int, bool> summed[] = {{sums.fieldIndex(binding.fieldOne), binding.sellingOne},
                                              {sums.fieldIndex(binding.fieldTwo), binding.sellingTwo}};
        for (int k = 0; k < 2; ++k) {
            const auto &[index, selling] = summed[k];
            if (index < 0 || (sellingPass && !selling))
                continue;
            if (selling && !sellingPass)
                book.setFormula(binding.sheet, row, 3 + k, QStringLiteral("NA()"));
            else if (const double value = addedValue(added, index); !std::isnan(value))
                addToCell(book, binding.sheet, row, 3 + k, quantity * value);
        }
        if (perKind && !sellingPass) {
            const int supplyKind = kindOf(fields.supplyKind), timeKind = kindOf(fields.timeKind);
            if (supplyKind >= 0)
                addToCell(book, binding.sheet, row, supplyKind + 5, quantity * fields.totalSupply);
            if (timeKind >= 0)
                addToCell(book, binding.sheet, row, timeKind + 105, quantity * amountsOf(fields).hours);
        }
    }
}

// One line's user numeric columns into the totals of sheet 9: a value a
// failed formula left marks the column's total for good.
void addToUserColumns(FeedTotals &totals, const ListSums &sums, const double *added, double quantity,
                      double optionQuantity)
{
    for (size_t k = 0; k < sums.userColumns.size(); ++k) {
        const int n = sums.userColumns[k];
        const double number = addedValue(added, sums.userColumnFields[k]);
        if (std::isnan(number))
            continue;
        if (std::abs(number - kFormulaErrorMark) < 1e-15)
            totals.userColumnFailed[size_t(n - 1)] = true;
        else {
            totals.userColumns[size_t(n - 1)] += quantity * number;
            totals.optionUserColumns[size_t(n - 1)] += optionQuantity * number;
        }
    }
}

// An option task under option totals: its option quantity (its quantity
// through its ancestors, an option counting by its own quantity) and the task
// whose minute it reads (the one it follows, or its own).
struct OptionTask
{
    double quantity = 0;
    QString minuteOf;
};

QHash<QString, OptionTask> optionTasksOf(db::Database &database)
{
    TaskPricesTable table = readTaskPrices(database, false);
    RollupRunState state;
    RecallInternalQuantities(table.tasks, true, false, state);
    QHash<QString, OptionTask> options;
    for (const TaskPrices &task : table.tasks) {
        if (task.optionMode == 0)
            continue;
        OptionTask option{task.bordValues[4].value_or(0), task.code};
        if (task.bordText02 == kLinkedMark && task.bordText01.size() == 16)
            option.minuteOf = task.bordText01;
        options.insert(task.code, option);
    }
    return options;
}

// The walk over the counted tasks and their lines, in screen order. The
// selling-price pass collects only the tables' selling sums and the list
// sheets' selling prices.
FeedTotals collectTotals(EstimateContext &estimate, bool sellingPass, RefreshEnv *panel)
{
    FeedTotals totals;
    const EstimateWindowState &w = estimate.window();
    totals.options = (w.ThirdEnvirWord & 0x800) && !(w.EnvirWord & 0x800);
    totals.tables = w.EnvirWord & 0x7;
    db::Database &database = estimate.WPRObject();
    const EstimateRates &rates = estimateRates(estimate);
    sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    const bool perKind = estimate.window().FourthEnvirWord & 0x2;
    totals.userColumnsCounted = minuteGridState(estimate).ThereAreAddedColsInODBC == -1;
    const ListSums sums = listSumsOf(estimate, totals.userColumnsCounted);
    clearListSheets(book, sums, perKind, sellingPass);
    const QString query = lineQueryOf(sums);
    const int addedCount = int(sums.fields.size());
    FeedLineMemory &memory = estimate.subsystemState<FeedLineMemory>();
    const std::shared_ptr<RollupMemory> rollup = rollupMemory(estimate);
    HeldLineWrites *held = rollup ? &rollup->lineWrites() : nullptr;
    memory.follow(database, takeMinuteRowChanges(estimate, MinuteRowReader::EnvironmentFeed), query, addedCount,
                  held);
    // The lines a calculation's run just read of every task, when the file
    // still holds them as read, with the writes it holds: not read again.
    if (!sellingPass)
        if (const std::shared_ptr<FeedLinesAlong> along = feedLinesAlong(estimate).along)
            along->handTo(memory, database, query, addedCount, held);
    // Past a few minutes to read one by one, the rest are read at once.
    constexpr int kMinutesReadOneByOne = 32;
    int minutesToRead = 0;
    auto addMinute = [&](const KeptMinute &minute, double quantity, double optionQuantity) {
        const std::span<const KeptLine> lines = memory.linesOf(minute);
        const double *const addedOfMinute = memory.addedOf(minute);
        for (size_t k = 0; k < lines.size(); ++k) {
            const KeptLine &line = lines[k];
            if (sellingPass)
                addSellingLine(line, memory, quantity, optionQuantity, rates, totals);
            else
                addLine(line, memory, quantity, optionQuantity, rates, totals);
            const double *added = addedOfMinute + k * size_t(addedCount);
            if (!sums.userColumns.empty() && !sellingPass)
                addToUserColumns(totals, sums, added, quantity, optionQuantity);
            if (!sums.bindings.empty())
                addToListSheets(book, sums, added, line.fields, quantity, perKind, sellingPass);
        }
    };
    // The selling-price pass of a calculation counts the tasks its main pass counted.
    const quint64 calculation = recalcState(estimate).calculationNumber;
    if (sellingPass && calculation != 0 && memory.countedInCalculation == calculation) {
        for (const FeedLineMemory::CountedTask &task : memory.countedTasks)
            if (const KeptMinute &minute = memory.minuteAt(database, task.minute); minute.counted)
                addMinute(minute, task.quantity, task.optionQuantity);
        return totals;
    }
    if (!sellingPass) {
        memory.countedTasks.clear();
        memory.countedInCalculation = 0;
    }
    const QHash<QString, OptionTask> options = totals.options ? optionTasksOf(database) : QHash<QString, OptionTask>();
    // Right after a calculation's roll-up, its records still wait to be
    // written: the tasks are taken from the roll-up's memory instead.
    std::vector<RollupMemory::ScreenTask> screenTasks;
    if (!rollup || !rollup->tasksWhileRecordsWait(screenTasks))
        database.readRows(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRInternalQuantity FROM WordProc ORDER BY WPRPosOnScreen"),
            {}, [&screenTasks](const db::RowValues &task) {
                screenTasks.push_back({task.value(0).toString(), int(numberOf(task.value(1))), numberOf(task.value(2))});
            });
    const std::vector<bool> parents = positionsWithSubTasks(estimate);
    const auto hasSubTasks = [&parents](int position) {
        return position >= 0 && size_t(position) < parents.size() && parents[size_t(position)];
    };
    int lastMinuteIndex = -2;
    for (const RollupMemory::ScreenTask &task : screenTasks) {
        const QString &code = task.code;
        if (code.startsWith(QLatin1String("FF")))
            break;
        const double quantity = task.internalQuantity;
        const auto option = options.constFind(code);
        const double optionQuantity = option != options.constEnd() ? option->quantity : 0;
        if ((quantity == 0 && optionQuantity == 0) || hasSubTasks(task.position))
            continue;
        const int minuteIndex =
            memory.indexOf(option != options.constEnd() ? option->minuteOf : code, lastMinuteIndex + 1);
        lastMinuteIndex = minuteIndex;
        if (!sellingPass)
            memory.countedTasks.push_back({quantity, optionQuantity, minuteIndex});
        if (!memory.isRead(minuteIndex) && ++minutesToRead == kMinutesReadOneByOne)
            memory.readEveryMinute(database);
        // A task whose minute has no line 1 contributes nothing.
        const KeptMinute &minute = memory.minuteAt(database, minuteIndex);
        if (!minute.counted)
            continue;
        if (panel && panel->due())
            panel->showTask(task.position);
        addMinute(minute, quantity, optionQuantity);
    }
    if (!sellingPass)
        memory.countedInCalculation = calculation;
    return totals;
}

void setFormatOf(sheet::Workbook &book, int sheetNumber, const Area &area, const QString &format)
{
    book.changeFormat(sheetNumber, area, [&format](sheet::CellFormat &cell) { cell.numberFormat = format; });
}

double sum(const std::array<double, kKindCount> &values)
{
    double total = 0;
    for (double value : values)
        total += value;
    return total;
}

// The grey block of option totals of sheets 3, 4, 8 and 9: the ordinary
// columns `copies` (first, last, to) copied over rows 1 to `lastRow` with
// their titles, totals and formats, their values cleared, captioned in row 2
// over `caption`. Without option totals only the caption's lines go.
struct ColumnCopy
{
    int first, last, to;
};

void writeOptionBlock(sheet::Workbook &book, int s, bool on, std::initializer_list<ColumnCopy> copies, int lastRow,
                      int firstCaption, int lastCaption, bool totalsRow = true)
{
    if (!on)
        return UncaptionOptionColumns(book, s, firstCaption);
    int first = 256, last = 1;
    // A protected sheet takes no paste: the copy is the program's own.
    const bool wasProtected = book.isSheetProtected(s);
    book.setSheetProtected(s, false);
    for (const ColumnCopy &copy : copies) {
        book.copyRange(book, s, Area{1, copy.first, lastRow, copy.last}, s, 1, copy.to);
        first = std::min(first, copy.to);
        last = std::max(last, copy.to + copy.last - copy.first);
    }
    book.setSheetProtected(s, wasProtected);
    const int lastValueRow = totalsRow ? lastRow - 1 : lastRow;
    book.clearRange(s, Area{4, first, lastValueRow, last}, sheet::ClearKind::Contents);
    auto grey = [](sheet::CellFormat &cell) {
        cell.pattern = 1;
        cell.patternForeground = cell.patternBackground = kOptionColour;
    };
    book.changeFormat(s, Area{4, first, lastValueRow, last}, [&grey](sheet::CellFormat &cell) {
        grey(cell);
        cell.locked = true;
    });
    // The totals row sums the option rows, whatever the copied cells held.
    for (int column = first; column <= last && totalsRow; ++column)
        book.setFormula(s, lastRow, column,
                        QStringLiteral("SUM(%1:%2)")
                            .arg(sheet::cellAddressText(4, column), sheet::cellAddressText(lastRow - 1, column)));
    CaptionOptionColumns(book, s, firstCaption, lastCaption, last);
}

// The option block's formula of a selling amount: the option cost times the
// row's coefficient of the mode (none in mode 0).
void setOptionSelling(sheet::Workbook &book, int s, int row, int column, int costColumn, int mode,
                      int distributedColumn, int typedColumn)
{
    if (mode == 0)
        return;
    book.setFormula(s, row, column,
                    sheet::cellAddressText(row, costColumn) + QLatin1Char('*')
                        + sheet::cellAddressText(row, mode == 1 ? distributedColumn : typedColumn));
}

void writeHoursSheet(EstimateContext &estimate, const FeedTotals &totals, const QString &amounts,
                     const QString &hours)
{
    sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    const EstimateRates &rates = estimateRates(estimate);
    book.setText(kHoursSheet, 1, 21, QString());
    const int mode = std::clamp(int(estimate.window().PVMode), 0, 2);
    writeOptionBlock(book, kHoursSheet, totals.options, {{3, 5, 31}, {11, 11, 34}}, 104, 31, mode == 0 ? 33 : 34);
    if (totals.options) {
        for (int column : {31, 34})
            setFormatOf(book, kHoursSheet, Area{4, column, 104, column}, amounts);
        setFormatOf(book, kHoursSheet, Area{4, 32, 104, 33}, hours);
    }
    for (int column : {3, 11, 18})
        setFormatOf(book, kHoursSheet, Area{4, column, 104, column}, amounts);
    setFormatOf(book, kHoursSheet, Area{108, 3, 108, 3}, amounts);
    setFormatOf(book, kHoursSheet, Area{110, 3, 110, 3}, amounts);
    setFormatOf(book, kHoursSheet, Area{4, 4, 104, 5}, hours);
    setFormatOf(book, kHoursSheet, Area{106, 3, 106, 3}, hours);
    for (int kind = 0; kind < kKindCount; ++kind) {
        const int row = kFirstKindRow + kind;
        const double perUnit = rates.HoursRateUnitPerHour[size_t(kind)];
        book.setNumber(kHoursSheet, row, 4, totals.hours[size_t(kind)]);
        book.setNumber(kHoursSheet, row, 3, totals.labour[size_t(kind)]);
        book.setNumber(kHoursSheet, row, 5, perUnit != 0 ? totals.hours[size_t(kind)] / perUnit : 0);
        book.setText(kHoursSheet, row, 6, rates.HoursRateUnitName[size_t(kind)].trimmed());
        if (totals.options) {
            const double optionHours = totals.optionHours[size_t(kind)];
            book.setNumber(kHoursSheet, row, 31, totals.optionLabour[size_t(kind)]);
            book.setNumber(kHoursSheet, row, 32, optionHours);
            book.setNumber(kHoursSheet, row, 33, perUnit != 0 ? optionHours / perUnit : 0);
            setOptionSelling(book, kHoursSheet, row, 34, 31, mode, 10, 9);
        }
    }
    book.setNumber(kHoursSheet, 106, 3, sum(totals.hours));
    book.setNumber(kHoursSheet, 108, 3, sum(totals.labour));
}

void writeSupplySheet(EstimateContext &estimate, const FeedTotals &totals, const QString &amounts)
{
    sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    const int mode = std::clamp(int(estimate.window().PVMode), 0, 2);
    writeOptionBlock(book, kSupplySheet, totals.options, {{3, 3, 18}, {4, 5, 19}, {9, 9, 21}}, 104, 18,
                     mode == 0 ? 20 : 21);
    if (totals.options) {
        // S holds the amounts before the coefficients, T their discount: E's and F's titles.
        book.setText(kSupplySheet, 3, 19, book.text(kSupplySheet, 3, 5));
        book.setText(kSupplySheet, 3, 20, book.text(kSupplySheet, 3, 6));
        setFormatOf(book, kSupplySheet, Area{4, 18, 104, 19}, amounts);
        setFormatOf(book, kSupplySheet, Area{4, 20, 104, 20}, QStringLiteral("0.00%"));
        setFormatOf(book, kSupplySheet, Area{4, 21, 104, 21}, amounts);
        book.setFormula(kSupplySheet, 104, 20, QStringLiteral("IF(R104<>0,(S104-R104)/R104,0)"));
    }
    for (int column : {17, 3, 5, 9})
        setFormatOf(book, kSupplySheet, Area{4, column, 104, column}, amounts);
    setFormatOf(book, kSupplySheet, Area{106, 3, 106, 3}, amounts);
    setFormatOf(book, kSupplySheet, Area{108, 3, 108, 3}, amounts);
    for (int kind = 0; kind < kKindCount; ++kind) {
        const int row = kFirstKindRow + kind;
        book.setNumber(kSupplySheet, row, 3, totals.supplyCost[size_t(kind)]);
        book.setNumber(kSupplySheet, row, 5, totals.supplyBefore[size_t(kind)]);
        book.setNumber(kSupplySheet, row, 17, totals.supplyList[size_t(kind)]);
        book.setFormula(kSupplySheet, row, 6, QStringLiteral("IF(E%1<>0,ROUND((E%1-C%1)/E%1,4),0)").arg(row));
        if (totals.options) {
            book.setNumber(kSupplySheet, row, 18, totals.optionSupplyCost[size_t(kind)]);
            book.setNumber(kSupplySheet, row, 19, totals.optionSupplyBefore[size_t(kind)]);
            book.setFormula(kSupplySheet, row, 20, QStringLiteral("IF(S%1<>0,(S%1-R%1)/S%1,0)").arg(row));
            setOptionSelling(book, kSupplySheet, row, 21, 18, mode, 8, 7);
        }
    }
    book.setNumber(kSupplySheet, 106, 3, sum(totals.supplyCost));
}

// The currency sheet; true when a currency other than the basis one is used.
bool writeCurrencySheet(EstimateContext &estimate, const FeedTotals &totals, const QString &amounts)
{
    sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    const EstimateRates &rates = estimateRates(estimate);
    const QString basis = estimate.window().MasterMoney.trimmed();
    setFormatOf(book, kCurrencySheet, Area{4, 3, 104, 4}, amounts);
    writeOptionBlock(book, kCurrencySheet, totals.options, {{3, 4, 8}}, 104, 8, 9);
    book.setMaxColumn(kCurrencySheet, totals.options ? 9 : 7);
    book.setColumnsHidden(kCurrencySheet, 8, 9, !totals.options);
    if (totals.options) {
        setFormatOf(book, kCurrencySheet, Area{4, 8, 104, 9}, amounts);
        book.setFormula(kCurrencySheet, 3, 9, QStringLiteral("D3"));
        for (int currency = 0; currency < kKindCount; ++currency) {
            const int row = kFirstKindRow + currency;
            const double total = totals.optionCurrency[size_t(currency)];
            book.setNumber(kCurrencySheet, row, 8, total);
            book.setNumber(kCurrencySheet, row, 9, currency == 0 ? total : total * rates.CurrencyRate[size_t(currency)]);
        }
    }
    // Currency 0 is the basis currency: the lines without a currency of
    // their own count there, in its own column as in the converted one, so
    // that the rows add up to the total row.
    bool foreign = false;
    for (int currency = 0; currency < kKindCount; ++currency) {
        const int row = kFirstKindRow + currency;
        const double total = totals.currency[size_t(currency)];
        book.setNumber(kCurrencySheet, row, 3, total);
        book.setNumber(kCurrencySheet, row, 4, total * rates.CurrencyRate[size_t(currency)]);
        const bool used = total != 0 || (totals.options && totals.optionCurrency[size_t(currency)] != 0);
        if (currency != 0 && used
            && rates.CurrencyCode[size_t(currency)].trimmed().compare(basis, Qt::CaseInsensitive) != 0)
            foreign = true;
    }
    book.setText(kCurrencySheet, 2, 1, msg(1391));
    book.setText(kCurrencySheet, kFirstKindRow, 2, basis);
    book.setNumber(kCurrencySheet, kFirstKindRow, 4, totals.currency[0]);
    return foreign;
}

// The user-column totals sheet: a row per user numeric column of the minute,
// its caption and its total over the estimate.
void writeUserColumnsSheet(EstimateContext &estimate, const FeedTotals &totals, const QString &amounts)
{
    sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    if (book.sheetCount() < kUserColumnsSheet)
        return;
    const int s = kUserColumnsSheet;
    const QString unknown = QStringLiteral("N/A");
    const MinuteColumnLayout &columns = columnLayouts(estimate).MinuteColumns;
    const bool optionTotals = totals.userColumnsCounted && totals.options;
    if (totals.userColumnsCounted)
        writeOptionBlock(book, s, optionTotals, {{3, 3, 4}}, 63, 4, 4, false);
    if (optionTotals) {
        book.setColumnWidth(s, 4, 4, book.columnWidth(s, 3));
        book.changeFormat(s, Area{2, 4, 2, 4}, [](sheet::CellFormat &cell) { cell.wrapText = true; });
    }
    book.setColumnsHidden(s, 4, 4, !optionTotals);
    book.setMaxColumn(s, optionTotals ? 4 : 3);
    setFormatOf(book, s, Area{4, 3, 63, 4}, amounts);
    for (int n = 1; n <= kUserColumns; ++n) {
        const int row = n + 3;
        if (!totals.userColumnsCounted) {
            book.setText(s, row, 2, unknown);
            book.setNumber(s, row, 3, 0);
            continue;
        }
        const MinuteColumnDescriptor &column = columns[size_t(kFirstUserColumn + n - 1)];
        const bool shown = column.PositionOfField >= 1 && column.PositionOfField <= 256;
        book.setText(s, row, 2, shown ? column.ShownFieldName : unknown);
        const bool failed = totals.userColumnFailed[size_t(n - 1)];
        if (failed)
            book.setText(s, row, 3, msg(2456));
        else
            book.setNumber(s, row, 3, totals.userColumns[size_t(n - 1)]);
        if (optionTotals && failed)
            book.setText(s, row, 4, msg(2456));
        else if (optionTotals)
            book.setNumber(s, row, 4, totals.optionUserColumns[size_t(n - 1)]);
    }
}

void writeModeCells(EstimateContext &estimate, bool foreignCurrency)
{
    sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    const int mode = std::clamp(int(estimate.window().PVMode), 0, 2);
    book.clearRange(kTotalsSheet, Area{kModeRow, kModeNumberColumn, kModeRow, 9}, sheet::ClearKind::All);
    book.setNumber(kTotalsSheet, kModeRow, kModeNumberColumn, mode + 1);
    book.setText(kTotalsSheet, kModeRow, kModeTextColumn, msg(kModeMessages[mode]));
    book.changeFormat(kTotalsSheet, Area{kModeRow, kModeNumberColumn, kModeRow, 9}, [](sheet::CellFormat &cell) {
        cell.fontName = QStringLiteral("Arial");
        cell.fontSize = 200;
        cell.italic = true;
        cell.fontColor = qRgb(0xFF, 0, 0);
    });
    if (foreignCurrency) {
        book.setText(kTotalsSheet, kCurrencyNoteRow, kCurrencyNoteColumn, msg(5326));
        book.setText(kTotalsSheet, kCurrencyNoteRow + 1, kCurrencyNoteColumn, msg(523));
    } else {
        book.setText(kTotalsSheet, kCurrencyNoteRow, kCurrencyNoteColumn,
                     msg(4812) + QLatin1Char(' ') + estimate.window().MasterMoney.trimmed());
        book.setText(kTotalsSheet, kCurrencyNoteRow + 1, kCurrencyNoteColumn, QString());
    }
}

// The text of a table's value as a part of a defined name.
QString cleanedName(const QString &text)
{
    QString name = text.trimmed().toUpper();
    const std::pair<QChar, QChar> replacements[] = {
        {u' ', u'_'}, {u'+', u'P'}, {u'-', u'M'}, {u'*', u'M'}, {u'/', u'D'}, {u'\\', u'D'},
        {u'%', u'P'}, {u'!', u'I'}, {u'?', u'I'}, {u'&', u'E'},
    };
    for (const auto &[from, to] : replacements)
        name.replace(from, to);
    return name.toUpper();
}

// The names of the previous run's tables are removed before the new ones.
void removeTableNames(sheet::Workbook &book)
{
    const QString marks[] = {msg(2762), msg(2776), msg(1466)};
    // Listed first: each deletion would have the workbook sort its names again.
    QStringList names;
    for (int n = book.nameCount(); n >= 1; --n)
        names << book.nameAt(n);
    for (const QString &listed : names) {
        const QString name = listed.trimmed();
        if (name.isEmpty())
            continue;
        const QString definition = book.nameDefinition(name);
        for (const QString &mark : marks)
            if (!mark.isEmpty() && definition.contains(mark, Qt::CaseInsensitive)) {
                book.deleteName(name);
                break;
            }
    }
}

struct TableSheet
{
    int sheet, bit, prefix, reference;
    bool supplier;
};
// The width of an hour column of the family and user-field tables shown (2560 in 1/256 of a character).
constexpr double kHourColumnWidth = 2560.0 / 256;
constexpr TableSheet kTableSheets[] = {
    {5, 0x1, 5539, 2763, true}, {6, 0x2, 5538, 2777, false}, {7, 0x4, 5540, 1467, false}};

// The selling supply column of a table (the selling labour one follows):
// H of the supplier table, CZ of the others; in the option block Z and DD.
int sellingColumnOf(const TableSheet &table) { return table.supplier ? 8 : 104; }
int optionSellingColumnOf(const TableSheet &table) { return table.supplier ? 26 : 108; }

// The selling-price pass's sums into a table the main pass wrote, each
// value's into the row that holds its text (the rows are sorted by then);
// the row of the lines without a value only when the selling columns show.
void writeTableSelling(sheet::Workbook &book, const TableSheet &table, const FeedTable &rows,
                       const EstimateWindowState &w, bool options)
{
    const int s = table.sheet;
    if (s > book.sheetCount() || !(w.EnvirWord & table.bit))
        return;
    constexpr int kFirst = 4, kEmptyRow = 254;
    const bool wasProtected = book.isSheetProtected(s);
    book.setSheetProtected(s, false);
    const int sellingColumn = sellingColumnOf(table), optionSellingColumn = optionSellingColumnOf(table);
    auto writeRow = [&](int row, const TableRow &entry) {
        book.setNumber(s, row, sellingColumn, entry.sellingSupply);
        book.setNumber(s, row, sellingColumn + 1, entry.sellingLabour);
        if (options) {
            book.setNumber(s, row, optionSellingColumn, entry.optionSellingSupply);
            book.setNumber(s, row, optionSellingColumn + 1, entry.optionSellingLabour);
        }
    };
    QHash<QString, int> rowOfText;
    for (int row = kFirst; row < kEmptyRow; ++row)
        if (const QString text = book.text(s, row, 1); !text.isEmpty())
            rowOfText.insert(text, row);
    for (const TableRow &entry : rows.rows)
        if (const auto found = rowOfText.constFind(entry.key); found != rowOfText.constEnd())
            writeRow(*found, entry);
    if (w.ThirdEnvirWord & 0x200)
        writeRow(kEmptyRow, rows.empty);
    book.setSheetProtected(s, wasProtected);
}

// Writes one table; its rows sorted by their value (unless ThirdEnvirWord
// 0x400) and named. Two values whose names would be the same get names
// made unique by a number.
void writeTable(sheet::Workbook &book, const TableSheet &table, const FeedTable &rows, const EstimateWindowState &w,
                bool options, const QString &amounts, const QString &hours)
{
    const int s = table.sheet;
    if (s > book.sheetCount())
        return;
    const bool wasProtected = book.isSheetProtected(s);
    book.setSheetProtected(s, false);
    constexpr int kFirst = 4, kEmptyRow = 254;
    // The option columns: T to AA of the supplier table, DB to DE of the others.
    const int firstOption = table.supplier ? 20 : 106, lastOption = table.supplier ? 27 : 109;
    const bool selling = w.ThirdEnvirWord & 0x200;
    const int sellingColumn = sellingColumnOf(table), optionSellingColumn = optionSellingColumnOf(table);
    book.clearRange(s, Area{kFirst, 1, kEmptyRow, table.supplier ? 9 : 105}, sheet::ClearKind::Contents);
    if (table.supplier)
        writeOptionBlock(book, s, options, {{2, 9, 20}}, 255, 20, selling ? 27 : 25);
    else
        writeOptionBlock(book, s, options, {{2, 2, 106}, {103, 105, 107}}, 255, 106, selling ? 109 : 107);
    if (options) {
        book.clearRange(s, Area{kFirst, firstOption, 255, lastOption}, sheet::ClearKind::Contents);
        setFormatOf(book, s, Area{kFirst, firstOption, 255, lastOption}, amounts);
        if (table.supplier)
            setFormatOf(book, s, Area{kFirst, 23, 255, 24}, QStringLiteral("0.00%"));
        if (table.supplier) {
            book.setFormula(s, 255, 23, QStringLiteral("IF(T255<>0,ROUND((T255-U255)/T255,4),0)"));
            book.setFormula(s, 255, 24, QStringLiteral("IF(U255<>0,ROUND((U255-V255)/U255,4),0)"));
        }
    }
    if (!(w.EnvirWord & table.bit)) {
        book.setRowsHidden(s, kFirst, kEmptyRow, true);
        if (!table.supplier) {
            book.setColumnWidth(s, 4, 8, kHourColumnWidth);
            book.setColumnWidth(s, 9, 106, 0);
        }
        book.setSheetProtected(s, wasProtected);
        return;
    }
    // The hour columns of the kinds in use show, at least four of them.
    if (!table.supplier) {
        std::array<bool, kKindCount> shown = rows.kindsInUse;
        for (int kind = 0, count = int(std::count(shown.begin(), shown.end(), true)); count < 4 && kind < kKindCount;
             ++kind)
            if (!shown[size_t(kind)]) {
                shown[size_t(kind)] = true;
                ++count;
            }
        for (int kind = 0; kind < kKindCount; ++kind)
            book.setColumnWidth(s, kind + 3, kind + 3, shown[size_t(kind)] ? kHourColumnWidth : 0);
    }
    auto writeRow = [&](int row, const TableRow &entry, bool withKey) {
        if (withKey)
            book.setText(s, row, 1, entry.key);
        if (table.supplier) {
            book.setNumber(s, row, 2, entry.list);
            book.setNumber(s, row, 3, entry.before);
            book.setNumber(s, row, 4, entry.cost);
            if (row < kEmptyRow)
                book.setFormula(s, row, 6, QStringLiteral("IF(C%1<>0,ROUND((C%1-D%1)/C%1,4),0)").arg(row));
            book.setNumber(s, row, 7, entry.labour);
        } else {
            book.setNumber(s, row, 2, entry.cost);
            for (int kind = 0; kind < kKindCount; ++kind)
                book.setNumber(s, row, kind + 3, entry.hours[size_t(kind)]);
            book.setNumber(s, row, 103, entry.labour);
        }
        // Selling amounts come with the selling-price pass.
        if (selling)
            for (int column : {sellingColumn, sellingColumn + 1})
                book.setFormula(s, row, column, QStringLiteral("NA()"));
        if (!options)
            return;
        if (table.supplier) {
            book.setNumber(s, row, 20, entry.optionList);
            book.setNumber(s, row, 21, entry.optionBefore);
            book.setNumber(s, row, 22, entry.optionCost);
            book.setFormula(s, row, 23, QStringLiteral("IF(T%1<>0,ROUND((T%1-U%1)/T%1,4),0)").arg(row));
            book.setFormula(s, row, 24, QStringLiteral("IF(U%1<>0,ROUND((U%1-V%1)/U%1,4),0)").arg(row));
            book.setNumber(s, row, 25, entry.optionLabour);
        } else {
            book.setNumber(s, row, 106, entry.optionCost);
            book.setNumber(s, row, 107, entry.optionLabour);
        }
        if (selling)
            for (int column : {optionSellingColumn, optionSellingColumn + 1})
                book.setFormula(s, row, column, QStringLiteral("NA()"));
    };
    const int used = int(rows.rows.size());
    for (int k = 0; k < used; ++k)
        writeRow(kFirst + k, rows.rows[size_t(k)], true);
    writeRow(kEmptyRow, rows.empty, false);
    book.setRowsHidden(s, kFirst, kEmptyRow - 1, false);
    if (kFirst + used <= kEmptyRow - 1)
        book.setRowsHidden(s, kFirst + used, kEmptyRow - 1, true);
    book.setRowsHidden(s, kEmptyRow, kEmptyRow, false);
    const int lastColumn = options ? lastOption : table.supplier ? 9 : 105;
    if (table.supplier) {
        setFormatOf(book, s, Area{kFirst, 2, 255, 4}, amounts);
        setFormatOf(book, s, Area{kFirst, 7, 255, 9}, amounts);
    } else {
        setFormatOf(book, s, Area{kFirst, 2, 255, 2}, amounts);
        setFormatOf(book, s, Area{kFirst, 3, 255, 102}, hours);
        setFormatOf(book, s, Area{kFirst, 103, 255, 105}, amounts);
    }
    if (!(w.ThirdEnvirWord & 0x400) && used > 1)
        book.sortRows(s, Area{kFirst, 1, kFirst + used - 1, lastColumn}, {sheet::SortKey{1, true}});
    QSet<QString> given;
    for (int row = kFirst; row < kFirst + used; ++row) {
        const QString text = book.text(s, row, 1).trimmed();
        if (text.isEmpty())
            continue;
        const QString base = msg(table.prefix) + cleanedName(text);
        QString name = base;
        for (int n = 2; given.contains(name.toUpper()); ++n)
            name = base + QStringLiteral("_%1").arg(n);
        if (book.defineName(name, msg(table.reference) + QString::number(row)) == sheet::SheetError::None)
            given.insert(name.toUpper());
    }
    book.setSheetProtected(s, wasProtected);
}

void writeTables(EstimateContext &estimate, const FeedTotals &totals, const QString &amounts, const QString &hours)
{
    sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    const EstimateWindowState &w = estimate.window();
    removeTableNames(book);
    const FeedTable *tables[] = {&totals.suppliers, &totals.families, &totals.userFields};
    for (int k = 0; k < 3; ++k)
        writeTable(book, kTableSheets[k], *tables[k], w, totals.options, amounts, hours);
    if (book.sheetCount() >= 5)
        book.setNumber(5, 257, 2, sum(totals.supplyCost));
}

// The directives of the user's sheets: "{SCANROWS}" in row 1 names the column
// whose "{HIDEROW}" and "{SHOWROW}" hide and show their rows, "{SCANCOLUMNS}"
// in column 1 the row whose "{HIDECOLUMN}" and "{SHOWCOLUMN}" do the same
// for their columns. Read as the cells show them, so a formula may decide.
void applyDirectives(sheet::Workbook &book, int s)
{
    auto word = [&book, s](int row, int column) { return book.text(s, row, column).trimmed().toUpper(); };
    for (int column = 1; column <= 256; ++column) {
        if (word(1, column) != QLatin1String("{SCANROWS}"))
            continue;
        for (int row = 1; row <= book.lastRow(s); ++row) {
            const QString directive = word(row, column);
            if (directive == QLatin1String("{HIDEROW}"))
                book.setRowsHidden(s, row, row, true);
            else if (directive == QLatin1String("{SHOWROW}"))
                book.setRowsHidden(s, row, row, false);
        }
        break;
    }
    for (int row = 1; row <= 256; ++row) {
        if (word(row, 1) != QLatin1String("{SCANCOLUMNS}"))
            continue;
        for (int column = 1; column <= book.lastColumn(s); ++column) {
            const QString directive = word(row, column);
            if (directive == QLatin1String("{HIDECOLUMN}"))
                book.setColumnsHidden(s, column, column, true);
            else if (directive == QLatin1String("{SHOWCOLUMN}"))
                book.setColumnsHidden(s, column, column, false);
        }
        break;
    }
}

// The sheets whose directives are obeyed: the totals and build-up sheets,
// and the list sheets shown.
void applyAllDirectives(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    const EstimateWindowState &w = estimate.window();
    std::vector<int> sheets{kTotalsSheet, 1};
    for (int s = 20; s <= 28; ++s)
        if (w.SecondEnvirWord & (0x20 << (s - 20)))
            sheets.push_back(s);
    for (int s = 29; s <= 37; ++s)
        if (w.ThirdEnvirWord & (0x1 << (s - 29)))
            sheets.push_back(s);
    for (int s : sheets)
        if (s <= book.sheetCount())
            applyDirectives(book, s);
}

// What the user is told once after the feed: lines left out, tables full.
void reportFeedNotes(const FeedTotals &totals)
{
    QStringList notes;
    if (totals.linesWithFullDiscount > 0)
        notes << msg(9968).arg(totals.linesWithFullDiscount);
    const std::pair<const FeedTable *, int> tables[] = {
        {&totals.suppliers, 6745}, {&totals.families, 6746}, {&totals.userFields, 6744}};
    for (const auto &[table, message] : tables)
        if (table->full)
            notes << msg(message) + QLatin1Char(' ') + msg(9969).arg(FeedTable::kRows);
    if (notes.isEmpty())
        return;
    MessageRequest request;
    request.text = notes.join(QStringLiteral("\r\r"));
    request.icon = MessageIcon::Exclamation;
    prompts().message(request);
}

} // namespace

void SetNamesFromBordereau(EstimateContext &estimate)
{
    sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    const sheet::Workbook &quotation = estimate.quotation();
    for (const BordereauName &name : kBordereauNames) {
        const double value = quotation.number(kTreeSheet, kFirstTaskRow, name.column);
        const QString definition = value != 0 ? QString::number(value, 'g', 15)
                                              : sheet::textConstant(QStringLiteral("#N/A"));
        environment.defineName(msg(name.message), definition);
    }
}

namespace {

// The quotation sells each task at its unit price rounded, times its
// quantity (28,98 x 120 = 3 477,60); the environment sells the estimate's
// cost at its coefficients (2 781,60 x 1,25 = 3 477,00). The totals sheet
// shows the quotation's total above the environment's, with what parts them:
// the rounding of the unit prices (the rounded computed total less the one
// the calculation found), and the forced prices (the total shown less the
// computed one). Where forced prices are compensated, the computed total
// already holds them: the one line then gives what the rounding and what the
// compensation could not give back leave over the calculation. Nothing shows
// while the selling prices are out of date, nor in bill-coefficient mode,
// whose total the bill's coefficients make.
void showQuotationTotal(EstimateContext &estimate)
{
    sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    if (environment.sheetCount() < kTotalsSheet)
        return;
    const sheet::Workbook &quotation = estimate.quotation();
    const EstimateWindowState &w = estimate.window();
    environment.clearRange(kTotalsSheet, Area{kQuotationTotalRow, kLabelColumn, kForcedPricesRow, kAmountColumn},
                           sheet::ClearKind::Contents);
    const bool shown = w.GlobalPVIsWrong == 0 && !(w.EnvirWord & 0x800)
                       && quotation.text(kTreeSheet, kFirstTaskRow, TreeColumn::TotalSelling) != QLatin1String("#N/A");
    if (!shown)
        return;
    const double total = quotation.number(kTreeSheet, kFirstTaskRow, TreeColumn::ForcedSellingTotal);
    const double computed = quotation.number(kTreeSheet, kFirstTaskRow, TreeColumn::SellingTotal);
    const double calculated = estimate.document().options.number(QStringLiteral("MainUnforcedPrice"));
    const bool compensating = estimate.document().options.number(QStringLiteral("FCATBCompensated")) != 0;
    const double rounding = roundTo2(computed - calculated), forced = roundTo2(total - computed);
    const struct
    {
        int row, message;
        double amount;
        bool always;
    } rows[] = {
        {kQuotationTotalRow, kMsgQuotationTotal, total, true},
        {kRoundingRow, compensating ? kMsgRoundingAndCompensation : kMsgRounding,
         compensating ? roundTo2(total - calculated) : rounding, true},
        {kForcedPricesRow, kMsgForcedPrices, compensating ? 0.0 : forced, false},
    };
    for (const auto &row : rows) {
        if (!row.always && row.amount == 0)
            continue;
        environment.setText(kTotalsSheet, row.row, kLabelColumn, msg(row.message));
        environment.setNumber(kTotalsSheet, row.row, kAmountColumn, row.amount);
    }
    const QString amounts = (w.ThirdEnvirWord & 0x1000) ? QStringLiteral("#,##0") : QStringLiteral("#,##0.00");
    setFormatOf(environment, kTotalsSheet, Area{kQuotationTotalRow, kAmountColumn, kForcedPricesRow, kAmountColumn},
                amounts);
}

// Whether a task without sub-tasks is marked out of date in its record.
bool anyLeafStale(EstimateContext &estimate)
{
    bool stale = false;
    const std::shared_ptr<RollupMemory> memory = rollupMemory(estimate);
    // The records a roll-up has yet to write are read in its memory.
    if (std::vector<RollupMemory::ScreenTask> tasks; memory && memory->tasksWhileRecordsWait(tasks)) {
        return std::any_of(tasks.begin(), tasks.end(), [&estimate](const RollupMemory::ScreenTask &task) {
            return task.dataIsWrong && !task.code.startsWith(QLatin1String("FF"))
                   && !positionHasSubTasks(estimate, task.position);
        });
    }
    // The writes of the task run held for the pass's roll-up count as made.
    if (memory && memory->holdsRecordWrites()) {
        memory->readPastHeldWrites([&] {
            estimate.WPRObject().readRows(
                QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRDataIsWrong FROM WordProc"), {},
                [&](const db::RowValues &task) {
                    const QString code = task.value(0).toString();
                    db::Value wrong = task.value(2);
                    if (const RollupMemory::WrittenFields *held = memory->heldFields(code))
                        for (const auto &[field, value] : *held)
                            if (field == QLatin1String("WPRDataIsWrong"))
                                wrong = value;
                    if (!stale && !wrong.isNull() && wrong.toDouble() != 0 && !code.startsWith(QLatin1String("FF"))
                        && !positionHasSubTasks(estimate, int(task.number(1))))
                        stale = true;
                });
        });
        return stale;
    }
    estimate.WPRObject().readRows(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen FROM WordProc WHERE WPRDataIsWrong <> 0"), {},
        [&](const db::RowValues &task) {
            if (!stale && !task.value(0).toString().startsWith(QLatin1String("FF"))
                && !positionHasSubTasks(estimate, int(task.number(1))))
                stale = true;
        });
    return stale;
}

// The tasks recalculated before the walk: in mode 0 only when the totals are
// stale (the root's record, or the tree sheet's total showing "#N/A"); in
// modes 1 and 2 every task, without the roll-up; none within the
// selling-price calculation, which has just recalculated them all.
void recalculateTasksFirst(EstimateContext &estimate)
{
    const RecalcState &state = recalcState(estimate);
    // The selling-price calculation feeds the environment right after its
    // own run over every task.
    if (state.FromCalculPR == -1)
        return;
    if (estimate.window().PVMode != 0) {
        RunAllTasksPanel(estimate, QStringLiteral("RECALCUL"), state.FormMDIEnv != -1);
        return;
    }
    // Within a pass of the global calculation the tree sheet and the parents'
    // records wait for the pass's own roll-up: the records of the tasks
    // without sub-tasks tell whether one is out of date (none, once the pass
    // has recalculated them all).
    const bool withinPass = state.treeRedrawLeftToPass;
    bool stale = !withinPass && estimate.quotation().text(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice)
                                    == QLatin1String("#N/A");
    try {
        if (withinPass) {
            stale = anyLeafStale(estimate);
        } else {
            db::Recordset root = estimate.WPRObject().openRecordset(
                QStringLiteral("SELECT WPRDataIsWrong FROM WordProc ORDER BY WPRPosOnScreen"), {},
                db::RecordsetType::Snapshot);
            if (!root.eof() && numberOf(root.value(0)) != 0)
                stale = true;
        }
    } catch (const db::Error &) {
        // Unreadable within a pass: recalculated as when the sheet cannot tell.
        stale = stale || withinPass;
    }
    if (stale)
        RecalculateAllTasks(estimate, false);
}

// A walk the estimate's database broke off: the environment keeps what it
// held, which no longer tells the estimate's totals. The prices built on it
// are out of date, and a calculation that needed the feed stops, so that it
// does not mark them up to date at its end.
void stopOnCollectionError(EstimateContext &estimate, const QString &detail)
{
    RecalcState &state = recalcState(estimate);
    if (state.FromCalculGlobal == -1 || state.FromCalculPR == -1)
        state.CalculMayGoOn = 0;
    SetGlobalPVIsWrong(estimate, true);
    MessageRequest request;
    request.text = msg(6579) + QStringLiteral("\r") + msg(4356) + QStringLiteral("\r\r") + msg(2538)
                   + QLatin1Char(' ') + detail;
    request.icon = MessageIcon::Exclamation;
    prompts().message(request);
}

QString errorNumberText(const db::Error &error)
{
    return QStringLiteral("%1").arg(error.number(), 6, 10, QLatin1Char('0'));
}

// The selling-price pass has figures to write: the tables' selling columns
// show (ThirdEnvirWord 0x200), or a list sheet sums the lines' selling prices.
bool sellingPassWanted(EstimateContext &estimate)
{
    const EstimateWindowState &w = estimate.window();
    if ((w.ThirdEnvirWord & 0x200) && (w.EnvirWord & 0x7))
        return true;
    if (minuteGridState(estimate).ThereAreAddedColsInODBC != -1)
        return false;
    const std::vector<ListBinding> bindings = listBindings(estimate);
    return std::any_of(bindings.begin(), bindings.end(),
                       [](const ListBinding &binding) { return binding.sellingOne || binding.sellingTwo; });
}

// The selling-price pass, once the roll-up has made the prices final: the
// tables' selling supplies and labour at the kinds' coefficients, and the
// lines' selling prices on the list sheets that sum them. The lines are
// those the main pass kept (only the ones written since are read again).
bool feedSellingPrices(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    const bool wasAuto = book.autoRecalc();
    book.setAutoRecalc(false);
    FeedTotals totals;
    try {
        totals = collectTotals(estimate, true, nullptr);
    } catch (const db::Error &error) {
        book.setAutoRecalc(wasAuto);
        stopOnCollectionError(estimate, errorNumberText(error));
        return false;
    }
    estimate.SetNeedToSave();
    estimate.document().RecordEnvironSheet = -1;
    const FeedTable *tables[] = {&totals.suppliers, &totals.families, &totals.userFields};
    for (int k = 0; k < 3; ++k)
        writeTableSelling(book, kTableSheets[k], *tables[k], estimate.window(), totals.options);
    book.setAutoRecalc(true);
    return true;
}

// The feed proper; false when it stopped before its end (a stopped
// calculation, a walk the database broke off).
bool feedEnvironment(EstimateContext &estimate, bool ToDisplayPVOnly)
{
    EstimateWindowState &w = estimate.window();
    const RecalcState &state = recalcState(estimate);
    const FlagGuard busy(w.EnvironBusy);
    // The bill's coefficients leave no room for option totals.
    if ((w.ThirdEnvirWord & 0x800) && (w.EnvirWord & 0x800))
        w.ThirdEnvirWord &= ~0x800;
    // The sheets the feed writes exist, with the rates of the window.
    ShowEnvironmentRateSheets(estimate);
    if (!ToDisplayPVOnly) {
        if (!estimate.document().TaskCurrentlyOpen.trimmed().isEmpty() && estimate.view() == View::M)
            CloseTheTask(estimate, true, false);
        recalculateTasksFirst(estimate);
        // A stopped calculation writes nothing.
        if (state.CalculMayGoOn == 0 && (state.FromCalculGlobal == -1 || state.FromCalculPR == -1))
            return false;
        // Mode 0 recalculates only the tasks out of date: the user columns'
        // formulas are brought up to date over every line first.
        if (w.PVMode == 0 && w.NeedEnvirRefresh == -1)
            ApplyColumnFormulasToLines(estimate);
        sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
        AssignLockedNames(book);
        const bool wasAuto = book.autoRecalc();
        book.setAutoRecalc(false);
        FeedTotals totals;
        try {
            // Each task counts by its quantity in the whole estimate, a link
            // group once on its master: recalled here when a change of the
            // tree, a quantity or a link left them out of date.
            RecallWindowInternalQuantities(estimate);
            RefreshEnv panel(estimate);
            totals = collectTotals(estimate, false, &panel);
        } catch (const db::Error &error) {
            book.setAutoRecalc(wasAuto);
            stopOnCollectionError(estimate, errorNumberText(error));
            return false;
        }
        estimate.SetNeedToSave();
        estimate.document().RecordEnvironSheet = -1;
        const QString amounts = (w.ThirdEnvirWord & 0x1000) ? QStringLiteral("#,##0") : QStringLiteral("#,##0.00");
        const QString hours = (w.ThirdEnvirWord & 0x2000) ? QStringLiteral("#,##0") : QStringLiteral("#,##0.00");
        writeHoursSheet(estimate, totals, amounts, hours);
        writeSupplySheet(estimate, totals, amounts);
        const bool foreignCurrency = writeCurrencySheet(estimate, totals, amounts);
        writeUserColumnsSheet(estimate, totals, (w.ThirdEnvirWord & 0x1000) ? QStringLiteral("0") : QStringLiteral("0.00"));
        writeModeCells(estimate, foreignCurrency);
        writeTables(estimate, totals, amounts, hours);
        book.setAutoRecalc(true);
        book.recalc();
        applyAllDirectives(estimate);
        // Shown, the kind sheets keep the rows their display mode chose.
        if (estimate.view() == View::E)
            for (int s : {kHoursSheet, kSupplySheet, kCurrencySheet})
                ReapplyEnvironmentRowDisplay(book, s, w.PVMode, (w.ThirdEnvirWord & 0x800) && !(w.EnvirWord & 0x800));
        // The cells bound to the estimate's variables give them the values fed.
        AssignGlobalVariablesFromEnvir(estimate);
        reportFeedNotes(totals);
    } else if (sellingPassWanted(estimate) && !feedSellingPrices(estimate)) {
        return false;
    }
    w.NeedEnvirRefresh = 0;
    SetNamesFromBordereau(estimate);
    showQuotationTotal(estimate);
    estimate.workbook(kEnvironmentWorkbook).recalc();
    return true;
}

} // namespace

std::shared_ptr<LinesReadAlong> environmentLinesReadAlong(EstimateContext &estimate)
{
    std::shared_ptr<FeedLinesAlong> &along = feedLinesAlong(estimate).along;
    if (!along)
        along = std::make_shared<FeedLinesAlong>(estimate);
    return along;
}

void GetAllDataForEnvironnement(EstimateContext &estimate, bool LetSheetHidden, bool ToDisplayPVOnly)
{
    // In view E the workbook is out of sight while it is written, under the
    // calculation's caption.
    const RecalcState &state = recalcState(estimate);
    EstimateWindowHooks &hooks = estimate.hooks();
    const bool inSight = estimate.view() == View::E;
    if (inSight && hooks.veilEnvironment)
        hooks.veilEnvironment(msg(state.FromCalculGlobal != -1 ? 6525 : ToDisplayPVOnly ? 7179 : 5636));
    const bool whole = feedEnvironment(estimate, ToDisplayPVOnly);
    // The calculation that asks to leave it hidden shows it at its own end;
    // a feed stopped on the way shows it at once.
    if (inSight && hooks.unveilEnvironment && (!LetSheetHidden || !whole))
        hooks.unveilEnvironment();
}

bool CheckEnvironmentTotals(EstimateContext &estimate, double &Gap)
{
    Gap = 0;
    const EstimateWindowState &w = estimate.window();
    RecalcState &state = recalcState(estimate);
    if (w.PVMode == 2 && !CoeffsAreAutoSet(estimate))
        return false;
    const sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    const bool sheetThere = environment.sheetCount() >= kTotalsSheet;
    const double sellingInEnvironment
        = sheetThere ? environment.number(kTotalsSheet, kSellingTotalRow, kSellingTotalColumn) : 0;
    const double costInEnvironment = sheetThere ? environment.number(kTotalsSheet, kSellingTotalRow, kCostTotalColumn) : 0;
    const EstimateOptions &options = estimate.document().options;
    const double rolledUpSelling = options.number(QStringLiteral("MainUnforcedPrice"));
    const double rolledUpCost = options.number(QStringLiteral("MainUnforcedPR"));
    const double tolerance = (w.EnvirWord & 0x2000) ? 0.01 : 0.001;
    auto gapOf = [](double difference, double total) {
        return total == 0 ? kNoGapRollUpTotal : difference / std::abs(total) * 100;
    };
    bool failed = false;
    auto compare = [&](double rolledUp, double inEnvironment, double share) {
        const double difference = std::abs(rolledUp - inEnvironment);
        if (difference <= std::abs(rolledUp) * share)
            return;
        SetGlobalPVIsWrong(estimate, true);
        Gap = gapOf(difference, rolledUp);
        failed = true;
    };
    if (w.PVMode != 2 && state.SharedFlagForcedMinute == 0 && sellingInEnvironment != 0)
        compare(rolledUpSelling, sellingInEnvironment, tolerance);
    if (costInEnvironment != 0)
        compare(rolledUpCost, costInEnvironment, tolerance);
    const double treeCost = estimate.quotation().number(kTreeSheet, kFirstTaskRow, TreeColumn::ChildSum);
    const double difference = std::abs(rolledUpCost - treeCost);
    if (difference <= std::abs(rolledUpCost) * 0.001)
        return failed;
    MessageRequest request;
    request.text = msg(1111) + QStringLiteral("\r\r") + msg(2559);
    request.icon = MessageIcon::Critical;
    prompts().message(request);
    state.CalculMayGoOn = 0;
    SetGlobalPVIsWrong(estimate, true);
    Gap = gapOf(difference, rolledUpCost);
    return true;
}

} // namespace kz
