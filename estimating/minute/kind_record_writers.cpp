/*
 * Keeps the registry slot's copies of hourly rates, currencies and supply kinds in step with their
 * database records. The three update functions follow one path: prepare the values, write the
 * numbered record through updateNumberedRecord, and only after a row was written change the slot
 * and run a CheckForBind function. The function passed to updateNumberedRecord decides what the
 * user is told when nothing was written. Where names change, SnapshotKindNames has to run before
 * the slot's name is overwritten, since it copies from that same slot.
 */
#include "kind_record_writers.h"

#include "minute_kind_refresh.h"
#include "minute_opening.h"
#include "minute_state.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/estimate_rates.h"

namespace kz {

namespace {

constexpr int kDescriptionRemarks = 3; // "[03] Electricien": leading remarks dropped at most three times

EstimateRates &slotOf(EstimateContext &estimate)
{
    return estimateRates(estimate);
}

void reportMissingRecord(const QString &errorText)
{
    showMessage(msg(3331) + QStringLiteral("\n\n") + errorText, MessageIcon::Critical, msg(2277));
}

// The currency whose code is `code` (without regard to case), 0 when none.
int currencyNumberOf(const EstimateRates &slot, const QString &code)
{
    // Numbering starts at 1, which leaves 0 free to mean "none". Should two entries hold the same
    // code, the lower number wins. Both sides are trimmed because stored codes are padded to three
    // characters.
    for (int n = 1; n <= 99; ++n)
        if (slot.CurrencyCode[size_t(n)].trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return n;
    return 0;
}

// Updates one numbered record; false, after `report` with the engine's text,
// when none was written.
bool updateNumberedRecord(EstimateContext &estimate, const QString &sql, const db::Params &params,
                          void (*report)(const QString &errorText))
{
    try {
        // An UPDATE that matches no record raises no error, so the row count is what reveals it;
        // that case is reported with an empty text because the engine gave none.
        if (estimate.WPRObject().execute(sql, params) > 0)
            return true;
        report(QString());
    } catch (const db::Error &error) {
        report(error.description());
    }
    return false;
}

// Takes the error text only to fit the `report` pointer of updateNumberedRecord; the user sees a
// fixed message.
void reportUnwrittenKind(const QString &)
{
    showMessage(msg(3327), MessageIcon::Exclamation, msg(2277));
}

} // namespace

QString DescriptionWithoutRemarks(QString description)
{
    description = description.trimmed();
    for (int pass = 0; pass < kDescriptionRemarks; ++pass) {
        const qsizetype close = description.indexOf(QLatin1Char(']'));
        // Ends on -1 (no bracket left) and also on 0, so a text that begins with "]" stays as it
        // is. No opening bracket is required: "[a] [03] Electricien" becomes "[03] Electricien" on
        // the first pass and "Electricien" on the second, and the third finds nothing.
        if (close < 1)
            break;
        description = description.mid(close + 1).trimmed();
    }
    return description;
}

// Copies entries 1 to 99 from the slot, not from the tables, so it holds the old names only if
// called before the slot is changed. Both kinds of name share one array, and each call replaces
// what the previous one kept.
void SnapshotKindNames(EstimateContext &estimate, bool hours)
{
    const EstimateRates &slot = slotOf(estimate);
    MinuteState &state = minuteState(estimate);
    for (size_t n = 1; n <= 99; ++n)
        state.KindNamesSnapshot[n] = hours ? slot.HoursRateName[n] : slot.SupplyKindName[n];
}

bool UpdateHoursRateRecord(EstimateContext &estimate, int rateNumber, const QString &description,
                           const QString &currencyCode, double rateValue, double unitPerHour,
                           const QString &unitName, double &rateInBasis)
{
    SetGlobalPVIsWrong(estimate, true);
    QString code = currencyCode;
    // A blank code stands for the estimate's own currency, and the length test below applies to
    // that substitute too.
    if (code.trimmed().isEmpty())
        code = estimate.window().MasterMoney.toUpper();
    // The length is taken with blanks included, while the later lookup trims: a code of two
    // letters and a blank passes here, and one of three letters and a blank is refused.
    if (code.size() != 3) {
        showMessage(msg(3327), MessageIcon::Exclamation, msg(4626));
        return false;
    }
    // The lookup below needs current currency codes and rates. An error while reloading does not
    // stop the update; it goes on with the copies the slot holds.
    try {
        kindRatesOf(estimate); // the slot's copies as the tables hold them
    } catch (const db::Error &) {
    }
    EstimateRates &slot = slotOf(estimate);
    const int currency = currencyNumberOf(slot, code);
    if (currency == 0) {
        showMessage(msg(3327) + QStringLiteral("\n\n") + code, MessageIcon::Critical, msg(4766));
        return false;
    }
    // With 400 per unit, 8 hours in one unit and a currency rate of 1.1, this gives 400 / 8 * 1.1
    // = 55 per hour. A unit of 0 hours gives 0 instead of a division by zero.
    const double inBasis = unitPerHour == 0 ? 0 : rateValue / unitPerHour * slot.CurrencyRate[size_t(currency)];
    if (!updateNumberedRecord(estimate,
                              QStringLiteral("UPDATE HoursRates SET HoursRatesMoney = ?, UnitPerHour = ?, "
                                             "HoursRatesValue = ?, HoursRatesInBasisDouble = ?, HoursRatesUnit = ?, "
                                             "HoursRatesDescription = ? WHERE LineNumberHoursRates = ?"),
                              {currency, unitPerHour, rateValue, inBasis, unitName,
                               DescriptionWithoutRemarks(description), rateNumber},
                              &reportMissingRecord))
        return false;
    estimate.document().CalcReallyEverything = -1;
    // Must stay ahead of the name assignment below, otherwise the snapshot would already contain
    // the new name.
    SnapshotKindNames(estimate, true);
    const size_t n = size_t(rateNumber);
    slot.HoursRateName[n] = description.trimmed();
    slot.HoursRateInBasis[n] = inBasis;
    slot.HoursRateUnitPerHour[n] = unitPerHour;
    slot.HoursRateValue[n] = rateValue;
    slot.HoursRateCurrency[n] = qint16(currency);
    slot.HoursRateUnitName[n] = unitName;
    // Assigned only on success; after a false return the caller's variable still has its former
    // value.
    rateInBasis = inBasis;
    CheckForBindColsInHours(estimate);
    return true;
}

bool UpdateCurrencyRecord(EstimateContext &estimate, int currencyNumber, QString &description, double rateToBasis)
{
    // The caller's string is trimmed even if the write then fails; the upper-case form goes only
    // to the record and the slot.
    description = description.trimmed();
    const QString code = description.toUpper();
    // The inverse is stored beside the rate: a rate of 4 is written with 0.25, and a rate of 0
    // with 0 to avoid dividing by zero.
    if (!updateNumberedRecord(estimate,
                              QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = ?, KMoneyVersusBasis = ?, "
                                             "KBasisVersusMoney = ? WHERE LineNumberDouble = ?"),
                              {code, rateToBasis, rateToBasis == 0 ? 0.0 : 1 / rateToBasis, currencyNumber},
                              &reportMissingRecord))
        return false;
    estimate.window().NeedEnvirRefresh = -1;
    estimate.document().CalcReallyEverything = -1;
    EstimateRates &slot = slotOf(estimate);
    slot.CurrencyCode[size_t(currencyNumber)] = fixedText(code, 3);
    slot.CurrencyRate[size_t(currencyNumber)] = rateToBasis;
    // Both conditions must hold for an immediate recalculation: this view and a minute already
    // marked -1. The slot has its new code and rate by this point.
    if (estimate.view() == View::M && minuteState(estimate).MinuteInErrorCalc == -1)
        MinuteRecalcTask(estimate, false, false);
    CheckForBindColsInCur(estimate);
    return true;
}

bool UpdateSupplyKindRecord(EstimateContext &estimate, int kindNumber, const QString &description)
{
    if (!updateNumberedRecord(
            estimate, QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = ? WHERE LineNumberSupplyKind = ?"),
            {description.trimmed(), kindNumber}, &reportUnwrittenKind))
        return false;
    // The record is written by now but the slot still has the former name, which is what the
    // snapshot needs.
    SnapshotKindNames(estimate, false);
    slotOf(estimate).SupplyKindName[size_t(kindNumber)] = description.trimmed();
    CheckForBindCols(estimate);
    return true;
}

} // namespace kz
