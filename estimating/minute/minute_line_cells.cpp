/*
 * Turns one database line into one grid row: values, kind names, list entries, then the locks its
 * FreeField codes ask for. The shared LineWriting carries the workbook, the grid state, the rates
 * and the ordinal of each field, so mapLineFields must fill those ordinals from the recordset
 * before a line is read. Within writeMinuteLine plain values go in first, and later steps replace
 * some of them with names, a neutral 1 or a mark, so the order matters. The RowLock it returns
 * tells the caller whether the row belongs to a run of locked rows, which outlineLockRun can then
 * frame.
 */
#include "minute_line_cells.h"

#include "common/field_catalogue.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/db/error.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"

#include <algorithm>

namespace kz {

namespace {

using sheet::Area;
using sheet::CellFormat;

constexpr int kFirstListSheet = 20, kLastListSheet = 37;
constexpr int kListFirstRow = 4; // entry n of a list sheet is on row n + 4

// Written even when Null, so the cell then gets the empty value's text; the number fields below
// leave the cell alone instead.
constexpr int kTextFields[] = {MinuteField::Description, MinuteField::Unit,     MinuteField::Supplier,
                               MinuteField::Reference,   MinuteField::Familly,  MinuteField::UserDefinedField,
                               MinuteField::DatabaseSource, MinuteField::FreeField, MinuteField::TimeUnit};
// LocalDouble, SupplyKind and TimeKind also have a display by name, so the loop in writeMinuteLine
// leaves out LocalDouble always and the two kinds whenever their names are shown.
constexpr int kNumberFields[] = {
    MinuteField::Quantity,  MinuteField::PricePerUnit, MinuteField::LocalDouble, MinuteField::SupplyKind,
    MinuteField::PriceOff,  MinuteField::CoeffOnPrice, MinuteField::TimePerUnit, MinuteField::TimeKind,
    MinuteField::CoeffOnTime, MinuteField::ArticleDate, MinuteField::AlterDate,  MinuteField::KSPForSupply,
    MinuteField::KSPForTime, MinuteField::FreeDouble1, MinuteField::FreeDouble2,
};
// Kept apart from the other numbers because a folded head already holds its own totals, which the
// line's values would overwrite.
constexpr int kTotalFields[] = {MinuteField::TotalSupply, MinuteField::TotalTime, MinuteField::TotalAmountForTime,
                                MinuteField::TotalCost, MinuteField::LineSellingPrice};
// Cells the "S" and "R" rules leave open on a locked row.
constexpr int kOpenOnComputedRows[] = {MinuteField::SupplyKind, MinuteField::PriceOff,  MinuteField::CoeffOnPrice,
                                       MinuteField::TimePerUnit, MinuteField::TimeKind, MinuteField::FreeDouble2};

// A result below 1 means the field has no column in the grid; callers test for it before touching
// a cell.
int columnOf(const LineWriting &writing, int field)
{
    return GetTheColFromField(*writing.grid, field);
}

// Lock state and font colour change together, so reopening a cell must also pass the colour it
// should return to.
void lockCells(LineWriting &writing, const Area &area, bool locked, QRgb fontColour)
{
    writing.book->changeFormat(kMinuteSheet, area, [locked, fontColour](CellFormat &format) {
        format.locked = locked;
        format.fontColor = fontColour;
    });
}

void lockRow(LineWriting &writing, int row, QRgb colour)
{
    lockCells(writing, Area{row, 1, row, writing.grid->LastBoundColumn}, true, colour);
}

void lockField(LineWriting &writing, int row, int field, bool locked, QRgb colour)
{
    const int column = columnOf(writing, field);
    if (column > 0)
        lockCells(writing, Area{row, column, row, column}, locked, colour);
}

// A kind or currency number shown with its name; none (0) shows nothing;
// any other number is left in the cell to show as itself.
void showKind(LineWriting &writing, int row, int column, double number, const std::array<QString, 100> &names)
{
    // The fraction is dropped before the test: 3.7 shows kind 3, and 0.5 counts as 0 and clears
    // the cell.
    const int kind = int(number);
    if (kind >= 1 && kind <= 99)
        writing.book->setText(kMinuteSheet, row, column,
                              kindText(kind, names[size_t(kind)].trimmed(), writing.nameFirst));
    else if (kind == 0)
        writing.book->clearRange(kMinuteSheet, Area{row, column, row, column}, sheet::ClearKind::Contents);
}

// The kind `field` of the line shown in its column. A kind read is written
// once as it shows, instead of as its number first, which its name or the
// clearing replaced; a Null writes nothing, and what the cell holds is shown
// as the kind.
void showKindText(LineWriting &writing, db::Recordset &line, int row, int field, const std::array<QString, 100> &names)
{
    const int column = columnOf(writing, field);
    if (column < 1)
        return;
    const db::Value read = lineValue(writing, line, field);
    const double number = read.isNull() ? writing.book->number(kMinuteSheet, row, column) : read.toDouble();
    const int kind = int(number);
    // The range must match the one in showKind, which writes nothing for other numbers. A read 12
    // goes on to its name, 0 to the clearing, and 120 is written here as a number. A Null never
    // enters this branch, since its number came from the cell itself.
    if (!read.isNull() && kind != 0 && (kind < 1 || kind > 99))
        writing.book->setNumber(kMinuteSheet, row, column, number);
    else
        showKind(writing, row, column, number, names);
}

// An added field bound to a list sheet shows its entry; a value outside the
// sheet's 500 entries is corrected in the record too.
void writeAddedField(LineWriting &writing, db::Recordset &line, int row, int field,
                     const MinuteColumnDescriptor &descriptor)
{
    const int column = columnOf(writing, field);
    if (column < 1)
        return;
    const bool listed = descriptor.ListBox == -1;
    // Put in before the value is examined, so a listed field that is Null or 0 ends up showing a
    // blank.
    if (listed)
        writing.book->setText(kMinuteSheet, row, column, QStringLiteral(" "));
    const db::Value value = lineValue(writing, line, field);
    if (value.isNull() || value.toDouble() == 0)
        return;
    // This number is the final display for a field without a list, or whose list sheet is outside
    // 20 to 37; otherwise the entry's text replaces it below.
    writing.book->setNumber(kMinuteSheet, row, column, value.toDouble());
    if (!listed || descriptor.SummarySheet < kFirstListSheet || descriptor.SummarySheet > kLastListSheet)
        return;
    const int read = int(value.toDouble());
    // Entries run from 0 to 499: a stored 612 becomes 499 and a stored -3 becomes 0. Only a
    // changed value leads to a write to the database.
    const int entry = std::clamp(read, 0, 499);
    if (entry != read) {
        // The lines come in a writable recordset; a record that cannot take
        // the correction still shows the entry corrected.
        try {
            line.edit();
            // Bounded from the value as the edit reads it.
            const int ordinal = writing.ordinal[size_t(field)];
            // The ordinal cannot be -1 here, because an absent field reads as Null and has already
            // returned.
            line.setValue(ordinal, std::clamp(int(line.value(ordinal).toDouble()), 0, 499));
            line.update();
        } catch (const db::Error &) {
            // A failure after edit() has opened the record would leave it in edit mode, so the
            // pending change is dropped before going on to the next line.
            if (line.editMode() != db::EditMode::None)
                line.cancelUpdate();
        }
    }
    writing.book->setText(kMinuteSheet, row, column, listEntryText(writing, descriptor.SummarySheet, entry));
}

} // namespace

// Needs at least 10 characters, as positions 3, 4, 9 and 10 are read without a length check; both
// writeMinuteLine and freeFieldOfRow pad to that length. The fourth character decides first, and a
// case that returns leaves the ninth and tenth unread.
RowLock applyLineLocks(LineWriting &writing, int row, const QString &freeField)
{
    const QChar c3 = freeField.at(2), c4 = freeField.at(3), c9 = freeField.at(8), c10 = freeField.at(9);
    const bool groupsLocked = writing.grid->GroupChangeIsLocked != 0;
    switch (c4.toLatin1()) {
    case 'S':
    case 'R':
        // The whole row is locked first and single cells reopened after; the reverse order would
        // lock them again.
        lockRow(writing, row, writing.computedCellColour);
        for (int field : kOpenOnComputedRows)
            lockField(writing, row, field, false, 0xff000000u);
        // "R" differs from "S" only in leaving the unit price open as well.
        if (c4 == QLatin1Char('R'))
            lockField(writing, row, MinuteField::PricePerUnit, false, 0xff000000u);
        return RowLock::JoinsRun;
    case 'T':
        lockRow(writing, row, writing.computedCellColour);
        return RowLock::OwnRun;
    case 'V':
        // While group changes are allowed, the row gets no lock from this letter and falls through
        // to the tests on characters 9 and 10.
        if (!groupsLocked)
            break;
        lockRow(writing, row, writing.lockedRowColour);
        // A group head keeps its quantity editable although the rest of its row is locked.
        if (c3 == QLatin1Char('F'))
            lockField(writing, row, MinuteField::Quantity, false, 0xff000000u);
        return RowLock::OwnRun;
    case 'U':
        if (!groupsLocked)
            break;
        lockRow(writing, row, writing.lockedRowColour);
        return RowLock::JoinsRun;
    case 'W':
        // Returning here also skips the locks of characters 9 and 10, which would otherwise still
        // apply to a "W" row.
        if (groupsLocked)
            return RowLock::None;
        break;
    default:
        break;
    }
    // With "V" or "Y" in character 9, character 10 picks the cells: a space locks the two price
    // cells and the time per unit, "2" locks the quantity, and "1" locks both sets. Such a row
    // still returns None, so single locked cells never start or join a run.
    if (c9 == QLatin1Char('V') || c9 == QLatin1Char('Y')) {
        if (c10 == QLatin1Char(' ') || c10 == QLatin1Char('1')) {
            for (int field : {MinuteField::PricePerUnit, MinuteField::PriceOff, MinuteField::TimePerUnit})
                lockField(writing, row, field, true, writing.computedCellColour);
        }
        if (c10 == QLatin1Char('1') || c10 == QLatin1Char('2'))
            lockField(writing, row, MinuteField::Quantity, true, writing.computedCellColour);
    }
    return RowLock::None;
}

namespace {

void markAttachedText(LineWriting &writing, db::Recordset &line, int row)
{
    const int column = writing.grid->ThePositionOfDescro;
    const int ordinal = writing.ordinal[MinuteField::DataTextString];
    // A text of 10 characters or fewer earns no mark; 11 is the shortest that does.
    if (column < 1 || ordinal < 0 || line.value(ordinal).toString().size() <= 10)
        return;
    const quint8 style = writing.grid->ShowMinGrid ? 5 : 7;
    writing.book->changeFormat(kMinuteSheet, Area{row, column, row, column}, [style](CellFormat &format) {
        // Stored colours hold red in the low byte, as the stored 0x004080 equals 0xff804000 in the
        // header, so 255 is pure red. The other three sides are cleared, leaving only the
        // underline.
        format.bottom = sheet::Border{style, rgbOfStoredColour(255)};
        format.left = format.right = format.top = sheet::Border{};
    });
}

} // namespace

// With a comma as separator, a setting of 0 gives ". 0,00", 1 gives ". 0,0", and any other value
// gives ". 0".
QString forcedToZeroText(const LineWriting &writing)
{
    const QString mark = QStringLiteral(". 0");
    if (writing.sharedRoundedMinute == 0)
        return mark + writing.decimalSeparator + QStringLiteral("00");
    if (writing.sharedRoundedMinute == 1)
        return mark + writing.decimalSeparator + QLatin1Char('0');
    return mark;
}

QString listEntryText(const LineWriting &writing, int summarySheet, int entry)
{
    // Sheets are numbered from 1, hence the count test. Entry 7 is read from row 11, column 2;
    // without the environment workbook or that sheet the name is empty and kindText gets only the
    // number to work with.
    const QString text = writing.environment && writing.environment->sheetCount() >= summarySheet
                             ? writing.environment->text(summarySheet, entry + kListFirstRow, 2)
                             : QString();
    return kindText(entry, text, writing.nameFirst, 3);
}

// Must run for each recordset before its values are read: the ordinals start at 0, not -1, so an
// unmapped field would read the first column instead of counting as absent.
void mapLineFields(LineWriting &writing, const db::Recordset &line)
{
    for (int field = 0; field < kMinuteFieldCount; ++field)
        writing.ordinal[size_t(field)] = line.fieldIndex(MinuteFieldCatalogue[size_t(field)].FieldName);
}

db::Value lineValue(const LineWriting &writing, const db::Recordset &line, int field)
{
    // An absent field and a Null one look the same to callers, which lets one test cover both.
    const int ordinal = writing.ordinal[size_t(field)];
    return ordinal < 0 ? db::Value() : line.value(ordinal);
}

QString freeFieldOfRow(const LineWriting &writing, int row)
{
    // Reads the grid cell, not the record, so it also works once the recordset is gone. A hidden
    // FreeField column gives ten spaces, which ask for no lock; longer text is cut to 10.
    const int column = columnOf(writing, MinuteField::FreeField);
    const QString text = column > 0 ? writing.book->text(kMinuteSheet, row, column) : QString();
    return text.leftJustified(10, QLatin1Char(' '), true);
}

RowLock writeMinuteLine(LineWriting &writing, db::Recordset &line, int row, bool totalsWritten)
{
    sheet::Workbook &book = *writing.book;
    const MinuteGridState &grid = *writing.grid;
    const EstimateRates &rates = *writing.rates;
    auto value = [&](int field) { return lineValue(writing, line, field); };

    const double lineNumber = value(MinuteField::LineNumber).toDouble();
    // Columns 1 to 3 hold the line's keys at fixed places, whatever fields the grid shows; the
    // line number appears again below only if it has a column of its own.
    book.setText(kMinuteSheet, row, 2, value(MinuteField::TaskIndex).toString());
    book.setNumber(kMinuteSheet, row, 3, lineNumber);
    book.setNumber(kMinuteSheet, row, 1, value(MinuteField::IndexForWholeMinute).toDouble());
    if (grid.LineNumberColumn > 0)
        book.setNumber(kMinuteSheet, row, grid.LineNumberColumn, lineNumber);
    for (int field : kTextFields) {
        const int column = columnOf(writing, field);
        if (column > 0)
            book.setText(kMinuteSheet, row, column, value(field).toString());
    }
    if (const int userText = columnOf(writing, MinuteField::FreeUSERTextField); userText > 0) {
        const db::Value text = value(MinuteField::FreeUSERTextField);
        // Unlike the text fields above, a Null here leaves what the cell already holds.
        if (!text.isNull())
            book.setText(kMinuteSheet, row, userText, text.toString());
    }
    // Each shown number is read once from the line.
    const auto writeNumber = [&](int field) {
        const int column = columnOf(writing, field);
        if (column < 1)
            return;
        const db::Value number = value(field);
        if (!number.isNull())
            book.setNumber(kMinuteSheet, row, column, number.toDouble());
    };
    // The kinds shown by their names are written below, once.
    const bool kindsShown = !grid.ThereAreRowInColsShown;
    for (int field : kNumberFields) {
        if (field != MinuteField::LocalDouble
            && !(kindsShown && (field == MinuteField::SupplyKind || field == MinuteField::TimeKind)))
            writeNumber(field);
    }
    if (!totalsWritten) {
        for (int field : kTotalFields)
            writeNumber(field);
    }

    showKindText(writing, line, row, MinuteField::LocalDouble, rates.CurrencyCode);
    if (kindsShown) {
        showKindText(writing, line, row, MinuteField::SupplyKind, rates.SupplyKindName);
        showKindText(writing, line, row, MinuteField::TimeKind, rates.HoursRateName);
    }
    const db::Value timeKind = value(MinuteField::TimeKind);
    const int timeUnitColumn = columnOf(writing, MinuteField::TimeUnit);
    // Comes after the text fields because the unit of the time kind replaces the line's own
    // TimeUnit text. Kind 0 has a unit too; a Null or a kind outside 0 to 99 keeps the line's
    // text.
    if (timeUnitColumn > 0 && !timeKind.isNull() && timeKind.toInt() >= 0 && timeKind.toInt() <= 99)
        book.setText(kMinuteSheet, row, timeUnitColumn, rates.HoursRateUnitName[size_t(timeKind.toInt())]);
    // A coefficient of 0 in an older record is shown as the neutral 1 it counts for.
    for (int field : {MinuteField::CoeffOnPrice, MinuteField::CoeffOnTime}) {
        const int column = columnOf(writing, field);
        // The cell type is tested first so that an empty or text cell is not taken for a 0 and
        // given a 1.
        if (column > 0 && book.cellType(kMinuteSheet, row, column) == sheet::CellType::Number
            && book.number(kMinuteSheet, row, column) == 0)
            book.setNumber(kMinuteSheet, row, column, 1);
    }
    const int forcedColumn = columnOf(writing, MinuteField::FreeDouble2);
    // Looks at the cell written by the number loop, so it has to follow it; from here on the cell
    // holds text and no longer the number -1.
    if (forcedColumn > 0 && book.cellType(kMinuteSheet, row, forcedColumn) == sheet::CellType::Number
        && book.number(kMinuteSheet, row, forcedColumn) == -1)
        book.setText(kMinuteSheet, row, forcedColumn, forcedToZeroText(writing));
    if (grid.ThereAreAddedColsInODBC) {
        for (int field = MinuteField::FirstAddedField; field <= MinuteField::LastAddedField; ++field)
            writeAddedField(writing, line, row, field, writing.layout->MinuteColumns[size_t(field)]);
    }

    // Taken from the record, so the locks apply even when the FreeField column is not shown.
    const QString freeField = value(MinuteField::FreeField).toString().leftJustified(10, QLatin1Char(' '), true);
    const RowLock lock = applyLineLocks(writing, row, freeField);
    markAttachedText(writing, line, row);
    return lock;
}

void outlineLockRun(LineWriting &writing, int firstRow, int lastRow, QRgb colour, int closingRow)
{
    // When group changes are allowed, only runs in the computed colour are framed.
    if (!writing.grid->GroupChangeIsLocked && colour != writing.computedCellColour)
        return;
    const int last = writing.grid->LastBoundColumn;
    sheet::Workbook &book = *writing.book;
    const sheet::Border line{3, colour};
    // Each side is set on its own edge of the block, which keeps the borders between inner rows.
    // For a run of rows 5 to 8, row 5 gets the top and row 8 the bottom; a run of one row gets
    // both.
    book.changeFormat(kMinuteSheet, Area{firstRow, 1, firstRow, last}, [line](CellFormat &f) { f.top = line; });
    book.changeFormat(kMinuteSheet, Area{lastRow, 1, lastRow, last}, [line](CellFormat &f) { f.bottom = line; });
    book.changeFormat(kMinuteSheet, Area{firstRow, 1, lastRow, 1}, [line](CellFormat &f) { f.left = line; });
    book.changeFormat(kMinuteSheet, Area{firstRow, last, lastRow, last}, [line](CellFormat &f) { f.right = line; });
    // A closingRow of 0 or less means there is no row whose top border must be removed.
    if (writing.grid->ShowMinGrid && closingRow > 0)
        book.changeFormat(kMinuteSheet, Area{closingRow, 1, closingRow, last},
                          [](CellFormat &f) { f.top = sheet::Border{}; });
}

} // namespace kz
