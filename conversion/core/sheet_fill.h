#pragma once
// The fill of a conversion sheet from the estimate made from it: every task
// of the estimate finds its row by the row key of column H and writes there,
// as the user chose, its label, unit, quantity and selling prices, and the
// per-kind values of the estimate's bill into columns of their own.

#include "platform/sheet/workbook.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kz::conversion {

// What the user chose to write.
struct FillChoices
{
    bool markers = true;
    bool units = true;
    bool quantities = true;
    bool unitPrices = true;
    bool totalPrices = true;
    bool branches = false; // the prices of tasks that have sub-tasks too
};

// One task of the estimate, in screen order.
struct EstimateTaskValues
{
    QString code;
    QString label;
    QString unit;
    double quantity = 0;
    double unitSelling = 0;
    double totalSelling = 0;
    bool leaf = false;
    int position = 0;
    int lineInSheet = 0; // WPRLineInExcel
};

struct EstimateForFill
{
    std::vector<EstimateTaskValues> tasks;
    // The estimate's selling prices must be recalculated first.
    bool pricesOutOfDate = false;
    // Its options could not be read.
    bool optionsUnreadable = false;
};

// Loads the quotation workbook the main program stored in the estimate
// database `path` (the second record of its environment table) into `book`,
// the estimate only read; its first sheet current afterwards. True when the
// estimate holds none or it cannot be read. Database errors reach the caller
// as kz::db::Error.
bool LoadStoredQuotationWorkbook(const QString &path, sheet::Workbook &book);

// Reads the tasks of the estimate database `path` (a private copy) and its
// stored bill workbook into `quotation`; a text to show when it cannot be read.
std::optional<QString> readEstimateForFill(const QString &path, EstimateForFill &estimate,
                                           sheet::Workbook &quotation, bool *noQuotation);

// The row whose key of column H has the line number of `lineInSheet`,
// searched from the row after `from` to the last, then from row 3 to `from`;
// 0 when none.
int findKeyedRow(const sheet::Workbook &book, int sheet, int lineInSheet, int from);
// The total row ("T" in the column of the row's first "X") that closes the
// task of `row`, before any "X" in that column again; 0 when none.
int totalRowOf(const sheet::Workbook &book, int sheet, int row);

struct FillProgress
{
    // Told each task before it is written, with its key.
    std::function<void(const EstimateTaskValues &, const QString &key)> showing;
    // Asked for a task whose row is not found: true goes on.
    std::function<bool(const EstimateTaskValues &)> goOnWithoutRow;
};

// Fills the sheet (the chosen columns emptied first; the per-kind columns of
// `quotation`'s bill sheet, when given, written from the first specific
// column).
void fillSheet(sheet::Workbook &book, int sheet, const FillChoices &choices, const EstimateForFill &estimate,
               const sheet::Workbook *quotation, const FillProgress &progress);

} // namespace kz::conversion
