#pragma once
// What the minute panel under the grid shows: the open task's bill quantity,
// internal quantity, pricing mode and owner (set when a minute is opened),
// the four running totals of the minute and the texts of the line under the
// cursor (after every recalculation, commit and cursor move). The window's
// labels only show these texts.

#include <QString>
#include <array>

namespace kz {

class EstimateContext;

struct MinutePanelTexts
{
    // ShowTotal(0) to (3): supplies, hours, labour, cost; message 5658 in red
    // while the running totals are not to be trusted.
    std::array<QString, 4> totals;
    bool totalsInError = false;
    // ShowTotal(4), (5), (6): the task's quantity, its unit (under the
    // caption "Unité") and its pricing mode.
    QString quantity, unit, pricedBy;
    QString owner;                                // TheUserLabel
    bool ownerInRed = false;
    // ShowInfo1: 0 reference, 1 family, 2 supplier, 3 user field,
    // 4 description, 5 hours kind, 7 line number.
    std::array<QString, 8> line;
    bool debugDisplay = false;                    // line number reads "DEBUG MODE ACTIVATED"
    QString userFieldCaption;                     // Info(6)
};

// The window's panel texts, kept per window.
MinutePanelTexts &minutePanelTexts(EstimateContext &estimate);

// The task part (EmulateMinuteForm_Activate): quantities, pricing mode and
// owner of the task `code`; remembers the task's cost and stale flag for the
// closing.
void EmulateMinuteForm_Activate(EstimateContext &estimate, const QString &code);
// The totals and the line part for grid row `row` (view M). In error state
// the block's total row under the cursor shows "#N/A" in its summed columns.
void ShowMinuteTotals(EstimateContext &estimate, int row);

// "#,##0.00" with the local separators, a blank and `unit`.
QString amountText(double value, const QString &unit);

} // namespace kz
