/*
 * Turns one minute line into supply, hours, labour, cost and selling price, and adds the results
 * to the sums of its task. The steps of compute depend on their order: kinds are corrected before
 * they index the rate tables, and a group is opened or closed before the line's selling total is
 * added. State carries over from line to line in TaskSums, so the lines of a task must come in
 * order, with closeGroup after the last. The rates each computed line draws on are recorded, so
 * that sameIn can tell whether another set of rates would matter to them.
 */
#include "minute_line.h"

#include "common/number_text.h"

namespace kz {

namespace {

constexpr int kGroupMark = 2;       // FreeField character 3: "F" head, "G" member of a group
constexpr int kAttachmentMark = 8;  // FreeField character 9: "V" or "Y", a calculation sheet feeds the line

// A position past the end reads as a blank, so an empty or short FreeField simply carries no mark.
QChar markAt(const QString &freeField, int index)
{
    return index < freeField.size() ? freeField.at(index) : QLatin1Char(' ');
}

bool isBlank(QChar mark)
{
    return mark == QLatin1Char(' ') || mark.isNull();
}

// A kind or currency outside 0..99 becomes 0; true when it was corrected.
bool correctKind(int &kind)
{
    if (kind >= 0 && kind <= 99)
        return false;
    kind = 0;
    return true;
}

// A default kind or currency of the estimate: one of the tables' 99 entries,
// else none.
int defaultKind(int kind)
{
    return kind >= 1 && kind <= 99 ? kind : 0;
}

} // namespace

int sellingDecimals(int SharedRoundedMinute)
{
    constexpr int kDecimals[] = {2, 1, 0, -1, -2};
    if (SharedRoundedMinute < 0 || SharedRoundedMinute >= int(std::size(kDecimals)))
        return 2;
    return kDecimals[SharedRoundedMinute];
}

int GetNbDecRoundedQtyInMinutes(int RoundedQtyInMinute)
{
    constexpr int kDecimals[] = {3, 2, 1, 0, 4, 5};
    if (RoundedQtyInMinute < 0 || RoundedQtyInMinute >= int(std::size(kDecimals)))
        return 6;
    return kDecimals[RoundedQtyInMinute];
}

// Entries no computed line used are passed over: a changed rate for a currency that no line has
// still gives true.
bool KindRatesUsed::sameIn(const KindRates &a, const KindRates &b) const
{
    for (size_t k = 0; k < 100; ++k) {
        if (currencies[k] && a.CurrencyRate[k] != b.CurrencyRate[k])
            return false;
        if (supplyKinds[k] && a.SupplyKindCoeff[k] != b.SupplyKindCoeff[k])
            return false;
        if (!timeKinds[k])
            continue;
        if (a.TimeKindCoeff[k] != b.TimeKindCoeff[k])
            return false;
        // Kind 0 is computed with neither unit nor rate, so only its coefficient counts. Names are
        // compared trimmed because compute writes them trimmed to the line.
        if (k != 0
            && (a.HoursRateUnitName[k].trimmed() != b.HoursRateUnitName[k].trimmed()
                || a.HoursRateUnitPerHour[k] != b.HoursRateUnitPerHour[k]
                || a.HoursRateInBasis[k] != b.HoursRateInBasis[k]))
            return false;
    }
    return true;
}

// The rules are copied but the rates are held by reference: they must outlive this object. An
// empty askDiscount is allowed and counts as the answer No.
LineComputation::LineComputation(const LineRules &rules, const KindRates &rates,
                                 std::function<DiscountAnswer(const MinuteLine &)> askDiscount)
    : m_rules(rules), m_rates(rates), m_askDiscount(std::move(askDiscount))
{
}

double LineComputation::asDisplayed(double value, int decimals) const
{
    return m_rules.PrecisionAsDisplayed ? RoundValue(value, decimals) : value;
}

// Under group pricing, the group mark of a computed line opens, continues or
// closes the group its selling total goes to.
void LineComputation::openOrCloseGroup(const MinuteLine &line, double quantity, TaskSums &sums) const
{
    // Only a "G" inside an open group continues it. An "F", a blank or any other mark closes the
    // open group first, and a "G" with no group open starts one as an "F" does.
    const QChar mark = markAt(line.FreeField, kGroupMark);
    const bool member = mark == QLatin1Char('G') && sums.groupOpen;
    if (member)
        return;
    closeGroup(sums);
    if (mark == QLatin1Char('F') || mark == QLatin1Char('G')) {
        sums.groupOpen = true;
        sums.groupAccumulator = 0;
        // The quantity becomes a divisor in closeGroup, so 0 is replaced by 1.
        sums.groupQuantity = quantity == 0 ? 1 : quantity;
    }
}

void LineComputation::closeGroup(TaskSums &sums) const
{
    if (!sums.groupOpen)
        return;
    // Cleared before the early return below, so that a second call cannot add the same group
    // twice.
    sums.groupOpen = false;
    double total = sums.groupAccumulator;
    if (total == 0)
        return;
    const int D = m_rules.sellingDecimals;
    total = asDisplayed(total, D);
    // The unit price is rounded first and multiplied back, so the group sells at a whole unit
    // price: 50 over 3 gives 16.67 and then 50.01.
    const double unit = RoundValue(total / sums.groupQuantity, D);
    sums.SumSelling += RoundValue(unit * sums.groupQuantity, 2);
}

LineOutcome LineComputation::compute(MinuteLine &line, TaskSums &sums, bool &kindsCorrected)
{
    kindsCorrected = false;
    const LineRules &r = m_rules;
    const bool kindSums = r.PVMode == 1 || r.PVMode == 2;
    const double Q = RoundValue(line.Quantity, r.quantityDecimals);
    const QChar groupMark = markAt(line.FreeField, kGroupMark);
    const QChar attachment = markAt(line.FreeField, kAttachmentMark);

    // 1. Whether the line needs computing at all.
    const double forcedStored = line.FreeDouble2.value_or(0);
    if (forcedStored != 0)
        sums.forcedLine = true;
    const bool hasContent = forcedStored != 0 || (Q == 0 && (line.PricePerUnit != 0 || line.TimePerUnit != 0))
                            || attachment == QLatin1Char('V') || attachment == QLatin1Char('Y')
                            || (r.groupPricing && !isBlank(groupMark));
    const bool firstOfGroup = groupMark == QLatin1Char('G') && isBlank(sums.previousGroupMark);
    // Recorded before the line may be skipped, so a skipped line also counts as the line before
    // the next one.
    sums.previousGroupMark = groupMark;
    // A stored cost other than 0 keeps an otherwise empty line from being skipped, so that its old
    // totals are recomputed to 0.
    if (!hasContent && Q == 0 && line.TotalCost == 0 && !firstOfGroup && !r.CalcReallyEverything) {
        if (kindSums) {
            // The single | is deliberate: with || a corrected supply kind would leave the hours
            // kind unchecked, and both index an array just below.
            kindsCorrected = correctKind(line.SupplyKind) | correctKind(line.TimeKind);
            sums.SupplyTotalByKind[size_t(line.SupplyKind)] += line.TotalSupply;
            sums.LabourTotalByKind[size_t(line.TimeKind)] += line.TotalAmountForTime;
        }
        return LineOutcome::Skipped;
    }
    m_anyLineComputed = true;
    if (!line.TimeUnit) {
        line.TimeUnit = QString();
        kindsCorrected = true;
    }

    // 2. Inputs.
    double P = asDisplayed(line.PricePerUnit, 2);
    kindsCorrected |= correctKind(line.SupplyKind);
    double off = asDisplayed(line.PriceOff, 3);
    if (off < 0)
        off = 0;
    // Yes drops the discount for this computation only, and line.PriceOff keeps its value. No and
    // Cancel both apply it, but Cancel also ends the questions for the life of this object.
    if (off >= 99 && !m_discountQuestionsOff) {
        switch (m_askDiscount ? m_askDiscount(line) : DiscountAnswer::No) {
        case DiscountAnswer::Yes: off = 0; break;
        case DiscountAnswer::No: break;
        case DiscountAnswer::Cancel: m_discountQuestionsOff = true; break;
        }
    }
    kindsCorrected |= correctKind(line.LocalDouble);
    if (!r.ThereAreRowInColsShown) {
        if (defaultKind(r.TheDefaultCurrency) && line.LocalDouble == 0 && P > 0) {
            line.LocalDouble = r.TheDefaultCurrency;
            kindsCorrected = true;
        }
        if (defaultKind(r.TheDefaultMaterialKind) && line.SupplyKind == 0 && P > 0) {
            line.SupplyKind = r.TheDefaultMaterialKind;
            kindsCorrected = true;
        }
    }
    double Kp = asDisplayed(line.CoeffOnPrice, 4);
    if (Kp == 0)
        Kp = 1;
    const double Tu = asDisplayed(line.TimePerUnit, 4);

    // 3. Supply.
    const double currency = line.LocalDouble >= 1 ? m_rates.CurrencyRate[size_t(line.LocalDouble)] : 1.0;
    if (line.LocalDouble >= 1)
        m_ratesUsed.currencies.set(size_t(line.LocalDouble));
    // The discount comes off after the rounding and its result is not rounded again: 10.01 less 5
    // % is 9.5095, and only the cost is then rounded, to 9.51 when computing as displayed. s1 is
    // the same for one unit and serves lines of quantity 0.
    double S = asDisplayed(Q * P * Kp * currency, 2);
    double s1 = asDisplayed(P * Kp * currency, 2);
    S -= S * off / 100;
    s1 -= s1 * off / 100;
    if (kindSums)
        sums.SupplyTotalByKind[size_t(line.SupplyKind)] += S;

    // 4. Labour.
    kindsCorrected |= correctKind(line.TimeKind);
    if (!r.ThereAreRowInColsShown && defaultKind(r.TheDefaultWorkForceKind) && line.TimeKind == 0 && Tu > 0) {
        line.TimeKind = r.TheDefaultWorkForceKind;
        kindsCorrected = true;
    }
    const size_t kind = size_t(line.TimeKind);
    const QString unitText = kind == 0 ? QString() : m_rates.HoursRateUnitName[kind].trimmed();
    double Kt = asDisplayed(line.CoeffOnTime, 4);
    if (Kt == 0)
        Kt = 1;
    const double f = kind == 0 ? 0 : m_rates.HoursRateUnitPerHour[kind];
    const double h = kind == 0 ? 0 : m_rates.HoursRateInBasis[kind];
    // Hours are quantity times unit time, converted by the hours per unit: 3 x 0.5 day of 8 hours
    // gives 12 h, and at a rate of 35 A is 420. Kind 0 has factor 0 and so gives neither hours nor
    // labour.
    const double T = asDisplayed(Q * Tu * f * Kt, 4);
    const double t1 = asDisplayed(Tu * f * Kt, 4);
    const double A = asDisplayed(T * h, 4);
    const double a1 = asDisplayed(t1 * h, 4);
    if (kindSums)
        sums.LabourTotalByKind[kind] += A;

    // 5. Cost.
    const double C = asDisplayed(S + A, 2);

    // 6. Forced selling price.
    double F = RoundValue(forcedStored, 2);
    bool forcedToZero = false;
    // -1 is a marker and not a price. The flag keeps "sell at 0" apart from "no forced price",
    // which both have F at 0.
    if (F == -1) {
        F = 0;
        forcedToZero = true;
    }

    // 7. Selling price (groups take the line's total first).
    if (r.groupPricing)
        openOrCloseGroup(line, Q, sums);
    const double Ks = m_rates.SupplyKindCoeff[size_t(line.SupplyKind)];
    const double Kh = m_rates.TimeKindCoeff[kind];
    m_ratesUsed.supplyKinds.set(size_t(line.SupplyKind));
    m_ratesUsed.timeKinds.set(kind);
    const int D = r.sellingDecimals;
    double V = 0;
    double U = 0;
    // Without a quantity there is nothing to divide by, so the unit price comes from the unit
    // amounts and V stays 0, even with a forced price. Otherwise the total follows the rounded
    // unit price: 10 sold over 3 gives U 3.33 and V 9.99. A forced price replaces V only, and U
    // stays the computed one.
    if (Q == 0) {
        U = RoundValue(s1 * Ks + Kh * a1, D);
    } else {
        const double V0 = asDisplayed(Ks * S + Kh * A, D);
        U = RoundValue(V0 / Q, D);
        V = (F != 0 || forcedToZero) ? RoundValue(F * Q, 2) : RoundValue(U * Q, 2);
    }

    // 8. Writing the line.
    const bool changed = r.CalcReallyEverything || line.TotalSupply != S || line.TotalTime != T
                         || line.TotalAmountForTime != A || line.LineSellingPrice != V || line.FreeDouble1 != U;
    // The comparison above is exact: the same inputs and rates give the same doubles, so a line
    // already up to date is not written again.
    if (changed) {
        line.TotalSupply = S;
        line.TotalTime = T;
        line.TotalAmountForTime = A;
        line.TotalCost = C;
        line.TimeUnit = unitText;
        const bool nothingToSell = V == 0 && line.PricePerUnit == 0 && line.TimePerUnit == 0;
        line.KSPForSupply = nothingToSell ? 0 : Ks;
        line.KSPForTime = nothingToSell ? 0 : Kh;
        line.LineSellingPrice = V;
        line.FreeDouble1 = U;
        // A "G" that follows a blank mark becomes the stored head of its group. previousGroupMark
        // still holds "G", so the next "G" is not made a head too.
        if (firstOfGroup) {
            line.FreeField = line.FreeField.leftJustified(10, QLatin1Char(' '));
            line.FreeField[kGroupMark] = QLatin1Char('F');
        }
    }

    // 9. Task sums.
    sums.SumSupply += S;
    sums.SumHours += T;
    sums.SumLabour += A;
    if (r.groupPricing && sums.groupOpen)
        sums.groupAccumulator += V;
    else
        sums.SumSelling += V;
    return changed ? LineOutcome::Changed : LineOutcome::Computed;
}

} // namespace kz
