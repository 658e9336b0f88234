/*
 * Folds minute lines under one visible head row, either by kind, when kinds are shown as columns,
 * or by the marks in FreeField. beforeLine takes the lines in row order and carries the open kind
 * head from one to the next, each member adding its values to the head's cells. afterLines closes
 * the last head, links ordinary rows to their kind columns, turns kind numbers into text, then
 * folds the marked groups from the finished rows. Totals are folded in the grid alone, while wrong
 * roles and moved added fields are also corrected in `Minute`. CheckMinuteCellLocked relies on the
 * row letters and kind texts left here.
 */
#include "minute_kind_rows.h"

#include "line_recompute.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"

#include <algorithm>
#include <cmath>

namespace kz {

namespace {

using sheet::Area;
using sheet::CellFormat;

// Both ways of folding loop over this list: a field added here is summed into the head row by
// foldKindLine, and by consolidateGroup, which also zeroes it on the members.
constexpr int kFoldedTotals[] = {MinuteField::TotalSupply, MinuteField::TotalTime, MinuteField::TotalAmountForTime,
                                 MinuteField::TotalCost, MinuteField::LineSellingPrice};
// A group head row stays open to these fields (the rest is locked).
constexpr int kOpenOnGroupHeads[] = {MinuteField::Quantity, MinuteField::Unit,     MinuteField::Description,
                                     MinuteField::Supplier, MinuteField::Reference, MinuteField::Familly,
                                     MinuteField::UserDefinedField};

// Unused slots of the array hold 0, so a line without a kind (0) would match one of them but for
// the first test.
bool shown(const std::array<int, 10> &kinds, int kind)
{
    return kind > 0 && std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// 0 counts like 1 as no coefficient, so neither makes a line carry data of its kind.
bool neutralCoefficient(double coefficient)
{
    return coefficient == 1 || coefficient == 0;
}

// Halves go away from zero. 12.346 to 1 decimal is 123.46, rounded to 123, giving 12.3; a negative
// count rounds to tens or more, so 1234 to -1 gives 1230.
double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

KindRowFolding::KindRowFolding(EstimateContext &estimate, LineWriting &writing)
    : m_estimate(estimate), m_writing(writing)
{
}

int KindRowFolding::column(int field) const
{
    return GetTheColFromField(*m_writing.grid, field);
}

// The assignments go into the statement as text, since field names cannot be bound: pass fixed
// fragments or catalogue names there. The line's key is bound.
void KindRowFolding::correct(const QString &assignments, const QString &task, int lineNumber)
{
    m_estimate.WPRObject().execute(
        QStringLiteral("UPDATE Minute SET %1 WHERE TaskIndex = ? AND LineNumber = ?").arg(assignments),
        {task, lineNumber});
}

// Kinds in columns are folded line by line as the rows come, and take precedence here; marked
// groups can only be folded in afterLines.
bool KindRowFolding::beforeLine(db::Recordset &line, int row)
{
    const MinuteGridState &grid = *m_writing.grid;
    if (grid.ThereAreRowInColsShown)
        return foldKindLine(line, row);
    if (grid.TheRowsAreShownGrouped) {
        // The row's FreeField is read back from the cell once it is written.
        m_writing.book->setText(kMinuteSheet, row, grid.RowKindColumn, QString());
    }
    return false;
}

// Kinds shown as columns: the role of the line on `row`.
bool KindRowFolding::foldKindLine(db::Recordset &line, int row)
{
    const MinuteGridState &grid = *m_writing.grid;
    sheet::Workbook &book = *m_writing.book;
    auto number = [&](int field) { return lineValue(m_writing, line, field).toDouble(); };
    const QString task = lineValue(m_writing, line, MinuteField::TaskIndex).toString();
    const int lineNumber = lineValue(m_writing, line, MinuteField::LineNumber).toInt();
    const int supplyKind = int(number(MinuteField::SupplyKind)), hoursKind = int(number(MinuteField::TimeKind));

    // Either half can rule the line out: it must carry no data of a kind without a column, which
    // folding would hide, and at least one half must have a shown kind with a value. With supply
    // kind 3 shown, a price of 12 and no time qualify; add a TimePerUnit of 2 in an hours kind not
    // shown and the line is an ordinary one.
    bool kindLine = true, supplyPart = false, hoursPart = false;
    const bool supplyData = number(MinuteField::PricePerUnit) != 0 || number(MinuteField::LocalDouble) != 0
                            || number(MinuteField::PriceOff) != 0 || !neutralCoefficient(number(MinuteField::CoeffOnPrice));
    if (!shown(grid.SupplyKindsShown, supplyKind)) {
        kindLine = !supplyData;
    } else if (number(MinuteField::PricePerUnit) != 0) {
        supplyPart = true;
    } else {
        // A shown kind with no price has nothing to put in its columns, so the record loses its
        // kind and currency. The line may still qualify through its hours.
        correct(QStringLiteral("SupplyKind = 0, LocalDouble = 0"), task, lineNumber);
    }
    // The hours are looked at only when the supply half has not ruled the line out, so a refused
    // line keeps its TimeKind and TimeUnit.
    if (kindLine) {
        if (!shown(grid.HoursKindsShown, hoursKind)) {
            kindLine = number(MinuteField::TimePerUnit) == 0 && neutralCoefficient(number(MinuteField::CoeffOnTime));
        } else if (number(MinuteField::TimePerUnit) != 0) {
            hoursPart = true;
        } else {
            correct(QStringLiteral("TimeKind = 0, TimeUnit = ''"), task, lineNumber);
        }
    }
    kindLine = kindLine && (supplyPart || hoursPart);
    const int role = int(number(MinuteField::EncodingFreeNumField));
    if (!kindLine) {
        // A role left on a line that no longer qualifies is cleared, and the open head is closed
        // so that later members cannot attach to it across this line.
        if (role != 0)
            correct(QStringLiteral("EncodingFreeNumField = 0"), task, lineNumber);
        closeKindHead();
        return false;
    }
    if (role == 1) {
        // The previous head must be closed first: closeKindHead writes to the record named by
        // m_headTask and m_headLine, which are replaced just below.
        closeKindHead();
        m_headRow = row;
        m_headTask = task;
        m_headLine = lineNumber;
        m_headSupplyKinds.fill(false);
        m_headHoursKinds.fill(false);
        if (supplyPart)
            m_headSupplyKinds[size_t(supplyKind)] = true;
        if (hoursPart)
            m_headHoursKinds[size_t(hoursKind)] = true;
        book.setText(kMinuteSheet, row, grid.RowKindColumn, QStringLiteral("C"));
        if (grid.DebugDisplay)
            return false;
        // The head's own totals go in as plain numbers because the members that follow add to
        // these very cells. A null total leaves its cell alone.
        for (int field : kFoldedTotals) {
            if (column(field) > 0 && !lineValue(m_writing, line, field).isNull())
                book.setNumber(kMinuteSheet, row, column(field), number(field));
        }
        return true;
    }
    // A member needs an open head that does not itself hold the same kind, as both would claim the
    // same columns. Under a head with a price in supply kind 3, a role 2 line also priced in kind
    // 3 loses its role and closes the head, so the role 2 lines after it lose theirs too, until
    // the next head.
    const bool member = role == 2 && m_headRow > 0 && !(supplyPart && m_headSupplyKinds[size_t(supplyKind)])
                        && !(hoursPart && m_headHoursKinds[size_t(hoursKind)]);
    if (!member) {
        if (role != 0)
            correct(QStringLiteral("EncodingFreeNumField = 0"), task, lineNumber);
        closeKindHead();
        return false;
    }
    book.setText(kMinuteSheet, row, grid.RowKindColumn, QStringLiteral("H"));
    if (!grid.DebugDisplay)
        book.setRowsHidden(kMinuteSheet, row, row, true);
    const EstimateRates &rates = *m_writing.rates;
    // The offsets from the group's first column are price, currency, price off and coefficient.
    // The field lists in afterLines follow the same order and must change with it.
    if (supplyPart && grid.SupplyKindColumn[size_t(supplyKind)] > 0) {
        const int c = grid.SupplyKindColumn[size_t(supplyKind)];
        book.setNumber(kMinuteSheet, m_headRow, c, number(MinuteField::PricePerUnit));
        const int currency = int(number(MinuteField::LocalDouble));
        // The range test guards the index into CurrencyCode; a line with currency 0 leaves the
        // head's currency cell as it is.
        if (currency >= 1 && currency <= 99)
            book.setText(kMinuteSheet, m_headRow, c + 1,
                         kindText(currency, rates.CurrencyCode[size_t(currency)].trimmed(), m_writing.nameFirst));
        book.setNumber(kMinuteSheet, m_headRow, c + 2, number(MinuteField::PriceOff));
        if (number(MinuteField::CoeffOnPrice) != 1)
            book.setNumber(kMinuteSheet, m_headRow, c + 3, number(MinuteField::CoeffOnPrice));
    }
    if (hoursPart && grid.HoursKindColumn[size_t(hoursKind)] > 0) {
        const int c = grid.HoursKindColumn[size_t(hoursKind)];
        book.setNumber(kMinuteSheet, m_headRow, c, number(MinuteField::TimePerUnit));
        book.setText(kMinuteSheet, m_headRow, c + 1, lineValue(m_writing, line, MinuteField::TimeUnit).toString());
        if (number(MinuteField::CoeffOnTime) != 1)
            book.setNumber(kMinuteSheet, m_headRow, c + 2, number(MinuteField::CoeffOnTime));
    }
    // With DebugDisplay the member's row stays visible with its own amounts, so nothing is summed
    // into the head and no added field is moved.
    if (grid.DebugDisplay)
        return true;
    // The head's cell is the running sum: a head of 100 with members of 25 and 10 shows 125, then
    // 135.
    for (int field : kFoldedTotals) {
        if (column(field) > 0 && !lineValue(m_writing, line, field).isNull())
            book.setNumber(kMinuteSheet, m_headRow, column(field),
                           book.number(kMinuteSheet, m_headRow, column(field)) + number(field));
    }
    // Added fields are moved, not just summed for display: a head at 5 and a member at 3 give 8 in
    // the head's cell and 0 in the member's record, and closeKindHead later stores the 8. Fields
    // without a column are left where they are.
    for (int field = MinuteField::FirstAddedField; field <= MinuteField::LastAddedField; ++field) {
        const db::Value value = lineValue(m_writing, line, field);
        if (column(field) < 1 || value.isNull() || value.toDouble() == 0)
            continue;
        book.setNumber(kMinuteSheet, m_headRow, column(field),
                       book.number(kMinuteSheet, m_headRow, column(field)) + value.toDouble());
        // Without this zero the next binding would add the same value to the head again; a zero is
        // skipped by the test above.
        correct(QStringLiteral("%1 = 0").arg(MinuteFieldCatalogue[size_t(field)].FieldName), task, lineNumber);
        m_addedFieldsMoved = true;
    }
    return true;
}

// The head takes the added-field values its members moved into its row.
void KindRowFolding::closeKindHead()
{
    // The sums exist only in the grid until this point, so they are read back from the head's
    // cells. The head's record is left alone when no member moved a value.
    if (m_headRow > 0 && m_addedFieldsMoved) {
        for (int field = MinuteField::FirstAddedField; field <= MinuteField::LastAddedField; ++field) {
            if (column(field) > 0)
                m_estimate.WPRObject().execute(
                    QStringLiteral("UPDATE Minute SET %1 = ? WHERE TaskIndex = ? AND LineNumber = ?")
                        .arg(MinuteFieldCatalogue[size_t(field)].FieldName),
                    {m_writing.book->number(kMinuteSheet, m_headRow, column(field)), m_headTask, m_headLine});
        }
    }
    // Row 0 means no open head. The flag is cleared with it, so the next head is not written for
    // values moved to this one.
    m_headRow = 0;
    m_addedFieldsMoved = false;
}

void KindRowFolding::afterLines(int firstRow, int lastRow)
{
    // The last head has no following line to close it, and its moved values would otherwise never
    // reach its record.
    closeKindHead();
    const MinuteGridState &grid = *m_writing.grid;
    sheet::Workbook &book = *m_writing.book;
    if (grid.ThereAreRowInColsShown) {
        // The group columns of a line's own kind refer to the line's cells.
        struct Group
        {
            const std::array<int, 10> &kinds;
            const std::array<int, 100> &columns;
            int kindField;
            std::vector<int> fields;
        };
        const Group groups[] = {
            {grid.SupplyKindsShown, grid.SupplyKindColumn, MinuteField::SupplyKind,
             {MinuteField::PricePerUnit, MinuteField::LocalDouble, MinuteField::PriceOff, MinuteField::CoeffOnPrice}},
            {grid.HoursKindsShown, grid.HoursKindColumn, MinuteField::TimeKind,
             {MinuteField::TimePerUnit, MinuteField::TimeUnit, MinuteField::CoeffOnTime}},
        };
        for (const Group &group : groups) {
            const int kindColumn = column(group.kindField);
            for (int kind : group.kinds) {
                // Empty kind slots, kinds without columns and a hidden kind field are skipped:
                // without the kind's cell a row cannot be matched to its group.
                if (kind < 1 || kindColumn < 1 || group.columns[size_t(kind)] < 1)
                    continue;
                for (int row = firstRow; row <= lastRow; ++row) {
                    // Folded members are passed over, their values being already in the head's
                    // row. The comparison needs the kind as a number, so this loop must run before
                    // the kind cells become text.
                    if (int(book.number(kMinuteSheet, row, kindColumn)) != kind
                        || book.text(kMinuteSheet, row, grid.RowKindColumn) == QLatin1String("H"))
                        continue;
                    // The position in the field list is also the offset in the group, so the first
                    // field goes to the group's first column.
                    for (size_t sub = 0; sub < group.fields.size(); ++sub) {
                        if (column(group.fields[sub]) > 0)
                            book.setFormula(kMinuteSheet, row, group.columns[size_t(kind)] + int(sub),
                                            sheet::columnName(column(group.fields[sub])) + QString::number(row));
                    }
                }
            }
        }
        // Only cells still holding a number are converted, which leaves alone those already
        // showing text.
        const EstimateRates &rates = *m_writing.rates;
        for (int row = firstRow; row <= lastRow; ++row) {
            for (const auto &[field, names] : {std::pair{MinuteField::SupplyKind, &rates.SupplyKindName},
                                               std::pair{MinuteField::TimeKind, &rates.HoursRateName}}) {
                const int c = column(field);
                const int kind = c > 0 ? int(book.number(kMinuteSheet, row, c)) : 0;
                if (kind >= 1 && kind <= 99 && book.cellType(kMinuteSheet, row, c) == sheet::CellType::Number)
                    book.setText(kMinuteSheet, row, c, kindText(kind, (*names)[size_t(kind)].trimmed(), m_writing.nameFirst));
            }
        }
    }
    if (grid.TheRowsAreShownGrouped) {
        for (int row = firstRow; row <= lastRow; ++row)
            groupRow(row);
        // A group that runs to the last row meets no later row to end it.
        if (m_groupHeadRow > 0)
            consolidateGroup(m_groupHeadRow, lastRow);
        m_groupHeadRow = 0;
    }
}

// Rows shown grouped: the role of `row` from its FreeField character 3.
void KindRowFolding::groupRow(int row)
{
    const MinuteGridState &grid = *m_writing.grid;
    sheet::Workbook &book = *m_writing.book;
    // Characters 3 and 4 are read without a length test, so the text must have at least four
    // characters.
    const QString freeField = freeFieldOfRow(m_writing, row);
    const QChar role = freeField.at(2), rule = freeField.at(3);
    if (role == QLatin1Char('F')) {
        if (m_groupHeadRow > 0)
            consolidateGroup(m_groupHeadRow, row - 1);
        book.setText(kMinuteSheet, row, grid.RowKindColumn, QStringLiteral("C"));
        // Rows with S, R or T in character 4 are not locked here; V, U and W join them only while
        // GroupChangeIsLocked is set.
        const bool ruled = QStringLiteral("SRT").contains(rule)
                           || (grid.GroupChangeIsLocked && QStringLiteral("VUW").contains(rule));
        if (!ruled) {
            // The whole row is locked first, then the open fields are released; the other order
            // would lock them again.
            book.changeFormat(kMinuteSheet, Area{row, 1, row, grid.LastBoundColumn}, [](CellFormat &f) { f.locked = true; });
            for (int field : kOpenOnGroupHeads) {
                if (column(field) > 0)
                    book.changeFormat(kMinuteSheet, Area{row, column(field), row, column(field)},
                                      [](CellFormat &f) { f.locked = false; });
            }
        }
        m_groupHeadRow = row;
        return;
    }
    // m_groupHeadRow stays as it is, so the group keeps growing until another head or an ordinary
    // row ends it.
    if (role == QLatin1Char('G') && m_groupHeadRow > 0) {
        book.setRowsHidden(kMinuteSheet, row, row, true);
        book.setText(kMinuteSheet, row, grid.RowKindColumn, QStringLiteral("H"));
        book.changeFormat(kMinuteSheet, Area{row, 1, row, grid.LastBoundColumn}, [](CellFormat &f) { f.locked = true; });
        return;
    }
    if (role == QLatin1Char('G')) {
        // A member without its head is an ordinary line.
        QString corrected = freeField;
        // The mark is blanked in the record and in the shown cell, then the row goes on below as
        // an ordinary one.
        corrected[2] = QLatin1Char(' ');
        m_estimate.WPRObject().execute(
            QStringLiteral("UPDATE Minute SET FreeField = ? WHERE TaskIndex = ? AND LineNumber = ?"),
            {corrected, book.text(kMinuteSheet, row, 2), int(book.number(kMinuteSheet, row, 3))});
        if (column(MinuteField::FreeField) > 0)
            book.setText(kMinuteSheet, row, column(MinuteField::FreeField), corrected);
    }
    book.setText(kMinuteSheet, row, grid.RowKindColumn, QString());
    // An ordinary row ends the group on the row above it.
    if (m_groupHeadRow > 0)
        consolidateGroup(m_groupHeadRow, row - 1);
    m_groupHeadRow = 0;
}

// The head row of a group shows the group's totals (grid values only).
void KindRowFolding::consolidateGroup(int headRow, int lastRow)
{
    sheet::Workbook &book = *m_writing.book;
    // A field without a column reads as 0 and ignores writes, so a value derived from a hidden
    // total comes out as 0.
    auto cell = [&](int field, int row) { return column(field) > 0 ? book.number(kMinuteSheet, row, column(field)) : 0; };
    auto set = [&](int field, int row, double value) {
        if (column(field) > 0)
            book.setNumber(kMinuteSheet, row, column(field), value);
    };
    // The sum starts with the head's own amount, and members are set to 0 so that adding up the
    // column counts each amount once: 40, 35 and 25 become 100, 0 and 0.
    for (int field : kFoldedTotals) {
        double sum = 0;
        for (int row = headRow; row <= lastRow; ++row) {
            sum += cell(field, row);
            if (row > headRow)
                set(field, row, 0);
            // These are cleared on the head as well as on the members; the head's FreeDouble1 is
            // filled again further down.
            if (field == MinuteField::TotalCost) {
                set(MinuteField::KSPForSupply, row, 0);
                set(MinuteField::KSPForTime, row, 0);
                set(MinuteField::FreeDouble1, row, 0);
            }
        }
        set(field, headRow, sum);
    }
    const int unit = column(MinuteField::Unit);
    if (unit > 0 && book.text(kMinuteSheet, headRow, unit).trimmed().isEmpty())
        book.setText(kMinuteSheet, headRow, unit, msg(2411));
    // The members' unit prices and times cannot be added up, so the head's are derived from the
    // summed totals: a TotalSupply of 100 for a quantity of 4 gives 25. A zero quantity gives 0
    // instead of a division.
    const double quantity = cell(MinuteField::Quantity, headRow);
    set(MinuteField::PricePerUnit, headRow, quantity != 0 ? cell(MinuteField::TotalSupply, headRow) / quantity : 0);
    set(MinuteField::TimePerUnit, headRow, quantity != 0 ? cell(MinuteField::TotalTime, headRow) / quantity : 0);
    // One kind, currency or coefficient cannot stand for the whole group, so the head shows none.
    for (int field : {MinuteField::LocalDouble, MinuteField::SupplyKind, MinuteField::PriceOff, MinuteField::CoeffOnPrice,
                      MinuteField::TimeUnit, MinuteField::TimeKind, MinuteField::CoeffOnTime})
        set(field, headRow, 0);
    const int decimals = 2 - m_writing.sharedRoundedMinute;
    // The line price is rebuilt from the rounded unit price so that the two agree. With 2
    // decimals, 100 for a quantity of 3 gives 33.33, and the head then shows 99.99.
    const double selling = cell(MinuteField::LineSellingPrice, headRow);
    const double unitSelling = quantity != 0 ? roundTo(selling / quantity, decimals) : 0;
    set(MinuteField::FreeDouble1, headRow, unitSelling);
    set(MinuteField::LineSellingPrice, headRow, unitSelling * quantity);
    if (quantity != 0) {
        set(MinuteField::FreeDouble2, headRow, roundTo(cell(MinuteField::LineSellingPrice, headRow) / quantity, decimals));
        for (int row = headRow + 1; row <= lastRow; ++row)
            set(MinuteField::FreeDouble2, row, 0);
    } else {
        // Without a quantity there is no unit price to derive, so the head takes the sum of
        // FreeDouble2 times the special column over the group. Each member's value is read before
        // it is cleared; without that column the sum is 0.
        const int special = m_writing.grid->SpecialColumn7460;
        double sum = 0;
        for (int row = headRow; row <= lastRow && special > 0; ++row) {
            sum += cell(MinuteField::FreeDouble2, row) * book.number(kMinuteSheet, row, special);
            if (row > headRow)
                set(MinuteField::FreeDouble2, row, 0);
        }
        set(MinuteField::FreeDouble2, headRow, sum);
    }
}

// The tests go from the row's letter to the column and then to the line's own kinds, and the first
// that fails gives the message. Nothing is refused in view N or while kinds are not shown as
// columns.
MinuteCellRefusal CheckMinuteCellLocked(EstimateContext &estimate, int row, int column)
{
    const MinuteGridState &grid = minuteGridState(estimate);
    if (estimate.view() == View::N || grid.ThereAreRowInColsShown != -1)
        return {};
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const QString kind = book.text(kMinuteSheet, row, grid.RowKindColumn);
    const int code = GetTheStoredColInt(grid, column);
    if (kind == QLatin1String("H"))
        return {1431, {}};
    // Ordinals from PricePerUnit to CoeffOnTime, without the totals and TimeUnit. On a head they
    // are refused because its row stands for several kinds.
    constexpr int kKindFields[] = {5, 6, 7, 8, 9, 11, 13, 14};
    if (kind == QLatin1String("C") && std::find(std::begin(kKindFields), std::end(kKindFields), code) != std::end(kKindFields))
        return {4347, {}};
    // Only cells of the kind groups on rows with a blank heading go further.
    if (code <= kSupplyKindColumnCode || code >= 1200 || !book.rowHeading(kMinuteSheet, row).isEmpty())
        return {};
    const bool nameFirst = kindTextsNameFirst(estimate);
    auto cell = [&](int field) {
        const int c = GetTheColFromField(grid, field);
        return c > 0 ? book.number(kMinuteSheet, row, c) : 0;
    };
    // The kind is read as text, since afterLines replaced the numbers; kindNumberOfText turns it
    // back with the same name order.
    auto kindCell = [&](int field) {
        const int c = GetTheColFromField(grid, field);
        return c > 0 ? book.text(kMinuteSheet, row, c) : QString();
    };
    const QString supplyText = kindCell(MinuteField::SupplyKind);
    // The same test as in foldKindLine: a line whose supply data belongs to a kind without a
    // column cannot become a kind line. Both halves are checked whichever group the cell is in, so
    // a price of 12 in a kind not shown refuses an hours column too, with 6548.
    const bool supplyFree = shown(grid.SupplyKindsShown, kindNumberOfText(supplyText, nameFirst))
                            || (cell(MinuteField::PricePerUnit) == 0 && cell(MinuteField::LocalDouble) == 0
                                && cell(MinuteField::PriceOff) == 0 && neutralCoefficient(cell(MinuteField::CoeffOnPrice)));
    if (!supplyFree)
        return {6548, supplyText};
    const QString hoursText = kindCell(MinuteField::TimeKind);
    const bool hoursFree = shown(grid.HoursKindsShown, kindNumberOfText(hoursText, nameFirst))
                           || (cell(MinuteField::TimePerUnit) == 0 && neutralCoefficient(cell(MinuteField::CoeffOnTime)));
    if (!hoursFree)
        return {6549, hoursText};
    return {};
}

} // namespace kz
