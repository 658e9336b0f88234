/*
 * Turns the coefficient cells of an estimate's environment workbook into selling coefficients and
 * carries the result through to the prices. A writer fills the two per-kind tables and the margin
 * rate in the shared EstimateRates; the compensation then rescales them in place, the roll-up
 * follows, and the spreading into minute lines comes last. Around a stay in view E the order is
 * snapshot on entry, writer on leaving, then the check, which compares the tables as they stand at
 * that moment with the snapshot kept in the estimate. Flags in RecalcState stop an abandoned
 * calculation and a repeated write.
 */
#include "environment_coefficients.h"

#include "special_columns.h"
#include "tree_cell_commit.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/recalc_state.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <array>
#include <optional>

namespace kz {

namespace {

constexpr int kEnvironmentWorkbook = 1;
constexpr int kBuildUpSheet = 2, kHoursSheet = 3, kSupplySheet = 4;
constexpr int kSellingTotalRow = 7, kGlobalCoefficientRow = 10, kSummaryColumn = 3, kMarginRateColumn = 8;
// Kind n stands on row 4 + n, so kind 3 is read from row 7 and kind 99 from row 103.
constexpr int kFirstKindRow = 4; // kind 0
constexpr float kStaleMark = -888.888f;
constexpr int kLastOrdinaryLine = 9999;

// Lives in the estimate's subsystem state, so what SetActivatedTimePV stores is still there when
// CheckSellingValuesAfterEnvironment asks for the same type.
struct EnvironmentActivation
{
    std::array<float, 100> supply{}, time{};
    double total = 0;
};

double cellNumber(const sheet::Workbook &book, int sheetNumber, int row, int column)
{
    // Sheets count from 1, so a number equal to sheetCount() is still valid; a sheet the workbook
    // lacks reads 0.
    if (sheetNumber > book.sheetCount())
        return 0;
    return book.number(sheetNumber, row, column);
}

// A number cell, or nothing when the cell holds text or an error (an empty
// cell reads 0).
std::optional<double> readableNumber(const sheet::Workbook &book, int sheetNumber, int row, int column)
{
    if (sheetNumber > book.sheetCount())
        return std::nullopt;
    const sheet::Value value = book.value(sheetNumber, row, column);
    // An empty cell is settled before the number test, so a cleared cell gives 0 and does not
    // raise the unreadable-cell message in WriteCoeffInTree.
    if (value.isEmpty())
        return 0.0;
    if (!value.isNumber())
        return std::nullopt;
    return value.number();
}

double sellingTotal(EstimateContext &estimate)
{
    return cellNumber(estimate.workbook(kEnvironmentWorkbook), kBuildUpSheet, kSellingTotalRow, kSummaryColumn);
}

// A calculation that was abandoned writes no coefficient.
bool abandonedCalculation(EstimateContext &estimate)
{
    const RecalcState &state = recalcState(estimate);
    // CalculMayGoOn counts only while one of the two calculation flags is -1; a 0 left there
    // outside a calculation blocks nothing.
    return (state.FromCalculGlobal == -1 || state.FromCalculPR == -1) && state.CalculMayGoOn == 0;
}

// The roll-up and the spreading that follow a write of the coefficients.
void afterCoefficientsWritten(EstimateContext &estimate)
{
    // The compensation comes first because it changes the coefficients themselves; prices rolled
    // up or spread before it would rest on the uncompensated ones.
    CompensateMinutePrices(estimate);
    if (estimate.view() != View::E)
        rollUpWindowPrices(estimate, false);
    DispatchSellingPrices(estimate);
}

// One minute line as the compensation weighs it.
struct CompensatedSums
{
    double forcedAtCoefficients = 0; // F: forced lines at the current coefficients
    double forcedValues = 0;         // P: the forced values of those lines
    double unforced = 0;             // U: the other lines at the current coefficients
};

int kindIndex(const db::Value &value, int mode)
{
    // In mode 0 WriteCoeffInTree gives all kinds the same coefficient, so entry 0 serves for any
    // line. In the other modes a null kind or one outside 0 to 99 also falls back to 0, which
    // keeps the index inside the 100-entry tables.
    if (mode == 0 || value.isNull())
        return 0;
    const int kind = int(value.toDouble());
    return kind >= 0 && kind <= 99 ? kind : 0;
}

void addTaskLines(db::Database &database, const QString &code, double quantity, int mode, const EstimateRates &rates,
                  CompensatedSums &sums)
{
    db::Recordset lines = database.openRecordset(
        QStringLiteral("SELECT LineNumber, Quantity, SupplyKind, TimeKind, TotalSupply, TotalAmountForTime, "
                       "FreeDouble2, LineSellingPrice FROM Minute WHERE TaskIndex = ? AND LineNumber >= 1 "
                       "ORDER BY LineNumber"),
        {code}, db::RecordsetType::Snapshot);
    // A task without a line 1 is passed over; its lines end at the first gap past 9999.
    if (lines.eof() || lines.value(0).toDouble() != 1)
        return;
    for (; !lines.eof() && lines.value(0).toDouble() <= kLastOrdinaryLine; lines.moveNext()) {
        const db::Value lineQuantity = lines.value(1);
        // The line's quantity decides only whether the line counts. It is not a factor below,
        // where the line's totals are multiplied by the task's quantity.
        if (lineQuantity.isNull() || lineQuantity.toDouble() == 0)
            continue;
        const int supplyKind = kindIndex(lines.value(2), mode), timeKind = kindIndex(lines.value(3), mode);
        // The line's worth at the current coefficients, supply and time added up: a task quantity
        // of 2, a coefficient of 1.5 and a supply total of 50 with no time give 2 x 1.5 x 50 =
        // 150.
        double value = 0;
        if (!lines.value(4).isNull())
            value += quantity * rates.SupplyKindCoeff[size_t(supplyKind)] * lines.value(4).toDouble();
        if (!lines.value(5).isNull())
            value += quantity * rates.TimeKindCoeff[size_t(timeKind)] * lines.value(5).toDouble();
        const db::Value forced = lines.value(6);
        // FreeDouble2 tells whether the price is forced, while the amount comes from
        // LineSellingPrice. A mark of -1 adds the line to F but nothing to P, so the compensation
        // treats it as selling for 0 and the unforced lines take up its worth.
        if (!forced.isNull() && forced.toDouble() != 0) {
            sums.forcedAtCoefficients += value;
            if (forced.toDouble() != -1 && !lines.value(7).isNull())
                sums.forcedValues += quantity * lines.value(7).toDouble();
        } else {
            sums.unforced += value;
        }
    }
}

} // namespace

void SetActivatedTimePV(EstimateContext &estimate)
{
    EnvironmentActivation &snapshot = estimate.subsystemState<EnvironmentActivation>();
    // With the prices already out of date there is nothing to compare. The mark replaces any older
    // snapshot, so values from an earlier stay cannot pass for current ones.
    if (estimate.window().GlobalPVIsWrong != 0) {
        snapshot.supply.fill(kStaleMark);
        snapshot.time.fill(kStaleMark);
        snapshot.total = double(kStaleMark);
        return;
    }
    const EstimateRates &rates = estimateRates(estimate);
    for (size_t kind = 0; kind < snapshot.supply.size(); ++kind) {
        snapshot.supply[kind] = float(rates.SupplyKindCoeff[kind]);
        snapshot.time[kind] = float(rates.TimeKindCoeff[kind]);
    }
    snapshot.total = sellingTotal(estimate);
}

void WriteCoeffInTree(EstimateContext &estimate)
{
    // Pending events run before the test below, so whatever they change in the calculation's state
    // is taken into account.
    estimate.processEvents();
    if (abandonedCalculation(estimate))
        return;
    const sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    EstimateRates &rates = estimateRates(estimate);
    rates.CoeffMajor = 0;
    const std::optional<double> read
        = readableNumber(environment, kBuildUpSheet, kGlobalCoefficientRow, kSummaryColumn);
    const std::optional<double> margin
        = readableNumber(environment, kBuildUpSheet, kGlobalCoefficientRow, kMarginRateColumn);
    double coefficient = 0;
    // Both cells must be readable or neither is used: text in C10 beside a margin of 20 gives
    // coefficient 1 and margin 0, with a single message.
    if (read && margin) {
        coefficient = *read;
        rates.CoeffMajor = *margin;
    } else {
        MessageRequest request;
        request.text = msg(7417);
        request.icon = MessageIcon::Critical;
        prompts().message(request);
    }
    // Catches an empty cell, a typed 0 and the unreadable case above alike; a coefficient of 0
    // would bring all line values to 0.
    if (coefficient == 0)
        coefficient = 1;
    rates.SupplyKindCoeff.fill(coefficient);
    rates.TimeKindCoeff.fill(coefficient);
    afterCoefficientsWritten(estimate);
}

void WriteMultipleCoeffInTree(EstimateContext &estimate)
{
    if (abandonedCalculation(estimate))
        return;
    estimate.processEvents();
    const sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    EstimateRates &rates = estimateRates(estimate);
    const bool distribution = estimate.window().PVMode == 1;
    const int hoursColumn = distribution ? 10 : 9, supplyColumn = distribution ? 8 : 7;
    // A kind whose cell holds no coefficient sells at the neutral
    // coefficient 1; a cell that cannot be read gives 0.
    const auto coefficient = [&environment](int sheetNumber, int row, int column) {
        // Emptiness is tested here because readableNumber would turn an empty cell into 0 and the
        // kind would sell for nothing. A missing sheet fails this test and ends as 0 through
        // value_or.
        if (sheetNumber <= environment.sheetCount() && environment.value(sheetNumber, row, column).isEmpty())
            return 1.0;
        return readableNumber(environment, sheetNumber, row, column).value_or(0);
    };
    for (int kind = 0; kind < 100; ++kind) {
        const int row = kFirstKindRow + kind;
        rates.TimeKindCoeff[size_t(kind)] = coefficient(kHoursSheet, row, hoursColumn);
        rates.SupplyKindCoeff[size_t(kind)] = coefficient(kSupplySheet, row, supplyColumn);
    }
    afterCoefficientsWritten(estimate);
}

void WriteCoeffsOfMode(EstimateContext &estimate)
{
    if (estimate.window().PVMode != 0)
        WriteMultipleCoeffInTree(estimate);
    else
        WriteCoeffInTree(estimate);
}

void WriteCoeffsOnLeavingEnvironment(EstimateContext &estimate)
{
    RecalcState &state = recalcState(estimate);
    // While FormMDIEnv is -1 the first call writes and raises the count to 1, and a second call
    // returns here. With FormMDIEnv at 0 the count is ignored and each call writes.
    if (state.AlreadyDoneEnv != 0 && state.FormMDIEnv != 0)
        return;
    WriteCoeffsOfMode(estimate);
    if (state.FormMDIEnv == -1)
        ++state.AlreadyDoneEnv;
}

void CheckSellingValuesAfterEnvironment(EstimateContext &estimate)
{
    if (estimate.window().GlobalPVIsWrong != 0)
        return;
    const EnvironmentActivation &snapshot = estimate.subsystemState<EnvironmentActivation>();
    const EstimateRates &rates = estimateRates(estimate);
    bool changed = sellingTotal(estimate) != snapshot.total;
    // The snapshot holds floats, so the current doubles are narrowed before comparing; otherwise
    // an unchanged 1.1 would look different. The loop stops at the first difference.
    for (size_t kind = 0; !changed && kind < snapshot.supply.size(); ++kind)
        changed = float(rates.SupplyKindCoeff[kind]) != snapshot.supply[kind]
                  || float(rates.TimeKindCoeff[kind]) != snapshot.time[kind];
    if (changed)
        SetGlobalPVIsWrong(estimate, true);
}

// Works on stored internal quantities and on the coefficients as they stand, and multiplies the
// latter in place. Fresh coefficients must be written before each run: a second run on the test's
// figures would start from U = 290 and F = 145 and scale them down again.
void CompensateMinutePrices(EstimateContext &estimate)
{
    if (estimate.document().options.number(QStringLiteral("MIATBCompensated")) == 0)
        return;
    db::Database &database = estimate.WPRObject();
    EstimateRates &rates = estimateRates(estimate);
    const int mode = estimate.window().PVMode;
    CompensatedSums sums;
    // Position order is what lets the loop stop at the first code starting with FF; the tasks from
    // there on carry no weight.
    db::Recordset tasks = database.openRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRIsAnOption, WPRInternalQuantity FROM WordProc "
                       "ORDER BY WPRPosOnScreen"),
        {}, db::RecordsetType::Snapshot);
    for (; !tasks.eof(); tasks.moveNext()) {
        const QString code = tasks.value(0).toString();
        if (code.startsWith(QLatin1String("FF")))
            break;
        const db::Value option = tasks.value(2), quantity = tasks.value(3);
        if ((!option.isNull() && option.toDouble() != 0) || quantity.isNull() || quantity.toDouble() == 0)
            continue;
        // A task with sub-tasks is left out, so the sums are built from the minutes of the lowest
        // tasks alone.
        if (positionHasSubTasks(estimate, int(tasks.value(1).toDouble())))
            continue;
        addTaskLines(database, code, quantity.toDouble(), mode, rates, sums);
    }
    // k divides by U, so without unforced lines the coefficients stay as they are. The message
    // appears only if the forced values differ from what the coefficients give, since otherwise
    // nothing needed compensating.
    if (sums.unforced == 0) {
        if (sums.forcedAtCoefficients - sums.forcedValues != 0) {
            MessageRequest request;
            request.text = msg(7672) + QStringLiteral("\r\r") + msg(7673);
            request.title = msg(7674);
            request.icon = MessageIcon::Critical;
            prompts().message(request);
        }
        return;
    }
    // Solves k x U + P = U + F. With U = 300, F = 150 and P = 160, k = 290 / 300, and 290 + 160 is
    // again the 450 from before.
    const double k = (sums.unforced + sums.forcedAtCoefficients - sums.forcedValues) / sums.unforced;
    for (size_t kind = 0; kind < rates.SupplyKindCoeff.size(); ++kind) {
        rates.SupplyKindCoeff[kind] *= k;
        rates.TimeKindCoeff[kind] *= k;
    }
    // The markup whose price factor 1 / (1 - m / 100) is k times the old one.
    const double a = 1 - rates.CoeffMajor / 100;
    // The new rate m satisfies 1 / (1 - m / 100) = k / a: a margin of 33.33 gives a = 2/3, and k =
    // 29/30 brings the rate to about 31.03. A margin of 100 or a k of 0 has no such rate and
    // leaves it unchanged, as do the modes with per-kind coefficients.
    if (mode == 0 && a != 0 && k / a != 0)
        rates.CoeffMajor = (1 - a / k) * 100;
}

void DispatchSellingPrices(EstimateContext &estimate)
{
    if (abandonedCalculation(estimate))
        return;
    if (!PVColsAreShown())
        return;
    const RecalcState &state = recalcState(estimate);
    const EstimateOptions &options = estimate.document().options;
    // An estimate without the option never spreads outside a calculation.
    const int writeThePVs = options.numbers.contains(QStringLiteral("Write_The_PVs"))
                                ? int(options.number(QStringLiteral("Write_The_PVs")))
                                : 2;
    // A running global calculation spreads whatever the option says, even 2. Outside one, 1 goes
    // straight on, 2 ends here, and other values ask first, with anything but Yes leaving the
    // minute lines alone.
    if (state.FromCalculGlobal != -1 && writeThePVs != 1) {
        if (writeThePVs == 2)
            return;
        MessageRequest question;
        question.text = msg(6800) + QStringLiteral("\r\r") + msg(1447) + QStringLiteral("\r\r") + msg(4651);
        question.buttons = MessageButtons::YesNo;
        question.icon = MessageIcon::Question;
        question.defaultButton = 2;
        if (prompts().message(question) != MessageAnswer::Yes)
            return;
    }
    RunAllTasksPanel(estimate, QStringLiteral("DISP-PV"), state.FormMDIEnv != -1);
}

// Unlike WriteCoeffInTree, an unreadable cell gives 0 here without a message, and the per-kind
// tables are not touched.
void ReadCoeffMajor(EstimateContext &estimate)
{
    const sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    estimateRates(estimate).CoeffMajor
        = readableNumber(environment, kBuildUpSheet, kGlobalCoefficientRow, kMarginRateColumn).value_or(0);
}

} // namespace kz
