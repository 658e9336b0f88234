/*
 * Stores a minute's total cost in its task's WordProc record and derives the unit and total cost
 * from it. WriteValidDataInWPR finds the record, swaps in the master's cost and stale flag for a
 * link follower, then fills the derived costs through writeCost, which can still raise the stale
 * flag. That flag is therefore stored after the costs, just before the update. The root record and
 * the link group come last, from the values the task ended up with.
 */
#include "task_prices_from_minute.h"

#include "common/message_table.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/recordset.h"
#include "task_prices.h"

#include <cmath>

namespace kz {

namespace {

constexpr int kMsgPriceNotWritten = 4245, kMsgPriceNotWrittenEnd = 2610, kMsgErrorNumber = 2538;
constexpr int kOverflowNumber = 6;
// The group's shared price travels with four decimals.
constexpr int kSharedPriceDecimals = 4;

QString labelForMessage(const db::Recordset &task)
{
    const QString label = task.value(u"WPRLabel").toString().trimmed();
    // A task at indent 1 or less is named by its label alone; a deeper one gets three dots in
    // front, so Walls becomes ...Walls.
    return ReturnIndent(task.value(u"WPRIndex").toString()) <= 1 ? label : QStringLiteral("...") + label;
}

RollupMessage priceNotWritten(const db::Recordset &task)
{
    // The error number is padded to six digits, so 6 reads 000006 in the message.
    return {{kMsgPriceNotWritten, kMsgPriceNotWrittenEnd, kMsgErrorNumber},
            msg(kMsgPriceNotWritten) + QLatin1Char(' ') + labelForMessage(task) + QLatin1Char(' ')
                + msg(kMsgPriceNotWrittenEnd) + QStringLiteral("\n\n") + msg(kMsgErrorNumber) + QLatin1Char(' ')
                + QStringLiteral("%1").arg(kOverflowNumber, 6, 10, QLatin1Char('0')),
            MessageIcon::Exclamation, 0};
}

// A follower: linked, with a master other than itself (never in
// bill-coefficient mode, where the link fields are coefficients).
bool isFollower(const db::Recordset &task, int envirWord)
{
    if (envirWord & kBillCoefficientModeBit)
        return false;
    const db::Value master = task.value(u"WPRBordText01");
    return task.value(u"WPRBordText02").toString() == kLinkedMark && !task.value(u"WPRBordValue01").isNull()
        && !master.isNull() && master.toString() != task.value(u"WPRIndex").toString();
}

// Returns 0 for a task outside any group, which keeps the caller from running the shared-price
// update.
int linkGroupOfRecord(const db::Recordset &task, int envirWord)
{
    if (envirWord & kBillCoefficientModeBit)
        return 0;
    if (task.value(u"WPRBordText02").toString() != kLinkedMark || task.value(u"WPRBordValue01").isNull()
        || task.value(u"WPRBordText01").isNull())
        return 0;
    return int(std::lround(task.value(u"WPRBordValue01").toDouble()));
}

// Writes a cost field; a value out of range leaves it and warns.
void writeCost(db::Recordset &task, const char16_t *field, double value, MinuteTotalsWritten &result, bool &stale)
{
    // A large quantity times a large cost can overflow to infinity. The field then keeps its
    // former value, and the raised flag reaches both the record and the caller's DataIsWrong.
    if (std::isfinite(value)) {
        task.setValue(field, value);
        return;
    }
    result.warnings.append(priceNotWritten(task));
    stale = true;
}

void markRootStale(db::Database &database)
{
    db::Recordset tasks = database.openTable(QStringLiteral("WordProc"));
    tasks.setIndex(QStringLiteral("MasterIndex"));
    // moveFirst needs a record, so an empty table is left alone.
    if (tasks.recordCount() == 0)
        return;
    tasks.moveFirst();
    tasks.edit();
    tasks.setValue(u"WPRDataIsWrong", true);
    tasks.update();
}

} // namespace

MinuteTotalsWritten WriteValidDataInWPR(db::Database &database, const QString &TaskToWriteIn, double PrTotalPassed,
                                        bool &DataIsWrong, int EnvirWord, bool MasterDoNotCalcTree,
                                        const std::function<void()> &beforeRetry)
{
    MinuteTotalsWritten result;
    if (TaskToWriteIn.size() != kTaskCodeLength || TaskToWriteIn.front() == QChar(0))
        return result;
    db::Recordset task = database.openTable(QStringLiteral("WordProc"));
    task.setIndex(QStringLiteral("MasterIndex"));
    if (!task.seek(db::SeekComparison::Equal, {TaskToWriteIn}))
        return result;

    if (isFollower(task, EnvirWord)) {
        // The master is sought on a clone so that task stays on the record about to be edited. If
        // the master is not found, the passed cost and flag are kept.
        db::Recordset master = task.clone();
        if (master.seek(db::SeekComparison::Equal, {task.value(u"WPRBordText01").toString()})) {
            PrTotalPassed = master.value(u"WPRPRDataFromMinute").toDouble();
            DataIsWrong = master.value(u"WPRDataIsWrong").toBool();
        }
    }
    task.edit();
    const double quantity = task.value(u"WPRQuantity").toDouble();
    task.setValue(u"WPRPRDataFromMinute", PrTotalPassed);
    // With quantity 4 and cost 100, a task priced by unit gets unit cost 100 and total 400; one
    // priced by total gets unit cost 25 and total 100.
    if (!task.value(u"WPRByTotal").toBool()) {
        writeCost(task, u"WPRPricePerUnit", PrTotalPassed, result, DataIsWrong);
        writeCost(task, u"WPRtotalPrice", quantity * PrTotalPassed, result, DataIsWrong);
    } else if (quantity == 0) {
        // A zero quantity allows no division, so both costs become 0 while WPRPRDataFromMinute
        // keeps the passed cost.
        task.setValue(u"WPRPricePerUnit", 0.0);
        task.setValue(u"WPRtotalPrice", 0.0);
    } else {
        writeCost(task, u"WPRPricePerUnit", PrTotalPassed / quantity, result, DataIsWrong);
        task.setValue(u"WPRtotalPrice", PrTotalPassed);
    }
    task.setValue(u"WPRDataIsWrong", DataIsWrong);
    try {
        task.update();
    } catch (const db::Error &) {
        // Another holder of the record may let go once pending events ran;
        // a second refusal is given up.
        if (beforeRetry)
            beforeRetry();
        try {
            task.update();
        } catch (const db::Error &) {
            task.cancelUpdate();
        }
    }
    result.written = true;
    result.position = task.value(u"WPRPosOnScreen").toInt();
    result.pricePerUnit = task.value(u"WPRPricePerUnit").toDouble();
    result.linkGroup = linkGroupOfRecord(task, EnvirWord);

    if (MasterDoNotCalcTree && DataIsWrong)
        markRootStale(database);
    if (result.linkGroup > 0) {
        // A price of 0.66666 is shared as 0.6667, while result.pricePerUnit keeps the unrounded
        // value.
        const double shared = QString::number(result.pricePerUnit, 'f', kSharedPriceDecimals).toDouble();
        database.execute(QStringLiteral("UPDATE WordProc SET WPRPricePerUnit = ? WHERE WPRBordValue01 = ?"),
                         {shared, result.linkGroup});
    }
    return result;
}

} // namespace kz
