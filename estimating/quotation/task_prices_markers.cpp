/*
 * Marks stored prices out of date and removes forced prices, with statements that cover whole
 * tables. WriteRecalcInAllWPRRecords works in two steps: first the stale flag in the database,
 * with the roll-up memory told of the same change, then the NA() formulas on the leaf rows of the
 * tree sheet. RemoveAllForcedPrices asks the user first and takes its question, statements and
 * return value from one row of kRemovals.
 */
#include "task_prices_markers.h"

#include "rollup_memory.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

namespace kz {

namespace {

constexpr int kUnitPriceColumn = 5;
constexpr int kTotalPriceColumn = 6;
constexpr int kMsgCannotBeUndone = 1710;

// The question and the statements of each kind of forced price.
const struct {
    int question;
    ForcedPricesRemoval removal;
    const char *statements[2];
} kRemovals[] = {
    {6352, ForcedPricesRemoval::TaskPrices, {"UPDATE WordProc SET WPRForcedMode = 0", nullptr}},
    {6353,
     ForcedPricesRemoval::MinutePrices,
     {"UPDATE Minute SET SupplyKind = 0 WHERE LineNumber = 0", "UPDATE Minute SET FreeDouble2 = 0"}},
};

} // namespace

// In SQL a comparison with NULL is not true, so without the IS NULL test the records whose flag is
// Null would stay unmarked.
void markAllTaskTotalsStale(db::Database &database)
{
    // A record already marked is not written again.
    database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1 "
                                    "WHERE WPRDataIsWrong IS NULL OR WPRDataIsWrong <> -1"));
}

void WriteRecalcInAllWPRRecords(EstimateContext &estimate)
{
    db::Database &database = estimate.WPRObject();
    if (const std::shared_ptr<RollupMemory> memory = rollupMemory(estimate)) {
        // The window's roll-up memory is told of each record the mark
        // changes, so that its next run takes the mark instead of reading
        // the whole table again; when none changes, nothing is written.
        database.flushDeferredWrites();
        // The select runs after the flush, so that it sees writes still held back, and before the
        // update, which would leave it nothing to find. Its condition must stay the one in
        // markAllTaskTotalsStale, or the memory and the database would disagree.
        QStringList marked;
        database.readRows(QStringLiteral("SELECT WPRIndex FROM WordProc WHERE WPRDataIsWrong IS NULL OR WPRDataIsWrong <> -1"),
                          {}, [&marked](const db::RowValues &task) { marked << task.value(0).toString(); });
        if (!marked.isEmpty()) {
            for (const QString &code : std::as_const(marked))
                memory->recordWritten(code, {{QStringLiteral("WPRDataIsWrong"), -1}});
            markAllTaskTotalsStale(database);
        }
    } else {
        markAllTaskTotalsStale(database);
    }
    sheet::Workbook &book = estimate.quotation();
    if (book.text(kTreeSheet, kFirstTaskRow, kTotalPriceColumn) == QLatin1String("#N/A"))
        return;
    const int lastRow = treeSheetRowOfPosition(estimate.Catalog().count());
    for (int row = kFirstTaskRow; row <= lastRow; ++row) {
        // A row without a full task code is passed over, and so is a parent row, whose sum
        // formulas NA() would overwrite.
        if (book.text(kTreeSheet, row, TreeColumn::Code).size() != kTaskCodeLength
            || positionHasSubTasks(estimate, positionOfTreeSheetRow(row)))
            continue;
        const bool byTotal = book.number(kTreeSheet, row, TreeColumn::ByTotal) == -1;
        book.setFormula(kTreeSheet, row, byTotal ? kTotalPriceColumn : kUnitPriceColumn, QStringLiteral("NA()"));
    }
}

ForcedPricesRemoval RemoveAllForcedPrices(int Index, db::Database &database, UserPrompts &prompts)
{
    // Index picks the row of kRemovals directly, so the order of that table matters to callers: 0
    // for task prices, 1 for minute prices.
    if (Index < 0 || Index >= int(std::size(kRemovals)))
        return ForcedPricesRemoval::Nothing;
    const auto &removal = kRemovals[Index];
    const MessageAnswer answer
        = prompts.message({msg(removal.question) + QStringLiteral("\n\n") + msg(kMsgCannotBeUndone), QString(),
                           MessageIcon::Question, MessageButtons::YesNo, 2});
    if (answer != MessageAnswer::Yes)
        return ForcedPricesRemoval::Nothing;
    for (const char *statement : removal.statements) {
        // A removal with a single statement has nullptr in the second place.
        if (statement)
            database.execute(QString::fromLatin1(statement));
    }
    return removal.removal;
}

} // namespace kz
