/*
 * Finishes sheet 1 of a report once its rows are written: amounts are added up towards the rows
 * that close a level, the VAT lines are worked out again and row heights are adjusted.
 * CalcColumnTotals drives the amounts. It runs LevelTotals column by column or, when the report
 * has one detail block, lets singleBlockTotals write SUM formulas, and then takes the VAT from the
 * new total. HideBlankRows and EhanceRowHeight exclude each other through WithAllDetailLines; both
 * can change the caller's row bounds and reset the spacing code in the detail settings.
 */
#include "column_totals.h"

#include "bill_sheet.h"
#include "detail_settings.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "platform/sheet/workbook.h"

#include <array>
#include <cmath>

namespace kz::report {

namespace {

constexpr int kSheet = 1;
constexpr int kLastColumnUsed = 252;
// "MONTANT TOTAL", "MONTANT TOTAL T.T.C.".
constexpr int kReportTotal = 4795, kTotalWithVat = 4804;
constexpr int kSubTotal = 6128, kVatRow = 6218;
// The total words of a user column: summed up the tree, or not.
constexpr int kColumnSummed = 6333, kColumnNotSummed = 6332;
const QString kSingleBlockTotal = QStringLiteral("> > ");
const QString kFreeAreaRow = QStringLiteral("START FREE AREA HERE");

// Whether `text` begins with the text of message `number` (never for an
// empty message).
bool beginsWith(const QString &text, int number)
{
    const QString caption = msg(number);
    return !caption.isEmpty() && text.startsWith(caption);
}

// Rounds to the nearest whole number instead of truncating, so a stored 2.9999 still counts as
// level 3.
int levelOf(const sheet::Workbook &book, int row)
{
    return int(std::lround(book.number(kSheet, row, kLevelColumn)));
}

// The VAT rate written in a caption between "(" and "%)".
double rateOf(const QString &caption)
{
    const int open = caption.indexOf(QLatin1Char('('));
    if (open < 0)
        return 0;
    // Reads "(19,6 %)" as 19.6: up to 20 characters after the bracket, cut at "%)", with the
    // decimal comma turned into a point. Text that does not convert gives rate 0, as does a
    // caption without a bracket.
    QString text = caption.mid(open + 1, 20);
    const int end = text.indexOf(QStringLiteral("%)"));
    if (end >= 0)
        text = text.left(end);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double rate = text.trimmed().toDouble(&ok);
    return ok ? rate : 0;
}

// Handles the first report total from the top, then stops. The VAT row may stand one or two rows
// below the total, and the total with VAT one or two rows below that; if one is missing, nothing
// more is written. With the three in rows 40, 41 and 42, a total of 1000 at 20 % puts 200 in I41
// and SUM(I40:I41) in I42.
void recomputeVat(sheet::Workbook &book)
{
    // The cap keeps the look two rows further down within 65536 rows.
    const int last = std::min(book.lastRow(kSheet), 65534);
    for (int t = 1; t <= last; ++t) {
        if (!beginsWith(book.text(kSheet, t, 2), kReportTotal))
            continue;
        int v = t + 1;
        if (!beginsWith(book.text(kSheet, v, 2), kVatRow)) {
            v = t + 2;
            if (!beginsWith(book.text(kSheet, v, 2), kVatRow))
                return;
        }
        const double rate = rateOf(book.text(kSheet, v, 2));
        book.setNumber(kSheet, v, 9, RoundValue(book.number(kSheet, t, 9) * rate / 100, 2));
        int w = v + 1;
        if (!beginsWith(book.text(kSheet, w, 2), kTotalWithVat)) {
            w = v + 2;
            if (!beginsWith(book.text(kSheet, w, 2), kTotalWithVat))
                return;
        }
        book.setFormula(kSheet, w, 9, QStringLiteral("SUM(I%1:I%2)").arg(t).arg(w - 1));
        return;
    }
}

// With all lines in one block: its total row goes, the report's subtotal
// and total rows sum the rows above them.
void singleBlockTotals(sheet::Workbook &book, const sheet::Workbook &profile, const DetailSettings &detail,
                       bool userColumnsPresent)
{
    for (int row = 2; row <= book.lastRow(kSheet);) {
        if (book.text(kSheet, row, 1) == kSingleBlockTotal) {
            // The index is not advanced after a deletion, because the rows below have moved up by
            // two; for the same reason the loop asks for the last row again on each turn.
            book.deleteRows(kSheet, row - 1, 2);
            continue;
        }
        ++row;
    }
    const int h = detail.TitleRowCount;
    bool subtotalSeen = false;
    const int last = book.lastRow(kSheet);
    for (int row = 1; row <= last; ++row) {
        const QString caption = book.text(kSheet, row, 2);
        if (beginsWith(caption, kSubTotal)) {
            book.setFormula(kSheet, row, 9, QStringLiteral("SUM(I%1:I%2)").arg(h + 1).arg(row - 1));
            subtotalSeen = true;
        } else if (beginsWith(caption, kReportTotal)) {
            book.setFormula(kSheet, row, 6, QStringLiteral("SUM(F%1:F%2)").arg(h + 1).arg(row - 1));
            // After a subtotal the amount sum covers the two rows above the total, so the lines
            // already in the subtotal are not counted twice. With the subtotal in row 40 and the
            // total in row 42 this gives SUM(I40:I41); without a subtotal it starts just below the
            // title rows.
            const int start = subtotalSeen ? row - 2 : h + 1;
            book.setFormula(kSheet, row, 9, QStringLiteral("SUM(I%1:I%2)").arg(start).arg(row - 1));
            if (userColumnsPresent && profile.sheetCount() >= 1)
                for (int column = 10; column <= 50; ++column) {
                    const QString word = msg(kColumnSummed);
                    if (word.isEmpty() || !profile.text(1, 5, column).contains(word))
                        continue;
                    const QString letters = ColumnLetters(column);
                    book.setFormula(kSheet, row, column,
                                    QStringLiteral("SUM(%1%2:%1%3)").arg(letters).arg(h + 1).arg(row - 1));
                }
            return;
        }
    }
}

} // namespace

void LevelTotals(sheet::Workbook &book, int column, bool closingGetsZero, int &previousLevel)
{
    // A closing row reads entry level + 1, so ten entries keep the index in range for the accepted
    // levels 1 to 8.
    std::array<double, 10> accumulators{};
    const int last = book.lastRow(kSheet);
    for (int row = 1; row <= last; ++row) {
        const int level = levelOf(book, row);
        if (level < 1 || level > 8)
            continue;
        // A step back to a shallower level closes the deeper one. Level 3 rows of 10 and 20
        // followed by a level 2 row with quantity 2 put 60 in that row; the level 3 entry returns
        // to 0 for the next branch and the 60 is added to level 2. A level 1 row after it takes
        // the 60 without a quantity.
        if (level < previousLevel) {
            const double deeper = accumulators[size_t(level + 1)];
            const double value = closingGetsZero ? 0 : level == 1 ? deeper : deeper * book.number(kSheet, row, 4);
            book.setNumber(kSheet, row, column, value);
            accumulators[size_t(level + 1)] = 0;
        }
        previousLevel = level;
        accumulators[size_t(level)] += book.number(kSheet, row, column);
    }
}

void CalcColumnTotals(sheet::Workbook &book, const sheet::Workbook &profile, const ReportSettings &settings,
                      const DetailSettings &detail, bool userColumnsPresent)
{
    bool totalsDone = false;
    if (!settings.OneDetail && (settings.AmountMode != 0 || settings.HideCoefficients)) {
        // Starting from 0 keeps the first row from being taken for one that closes a level.
        int previous = 0;
        LevelTotals(book, 6, false, previous);
        previous = 0;
        LevelTotals(book, 9, false, previous);
        totalsDone = true;
    }
    if (userColumnsPresent && !settings.OneDetail) {
        int previous = 0;
        for (int column = 10; column <= 50 && profile.sheetCount() >= 1; ++column) {
            const QString word = profile.text(1, 5, column);
            if (!msg(kColumnSummed).isEmpty() && word.contains(msg(kColumnSummed))) {
                previous = 0;
                LevelTotals(book, column, false, previous);
            } else if (!msg(kColumnNotSummed).isEmpty() && word.contains(msg(kColumnNotSummed))
                       && profile.text(1, 3, column).trimmed().startsWith(QLatin1Char('='))) {
                // Closing rows of a formula column get 0 instead of a sum. The level left by the
                // column before is carried in here, so it decides whether the first row counts as
                // closing.
                LevelTotals(book, column, true, previous);
            }
        }
        book.setText(kSheet, std::max(1, book.lastRow(kSheet)), kLastColumnUsed, QStringLiteral("THELASTROW"));
    }
    if (settings.OneDetail) {
        singleBlockTotals(book, profile, detail, userColumnsPresent);
        totalsDone = true;
    }
    // Must follow the totals, as the VAT is taken from the total in column 9, and precede recalc,
    // which covers the formulas written here.
    if (totalsDone && !settings.HideVAT)
        recomputeVat(book);
    book.recalc();
}

void HideBlankRows(sheet::Workbook &book, const ReportSettings &settings, DetailSettings &detail,
                   const QString &freeAreaMarker, int &firstRow, int &lastRow)
{
    if (settings.WithAllDetailLines)
        return;
    // Worked out before firstRow is raised to 4 below, so with -1 the loop starts at row 1
    // although the caller gets 4 back.
    int start;
    if (firstRow == -1)
        start = 1;
    else
        start = firstRow <= detail.TitleRowCount ? detail.TitleRowCount + 1 : firstRow;
    double height;
    // A code outside 1 to 4 is set back to 0 and leaves both the heights and the caller's bounds
    // as they were.
    switch (detail.ZeInterligne) {
    case 1: height = 128; break;
    case 2: height = 64; break;
    case 3: height = 32; break;
    case 4: height = 0; break;
    default: detail.ZeInterligne = 0; return;
    }
    if (firstRow <= 4)
        firstRow = 4;
    if (lastRow > 65534)
        lastRow = 65535;
    bool inFreeArea = false, pastMarker = false, laterPages = false, isProtected = false;
    int n = 0;
    const int last = std::min(lastRow, 65535);
    for (int row = start; row <= last; ++row) {
        const QString first = book.text(kSheet, row, 1);
        if (first == kFreeAreaRow) {
            inFreeArea = pastMarker = true;
            n = 0;
        } else if (!freeAreaMarker.isEmpty() && first == freeAreaMarker) {
            pastMarker = true;
            inFreeArea = false;
        }
        bool keep = inFreeArea;
        if (!inFreeArea) {
            if (!detail.PageSep.isEmpty() && (first == detail.PageSep || first == detail.PageSep + QLatin1Char(' '))) {
                isProtected = true;
                n = 0;
            }
            if (isProtected) {
                ++n;
                // Rows after a page separator keep their height, blank or not, as long as n is
                // within the limit; the separator itself counts as 1. With PageHeaderRows 3 the
                // separator and three rows are kept, and the fifth row is tested again. Past the
                // marker the first separator has limit 0 and merely switches to
                // LaterPageHeaderRows for the separators after it.
                const int limit = !pastMarker ? detail.PageHeaderRows + 1 : laterPages ? detail.LaterPageHeaderRows + 1 : 0;
                if (n > limit) {
                    isProtected = false;
                    if (pastMarker)
                        laterPages = true;
                    n = 0;
                }
            }
            keep = isProtected;
        }
        if (keep)
            continue;
        bool blank = true;
        for (int column = 1; column <= 9 && blank; ++column)
            blank = book.cellType(kSheet, row, column) == sheet::CellType::Empty;
        if (!blank)
            continue;
        if (height == 0) {
            book.setRowsHidden(kSheet, row, row, true);
        } else {
            book.setRowsHidden(kSheet, row, row, false);
            book.setRowHeight(kSheet, row, row, height);
        }
    }
}

void EhanceRowHeight(sheet::Workbook &book, const ReportSettings &settings, DetailSettings &detail, int &firstRow,
                     int &lastRow)
{
    if (!settings.WithAllDetailLines || detail.ZeInterligneMinute == 0)
        return;
    if (firstRow <= 4)
        firstRow = 4;
    if (lastRow > 65534)
        lastRow = 65535;
    const int from = std::max(firstRow - 1, 4);
    const int to = std::min(lastRow + 1, 65535);
    // The spacing is a share of the height of the first row with an empty column 2, searched from
    // one row before the range to one row after it; 255 stands in when there is none. A base of
    // 240 with code 3 adds 120 to each row treated.
    double base = 255;
    for (int row = from; row <= to; ++row)
        if (book.cellType(kSheet, row, 2) == sheet::CellType::Empty) {
            base = book.rowHeight(kSheet, row);
            break;
        }
    double addition;
    switch (detail.ZeInterligneMinute) {
    case 1: addition = base; break;
    case 2: addition = roundHalfEven(base * 0.75); break;
    case 3: addition = roundHalfEven(base * 0.5); break;
    case 4: addition = roundHalfEven(base * 0.25); break;
    default: detail.ZeInterligneMinute = 0; return;
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        if (book.isRowHidden(kSheet, row))
            continue;
        const double height = book.rowHeight(kSheet, row);
        // The addition builds on the present height, so calling this twice over the same rows
        // spaces them twice. Rows of height 20 or less keep their size.
        if (height > 20)
            book.setRowHeight(kSheet, row, row, height + addition);
    }
}

} // namespace kz::report
