/*
 * Computes the formulas of the user's minute columns for one line at a time, as if the line were
 * row 2 of a sheet. The constructor plans the columns, parses each formula, notes which columns it
 * reads and sorts the formulas so that a result is ready before another formula uses it.
 * fieldsRead then tells the caller which line fields to supply; shownValue turns a stored field
 * into the cell value a formula sees, and evaluate fills the row, runs the formulas and returns
 * their numbers. Kind texts and list entries affect what shownValue gives, so they must be set
 * before it is called.
 */
#include "column_formulas.h"

#include "common/message_table.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/evaluator.h"
#include "platform/sheet/formula.h"

#include <algorithm>
#include <cmath>

namespace kz {

namespace {

using sheet::Argument;
using sheet::ErrorCode;
using sheet::Value;

// The formulas are parsed and evaluated for the same row, so a relative reference to the formula's
// own row finds the line's cells.
constexpr int kFormulaRow = 2;
// Index 0 is kept but unused, so that a column number can index the arrays directly.
constexpr int kColumns = 257;           // 0..256
// Far above the kinds 1 to 99, so that an id alone tells a rate from an unknown name.
constexpr int kUnknownNameBase = 1000;  // ids of names that are no hourly rate

// Fields a kind group's columns show: supplies (unit price, currency,
// discount, coefficient), hours (unit time, time unit, coefficient).
constexpr int kSupplyGroupFields[4] = {5, 6, 8, 9};
constexpr int kHoursGroupFields[3] = {11, 12, 14};

// The names a column formula may use: the hourly rates "VALUE" + the labour
// code + the kind on two digits. Any other name is unknown (#NAME?).
class RateNames : public sheet::FormulaNames
{
public:
    int sheetIdByName(const QString &) const override { return -1; }
    QString sheetNameById(int) const override { return {}; }
    // With a labour code MO, VALUEMO07 gives id 7, in any case. An unknown name is not refused
    // here but gets an id of its own, so the formula still parses and shows its error when
    // evaluated.
    int nameId(const QString &name) override
    {
        const QString prefix = (QStringLiteral("VALUE") + msg(4713)).toUpper();
        const QString upper = name.toUpper();
        if (upper.size() == prefix.size() + 2 && upper.startsWith(prefix)) {
            bool ok = false;
            const int kind = upper.right(2).toInt(&ok);
            // toInt also accepts a sign, so +7 would pass as 7; the test on the first of the two
            // characters demands a digit.
            if (ok && kind >= 1 && kind <= 99 && upper.at(upper.size() - 2).isDigit())
                return kind;
        }
        // The same unknown name, in whatever case, keeps the id it was first given.
        const qsizetype known = m_unknown.indexOf(upper);
        if (known >= 0)
            return kUnknownNameBase + int(known);
        m_unknown << upper;
        return kUnknownNameBase + int(m_unknown.size() - 1);
    }
    // The reverse of nameId: 7 gives the name ending in 07, an unknown name comes back in upper
    // case, and any other id gives an empty text.
    QString nameText(int id) const override
    {
        if (id >= 1 && id <= 99)
            return QStringLiteral("VALUE") + msg(4713) + QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0'));
        const int index = id - kUnknownNameBase;
        return index >= 0 && index < m_unknown.size() ? m_unknown.at(index) : QString();
    }

private:
    QStringList m_unknown;
};

// Row 2 of a sheet holding one line's cells; nothing anywhere else.
class LineRowHost : public sheet::EvaluationHost
{
public:
    // Cells and rates are held by reference: they must outlive the host, and a result written into
    // the cells by one formula is visible to the next.
    LineRowHost(const std::array<Value, kColumns> &cells, const std::array<double, 100> &rates, int column)
        : m_cells(cells), m_rates(rates), m_column(column)
    {
    }

    Value cellValue(int sheet, int row, int column) const override
    {
        if (sheet != 0 || row != kFormulaRow || column < 1 || column >= kColumns)
            return Value();
        return m_cells[size_t(column)];
    }
    // Visits the filled cells of row 2 within the range, limited to columns 1 to 256; a range that
    // misses row 2 visits none.
    void forEachCell(const sheet::RangeRef &range,
                     const std::function<void(int, int, const Value &)> &visit) const override
    {
        if (range.sheet != 0 || range.firstRow > kFormulaRow || range.lastRow < kFormulaRow)
            return;
        for (int column = std::max(1, range.firstColumn); column <= std::min(kColumns - 1, range.lastColumn);
             ++column) {
            if (!m_cells[size_t(column)].isEmpty())
                visit(kFormulaRow, column, m_cells[size_t(column)]);
        }
    }
    int callerSheet() const override { return 0; }
    int callerRow() const override { return kFormulaRow; }
    int callerColumn() const override { return m_column; }
    // Reduces a range to one value as a sheet does: a single cell gives itself, a one-column range
    // its cell in row 2, a one-row range its cell in the calling column. For a formula in column
    // 7, B2:J2 gives G2. Any other range is a #VALUE! error.
    Value scalar(const Argument &argument) const override
    {
        if (!argument.isRange())
            return argument.value();
        const sheet::RangeRef &r = argument.range();
        if (r.rowCount() == 1 && r.columnCount() == 1)
            return cellValue(r.sheet, r.firstRow, r.firstColumn);
        if (r.columnCount() == 1 && kFormulaRow >= r.firstRow && kFormulaRow <= r.lastRow)
            return cellValue(r.sheet, kFormulaRow, r.firstColumn);
        if (r.rowCount() == 1 && m_column >= r.firstColumn && m_column <= r.lastColumn)
            return cellValue(r.sheet, r.firstRow, m_column);
        return ErrorCode::Value;
    }
    // Reads A1 addresses, either one cell or two corners around a colon; text in the other
    // reference style gives no reference.
    std::optional<sheet::RangeRef> referenceFromText(const QString &text, bool a1) const override
    {
        const qsizetype colon = text.indexOf(u':');
        const auto first = sheet::parseCellAddress(QStringView(text).left(colon < 0 ? text.size() : colon));
        const auto last = colon < 0 ? first : sheet::parseCellAddress(QStringView(text).mid(colon + 1));
        if (!a1 || !first || !last)
            return std::nullopt;
        return sheet::RangeRef{0, first->row, first->column, last->row, last->column};
    }
    int sheetIndexOfId(int) const override { return -1; }
    Argument nameResult(int nameId) override
    {
        if (nameId >= 1 && nameId <= 99)
            return Argument(Value(m_rates[size_t(nameId)]));
        return Argument(Value(ErrorCode::Name));
    }

private:
    const std::array<Value, kColumns> &m_cells;
    const std::array<double, 100> &m_rates;
    int m_column;
};

// A parsed formula with the field its result goes to and the grid column it stands in. columnsRead
// is in ascending order, which the binary search in orderByDependencies needs.
struct CompiledFormula
{
    int field = 0;
    int column = 0;
    sheet::Formula formula;
    std::vector<int> columnsRead;
};

// The number to store for a result: true is 1, text that is no number is 0, and so is an empty
// value. error is set for an error value and for a number that is infinite or not a number.
double numberOf(const Value &value, bool &error)
{
    error = false;
    if (value.isNumber())
        return std::isfinite(value.number()) ? value.number() : (error = true, 0.0);
    if (value.isBoolean())
        return value.boolean() ? 1 : 0;
    if (value.isText()) {
        bool ok = false;
        const double number = value.text().trimmed().toDouble(&ok);
        return ok ? number : 0;
    }
    if (value.isError())
        error = true;
    return 0;
}

} // namespace

// Compared within a tolerance, so a marker that differs in its last digits is still recognised.
bool isFormulaErrorValue(double value)
{
    return std::abs(value - kFormulaErrorValue) < 1e-15;
}

struct ColumnFormulas::Private
{
    ColumnPlan plan;
    std::array<double, 100> rates{};
    std::vector<CompiledFormula> formulas;
    // Kept in ascending order without duplicates; setListEntries searches it by halves.
    std::vector<int> fieldsRead;
    std::vector<int> columnsRead;               // grid columns whose cells the formulas read
    std::array<qint8, kColumns> kindSub{};      // a kind group's column: its place in the group 0..3
    bool kindColumnsRead = false;
    KindTexts kindTexts;
    // The entries of each list-bound user field (empty: not bound).
    std::array<std::vector<QString>, 96> listEntries;
    // The evaluation row, kept between lines (only columnsRead are written).
    mutable std::array<Value, kColumns> cells;

    // A formula reading another formula's column runs after it, as the grid
    // computes them, so that a result never depends on how many runs came
    // before; formulas reading each other in a circle keep the field order.
    void orderByDependencies()
    {
        std::vector<CompiledFormula> ordered;
        std::vector<bool> done(formulas.size(), false);
        // Tells whether a formula reads the column of another one that has not been placed yet. A
        // formula that reads its own column does not wait for itself.
        auto waitsFor = [this, &done](const CompiledFormula &formula) {
            for (size_t other = 0; other < formulas.size(); ++other) {
                if (done[other] || formulas[other].column == formula.column)
                    continue;
                if (std::binary_search(formula.columnsRead.begin(), formula.columnsRead.end(),
                                       formulas[other].column))
                    return true;
            }
            return false;
        };
        // Each pass places every formula that waits for nothing. If A reads B and B reads C, the
        // first pass places C, the second B and the third A.
        while (ordered.size() < formulas.size()) {
            bool progressed = false;
            for (size_t i = 0; i < formulas.size(); ++i) {
                if (done[i] || waitsFor(formulas[i]))
                    continue;
                done[i] = true;
                ordered.push_back(formulas[i]);
                progressed = true;
            }
            // What is left waits in a circle. Placing the first one in field order guarantees that
            // the loop ends, and the next pass can then place those that waited for it alone.
            if (!progressed) {
                for (size_t i = 0; i < formulas.size(); ++i) {
                    if (!done[i]) {
                        done[i] = true;
                        ordered.push_back(formulas[i]);
                        break;
                    }
                }
            }
        }
        formulas = std::move(ordered);
    }
};

ColumnFormulas::ColumnFormulas(const ColumnLayouts &layouts, const std::array<double, 100> &hoursRates)
    : d(std::make_unique<Private>())
{
    d->plan = PlanMinuteColumns(layouts);
    d->rates = hoursRates;
    // Counts neighbouring columns with the same code: four columns in a row for one supply kind
    // get 0, 1, 2 and 3. A change of code starts again at 0, and plain columns are given 0.
    for (int c = 1, previous = -1, sub = 0; c < kColumns; ++c) {
        const int code = d->plan.code[size_t(c)];
        sub = code == previous ? sub + 1 : 0;
        previous = code;
        d->kindSub[size_t(c)] = qint8(code >= kPlanSupplyKindCode ? sub : 0);
    }
    RateNames names;
    // read gathers the columns of all formulas and decides which cells are loaded; mine holds
    // those of the formula at hand and decides its place in the order.
    std::array<bool, kColumns> read{};
    std::array<bool, kColumns> mine{};
    auto markColumns = [&read, &mine](int first, int last) {
        for (int c = std::max(1, first); c <= std::min(kColumns - 1, last); ++c)
            read[size_t(c)] = mine[size_t(c)] = true;
    };
    for (int field = kFirstUserField; field <= kLastUserField; ++field) {
        const int column = d->plan.fieldColumn[size_t(field)];
        QString text = layouts.MinuteColumns[size_t(field)].ColumnFormula.trimmed();
        // Skips a field that has no place among the planned columns, and one whose ListBox is -1.
        if (column < kFirstPlannedColumn || layouts.MinuteColumns[size_t(field)].ListBox == -1)
            continue;
        // One leading @ or # is dropped, then the equals sign: "@ =B2*2" is parsed as "B2*2". Text
        // that is empty after this is no formula.
        if (text.startsWith(QLatin1Char('@')) || text.startsWith(QLatin1Char('#')))
            text = text.mid(1).trimmed();
        if (text.startsWith(QLatin1Char('=')))
            text = text.mid(1);
        if (text.isEmpty())
            continue;
        // Row and column are passed so that relative references are resolved from the place where
        // the formula stands.
        std::optional<sheet::Formula> formula =
            sheet::parseFormula(text, sheet::FormulaSyntax::Own, kFormulaRow, column, names);
        if (!formula) // the grid cannot write it either: the column keeps what it holds
            continue;
        mine.fill(false);
        for (const sheet::Token &token : formula->tokens) {
            if (token.kind == sheet::TokenKind::Reference && token.sheet < 0) {
                // References to other rows are not marked, since the host answers them with an
                // empty value.
                if (sheet::absoluteRow(token.first, kFormulaRow) == kFormulaRow) {
                    const int c = sheet::absoluteColumn(token.first, column);
                    markColumns(c, c);
                }
            } else if (token.kind == sheet::TokenKind::Area && token.sheet < 0) {
                if (token.flags & sheet::kWholeRows) {
                    markColumns(1, kColumns - 1);
                } else {
                    // Once made absolute, relative corners can come in either order, so the
                    // smaller column is taken as the first.
                    const int a = sheet::absoluteColumn(token.first, column);
                    const int b = sheet::absoluteColumn(token.last, column);
                    markColumns(std::min(a, b), std::max(a, b));
                }
            } else if (token.kind == sheet::TokenKind::Function && token.function
                       && (qstrcmp(token.function->name, "INDIRECT") == 0
                           || qstrcmp(token.function->name, "OFFSET") == 0)) {
                // The cells these functions reach are known only during evaluation, so every
                // column counts as read. Such a formula therefore runs after all others that do
                // not wait for it.
                markColumns(1, kColumns - 1);
            }
        }
        // The formula's own column is loaded as well, but it joins the formula's columnsRead only
        // if the formula refers to it.
        read[size_t(column)] = true;
        std::vector<int> columnsRead;
        for (int c = 1; c < kColumns; ++c)
            if (mine[size_t(c)])
                columnsRead.push_back(c);
        d->formulas.push_back({field, column, std::move(*formula), std::move(columnsRead)});
    }
    d->orderByDependencies();
    std::array<bool, 96> fieldNeeded{};
    // Translates the columns read into line fields. A column without a plan code is skipped and
    // its cell stays empty.
    for (int c = 1; c < kColumns; ++c) {
        if (!read[size_t(c)])
            continue;
        const int code = d->plan.code[size_t(c)];
        if (code < 0)
            continue;
        d->columnsRead.push_back(c);
        if (code < 96) {
            fieldNeeded[size_t(code)] = true;
        } else if (code > kPlanSupplyKindCode && code < kPlanHoursKindCode) {
            // Which of the group's fields a column shows depends on its place in the group, so the
            // whole group is asked for.
            d->kindColumnsRead = true;
            for (int f : kSupplyGroupFields)
                fieldNeeded[size_t(f)] = true;
        } else if (code > kPlanHoursKindCode) {
            d->kindColumnsRead = true;
            for (int f : kHoursGroupFields)
                fieldNeeded[size_t(f)] = true;
        }
    }
    // Going up by field number leaves fieldsRead sorted.
    for (int f = 0; f < 96; ++f)
        if (fieldNeeded[size_t(f)])
            d->fieldsRead.push_back(f);
}

// Defined here because the unique_ptr can destroy Private only where that type is complete.
ColumnFormulas::~ColumnFormulas() = default;

const ColumnPlan &ColumnFormulas::plan() const
{
    return d->plan;
}

bool ColumnFormulas::empty() const
{
    return d->formulas.empty();
}

const std::vector<int> &ColumnFormulas::fieldsRead() const
{
    return d->fieldsRead;
}

// In the order the formulas run, which may differ from the field order; evaluate gives its results
// in this same order.
std::vector<int> ColumnFormulas::formulaFields() const
{
    std::vector<int> fields;
    for (const CompiledFormula &formula : d->formulas)
        fields.push_back(formula.field);
    return fields;
}

void ColumnFormulas::setKindTexts(const KindTexts &texts)
{
    d->kindTexts = texts;
}

namespace {
constexpr int kLastListEntry = 499;

bool listBound(const std::array<std::vector<QString>, 96> &entries, int field)
{
    return field >= 36 && field <= 95 && !entries[size_t(field)].empty();
}
} // namespace

// An empty list or a field outside 36 to 95 is ignored, so a binding made earlier cannot be undone
// with an empty list.
void ColumnFormulas::setListEntries(int field, std::vector<QString> entries)
{
    if (field < 36 || field > 95 || entries.empty())
        return;
    // Brought to exactly 500 entries, so any index from 0 to 499 can be read without a check;
    // missing entries are empty texts.
    entries.resize(kLastListEntry + 1);
    d->listEntries[size_t(field)] = std::move(entries);
    // A bound field must be supplied even when no formula reads it, so it is added at its sorted
    // place.
    auto &read = d->fieldsRead;
    if (!std::binary_search(read.begin(), read.end(), field))
        read.insert(std::lower_bound(read.begin(), read.end(), field), field);
}

// Gives a replacement when the stored number of a list-bound field is out of range: -3 gives 0 and
// 700 gives 499. No value means that nothing has to be changed, as for 12, for null or for a field
// without a list.
std::optional<double> ColumnFormulas::heldValue(int field, const db::Value &stored) const
{
    if (!listBound(d->listEntries, field) || stored.isNull() || !stored.isNumber())
        return std::nullopt;
    const double value = stored.toDouble();
    if (value < 0)
        return 0.0;
    if (value > kLastListEntry)
        return double(kLastListEntry);
    return std::nullopt;
}

sheet::Value ColumnFormulas::shownValue(int field, const db::Value &stored) const
{
    if (listBound(d->listEntries, field)) {
        // Null counts as 0. The number is limited before it is rounded, so the entry cannot pass
        // 499.
        const double value = stored.isNull() ? 0 : std::clamp(stored.toDouble(), 0.0, double(kLastListEntry));
        const int entry = int(std::lround(value));
        // Entry 0 stands for no choice, and the cell shows the number itself: 0.3 rounds to entry
        // 0 and is given as 0.3.
        if (entry <= 0)
            return Value(value);
        const QString text = d->listEntries[size_t(field)][size_t(entry)].trimmed();
        // Entry 12 shows as "012 - text", or as "text [012]" when names come first.
        const QString number = QStringLiteral("%1").arg(entry, 3, 10, QLatin1Char('0'));
        return Value(d->kindTexts.nameFirst ? text + QStringLiteral(" [") + number + QLatin1Char(']')
                                            : number + QStringLiteral(" - ") + text);
    }
    if (stored.isNull())
        return Value();
    // Kinds have two digits where list entries have three: 7 gives "07 - name" or "name [07]". A
    // number outside 0 to 99 is shown with an empty name.
    auto kind = [this, &stored](const std::array<QString, 100> &names) {
        const int number = stored.toInt();
        const QString name = number >= 0 && number < 100 ? names[size_t(number)] : QString();
        const QString code = QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
        return Value(d->kindTexts.nameFirst ? name + QStringLiteral(" [") + code + QLatin1Char(']')
                                            : code + QStringLiteral(" - ") + name);
    };
    switch (field) {
    case 6:
        return kind(d->kindTexts.currency);
    case 7:
        return kind(d->kindTexts.supplyKind);
    case 13:
        return kind(d->kindTexts.hoursKind);
    // These fields stay text even when they look like numbers, so a unit or family of 10 is not
    // turned into the number 10.
    case 2: case 3: case 12: case 18: case 19: case 20: case 21: case 24: case 25: case 34: case 35:
        return Value(stored.toString());
    default:
        break;
    }
    if (stored.isNumber())
        return Value(stored.toDouble());
    // Text in any other field becomes a number when it can be read as one, so that formulas can
    // calculate with it.
    bool ok = false;
    const double number = stored.toString().trimmed().toDouble(&ok);
    return ok ? Value(number) : Value(stored.toString());
}

bool ColumnFormulas::readsKindColumns() const
{
    return d->kindColumnsRead;
}

// The caller fills fields at the positions fieldsRead lists. On return the formula fields hold
// their new values, and results pairs each field with the number to store, kFormulaErrorValue for
// an error.
void ColumnFormulas::evaluate(std::array<sheet::Value, 96> &fields, const LineKinds &kinds,
                              std::vector<std::pair<int, double>> &results) const
{
    results.clear();
    std::array<Value, kColumns> &cells = d->cells;
    for (int c : d->columnsRead) {
        const int code = d->plan.code[size_t(c)];
        if (code < 96) {
            const Value &value = fields[size_t(code)];
            // A formula's error kept in its field reads as the error it was.
            cells[size_t(c)] = code >= kFirstUserField && value.isNumber() && isFormulaErrorValue(value.number())
                                   ? Value(ErrorCode::Value)
                                   : value;
        } else if (code > kPlanSupplyKindCode && code < kPlanHoursKindCode) {
            const int sub = d->kindSub[size_t(c)];
            // A kind column shows the line's values only when the line is of that kind. With
            // supplyKind 3, the four columns of group 3 show fields 5, 6, 8 and 9, and those of
            // the other groups are empty.
            cells[size_t(c)] = code - kPlanSupplyKindCode == kinds.supplyKind && sub < 4
                                   ? fields[size_t(kSupplyGroupFields[sub])]
                                   : Value();
        } else {
            const int sub = d->kindSub[size_t(c)];
            cells[size_t(c)] = code - kPlanHoursKindCode == kinds.hoursKind && sub < 3
                                   ? fields[size_t(kHoursGroupFields[sub])]
                                   : Value();
        }
    }
    for (const CompiledFormula &formula : d->formulas) {
        // The host reads the shared cells, so this formula sees the results of those that ran
        // before it.
        LineRowHost host(cells, d->rates, formula.column);
        Argument result = sheet::evaluateFormula(formula.formula, host, 0, kFormulaRow, formula.column);
        // A formula such as =B2:D2 yields a range, which is reduced to the one cell that suits the
        // formula's position.
        const Value value = result.isRange() ? host.scalar(result) : result.value();
        bool error = false;
        const double number = numberOf(value, error);
        const double stored = error ? kFormulaErrorValue : number;
        cells[size_t(formula.column)] = error ? Value(ErrorCode::Value) : Value(number);
        // An error keeps its own kind for the formulas that follow. When the value is no error
        // itself, the number was infinite or undefined, and the cell becomes a #NUM! error.
        if (error)
            cells[size_t(formula.column)] = value.isError() ? value : Value(ErrorCode::Num);
        // The field receives the cell's value, error included, while results carries the plain
        // number.
        fields[size_t(formula.field)] = cells[size_t(formula.column)];
        results.emplace_back(formula.field, stored);
    }
}

} // namespace kz
