/*
 * Turns a prepared view in sheet 1 into a set of linked period sheets with a summary sheet in
 * front. The progress in G drives formulas for the period's amounts (I, J) and, through H, the
 * cumulated ones (K, L); hidden level columns add both up to the estimate's total. Sheet 1 is
 * finished first, then copied for the other periods, whose H adds the H of the period before. The
 * steps run in one fixed order, because each inserts columns, rows or sheets that shift what the
 * next one addresses. Recalculation waits until all formulas are in place.
 */
#include "follow_up_view.h"

#include "common/message_table.h"
#include "platform/sheet/cell_address.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace kz::followup {

namespace {

using sheet::Area;
using sheet::CellFormat;
using sheet::HorizontalAlignment;
using sheet::Workbook;

// Sheet 1 is the period being built until summary() inserts its own sheet before it; from then on
// this number means the summary.
constexpr int kView = 1;
// Columns of a period sheet.
constexpr int D = 4, E = 5, F = 6, G = 7, H = 8, I = 9, J = 10, K = 11, L = 12;
// These positions hold only once progressColumns() has inserted H, K and L. Levels count from 1,
// so each base lies one column before its first level: level 1 of the costs is 12 + 1 = 13, column
// M.
constexpr int kCostLevel0 = 12;      // M..T: + level
constexpr int kCostSum = 21;         // U
constexpr int kPeriodLevel0 = 21;    // V..AC: + level
constexpr int kPeriodSum = 30;       // AD
constexpr int kCumulLevel0 = 30;     // AE..AL: + level
constexpr int kCumulSum = 39;        // AM
constexpr int kMaxLevel = 8;

const QRgb kLightGrey = qRgb(238, 238, 238);
// The per cent sign is quoted because a bare one would make the sheet multiply by 100, and the
// values are already per hundred.
const QString kPerCentFormat = QStringLiteral("0.00\"%\"");

// Message numbers of the labels. Rows are recognised by these texts, so the message table must
// hold the language the sheet was written in.
constexpr int kSubTotal = 6129;
constexpr int kEstimateTotal = 4795;
constexpr int kParentTotal = 6320;
constexpr int kTax = 6218;
constexpr int kTotalWithTax = 4804;
constexpr int kOptionsHeading = 5139;
constexpr int kQuantityDone = 5558;

QString text(const Workbook &book, int sheet, int row, int column) { return book.text(sheet, row, column); }

bool beginsWith(const Workbook &book, int sheet, int row, int number)
{
    const QString label = msg(number);
    // Every text starts with an empty string, so without the first test a message with no text
    // would match all rows.
    return !label.isEmpty() && book.text(sheet, row, 2).startsWith(label);
}

bool isTotalLine(const Workbook &book, int sheet, int row)
{
    return beginsWith(book, sheet, row, kSubTotal) || beginsWith(book, sheet, row, kEstimateTotal)
           || beginsWith(book, sheet, row, kParentTotal);
}

QString letters(int column) { return sheet::columnName(column); }

// The row's level in the roll-up (1 to 8), from the level cell it fills; 0
// for a row outside it.
int levelOf(const Workbook &book, int row)
{
    // The first level column that holds a formula decides, from M (level 1) to T (level 8).
    for (int level = 1; level <= kMaxLevel; ++level)
        if (book.hasFormula(kView, row, kCostLevel0 + level))
            return level;
    return 0;
}

// The rows and the level column a sub-total's sum reads ("SUM(N5:N11)").
struct SumRange
{
    int column = 0, first = 0, last = 0;
};

// Accepts one plain SUM over a range, with or without dollar signs, and gives nothing for any
// other formula. The column comes from the range's first corner: SUM(N5:N11) gives column 14, rows
// 5 to 11.
std::optional<SumRange> sumRangeOf(const QString &formula)
{
    static const QRegularExpression sum(QStringLiteral("^SUM\\(\\$?([A-Z]+)\\$?(\\d+):\\$?([A-Z]+)\\$?(\\d+)\\)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = sum.match(formula.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int column = 0;
    // Column letters read as base 26 with A = 1: AD is 1 x 26 + 4 = 30.
    for (const QChar c : m.captured(1).toUpper())
        column = column * 26 + (c.unicode() - 'A' + 1);
    const int a = m.captured(2).toInt(), b = m.captured(4).toInt();
    return SumRange{column, std::min(a, b), std::max(a, b)};
}

// `formula` with every reference to column `from` made one to column `to`.
QString withColumn(const QString &formula, const QString &from, const QString &to)
{
    QString result = formula;
    // The lookbehind keeps longer column names whole: from J to L, SUM(J5:J9) becomes SUM(L5:L9)
    // while AJ5 stays. A reference written $J5 stays too.
    result.replace(QRegularExpression(QStringLiteral("(?<![A-Z$])%1(\\$?\\d+)").arg(from)), to + QStringLiteral("\\1"));
    return result;
}

// One object serves one build: run() inserts columns and rows, so a second run would shift the
// layout again. It keeps references, so the workbook and the choice must outlive it.
class FollowUpBuild
{
public:
    FollowUpBuild(Workbook &book, const PeriodChoice &choice) : m_book(book), m_choice(choice) {}

    void run(const std::vector<double> &base)
    {
        m_book.setSheetProtected(kView, false);
        // Formulas are written before the cells they read are filled, so calculation stays off
        // until the last sheet exists.
        m_book.setAutoRecalc(false);
        m_last = m_book.lastRow(kView);
        takeBase(base);
        progressColumns();
        rowFormulas();
        totalLines();
        periodSheets();
        summary();
        // The count is taken after all insertions, so the summary is protected as well as every
        // period.
        for (int sheet = 1; sheet <= m_book.sheetCount(); ++sheet)
            m_book.setSheetProtected(sheet, true);
        m_book.setAutoRecalc(true);
        m_book.recalcAll();
    }

private:
    void formula(int row, int column, const QString &text) { m_book.setFormula(kView, row, column, text); }

    // What a full progress counts as. Quantity entry also gets 100, because its total lines still
    // show per cent and the estimate's line divides by it.
    QString ofHundred() const { return m_choice.entryMode == 3 ? QStringLiteral("1000") : QStringLiteral("100"); }

    // The follow-up works on another column than the selling prices.
    void takeBase(const std::vector<double> &base)
    {
        // An empty list leaves column E as the view had it.
        if (base.empty())
            return;
        // Row r takes element r - 1, the indexing of baseColumnValues(); rows beyond the list keep
        // their value. Total lines and cells that hold no plain number are passed over, so their E
        // still follows from the rows above or stays text.
        for (int row = 2; row <= m_last && row < int(base.size()) + 1; ++row)
            if (!isTotalLine(m_book, kView, row) && m_book.cellType(kView, row, E) == sheet::CellType::Number)
                m_book.setNumber(kView, row, E, base[std::size_t(row - 1)]);
    }

    void progressColumns()
    {
        const bool perThousand = m_choice.entryMode == 3, quantities = m_choice.entryMode == 2;
        // Any base mode other than 0 picks the second set of captions here and in summary(), and
        // drops the tax lines in periodSheets().
        const bool hours = m_choice.baseMode != 0;
        // H, the cumulated progress, beside G, the progress of the period.
        m_book.insertColumns(kView, H, 1);
        m_book.copyRange(m_book, kView, {1, G, m_last, G}, kView, 1, H);
        // H is worked out by periodSheets() and not typed, so it loses the fill copied from G and
        // is locked.
        m_book.changeFormat(kView, {3, H, m_last, H}, [](CellFormat &f) {
            f.pattern = 0;
            f.locked = true;
        });
        m_book.setColumnWidth(kView, G, H, 12);
        if (quantities) {
            m_book.setText(kView, 1, H, msg(kQuantityDone));
            m_book.setText(kView, 2, H, msg(7340));
        } else {
            m_book.setText(kView, 1, H, msg(7339));
        }
        // K and L, the cumulated amounts, beside I and J, the period's.
        m_book.insertColumns(kView, K, 2);
        m_book.copyRange(m_book, kView, {1, I, m_last, J}, kView, 1, K, sheet::PasteKind::Formats);
        m_book.setColumnWidth(kView, K, K, m_book.columnWidth(kView, I));
        m_book.setColumnWidth(kView, L, L, m_book.columnWidth(kView, J));
        m_book.setText(kView, 2, K, text(m_book, kView, 2, I));
        m_book.setText(kView, 2, L, text(m_book, kView, 2, J));
        m_book.setText(kView, 1, E, msg(hours ? 7353 : 7352));
        m_book.setText(kView, 1, I, msg(hours ? 7354 : 7351));
        m_book.setText(kView, 1, K, msg(hours ? 7355 : 7342));
        // The cumulated amounts roll up beside the period's.
        m_book.copyRange(m_book, kView, {1, kPeriodLevel0 + 1, m_last, kPeriodSum}, kView, 1, kCumulLevel0 + 1,
                         sheet::PasteKind::Formats);
        // Each level's caption is repeated nine columns further on, V to AE for level 1.
        for (int level = 1; level <= kMaxLevel; ++level)
            m_book.setText(kView, 2, kCumulLevel0 + level, text(m_book, kView, 2, kPeriodLevel0 + level));
        m_book.setText(kView, 2, kCumulSum, text(m_book, kView, 2, kPeriodSum));
        m_book.setText(kView, 1, kCumulLevel0 + 1, msg(7341));
        Q_UNUSED(perThousand);
    }

    void rowFormulas()
    {
        const QString hundred = ofHundred();
        m_totalRow = 0;
        for (int r = 3; r <= m_last; ++r) {
            if (!m_book.hasFormula(kView, r, I))
                continue;
            // Read before the branches below, since some of them overwrite I.
            const QString periodUnit = m_book.formula(kView, r, I);
            const int level = levelOf(m_book, r);
            // Only sub-totals and the estimate's total carry a sum in U; a plain task fills just
            // its level column.
            const bool subTotal = m_book.hasFormula(kView, r, kCostSum);
            if (periodUnit.contains(QStringLiteral("SUM(J"), Qt::CaseInsensitive)) {
                // A task's total line in the minutes: the sums of its lines.
                formula(r, K, withColumn(periodUnit, QStringLiteral("J"), QStringLiteral("L")));
                formula(r, L, QStringLiteral("K%1*D%1").arg(r));
            } else if (subTotal) {
                // The estimate's total takes its amount straight from the sum in AD. Other
                // sub-totals hold the sum as a unit amount and multiply it by their quantity.
                const bool estimate = m_book.formula(kView, r, J).trimmed().compare(
                                          QStringLiteral("AD%1").arg(r), Qt::CaseInsensitive)
                                      == 0;
                if (estimate) {
                    m_totalRow = r;
                    formula(r, K, QStringLiteral("ROUND(H%1*E%1/%2,2)").arg(r).arg(hundred));
                    formula(r, L, QStringLiteral("AM%1").arg(r));
                } else {
                    // AM is the cumulated sum for one unit of the sub-total, so it goes in K, and
                    // L multiplies it by the quantity in D.
                    formula(r, K, QStringLiteral("AM%1").arg(r));
                    formula(r, L, QStringLiteral("ROUND(K%1*D%1,2)").arg(r));
                }
            } else if (m_choice.entryMode == 2) {
                // Quantities typed: the amounts are the quantities at the unit price.
                formula(r, I, QStringLiteral("E%1").arg(r));
                formula(r, J, QStringLiteral("ROUND(E%1*G%1,2)").arg(r));
                formula(r, K, QStringLiteral("E%1").arg(r));
                formula(r, L, QStringLiteral("ROUND(H%1*E%1,2)").arg(r));
            } else {
                // The unit amount is rounded before the quantity multiplies it. With E = 6, D = 10
                // and a progress of 50 per cent, K is 3.00 and L is 30.00.
                formula(r, I, QStringLiteral("ROUND(E%1*G%1/%2,2)").arg(r).arg(hundred));
                formula(r, K, QStringLiteral("ROUND(H%1*E%1/%2,2)").arg(r).arg(hundred));
                formula(r, L, QStringLiteral("ROUND(K%1*D%1,2)").arg(r));
            }
            // A row at no level has its own amounts but adds nothing to the sums above it.
            if (!level)
                continue;
            if (subTotal) {
                // The cumulated sum copies the rows and the level of the cost sum. SUM(N5:N11) is
                // column 14, level 14 - 12 = 2, so AM becomes SUM(AF5:AF11).
                if (const std::optional<SumRange> range = sumRangeOf(m_book.formula(kView, r, kCostSum))) {
                    const int next = range->column - kCostLevel0;   // the level it sums
                    const QString column = letters(kCumulLevel0 + next);
                    formula(r, kCumulSum, QStringLiteral("SUM(%1%2:%1%3)").arg(column).arg(range->first).arg(range->last));
                }
                // The sub-total's amount goes in its own level column, where the sum of its parent
                // reads it; its tasks sit one column or more further on and are not counted twice.
                formula(r, kCumulLevel0 + level, QStringLiteral("D%1*AM%1").arg(r));
            } else {
                formula(r, kCumulLevel0 + level, QStringLiteral("L%1").arg(r));
            }
        }
        // The tax and currency lines under the total follow the cumulated
        // amounts as they follow the period's.
        for (int r = std::max(m_totalRow, 3) + 1; m_totalRow && r <= m_last; ++r)
            if (m_book.hasFormula(kView, r, J))
                formula(r, L, withColumn(m_book.formula(kView, r, J), QStringLiteral("J"), QStringLiteral("L")));
        // The options' heading row reads the same over both progress columns.
        for (int r = 3; r <= m_last; ++r)
            if (m_book.text(kView, r, 1).trimmed() == msg(kOptionsHeading)) {
                m_book.copyRange(m_book, kView, {r, G, r, G}, kView, r, H);
                break;
            }
        // M to AM, which takes in the cumulated columns added by this build.
        m_book.setColumnsHidden(kView, 13, kCumulSum, true);
    }

    void totalLines()
    {
        const int mode = m_choice.entryMode;
        const QString numberFormat = mode == 1 ? kPerCentFormat : mode == 2 ? QStringLiteral("General") : QStringLiteral("0");
        // The lower bound keeps the area valid on a sheet with fewer than three rows.
        m_book.changeFormat(kView, {3, G, std::max(3, m_last), H}, [&numberFormat](CellFormat &f) {
            f.numberFormat = numberFormat;
            f.horizontal = HorizontalAlignment::Center;
            f.vertical = sheet::VerticalAlignment::Bottom;
        });
        const QString scale = mode == 3 ? QStringLiteral("1000") : QStringLiteral("100");
        // In per cent entry only the first line with the estimate's label gets progress formulas;
        // later lines that begin alike keep theirs. The other modes fill them all.
        bool estimateSeen = false;
        for (int r = 3; r <= m_last; ++r) {
            const bool estimate = beginsWith(m_book, kView, r, kEstimateTotal);
            const bool total = beginsWith(m_book, kView, r, kSubTotal) || beginsWith(m_book, kView, r, kParentTotal)
                               || (estimate && (mode != 1 || !estimateSeen));
            if (estimate)
                estimateSeen = true;
            if (!total)
                continue;
            // Progress of a total line is worked back from amounts: J = 120 of F = 480 gives 25.
            // An amount of zero gives 0 and no division error. On the estimate's line K reads H,
            // but H reads L, which comes from AM, so there is no circular reference.
            formula(r, G, QStringLiteral("IF(F%1<>0,J%1/F%1*%2,0)").arg(r).arg(scale));
            formula(r, H, QStringLiteral("IF(F%1<>0,L%1/F%1*%2,0)").arg(r).arg(scale));
            // Total lines show per cent even where the rows above show quantities.
            if (mode == 2)
                m_book.changeFormat(kView, {r, G, r, H}, [](CellFormat &f) { f.numberFormat = kPerCentFormat; });
        }
        if (mode == 3) {
            m_book.setText(kView, 2, G, msg(4669));
            m_book.setText(kView, 2, H, msg(4669));
        }
    }

    // Rows whose cumulated progress goes on from period to period.
    bool carried(int sheet, int row) const
    {
        // Total lines are left out because their H comes from amounts; adding up the periods would
        // overwrite that formula.
        return !isTotalLine(m_book, sheet, row) && m_book.hasFormula(sheet, row, F);
    }

    void periodSheets()
    {
        const int n = std::clamp(m_choice.count, kMinPeriods, kMaxPeriods);
        if (m_choice.baseMode != 0)
            for (int r = 3; r <= m_last; ++r)
                if (beginsWith(m_book, kView, r, kTax)) {
                    // The tax line goes with the line after it, before the title row is added and
                    // the sheets are copied, so no row number found later is out of date. The loop
                    // must stop here, as the rows have moved.
                    m_book.deleteRows(kView, r, 2);
                    m_last -= 2;
                    break;
                }
        // The title row on top.
        m_book.insertRows(kView, 1, 1);
        // Every row is now one lower: the bill starts at row 4, and m_totalRow, found earlier, no
        // longer points at the total.
        ++m_last;
        m_book.setText(kView, 1, 1, periodSheetName(m_choice, 1));
        m_book.changeFormat(kView, {1, 1, 1, L}, [](CellFormat &f) {
            f.horizontal = HorizontalAlignment::CenterAcrossSelection;
            f.vertical = sheet::VerticalAlignment::Bottom;
            f.fontSize = 240;
            f.bold = true;
        });
        m_book.setRowsAutoHeight(kView, 1, 1, true);
        // The rows the summary reads, found on period 1.
        for (int r = 4; r <= m_last; ++r) {
            // The first: the totals with tax under it begin alike.
            if (!m_estimateRow && beginsWith(m_book, kView, r, kEstimateTotal))
                m_estimateRow = r;
            // The last match is kept for the tax rows, the first for the estimate. A row left at 0
            // gets no formula in the summary.
            if (beginsWith(m_book, kView, r, kTax))
                m_taxRow = r;
            if (beginsWith(m_book, kView, r, kTotalWithTax))
                m_withTaxRow = r;
        }
        if (m_choice.baseMode != 0) {
            // With both rows at 0, summary() writes no tax formulas and hides its columns 4 and 5.
            m_taxRow = m_withTaxRow = 0;
            for (int r = 4; r <= m_last; ++r)
                if (beginsWith(m_book, kView, r, kEstimateTotal)) {
                    // The label changes only after the search above has found the row by its old
                    // text.
                    m_book.setText(kView, r, 2, msg(7356));
                    break;
                }
        }
        sheet::PageSetup setup = m_book.pageSetup(kView);
        setup.titleFirstRow = 1;
        setup.titleLastRow = 3;
        setup.header = QStringLiteral("Vazuziv V6");
        setup.footer = QStringLiteral("&F");
        setup.printAreas = {Area{1, 1, m_last, L}};
        m_book.setPageSetup(kView, setup);
        m_book.setMaxColumn(kView, L);
        m_book.setMaxRow(kView, m_last);
        // The other periods: copies of the first.
        m_book.insertSheets(2, n - 1);
        for (int p = 2; p <= n; ++p) {
            // The hidden columns up to AM are copied too: the amounts on each sheet read the level
            // sums of that same sheet.
            m_book.copyRange(m_book, kView, {1, 1, m_last, kCumulSum}, p, 1, 1);
            for (int column = 1; column <= kCumulSum; ++column) {
                m_book.setColumnWidth(p, column, column, m_book.columnWidth(kView, column));
                m_book.setColumnsHidden(p, column, column, m_book.isColumnHidden(kView, column));
            }
            for (int row = 1; row <= m_last; ++row)
                if (!m_book.isRowAutoHeight(kView, row))
                    m_book.setRowHeight(p, row, row, m_book.rowHeight(kView, row));
            m_book.setPageSetup(p, setup);
            m_book.setMaxColumn(p, L);
            m_book.setMaxRow(p, m_last);
            m_book.setText(p, 1, 1, periodSheetName(m_choice, p));
        }
        for (int p = 1; p <= n; ++p) {
            m_book.setSheetName(p, periodSheetName(m_choice, p));
            // The sheet name contains a space, so it needs the quotes. The sheet it names was
            // renamed one pass earlier.
            const QString previous = p > 1 ? QStringLiteral("'%1'!H").arg(periodSheetName(m_choice, p - 1)) : QString();
            for (int r = 4; r <= m_last; ++r) {
                if (!carried(p, r))
                    continue;
                // Period 1 starts with its own G; each later one adds the H before it, so H in
                // period 3 is the sum of the three G cells. A change typed in an early period runs
                // on through all that follow.
                m_book.setFormula(p, r, H,
                                  p == 1 ? QStringLiteral("G%1").arg(r)
                                         : QStringLiteral("G%1+%2%3").arg(QString::number(r), previous, QString::number(r)));
            }
        }
        m_periods = n;
    }

    void summary()
    {
        // Period p becomes sheet p + 1 here. The formulas below are unaffected, as they name the
        // sheets.
        m_book.insertSheets(1, 1);
        const int s = 1;
        m_book.setSheetName(s, msg(7349));
        // Periods fill rows 4 to n + 3 and the totals row comes next: 12 periods end in row 15,
        // with totals in row 16.
        const int n = m_periods, z = n + 4;
        m_book.setText(s, 2, 1, msg(7348));
        m_book.changeFormat(s, {2, 1, 2, 6}, [](CellFormat &f) {
            f.horizontal = HorizontalAlignment::CenterAcrossSelection;
            f.fontSize = 240;
            f.bold = true;
        });
        const bool hours = m_choice.baseMode != 0;
        m_book.setText(s, 3, 1, msg(7344));
        m_book.setText(s, 3, 2, msg(7343));
        m_book.setText(s, 3, 3, msg(hours ? 7354 : 7345));
        m_book.setText(s, 3, 4, msg(7346));
        m_book.setText(s, 3, 5, msg(7347));
        m_book.setText(s, 3, 6, m_choice.entryMode == 3 ? msg(4668) : QStringLiteral("%"));
        for (int p = 1; p <= n; ++p) {
            const int row = 3 + p;
            const QString sheet = QStringLiteral("'%1'!").arg(periodSheetName(m_choice, p));
            m_book.setNumber(s, row, 1, p);
            m_book.setText(s, row, 2, periodSheetName(m_choice, p));
            // J and G are the amounts and progress of that period alone, so the totals row can add
            // them up without counting anything twice.
            if (m_estimateRow)
                m_book.setFormula(s, row, 3, sheet + QStringLiteral("J%1").arg(m_estimateRow));
            if (m_taxRow)
                m_book.setFormula(s, row, 4, sheet + QStringLiteral("J%1").arg(m_taxRow));
            if (m_withTaxRow)
                m_book.setFormula(s, row, 5, sheet + QStringLiteral("J%1").arg(m_withTaxRow));
            if (m_estimateRow)
                m_book.setFormula(s, row, 6, sheet + QStringLiteral("G%1").arg(m_estimateRow));
        }
        for (int column = 3; column <= 6; ++column)
            m_book.setFormula(s, z, column, QStringLiteral("SUM(%1%2:%1%3)").arg(letters(column), QStringLiteral("4"), QString::number(z - 1)));
        m_book.changeFormat(s, {4, 3, z, 5}, [](CellFormat &f) { f.numberFormat = QStringLiteral("#,##0.00"); });
        const QString percent = m_choice.entryMode == 3 ? QStringLiteral("0.00") : kPerCentFormat;
        m_book.changeFormat(s, {4, 6, z, 6}, [&percent](CellFormat &f) { f.numberFormat = percent; });
        for (int row : {3, z})
            m_book.changeFormat(s, {row, 1, row, 6}, [](CellFormat &f) {
                f.pattern = 1;
                f.patternForeground = f.patternBackground = kLightGrey;
            });
        m_book.changeFormat(s, {3, 1, z, 6}, [](CellFormat &f) {
            f.left.style = 1;
            f.right.style = 1;
        });
        m_book.changeFormat(s, {3, 1, 3, 6}, [](CellFormat &f) {
            f.top.style = 1;
            f.horizontal = HorizontalAlignment::Center;
        });
        m_book.changeFormat(s, {z, 1, z, 6}, [](CellFormat &f) { f.bottom.style = 1; });
        m_book.changeFormat(s, {4, 1, z, 2}, [](CellFormat &f) { f.horizontal = HorizontalAlignment::Center; });
        m_book.setColumnWidth(s, 1, 1, 8);
        m_book.setColumnWidth(s, 2, 2, 22);
        m_book.setColumnWidth(s, 3, 5, 24);
        if (m_choice.entryMode == 3)
            m_book.setColumnWidth(s, 6, 6, 14);
        // Without a total with tax, columns D and E have nothing to show.
        if (!m_withTaxRow)
            m_book.setColumnsHidden(s, 4, 5, true);
        sheet::PageSetup setup = m_book.pageSetup(s);
        setup.titleFirstRow = 1;
        setup.titleLastRow = 3;
        setup.header = QStringLiteral("Vazuziv V6");
        setup.footer = QStringLiteral("&F");
        setup.printAreas = {Area{1, 1, z, 6}};
        m_book.setPageSetup(s, setup);
        m_book.setMaxColumn(s, 6);
        m_book.setMaxRow(s, z);
        m_book.setCurrentSheet(1);
    }

    Workbook &m_book;
    const PeriodChoice &m_choice;
    // Last row of sheet 1, kept up by hand whenever rows are deleted or inserted.
    int m_last = 0;
    int m_totalRow = 0;
    // Found after the title row is in place; 0 means the row does not exist.
    int m_estimateRow = 0, m_taxRow = 0, m_withTaxRow = 0;
    int m_periods = 0;
};

} // namespace

QString periodWord(int index)
{
    static const int words[] = {5947, 4759, 7330, 7331, 7332, 7333};
    // An index outside 0 to 5 takes the nearest word.
    return msg(words[std::clamp(index, 0, 5)]);
}

// Gives both the sheet's name and the name inside the formulas, so the two always agree.
QString periodSheetName(const PeriodChoice &choice, int period)
{
    return periodWord(choice.wordIndex) + QLatin1Char(' ') + QString::number(period);
}

// Element 0 is row 1, headings included, so that the index follows the row number as takeBase()
// expects.
std::vector<double> baseColumnValues(const Workbook &view, int column)
{
    std::vector<double> values;
    const int last = view.lastRow(kView);
    values.reserve(std::size_t(std::max(last, 0)));
    for (int row = 1; row <= last; ++row)
        values.push_back(view.number(kView, row, column));
    return values;
}

// Changes the workbook in place, so each call needs a freshly built view.
void buildFollowUpSheets(Workbook &shown, const PeriodChoice &choice, const std::vector<double> &base)
{
    FollowUpBuild(shown, choice).run(base);
}

} // namespace kz::followup
