/*
 * Details each task of the bill with the lines of its minute. Lines are read from the database by
 * task code, then a plan reserves a gap of rows under each task it keeps, and the bill view is
 * built over that plan with a callback that fills the gaps. The plan and the filling both fold
 * lines into rows with shownLines, so the gap's size and its content agree only if both see the
 * same lines. Column J holds the task codes until the final step deletes it, so until then the
 * special columns lie one column further right than the user will see them.
 */
#include "minutes_view.h"

#include "common/message_table.h"
#include "common/text_helpers.h"
#include "platform/db/database.h"
#include "platform/sheet/cell_address.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kz::followup {

namespace {

using sheet::Area;
using sheet::CellFormat;
using sheet::Workbook;

constexpr int kShown = 1;
constexpr int kTree = 1;             // the hand-off's task tree sheet
constexpr int kCode = 10;            // J, kept by the bill view for the minutes
constexpr int kRollUpFirst = 11;     // K
constexpr int kRollUpLast = 28;      // AB
// The position once column J is deleted; while the codes are still there, the first special column
// is 54.
constexpr int kFirstSpecial = 53;
constexpr int kLastColumn = 256;

const QRgb kLightYellow = qRgb(255, 255, 192);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kLightGrey = qRgb(224, 224, 224);

constexpr int kSubTotal = 6130;
constexpr int kParentTotal = 6320;
constexpr int kByTotal = 497;          // "(au forfait)"
constexpr int kGroupUnit = 2411;
constexpr int kBadKindList = 2543;
constexpr int kKindListRule = 5709;
constexpr int kKindNotANumber = 2542;
constexpr int kLinesWritten = 6691;
constexpr int kSpecialTitle = 5492;

// What a special column of the bill totals, by its caption.
enum class SpecialKind { SupplyCost, SupplySelling, LabourCost, LabourSelling, CurrencyCost, CurrencySelling, Hours };

struct SpecialColumn
{
    // Counted with column J still in place, so it is one more than the final column.
    int column = 0;
    SpecialKind kind = SpecialKind::SupplyCost;
    std::vector<int> kinds;       // the kind numbers of row 2
    bool hasBadPair = false;      // a pair that is not a number (left out)
};

// The caption must equal the message text exactly. An empty message is skipped, as it would
// otherwise match every column without a caption.
std::optional<SpecialKind> specialKindOf(const QString &caption)
{
    const std::pair<int, SpecialKind> captions[] = {
        {2915, SpecialKind::SupplyCost},   {2916, SpecialKind::SupplySelling}, {4722, SpecialKind::LabourCost},
        {4723, SpecialKind::LabourSelling}, {4711, SpecialKind::CurrencyCost}, {4712, SpecialKind::CurrencySelling},
        {4720, SpecialKind::Hours},
    };
    for (const auto &[number, kind] : captions) {
        const QString text = msg(number);
        if (!text.isEmpty() && caption == text)
            return kind;
    }
    return std::nullopt;
}

// Picks the line's amount and the kind number it is filed under. The amount is returned even when
// that number is not in the list, so the caller must test `matches` before adding it. For
// SupplySelling, a supply of 100 with a coefficient of 1.2 gives 120.
double valueFor(const SpecialColumn &c, const MinuteLine &line, bool &matches)
{
    int key = 0;
    double value = 0;
    switch (c.kind) {
    case SpecialKind::SupplyCost:
        key = line.supplyKind, value = line.totalSupply;
        break;
    case SpecialKind::SupplySelling:
        key = line.supplyKind, value = line.totalSupply * line.kspForSupply;
        break;
    case SpecialKind::LabourCost:
        key = line.timeKind, value = line.totalAmountForTime;
        break;
    case SpecialKind::LabourSelling:
        key = line.timeKind, value = line.totalAmountForTime * line.kspForTime;
        break;
    case SpecialKind::CurrencyCost:
        key = line.currency, value = line.totalCost;
        break;
    case SpecialKind::CurrencySelling:
        key = line.currency, value = line.lineSellingPrice;
        break;
    case SpecialKind::Hours:
        key = line.timeKind, value = line.totalTime;
        break;
    }
    matches = std::find(c.kinds.begin(), c.kinds.end(), key) != c.kinds.end();
    return value;
}

// Negative decimals round to tens or hundreds: 1234 with -1 is scaled to 123.4, rounded to 123 and
// brought back to 1230.
double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// `position` counts from 1. A field too short for it gives a null character, which equals none of
// the marks tested, so short or empty fields simply carry no mark.
QChar freeFieldAt(const MinuteLine &line, int position)
{
    return position <= line.freeField.size() ? line.freeField.at(position - 1).toUpper() : QChar();
}

bool opensGroup(const MinuteLine &line)
{
    const QChar mark = freeFieldAt(line, 3);
    return mark == u'G' || mark == u'F';
}

// An N in second position keeps a G line out of the group before it, and it then opens its own. An
// F line never joins, so it also ends the group before it.
bool joinsGroup(const MinuteLine &line)
{
    return freeFieldAt(line, 3) == u'G' && freeFieldAt(line, 2) != u'N';
}

// A row of the view: one line, or a group's head with its members.
struct ShownLine
{
    // Points into the caller's vector of lines, as the members do; the rows are valid only while
    // that vector is unchanged.
    const MinuteLine *head = nullptr;
    std::vector<const MinuteLine *> members;
};

// Folds lines into rows, in order. Five lines marked G, G, F, G with N, G give three rows: the
// first two together, the F line alone, and the last two together.
std::vector<ShownLine> shownLines(const std::vector<MinuteLine> &lines)
{
    std::vector<ShownLine> shown;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        ShownLine row{&lines[n], {}};
        // The inner loop advances `n` itself, so a member is not shown again as a row of its own.
        if (opensGroup(lines[n]))
            while (n + 1 < lines.size() && joinsGroup(lines[n + 1]))
                row.members.push_back(&lines[++n]);
        shown.push_back(std::move(row));
    }
    return shown;
}

struct TreeTask
{
    double quantity = 0;
    bool byTotal = false;      // priced by its total: the minute is for the whole quantity
    bool forced = false;
};

class MinutesBuild
{
public:
    MinutesBuild(Workbook &shown, const MinuteLines &lines, const MinutesPlan &plan, const MinutesViewOptions &options)
        : m_shown(shown), m_lines(lines), m_plan(plan), m_options(options)
    {
        // Choices 0 to 4 round to cents, tenths, units, tens and hundreds; a choice out of that
        // range rounds to units.
        static const int decimals[] = {2, 1, 0, -1, -2};
        m_decimals = options.roundedMinute >= 0 && options.roundedMinute <= 4 ? decimals[options.roundedMinute] : 0;
        // planMinutes adds one task with each gap, so no entry stays null once the tasks are
        // placed; fillGap relies on that and does not test for it.
        m_byGap.assign(plan.rows.gapCount(), nullptr);
        for (const PlannedTask &task : plan.tasks)
            m_byGap[task.gap] = &task;
    }

    // The task's rows of gap `index`, from `first`: an empty row, its lines,
    // an empty row and its total line; the task row keeps its name only.
    void fillGap(std::size_t index, int first)
    {
        const PlannedTask *planned = m_byGap.at(index);
        const std::vector<ShownLine> rows = linesOf(*planned);
        const int t = m_plan.rows.viewRow(planned->billRow);
        // Must equal the plan's lineRows, since k + 3 rows were reserved. With k = 2 and `first` =
        // 10, row 10 is empty, 11 and 12 hold the lines, 13 is empty and 14 is the total.
        const int k = int(rows.size());
        // The new rows look like the task's.
        for (int row = first; row <= first + k + 2; ++row)
            m_shown.copyRange(m_shown, kShown, {t, 1, t, 9}, kShown, row, 1, sheet::PasteKind::Formats);
        const CellFormat description = m_shown.format(kShown, t, 2);
        for (int n = 0; n < k; ++n)
            writeLine(first + 1 + n, rows[std::size_t(n)], description);
        writeTotal(t, first + k + 2, planned->byTotal);
        // Has to follow writeTotal, which takes the unit and the quantity from the task row's
        // columns 3 and 4.
        m_shown.clearRange(kShown, {t, 3, t, 9}, sheet::ClearKind::Contents);
        m_shown.changeFormat(kShown, {t, 3, t, 9}, [](CellFormat &f) {
            f.pattern = 1;
            f.patternForeground = f.patternBackground = kWhite;
            f.locked = true;
        });
    }

    // After the bill view is built over the filled rows.
    void finish()
    {
        m_shown.setSheetProtected(kShown, false);
        // Recalculation stays off while the cells change; the formulas are computed once by
        // recalcAll at the end.
        m_shown.setAutoRecalc(false);
        if (!m_options.followUp) {
            // Clears and formats the special columns, so it must run before their values are
            // written.
            prepareSpecialColumns();
            if (!m_special.empty())
                for (const PlannedTask &task : m_plan.tasks)
                    writeSpecialValues(task);
        }
        const QString subTotal = msg(kSubTotal);
        const int last = m_shown.lastRow(kShown);
        // Needs the codes, so it runs before column J is deleted. An empty sub-total message stops
        // the loop at once, because every text starts with an empty one and all the WAS rows would
        // be renamed.
        for (int i = 3; i <= last && !subTotal.isEmpty(); ++i)
            if (m_shown.text(kShown, i, kCode).trimmed() == QLatin1String("WAS")
                && m_shown.text(kShown, i, 2).startsWith(subTotal)) {
                const QString rest = m_shown.text(kShown, i, 2).mid(subTotal.size()).trimmed();
                m_shown.setText(kShown, i, 2, msg(kParentTotal) + QLatin1Char(' ') + rest);
            }
        // Everything right of J moves one column left here: a special column handled as 54 becomes
        // 53. Code that reads task codes or uses the positions in m_special must come before this.
        m_shown.deleteColumns(kShown, kCode, 1);
        // Hides what lies between the nine columns of the view and the first special column.
        m_shown.setColumnsHidden(kShown, 10, kFirstSpecial - 1, true);
        if (m_options.sellingCoefficient)
            applySellingCoefficient(m_shown);
        m_shown.setRowsAutoHeight(kShown, 3, std::max(3, m_shown.lastRow(kShown)), true);
        m_shown.setMaxRow(kShown, std::max(1, m_shown.lastRow(kShown)));
        m_shown.setSheetProtected(kShown, true);
        m_shown.setAutoRecalc(true);
        m_shown.recalcAll();
    }

    // The view's row of each task's total line, by the task's row.
    std::map<int, int> rollUpRows() const
    {
        // Follows the layout of fillGap, where the total is the last row of the gap: a gap
        // starting at 10 with two line rows has its total on row 14.
        std::map<int, int> rows;
        for (const PlannedTask &task : m_plan.tasks)
            rows.emplace(m_plan.rows.viewRow(task.billRow), m_plan.rows.gapStart(task.gap) + task.lineRows + 2);
        return rows;
    }

private:
    void warnOnce(bool &shown, const QString &text, const QString &title = {})
    {
        if (shown)
            return;
        // Set even when there is no callback. Each flag serves one message, so when several
        // columns have a bad list only the first is named.
        shown = true;
        if (m_options.warn)
            m_options.warn(text, title);
    }

    void prepareSpecialColumns()
    {
        // The codes are still in column J: the special columns lie one further.
        for (int column = kFirstSpecial + 1; column <= kLastColumn; ++column) {
            const std::optional<SpecialKind> kind = specialKindOf(m_shown.text(kShown, 1, column).trimmed());
            if (!kind)
                continue;
            SpecialColumn special{column, *kind, {}, false};
            const QString list = m_shown.text(kShown, 2, column);
            // The first three characters are skipped, then each two characters are one kind
            // number: after them, "0712" gives 7 and 12. A single character left at the end is
            // read alone, and a blank pair counts as bad.
            for (qsizetype at = 3; at < list.size(); at += 2) {
                bool ok = false;
                const int number = list.mid(at, 2).trimmed().toInt(&ok);
                if (ok)
                    special.kinds.push_back(number);
                else
                    special.hasBadPair = true;
            }
            // Names the column by the letter it will have after column J is deleted.
            if (special.hasBadPair)
                warnOnce(m_listWarned, msg(kBadKindList) + QLatin1Char(' ') + sheet::columnName(column - 1)
                                           + QStringLiteral(".\r\r") + msg(kKindListRule));
            // Starts at row 3 to keep the caption and the list of kinds in rows 1 and 2.
            const int last = std::max(3, m_shown.lastRow(kShown));
            const Area area{3, column, last, column};
            m_shown.clearRange(kShown, area, sheet::ClearKind::All);
            m_shown.changeFormat(kShown, area, [](CellFormat &f) {
                f.locked = false;
                f.left.style = 1;
                f.right.style = 1;
                f.horizontal = sheet::HorizontalAlignment::General;
                f.vertical = sheet::VerticalAlignment::Bottom;
                f.wrapText = false;
                f.numberFormat = QStringLiteral("0.00");
                f.fontName = QStringLiteral("Arial");
                // In twentieths of a point, so 8 points; writeTotal multiplies its size by 20 for
                // the same reason.
                f.fontSize = 160;
                f.bold = f.italic = f.underline = f.strikeOut = false;
                f.fontColor = qRgb(0, 0, 0);
                f.pattern = 1;
                f.patternForeground = f.patternBackground = kLightGrey;
            });
            m_shown.changeFormat(kShown, {3, column, 3, column}, [](CellFormat &f) { f.top.style = 1; });
            m_shown.changeFormat(kShown, {last, column, last, column}, [](CellFormat &f) { f.bottom.style = 1; });
            m_special.push_back(std::move(special));
        }
    }

    std::vector<ShownLine> linesOf(const PlannedTask &task) const
    {
        // Must stay a named vector. With a temporary in the conditional below, the task's lines
        // would be copied too, and the rows returned would point into a destroyed copy.
        static const std::vector<MinuteLine> none;
        const auto lines = m_lines.find(task.code);
        return shownLines(lines != m_lines.end() ? lines->second : none);
    }

    void formula(int row, int column, const QString &text) { m_shown.setFormula(kShown, row, column, text); }

    // Unlocks the cell because finish protects the sheet, and a locked cell could not be typed in.
    // The progress starts at 0.
    void progressEntry(int r)
    {
        m_shown.changeFormat(kShown, {r, 7, r, 7}, [](CellFormat &f) {
            f.pattern = 1;
            f.patternForeground = f.patternBackground = kLightYellow;
            f.locked = false;
            f.numberFormat = QStringLiteral("0.00");
        });
        m_shown.setNumber(kShown, r, 7, 0);
    }

    void writeLine(int r, const ShownLine &shownLine, CellFormat description)
    {
        const MinuteLine &line = *shownLine.head;
        m_shown.setText(kShown, r, 2, line.description);
        // `description` is this call's own copy of the task's format, so one line's marks do not
        // carry over to the next.
        description.bold = freeFieldAt(line, 6) == u'X';
        description.italic = freeFieldAt(line, 5) == u'X';
        description.underline = freeFieldAt(line, 7) == u'X';
        m_shown.setFormat(kShown, {r, 2, r, 2}, description);
        m_shown.setText(kShown, r, 3, line.unit);
        // Three decimals, as in the number format that writeTotal gives this column. The unit
        // prices of single lines below still divide by the unrounded quantity.
        const double quantity = roundTo(line.quantity, 3);
        m_shown.setNumber(kShown, r, 4, quantity);
        // Margin as a percentage of the selling amount: selling 120 and cost 90 give 25. A selling
        // amount of 0 gives 0 instead of a division by zero.
        const QString margin = QStringLiteral("IF(I%1<>0,ROUND((I%1-F%1)/I%1*100,2),0)").arg(r);
        if (shownLine.members.empty()) {
            // freeDouble2 takes precedence over freeDouble1, with two special values: 0 falls back
            // to freeDouble1, and -1 means a price of 0. With 12 in freeDouble1, a freeDouble2 of
            // 15 gives 15, 0 gives 12 and -1 gives 0.
            double price = line.freeDouble2;
            if (line.freeDouble2 == 0)
                price = line.freeDouble1;
            else if (line.freeDouble2 == -1)
                price = 0;
            if (!m_options.followUp) {
                // The amount is later computed from the rounded unit cost: 100 over 3 units shows
                // 33.33 and an amount of 99.99.
                const double unitCost = line.quantity != 0 ? line.totalCost / line.quantity : line.totalCost;
                m_shown.setNumber(kShown, r, 5, roundTo(unitCost, m_decimals));
                m_shown.setNumber(kShown, r, 8, price);
                formula(r, 6, QStringLiteral("ROUND(E%1*D%1,2)").arg(r));
                formula(r, 9, QStringLiteral("ROUND(H%1*D%1,2)").arg(r));
                formula(r, 7, margin);
            } else {
                m_shown.setNumber(kShown, r, 5, price);
                formula(r, 6, QStringLiteral("ROUND(E%1*D%1,2)").arg(r));
                // A line with neither price gets no progress cell. One marked -1 still gets it,
                // although its price is 0.
                if (line.freeDouble2 != 0 || line.freeDouble1 != 0) {
                    progressEntry(r);
                    // Column 8 is the part of the unit price earned and column 9 its amount: at a
                    // price of 50, a progress of 40 and a quantity of 3, they give 20 and 60.
                    formula(r, 8, QStringLiteral("ROUND(E%1*G%1/100,2)").arg(r));
                    formula(r, 9, QStringLiteral("ROUND(H%1*D%1,2)").arg(r));
                }
            }
        } else {
            // A group shows the sum of its lines over the head's quantity: 100, 50 and 30 with a
            // quantity of 4 give 45 a unit. The members' own quantities are not used.
            double selling = line.lineSellingPrice, cost = line.totalCost;
            for (const MinuteLine *member : shownLine.members) {
                selling += member->lineSellingPrice;
                cost += member->totalCost;
            }
            if (line.unit.trimmed().isEmpty())
                m_shown.setText(kShown, r, 3, msg(kGroupUnit));
            // In follow-up mode column 5 carries the selling price, because progress is measured
            // on it; otherwise it carries the cost.
            const double base = m_options.followUp ? selling : cost;
            m_shown.setNumber(kShown, r, 5, roundTo(quantity != 0 ? base / quantity : base, m_decimals));
            if (m_options.followUp) {
                progressEntry(r);
                formula(r, 8, QStringLiteral("ROUND(E%1*G%1/100,2)").arg(r));
            } else {
                m_shown.setNumber(kShown, r, 8, roundTo(quantity != 0 ? selling / quantity : selling, m_decimals));
                formula(r, 7, margin);
            }
            formula(r, 6, QStringLiteral("ROUND(E%1*D%1,2)").arg(r));
            formula(r, 9, QStringLiteral("ROUND(H%1*D%1,2)").arg(r));
        }
    }

    // The special columns of a task's lines and its total line (the view's
    // columns: the codes still in J).
    void writeSpecialValues(const PlannedTask &planned)
    {
        const std::vector<ShownLine> rows = linesOf(planned);
        // Steps over the empty row that opens the gap, so that these values land on the rows
        // written by writeLine.
        const int first = m_plan.rows.gapStart(planned.gap) + 1;
        for (std::size_t n = 0; n < rows.size(); ++n) {
            const ShownLine &shownLine = rows[n];
            const int r = first + int(n);
            for (const SpecialColumn &c : m_special) {
                if (c.hasBadPair)
                    warnOnce(m_pairWarned, msg(kKindNotANumber) + QStringLiteral("\r\r") + msg(kLinesWritten),
                             msg(kSpecialTitle));
                bool any = false;
                double sum = 0;
                bool matches = false;
                const double head = valueFor(c, *shownLine.head, matches);
                if (matches)
                    any = true, sum += head;
                for (const MinuteLine *member : shownLine.members) {
                    const double value = valueFor(c, *member, matches);
                    if (matches)
                        any = true, sum += value;
                }
                // A single line of another kind leaves its cell empty, while a group always gets a
                // figure, even 0.
                if (!any && shownLine.members.empty())
                    continue;
                // Such a minute covers the whole quantity, so it is brought back to one unit: 500
                // for a quantity of 10 gives 50. With no quantity the sum is kept as it is.
                if (planned.byTotal && planned.quantity != 0)
                    sum /= planned.quantity;
                m_shown.setNumber(kShown, r, c.column, sum);
            }
        }
        const int t = m_plan.rows.viewRow(planned.billRow);
        // The same row as in rollUpRows: one row for the empty line, then the total.
        const int s = first + int(rows.size()) + 1;
        for (const SpecialColumn &c : m_special) {
            const QString letters = sheet::columnName(c.column);
            m_shown.setFormula(kShown, s, c.column, QStringLiteral("SUM(%1%2:%1%3)").arg(letters).arg(t + 1).arg(s - 1));
        }
        m_shown.changeFormat(kShown, {s, kFirstSpecial, s, kLastColumn}, [](CellFormat &f) {
            f.fontName = QStringLiteral("Arial");
            f.fontSize = 160;
            f.bold = true;
        });
    }

    // `byTotal`: the task's minute prices its whole quantity, so its unit
    // prices are the sums over the quantity.
    void writeTotal(int t, int s, bool byTotal)
    {
        const QString number = m_shown.text(kShown, t, 1).trimmed();
        QString caption = msg(kSubTotal) + QLatin1Char(' ') + number;
        if (byTotal)
            caption += QLatin1Char(' ') + msg(kByTotal);
        m_shown.setText(kShown, s, 2, caption);
        const TotalLineStyle &st = m_options.totalStyle;
        m_shown.changeFormat(kShown, {s, 1, s, 9}, [&st](CellFormat &f) {
            f.fontName = st.fontName;
            f.fontSize = st.fontSize * 20;
            f.bold = st.bold;
            f.italic = st.italic;
            f.underline = st.underline;
            f.strikeOut = st.strikeOut;
            f.fontColor = qRgb(0, 0, 0);
        });
        m_shown.changeFormat(kShown, {s, 2, s, 2}, [&st](CellFormat &f) {
            // A value out of range keeps the alignment copied from the task's row.
            if (st.horizontal >= 1 && st.horizontal <= 7)
                f.horizontal = sheet::HorizontalAlignment(st.horizontal);
            if (st.vertical >= 1 && st.vertical <= 3)
                f.vertical = sheet::VerticalAlignment(st.vertical);
            f.wrapText = st.wrap;
            f.orientation = quint8(std::clamp(st.orientation, 0, 3));
        });
        // `s - 2` is the last line of the minute, as an empty row comes before the total; the
        // total's own quantity keeps the task's format.
        if (s - 2 >= t)
            m_shown.changeFormat(kShown, {t, 4, s - 2, 4}, [](CellFormat &f) { f.numberFormat = QStringLiteral("0.000"); });
        m_shown.setText(kShown, s, 3, m_shown.text(kShown, t, 3));
        m_shown.setNumber(kShown, s, 4, m_shown.number(kShown, t, 4));
        // Starts right below the task row, so the range also takes in the rows of the task's block
        // that stand above its lines.
        const int first = t + 1, last = s - 1;
        // Lines adding up to 500 for a quantity of 10 give a unit price of 50, which the amount
        // below multiplies back to 500. A zero quantity shows the plain sum, avoiding a division
        // by zero.
        if (byTotal) {
            formula(s, 5, QStringLiteral("IF(D%1<>0,ROUND(SUM(F%2:F%3)/D%1,2),SUM(F%2:F%3))").arg(s).arg(first).arg(last));
            formula(s, 8, QStringLiteral("IF(D%1<>0,ROUND(SUM(I%2:I%3)/D%1,2),SUM(I%2:I%3))").arg(s).arg(first).arg(last));
        } else {
            // Here the lines price one unit: a sum of 50 is the unit price, and a quantity of 10
            // makes the amount 500.
            formula(s, 5, QStringLiteral("SUM(F%1:F%2)").arg(first).arg(last));
            formula(s, 8, QStringLiteral("SUM(I%1:I%2)").arg(first).arg(last));
        }
        formula(s, 6, QStringLiteral("E%1*D%1").arg(s));
        formula(s, 9, QStringLiteral("H%1*D%1").arg(s));
        if (m_options.followUp) {
            // Follow-up progress of the task, weighted by amounts: 60 earned out of 150 gives 40.
            formula(s, 7, QStringLiteral("IF(F%1<>0,I%1/F%1*100,0)").arg(s));
            return;
        }
        formula(s, 7, QStringLiteral("IF(I%1<>0,ROUND((I%1-F%1)/I%1*100,2),0)").arg(s));
    }

    Workbook &m_shown;
    const MinuteLines &m_lines;
    const MinutesPlan &m_plan;
    const MinutesViewOptions &m_options;
    // Points into the plan's tasks, so the plan must outlive this object and keep its tasks in
    // place.
    std::vector<const PlannedTask *> m_byGap;
    std::vector<SpecialColumn> m_special;
    int m_decimals = 2;
    bool m_listWarned = false;
    bool m_pairWarned = false;
};

} // namespace

// Groups the lines by trimmed task code, the form in which planMinutes and linesOf look them up.
MinuteLines readMinuteLines(db::Database &estimate)
{
    MinuteLines lines;
    // The order by line number matters, because a group is made of consecutive lines. The indexes
    // used below follow the order of the columns selected here.
    estimate.readRows(QStringLiteral("SELECT TaskIndex, LineNumber, Description, Unit, Quantity, TotalCost, "
                                     "LineSellingPrice, FreeDouble1, FreeDouble2, FreeField, TotalSupply, "
                                     "KSPForSupply, SupplyKind, TotalAmountForTime, KSPForTime, TimeKind, "
                                     "LocalDouble, TotalTime FROM Minute WHERE LineNumber > 0 "
                                     "ORDER BY TaskIndex, LineNumber"),
                      {}, [&lines](const db::RowValues &row) {
                          MinuteLine line;
                          line.lineNumber = int(row.number(1));
                          line.description = row.value(2).toString();
                          line.unit = row.value(3).toString().trimmed();
                          line.quantity = row.number(4);
                          line.totalCost = row.number(5);
                          line.lineSellingPrice = row.number(6);
                          line.freeDouble1 = row.number(7);
                          line.freeDouble2 = row.number(8);
                          line.freeField = row.value(9).toString();
                          line.totalSupply = row.number(10);
                          // A missing coefficient counts as 1, which makes selling equal to cost;
                          // a stored 0 is kept and gives a selling value of 0.
                          line.kspForSupply = row.value(11).isNull() ? 1 : row.number(11);
                          line.supplyKind = int(row.number(12));
                          line.totalAmountForTime = row.number(13);
                          line.kspForTime = row.value(14).isNull() ? 1 : row.number(14);
                          line.timeKind = int(row.number(15));
                          // The currency number is taken from the LocalDouble column.
                          line.currency = int(row.number(16));
                          line.totalTime = row.number(17);
                          lines[row.value(0).toString().trimmed()].push_back(std::move(line));
                      });
    return lines;
}

// Walks the bill from top to bottom and reserves, for each task kept, its line rows plus three.
// Quantity and flags come from the tree sheet, where the first row of a code wins over later ones.
MinutesPlan planMinutes(const Workbook &handOff, const MinuteLines &lines, bool includeForcedPriceTasks)
{
    constexpr int kBill = 2;
    std::map<QString, TreeTask> tree;
    for (int row = 3; row <= handOff.lastRow(kTree); ++row) {
        const QString code = handOff.text(kTree, row, kCode).trimmed();
        if (code.size() == 16 && !tree.contains(code))
            tree.emplace(code, TreeTask{handOff.number(kTree, row, 4), handOff.number(kTree, row, 14) == -1,
                                        handOff.number(kTree, row, 15) == -1});
    }
    MinutesPlan plan;
    const int last = std::max(lastBillRow(handOff), 2);
    // A coded row of a higher level than the coded row before it closes a
    // group (a sub-total, the estimate's total); the others are tasks.
    int previous = 0;
    for (int t = 3; t <= last; ++t) {
        const QString code = handOff.text(kBill, t, kCode).trimmed();
        if (code.size() != 16)
            continue;
        const int level = TaskIndexDepth(code);
        // For coded rows of levels 2, 3, 3, 2, 1, the first three are tasks and the last two close
        // groups.
        const bool closes = level < previous;
        // Updated before any row is skipped, so closing rows and left-out forced tasks still count
        // when the next row is judged.
        previous = level;
        if (closes)
            continue;
        const auto found = tree.find(code);
        // A code absent from the tree gets a quantity of 0 and neither flag, so it is planned as
        // an ordinary task.
        const TreeTask task = found != tree.end() ? found->second : TreeTask{};
        if (task.forced && !includeForcedPriceTasks)
            continue;
        static const std::vector<MinuteLine> none;
        const auto taskLines = lines.find(code);
        const int k = int(shownLines(taskLines != lines.end() ? taskLines->second : none).size());
        // Finds the end of the task's block, which runs until the next coded row. For a task on
        // row 5 with the next code on row 8, the gap is placed at row 7; with the next code on row
        // 6, it is placed at row 6.
        int next = t + 1;
        while (next <= last && handOff.text(kBill, next, kCode).trimmed().isEmpty())
            ++next;
        // The rows of the task's block stay above its lines.
        const int gapAt = std::max(next - 1, t + 1);
        // The gap count is read before addGap, so it is the index of the gap about to be added;
        // swapping the two calls would link the task to the wrong gap.
        plan.tasks.push_back({t, code, plan.rows.gapCount(), k, task.quantity, task.byTotal});
        plan.rows.addGap(gapAt, k + 3);
    }
    return plan;
}

// `bill` is a copy that receives pointers to `plan` and to the local `rollUp`, and a callback
// bound to the local `build`. They are valid only during this call. finish comes last because it
// works on the completed view and removes the codes.
BillViewResult buildMinutesView(const Workbook &handOff, Workbook &shown, const MinuteLines &lines,
                                const MinutesPlan &plan, BillViewOptions bill, const MinutesViewOptions &options)
{
    MinutesBuild build(shown, lines, plan, options);
    const std::map<int, int> rollUp = build.rollUpRows();
    bill.forDetail = true;
    bill.plan = &plan.rows;
    bill.rollUpRows = &rollUp;
    bill.fillGap = [&build](std::size_t index, int first) { build.fillGap(index, first); };
    const BillViewResult result = buildBillView(handOff, shown, bill);
    build.finish();
    return result;
}

// Applies the same test as planMinutes, a 16-character code with -1 in column 15, but to the tree
// alone: the task need not appear in the bill.
bool hasForcedPriceTask(const Workbook &handOff)
{
    for (int row = 3; row <= handOff.lastRow(kTree); ++row)
        if (handOff.text(kTree, row, kCode).trimmed().size() == 16 && handOff.number(kTree, row, 15) == -1)
            return true;
    return false;
}

} // namespace kz::followup
