/*
 * Builds the report of the estimate's minutes on sheet 1 of the source workbook. The column
 * definitions are first turned into a column plan, which gives fields and kind groups their places
 * and writes the captions into the profile. The build then walks the task tree of the hand-off
 * workbook and writes for a task its bill heading, its lines and two total rows, while sums are
 * gathered by tree depth and written out when a branch ends. Later steps find their cells through
 * the field-to-column tables, so the plan must be complete before a line is written. Automatic
 * recalculation is off during the build, which ends by recalculating, hiding folded rows and
 * protecting the sheet.
 */
#include "minutes_report.h"

#include "text_styles.h"

#include "common/estimatefile/kind_line_roles.h"
#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kz::report {

namespace {

constexpr int kSheet = 1;
// These two sheets belong to the hand-off workbook: the tree with one row per task or branch, and
// the bill from which headings are copied. `kSheet` is the report's own sheet.
constexpr int kTreeSheet = 1, kBillSheet = 2;
constexpr int kLastSheetRow = 65536;
constexpr int kFirstBlockRow = 4;
// Columns 1 to 3 are kept for the minute index, the task code and the line number, and are hidden
// at the end of the build. Fields therefore start at column 4, and the field at position 1 stands
// there if no kind group comes before it.
constexpr int kFirstFieldColumn = 4;
constexpr int kValueNameInfix = 4713;
constexpr int kLastReportColumn = 255;
constexpr int kLinkedTasks = 0x800;
// Columns 249 and 252 are working columns: the first holds the rows to hide while heights are
// fitted, the second the link group of a task whose per-unit row may be copied by later tasks.
constexpr int kHidingRows = 249;
constexpr int kLinkGroupColumn = 252;

// Captions of the sub-columns of a kind shown as columns.
constexpr int kCurrencyCaption = 501, kDiscountCaption = 514, kCoefficientCaption = 495;
constexpr int kTimeUnitCaption = 522, kTimeCoefficientCaption = 496;
constexpr int kInCurrency = 2347;
// "Total de la minute", its per-unit caption and the total of the task.
constexpr int kPerUnitByTotal = 6323, kPerUnit = 6324, kTaskTotal = 6325;
constexpr int kEstimateTotal = 6338, kBranchTotal = 6127, kBranchTimesQuantity = 6134;
constexpr int kTaskMissing = 2472, kTaskMissingAdvice = 2567;
constexpr int kLinkedCopy = 7192, kLinkedCopyFrom = 7193;
constexpr int kGroupUnit = 2411, kGroupWeight = 7460;

// The order counts: closing a group of lines reads the sums by index, 0 for supply, 1 for time and
// 4 for the selling price.
const std::array<int, 5> kTotalFields = {field::TotalSupply, field::TotalTime, field::TotalAmountForTime,
                                         field::TotalCost, field::LineSellingPrice};

// The fixed palette entries of the report (group shades, highlighters).
constexpr std::pair<int, qint32> kPaletteEntries[] = {
    {34, 44975},    {35, 12463},    {36, 11513600}, {37, 44800},  {38, 11481263}, {39, 7340144},  {40, 53199},
    {41, 20687},    {42, 13618944}, {43, 52992},    {44, 13586639}, {45, 9437328}, {46, 65535},   {47, 33023},
    {48, 16776960}, {49, 65280},    {50, 16744703}, {51, 12583104}, {53, 11711154}, {54, 15066597},
};

QRgb colourOf(qint32 stored)
{
    return paletteEntryColour(stored);
}

// Column widths of the definitions are in twips of the sheet control.
double widthFromTwips(int twips)
{
    // A width of 1125 gives (1125 - 75) / 105 = 10, and 200 gives 1.19. Widths of 75 or less
    // become 0, which the column plan treats as not shown when it looks for the last report
    // column.
    constexpr double kPadding = 75, kCharacter = 105;
    if (twips <= kPadding)
        return 0;
    return std::round((twips - kPadding) / kCharacter * 100) / 100;
}

QString cutName(const QString &name)
{
    // A cut name is 9 characters and three dots, so it stays within 12 and leaves room for the
    // sub-column's caption on the next line.
    return name.size() > 12 ? name.left(9) + QStringLiteral("...") : name;
}

QString hoursName(const QString &rateName)
{
    // What stands up to the first closing bracket is dropped, so "[x] Fitter" gives "Fitter"; a
    // name without a bracket is used whole.
    const int bracket = rateName.indexOf(QLatin1Char(']'));
    return (bracket >= 0 ? rateName.mid(bracket + 1) : rateName).trimmed();
}

bool isTextField(int f)
{
    // These fields are written as text by writeLine. A field missing here falls through to the
    // numeric branch, where a text would lose its content.
    return f == field::Description || f == field::Unit || (f >= field::Supplier && f <= field::UserDefinedField)
           || f == field::DatabaseSource || f == field::FreeField || f == field::TimeUnit
           || f == field::EncodingFreeTextField;
}

// The accumulators of the levels of the tree: one sum per summed column.
using ColumnSums = std::map<int, double>;

} // namespace

void MinutesReport::defineColumns(ReportBooks books, const ReportHandOff &handOff)
{
    RoundingDigits = PriceDecimals(handOff.SharedRoundedMinute);
    // The plan is rebuilt from nothing, so a second report does not inherit columns from the one
    // before. The value -1 stands for a field or kind without a column, which the `> 0` tests rely
    // on.
    ReportColumnField.fill(-1);
    FieldReportColumn.fill(-1);
    ReportColumnName.fill(QString());
    ReportColumnCaption.fill(QString());
    SlotSupplyKinds.fill(0);
    SlotHoursKinds.fill(0);
    SupplyKindColumn.fill(-1);
    HoursKindColumn.fill(-1);
    DescriptionColumn = LastReportColumn = MarkerColumn = 0;
    KindColumnsPresent = FreeNumberColumnsPresent = FormulaColumnsPresent = false;
    if (!definitionsTaken)
        CopyColumnDefinitionsToWork(handOff);
    columns[35].ShownFieldName = QStringLiteral("(!)");

    // Every field 2 to 31 but the unit and the whole index gets a column,
    // of width 0 when the user does not show it.
    int maxPos = 0;
    // Fields without a position are numbered on from the highest one in use: if that is 12, the
    // next two get 13 and 14.
    for (const HandOffColumn &c : columns)
        maxPos = std::max(maxPos, int(c.PositionOfField));
    for (int f = 0; f <= 31; ++f) {
        if (f == field::LineNumber || f == field::Unit)
            continue;
        HandOffColumn &c = columns[size_t(f)];
        // These two indexes already have the fixed columns 1 and 2, so they get no place among the
        // fields.
        if (f == field::TaskIndex || f == field::IndexForWholeMinute) {
            c.Width = 0;
            c.PositionOfField = 0;
        } else if (c.PositionOfField == 0) {
            // A hidden field keeps a column of width 0 because later steps read its cells back,
            // for instance the quantity and the totals when a group is closed, and the formulas of
            // the kind columns.
            c.PositionOfField = qint16(++maxPos);
            c.Width = 0;
        }
    }
    // Positions numbered again 1, 2, 3...
    std::array<int, 256> holder;
    holder.fill(-1);
    for (int f = 0; f < 96; ++f) {
        const int p = columns[size_t(f)].PositionOfField;
        if (p >= 1 && p <= 255)
            holder[size_t(p)] = f;
    }
    // Gaps are closed in ascending order, so positions 2, 5 and 9 become 1, 2 and 3. The column
    // loop and the weight column both count on this numbering.
    int next = 1;
    for (int p = 1; p <= 255; ++p)
        if (holder[size_t(p)] >= 0)
            columns[size_t(holder[size_t(p)])].PositionOfField = qint16(next++);

    // The columns from column 4 on: fields in position order, each kind
    // group at its place.
    int col = kFirstFieldColumn;
    std::array<bool, 10> placed{};
    // A supply kind (1 to 99) takes four columns: price, currency, discount and coefficient. An
    // hours kind (101 to 199) takes three: time, unit and coefficient. The columns carry 1000 +
    // kind instead of a field number, so hours kind 3 is 1103. A slot with another number gets no
    // columns and its location is set to 0.
    auto placeSlot = [&](int slot, int location) {
        placed[size_t(slot)] = true;
        HandOffSummarySlot &s = summarySlots[size_t(slot)];
        const int kind = s.values[0];
        if (kind >= 1 && kind <= 99) {
            const QString name = handOff.SupplyKindName[size_t(kind)];
            const int captions[] = {0, kCurrencyCaption, kDiscountCaption, kCoefficientCaption};
            for (int sub = 0; sub < 4 && col <= kLastReportColumn; ++sub, ++col) {
                ReportColumnField[size_t(col)] = 1000 + kind;
                ReportColumnCaption[size_t(col)] = sub == 0 ? name : cutName(name) + QLatin1Char('\n') + msg(captions[sub]);
            }
        } else if (kind >= 101 && kind <= 199) {
            const QString name = hoursName(handOff.HoursRateName[size_t(kind - 100)]);
            const int captions[] = {0, kTimeUnitCaption, kTimeCoefficientCaption};
            for (int sub = 0; sub < 3 && col <= kLastReportColumn; ++sub, ++col) {
                ReportColumnField[size_t(col)] = 1000 + kind;
                ReportColumnCaption[size_t(col)] = sub == 0 ? name : cutName(name) + QLatin1Char('\n') + msg(captions[sub]);
            }
        } else {
            location = 0;
        }
        s.values[1] = qint16(location);
    };
    // Location 2 stands for the place before the first field, so that slot has to be placed before
    // the fields are.
    for (int slot = 0; slot < 10; ++slot)
        if (summarySlots[size_t(slot)].values[1] == 2) {
            placeSlot(slot, 2);
            break;
        }
    std::vector<std::pair<int, int>> order;
    for (int f = 0; f < 96; ++f)
        if (columns[size_t(f)].PositionOfField > 0)
            order.emplace_back(columns[size_t(f)].PositionOfField, f);
    // The stable sort leaves fields with equal positions in field order.
    std::stable_sort(order.begin(), order.end(), [](auto a, auto b) { return a.first < b.first; });
    for (const auto &[position, f] : order) {
        if (col > kLastReportColumn)
            break;
        // Both directions are recorded: from sheet column to field for captions and looks, and
        // from field to sheet column for the cells written later.
        ReportColumnField[size_t(col)] = f;
        FieldReportColumn[size_t(f)] = col;
        ReportColumnName[size_t(col)] = MinuteFieldCatalogue[size_t(f)].FieldName;
        if (f == field::UserDefinedField || f >= 36)
            ReportColumnCaption[size_t(col)] = columns[size_t(f)].ShownFieldName;
        else if (f == 35)
            ReportColumnCaption[size_t(col)] = QStringLiteral("(!)");
        else
            ReportColumnCaption[size_t(col)] = MinuteFieldCatalogue[size_t(f)].Caption;
        ++col;
        // A slot belongs behind the field whose position is two less than its location: location 3
        // follows the field at position 1. Its columns push the later fields to the right, which
        // is why the sheet column has to be looked up and cannot be worked out from the position
        // alone.
        for (int slot = 0; slot < 10; ++slot)
            if (!placed[size_t(slot)] && summarySlots[size_t(slot)].values[1] == position + 2)
                placeSlot(slot, position + 2);
    }
    // Slots whose location matched no field go to the end and get the locations 97 to 106, so no
    // shown kind is dropped while columns are left.
    for (int slot = 0; slot < 10; ++slot)
        if (!placed[size_t(slot)])
            placeSlot(slot, 97 + slot);
    const int lastPlaced = col - 1;

    // The sheet emptied, its font and palette.
    sheet::Workbook &book = books.source;
    // Protection comes off first because a finished build leaves this same sheet protected.
    book.setSheetProtected(kSheet, false);
    if (book.lastRow(kSheet) > 0)
        book.deleteRows(kSheet, 1, book.lastRow(kSheet));
    book.clearRange(kSheet, cells(1, 1, kLastSheetRow, 256), sheet::ClearKind::All);
    // Hidden rows and columns are shown again, since the former build hid folded members and the
    // first three columns.
    book.setRowsHidden(kSheet, 1, kLastSheetRow, false);
    book.setColumnsHidden(kSheet, 1, 256, false);
    book.setMaxColumn(kSheet, 256);
    book.setMaxRow(kSheet, kLastSheetRow);
    // Sizes are kept in twentieths, so size 10 is stored as 200, which is also the size used when
    // none is set.
    if (!MinuteFontNameWork.isEmpty())
        book.setDefaultFont({MinuteFontNameWork, MinuteFontSizeWork > 0 ? MinuteFontSizeWork * 20 : 200});
    // Entries run from 1 to 56 and entry 0 is not used. Entries 1 to 3 are fixed, 4 to 33 take the
    // columns' background colours, and 34 upwards hold group shades and highlighters that
    // RowStyling fetches by number.
    std::array<qint32, 57> palette{};
    palette[1] = 0;
    palette[2] = 16777215;
    palette[3] = 12632256;
    for (const auto &[entry, colour] : kPaletteEntries)
        palette[size_t(entry)] = colour;
    palette[52] = MinuteExtendColorWork;
    int free = 4;
    for (const HandOffColumn &c : columns) {
        if (free >= 34)
            break;
        // A background colour is added once. The search covers entries 1 up to the next free one,
        // so a column in white or in the fixed grey uses no further entry; colours found after
        // entry 33 is filled are left out.
        if (std::find(palette.begin() + 1, palette.begin() + free, c.BackColor) == palette.begin() + free)
            palette[size_t(free++)] = c.BackColor;
    }
    for (int entry = 1; entry <= 56; ++entry) {
        // Both workbooks get the same palette because the captions are painted in the profile and
        // the lines in the source.
        book.setPaletteColor(entry, colourOf(palette[size_t(entry)]));
        books.profile.setPaletteColor(entry, colourOf(palette[size_t(entry)]));
    }

    // The captions in the page layout, the columns' looks.
    sheet::Workbook &profile = books.profile;
    const int layoutRows = profile.sheetCount() >= 1 ? profile.maxRow(1) : 0;
    // The captions go into the last row of the page layout if that has 9 to 50 rows, otherwise
    // into row 8. The second header sheet works alike with 3 to 50 rows and row 2.
    CaptionRow = layoutRows >= 9 && layoutRows <= 50 ? layoutRows : 8;
    const int secondRows = profile.sheetCount() >= 3 ? profile.maxRow(3) : 0;
    SecondCaptionRow = secondRows >= 3 && secondRows <= 50 ? secondRows : 2;
    // Counts the columns met so far for a kind, which tells whether a column shows its price or
    // time, its currency or unit, or a later part.
    std::array<int, 200> subColumn{};
    for (int c = kFirstFieldColumn; c <= lastPlaced; ++c) {
        const int f = ReportColumnField[size_t(c)];
        QString caption = ReportColumnCaption[size_t(c)];
        if (f == field::TotalSupply || f == field::TotalAmountForTime || f == field::TotalCost)
            caption += QLatin1Char(' ') + msg(kInCurrency) + QLatin1Char(' ') + handOff.MasterMoney;
        if (profile.sheetCount() >= 1)
            profile.setText(1, CaptionRow, c, caption);
        if (profile.sheetCount() >= 3)
            profile.setText(3, SecondCaptionRow, c, caption);
        const sheet::Area whole = cells(1, c, kLastSheetRow, c);
        if (f >= 1000) {
            const int kind = f - 1000;
            const bool supply = kind < 100;
            // The kind's slot is searched again because the column table keeps the kind's number
            // and not the slot it came from.
            const int slotIndex = [&] {
                for (int s = 0; s < 10; ++s)
                    if (summarySlots[size_t(s)].values[0] == kind)
                        return s;
                return 0;
            }();
            const int sub = subColumn[size_t(kind)]++;
            const HandOffSummarySlot &s = summarySlots[size_t(slotIndex)];
            book.setColumnWidth(kSheet, c, c, widthFromTwips(s.widths[size_t(sub)]));
            book.changeFormat(kSheet, whole, [&](sheet::CellFormat &format) {
                format.numberFormat = s.formats[size_t(sub)].isEmpty() ? QStringLiteral("General") : s.formats[size_t(sub)];
                // The second sub-column holds a text: the currency code of a supply, set left, or
                // the unit of an hours kind, centred. The other sub-columns are numbers and go
                // right.
                format.horizontal = sub == 1 ? (supply ? sheet::HorizontalAlignment::Left : sheet::HorizontalAlignment::Center)
                                             : sheet::HorizontalAlignment::Right;
                format.pattern = 1;
                format.patternForeground = colourOf(s.colours[size_t(sub)]);
                format.locked = true;
            });
            if (sub == 0) {
                // The first column of a kind enters it at the first free place of the shown kinds,
                // which later decide how lines fold. Its column number is kept as well; the other
                // parts are found from it by adding 1 to 3.
                auto &kinds = supply ? SlotSupplyKinds : SlotHoursKinds;
                for (int &k : kinds)
                    if (k == 0) {
                        k = supply ? kind : kind - 100;
                        break;
                    }
                (supply ? SupplyKindColumn : HoursKindColumn)[size_t(supply ? kind : kind - 100)] = c;
            }
            KindColumnsPresent = true;
            continue;
        }
        if (f < 0)
            continue;
        HandOffColumn &definition = columns[size_t(f)];
        if (f > 35) {
            FreeNumberColumnsPresent = true;
            if (!definition.ColumnFormula.isEmpty())
                FormulaColumnsPresent = true;
        }
        if (f == field::Description)
            DescriptionColumn = c;
        // An alignment below 1 is replaced by 2, and the clamp further down keeps the cast within
        // the values 1 to 7.
        if (definition.HAlign < 1)
            definition.HAlign = 2;
        book.setColumnWidth(kSheet, c, c, widthFromTwips(definition.Width));
        const bool editable = MinuteFieldCatalogue[size_t(f)].Editable;
        book.changeFormat(kSheet, whole, [&](sheet::CellFormat &format) {
            format.horizontal = sheet::HorizontalAlignment(std::clamp(int(definition.HAlign), 1, 7));
            format.vertical = sheet::VerticalAlignment::Center;
            format.wrapText = f == field::Description || f == field::FreeUSERTextField;
            const bool text = f == field::Description || f == field::Unit || (f >= 18 && f <= 21);
            // The text format keeps an entry such as 0012 as typed instead of letting it become
            // the number 12.
            format.numberFormat = text ? QStringLiteral("@")
                                       : (definition.NumberFormat.isEmpty() ? QStringLiteral("General") : definition.NumberFormat);
            // Locking takes effect when the sheet is protected at the end of the build, so
            // editable fields stay open there.
            format.locked = !editable;
            format.pattern = 1;
            format.patternForeground = colourOf(definition.BackColor);
            if (f == field::FreeDouble2) {
                format.fontColor = qRgb(255, 0, 0);
                format.bold = false;
            }
        });
    }
    // Trailing columns of width 0 are left outside the painted and framed area. The search stops
    // at column 4, so the area keeps at least one field column when fields were placed.
    LastReportColumn = std::max(1, lastPlaced);
    while (LastReportColumn > kFirstFieldColumn && book.columnWidth(kSheet, LastReportColumn) <= 0)
        --LastReportColumn;
    // The row kinds go after every column placed, hidden ones included, so
    // that no field's cells are overwritten.
    MarkerColumn = lastPlaced + 1;

    const QRgb extend = colourOf(MinuteExtendColorWork);
    // Sheets 1 and 3 of the profile both carry a caption row and get the same look; a profile
    // without the third sheet is accepted.
    for (int sheetIndex : {1, 3}) {
        if (profile.sheetCount() < sheetIndex)
            continue;
        const int row = sheetIndex == 1 ? CaptionRow : SecondCaptionRow;
        profile.changeFormat(sheetIndex, cells(row, kFirstFieldColumn, row, LastReportColumn), [&](sheet::CellFormat &format) {
            format.horizontal = sheet::HorizontalAlignment::Center;
            format.wrapText = true;
            format.vertical = sheet::VerticalAlignment::Center;
            format.bold = true;
            format.fontColor = 0xff000000;
            format.fontSize = MinuteFontSizeWork > 0 ? MinuteFontSizeWork * 20 : 0;
            format.left.style = format.right.style = format.top.style = format.bottom.style = 1;
            format.pattern = 1;
            format.patternForeground = extend;
        });
        // Captions can take two lines, so a row lower than 750 is raised to 1250, while a taller
        // one keeps its height.
        if (profile.rowHeight(sheetIndex, row) < 750)
            profile.setRowHeight(sheetIndex, row, row, 1250);
        // The row above the captions is painted white. On sheet 1 it is the row before the caption
        // row, on sheet 3 it is row 1.
        const int above = sheetIndex == 1 ? row - 1 : 1;
        if (above >= 1)
            profile.changeFormat(sheetIndex, cells(above, 1, above, LastReportColumn), [](sheet::CellFormat &format) {
                format.pattern = 1;
                format.patternForeground = 0xffffffff;
            });
    }
}

void MinutesReport::RowStyling(sheet::Workbook &book, int firstRow, int lastRow, int surlinedPVLines) const
{
    // The two rows may be given in either order. Nothing is styled when they lie outside the sheet
    // or when the report has no description column.
    if (lastRow < firstRow)
        std::swap(firstRow, lastRow);
    if (firstRow < 1 || lastRow > kLastSheetRow || DescriptionColumn < 1)
        return;
    struct Highlighter
    {
        QChar letter;
        int surlined;
        qint32 plain;
        int head, member; // palette entries
    };
    // A row gives the letter found in a line's marks, the number used for priced lines, the plain
    // colour, and the palette entries for a group's head and members. The entries 34 to 45 are
    // filled by defineColumns, so the two tables must agree.
    static const Highlighter kHighlighters[] = {
        {QLatin1Char('Y'), 1, 65535, 34, 40},    {QLatin1Char('G'), 2, 65280, 37, 43},
        {QLatin1Char('B'), 3, 16776960, 36, 42}, {QLatin1Char('O'), 5, 33023, 35, 41},
        {QLatin1Char('P'), 4, 16744703, 38, 44}, {QLatin1Char('R'), 6, 12583104, 39, 45},
    };
    const int freeColumn = column(field::FreeField);
    const int sellingColumn = column(field::LineSellingPrice);
    for (int row = firstRow; row <= lastRow; ++row) {
        QString marks = freeColumn > 0 ? book.text(kSheet, row, freeColumn) : QString();
        // Padding and cutting to exactly 10 characters makes the index reads below valid for a
        // short or empty mark text.
        marks = marks.leftJustified(10, QLatin1Char(' '), true);
        // When the setting is 1 or more, a line with a selling price is highlighted by that
        // number, and its own letter is ignored. With setting 3 and a price of 120 the line gets
        // the B colours; a line priced 0 still goes by its letter.
        const bool priced = surlinedPVLines >= 1 && sellingColumn > 0 && book.number(kSheet, row, sellingColumn) != 0;
        const Highlighter *key = nullptr;
        for (const Highlighter &h : kHighlighters)
            if (priced ? h.surlined == surlinedPVLines : h.letter == marks.at(7))
                key = &h;
        const QChar group = marks.at(2);
        // Marks 4, 5 and 6 set italic, bold and underline when not blank. A group head (F) or
        // member (G) is shaded even without a highlighter, in the two greys; an ordinary line is
        // painted just when a highlighter applies.
        book.changeFormat(kSheet, cells(row, DescriptionColumn, row, DescriptionColumn), [&](sheet::CellFormat &format) {
            if (marks.at(4) != QLatin1Char(' '))
                format.italic = true;
            if (marks.at(5) != QLatin1Char(' '))
                format.bold = true;
            if (marks.at(6) != QLatin1Char(' '))
                format.underline = true;
            if (group == QLatin1Char('F')) {
                format.pattern = 1;
                format.patternForeground = key ? book.paletteColor(key->head) : colourOf(11711154);
            } else if (group == QLatin1Char('G')) {
                format.pattern = 1;
                format.patternForeground = key ? book.paletteColor(key->member) : colourOf(15066597);
            } else if (key) {
                format.pattern = 1;
                format.patternForeground = colourOf(key->plain);
            }
        });
    }
}

namespace {

// What one build carries from task to task.
struct MinutesBuild
{
    // The members are filled by position in a brace list in DefineReportColumns, so their order
    // here must match that list.
    MinutesReport &report;
    sheet::Workbook &book;
    const sheet::Workbook &tree;
    const sheet::Workbook &environment;
    const ReportHandOff &handOff;
    const DetailSettings &detail;
    const EstimateLines &lines;
    int row = kFirstBlockRow;
    // The bill row of the task headed last; the next heading looks upwards no further than this,
    // so bill rows already shown are not repeated.
    int previousTaskBillRow = 0;
    // Entry `n` gathers the amounts below the current branch of depth `n`. It is written out and
    // emptied when the tree leaves that branch.
    std::array<ColumnSums, 10> levels;
    // Ancestors' description, unit and quantity by depth.
    std::array<QString, 10> ancestorText, ancestorUnit;
    std::array<double, 10> ancestorQuantity{};
    // The sheet columns that get sums: the total fields that have a column and, after them, the
    // formula columns.
    std::vector<int> summedColumns;

    int col(int f) const { return report.FieldReportColumn[size_t(f)]; }
    QRgb extend() const { return colourOf(report.MinuteExtendColorWork); }

    void fill(int first, int last, QRgb colour)
    {
        book.changeFormat(kSheet, cells(first, 1, last, report.LastReportColumn), [colour](sheet::CellFormat &format) {
            format.pattern = 1;
            format.patternForeground = colour;
            format.locked = true;
        });
    }

    QString kindName(int kind, bool supply) const
    {
        return kindText(kind, supply ? handOff.SupplyKindName[size_t(kind)] : handOff.HoursRateName[size_t(kind)],
                        handOff.KindNamesFirst != 0);
    }

    void writeNumber(int r, int f, double value)
    {
        // A field without a column is skipped, so callers can pass a field without testing it
        // first.
        if (col(f) > 0)
            book.setNumber(kSheet, r, col(f), value);
    }

    void writeLine(int r, const MinuteLine &line, bool kindMode)
    {
        // These three hidden columns identify the row afterwards: the closing pass recognises a
        // minute line by the 16 characters in column 2.
        book.setNumber(kSheet, r, 1, line.number(field::IndexForWholeMinute));
        book.setText(kSheet, r, 2, line.text(field::TaskIndex));
        book.setNumber(kSheet, r, 3, line.lineNumber());
        for (int f = 1; f < 96; ++f) {
            const int c = col(f);
            if (c <= 0)
                continue;
            const db::Value &value = line.at(f);
            if (f == field::LocalDouble) {
                // The field holds a currency number. From 1 to 99 its code is shown, while other
                // values stay plain numbers.
                const int currency = value.toInt();
                if (currency >= 1 && currency <= 99)
                    book.setText(kSheet, r, c, kindText(currency, handOff.CurrencyCode[size_t(currency)], handOff.KindNamesFirst != 0));
                else
                    book.setNumber(kSheet, r, c, value.toDouble());
            } else if (f == field::SupplyKind || f == field::TimeKind) {
                // In kind mode the number is written here and replaced by the kind's name once the
                // task's lines have been folded; otherwise the name is written at once.
                const int kind = value.toInt();
                if (!kindMode && kind >= 1 && kind <= 99)
                    book.setText(kSheet, r, c, kindName(kind, f == field::SupplyKind));
                else
                    book.setNumber(kSheet, r, c, value.toDouble());
            } else if (f == field::TimeUnit) {
                // The unit comes from the rate table through the line's time kind, so it follows
                // the table; the line's own text is used for a kind outside 0 to 99.
                const int kind = line.at(field::TimeKind).toInt();
                book.setText(kSheet, r, c, kind >= 0 && kind <= 99 ? handOff.HoursRateUnitName[size_t(kind)] : value.toString());
            } else if (f == field::CoeffOnPrice || f == field::CoeffOnTime) {
                // A coefficient of 1 changes nothing and is written as 0, which makes the real
                // coefficients stand out.
                book.setNumber(kSheet, r, c, value.toDouble() == 1 ? 0 : value.toDouble());
            } else if (f == field::FreeDouble2 && value.toDouble() == -1) {
                // The value -1 is shown as a text with as many zeros as the rounding setting
                // keeps: two for 0, one for 1 and none for other settings.
                const int rounded = handOff.SharedRoundedMinute;
                book.setText(kSheet, r, c,
                             rounded == 0   ? QStringLiteral(". 0") + DecimalSeparator + QStringLiteral("00")
                             : rounded == 1 ? QStringLiteral(". 0") + DecimalSeparator + QStringLiteral("0")
                                            : QStringLiteral(". 0"));
            } else if (f == field::FreeUSERTextField) {
                if (!value.toString().isEmpty())
                    book.setText(kSheet, r, c, value.toString());
            } else if (f == field::DataTextString) {
                // The report shows merely that a text exists, not the text itself.
                if (!value.toString().isEmpty())
                    book.setText(kSheet, r, c, QStringLiteral("X"));
            } else if (f >= 36) {
                const HandOffColumn &definition = report.columns[size_t(f)];
                // A list column gets a blank first, so a value of 0 leaves a blank text there;
                // other free columns stay empty for 0.
                double number = value.toDouble();
                if (definition.ListBox)
                    book.setText(kSheet, r, c, QStringLiteral(" "));
                if (number == 0)
                    continue;
                if (definition.ListBox && definition.SummarySheet >= 20 && definition.SummarySheet <= 37) {
                    // The number picks an entry of the list on the environment's sheet, and entry
                    // 3 is read from row 7. The clamp keeps the row between 4 and 103; a missing
                    // sheet gives an empty name beside the number.
                    number = std::clamp(number, 0.0, 99.0);
                    const int entry = int(number);
                    const QString name = environment.sheetCount() >= definition.SummarySheet
                                             ? environment.text(definition.SummarySheet, entry + 4, 2)
                                             : QString();
                    book.setText(kSheet, r, c, kindText(entry, name, handOff.KindNamesFirst != 0, 3));
                } else {
                    book.setNumber(kSheet, r, c, number);
                }
            } else if (isTextField(f)) {
                book.setText(kSheet, r, c, value.toString());
            } else if (!value.isNull()) {
                // A null leaves the cell empty, which keeps it apart from a stored 0.
                book.setNumber(kSheet, r, c, value.toDouble());
            }
        }
    }

    // Heading rows of task `code` from the bill; the number of rows written.
    int heading(int billRow)
    {
        const int description = report.DescriptionColumn;
        // Without the setting for full bill lines, the heading is the task's bill row and the one
        // below it.
        int first = billRow, last = billRow + 1;
        if (detail.DisplayAllTheBordLines) {
            first = billRow;
            for (int r = billRow - 1; r > previousTaskBillRow && r >= 3; --r) {
                const QString kind = tree.text(kBillSheet, r, 10);
                // A row is taken into the heading if it is a branch, or if it has a number and its
                // kind is not a 16-character task code. The search goes on to the end, so the
                // highest such row wins and the rows between it and the task come along.
                if (kind == QLatin1String("NODE") || (!tree.text(kBillSheet, r, 1).isEmpty() && kind.size() != 16))
                    first = r;
            }
            last = billRow;
            const int lastBill = tree.lastRow(kBillSheet);
            // The task's description runs on over rows that have neither number nor kind. If row
            // 20 is the task and row 23 the next entry, the heading ends at row 22; going one row
            // past the bill's end closes a last task.
            for (int r = billRow + 1; r <= lastBill + 1; ++r) {
                if (!tree.text(kBillSheet, r, 1).isEmpty() || !tree.text(kBillSheet, r, 10).isEmpty() || r > lastBill) {
                    last = r - 1;
                    break;
                }
            }
        }
        const int count = last - first + 1;
        int numberColumn = 0;
        // The bill number goes into the nearest visible column to the left of the description that
        // is wider than 200 twips. If there is none, it is put before the description, and the
        // joined text is cut to 254 characters.
        for (int c = description - 1; c >= kFirstFieldColumn; --c)
            if (!book.isColumnHidden(kSheet, c) && book.columnWidth(kSheet, c) > widthFromTwips(200)) {
                numberColumn = c;
                break;
            }
        if (description > 0)
            book.copyRange(tree, kBillSheet, cells(first, 2, last, 2), kSheet, row, description, sheet::PasteKind::All);
        for (int r = first; r <= last; ++r) {
            // In the two-row heading a number in the second row would belong to another bill line,
            // so just the task's own row is numbered.
            if (!detail.DisplayAllTheBordLines && r != billRow)
                continue;
            const QString number = tree.text(kBillSheet, r, 1).trimmed();
            if (number.isEmpty())
                continue;
            const int target = row + (r - first);
            if (numberColumn > 0)
                book.setText(kSheet, target, numberColumn, number);
            else if (description > 0)
                book.setText(kSheet, target, description,
                             (number + QStringLiteral(" - ") + book.text(kSheet, target, description)).left(254));
        }
        // The painting starts one row higher to cover the gap that the block before left free.
        fill(std::max(1, row - 1), row + count - 1, extend());
        previousTaskBillRow = billRow;
        return count;
    }
};

} // namespace

void MinutesReport::DefineReportColumns(ReportBooks books, const sheet::Workbook &environment,
                                        const ReportHandOff &handOff, const ReportSettings &, const DetailSettings &detail,
                                        const EstimateLines &lines)
{
    defineColumns(books, handOff);
    sheet::Workbook &book = books.source;
    // Recalculation stays off while cells are written one by one. Code below that needs a sum at
    // once adds up the cell values itself.
    book.setAutoRecalc(false);
    MinutesBuild build{*this, book, books.handOff, environment, handOff, detail, lines, kFirstBlockRow, 0, {}, {}, {}, {}, {}};
    // Summed columns are collected after defineColumns, because the column numbers exist from then
    // on.
    for (int f : kTotalFields)
        if (column(f) > 0)
            build.summedColumns.push_back(column(f));
    // Formula columns: their formulas, and which are summed by their own formula.
    struct FormulaColumn
    {
        int column;
        QString formula;
        bool ownTotal;
    };
    std::vector<FormulaColumn> formulas;
    // The environment's values by the names the formulas use.
    if (FormulaColumnsPresent)
        DefineValueNames(book, handOff.EnvVarValues, msg(kValueNameInfix), false);
    if (FormulaColumnsPresent)
        for (int f = 36; f < 96; ++f) {
            QString formula = columns[size_t(f)].ColumnFormula;
            if (formula.isEmpty() || column(f) <= 0)
                continue;
            // A formula that begins with # is also used in the per-unit row in place of a plain
            // sum. A leading @ or # is a mark and must be removed before the formula reaches the
            // sheet.
            const bool own = formula.startsWith(QLatin1Char('#'));
            if (formula.startsWith(QLatin1Char('@')) || own)
                formula.remove(0, 1);
            formulas.push_back({column(f), formula, own});
            build.summedColumns.push_back(column(f));
        }
    // Formulas are written for row 2, and a 2 right after an unaccented letter is replaced by the
    // wanted row. "D2*E2" becomes "D17*E17" in row 17, while the last 2 of "D2*2" follows a star
    // and stays.
    const auto formulaAt = [](const QString &formula, int row) {
        QString out;
        for (int i = 0; i < formula.size(); ++i) {
            if (formula.at(i) == QLatin1Char('2') && i > 0 && formula.at(i - 1).isLetter()
                && formula.at(i - 1).unicode() < 128)
                out += QString::number(row);
            else
                out += formula.at(i);
        }
        return out;
    };

    // The weight of a group's forced prices: the first free numeric column
    // named as the group quantity.
    int weightColumn = 0;
    // The sheet column is worked out as 3 + position, which is right when no kind group stands
    // between the fields. The weight is used just when grouped lines are closed, and that branch
    // runs without kind columns.
    for (int f = 36; f < 96 && weightColumn == 0; ++f)
        if (columns[size_t(f)].ShownFieldName.trimmed().toUpper() == msg(kGroupWeight).trimmed().toUpper()
            && !msg(kGroupWeight).isEmpty() && columns[size_t(f)].PositionOfField > 0)
            weightColumn = 3 + columns[size_t(f)].PositionOfField;

    const sheet::Workbook &tree = books.handOff;
    const int lastTreeRow = tree.lastRow(kTreeSheet);
    bool missingShown = false;
    // The shown kinds are copied as they stand after the column plan, and the copies serve the
    // fold of the tasks below.
    const ShownKinds supplyShown = SlotSupplyKinds, hoursShown = SlotHoursKinds;
    for (int m = 3; m <= lastTreeRow; ++m) {
        const QString code = tree.text(kTreeSheet, m, 10);
        // Rows of the tree without a 16-character code are neither a branch nor a task and are
        // passed over.
        if (code.size() != 16)
            continue;
        const int depth = TaskIndexDepth(code);
        // Every row of the tree is the latest ancestor of its depth for the
        // rows below it.
        if (depth >= 1 && depth < int(build.ancestorText.size())) {
            // This comes before the filter below, because a branch that is not printed itself
            // still gives its text, unit and quantity to the totals of the tasks under it.
            build.ancestorText[size_t(depth)] = tree.text(kTreeSheet, m, 1).trimmed();
            build.ancestorUnit[size_t(depth)] = tree.text(kTreeSheet, m, 3);
            build.ancestorQuantity[size_t(depth)] = tree.number(kTreeSheet, m, 4);
        }
        // The filter is the beginning of a code, so it selects a task or a whole branch; an empty
        // filter lets the whole estimate through.
        if (!detail.TheMinutesToPrint.isEmpty() && !code.startsWith(detail.TheMinutesToPrint))
            continue;

        // A task sharing another task's minute shows whose it is.
        int linkGroup = 0;
        int masterRow = 0;
        if (!(handOff.EnvirWord & kLinkedTasks)) {
            // Tasks with the same number in column 47 share one minute. The first tree row of the
            // group is the master, and the others are shown as copies with a notice in place of
            // lines.
            linkGroup = int(tree.number(kTreeSheet, m, 47));
            if (linkGroup > 0)
                for (int r = 3; r <= lastTreeRow; ++r)
                    if (int(tree.number(kTreeSheet, r, 47)) == linkGroup) {
                        masterRow = r;
                        break;
                    }
        }
        const bool linkedCopy = linkGroup > 0 && masterRow != m;

        const std::vector<MinuteLine> &taskLines = lines.lines(code);
        std::vector<const MinuteLine *> shownLines;
        // Lines numbered outside 1 to 9999 are not printed, but they still count for `hasLines`,
        // so their task keeps its block.
        for (const MinuteLine &line : taskLines)
            if (line.lineNumber() >= 1 && line.lineNumber() < 10000)
                shownLines.push_back(&line);
        const bool hasLines = !taskLines.empty();

        if (hasLines) {
            const LineTask *task = lines.task(code);
            int headingRows = 0;
            double quantity = 0;
            QString unit;
            bool byTotal = false;
            if (!task) {
                // The message is shown once per build, however many tasks are affected. Such a
                // task gets no heading and a quantity of 0.
                if (!missingShown)
                    showMessage(msg(kTaskMissing) + QStringLiteral("\r\r") + msg(kTaskMissingAdvice), MessageIcon::Critical);
                missingShown = true;
            } else {
                quantity = task->quantity;
                unit = task->unit;
                byTotal = task->byTotal;
                // The task's position counts from 0 while the tree starts at row 3, hence the 3;
                // column 12 of that row holds the bill row. A task without one gets no heading.
                const int billRow = int(tree.number(kTreeSheet, task->position + 3, 12));
                if (billRow >= 1)
                    headingRows = build.heading(billRow);
            }
            const int S = build.row + headingRows;
            int n = 0;
            // Two notice rows stand in for the lines: that the minute is shared, and the name of
            // the task it comes from.
            if (linkedCopy) {
                n = 2;
                build.fill(S, S + 1, colourOf(MinuteExtendColorWork));
                book.setText(kSheet, S, DescriptionColumn, msg(kLinkedCopy));
                book.setText(kSheet, S + 1, DescriptionColumn,
                             msg(kLinkedCopyFrom) + QLatin1Char(' ') + tree.text(kTreeSheet, masterRow, 1).trimmed());
                book.changeFormat(kSheet, cells(S, DescriptionColumn, S + 1, DescriptionColumn), [](sheet::CellFormat &f) {
                    f.bold = true;
                    f.pattern = 1;
                    f.patternForeground = 0xffffffff;
                    f.fontColor = qRgb(255, 0, 0);
                    f.horizontal = sheet::HorizontalAlignment::Center;
                    f.wrapText = true;
                });
            } else {
                n = int(shownLines.size());
                if (detail.ShowTheGridOnReport && n > 0)
                    book.changeFormat(kSheet, cells(S, 3, S + n - 1, LastReportColumn), [](sheet::CellFormat &f) {
                        f.bottom.style = 7;
                        f.bottom.color = colourOf(8947848);
                    });
                // The folding the minute would write, on the rows only.
                std::vector<KindRoleLine> roles;
                std::vector<size_t> stray;
                if (KindColumnsPresent) {
                    // The fold is decided on copies of the few fields it needs, so the estimate's
                    // own lines are not changed by printing them.
                    for (const MinuteLine *line : shownLines) {
                        KindRoleLine r;
                        r.task = code;
                        r.number = line->lineNumber();
                        r.Description = line->text(field::Description);
                        r.Unit = line->text(field::Unit);
                        r.Supplier = line->text(field::Supplier);
                        r.Familly = line->text(field::Familly);
                        r.Reference = line->text(field::Reference);
                        r.Quantity = line->number(field::Quantity);
                        r.SupplyKind = int(line->number(field::SupplyKind));
                        r.TimeKind = int(line->number(field::TimeKind));
                        roles.push_back(r);
                    }
                    decideKindRoles(roles, supplyShown, hoursShown, false);
                } else if (detail.ShowGrouped) {
                    std::vector<QChar> marks;
                    for (const MinuteLine *line : shownLines)
                        marks.push_back(line->mark(3));
                    // A member mark without a head would be shaded as part of a group. Its third
                    // mark is blanked in the sheet after the lines are written, so the grouping
                    // pass and RowStyling treat it as an ordinary line.
                    stray = strayGroupMembers(marks);
                }
                for (int i = 0; i < n; ++i)
                    build.writeLine(S + i, *shownLines[size_t(i)], KindColumnsPresent);
                for (size_t i : stray) {
                    const int freeColumn = column(field::FreeField);
                    if (freeColumn > 0) {
                        QString marks = book.text(kSheet, S + int(i), freeColumn).leftJustified(3, QLatin1Char(' '));
                        marks[2] = QLatin1Char(' ');
                        book.setText(kSheet, S + int(i), freeColumn, marks);
                    }
                }

                if (KindColumnsPresent) {
                    // Members fold into their head's row.
                    int head = 0;
                    // Role 1 is a head and role 2 a member of the head above it; another role ends
                    // the group. The markers C and H tell the next loop which rows were folded.
                    for (int i = 0; i < n; ++i) {
                        const int r = S + i;
                        const MinuteLine &line = *shownLines[size_t(i)];
                        if (roles[size_t(i)].role == 1) {
                            head = r;
                            book.setText(kSheet, r, MarkerColumn, QStringLiteral("C"));
                        } else if (roles[size_t(i)].role == 2 && head > 0) {
                            book.setText(kSheet, r, MarkerColumn, QStringLiteral("H"));
                            book.setRowsHidden(kSheet, r, r, true);
                            const int supply = int(line.number(field::SupplyKind));
                            if (supply >= 1 && supply <= 99 && SupplyKindColumn[size_t(supply)] > 0) {
                                const int c = SupplyKindColumn[size_t(supply)];
                                // The member's price, currency, discount and coefficient land in
                                // the head's row, in the columns of the member's own kind. One
                                // visible row can thus show several kinds side by side.
                                book.setNumber(kSheet, head, c, line.number(field::PricePerUnit));
                                const int currency = int(line.number(field::LocalDouble));
                                if (currency >= 1 && currency <= 99)
                                    book.setText(kSheet, head, c + 1, kindText(currency, handOff.CurrencyCode[size_t(currency)], handOff.KindNamesFirst != 0));
                                book.setNumber(kSheet, head, c + 2, line.number(field::PriceOff));
                                // A coefficient of 1 is left out, so the cell stays empty.
                                if (line.number(field::CoeffOnPrice) != 1)
                                    book.setNumber(kSheet, head, c + 3, line.number(field::CoeffOnPrice));
                            }
                            const int hours = int(line.number(field::TimeKind));
                            if (hours >= 1 && hours <= 99 && HoursKindColumn[size_t(hours)] > 0) {
                                const int c = HoursKindColumn[size_t(hours)];
                                book.setNumber(kSheet, head, c, line.number(field::TimePerUnit));
                                book.setText(kSheet, head, c + 1, handOff.HoursRateUnitName[size_t(hours)]);
                                if (line.number(field::CoeffOnTime) != 1)
                                    book.setNumber(kSheet, head, c + 2, line.number(field::CoeffOnTime));
                            }
                            // A member's totals move to the head: a head with 100 and a member
                            // with 40 become 140 and an empty cell. Leaving the member's cell
                            // filled would count the 40 twice in the column's sum, which covers
                            // hidden rows too.
                            for (int f : kTotalFields)
                                if (column(f) > 0) {
                                    book.setNumber(kSheet, head, column(f),
                                                   book.number(kSheet, head, column(f)) + line.number(f));
                                    book.clearRange(kSheet, cells(r, column(f), r, column(f)), sheet::ClearKind::Contents);
                                }
                            // The free number columns move in the same way, apart from values of
                            // 0.
                            for (int f = 36; f < 96; ++f)
                                if (column(f) > 0 && line.number(f) != 0) {
                                    book.setNumber(kSheet, head, column(f), book.number(kSheet, head, column(f)) + line.number(f));
                                    book.clearRange(kSheet, cells(r, column(f), r, column(f)), sheet::ClearKind::Contents);
                                }
                        } else {
                            head = 0;
                        }
                    }
                    // Rows of a shown kind show their own price and time in the kind's columns.
                    for (int i = 0; i < n; ++i) {
                        const int r = S + i;
                        const MinuteLine &line = *shownLines[size_t(i)];
                        const int supply = int(line.number(field::SupplyKind));
                        const bool member = book.text(kSheet, r, MarkerColumn) == QLatin1String("H");
                        if (!member && supply >= 1 && supply <= 99 && SupplyKindColumn[size_t(supply)] > 0) {
                            const int c = SupplyKindColumn[size_t(supply)];
                            // The order matches the sub-columns laid out by defineColumns: price,
                            // currency, discount, coefficient.
                            const int sources[] = {field::PricePerUnit, field::LocalDouble, field::PriceOff, field::CoeffOnPrice};
                            for (int k = 0; k < 4; ++k)
                                if (column(sources[k]) > 0)
                                    book.setFormula(kSheet, r, c + k, ColumnLetters(column(sources[k])) + QString::number(r));
                        }
                        const int hours = int(line.number(field::TimeKind));
                        if (!member && hours >= 1 && hours <= 99 && HoursKindColumn[size_t(hours)] > 0) {
                            const int c = HoursKindColumn[size_t(hours)];
                            const int sources[] = {field::TimePerUnit, field::TimeUnit, field::CoeffOnTime};
                            for (int k = 0; k < 3; ++k)
                                if (column(sources[k]) > 0)
                                    book.setFormula(kSheet, r, c + k, ColumnLetters(column(sources[k])) + QString::number(r));
                        }
                        // The kind numbers written by writeLine are replaced by names here. The
                        // loops above read the kinds from the lines and not from the cells.
                        if (supply >= 1 && supply <= 99 && column(field::SupplyKind) > 0)
                            book.setText(kSheet, r, column(field::SupplyKind), build.kindName(supply, true));
                        if (hours >= 1 && hours <= 99 && column(field::TimeKind) > 0)
                            book.setText(kSheet, r, column(field::TimeKind), build.kindName(hours, false));
                    }
                } else if (detail.ShowGrouped) {
                    // A group of lines shows as its head's row.
                    const int freeColumn = column(field::FreeField);
                    // The third character of the marks tells the role in a group: F for the head,
                    // G for a member. Without a free-text column the answer is a blank, so no
                    // group is formed.
                    auto markOf = [&](int r) {
                        return freeColumn > 0 ? book.text(kSheet, r, freeColumn).leftJustified(3, QLatin1Char(' ')).at(2)
                                              : QLatin1Char(' ');
                    };
                    // Closes a group once its last row is known: the rows are added up, the head's
                    // row gets the sums and unit values, and the members' cells are emptied.
                    auto closeGroup = [&](int headRow, int lastRow) {
                        auto cell = [&](int f, int r) { return column(f) > 0 ? book.number(kSheet, r, column(f)) : 0.0; };
                        double sums[5] = {};
                        double forcedWeighted = 0, forcedByQuantity = 0;
                        for (int r = headRow; r <= lastRow; ++r) {
                            for (size_t k = 0; k < kTotalFields.size(); ++k)
                                sums[k] += cell(kTotalFields[k], r);
                            // The forced price is read before the small loop sets its cell to 0.
                            // It is added up twice, weighted by the weight column and by the
                            // line's quantity, because the choice between the two comes later.
                            const double forced = cell(field::FreeDouble2, r);
                            forcedWeighted += forced * (weightColumn > 0 ? book.number(kSheet, r, weightColumn) : 0);
                            forcedByQuantity += forced * cell(field::Quantity, r);
                            for (int f : {field::KSPForSupply, field::KSPForTime, field::FreeDouble1, field::FreeDouble2})
                                build.writeNumber(r, f, 0);
                        }
                        for (size_t k = 0; k < kTotalFields.size(); ++k)
                            build.writeNumber(headRow, kTotalFields[k], sums[k]);
                        if (column(field::Unit) > 0 && book.text(kSheet, headRow, column(field::Unit)).trimmed().isEmpty())
                            book.setText(kSheet, headRow, column(field::Unit), msg(kGroupUnit));
                        // The head's quantity is the divisor for the unit values: a supply sum of
                        // 200 with quantity 4 gives a unit price of 50, and a quantity of 0 gives
                        // 0.
                        const double q = cell(field::Quantity, headRow);
                        build.writeNumber(headRow, field::PricePerUnit, q != 0 ? sums[0] / q : 0);
                        build.writeNumber(headRow, field::TimePerUnit, q != 0 ? sums[1] / q : 0);
                        // Currency, kinds, discount and coefficients belong to a single line and
                        // mean nothing for a group, so they are reset in the head's row.
                        for (int f : {field::LocalDouble, field::SupplyKind, field::PriceOff, field::CoeffOnPrice,
                                      field::TimeKind, field::CoeffOnTime})
                            build.writeNumber(headRow, f, 0);
                        if (column(field::TimeUnit) > 0)
                            book.setText(kSheet, headRow, column(field::TimeUnit), QString());
                        // The line price is worked out again from the rounded unit price so that
                        // the two agree on paper. With two decimals, a sum of 100 and quantity 3
                        // give 33.33 per unit and 99.99 for the line.
                        const double unitSelling = q != 0 ? RoundValue(sums[4] / q, RoundingDigits) : 0;
                        build.writeNumber(headRow, field::FreeDouble1, unitSelling);
                        build.writeNumber(headRow, field::LineSellingPrice, unitSelling * q);
                        double forced;
                        // Without a quantity, the weighted sum is used if there is a weight
                        // column, otherwise 0. Without a selling price column, the weighted sum is
                        // again preferred and the quantity average comes second. In the remaining
                        // case the line price just written gives the value.
                        if (q == 0)
                            forced = weightColumn > 0 ? forcedWeighted : 0;
                        else if (column(field::LineSellingPrice) <= 0)
                            forced = weightColumn > 0 ? forcedWeighted : forcedByQuantity / q;
                        else
                            forced = RoundValue(cell(field::LineSellingPrice, headRow) / q, RoundingDigits);
                        build.writeNumber(headRow, field::FreeDouble2, forced);
                        // The members' amounts are already in the head's row and would be counted
                        // again in the column sums. The range ends before the marker column, so
                        // the H of a member survives.
                        if (lastRow > headRow)
                            book.clearRange(kSheet, cells(headRow + 1, kFirstFieldColumn, lastRow, MarkerColumn - 1),
                                            sheet::ClearKind::Contents);
                    };
                    int head = 0;
                    for (int i = 0; i < n; ++i) {
                        const int r = S + i;
                        const QChar mark = markOf(r);
                        // A new head also ends the group before it, and a line that is neither
                        // head nor member ends it too. Closing waits until then because the last
                        // row is not known earlier.
                        if (mark == QLatin1Char('F')) {
                            if (head > 0)
                                closeGroup(head, r - 1);
                            head = r;
                            book.setText(kSheet, r, MarkerColumn, QStringLiteral("C"));
                        } else if (mark == QLatin1Char('G') && head > 0) {
                            book.setText(kSheet, r, MarkerColumn, QStringLiteral("H"));
                            book.setRowsHidden(kSheet, r, r, true);
                        } else {
                            if (head > 0)
                                closeGroup(head, r - 1);
                            head = 0;
                        }
                    }
                    // A group that runs to the task's last line has no follower to close it.
                    if (head > 0)
                        closeGroup(head, S + n - 1);
                }
                // Formulas are written after folding and grouping, because closing a group empties
                // the members' cells, formula columns included.
                for (const FormulaColumn &fc : formulas)
                    for (int i = 0; i < n; ++i)
                        book.setFormula(kSheet, S + i, fc.column, formulaAt(fc.formula, S + i));
                // The styling reads marks and selling prices from the sheet, so it has to come
                // after the grouping has changed them.
                RowStyling(book, S, S + n - 1, handOff.SurlinedPVLines);
            }

            // The per-unit and total rows.
            const int r1 = S + n, r2 = S + n + 1;
            const QString from = QString::number(S), to = QString::number(S + n - 1);
            std::map<int, double> totals;
            for (int c : build.summedColumns) {
                const QString letters = ColumnLetters(c);
                // The value is also added up here, because recalculation is off and the branch
                // totals need a number straight away.
                double sum = 0;
                for (int r = S; r < S + n; ++r)
                    sum += book.number(kSheet, r, c);
                const QString sumFormula = QStringLiteral("SUM(%1%2:%1%3)").arg(letters, from, to);
                const auto own = std::find_if(formulas.begin(), formulas.end(),
                                              [c](const FormulaColumn &f) { return f.column == c && f.ownTotal; });
                // A task priced by its total sums into the total row and divides for the per-unit
                // row: 120 with quantity 5 gives 24 per unit. Otherwise the sum is the per-unit
                // value and the total row multiplies it, 120 * 5 = 600. `totals` holds the total
                // row's value in both cases.
                if (byTotal) {
                    book.setFormula(kSheet, r2, c, sumFormula);
                    // With a quantity of 0 the per-unit cell is left empty, which avoids a
                    // division by zero in the sheet.
                    if (quantity != 0)
                        book.setFormula(kSheet, r1, c, letters + QString::number(r2) + QLatin1Char('/') + QString::number(quantity));
                    totals[c] = sum;
                } else {
                    if (own != formulas.end())
                        book.setFormula(kSheet, r1, c, formulaAt(own->formula, r1));
                    else
                        book.setFormula(kSheet, r1, c, sumFormula);
                    book.setFormula(kSheet, r2, c, letters + QString::number(r1) + QLatin1Char('*') + QString::number(quantity));
                    totals[c] = sum * quantity;
                }
            }
            if (DescriptionColumn > 0) {
                book.setText(kSheet, r1, DescriptionColumn, msg(byTotal ? kPerUnitByTotal : kPerUnit));
                book.setText(kSheet, r2, DescriptionColumn, msg(kTaskTotal));
            }
            build.writeNumber(r2, field::Quantity, quantity);
            if (column(field::Unit) > 0)
                book.setText(kSheet, r2, column(field::Unit), unit);
            book.changeFormat(kSheet, cells(r1, 1, r2, LastReportColumn), [&](sheet::CellFormat &f) {
                f.pattern = 1;
                f.patternForeground = build.extend();
                f.locked = true;
                f.bold = true;
            });
            book.changeFormat(kSheet, cells(r2, 1, r2, LastReportColumn), [](sheet::CellFormat &f) { f.bottom.style = 1; });
            if (DescriptionColumn > 3)
                book.changeFormat(kSheet, cells(r1, DescriptionColumn, r2, DescriptionColumn),
                                  [](sheet::CellFormat &f) { f.horizontal = sheet::HorizontalAlignment::Right; });
            // The master leaves its group number beside its per-unit row. A copy searches upwards
            // for it and takes over that row's values, except the caption; this has to come after
            // the loop above, which writes formulas into the same row.
            if (linkGroup > 0 && !linkedCopy) {
                book.setNumber(kSheet, r1, kLinkGroupColumn, linkGroup);
            } else if (linkedCopy) {
                for (int r = r1 - 1; r >= 1; --r)
                    if (int(book.number(kSheet, r, kLinkGroupColumn)) == linkGroup) {
                        for (int c = kFirstFieldColumn; c <= LastReportColumn; ++c)
                            if (c != DescriptionColumn)
                                book.setValue(kSheet, r1, c, book.value(kSheet, r, c));
                        break;
                    }
            }
            // The task's totals go to its parent's level. A task at depth 1 has no parent and adds
            // to none.
            if (depth >= 2)
                for (const auto &[c, value] : totals)
                    build.levels[size_t(depth - 1)][c] += value;
            // The two total rows and one free row follow the lines; the free row is painted by the
            // next heading or branch total.
            build.row = S + n + 3;
        }

        // The levels the next task leaves are closed, deepest first.
        int nextDepth = 1;
        // The depth of the next printed task decides which branches are over. Rows outside the
        // filter are skipped, and the end of the tree or a row without a task code counts as depth
        // 1, which closes the remaining levels.
        for (int r = m + 1; r <= lastTreeRow + 1; ++r) {
            const QString following = tree.text(kTreeSheet, r, 10);
            if (r > lastTreeRow || following.size() != 16) {
                nextDepth = 1;
                break;
            }
            if (!detail.TheMinutesToPrint.isEmpty() && !following.startsWith(detail.TheMinutesToPrint))
                continue;
            nextDepth = TaskIndexDepth(following);
            break;
        }
        // If a task of depth 4 is followed by one of depth 2, levels 3 and 2 are closed. Going
        // from deep to shallow matters, because a branch adds its amount to the level above before
        // that one is written.
        for (int level = depth - 1; level >= nextDepth && level >= 1; --level) {
            ColumnSums &sums = build.levels[size_t(level)];
            // A branch without printed amounts gets no total rows.
            if (sums.empty())
                continue;
            const int first = build.row;
            for (const auto &[c, value] : sums)
                book.setNumber(kSheet, first, c, value);
            // The parent receives the branch's amount times the branch's quantity: 500 with
            // quantity 2 adds 1000. Level 1 is the top and passes nothing on.
            if (level >= 2)
                for (const auto &[c, value] : sums)
                    build.levels[size_t(level - 1)][c] += value * build.ancestorQuantity[size_t(level)];
            const QString caption = level == 1 ? msg(kEstimateTotal) + QLatin1Char(' ')
                                               : msg(kBranchTotal) + QLatin1Char(' ') + build.ancestorText[size_t(level)];
            if (DescriptionColumn > 0)
                book.setText(kSheet, first, DescriptionColumn, caption);
            const double q = build.ancestorQuantity[size_t(level)];
            int last = first;
            // A second row with the quantity appears when it differs from 1. Otherwise the sum and
            // the final amount are the same, and one row carries the unit and quantity.
            if (q != 1) {
                last = first + 1;
                if (DescriptionColumn > 0)
                    book.setText(kSheet, last, DescriptionColumn, msg(kBranchTimesQuantity));
                if (column(field::Unit) > 0)
                    book.setText(kSheet, last, column(field::Unit), build.ancestorUnit[size_t(level)]);
                build.writeNumber(last, field::Quantity, q);
                for (const auto &[c, value] : sums)
                    book.setFormula(kSheet, last, c, ColumnLetters(c) + QString::number(first) + QLatin1Char('*') + QString::number(q));
            } else {
                if (column(field::Unit) > 0)
                    book.setText(kSheet, first, column(field::Unit), build.ancestorUnit[size_t(level)]);
                build.writeNumber(first, field::Quantity, q);
            }
            book.changeFormat(kSheet, cells(first, 1, last, LastReportColumn), [](sheet::CellFormat &f) {
                f.bold = true;
                f.fontColor = 0xff000000;
            });
            if (DescriptionColumn > 3)
                book.changeFormat(kSheet, cells(first, DescriptionColumn, last, DescriptionColumn),
                                  [](sheet::CellFormat &f) { f.horizontal = sheet::HorizontalAlignment::Right; });
            // One row above and one below the total are painted and framed with it; the next block
            // starts far enough down to leave them intact.
            build.fill(first - 1, last + 1, build.extend());
            book.changeFormat(kSheet, cells(first - 1, 1, last + 1, LastReportColumn), [](sheet::CellFormat &f) {
                f.top.style = f.bottom.style = 1;
            });
            // The level is emptied so that the next branch of the same depth starts from zero.
            sums.clear();
            build.row = last + 3;
        }
    }

    // The end of the build: rows marked to hide stay hidden, heights fit.
    book.recalc();
    lastRow = std::max(1, book.lastRow(kSheet));
    for (int r = 1; r <= lastRow; ++r) {
        const bool hide = book.isRowHidden(kSheet, r)
                          || (book.text(kSheet, r, 2).size() == 16
                              && book.text(kSheet, r, LastReportColumn).compare(QStringLiteral("{HIDEROW}"), Qt::CaseInsensitive) == 0);
        // The rows to hide are noted before heights are fitted and hidden again afterwards, so the
        // outcome does not depend on what the fitting does to hidden rows. The working column is
        // emptied once it has served.
        if (hide)
            book.setText(kSheet, r, kHidingRows, QStringLiteral("H"));
    }
    book.setRowsAutoHeight(kSheet, 1, lastRow, true);
    for (int r = 1; r <= lastRow; ++r)
        if (!book.text(kSheet, r, kHidingRows).isEmpty())
            book.setRowsHidden(kSheet, r, r, true);
    book.clearRange(kSheet, cells(1, kHidingRows, lastRow, kHidingRows), sheet::ClearKind::Contents);
    // The sheet is cut to the rows and columns in use, with the marker column kept inside.
    book.setMaxRow(kSheet, lastRow);
    book.setMaxColumn(kSheet, std::max(MarkerColumn, LastReportColumn));
    book.changeFormat(kSheet, cells(lastRow, 1, lastRow, LastReportColumn), [&](sheet::CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = build.extend();
    });
    // The index, code and line number stay in the sheet for later lookups but are not meant for
    // the reader.
    book.setColumnsHidden(kSheet, 1, 3, true);
    // Protection comes last among the changes, after the cells, heights and hidden rows are final.
    book.setSheetProtected(kSheet, true);
    book.setAutoRecalc(true);
}

} // namespace kz::report
