/*
 * Writes one grid row again from its Minute record, found by the task and line number the row
 * itself carries. ShowMinuteLineInRow opens the record, gathers what writing needs into a
 * Redisplay and hands it to writeRow, which fills plain cells first, then kinds, coefficients,
 * added fields and kind groups. Data also flows back: neutral coefficients, clamped list entries
 * and the results of column formulas are stored in the record. Automatic recalculation is off
 * while the row is written, so formula results need an explicit recalc before they are read.
 */
#include "line_redisplay.h"

#include "minute_grid.h"
#include "minute_line_cells.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minutecolumns/formula_for_row.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"

#include <algorithm>
#include <cmath>

namespace kz {

namespace {

using namespace MinuteField;

constexpr int kTextFields[] = {Description, Unit, TimeUnit, Supplier, Reference, Familly, UserDefinedField,
                               DatabaseSource, FreeField, EncodingFreeTextField, FreeUSERTextField};
// Kinds, coefficients, the whole-minute index and the forced price are in neither list, because
// writeRow shows them by rules of their own.
constexpr int kNumberFields[] = {Quantity,    PricePerUnit, PriceOff,     TotalSupply,  TimePerUnit,
                                 TotalTime,   TotalAmountForTime, TotalCost, KSPForSupply, KSPForTime,
                                 LineSellingPrice, FreeDouble1, EncodingFreeNumField, ArticleDate, AlterDate};
constexpr int kFirstListSheet = 20, kLastListSheet = 37, kLastListEntry = 499;

// The fields a kind group's sub-columns stand for, in turn.
constexpr int kSupplyGroupFields[] = {PricePerUnit, LocalDouble, PriceOff, CoeffOnPrice};
// The position in these arrays is the offset of the column within its group, so their lengths must
// stay equal to the 4 and 3 used as divisors in showKindGroups.
constexpr int kHoursGroupFields[] = {TimePerUnit, TimeUnit, CoeffOnTime};

// One line being shown again: its record, its row and what writing needs.
struct Redisplay
{
    EstimateContext &estimate;
    LineWriting writing;
    // Held by reference: the recordset must stay open for as long as this object is used.
    db::Recordset &line;
    int row;
    QString task;
    int lineNumber;

    sheet::Workbook &book() { return *writing.book; }
    db::Value value(int field) const { return lineValue(writing, line, field); }
    double number(int field) const { return value(field).toDouble(); }
    // A result under 1 means the field has no column in the grid; callers test for it before
    // writing.
    int column(int field) const { return GetTheColFromField(*writing.grid, field); }
    // Corrects one field of the record (the shown value follows the rule).
    void correct(int field, double corrected)
    {
        // A column name cannot be a bound parameter, so it is put in from the catalogue, which
        // must have been built. Callers go on with the corrected number they hold and do not read
        // it back from the open recordset.
        estimate.WPRObject().execute(
            QStringLiteral("UPDATE Minute SET %1 = ? WHERE TaskIndex = ? AND LineNumber = ?")
                .arg(MinuteFieldCatalogue[size_t(field)].FieldName),
            {corrected, task, lineNumber});
    }
};

void showKind(Redisplay &r, int field, const std::array<QString, 100> &names)
{
    const int c = r.column(field);
    if (c < 1)
        return;
    const int kind = int(r.number(field));
    // The test also keeps the index inside the 100 names. A kind of 2 named USD shows as "02 -
    // USD", or "USD [02]" with the name first.
    if (kind < 1 || kind > 99)
        // No kind: nothing shown, as for an empty line.
        r.book().clearRange(kMinuteSheet, sheet::Area{r.row, c, r.row, c}, sheet::ClearKind::Contents);
    else
        r.book().setText(kMinuteSheet, r.row, c, kindText(kind, names[size_t(kind)].trimmed(), r.writing.nameFirst));
}

// A coefficient shows the factor the line is priced with: a stored 0 is made
// the neutral 1, in the record and on screen.
void showCoefficient(Redisplay &r, int field)
{
    const int c = r.column(field);
    if (c < 1)
        return;
    const db::Value v = r.value(field);
    double shown = v.toDouble();
    if (shown == 0) {
        // A Null is shown as 1 as well, but stays Null in the record.
        if (!v.isNull())
            r.correct(field, 1);
        shown = 1;
    }
    r.book().setNumber(kMinuteSheet, r.row, c, shown);
}

// Added fields 36 to 95: list entries, column formulas or plain numbers.
// True when a column formula was written.
bool showAddedFields(Redisplay &r)
{
    bool formulas = false;
    for (int field = FirstAddedField; field <= LastAddedField; ++field) {
        const int c = r.column(field);
        if (c < 1)
            continue;
        // A list column whose sheet lies outside 20 to 37 is treated like any other: by its
        // formula, or else as a number.
        const MinuteColumnDescriptor &descriptor = r.writing.layout->MinuteColumns[size_t(field)];
        if (descriptor.ListBox == -1 && descriptor.SummarySheet >= kFirstListSheet
            && descriptor.SummarySheet <= kLastListSheet) {
            const int stored = int(r.number(field));
            const int entry = std::clamp(stored, 0, kLastListEntry);
            // A stored 612 becomes 499 and a stored -3 becomes 0, in the record too; entry 0 shows
            // as an empty text.
            if (entry != stored)
                r.correct(field, entry);
            if (entry > 0)
                r.book().setText(kMinuteSheet, r.row, c, listEntryText(r.writing, descriptor.SummarySheet, entry));
            else
                r.book().setText(kMinuteSheet, r.row, c, QString());
            continue;
        }
        QString formula = descriptor.ColumnFormula.trimmed();
        // One leading @ or # is a mark on the descriptor and not part of the formula.
        if (formula.startsWith(QLatin1Char('@')) || formula.startsWith(QLatin1Char('#')))
            formula = formula.mid(1).trimmed();
        formula = formula.left(255);
        if (!formula.isEmpty()) {
            const QString moved = FormulaForRow(r.book(), formula, r.row, c);
            // A formula that cannot be moved to this row or that the sheet refuses leaves the cell
            // as it was; the stored number is not shown in its place.
            if (!moved.isEmpty() && r.book().setFormula(kMinuteSheet, r.row, c, moved) == sheet::SheetError::None)
                formulas = true;
            continue;
        }
        r.book().setNumber(kMinuteSheet, r.row, c, r.number(field));
    }
    return formulas;
}

// Kinds shown as column groups: the group of the line's own kind refers to
// the line's cells, the other groups show 0 (a head row keeps its members').
void showKindGroups(Redisplay &r)
{
    const MinuteGridState &grid = *r.writing.grid;
    const bool headRow = grid.RowKindColumn > 0
                         && r.book().text(kMinuteSheet, r.row, grid.RowKindColumn) == QLatin1String("C");
    // A member line shows 0 even in the group of its own kind.
    const bool member = r.number(EncodingFreeNumField) == 2;
    // Columns 1 to 3 hold the whole-minute index, the task and the line number, so groups are
    // looked for from column 4.
    for (int k = 4; k <= r.book().lastColumn(kMinuteSheet); ++k) {
        const int code = GetTheStoredColInt(grid, k);
        const bool supply = code > kSupplyKindColumnCode && code < kSupplyKindColumnCode + 100;
        const bool hours = code > kHoursKindColumnCode && code < kHoursKindColumnCode + 100;
        if (!supply && !hours)
            continue;
        const int kind = supply ? code - kSupplyKindColumnCode : code - kHoursKindColumnCode;
        const int first = supply ? grid.SupplyKindColumn[size_t(kind)] : grid.HoursKindColumn[size_t(kind)];
        // A group whose first column is not at or before this one (a layout
        // changed under the grid) counts from its first sub-column.
        const int sub = first > 0 && k >= first ? (k - first) % (supply ? 4 : 3) : 0;
        // For a supply group starting at column 10, column 12 has offset 2 and stands for
        // PriceOff; in an hours group it would be CoeffOnTime.
        const int field = supply ? kSupplyGroupFields[sub] : kHoursGroupFields[sub];
        const int ownKind = int(r.number(supply ? SupplyKind : TimeKind));
        if (ownKind == kind) {
            // The group cell refers to the field's own column on the same row, such as H12, and so
            // follows later changes there. Without such a column there is nothing to refer to and
            // 0 is shown.
            const int own = r.column(field);
            if (member || own < 1)
                r.book().setNumber(kMinuteSheet, r.row, k, 0);
            else
                r.book().setFormula(kMinuteSheet, r.row, k, sheet::columnName(own) + QString::number(r.row));
        } else if (!headRow) {
            r.book().setNumber(kMinuteSheet, r.row, k, 0);
        }
    }
}

void writeRow(Redisplay &r)
{
    sheet::Workbook &book = r.book();
    const MinuteGridState &grid = *r.writing.grid;
    for (int field : kTextFields) {
        const int c = r.column(field);
        if (c > 0)
            book.setText(kMinuteSheet, r.row, c, r.value(field).isNull() ? QString() : r.value(field).toString());
    }
    for (int field : kNumberFields) {
        const int c = r.column(field);
        if (c > 0)
            book.setNumber(kMinuteSheet, r.row, c, r.number(field));
    }
    const EstimateRates &rates = *r.writing.rates;
    showKind(r, LocalDouble, rates.CurrencyCode);
    showKind(r, SupplyKind, rates.SupplyKindName);
    showKind(r, TimeKind, rates.HoursRateName);
    showCoefficient(r, CoeffOnPrice);
    showCoefficient(r, CoeffOnTime);
    const db::Value index = r.value(IndexForWholeMinute);
    if (index.isNull()) {
        book.setText(kMinuteSheet, r.row, 1, QString());
        showMessage(msg(2471), MessageIcon::Critical);
    } else {
        book.setNumber(kMinuteSheet, r.row, 1, index.toDouble());
    }
    const int forced = r.column(FreeDouble2);
    if (forced > 0) {
        // -1 is a mark and not a price, so it shows as a text; other values, 0 included, show as
        // numbers.
        if (r.number(FreeDouble2) == -1)
            book.setText(kMinuteSheet, r.row, forced, forcedToZeroText(r.writing));
        else
            book.setNumber(kMinuteSheet, r.row, forced, r.number(FreeDouble2));
    }
    const bool formulas = showAddedFields(r);
    const bool viewN = r.estimate.view() == View::N;
    if (grid.ThereAreRowInColsShown != 0 && !viewN)
        showKindGroups(r);
    // View N gets neither kind groups nor stored formula results.
    if (!formulas || viewN)
        return;
    // The results of the row's column formulas go into the record.
    book.recalc();
    for (int field = FirstAddedField; field <= LastAddedField; ++field) {
        const int c = r.column(field);
        if (c < 1 || r.writing.layout->MinuteColumns[size_t(field)].ColumnFormula.trimmed().isEmpty())
            continue;
        // The try stands inside the loop so that one refused field does not keep the following
        // ones from being stored.
        try {
            r.correct(field, book.number(kMinuteSheet, r.row, c));
        } catch (const db::Error &) {
            // A field that refuses the result keeps its value.
        }
    }
}

} // namespace

void ShowMinuteLineInRow(EstimateContext &estimate, int row)
{
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const QString task = book.text(kMinuteSheet, row, 2);
    // A task code has 16 characters; a row with anything else in column 2 carries no line.
    if (task.size() != 16)
        return;
    const int lineNumber = int(std::lround(book.number(kMinuteSheet, row, 3)));
    db::Recordset line = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {task, lineNumber},
        db::RecordsetType::Snapshot);
    if (line.eof())
        return;
    Redisplay r{estimate, lineWriting(estimate), line, row, task, lineNumber};
    // Must come before the first value is read through r, since the values are looked up by this
    // mapping.
    mapLineFields(r.writing, line);
    // FreeField may be Null or short; padding makes its third character safe to read. F or G there
    // means the row is folded away while rows are grouped.
    const QString freeField = r.value(FreeField).toString().leftJustified(10, QLatin1Char(' '));
    if (r.writing.grid->TheRowsAreShownGrouped == -1
        && (freeField.at(2) == QLatin1Char('F') || freeField.at(2) == QLatin1Char('G')))
        return;
    // The former setting is put back, not simply switched on, so a caller that had already turned
    // recalculation off finds it still off.
    const bool autoRecalc = book.autoRecalc();
    book.setAutoRecalc(false);
    writeRow(r);
    book.setAutoRecalc(autoRecalc);
}

void ShowMinuteLinesInRows(EstimateContext &estimate)
{
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    for (int row = 1; row <= book.lastRow(kMinuteSheet); ++row)
        if (book.text(kMinuteSheet, row, 2).size() == 16)
            ShowMinuteLineInRow(estimate, row);
}

} // namespace kz
