#pragma once
// What the two sheets' commits share: the reading and writing of typed
// numbers, the label, unit and quantity rules, and the end of a forcing.

#include <QString>
#include <optional>

namespace kz {

class EstimateContext;

namespace db {
class Recordset;
}

// A typed number, read as the sheets read a number typed into a cell
// ("1 234,5", "(12)" negative, "1 3/4"; no date, percent or amount in
// euros), else with blanks ignored and "," or "." as the decimal mark;
// nothing for a text that is not a whole number.
std::optional<double> typedNumber(const QString &text);
// The number check's error trap: the message, and the text emptied.
void refuseTypedNumber(QString &text);
// A formula typed into a quantity cell: its value as text, the cell put back.
QString valueOfTypedFormula(EstimateContext &estimate, int sheetNumber, int row, int column, const QString &text);

// `value` with six decimals and the user's decimal mark ("0.000000").
QString sixDecimals(double value);
// A committed quantity as the sheet shows it (RoundedQtyInBordereau).
QString formattedQuantity(EstimateContext &estimate, double value);

// Puts the window's recordset on the task of tree row `treeRow`; false when
// there is none.
bool moveToTaskOfTreeRow(EstimateContext &estimate, int treeRow);

// The label rule: trimmed, cut to 15 (message 1360), written to the node, the
// record and the description of the task's minute line 0.
void commitLabel(EstimateContext &estimate, QString &text);
// The unit rule: trimmed, cut to 10 (message 1361), written to the record.
void commitUnit(EstimateContext &estimate, QString &text);

// Forcing (non-empty text) or unforcing a price or the coefficient (columns
// 5, 6, 7) of the current task's record; unforcing returns in `text` the
// value the cell shows again. The record is saved. A coefficient is typed as
// the factor from cost to selling price; one the prices cannot honour is
// refused with a message and nothing is written (false).
bool forceOrUnforce(EstimateContext &estimate, int column, QString &text, int treeRow);
// Whether a typed coefficient lies within the bounds; otherwise the message.
bool typedCoefficientAccepted(QString &text);
// After a forcing: out-of-date selling prices stay so, else the deferred roll-up.
void afterForcing(EstimateContext &estimate);
void startDeferredRollUp(EstimateContext &estimate);

// The bill rules of CommitQuotationCell; false when the commit ends there
// (the user's free area), without the finishing steps.
bool commitBillCell(EstimateContext &estimate, QString &text, int row, int column);

} // namespace kz
