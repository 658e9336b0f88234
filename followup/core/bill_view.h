#pragma once
// The bill view of the follow-up workbook: the estimate's bill copied from
// the hand-off workbook, its costs, margins and selling prices worked out by
// the workbook's own formulas, and hidden roll-up columns that carry the
// amounts up through the eight task levels. Every view starts from the
// hand-off, so nothing typed into a previous view survives a rebuild.

#include "platform/sheet/workbook.h"

#include <functional>
#include <map>
#include <vector>

namespace kz::followup {

// Columns of the finished bill view.
namespace BillViewColumn {
inline constexpr int Number = 1;     // A task number
inline constexpr int Text = 2;       // B description or total label
inline constexpr int Unit = 3;
inline constexpr int Quantity = 4;
inline constexpr int UnitCost = 5;   // E
inline constexpr int TotalCost = 6;  // F
inline constexpr int Margin = 7;     // G, per cent of the selling total
inline constexpr int UnitPrice = 8;  // H
inline constexpr int TotalPrice = 9; // I
inline constexpr int FirstSpecial = 53; // BA: the bill's special columns
inline constexpr int CoefficientCaption = 54; // BB
inline constexpr int Coefficient = 55;        // BC, row 2
} // namespace BillViewColumn

// Where each row of the bill goes in the view: rows are left free under
// tasks for their detail lines (the minutes), never inserted afterwards.
struct RowPlan
{
    // `rows` free rows go above the bill's row `billRow` (rows in the order
    // of the bill).
    void addGap(int billRow, int rows);
    // The view's row of the bill's row `row`.
    int viewRow(int row) const;
    // The first free row of gap `index`.
    int gapStart(std::size_t index) const;
    std::size_t gapCount() const { return m_rows.size(); }
    int gapBillRow(std::size_t index) const { return m_rows[index]; }

private:
    std::vector<int> m_rows;      // the bill rows the gaps go above
    std::vector<int> m_before;    // free rows above each gap's bill row, its own included
};

struct BillViewOptions
{
    bool sellingCoefficient = false;   // the coefficient cell drives the selling prices
    bool followUp = false;             // prepared for the follow-up view
    bool forDetail = false;            // keeps the task codes (column J) for the minutes view
    int managedQuantities = 0;         // follow-up entry mode: 1 per cent, 2 quantities, 3 per mille
    const RowPlan *plan = nullptr;     // free rows kept for the minutes
    // Writes the free rows of gap `index`, from `firstRow`, as soon as the bill
    // is laid above them: the sheet is written from top to bottom.
    std::function<void(std::size_t index, int firstRow)> fillGap;
    // Task rows whose amounts a row further down (their total line) carries
    // into the roll-up.
    const std::map<int, int> *rollUpRows = nullptr;
};

struct BillViewResult
{
    int lastRow = 0;                   // the bill's last row (LastBillRow)
    int totalRow = 0;                  // the estimate's total row
    int lastColumn = 0;
};

// The bill's last row: K1 of the bill sheet when it lies more than five rows
// under the total row M1, else M1.
int lastBillRow(const sheet::Workbook &handOff);

// Builds the bill view in sheet 1 of `shown` (emptied first) from the bill
// sheet (sheet 2) of the hand-off workbook.
BillViewResult buildBillView(const sheet::Workbook &handOff, sheet::Workbook &shown, const BillViewOptions &options);

// The selling prices of the plain rows of sheet 1 become their base times the
// coefficient typed in BC2 (row 2 of the coefficient column), which starts
// at 1; the margin column is hidden.
void applySellingCoefficient(sheet::Workbook &shown);

} // namespace kz::followup
