/*
 * Holds an editable copy of the report's column layout and moves it between the hand-off, a layout
 * file, the cells of a settings sheet and single fields reached by name. One table, kFields, ties
 * each field's name to its storage kind and settings column; access by name, record and readBack
 * all go through it. Values set by name are rounded and refused when out of range, while numbers
 * read from a profile are clamped. Filling the whole copy sets definitionsTaken; shownOrder then
 * derives the layout from positions and slot locations. DefineValueNames uses none of this state
 * and changes only the workbook it is given.
 */
#include "column_definitions.h"

#include "platform/sheet/workbook.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kz::report {

namespace {

// Row 100 lies below the 96 definition rows and the ten slot rows, so columns 30 to 33 can be used
// again there without overwriting a field.
constexpr int kColourRow = 100;
constexpr int kMarkerColumn = 33;
// readBack accepts a sheet only when this text stands in the marker cell, so changing it would
// make profiles already recorded count as carrying no definitions.
const QString kMarker = QStringLiteral("REPORTDATAWERELOADED");

// The fields are stored in four ways: text (Name, Format, Formula), a 32-bit Colour, a Boolean
// ListBox, and 16-bit numbers for the rest. A new field needs a row in kFields and, unless the
// callers get a branch for it, a case in textField or shortField.
enum class Field { Name, Position, Align, Format, Width, Colour, Formula, ListBox, Sheet, DataOne, DataTwo, Entry };

struct FieldPlace
{
    const char *name;
    Field field;
    int column; // of the settings sheet
};

// In the order the names are tested; the first match decides.
constexpr FieldPlace kFields[] = {
    {"ShownFieldName", Field::Name, 30},   {"PositionOfField", Field::Position, 31},
    {"HAlign", Field::Align, 32},          {"NumberFormat", Field::Format, 33},
    {"Width", Field::Width, 34},           {"BackColor", Field::Colour, 35},
    {"ColumnFormula", Field::Formula, 36}, {"ListBox", Field::ListBox, 61},
    {"SummarySheet", Field::Sheet, 62},    {"SummaryDataOne", Field::DataOne, 63},
    {"SummaryDataTwo", Field::DataTwo, 64}, {"AllowEntry", Field::Entry, 65}};

const FieldPlace *placeOf(const QString &what)
{
    for (const FieldPlace &place : kFields)
        if (what == QLatin1String(place.name))
            return &place;
    return nullptr;
}

// A template, so that one switch serves const and mutable columns: the pointer returned is to
// const when `c` is. Callers dereference the result without testing it, so they must have dealt
// with the text fields, Colour and ListBox first, for which it is null.
template <typename Column> auto shortField(Column &c, Field f) -> decltype(&c.Width)
{
    switch (f) {
    case Field::Position: return &c.PositionOfField;
    case Field::Align: return &c.HAlign;
    case Field::Width: return &c.Width;
    case Field::Sheet: return &c.SummarySheet;
    case Field::DataOne: return &c.SummaryDataOne;
    case Field::DataTwo: return &c.SummaryDataTwo;
    case Field::Entry: return &c.AllowEntry;
    default: return nullptr;
    }
}

template <typename Column> auto textField(Column &c, Field f) -> decltype(&c.NumberFormat)
{
    switch (f) {
    case Field::Name: return &c.ShownFieldName;
    case Field::Format: return &c.NumberFormat;
    case Field::Formula: return &c.ColumnFormula;
    default: return nullptr;
    }
}

// A whole number within [low, high] from a number, a Boolean or a text
// holding a number (rounded half to even, as the conversion of the variant
// type does); nothing when that fails.
std::optional<qint64> wholeNumber(const QVariant &value, qint64 low, qint64 high)
{
    // An empty variant counts as zero and so clears a number, whereas an empty text fails to
    // convert below and is refused.
    if (!value.isValid())
        return 0;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? -1 : 0;
    bool ok = false;
    // A comma serves as decimal sign too: " 12,5 " gives 12.5. A text with both signs, such as
    // "1,234.5", becomes "1.234.5" and is refused.
    const double number = value.typeId() == QMetaType::QString
                              ? value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok)
                              : value.toDouble(&ok);
    // NaN has to be stopped here: both range comparisons below would be false for it, and the cast
    // to an integer would be undefined.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    // Rounding comes before the range test: for a 16-bit field -32768.5 becomes -32768 and passes,
    // while 32767.5 becomes 32768 and is refused. 2500.5 gives 2500, 2501.5 gives 2502.
    const double rounded = std::nearbyint(number);
    if (rounded < double(low) || rounded > double(high))
        return std::nullopt;
    return qint64(rounded);
}

std::optional<bool> truth(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("vrai"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("faux"))
            return false;
    }
    // Text that is none of the four words is tried as a number, so "5" is true. Rounding happens
    // before the comparison with zero, so 0.4 is false.
    const std::optional<qint64> n =
        wholeNumber(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    if (!n)
        return std::nullopt;
    return *n != 0;
}

} // namespace

void ColumnDefinitions::CopyColumnDefinitionsToWork(const ReportHandOff &handOff)
{
    columns = handOff.MinuteColumns;
    summarySlots = handOff.SummarySlots;
    MinuteExtendColorWork = handOff.MinuteExtendColor;
    MinuteFontNameWork = handOff.MinuteFontName;
    MinuteFontSizeWork = handOff.MinuteFontSize;
    definitionsTaken = true;
}

ColumnLayoutFile ColumnDefinitions::toLayoutFile() const
{
    ColumnLayoutFile file;
    for (size_t entry = 0; entry < columns.size(); ++entry) {
        const HandOffColumn &c = columns[entry];
        MinuteColumnDescriptor &d = file.columns[entry];
        d.ShownFieldName = c.ShownFieldName;
        d.PositionOfField = c.PositionOfField;
        d.HAlign = c.HAlign;
        d.NumberFormat = c.NumberFormat;
        d.Width = c.Width;
        d.BackColor = c.BackColor;
        d.ColumnFormula = c.ColumnFormula;
        d.ListBox = c.ListBox ? -1 : 0;
        d.SummarySheet = c.SummarySheet;
        d.SummaryDataOne = c.SummaryDataOne;
        d.SummaryDataTwo = c.SummaryDataTwo;
        d.AllowEntry = c.AllowEntry;
    }
    for (size_t index = 0; index < summarySlots.size(); ++index) {
        const HandOffSummarySlot &from = summarySlots[index];
        SummarySlot &slot = file.kindSlots[index];
        // The hand-off keeps these three numbers by index, the file by name. takeLayoutFile must
        // restore the same order, because shownOrder reads the kind at 0 and the location at 1.
        slot.kind = from.values[0];
        slot.location = from.values[1];
        slot.carried = from.values[2];
        for (size_t sub = 0; sub < slot.subColumns.size(); ++sub)
            slot.subColumns[sub] = {from.colours[sub], from.widths[sub], from.formats[sub]};
    }
    file.extensionColour = MinuteExtendColorWork;
    file.fontName = MinuteFontNameWork;
    file.fontSize = MinuteFontSizeWork;
    return file;
}

void ColumnDefinitions::takeLayoutFile(const ColumnLayoutFile &file)
{
    for (size_t entry = 0; entry < columns.size(); ++entry) {
        const MinuteColumnDescriptor &d = file.columns[entry];
        HandOffColumn &c = columns[entry];
        c.ShownFieldName = d.ShownFieldName;
        c.PositionOfField = d.PositionOfField;
        c.HAlign = d.HAlign;
        c.NumberFormat = d.NumberFormat;
        c.Width = d.Width;
        c.BackColor = d.BackColor;
        c.ColumnFormula = d.ColumnFormula;
        c.ListBox = d.ListBox != 0;
        c.SummarySheet = d.SummarySheet;
        c.SummaryDataOne = d.SummaryDataOne;
        c.SummaryDataTwo = d.SummaryDataTwo;
        c.AllowEntry = d.AllowEntry;
    }
    for (size_t index = 0; index < summarySlots.size(); ++index) {
        const SummarySlot &slot = file.kindSlots[index];
        HandOffSummarySlot &to = summarySlots[index];
        to.values = {slot.kind, slot.location, slot.carried};
        for (size_t sub = 0; sub < slot.subColumns.size(); ++sub) {
            to.colours[sub] = slot.subColumns[sub].colour;
            to.widths[sub] = slot.subColumns[sub].width;
            to.formats[sub] = slot.subColumns[sub].numberFormat;
        }
    }
    MinuteExtendColorWork = file.extensionColour;
    MinuteFontNameWork = file.fontName;
    MinuteFontSizeWork = file.fontSize;
    definitionsTaken = true;
}

QVariant ColumnDefinitions::RETURNColumnDefinerWorkArray(int entry, const QString &what) const
{
    const FieldPlace *place = placeOf(what);
    if (!place || entry < 0 || entry >= 96)
        return {};
    const HandOffColumn &c = columns[size_t(entry)];
    if (const QString *text = textField(c, place->field))
        return *text;
    if (place->field == Field::Colour)
        return QVariant::fromValue<qint32>(c.BackColor);
    if (place->field == Field::ListBox)
        return c.ListBox;
    // The explicit type keeps the variant 16 bits wide; a qint16 passed to the plain constructor
    // would be promoted to int.
    return QVariant::fromValue<qint16>(*shortField(c, place->field));
}

bool ColumnDefinitions::ASSIGNColumnDefinerWorkArray(int entry, const QString &what, const QVariant &value)
{
    const FieldPlace *place = placeOf(what);
    if (!place || entry < 0 || entry >= 96)
        return false;
    HandOffColumn &c = columns[size_t(entry)];
    if (QString *text = textField(c, place->field)) {
        *text = value.toString();
        // A text field accepts any value in the form toString gives it: the number 12 is stored as
        // "12", an empty variant as an empty text.
        return true;
    }
    if (place->field == Field::ListBox) {
        const std::optional<bool> on = truth(value);
        if (on)
            c.ListBox = *on;
        return on.has_value();
    }
    if (place->field == Field::Colour) {
        const std::optional<qint64> n =
            wholeNumber(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
        if (n)
            c.BackColor = qint32(*n);
        return n.has_value();
    }
    // Testing against the 16-bit limits first means the narrowing cast below can't change the
    // number: 40000 is refused instead of wrapping to -25536.
    const std::optional<qint64> n =
        wholeNumber(value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    if (n)
        *shortField(c, place->field) = qint16(*n);
    return n.has_value();
}

// The caller keeps `slot` within 0 to 9 and `index` within 0 to 2; unlike access by field name,
// the slot accessors don't check their arguments. For those that take `subColumn`, the range is 0
// to 3.
qint16 ColumnDefinitions::RETURNDisplayInRowsWorkArray(int slot, int index) const
{
    return summarySlots[size_t(slot)].values[size_t(index)];
}

void ColumnDefinitions::ASSIGNDisplayInRowsWorkArray(int slot, int index, qint16 value)
{
    summarySlots[size_t(slot)].values[size_t(index)] = value;
}

qint32 ColumnDefinitions::RETURNDisplayInRowsBackWorkArray(int slot, int subColumn) const
{
    return summarySlots[size_t(slot)].colours[size_t(subColumn)];
}

void ColumnDefinitions::ASSIGNDisplayInRowsBackWorkArray(int slot, int subColumn, qint32 value)
{
    summarySlots[size_t(slot)].colours[size_t(subColumn)] = value;
}

qint16 ColumnDefinitions::RETURNDisplayInRowsWidthWorkArray(int slot, int subColumn) const
{
    return summarySlots[size_t(slot)].widths[size_t(subColumn)];
}

void ColumnDefinitions::ASSIGNDisplayInRowsWidthWorkArray(int slot, int subColumn, qint16 value)
{
    summarySlots[size_t(slot)].widths[size_t(subColumn)] = value;
}

QString ColumnDefinitions::RETURNDisplayInRowsFormatWorkArray(int slot, int subColumn) const
{
    return summarySlots[size_t(slot)].formats[size_t(subColumn)];
}

void ColumnDefinitions::ASSIGNDisplayInRowsFormatWorkArray(int slot, int subColumn, const QString &value)
{
    summarySlots[size_t(slot)].formats[size_t(subColumn)] = value;
}

// Locations count the sorted fields, not their PositionOfField values, so gaps between positions
// don't matter. Example: field 8 has position 10, field 5 has position 20, and the used slots are
// 4 at location 2, 0 at location 3 and 6 at location 9. The result is -5, 8, -1, 5, -7: slot 4
// leads, slot 0 follows the first field, and slot 6 goes last because 9 exceeds 2 fields + 2.
std::vector<int> ColumnDefinitions::shownOrder() const
{
    std::vector<int> fields;
    for (int field = 0; field < 96; ++field)
        if (columns[size_t(field)].PositionOfField > 0)
            fields.push_back(field);
    // The sort is stable, so fields that share a position stay in ascending field order.
    std::stable_sort(fields.begin(), fields.end(), [this](int a, int b) {
        return columns[size_t(a)].PositionOfField < columns[size_t(b)].PositionOfField;
    });
    std::vector<int> order;
    // A slot of kind 0 is unused and skipped. Slots at the same location come out in slot order,
    // and -1 - slot keeps slot 0 distinct from field 0.
    const auto groupsAt = [&](int location) {
        for (int slot = 0; slot < 10; ++slot)
            if (summarySlots[size_t(slot)].values[0] != 0 && summarySlots[size_t(slot)].values[1] == location)
                order.push_back(-1 - slot);
    };
    groupsAt(2);
    for (size_t i = 0; i < fields.size(); ++i) {
        order.push_back(fields[i]);
        groupsAt(int(i) + 3);
    }
    // The steps above served locations 2 to the field count + 2. Taking exactly the others here
    // makes each used slot appear once, so a group doesn't vanish when hiding columns leaves its
    // location beyond the last field.
    for (int slot = 0; slot < 10; ++slot) {
        const int location = summarySlots[size_t(slot)].values[1];
        if (summarySlots[size_t(slot)].values[0] != 0 && (location < 2 || location > int(fields.size()) + 2))
            order.push_back(-1 - slot);
    }
    return order;
}

void DefineValueNames(sheet::Workbook &book, const std::array<QString, 100> &values, const QString &infix,
                      bool replaceAll)
{
    // Counting down keeps the numbers still to be visited valid while the list shrinks.
    if (replaceAll)
        for (int n = book.nameCount(); n >= 1; --n)
            book.deleteName(book.nameAt(n).trimmed());
    // Element 0 isn't read. A blank or non-numeric value still gets its name, defined as 0, so a
    // formula that mentions it can be resolved.
    for (int i = 1; i <= 99; ++i) {
        QString value = values[size_t(i)].trimmed();
        const qsizetype comma = value.indexOf(QLatin1Char(','));
        if (comma >= 0)
            value[comma] = QLatin1Char('.');
        bool number = false;
        value.toDouble(&number);
        // `arg` works on the "%1" piece alone, so a percent sign in `infix` is left as it is. With
        // "MO", i = 7 gives "VALUEMO07".
        book.defineName(QStringLiteral("VALUE") + infix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                        number ? value : QStringLiteral("0"));
    }
}

void ColumnDefinitions::record(sheet::Workbook &profile, int sheet) const
{
    // Sheets count from 1. A profile with too few is left unchanged, and the caller isn't told.
    if (profile.sheetCount() < sheet)
        return;
    for (int entry = 0; entry < 96; ++entry) {
        const HandOffColumn &c = columns[size_t(entry)];
        for (const FieldPlace &place : kFields) {
            if (const QString *text = textField(c, place.field))
                profile.setText(sheet, entry + 1, place.column, *text);
            else if (place.field == Field::Colour)
                profile.setNumber(sheet, entry + 1, place.column, c.BackColor);
            else if (place.field == Field::ListBox)
                profile.setNumber(sheet, entry + 1, place.column, c.ListBox ? -1 : 0);
            else
                profile.setNumber(sheet, entry + 1, place.column, *shortField(c, place.field));
        }
    }
    // Slots share rows 1 to 10 with the first definitions, so only the columns keep them apart:
    // values in 37 to 39, colours in 40 to 43, widths in 45 to 48, formats in 50 to 53. readBack
    // repeats these numbers, so change both together.
    for (int slot = 0; slot < 10; ++slot) {
        const HandOffSummarySlot &s = summarySlots[size_t(slot)];
        for (int i = 0; i < 3; ++i)
            profile.setNumber(sheet, slot + 1, 37 + i, s.values[size_t(i)]);
        for (int sub = 0; sub < 4; ++sub) {
            profile.setNumber(sheet, slot + 1, 40 + sub, s.colours[size_t(sub)]);
            profile.setNumber(sheet, slot + 1, 45 + sub, s.widths[size_t(sub)]);
            profile.setText(sheet, slot + 1, 50 + sub, s.formats[size_t(sub)]);
        }
    }
    profile.setNumber(sheet, kColourRow, 30, MinuteExtendColorWork);
    profile.setText(sheet, kColourRow, 31, MinuteFontNameWork);
    profile.setNumber(sheet, kColourRow, 32, MinuteFontSizeWork);
    profile.setText(sheet, kColourRow, kMarkerColumn, kMarker);
}

bool ColumnDefinitions::readBack(const sheet::Workbook &profile, int sheet)
{
    // Both tests come before the first assignment, so a refusal leaves the copy whole. The marker
    // is read only once the sheet is known to exist.
    if (profile.sheetCount() < sheet || profile.text(sheet, kColourRow, kMarkerColumn).trimmed() != kMarker)
        return false;
    // Unlike assignment by name, a number beyond the limits is moved to the nearest one: 40000
    // becomes 32767 in a 16-bit field, and reading goes on.
    const auto whole = [&](int row, int column, qint64 low, qint64 high) {
        const double n = profile.number(sheet, row, column);
        return qint64(std::clamp(std::nearbyint(n), double(low), double(high)));
    };
    constexpr qint64 kShortLow = std::numeric_limits<qint16>::min(), kShortHigh = std::numeric_limits<qint16>::max();
    constexpr qint64 kLongLow = std::numeric_limits<qint32>::min(), kLongHigh = std::numeric_limits<qint32>::max();
    for (int entry = 0; entry < 96; ++entry) {
        HandOffColumn &c = columns[size_t(entry)];
        for (const FieldPlace &place : kFields) {
            if (QString *text = textField(c, place.field))
                *text = profile.text(sheet, entry + 1, place.column);
            else if (place.field == Field::Colour)
                c.BackColor = qint32(whole(entry + 1, place.column, kLongLow, kLongHigh));
            else if (place.field == Field::ListBox)
                c.ListBox = profile.number(sheet, entry + 1, place.column) != 0;
            else
                *shortField(c, place.field) = qint16(whole(entry + 1, place.column, kShortLow, kShortHigh));
        }
    }
    for (int slot = 0; slot < 10; ++slot) {
        HandOffSummarySlot &s = summarySlots[size_t(slot)];
        for (int i = 0; i < 3; ++i)
            s.values[size_t(i)] = qint16(whole(slot + 1, 37 + i, kShortLow, kShortHigh));
        for (int sub = 0; sub < 4; ++sub) {
            s.colours[size_t(sub)] = qint32(whole(slot + 1, 40 + sub, kLongLow, kLongHigh));
            s.widths[size_t(sub)] = qint16(whole(slot + 1, 45 + sub, kShortLow, kShortHigh));
            s.formats[size_t(sub)] = profile.text(sheet, slot + 1, 50 + sub);
        }
    }
    MinuteExtendColorWork = qint32(whole(kColourRow, 30, kLongLow, kLongHigh));
    MinuteFontNameWork = profile.text(sheet, kColourRow, 31);
    MinuteFontSizeWork = qint16(whole(kColourRow, 32, kShortLow, kShortHigh));
    definitionsTaken = true;
    return true;
}

} // namespace kz::report
