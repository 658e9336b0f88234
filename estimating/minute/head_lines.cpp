// Head lines and their sub-lines while kinds are shown as columns. A line
// holding several kinds keeps the first on itself (the head line, row kind
// "C") and every further kind on a sub-line (row kind "H") numbered right
// after it: sub-line k of head line n is line n + k, on the k-th row under
// the head row. Sub-lines share the head's description, unit, quantity,
// supplier, reference, family and user field, which a commit on the head
// copies into them; the head row shows their sums once the grid folds them
// again (the commit has the grid bound again after every change here).

#include "cell_commit_p.h"
#include "line_edit.h"

#include "common/number_text.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/recalc/minute_line.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

QString recordText(CellCommit &c, int line, const char *field)
{
    db::Recordset record = lineRecord(c, line);
    return record.eof() ? QString() : record.value(QString::fromLatin1(field)).toString();
}

// The selling price of line `line` computed again from its totals and the
// kind coefficients; false when the line cannot be priced (the minute then
// waits for the next recalculation).
bool sellingPriceAgain(CellCommit &c, int line, const KindRates &rates, int decimals)
{
    db::Recordset record = lineRecord(c, line);
    if (record.eof())
        return true;
    if (record.value(u"KSPForSupply").isNull() || record.value(u"KSPForTime").isNull()) {
        c.state.MinuteInErrorCalc = -1;
        return false;
    }
    const int supplyKind = std::clamp(record.value(u"SupplyKind").toInt(), 0, 99);
    const int timeKind = std::clamp(record.value(u"TimeKind").toInt(), 0, 99);
    const double quantity = RoundValue(record.value(u"Quantity").toDouble(), 3);
    double total = RoundValue(rates.SupplyKindCoeff[size_t(supplyKind)] * record.value(u"TotalSupply").toDouble()
                                  + rates.TimeKindCoeff[size_t(timeKind)] * record.value(u"TotalAmountForTime").toDouble(),
                              decimals);
    double unit = 0;
    if (quantity == 0) {
        total = 0;
    } else {
        unit = RoundValue(total / quantity, decimals);
        total = RoundValue(unit * quantity, 2);
    }
    c.estimate.WPRObject().execute(
        QStringLiteral("UPDATE Minute SET FreeDouble2 = 0, FreeDouble1 = ?, LineSellingPrice = ? "
                       "WHERE TaskIndex = ? AND LineNumber = ?"),
        {unit, total, c.state.EditTaskCode, line});
    return true;
}

} // namespace

int subLineCount(const CellCommit &commit, int limit)
{
    int count = 0;
    while (count < limit && commit.rowKind(commit.row() + count + 1) == QLatin1String("H"))
        ++count;
    return count;
}

void copyTextToSubLines(CellCommit &commit, int field)
{
    const int head = commit.line();
    const QString value = recordText(commit, head, minuteFieldName(field).toLatin1().constData());
    const int count = subLineCount(commit);
    for (int k = 1; k <= count; ++k) {
        const LineFocus focus(commit, head + k, commit.row() + k);
        writeLineField(commit, field, value);
    }
}

void copyQuantityToSubLines(CellCommit &commit)
{
    const int head = commit.line();
    const QString quantity = DotToDecimalSeparator(recordText(commit, head, "Quantity"));
    const int count = subLineCount(commit);
    for (int k = 1; k <= count; ++k) {
        const LineFocus focus(commit, head + k, commit.row() + k);
        writeLineField(commit, MinuteField::Quantity, quantity);
        snapshotLine(commit);
        computeLine(commit, MinuteField::Quantity);
    }
    commit.outcome.reloadGrid = true;
}

void forcedPriceOfHeadLine(CellCommit &commit, const QString &stored)
{
    const int head = commit.line();
    const int count = subLineCount(commit);
    db::Database &database = commit.estimate.WPRObject();
    if (stored == QLatin1String("0")) {
        // The forcing removed: every line of the group is priced by its own totals again.
        const KindRates rates = kindRatesOf(commit.estimate);
        const int decimals = sellingDecimals(sharedRoundedMinute(commit.estimate));
        for (int k = 0; k <= count; ++k) {
            if (!sellingPriceAgain(commit, head + k, rates, decimals))
                break;
        }
    } else {
        // The head's own price carries the whole group.
        database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = -1, LineSellingPrice = 0, FreeDouble1 = 0 "
                                        "WHERE TaskIndex = ? AND LineNumber > ? AND LineNumber <= ?"),
                         {commit.state.EditTaskCode, head, head + count});
    }
    commit.outcome.reloadGrid = true;
}

} // namespace kz
