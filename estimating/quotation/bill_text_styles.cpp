/*
 * Moves three text styles between the quotation settings and the bill sheet, in both directions.
 * Reading takes each style from its marked cell on row 1, or from a built-in default when the
 * marker is absent. Applying gives the styles to the sub-total rows, then the grand-total block,
 * then the task rows, and after each step copies a styled cell back into the sample and marks it,
 * so the next read finds what the rows show. Row kinds are told from the sheet's own content: the
 * code column, the sub-total word and the total row number stored on row 1. Font changes overwrite
 * colours, so red prices are noted before the task font goes on and painted again after it.
 */
#include "bill_text_styles.h"

#include "common/message_table.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/sheet/workbook.h"

#include <vector>
#include <algorithm>
#include <cmath>

namespace kz {

namespace {

using sheet::Area;
using sheet::CellFormat;

// The pattern and its two colours together form the marker: markSample writes all three and
// isStyleSample demands all three, so they must change together.
constexpr quint8 kSamplePattern = 5;
const QRgb kSampleRed = qRgb(255, 0, 0);
const QRgb kSampleWhite = qRgb(255, 255, 255);
constexpr int kLastStyledColumn = 9;
constexpr int kCodeColumn = BillColumn::Code;

// A stored colour keeps red in its lowest byte and blue in its third, the reverse of QRgb.
// 0x0000ff is therefore red, not blue.
QRgb rgbOfStored(quint32 stored)
{
    return qRgb(int(stored & 0xff), int((stored >> 8) & 0xff), int((stored >> 16) & 0xff));
}

quint32 storedOfRgb(QRgb colour)
{
    // The inverse of rgbOfStored, with alpha dropped: qRgb(255, 128, 0) becomes 255 + 128 * 256 =
    // 33023.
    return quint32(qRed(colour)) | quint32(qGreen(colour)) << 8 | quint32(qBlue(colour)) << 16;
}

// Twentieths of a point to points, halves to even.
int pointsOf(int twentieths)
{
    // With the default rounding mode, 210 twentieths (10.5 points) give 10 and 230 (11.5 points)
    // give 12. A half-point size thus does not survive being read and applied again.
    return int(std::nearbyint(twentieths / 20.0));
}

TextStyle defaultStyle(BillStyle style)
{
    TextStyle text;
    // The sub-total and grand-total styles keep whatever TextStyle starts with.
    if (style == BillStyle::SimpleTasks) {
        text.pBold = false;
        text.HAlign = 2;
        text.VAlign = 3;
    }
    return text;
}

// Comes last for each sample, after its format has been copied or styled, because a copied format
// brings along the fill of the bill row it came from. The size text is for show: styleOfFormat
// takes the size from the cell's font.
void markSample(sheet::Workbook &book, int column, const TextStyle &style)
{
    book.setText(kBillSheet, kStyleSampleRow, column, QString::number(style.pSize));
    book.changeFormat(kBillSheet, Area{kStyleSampleRow, column, kStyleSampleRow, column}, [](CellFormat &f) {
        f.pattern = kSamplePattern;
        f.patternForeground = kSampleRed;
        f.patternBackground = kSampleWhite;
    });
}

// Font and alignment are switched separately because a row takes its font over many columns but
// its alignment on the description column alone.
void styleCells(sheet::Workbook &book, const Area &area, const TextStyle &style, bool font, bool alignment)
{
    book.changeFormat(kBillSheet, area, [&](CellFormat &f) {
        if (font)
            applyStyleFont(f, style);
        if (alignment)
            applyStyleAlignment(f, style);
    });
}

// Copies the format of (row, column) into the sample cell `sample`.
void copyFormatToSample(sheet::Workbook &book, int row, int column, int sample)
{
    const CellFormat format = book.format(kBillSheet, row, column);
    book.setFormat(kBillSheet, Area{kStyleSampleRow, sample, kStyleSampleRow, sample}, format);
}

bool blank(const sheet::Workbook &book, int row, int column)
{
    return book.text(kBillSheet, row, column).trimmed().isEmpty();
}

bool inGrandTotalBlock(int row, int total, const QuotationSettings &qs)
{
    // Both ends are included: with the total on row 40 and FreeBottomLines 2, the block is rows 40
    // to 43. A total of 0 means there is no block, and no row is held back.
    return total > 0 && row >= total && row <= total + qs.FreeBottomLines + 1;
}

void styleSubTotalRow(sheet::Workbook &book, int row, const QuotationSettings &qs)
{
    styleCells(book, Area{row, BillColumn::Text, row, BillColumn::Text}, qs.ST, false, true);
    styleCells(book, Area{row, 1, row, kLastStyledColumn}, qs.ST, true, false);
}

// The simple-task style on a row outside the grand-total block: on column 1
// of a row without a task code (a row of text or a spacing row), on columns
// 1 and 3 to 9 of a task's own row that is not a sub-total row, whose prices
// shown in red or forced stay red. True for a task's own row.
bool styleTaskRow(sheet::Workbook &book, int row, const QuotationSettings &qs)
{
    // This test comes before the sub-total test, so a sub-total row without a code also gets the
    // NT font on column 1, over the font styleSubTotalRow gave it.
    if (blank(book, row, kCodeColumn)) {
        styleCells(book, Area{row, 1, row, 1}, qs.NT, true, false);
        return false;
    }
    // AssignRowFonts calls this function right after styleSubTotalRow; leaving here keeps the
    // sub-total font on a row that has a code.
    if (isSubTotalRow(book, row))
        return false;
    const QRgb forced = rgbOfStored(qs.ForcedCellsColor);
    const QRgb red = qRgb(255, 0, 0);
    // The two price colours must be read before styleCells runs, since the NT font replaces the
    // font colour on columns 3 to 9. The mask drops alpha, so that only the colour itself is
    // compared.
    const QRgb price = book.format(kBillSheet, row, 5).fontColor & 0xffffff;
    const QRgb totalPrice = book.format(kBillSheet, row, 6).fontColor & 0xffffff;
    styleCells(book, Area{row, 1, row, 1}, qs.NT, true, false);
    // Column 2 is left out, so its font stays as it is.
    styleCells(book, Area{row, 3, row, kLastStyledColumn}, qs.NT, true, false);
    const QRgb kept[2] = {price, totalPrice};
    for (int k = 0; k < 2; ++k) {
        const int column = 5 + k;
        // The fill can still be read here because applyStyleFont does not touch it. A
        // ForcedCellsColor of 0 means no forced colour is set; without that test, black pattern
        // foregrounds would count as forced.
        const bool isForced = (book.format(kBillSheet, row, column).patternForeground & 0xffffff) == (forced & 0xffffff)
                              && qs.ForcedCellsColor != 0;
        if (isForced || kept[k] == (red & 0xffffff))
            book.changeFormat(kBillSheet, Area{row, column, row, column}, [&](CellFormat &f) {
                f.fontColor = red;
                // A forced price is bold whatever the style says; a price that was merely red
                // follows the boldness of NT.
                f.bold = isForced || qs.NT.pBold;
            });
    }
    // Column 7 is tested for the forced fill alone, so a red font there without that fill gives
    // way to the NT colour.
    if (qs.ForcedCellsColor != 0
        && (book.format(kBillSheet, row, 7).patternForeground & 0xffffff) == (forced & 0xffffff))
        book.changeFormat(kBillSheet, Area{row, 7, row, 7}, [&](CellFormat &f) {
            f.fontColor = red;
            f.bold = true;
        });
    return true;
}

// Whether `row` shows the sub-total word `word` (msg 6122 trimmed, not empty).
bool showsSubTotalWord(const sheet::Workbook &book, int row, const QString &word)
{
    return book.text(kBillSheet, row, BillColumn::Text).trimmed().startsWith(word, Qt::CaseInsensitive);
}

// styleTaskRow on every row from `first` to `last` outside the grand total's
// block, with the styles given to runs of rows at once (a row's styling reads
// and writes that row alone, so the order of the rows does not matter); the
// first task row styled, 0 for none. `subTotalRows[row - first]` tells
// isSubTotalRow of each row.
int styleTaskRows(sheet::Workbook &book, int first, int last, int total, const QuotationSettings &qs,
                  const std::vector<bool> &subTotalRows)
{
    const QRgb forced = rgbOfStored(qs.ForcedCellsColor);
    const QRgb red = qRgb(255, 0, 0);
    struct Red
    {
        int row, column;
        bool bold;
    };
    std::vector<int> labelRows, taskRows;
    std::vector<Red> reds;
    // This loop only reads the sheet. All that depends on the old look is gathered here, before
    // the passes below change any font.
    for (int row = first; row <= last; ++row) {
        if (inGrandTotalBlock(row, total, qs))
            continue;
        if (blank(book, row, kCodeColumn)) {
            labelRows.push_back(row);
            continue;
        }
        if (subTotalRows[size_t(row - first)])
            continue;
        // Column 1 takes the NT font on rows with and without a code alike, so a task row goes
        // into both lists.
        labelRows.push_back(row);
        taskRows.push_back(row);
        // What the row shows before its styling (the styling changes no fill).
        for (int k = 0; k < 2; ++k) {
            const int column = 5 + k;
            const CellFormat shown = book.format(kBillSheet, row, column);
            const bool isForced = (shown.patternForeground & 0xffffff) == (forced & 0xffffff) && qs.ForcedCellsColor != 0;
            // Same rule as in styleTaskRow: the boldness is settled now, and the cell is repainted
            // after the font passes.
            if (isForced || (shown.fontColor & 0xffffff) == (red & 0xffffff))
                reds.push_back({row, column, isForced || qs.NT.pBold});
        }
        if (qs.ForcedCellsColor != 0
            && (book.format(kBillSheet, row, 7).patternForeground & 0xffffff) == (forced & 0xffffff))
            reds.push_back({row, 7, true});
    }
    // Each change kept from run to run: each format it meets is worked out once.
    // Each pass goes from the top down, given as one series.
    sheet::FormatChange font([&qs](CellFormat &f) { applyStyleFont(f, qs.NT); });
    std::vector<sheet::Workbook::AreaChange> pass;
    // Joins consecutive rows into one area: rows 5, 6, 7 and 9 give the areas 5 to 7 and 9 to 9.
    // The rows must be in ascending order, as the loop above leaves them. An empty list gives an
    // empty pass.
    const auto styleRuns = [&book, &font, &pass](const std::vector<int> &rows, int firstColumn, int lastColumn) {
        pass.clear();
        for (size_t k = 0; k < rows.size();) {
            size_t end = k + 1;
            while (end < rows.size() && rows[end] == rows[end - 1] + 1)
                ++end;
            // The pass holds a pointer to the change, not a copy, so the change must outlive the
            // changeFormats call.
            pass.push_back({Area{rows[k], firstColumn, rows[end - 1], lastColumn}, &font});
            k = end;
        }
        book.changeFormats(kBillSheet, pass);
    };
    // The red cells must come after these two passes, which set both colour and boldness on the
    // same cells.
    styleRuns(labelRows, 1, 1);
    styleRuns(taskRows, 3, kLastStyledColumn);
    const auto redFace = [red](bool bold) {
        return sheet::FormatChange([red, bold](CellFormat &f) {
            f.fontColor = red;
            f.bold = bold;
        });
    };
    // Boldness is all that differs between red cells, so two shared changes serve the whole list.
    sheet::FormatChange redPlain = redFace(false), redBold = redFace(true);
    pass.clear();
    for (const Red &cell : reds)
        pass.push_back({Area{cell.row, cell.column, cell.row, cell.column}, cell.bold ? &redBold : &redPlain});
    book.changeFormats(kBillSheet, pass);
    // The rows were gathered from the top down, so the front one is the topmost task row.
    return taskRows.empty() ? 0 : taskRows.front();
}

} // namespace

int styleSampleColumn(BillStyle style)
{
    switch (style) {
    case BillStyle::SubTotals: return kStyleSampleColumns[0];
    case BillStyle::GrandTotal: return kStyleSampleColumns[1];
    // Leaves the switch for the return below, which gives the third sample column.
    case BillStyle::SimpleTasks: break;
    }
    return kStyleSampleColumns[2];
}

bool isStyleSample(const sheet::Workbook &book, int column)
{
    // A cell that has lost any part of the marker no longer counts as a sample, and
    // ReadSheetTextStyles then falls back to the default style. Alpha is ignored.
    const CellFormat f = book.format(kBillSheet, kStyleSampleRow, column);
    return f.pattern == kSamplePattern && (f.patternForeground & 0xffffff) == (kSampleRed & 0xffffff)
           && (f.patternBackground & 0xffffff) == (kSampleWhite & 0xffffff);
}

void applyStyleFont(CellFormat &format, const TextStyle &style)
{
    format.fontName = style.pName;
    // Points to twentieths, the unit of the cell format: 12 points become 240.
    format.fontSize = style.pSize * 20;
    format.bold = style.pBold;
    format.italic = style.pItalic;
    format.underline = style.pUnderline;
    format.strikeOut = style.pStrikeout;
    format.fontColor = rgbOfStored(style.pcrColor);
}

void applyStyleAlignment(CellFormat &format, const TextStyle &style)
{
    // The clamps keep the settings' plain integers inside the ranges given here before the cast: a
    // horizontal value of 0 becomes 1, and an orientation of 5 becomes 3.
    format.horizontal = sheet::HorizontalAlignment(std::clamp(style.HAlign, 1, 7));
    format.vertical = sheet::VerticalAlignment(std::clamp(style.VAlign, 1, 3));
    format.wrapText = style.bWordWrap;
    format.orientation = quint8(std::clamp(style.nOrientation, 0, 3));
}

TextStyle styleOfFormat(const CellFormat &format, const sheet::Workbook &book, const TextStyle &alignmentFrom,
                        bool withAlignment)
{
    // Starting from `alignmentFrom` keeps its alignment, wrapping and orientation when
    // `withAlignment` is false; the font fields are replaced in either case.
    TextStyle style = alignmentFrom;
    // An empty name or a size of 0 or less means the format names no font of its own, so the
    // workbook's default font stands in.
    style.pName = format.fontName.isEmpty() ? book.defaultFont().name : format.fontName;
    style.pSize = pointsOf(format.fontSize > 0 ? format.fontSize : book.defaultFont().size);
    style.pBold = format.bold;
    style.pItalic = format.italic;
    style.pUnderline = format.underline;
    style.pStrikeout = format.strikeOut;
    style.pcrColor = storedOfRgb(format.fontColor);
    if (withAlignment) {
        style.HAlign = int(format.horizontal);
        style.VAlign = int(format.vertical);
        style.bWordWrap = format.wrapText;
        style.nOrientation = format.orientation;
    }
    return style;
}

bool isSubTotalRow(const sheet::Workbook &book, int row)
{
    const QString word = msg(6122).trimmed();
    // The empty test matters: any text starts with an empty word, so every row would otherwise
    // count as a sub-total.
    return !word.isEmpty() && showsSubTotalWord(book, row, word);
}

void ReadSheetTextStyles(EstimateContext &estimate)
{
    QuotationSettings &qs = quotationSettings(estimate);
    const sheet::Workbook &book = estimate.quotation();
    const FlagGuard recall(estimate.window().RunningRecall);
    auto read = [&book](BillStyle kind, bool withAlignment) {
        const int column = styleSampleColumn(kind);
        // Without the marker the cell's format is not looked at, and the whole default is used,
        // alignment included.
        if (!isStyleSample(book, column))
            return defaultStyle(kind);
        return styleOfFormat(book.format(kBillSheet, kStyleSampleRow, column), book, defaultStyle(kind), withAlignment);
    };
    qs.ST = read(BillStyle::SubTotals, true);
    qs.MT = read(BillStyle::GrandTotal, true);
    // The NT sample is copied from column 1 of a task row, whose alignment NT never sets, so the
    // alignment is taken from the default instead.
    qs.NT = read(BillStyle::SimpleTasks, false);
    qs.SetRowManual = book.number(kBillSheet, kStyleSampleRow, kRowManualCell) != 0 ? -1 : 0;
}

void X_AssignFontsAndAlignment(EstimateContext &estimate)
{
    const QuotationSettings &qs = quotationSettings(estimate);
    sheet::Workbook &book = estimate.quotation();
    const FlagGuard recall(estimate.window().RunningRecall);
    const int lastRow = book.lastRow(kBillSheet);
    const int total = int(book.number(kBillSheet, 1, kBillTotalRowCell));
    const int subTotalSample = styleSampleColumn(BillStyle::SubTotals);
    const int grandTotalSample = styleSampleColumn(BillStyle::GrandTotal);
    const int simpleSample = styleSampleColumn(BillStyle::SimpleTasks);

    // The styles change no text: which rows are sub-totals is read once.
    const QString word = msg(6122).trimmed();
    // One flag per row, indexed by row - kFirstTaskRow. The max gives an empty vector when the
    // bill ends above the first task row. With no sub-total word, every flag stays false.
    std::vector<bool> subTotalRows(size_t(std::max(0, lastRow - kFirstTaskRow + 1)));
    if (!word.isEmpty())
        for (int row = kFirstTaskRow; row <= lastRow; ++row)
            subTotalRows[size_t(row - kFirstTaskRow)] = showsSubTotalWord(book, row, word);
    // styleSubTotalRow, its two changes kept from row to row. The rows are
    // styled from the top down, so that each row's formats follow those
    // already cut in its columns; the sample takes the last sub-total's.
    sheet::FormatChange subTotalAlignment([&qs](CellFormat &f) { applyStyleAlignment(f, qs.ST); });
    sheet::FormatChange subTotalFont([&qs](CellFormat &f) { applyStyleFont(f, qs.ST); });
    int lastSubTotal = 0;
    std::vector<sheet::Workbook::AreaChange> subTotalChanges;
    for (int row = kFirstTaskRow; row <= lastRow; ++row) {
        if (!subTotalRows[size_t(row - kFirstTaskRow)])
            continue;
        // Both entries point to the local changes above, which must stay alive until changeFormats
        // has run.
        subTotalChanges.push_back({Area{row, BillColumn::Text, row, BillColumn::Text}, &subTotalAlignment});
        subTotalChanges.push_back({Area{row, 1, row, kLastStyledColumn}, &subTotalFont});
        lastSubTotal = row;
    }
    book.changeFormats(kBillSheet, subTotalChanges);
    const bool subTotalMet = lastSubTotal != 0;
    // The sample is copied from a styled row when there is one; otherwise the style is put
    // straight on the sample cell, so that it is not lost while the bill has no such row.
    if (subTotalMet)
        copyFormatToSample(book, lastSubTotal, BillColumn::Text, subTotalSample);
    if (!subTotalMet)
        styleCells(book, Area{kStyleSampleRow, subTotalSample, kStyleSampleRow, subTotalSample}, qs.ST, true, true);
    markSample(book, subTotalSample, qs.ST);

    // A total row above the first task row, 0 included, means the bill has no grand total; just
    // the sample then takes the style.
    if (total >= kFirstTaskRow) {
        // A negative MaxiTotalLine counts as 0, so the total row itself is styled in any case.
        // With the total on row 40 and MaxiTotalLine 3, rows 40 to 43 are.
        const int last = total + std::max(0, int(qs.MaxiTotalLine));
        styleCells(book, Area{total, BillColumn::Text, last, BillColumn::Text}, qs.MT, false, true);
        styleCells(book, Area{total, 1, last, kLastStyledColumn}, qs.MT, true, false);
        copyFormatToSample(book, total, BillColumn::Text, grandTotalSample);
    } else {
        styleCells(book, Area{kStyleSampleRow, grandTotalSample, kStyleSampleRow, grandTotalSample}, qs.MT, true, true);
    }
    markSample(book, grandTotalSample, qs.MT);

    // Skips the grand-total block and the coded sub-total rows, so the styles given above remain
    // there.
    const int firstSimple = styleTaskRows(book, kFirstTaskRow, lastRow, total, qs, subTotalRows);
    const bool simpleMet = firstSimple != 0;
    if (simpleMet)
        copyFormatToSample(book, firstSimple, 1, simpleSample);
    if (!simpleMet)
        styleCells(book, Area{kStyleSampleRow, simpleSample, kStyleSampleRow, simpleSample}, qs.NT, true, false);
    markSample(book, simpleSample, qs.NT);
    // Must follow the copy, which brings the NT colour with it. The sample ends in black, so the
    // next read gives a pcrColor of 0.
    book.changeFormat(kBillSheet, Area{kStyleSampleRow, simpleSample, kStyleSampleRow, simpleSample},
                      [](CellFormat &f) { f.fontColor = qRgb(0, 0, 0); });
}

void AssignRowFonts(EstimateContext &estimate, int firstRow, int lastRow)
{
    const QuotationSettings &qs = quotationSettings(estimate);
    sheet::Workbook &book = estimate.quotation();
    const FlagGuard recall(estimate.window().RunningRecall);
    const int total = int(book.number(kBillSheet, 1, kBillTotalRowCell));
    // Rows above the first task row hold the samples and the total row number, so a range that
    // starts too high is cut.
    for (int row = std::max(firstRow, kFirstTaskRow); row <= lastRow; ++row) {
        if (inGrandTotalBlock(row, total, qs))
            continue;
        // There is no `continue` here: styleTaskRow makes the same test and leaves a coded
        // sub-total row as it is.
        if (isSubTotalRow(book, row))
            styleSubTotalRow(book, row, qs);
        styleTaskRow(book, row, qs);
    }
}

void X_GetAndAssignFontsAndAlignement(EstimateContext &estimate)
{
    ReadSheetTextStyles(estimate);
    // Stands between the read and the assignment so that the task rows are written in black,
    // whatever colour the sample had.
    quotationSettings(estimate).NT.pcrColor = 0;
    X_AssignFontsAndAlignment(estimate);
}

} // namespace kz
