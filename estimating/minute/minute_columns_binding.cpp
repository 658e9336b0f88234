// The column rebuild of the minute grid: which field or kind group goes into
// which grid column, with its caption, format, width, colour and lock, from
// the window's current column layout and its summary slots.

#include "minute_grid.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/minutecolumns/column_plan.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"

#include <algorithm>
#include <map>
#include <vector>

namespace kz {

namespace {

using sheet::Area;
using sheet::CellFormat;
using sheet::HorizontalAlignment;

constexpr int kLastPlacedColumn = 255;
// Columns 1 to 3 hold the line's key, which leaves columns 4 to 255 for the layout.
constexpr int kFirstBoundColumn = 4;

// The palette of the grid: fixed entries (stored colours) of the head and
// member shades and the highlighter colours.
struct PaletteEntry
{
    int index;
    quint32 stored;
};
// Entry 52 is absent because setPalette fills it from the layout's font colour.
constexpr PaletteEntry kMinutePalette[] = {
    {1, 0},        {2, 0xFFFFFF}, {3, 0xC0C0C0},  {34, 44975},    {35, 12463},    {36, 11513600}, {37, 44800},
    {38, 11481263}, {39, 0x700070}, {40, 53199},  {41, 20687},    {42, 0xCFCF00}, {43, 52992},    {44, 13586639},
    {45, 0x900090}, {46, 0xFFFF}, {47, 33023},    {48, 0xFFFF00}, {49, 65280},    {50, 0xFF80FF}, {51, 0xC000C0},
    {53, 11711154}, {54, 15066597},
};

// Fields shown as text whatever the layout's number format.
bool isTextField(int field)
{
    return field == MinuteField::Description || field == MinuteField::Unit
        || (field >= MinuteField::Supplier && field <= MinuteField::UserDefinedField);
}

// The name of a kind group: the supply kind's name, or the hours kind's
// without a leading bracketed part.
QString kindGroupName(const EstimateRates &rates, int slotKind)
{
    // Slot kinds up to 100 are supply kinds and those above are hours kinds shifted by 100, so 103
    // is hours kind 3. Kind 100 itself has no name.
    if (slotKind <= 100)
        return slotKind < 100 ? rates.SupplyKindName[size_t(slotKind)] : QString();
    QString name = rates.HoursRateName[size_t(slotKind - 100)];
    const int bracket = name.indexOf(QLatin1Char(']'));
    // Everything up to the first closing bracket goes: "[H1] Mason" becomes "Mason".
    if (bracket >= 0)
        name = name.mid(bracket + 1).trimmed();
    return name;
}

// Hands out grid columns from left to right and records what each one holds. It writes only the
// entries it places, so the maps must have been reset before; elements that no longer fit are left
// out.
class ColumnPlacer
{
public:
    ColumnPlacer(MinuteGridState &grid, ColumnLayouts &layouts, const EstimateRates &rates)
        : m_grid(grid), m_layouts(layouts), m_rates(rates)
    {
    }

    void placeField(int field)
    {
        if (m_next > kLastPlacedColumn)
            return;
        const MinuteColumnDescriptor &column = m_layouts.MinuteColumns[size_t(field)];
        QString caption = MinuteFieldCatalogue[size_t(field)].Caption;
        // These fields take their caption from the layout instead of the fixed catalogue.
        if (field == MinuteField::UserDefinedField || field >= MinuteField::FirstAddedField)
            caption = column.ShownFieldName;
        else if (field == MinuteField::DataTextString)
            caption = QStringLiteral("(!)");
        m_grid.ColumnNames[0][size_t(m_next)] = MinuteFieldCatalogue[size_t(field)].FieldName;
        m_grid.ColumnNames[1][size_t(m_next)] = caption;
        // Recorded in both directions, column to field here and field to column next; the two
        // lookup functions at the end rely on one each.
        m_grid.ColumnField[size_t(m_next)] = qint16(field);
        m_grid.FieldColumn[size_t(field)] = qint16(m_next);
        ++m_next;
    }

    // The columns of the kind group of slot `slot` (placed by PlaceLayoutElements).
    void placeSlot(int slot)
    {
        const SummarySlot &entry = m_layouts.SummarySlots[size_t(slot)];
        const bool hours = entry.kind > 100;
        // Kind groups share the column map with the fields, so their codes are offset to tell them
        // apart: slot kind 103 becomes kHoursKindColumnCode + 3.
        const int code = hours ? kHoursKindColumnCode + entry.kind - 100 : kSupplyKindColumnCode + entry.kind;
        const QString name = kindGroupName(m_rates, entry.kind).trimmed();
        // Nine characters and three dots keep a long name at 12; it is used only in the captions
        // that add a second line.
        const QString shortName = name.size() > 12 ? name.left(9) + QStringLiteral("...") : name;
        // The first column of a group shows the name alone, so a supply group of four needs three
        // captions and an hours group of three needs two. The closing 0 is never read.
        const int subCaptions[2][3] = {{501, 514, 495}, {522, 496, 0}};
        const int count = hours ? 3 : 4;
        // A group that reaches column 255 is cut short there.
        for (int sub = 0; sub < count && m_next <= kLastPlacedColumn; ++sub, ++m_next) {
            const QString caption =
                sub == 0 ? name : shortName + QLatin1Char('\n') + msg(subCaptions[hours ? 1 : 0][sub - 1]);
            m_grid.ColumnNames[0][size_t(m_next)].clear();
            m_grid.ColumnNames[1][size_t(m_next)] = caption;
            // All columns of the group carry the same code; formatKindColumn counts the repeats to
            // know which sub-column it is on. FieldColumn gets no entry, as a kind is not a field.
            m_grid.ColumnField[size_t(m_next)] = qint16(code);
        }
    }

private:
    MinuteGridState &m_grid;
    ColumnLayouts &m_layouts;
    const EstimateRates &m_rates;
    // The next free column; it also moves past 255 when the grid is full, which stops further
    // placing.
    int m_next = kFirstBoundColumn;
};

void placeColumns(MinuteGridState &grid, ColumnLayouts &layouts, const EstimateRates &rates)
{
    ColumnPlacer placer(grid, layouts, rates);
    for (const PlacedElement &element : PlaceLayoutElements(layouts)) {
        // A negative field marks an element that stands for a summary slot.
        if (element.field >= 0)
            placer.placeField(element.field);
        else
            placer.placeSlot(element.slot);
    }
}

// Finds the added field whose shown name equals the message text, ignoring case and outer spaces.
// Only fields placed in the grid count, so this must run after placeColumns; 0 means none.
int specialColumnOf(const MinuteGridState &grid, const MinuteColumnLayout &layout, int message)
{
    const QString wanted = msg(message).trimmed().toUpper();
    for (int field = MinuteField::FirstAddedField; field <= MinuteField::LastAddedField; ++field) {
        const int column = grid.FieldColumn[size_t(field)];
        if (column > 0 && layout[size_t(field)].ShownFieldName.trimmed().toUpper() == wanted)
            return column;
    }
    return 0;
}

void setPalette(sheet::Workbook &book, const ColumnLayouts &layouts)
{
    for (const PaletteEntry &entry : kMinutePalette)
        book.setPaletteColor(entry.index, rgbOfStoredColour(entry.stored));
    book.setPaletteColor(52, rgbOfStoredColour(quint32(layouts.GridFontColour[0])));
}

// Formats one field column and notes in the grid state what later code needs to know about it. The
// descriptor is not const because a missing alignment is filled in for good in the layout.
void formatFieldColumn(sheet::Workbook &book, MinuteGridState &grid, MinuteColumnDescriptor &column, int c, int field)
{
    if (field > MinuteField::DataTextString)
        grid.ThereAreAddedColsInODBC = -1;
    if (field == MinuteField::Description)
        grid.ThePositionOfDescro = c;
    if (field == MinuteField::LineNumber)
        grid.LineNumberColumn = c;
    if (field > MinuteField::DataTextString && !column.ColumnFormula.trimmed().isEmpty())
        grid.TheMinuteHandlesFormulas = -1;
    // The caller goes from left to right, so the last call leaves the rightmost bound column here.
    grid.LastBoundColumn = c;
    if (column.HAlign < 1)
        column.HAlign = 2;
    CellFormat format;
    // The clamp keeps a stored number outside 1 to 7 from becoming an invalid enum value.
    format.horizontal = HorizontalAlignment(std::clamp<int>(column.HAlign, 1, 7));
    format.vertical = sheet::VerticalAlignment::Center;
    format.wrapText = field == MinuteField::Description || field == MinuteField::FreeUSERTextField;
    // Text fields come first, whatever the layout says; then the layout's own format, and
    // "General" when it has none.
    format.numberFormat = isTextField(field) ? QStringLiteral("@")
                          : column.NumberFormat.isEmpty() ? QStringLiteral("General")
                                                          : column.NumberFormat;
    format.locked = !MinuteFieldCatalogue[size_t(field)].Editable;
    format.pattern = 1;
    format.patternForeground = format.patternBackground = rgbOfStoredColour(quint32(column.BackColor));
    if (field == MinuteField::FreeDouble2)
        format.fontColor = rgbOfStoredColour(255);
    book.setFormat(kMinuteSheet, Area{1, c, sheet::kMaxRows, c}, format);
    book.setColumnWidth(kMinuteSheet, c, c, sheet::columnWidthFromTwips(column.Width));
}

// Formats one column of a kind group. `subColumn` and `previousCode` belong to the caller and
// carry over between calls, so the columns must be passed from left to right.
void formatKindColumn(sheet::Workbook &book, MinuteGridState &grid, const ColumnLayouts &layouts, int c, int code,
                      int &subColumn, int &previousCode)
{
    grid.LastBoundColumn = c;
    grid.ThereAreRowInColsShown = -1;
    grid.TheRowsAreShownGrouped = 0;
    // The same code again means the next column of the group: a supply group of four counts 0, 1,
    // 2, 3, and a new code starts at 0.
    subColumn = code == previousCode ? subColumn + 1 : 0;
    previousCode = code;
    const bool hours = code > kHoursKindColumnCode;
    const int kind = hours ? code - kHoursKindColumnCode : code - kSupplyKindColumnCode;
    // `kind` serves as an index below, so it has to lie within 1 to 99. The column has already
    // been counted as bound by then.
    if (code == kHoursKindColumnCode || kind < 1 || kind > 99)
        return; // supply kind 100 gives code 1100: neither kind, no format
    auto &shown = hours ? grid.HoursKindsShown : grid.SupplyKindsShown;
    auto &first = hours ? grid.HoursKindColumn : grid.SupplyKindColumn;
    if (subColumn == 0) {
        // Takes the first place still 0, so the list names the kinds in the order of their
        // columns.
        for (int &place : shown) {
            if (place == 0) {
                place = kind;
                break;
            }
        }
        // Only the group's first column is kept; the others follow it directly.
        first[size_t(kind)] = c;
    }
    // Back to the numbering of the summary slots, where hours kinds lie above 100.
    const int slotKind = hours ? kind + 100 : kind;
    const SummarySlot *slot = nullptr;
    for (const SummarySlot &candidate : layouts.SummarySlots) {
        if (candidate.kind == slotKind)
            slot = &candidate;
    }
    CellFormat format;
    format.vertical = sheet::VerticalAlignment::Center;
    format.horizontal = hours ? (subColumn == 1 ? HorizontalAlignment::Center : HorizontalAlignment::Right)
                              : (subColumn == 1 ? HorizontalAlignment::Left : HorizontalAlignment::Right);
    // Only the second column of an hours group is locked.
    format.locked = hours && subColumn == 1;
    // Without a matching slot the column still gets its alignment and lock, but no colour, width
    // or number format. The bound on `subColumn` protects the array index.
    if (slot && subColumn < 4) {
        const SummarySlot::SubColumn &sub = slot->subColumns[size_t(subColumn)];
        if (!sub.numberFormat.isEmpty())
            format.numberFormat = sub.numberFormat;
        format.pattern = 1;
        format.patternForeground = format.patternBackground = rgbOfStoredColour(quint32(sub.colour));
        book.setColumnWidth(kMinuteSheet, c, c, sheet::columnWidthFromTwips(sub.width));
    }
    book.setFormat(kMinuteSheet, Area{1, c, sheet::kMaxRows, c}, format);
}

} // namespace

// Rebuilds everything the grid knows about its columns, in a fixed order: reset the maps, place
// the layout, clear the workbook, then format column by column from the maps.
void RebuildMinuteColumns(EstimateContext &estimate)
{
    MinuteGridState &grid = minuteGridState(estimate);
    ColumnLayouts &layouts = columnLayouts(estimate);
    MinuteColumnLayout &layout = layouts.MinuteColumns;
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);

    // -1 marks a field or column without a partner. The reset is needed because placing writes
    // only the entries in use, and a field no longer shown would keep its old column.
    grid.FieldColumn.fill(-1);
    grid.ColumnField.fill(-1);
    for (auto &names : grid.ColumnNames)
        names.fill(QString());
    grid.SupplyKindsShown.fill(0);
    grid.HoursKindsShown.fill(0);
    grid.SupplyKindColumn.fill(-1);
    grid.HoursKindColumn.fill(-1);
    grid.TheMinuteHandlesFormulas = grid.ThereAreAddedColsInODBC = grid.ThereAreRowInColsShown = 0;
    // The three key columns count as bound even when the layout places nothing; RowKindColumn then
    // becomes 4.
    grid.LastBoundColumn = 3;
    grid.ThePositionOfDescro = grid.LineNumberColumn = 0;
    layout[MinuteField::DataTextString].ShownFieldName = QStringLiteral("(!)");

    NormaliseLayoutForGrid(layout);
    placeColumns(grid, layouts, estimateRates(estimate));
    grid.SpecialColumn7460 = specialColumnOf(grid, layout, 7460);

    // Columns 1 to 3: the key of the line.
    const struct { int field; const char *name, *caption; } keys[] = {
        {MinuteField::IndexForWholeMinute, "IndexForWholeMinute", "The Whole Index"},
        {MinuteField::TaskIndex, "TaskIndex", "The Task Index"},
        {MinuteField::LineNumber, "LineNumber", "The Line Numer"},
    };
    // Only the column-to-field map is filled. FieldColumn keeps the place the layout gave these
    // fields, or -1, so a search by field does not lead to the key columns.
    for (int c = 1; c <= 3; ++c) {
        grid.ColumnField[size_t(c)] = qint16(keys[c - 1].field);
        grid.ColumnNames[0][size_t(c)] = QLatin1String(keys[c - 1].name);
        grid.ColumnNames[1][size_t(c)] = QLatin1String(keys[c - 1].caption);
    }

    // Comes before the font, palette, headings and formats, all of which are written to the
    // emptied workbook.
    book.clear();
    book.setAutoRecalc(false);
    sheet::FontSpec font;
    if (!layouts.GridFontName[0].trimmed().isEmpty())
        font.name = layouts.GridFontName[0].trimmed();
    // The layout's size is multiplied by 20, so 10 is passed as 200. A size of 0 or a blank name
    // keeps the FontSpec's default.
    if (layouts.GridFontSize[0] > 0)
        font.size = layouts.GridFontSize[0] * 20;
    book.setDefaultFont(font);
    setPalette(book, layouts);

    int subColumn = 0, previousCode = -1;
    for (int c = kFirstBoundColumn; c <= kLastPlacedColumn; ++c) {
        const int code = grid.ColumnField[size_t(c)];
        QString caption = grid.ColumnNames[1][size_t(c)];
        // The three totals also name the estimate's currency in their heading.
        if (code == MinuteField::TotalSupply || code == MinuteField::TotalAmountForTime
            || code == MinuteField::TotalCost)
            caption += QLatin1Char(' ') + msg(2347) + QLatin1Char(' ') + estimate.window().MasterMoney;
        if (code >= 0)
            book.setColumnHeading(kMinuteSheet, c, caption + QLatin1Char('\n'));
        // Codes below the supply base are fields and those above it are kind groups. Empty columns
        // hold -1 and match neither branch.
        if (code >= 0 && code < kSupplyKindColumnCode)
            formatFieldColumn(book, grid, layout[size_t(code)], c, code);
        else if (code > kSupplyKindColumnCode && code < 1200)
            formatKindColumn(book, grid, layouts, c, code, subColumn, previousCode);
    }
    // The first column to the right of everything bound, so it can be set only after the loop.
    grid.RowKindColumn = grid.LastBoundColumn + 1;
    AssignDefinedNamesInTheBookMinutes(estimate, book);
}

// The number has two digits, so the name for rate 7 ends in "07".
QString hoursRateDefinedName(int number)
{
    return QStringLiteral("VALUE") + msg(4713) + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

void AssignDefinedNamesInTheBookMinutes(EstimateContext &estimate, sheet::Workbook &book)
{
    // Runs from the last name to the first, because deleting one shifts the numbers of those after
    // it.
    for (int n = book.nameCount(); n >= 1; --n)
        book.deleteName(book.nameAt(n));
    const EstimateRates &rates = estimateRates(estimate);
    // Defines all 99 names on each call. QString::number writes a decimal point whatever the
    // user's locale.
    for (int number = 1; number <= 99; ++number)
        book.defineName(hoursRateDefinedName(number), QString::number(rates.HoursRateInBasis[size_t(number)], 'g', 15));
}

// Gives -1 both for a field that is not shown and for a number out of range, so callers test for a
// result above 0.
int GetTheColFromField(const MinuteGridState &grid, int field)
{
    return field >= 0 && field < 256 ? grid.FieldColumn[size_t(field)] : -1;
}

// For a column of a kind group the result is the group's code, not a field, so check its range
// before using it as a field index. Column 0 gives -1.
int GetTheStoredColInt(const MinuteGridState &grid, int column)
{
    return column >= 0 && column < 256 ? grid.ColumnField[size_t(column)] : -1;
}

} // namespace kz
