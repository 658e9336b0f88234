/*
 * Ties rows of the minute grid to records of the `Minute` table and keeps the cursor state that
 * depends on that link. A row's task and line number are read from the sheet, and a command can
 * then refuse rows that stand for no ordinary line. Starting a cell edit records the cell in the
 * shared `MinuteCursor` and `MinuteState`, checks that the record exists, and only then opens an
 * undo point. The remaining functions query the open task's lines or move the quotation cursor to
 * that task.
 */
#include "minute_cursor.h"

#include "line_edit.h"
#include "minute_grid.h"
#include "minute_state.h"
#include "minute_transactions.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/recalc/recalc_state.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"

#include <cmath>

namespace kz {

MinuteCursor &minuteCursor(EstimateContext &estimate)
{
    return estimate.subsystemState<MinuteCursor>();
}

bool OnLineZero(const MinuteLineKey &line)
{
    if (!line.task.isEmpty() && line.line >= 1)
        return false;
    showMessage(msg(1424) + QStringLiteral("\r\r") + msg(5317), MessageIcon::Information);
    return true;
}

bool isMinuteTotalRow(const sheet::Workbook &book, int row)
{
    // The total row of a block has a thin bottom border.
    return row >= 2 && book.format(kMinuteSheet, row, 4).bottom.style == 1;
}

MinuteLineKey lineKeyOfRow(const sheet::Workbook &book, int row)
{
    if (row < 2)
        return {};
    // The total row's key is the line above it.
    const int keyRow = isMinuteTotalRow(book, row) ? row - 1 : row;
    MinuteLineKey key;
    key.task = book.text(kMinuteSheet, keyRow, 2);
    key.line = int(std::round(book.number(kMinuteSheet, keyRow, 3)));
    const int last = book.maxRow(kMinuteSheet);
    // A row with no task code of its own borrows the first code found below it. With a blank at
    // row 5 and a code at row 6, the key takes row 6's task but keeps the line number read from
    // row 5.
    for (int below = row + 1; key.task.isEmpty() && below <= last; ++below)
        key.task = book.text(kMinuteSheet, below, 2);
    // A key is accepted only with a 16-character task code and a line from 0 to 9999; otherwise
    // the caller gets the empty key.
    if (key.task.size() != 16 || key.line < 0 || key.line >= 10000)
        return {};
    return key;
}

bool PrepareMinuteCellEdit(EstimateContext &estimate, int row, int column)
{
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    MinuteState &state = minuteState(estimate);
    MinuteCursor &cursor = minuteCursor(estimate);
    // The row is read as it stands: unlike `lineKeyOfRow`, a total row is not redirected to the
    // line above.
    state.EditTaskCode = book.text(kMinuteSheet, row, 2);
    state.EditLineNumber = int(std::round(book.number(kMinuteSheet, row, 3)));
    cursor.EditRow = row;
    cursor.EditColumn = column;
    cursor.EditOldText = book.text(kMinuteSheet, row, column);
    // Both are cleared first because at most one is filled below, and a value from an earlier edit
    // must not be put back into this cell.
    cursor.EditOldFormula.clear();
    cursor.EditOldEntry.clear();
    if (GetTheStoredColInt(minuteGridState(estimate), column) > kSupplyKindColumnCode) {
        if (book.hasFormula(kMinuteSheet, row, column))
            cursor.EditOldFormula = book.formula(kMinuteSheet, row, column, sheet::FormulaSyntax::Local);
        else
            cursor.EditOldEntry = cursor.EditOldText;
    }
    // This check comes before the undo point, so a row without a record returns without touching
    // the current transaction.
    db::Recordset line = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT LineNumber FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
        {state.EditTaskCode, state.EditLineNumber}, db::RecordsetType::Snapshot);
    if (line.eof()) {
        showMessage(msg(2550), MessageIcon::Critical);
        return false;
    }
    CommitAndBeginTrans(estimate, false, msg(3948));
    ReadMinuteLineValues(estimate);
    return true;
}

void GetLastLineNumber(EstimateContext &estimate)
{
    db::Recordset last = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT MAX(LineNumber) FROM Minute WHERE TaskIndex = ? AND LineNumber <= 10000"),
        {recalcState(estimate).OpenTaskCode}, db::RecordsetType::Snapshot);
    // `MAX` over no matching lines still returns one row, holding null, so `eof` alone does not
    // detect an empty task; `LastLineNumber` then keeps its value.
    if (!last.eof() && !last.value(0).isNull())
        minuteCursor(estimate).LastLineNumber = last.value(0).toInt();
}

bool TaskMinuteHasContent(EstimateContext &estimate, const QString &taskCode)
{
    db::Recordset line = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT Description, Reference, Quantity, PricePerUnit, TimePerUnit FROM Minute "
                       "WHERE TaskIndex = ? AND LineNumber = 1"),
        {taskCode}, db::RecordsetType::Snapshot);
    if (line.eof())
        return false;
    // Columns 0 and 1 are the texts, 2 to 4 the numbers, in the order of the SELECT. Text is not
    // trimmed, so a single space counts as content.
    for (int text = 0; text < 2; ++text) {
        if (!line.value(text).toString().isEmpty())
            return true;
    }
    for (int number = 2; number < 5; ++number) {
        if (line.value(number).toDouble() != 0)
            return true;
    }
    return false;
}

void QuotationFollowsOpenTask(EstimateContext &estimate)
{
    const QString open = estimate.document().TaskCurrentlyOpen;
    const sheet::Workbook &quotation = estimate.quotation();
    const int last = std::min(quotation.maxRow(kTreeSheet), sheet::kMaxRows);
    for (int row = kFirstTaskRow; row <= last; ++row) {
        const QString code = quotation.text(kTreeSheet, row, TreeColumn::Code);
        // The first blank code ends the task list; rows after it are not searched.
        if (code.trimmed().isEmpty())
            break;
        if (code.compare(open, Qt::CaseInsensitive) != 0)
            continue;
        // This is a local copy whose row alone changes, so the sheet and column stay as they were,
        // and nothing moves until it is handed back.
        GridCursor cursor = estimate.quotationCursor();
        if (cursor.sheet == kTreeSheet)
            cursor.row = row;
        else if (cursor.sheet == kBillSheet)
            cursor.row = int(quotation.number(kTreeSheet, row, TreeColumn::PriceBillRow));
        else
            return;
        estimate.setQuotationCursor(cursor);
        return;
    }
    showMessage(msg(993), MessageIcon::Critical);
}

} // namespace kz
