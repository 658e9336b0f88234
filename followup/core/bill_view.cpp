/*
 * Turns the bill of a hand-off workbook into a protected one-sheet view that recalculates its own
 * totals. buildBillView() copies looks and values, makes room for a block of helper columns, has
 * the formulas written there, then removes or hides what the user need not see. Group totals go
 * through that block: a task row puts its amount in the column of its level, and a row one level
 * up sums that column over its group. The order of steps matters, because the formulas name
 * columns of the wide working layout while the selling coefficient names columns of the finished
 * one. A RowPlan, when given, translates bill rows into view rows around rows left free for other
 * content.
 */
#include "bill_view.h"

#include "common/message_table.h"
#include "common/text_helpers.h"
#include "platform/sheet/cell_address.h"

#include <algorithm>
#include <array>

namespace kz::followup {

namespace {

using sheet::Area;
using sheet::CellFormat;
using sheet::HorizontalAlignment;
using sheet::VerticalAlignment;
using sheet::Workbook;

constexpr int kBillSheet = 2;   // of the hand-off workbook
constexpr int kShown = 1;       // the view's one sheet
constexpr int kLastSheetColumn = 256;
constexpr int kMaxLevel = 8;

// Columns while the formulas are written (before the roll-up block closes up
// and the codes go): J the codes, K..R the cost of a row at its level, S the
// sum of the next level, AA..AH the selling amount at its level, AI its sum.
constexpr int kCode = 10;
// Level 1 gives column 11 (K) and level 8 column 18 (R); the selling side runs the same way from
// 27 (AA) to 34 (AH).
constexpr int kCostLevel0 = 10;     // + level
constexpr int kCostSum = 19;        // S
constexpr int kSellingLevel0 = 26;  // + level
constexpr int kSellingSum = 35;     // AI

const QRgb kLightYellow = qRgb(255, 255, 192);
const QRgb kWhite = qRgb(255, 255, 255);

// Captions of the view.
constexpr int kCostCaption = 4778;          // follow-up: "P.U. de base"
constexpr int kPriceCaption = 4779;         // follow-up: "P.U. réalisé"
constexpr int kQuantityDone = 5558;
constexpr int kQuantityDoneUnit = 7337;
constexpr int kQuantityPlanned = 7338;
constexpr int kProgressCaption = 1195;
constexpr int kMarginCaption = 5883;        // "Marge"
constexpr int kCostLevelsCaption = 1320;
constexpr int kCostLevelsFollowUp = 1321;
constexpr int kSellingLevelsCaption = 1322;
constexpr int kSellingLevelsFollowUp = 1319;
constexpr int kLevelTotal = 6328;
constexpr int kCoefficientCaption = 7724;
constexpr int kSellingBaseCaption = 7725;
// Labels of the lines under the total.
constexpr int kTotalIn = 4796;
constexpr int kTotalExcludingTax = 4800;
constexpr int kTax = 6218;
constexpr int kTotalIncludingTax = 4804;

void fill(CellFormat &f, QRgb colour)
{
    f.pattern = 1;
    f.patternForeground = colour;
    f.patternBackground = colour;
}

// A line of `style` (1 thin, 5 thick) around `area`, the cells inside
// keeping their own borders.
void outline(Workbook &book, const Area &a, quint8 style)
{
    book.changeFormat(kShown, {a.firstRow, a.firstColumn, a.firstRow, a.lastColumn},
                      [style](CellFormat &f) { f.top.style = style; });
    book.changeFormat(kShown, {a.lastRow, a.firstColumn, a.lastRow, a.lastColumn},
                      [style](CellFormat &f) { f.bottom.style = style; });
    book.changeFormat(kShown, {a.firstRow, a.firstColumn, a.lastRow, a.firstColumn},
                      [style](CellFormat &f) { f.left.style = style; });
    book.changeFormat(kShown, {a.firstRow, a.lastColumn, a.lastRow, a.lastColumn},
                      [style](CellFormat &f) { f.right.style = style; });
}

void thickOutline(Workbook &book, const Area &a) { outline(book, a, 5); }
void thinOutline(Workbook &book, const Area &a) { outline(book, a, 1); }

QString trimmedCode(const Workbook &book, int row) { return book.text(kShown, row, kCode).trimmed(); }

// Rows the roll-up passes over. "NODE" is not listed because the first pass of writeBillFormulas()
// has turned it into "WAS" before the second pass asks.
bool isPlainMark(const QString &code)
{
    return code.isEmpty() || code == QLatin1String("LAST ROW") || code == QLatin1String("WAS");
}

// The level of a task code (1 for the estimate's own row), 0 when the text
// is no task code.
int levelOf(const QString &code)
{
    if (code.size() != 16)
        return 0;
    const int level = TaskIndexDepth(code);
    // A depth outside 1 to 8 counts as no task: it would have no column in the level block and
    // could index past the start array of the roll-up.
    return level >= 1 && level <= kMaxLevel ? level : 0;
}

// The bill's copy: looks first, then values, so that the view holds the
// amounts the estimate shows and none of the formulas that read the task
// tree of the hand-off.
void copyBill(const Workbook &handOff, Workbook &shown, int lastRow, const BillViewOptions &options)
{
    const int copied = std::max(handOff.lastRow(kBillSheet), lastRow);
    // Runs of rows between the free rows, each copied where it goes, each
    // gap filled right after the run above it.
    const RowPlan *plan = options.plan;
    // The columns the bill uses: an empty cell's look is not carried over
    // the 256 columns of every row.
    const int columns = std::clamp(handOff.lastColumn(kBillSheet), 13, kLastSheetColumn);
    // No gap lies inside a run, so the shift of its first row holds for all of it.
    const auto copyRun = [&](int from, int to) {
        const Area area{from, 1, to, columns};
        const int at = plan ? plan->viewRow(from) : from;
        shown.copyRange(handOff, kBillSheet, area, kShown, at, 1, sheet::PasteKind::Formats);
        shown.copyRange(handOff, kBillSheet, area, kShown, at, 1, sheet::PasteKind::Values);
    };
    int first = 1;
    if (plan)
        for (std::size_t n = 0; n < plan->gapCount(); ++n) {
            // Two gaps at the same bill row are allowed: the second finds row equal to first,
            // copies nothing and is only filled.
            const int row = plan->gapBillRow(n);
            if (row > first && row <= copied + 1)
                copyRun(first, row - 1);
            first = std::max(first, row);
            if (options.fillGap)
                options.fillGap(n, plan->gapStart(n));
        }
    // The rest below the last gap, or the whole bill when there is no plan.
    copyRun(first, std::max(copied, first));
    for (int column = 1; column <= kLastSheetColumn; ++column) {
        shown.setColumnWidth(kShown, column, column, handOff.columnWidth(kBillSheet, column));
        shown.setColumnsHidden(kShown, column, column, handOff.isColumnHidden(kBillSheet, column));
    }
    // Heights go row by row through the plan, since a run's copy carries only formats and values.
    // The gap rows are left alone here.
    for (int row = 1; row <= lastRow; ++row) {
        const int at = plan ? plan->viewRow(row) : row;
        if (handOff.isRowAutoHeight(kBillSheet, row))
            shown.setRowsAutoHeight(kShown, at, at, true);
        else
            shown.setRowHeight(kShown, at, at, handOff.rowHeight(kBillSheet, row));
    }
    // The sheet ends at the view row of the bill's last row, even when the hand-off has further
    // rows that were copied.
    shown.setMaxRow(kShown, plan ? plan->viewRow(lastRow) : lastRow);
}

void captions(Workbook &shown, const BillViewOptions &options, int lastRow, int totalRow)
{
    if (options.followUp) {
        shown.setText(kShown, 1, BillViewColumn::UnitCost, msg(kCostCaption));
        shown.setText(kShown, 1, BillViewColumn::UnitPrice, msg(kPriceCaption));
        if (options.managedQuantities == 2) {
            shown.setText(kShown, 1, BillViewColumn::Margin, msg(kQuantityDone));
            shown.setText(kShown, 2, BillViewColumn::Margin, msg(kQuantityDoneUnit));
            shown.setText(kShown, 2, BillViewColumn::Quantity, msg(kQuantityPlanned));
            shown.changeFormat(kShown, {2, 4, 2, 4}, [](CellFormat &f) { f.horizontal = HorizontalAlignment::Center; });
        } else {
            shown.setText(kShown, 1, BillViewColumn::Margin, msg(kProgressCaption));
            shown.setText(kShown, 2, BillViewColumn::Margin, QStringLiteral("(%)"));
        }
    } else {
        // The bill's coefficient column now holds the margin: its captions say so.
        shown.setText(kShown, 1, BillViewColumn::Margin, msg(kMarginCaption));
        shown.setText(kShown, 2, BillViewColumn::Margin, QStringLiteral("(%)"));
    }
    // Costs and margins take the looks of the selling prices.
    for (int row = 1; row <= lastRow; ++row) {
        // Whole formats are copied, lock included, so this has to come before the progress cells
        // are unlocked in writeBillFormulas().
        const CellFormat price = shown.format(kShown, row, BillViewColumn::UnitPrice);
        shown.setFormat(kShown, {row, BillViewColumn::UnitCost, row, BillViewColumn::Margin}, price);
    }
    if (lastRow >= 3)
        shown.changeFormat(kShown, {3, BillViewColumn::Margin, lastRow, BillViewColumn::Margin}, [](CellFormat &f) {
            f.horizontal = HorizontalAlignment::Center;
            f.vertical = VerticalAlignment::Bottom;
        });
    // A bill without a total row has a number below 1 here and gets no special format.
    if (totalRow >= 1)
        shown.changeFormat(kShown, {totalRow, BillViewColumn::Margin, totalRow, BillViewColumn::Margin},
                           [](CellFormat &f) {
                               f.horizontal = HorizontalAlignment::Center;
                               f.vertical = VerticalAlignment::Center;
                               f.numberFormat = QStringLiteral("0.00");
                           });
}

// The level block K..S: one column a level and the sum; copied to AA..AI for
// the selling amounts.
void levelBlock(Workbook &shown, const BillViewOptions &options, int lastRow)
{
    const int first = kCostLevel0 + 1, last = kCostSum;
    shown.changeFormat(kShown, {1, first, lastRow, last}, [](CellFormat &f) {
        f.fontName = QStringLiteral("Arial");
        f.fontSize = 160;
        f.bold = f.italic = f.underline = f.strikeOut = false;
        f.fontColor = qRgb(0, 0, 0);
        f.left.style = 1;
        f.right.style = 1;
        f.numberFormat = QStringLiteral("0.00");
    });
    thickOutline(shown, {1, first, lastRow, last});
    for (int row : {1, 2}) {
        shown.changeFormat(kShown, {row, first, row, last}, [](CellFormat &f) {
            fill(f, kLightYellow);
            f.horizontal = HorizontalAlignment::Center;
        });
        thickOutline(shown, {row, first, row, last});
    }
    // Row 1 holds one title for the whole block. It was centred in its cell just above and is now
    // centred over the nine columns, without merging them.
    shown.changeFormat(kShown, {1, first, 1, last},
                       [](CellFormat &f) { f.horizontal = HorizontalAlignment::CenterAcrossSelection; });
    shown.setText(kShown, 1, first, msg(options.followUp ? kCostLevelsFollowUp : kCostLevelsCaption));
    for (int level = 1; level <= kMaxLevel; ++level)
        shown.setText(kShown, 2, kCostLevel0 + level, QStringLiteral("Niv. %1").arg(level));
    shown.setText(kShown, 2, kCostSum, msg(kLevelTotal));
    // Looks and level captions are taken over in one copy, then the title is replaced. This must
    // happen before any formula is written, because it overwrites AA..AI.
    shown.copyRange(shown, kShown, {1, first, lastRow, last}, kShown, 1, kSellingLevel0 + 1);
    shown.setText(kShown, 1, kSellingLevel0 + 1, msg(options.followUp ? kSellingLevelsFollowUp : kSellingLevelsCaption));
}

// Works in two passes because a row is known to close a group only once the rows above it have
// been read. The first treats each task row as a plain task; the second replaces the formulas of
// the rows that turn out to be group totals.
void writeBillFormulas(Workbook &shown, const BillViewOptions &options, int lastRow, int totalRow)
{
    using namespace BillViewColumn;
    const auto formula = [&shown](int row, int column, const QString &text) {
        shown.setFormula(kShown, row, column, text);
    };
    // First pass: each task row's own amounts.
    for (int r = 3; r <= lastRow; ++r) {
        const QString code = trimmedCode(shown, r);
        if (code == QLatin1String("NODE")) {
            shown.setText(kShown, r, kCode, QStringLiteral("WAS"));
            continue;
        }
        const int level = isPlainMark(code) ? 0 : levelOf(code);
        if (!level)
            continue;
        // A task shown with its lines: its total line takes its place.
        if (options.rollUpRows) {
            const auto moved = options.rollUpRows->find(r);
            if (moved != options.rollUpRows->end()) {
                // Both r and s are view rows. Row r gets no formula of its own, so the task is not
                // counted twice. Row s must lie within the rows its group sums, or its amount is
                // left out.
                const int s = moved->second;
                formula(s, kCostLevel0 + level, QStringLiteral("F%1").arg(s));
                formula(s, kSellingLevel0 + level, QStringLiteral("I%1").arg(s));
                continue;
            }
        }
        if (options.followUp) {
            // In the follow-up the estimate's selling price becomes the base and the margin column
            // takes the progress in percent. With quantity 10 and price 6, E is 6 and F 60;
            // progress starts at 0, and entering 50 gives H = 3 and I = 30.
            shown.setNumber(kShown, r, UnitCost, shown.number(kShown, r, UnitPrice));
            shown.setNumber(kShown, r, Margin, 0);
            shown.changeFormat(kShown, {r, Margin, r, Margin}, [](CellFormat &f) {
                fill(f, kLightYellow);
                f.locked = false;
            });
            formula(r, UnitPrice, QStringLiteral("ROUND(E%1*G%1/100,2)").arg(r));
            formula(r, TotalPrice, QStringLiteral("ROUND(H%1*D%1,2)").arg(r));
        } else {
            formula(r, TotalPrice, QStringLiteral("ROUND(H%1*D%1,2)").arg(r));
            // Margin as a share of the selling amount: cost 50 and selling 60 give 16.67. A
            // selling amount of zero gives 0 instead of a division by zero.
            formula(r, Margin, QStringLiteral("IF(I%1<>0,ROUND((I%1-F%1)/I%1*100,2),0)").arg(r));
        }
        formula(r, kCostLevel0 + level, QStringLiteral("F%1").arg(r));
        formula(r, TotalCost, QStringLiteral("E%1*D%1").arg(r));
        formula(r, kSellingLevel0 + level, QStringLiteral("I%1").arg(r));
    }
    // Second pass: a row of a higher level than the one before closes the
    // group of the level under it, whose amounts it sums.
    std::array<int, kMaxLevel + 2> start{};
    int previous = 0;
    for (int r = 3; r <= lastRow; ++r) {
        const QString code = trimmedCode(shown, r);
        if (isPlainMark(code))
            continue;
        const int d = levelOf(code);
        if (!d)
            continue;
        // Rows 4, 6, 8, 10, 12 at levels 3, 3, 2, 2, 1 show the path. Row 8 sums M4:M7, costs 50
        // and 200, into S8 = 250 and puts it times its quantity 1 in L8. Row 10 puts 80 in L10.
        // Row 12 sums L8:L11 to 330. A row with no open group one level deeper keeps its
        // first-pass formulas.
        if (d < previous && start[d + 1] > 0) {
            const int s = start[d + 1];
            const QString cost = sheet::columnName(kCostLevel0 + d + 1);
            const QString selling = sheet::columnName(kSellingLevel0 + d + 1);
            formula(r, kCostSum, QStringLiteral("SUM(%1%2:%1%3)").arg(cost).arg(s).arg(r - 1));
            formula(r, kCostLevel0 + d, QStringLiteral("S%1*D%1").arg(r));
            formula(r, kSellingSum, QStringLiteral("SUM(%1%2:%1%3)").arg(selling).arg(s).arg(r - 1));
            formula(r, kSellingLevel0 + d, QStringLiteral("D%1*AI%1").arg(r));
            // The estimate's total takes the sums directly. A product with its quantity would lose
            // them, as that quantity can be 0.
            if (r == totalRow) {
                formula(r, TotalCost, QStringLiteral("S%1").arg(r));
                formula(r, TotalPrice, QStringLiteral("AI%1").arg(r));
            } else {
                formula(r, UnitCost, QStringLiteral("S%1").arg(r));
                formula(r, TotalCost, QStringLiteral("ROUND(E%1*D%1,2)").arg(r));
                formula(r, UnitPrice, QStringLiteral("AI%1").arg(r));
                formula(r, TotalPrice, QStringLiteral("ROUND(H%1*D%1,2)").arg(r));
            }
            shown.setText(kShown, r, kCode, QStringLiteral("WAS"));
            // A group's progress is weighted by amount, done over planned: 30 done out of 360
            // gives 8.33 percent, whatever the progress of the single tasks.
            formula(r, Margin,
                    options.followUp ? QStringLiteral("IF(F%1<>0,I%1/F%1*100,0)").arg(r)
                                     : QStringLiteral("IF(I%1<>0,ROUND((I%1-F%1)/I%1*100,2),0)").arg(r));
            // The first pass made this cell a yellow entry cell in the follow-up. On a group it
            // holds a formula, so it is locked again.
            shown.changeFormat(kShown, {r, Margin, r, Margin}, [](CellFormat &f) {
                fill(f, kWhite);
                f.locked = true;
            });
            // The group is closed: the next row at that level opens a new one, and these rows are
            // not summed a second time.
            start[d + 1] = 0;
        }
        if (start[d] == 0)
            start[d] = r;
        previous = d;
    }
    for (int r = 3; r <= lastRow; ++r)
        if (trimmedCode(shown, r) == QLatin1String("LAST ROW"))
            shown.setText(kShown, r, kCode, QStringLiteral("WAS"));
}

bool startsWithMessage(const Workbook &shown, int row, int number)
{
    // Every string starts with an empty one, so a message without text would match each row; it
    // matches none instead.
    const QString label = msg(number);
    return !label.isEmpty() && shown.text(kShown, row, BillViewColumn::Text).startsWith(label);
}

bool endsWith(const Workbook &shown, int row, const char *currency)
{
    return shown.text(kShown, row, BillViewColumn::Text).trimmed().endsWith(QLatin1String(currency));
}

// The totals in another currency and the tax lines under the estimate's
// total follow the view's own totals. The tax rate is the one the estimate
// keeps for its bill (K2), never read back from a label the user may have
// rewritten.
void linesUnderTheTotal(Workbook &shown, double taxRate)
{
    const int last = shown.lastRow(kShown);
    // Fills both the selling and the cost total of `row` from those of `from`, at the fixed rate
    // of 6.55957 francs to the euro: 480 euros give 3148.59 francs.
    const auto convert = [&shown](int row, int from, bool toFrancs) {
        const QString op = toFrancs ? QStringLiteral("*6.55957") : QStringLiteral("/6.55957");
        shown.setFormula(kShown, row, 9, QStringLiteral("ROUND(I%1%2,2)").arg(from).arg(op));
        shown.setFormula(kShown, row, 6, QStringLiteral("ROUND(F%1%2,2)").arg(from).arg(op));
    };
    for (int r = 3; r <= last; ++r) {
        // Two such lines in a row are one total in two currencies; the ending of the second tells
        // which way to convert.
        if (startsWithMessage(shown, r, kTotalIn) && startsWithMessage(shown, r + 1, kTotalIn)) {
            if (endsWith(shown, r + 1, "(FRF)"))
                convert(r + 1, r, true);
            else if (endsWith(shown, r + 1, "(EUR)"))
                convert(r + 1, r, false);
        }
        if (!startsWithMessage(shown, r, kTotalExcludingTax))
            continue;
        // The lines are looked for at fixed distances from the total: tax at 1, total with tax at
        // 2, the other currency's totals at 4 and 5. Each label is checked first, so a line that
        // is not there is passed over.
        const int t = r;
        if (startsWithMessage(shown, t + 1, kTax)) {
            // QString::number writes a decimal point in any locale, as the formula text needs.
            // Fifteen digits drop the binary noise: 20 becomes 0.2, and a total of 480 gives a tax
            // of 96.
            const QString rate = QString::number(taxRate / 100.0, 'g', 15);
            shown.setFormula(kShown, t + 1, 9, QStringLiteral("ROUND(I%1*%2,2)").arg(t).arg(rate));
            shown.setFormula(kShown, t + 1, 6, QStringLiteral("ROUND(F%1*%2,2)").arg(t).arg(rate));
        }
        if (startsWithMessage(shown, t + 2, kTotalIncludingTax)) {
            shown.setFormula(kShown, t + 2, 9, QStringLiteral("I%1+I%2").arg(t).arg(t + 1));
            shown.setFormula(kShown, t + 2, 6, QStringLiteral("F%1+F%2").arg(t).arg(t + 1));
        }
        if (startsWithMessage(shown, t + 4, kTotalExcludingTax)) {
            if (endsWith(shown, t + 4, "(FRF)"))
                convert(t + 4, t, true);
            else if (endsWith(shown, t + 4, "(EUR)"))
                convert(t + 4, t, false);
        }
        if (startsWithMessage(shown, t + 5, kTotalIncludingTax)) {
            // Converted from the total with tax at t + 2, not added up again in the other
            // currency.
            if (endsWith(shown, t + 5, "(FRF)"))
                convert(t + 5, t + 2, true);
            else if (endsWith(shown, t + 5, "(EUR)"))
                convert(t + 5, t + 2, false);
        }
    }
}

} // namespace

void applySellingCoefficient(Workbook &shown)
{
    using namespace BillViewColumn;
    const int last = shown.lastRow(kShown);
    for (int r = 3; r <= last; ++r) {
        // Sums follow through their formulas; rows without a price (spacing,
        // descriptions, headings) stay empty rather than show a zero.
        if (shown.hasFormula(kShown, r, UnitPrice) || shown.cellType(kShown, r, UnitPrice) != sheet::CellType::Number)
            continue;
        const double base = shown.number(kShown, r, UnitPrice);
        shown.setNumber(kShown, r, UnitCost, base);
        // Five decimals with a point, in any locale. The absolute reference ties every row to the
        // same cell.
        shown.setFormula(kShown, r, UnitPrice, QString::number(base, 'f', 5) + QStringLiteral("*$BC$2"));
    }
    shown.clearRange(kShown, {1, FirstSpecial, 2, FirstSpecial + 3}, sheet::ClearKind::All);
    shown.setText(kShown, 1, CoefficientCaption, msg(kCoefficientCaption));
    shown.changeFormat(kShown, {1, CoefficientCaption, 1, Coefficient}, [](CellFormat &f) {
        f.horizontal = HorizontalAlignment::CenterAcrossSelection;
        f.vertical = VerticalAlignment::Bottom;
        fill(f, kLightYellow);
    });
    shown.changeFormat(kShown, {2, CoefficientCaption, 2, CoefficientCaption},
                       [](CellFormat &f) { fill(f, kLightYellow); });
    // At 1 the view opens with the prices unchanged. The cell is unlocked just below so that it
    // can be edited in the protected sheet.
    shown.setNumber(kShown, 2, Coefficient, 1);
    shown.changeFormat(kShown, {2, Coefficient, 2, Coefficient}, [](CellFormat &f) {
        f.locked = false;
        fill(f, kWhite);
        f.numberFormat = QStringLiteral("0.00000");
    });
    thinOutline(shown, {1, CoefficientCaption, 2, Coefficient});
    shown.setText(kShown, 1, UnitCost, msg(kSellingBaseCaption));
    // The cost column now holds the base price, so the margin worked out from it no longer
    // compares cost with selling.
    shown.setColumnsHidden(kShown, Margin, Margin, true);
}

// Gaps must be added in rising order of bill row, because viewRow() searches m_rows by halves.
// m_before keeps running totals: 3 rows at row 5, then 2 at row 9, give 3 and 5.
void RowPlan::addGap(int billRow, int rows)
{
    m_rows.push_back(billRow);
    m_before.push_back((m_before.empty() ? 0 : m_before.back()) + rows);
}

// With those gaps row 4 stays 4, row 5 becomes 8 and row 9 becomes 14.
int RowPlan::viewRow(int row) const
{
    // The gaps at or above the row push it down.
    const auto after = std::upper_bound(m_rows.begin(), m_rows.end(), row);
    const auto count = after - m_rows.begin();
    return row + (count ? m_before[std::size_t(count - 1)] : 0);
}

// The view row where a gap begins, pushed down by the earlier gaps only: the gap at row 9 starts
// at 12 and fills 12 and 13.
int RowPlan::gapStart(std::size_t index) const
{
    return m_rows[index] + (index ? m_before[index - 1] : 0);
}

// Reads the last row from K1 and the total row from M1 of the bill.
int lastBillRow(const Workbook &handOff)
{
    const int last = int(handOff.number(kBillSheet, 1, 11));
    const int total = int(handOff.number(kBillSheet, 1, 13));
    // The last row counts only when it is more than five rows below the total: with the total at
    // 12, a last row of 18 is taken, while 17 gives 12.
    return last > total + 5 ? last : total;
}

BillViewResult buildBillView(const Workbook &handOff, Workbook &shown, const BillViewOptions &options)
{
    BillViewResult result;
    shown.clear();
    // Nothing is recalculated while columns move and formulas are half written; recalcAll() at the
    // end does it once.
    shown.setAutoRecalc(false);
    // At least the two caption rows exist, whatever the hand-off says.
    const int billLast = std::max(lastBillRow(handOff), 2);
    const int billTotal = int(handOff.number(kBillSheet, 1, 13));
    copyBill(handOff, shown, billLast, options);
    const int lastRow = options.plan ? options.plan->viewRow(billLast) : billLast;
    // Without a total the number stays as read and is not shifted by the plan, so it still matches
    // no row from 3 down.
    const int totalRow = options.plan && billTotal > 0 ? options.plan->viewRow(billTotal) : billTotal;
    result.lastRow = lastRow;
    result.totalRow = totalRow;
    for (int index : {54, 55, 56})
        shown.setPaletteColor(index, kLightYellow);
    // The special columns move right, clear of the roll-up block.
    shown.deleteColumns(kShown, 222, kLastSheetColumn - 222 + 1);
    // Columns 222 to 256 were removed first, so the 34 new ones push nothing past column 256. Bill
    // column 27 is now column 61.
    shown.insertColumns(kShown, 27, 34);
    // The bill's own K..Z would mix with the level block. Its K1, K2 and M1 go too, which is why
    // they are read from the hand-off. In the follow-up the special columns are cleared as well.
    shown.clearRange(kShown, {1, 11, lastRow, options.followUp ? kLastSheetColumn : 26}, sheet::ClearKind::All);
    captions(shown, options, lastRow, totalRow);
    levelBlock(shown, options, lastRow);
    // Locks the nine visible columns before writeBillFormulas() unlocks the progress cells; the
    // other way round would lock those again.
    shown.changeFormat(kShown, {1, 1, lastRow, 9}, [](CellFormat &f) { f.locked = true; });
    writeBillFormulas(shown, options, lastRow, totalRow);
    // The empty columns T..Z between the two blocks go, so AA..AI becomes T..AB. The formulas
    // above name the columns as they were, so they have to be written before this.
    shown.deleteColumns(kShown, 20, 7);
    // The codes were needed for the roll-up; only the detail view keeps them.
    if (!options.forDetail)
        shown.deleteColumns(kShown, kCode, 1);
    if (options.followUp) {
        // The helper blocks end at column 28 (AB) while the codes are kept, and one column earlier
        // without them.
        const int last = options.forDetail ? 28 : 27;
        shown.setColumnsHidden(kShown, 10, last, true);
        result.lastColumn = last;
    } else {
        // Without the codes, bill column 27 has come from 61 to 53, so hiding up to 52 leaves the
        // special columns in sight.
        shown.setColumnsHidden(kShown, 10, 52, true);
        result.lastColumn = shown.lastColumn(kShown);
    }
    // The ranges hidden above start at column 10, which here holds the codes.
    if (options.forDetail)
        shown.setColumnsHidden(kShown, 10, 10, false);
    linesUnderTheTotal(shown, handOff.number(kBillSheet, 2, 11));
    // Comes after the column deletions, because it writes to fixed columns of the finished layout.
    if (options.sellingCoefficient)
        applySellingCoefficient(shown);
    shown.setPageSetup(kShown, handOff.pageSetup(kBillSheet));
    // From here the cell locks take effect: the user can edit only the cells left unlocked.
    shown.setSheetProtected(kShown, true);
    shown.setAutoRecalc(true);
    shown.recalcAll();
    // Formulas and captions added since the first measure may reach further right.
    result.lastColumn = std::max(result.lastColumn, shown.lastColumn(kShown));
    return result;
}

} // namespace kz::followup
