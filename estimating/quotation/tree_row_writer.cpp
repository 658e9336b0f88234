/*
 * Draws task rows of the tree sheet from the task records, with the matching look on the bill. The
 * whole writer, pullTaskRow, fills a RowContext from the current record of the clone recordset and
 * hands it to one helper after another: link, prices, owner, level totals, flags, selling prices.
 * Their order matters, as later helpers use what earlier ones decided or left in the sheet.
 * writeRolledUpPrices is the short way for a row whose amounts alone moved, and returns false when
 * the whole writer must draw the row. Formats come from hidden style cells on the bill, so
 * makeBillStyleCells has to run before rows copy them. Forced states found inconsistent during a
 * walk are gathered first and written afterwards by writeForcedStateRepairs.
 */
#include "tree_row_writer.h"
#include "quotation_settings.h"
#include "rollup_memory.h"
#include "task_prices.h"
#include "task_prices_table.h"

#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace kz {

namespace {

constexpr int kBillEditionLinkBit = 0x800;   // EnvirWord: bill coefficients, links off
constexpr int kSharedBillCoeffBit = 0x4000;  // EnvirWord: one set of coefficients
// Looked at only when the bill coefficient bit is set: clear, an unforced price cell shows the
// forced selling price; set, it shows the cost from the minute.
constexpr int kForcedSellingPrintBit = 0x200; // EHPrintWord

// The hidden style cells of the bill: (row, column) and what they look like.
enum class StyleFont { NtBoldRed, ArialRed, ArialBlack, NtRed, NtBlack };
// The order counts: makeBillStyleCells uses the value as an index into its array of three colours.
enum class StyleFill { Forced, Unforced, White };
struct StyleCell
{
    int row, column;
    StyleFont font;
    StyleFill fill;
    const char *numberFormat;
};
// Sections for positive, negative and zero, so that a zero shows as a bare 0 and not as 0.00.
constexpr const char *kPriceFormat = "# ##0.00;# ##0.00;0";
constexpr const char *kCoeffFormat = "0.00000;0.00000;0";
// The writers below name these cells by bare numbers, such as copyStyleCell(book, 1, 24, ...).
// Moving an entry means changing those calls too.
constexpr StyleCell kStyleCells[] = {
    {1, 21, StyleFont::NtBoldRed, StyleFill::Forced, kPriceFormat},   // forced unit price on the bill
    {1, 22, StyleFont::ArialRed, StyleFill::Unforced, kPriceFormat},  // tree price from the minute
    {1, 23, StyleFont::ArialBlack, StyleFill::Unforced, kPriceFormat},// tree price, normal
    {1, 24, StyleFont::NtRed, StyleFill::Unforced, kPriceFormat},     // bill price from the minute; forced total
    {1, 25, StyleFont::NtBlack, StyleFill::Unforced, kPriceFormat},   // bill price, normal
    {1, 26, StyleFont::NtBlack, StyleFill::White, kPriceFormat},      // bill price of a linked follower
    {2, 21, StyleFont::NtBlack, StyleFill::White, kCoeffFormat},      // bill coefficient, normal
    {2, 22, StyleFont::NtBoldRed, StyleFill::Forced, kCoeffFormat},   // bill coefficient, forced
};

constexpr QRgb kRed = 0xffff0000, kBlack = 0xff000000, kWhite = 0xffffffff;

// Fields read by their names, spelled in ASCII.
struct Record
{
    // A reference, not a copy: each read takes the record the recordset stands on at that moment,
    // so moving the recordset changes what this shows.
    db::Recordset &rs;
    db::Value operator[](const char *name) const { return recordField(rs, name); }
    bool isTrue(const char *name) const { return (*this)[name].toBool(); }
    bool isNull(const char *name) const { return (*this)[name].isNull(); }
};

// The colour goes in as the pattern's foreground, so pattern and colour are set together.
void fillCell(sheet::CellFormat &f, QRgb colour)
{
    f.pattern = 1;
    f.patternForeground = colour;
}

// Sets every font attribute, so nothing of the cell's earlier font shows through. Sizes are in
// twentieths of a point: 160 is 8 points.
void setArialFont(sheet::CellFormat &f, bool bold, QRgb colour)
{
    f.fontName = QStringLiteral("Arial");
    f.fontSize = 160;
    f.bold = bold;
    f.italic = f.underline = f.strikeOut = false;
    f.fontColor = colour;
}

// Fonts, fill and protection of a tree cell.
void styleTreeCell(sheet::Workbook &book, int row, int column, bool bold, QRgb colour, QRgb fill, bool locked)
{
    // One change for each look a tree price cell may take: a few, kept from
    // row to row (each format they meet is worked out once).
    using Look = std::tuple<bool, QRgb, QRgb, bool>;
    // The key holds every value the change captures. A further attribute must join Look as well,
    // or two different looks would share the first one's change.
    static std::map<Look, sheet::FormatChange> changes;
    const Look look{bold, colour, fill, locked};
    auto change = changes.find(look);
    // Captured by value, because the change outlives this call and serves later rows of the same
    // look.
    if (change == changes.end())
        change = changes.emplace(look, sheet::FormatChange([=](sheet::CellFormat &f) {
                                     setArialFont(f, bold, colour);
                                     fillCell(f, fill);
                                     f.locked = locked;
                                 })).first;
    // The range is first row, first column, last row, last column: here a single cell.
    book.changeFormat(kTreeSheet, {row, column, row, column}, change->second);
}

// Copies the format of a style cell onto a bill cell; the content stays.
void copyStyleCell(sheet::Workbook &book, int styleRow, int styleColumn, int row, int column)
{
    // A task without a bill row has 0 here, and there is nothing to restyle.
    if (row <= 0)
        return;
    book.setFormat(kBillSheet, {row, column, row, column}, book.format(kBillSheet, styleRow, styleColumn));
}

// NA() written into a tree cell (an amount out of date): one formula a
// column, kept from row to row instead of read again from its text.
void setStale(sheet::Workbook &book, int row, int column)
{
    // Indexed by the column itself, from 0 to LinkGroup, hence the + 1. A column beyond that takes
    // the formula from its text instead.
    static std::vector<sheet::RowFormula> stale(size_t(TreeColumn::LinkGroup) + 1, sheet::RowFormula("NA()"));
    if (column > 0 && size_t(column) < stale.size())
        book.setFormula(kTreeSheet, row, column, stale[size_t(column)], row);
    else
        book.setFormula(kTreeSheet, row, column, QStringLiteral("NA()"));
}

// What the helpers share while one row is written. pullTaskRow fills the first nine members by
// position, from estimate to follower, so their order must not change without that initializer.
struct RowContext
{
    EstimateContext &estimate;
    sheet::Workbook &book;
    Record record;
    int row;
    int billRow;
    // True when the cells' formats are written along with their values.
    bool forFilling;
    // True when the bill's price and coefficient cells get a new style too.
    bool restyleBill;
    // True when the total price is the one given and the unit price is derived from it; false the
    // other way round.
    bool byTotal;
    // Set by writeLink: the task belongs to a link group whose reference index is another task's.
    // Such a row is shown plain white, and its unit price cell is locked.
    bool follower;
    // The forced state the row shows: a leaf's as corrected, not as read
    // again (inside a transaction a record keeps showing what it held).
    bool forced = false;
    // Fields read once though used in two places, or given by the walk that
    // read the record; forgotten when effectiveForcedMode writes the record.
    std::optional<bool> dataIsWrong{}, pvFromMinute{};
    std::optional<int> isAnOption{};
    std::optional<double> knownQuantity{};
    ForcedStateRepairs *repairs = nullptr; // where the walk corrects the record's forced state

    bool isDataWrong()
    {
        if (!dataIsWrong)
            dataIsWrong = record.isTrue("WPRDataIsWrong");
        return *dataIsWrong;
    }
    bool isPVFromMinute()
    {
        if (!pvFromMinute)
            pvFromMinute = record.isTrue("WPRTotalPVFromMinute");
        return *pvFromMinute;
    }
    // Kept as a number and not as a flag: writeOwnerAndQuantities treats mode 1 apart, while
    // writeFlags marks every mode but 0.
    int optionMode()
    {
        if (!isAnOption)
            isAnOption = record["WPRIsAnOption"].toInt();
        return *isAnOption;
    }
};

// The forced state a leaf row is written with; corrects a record whose
// forced mode names no forced value: at once, or through `repairs` when the
// walk gives it. A record already correct is not written; `wrote` tells
// whether it was.
bool effectiveForcedMode(Record &record, bool byTotal, ForcedStateRepairs *repairs, bool &wrote)
{
    // Cleared first, so that the early returns below all report that the record was left alone.
    wrote = false;
    static constexpr const char *kForcedValues[] = {"WPRForcedCoeff", "WPRForcedPricePerUnit", "WPRForcedTotalPrice"};
    const db::Value mode = record["WPRForcedMode"];
    if (!mode.toBool()) {
        // With the mode off, a leftover forced value makes the record inconsistent, and so does a
        // null mode, which is then stored as false.
        const bool stale = mode.isNull()
            || std::any_of(std::begin(kForcedValues), std::end(kForcedValues),
                           [&record](const char *name) { return !record.isNull(name); });
        if (!stale)
            return false;
        // During a walk the record is only noted by its row id and `wrote` stays false. The row is
        // shown as unforced all the same.
        if (repairs) {
            repairs->valuesCleared.push_back(record.rs.bookmark().toLongLong());
            return false;
        }
        record.rs.edit();
        for (const char *name : kForcedValues)
            record.rs.setValue(QString::fromLatin1(name), db::Value());
        record.rs.setValue(u"WPRForcedMode", false);
        record.rs.update();
        wrote = true;
        return false;
    }
    // Only the price matching the task's way of pricing keeps the mode on. A task priced by total
    // that holds just a forced unit price has its mode turned off here; that leftover price is
    // then cleared by the branch above the next time the record is read.
    const char *forcedPrice = byTotal ? "WPRForcedTotalPrice" : "WPRForcedPricePerUnit";
    if (record.isNull("WPRForcedCoeff") && record.isNull(forcedPrice)) {
        if (repairs) {
            repairs->modeOff.push_back(record.rs.bookmark().toLongLong());
            return false;
        }
        record.rs.edit();
        record.rs.setValue(u"WPRForcedMode", false);
        record.rs.update();
        wrote = true;
        return false;
    }
    return true;
}

// Must run before the prices, whose colours and locks depend on c.follower.
void writeLink(RowContext &c)
{
    // Bill coefficients and links exclude each other: with the bit set every leaf gets group 0 and
    // none is a follower.
    const bool links = (c.estimate.window().EnvirWord & kBillEditionLinkBit) == 0;
    const bool linked = links && c.record["WPRBordText02"].toString() == QLatin1String("LINKED")
        && !c.record.isNull("WPRBordValue01") && !c.record.isNull("WPRBordText01");
    // The group number loses its fraction, so 2.7 is group 2; 0 means no group, which is what
    // treeSheetHasLinkGroups relies on.
    c.book.setNumber(kTreeSheet, c.row, TreeColumn::LinkGroup,
                     linked ? std::trunc(c.record["WPRBordValue01"].toDouble()) : 0);
    // The task whose own index is the one stored in the group's reference text is not a follower:
    // it keeps its normal colours and stays open to typing.
    c.follower = linked && c.record["WPRBordText01"].toString() != c.record["WPRIndex"].toString();
}

// Shows the computed price and coefficient of a leaf without forced values. Stale data gives #N/A
// in the price cell, so that no outdated amount can be taken for a valid one.
void writeNotForcedPrice(RowContext &c, int priceColumn)
{
    const EstimateWindowState &w = c.estimate.window();
    const QuotationSettings &qs = quotationSettings(c.estimate);
    if (c.isDataWrong()) {
        setStale(c.book, c.row, priceColumn);
    } else {
        // Cost is the normal content of the price column. It gives way to the forced selling
        // price, by unit or by total, only in bill coefficient mode with the print bit clear.
        const bool forcedSelling = (w.EnvirWord & kBillEditionLinkBit) && !(w.EHPrintWord & kForcedSellingPrintBit);
        const char *field = forcedSelling
            ? (c.byTotal ? "WPRForcedSellingTotalPrice" : "WPRForcedSellingPricePerUnit")
            : "WPRPRDataFromMinute";
        c.book.setNumber(kTreeSheet, c.row, priceColumn, c.record[field].toDouble());
    }
    if (c.forFilling) {
        const QRgb unforced = rgbOfStoredColour(qs.UnForcedCellsColor);
        styleTreeCell(c.book, c.row, priceColumn, false, kBlack, c.follower ? kWhite : unforced, c.follower);
        // Style 26 is the white one of a follower, 25 the normal one. The bill's coefficient cell
        // goes back to its unforced look in both cases.
        if (c.restyleBill) {
            copyStyleCell(c.book, 1, c.follower ? 26 : 25, c.billRow, priceColumn);
            copyStyleCell(c.book, 2, 21, c.billRow, TreeColumn::Coefficient);
        }
        // When the task is priced by total, the coefficient stays open to typing even on a
        // follower.
        styleTreeCell(c.book, c.row, TreeColumn::Coefficient, false, kBlack, kWhite, c.byTotal ? false : c.follower);
    }
    // The record keeps a margin rate in percent of the selling price and the sheet shows the
    // factor from cost to price: a margin of 20 shows as 1.25.
    c.book.setNumber(kTreeSheet, c.row, TreeColumn::Coefficient, coefficientOfMargin(c.record["WPRCoeff"].toDouble()));
}

// The price cell's colour follows whether its selling price comes from the
// minute; column 17 remembers the last colouring so it is undone once.
void colourSellingPrice(RowContext &c, int priceColumn)
{
    // Outside a filling the bill row is read back from the tree sheet, as the one in the context
    // is used for fillings only.
    const int billRow = c.forFilling ? c.billRow : int(c.book.number(kTreeSheet, c.row, TreeColumn::FirstBillRow));
    const bool fromMinute = c.isPVFromMinute();
    if (fromMinute && billRow > 0) {
        // Takes the place of the whole format styleTreeCell may just have given the cell, so this
        // has to come after the price was written.
        c.book.setFormat(kTreeSheet, {c.row, priceColumn, c.row, priceColumn}, c.book.format(kBillSheet, 1, 22));
        copyStyleCell(c.book, 1, 24, billRow, priceColumn);
    } else if (!fromMinute && c.book.number(kTreeSheet, c.row, TreeColumn::PVFromMinute) == -1) {
        // The cell still holds the flag of the previous write here, because writeFlags runs later.
        // Writing the flags first would lose the -1 and leave the old colour in place. A missing
        // bill row is skipped by copyStyleCell.
        c.book.setFormat(kTreeSheet, {c.row, priceColumn, c.row, priceColumn}, c.book.format(kBillSheet, 1, 23));
        copyStyleCell(c.book, 1, 25, billRow, priceColumn);
    }
}

// A task can be forced by its price, its coefficient or both, and each cell is drawn on its own
// account: with only the coefficient forced, the price cell shows the cost in the unforced colour
// and the coefficient alone turns red.
void writeForcedPrice(RowContext &c, int priceColumn)
{
    const QuotationSettings &qs = quotationSettings(c.estimate);
    const QRgb forcedFill = rgbOfStoredColour(qs.ForcedCellsColor);
    const QRgb unforced = rgbOfStoredColour(qs.UnForcedCellsColor);
    const db::Value forced = c.record[c.byTotal ? "WPRForcedTotalPrice" : "WPRForcedPricePerUnit"];
    const bool forcedCoeff = !c.record.isNull("WPRForcedCoeff");
    // Style cells of row 2: 22 for a forced coefficient, 21 for a normal one.
    const int billCoeffStyle = forcedCoeff ? 22 : 21;
    if (forced.isNull()) {
        if (c.isDataWrong())
            setStale(c.book, c.row, priceColumn);
        else
            c.book.setNumber(kTreeSheet, c.row, priceColumn, c.record["WPRPRDataFromMinute"].toDouble());
        if (c.forFilling) {
            styleTreeCell(c.book, c.row, priceColumn, false, kBlack, unforced, false);
            if (c.restyleBill) {
                copyStyleCell(c.book, 1, 25, c.billRow, priceColumn);
                copyStyleCell(c.book, 2, billCoeffStyle, c.billRow, TreeColumn::Coefficient);
            }
        }
    } else {
        // A forced price is shown even when the record's data is out of date: it was given, not
        // computed, so it cannot go stale.
        c.book.setNumber(kTreeSheet, c.row, priceColumn, forced.toDouble());
        if (c.forFilling) {
            // Only a task priced by unit can look like a follower here. Priced by total, it keeps
            // the red forced look and stays unlocked.
            const bool plainFollower = !c.byTotal && c.follower;
            styleTreeCell(c.book, c.row, priceColumn, !plainFollower, plainFollower ? kBlack : kRed,
                          plainFollower ? kWhite : forcedFill, plainFollower);
            if (c.restyleBill) {
                // 26 for a follower, 24 for a forced total, 21 for a forced unit price.
                const int priceStyle = plainFollower ? 26 : (c.byTotal ? 24 : 21);
                copyStyleCell(c.book, 1, priceStyle, c.billRow, priceColumn);
                copyStyleCell(c.book, 2, plainFollower ? 21 : billCoeffStyle, c.billRow, TreeColumn::Coefficient);
            }
        }
    }
    // Whichever margin is in force, the cell shows it as a factor; the forced one wins over the
    // computed one.
    if (!forcedCoeff) {
        c.book.setNumber(kTreeSheet, c.row, TreeColumn::Coefficient, coefficientOfMargin(c.record["WPRCoeff"].toDouble()));
        if (c.forFilling)
            styleTreeCell(c.book, c.row, TreeColumn::Coefficient, false, kBlack, kWhite, false);
    } else {
        c.book.setNumber(kTreeSheet, c.row, TreeColumn::Coefficient,
                         coefficientOfMargin(c.record["WPRForcedCoeff"].toDouble()));
        if (c.forFilling)
            styleTreeCell(c.book, c.row, TreeColumn::Coefficient, !c.follower, c.follower ? kBlack : kRed,
                          c.follower ? kWhite : forcedFill, c.follower);
    }
}

// Writes one price as a number and the other as a formula on it. With a quantity of 3, a unit
// price of 50 gives a total of 150 through E*D; priced by total, 150 gives back 50 through F/D.
void writeLeafPrices(RowContext &c)
{
    const int priceColumn = c.byTotal ? TreeColumn::TotalPrice : TreeColumn::UnitPrice;
    const int derivedColumn = c.byTotal ? TreeColumn::UnitPrice : TreeColumn::TotalPrice;
    bool wrote = false;
    // Kept in the context as well, so that writeFlags shows the same state the cells were drawn
    // with.
    const bool forced = c.forced = effectiveForcedMode(c.record, c.byTotal, c.repairs, wrote);
    // Nothing read before a write is kept past it.
    if (wrote) {
        // After an update, the values given by the walk or read earlier are dropped, and the next
        // use reads the record again.
        c.dataIsWrong.reset();
        c.pvFromMinute.reset();
        c.isAnOption.reset();
        c.knownQuantity.reset();
    }
    if (forced)
        writeForcedPrice(c, priceColumn);
    else
        writeNotForcedPrice(c, priceColumn);
    // Each formula belongs to one derived column, so one kept object of each serves all rows.
    static sheet::RowFormula unitOfTotal("F{r}/D{r}"), totalOfUnit("E{r}*D{r}");
    c.book.setFormula(kTreeSheet, c.row, derivedColumn, c.byTotal ? unitOfTotal : totalOfUnit, c.row);
    // Forced rows are left out, since their colours already tell where the price comes from. Must
    // follow the price writers, whose format it replaces.
    if (!forced)
        colourSellingPrice(c, priceColumn);
}

// Keeps what stands before the first "[\" of the stored owner: "Atelier[\12" gives "Atelier". A
// null owner gives an empty text, and one without the mark is returned whole.
QString ownerText(const db::Value &owner)
{
    if (owner.isNull())
        return {};
    const QString text = owner.toString();
    const qsizetype cut = text.indexOf(QStringLiteral("[\\"));
    return cut < 0 ? text : text.left(cut);
}

// A parent's row shows no owner. Its unlocked range also runs on over the five alternate
// quantities, while on a leaf just the owner cell is unlocked.
void writeOwnerAndQuantities(RowContext &c, bool parent)
{
    const QString owner = parent ? QString() : ownerText(c.record["TheTaskOwner"]);
    c.book.setText(kTreeSheet, c.row, TreeColumn::Owner, owner);
    const int lastOwnerColumn = parent ? TreeColumn::FirstAlternateQty + 4 : TreeColumn::Owner;
    static sheet::FormatChange unlocked([](sheet::CellFormat &f) { f.locked = false; });
    c.book.changeFormat(kTreeSheet, {c.row, TreeColumn::Owner, c.row, lastOwnerColumn}, unlocked);
    // In option mode 1 the alternate quantities are written as 0, whatever the record holds. A
    // missing quantity also gives 0.
    const bool optionMode1 = c.optionMode() == 1;
    static constexpr const char *kAlternateQuantities[] = {"TheAlternateQty1", "TheAlternateQty2", "TheAlternateQty3",
                                                           "TheAlternateQty4", "TheAlternateQty5"};
    for (int k = 1; k <= 5; ++k) {
        const db::Value qty = c.record[kAlternateQuantities[k - 1]];
        c.book.setNumber(kTreeSheet, c.row, TreeColumn::FirstAlternateQty + k - 1,
                         qty.isNull() || optionMode1 ? 0 : qty.toDouble());
    }
}

void writeLevelTotals(RowContext &c, int level)
{
    // Zero at every level but the task's own, written just below.
    const bool ownLevel = level >= 1 && level <= kMaxTaskLevel;
    // A task may have changed level since its row was last written, so the other levels' cells are
    // reset and not merely left alone. For a level 3 task, only base + 3 keeps an amount.
    for (int n = 1; n <= kMaxTaskLevel; ++n) {
        if (ownLevel && n == level)
            continue;
        c.book.setNumber(kTreeSheet, c.row, TreeColumn::LevelTotalBase + n, 0);
        c.book.setNumber(kTreeSheet, c.row, TreeColumn::ShownTotalBase + n, 0);
    }
    // A level outside 1 to kMaxTaskLevel ends here, with zeros in all the level columns.
    if (!ownLevel)
        return;
    // One per level: each writes its own column.
    static_assert(kMaxTaskLevel == 8);
    // Nine entries for eight levels: the level is the index, and entry 0 is not used.
    static sheet::RowFormula shownTotal[] = {
        sheet::RowFormula("F{r}"), sheet::RowFormula("F{r}"), sheet::RowFormula("F{r}"),
        sheet::RowFormula("F{r}"), sheet::RowFormula("F{r}"), sheet::RowFormula("F{r}"),
        sheet::RowFormula("F{r}"), sheet::RowFormula("F{r}"), sheet::RowFormula("F{r}"),
    };
    // The shown total follows column F, forced prices included, whereas the level total below is
    // the amount the record holds.
    c.book.setFormula(kTreeSheet, c.row, TreeColumn::ShownTotalBase + level, shownTotal[size_t(level)], c.row);
    if (c.isDataWrong())
        setStale(c.book, c.row, TreeColumn::LevelTotalBase + level);
    else
        c.book.setNumber(kTreeSheet, c.row, TreeColumn::LevelTotalBase + level, c.record["WPRtotalPrice"].toDouble());
}

// Flags are -1 or 0, and other code compares them with -1. Must run after writeLeafPrices, which
// decides c.forced and still needs the previous PVFromMinute flag.
void writeFlags(RowContext &c)
{
    c.book.setNumber(kTreeSheet, c.row, TreeColumn::ByTotal, c.byTotal ? -1 : 0);
    c.book.setNumber(kTreeSheet, c.row, TreeColumn::Forced, c.forced ? -1 : 0);
    c.book.setNumber(kTreeSheet, c.row, TreeColumn::Option, c.optionMode() != 0 ? -1 : 0);
    c.book.setNumber(kTreeSheet, c.row, TreeColumn::PVFromMinute, c.isPVFromMinute() ? -1 : 0);
}

// A missing value counts as 1: 1.2 and 1.5 with three nulls give 1.8. WPRBordValue01 is a
// coefficient in this mode only; with the bill coefficient bit clear, writeLink reads it as the
// link group.
double billCoefficientProduct(RowContext &c)
{
    double product = 1;
    for (int k = 1; k <= 5; ++k) {
        static constexpr const char *kBillValues[] = {"WPRBordValue01", "WPRBordValue02", "WPRBordValue03",
                                                      "WPRBordValue04", "WPRBordValue05"};
        const db::Value v = c.record[kBillValues[k - 1]];
        if (!v.isNull())
            product *= v.toDouble();
    }
    return product;
}

void writeSellingPrices(RowContext &c, bool parent)
{
    const EstimateWindowState &w = c.estimate.window();
    // The walk may already know the quantity, which saves a read of the record.
    const double quantity = c.knownQuantity ? *c.knownQuantity : c.record["WPRQuantity"].toDouble();
    if (w.EnvirWord & kBillEditionLinkBit) {
        // The unit price is rounded to two decimals first and the total is built on it, so the two
        // agree on the bill: 100 over a quantity of 3 gives 33.33 and a total of 99.99. With a
        // quantity of 0 there is no division and all four cells get 0.
        double unit = 0;
        if (quantity != 0)
            unit = std::round(c.record["WPRPVAfterCoeffs"].toDouble() / quantity * 100) / 100;
        const double values[4] = {unit, quantity * unit, unit, quantity * unit};
        for (int k = 0; k < 4; ++k)
            c.book.setNumber(kTreeSheet, c.row, TreeColumn::SellingUnit + k, quantity != 0 ? values[k] : 0);
        // Replaces the coefficient writeLeafPrices put in the cell, hence the order of the two
        // calls. With one shared set, the number column 7 already holds is used.
        if (quantity != 0 && !parent) {
            const double coefficient = (w.EnvirWord & kSharedBillCoeffBit) ? c.book.number(kTreeSheet, c.row, 7)
                                                                           : billCoefficientProduct(c);
            c.book.setNumber(kTreeSheet, c.row, TreeColumn::Coefficient, coefficient);
        }
        return;
    }
    // In the order of the four columns that start at SellingUnit. A null field leaves its cell as
    // it was.
    const char *fields[4] = {"WPRSellingPricePerUnit", "WPRSellingTotalPrice", "WPRForcedSellingPricePerUnit",
                             "WPRForcedSellingTotalPrice"};
    for (int k = 0; k < 4; ++k) {
        const db::Value v = c.record[fields[k]];
        if (!v.isNull())
            c.book.setNumber(kTreeSheet, c.row, TreeColumn::SellingUnit + k, v.toDouble());
    }
}

// A number written only when the cell does not hold it already.
void putNumber(sheet::Workbook &book, int row, int column, double value)
{
    book.setNumberIfChanged(kTreeSheet, row, column, value);
}

// A parent's coefficient is the one its row shows: its selling total over
// its cost, forced prices of its leaves included (the records' margin rates
// leave forced costs out); 1 before any selling price or without a cost;
// out of date (#N/A) with the selling prices.
void writeParentCoefficient(sheet::Workbook &book, int row)
{
    // Both zero tests come before the division. With a cost of 250 in F and a selling total of 300
    // in AN, the cell shows 1.2; when $M$1 is not 0 the selling prices are out of date and it
    // shows #N/A.
    static sheet::RowFormula coefficient("IF(OR(F{r}=0,AN{r}=0),1,IF($M$1=0,AN{r}/F{r},NA()))");
    // A cell without a formula (a row written afresh) takes it without its text.
    if (!book.hasFormula(kTreeSheet, row, TreeColumn::Coefficient)) {
        book.setFormula(kTreeSheet, row, TreeColumn::Coefficient, coefficient, row);
        return;
    }
    // Written again only when the cell holds some other formula, which spares the sheet a needless
    // change.
    if (!book.holdsFormula(kTreeSheet, row, TreeColumn::Coefficient, coefficient, row))
        book.setFormula(kTreeSheet, row, TreeColumn::Coefficient, coefficient, row);
}

// An amount, or NA() where the task's totals are stale.
void putAmountOrStale(sheet::Workbook &book, int row, int column, const std::optional<double> &value)
{
    if (value) {
        putNumber(book, row, column, *value);
        return;
    }
    // A cell already showing NA() is left untouched, as putNumber does for an equal number.
    const QString stale = QStringLiteral("NA()");
    if (!book.hasFormula(kTreeSheet, row, column) || book.formula(kTreeSheet, row, column) != stale)
        book.setFormula(kTreeSheet, row, column, stale);
}

// Moves the estimate's clone recordset, the one pullTaskRow reads the row from. The index is
// switched only if another one is active, and the seek goes by screen position.
void positionOnRow(EstimateContext &estimate, int row)
{
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    if (tasks.index() != QLatin1String("ScreenIndex"))
        tasks.setIndex(QStringLiteral("ScreenIndex"));
    tasks.seek(db::SeekComparison::GreaterOrEqual, {positionOfTreeSheetRow(row), QString()});
}

} // namespace

// `name` has to be a string literal, or storage whose text never changes: a kept position is found
// again by address, and for the same field list the text is not compared.
db::Value recordField(db::Recordset &records, const char *name)
{
    // Positions by the name's address, with the list of fields each was
    // found in: the same list gives the same answer to the same spelling.
    // Kept for another list (another recordset), a position is checked
    // against the name of the field it names, in a table only: a query
    // joining tables may hold two fields of one name, of which
    // records.value(name) reads the first, so a position kept from another
    // recordset could name the second.
    struct Known
    {
        const char *name = nullptr;
        quint64 fieldList = 0;
        int ordinal = -1;
    };
    // One table per thread, so no lock is needed. Two names falling on the same slot just replace
    // each other, which costs a new search and never a wrong field.
    thread_local std::array<Known, 128> known{};
    const quint64 fieldList = records.fieldListId();
    Known &slot = known[(reinterpret_cast<std::uintptr_t>(name) >> 3) % known.size()];
    if (slot.name == name) {
        // Same spelling and same list of fields: the position holds without any check.
        if (slot.fieldList == fieldList)
            return records.value(slot.ordinal);
        if (records.type() == db::RecordsetType::Table && slot.ordinal < records.fieldCount()
            && records.field(slot.ordinal).name == QLatin1StringView(name)) {
            // The name was found at the same position in another table's list, so the slot now
            // answers for this list directly.
            slot.fieldList = fieldList;
            return records.value(slot.ordinal);
        }
    }
    const qsizetype size = qsizetype(std::strlen(name));
    char16_t spelled[64];
    // A name longer than the buffer is looked up by its text each time and not kept.
    if (size > qsizetype(std::size(spelled)))
        return records.value(QString::fromLatin1(name, size));
    // Widening through uchar keeps a byte above 127 from turning into a negative value.
    for (qsizetype i = 0; i < size; ++i)
        spelled[i] = char16_t(uchar(name[i]));
    const QStringView spelling(spelled, size);
    const int ordinal = records.fieldIndex(spelling);
    // Only an exact spelling is kept, case included: a name that differs from the field's by one
    // capital is looked up by its text on every call.
    if (ordinal < 0 || records.field(ordinal).name != spelling)
        return records.value(spelling); // unknown (the recordset's own error), or spelled otherwise
    slot = {name, fieldList, ordinal};
    return records.value(ordinal);
}

// Gives the hidden cells the colours and font the settings hold at the time of the call. Rows
// drawn earlier keep the copies they received.
void makeBillStyleCells(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.quotation();
    const QuotationSettings &qs = quotationSettings(estimate);
    for (const StyleCell &cell : kStyleCells) {
        book.changeFormat(kBillSheet, {cell.row, cell.column, cell.row, cell.column}, [&](sheet::CellFormat &f) {
            // The Arial styles ignore the font of the settings; the others take its name, size,
            // italic, underline and strikeout. Bold comes from the style alone.
            const bool nt = cell.font != StyleFont::ArialRed && cell.font != StyleFont::ArialBlack;
            f.fontName = nt ? qs.NT.pName : QStringLiteral("Arial");
            // Points to twentieths of a point: a size of 8 gives 160, the fixed size of the Arial
            // styles.
            f.fontSize = nt ? qs.NT.pSize * 20 : 160;
            f.italic = nt && qs.NT.pItalic;
            f.underline = nt && qs.NT.pUnderline;
            f.strikeOut = nt && qs.NT.pStrikeout;
            f.bold = cell.font == StyleFont::NtBoldRed;
            f.fontColor = (cell.font == StyleFont::NtBoldRed || cell.font == StyleFont::ArialRed
                           || cell.font == StyleFont::NtRed) ? kRed : kBlack;
            // Listed in the order of StyleFill, whose value picks the entry.
            const QRgb fills[3] = {rgbOfStoredColour(qs.ForcedCellsColor), rgbOfStoredColour(qs.UnForcedCellsColor),
                                   kWhite};
            fillCell(f, fills[int(cell.fill)]);
            f.numberFormat = QString::fromLatin1(cell.numberFormat);
            f.left.style = f.right.style = 1;
            // Copied along with the rest, so a bill cell that takes one of these styles can be
            // typed into.
            f.locked = false;
            f.horizontal = sheet::HorizontalAlignment::Right;
            f.vertical = sheet::VerticalAlignment::Bottom;
        });
    }
}

namespace {

// The estimate's own row carries its totals: the window is told each time it
// is written.
void totalsRowWritten(EstimateContext &estimate, int row)
{
    if (row != kFirstTaskRow)
        return;
    // The hook is optional: when none is set, nothing is called.
    if (const auto &told = estimate.hooks().quotationTotalsWritten)
        told();
}

// With EnsurePositionning the row's record and bill row are looked up here. Without it, the caller
// must have put the clone recordset on the row's record and must pass the bill row itself.
void pullTaskRow(EstimateContext &estimate, const int &RowRunning, bool ForFilling, int &RowInSheet2ForReindexing,
                 bool EnsurePositionning, const WalkedTaskFields *walked)
{
    sheet::Workbook &book = estimate.quotation();
    // Remembered so the sheet the user had in front can be put back at the end.
    const int previousSheet = book.currentSheet();
    const int row = RowRunning;
    if (EnsurePositionning) {
        book.setCurrentSheet(kTreeSheet);
        positionOnRow(estimate, row);
        // The parameter is a reference, so the caller receives the bill row found here.
        RowInSheet2ForReindexing = int(book.number(kTreeSheet, row, TreeColumn::PriceBillRow));
    }
    // EnsurePositionning also serves as restyleBill: a row refreshed alone restyles its bill
    // cells, while a walk leaves that out.
    RowContext c{estimate, book, Record{estimate.WPRCloneRecordset()}, row, RowInSheet2ForReindexing,
                 ForFilling, EnsurePositionning, false, false};
    c.byTotal = c.record.isTrue("WPRByTotal");
    // A walk already knows the level and whether there are sub-tasks; otherwise the index text and
    // the tree are asked.
    const int level = walked ? walked->level : ReturnIndent(c.record["WPRIndex"].toString());
    const bool parent = walked ? walked->parent : positionHasSubTasks(estimate, c.record["WPRPosOnScreen"].toInt());
    if (walked) {
        c.isAnOption = walked->optionMode;
        c.knownQuantity = walked->quantity;
        c.repairs = walked->repairs;
    }
    if (parent) {
        // A parent's forced mode is shown as recorded: the correction by effectiveForcedMode is
        // for leaves.
        c.forced = c.record.isTrue("WPRForcedMode");
        const auto locking = [](bool locked) {
            return sheet::FormatChange([locked](sheet::CellFormat &f) { f.locked = locked; });
        };
        static sheet::FormatChange locked = locking(true), unlocked = locking(false);
        // From unit price to coefficient, the estimate's own row is locked. Other parents stay
        // open, since a price typed there can be spread over their leaves.
        book.changeFormat(kTreeSheet, {row, TreeColumn::UnitPrice, row, TreeColumn::Coefficient},
                          row == kFirstTaskRow ? locked : unlocked);
        // Clears the group a row may have kept from the time it was a leaf.
        book.setNumber(kTreeSheet, row, TreeColumn::LinkGroup, 0);
    } else {
        // The link comes first, as the price writer needs to know whether the task is a follower.
        writeLink(c);
        writeLeafPrices(c);
    }
    writeOwnerAndQuantities(c, parent);
    writeLevelTotals(c, level);
    writeFlags(c);
    writeSellingPrices(c, parent);
    // A parent shows the coefficient its sums give; in bill-coefficient mode
    // its coefficients are its children's.
    if (parent) {
        // Comes last, so that nothing written above can replace the parent's coefficient.
        if (estimate.window().EnvirWord & kBillEditionLinkBit)
            book.setNumber(kTreeSheet, row, TreeColumn::Coefficient, 0);
        else
            writeParentCoefficient(book, row);
    }
    if (EnsurePositionning)
        book.setCurrentSheet(previousSheet);
}

} // namespace

// Writes the row and then tells the window if it was the totals row, so a listener finds the new
// amounts already in the sheet.
void X_PullBasicDataInSheet1(EstimateContext &estimate, const int &RowRunning, bool ForFilling,
                             int &RowInSheet2ForReindexing, bool EnsurePositionning)
{
    pullTaskRow(estimate, RowRunning, ForFilling, RowInSheet2ForReindexing, EnsurePositionning, nullptr);
    totalsRowWritten(estimate, RowRunning);
}

// For a walk over the tasks: the clone recordset must already stand on this row's record. Formats
// are written, but the bill is touched only where the selling price colour calls for it.
void writeWalkedTaskRow(EstimateContext &estimate, int row, int billRow, const WalkedTaskFields &walked)
{
    pullTaskRow(estimate, row, true, billRow, false, &walked);
    totalsRowWritten(estimate, row);
}

// Brings the records noted by effectiveForcedMode into a consistent state, once the walk no longer
// reads them. `memory` may be null; otherwise it is told of the same fields, so that it keeps
// matching the database.
void writeForcedStateRepairs(db::Database &database, ForcedStateRepairs &repairs, RollupMemory *memory)
{
    // When markStale is set, the corrected records are also marked as out of date, in the SQL text
    // here and in the list for the memory just below. The two must name the same fields.
    const QString stale = repairs.markStale ? QStringLiteral(", WPRDataIsWrong = -1") : QString();
    const auto marked = [&repairs](RollupMemory::WrittenFields fields) {
        if (repairs.markStale)
            fields.emplace_back(QStringLiteral("WPRDataIsWrong"), -1);
        return fields;
    };
    const QString clear = QStringLiteral("UPDATE WordProc SET WPRForcedCoeff = NULL, WPRForcedPricePerUnit = NULL, "
                                         "WPRForcedTotalPrice = NULL, WPRForcedMode = 0")
                          + stale + QStringLiteral(" WHERE rowid = ?");
    const RollupMemory::WrittenFields cleared = marked({{QStringLiteral("WPRForcedCoeff"), db::Value()},
                                                        {QStringLiteral("WPRForcedPricePerUnit"), db::Value()},
                                                        {QStringLiteral("WPRForcedTotalPrice"), db::Value()},
                                                        {QStringLiteral("WPRForcedMode"), 0}});
    // The ids are the bookmarks taken during the walk, used as rowid.
    for (const qint64 row : repairs.valuesCleared) {
        database.execute(clear, {row});
        if (memory)
            memory->primedRecordWritten(row, cleared);
    }
    // Only the mode changes here; the forced price of the other way of pricing may still be in the
    // record.
    const QString modeOff = QStringLiteral("UPDATE WordProc SET WPRForcedMode = 0") + stale
                            + QStringLiteral(" WHERE rowid = ?");
    const RollupMemory::WrittenFields off = marked({{QStringLiteral("WPRForcedMode"), 0}});
    for (const qint64 row : repairs.modeOff) {
        database.execute(modeOff, {row});
        if (memory)
            memory->primedRecordWritten(row, off);
    }
    // Emptied so that a second call with the same object writes nothing twice.
    repairs.valuesCleared.clear();
    repairs.modeOff.clear();
}

bool writeRolledUpPrices(EstimateContext &estimate, int row, const TaskRowShape &before, const TaskPrices &after,
                         bool hasChildren, int level)
{
    // Every test that returns false comes before the first write, so a refused row is still
    // untouched when the caller has it drawn by the whole writer.
    const EstimateWindowState &w = estimate.window();
    if ((w.EnvirWord & kBillEditionLinkBit) || !sameRowShape(before, after))
        return false;
    sheet::Workbook &book = estimate.quotation();
    // A leaf whose price is, or was, coloured as coming from the minute needs its formats changed,
    // which this short way does not do.
    const bool minuteColoured = after.totalPVFromMinute || book.number(kTreeSheet, row, TreeColumn::PVFromMinute) == -1;
    if (!hasChildren && minuteColoured)
        return false;
    // A row drawn as a leaf that is now a parent, or the other way round,
    // is drawn again by the whole writer: a parent's coefficient is its formula.
    if (book.hasFormula(kTreeSheet, row, TreeColumn::Coefficient) != hasChildren)
        return false;
    // A row the tree commands just made is completed by the whole writer.
    if (level < 1 || level > kMaxTaskLevel || !book.hasFormula(kTreeSheet, row, TreeColumn::ShownTotalBase + level))
        return false;
    // The whole writer shows a parent's total at its level as its own total.
    if (hasChildren) {
        // One formula a level column: each is moved from the row it last wrote.
        static std::vector<sheet::RowFormula> shownTotals(kMaxTaskLevel + 1, sheet::RowFormula("F{r}"));
        // The level is the index, hence one entry more than there are levels.
        sheet::RowFormula &shownTotal = shownTotals[size_t(level)];
        if (!book.holdsFormula(kTreeSheet, row, TreeColumn::ShownTotalBase + level, shownTotal, row))
            book.setFormula(kTreeSheet, row, TreeColumn::ShownTotalBase + level, shownTotal, row);
    }
    TreeSheetPriceSettings settings;
    settings.envirWord = w.EnvirWord;
    settings.ehPrintWord = w.EHPrintWord;
    const TreeSheetPrices prices = treeSheetPrices(after, hasChildren, settings, level);
    // A column of 0 means there is no price to write for this row.
    if (prices.typedPriceColumn)
        putAmountOrStale(book, row, prices.typedPriceColumn, prices.typedPrice);
    // A parent's coefficient is a formula over its own sums; a leaf's is a plain number.
    if (hasChildren)
        writeParentCoefficient(book, row);
    else
        putNumber(book, row, TreeColumn::Coefficient, prices.coefficient);
    putAmountOrStale(book, row, TreeColumn::LevelTotalBase + level, prices.levelTotal);
    putNumber(book, row, TreeColumn::ByTotal, prices.byTotalFlag);
    putNumber(book, row, TreeColumn::Forced, prices.forcedFlag);
    putNumber(book, row, TreeColumn::Option, prices.optionFlag);
    putNumber(book, row, TreeColumn::PVFromMinute, prices.pvFromMinuteFlag);
    for (int k = 0; k < 4; ++k) {
        // An empty value leaves the cell as it stands, like a null field in writeSellingPrices.
        if (prices.sellingPrices[k])
            putNumber(book, row, TreeColumn::SellingUnit + k, *prices.sellingPrices[k]);
    }
    // Told only after all the cells are written, so the listener reads finished totals.
    totalsRowWritten(estimate, row);
    return true;
}

void writeTreeDescription(sheet::Workbook &book, int treeRow, int billRow)
{
    // {r} is filled with the bill's row, not the row being written: for bill row 9 the tree cell
    // holds Edition!B9.
    static sheet::RowFormula description("Edition!B{r}");
    book.setFormula(kTreeSheet, treeRow, TreeColumn::Description, description, billRow);
    // A reference to an empty cell gives 0. The empty third section hides that zero, and texts
    // still show through the @ section.
    static sheet::FormatChange zeroHidden(
        [](sheet::CellFormat &f) { f.numberFormat = QStringLiteral("General;-General;;@"); });
    book.changeFormat(kTreeSheet, {treeRow, TreeColumn::Description, treeRow, TreeColumn::Description}, zeroHidden);
}

// The counterpart of writeTreeDescription: the label lives in the tree sheet and the bill refers
// to it, so tree row 6 gives Arborescence!A6. The description goes the other way, in another
// column, and the references never form a circle.
void writeBillLabel(sheet::Workbook &book, int billRow, int treeRow)
{
    static sheet::RowFormula label("Arborescence!A{r}");
    book.setFormula(kBillSheet, billRow, BillColumn::Label, label, treeRow);
    static sheet::FormatChange zeroHidden(
        [](sheet::CellFormat &f) { f.numberFormat = QStringLiteral("General;-General;;@"); });
    book.changeFormat(kBillSheet, {billRow, BillColumn::Label, billRow, BillColumn::Label}, zeroHidden);
}

// Reads the sheet and not the records, so it sees the groups as the rows were last written. Stops
// at the first group above 0.
bool treeSheetHasLinkGroups(EstimateContext &estimate)
{
    const sheet::Workbook &book = estimate.quotation();
    const int lastRow = treeSheetRowOfPosition(estimate.Catalog().count());
    for (int row = kFirstTaskRow; row <= lastRow; ++row) {
        if (book.number(kTreeSheet, row, TreeColumn::LinkGroup) > 0)
            return true;
    }
    return false;
}

} // namespace kz
