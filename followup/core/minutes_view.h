#pragma once
// The minutes view of the follow-up workbook: the bill view (built with its
// task codes kept) with, under every task, the detail lines of its minute
// (one row a line, a group as one row) and a total line for the task that
// takes over the task's place in the roll-up; the bill's special columns of
// supply, labour and currency amounts filled line by line.

#include "followup/core/bill_view.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace kz::db {
class Database;
}

namespace kz::followup {

// One line of a task's minute, as the view reads it.
struct MinuteLine
{
    int lineNumber = 0;
    QString description, unit, freeField;
    double quantity = 0, totalCost = 0, lineSellingPrice = 0;
    double freeDouble1 = 0, freeDouble2 = 0;
    double totalSupply = 0, kspForSupply = 1, totalAmountForTime = 0, kspForTime = 1, totalTime = 0;
    int supplyKind = 0, timeKind = 0, currency = 0;
};

// The lines of every task (line 0, the task's own, left out), in line order.
using MinuteLines = std::map<QString, std::vector<MinuteLine>>;

// Every task's minute lines of the estimate, read once. Throws db::Error.
MinuteLines readMinuteLines(db::Database &estimate);

// The bill's "ST" text style, which the task total lines take.
struct TotalLineStyle
{
    QString fontName = QStringLiteral("Arial");
    int fontSize = 8;
    bool bold = true, italic = false, underline = false, strikeOut = false;
    int horizontal = 4, vertical = 2;   // the bill's alignment codes
    bool wrap = true;
    int orientation = 0;
};

struct MinutesViewOptions
{
    bool followUp = false;
    bool sellingCoefficient = false;
    int roundedMinute = 0;              // 0 to 4: unit prices to 2, 1, 0, -1, -2 decimals
    TotalLineStyle totalStyle;
    // Told once what went wrong with a special column (a French message).
    std::function<void(const QString &text, const QString &title)> warn;
};

// The task of the bill that gets its lines, and where.
struct PlannedTask
{
    int billRow = 0;           // its row in the bill
    QString code;
    std::size_t gap = 0;       // its free rows in the plan
    int lineRows = 0;          // rows of lines (a group is one)
    double quantity = 0;
    bool byTotal = false;      // priced by its total: its minute is for the whole quantity
};

struct MinutesPlan
{
    RowPlan rows;
    std::vector<PlannedTask> tasks;
};

// Which tasks of the hand-off's bill get their lines (a task of forced price
// only when `includeForcedPriceTasks`) and the free rows each needs: an
// empty row, its lines, an empty row and its total line.
MinutesPlan planMinutes(const sheet::Workbook &handOff, const MinuteLines &lines, bool includeForcedPriceTasks);

// Builds the minutes view in `shown`: the bill view of `bill` (codes kept)
// laid with the free rows of `plan`, each filled with its task's lines and
// total line as the sheet is written from top to bottom.
BillViewResult buildMinutesView(const sheet::Workbook &handOff, sheet::Workbook &shown, const MinuteLines &lines,
                                const MinutesPlan &plan, BillViewOptions bill, const MinutesViewOptions &options);

// Whether the tree sheet of the hand-off holds a task of forced price.
bool hasForcedPriceTask(const sheet::Workbook &handOff);

} // namespace kz::followup
