/*
 * Turns the minute lines of one task into report rows and writes those rows to sheet 1.
 * TaskDetailRows filters the lines, works out texts, keys, cost and selling cells, and folds
 * marked runs of lines into one group row. Special columns 10 to 50 come from SpecialDetailValue
 * for a single line and from sums of groupShare for a group. Nothing touches the workbook until
 * WriteDetailRows takes the finished rows. The context carries the grouping key kind from line to
 * line, so lines must be handled in order.
 */
#include "detail_lines.h"

#include "bill_sheet.h"
#include "detail_settings.h"
#include "family_databases.h"
#include "hand_off.h"
#include "text_styles.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "platform/sheet/workbook.h"

namespace kz::report {

namespace {

// "Ens": the unit of a group of lines without a unit of its own.
constexpr int kGroupUnit = 2411;
// Lines with a blank family share this key, so column 108 is never blank for a row that carries a
// family key.
const QString kNoFamily = QStringLiteral("ZZZZZZZZZZ");
constexpr int kLastColumn = 256;

int kindIndex(double value)
{
    // The fraction is dropped and anything outside 0 to 99 falls back to slot 0: 12.9 gives 12,
    // 100 gives 0. The result is used directly as a table index.
    const int kind = int(value);
    return kind >= 0 && kind <= 99 ? kind : 0;
}

// The unit cost of a line without quantity, from its price and its time.
double unitCostFromComponents(const MinuteLine &line, const ReportHandOff &handOff)
{
    // Each stage is rounded before the next uses it, so reordering the steps can change the cents.
    // Price 10, coefficient 1.2 and discount 10 give 12, then 10.8; 0.5 hours at 40 add 20, for
    // 30.8. A zero coefficient counts as 1.
    double c = RoundValue(line.number(field::CoeffOnPrice), 4);
    if (c == 0)
        c = 1;
    double price = line.number(field::PricePerUnit) * c;
    const int currency = int(line.number(field::LocalDouble));
    // A currency outside 1 to 99 leaves the price unconverted, whereas netUnitPrice would use the
    // rate in slot 0.
    if (currency >= 1 && currency <= 99)
        price *= handOff.CurrencyRate[size_t(currency)];
    price = RoundValue(price, 2);
    price -= price * RoundValue(line.number(field::PriceOff), 3) / 100;

    double t = RoundValue(line.number(field::CoeffOnTime), 4);
    if (t == 0)
        t = 1;
    const size_t kind = size_t(kindIndex(line.number(field::TimeKind)));
    const double hours = RoundValue(RoundValue(line.number(field::TimePerUnit), 4) * handOff.HoursRateUnitPerHour[kind] * t, 4);
    const double labour = RoundValue(hours * handOff.HoursRateInBasis[kind], 4);
    return price + labour;
}

bool hasAmount(const MinuteLine &line, int amountMode)
{
    // The mode picks which amount decides whether a line is shown; any mode other than 1, 2 or 3
    // tests the selling price.
    switch (amountMode) {
    case 1: return line.number(field::TotalCost) != 0;
    case 2: return line.number(field::TotalSupply) != 0;
    case 3: return line.number(field::TotalAmountForTime) != 0;
    default: return line.number(field::LineSellingPrice) != 0;
    }
}

bool groupMark(QChar mark)
{
    // Either mark can open a group, but only 'G' continues one, so an 'F' directly after a group
    // starts another.
    return mark == QLatin1Char('F') || mark == QLatin1Char('G');
}

void setSelling(DetailRow &row, double unitSelling)
{
    // Cells 4 and 5 must already hold the quantity and unit cost. Selling 20 with cost 15 and
    // quantity 3 gives an amount of 60 and a margin of 0.25. A zero price gives margin 0, which
    // avoids dividing by zero.
    row.cells[8] = DetailCell::of(unitSelling);
    row.cells[9] = DetailCell::of(RoundValue(unitSelling * row.cells[4].value(), 2));
    const double cost = row.cells[5].value();
    row.cells[7] = DetailCell::of(unitSelling == 0 ? 0 : (unitSelling - cost) / unitSelling);
}

void sellingNotAvailable(DetailRow &row)
{
    row.cells[7] = row.cells[8] = row.cells[9] = DetailCell::na();
}


using Sum = SpecialColumn::Sum;

bool kindListed(const SpecialColumn &column, const db::Value &kind)
{
    // A null kind matches nothing, even when the list contains 0; without the null test it could
    // be read as kind 0.
    return !kind.isNull() && column.kinds.contains(int(kind.toDouble()));
}

// The line's price net of its discount, in the basis currency, unrounded.
double netUnitPrice(const MinuteLine &line, const ReportHandOff &handOff)
{
    double price = line.number(field::PricePerUnit);
    // A zero coefficient means none is applied, not a price of zero. At rate 1, price 100 with
    // coefficient 1.5 and discount 10 gives 150, then 135.
    if (const double c = line.number(field::CoeffOnPrice); c != 0)
        price *= c;
    price *= handOff.CurrencyRate[size_t(kindIndex(line.number(field::LocalDouble)))];
    return price - price * line.number(field::PriceOff) / 100;
}

// The line's labour cost per unit, unrounded.
double labourUnitCost(const MinuteLine &line, const ReportHandOff &handOff)
{
    const size_t kind = size_t(kindIndex(line.number(field::TimeKind)));
    double time = line.number(field::TimePerUnit);
    if (const double t = line.number(field::CoeffOnTime); t != 0)
        time *= t;
    return time * handOff.HoursRateUnitPerHour[kind] * handOff.HoursRateInBasis[kind];
}

double catalogueRate(const MinuteLine &line, const ReportHandOff &handOff)
{
    const double currency = line.number(field::LocalDouble);
    // A null, zero or negative currency gives rate 1, so the price stays as it is; a value of 100
    // or more ends up on slot 0 through kindIndex.
    return !line.isNull(field::LocalDouble) && currency > 0 ? handOff.CurrencyRate[size_t(kindIndex(currency))] : 1;
}

// Whether the hours kind of the line is paid in a listed currency.
bool labourCurrencyListed(const SpecialColumn &column, const MinuteLine &line, const ReportHandOff &handOff)
{
    if (line.isNull(field::TimeKind))
        return false;
    // The list is compared with the currency of the hours kind, not with the kind itself or the
    // line's own currency.
    return column.kinds.contains(int(handOff.HoursRateCurrency[size_t(kindIndex(line.number(field::TimeKind)))]));
}

// The kind value a column of supplies (FO) or labour (MO) looks at.
bool lineListed(const SpecialColumn &column, const MinuteLine &line)
{
    // The MnPR, MnPV and Field sums fall to the default and return false, so callers must deal
    // with them before asking here.
    switch (column.sum) {
    case Sum::FoPR: case Sum::FoPV: case Sum::FoPF: case Sum::FoPP: case Sum::FoQT:
        return kindListed(column, line.at(field::SupplyKind));
    case Sum::MoPF: case Sum::MoQT: case Sum::MoPR: case Sum::MoPV: case Sum::MoHR:
        return kindListed(column, line.at(field::TimeKind));
    default:
        return false;
    }
}

// What one line of a group adds to the group row's special column.
double groupShare(const SpecialColumn &column, const MinuteLine &line, double iq, const ReportHandOff &handOff)
{
    const double qn = iq * line.number(field::Quantity);
    const auto positive = [](double v) { return v > 0 ? v : 0.0; };
    // Supply and labour are tested separately because they may be in different currencies: a line
    // can add one part, both or nothing.
    if (column.sum == Sum::MnPR || column.sum == Sum::MnPV) {
        const bool selling = column.sum == Sum::MnPV;
        double amount = 0;
        if (kindListed(column, line.at(field::LocalDouble)))
            amount += (selling ? line.number(field::KSPForSupply) : 1) * iq * line.number(field::TotalSupply);
        if (labourCurrencyListed(column, line, handOff))
            amount += (selling ? line.number(field::KSPForTime) : 1) * iq * line.number(field::TotalAmountForTime);
        return amount;
    }
    if (!lineListed(column, line))
        return 0;
    switch (column.sum) {
    case Sum::FoPR: return iq * line.number(field::TotalSupply);
    case Sum::FoPV: return line.number(field::KSPForSupply) * iq * line.number(field::TotalSupply);
    case Sum::FoPF:
    // Negative products count as zero, so a forced price of -1 on a positive quantity does not
    // pull the group's sum down.
    case Sum::MoPF: return positive(qn * line.number(field::FreeDouble2));
    case Sum::FoPP: return positive(qn * line.number(field::PricePerUnit) * catalogueRate(line, handOff));
    case Sum::FoQT:
    case Sum::MoQT: return qn;
    case Sum::MoPR: return iq * line.number(field::TotalAmountForTime);
    case Sum::MoPV: return line.number(field::KSPForTime) * iq * line.number(field::TotalAmountForTime);
    case Sum::MoHR: return iq * line.number(field::TotalTime);
    default: return 0;
    }
}

bool numberField(int n)
{
    // The two position lists do not overlap. A position in neither, such as 0 or 25, makes
    // SpecialDetailValue return an empty cell.
    return n == 1 || (n >= 5 && n <= 11) || (n >= 13 && n <= 17) || n == 22 || n == 23 || (n >= 36 && n <= 95);
}

bool textField(int n)
{
    return n == 12 || (n >= 18 && n <= 21) || n == 24 || n == 34;
}

// The special columns of a single line.
void lineSpecials(DetailRow &row, const MinuteLine &line, double iq, const DetailLineContext &context)
{
    if (!context.special || !context.special->SpecialColumnsDefined)
        return;
    for (int c = 10; c <= 50; ++c) {
        // Empty cells are left out of the row, so the writer does not touch those columns.
        const DetailCell cell = SpecialDetailValue(context.special->column(c), line, iq, context.handOff);
        if (cell.kind != DetailCell::Kind::Empty)
            row.specials.emplace_back(c, cell);
    }
}

// The special columns of a group row: the kinds summed over the group's
// lines (per unit of the group for the first code text of a kind), a field
// column keeping the last value the group gives it.
void groupSpecials(DetailRow &row, const std::vector<MinuteLine> &lines, size_t first, size_t end, double iq,
                   double groupQuantity, const DetailLineContext &context)
{
    if (!context.special || !context.special->SpecialColumnsDefined)
        return;
    std::vector<std::pair<int, DetailCell>> specials;
    for (int c = 10; c <= 50; ++c) {
        const SpecialColumn &column = context.special->column(c);
        if (column.isCost()) {
            // Cost columns get a cell even when the sum is 0, unlike those of a single line, where
            // an unlisted kind leaves the column out.
            double sum = 0;
            for (size_t j = first; j < end; ++j)
                sum += groupShare(column, lines[j], iq, context.handOff);
            // With iq 2, two lines of TotalSupply 30 and 50 add 160; a group quantity of 4 makes
            // that 40 per unit. A zero quantity leaves the undivided sum.
            if (column.perUnit && groupQuantity != 0)
                sum /= groupQuantity;
            specials.emplace_back(c, DetailCell::of(sum));
        } else if (column.sum == Sum::Field) {
            DetailCell last;
            for (size_t j = first; j < end; ++j) {
                const DetailCell cell = SpecialDetailValue(column, lines[j], iq, context.handOff);
                // An empty value does not erase an earlier one, so a later member without the
                // field keeps what a previous member gave.
                if (cell.kind != DetailCell::Kind::Empty)
                    last = cell;
            }
            if (last.kind != DetailCell::Kind::Empty)
                specials.emplace_back(c, last);
        }
    }
    // Replaces the values lineSpecials stored for the opening line alone.
    row.specials = std::move(specials);
}

} // namespace

DetailCell SpecialDetailValue(const SpecialColumn &column, const MinuteLine &line, double iq,
                              const ReportHandOff &handOff)
{
    // An empty cell means the column does not concern this line; a zero means it does but has no
    // amount. Most sums are per unit, while FoQT and MoQT give the full quantity.
    if (column.sum == Sum::None)
        return {};
    if (column.sum == Sum::Field) {
        const int n = column.fieldPosition;
        // The range test has to come before isNull, which would otherwise be asked about a
        // position that does not exist.
        if (n < 0 || n >= kLineFieldCount || line.isNull(n))
            return {};
        if (numberField(n))
            return DetailCell::of(line.number(n));
        if (textField(n))
            return DetailCell::of(line.text(n));
        return {};
    }
    const double q = iq * line.number(field::Quantity);
    // Divides by q, so it may be called only after q is known to be non-zero. With iq 2, Quantity
    // 5 and amount 50, it gives 100 / 10 = 10.
    const auto perLine = [&](double amount) { return iq * amount / q; };
    if (column.sum == Sum::MnPR || column.sum == Sum::MnPV) {
        const bool supply = kindListed(column, line.at(field::LocalDouble));
        const bool labour = labourCurrencyListed(column, line, handOff);
        if (!supply && !labour)
            return {};
        if (q == 0)
            return DetailCell::of(0.0);
        const bool selling = column.sum == Sum::MnPV;
        double value = 0;
        if (supply)
            value = (selling ? line.number(field::KSPForSupply) : 1) * perLine(line.number(field::TotalSupply));
        if (labour)
            value += (selling ? line.number(field::KSPForTime) : 1) * perLine(line.number(field::TotalAmountForTime));
        return DetailCell::of(value);
    }
    if (!lineListed(column, line))
        return {};
    const double forced = line.number(field::FreeDouble2);
    const bool noPrice = line.number(field::PricePerUnit) == 0;
    const bool noTime = line.number(field::TimePerUnit) == 0;
    switch (column.sum) {
    case Sum::FoPR:
        // Without a quantity there is no total to divide, so the unit price is rebuilt from the
        // line's price, coefficient, currency and discount. The labour sums below do the same with
        // time.
        return DetailCell::of(q != 0 ? perLine(line.number(field::TotalSupply))
                                     : noPrice ? 0.0 : netUnitPrice(line, handOff));
    case Sum::FoPV:
        return DetailCell::of(line.number(field::KSPForSupply)
                              * (q != 0 ? perLine(line.number(field::TotalSupply))
                                        : noPrice ? 0.0 : netUnitPrice(line, handOff)));
    case Sum::FoPF:
    // A forced value of -1 is a marker for a zero price and is shown as 0, matching
    // TaskDetailRows.
    case Sum::MoPF: return DetailCell::of(forced == -1 ? 0.0 : forced);
    // This is the converted price before coefficient and discount, unlike FoPR.
    case Sum::FoPP: return DetailCell::of(line.number(field::PricePerUnit) * catalogueRate(line, handOff));
    case Sum::FoQT:
    case Sum::MoQT: return DetailCell::of(q);
    case Sum::MoPR:
        return DetailCell::of(q != 0 ? perLine(line.number(field::TotalAmountForTime))
                                     : noTime ? 0.0 : labourUnitCost(line, handOff));
    case Sum::MoPV:
        return DetailCell::of(line.number(field::KSPForTime)
                              * (q != 0 ? perLine(line.number(field::TotalAmountForTime))
                                        : noTime ? 0.0 : labourUnitCost(line, handOff)));
    case Sum::MoHR: {
        if (q != 0)
            return DetailCell::of(perLine(line.number(field::TotalTime)));
        // The quantity is zero here, so hours come from the unit time, with a zero coefficient
        // again meaning none.
        if (noTime)
            return DetailCell::of(0.0);
        double hours = line.number(field::TimePerUnit);
        if (const double t = line.number(field::CoeffOnTime); t != 0)
            hours *= t;
        return DetailCell::of(hours * handOff.HoursRateUnitPerHour[size_t(kindIndex(line.number(field::TimeKind)))]);
    }
    default: return {};
    }
}

std::vector<DetailRow> TaskDetailRows(const std::vector<MinuteLine> &lines, double IQ, DetailLineContext &context,
                                      bool &groupWritten)
{
    const ReportHandOff &handOff = context.handOff;
    const DetailSettings &detail = context.detail;
    const ReportSettings &settings = context.settings;
    std::vector<DetailRow> rows;
    // Tells the caller whether the last row produced was a group. It is reset for each line that
    // gets a row; lines dropped by the filter leave it as it was.
    groupWritten = false;
    if (lines.empty())
        return rows;

    size_t first = 0;
    bool pending = false;
    if (lines.front().lineNumber() == 0) {
        pending = lines.front().text(field::Unit) == QLatin1String("RECALC!");
        first = 1;
    }
    // A pending recalculation blocks both cost and selling figures, while out-of-date selling
    // prices leave the cost figures usable.
    const bool sellingUntrusted = handOff.SellingPricesOutOfDate || pending;

    for (size_t i = first; i < lines.size(); ++i) {
        const MinuteLine &line = lines[i];
        const bool marked = groupMark(line.mark(3));
        // With groups on, a marked line passes even without an amount, because the members it
        // gathers may have one.
        if (settings.WithDetailLines && !hasAmount(line, settings.AmountMode) && !(!detail.NoGroup && marked))
            continue;
        DetailRow row;
        const double q = IQ * line.number(field::Quantity);

        // Texts and keys.
        row.cells[2] = DetailCell::of(line.text(field::Description));
        if (detail.ShowReferences)
            row.cells[1] = DetailCell::of(line.text(field::Reference));
        if (detail.WithFamilies) {
            const QString family = line.text(field::Familly);
            // The blank test uses trimmed text, but a real family is stored untrimmed.
            row.familyKey = family.trimmed().isEmpty() ? kNoFamily : family;
            row.writesFamilyKey = true;
            if (detail.WithSourceTrees || detail.WithOwnTree) {
                // The task's own tree takes precedence: the line's source is then neither recorded
                // nor opened.
                if (detail.WithOwnTree) {
                    context.keyKind = context.ownTreeKeyKind;
                } else {
                    row.sourceDesignation = line.text(field::DatabaseSource);
                    row.writesSource = true;
                    const QString designation = row.sourceDesignation.trimmed().toUpper();
                    // Consecutive lines from the same source reuse the open database. If the
                    // designation is blank or opening fails, keyKind keeps its value from earlier
                    // lines, possibly from an earlier call with the same context.
                    if (!designation.isEmpty() && designation != context.families.openDesignation()
                        && context.families.open(row.sourceDesignation))
                        context.keyKind = context.families.keyKind();
                }
                switch (context.keyKind) {
                case 2: row.groupingKey = line.text(field::Familly); break;
                case 4: row.groupingKey = line.text(field::Supplier); break;
                case 3: row.groupingKey = line.text(field::UserDefinedField); break;
                default: row.groupingKey = line.text(field::Reference); break;
                }
                row.writesGroupingKey = true;
            }
        }
        row.cells[3] = DetailCell::of(line.text(field::Unit));
        // Only the displayed quantity is rounded; the cost figures of this row use the full q.
        row.cells[4] = DetailCell::of(RoundValue(q, int(handOff.NbDecRoundedQtyInMinutes)));

        // Cost.
        if (pending) {
            row.cells[5] = row.cells[6] = DetailCell::na();
        } else {
            double unit;
            // IQ cancels out when there is a quantity: IQ 2, Quantity 3 and TotalCost 45 give 90 /
            // 6 = 15. Without one, the cost is rebuilt from price and time, or, if both are zero,
            // taken from the total as it stands.
            if (q != 0)
                unit = IQ * line.number(field::TotalCost) / q;
            else if (line.number(field::TimePerUnit) != 0 || line.number(field::PricePerUnit) != 0)
                unit = unitCostFromComponents(line, handOff);
            else
                unit = IQ * line.number(field::TotalCost);
            row.cells[5] = DetailCell::of(RoundValue(unit, context.priceDecimals));
            // Uses the rounded unit cost so the total agrees with the price shown, but the
            // unrounded quantity: 1.23456 at 10 gives 12.3456.
            row.cells[6] = DetailCell::of(q * row.cells[5].number);
        }

        // Selling amounts.
        if (sellingUntrusted) {
            sellingNotAvailable(row);
        } else {
            const double forced = line.number(field::FreeDouble2);
            double s;
            // A forced price of -1 and hidden prices both give 0; any other non-zero forced price
            // overrides FreeDouble1.
            if (forced == -1 || context.hideSellingPrices)
                s = 0;
            else
                s = forced != 0 ? forced : line.number(field::FreeDouble1);
            setSelling(row, s);
        }

        lineSpecials(row, line, IQ, context);

        row.italic = line.mark(5) == QLatin1Char('X');
        row.bold = line.mark(6) == QLatin1Char('X');
        row.underline = line.mark(7) == QLatin1Char('X');

        // A group of lines: this line and the following members, in one row.
        groupWritten = false;
        if (!detail.NoGroup && marked) {
            double costSum = 0, sellingSum = 0;
            const double groupQuantity = q;
            size_t j = i;
            // The opening line is counted whatever its mark, then each 'G' line directly after it.
            // Members are not filtered by amount, and their texts, keys and styles are dropped in
            // favour of the opening line's.
            do {
                costSum += IQ * lines[j].number(field::TotalCost);
                sellingSum += IQ * lines[j].number(field::LineSellingPrice);
                ++j;
            } while (j < lines.size() && lines[j].mark(3) == QLatin1Char('G'));
            groupSpecials(row, lines, i, j, IQ, groupQuantity, context);
            // The loop's own increment then moves to the first line after the group, so no member
            // also gets a row of its own.
            i = j - 1;
            groupWritten = true;
            row.isGroup = true;
            if (row.cells[3].text.trimmed().isEmpty())
                row.cells[3] = DetailCell::of(msg(kGroupUnit));
            // The rounded quantity is tested, so 0.0004 at three decimals also becomes 1. This
            // keeps the divisions below away from zero.
            if (row.cells[4].number == 0)
                row.cells[4] = DetailCell::of(1);
            const double shownQuantity = row.cells[4].number;
            if (pending) {
                row.cells[5] = row.cells[6] = DetailCell::na();
            } else {
                // The whole group's cost is spread over the opening line's quantity: costs of 30
                // and 50 with IQ 1 and quantity 2 give 40 per unit and 80 in total.
                row.cells[5] = DetailCell::of(RoundValue(costSum / shownQuantity, context.priceDecimals));
                row.cells[6] = DetailCell::of(row.cells[5].number * groupQuantity);
            }
            if (sellingUntrusted)
                sellingNotAvailable(row);
            else
                setSelling(row, context.hideSellingPrices ? 0 : RoundValue(sellingSum / shownQuantity, context.priceDecimals));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void WriteDetailRows(sheet::Workbook &book, int firstRow, const std::vector<DetailRow> &rows, int &nextNumber,
                     const ReportHandOff &handOff)
{
    constexpr int kSheet = 1;
    if (rows.empty())
        return;
    // The last row is inclusive: three rows from row 10 end at 12. An empty list returned above,
    // as it would give a last row before the first.
    const int lastRow = firstRow + int(rows.size()) - 1;
    const auto fontOf = [&handOff](sheet::CellFormat &format) {
        takeTextStyle(format, handOff.NTp);
        format.strikeOut = false;
        format.fontColor = 0xff000000;
    };
    // The base style covers the full width first; applied after the loop it would wipe out the
    // line styles set there.
    book.changeFormat(kSheet, sheet::Area{firstRow, 1, lastRow, kLastColumn}, fontOf);
    int row = firstRow;
    for (const DetailRow &detail : rows) {
        for (int column = 1; column <= 9; ++column) {
            const DetailCell &cell = detail.cells[size_t(column)];
            switch (cell.kind) {
            case DetailCell::Kind::Empty: break;
            case DetailCell::Kind::Number: book.setNumber(kSheet, row, column, cell.number); break;
            case DetailCell::Kind::Text: book.setText(kSheet, row, column, cell.text); break;
            // Written as a formula rather than text, so formulas that refer to the cell see the
            // not-available value.
            case DetailCell::Kind::NotAvailable: book.setFormula(kSheet, row, column, kNotAvailable); break;
            }
        }
        // The flags decide, not the texts, so keys that were not asked for leave columns 107 to
        // 109 alone.
        if (detail.writesGroupingKey)
            book.setText(kSheet, row, 107, detail.groupingKey);
        if (detail.writesFamilyKey)
            book.setText(kSheet, row, 108, detail.familyKey);
        if (detail.writesSource)
            book.setText(kSheet, row, 109, detail.sourceDesignation);
        for (const auto &[column, cell] : detail.specials) {
            if (cell.kind == DetailCell::Kind::Number)
                book.setNumber(kSheet, row, column, cell.number);
            else if (cell.kind == DetailCell::Kind::Text)
                book.setText(kSheet, row, column, cell.text);
        }
        // The counter belongs to the caller and keeps running, so rows from successive calls get
        // increasing sequence numbers.
        book.setNumber(kSheet, row, kSequenceKeyColumn, nextNumber++);
        // The row already has the base style, so column 2 is changed only when the line's italic,
        // bold or underline differs from it.
        if (detail.italic != handOff.NTp.pItalic || detail.bold != handOff.NTp.pBold
            || detail.underline != handOff.NTp.pUnderline)
            book.changeFormat(kSheet, sheet::Area{row, 2, row, 2}, [&](sheet::CellFormat &format) {
                format.italic = detail.italic;
                format.bold = detail.bold;
                format.underline = detail.underline;
            });
        ++row;
    }
}

} // namespace kz::report
