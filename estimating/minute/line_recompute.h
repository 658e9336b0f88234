#pragma once
// The recomputation of one minute line after a value was written into it:
// the line's discount and coefficients are checked, its supply, labour,
// cost and selling prices recomputed with the engine's formulas, what
// differs written into the record, the open task's running totals moved by
// the line's difference (never summed again), and a new snapshot taken. A
// refused edit puts the line back as it was at the snapshot and leaves the
// task marked for recalculation.
//
// Where it differs from the engine's line computation, each keeps its rule:
// here a discount outside 0..99 and a coefficient outside 0.1..5 are
// refused, kinds above 99 become 99, no default kinds are applied, and line
// prices round to the selling decimals.

#include <QString>
#include <optional>

namespace kz {

class EstimateContext;

// What the line's row shows: the numbers and texts of its cells. The minute
// grid reads them from its row; without a grid they are the record's.
struct MinuteRowCells
{
    double Quantity = 0, PricePerUnit = 0, PriceOff = 0, CoeffOnPrice = 0;
    double TimePerUnit = 0, CoeffOnTime = 0;
    int currency = 0, supplyKind = 0, timeKind = 0;     // read from the kind cells
    double forced = 0;                                  // -1: forced to zero
    double TotalSupply = 0, TotalTime = 0, TotalAmountForTime = 0, TotalCost = 0;
    QString Description, Unit, Supplier, Reference, Familly, UserDefinedField, DatabaseSource;
    double ArticleDate = 0, AlterDate = 0;
};

// The number of a kind cell: "07 - Name" (or, `nameFirst`, "Name [07]").
int kindNumberOfText(const QString &text, bool nameFirst);
// The row of the line being edited, read from its record.
std::optional<MinuteRowCells> minuteRowFromRecord(EstimateContext &estimate);

// Recomputes the line being edited (MinuteState's EditTaskCode and
// EditLineNumber) from `row`. `fromCommit`: after a cell commit (a refusal is
// told; a silent pass only puts the line back).
void RecomputeMinuteLine(EstimateContext &estimate, bool fromCommit, const MinuteRowCells &row);

} // namespace kz
