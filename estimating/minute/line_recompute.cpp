/*
 * Prices one minute line from the cells handed in and writes the results into its record. A pass
 * runs through the quick paths, the range checks, the computation, one UPDATE and the running
 * totals, and ends by reading the line's values anew. A refusal restores the line and marks its
 * task; a database error restores it and tries once more before marking. All of this rests on
 * MinuteState, which must name the line being edited and still hold the snapshot taken before the
 * edit.
 */
#include "line_recompute.h"

#include "line_edit.h"
#include "minute_state.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/db/value.h"

#include <QDateTime>

namespace kz {

namespace {

// Fields whose edit only stamps the line's alteration date.
constexpr int kDateOnlyFields[] = {18, 19, 20, 21, 24};
constexpr int kCoeffOnPrice = 9, kCoeffOnTime = 14;

enum class Refusal { None, Discount, Coefficient };

void markTaskForRecalc(EstimateContext &estimate)
{
    estimate.WPRObject().execute(QStringLiteral("UPDATE Minute SET Unit = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                                 {QStringLiteral("RECALC!"), minuteState(estimate).EditTaskCode});
}

// A refused line is put back as it was at the snapshot, and its task marked.
void refuse(EstimateContext &estimate, bool fromCommit, Refusal refusal)
{
    // A coefficient out of range is told even in a silent pass, a discount only after a cell
    // commit.
    if (fromCommit || refusal == Refusal::Coefficient)
        prompts().message({msg(refusal == Refusal::Discount ? 3963 : 4342), msg(1093), MessageIcon::Exclamation,
                           MessageButtons::Ok, 1});
    RestoreMinuteLine(estimate);
    minuteState(estimate).MinuteInErrorCalc = -1;
    markTaskForRecalc(estimate);
    estimate.GiveFocusTOActiveControl();
}

// TS, TT and TL are supplies, hours and labour for the whole quantity, uS, uT and uL the same for
// one unit. Whatever a pass leaves at 0 here is stored as 0.
struct Computed
{
    double TS = 0, uS = 0, TT = 0, uT = 0, TL = 0, uL = 0, TC = 0, LSP = 0, KSPs = 0, KSPt = 0;
    QString timeUnit;
};

// The indexes are field numbers. Texts compare without regard to case, so turning "beton" into
// "Beton" is no change and does not date the line.
bool changedSinceSnapshot(const MinuteState &slot, const MinuteRowCells &row)
{
    const auto &n = slot.MinuteLineBufferNumbers;
    const auto &t = slot.MinuteLineBufferTexts;
    auto differs = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) != 0; };
    return differs(row.Description, t[2]) || differs(row.Unit, t[3]) || row.Quantity != n[4]
           || row.PricePerUnit != n[5] || row.currency != n[6] || row.supplyKind != n[7] || row.PriceOff != n[8]
           || row.CoeffOnPrice != n[9] || row.TimePerUnit != n[11] || row.timeKind != n[13]
           || row.CoeffOnTime != n[14] || row.Supplier != t[18] || row.Reference != t[19] || row.Familly != t[20]
           || row.UserDefinedField != t[21];
}

} // namespace

int kindNumberOfText(const QString &text, bool nameFirst)
{
    // "USD [02]" has 8 characters, so the two taken from position 5 are "02", giving 2. A text
    // without the closing bracket counts as no kind.
    if (nameFirst)
        return text.endsWith(QLatin1Char(']')) ? text.mid(text.size() - 3, 2).toInt() : 0;
    // Padding makes position 3 exist for short texts such as "7". In "07 - Name" that position
    // holds the dash, so the first two characters are the number.
    const QString padded = text.leftJustified(4, QLatin1Char(' '));
    if (padded.at(3) == QLatin1Char('-'))
        return text.left(2).toInt();
    // A bare number is not cut to two digits: "250" gives 250, and bringing it into range is left
    // to the recomputation.
    return text.trimmed().isEmpty() ? 0 : text.trimmed().toInt();
}

std::optional<MinuteRowCells> minuteRowFromRecord(EstimateContext &estimate)
{
    const MinuteState &state = minuteState(estimate);
    db::Recordset line = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
        {state.EditTaskCode, state.EditLineNumber}, db::RecordsetType::Snapshot);
    if (line.eof())
        return std::nullopt;
    auto number = [&line](const char *field) { return line.value(QString::fromLatin1(field)).toDouble(); };
    auto text = [&line](const char *field) { return line.value(QString::fromLatin1(field)).toString().trimmed(); };
    MinuteRowCells row;
    row.Quantity = number("Quantity");
    row.PricePerUnit = number("PricePerUnit");
    row.PriceOff = number("PriceOff");
    row.CoeffOnPrice = number("CoeffOnPrice");
    row.TimePerUnit = number("TimePerUnit");
    row.CoeffOnTime = number("CoeffOnTime");
    row.currency = int(number("LocalDouble"));
    row.supplyKind = int(number("SupplyKind"));
    row.timeKind = int(number("TimeKind"));
    // Rounding lets the later comparisons with 0 and -1 be exact: a stored 0.004 counts as no
    // forced price.
    row.forced = RoundValue(number("FreeDouble2"), 2);
    row.TotalSupply = number("TotalSupply");
    row.TotalTime = number("TotalTime");
    row.TotalAmountForTime = number("TotalAmountForTime");
    row.TotalCost = number("TotalCost");
    row.Description = text("Description");
    row.Unit = text("Unit");
    row.Supplier = text("Supplier");
    row.Reference = text("Reference");
    row.Familly = text("Familly");
    row.UserDefinedField = text("UserDefinedField");
    row.DatabaseSource = text("DatabaseSource");
    row.ArticleDate = number("ArticleDate");
    row.AlterDate = number("AlterDate");
    return row;
}

void RecomputeMinuteLine(EstimateContext &estimate, bool fromCommit, const MinuteRowCells &row)
{
    MinuteState &state = minuteState(estimate);
    const MinuteState &slot = state;
    db::Database &database = estimate.WPRObject();
    state.LineWasRestored = 0;
    const LineRules rules = lineRulesOf(estimate);
    const int D = rules.sellingDecimals;
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
    const db::Params key{state.EditTaskCode, state.EditLineNumber};
    const QString where = QStringLiteral(" WHERE TaskIndex = ? AND LineNumber = ?");

    // Quick paths: a text that prices nothing only dates the line.
    const int field = state.EditFieldNumber;
    // The field number serves one pass only; cleared here, it cannot be taken for the edit of a
    // later one.
    state.EditFieldNumber = 0;
    if (fromCommit && std::find(std::begin(kDateOnlyFields), std::end(kDateOnlyFields), field) != std::end(kDateOnlyFields)) {
        database.execute(QStringLiteral("UPDATE Minute SET AlterDate = ?") + where,
                         db::Params{db::dateSerial(QDateTime::currentDateTime())} + key);
        return;
    }
    // Only a stored 0 becomes 1, other values and Null stay. The row passed in still holds its 0,
    // which the computation below reads as 1 too.
    if (fromCommit && (field == kCoeffOnPrice || field == kCoeffOnTime))
        database.execute(QStringLiteral("UPDATE Minute SET %1 = 1").arg(minuteFieldName(field)) + where
                             + QStringLiteral(" AND %1 = 0").arg(minuteFieldName(field)),
                         key);
    if (fromCommit && field > 4 && estimate.window().GlobalPVIsWrong == 0)
        SetGlobalPVIsWrong(estimate, true);

    // Counts nested passes: 1 in the first call, 2 in the retry made from the catch block. A
    // refusal returns without an error, so it takes its own step back.
    ++state.recomputePass;
    try {
        const KindRates rates = kindRatesOf(estimate);
        auto asDisplayed = [&rules](double value, int decimals) {
            return rules.PrecisionAsDisplayed ? RoundValue(value, decimals) : value;
        };
        const double Q = RoundValue(row.Quantity, rules.quantityDecimals);
        if (estimate.window().GlobalPVIsWrong == 0)
            SetGlobalPVIsWrong(estimate, true);
        // A currency is capped at 99 but not raised to 0: -1 is priced at rate 1 and written back
        // as -1, while negative supply and time kinds become 0.
        const int cur = std::min(row.currency, 99);
        const int SK = std::clamp(row.supplyKind, 0, 99);
        const int TK = std::clamp(row.timeKind, 0, 99);
        double P = asDisplayed(row.PricePerUnit, 2);
        const double R = asDisplayed(row.PriceOff, 3);
        // The check sees the rounded discount: 99.0004 passes as 99 when precision is as displayed
        // and is refused otherwise.
        if (R < 0 || R > 99) {
            --state.recomputePass;
            refuse(estimate, fromCommit, Refusal::Discount);
            return;
        }
        // 0 is replaced before the range check, so an empty coefficient means 1 and is not refused
        // for being under 0.1.
        double Cs = row.CoeffOnPrice == 0 ? 1 : asDisplayed(row.CoeffOnPrice, 4);
        double Ct = row.CoeffOnTime == 0 ? 1 : asDisplayed(row.CoeffOnTime, 4);
        if (Cs > 5 || Cs < 0.1 || Ct > 5 || Ct < 0.1) {
            --state.recomputePass;
            refuse(estimate, fromCommit, Refusal::Coefficient);
            return;
        }
        Computed c;
        const double rate = cur > 0 ? rates.CurrencyRate[size_t(cur)] : 1.0;
        c.TS = asDisplayed(Q * P * Cs * rate, 2);
        c.uS = asDisplayed(P * Cs * rate, 2);
        // The discount comes off the rounded amount and the result is not rounded again: 10.01
        // less 5 % is kept as 9.5095.
        c.TS -= c.TS * R / 100;
        c.uS -= c.uS * R / 100;
        const double T = asDisplayed(row.TimePerUnit, 4);
        c.timeUnit = TK > 0 ? rates.HoursRateUnitName[size_t(TK)].trimmed() : QString();
        // Without a time kind both factors are 0, so a time entered on the line yields no hours
        // and no labour. Without a currency the rate is 1 and the price counts in full.
        const double perHour = TK > 0 ? rates.HoursRateUnitPerHour[size_t(TK)] : 0;
        const double inBasis = TK > 0 ? rates.HoursRateInBasis[size_t(TK)] : 0;
        c.TT = asDisplayed(Q * T * perHour * Ct, 4);
        c.uT = asDisplayed(T * perHour * Ct, 4);
        c.TL = asDisplayed(c.TT * inBasis, 4);
        c.uL = asDisplayed(c.uT * inBasis, 4);
        c.TC = asDisplayed(c.TL + c.TS, 2);
        const double F = row.forced;
        if (F != 0)
            recalcState(estimate).SharedFlagForcedMinute = -1;

        double articleDate = row.ArticleDate, alterDate = row.AlterDate;
        // Such a line keeps the dates it came with, and its selling coefficients and prices stay
        // 0.
        const bool withoutValues = row.Quantity == 0 && row.PricePerUnit == 0 && row.TimePerUnit == 0 && row.TotalCost == 0;
        if (!withoutValues) {
            // A pass that finds the cells as they were, for instance after a change of rates, does
            // not date the line anew.
            if (changedSinceSnapshot(slot, row))
                alterDate = db::dateSerial(QDateTime::currentDateTime());
            if (row.DatabaseSource.isEmpty())
                articleDate = 0;
            c.KSPs = rates.SupplyKindCoeff[size_t(SK)];
            c.KSPt = rates.TimeKindCoeff[size_t(TK)];
            c.LSP = asDisplayed(c.KSPs * c.TS + c.KSPt * c.TL, D);
        }

        // The selling price of the line.
        double lineSelling = 0, unitSelling = 0, kspSupply = c.KSPs, kspTime = c.KSPt;
        const double storedForced = F == -1 ? -1 : F;
        if (c.LSP != 0 && Q != 0) {
            // The line price is built from the rounded unit price so that the two agree: 100 over
            // 3 gives 33.33 and then 99.99, not 100. A forced 35 gives 105 while 33.33 is still
            // stored as the unit price.
            unitSelling = RoundValue(c.LSP / Q, D);
            lineSelling = F == 0 ? RoundValue(Q * unitSelling, D) : F == -1 ? 0 : RoundValue(F * Q, D);
        } else if (c.LSP == 0 && row.PricePerUnit == 0 && row.TimePerUnit == 0) {
            // Nothing is priced here, yet a forced price still sells: 3 at 12.5 gives 37.5.
            kspSupply = kspTime = 0;
            if (storedForced != 0 && storedForced != -1)
                lineSelling = RoundValue(Q * storedForced, D);
        } else if (c.LSP == 0) {
            // Typically a quantity of 0: the line sells for 0, but its unit price is still worked
            // out from the amounts for one unit, here unrounded.
            unitSelling = c.KSPs * c.uS + c.KSPt * c.uL;
        }
        // Quantity, unit price, discount, coefficients and forced price are not among these
        // columns; the record must already hold them. The key's two values come last, to match the
        // WHERE clause.
        database.execute(QStringLiteral("UPDATE Minute SET LocalDouble = ?, SupplyKind = ?, TimeKind = ?, "
                                        "TotalSupply = ?, TimeUnit = ?, TotalTime = ?, TotalAmountForTime = ?, "
                                        "TotalCost = ?, ArticleDate = ?, AlterDate = ?, LineSellingPrice = ?, "
                                        "FreeDouble1 = ?, KSPForSupply = ?, KSPForTime = ?")
                             + where,
                         db::Params{cur, SK, TK, c.TS, c.timeUnit, c.TT, c.TL, c.TC, articleDate, alterDate,
                                    lineSelling, unitSelling, kspSupply, kspTime}
                             + key);
        // The running totals move by the line's difference.
        state.PxTotalFo += c.TS - state.LineTotalsAtSnapshot[0];
        state.NbHrsTotal += c.TT - state.LineTotalsAtSnapshot[1];
        state.PxTotalMo += c.TL - state.LineTotalsAtSnapshot[2];
        // Reached only once the UPDATE has succeeded, so a failed write leaves the totals alone.
        // If supplies went from 100 to 130, both PxTotalFo and this sum rise by 30.
        state.PRtotal = state.PxTotalFo + state.PxTotalMo;
        state.recomputePass = 0;
        // Has to follow the totals, which need the figures of the old snapshot. With recomputePass
        // already 0, a database error in this read is not retried.
        ReadMinuteLineValues(estimate);
    } catch (const db::Error &error) {
        const bool retry = state.recomputePass == 1;
        const QString errorPart = msg(2537) + QLatin1Char(' ')
                                  + QStringLiteral("%1").arg(error.number(), 6, 10, QLatin1Char('0'))
                                  + QLatin1Char('\r') + error.description();
        // Restoring comes before the record is read again, so the retry works from the snapshot's
        // values and not from the cells that failed.
        RestoreMinuteLine(estimate);
        if (retry) {
            showMessage(msg(2039) + QLatin1Char('\r') + msg(4226) + QStringLiteral("\r\r") + errorPart,
                        MessageIcon::Exclamation);
            // If the line is no longer in the table there is nothing to recompute, and the task is
            // not marked.
            if (const std::optional<MinuteRowCells> restored = minuteRowFromRecord(estimate))
                RecomputeMinuteLine(estimate, false, *restored);
        } else {
            showMessage(msg(3721) + QStringLiteral("\r\r") + errorPart, MessageIcon::Exclamation);
            state.MinuteInErrorCalc = -1;
            markTaskForRecalc(estimate);
        }
        state.recomputePass = 0;
        estimate.GiveFocusTOActiveControl();
    }
}

} // namespace kz
